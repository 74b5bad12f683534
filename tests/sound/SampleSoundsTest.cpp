// The sample's sounds as the build lays them into the data folder: each plays from the archives
// through a sound manager and the mixer, and the voices carry loud and quiet runs.
#include "SoundGameFixture.h"

#include "sound/SoundManager.h"

#include <cstdlib>

using soundtest::SoundGameTest;

namespace
{
// Runs its test through SoundGameTest's setup and helpers, adding nothing of its own.
class SampleSoundsTest : public SoundGameTest
{
};
} // namespace

TEST_F(SampleSoundsTest, PlayFromTheArchives)
{
    // The built data folder must be named by ALDANE_DATA_DIR; without it the test fails rather
    // than passing.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    // With dev mode off, files are read from the archives listed in Install.ins rather than from
    // loose files, and the disc callback answers false to every request.
    files->SetDevMode(false);
    files->SetDataFolder("datas");
    files->SetDiscCallback([](int, void*) { return false; }, nullptr);
    files->SetRootPath(data);
    ASSERT_TRUE(files->ReadFileList("INS\\Install.ins"));

    // Each case names a file in the archives, the category it is created with and the length it
    // should play for.
    struct Case
    {
        const char* file;
        int32_t category;
        double seconds;
    } cases[] = {
        {"Snd\\Amb\\House.apc", SOUND_AMBIENT, 4.0}, {"Snd\\Amb\\Hall.apc", SOUND_AMBIENT, 4.0},
        {"Snd\\Amb\\Workshop.apc", SOUND_AMBIENT, 4.0},
        {"Snd\\Amb\\Attic.apc", SOUND_AMBIENT, 4.0}, {"Snd\\Clock.wav", SOUND_SFX, 0.5},
        {"Snd\\FanStart.wav", SOUND_SFX3D, 0.5},     {"Snd\\FanLoop.wav", SOUND_SFX3D, 1.0},
        {"Snd\\FanStop.wav", SOUND_SFX3D, 0.5},      {"Snd\\Voice1.wav", SOUND_VOICE, 1.16},
        {"Snd\\Voice2.apc", SOUND_VOICE, 1.2},       {"Snd\\Click.wav", SOUND_SFX, 0.03},
        {"Snd\\Throw.wav", SOUND_SFX, 0.14},        {"Snd\\CanHit.wav", SOUND_SFX, 0.14},
        {"Snd\\BallMiss.wav", SOUND_SFX, 0.18},     {"Snd\\CansDown.wav", SOUND_SFX, 0.68},
    };
    CSoundManagerEx manager;
    for (auto& c : cases)
    {
        ASSERT_TRUE(manager.CreateSound(c.file, c.file, c.category, false, true)) << c.file << capture.Text();
        ASSERT_TRUE(manager.PlaySound(c.file, 1, false));
        CSound* sound = manager.GetNameSnd(c.file);
        std::vector<int16_t> heard;
        uint32_t frames = 0;
        // The loop also stops after ten seconds of frames, so a sound that never ends cannot hang
        // the test.
        while (library->IsSoundPlaying(sound->GetLoadedSound()) && frames < 10 * MIX_RATE)
        {
            std::vector<int16_t> out = Pull(441);
            heard.insert(heard.end(), out.begin(), out.end());
            frames += 441;
        }
        // Frames grow in steps of 441, so the count can overshoot the real end by up to one step;
        // 450 allows for that.
        EXPECT_NEAR(frames, c.seconds * MIX_RATE, 450) << c.file;
        EXPECT_GT(Rms(heard), 1000.0) << c.file;
        if (c.category == SOUND_VOICE)
        {
            // Syllables between pauses: loud and quiet runs alternate.
            const std::vector<VoiceRun>& runs = sound->GetVoiceRuns();
            // Voice sounds must have at least five runs, each alternating between loud and quiet.
            ASSERT_GE(runs.size(), 5u) << c.file;
            for (size_t i = 1; i < runs.size(); ++i)
                EXPECT_NE(runs[i].loud, runs[i - 1].loud) << c.file;
        }
        manager.DestroySound(c.file);
    }
    // No case may have written anything to the log.
    EXPECT_EQ(capture.Text(), "");
}
