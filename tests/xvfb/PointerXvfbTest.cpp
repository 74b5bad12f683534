// The game's cursor follows an absolute pointer (a tablet, a virtual machine's or a remote
// desktop's pointer) as well as relative motion, in a real X window:
// - on the main menu the pointer is put on "Crédits" by a warp (xdotool's moves), then on
//   "A propos" by the X test extension's absolute move (xte's, as remote desktops send them), then
//   moved up by relative motion onto "Charger une partie", and clicked there, which opens the load
//   page;
// - in the hall, the pointer left on the notice board's close button when the board closes is
//   where the next click lands (the hall's menu button, in the same corner), without a move;
//   and a warp onto each of the window's outermost columns and rows turns the view;
// - the desk left by a click low in its band and the pointer warped straight onto the left edge:
//   the workshop's view turns at once; the attic's stairwell clicked low (y = 700): the hall comes
//   back with the pointer resting in its bottom band and holds still, and a move of one pixel
//   turns it.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// The sample in French, logged, in a window, its main menu telling the log when it shows.
bool PrepareFrenchGame(const test::TempDir& dir)
{
    if (!xvfb::PrepareSampleGame(dir, "DEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n"))
        return false;
    const std::string menu = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    test::WriteFile(menu, test::ReadFile(menu) + xvfb::MenuShownScript());
    return true;
}

// The script's start: the game on its main menu, its window focused, and the pointer's moves.
std::string StartOnTheMenu(const test::TempDir& dir)
{
    return xvfb::StartGame(dir) +
           "until_log 'Player: menu shown'\n"
           "window=$(xdotool search --pid $pid | head -n 1)\n"
           "xdotool windowfocus $window\n"
           "eval $(xdotool getwindowgeometry --shell $window)\n" +
           xvfb::PointerMoves();
}

// The script's end: the game asked to end, and its status kept.
std::string EndTheGame(const test::TempDir& dir)
{
    return "kill -TERM $pid\n"
           "ended 300 || kill -KILL $pid\n" +
           xvfb::WaitForGame(dir);
}

// The share of the game window's pixels that differ between two screenshots.
double ChangedShare(const xvfb::Shot& a, const xvfb::Shot& b)
{
    if (a.pixels.empty() || a.width != b.width || a.height != b.height)
        return 0.0;
    int changed = 0;
    for (int y = 0; y < 768 && y < a.height; ++y)
        for (int x = 0; x < 1024 && x < a.width; ++x)
        {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int s : {16, 8, 0})
                if (std::abs(int(p >> s & 255) - int(q >> s & 255)) > 24)
                {
                    ++changed;
                    break;
                }
        }
    return double(changed) / (1024.0 * 768.0);
}
} // namespace

TEST(GameUnderXPointer, AbsoluteMovesPlaceTheCursorAndRelativeMotionGoesOnFromThere)
{
    if (!xvfb::HaveCommands("Xvfb xdotool xte import"))
        GTEST_SKIP() << "Xvfb, xdotool, xte or import is missing";
    test::TempDir dir;
    ASSERT_TRUE(PrepareFrenchGame(dir));

    // The menu's buttons (Menus.scp: 300 x 56, "Crédits" at 660, 422, "A propos" at 64, 422,
    // "Charger une partie" at 64, 346), aimed at their middles in the window's own pixels. Each
    // step waits for the game's answer.
    const bool ended = xvfb::RunScript(dir, StartOnTheMenu(dir) +
                                                "place warp 810 450 'Enter Credits'\n"
                                                "place xte 214 450 'Enter About'\n"
                                                "xdotool mousemove_relative -- 0 -76\n"
                                                "until_log 'Enter Load'\n"
                                                "xdotool click 1\n"
                                                "until_log 'Load: open'\n"
                                                "sleep 1; import -window root -depth 8 '" +
                                                (dir / "load.ppm") + "'\n" + EndTheGame(dir));
    ASSERT_TRUE(ended) << test::ReadFile(dir / "xvfb.out");
    xvfb::KeepPictures(dir, {"load.ppm"}, "pointer_");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(test::ReadFile(dir / "rc"), "0\n") << test::ReadFile(dir / "out");
    xvfb::ExpectInOrder(log, {"Player: menu shown", "MenusInterface2: Enter Credits", "MenusInterface2: Enter About",
                        "MenusInterface2: Enter Load", "MenusInterface2: Clic Load", "Load: open"});
}

TEST(GameUnderXPointer, AClickAfterAScreenClosesLandsWhereThePointerRestsAndTheOutermostPixelsTurnTheView)
{
    if (!xvfb::HaveCommands("Xvfb xdotool import"))
        GTEST_SKIP() << "Xvfb, xdotool or import is missing";
    test::TempDir dir;
    ASSERT_TRUE(PrepareFrenchGame(dir));

    // A new game ("Nouvelle partie" at 64, 270 on the menu); in the hall's first view the notice
    // board lies left of the door. The board's close button and the hall's menu button share the
    // corner at 986, 681; "Reprendre la partie" heads the game menu's links. Then, for each edge,
    // a screenshot with the pointer at rest in the middle of the view, and one with the pointer
    // on the window's outermost pixels of that edge. The click after the board closed comes past
    // the double-click time: a click of its own, not the second of a double click.
    const std::string shots = dir / "";
    const bool ended = xvfb::RunScript(dir, StartOnTheMenu(dir) +
                                                "place warp 214 298 'Enter NewGame'\n"
                                                "click 'Clic NewGame'\n"
                                                "until_log 'Interface: the controls told'\n"
                                                "place warp 145 335 'zone Board 1 0'\n"
                                                "click 'Enquete: open'\n"
                                                "xdotool mousemove --window $window 986 681; sleep 0.5\n"
                                                "click 'Enquete: closed'\n"
                                                "sleep 0.8; xdotool click 1\n"
                                                "until_log 'Interface: game menu' 50\n"
                                                "xdotool mousemove --window $window 470 207; sleep 0.5\n"
                                                "click 'Game: link 1'\n"
                                                "edge() { xdotool mousemove --window $window 512 384; sleep 1.5\n"
                                                "  import -window root -depth 8 '" +
                                                shots +
                                                "'rest_$1.ppm\n"
                                                "  xdotool mousemove --window $window $2 $3; sleep 0.7\n"
                                                "  import -window root -depth 8 '" +
                                                shots +
                                                "'edge_$1.ppm; }\n"
                                                "edge left 0 384\n"
                                                "edge right 1023 384\n"
                                                "edge top 512 0\n"
                                                "edge bottom 512 767\n" +
                                                EndTheGame(dir));
    ASSERT_TRUE(ended) << test::ReadFile(dir / "xvfb.out");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(test::ReadFile(dir / "rc"), "0\n") << test::ReadFile(dir / "out");

    // The click made without a move after the board closed opened the game's menu, where the
    // pointer rests; it did not go through the door in the middle of the view.
    xvfb::ExpectInOrder(log, {"Warp_1: the notice board", "Enquete: closed", "Interface: game menu", "Game: link 1"});
    EXPECT_EQ(log.find("Warp_1: through the door"), std::string::npos) << log;

    for (const char* edge : {"left", "right", "top", "bottom"})
    {
        const std::string rest = std::string("rest_") + edge + ".ppm", moved = std::string("edge_") + edge + ".ppm";
        xvfb::KeepPictures(dir, {rest, moved}, "pointer_");
        const xvfb::Shot before = xvfb::ReadPpm(dir / rest), after = xvfb::ReadPpm(dir / moved);
        ASSERT_FALSE(before.pixels.empty()) << rest;
        if (std::string(edge) == "left")
        {
            EXPECT_GT(xvfb::CountHallBrown(before), 1024 * 768 / 4) << "the hall is not on screen";
        }
        EXPECT_GT(ChangedShare(before, after), 0.25) << edge << ": the view did not turn";
    }
}

TEST(GameUnderXPointer, AViewComingBackHoldsWhileThePointerRestsAndTurnsOnceItMoves)
{
    if (!xvfb::HaveCommands("Xvfb xdotool import"))
        GTEST_SKIP() << "Xvfb, xdotool or import is missing";
    test::TempDir dir;
    ASSERT_TRUE(PrepareFrenchGame(dir));
    // The hall's notice board leads to the desk (the hall's door counted as opened, so that the
    // workshop's door leads back), then to the attic (its greeting left out), in place of the way
    // there.
    const std::string hall = dir / "Datas/CMN/CMN/Scp/Level1/Warp_1.scp";
    test::WriteFile(hall, test::ReadFile(hall) +
                              xvfb::BeforeScriptFunction(
                                  "WARP_1.ZoneClicNotify", "zone, inside, click",
                                  "  if zone == \"Board\" and click == 1 then\n"
                                  "    TEST_BOARD = (TEST_BOARD or 0) + 1\n"
                                  "    if TEST_BOARD == 1 then\n"
                                  "      Log(\"Test: to the desk\\n\")\n"
                                  "      GameState.doorOpen = 1\n"
                                  "      SetStateLevel(\"Level1\", \"Level1\", \"Desk\", \"\")\n"
                                  "    else\n"
                                  "      Log(\"Test: to the attic\\n\")\n"
                                  "      WARP_3_FROM_CHEST = 1\n"
                                  "      SetStateLevel(\"Level1\", \"Level1\", \"Warp_3\", \"Front\")\n"
                                  "    end\n"
                                  "    return 0\n"
                                  "  end\n"));

    // turn SCENE ZONE Y: the pointer at the left edge turns the view a little, then rests at X 512,
    // Y, until the zone is the last one the scene's log says the pointer is on.
    const std::string shot = "import -window root -depth 8 '" + (dir / "") + "'";
    const bool ended = xvfb::RunScript(
        dir, StartOnTheMenu(dir) +
                 "turn() { n=0; while [ $n -lt 80 ]; do xdotool mousemove --window $window 0 384; sleep 0.15\n"
                 "  xdotool mousemove --window $window 512 $3; sleep 0.4\n"
                 "  grep \"$1: zone\" report.log | tail -n 1 | grep -q \"$2 1 0\" && return; n=$((n+1)); done; }\n"
                 "place warp 214 298 'Enter NewGame'\n"
                 "click 'Clic NewGame'\n"
                 "until_log 'Interface: the controls told'\n"
                 // The desk, left low; the pointer goes straight onto the left edge.
                 "place warp 145 335 'zone Board 1 0'\n"
                 "click 'Test: to the desk'\n"
                 "place warp 512 740 'Desk: zone Leave 1 0'\n"
                 "click 'Desk: zone Leave 1 1'\n"
                 "xdotool mousemove --window $window 0 400\n"
                 "sleep 1.5; " + shot + "desk_a.ppm\n"
                 "sleep 1; " + shot + "desk_b.ppm\n"
                 // Back to the hall, then the attic, its stairwell behind clicked low.
                 "turn Warp_2 ToWarp1 384\n"
                 "click 'Warp_2: zone ToWarp1 1 1'\n"
                 "sleep 2\n"
                 "place warp 145 335 'zone Board 1 0'\n"
                 "click 'Test: to the attic'\n"
                 "sleep 2\n"
                 "turn Warp_3 ToWarp1 600\n"
                 "xdotool mousemove --window $window 512 700\n"
                 "click 'Warp_3: zone ToWarp1 1 1'\n"
                 "sleep 2.5; " + shot + "stairs_a.ppm\n"
                 "sleep 1.5; " + shot + "stairs_b.ppm\n"
                 "xdotool mousemove --window $window 512 701\n"
                 "sleep 1; " + shot + "stairs_c.ppm\n" +
                 EndTheGame(dir));
    ASSERT_TRUE(ended) << test::ReadFile(dir / "xvfb.out");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(test::ReadFile(dir / "rc"), "0\n") << test::ReadFile(dir / "out");
    xvfb::ExpectInOrder(log, {"Test: to the desk", "Desk: zone Leave 1 1", "Warp_2: zone ToWarp1 1 1",
                              "Test: to the attic", "Warp_3: zone ToWarp1 1 1"});
    xvfb::KeepPictures(dir, {"desk_a.ppm", "desk_b.ppm", "stairs_a.ppm", "stairs_b.ppm", "stairs_c.ppm"}, "pointer_");
    const auto read = [&dir](const char* name) { return xvfb::ReadPpm(dir / name); };
    const xvfb::Shot deskA = read("desk_a.ppm"), deskB = read("desk_b.ppm");
    const xvfb::Shot stairsA = read("stairs_a.ppm"), stairsB = read("stairs_b.ppm"), stairsC = read("stairs_c.ppm");
    ASSERT_FALSE(deskA.pixels.empty() || deskB.pixels.empty() || stairsA.pixels.empty() || stairsB.pixels.empty() ||
                 stairsC.pixels.empty());
    // The workshop's view turns with the pointer on the edge, moved there straight from the band.
    EXPECT_GT(ChangedShare(deskA, deskB), 0.25) << "the workshop did not turn";
    // The hall holds still under the resting pointer, and turns once it moves.
    EXPECT_GT(xvfb::CountHallBrown(stairsA), 1024 * 768 / 4) << "the hall is not on screen";
    EXPECT_LT(ChangedShare(stairsA, stairsB), 0.05) << "the hall sank under the resting pointer";
    EXPECT_GT(ChangedShare(stairsB, stairsC), 0.1) << "the hall did not turn once the pointer moved";
}
