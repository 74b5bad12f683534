// The sound object: kinds by extension, the missing-WAV fallback to Ogg Vorbis, play and stop
// with their loop counts, the effective volume as the mixer renders it, pitch and frequency, the
// play position, voice runs, and the freedesktop Ogg sounds played through the mixer.
#include "SoundGameFixture.h"

#include "platform/files/Files.h"

using soundtest::SoundGameTest;

namespace
{
// Adds level fixtures, the expected mixer level, a bounded play-out and a helper that loads a
// voice file and returns its runs.
class SoundObjectTest : public SoundGameTest
{
protected:
    // A constant level: the mixer's output is that level times the gains, frame after frame.
    static std::vector<int16_t> Level(size_t frames, int16_t value, int channels = 1)
    {
        return std::vector<int16_t>(frames * channels, value);
    }
    // The output level of a mono source at that library volume (percent), pan 0.
    static double Expected(double source, int32_t percent)
    {
        // The percent becomes hundredths of a decibel through the library's own mapping, then a
        // gain relative to MIX_UNITY_GAIN; 100 percent gives the source level unchanged.
        return source * GainFromHundredths(CSoundManager::PercentToDb(0, 100, percent)) / MIX_UNITY_GAIN;
    }
    // Pulls until the sound stops (bounded); the frames it took.
    uint32_t PlayOut(CSound& sound)
    {
        uint32_t frames = 0;
        while (library->IsSoundPlaying(sound.GetLoadedSound()) && frames < 50 * MIX_RATE)
        {
            Pull(256);
            frames += 256;
        }
        return frames;
    }
    // The runs are worked out when a SOUND_VOICE sound is created; the vector is returned by
    // value, so it outlives the sound.
    std::vector<VoiceRun> Runs(const std::vector<int16_t>& pcm, int channels = 1)
    {
        WriteData("Voice\\line.wav", Wav(pcm, channels));
        CSound sound;
        EXPECT_TRUE(sound.Create("Voice\\line.wav", SOUND_VOICE, true, true, library));
        return sound.GetVoiceRuns();
    }
};

// Each run is written as L or q for loud or quiet, then its length and a space, e.g. "q900 L10 ".
std::string Text(const std::vector<VoiceRun>& runs)
{
    std::string out;
    for (auto& r : runs)
        out += (r.loud ? "L" : "q") + std::to_string(r.length) + " ";
    return out;
}

// n frames of silence, then m loud frames, as a pattern of runs.
std::vector<int16_t> Pattern(std::initializer_list<std::pair<int, bool>> parts)
{
    std::vector<int16_t> pcm;
    for (auto& [n, loud] : parts)
        pcm.insert(pcm.end(), n, loud ? 5000 : 300);
    return pcm;
}
} // namespace

TEST_F(SoundObjectTest, KindsComeFromTheExtension)
{
    struct Case
    {
        const char* name;
        SoundKind kind;
    } cases[] = {
        {"Snd\\door.wav", SOUND_KIND_WAV}, {"Snd\\DOOR.WAV", SOUND_KIND_WAV}, {"a.b\\music.Apc", SOUND_KIND_APC},
        {"music.ogg", SOUND_KIND_OGG},    {"C:\\x.OGG", SOUND_KIND_OGG},     {"song.mp3", SOUND_KIND_NONE},
        {"noextension", SOUND_KIND_NONE}, {"wav", SOUND_KIND_NONE},
    };
    for (auto& c : cases)
    {
        capture.Clear();
        EXPECT_EQ(CSound::IsADPCM(c.name), c.kind) << c.name;
        // The error is logged only for names that give SOUND_KIND_NONE.
        EXPECT_EQ(Logged(" Erreur ( CSound \\ IsADPCM ) : extension de son invalide (ni .wav ni .apc ni.ogg)!\n"),
                  c.kind == SOUND_KIND_NONE)
            << c.name;
    }
    CSound mp3;
    // Loading at once fails for a name with no kind; created without loading it succeeds, but the
    // play fails.
    EXPECT_FALSE(mp3.Create("song.mp3", SOUND_SFX, true, true, library));
    EXPECT_TRUE(mp3.Create("song.mp3", SOUND_SFX, true, false, library));
    EXPECT_FALSE(mp3.Play(1, false));
    EXPECT_FALSE(mp3.IsPlaying());
}

TEST_F(SoundObjectTest, EachKindLoadsAndPlaysThroughTheMixer)
{
    std::vector<int16_t> pcm = Level(2205, 16000);
    WriteData("Snd\\a.wav", Wav(pcm));
    WriteData("Snd\\a.apc", Apc(pcm));
    // The Ogg case uses a bell sound from the freedesktop sound theme, copied into the data
    // folder.
    WriteData("ogg\\bell.ogg", test::ReadFile("/usr/share/sounds/freedesktop/stereo/bell.oga"));
    for (const char* name : {"Snd\\a.wav", "Snd\\a.apc", "ogg\\bell.ogg"})
    {
        CSound sound;
        ASSERT_TRUE(sound.Create(name, SOUND_SFX, true, true, library)) << name << library->GetErrorText();
        EXPECT_TRUE(sound.IsLoaded());
        ASSERT_TRUE(sound.Play(1, false)) << name;
        EXPECT_TRUE(sound.IsPlaying());
        // The first 1000 frames must be audible in each of the three kinds.
        EXPECT_GT(Rms(Pull(1000)), 100.0) << name;
        uint32_t frames = PlayOut(sound);
        EXPECT_GT(frames, 0u);
        EXPECT_TRUE(sound.IsPlaying()) << "the flag stays until the sound is stopped";
        EXPECT_TRUE(sound.Stop());
        EXPECT_FALSE(sound.IsPlaying());
        // Once stopped, the mixer gives pure silence.
        EXPECT_EQ(Rms(Pull(256)), 0.0);
    }
}

TEST_F(SoundObjectTest, AMissingWavIsLookedForAsOgg)
{
    WriteData("ogg\\door.ogg", test::ReadFile("/usr/share/sounds/freedesktop/stereo/complete.oga"));
    CSound sound;
    // Snd\Door.wav does not exist, so the ogg folder and extension are used, keeping the base name
    // as written.
    ASSERT_TRUE(sound.Create("Snd\\Door.wav", SOUND_AMBIENT, false, true, library));
    EXPECT_EQ(sound.GetFileName(), "ogg\\Door.ogg");
    EXPECT_EQ(sound.GetKind(), SOUND_KIND_OGG);
    ASSERT_TRUE(sound.Play(1, false));
    EXPECT_GT(Rms(Pull(4000)), 100.0);

    // A WAV that is there stays a WAV.
    WriteData("Snd\\here.wav", Wav(Level(100, 100)));
    CSound here;
    ASSERT_TRUE(here.Create("Snd\\here.wav", SOUND_SFX, true, true, library));
    EXPECT_EQ(here.GetKind(), SOUND_KIND_WAV);
    EXPECT_EQ(here.GetFileName(), "Snd\\here.wav");
    // Missing under both names: the load fails.
    CSound none;
    EXPECT_FALSE(none.Create("Snd\\none.wav", SOUND_SFX, true, true, library));
    // The replacement name is kept even when the Ogg file is missing as well.
    EXPECT_EQ(none.GetFileName(), "ogg\\none.ogg");
    EXPECT_TRUE(Logged("Erreur( CSound \\ Load ) : chargement de ogg\\none.ogg impossible : ")) << capture.Text();
}

TEST_F(SoundObjectTest, ASoundCutShortIsNotLoadedAndIsNamedInTheLog)
{
    const std::vector<int16_t> pcm = Level(2205, 16000);
    const std::vector<uint8_t> wav = Wav(pcm), apc = Apc(pcm);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"Snd\\cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + long(wav.size() / 2))},
        {"Snd\\cut.apc", std::vector<uint8_t>(apc.begin(), apc.begin() + long(apc.size() / 2))},
        {"Snd\\header.apc", std::vector<uint8_t>(apc.begin(), apc.begin() + 10)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteData(c.name, c.bytes);
        capture.Clear();
        CSound sound;
        EXPECT_FALSE(sound.Create(c.name, SOUND_SFX, true, true, library));
        EXPECT_FALSE(sound.IsLoaded());
        EXPECT_TRUE(Logged(std::string("Erreur( CSound \\ Load ) : chargement de ") + c.name + " impossible : "))
            << capture.Text();
    }
}

TEST_F(SoundObjectTest, EffectiveVolumeIsCappedAt99AndTakesTheCategoryFactor)
{
    WriteData("Snd\\dc.wav", Wav(Level(22050, 16000)));
    struct Case
    {
        float volume;
        float factor;
        int32_t percent;
    } cases[] = {{100, 1.0f, 99}, {50, 0.5f, 25}, {80, 1.0f, 80}, {100, 0.0f, 0}, {0, 1.0f, 0}};
    for (auto& c : cases)
    {
        SetFactor(SOUND_AMBIENT, c.factor);
        CSound sound;
        ASSERT_TRUE(sound.Create("Snd\\dc.wav", SOUND_AMBIENT, true, true, library));
        EXPECT_TRUE(sound.SetVolume(c.volume));
        ASSERT_TRUE(sound.Play(1, false));
        std::vector<int16_t> out = Pull(100);
        // out[100] and out[101] are the left and right samples of frame 50; at pan 0 they are
        // equal.
        EXPECT_NEAR(out[100], Expected(16000, c.percent), 2.0) << c.volume << " x " << c.factor;
        EXPECT_NEAR(out[101], Expected(16000, c.percent), 2.0);
    }
    SetFactor(SOUND_AMBIENT, 1.0f);
    CSound sound;
    ASSERT_TRUE(sound.Create("Snd\\dc.wav", SOUND_AMBIENT, true, true, library));
    ASSERT_TRUE(sound.Play(1, false));
    // Volumes above 100, below 0 and NaN are refused and leave the volume at 100.
    EXPECT_FALSE(sound.SetVolume(150.0f));
    EXPECT_FALSE(sound.SetVolume(-1.0f));
    EXPECT_FALSE(sound.SetVolume(std::nanf("")));
    EXPECT_EQ(sound.GetVolume(), 100.0f);
    ASSERT_TRUE(sound.SetVolume(40.0f));
    EXPECT_NEAR(Pull(10)[0], Expected(16000, 40), 2.0) << "a playing sound takes its new volume at once";
}

TEST_F(SoundObjectTest, LoopCountsAndTheLibrarysOwnLoop)
{
    WriteData("Snd\\short.wav", Wav(Level(500, 8000)));
    CSound sound;
    ASSERT_TRUE(sound.Create("Snd\\short.wav", SOUND_SFX, true, true, library));
    struct Case
    {
        int32_t loops;
        bool loopInBuffer;
        int32_t left;
        bool loopsInLibrary;
    } cases[] = {{0, false, 0, false}, {1, false, 0, false},  {3, false, 2, false},
                 {-1, false, -1, false}, {-1, true, -1, true}, {-2, true, -2, false}};
    for (auto& c : cases)
    {
        ASSERT_TRUE(sound.Play(c.loops, c.loopInBuffer));
        EXPECT_EQ(sound.GetLoopsLeft(), c.left) << c.loops;
        Pull(5000);
        EXPECT_EQ(library->IsSoundPlaying(sound.GetLoadedSound()) != 0, c.loopsInLibrary) << c.loops;
        ASSERT_TRUE(sound.Stop());
    }
}

TEST_F(SoundObjectTest, PauseResumeStopAndRelease)
{
    WriteData("Snd\\dc.wav", Wav(Level(22050, 16000)));
    CSound sound;
    // Passing false as the last argument puts off the load until the first play.
    ASSERT_TRUE(sound.Create("Snd\\dc.wav", SOUND_SFX, true, false, library));
    EXPECT_FALSE(sound.IsLoaded()) << "loaded at its first play";
    EXPECT_FALSE(sound.Pause());
    EXPECT_FALSE(sound.Resume());
    EXPECT_TRUE(sound.Stop()) << "a sound that does not play stops at once";
    ASSERT_TRUE(sound.Play(1, false));
    EXPECT_TRUE(sound.IsLoaded());
    ASSERT_TRUE(sound.Pause());
    EXPECT_TRUE(sound.IsPaused());
    // A sound that is already paused cannot be paused again.
    EXPECT_FALSE(sound.Pause());
    EXPECT_EQ(Rms(Pull(100)), 0.0);
    ASSERT_TRUE(sound.Resume());
    EXPECT_FALSE(sound.IsPaused());
    EXPECT_GT(Rms(Pull(100)), 1000.0);
    ASSERT_TRUE(sound.SetPan(-40));
    ASSERT_TRUE(sound.SetVolume(30));
    // Release drops the library and resets pan and volume, but keeps the file name and
    // auto-destroy.
    sound.Release();
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.IsLoaded());
    EXPECT_EQ(sound.GetPan(), 0);
    EXPECT_EQ(sound.GetVolume(), 100.0f);
    EXPECT_TRUE(sound.IsAutoDestroy());
    EXPECT_EQ(sound.GetLibrary(), nullptr);
    EXPECT_EQ(sound.GetFileName(), "Snd\\dc.wav");
    EXPECT_FALSE(sound.Play(1, false)) << "no library any more";
    EXPECT_EQ(Rms(Pull(100)), 0.0);
}

TEST_F(SoundObjectTest, PitchFrequencyAndPan)
{
    WriteData("Snd\\dc.wav", Wav(Level(22050, 16000)));
    CSound sound;
    ASSERT_TRUE(sound.Create("Snd\\dc.wav", SOUND_SFX, true, true, library));
    // 12 and -6 are refused, while 5 and -5 are accepted.
    EXPECT_FALSE(sound.SetPitch(12));
    EXPECT_FALSE(sound.SetPitch(-6));
    ASSERT_TRUE(sound.SetPitch(5));
    // The frequency is 22050 × 2^(pitch/12) truncated: 29433.2 gives 29433.
    EXPECT_EQ(sound.GetFrequency(), 29433); // 22050 x 2^(5/12) = 29433.2
    ASSERT_TRUE(sound.SetPitch(-5));
    EXPECT_EQ(sound.GetFrequency(), 16518); // 22050 / 2^(5/12) = 16518.8
    EXPECT_EQ(sound.GetPitch(), -5);
    ASSERT_TRUE(sound.SetPitch(0));
    EXPECT_EQ(sound.GetFrequency(), 22050);
    // Frequencies from 1 to 44100 are accepted; 0 and 44101 are refused.
    EXPECT_FALSE(sound.SetFrequency(0));
    EXPECT_FALSE(sound.SetFrequency(44101));
    EXPECT_TRUE(sound.SetFrequency(44100));
    EXPECT_TRUE(sound.SetFrequency(1));
    EXPECT_FALSE(sound.SetPan(101));
    EXPECT_FALSE(sound.SetPan(-101));

    // Played at twice its rate, the one-second sound ends after half a second.
    ASSERT_TRUE(sound.SetFrequency(44100));
    ASSERT_TRUE(sound.Play(1, false));
    uint32_t frames = PlayOut(sound);
    // 22050 frames played at 44100 take 11025 output frames; 300 covers the 256-frame steps of
    // PlayOut.
    EXPECT_NEAR(frames, 11025, 300);
    // Full pan to the left leaves the right side silent.
    ASSERT_TRUE(sound.SetFrequency(22050));
    ASSERT_TRUE(sound.Play(1, false));
    ASSERT_TRUE(sound.SetPan(-100));
    std::vector<int16_t> out = Pull(10);
    EXPECT_GT(out[0], 10000);
    // out[1] is the right sample of the first frame.
    EXPECT_EQ(out[1], 0);

    // A stream has no rate to move.
    CSound stream;
    ASSERT_TRUE(stream.CreateStream("Snd\\dc.wav", SOUND_SFX, true, library));
    EXPECT_FALSE(stream.SetPitch(2));
    EXPECT_EQ(stream.GetPitch(), 0);
}

TEST_F(SoundObjectTest, PlayPositionFallsOnAWholeFrame)
{
    // Stereo 16-bit at 22050 Hz is 88200 bytes per second, 4 bytes a frame.
    WriteData("Snd\\stereo.wav", Wav(Tone(22050, 2), 2));
    CSound sound;
    ASSERT_TRUE(sound.Create("Snd\\stereo.wav", SOUND_SFX, true, true, library));
    ASSERT_TRUE(sound.Play(1, false));
    ASSERT_TRUE(sound.Pause());
    // 7 ms of 88200 bytes per second: 617.4 bytes, on the frame at 616.
    ASSERT_TRUE(sound.SetPlayPosition(7));
    DWORD position = 1;
    ASSERT_TRUE(library->GetInstancePosition(sound.GetInstance(), &position));
    EXPECT_EQ(position, 616u);
    ASSERT_TRUE(sound.SetPlayPosition(500));
    ASSERT_TRUE(library->GetInstancePosition(sound.GetInstance(), &position));
    // 500 ms is 44100 bytes, already a multiple of 4, so nothing is rounded off.
    EXPECT_EQ(position, 44100u);
    CSound stream;
    ASSERT_TRUE(stream.CreateStream("Snd\\stereo.wav", SOUND_SFX, true, library));
    EXPECT_TRUE(stream.SetPlayPosition(100)) << "a stream answers true and nothing happens";
}

TEST_F(SoundObjectTest, StreamsArePlayedThroughTheLibrarysStreams)
{
    // The stream is opened at the play (a sound this short is loaded whole by the library) and
    // destroyed at the stop.
    WriteData("Snd\\dc.wav", Wav(Level(1000, 16000)));
    CSound stream;
    ASSERT_TRUE(stream.CreateStream("Snd\\dc.wav", SOUND_SFX, true, library));
    EXPECT_TRUE(stream.IsStreamed());
    EXPECT_FALSE(stream.IsLoaded());
    EXPECT_TRUE(stream.Play(1, false));
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_NE(stream.GetStream(), nullptr);
    EXPECT_TRUE(stream.Stop());
    EXPECT_FALSE(stream.IsPlaying());
    EXPECT_EQ(stream.GetStream(), nullptr);
    // A null name is refused by both Create and CreateStream.
    EXPECT_FALSE(stream.Create(nullptr, SOUND_SFX, true, true, library));
    EXPECT_FALSE(stream.CreateStream(nullptr, SOUND_SFX, true, library));
}

TEST_F(SoundObjectTest, VoiceRunsSplitQuietAndLoudFrames)
{
    struct Case
    {
        const char* what;
        std::vector<int16_t> pcm;
        const char* runs;
    } cases[] = {
        {"quiet at first, then loud", Pattern({{100, false}, {50, true}}), "L150 "},
        {"a pause of 799 frames is swallowed", Pattern({{900, false}, {10, true}, {799, false}, {10, true}}),
         "q900 L819 "},
        {"a pause of 800 frames is a quiet run", Pattern({{900, false}, {10, true}, {800, false}, {10, true}}),
         "q900 L10 q800 L10 "},
        {"a quiet end", Pattern({{10, true}, {5, false}}), "L10 q5 "},
        {"bounds are inclusive", std::vector<int16_t>{1000, -1000, 1001}, "L3 "},
        {"all quiet", Pattern({{3000, false}}), "q3000 "},
    };
    for (auto& c : cases)
    {
        std::vector<VoiceRun> runs = Runs(c.pcm);
        EXPECT_EQ(Text(runs), c.runs) << c.what;
        int64_t total = 0;
        for (auto& r : runs)
            total += r.length;
        // The run lengths must add up to the sample count, so every frame lands in exactly one
        // run.
        EXPECT_EQ(total, static_cast<int64_t>(c.pcm.size())) << c.what;
    }
    // Stereo: a frame is quiet when both of its samples are.
    EXPECT_EQ(Text(Runs({0, 0, 0, 5000, 0, 0}, 2)), "L2 q1 ");
    // 1000 stereo samples are 500 frames.
    EXPECT_EQ(Text(Runs(Pattern({{1000, false}}), 2)), "q500 ");
}

TEST_F(SoundObjectTest, VoiceRunsOfOtherData)
{
    // 8-bit samples read as signed bytes around 0, not around 128.
    std::vector<uint8_t> eight = {0, 4, 252, 5, 5};
    WriteData("Voice\\eight.wav", MakeWaveFile(22050, 8, 1, eight.data(), eight.size()));
    CSound a;
    ASSERT_TRUE(a.Create("Voice\\eight.wav", SOUND_VOICE, true, true, library));
    EXPECT_EQ(Text(a.GetVoiceRuns()), "L5 ");
    // 24-bit data gives no runs (the one empty quiet run) instead of reading past its end.
    std::vector<uint8_t> wide(3 * 301, 0x70);
    WriteData("Voice\\wide.wav", MakeWaveFile(22050, 24, 1, wide.data(), wide.size()));
    CSound b;
    ASSERT_TRUE(b.Create("Voice\\wide.wav", SOUND_VOICE, true, true, library));
    EXPECT_EQ(Text(b.GetVoiceRuns()), "q0 ");
    EXPECT_TRUE(b.IsVoiceSilent());
    // 4-bit data has no whole byte per sample: no runs, and no division by zero.
    WriteData("Voice\\nibbles.wav", MakeWaveFile(22050, 4, 1, wide.data(), 100));
    CSound n;
    // The 4-bit file may fail to load; its runs are checked only when it loads.
    if (n.Create("Voice\\nibbles.wav", SOUND_VOICE, true, true, library))
    {
        EXPECT_EQ(Text(n.GetVoiceRuns()), "q0 ");
    }
    // Zero frames: one empty quiet run; other categories are always silent.
    CSound c;
    // A sound that was never created counts as silent.
    EXPECT_TRUE(c.IsVoiceSilent());
    WriteData("Snd\\loud.wav", Wav(Level(100, 9000)));
    CSound d;
    ASSERT_TRUE(d.Create("Snd\\loud.wav", SOUND_SFX, true, true, library));
    // Runs are only worked out for the voice category.
    EXPECT_TRUE(d.GetVoiceRuns().empty());
    EXPECT_TRUE(d.IsVoiceSilent());
}

TEST_F(SoundObjectTest, VoiceRunsFollowThePlay)
{
    // 2000 quiet, 3000 loud and 2000 quiet frames: 7000 frames in all, while 30 steps of 256 pull
    // 7680.
    WriteData("Voice\\line.wav", Wav(Pattern({{2000, false}, {3000, true}, {2000, false}})));
    CSound voice;
    ASSERT_TRUE(voice.Create("Voice\\line.wav", SOUND_VOICE, true, true, library));
    ASSERT_EQ(Text(voice.GetVoiceRuns()), "q2000 L3000 q2000 ");
    ASSERT_TRUE(voice.Play(1, false));
    std::string seen;
    for (int i = 0; i < 30; ++i)
    {
        // UpdateVoice runs before each pull, so step k sees position 256·k.
        voice.UpdateVoice();
        seen += voice.IsVoiceSilent() ? "q" : "L";
        Pull(256);
    }
    // 256 frames per step: quiet to 2000, loud to 5000, then quiet; a step behind at each change.
    EXPECT_EQ(seen.substr(0, 8), "qqqqqqqq");
    // Step 8 (2048) is just past the change at 2000 and is skipped; steps 9 to 18 (2304 to 4608)
    // are inside the loud run.
    EXPECT_EQ(seen.substr(9, 10), "LLLLLLLLLL");
    // Steps 19 and 20 (4864 and 5120) are on either side of the change at 5000 and are skipped;
    // from step 21 (5376) on, the voice is quiet.
    EXPECT_EQ(seen.substr(21), "qqqqqqqqq");
}
