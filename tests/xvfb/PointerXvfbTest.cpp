// The game's cursor follows an absolute pointer (a tablet, a virtual machine's or a remote
// desktop's pointer) as well as relative motion: on the main menu the pointer is put on "Crédits"
// by a warp (xdotool's moves), then on "A propos" by the X test extension's absolute move (xte's,
// as remote desktops send them), then moved up by relative motion onto "Charger une partie", and
// clicked there, which opens the load page.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshot of the load page there (PPM).
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(GameUnderXPointer, AbsoluteMovesPlaceTheCursorAndRelativeMotionGoesOnFromThere)
{
    if (!xvfb::HaveCommands("xvfb-run xdotool xte import"))
        GTEST_SKIP() << "xvfb-run, xdotool, xte or import is missing";
    test::TempDir dir;
    ASSERT_TRUE(xvfb::PrepareSampleGame(dir, "DEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n"));
    const std::string menu = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    test::WriteFile(menu, test::ReadFile(menu) + xvfb::MenuShownScript());

    // The menu's buttons (Menus.scp: 300 x 56, "Crédits" at 660, 422, "A propos" at 64, 422,
    // "Charger une partie" at 64, 346), aimed at their middles in the window's own pixels. Each
    // step waits for the game's answer. A place the game did not take (its mouse not yet taken
    // when the pointer came) is given again, one pixel lower or back. The game is then asked to
    // end.
    const bool ended = xvfb::RunScript(dir, xvfb::StartGame(dir) +
                                "until_log 'Player: menu shown'\n"
                                "window=$(xdotool search --pid $pid | head -n 1)\n"
                                "xdotool windowfocus $window\n"
                                "eval $(xdotool getwindowgeometry --shell $window)\n"
                                // place warp|xte X Y TEXT
                                "place() { k=0; while [ $k -lt 10 ]; do\n"
                                "  if [ $1 = warp ]; then xdotool mousemove --window $window $2 $(($3 + k % 2));\n"
                                "  else xte \"mousemove $((X + $2)) $((Y + $3 + k % 2))\"; fi\n"
                                "  until_log \"$4\" 20 && return; k=$((k+1)); done; }\n"
                                "place warp 810 450 'Enter Credits'\n"
                                "place xte 214 450 'Enter About'\n"
                                "xdotool mousemove_relative -- 0 -76\n"
                                "until_log 'Enter Load'\n"
                                "xdotool click 1\n"
                                "until_log 'Load: open'\n"
                                "sleep 1; import -window root -depth 8 '" + (dir / "load.ppm") + "'\n"
                                "kill -TERM $pid\n"
                                "ended 300 || kill -KILL $pid\n" +
                                xvfb::WaitForGame(dir));
    ASSERT_TRUE(ended) << test::ReadFile(dir / "xvfb.out");
    xvfb::KeepPictures(dir, {"load.ppm"}, "pointer_");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(test::ReadFile(dir / "rc"), "0\n") << test::ReadFile(dir / "out");
    size_t from = log.find("Player: menu shown");
    ASSERT_NE(from, std::string::npos) << log;
    for (const char* line : {"MenusInterface2: Enter Credits", "MenusInterface2: Enter About",
                             "MenusInterface2: Enter Load", "MenusInterface2: Clic Load", "Load: open"})
    {
        const size_t at = log.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at != std::string::npos)
            from = at;
    }
}
