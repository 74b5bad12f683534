// The hall's fan in the game itself: the game application starts in a process of its own on a
// copy of the sample data, the hall is shown straight ahead, the mouse goes onto the fan where it
// is drawn (a sprite warp painted into the panorama's front face) and clicks it. The pictures the
// game presents, read back after each frame, show the fan turning through several frames, and the
// still fan again once it has stopped; the log tells the phases. The engine's clock moves on by a
// frame's time at each frame, however long the frame took: a loaded machine makes the run slower,
// not different.
//
// ALDANE_E2E_PICTURES=<folder> writes the screenshots there as PPM pictures.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Scene.h"
#include "support/TestSupport.h"
#include "views/SpwItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
// The half side of the square around the fan's hub that the pictures are compared in.
constexpr int kFanHalf = 34;
// The fan's hub on the screen, where its frame is drawn.
int g_fanX = 0, g_fanY = 0;
// The engine's time between two frames.
constexpr double kFrameSeconds = 1.0 / 60.0;

int g_step = 0;
e2e::Mark g_mark;
std::vector<uint32_t> g_still;
std::set<std::vector<uint32_t>> g_turning;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

// The square around the fan as the last frame left it in the back buffer (0xRRGGBB), whatever
// the screen's depth; the whole picture goes to a file when pictures are asked for.
std::vector<uint32_t> FanPixels(const char* picture = nullptr)
{
    CDirectDrawSurface& back = GetBackBuffer();
    const uint32_t bits = back.format.bitsPerPixel;
    if (!back.surface || (bits != 16 && bits != 32) || g_fanX < kFanHalf || g_fanY < kFanHalf ||
        back.width <= uint32_t(g_fanX + kFanHalf) || back.height <= uint32_t(g_fanY + kFanHalf))
        Fail("back buffer");
    std::vector<uint32_t> all(size_t(back.width) * back.height);
    {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                const uint8_t* p = back.PixelAddress(int32_t(x), int32_t(y));
                uint32_t c = 0;
                if (bits == 32)
                    std::memcpy(&c, p, 4);
                else
                {
                    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                    c = ((v >> 11) & 31) * 255 / 31 << 16 | ((v >> 5) & 63) * 255 / 63 << 8 | (v & 31) * 255 / 31;
                }
                all[size_t(y) * back.width + x] = c & 0xFFFFFFu;
            }
    }
    if (picture)
        e2e::WritePicture(picture, all, back.width, back.height);
    std::vector<uint32_t> square;
    for (int y = g_fanY - kFanHalf; y < g_fanY + kFanHalf; ++y)
        for (int x = g_fanX - kFanHalf; x < g_fanX + kFanHalf; ++x)
            square.push_back(all[size_t(y) * back.width + size_t(x)]);
    return square;
}

const char* FanAnimation()
{
    CScene* scene = Core()->GetCurScenePtr();
    auto* fan = scene ? dynamic_cast<CSpwItem*>(scene->FindItem("Fan")) : nullptr;
    return fan ? fan->GetCurrentAnimName() : nullptr;
}

// Whether the game has run frames for ms of its time since the mark.
bool Waited(uint32_t ms) { return e2e::DriverPasses() - g_mark.passes >= uint64_t(ms / 1000.0 / kFrameSeconds) + 3; }

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    e2e::AdvanceHandClock(kFrameSeconds);
    switch (g_step)
    {
    case 0:
        e2e::StartHandClock();
        e2e::RunOrFail("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        g_step = 1;
        break;
    case 1:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1")
            return;
        // The mouse onto the fan's hub.
        if (!e2e::SpritePoint("Fan", g_fanX, g_fanY))
            Fail("the fan is not on the screen");
        e2e::MoveMouseTo(g_fanX, g_fanY);
        g_mark.Set();
        g_step = 2;
        break;
    }
    case 2:
        if (!Waited(500))
            return;
        if (MouseX != g_fanX || MouseY != g_fanY)
            Fail("the mouse is at " + std::to_string(MouseX) + ", " + std::to_string(MouseY));
        g_still = FanPixels("game-fan-still");
        std::fprintf(stderr, "the fan stands: %s\n", FanAnimation() ? FanAnimation() : "<none>");
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 3;
        break;
    case 3:
        if (!Waited(60))
            return;
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 4;
        break;
    case 4:
    {
        // The spin: start, three loop passes and end, 16 frames of 66 ms.
        const std::vector<uint32_t> pixels = FanPixels();
        if (pixels != g_still && g_turning.insert(pixels).second)
            FanPixels(("game-fan-turning-" + std::to_string(g_turning.size())).c_str());
        if (!Waited(2500))
            return;
        if (FanPixels("game-fan-stopped") != g_still)
            Fail("the fan does not stand as before once it has stopped");
        std::fprintf(stderr, "the fan showed %s frames while it turned and stands: %s\n",
                     g_turning.size() >= 2 ? "several" : std::to_string(g_turning.size()).c_str(),
                     FanAnimation() ? FanAnimation() : "<none>");
        e2e::RunOrFail("ExitGame()");
        g_step = 5;
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame()
{
    // Until the first frame, each reading of the clock moves it on by a millisecond (the core's
    // measure of the processor spins on it).
    e2e::UseHandClock(1'000'000);
    e2e::RunGameApp({{"fan e2e failed", &g_step, 5, &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, TheGameShowsTheHallsFanTurningWhenItIsClicked)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // "sLoadAndSet" leaves the start to the scripts: no main menu over the level.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "the fan stands: Still\n"
                "the fan showed several frames while it turned and stands: Still\n"
                "ended");
    // The scene's script heard the click and the phases.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Warp_1: sprite Fan 1 1", "Warp_1: Fan Spin phase end 1 0 0", "Warp_1: the fan stops"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}
