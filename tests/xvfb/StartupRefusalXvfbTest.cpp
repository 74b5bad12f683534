// A start-up that the program refuses, in a real X window: a player who starts the game from a desktop sees
// no standard error, so the reason shows in a message box that waits for the player. `game` starts under
// Xvfb with a config.ini that names no data folder, and again with a file where the users folder would be
// made (the game's window is open by then). Each time the box "Aldane" comes, is still there a second later
// with the program waiting, and the program ends with 1 once the player closes it (Return, then a click on
// its button). The test reads the exit codes, the standard error and screenshots of the box.
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

TEST(GameUnderX, AStartUpRefusalShowsItsReasonInABoxThatWaitsForThePlayer)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v import >/dev/null 2>&1 && "
                    "command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb, import or xdotool is missing";
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    ASSERT_TRUE(sample && bin);
    struct Case
    {
        const test::TempDir& root;
        std::string stderrLine;
        // How the player closes the box: Return, or a click on its button (with the game's window
        // open, which holds the pointer while it runs).
        const char* close;
    };
    // Nothing names the data folder; then the data are there and a file stands where the users
    // folder would be.
    test::TempDir config, users, dir;
    test::MakeDirs(config / "inst/bin");
    std::filesystem::copy(std::string(bin) + "/game", config / "inst/bin/game");
    test::WriteFile(config / "inst/bin/config.ini", "");
    xvfb::PrepareGame(users, sample, bin, "DEVMODE=1\r\nLOC=FR\r\nbFullScreen=0\r\n");
    test::WriteFile(users / "Users", "");
    const Case cases[] = {
        {config,
         "game: cannot start: the configuration file " + (config / "inst/bin/config.ini") +
             " names no data folder ([INSTALL] PATH)",
         "xdotool windowfocus $w && sleep 0.3 && xdotool key Return"},
        {users, "game: cannot start: the users folder " + (users / "Users") + " cannot be written",
         // The button lies 20 pixels inside the box's bottom right corner, 96 x 30.
         "eval $(xdotool getwindowgeometry --shell $w) && xdotool mousemove $((X+WIDTH-68)) $((Y+HEIGHT-35)) "
         "&& sleep 0.3 && xdotool click 1"},
    };

    // For each: the program started, the box waited for (a minute at most), a screenshot, the
    // program still there a second later, then Return in the box and the program's exit code.
    std::string script;
    for (const Case& c : cases)
    {
        const std::string& root = c.root.Path();
        script += "cd '" + root + "/inst/bin'\n"
                  "timeout 120 ./game >'" + root + "/out' 2>'" + root + "/err' &\n"
                  "pid=$!\n"
                  "n=0; until w=$(xdotool search --name '^Aldane$' 2>/dev/null | head -1) && [ -n \"$w\" ] || "
                  "[ $n -ge 300 ]; do sleep 0.2; n=$((n+1)); done\n"
                  "sleep 1\n"
                  "import -window root -depth 8 '" + root + "/box.ppm'\n"
                  "kill -0 $pid 2>/dev/null && echo waiting >'" + root + "/waited'\n"
                  "[ -n \"$w\" ] && " + c.close + "\n"
                  "wait $pid\n"
                  "echo $? >'" + root + "/rc'\n";
    }
    test::WriteFile(dir / "run.sh", script);
    const std::string command = xvfb::Command(dir / "run.sh") + " >'" + (dir / "xvfb.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << test::ReadFile(dir / "xvfb.out");
    const std::string notes = xvfb::ServerNotes(test::ReadFile(dir / "xvfb.out"));
    SCOPED_TRACE(notes.empty() ? "the X server stayed up" : notes);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stderrLine);
        const std::string& root = c.root.Path();
        ASSERT_TRUE(std::filesystem::exists(root + "/rc")) << test::ReadFile(dir / "xvfb.out");
        EXPECT_EQ(std::atoi(test::ReadFile(root + "/rc").c_str()), 1);
        EXPECT_EQ(test::ReadFile(root + "/err"), c.stderrLine + "\n");
        EXPECT_TRUE(std::filesystem::exists(root + "/waited")) << "the program did not wait for the player";
        // The box: a light panel in the middle of the screen, with dark text on it.
        const xvfb::Shot shot = xvfb::ReadPpm(root + "/box.ppm");
        ASSERT_GT(shot.width, 0);
        int panel = 0, left = shot.width, right = 0, top = shot.height, bottom = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.At(x, y) == 0xF0F0F0)
                {
                    ++panel;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GT(panel, 20000) << "no box on the screen";
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                ink += shot.At(x, y) < 0x404040 ? 1 : 0;
        EXPECT_GT(ink, 300) << "no text in the box";
    }
}
