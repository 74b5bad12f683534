// The program itself, end to end in a real X window: `game` starts under xvfb-run on a copy of
// the sample; after the logo movies and the menu's opening, a recorded player (the input
// recorder's sequence, started by the menu page's script once the menu is displayed) picks up an
// avatar and puts it down in the large frame for the profile, starts a new game, clicks the
// hall's door into the workshop, where the main menu opens over the game, and quits from it. The
// test reads the program's exit code, its log and screenshots of the X screen, each taken when
// the log shows that its moment has come: the menu, the hall, the menu over the game. The menu's
// script also counts the frames of its first two seconds, which tell whether the game waits for
// the display's refresh.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "core/InputRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Where the sample's menu puts what the player clicks (640 x 480 screen).
struct Point
{
    int32_t x, y;
};
constexpr Point AVATAR_2 = {398, 427};
constexpr Point AVATAR_FRAME = {124, 414};
constexpr Point NEW_GAME = {150, 190};
constexpr Point DOOR = {320, 240};
constexpr Point QUIT = {150, 325};

// The player: moves are relative, so the mouse is first pushed into the top-left corner.
std::vector<InputRecord> Player()
{
    std::vector<InputRecord> records;
    Point at = {0, 0};
    records.push_back({INPUT_RECORD_MOUSE, 0, 0, -5000, -5000, 0});
    auto click = [&](Point p, uint32_t time) {
        records.push_back({INPUT_RECORD_MOUSE, 0, 0, p.x - at.x, p.y - at.y, time});
        // Long enough held that a slow frame cannot swallow the press.
        records.push_back({INPUT_RECORD_MOUSE, 1, 0, 0, 0, time + 400});
        records.push_back({INPUT_RECORD_MOUSE, 0, 0, 0, 0, time + 1200});
        at = p;
    };
    // The replay runs on the real clock: the level's loading and the menu's second opening get
    // wide margins, so that a loaded machine still has the scene and the menu ready in time.
    click(AVATAR_2, 500);
    click(AVATAR_FRAME, 1800);
    click(NEW_GAME, 3100);
    click(DOOR, 20000);
    click(QUIT, 30000);
    records.push_back({INPUT_RECORD_END, 0, 0, 0, 0, 32000});
    return records;
}

// A binary PPM screenshot as 0xRRGGBB pixels; empty when it cannot be read.
struct Shot
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Shot ReadPpm(const std::string& path)
{
    Shot shot;
    std::string bytes;
    if (!std::filesystem::exists(path))
        return shot;
    bytes = test::ReadFile(path);
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxval, &used) != 3 ||
        maxval != 255 || shot.width <= 0 || shot.height <= 0)
        return {};
    const size_t start = size_t(used) + 1, count = size_t(shot.width) * size_t(shot.height);
    if (bytes.size() < start + count * 3)
        return {};
    for (size_t i = 0; i < count; ++i)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + start + i * 3);
        shot.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    return shot;
}

// The pixels of the game's 640 x 480 window (at the screen's corner) with this colour, within 12
// in each component.
int CountNear(const Shot& shot, uint32_t colour)
{
    int count = 0;
    for (int y = 0; y < 480 && y < shot.height; ++y)
        for (int x = 0; x < 640 && x < shot.width; ++x)
        {
            const uint32_t c = shot.At(x, y);
            bool near = true;
            for (int s : {16, 8, 0})
                near = near && std::abs(int(c >> s & 255) - int(colour >> s & 255)) <= 12;
            count += near ? 1 : 0;
        }
    return count;
}
} // namespace

TEST(GameUnderX, GoesFromTheMenuIntoTheLevelAndQuitsFromTheMenu)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or import is missing";
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    ASSERT_TRUE(sample && bin);
    test::TempDir dir;
    // The program finds its data at its own folder + "../../Datas".
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    std::filesystem::copy(std::string(bin) + "/game", dir / "inst/bin/game");
    test::WriteFile(dir / "inst/bin/config.ini", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n");
    const std::vector<InputRecord> player = Player();
    const std::vector<uint8_t> recording = EncodeInputRecording(player);
    test::WriteFile(dir / "Datas/CMN/CMN/Scp/Player.rec", std::string(recording.begin(), recording.end()));
    // The player starts once the menu is displayed; in the workshop the menu opens over the game,
    // as the in-game page's escape key does.
    const std::string page = dir / "Datas/CMN/CMN/Scp/Interface/MenusInterface2.scp";
    test::WriteFile(page, test::ReadFile(page) +
                              "\nlocal update = MENUSINTERFACE2.Update\n"
                              "function MENUSINTERFACE2.Update(ms)\n"
                              "  if bTempMenuDisplayed == 1 and not PlayerStarted then\n"
                              "    PlayerStarted = 1\n    PlaySequence(\"Scp\\\\Player.rec\")\n"
                              "    FramesFrom = GetTime()\n    Frames = 0\n"
                              "  elseif FramesFrom and not FramesTold then\n"
                              "    Frames = Frames + 1\n"
                              "    if GetTime() - FramesFrom >= 2000 then\n"
                              "      FramesTold = 1\n"
                              "      Log(format(\"MenusInterface2: %d frames in %d ms\\n\", Frames, GetTime() - FramesFrom))\n"
                              "    end\n"
                              "  end\n"
                              "  return %update(ms)\nend\n");
    const std::string warp2 = dir / "Datas/CMN/CMN/Scp/Level1/Warp_2.scp";
    test::WriteFile(warp2, test::ReadFile(warp2) +
                                  "\nlocal initialize = WARP_2.Initialize\n"
                                  "function WARP_2.Initialize()\n  %initialize()\n  StartPuzzle(\"Menus\")\nend\n");

    // Screenshots when the log says: the menu once the avatar is picked, the hall two seconds
    // after it was entered (before the door's click), the menu over the game two seconds after
    // it opened again (before the quit). Each wait gives up after a minute.
    const std::string script = dir / "run.sh";
    test::WriteFile(script, "cd '" + (dir / "inst/bin") + "'\n"
                            "timeout 120 ./game >'" + (dir / "out") + "' 2>&1 &\n"
                            "pid=$!\n"
                            "until_log() { n=0; until [ \"$(grep -c \"$1\" report.log 2>/dev/null)\" -ge \"$2\" ] || "
                            "[ $n -ge 300 ]; do sleep 0.2; n=$((n+1)); done; }\n"
                            "until_log 'Clic Avatar2' 1; import -window root -depth 8 '" + (dir / "menu.ppm") + "'\n"
                            "until_log 'Warp_1: Initialize' 1; sleep 2; import -window root -depth 8 '" + (dir / "hall.ppm") + "'\n"
                            "until_log 'Menus: Initialize' 2; sleep 2; import -window root -depth 8 '" + (dir / "ingame.ppm") + "'\n"
                            "wait $pid\n"
                            "echo $? >'" + (dir / "rc") + "'\n");
    // Under the sanitizer builds, the leaks that the system's session-bus library keeps to the
    // end of the process by design (SDL's X11 input method loads it) are not the program's.
    const char* source = std::getenv("ALDANE_SOURCE_DIR");
    const std::string suppressions =
        source ? std::string(" LSAN_OPTIONS=suppressions='") + source + "/tests/display/xvfb/lsan.supp'" : "";
    const std::string command = "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy" + suppressions +
                                " xvfb-run -a -s '-screen 0 800x600x24' "
                                "sh '" + script + "' >'" + (dir / "xvfb.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << test::ReadFile(dir / "xvfb.out");
    ASSERT_TRUE(std::filesystem::exists(dir / "rc")) << test::ReadFile(dir / "xvfb.out");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(std::atoi(test::ReadFile(dir / "rc").c_str()), 0) << test::ReadFile(dir / "out") << log;

    // The log: the menu built, the avatar picked up and put down, the new game, the door, the menu
    // again, the quit.
    const char* const lines[] = {
        "Menus: Initialize",
        "MenusInterface2: Clic Avatar2",
        "MenusInterface2: MenuAvatar2 dropped on AvatarZoom",
        "MenusInterface2: new game",
        "Warp_1: through the door",
        "Warp_2: Initialize",
        "MenusInterface2: Clic Quit",
    };
    size_t from = 0;
    for (const char* line : lines)
    {
        const size_t at = log.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at != std::string::npos)
            from = at;
    }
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

    // The menu's buttons (their face at rest), then the hall's front face, then the buttons again.
    const Shot menu = ReadPpm(dir / "menu.ppm"), hall = ReadPpm(dir / "hall.ppm"), ingame = ReadPpm(dir / "ingame.ppm");
    if (const char* folder = std::getenv("ALDANE_E2E_PICTURES"))
        for (const char* name : {"menu.ppm", "hall.ppm", "ingame.ppm"})
            if (std::filesystem::exists(dir / name))
                std::filesystem::copy_file(dir / name, std::string(folder) + "/xvfb_" + name,
                                           std::filesystem::copy_options::overwrite_existing);
    ASSERT_FALSE(menu.pixels.empty());
    ASSERT_FALSE(hall.pixels.empty());
    ASSERT_FALSE(ingame.pixels.empty());
    const uint32_t BUTTON_FACE = 0xcdb996, HALL_FRONT = 0xc43e3a;
    EXPECT_GT(CountNear(menu, BUTTON_FACE), 3 * 200 * 30);
    EXPECT_GT(CountNear(hall, HALL_FRONT), 640 * 480 / 10);
    EXPECT_EQ(CountNear(hall, BUTTON_FACE), 0);
    EXPECT_GT(CountNear(ingame, BUTTON_FACE), 3 * 200 * 30);
}
