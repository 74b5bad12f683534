// Start-up of the game: the core built on the data folder found beside the program (or at the
// installed path), a start-up that fails ending the process with a failure, and the program
// itself started headless on a copy of the sample.
#include "GameFixture.h"
#include "core/Core.h"
#include "core/Entry.h"
#include "game/app/GameApp.h"
#include "platform/files/Files.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"
#include "support/OwnTime.h"
#include "support/TestSupport.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* SampleData()
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    return sample ? sample : "";
}

// <root>/Datas: a copy of the sample data folder; <root>/inst/bin: the program's folder.
void LayOut(const test::TempDir& dir, const std::string& config)
{
    std::filesystem::copy(SampleData(), dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    test::WriteFile(dir / "inst/bin/config.ini", config);
}

// The children run in a fresh process started for them (the thread-safe death-test style): a fork
// of a test program that earlier tests left with threads running may wait for ever in what those
// threads held.
void StartChild(const std::string& program)
{
    SetProgramPath(program);
    CAppHookFunction end(&CGameApp::OnEnd);
    SetEndHook(&end);
    bool started = CGameApp::Startup();
    auto* game = dynamic_cast<CGameApp*>(CCore::PeekCore());
    std::fprintf(stderr, "started %d game %d title %s\n", started ? 1 : 0, game ? 1 : 0,
                 game ? game->GetWindowTitle().c_str() : "");
    ExitApplication(started ? 0 : 1);
}

void FailingChild(const std::string& program)
{
    SetProgramPath(program);
    CAppHookFunction start(&CGameApp::OnStart);
    const std::string report = program.substr(0, program.rfind('/') + 1) + "report.log";
    CAppHookLambda end([report](void*) {
        // The end hook releases the half-built game.
        std::fprintf(stderr, "end with core %d", CCore::PeekCore() ? 1 : 0);
        CGameApp::OnEnd(nullptr);
        // The core's log, read once the core is gone.
        const bool logged = test::ReadFile(report).find("Erreur( CCore \\ Create )") != std::string::npos;
        std::fprintf(stderr, logged ? ", the log says why" : ", the log is silent");
    });
    SetStartHook(&start);
    SetEndHook(&end);
    EngineTestMain();
}
} // namespace

TEST(GameStart, FindsTheDataFolderBesideTheProgramOrAtTheInstalledPath)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_STRNE(SampleData(), "");
    struct Case
    {
        const char* name;
        bool dev;
    };
    for (const Case& c : {Case{"development copy: <program>/../../Datas", true},
                          Case{"installed copy: [INSTALL] PATH", false}})
    {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        LayOut(dir, std::string("[OPTION]\r\nDEVMODE=") + (c.dev ? "1" : "0") +
                        "\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n[INSTALL]\r\nPATH=" + (dir / "Datas/") + "\r\n");
        // The installed copy's program sits where no Datas folder is two levels up.
        std::string program = dir / "inst/bin/game";
        if (!c.dev)
        {
            test::MakeDirs(dir / "elsewhere/deep/bin");
            std::filesystem::copy(dir / "inst/bin/config.ini", dir / "elsewhere/deep/bin/config.ini");
            program = dir / "elsewhere/deep/bin/game";
        }
        EXPECT_EXIT(StartChild(program), ::testing::ExitedWithCode(0), "started 1 game 1 title Aldane - exemple\n");
    }
}

TEST(GameStart, AFailedStartUpEndsTheProcessWithAFailureAfterTheEndHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    // No data folder two levels above the program.
    test::MakeDirs(dir / "inst/bin");
    test::WriteFile(dir / "inst/bin/config.ini", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\n");
    EXPECT_EXIT(FailingChild(dir / "inst/bin/game"), ::testing::ExitedWithCode(1),
                "^game: cannot start: the data folder .*/Datas/ is missing\nend with core 1, the log says why$");
}

TEST(GameStart, AFailedStartUpShowsItsReasonInAMessageBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    test::MakeDirs(dir / "inst/bin");
    test::WriteFile(dir / "inst/bin/config.ini", "[OPTION]\r\nDEVMODE=1\r\n");
    auto child = [&] {
        SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned) {
            std::fprintf(stderr, "box [%s] %s\n", caption.c_str(), text.c_str());
            return IDOK;
        });
        FailingChild(dir / "inst/bin/game");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1),
                "\nbox \\[Aldane\\] game: cannot start: the data folder .*/Datas/ is missing\n");
}

TEST(GameProgram, StartsHeadlessOnTheSampleAndEndsWithZero)
{
    test::TempDir dir;
    LayOut(dir, "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n");
    std::filesystem::copy(std::string(std::getenv("ALDANE_BIN_DIR")) + "/game", dir / "inst/bin/game");
    // The global script, run by the start-up, ends the game once the start-up is done.
    const std::string global = dir / "Datas/CMN/CMN/Scp/Global.scp";
    test::WriteFile(global, test::ReadFile(global) + "\nGLOBAL.Started = 1\nExitGame()\n");
    const std::string command = "'" + (dir / "inst/bin/game") + "' >'" + (dir / "out") + "' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << test::ReadFile(dir / "out");
    EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(dir / "out");
    std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_NE(log.find("// Debugging : "), std::string::npos) << log;
    EXPECT_EQ(log.find("Erreur( CCore \\ Create )"), std::string::npos) << log;
}

TEST(GameProgram, WithoutADisplaySaysOnceThatNoWindowShowsAndPrintsNothingOnTheStandardOutput)
{
    test::TempDir dir;
    LayOut(dir, "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n");
    std::filesystem::copy(std::string(std::getenv("ALDANE_BIN_DIR")) + "/game", dir / "inst/bin/game");
    const std::string global = dir / "Datas/CMN/CMN/Scp/Global.scp";
    test::WriteFile(global, test::ReadFile(global) + "\nExitGame()\n");
    // No display and no driver asked for: SDL falls back to one without a window.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + (dir / "inst/bin/game") +
                                "' >'" + (dir / "out") + "' 2>'" + (dir / "err") + "'";
    int status = std::system(command.c_str());
    const std::string err = test::ReadFile(dir / "err");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    const std::string line = "no display found: running without a window (SDL video driver \"";
    const size_t first = err.find(line);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(line, first + 1), std::string::npos) << err;
    EXPECT_EQ(test::ReadFile(dir / "out"), "");
}

TEST(GameProgram, AStartUpThatFailsSaysWhyOnStandardErrorNamingTheFileOrFolder)
{
    struct Case
    {
        const char* name;
        const char* config;   // nullptr: no config.ini; "/": a folder in its place
        const char* expected; // the line on standard error; <dir> is the layout's root
    };
    const Case cases[] = {
        {"no data folder", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\n",
         "game: cannot start: the data folder <dir>/Datas/ is missing"},
        {"no data folder at the installed path", "[OPTION]\r\nDEVMODE=0\r\n[INSTALL]\r\nPATH=<dir>/nowhere/\r\n",
         "game: cannot start: the data folder <dir>/nowhere/ is missing"},
        {"no installed path", "[OPTION]\r\nDEVMODE=0\r\n",
         "game: cannot start: the configuration file <dir>/inst/bin/config.ini names no data folder ([INSTALL] "
         "PATH)"},
        {"no config.ini", nullptr, "game: cannot start: the configuration file <dir>/inst/bin/config.ini is missing"},
        {"unreadable config.ini", "/",
         "game: cannot start: the configuration file <dir>/inst/bin/config.ini cannot be read"},
        {"empty data folder", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\n",
         "game: cannot start: the start-up stopped with the data folder <dir>/Datas/ (the log "
         "<dir>/inst/bin/report.log says why)"},
        // The data are there; a file stands where the users folder would be made.
        {"unwritable users folder", "[OPTION]\r\nDEVMODE=1\r\nLOC=FR\r\nbFullScreen=0\r\n",
         "game: cannot start: the users folder <dir>/Users cannot be written"},
    };
    auto expand = [](std::string text, const std::string& root) {
        for (size_t at; (at = text.find("<dir>")) != std::string::npos;)
            text.replace(at, 5, root);
        return text;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::MakeDirs(dir / "inst/bin");
        std::filesystem::copy(std::string(std::getenv("ALDANE_BIN_DIR")) + "/game", dir / "inst/bin/game");
        if (std::string(c.name) == "empty data folder")
            test::MakeDirs(dir / "Datas");
        if (std::string(c.name) == "unwritable users folder")
        {
            std::filesystem::copy(SampleData(), dir / "Datas", std::filesystem::copy_options::recursive);
            test::WriteFile(dir / "Users", "");
        }
        if (c.config && std::string(c.config) == "/")
            test::MakeDirs(dir / "inst/bin/config.ini");
        else if (c.config)
            test::WriteFile(dir / "inst/bin/config.ini", expand(c.config, dir.Path()));
        const std::string command = "'" + (dir / "inst/bin/game") + "' >'" + (dir / "out") + "' 2>'" + (dir / "err") +
                                    "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::string expected = expand(c.expected, dir.Path());
        EXPECT_EQ(test::ReadFile(dir / "err"), expected + "\n");
        EXPECT_EQ(test::ReadFile(dir / "out"), "");
    }
}

namespace
{
using GameDiscs = gametest::StartedGame;
} // namespace

TEST_F(GameDiscs, FindsTheDataDiscByItsLabelWithoutRegardToCase)
{
    test::MakeDirs(dir / "disc");
    struct Case
    {
        char letter;
        const char* label;
        int32_t disc;
        int32_t drive;
    };
    for (const Case& c : {Case{'e', "aldane_2", 2, 4}, Case{'z', "ALDANE_1", 1, 25}, Case{'c', "ALDANE_3", 3, 2},
                          Case{'b', "ALDANE_1", 1, 0}, Case{'d', "ALDANE_10", 1, 0}, Case{'d', "%s%s%n", 1, 0}})
    {
        ClearDriveRoots();
        SetDriveRoot(c.letter, dir / "disc", c.label);
        EXPECT_EQ(game->FindDiscDrive(c.disc), c.drive) << c.letter << " " << c.label;
    }
    ClearDriveRoots();
}

namespace
{
// Starts the program with its output into files; answers its process id.
pid_t Spawn(const std::string& program, const std::string& out)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(out.c_str(), "a", stderr);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string Log(const std::string& root) { return test::ReadFile(root + "/inst/bin/report.log"); }

void AppendTo(const std::string& file, const std::string& text)
{
    test::WriteFile(file, test::ReadFile(file) + text);
}

// A state of the program, how it is brought about in the copy of the sample (root: the layout's
// folder) and how it is seen from outside, and the signal sent in it.
struct StopState
{
    const char* name;
    int signal;
    void (*prepare)(const std::string& root);
    bool (*reached)(const std::string& root);
    // A line the log must show once the program ended (a script stopped where it ran on), and
    // one it must not (what was still to come when the signal came); null for none.
    const char* logSays;
    const char* logLacks;
};

const std::string GLOBAL_SCRIPT = "/Datas/CMN/CMN/Scp/Global.scp";

const StopState STOP_STATES[] = {
    // The core is being built (the display made, the processor's speed measured, the menu to come).
    {"starting up", SIGTERM, [](const std::string&) {},
     [](const std::string& root) { return Log(root).find("Pixel format") != std::string::npos; }, nullptr,
     "Menu: built"},
    {"a logo movie", SIGINT, [](const std::string&) {},
     [](const std::string& root) { return Log(root).find("Menus: Initialize") != std::string::npos; }, nullptr,
     nullptr},
    {"the main menu", SIGTERM, [](const std::string&) {},
     [](const std::string& root) { return Log(root).find("MenusInterface2: Enter") != std::string::npos; },
     nullptr, nullptr},
    // The global script says it is looping (a file), then loops for ever.
    {"a script that loops for ever", SIGINT,
     [](const std::string& root) {
         AppendTo(root + GLOBAL_SCRIPT, "\nlocal f = openfile(\"" + root + "/looping\", \"w\")\nwrite(f, \"1\")\n"
                                        "closefile(f)\nwhile 1 do end\n");
     },
     [](const std::string& root) { return test::Exists(root + "/looping"); }, "interrupted", nullptr},
    // Each command of the frame posts the next: the frame never ends.
    {"a menu that opens itself again for ever", SIGTERM,
     [](const std::string& root) {
         AppendTo(root + "/Datas/CMN/CMN/Scp/Interface/Menus.scp",
                  "\nfunction MENUS.Initialize()\n  Log(\"Menus: Initialize\\n\")\n  StopPuzzle()\n"
                  "  StartPuzzle(\"Menus\")\n  return 1\nend\n");
     },
     [](const std::string& root) { return test::CountOf(Log(root), "Menus: Initialize") >= 3; }, nullptr,
     nullptr},
    // The profile's options cannot be read or written (a folder stands in their place): the menu
    // sets the screen size it is drawn for, and opens again.
    {"the main menu over a profile that cannot be written", SIGINT,
     [](const std::string& root) { test::MakeDirs(root + "/Users/Profile1/config.ini"); },
     [](const std::string& root) { return test::CountOf(Log(root), "Menus: Initialize") >= 2; }, nullptr,
     nullptr},
    // A new game at once: its intro movie plays.
    {"a new game's intro", SIGTERM,
     [](const std::string& root) { AppendTo(root + GLOBAL_SCRIPT, "\nbNewGameAsked = 1\n"); },
     [](const std::string& root) { return Log(root).find("MenusInterface2: new game") != std::string::npos; },
     nullptr, nullptr},
};

// Past this the program is taken for one that goes on or waits (it ends in well under a second on
// a machine at rest, spending a fraction of that on the processor; the sanitizers' builds run
// several times slower). The wall time of a loaded machine does not count.
#if defined(__SANITIZE_ADDRESS__)
const test::EndAllowance END_ALLOWANCE{10000};
#else
const test::EndAllowance END_ALLOWANCE{5000};
#endif
} // namespace

// A stop signal ends the program at once, whatever it is doing: starting (what was still to come
// is not waited for), playing a movie, waiting on a menu, running a script that never ends,
// opening a page again and again in one frame. It ends through its teardown, with the exit status
// of a normal end.
TEST(GameProgram, AStopSignalEndsTheProgramAtOnceInEveryState)
{
    for (const StopState& state : STOP_STATES)
    {
        SCOPED_TRACE(state.name);
        test::TempDir dir;
        LayOut(dir, "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\nbScreenResolution=0\r\n");
        std::filesystem::copy(std::string(std::getenv("ALDANE_BIN_DIR")) + "/game", dir / "inst/bin/game");
        state.prepare(dir.Path());
        const pid_t pid = Spawn(dir / "inst/bin/game", dir / "out");
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 6000 && !state.reached(dir.Path()); ++i)
            usleep(10000);
        if (!state.reached(dir.Path()))
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "not reached; " << Log(dir.Path());
        }
        kill(pid, state.signal);
        const test::ProcessEnd end = test::WaitForEnd(pid, END_ALLOWANCE);
        std::fprintf(stderr, "%s: ended after %d ms, %d ms of its own, %d ms of lag\n", state.name, end.wallMs,
                     end.ownMs, end.lagMs);
        if (!end.why.empty())
        {
            ADD_FAILURE() << "the program did not end: " << end.why << "; " << Log(dir.Path());
            continue;
        }
        const int status = end.status;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(dir / "out");
        const std::string log = Log(dir.Path());
        if (state.logSays)
        {
            EXPECT_NE(log.find(state.logSays), std::string::npos) << log;
        }
        if (state.logLacks)
        {
            EXPECT_EQ(log.find(state.logLacks), std::string::npos) << log;
        }
    }
}

// Without a display the program paces its frames as a window on a display does, at the refresh
// rate a display gives when it does not say: on its main menu, doing nothing, it spends a small
// part of its own time on a processor (a twentieth of it on a machine at rest), where frames drawn
// back to back take some forty hundredths of it. Under the address sanitizer a frame alone costs
// most of a refresh (seven tenths of the time measured on a loaded machine): the wait cannot show.
TEST(GameProgram, WithoutADisplayItsIdleMenuWaitsForTheRefreshes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the address sanitizer a frame costs most of a refresh";
#endif
    test::TempDir dir;
    LayOut(dir, "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\nbScreenResolution=0\r\n");
    std::filesystem::copy(std::string(std::getenv("ALDANE_BIN_DIR")) + "/game", dir / "inst/bin/game");
    const pid_t pid = Spawn(dir / "inst/bin/game", dir / "out");
    ASSERT_GT(pid, 0);
    auto atMenu = [&] { return Log(dir.Path()).find("MenusInterface2: Enter") != std::string::npos; };
    for (int i = 0; i < 6000 && !atMenu(); ++i)
        usleep(10000);
    bool reached = atMenu();
    test::OwnTimeMeter meter(pid, pid);
    for (int i = 0; reached && meter.OwnMs() < 3000 && meter.WallMs() < 120000; ++i)
    {
        usleep(5000);
        meter.Sample();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(reached) << "the main menu did not show; " << Log(dir.Path());
    std::fprintf(stderr, "idle menu: %d ms on a processor of %d ms of its own time (%d ms of lag)\n", meter.RanMs(),
                 meter.OwnMs(), meter.LagMs());
    EXPECT_LT(meter.RanMs() * 4, meter.OwnMs()) << "the frames do not wait for the refreshes";
}
