// The hall's fan end to end on the software path: the engine starts on a copy of the sample data
// folder, a script loads Level1 and shows the hall (Warp_1), the mouse moves onto the fan (a
// sprite warp painted into the front face) and clicks it. The scene's script hears the mouse
// enter and the click, the cursor becomes the "use" cursor, the fan runs its start, loop and end
// phases with its sounds and stands still again. The clock is driven by hand: every scheduler
// pass is 40 ms of engine time.
//
// The back buffer, taken right after each scene draw, shows the fan's frames painted on the face:
// the still fan before the click, several different frames while it spins, the still fan again
// after it stopped. Then the hall's clock swings its hand: a random ambient animation.
//
// ALDANE_E2E_PICTURES=<folder> writes the screenshots there as PPM pictures.
#include "core/Core.h"
#include "core/Entry.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Decor.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eScene.h"
#include "views/SpwItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double kTimeLimitSeconds = 60.0;
constexpr double kFrameSeconds = 0.04;
// The sample's screen.
constexpr int kWidth = 1024, kHeight = 768;
// The half side of the square around the fan's hub that the pictures are compared in.
constexpr int kFanHalf = 34;
// The fan's hub on the screen, where its frame is drawn when the hall is seen straight ahead.
int g_fanX = 0, g_fanY = 0;

std::string g_dataFolder;

// The game's side of a frame as far as the run needs it: the pre-frame hook latches the mouse
// buttons, and the back buffer is kept right after the scene's draw.
using SpriteCore = e2e::LatchingCore<e2e::ShotCore>;

SpriteCore* g_core = nullptr;

using e2e::Fail;

void WriteShot(const std::string& name) { e2e::WritePicture(name, g_core->shot, kWidth, kHeight); }

// The pixels of the square around the fan in the last screenshot.
std::vector<uint32_t> FanPixels()
{
    std::vector<uint32_t> pixels;
    for (int y = g_fanY - kFanHalf; y < g_fanY + kFanHalf; ++y)
        for (int x = g_fanX - kFanHalf; x < g_fanX + kFanHalf; ++x)
            pixels.push_back(g_core->shot[size_t(y) * g_core->shotWidth + size_t(x)] & 0xFFFFFFu);
    return pixels;
}

// The fan's sounds play in the decor's sound manager.
bool FanSoundPlaying()
{
    CDecor* decor = g_core->GetCurDecorPtr();
    CSoundManagerEx* sounds = decor ? decor->GetSoundManager() : nullptr;
    return sounds && sounds->IsSndExist("snd\\FanLoop.wav") && sounds->IsSndPlaying("snd\\FanLoop.wav");
}

enum Phase
{
    STARTING,
    WAITING_FOR_THE_HALL,
    STILL,
    HOVER,
    CLICK,
    SPINNING,
    STOPPED,
    LEAVING,
};

Phase g_phase = STARTING;
int g_phaseFrames = 0;
int g_lastFrame = -1;
std::vector<uint32_t> g_still;
std::set<std::vector<uint32_t>> g_spinFrames;
bool g_heardSound = false;
bool g_sawTic = false;

void NextPhase(Phase phase)
{
    g_phase = phase;
    g_phaseFrames = 0;
}

void Drive(CTimedTask*)
{
    e2e::AdvanceHandClock(kFrameSeconds);
    if (g_core->frames == g_lastFrame)
        return;
    g_lastFrame = g_core->frames;
    ++g_phaseFrames;
    switch (g_phase)
    {
    case STARTING:
        if (g_core->frames < 3)
            return;
        if (!e2e::Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')"))
            Fail("level script");
        NextPhase(WAITING_FOR_THE_HALL);
        return;
    case WAITING_FOR_THE_HALL:
    {
        const char* scene = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1" || g_core->sceneDraws == 0)
            return;
        if (!e2e::SpritePoint("Fan", g_fanX, g_fanY) || g_fanX < kFanHalf || g_fanY < kFanHalf ||
            g_fanX + kFanHalf > kWidth || g_fanY + kFanHalf > kHeight)
            Fail("the fan is not on the screen");
        // The mouse rests low on the left, away from the fan, the door and the board.
        e2e::MoveMouseTo(kWidth * 3 / 10, kHeight * 4 / 5);
        NextPhase(STILL);
        return;
    }
    case STILL:
        if (g_phaseFrames < 5)
            return;
        WriteShot("fan-still");
        g_still = FanPixels();
        e2e::MoveMouseTo(g_fanX, g_fanY);
        NextPhase(HOVER);
        return;
    case HOVER:
        if (g_phaseFrames < 4)
            return;
        if (g_core->GetCurCursor() != 12)
            Fail("the cursor over the fan is " + std::to_string(g_core->GetCurCursor()) + ", not the use cursor");
        if (FanPixels() != g_still)
            Fail("the fan moved before it was clicked");
        std::fprintf(stderr, "the fan shows the use cursor\n");
        InjectMouseButton(0, true);
        NextPhase(CLICK);
        return;
    case CLICK:
        InjectMouseButton(0, false);
        NextPhase(SPINNING);
        return;
    case SPINNING:
    {
        g_heardSound = g_heardSound || FanSoundPlaying();
        const std::vector<uint32_t> pixels = FanPixels();
        if (pixels != g_still)
        {
            if (g_spinFrames.insert(pixels).second)
                WriteShot("fan-spin-" + std::to_string(g_spinFrames.size()));
        }
        // Start, three loop passes and end: 16 frames of 66 ms, about 27 of ours.
        if (g_phaseFrames < 40)
            return;
        WriteShot("fan-stopped");
        if (pixels != g_still)
            Fail("the fan does not stand still after its end phase");
        if (g_spinFrames.size() < 4)
            Fail("the fan showed " + std::to_string(g_spinFrames.size()) + " frames while spinning");
        if (!g_heardSound)
            Fail("the fan's hum did not play");
        std::fprintf(stderr, "the fan spun through %zu frames and stopped\n", g_spinFrames.size());
        NextPhase(STOPPED);
        return;
    }
    case STOPPED:
    {
        // The fan's stop sound plays to its end; the clock swings its hand now and then (a tic,
        // at the end of a tick three seconds after the last, one time in two).
        CScene* scene = g_core->GetCurScenePtr();
        auto* clock = scene ? dynamic_cast<CSpwItem*>(scene->FindItem("Clock")) : nullptr;
        const char* playing = clock ? clock->GetCurrentAnimName() : nullptr;
        g_sawTic = g_sawTic || (playing && std::string(playing) == "Swing");
        if (g_phaseFrames < 15 || (!g_sawTic && g_phaseFrames < 150))
            return;
        if (!g_sawTic)
            Fail("the clock never swung its hand");
        std::fprintf(stderr, "the clock swung its hand\n");
        if (!e2e::Run("ExitGame()"))
            Fail("exit script");
        NextPhase(LEAVING);
        return;
    }
    default: return;
    }
}

void OnStart(void*)
{
    g_core = new SpriteCore();
    e2e::CreateCore(g_core, g_dataFolder, kWidth, kHeight, new CSaveManager());
    if (g_core->IsHardware())
        Fail("not on the software path");
    e2e::StartHandClock();
    e2e::StartDriver(&Drive, kTimeLimitSeconds, &e2e::RealSeconds);
}

void OnEnd(void*)
{
    if (g_phase != LEAVING)
        Fail("ended before its time");
    std::fprintf(stderr, "end hook ran\n");
    std::fflush(stderr);
    e2e::StopDriver();
}

[[noreturn]] void RunGame()
{
    e2e::UseHandClock(1'000'000);
    e2e::RunEngine(&OnStart, &OnEnd);
}

// Whether the lines come in this order in the log (others may come between).
testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = log.find(line, at);
        if (found == std::string::npos)
            return testing::AssertionFailure() << "missing \"" << line << "\" after position " << at << " in:\n" << log;
        at = found + line.size();
    }
    return testing::AssertionSuccess();
}
} // namespace

TEST(EndToEnd, TheHallsFanAnswersTheMouseAndSpinsThroughItsPhases)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    g_dataFolder = e2e::PrepareRun(dir, sample, "bUseHardware=0\r\nbUse32BitsScreen=1\r\nbScreenResolution=2\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "the fan shows the use cursor\nthe fan spun through [0-9]+ frames and stopped\n"
                "the clock swung its hand\nend hook ran");
    SetProgramPath("");

    const std::string log = test::ReadFile(dir / "bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_TRUE(InOrder(log, {"Warp_1: sprite Fan 1 0", "Warp_1: sprite Fan 1 1",
                              "Warp_1: Fan Spin phase end 1 0 0", "Warp_1: Fan Spin phase end 0 0 1",
                              "Warp_1: Fan Spin phase end 0 0 1", "Warp_1: the fan stops"}));
    EXPECT_NE(log.find("Warp_1: tic Clc Swing"), std::string::npos) << "the scene's script hears of the tic";
    // The hum of the spinning fan played to its end in the decor's sound manager.
    EXPECT_NE(log.find("Warp_1: SoundNotify snd\\FanLoop.wav"), std::string::npos);
}
