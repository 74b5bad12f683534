// datatool lua-run [--bare] [--strings FILE] FILE: runs a Lua 4.0 script through the engine's
// Lua layer.
//
// What the script prints goes to stdout; the layer's errors (the default _ERRORMESSAGE, which
// hands them to _ALERT) go to stderr after "datatool lua-run: ", and an error makes the exit
// code 1. With --bare the state has the Lua 4.0 library only; without it the engine's command
// package is open too, on a core that runs no window: its data folder is the current folder
// itself (so that "CreateDatabase('base.scp')" reads the file beside the script run from
// there), its string table is the file given with --strings (without one every text is empty),
// its log lines go to stderr, and printing follows ALDANE_PRINT_FILE as in the game.
#include "tools/datatool/Datatool.h"

#include "core/Core.h"
#include "platform/system/Debug.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstring>
#include <unistd.h>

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

// The core's string table from a host file: read through a file manager over the file's own
// folder.
bool LoadStrings(CCore* core, const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CFileManager files;
    files.SetDevMode(true);
    files.SetFlatFolder(true);
    files.SetRootPath(folder.c_str());
    CStringManager* strings = core->GetStringManager();
    strings->SetFileManager(&files);
    const bool loaded = strings->Load(name.c_str());
    strings->SetFileManager(core->GetFileManager());
    return loaded;
}

// The engine's log lines go to stderr, but for the layer's error dump: the error reaches stderr
// once, through _ALERT, under the command's name.
void LogToStderr(const char* text)
{
    static const char ERROR_DUMP[] = "\n/** LUA ERROR\n";
    // The log adds a line end of its own after a line without one.
    static bool dropLineEnd = false;
    if (std::strncmp(text, ERROR_DUMP, sizeof ERROR_DUMP - 1) == 0)
    {
        dropLineEnd = text[std::strlen(text) - 1] != '\n';
        return;
    }
    const bool skip = dropLineEnd && std::strcmp(text, "\n") == 0;
    dropLineEnd = false;
    if (!skip)
        std::fputs(text, stderr);
}

// The core's data folder: the current folder, every file loose in it.
void UseCurrentFolder(CCore* core)
{
    char folder[4096];
    CFileManager* files = core->GetFileManager();
    files->SetDevMode(true);
    files->SetFlatFolder(true);
    files->SetRootPath(getcwd(folder, sizeof folder) ? folder : ".");
    core->SetDevMode(true);
}

int LuaRun(const std::vector<std::string>& args)
{
    bool bare = false;
    std::string path, strings;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg == "--bare" && !bare && path.empty())
            bare = true;
        else if (arg == "--strings" && strings.empty() && path.empty() && i + 1 < args.size() && !args[i + 1].empty())
            strings = args[++i];
        else if (path.empty() && !arg.empty() && arg[0] != '-')
            path = arg;
        else
            return Usage("lua-run");
    }
    if (path.empty() || (bare && !strings.empty()))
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
    UseCurrentFolder(core);
    core->SetLog(true);
    SetDebugOutputHook(LogToStderr);
    if (!strings.empty() && !LoadStrings(core, strings))
    {
        CCore::SetCore(nullptr);
        SetDebugOutputHook(nullptr);
        return Fail("lua-run", "cannot read the string table " + strings);
    }
    CScriptManager* manager = core->GetScriptManager();
    int result;
    if (!manager->Create(nullptr) || !manager->GetLuaState())
        result = Fail("lua-run", "cannot open the script state");
    else
        result = RunScript(manager->GetLuaState(), path);
    manager->Destroy();
    CCore::SetCore(nullptr);
    SetDebugOutputHook(nullptr);
    return result;
}

Register g_luaRun("lua-run", "[--bare] [--strings FILE] FILE", LuaRun);
} // namespace
} // namespace datatool
