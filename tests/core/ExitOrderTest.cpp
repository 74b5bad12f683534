// How the program ends: every way out (the quit message through the end hook, a failing
// start-up, an exception, a display that cannot start, a fatal ExitProcess) destroys the core
// first, while every process-wide table its teardown touches is still there, and ends with the
// code of that way. Each run is a process of its own on a copy of the sample data folder.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/ddraw/DirectDraw.h"
#include "display/Input.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"

#include "CoreFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{
using coretest::CoreTest;

// How a run ends.
enum class ExitWay
{
    QuitLeavingTheCore,    // the quit message; the end hook leaves the core installed
    QuitReleasingTheCore,  // the quit message; the end hook releases the core, as the game does
    StartUpFails,          // the global script does not load: the start hook calls ExitApplication
    StartHookThrows,       // a std::exception escapes the start hook
    NoDisplay,             // DirectDraw cannot start: the window set-up calls ExitApplication
    FatalExitProcess,      // a fatal error ends the process directly, the core still installed
};

// A core that says when it goes.
class ExitCore : public CCore
{
public:
    ~ExitCore() override
    {
        std::fprintf(stderr, "core destroyed\n");
        std::fflush(stderr);
    }
};

ExitWay g_way;
std::string g_dataFolder;
std::string g_report; // the run's log

void Start(void*)
{
    CCore* core = new ExitCore();
    CCore::SetCore(core);
    if (g_way == ExitWay::NoDisplay)
        SetDirectDrawAvailableForTest(false);
    CCoreCreateInfo info;
    info.m_DataFolder = g_dataFolder.c_str();
    info.m_pInterface = new CInterface(640, 480);
    info.m_pSaveManager = new CSaveManager();
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = 2;
    info.m_pFonts = coretest::kFonts;
    if (!core->Create(info))
    {
        std::fprintf(stderr, "create failed\n");
        ExitApplication(1);
    }
    switch (g_way)
    {
    case ExitWay::StartHookThrows: throw std::runtime_error("start hook gave up");
    case ExitWay::FatalExitProcess: ExitProcess(2);
    default:
        // The game ends at its first frame.
        core->ExitGame();
        break;
    }
}

void End(void*)
{
    std::fprintf(stderr, "end hook\n");
    if (g_way == ExitWay::QuitReleasingTheCore)
        CCore::SetCore(nullptr);
}

void OnException(const std::exception& e) { std::fprintf(stderr, "exception: %s\n", e.what()); }

// Registered before anything else of the run, so it runs after every other exit handler and
// after the destruction of every static made later.
void ReportAtExit()
{
    std::fprintf(stderr, "at exit: %s\n", CCore::PeekCore() ? "a core is left" : "no core");
    // What the run's log holds, read by the run itself (a run started afresh has a folder of its
    // own that the test does not see).
    const std::string log = test::ReadFile(g_report);
    const bool refused = log.find("Erreur( CCore \\ Create ) : Erreur creation script manager. !") != std::string::npos;
    const bool luaError = log.find("LUA ERROR") != std::string::npos;
    const bool missing = log.find("Script introuvable") != std::string::npos;
    std::fprintf(stderr, "log:%s%s%s%s\n", refused ? " no script manager" : "", luaError ? " LUA ERROR" : "",
                 missing ? " Script introuvable" : "", refused || luaError || missing ? "" : " clean");
    std::fflush(stderr);
}

[[noreturn]] void RunChild(ExitWay way, const std::string& program, const std::string& data)
{
    // A run that hangs fails instead of holding the suite.
    alarm(60);
    std::atexit(&ReportAtExit);
    g_way = way;
    g_dataFolder = data;
    g_report = program.substr(0, program.rfind('/') + 1) + "report.log";
    SetQuitHandler(nullptr); // WM_QUIT ends the program through ExitApplication
    SetProgramPath(program);
    CAppHookFunction start(&Start), end(&End);
    CExceptionHookFunction exception(&OnException);
    SetStartHook(&start);
    SetEndHook(&end);
    SetExceptionHook(&exception);
    EngineTestMain();
}
} // namespace

TEST_F(CoreTest, EveryWayOutDestroysTheCoreFirstAndEndsWithItsCode)
{
    // Each run in a process started for it: a fork of a test program that earlier tests left with
    // threads running may wait for ever in what those threads held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    struct Case
    {
        const char* name;
        ExitWay way;
        int code;
        const char* output; // what stderr shows, in order
        bool clean;         // a clean shut-down: no script error in the log
    } cases[] = {
        {"quit, core left", ExitWay::QuitLeavingTheCore, 0, "end hook\ncore destroyed\n.*at exit: no core", true},
        {"quit, core released", ExitWay::QuitReleasingTheCore, 0, "end hook\ncore destroyed\n.*at exit: no core", true},
        {"start-up fails", ExitWay::StartUpFails, 1, "create failed\nend hook\ncore destroyed\n.*at exit: no core",
         false},
        {"start hook throws", ExitWay::StartHookThrows, 1,
         "exception: start hook gave up\nend hook\ncore destroyed\n.*at exit: no core", true},
        {"no display", ExitWay::NoDisplay, 1, "end hook\ncore destroyed\n.*at exit: no core", false},
        {"fatal exit", ExitWay::FatalExitProcess, 2, "core destroyed\n.*at exit: no core", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy of the sample data, read loose in development mode.
        std::filesystem::remove_all(dir / "Datas");
        std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
        if (c.way == ExitWay::StartUpFails)
            test::WriteFile(dir / "Datas/CMN/CMN/Scp/Global.scp", "GLOBAL = {\nfunction end end\n");
        WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}, {"LOC", "FR"}});
        // The log says why a start-up failed; a clean run's log holds no script error.
        const std::string log = c.way == ExitWay::StartUpFails ? "\nlog: no script manager" : c.clean ? "\nlog: clean\n" : "";
        EXPECT_EXIT(RunChild(c.way, dir / "bin/game", DataPath()), ::testing::ExitedWithCode(c.code),
                    std::string(c.output) + log);
    }
}
