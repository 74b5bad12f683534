// Streamed sounds of the game: WAV, APC and Ogg Vorbis files played by sound objects through the
// library's streams and the game's readers, once and in a loop, heard through the pulled mixer
// with the timer ticks driven by hand.
#include "SoundGameFixture.h"
#include "StreamTestSupport.h"

#include "sound/SoundManager.h"

#include <algorithm>

using soundtest::HandDrivenTime;
using soundtest::SoundGameTest;

namespace
{
class GameStreamTest : public SoundGameTest
{
protected:
    // The left channel of the output.
    static std::vector<int16_t> Left(const std::vector<int16_t>& out)
    {
        std::vector<int16_t> left(out.size() / 2);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = out[2 * i];
        return left;
    }
    // Plays until the sound's stream stops (at most limit ms).
    static std::vector<int16_t> PlayOut(HandDrivenTime& time, CSoundManager* library, CSound& sound,
                                        uint32_t limit)
    {
        std::vector<int16_t> out;
        for (uint32_t ms = 0; ms < limit && library->IsStreamPlaying(sound.GetStream()); ms += 10)
        {
            std::vector<int16_t> more = time.Play(10);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    static std::vector<int16_t> Repeat(const std::vector<int16_t>& pcm, size_t frames)
    {
        std::vector<int16_t> out(frames);
        for (size_t i = 0; i < frames; ++i)
            out[i] = pcm[i % pcm.size()];
        return out;
    }
};

TEST_F(GameStreamTest, AWavStreamPlaysItsFileOnceThenInALoop)
{
    HandDrivenTime time;
    std::vector<int16_t> pcm = Tone(50000); // 2.3 s, longer than the ring
    WriteData("Snd\\long.wav", Wav(pcm));
    CSound sound;
    ASSERT_TRUE(sound.CreateStream("Snd\\long.wav", SOUND_SFX, false, library));
    ASSERT_TRUE(sound.Play(1, false));
    ASSERT_NE(sound.GetStream(), nullptr);
    EXPECT_NE(sound.GetStream()->ring, nullptr);
    // The sound object plays at 99 % at most: at full volume the samples come through unchanged.
    ASSERT_TRUE(library->SetStreamVolume(sound.GetStream(), 100));
    std::vector<int16_t> out = Left(PlayOut(time, library, sound, 5000));
    ASSERT_GE(out.size(), pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + pcm.size(), out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(sound.Stop());

    // Looping in the buffer: the stream reads on from the start of the data.
    ASSERT_TRUE(sound.Play(-1, true));
    ASSERT_TRUE(library->SetStreamVolume(sound.GetStream(), 100));
    out = Left(time.Play(6000));
    EXPECT_TRUE(library->IsStreamPlaying(sound.GetStream()));
    EXPECT_EQ(out, Repeat(pcm, out.size()));
    EXPECT_TRUE(sound.Stop());
    EXPECT_EQ(sound.GetStream(), nullptr);
}

TEST_F(GameStreamTest, AnApcStreamPlaysWhatTheCodecDecodes)
{
    HandDrivenTime time;
    std::vector<int16_t> pcm = Tone(40000);
    WriteData("Snd\\long.apc", Apc(pcm));
    std::vector<int16_t> decoded = ApcDecoded(pcm);
    CSound sound;
    ASSERT_TRUE(sound.CreateStream("Snd\\long.apc", SOUND_SFX, false, library));
    ASSERT_TRUE(sound.Play(1, false));
    ASSERT_TRUE(library->SetStreamVolume(sound.GetStream(), 100));
    std::vector<int16_t> out = Left(PlayOut(time, library, sound, 5000));
    ASSERT_GE(out.size(), decoded.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), out.begin()));
    EXPECT_FALSE(library->IsStreamPlaying(sound.GetStream()));
}

TEST_F(GameStreamTest, AnOggStreamLoopsFromTheStartOfItsFile)
{
    HandDrivenTime time;
    // 2.18 s of 22050 Hz stereo: streamed through the ring.
    WriteData("ogg\\login.ogg", test::ReadFile("/usr/share/sounds/freedesktop/stereo/service-login.oga"));
    CSound sound;
    ASSERT_TRUE(sound.CreateStream("ogg\\login.ogg", SOUND_AMBIENT, false, library));
    ASSERT_TRUE(sound.Play(-1, true));
    ASSERT_NE(sound.GetStream(), nullptr);
    ASSERT_NE(sound.GetStream()->ring, nullptr);
    const size_t frames = static_cast<size_t>(sound.GetStream()->total / 4);
    std::vector<int16_t> out = time.Play(7000);
    EXPECT_TRUE(library->IsStreamPlaying(sound.GetStream())) << "the loop stopped the stream";
    ASSERT_GT(out.size(), 2 * 3 * frames);
    // Every pass is the first one again.
    for (size_t pass = 1; pass < 3; ++pass)
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * frames, out.begin() + 2 * pass * frames)) << pass;
    EXPECT_GT(Rms(out), 100.0);
    EXPECT_TRUE(sound.Stop());
}

// A sound or stream played in a loop through the manager, its update once a frame: the mixed
// output runs on from each pass into the next without a stretch of silence, and the passes are
// counted as the update sees them.
TEST_F(GameStreamTest, LoopedSoundsAndStreamsJoinTheirPassesWithoutASilence)
{
    HandDrivenTime time;
    // 1.4 s of stereo that never rests on zero (longer than a stream's ring).
    constexpr size_t kFrames = 30000;
    std::vector<int16_t> pcm(2 * kFrames);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(6000 + 4000 * std::sin(0.05 * static_cast<double>(i / 2)));
    WriteData("Snd\\loop.wav", Wav(pcm, 2));
    struct Case
    {
        const char* what;
        bool stream;
        int32_t loops;
        bool loopInBuffer;
    } cases[] = {
        {"a stream played until stopped", true, -1, false},
        {"a sound played until stopped", false, -1, false},
        {"a scene's ambience, 255 passes", false, 255, true},
    };
    for (const Case& c : cases)
    {
        CSoundManagerEx manager;
        ASSERT_TRUE(c.stream ? manager.CreateStream("s", "Snd\\loop.wav", SOUND_AMBIENT, false)
                             : manager.CreateSound("s", "Snd\\loop.wav", SOUND_AMBIENT, false, true))
            << c.what;
        ASSERT_TRUE(manager.PlaySound("s", c.loops, c.loopInBuffer)) << c.what;
        // Four passes and a half, a frame every 33 ms.
        std::vector<int16_t> out;
        int32_t ms = 0;
        manager.Update(ms);
        while (out.size() < 2 * (kFrames * 9 / 2))
        {
            std::vector<int16_t> more = time.Play(33);
            out.insert(out.end(), more.begin(), more.end());
            manager.Update(ms += 33);
        }
        size_t silent = 0, longest = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2)
        {
            silent = out[i] == 0 && out[i + 1] == 0 ? silent + 1 : 0;
            longest = std::max(longest, silent);
        }
        EXPECT_EQ(longest, 0u) << c.what << ": a gap of " << longest << " silent frames";
        EXPECT_TRUE(manager.IsSndPlaying("s")) << c.what;
        if (c.loops > 0)
        {
            EXPECT_EQ(manager.GetNameSnd("s")->GetLoopsLeft(), c.loops - 1 - 4) << c.what;
        }
        EXPECT_TRUE(manager.StopSound("s"));
    }
    EXPECT_EQ(capture.Text(), "");
}

// A sound played three times loops in the library twice, then plays its last pass to its end.
TEST_F(GameStreamTest, ASoundPlayedThreeTimesPlaysThreeWholePassesInARow)
{
    HandDrivenTime time;
    constexpr size_t kFrames = 8000; // 363 ms
    std::vector<int16_t> pcm(2 * kFrames, 5000);
    WriteData("Snd\\three.wav", Wav(pcm, 2));
    CSoundManagerEx manager;
    ASSERT_TRUE(manager.CreateSound("s", "Snd\\three.wav", SOUND_SFX, false, true));
    ASSERT_TRUE(manager.PlaySound("s", 3, false));
    std::vector<int16_t> out;
    int32_t ms = 0;
    manager.Update(ms);
    while (manager.IsSndPlaying("s") && ms < 5000)
    {
        std::vector<int16_t> more = time.Play(20);
        out.insert(out.end(), more.begin(), more.end());
        manager.Update(ms += 20);
    }
    EXPECT_FALSE(manager.IsSndPlaying("s"));
    size_t first = 0;
    while (first + 1 < out.size() && out[first] == 0)
        first += 2;
    size_t heard = 0;
    while (first + 2 * heard < out.size() && out[first + 2 * heard] != 0)
        ++heard;
    EXPECT_EQ(heard, 3 * kFrames);
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(first + 2 * heard), out.end(),
                            [](int16_t v) { return v == 0; }));
}
} // namespace
