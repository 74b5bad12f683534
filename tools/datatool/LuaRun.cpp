// datatool lua-run [--bare] FILE: runs a Lua 4.0 script through the engine's Lua layer.
//
// What the script prints goes to stdout; the layer's errors (the default _ERRORMESSAGE, which
// hands them to _ALERT) go to stderr after "datatool lua-run: ", and an error makes the exit
// code 1. With --bare the state has the Lua 4.0 library only; without it the engine's command
// package is open too, on a core that runs no window.
#include "tools/datatool/Datatool.h"

#include "core/Core.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>

namespace datatool
{
namespace
{
// The layer's alerts (its errors, through the default _ERRORMESSAGE) go to stderr under the
// command's name.
int Alert(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    std::fprintf(stderr, "datatool lua-run: %s\n", OneLine(text ? text : "").c_str());
    return 0;
}

int RunScript(lua_State* L, const std::string& path)
{
    lua_pushcfunction(L, Alert);
    lua_setglobal(L, "_ALERT");
    int status = lua40::DoFile(L, path.c_str());
    std::fflush(stdout);
    if (status == lua40::STATUS_FILE)
        return Fail("lua-run", CannotRead(path));
    return status == lua40::STATUS_OK ? 0 : 1;
}

int LuaRun(const std::vector<std::string>& args)
{
    bool bare = false;
    std::string path;
    for (const std::string& arg : args)
    {
        if (arg == "--bare" && !bare && path.empty())
            bare = true;
        else if (path.empty() && !arg.empty() && arg[0] != '-')
            path = arg;
        else
            return Usage("lua-run");
    }
    if (path.empty())
        return Usage("lua-run");

    if (bare)
    {
        lua_State* L = lua40::OpenState();
        if (!L)
            return Fail("lua-run", "cannot open a Lua state");
        int result = RunScript(L, path);
        lua_close(L);
        return result;
    }
    // The singleton owns the core: SetCore(nullptr) deletes it.
    CCore* core = new CCore();
    CCore::SetCore(core);
    CScriptManager* manager = core->GetScriptManager();
    int result;
    if (!manager->Create(nullptr) || !manager->GetLuaState())
        result = Fail("lua-run", "cannot open the script state");
    else
        result = RunScript(manager->GetLuaState(), path);
    manager->Destroy();
    CCore::SetCore(nullptr);
    return result;
}

Register g_luaRun("lua-run", "[--bare] FILE", LuaRun);
} // namespace
} // namespace datatool
