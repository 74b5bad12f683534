// datatool mix-render, run as the program: scripts of library calls and the WAV they give.
#include "SoundTestSupport.h"

#include "platform/files/HostFile.h"
#include "sound/library/WaveWriter.h"
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Fixture for running the datatool program's mix-render command on a script: SetUp writes three
// WAV fixtures into the temporary folder, and Render runs the tool and keeps its exit status, its
// stderr and the interleaved stereo samples it wrote.
class MixRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One second at 22050 Hz; 441 / 22050 is 1/50, so the sine repeats every 50 frames,
        // peaking at amplitude 16000.
        std::vector<int16_t> tone(22050);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 441 * i / 22050.0)));
        // The size is in bytes, so 16-bit data passes twice the sample count; 8-bit data below
        // passes its own count.
        ASSERT_TRUE(WriteWaveFile(dir / "tone.wav", 22050, 16, 1, tone.data(), tone.size() * 2));
        std::vector<int16_t> flat(1000, 8000);
        ASSERT_TRUE(WriteWaveFile(dir / "flat.wav", 22050, 16, 1, flat.data(), flat.size() * 2));
        // 8-bit WAV samples are unsigned around 128, so 192 sits 64 steps above the centre.
        std::vector<uint8_t> eight(500, 128 + 64); // 16384 as a 16-bit sample
        ASSERT_TRUE(WriteWaveFile(dir / "eight.wav", 11025, 8, 1, eight.data(), eight.size()));
    }

    // Runs a script; answers the exit status, with stderr in m_Errors and the output in m_Frames.
    int Render(const std::string& script)
    {
        test::WriteFile(dir / "script.txt", script);
        // Removing the previous output means a render that writes nothing leaves m_Frames empty
        // instead of holding the frames of an earlier call.
        std::remove((dir / "out.wav").c_str());
        // Without ALDANE_BIN_DIR the tool is looked for under build/bin, relative to the working
        // folder.
        const char* bin = std::getenv("ALDANE_BIN_DIR");
        std::string tool = std::string(bin ? bin : "build/bin") + "/datatool";
        // Every path is wrapped in single quotes for the shell, and stderr is sent to a file so it
        // can be read back after the run.
        std::string command = "'" + tool + "' mix-render '" + (dir / "script.txt") + "' '" + (dir / "out.wav") +
                              "' 2>'" + (dir / "stderr") + "'";
        int status = std::system(command.c_str());
        m_Errors = test::ReadFile(dir / "stderr");
        m_Frames.clear();
        if (test::Exists(dir / "out.wav"))
        {
            std::string wav = test::ReadFile(dir / "out.wav");
            EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
            EXPECT_EQ(wav.compare(36, 4, "data"), 0);
            // This reads the file as a 44-byte header followed by 16-bit samples, as the two
            // checks above expect; an odd trailing byte is dropped by the division.
            m_Frames.resize((wav.size() - 44) / 2);
            std::memcpy(m_Frames.data(), wav.data() + 44, m_Frames.size() * 2);
        }
        // A run killed by a signal is reported as 128 plus the signal number, the way a shell
        // does, so it never looks like exit 0, 1 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Samples alternate left and right, so frame n is at 2n and 2n+1; at() throws on a frame past
    // the end of the output instead of reading beyond it.
    int16_t Left(size_t frame) const { return m_Frames.at(2 * frame); }
    int16_t Right(size_t frame) const { return m_Frames.at(2 * frame + 1); }

    test::TempDir dir;
    std::string m_Errors;
    std::vector<int16_t> m_Frames;
};
} // namespace

// Each script here is rejected before rendering: an unknown command, missing or extra arguments,
// numbers that do not parse or overflow, names never defined, times out of order or past the end,
// an end that is missing or not last, and the empty script.
TEST_F(MixRenderTest, ScriptsThatCannotRunExitWithTwo)
{
    const char* scripts[] = {
        "Fly 1\nend 10\n",
        "LoadSoundFile s\nend 10\n",
        "LoadSoundFile s flat.wav\nPlay2D i s 1 2\nend 10\n",
        "SetVolumeScale ten\nend 10\n",
        "SetVolumeScale 0x1FFFFFFFF\nend 10\n",
        "Play2D i s\nend 10\n",
        "LoadSoundFile s flat.wav\nStopInstance i\nend 10\n",
        "Set3DPosition b 1 2 3\nend 10\n",
        "Init3DParams b\nSet3DPosition b 1 two 3\nend 10\n",
        "at 20\nat 10\nend 30\n",
        "at 20\nend 10\n",
        "at 10\n",
        "end 10\nat 20\n",
        "end -1\n",
        "end 99999999999\n",
        "",
    };
    for (const char* script : scripts)
    {
        EXPECT_EQ(Render(script), 2) << script;
        EXPECT_FALSE(m_Errors.empty()) << script;
    }
}

TEST_F(MixRenderTest, LevelsPanAndPitchAsTheLawsSay)
{
    // Timeline at 22050 Hz: full level to 2205, half volume to 4410, full volume panned right to
    // 6615, then centred and played at 44100 Hz to 8820.
    ASSERT_EQ(Render("# a tone, then half volume, a pan to the right, an octave up\n"
                     "LoadSoundFile s tone.wav\n"
                     "Play2D i s 1\n"
                     "at 2205\n"
                     "SetInstanceVolume i 50   # -602\n"
                     "at 4410\n"
                     "SetInstanceVolume i 100\n"
                     "SetInstancePan i 100\n"
                     "at 6615\n"
                     "SetInstancePan i 0\n"
                     "SetInstanceFrequency i 44100\n"
                     "end 8820\n"),
              0)
        << m_Errors;
    // Stereo output, so 8820 frames are 17640 samples.
    ASSERT_EQ(m_Frames.size(), 2u * 8820);
    auto peak = [&](size_t from, size_t to, bool right) {
        int p = 0;
        for (size_t i = from; i < to; ++i)
            p = std::max(p, std::abs(right ? Right(i) : Left(i)));
        return p;
    };
    // The sine is highest where 2π·i/50 is nearest π/2; no whole i gives 12.5, so frame 12 gives
    // 16000·sin(0.48π), just under 16000.
    const double top = 16000 * std::sin(2 * M_PI * 12 / 50); // the tone's highest sample
    EXPECT_NEAR(peak(0, 2205, false), top, 1);
    // Volume 50 becomes -602 hundredths of a decibel, and 10^(-602/2000) = 10^-0.301 ≈ 0.5, half
    // the peak.
    EXPECT_NEAR(peak(2205, 4410, false), top * std::pow(10.0, -602 / 2000.0), 1);
    // Pan 100 leaves the left channel at exactly zero, not merely quieter.
    EXPECT_EQ(peak(4410, 6615, false), 0);
    EXPECT_NEAR(peak(4410, 6615, true), top, 1);
    // A call at frame T is heard from frame T on.
    EXPECT_NE(Left(4409), 0);
    EXPECT_EQ(Left(4410), 0);
    // 441 Hz at 22050 is 50 frames a period; an octave up, 25.
    int crossings = 0;
    // Counting starts one frame after the frequency change so that every pair compared comes from
    // the faster play.
    for (size_t i = 6616; i < 8820; ++i)
        crossings += (Left(i - 1) < 0) != (Left(i) < 0);
    // A sine crosses zero twice a period; 2204 frames at 25 frames a period give 2·2204/25 ≈ 176
    // crossings, within 2.
    EXPECT_NEAR(crossings, 2 * 2204 / 25, 2);
}

TEST_F(MixRenderTest, VoicesStartOnTheirFrameAndSumWithEightBitSamples)
{
    // flat.wav has 1000 frames, so it sounds from 100 to 1100; eight.wav's 500 source frames at
    // half the rate fill 1000 output frames, from 150 to 1150.
    ASSERT_EQ(Render("LoadSoundFile f flat.wav\n"
                     "LoadSoundFile e eight.wav\n"
                     "at 100\n"
                     "Play2D a f\n"
                     "at 150\n"
                     "Play2D b e   # 11025 Hz: each source frame lasts two output frames\n"
                     "end 1200\n"),
              0)
        << m_Errors;
    EXPECT_EQ(Left(99), 0);
    EXPECT_EQ(Left(100), 8000);
    EXPECT_EQ(Left(149), 8000);
    // The two voices add as plain sums, 8000 + 16384, with no gain taken off for mixing.
    EXPECT_EQ(Left(150), 8000 + 16384);
    EXPECT_EQ(Right(1099), 8000 + 16384);
    EXPECT_EQ(Left(1100), 16384); // the first sound has ended
    EXPECT_EQ(Left(1149), 16384); // the last frame of a sound that ends is held, not faded
    EXPECT_EQ(Left(1150), 0);
}

// The script parses, so the run ends with 1, not 2: each call that fails is reported with its
// script line and the render still goes on.
TEST_F(MixRenderTest, FailedCallsAreReportedAndTheOutputIsStillWritten)
{
    EXPECT_EQ(Render("LoadSoundFile s missing.wav\n"
                     "LoadSoundFile f flat.wav\n"
                     "Play2D i s\n"
                     "SetInstanceVolume i 10\n"
                     "Play2D j f\n"
                     "SetInstanceVolume j 101\n"
                     "SetVolumeScale 200\n"
                     "DSB_SetVolume j 5\n"
                     "end 50\n"),
              1);
    EXPECT_NE(m_Errors.find("line 1: SoundManager Error -1370"), std::string::npos) << m_Errors;
    EXPECT_NE(m_Errors.find("line 3: "), std::string::npos);
    EXPECT_NE(m_Errors.find("line 4: "), std::string::npos);
    EXPECT_NE(m_Errors.find("line 6: SoundManager Error -1360"), std::string::npos);
    EXPECT_NE(m_Errors.find("line 7: "), std::string::npos);
    EXPECT_NE(m_Errors.find("line 8: "), std::string::npos);
    // Play2D j f succeeds, so nothing is reported for it.
    EXPECT_EQ(m_Errors.find("line 5: "), std::string::npos);
    // end 50 gives 50 stereo frames, 100 samples, and j still plays at flat.wav's level of 8000
    // despite the failed calls around it.
    EXPECT_EQ(m_Frames.size(), 100u);
    EXPECT_EQ(Left(0), 8000);
}

// On a full disk (the shell lets the program write 4 KB to a file) the render fails: the program
// says why and exits with 1, the old output stays and nothing is left beside it.
TEST_F(MixRenderTest, AFullDiskIsReportedAndLeavesTheOldOutput)
{
    // The script renders a second of stereo frames, 88200 bytes of samples, far more than the file
    // size limit allows.
    test::WriteFile(dir / "script.txt", "LoadSoundFile f flat.wav\nPlay2D i f\nend 22050\n");
    test::WriteFile(dir / "out/out.wav", "old");
    const std::string out = dir / "out/out.wav";
    test::ToolRun r = test::Datatool(dir, "mix-render '" + (dir / "script.txt") + "' '" + out + "'", "ulimit -f 8");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("datatool mix-render: cannot write " + out + ": cannot write '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    // The render must not have truncated or overwritten the existing file when its own write
    // failed.
    EXPECT_TRUE(test::ReadFile(out) == "old") << "the old output was replaced";
    std::vector<std::string> names;
    ASSERT_TRUE(ListHostFolder(dir / "out", names));
    // Only out.wav is listed, so no partial file was left in the folder beside it.
    EXPECT_EQ(names, std::vector<std::string>{"out.wav"});
}

TEST_F(MixRenderTest, ThreeDAndTheDirectSoundLayer)
{
    // Phases of ten frames: a 3D voice at x = 10 before and after the listener moves beside it,
    // then the DirectSound-level pan, stop and replay on the same instance.
    ASSERT_EQ(Render("LoadSoundFile f flat.wav\n"
                     "Init3DParams b\n"
                     "Set3DPosition b 10 0 0\n"
                     "Play3D i f b 1\n"
                     "at 10\n"
                     "SetListenerPosition 10 0 -1\n"
                     "CommitListener\n"
                     "at 20\n"
                     "DSB_SetPan i -10000\n"
                     "at 30\n"
                     "DSB_Stop i\n"
                     "at 40\n"
                     "DSB_Play i 1\n"
                     "end 50\n"),
              0)
        << m_Errors;
    EXPECT_EQ(Left(5), 0);
    // Before the listener is committed, only the right side carries the voice, at about a tenth of
    // 8000.
    EXPECT_NEAR(Right(5), 800, 1);
    // After CommitListener at frame 10 the listener is one unit from the source, and both sides
    // carry the full 8000.
    EXPECT_EQ(Left(15), 8000);
    EXPECT_EQ(Right(15), 8000);
    EXPECT_EQ(Left(25), 8000);
    // DSB_SetPan -10000 silences the right side entirely.
    EXPECT_EQ(Right(25), 0);
    EXPECT_EQ(Left(35), 0);
    // DSB_Play after DSB_Stop restarts the instance, so it is heard again from frame 40.
    EXPECT_EQ(Left(45), 8000);
}
