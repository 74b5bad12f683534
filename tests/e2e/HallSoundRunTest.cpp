// The hall as it is heard: the game starts in a process of its own on a copy of the sample data,
// straight into the hall, its sound written by SDL's disk audio driver to a file. Once the hall's
// ambiences play, the player stays long enough for them to loop twice, then clicks the fan, which
// starts with its sound and its hum. Measured in the file afterwards, from the moment the mixer
// had the ambiences: they run on through their loops without a stretch of silence, nothing hisses
// above what the hall's sounds hold, and the fan's start over the ambiences stays below full
// scale.
#include "core/Core.h"
#include "display/Input.h"
#include "scene/Decor.h"
#include "sound/SoundManager.h"
#include "platform/input/InputEvents.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
// Two passes of the ambiences (4 s each) and a little more.
constexpr uint32_t kHallMs = 9000;
constexpr uint32_t kFanMs = 3000;

int g_step = 0;
e2e::Mark g_mark;
std::string g_marksPath;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

void Mark(const char* name) { e2e::WriteMark(g_marksPath, name); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

// Whether the level's sound manager plays both of the hall's ambiences: the house's and the
// hall's own.
bool AmbiencesPlay()
{
    CDecor* decor = Core()->GetCurDecorPtr();
    CSoundManagerEx* sounds = decor ? decor->GetSoundManager() : nullptr;
    for (const char* name : {"snd\\amb\\house.apc", "snd\\amb\\hall.apc"})
        if (!sounds || !sounds->IsSndExist(name) || !sounds->IsSndPlaying(name))
            return false;
    return true;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    switch (g_step)
    {
    case 0:
        e2e::RunOrFail("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        Next();
        break;
    case 1:
    {
        // The mouse onto the fan at once, where it holds the view.
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1")
            return;
        int x = 0, y = 0;
        if (!e2e::SpritePoint("Fan", x, y))
            Fail("the fan is not on the screen");
        e2e::MoveMouseTo(x, y);
        Next();
        break;
    }
    case 2:
        // What is heard is measured from the moment the mixer has the ambiences, and a render of
        // its own after it: before, the file holds what came before them, however long a loaded
        // machine takes to bring the level.
        if (!AmbiencesPlay())
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail("the hall's ambiences do not play");
            return;
        }
        Next();
        break;
    case 3:
        if (!g_mark.Waited(500))
            return;
        Mark("hall");
        Next();
        break;
    case 4:
        if (!g_mark.Waited(kHallMs))
            return;
        Mark("hall-end");
        InjectMouseButton(0, true);
        Next();
        break;
    case 5:
        if (!g_mark.Waited(60))
            return;
        InjectMouseButton(0, false);
        Mark("fan");
        Next();
        break;
    case 6:
        if (!g_mark.Waited(kFanMs))
            return;
        Mark("fan-end");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame(const std::string& soundFile)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
    e2e::RunGameApp({{"hall sound e2e failed", &g_step, 7, &Drive, DRIVER_LIMIT_SECONDS}});
}

// The longest run of frames in [from, to) whose two samples are both 0.
uint64_t LongestSilence(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to)
{
    uint64_t run = 0, longest = 0;
    for (uint64_t i = from; i < to; ++i)
    {
        run = pcm[2 * i] == 0 && pcm[2 * i + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The largest magnitude of a sample in [from, to).
int32_t Peak(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to)
{
    int32_t peak = 0;
    for (uint64_t i = 2 * from; i < 2 * to; ++i)
        peak = std::max(peak, std::abs(int32_t(pcm[i])));
    return peak;
}

// The RMS of the left channel in [from, to).
double Rms(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to)
{
    double sum = 0;
    for (uint64_t i = from; i < to; ++i)
        sum += double(pcm[2 * i]) * pcm[2 * i];
    return std::sqrt(sum / double(to - from));
}

// The RMS of the left channel in [from, to) above 3 kHz: through a windowed-sinc high-pass of
// 255 taps (Blackman window), which takes the ambiences' notes and the clock's tick away and
// leaves a hiss.
double RmsAbove3kHz(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to)
{
    constexpr int kTaps = 255, kHalf = kTaps / 2;
    const double cut = 3000.0 / e2e::kMixRate;
    std::vector<double> h(kTaps);
    for (int k = 0; k < kTaps; ++k)
    {
        const int m = k - kHalf;
        const double sinc = m == 0 ? 2 * cut : std::sin(2 * M_PI * cut * m) / (M_PI * m);
        const double window = 0.42 - 0.5 * std::cos(2 * M_PI * k / (kTaps - 1)) + 0.08 * std::cos(4 * M_PI * k / (kTaps - 1));
        h[k] = (m == 0 ? 1.0 : 0.0) - sinc * window;
    }
    double sum = 0;
    uint64_t n = 0;
    for (uint64_t i = from + kHalf; i + kHalf < to; ++i, ++n)
    {
        double y = 0;
        for (int k = 0; k < kTaps; ++k)
            y += h[k] * pcm[2 * (i + kHalf - k)];
        sum += y * y;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}
} // namespace

TEST(EndToEnd, TheHallIsHeardWithoutGapsHissOrClipping)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    g_marksPath = dir / "marks";
    const std::string soundFile = dir / "sound.raw";

    EXPECT_EXIT(RunGame(soundFile), ::testing::ExitedWithCode(0), "ended");
    SetProgramPath("");

    const std::string bytes = test::ReadFile(soundFile);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    const uint64_t frames = pcm.size() / 2;
    const std::map<std::string, uint64_t> marks = e2e::ReadMarks(g_marksPath);
    for (const char* mark : {"hall", "hall-end", "fan", "fan-end"})
        ASSERT_TRUE(marks.count(mark)) << mark;
    const uint64_t hall = marks.at("hall"), hallEnd = marks.at("hall-end"), fanEnd = marks.at("fan-end");
    ASSERT_LT(hall, hallEnd);
    ASSERT_LE(fanEnd, frames) << "the file holds " << frames << " frames";
    // The seconds heard in the hall hold the ambiences' loop points.
    ASSERT_GE(hallEnd - hall, uint64_t(e2e::kMixRate) * 8);

    // No pass of a looped sound ends in silence: nothing longer than a millisecond.
    EXPECT_LT(LongestSilence(pcm, hall, fanEnd), e2e::kMixRate / 1000) << "a gap in the hall's sound";
    // The hall's ambiences are heard, without a hiss over them: above 3 kHz their notes and the
    // clock's tick leave a few units, a hiss of the ambiences' level would leave hundreds.
    EXPECT_GT(Rms(pcm, hall, hallEnd), 1000.0) << "the hall's ambiences are not heard";
    EXPECT_LT(RmsAbove3kHz(pcm, hall, hallEnd), 100.0) << "a hiss in the hall";
    // The fan's start, its hum and the ambiences together stay below full scale, with room to
    // spare for the moments their peaks meet.
    EXPECT_LT(Peak(pcm, hall, fanEnd), 29491) << "the mix comes within a tenth of full scale";
}
