// datatool lua-run [--bare | --debugger] [--strings FILE] FILE: runs a Lua 4.0 script through the engine's
// Lua layer. The options come before FILE, in any order.
//
// What the script prints goes to stdout; the layer's errors (the default _ERRORMESSAGE, which
// hands them to _ALERT) go to stderr after "datatool lua-run: ", and an error makes the exit
// code 1. With --bare the state has the Lua 4.0 library only; without it the engine's command
// package is open too, on a core that runs no window: its data folder is the current folder
// itself (so that "CreateDatabase('base.scp')" reads the file beside the script run from
// there), its string table is the file given with --strings (without one every text is empty),
// its log lines go to stderr, and printing follows ALDANE_PRINT_FILE as in the game.
//
// With --debugger the script runs on that same core as the script manager runs one in
// development mode, under the Lua debugger link: a published window "Aldane lua-run" whose
// procedure hands WM_COPYDATA to the link, the link connected to the first debugger client found
// (none, or a window that cannot be published: the link stays unconnected), the chunk run from
// its file between the link's brackets, and the closing message at the end. The link's boxes
// are lines on stderr; Retry and Cancel answers Cancel. Nothing a client asks for ends the run.
#include "tools/datatool/Datatool.h"

#include "core/Core.h"
#include "platform/system/Debug.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "script/lua40/Lua40.h"
#include "script/LuaDebugServer.h"
#include "script/ScriptManager.h"
#include "platform/window/Window.h"
#include "platform/window/WindowLink.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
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

void EndCore()
{
    // The singleton owns the core: SetCore(nullptr) deletes it.
    CCore::SetCore(nullptr);
    SetDebugOutputHook(nullptr);
}

// The core the script runs on, with and without the debugger (see the file's head); false,
// after the message, when the string table cannot be read.
bool MakeCore(const std::string& strings)
{
    CCore* core = new CCore();
    CCore::SetCore(core);
    UseCurrentFolder(core);
    core->SetLog(true);
    SetDebugOutputHook(LogToStderr);
    if (strings.empty() || LoadStrings(core, strings))
        return true;
    EndCore();
    Fail("lua-run", "cannot read the string table " + strings);
    return false;
}

LRESULT LuaRunWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_pLuaDebugServer)
        g_pLuaDebugServer->OnClientMessage(reinterpret_cast<HWND>(wParam),
                                           reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// The script under the debugger link; see the file's head.
int RunUnderDebugger(const std::string& path, const std::string& strings)
{
    // Without a display the window lives on SDL's dummy video driver.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    // A box's line reaches stderr through the debugger output, as the log's lines do.
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned type) {
        return (type & 0xF) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
    });
    WNDCLASSA cls{};
    cls.lpfnWndProc = LuaRunWindowProc;
    cls.lpszClassName = "AldaneLuaRun";
    RegisterClassA(&cls);
    HWND window = CreateWindowExA(0, cls.lpszClassName, "Aldane lua-run", WS_OVERLAPPED, 0, 0, 64, 64, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return Fail("lua-run", "cannot make the debugger link's window");
    if (!MakeCore(strings))
    {
        DestroyWindow(window);
        SetMessageBoxHandler(nullptr);
        return 1;
    }
    CScriptManager* manager = CCore::GetCore()->GetScriptManager();
    int result;
    lua_State* L = manager->Create(nullptr) ? manager->GetLuaState() : nullptr;
    if (!L)
        result = Fail("lua-run", "cannot open the script state");
    else
    {
        // Connecting publishes the window before the search.
        g_pLuaDebugServer = new CLuaDebugServer(window);
        g_pLuaDebugServer->Connect(L);
        lua_pushcfunction(L, Alert);
        lua_setglobal(L, "_ALERT");
        g_pLuaDebugServer->EnterScript(path.c_str());
        int status = lua40::DoFile(L, path.c_str());
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->LeaveScript();
        std::fflush(stdout);
        if (status == lua40::STATUS_FILE)
            result = Fail("lua-run", CannotRead(path));
        else
            result = status == lua40::STATUS_OK ? 0 : 1;
    }
    // The closing message (or its box without a client) goes with the manager.
    manager->Destroy();
    EndCore();
    DestroyWindow(window);
    SetMessageBoxHandler(nullptr);
    return result;
}

int LuaRun(const std::vector<std::string>& args)
{
    bool bare = false;
    bool debugger = false;
    std::string path, strings;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (!path.empty())
            return Usage("lua-run");
        if (arg == "--bare" && !bare && !debugger)
            bare = true;
        else if (arg == "--debugger" && !bare && !debugger)
            debugger = true;
        else if (arg == "--strings" && strings.empty() && i + 1 < args.size() && !args[i + 1].empty())
            strings = args[++i];
        else if (!arg.empty() && arg[0] != '-')
            path = arg;
        else
            return Usage("lua-run");
    }
    if (path.empty() || (bare && !strings.empty()))
        return Usage("lua-run");
    if (debugger)
        return RunUnderDebugger(path, strings);

    if (bare)
    {
        lua_State* L = lua40::OpenState();
        if (!L)
            return Fail("lua-run", "cannot open a Lua state");
        int result = RunScript(L, path);
        lua_close(L);
        return result;
    }
    if (!MakeCore(strings))
        return 1;
    CScriptManager* manager = CCore::GetCore()->GetScriptManager();
    int result;
    if (!manager->Create(nullptr) || !manager->GetLuaState())
        result = Fail("lua-run", "cannot open the script state");
    else
        result = RunScript(manager->GetLuaState(), path);
    manager->Destroy();
    EndCore();
    return result;
}

Register g_luaRun("lua-run", "[--bare | --debugger] [--strings FILE] FILE", LuaRun);
} // namespace
} // namespace datatool
