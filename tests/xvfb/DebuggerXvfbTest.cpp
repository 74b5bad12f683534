// The sample debugged end to end: `luadebug` starts first with a private windows folder; `game`
// starts under Xvfb on a copy of the sample with "DEBUGGER" and "DEVMODE" on, and its menu
// starts a new game at once. The client puts a breakpoint on a line of the hall's Initialize;
// loading the level stops there; the client reads a local and a global, sets the global, steps
// over the line that logs it and runs. The game goes on into the hall, drawn in its window (a
// screenshot), and its log shows the value set. Then the game is sent SIGTERM: a game that was
// stopped at a breakpoint still ends through its teardown, and the client prints the closing
// message.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshot there (PPM).
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Lines of the code added to the hall's script (after its own lines).
constexpr int HALL_ADDED_LINE_LOG = 5;

int LineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}

// The next line of the client that does not announce a script, or "<timeout>"/"<end>".
std::string NextEvent(test::Child& client, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;)
    {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            return "<timeout>";
        std::string line = client.ReadLine(left);
        if (line.rfind("4 script ", 0) != 0)
            return line;
    }
}
} // namespace

TEST(DebuggerXvfb, TheHallStopsAtABreakpointAndTheGameGoesOnWithTheValueSet)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or import is missing";
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    ASSERT_TRUE(sample && bin);
    test::TempDir dir;
    xvfb::PrepareGame(dir, sample, bin, "DEVMODE=1\r\nDEBUGGER=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n");
    // The menu starts a new game as soon as it is shown; the hall's Initialize gets a local and
    // logs a global; the in-game page says when the hall is on screen (the intro has played).
    const std::string menu = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    test::WriteFile(menu, test::ReadFile(menu) +
                              xvfb::BeforeScriptFunction("MENUSINTERFACE2.Update", "ms",
                                                         "  if bTempMenuDisplayed == 1 and not DEBUGGER_STARTED then\n"
                                                         "    DEBUGGER_STARTED = 1\n    MENUSINTERFACE2.NewGame()\n"
                                                         "  end\n"));
    const std::string hall = dir / "Datas/CMN/CMN/Scp/Level1/Warp_1.scp";
    const std::string hallText = test::ReadFile(hall) + (test::ReadFile(hall).back() == '\n' ? "" : "\n");
    const int logLine = LineCount(hallText) + HALL_ADDED_LINE_LOG;
    test::WriteFile(hall, hallText +
                              "DEBUG_VALUE = DEBUG_VALUE or 0\n"                           // +1
                              "local initialize = WARP_1.Initialize\n"                    // +2
                              "function WARP_1.Initialize()\n"                            // +3
                              "  local visits = 3\n"                                      // +4
                              "  Log(\"Debugger: hall \" .. DEBUG_VALUE .. \"\\n\")\n"    // +5
                              "  return %initialize()\n"                                  // +6
                              "end\n");
    const std::string game = dir / "Datas/CMN/CMN/Scp/Interface.scp";
    test::WriteFile(game, test::ReadFile(game) +
                              "\nlocal update = INTERFACE.Update\n"
                              "function INTERFACE.Update(ms)\n"
                              "  if DEBUG_VALUE == 42 and IsVideoPlaying() ~= 1 and not DEBUGGER_SHOWN then\n"
                              "    DEBUGGER_SHOWN = 1\n    Log(\"Debugger: in the hall\\n\")\n  end\n"
                              "  return %update(ms)\nend\n");

    setenv("ALDANE_WINDOWS_DIR", (dir / "win").c_str(), 1);
    test::Child client;
    // The client has no display of its own: SDL's dummy driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(client.Start({std::string(bin) + "/luadebug"}));
    unsetenv("SDL_VIDEODRIVER");
    bool published = false;
    for (int i = 0; i < 2000 && !published; ++i)
    {
        std::error_code error;
        for (auto& entry : std::filesystem::directory_iterator(dir / "win", error))
            if (entry.path().extension() == ".title" && test::ReadFile(entry.path()) == "LuaDebug Client")
                published = true;
        if (!published)
            usleep(10000);
    }
    ASSERT_TRUE(published);

    // The game under xvfb; the shell takes the hall's screenshot once the game says it is shown
    // (and has had a second to draw it), then sends the game one SIGTERM: timeout hands it on, in
    // the foreground so that it does not send it a second time to its process group (a second
    // signal ends the game at once, by design).
    const std::string script = dir / "run.sh";
    test::WriteFile(script, "cd '" + (dir / "inst/bin") + "'\n"
                            "timeout --foreground 200 ./game >'" + (dir / "out") + "' 2>&1 &\n"
                            "pid=$!\n"
                            "n=0; until grep -q 'Debugger: in the hall' report.log 2>/dev/null || [ $n -ge 500 ]; do "
                            "sleep 0.2; n=$((n+1)); done\n"
                            "sleep 1; import -window root -depth 8 '" + (dir / "hall.ppm") + "'\n"
                            "kill -TERM $pid\n"
                            "wait $pid\n"
                            "echo $? >'" + (dir / "rc") + "'\n");
    test::Child shell;
    ASSERT_TRUE(shell.Start({"/bin/sh", "-c", xvfb::Command(script)}, dir / "xvfb.out", dir / "xvfb.err"));

    // The first script announced gives the folder the game runs its scripts from.
    std::string first;
    for (int i = 0; i < 100000 && first.empty(); ++i)
    {
        std::string line = client.ReadLine(120);
        ASSERT_NE(line[0], '<') << line << test::ReadFile(dir / "inst/bin/report.log");
        if (line.rfind("4 script ", 0) == 0 && line.find("GLOBAL.SCP") != std::string::npos)
            first = line.substr(9);
    }
    const std::string path = first.substr(0, first.find("GLOBAL.SCP")) + "LEVEL1\\WARP_1.SCP";
    client.Write("break " + path + " " + std::to_string(logLine));

    const std::string at = "5 break " + path + " ";
    ASSERT_EQ(NextEvent(client, 180), at + std::to_string(logLine)) << test::ReadFile(dir / "inst/bin/report.log");
    client.Write("print visits");
    EXPECT_EQ(NextEvent(client, 30), "6 variable visits number 3");
    EXPECT_EQ(NextEvent(client, 30), "1 variable visits number 3");
    client.Write("print bInGame");
    EXPECT_EQ(NextEvent(client, 30), "6 variable bInGame number 1");
    EXPECT_EQ(NextEvent(client, 30), "1 variable bInGame number 1");
    client.Write("set DEBUG_VALUE 42");
    EXPECT_EQ(NextEvent(client, 30), "6 variable DEBUG_VALUE number 42");
    EXPECT_EQ(NextEvent(client, 30), "1 variable DEBUG_VALUE number 42");
    client.Write("next");
    EXPECT_EQ(NextEvent(client, 30), at + std::to_string(logLine + 1));
    // The hall's script may be run again as the level settles: one stop is enough.
    client.Write("clear " + path + " " + std::to_string(logLine));
    client.Write("run");
    EXPECT_EQ(NextEvent(client, 240), "3 close") << test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(shell.Wait(60), 0) << test::ReadFile(dir / "xvfb.err");
    client.End();

    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_NE(log.find("Debugger: hall 42"), std::string::npos) << log;
    EXPECT_NE(log.find("Debugger: in the hall"), std::string::npos) << log;
    // SIGTERM ended the game through its teardown (timeout answers 124 when it had to end it).
    EXPECT_EQ(test::ReadFile(dir / "rc"), "0\n") << test::ReadFile(dir / "out");
    // After the stop the hall is drawn in the window: its browns fill most of it.
    const xvfb::Shot shot = xvfb::ReadPpm(dir / "hall.ppm");
    xvfb::KeepPictures(dir, {"hall.ppm"}, "debugger_");
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_GT(xvfb::CountHallBrown(shot), 1024 * 768 / 2);
    unsetenv("ALDANE_WINDOWS_DIR");
}
