// The game loses its display: its X server is killed under it on the main menu, or another program
// destroys its window (xdotool windowclose, as a desktop does with a window that does not answer)
// on the main menu and in the hall. Each time the game ends within five seconds of its own time
// (a loaded machine's lag aside), by itself (no signal) and with a failure status, says on
// standard error and in its log that the display was lost, and leaves its settings whole. The
// debugger client, whose window is never drawn (its loss is only told by the window's destruction
// event), ends the same way.
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{
struct LostRun
{
    std::string out, log, rc, ended, failed;
    std::string config, profile;
    bool temporaryLeft = false;
};

// The script's end once it has made the program lose its display: waits for it to end, allowing it
// five seconds of its own time whatever the machine's load (own_wait), and ends it when it does
// not.
std::string EndOfLoss(const test::TempDir& dir)
{
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    return "if '" + std::string(bin ? bin : ".") + "/own_wait' $pid 5000 2>'" + (dir / "own_wait") +
           "'; then touch '" + (dir / "ended") + "'; else kill -KILL $pid; fi\n" + xvfb::WaitForGame(dir);
}

// What the script's end wrote.
void ReadEnd(const test::TempDir& dir, bool xvfbEnded, LostRun& run)
{
    if (!xvfbEnded)
        run.failed = "the X server's runner did not end: " + test::ReadFile(dir / "xvfb.out");
    run.out = test::ReadFile(dir / "out");
    run.rc = test::ReadFile(dir / "rc");
    run.ended = std::filesystem::exists(dir / "ended") ? "yes" : "no: " + test::ReadFile(dir / "own_wait");
}

// Plays the sample on an X server of its own until the game logs `until`, then runs `lose` (shell,
// with $pid the game's), then waits at most five seconds for the game to end (ending it when it
// does not).
// In the hall the intro has played: the menu starts a new game as soon as it is shown.
LostRun RunAndLose(const std::string& until, const std::string& lose, bool inTheHall)
{
    LostRun run;
    test::TempDir dir;
    if (!xvfb::PrepareSampleGame(dir, "DEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n"))
    {
        run.failed = "ALDANE_DATA_DIR or ALDANE_BIN_DIR is missing";
        return run;
    }
    const std::string menu = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    std::string menuScript = test::ReadFile(menu) + xvfb::MenuShownScript();
    if (inTheHall)
    {
        menuScript += xvfb::BeforeScriptFunction("MENUSINTERFACE2.Update", "ms",
                                                 "  if MENU_SHOWN and not NEW_GAME_ASKED then\n"
                                                 "    NEW_GAME_ASKED = 1\n    MENUSINTERFACE2.NewGame()\n  end\n");
        const std::string game = dir / "Datas/CMN/CMN/Scp/Interface.scp";
        test::WriteFile(game, test::ReadFile(game) +
                                  xvfb::BeforeScriptFunction(
                                      "INTERFACE.Update", "ms",
                                      "  if NEW_GAME_ASKED and IsVideoPlaying() ~= 1 and not IN_HALL then\n"
                                      "    IN_HALL = 1\n    Log(\"Player: in the hall\\n\")\n  end\n"));
    }
    test::WriteFile(menu, menuScript);

    const bool ended = xvfb::RunScript(dir, xvfb::StartGame(dir) + "until_log '" + until + "'\n"
                                                // A second of play on that screen.
                                                "sleep 1\n" + lose + "\n" + EndOfLoss(dir));
    ReadEnd(dir, ended, run);
    run.log = test::ReadFile(dir / "inst/bin/report.log");
    run.config = test::ReadFile(dir / "inst/bin/config.ini");
    run.profile = test::ReadFile(dir / "Users/Profile1/config.ini");
    // Files are replaced through temporaries beside them: none is left half-written.
    for (const char* folder : {"inst/bin", "Users/Profile1"})
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / folder, error))
            run.temporaryLeft = run.temporaryLeft || entry.path().filename().string().find(".tmp") != std::string::npos;
    }
    return run;
}

// The end a program must make: by itself within the five seconds, with a failure status and no
// signal (the shell reports a signal as 128 + its number), saying why on standard error.
void ExpectEndAtOnce(const LostRun& run, const std::string& why)
{
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.ended, "yes") << run.out;
    ASSERT_FALSE(run.rc.empty());
    const int rc = std::atoi(run.rc.c_str());
    EXPECT_GT(rc, 0) << run.out;
    EXPECT_LT(rc, 128) << "ended by a signal\n" << run.out;
    EXPECT_NE(run.out.find("display lost: " + why), std::string::npos) << run.out;
}

// The game's end: that, said in its log too, its settings whole.
void ExpectLostDisplayEnd(const LostRun& run, const std::string& why)
{
    ExpectEndAtOnce(run, why);
    EXPECT_NE(run.log.find("display lost: " + why), std::string::npos) << run.log;
    EXPECT_NE(run.config.find("bScreenResolution=2"), std::string::npos) << run.config;
    EXPECT_NE(run.config.find("LOC=FR"), std::string::npos) << run.config;
    EXPECT_NE(run.profile.find("nAvatar="), std::string::npos) << run.profile;
    EXPECT_FALSE(run.temporaryLeft);
}
} // namespace

TEST(GameDisplayLost, TheGameEndsWhenItsXServerIsKilledUnderIt)
{
    if (!xvfb::HaveCommands("Xvfb"))
        GTEST_SKIP() << "Xvfb is missing";
    // The script's X server (its runner names it): ended as the runner ends it, and killed as a
    // crash would end it.
    for (const char* kill : {"kill -TERM $XVFB_PID", "kill -KILL $XVFB_PID"})
    {
        SCOPED_TRACE(kill);
        const LostRun run = RunAndLose("Player: menu shown", kill, false);
        ExpectLostDisplayEnd(run, "the connection to the X server broke");
    }
}

TEST(GameDisplayLost, TheGameEndsWhenItsWindowIsDestroyedFromOutside)
{
    if (!xvfb::HaveCommands("Xvfb xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    const std::string close = "xdotool windowclose $(xdotool search --pid $pid | head -n 1)";
    const struct
    {
        const char* screen;
        const char* until;
        bool inTheHall;
    } cases[] = {
        {"the main menu", "Player: menu shown", false},
        {"the hall", "Player: in the hall", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screen);
        const LostRun run = RunAndLose(c.until, close, c.inTheHall);
        if (c.inTheHall)
        {
            EXPECT_NE(run.log.find("Warp_1: Initialize"), std::string::npos) << run.log;
        }
        ExpectLostDisplayEnd(run, "the program's window was destroyed from outside");
    }
}

TEST(DebuggerDisplayLost, TheClientEndsWhenItsXServerOrItsWindowGoes)
{
    if (!xvfb::HaveCommands("Xvfb xdotool mkfifo"))
        GTEST_SKIP() << "Xvfb, xdotool or mkfifo is missing";
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    ASSERT_TRUE(bin);
    const struct
    {
        const char* lose;
        const char* why;
    } cases[] = {
        {"kill -TERM $XVFB_PID", "the connection to the X server broke"},
        {"xdotool windowclose $(xdotool search --pid $pid | head -n 1)", "the program's window was destroyed from outside"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lose);
        test::TempDir dir;
        // Its own windows folder, and commands that never come (the shell holds the pipe open).
        test::MakeDirs(dir / "win");
        chmod((dir / "win").c_str(), 0700);
        const bool ended = xvfb::RunScript(dir, xvfb::ShellWaits() + "mkfifo '" + (dir / "in") + "'\n"
                                                    "ALDANE_WINDOWS_DIR='" + (dir / "win") + "' '" + bin +
                                                    "/luadebug' <'" + (dir / "in") + "' >'" + (dir / "out") +
                                                    "' 2>&1 &\n"
                                                    "pid=$!\n"
                                                    "exec 3>'" + (dir / "in") + "'\n"
                                                    "until_in '" + (dir / "out") + "' 'luadebug: window'\n" +
                                                    c.lose + "\n" + EndOfLoss(dir));
        LostRun run;
        ReadEnd(dir, ended, run);
        ExpectEndAtOnce(run, c.why);
    }
}
