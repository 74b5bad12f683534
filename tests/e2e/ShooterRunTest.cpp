// The shooter in the hall, in the game itself: the game starts in a process of its own on a copy
// of the sample data, the hall is shown turned to the shelf behind, and the player clicks the zone
// under the shelf, where the ball rests, until the ball knocks a can down. The can's place then
// shows the puff, the can is gone and the others stand; the scene's script heard the hit and the
// ball came back. The places are where the cans' and the zone's pictures are drawn. With the
// pointer over the ball, the information line says that a click throws it; a throw with the view
// turned aside is drawn flying to the middle of the screen, where its hits are tested, falls short,
// and the message area tells how to aim. Once the three cans are down, nothing over the ball invites
// a throw any more and a click there throws nothing.
//
// ALDANE_E2E_SHOTS=<folder> writes the screenshot with the puff there as a PNG picture.
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Scene.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "support/WidgetText.h"
#include "views/SpwItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
constexpr int kMaxThrows = 5;
// The turn: the mouse in the left band of the screen, halfway to its edge (a turn at half the
// speed: a slow frame does not take the cans off the screen), until the view has turned that far;
// the check once the camera has come that near to the view.
constexpr float kTurnDegrees = 5.0f, kRestDegrees = 0.25f;
// A turn that takes the middle of the view well past the cans (8 degrees either side of ahead).
constexpr float kAsideDegrees = 25.0f;

int g_step = 0;
int g_throws = 0;
double g_shelfX = 0;
float g_startYaw = 0;
e2e::Mark g_mark;
// Where the cans are drawn (red on the right, the middle one, blue on the left) and the band of
// the screen they stand in.
struct Point
{
    int x = 0, y = 0;
};
Point g_red, g_middle, g_blue;
int g_bandTop = 0, g_bandBottom = 0;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

// The shooter's sounds heard so far ("throw", "hit"), played by the hall's script on the core's
// sound manager.
std::string g_sounds;
void Listen(const char* sound, const char* word)
{
    CSoundManagerEx* sounds = Core()->GetSoundManager();
    if (sounds && sounds->IsSndExist(sound) && sounds->IsSndPlaying(sound) && g_sounds.find(word) == std::string::npos)
        g_sounds += g_sounds.empty() ? word : std::string(" ") + word;
}

// The thrown ball's yellow (tools/datatool/ShooterArt.cpp).
bool IsBallYellow(uint32_t c)
{
    return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 180 && (c & 0xFF) < 100;
}

// The ball drawn the farthest from the middle of the screen, across, during a throw: the largest
// distance from the middle column of the mean of the pixels that turned the ball's yellow since
// the screen at rest before the throw.
std::vector<uint32_t> g_atRest;
double g_flightOffset = 0;
int g_flightFrames = 0;
void WatchFlight()
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const int width = Core()->GetScreenWidth(), height = Core()->GetScreenHeight();
    if (g_atRest.size() != pixels.size())
        return;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (IsBallYellow(pixels[i]) && !IsBallYellow(g_atRest[i]))
                sum += x, ++count;
        }
    if (count < 8)
        return;
    ++g_flightFrames;
    g_flightOffset = std::max(g_flightOffset, std::abs(sum / count - width / 2.0));
}

bool IsOrange(uint32_t c)
{
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r > 200 && g > 100 && g < 235 && b < 100;
}
bool IsRed(uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80; }
bool IsBlue(uint32_t c) { return (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) < 110 && (c & 0xFF) > 150; }

// Where the pixels that pass the test lie along the shelf's band between x0 and x1: their mean x,
// and how many.
struct Spot
{
    double x = 0;
    int count = 0;
};
Spot Find(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t), int x0, int x1)
{
    const int width = Core()->GetScreenWidth();
    Spot spot;
    double sum = 0;
    for (int y = g_bandTop; y < g_bandBottom; ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            if (test(pixels[size_t(y) * width + size_t(x)]))
                sum += x, ++spot.count;
    spot.x = spot.count ? sum / spot.count : -1;
    return spot;
}

// The pixels of each colour on the band: the red and the blue can's around where the two cans
// that stand are drawn now (half their spacing either side), the puff's between them.
struct Shelf
{
    Spot puff, red, blue;
};
Shelf LookAtShelf(const std::vector<uint32_t>& pixels)
{
    Point red, blue;
    if (!e2e::SpritePoint("CanA", red.x, red.y) || !e2e::SpritePoint("CanC", blue.x, blue.y))
        Fail("the cans left standing are not on the screen");
    const int half = (red.x - blue.x) / 4;
    Shelf shelf;
    shelf.red = Find(pixels, IsRed, red.x - half, red.x + half);
    shelf.blue = Find(pixels, IsBlue, blue.x - half, blue.x + half);
    if (shelf.red.count && shelf.blue.count)
        shelf.puff = Find(pixels, IsOrange, int(shelf.blue.x), int(shelf.red.x));
    return shelf;
}

// The puff lies on the place of the middle can, between the other two and near their midpoint (the
// panorama's projection spreads the shelf unevenly once the view has turned): within a fifth of
// the cans' spacing.
bool PuffOnItsCan(const Shelf& s)
{
    return s.puff.count > 200 && s.red.count > 200 && s.blue.count > 200 && s.blue.x < s.puff.x && s.puff.x < s.red.x &&
           std::abs(s.puff.x - (s.red.x + s.blue.x) / 2) < (s.red.x - s.blue.x) / 10;
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

// The signed difference of two headings in degrees, in (-180, 180].
float YawGap(float a, float b)
{
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}

// The in-game interface's information line, or "" when it is hidden.
std::string InfoLine()
{
    auto* hud = dynamic_cast<CGameInterface*>(CCore::GetCore()->GetMainInterface());
    return test::ShownText(hud ? hud->m_pTxtInfo : nullptr);
}

// The in-game interface's message area, or "" when it is hidden.
std::string MessageText()
{
    auto* hud = dynamic_cast<CGameInterface*>(CCore::GetCore()->GetMainInterface());
    return test::ShownText(hud ? hud->m_pActiveInfoArea : nullptr);
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    switch (g_step)
    {
    case 0:
        e2e::RunOrFail("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Back')");
        g_step = 1;
        break;
    case 1:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1" || !g_mark.Waited(300))
            return;
        // The cans where they are drawn, and the band they stand in.
        if (!e2e::SpritePoint("CanA", g_red.x, g_red.y) || !e2e::SpritePoint("CanB", g_middle.x, g_middle.y) ||
            !e2e::SpritePoint("CanC", g_blue.x, g_blue.y))
            Fail("the cans are not on the screen");
        g_bandTop = g_middle.y - (g_red.x - g_middle.x) / 2;
        g_bandBottom = g_middle.y + (g_red.x - g_middle.x) / 2;
        // The mouse onto the ball at rest, in the throw zone.
        Point ball;
        if (!e2e::ZonePoint("Throw", ball.x, ball.y))
            Fail("the throw zone is not on the screen");
        e2e::MoveMouseTo(ball.x, ball.y);
        g_mark.Set();
        g_step = 2;
        break;
    }
    case 2:
        // A throw: press and release on the zone.
        if (!Waited(500))
            return;
        if (g_throws == 0)
            std::fprintf(stderr, "over the ball: %s\n", InfoLine().c_str());
        if (++g_throws > kMaxThrows)
            Fail("no can down after " + std::to_string(kMaxThrows) + " throws");
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 3;
        break;
    case 3:
        // The throw's whoosh is short: heard from the frame that took the press on.
        Listen("Throw", "throw");
        if (!Waited(60))
            return;
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 4;
        break;
    case 4:
        // The ball flies; a hit knocks a can down, a miss brings the ball back for another throw.
        Listen("Throw", "throw");
        Listen("CanHit", "hit");
        if (e2e::Evaluate("SHOOTER.count") != "0")
        {
            g_mark.Set();
            g_step = 5;
            break;
        }
        if (Waited(3000))
            g_step = 2;
        break;
    case 5:
    {
        if (!Waited(150))
            return;
        // The puff where the middle can stood (straight ahead); the red can on the right and the
        // blue one on the left still on the shelf.
        const std::vector<uint32_t> shot = e2e::ReadBackBuffer();
        e2e::WriteShot("shooter-puff", shot, uint32_t(core->GetScreenWidth()), uint32_t(core->GetScreenHeight()));
        const Shelf shelf = LookAtShelf(shot);
        // The cans stand where they were drawn: their pixels centred on their places, within a
        // tenth of their spacing.
        const double near = (g_red.x - g_middle.x) / 10.0;
        std::fprintf(stderr, "can down after %s throw; puff %s, cans either side %s\n",
                     g_throws == 1 ? "one" : "several", PuffOnItsCan(shelf) ? "on its place" : "missing",
                     std::abs(shelf.red.x - g_red.x) < near && std::abs(shelf.blue.x - g_blue.x) < near ? "standing"
                                                                                                   : "missing");
        std::fprintf(stderr, "shooter sounds: %s\n", g_sounds.c_str());
        g_shelfX = shelf.red.x;
        g_mark.Set();
        g_step = 6;
        break;
    }
    case 6:
        // The mouse into the screen's left band, once the frames after the picture was read (and
        // perhaps written) have run, so that a turn does not take in that time: the view turns.
        if (!Waited(0))
            return;
        g_startYaw = e2e::ViewHeading().yaw;
        e2e::MoveMouseTo(core->GetScreenWidth() / 20, MouseY);
        g_mark.Set();
        g_step = 7;
        break;
    case 7:
        // Turned far enough: the mouse back to the middle, where the view stops.
        if (std::abs(YawGap(e2e::ViewHeading().yaw, g_startYaw)) < kTurnDegrees)
        {
            if (Waited(20000))
                Fail("the view does not turn");
            return;
        }
        e2e::MoveMouseTo(core->GetScreenWidth() / 2, core->GetScreenHeight() / 2);
        g_mark.Set();
        g_step = 8;
        break;
    case 8:
    {
        // The explosion is placed at the end of each frame with that frame's camera, and shown by
        // the next one: the check waits until the camera has come to rest on the view (a slow frame
        // would otherwise show the camera a whole step further than the puff).
        if (!Waited(0) || std::abs(YawGap(e2e::CameraHeading().yaw, e2e::ViewHeading().yaw)) > kRestDegrees)
            return;
        const std::vector<uint32_t> shot = e2e::ReadBackBuffer();
        e2e::WriteShot("shooter-puff-turned", shot, uint32_t(core->GetScreenWidth()), uint32_t(core->GetScreenHeight()));
        const Shelf shelf = LookAtShelf(shot);
        std::fprintf(stderr, "the view turned %s; the puff %s\n", shelf.red.x > g_shelfX + 20 ? "right" : "not enough",
                     PuffOnItsCan(shelf) ? "stays on its can's place" : "left its place");
        // On, well past the cans that stand.
        e2e::MoveMouseTo(core->GetScreenWidth() / 20, MouseY);
        g_mark.Set();
        g_step = 9;
        break;
    }
    case 9:
        if (std::abs(YawGap(e2e::ViewHeading().yaw, g_startYaw)) < kAsideDegrees)
        {
            if (Waited(20000))
                Fail("the view does not turn");
            return;
        }
        e2e::MoveMouseTo(core->GetScreenWidth() / 2, core->GetScreenHeight() / 2);
        g_mark.Set();
        g_step = 10;
        break;
    case 10:
    {
        // At rest, the ball thrown again: it flies beside every can.
        if (!Waited(0) || std::abs(YawGap(e2e::CameraHeading().yaw, e2e::ViewHeading().yaw)) > kRestDegrees)
            return;
        Point ball;
        if (!e2e::ZonePoint("Throw", ball.x, ball.y))
            Fail("the throw zone is not on the screen once the view turned aside");
        e2e::MoveMouseTo(ball.x, ball.y);
        g_mark.Set();
        g_step = 11;
        break;
    }
    case 11:
        if (!Waited(500))
            return;
        g_atRest = e2e::ReadBackBuffer();
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 12;
        break;
    case 12:
        if (!Waited(60))
            return;
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 13;
        break;
    case 13:
    {
        // The ball flies to the middle of the screen, falls short and comes back; the message area
        // tells how to aim.
        if (e2e::Evaluate("WARP_1.ballFlying") != "nil")
            WatchFlight();
        if (!Waited(300) || e2e::Evaluate("WARP_1.ballFlying") != "nil")
        {
            if (Waited(10000))
                Fail("the ball does not come back");
            return;
        }
        const std::string message = MessageText();
        std::fprintf(stderr, "a throw beside the cans: drawn %s; %s\n",
                     g_flightFrames > 2 && g_flightOffset < 16 ? "flying to the middle of the screen"
                                                               : ("off the middle by " + std::to_string(g_flightOffset)).c_str(),
                     message.empty() ? "<nothing said>" : message.c_str());
        // The two cans left fall; the pointer leaves the ball and comes back onto it.
        e2e::RunOrFail("WARP_1.CanHit('Ca1') WARP_1.CanHit('Cc1')");
        e2e::MoveMouseTo(core->GetScreenWidth() / 2, core->GetScreenHeight() / 2);
        g_mark.Set();
        g_step = 14;
        break;
    }
    case 14:
    {
        if (!Waited(500))
            return;
        Point ball;
        if (!e2e::ZonePoint("Throw", ball.x, ball.y))
            Fail("the throw zone is not on the screen");
        e2e::MoveMouseTo(ball.x, ball.y);
        g_mark.Set();
        g_step = 15;
        break;
    }
    case 15:
        if (!Waited(500))
            return;
        std::fprintf(stderr, "the three cans down, over the ball: %s, pointer %d\n",
                     InfoLine().empty() ? "<nothing said>" : InfoLine().c_str(), core->GetCurCursor());
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 16;
        break;
    case 16:
        if (!Waited(60))
            return;
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 17;
        break;
    case 17:
        if (!Waited(300))
            return;
        std::fprintf(stderr, "a click there throws %s\n",
                     e2e::Evaluate("WARP_1.ballFlying") == "nil" ? "nothing" : "the ball");
        e2e::RunOrFail("ExitGame()");
        g_step = 18;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"shooter e2e failed", &g_step, 18, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheHallsBallKnocksACanDownWithAPuff)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "over the ball: Cliquez pour lancer la balle sur les bo.tes de l'.tag.re\\.\n"
                "can down after one throw; puff on its place, cans either side standing\n"
                "shooter sounds: throw hit\n"
                "the view turned right; the puff stays on its can's place\n"
                "a throw beside the cans: drawn flying to the middle of the screen; Manqu. ! La balle part droit "
                "vers le milieu de l'.cran : tournez la vue pour y amener une bo.te, puis lancez\\.\n"
                "the three cans down, over the ball: <nothing said>, pointer 8\n"
                "a click there throws nothing\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Warp_1: throw", "Warp_1: the ball hits", "Warp_1: can CanB down (1)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}
