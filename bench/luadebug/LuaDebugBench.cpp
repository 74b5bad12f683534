// The Lua debugger link's hooks: a Lua 4.0 script of 300,000 loop passes with a function call in
// each, run from its file with the link connected to a client (the call and line hooks on), against
// the same run without the link, in one process (the ratio "hooks_ratio" is the figure to read;
// the goal is within 6x):
//  - Hooks/NoBreakpoint: no breakpoint anywhere;
//  - Hooks/BreakpointElsewhere: a breakpoint in another file, so that every line asks where it is.
// The client is a window of the process that acknowledges every message at once.
#include "../PairedTiming.h"

#include "platform/window/Window.h"
#include "script/LuaDebugServer.h"
#include "script/lua40/Lua40.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
CLuaDebugServer* g_server = nullptr;

LRESULT ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_server)
    {
        COPYDATASTRUCT ack{LUADEBUG_CLIENT_ACK, 0, nullptr};
        g_server->OnClientMessage(window, &ack);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Setup
{
    std::string path;
    lua_State* L = nullptr;
    HWND engine = nullptr;

    Setup()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char folder[] = "/tmp/aldane-bench-XXXXXX";
        path = std::string(mkdtemp(folder)) + "/loop.lua";
        setenv("ALDANE_WINDOWS_DIR", (std::string(folder) + "/win").c_str(), 1);
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("function step(n)\n"
                   "  return n + 1\n"
                   "end\n"
                   "local n = 0\n"
                   "for i = 1, 300000 do\n"
                   "  n = step(n)\n"
                   "end\n"
                   "RESULT = n\n",
                   f);
        std::fclose(f);
        WNDCLASSA cls{};
        cls.lpfnWndProc = &ClientProc;
        cls.lpszClassName = "BenchClient";
        RegisterClassA(&cls);
        engine = CreateWindowExA(0, "BenchClient", "Engine", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "BenchClient", "LuaDebug Client", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        L = lua40::OpenState();
        g_server = new CLuaDebugServer(engine);
        g_server->Connect(L);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void Run(bool linked)
{
    Setup& s = TheSetup();
    if (linked)
        g_server->EnterScript(s.path.c_str());
    int status = lua40::DoFile(s.L, s.path.c_str());
    if (linked)
        g_server->LeaveScript();
    lua_settop(s.L, 0);
    if (status != 0)
        std::abort();
}

void Hooks(benchmark::State& state, bool breakpointElsewhere)
{
    TheSetup();
    if (breakpointElsewhere)
    {
        std::string record(LUADEBUG_BREAK_RECORD_SIZE, '\0');
        std::memcpy(&record[0], "SCP\\OTHER.SCP", 13);
        record[LUADEBUG_BREAK_FILE_SIZE] = 1;
        COPYDATASTRUCT block{LUADEBUG_CLIENT_ADD_BREAK, static_cast<DWORD>(record.size()), &record[0]};
        g_server->OnClientMessage(nullptr, &block);
    }
    bench::RunPaired(
        state, "hooks_ratio", [] { Run(true); }, [] { Run(false); });
    if (breakpointElsewhere)
    {
        std::string record(LUADEBUG_BREAK_RECORD_SIZE, '\0');
        std::memcpy(&record[0], "SCP\\OTHER.SCP", 13);
        record[LUADEBUG_BREAK_FILE_SIZE] = 1;
        COPYDATASTRUCT block{LUADEBUG_CLIENT_REMOVE_BREAK, static_cast<DWORD>(record.size()), &record[0]};
        g_server->OnClientMessage(nullptr, &block);
    }
}
} // namespace

BENCHMARK_CAPTURE(Hooks, NoBreakpoint, false)->Name("Hooks/NoBreakpoint")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hooks, BreakpointElsewhere, true)
    ->Name("Hooks/BreakpointElsewhere")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
