// datatool apc-encode, apc-decode and tone, run as the program: the files they write against the
// codec called here, and their answers to bad files and bad arguments.
#include "sound/apc/Adpcm.h"
#include "sound/library/WaveChunks.h"
#include "sound/library/WaveWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Each test gets a fresh temporary directory, and every path handed to datatool is built from it;
// errors keeps the stderr of the most recent run so that failed expectations can print it.
class DatatoolApcTest : public ::testing::Test
{
protected:
    // Encoded and the decode checks call the codec directly to get the expected bytes, so the
    // codec must start up with the header's version before any test runs.
    void SetUp() override { ASSERT_EQ(Adpcm_Init(ADPCM_VERSION), ADPCM_OK); }

    // Returns the tool's exit code and keeps its stderr; as the tests below show, 0 means success,
    // 1 means a bad or unreadable file, and 2 means bad arguments.
    int Run(const std::string& args)
    {
        test::ToolRun run = test::Datatool(dir, args);
        errors = run.err;
        return run.code;
    }
    // Wraps the full path in single quotes so that the argument string carries each path as one
    // quoted word.
    std::string Q(const std::string& name) const { return "'" + (dir / name) + "'"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> Read(const std::string& name)
    {
        std::string text = test::ReadFile(dir / name);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    // Adds two sines with peaks of 20000 and 5000; 7.3 is not a whole multiple, so the second is
    // not a harmonic of the first. Their sum never passes 25000, which keeps the cast inside the
    // int16 range.
    static std::vector<int16_t> Sine(size_t samples, double step)
    {
        std::vector<int16_t> pcm(samples);
        for (size_t i = 0; i < samples; ++i)
            pcm[i] = static_cast<int16_t>(20000 * std::sin(i * step) + 5000 * std::sin(i * step * 7.3));
        return pcm;
    }
    // Gives the APC bytes the codec itself makes for pcm. The output buffer is sized by
    // Adpcm_GetEncodedSize, and the result is then cut to ApcEncodedBytes for the frame count.
    static std::vector<uint8_t> Encoded(const std::vector<int16_t>& pcm, int32_t rate, bool stereo)
    {
        uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2), size = 0;
        EXPECT_EQ(Adpcm_GetEncodedSize(bytes, &size, stereo), ADPCM_OK);
        std::vector<uint8_t> out(size);
        EXPECT_EQ(Adpcm_Encode(pcm.data(), bytes, out.data(), size, rate, stereo), ADPCM_OK);
        // The frame count is the number of samples divided by the channel count, so 4000 stereo
        // samples count as 2000 frames.
        out.resize(ApcEncodedBytes(pcm.size() / (stereo ? 2 : 1), stereo));
        return out;
    }

    test::TempDir dir;
    std::string errors;
};
} // namespace

TEST_F(DatatoolApcTest, EncodesAndDecodesLikeTheCodec)
{
    // The cases cover an odd and an even length, mono and stereo, and the smallest inputs: one
    // mono sample and one stereo frame.
    struct Case
    {
        size_t samples;
        int channels;
        uint32_t rate;
    } cases[] = {{4001, 1, 22050}, {4000, 2, 44100}, {1, 1, 8000}, {2, 2, 11025}};
    for (auto& c : cases)
    {
        // The step is 0.03 for mono and 0.05 for stereo.
        std::vector<int16_t> pcm = Sine(c.samples, 0.01 + c.channels * 0.02);
        Write("in.wav", MakeWaveFile(c.rate, 16, static_cast<uint16_t>(c.channels), pcm.data(), pcm.size() * 2));
        ASSERT_EQ(Run("apc-encode " + Q("in.wav") + " " + Q("out.apc")), 0) << errors;
        std::vector<uint8_t> apc = Read("out.apc");
        EXPECT_EQ(apc, Encoded(pcm, static_cast<int32_t>(c.rate), c.channels == 2)) << c.samples;
        // The file is a 32-byte header plus one 4-bit code per sample. Mono with 4001 samples
        // gives (4001+1)/2 = 2001 bytes, so an odd count rounds up; stereo with 4000 samples gives
        // 2000 bytes; each of the two one-frame cases gives 1 byte.
        EXPECT_EQ(apc.size(), 32 + (c.channels == 2 ? c.samples / 2 : (c.samples + 1) / 2));

        ASSERT_EQ(Run("apc-decode " + Q("out.apc") + " " + Q("back.wav")), 0) << errors;
        WavePcmFormat format{};
        std::vector<uint8_t> data;
        ASSERT_TRUE(ReadWaveFile(dir / "back.wav", format, data));
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.samplesPerSec, c.rate);
        EXPECT_EQ(format.bitsPerSample, 16);
        // The expected samples are the codec's own decode of the APC file, not the original sine,
        // because the encoding loses detail.
        std::vector<uint8_t> expected(pcm.size() * 2);
        ASSERT_EQ(Adpcm_Decode(apc.data(), apc.size(), expected.data(), expected.size()), ADPCM_OK);
        EXPECT_EQ(data, expected);
        // A successful run must not leave a temporary file next to its output.
        EXPECT_FALSE(test::Exists(dir / "out.apc.tmp"));
    }
}

// Each bad input must end with exit code 1, a message starting with "datatool <command>: " that
// contains the given text, and no output file.
TEST_F(DatatoolApcTest, BadFilesExitWithOneAndAMessage)
{
    std::vector<int16_t> pcm = Sine(100, 0.1);
    // 128 is the midpoint of unsigned 8-bit PCM.
    std::vector<uint8_t> eight(100, 128);
    std::vector<uint8_t> apc = Encoded(pcm, 22050, false);
    // Byte 20 holds the format tag when the fmt chunk follows the RIFF header directly, and 3
    // there names IEEE float. 198 bytes are 99 samples: 33 frames for three channels, but half a
    // frame too many for stereo. Bytes 15 and 19 are the top bytes of the APC count and rate, so
    // 0x80 or 0xFF there makes the value negative, and 0x7F makes the count far larger than the
    // file.
    struct Case
    {
        const char* command;
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"apc-encode", "8-bit samples", MakeWaveFile(22050, 8, 1, eight.data(), eight.size()), "not 16-bit PCM"},
        {"apc-encode", "three channels", MakeWaveFile(22050, 16, 3, pcm.data(), 198), "not 16-bit PCM"},
        {"apc-encode", "a float format", [&] { auto b = MakeWaveFile(22050, 16, 1, pcm.data(), 200); b[20] = 3; return b; }(),
         "not 16-bit PCM"},
        {"apc-encode", "stereo data cut inside a frame", MakeWaveFile(22050, 16, 2, pcm.data(), 198),
         "PcmSize parameter must be even"},
        {"apc-encode", "no sound data", MakeWaveFile(22050, 16, 1, nullptr, 0), "not a readable WAV"},
        {"apc-encode", "not a WAV file", std::vector<uint8_t>(300, 'x'), "not a readable WAV"},
        {"apc-encode", "a rate of 0", MakeWaveFile(0, 16, 1, pcm.data(), 200), "sample rate 0"},
        {"apc-decode", "another magic", [&] { auto b = apc; b[0] = 'W'; return b; }(), "File is not a valid APC file."},
        {"apc-decode", "another version", [&] { auto b = apc; b[9] = '3'; return b; }(), "Invalid APC file version."},
        {"apc-decode", "codes missing", std::vector<uint8_t>(apc.begin(), apc.end() - 3), "are not all in the file"},
        {"apc-decode", "shorter than a header", std::vector<uint8_t>(apc.begin(), apc.begin() + 31), "32-byte"},
        {"apc-decode", "a negative count", [&] { auto b = apc; b[15] = 0x80; return b; }(), "is negative"},
        {"apc-decode", "a count near 2^31", [&] { auto b = apc; b[15] = 0x7F; return b; }(), "are not all in the file"},
        {"apc-decode", "a negative rate", [&] { auto b = apc; b[19] = 0xFF; return b; }(), "sample rate"},
    };
    for (auto& c : cases)
    {
        Write("bad", c.bytes);
        EXPECT_EQ(Run(std::string(c.command) + " " + Q("bad") + " " + Q("out")), 1) << c.what;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        EXPECT_NE(errors.find(std::string("datatool ") + c.command + ": "), std::string::npos) << c.what;
        EXPECT_FALSE(test::Exists(dir / "out")) << c.what;
    }
    // A missing input file also gives exit code 1, for both commands.
    EXPECT_EQ(Run("apc-decode " + Q("missing") + " " + Q("out")), 1);
    EXPECT_EQ(Run("apc-encode " + Q("missing") + " " + Q("out")), 1);
    // An output that cannot be written.
    Write("ok.wav", MakeWaveFile(22050, 16, 1, pcm.data(), 200));
    // An output path inside a folder that does not exist also gives exit code 1.
    EXPECT_EQ(Run("apc-encode " + Q("ok.wav") + " " + Q("no/such/folder.apc")), 1);
}

TEST_F(DatatoolApcTest, BadArgumentsExitWithTwo)
{
    for (const char* args : {"apc-encode", "apc-encode a", "apc-encode a b c", "apc-decode", "apc-decode a b c",
                             "tone x.wav 22050 1", "tone x.mp3 22050 1 440:100", "tone x.wav 22050 3 440:100",
                             "tone x.wav 22050 1 440", "tone x.wav 22050 1 la:100", "tone x.wav 100 1 440:100"})
        EXPECT_EQ(Run(args), 2) << args;
    // errors holds only the last run's stderr, from the rate-100 tone call.
    EXPECT_NE(errors.find("usage: datatool tone"), std::string::npos);
}

TEST_F(DatatoolApcTest, TonesAreWrittenAsWavOrApc)
{
    // The segments are 440 Hz for 100 ms, silence for 50 ms, a three-note chord for 100 ms, noise
    // for 50 ms, and frequency 0 for 20 ms.
    ASSERT_EQ(Run("tone " + Q("t.wav") + " 22050 2 440:100 silence:50 440+550+660:100 noise:50 0:20"), 0) << errors;
    WavePcmFormat format{};
    std::vector<uint8_t> data;
    ASSERT_TRUE(ReadWaveFile(dir / "t.wav", format, data));
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    // At 22050 Hz, 100 ms is 2205 frames, 50 ms is 1102 frames (1102.5 cut down), and 20 ms is 441
    // frames.
    const size_t frames = 2205 + 1102 + 2205 + 1102 + 441;
    ASSERT_EQ(data.size(), frames * 4);
    std::vector<int16_t> pcm(frames * 2);
    std::memcpy(pcm.data(), data.data(), data.size());
    // Takes the RMS of the left channel only; the loop below shows that the right channel is equal
    // to it.
    auto rms = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i)
            sum += double(pcm[2 * i]) * pcm[2 * i];
        return std::sqrt(sum / count);
    };
    // A sine with amplitude 16383 has an RMS of about 11585. Frames 200 to 2000 leave out the
    // ramps at both ends of the segment.
    EXPECT_NEAR(rms(200, 1800), 16383 / std::sqrt(2.0), 300) << "a tone at half of full scale";
    EXPECT_EQ(rms(2205, 1102), 0.0) << "silence";
    EXPECT_GT(rms(2205 + 1102 + 200, 1800), 3000.0) << "a chord";
    EXPECT_GT(rms(2205 + 1102 + 2205 + 100, 900), 3000.0) << "noise";
    // A frequency of 0 also gives silence.
    EXPECT_EQ(rms(frames - 441, 441), 0.0);
    for (size_t i = 0; i < frames; ++i)
        ASSERT_EQ(pcm[2 * i], pcm[2 * i + 1]) << "both channels carry the same samples";
    // Segments start and end on a ramp: no click at the joins.
    EXPECT_EQ(pcm[0], 0);
    EXPECT_LT(std::abs(pcm[2 * 2204]), 200);

    // 200 ms at 11025 Hz in mono is 2205 samples.
    ASSERT_EQ(Run("tone " + Q("t.apc") + " 11025 1 300:200"), 0) << errors;
    std::vector<uint8_t> apc = Read("t.apc");
    uint32_t pcmSize = 0;
    int32_t rate = 0, stereo = -1;
    ASSERT_EQ(Adpcm_GetInfo(apc.data(), &pcmSize, &rate, &stereo), ADPCM_OK);
    EXPECT_EQ(pcmSize, 2205u * 2);
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(stereo, 0);
    // 1103 is (2205+1)/2 code bytes, the same rounding up as in the first test.
    EXPECT_EQ(apc.size(), 32u + 1103);
}
