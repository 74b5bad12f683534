#include "E2eGame.h"

#include "E2eDriver.h"
#include "core/Core.h"
#include "game/app/GameApp.h"
#include "platform/system/Process.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace e2e
{
namespace
{
GameRun g_run{};

void OnStart(void* argument)
{
    if (g_run.beforeStart)
        g_run.beforeStart();
    CGameApp::OnStart(argument);
    StartDriver(g_run.drive, g_run.limitSeconds, &RealSeconds);
}

void OnEnd(void* argument)
{
    if (*g_run.step != g_run.doneStep)
        Fail("ended before its time");
    std::fprintf(stderr, "ended\n");
    std::fflush(stderr);
    StopDriver();
    CGameApp::OnEnd(argument);
}
} // namespace

void RunOrFail(const char* script)
{
    CCore* core = CCore::PeekCore();
    if (!core || core->GetScriptManager()->ExecuteString(script) != 0)
        Fail(std::string("script ") + script);
}

std::string Evaluate(const char* expression)
{
    RunOrFail((std::string("E2E_VALUE = ") + expression).c_str());
    lua_State* L = CCore::PeekCore()->GetScriptManager()->GetLuaState();
    lua_getglobal(L, "E2E_VALUE");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return text;
}

void PrepareGameRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions)
{
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    test::WriteFile(dir / "inst/bin/config.ini",
                    "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n" + extraOptions);
    SetProgramPath(dir / "inst/bin/game");
    setenv("ALDANE_E2E_LOG", (dir / "inst/bin/report.log").c_str(), 1);
}

void RunGameApp(const GameRun& run)
{
    g_run = run;
    SetFailureReport(run.failurePrefix, run.step, true);
    RunEngine(&OnStart, &OnEnd);
}
} // namespace e2e
