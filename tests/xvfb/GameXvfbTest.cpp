// The program itself, end to end in a real X window: `game` starts under Xvfb on a copy of the sample;
// after the logo movies and the menu's opening, a player written in the game's own scripts picks up an avatar
// and puts it down in the large frame for the profile, starts a new game, clicks the hall's door into the
// workshop, where the main menu opens over the game, and quits from it (saying yes when the message box asks
// before the game is left). The test reads the program's exit code, its log and screenshots of the X screen:
// the menu, the hall, the menu over the game. The menu's script also counts the frames of its first two
// seconds, which tell whether the game waits for the display's refresh.
//
// The player waits on what the game does, never on the clock, so that a loaded machine only makes
// the run slower: each of its moves and presses is a short recorded sequence (the input
// recorder's) played once the game has answered the one before (the widget or zone under the
// mouse entered, the click or the drop heard); a press the game did not hear (a frame longer than
// the press was held) is played again. For each screenshot the player logs "Player: shot <name>"
// and waits until the shell has taken it.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "core/InputRecorder.h"
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Where the sample's menu and hall put what the player clicks, on its 1024 x 768 screen: the
// middle of the menu's widgets as its script places them (Menus.scp: the second avatar at 530, 640
// and 96 x 96, the large one at 64, 586 and 160 x 160, the buttons at 64 and 300 x 56, new game at
// 270, quit at 498), and the middle of the hall's view, where its door is.
struct Target
{
    const char* name; // the widget or zone the game reports the mouse in
    int32_t x, y;
};
const Target TARGETS[] = {
    {"Avatar2", 578, 688}, {"AvatarZoom", 144, 666}, {"NewGame", 214, 298}, {"ToWarp2", 512, 384}, {"Quit", 214, 526},
    // The first button of the message box, which asks before a game behind the menu is left: in
    // the lower left corner of the box (464 x 236 in the middle of the screen), 14 pixels in from
    // its side and 12 up from its bottom, 150 x 44.
    {"Yes", 369, 468},
};

// The mouse to a target: moves are relative, so it is first pushed into the top-left corner.
std::vector<InputRecord> MoveTo(const Target& target)
{
    return {{INPUT_RECORD_MOUSE, 0, 0, -5000, -5000, 0},
            {INPUT_RECORD_MOUSE, 0, 0, target.x, target.y, 0},
            {INPUT_RECORD_END, 0, 0, 0, 0, 0}};
}

// The left button held down where the mouse is, until the replay ends; the button goes up with
// it. Held long enough that the game usually sees it; when it does not, the player presses again.
std::vector<InputRecord> Press()
{
    return {{INPUT_RECORD_MOUSE, 1, 0, 0, 0, 0}, {INPUT_RECORD_END, 0, 0, 0, 0, 300}};
}

// The player, in the game's scripts (Lua 4.0): a list of actions, each started once the game has
// answered the one before. Step runs at each update of the current page ("menu" or "game").
std::string PlayerScript(const std::string& doneFolder)
{
    return "if not PLAYER then\n"
           "PLAYER = {step = 1, frames = 0, folder = \"" + doneFolder + "\"}\n"
           "PLAYER.actions = {{\"menu\"}, {\"move\", \"Avatar2\"}, {\"click\", \"Clic Avatar2\"}, {\"shot\", \"menu\"},\n"
           "  {\"move\", \"AvatarZoom\"}, {\"click\", \"Drop AvatarZoom\"}, {\"move\", \"NewGame\"}, {\"click\", \"Clic NewGame\"},\n"
           "  {\"hall\"}, {\"shot\", \"hall\"}, {\"move\", \"ToWarp2\"}, {\"click\", \"Door ToWarp2\"},\n"
           "  {\"menu\"}, {\"shot\", \"ingame\"}, {\"move\", \"Quit\"}, {\"click\", \"Clic Quit\"},\n"
           "  {\"place\", \"Yes\"}, {\"click\", \"Clic MsgBox_Button1\"}}\n"
           // Frames without an answer before a sequence is played again.
           "PLAYER.AGAIN = 40\n"
           "function PLAYER.Next()\n"
           "  PLAYER.step = PLAYER.step + 1\n  PLAYER.played = nil\n  PLAYER.frames = 0\n"
           "  PLAYER.answer = nil\n  PLAYER.asked = nil\n"
           "end\n"
           // Plays a sequence, and again while the game does not answer; the answer counts once the
           // sequence has ended and two frames have run since.
           "function PLAYER.Play(name, answered)\n"
           "  if answered and PLAYER.played and PLAYER.frames >= 2 then\n    PLAYER.Next()\n    return\n  end\n"
           "  if PLAYER.played and PLAYER.frames < PLAYER.AGAIN then\n    return\n  end\n"
           "  if PLAYER.played then\n    Log(\"Player: again \" .. name .. \"\\n\")\n  end\n"
           "  PLAYER.played = 1\n  PLAYER.frames = 0\n"
           "  PlaySequence(\"Scp\\\\\" .. name .. \".rec\")\n"
           "end\n"
           "function PLAYER.Step(page)\n"
           "  local action = PLAYER.actions[PLAYER.step]\n"
           "  if not action or IsSequenceRunning() == 1 then\n    return\n  end\n"
           "  PLAYER.frames = PLAYER.frames + 1\n"
           "  local kind, what = action[1], action[2]\n"
           "  if kind == \"menu\" then\n"
           "    if page == \"menu\" and bTempMenuDisplayed == 1 then\n      PLAYER.Next()\n    end\n"
           // The hall is shown once its page has run three seconds after the level's first scene
           // began and the intro cut-scene ended (its cross-fade into the hall takes two), and ten
           // frames at least, whatever the frames took; the menu is asked for again from then on.
           "  elseif kind == \"hall\" then\n"
           "    if page == \"game\" and PLAYER.inHall and IsVideoPlaying() ~= 1 then\n"
           "      PLAYER.hallFrom = PLAYER.hallFrom or GetTime()\n"
           "      if GetTime() - PLAYER.hallFrom >= 3000 and PLAYER.frames >= 10 then\n"
           "        bTempMenuDisplayed = nil\n        PLAYER.Next()\n      end\n    end\n"
           "  elseif kind == \"shot\" then\n"
           "    if not PLAYER.asked then\n"
           "      PLAYER.asked = 1\n      Log(\"Player: shot \" .. what .. \"\\n\")\n"
           "    elseif readfrom(PLAYER.folder .. what .. \".done\") then\n"
           "      readfrom()\n      PLAYER.Next()\n    end\n"
           "  elseif kind == \"move\" then\n"
           "    PLAYER.Play(\"To\" .. what, PLAYER.entered == what)\n"
           // A move onto what tells no script of the mouse's coming: done once played.
           "  elseif kind == \"place\" then\n"
           "    PLAYER.Play(\"To\" .. what, 1)\n"
           "  elseif kind == \"click\" then\n"
           "    PLAYER.Play(\"Press\", PLAYER.answer == what)\n"
           "  end\n"
           "end\n"
           "end\n";
}
} // namespace

TEST(GameUnderX, GoesFromTheMenuIntoTheLevelAndQuitsFromTheMenu)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or import is missing";
    test::TempDir dir;
    ASSERT_TRUE(xvfb::PrepareSampleGame(dir, "DEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n"));
    auto writeRecording = [&](const std::string& name, const std::vector<InputRecord>& records) {
        const std::vector<uint8_t> bytes = EncodeInputRecording(records);
        test::WriteFile(dir / ("Datas/CMN/CMN/Scp/" + name + ".rec"), std::string(bytes.begin(), bytes.end()));
    };
    for (const Target& target : TARGETS)
        writeRecording(std::string("To") + target.name, MoveTo(target));
    writeRecording("Press", Press());
    const std::string player = PlayerScript(dir / "");
    // The player steps at each update of the menu's page and of the game's page, and hears what
    // the menu, the hall's zones and the in-game page tell their scripts. The menu's page also
    // counts its frames from the moment it is displayed.
    const std::string page = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    test::WriteFile(page, test::ReadFile(page) + "\n" + player +
                              "local update = MENUSINTERFACE2.Update\n"
                              "function MENUSINTERFACE2.Update(ms)\n"
                              "  if bTempMenuDisplayed == 1 and not FramesFrom then\n"
                              "    FramesFrom = GetTime()\n    Frames = 0\n"
                              "  elseif FramesFrom and not FramesTold then\n"
                              "    Frames = Frames + 1\n"
                              "    if GetTime() - FramesFrom >= 2000 then\n"
                              "      FramesTold = 1\n"
                              "      Log(format(\"MenusInterface2: %d frames in %d ms\\n\", Frames, GetTime() - FramesFrom))\n"
                              "    end\n"
                              "  end\n"
                              "  PLAYER.Step(\"menu\")\n"
                              "  return %update(ms)\nend\n"
                              "local widgetNotify = MENUSINTERFACE2.WidgetNotify\n"
                              "function MENUSINTERFACE2.WidgetNotify(widget, event, item, argument)\n"
                              "  if event == \"Enter\" then\n    PLAYER.entered = widget\n"
                              "  elseif event == \"Drop\" then\n    PLAYER.answer = \"Drop \" .. widget\n  end\n"
                              "  return %widgetNotify(widget, event, item, argument)\nend\n"
                              "local actionNotify = MENUSINTERFACE2.ActionNotify\n"
                              "function MENUSINTERFACE2.ActionNotify(item, action, data, value)\n"
                              "  if action == \"Clic\" then\n    PLAYER.answer = \"Clic \" .. item\n  end\n"
                              "  return %actionNotify(item, action, data, value)\nend\n");
    const std::string game = dir / "Datas/CMN/CMN/Scp/Interface.scp";
    test::WriteFile(game, test::ReadFile(game) + "\n" + player +
                              "local update = INTERFACE.Update\n"
                              "function INTERFACE.Update(ms)\n  PLAYER.Step(\"game\")\n  return %update(ms)\nend\n");
    const std::string warp1 = dir / "Datas/CMN/CMN/Scp/Level1/Warp_1.scp";
    test::WriteFile(warp1, test::ReadFile(warp1) + "\n" + player +
                               "local initialize = WARP_1.Initialize\n"
                               "function WARP_1.Initialize()\n  PLAYER.inHall = 1\n  return %initialize()\nend\n"
                               "local zoneNotify = WARP_1.ZoneClicNotify\n"
                               "function WARP_1.ZoneClicNotify(zone, inside, click)\n"
                               "  if click == 1 then\n    PLAYER.answer = \"Door \" .. zone\n"
                               "  elseif inside == 1 then\n    PLAYER.entered = zone\n"
                               "  elseif PLAYER.entered == zone then\n    PLAYER.entered = nil\n  end\n"
                               "  return %zoneNotify(zone, inside, click)\nend\n");
    // In the workshop the menu opens over the game, as the in-game page's escape key does.
    const std::string warp2 = dir / "Datas/CMN/CMN/Scp/Level1/Warp_2.scp";
    test::WriteFile(warp2, test::ReadFile(warp2) +
                                  "\nlocal initialize = WARP_2.Initialize\n"
                                  "function WARP_2.Initialize()\n  %initialize()\n  StartPuzzle(\"Menus\")\nend\n");

    // Each screenshot when the player asks for it, which it then waits for. Each wait of the shell
    // gives up after a minute, the game after two hundred seconds.
    std::string shots;
    for (const char* shot : {"menu", "hall", "ingame"})
        shots += std::string("until_log 'Player: shot ") + shot + "'; import -window root -depth 8 '" +
                 (dir / (std::string(shot) + ".ppm")) + "'; touch '" + (dir / (std::string(shot) + ".done")) + "'\n";
    const bool ended = xvfb::RunScript(dir, "cd '" + (dir / "inst/bin") + "'\n"
                                            "timeout 200 ./game >'" + (dir / "out") + "' 2>&1 &\n"
                                            "pid=$!\n" +
                                            xvfb::ShellWaits() + shots + xvfb::WaitForGame(dir));
    ASSERT_TRUE(ended) << test::ReadFile(dir / "xvfb.out");
    ASSERT_TRUE(std::filesystem::exists(dir / "rc")) << test::ReadFile(dir / "xvfb.out");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(std::atoi(test::ReadFile(dir / "rc").c_str()), 0) << test::ReadFile(dir / "out") << log;

    // The log: the menu built, the avatar picked up and put down, the new game, the door, the menu
    // again, the quit.
    xvfb::ExpectInOrder(log, {
        "Menus: Initialize",
        "MenusInterface2: Clic Avatar2",
        "MenusInterface2: MenuAvatar2 dropped on AvatarZoom",
        "MenusInterface2: new game",
        "Warp_1: through the door",
        "Warp_2: Initialize",
        "MenusInterface2: Clic Quit",
        "MenusInterface2: Clic MsgBox_Button1",
    });
    // The menu opened a second time, over the game.
    const size_t workshop = log.find("Warp_2: Initialize");
    EXPECT_TRUE(workshop != std::string::npos && log.find("Menus: Initialize", workshop) != std::string::npos);
    // The game waits for the display's refresh before each present (60 Hz when the display does
    // not say): over two seconds of the menu it runs about as many frames as the display shows,
    // far from the hundreds a second of a loop that does not wait. The bound is loose:
    // it only tells a paced loop from an unpaced one.
    int frames = 0, span = 0;
    const size_t told = log.find(" frames in ");
    ASSERT_NE(told, std::string::npos) << log;
    const size_t line = log.rfind('\n', told) + 1;
    ASSERT_EQ(std::sscanf(log.c_str() + line, "MenusInterface2: %d frames in %d ms", &frames, &span), 2) << log;
    ASSERT_GE(span, 2000);
    EXPECT_LT(frames * 1000 / span, 150) << frames << " frames in " << span << " ms";
    // The profile keeps the avatar.
    EXPECT_NE(test::ReadFile(dir / "Users/Profile1/config.ini").find("nAvatar=2"), std::string::npos);

    // The menu's buttons (their face at rest), then the hall (its browns fill most of the window,
    // the buttons are gone; its wallpaper has a few pixels of their colour), then the buttons
    // again.
    using xvfb::CountNear;
    const xvfb::Shot menu = xvfb::ReadPpm(dir / "menu.ppm"), hall = xvfb::ReadPpm(dir / "hall.ppm"),
                     ingame = xvfb::ReadPpm(dir / "ingame.ppm");
    xvfb::KeepPictures(dir, {"menu.ppm", "hall.ppm", "ingame.ppm"});
    ASSERT_FALSE(menu.pixels.empty());
    ASSERT_FALSE(hall.pixels.empty());
    ASSERT_FALSE(ingame.pixels.empty());
    const uint32_t BUTTON_FACE = 0xcdb996;
    EXPECT_GT(CountNear(menu, BUTTON_FACE), 3 * 200 * 30);
    EXPECT_LT(xvfb::CountHallBrown(menu), 1024 * 768 / 10);
    EXPECT_GT(xvfb::CountHallBrown(hall), 1024 * 768 / 2) << log;
    EXPECT_LT(CountNear(hall, BUTTON_FACE), 1024 * 768 / 50);
    EXPECT_GT(CountNear(ingame, BUTTON_FACE), 3 * 200 * 30);
}
