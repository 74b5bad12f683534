// The APC codec: the handshake, the header, vectors worked out by hand from the IMA tables,
// round trips, the stream decoder against the one-call decoder, refusals and error texts.
#include "sound/apc/Adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every TEST_F in this fixture starts with the library turned on, because SetUp hands Adpcm_Init
// the version it expects and stops the test if the answer is not ADPCM_OK.
class AdpcmTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(ADPCM_VERSION), ADPCM_OK); }
};

// Runs the one-call encoder and gives back only the written file. The size from
// Adpcm_GetEncodedSize can be larger than the file, so the output is prefilled with 0xEE and then
// cut to ApcEncodedBytes of the frame count. For stereo the frame count is half the sample count.
std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm, bool stereo, int32_t rate = 22050)
{
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    uint32_t size = 0;
    EXPECT_EQ(Adpcm_GetEncodedSize(bytes, &size, stereo), ADPCM_OK);
    std::vector<uint8_t> out(size, 0xEE);
    EXPECT_EQ(Adpcm_Encode(pcm.data(), bytes, out.data(), size, rate, stereo), ADPCM_OK);
    // With a trailing 0xEE the comparisons against hand-built files would fail. This resize is
    // what removes it.
    out.resize(ApcEncodedBytes(stereo ? pcm.size() / 2 : pcm.size(), stereo));
    return out;
}

// Sizes the PCM from the header: Adpcm_GetInfo reports bytes, so bytes / 2 gives the int16 sample
// count. Adpcm_Decode is then given the file's own length.
std::vector<int16_t> Decode(const std::vector<uint8_t>& apc)
{
    uint32_t bytes = 0;
    int32_t rate = 0, stereo = 0;
    EXPECT_EQ(Adpcm_GetInfo(apc.data(), &bytes, &rate, &stereo), ADPCM_OK);
    std::vector<int16_t> pcm(bytes / 2);
    EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size(), pcm.data(), bytes), ADPCM_OK);
    return pcm;
}

// Builds a bare header byte for byte from ApcHeader, with magic "VEXO_APC" and version "1.20", so
// a test can change single bytes or append its own codes.
std::vector<uint8_t> Header(int32_t samples, int32_t rate, int32_t left, int32_t right, int32_t flags)
{
    ApcHeader h{};
    std::memcpy(h.magic, "VEXO_APC", 8);
    std::memcpy(h.version, "1.20", 4);
    h.samples = samples;
    h.sampleRate = rate;
    h.leftPredictor = left;
    h.rightPredictor = right;
    h.flags = flags;
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

// Headers that no player takes, with the status that refuses each.
struct RefusedHeader
{
    const char* what;
    std::vector<uint8_t> header;
    int32_t expected;
};

std::vector<RefusedHeader> RefusedHeaders()
{
    // Index 0 is the first magic byte. Index 10 is the third version byte, since the version
    // follows the 8-byte magic: "1.20" becomes "1.50".
    return {
        {"another magic", [] { auto b = Header(1, 1, 0, 0, 0); b[0] = 'W'; return b; }(), ADPCM_ERROR_NOT_APC},
        {"version 1.50", [] { auto b = Header(1, 1, 0, 0, 0); b[10] = '5'; return b; }(), ADPCM_ERROR_APC_VERSION},
    };
}

// Drops the APC_HEADER_SIZE header bytes, leaving only the packed 4-bit codes.
std::vector<uint8_t> Codes(const std::vector<uint8_t>& apc)
{
    return std::vector<uint8_t>(apc.begin() + APC_HEADER_SIZE, apc.end());
}

// Interleaved sine with a step of 0.05 + 0.03 * c radians per frame, so the two channels differ
// and a swapped channel would show.
std::vector<int16_t> Sine(size_t frames, int channels, double amplitude)
{
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] = static_cast<int16_t>(amplitude * std::sin(i * (0.05 + 0.03 * c)));
    return pcm;
}
} // namespace

// The calls of a library that was never turned on, then turned on; the count of wrong answers.
int CallBeforeAndAfterInit()
{
    // Each wrong status adds one, so the death test below only needs the exit code to be 0.
    int failures = 0;
    // 181 is a wrong version: it must be refused with ADPCM_ERROR_VERSION and leave the library
    // off.
    failures += Adpcm_Init(181) != ADPCM_ERROR_VERSION;
    uint32_t size = 0;
    int32_t rate = 0, stereo = 0;
    int16_t pcm[4] = {};
    int16_t* cursor = pcm;
    uint8_t apc[64] = {};
    char text[ADPCM_ERROR_TEXT_SIZE] = {};
    AdpcmStream stream{};
    AdpcmEncoder encoder{};
    failures += Adpcm_GetEncodedSize(8, &size, 0) != 2;
    failures += Adpcm_Encode(pcm, 8, apc, 35, 22050, 0) != 2;
    failures += Adpcm_OpenEncodeStream(&encoder, pcm, 8, apc, 22050, 0) != 2;
    failures += Adpcm_EncodeStream(&encoder, pcm) != 2;
    failures += Adpcm_GetInfo(apc, &size, &rate, &stereo) != 2;
    failures += Adpcm_Decode(apc, sizeof apc, pcm, sizeof pcm) != 2;
    failures += Adpcm_OpenStream(apc, &stream) != 2;
    failures += Adpcm_DecodeStream(&cursor, &stream, 1, &rate) != 2;
    failures += Adpcm_GetErrorText(0, text) != 2;
    // None of the refused calls may have written to the text, the size or the output buffer.
    failures += text[0] != 0 || size != 0 || apc[0] != 0;
    failures += Adpcm_Init(ADPCM_VERSION) != ADPCM_OK;
    failures += Adpcm_GetErrorText(0, text) != ADPCM_OK;
    failures += Adpcm_Init(181) != ADPCM_ERROR_VERSION; // a later wrong version keeps it on
    failures += Adpcm_GetEncodedSize(8, &size, 0) != ADPCM_OK;
    return failures;
}

// Runs in a fresh process, so that no earlier test has turned the library on.
TEST(AdpcmInitTest, EveryCallAnswersTwoUntilTheRightVersion)
{
    // The threadsafe style re-runs the test binary for the child, so the child starts with the
    // library off even if other tests turned it on first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CallBeforeAndAfterInit()), ::testing::ExitedWithCode(0), "");
}

TEST_F(AdpcmTest, HandWorkedMonoVector)
{
    // Steps 7, 16, 34, 73, 66: codes 0, 7, 7, 7, 8 rebuild 0, 11, 41, 104, 95.
    std::vector<uint8_t> apc = Encode({0, 100, 100, 100, 100}, false, 11025);
    std::vector<uint8_t> expected = Header(5, 11025, 0, 0, 0);
    // High nibble first: 0x07 holds codes 0 and 7, 0x77 holds 7 and 7, and 0x80 holds the fifth
    // code 8 with an empty low nibble. The header's left predictor is the first sample, 0.
    expected.insert(expected.end(), {0x07, 0x77, 0x80});
    EXPECT_EQ(apc, expected);
    EXPECT_EQ(Decode(apc), (std::vector<int16_t>{0, 11, 41, 104, 95}));
}

TEST_F(AdpcmTest, CodesThatWouldLeaveTheRangeAreCorrected)
{
    // Near the top the last code 0 would rebuild 32781: the too-high table turns it into 9.
    std::vector<int16_t> pcm = {32000, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
    std::vector<uint8_t> apc = Encode(pcm, false);
    // Eight codes 0,7,7,7,7,7,2,9. The final 9 has the sign bit 8 and brings the rebuilt value
    // down to 32629 instead of past 32767.
    EXPECT_EQ(Codes(apc), (std::vector<uint8_t>{0x07, 0x77, 0x77, 0x29}));
    EXPECT_EQ(Decode(apc), (std::vector<int16_t>{32000, 32011, 32041, 32104, 32240, 32533, 32743, 32629}));

    // Full-scale square waves: the decoder's predictors never leave the 16-bit range, so no
    // sample wraps.
    std::vector<int16_t> square(4000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 37) % 2 ? -32768 : 32767;
    for (bool stereo : {false, true})
    {
        std::vector<uint8_t> apc = Encode(square, stereo);
        AdpcmStream s{};
        ASSERT_EQ(Adpcm_OpenStream(apc.data(), &s), ADPCM_OK);
        int16_t frame[2];
        // Decodes one frame per call, so the predictors are checked after every single step and
        // not only at the end. The two-sample frame holds a stereo pair.
        for (int32_t i = 0; i < s.samples; ++i)
        {
            int16_t* cursor = frame;
            ASSERT_EQ(Adpcm_DecodeStream(&cursor, &s, 1, nullptr), ADPCM_OK);
            ASSERT_TRUE(s.leftPredictor >= -32768 && s.leftPredictor <= 32767) << i;
            ASSERT_TRUE(s.rightPredictor >= -32768 && s.rightPredictor <= 32767) << i;
        }
    }
}

TEST_F(AdpcmTest, StereoKeepsLeftInTheHighNibble)
{
    std::vector<uint8_t> apc = Encode({5, -7, 105, -107}, true, 44100);
    // Two stereo frames. Flags 1 marks stereo, and the predictors 5 and -7 are the first frame
    // itself, so its byte 0x00 holds two zero codes. In 0x7F the left code 7 sits in the high
    // nibble (+100) and the right code F in the low nibble (-100).
    std::vector<uint8_t> expected = Header(2, 44100, 5, -7, 1);
    expected.insert(expected.end(), {0x00, 0x7F});
    EXPECT_EQ(apc, expected);
}

TEST_F(AdpcmTest, OddMonoCountEndsWithAnEmptyLowNibble)
{
    // Three zero samples give codes 0,0,0 plus an empty fourth nibble, which makes two code bytes.
    std::vector<uint8_t> apc = Encode({0, 0, 0}, false);
    EXPECT_EQ(apc, [] {
        std::vector<uint8_t> e = Header(3, 22050, 0, 0, 0);
        e.insert(e.end(), {0x00, 0x00});
        return e;
    }());
    uint32_t size = 0;
    // 6 PCM bytes of mono give 34, the header plus the two code bytes of the file above.
    EXPECT_EQ(Adpcm_GetEncodedSize(6, &size, 0), ADPCM_OK);
    EXPECT_EQ(size, 34u);
}

TEST_F(AdpcmTest, RoundTripsStayCloseToTheSource)
{
    for (int channels : {1, 2})
    {
        // 5001 frames, an odd count, so the mono file ends on a half-filled byte.
        std::vector<int16_t> pcm = Sine(5001, channels, 12000);
        std::vector<int16_t> back = Decode(Encode(pcm, channels == 2));
        ASSERT_EQ(back.size(), pcm.size());
        double error = 0, signal = 0;
        for (size_t i = 0; i < pcm.size(); ++i)
        {
            error += std::pow(back[i] - pcm[i], 2);
            signal += std::pow(pcm[i], 2);
        }
        // A signal-to-noise ratio in decibels, 10·log10(signal energy / error energy), which must
        // stay above 25.
        EXPECT_GT(10 * std::log10(signal / error), 25.0) << channels << " channels";
    }
}

TEST_F(AdpcmTest, StreamEncoderMatchesTheOneCallEncoder)
{
    for (int channels : {1, 2})
    {
        std::vector<int16_t> pcm = Sine(777, channels, 20000);
        std::vector<uint8_t> whole = Encode(pcm, channels == 2);
        uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
        // Room for bytes / 4 + 33, the same allowance the other buffers in these tests use. Only
        // the first whole.size() bytes are compared.
        std::vector<uint8_t> out(bytes / 4 + 33, 0);
        AdpcmEncoder e{};
        ASSERT_EQ(Adpcm_OpenEncodeStream(&e, pcm.data(), bytes, out.data(), 22050, channels == 2), ADPCM_OK);
        // One EncodeStream call takes all of the PCM, so its output must equal the one-call
        // encoder byte for byte.
        ASSERT_EQ(Adpcm_EncodeStream(&e, pcm.data()), ADPCM_OK);
        out.resize(whole.size());
        EXPECT_EQ(out, whole) << channels << " channels";
    }
    // For mono the stream encoder leaves the right predictor's field alone.
    std::vector<int16_t> pcm = {1, 2, 3, 4};
    // Four mono samples are 8 bytes, so 8 / 4 + 33 = 35 bytes, all prefilled with 0xAB.
    std::vector<uint8_t> out(8 / 4 + 33, 0xAB);
    AdpcmEncoder e{};
    ASSERT_EQ(Adpcm_OpenEncodeStream(&e, pcm.data(), 8, out.data(), 8000, 0), ADPCM_OK);
    // Opening already writes the header. Byte 24, which Header fills as the right predictor, is
    // left untouched for mono. Byte 20, the left predictor, holds the first sample, 1.
    EXPECT_EQ(out[24], 0xAB);
    EXPECT_EQ(out[20], 1);
}

TEST_F(AdpcmTest, StreamDecoderContinuesWhereItStopped)
{
    for (int channels : {1, 2})
    {
        std::vector<uint8_t> apc = Encode(Sine(8, channels, 9000), channels == 2);
        std::vector<int16_t> whole = Decode(apc);
        AdpcmStream s{};
        ASSERT_EQ(Adpcm_OpenStream(apc.data(), &s), ADPCM_OK);
        // Four extra samples of 0x5555 catch any write past the end. They are cut off before the
        // comparison.
        std::vector<int16_t> pieces(whole.size() + 4, 0x5555);
        int16_t* cursor = pieces.data();
        int32_t shortfall = -1;
        // Three of the eight frames. The cursor moves 3 * channels samples, and nothing is
        // missing.
        ASSERT_EQ(Adpcm_DecodeStream(&cursor, &s, 3, &shortfall), ADPCM_OK);
        EXPECT_EQ(shortfall, 0);
        EXPECT_EQ(cursor, pieces.data() + 3 * channels);
        // Asking for the remaining five frames must continue from where the first call stopped.
        ASSERT_EQ(Adpcm_DecodeStream(&cursor, &s, 5, &shortfall), ADPCM_OK);
        pieces.resize(whole.size());
        EXPECT_EQ(pieces, whole) << channels << " channels";
        EXPECT_EQ(s.samplesLeft, 0);
    }
}

TEST_F(AdpcmTest, StreamDecoderReportsTheShortfall)
{
    std::vector<uint8_t> apc = Encode(Sine(60, 1, 3000), false);
    AdpcmStream s{};
    ASSERT_EQ(Adpcm_OpenStream(apc.data(), &s), ADPCM_OK);
    std::vector<int16_t> out(100, 0x1234);
    int16_t* cursor = out.data();
    int32_t shortfall = 0;
    // Only 60 frames exist, so 100 asked leaves a shortfall of 40. The cursor stops after 60
    // samples and out[60] keeps its 0x1234.
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &s, 100, &shortfall), ADPCM_OK);
    EXPECT_EQ(shortfall, 40);
    EXPECT_EQ(s.samplesLeft, 0);
    EXPECT_EQ(cursor, out.data() + 60);
    EXPECT_EQ(out[60], 0x1234);
}

TEST_F(AdpcmTest, GetInfoReadsAndChecksTheHeader)
{
    uint32_t size = 0;
    int32_t rate = 0, stereo = -1;
    std::vector<uint8_t> h = Header(1000, 22050, 0, 0, 1);
    ASSERT_EQ(Adpcm_GetInfo(h.data(), &size, &rate, &stereo), ADPCM_OK);
    // The PCM size is samples × 2 bytes × channels: 1000 stereo frames give 4000, and 1000 mono
    // frames give 2000.
    EXPECT_EQ(size, 4000u);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(stereo, 1);
    h = Header(1000, 8000, 0, 0, 0);
    ASSERT_EQ(Adpcm_GetInfo(h.data(), &size, &rate, &stereo), ADPCM_OK);
    EXPECT_EQ(size, 2000u);
    EXPECT_EQ(stereo, 0);

    for (auto& c : RefusedHeaders())
        EXPECT_EQ(Adpcm_GetInfo(c.header.data(), &size, &rate, &stereo), c.expected) << c.what;
    // Each missing output pointer has its own status, so a caller can tell which argument was
    // null.
    EXPECT_EQ(Adpcm_GetInfo(nullptr, &size, &rate, &stereo), ADPCM_ERROR_ADPCM_NULL);
    EXPECT_EQ(Adpcm_GetInfo(h.data(), nullptr, &rate, &stereo), ADPCM_ERROR_PCM_SIZE_NULL);
    EXPECT_EQ(Adpcm_GetInfo(h.data(), &size, nullptr, &stereo), ADPCM_ERROR_FREQUENCY_NULL);
    EXPECT_EQ(Adpcm_GetInfo(h.data(), &size, &rate, nullptr), ADPCM_ERROR_STEREO_NULL);
}

// The stream decoder starts from the header's own fields, and refuses the headers that
// Adpcm_GetInfo refuses, leaving the record alone.
TEST_F(AdpcmTest, OpenStreamTakesTheHeaderFieldsAndRefusesWhatGetInfoRefuses)
{
    // Stereo, 5 frames, predictors 300 and -200, followed by 5 zero code bytes.
    std::vector<uint8_t> apc = Header(5, 11025, 300, -200, 1);
    apc.resize(apc.size() + 5, 0);
    AdpcmStream s{};
    ASSERT_EQ(Adpcm_OpenStream(apc.data(), &s), ADPCM_OK);
    EXPECT_EQ(s.stereo, 1);
    EXPECT_EQ(s.sampleRate, 11025);
    EXPECT_EQ(s.samples, 5);
    EXPECT_EQ(s.samplesLeft, 5);
    EXPECT_EQ(s.leftPredictor, 300);
    EXPECT_EQ(s.rightPredictor, -200);
    EXPECT_EQ(s.input, apc.data() + APC_HEADER_SIZE);
    EXPECT_EQ(s.phase, 0);

    for (auto& c : RefusedHeaders())
    {
        AdpcmStream untouched{};
        // Set to 77 so that a refusal which wrote to the record would show.
        untouched.samples = 77;
        EXPECT_EQ(Adpcm_OpenStream(c.header.data(), &untouched), c.expected) << c.what;
        EXPECT_EQ(untouched.samples, 77) << c.what;
    }
}

// Only the magic and the version refuse a header: its count is taken as it stands (the PCM size
// in 32 bits), and the stream decodes what the data and the count allow.
TEST_F(AdpcmTest, HeaderCountsAreTakenAsTheyStand)
{
    struct Case
    {
        // The count is multiplied in 32 bits. -1 × 2 gives 0xFFFFFFFE, INT32_MIN × 2 gives 0,
        // 0x40000000 × 4 gives 0, and 0x7FFFFFFF × 4 gives 0xFFFFFFFC. A negative count decodes
        // nothing. A large stereo count decodes all eight frames the 8 appended bytes hold.
        int32_t samples, flags;
        uint32_t pcmSize;
        int32_t decoded; // of 8 frames asked for
    } cases[] = {
        {-1, 0, 0xFFFFFFFEu, 0},
        {INT32_MIN, 0, 0, 0},
        {0x40000000, 1, 0, 8},
        {0x7FFFFFFF, 1, 0xFFFFFFFCu, 8},
        {3, 0, 6, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        std::vector<uint8_t> apc = Header(c.samples, 22050, 0, 0, c.flags);
        // Eight code bytes of 0x11: eight mono codes make four bytes, and eight stereo frames make
        // eight bytes.
        apc.resize(apc.size() + 8, 0x11);
        uint32_t size = 0;
        int32_t rate = 0, stereo = 0;
        ASSERT_EQ(Adpcm_GetInfo(apc.data(), &size, &rate, &stereo), ADPCM_OK);
        EXPECT_EQ(size, c.pcmSize);
        AdpcmStream s{};
        ASSERT_EQ(Adpcm_OpenStream(apc.data(), &s), ADPCM_OK);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_EQ(s.samplesLeft, c.samples);
        std::vector<int16_t> pcm(16, 0);
        int16_t* out = pcm.data();
        int32_t shortfall = -1;
        ASSERT_EQ(Adpcm_DecodeStream(&out, &s, 8, &shortfall), ADPCM_OK);
        EXPECT_EQ(out - pcm.data(), c.decoded * (c.flags ? 2 : 1));
        EXPECT_EQ(shortfall, 8 - c.decoded);
    }
}

TEST_F(AdpcmTest, DecodeRefusesCountsBeyondItsBuffers)
{
    std::vector<uint8_t> apc = Encode(Sine(100, 1, 3000), false);
    std::vector<int16_t> pcm(100, 7);
    // The header announces more codes than the file holds.
    EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size() - 1, pcm.data(), 200), ADPCM_ERROR_NOT_APC);
    // The output is too small for the samples.
    EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size(), pcm.data(), 198), ADPCM_ERROR_NOT_APC);
    // A refused decode writes no sample.
    EXPECT_EQ(pcm[0], 7);
    EXPECT_EQ(Adpcm_Decode(apc.data(), 31, pcm.data(), 200), ADPCM_ERROR_NOT_APC);
    std::vector<uint8_t> zero(64, 0);
    // The zeroed buffer is refused as PCM_SIZE_ZERO and not as NOT_APC.
    EXPECT_EQ(Adpcm_Decode(zero.data(), zero.size(), pcm.data(), 200), ADPCM_ERROR_PCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size(), nullptr, 200), ADPCM_ERROR_ADPCM_NULL);
    // The same buffers with their real sizes decode, so each refusal above came from a size or
    // pointer alone.
    EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size(), pcm.data(), 200), ADPCM_OK);
}

TEST_F(AdpcmTest, EncoderRefusalsComeInTheirOrder)
{
    int16_t pcm[4] = {};
    uint8_t out[64];
    uint32_t size = 0;
    // Each call below fixes one more argument than the one before, so each expected status shows
    // which check comes next in order.
    EXPECT_EQ(Adpcm_GetEncodedSize(0, &size, 0), ADPCM_ERROR_PCM_SIZE_ZERO);
    // 6 bytes of stereo is one and a half frames, which is refused as an odd size.
    EXPECT_EQ(Adpcm_GetEncodedSize(6, &size, 1), ADPCM_ERROR_PCM_SIZE_ODD);
    EXPECT_EQ(Adpcm_GetEncodedSize(8, nullptr, 1), ADPCM_ERROR_ADPCM_SIZE_NULL);
    EXPECT_EQ(Adpcm_Encode(nullptr, 0, nullptr, 0, 1, 0), ADPCM_ERROR_PCM_NULL);
    EXPECT_EQ(Adpcm_Encode(pcm, 0, nullptr, 0, 1, 0), ADPCM_ERROR_PCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_Encode(pcm, 8, nullptr, 0, 1, 0), ADPCM_ERROR_ADPCM_NULL);
    EXPECT_EQ(Adpcm_Encode(pcm, 8, out, 0, 1, 0), ADPCM_ERROR_ADPCM_SIZE_ZERO);
    // A 36-byte output for 8 bytes of mono is still refused with ADPCM_SIZE_ZERO.
    EXPECT_EQ(Adpcm_Encode(pcm, 8, out, 36, 1, 0), ADPCM_ERROR_ADPCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_Encode(pcm, 6, out, 34, 1, 1), ADPCM_ERROR_PCM_SIZE_ODD);
    AdpcmEncoder e{};
    EXPECT_EQ(Adpcm_OpenEncodeStream(nullptr, pcm, 8, out, 1, 0), ADPCM_ERROR_STREAM_NULL);
    EXPECT_EQ(Adpcm_OpenEncodeStream(&e, nullptr, 8, out, 1, 0), ADPCM_ERROR_PCM_NULL);
    EXPECT_EQ(Adpcm_OpenEncodeStream(&e, pcm, 0, out, 1, 0), ADPCM_ERROR_PCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_OpenEncodeStream(&e, pcm, 8, nullptr, 1, 0), ADPCM_ERROR_ADPCM_NULL);
    EXPECT_EQ(Adpcm_OpenEncodeStream(&e, pcm, 6, out, 1, 1), ADPCM_ERROR_PCM_SIZE_ODD);
    EXPECT_EQ(Adpcm_EncodeStream(nullptr, pcm), ADPCM_ERROR_STREAM_NULL);
    EXPECT_EQ(Adpcm_EncodeStream(&e, nullptr), ADPCM_ERROR_PCM_NULL);

    AdpcmStream s{};
    int16_t* cursor = pcm;
    int16_t* none = nullptr;
    std::vector<uint8_t> apc = Encode({1, 2}, false);
    EXPECT_EQ(Adpcm_OpenStream(nullptr, &s), ADPCM_ERROR_ADPCM_NULL);
    EXPECT_EQ(Adpcm_OpenStream(apc.data(), nullptr), ADPCM_ERROR_STREAM_NULL);
    // A null cursor, or a null pointer to the cursor, is reported as PCM_SIZE_ZERO. A null stream
    // is reported as ADPCM_NULL.
    EXPECT_EQ(Adpcm_DecodeStream(&none, &s, 1, nullptr), ADPCM_ERROR_PCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_DecodeStream(nullptr, &s, 1, nullptr), ADPCM_ERROR_PCM_SIZE_ZERO);
    EXPECT_EQ(Adpcm_DecodeStream(&cursor, nullptr, 1, nullptr), ADPCM_ERROR_ADPCM_NULL);
}

TEST_F(AdpcmTest, ErrorTexts)
{
    char text[ADPCM_ERROR_TEXT_SIZE] = {};
    // 17 and -1 lie outside the codes that have a text.
    EXPECT_EQ(Adpcm_GetErrorText(17, text), ADPCM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(Adpcm_GetErrorText(-1, text), ADPCM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(Adpcm_GetErrorText(3, nullptr), ADPCM_ERROR_TEXT_NULL);
    ASSERT_EQ(Adpcm_GetErrorText(6, text), ADPCM_OK);
    EXPECT_STREQ(text, "Adpcm Error : AdpcmBuf parameter must not be NULL.");
    char ten[ADPCM_ERROR_TEXT_SIZE] = {};
    ASSERT_EQ(Adpcm_GetErrorText(10, ten), ADPCM_OK);
    // Codes 6 and 10 share one text.
    EXPECT_STREQ(ten, text);
    ASSERT_EQ(Adpcm_GetErrorText(15, text), ADPCM_OK);
    EXPECT_STREQ(text, "Adpcm Error : Unknown ErrorCode parameter");
}
