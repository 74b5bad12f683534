// The IX frame decoder: the writer's sequences decode to its model exactly in every format and
// variant; the frame layout's rules checked pixel by pixel; every bad input refused.
#include "IxTestSupport.h"
#include "movie/ix/Ix.h"
#include "platform/cpu/Simd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace ixtest;

namespace
{
const IxFormat kFormats[] = {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32};
const IxVariant kVariants[] = {IxVariant::Portable, IxVariant::Sse2};

std::string Name(IxFormat f, IxVariant v)
{
    return std::to_string(int(f)) + (v == IxVariant::Sse2 ? " sse2" : " portable");
}

std::vector<uint8_t> Noise(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (auto& b : out)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

uint32_t PixelAt(const std::vector<uint8_t>& picture, int width, int bpp, int x, int y)
{
    uint32_t p = 0;
    std::memcpy(&p, picture.data() + size_t((y * width + x) * bpp), size_t(bpp));
    return p;
}

// Decodes one frame against a reference into a target holding `fill` bytes.
struct Result
{
    bool ok;
    std::vector<uint8_t> target;
};
Result DecodeOne(CIxDecoder& d, const std::vector<uint8_t>& payload, const std::vector<uint8_t>& reference, uint8_t fill = 0xEE)
{
    Result r{false, std::vector<uint8_t>(size_t(d.Width() * d.Height() * d.BytesPerPixel()), fill)};
    r.ok = d.DecodeFrame(payload.data(), payload.size(), reference.empty() ? nullptr : reference.data(), r.target.data());
    return r;
}

const std::vector<FrameKind> kFrames = {{true, 75},  {false, 50}, {false, 100}, {false, 1},  {false, 30}, {true, 150},
                                        {false, 90}, {false, 20}, {true, 100},  {false, 99}, {false, 5}};
} // namespace

TEST(IxDecoder, SetUpRefusesSizesItCannotDecode)
{
    const struct
    {
        int height, width;
        bool ok;
    } cases[] = {{8, 8, true},     {480, 640, true},  {8, 1024, true},  {65528, 8, true}, {8, 1032, false},
                 {0, 8, false},    {8, 0, false},     {-8, 8, false},   {8, -8, false},   {12, 8, false},
                 {8, 12, false},   {7, 8, false},     {8, 2047, false}, {INT_MIN, 8, false}};
    for (const auto& c : cases)
        for (IxFormat f : kFormats)
        {
            CIxDecoder d;
            EXPECT_EQ(d.Setup(f, c.height, c.width), c.ok) << c.height << " x " << c.width;
            EXPECT_EQ(d.Ready(), c.ok);
        }
    // A refused set-up leaves no decoder behind: frames are refused until the next good one.
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb565, 8, 8));
    EXPECT_FALSE(d.Setup(IxFormat::Rgb565, 8, 2000));
    Sequence s = RandomSequence(IxFormat::Rgb565, 8, 8, {{true, 50}}, 1);
    std::vector<uint8_t> target(8 * 8 * 2);
    EXPECT_FALSE(d.DecodeFrame(s.payloads[0].data(), s.payloads[0].size(), nullptr, target.data()));
    // The flat entry points: height first.
    EXPECT_TRUE(IxSetup32(16, 1024));
    EXPECT_FALSE(IxSetup32(1024, 16 + 4));
    EXPECT_FALSE(IxSetup15(16, 1032));
    EXPECT_TRUE(IxSetup16(1032, 16));
}

TEST(IxDecoder, TheWritersSequencesDecodeToItsModelInEveryFormatAndVariant)
{
    const struct
    {
        int width, height;
        uint32_t seed;
    } sizes[] = {{64, 48, 7}, {136, 32, 8}, {16, 8, 9}, {8, 24, 10}};
    for (const auto& size : sizes)
        for (IxFormat format : kFormats)
        {
            const Sequence s = RandomSequence(format, size.width, size.height, kFrames, size.seed + uint32_t(format));
            ASSERT_EQ(s.payloads.size(), kFrames.size());
            for (IxVariant variant : kVariants)
            {
                SCOPED_TRACE(Name(format, variant) + " " + std::to_string(size.width) + " x " + std::to_string(size.height));
                CIxDecoder d;
                ASSERT_TRUE(d.Setup(format, size.height, size.width, variant));
                Player player(d);
                for (size_t k = 0; k < s.payloads.size(); ++k)
                {
                    ASSERT_TRUE(player.Decode(s.payloads[k])) << "frame " << k;
                    ASSERT_EQ(player.Picture(), s.pictures[k]) << "frame " << k;
                }
            }
        }
}

TEST(IxDecoder, TheWritersSequencesUseEveryCodeOrientationSourceAndToken)
{
    std::vector<FrameKind> frames;
    for (int i = 0; i < 12; ++i)
        frames.push_back(FrameKind{i % 4 == 0, 10 + 7 * i});
    const Sequence s = RandomSequence(IxFormat::Rgb32, 64, 64, frames, 4242);
    ASSERT_EQ(s.payloads.size(), frames.size());
    const IxWriterStats& st = s.stats;
    // Codes as (bits, length) per level.
    auto code = [](uint32_t bits, int length) { return bits + 16u * uint32_t(length); };
    const std::vector<uint32_t> predicted[IX_LEVEL_COUNT] = {
        {code(0b00, 2), code(0b010, 3), code(0b011, 3), code(0b100, 3), code(0b101, 3), code(0b110, 3), code(0b1110, 4)},
        {code(0b00, 2), code(0b01, 2), code(0b10, 2), code(0b11, 2)},
        {code(0b00, 2), code(0b01, 2), code(0b100, 3), code(0b101, 3), code(0b110, 3), code(0b111, 3)},
        {code(0b0, 1), code(0b10, 2), code(0b110, 3), code(0b111, 3)},
        {code(0b0, 1), code(0b10, 2), code(0b11, 2)},
    };
    const std::vector<uint32_t> key[IX_LEVEL_COUNT] = {
        {code(0b00, 2), code(0b01, 2), code(0b10, 2), code(0b110, 3), code(0b111, 3)},
        {code(0b0, 1), code(0b1, 1)},
        {code(0b00, 2), code(0b01, 2), code(0b10, 2), code(0b11, 2)},
        {code(0b0, 1), code(0b1, 1)},
        {code(0, 0)},
    };
    for (int level = 0; level < IX_LEVEL_COUNT; ++level)
    {
        for (uint32_t c : predicted[level])
            EXPECT_GT(st.codes[0][level][c], 0u) << "predicted level " << level << " code " << c;
        for (uint32_t c : key[level])
            EXPECT_GT(st.codes[1][level][c], 0u) << "key level " << level << " code " << c;
    }
    for (int k = 0; k < 2; ++k)
        for (int o = 0; o < 8; ++o)
            EXPECT_GT(st.orientations[k][o], 0u) << (k ? "key" : "predicted") << " orientation " << o;
    for (int source = 0; source < 2; ++source)
    {
        EXPECT_GT(st.longSources[source], 0u);
        EXPECT_GT(st.shortSources[source], 0u);
    }
    EXPECT_GT(st.keyShortHighBits, 0u);
    for (int t = 0; t < 16; ++t)
        EXPECT_GT(st.tokens[t], 0u) << "token " << t;
}

TEST(IxDecoder, AnAllUnchangedFrameReproducesTheReference)
{
    for (IxFormat format : kFormats)
    {
        CIxDecoder d;
        ASSERT_TRUE(d.Setup(format, 24, 40));
        CIxStreamWriter w;
        for (int mb = 0; mb < 15; ++mb)
            w.PutBits(0b110, 3);
        const std::vector<uint8_t> reference = Noise(size_t(40 * 24 * d.BytesPerPixel()), 3);
        const Result r = DecodeOne(d, w.Payload(60), reference);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.target, reference);
    }
}

TEST(IxDecoder, AKeyFrameNeverReadsTheReference)
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t bytes = size_t(64 * 48 * 4 + page - 1) / size_t(page) * size_t(page);
    void* unreadable = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unreadable, MAP_FAILED);
    for (IxFormat format : kFormats)
    {
        const Sequence s = RandomSequence(format, 64, 48, {{true, 80}, {true, 40}}, 77);
        CIxDecoder d;
        ASSERT_TRUE(d.Setup(format, 48, 64));
        std::vector<uint8_t> target(size_t(64 * 48 * d.BytesPerPixel()), 0);
        ASSERT_TRUE(d.DecodeFrame(s.payloads[0].data(), s.payloads[0].size(), unreadable, target.data()));
        EXPECT_EQ(target, s.pictures[0]);
        // The second key frame reads the first's picture only where its target holds it.
        std::vector<uint8_t> second(target.size(), 0);
        ASSERT_TRUE(d.DecodeFrame(s.payloads[1].data(), s.payloads[1].size(), nullptr, second.data()));
        EXPECT_EQ(second, s.pictures[1]);
    }
    munmap(unreadable, bytes);
}

TEST(IxDecoder, SpiralIndexesAlternateAcrossMacroblocks)
{
    // Three spiral macroblocks use both indexes of the first pair and the first of the second.
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 16, 24));
    CIxStreamWriter w;
    for (uint32_t index : {1u, 0u, 2u})
    {
        w.PutBits(0b00, 2);
        w.PutSpiralIndex(index); // (0, 0), (1, 0), (0, 1)
    }
    for (int mb = 0; mb < 3; ++mb)
        w.PutBits(0b110, 3);
    const std::vector<uint8_t> payload = w.Payload(50);
    // The pairs as the stream holds them: 1 | 0 << 12, then 2 | 0 << 12.
    uint32_t spiralAt;
    std::memcpy(&spiralAt, payload.data() + 12, 4);
    EXPECT_EQ(std::vector<uint8_t>(payload.begin() + spiralAt, payload.begin() + spiralAt + 6),
              (std::vector<uint8_t>{1, 0, 0, 2, 0, 0}));
    const std::vector<uint8_t> reference = Noise(24 * 16 * 4, 5);
    const Result r = DecodeOne(d, payload, reference);
    ASSERT_TRUE(r.ok);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
        {
            const int sx = x + (x >= 8 && x < 16 ? 1 : 0), sy = y + (x >= 16 ? 1 : 0);
            EXPECT_EQ(PixelAt(r.target, 24, 4, x, y), PixelAt(reference, 24, 4, sx, sy)) << x << " " << y;
        }
}

TEST(IxDecoder, ModeBitsCrossWordBoundariesInsideCodesAndOrientations)
{
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb565, 8, 17 * 8));
    const std::vector<uint8_t> reference = Noise(17 * 8 * 8 * 2, 9);
    {
        // Sixteen spiral codes fill the first word exactly; the last code comes from the second.
        CIxStreamWriter w;
        for (int mb = 0; mb < 16; ++mb)
        {
            w.PutBits(0b00, 2);
            w.PutSpiralIndex(1);
        }
        w.PutBits(0b110, 3);
        EXPECT_EQ(w.BitCount(), 35u);
        const Result r = DecodeOne(d, w.Payload(50), reference);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.target, reference);
    }
    {
        // After an unchanged block, four long vectors to their own place take 27 bits; the
        // fifth's orientation (quarter clockwise, 101) straddles the two words.
        CIxStreamWriter w;
        w.PutBits(0b110, 3);
        for (int mb = 1; mb < 6; ++mb)
        {
            w.PutBits(0b010, 3);
            w.PutBits(mb == 5 ? 5 : 0, 3);
            w.PutMotionWord(uint16_t(64 | 128 << 7)); // the block's own place
        }
        for (int mb = 6; mb < 17; ++mb)
            w.PutBits(0b110, 3);
        const Result r = DecodeOne(d, w.Payload(50), reference);
        ASSERT_TRUE(r.ok);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 17 * 8; ++x)
            {
                int sx = x, sy = y;
                if (x >= 40 && x < 48)
                    sx = 40 + y, sy = 7 - (x - 40); // destination (r, c) <- source (7 - c, r)
                ASSERT_EQ(PixelAt(r.target, 136, 2, x, y), PixelAt(reference, 136, 2, sx, sy)) << x << " " << y;
            }
    }
}

TEST(IxDecoder, LongVectorsWrapTheirColumnOnceAndMeasureFromTheMacroblock)
{
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb555, 16, 136));
    const std::vector<uint8_t> reference = Noise(136 * 16 * 2, 21);
    // Macroblock 0: hx = 255 gives column -127, wrapped to 9. Macroblock 16 (x = 128): hx = 0 gives
    // column 256, wrapped to 120. Macroblock 1: 4 x 8 halves; the right half's long vector to
    // its own place measures from the macroblock (x = 8), not from the half (x = 12).
    // Macroblock 17 (x = 0, y = 8): 8 x 4 halves; the bottom half's vector to its own place reads
    // row 8 of the reference.
    CIxStreamWriter w;
    auto longVector = [&](uint32_t hx, uint32_t vy) {
        w.PutBits(0, 3);
        w.PutMotionWord(uint16_t(vy | hx << 7));
    };
    for (int mb = 0; mb < 34; ++mb)
    {
        if (mb == 0 || mb == 16)
        {
            w.PutBits(0b010, 3);
            longVector(mb == 0 ? 255 : 0, 64);
        }
        else if (mb == 1)
        {
            w.PutBits(0b101, 3);
            w.PutBits(0b11, 2); // left: unchanged
            w.PutBits(0b01, 2);
            longVector(128, 64);
        }
        else if (mb == 17)
        {
            w.PutBits(0b100, 3);
            w.PutBits(0b11, 2); // top: unchanged
            w.PutBits(0b01, 2);
            longVector(128, 64);
        }
        else
            w.PutBits(0b110, 3);
    }
    const Result r = DecodeOne(d, w.Payload(50), reference);
    ASSERT_TRUE(r.ok);
    auto expect = [&](int x, int y, int sx, int sy) {
        EXPECT_EQ(PixelAt(r.target, 136, 2, x, y), PixelAt(reference, 136, 2, sx, sy)) << x << " " << y;
    };
    for (int y = 0; y < 8; ++y)
        for (int c = 0; c < 8; ++c)
        {
            expect(c, y, 9 + c, y);
            expect(128 + c, y, 120 + c, y);
            if (c < 4)
                expect(12 + c, y, 8 + c, y);
            expect(c, 8 + y, c, 8 + (y < 4 ? y : y - 4));
        }
}

TEST(IxDecoder, TheFrameWordsSignChoosesTheKindAndItsMagnitudeTheQuality)
{
    // One transform-coded macroblock, coded as a key frame and as a predicted one.
    IxQuantisedBlocks blocks{};
    blocks[0][0] = 40;
    blocks[0][1] = -9;
    blocks[0][2] = 5;
    blocks[1][0] = 3;
    blocks[2][3] = -2;
    IxCoefficientCode code;
    ASSERT_TRUE(IxCodeCoefficients(blocks, code));
    auto payload = [&](bool key, int32_t word) {
        CIxStreamWriter w;
        w.PutBits(key ? 0b110 : 0b011, 3);
        for (uint8_t n : code.nibbles)
            w.PutNibble(n);
        return w.Payload(word);
    };
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 8, 8));
    const std::vector<uint8_t> reference(8 * 8 * 4, 0);
    const Result hundred = DecodeOne(d, payload(false, 100), reference);
    ASSERT_TRUE(hundred.ok);
    for (auto [key, word] : {std::pair{true, -100}, std::pair{true, -150}, std::pair{false, 1000},
                             std::pair{true, INT_MIN}, std::pair{false, INT_MAX}})
    {
        const Result r = DecodeOne(d, payload(key, word), reference);
        EXPECT_TRUE(r.ok) << word;
        EXPECT_EQ(r.target, hundred.target) << word;
    }
    const Result fifty = DecodeOne(d, payload(true, -50), reference);
    ASSERT_TRUE(fifty.ok);
    EXPECT_NE(fifty.target, hundred.target);
    // A frame word of 0 is a predicted frame of quality 0, which has no scale.
    EXPECT_FALSE(DecodeOne(d, payload(false, 0), reference).ok);
}

TEST(IxDecoder, BadPayloadsFailAndTheTargetKeepsWholePixels)
{
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 16, 32));
    const std::vector<uint8_t> reference = Noise(32 * 16 * 4, 31);
    auto frame = [](std::initializer_list<std::pair<uint32_t, int>> bits, std::initializer_list<uint16_t> motion = {},
                    std::initializer_list<uint32_t> spiral = {}, std::initializer_list<int> nibbles = {}) {
        CIxStreamWriter w;
        for (auto [value, count] : bits)
            w.PutBits(value, count);
        for (uint16_t m : motion)
            w.PutMotionWord(m);
        for (uint32_t s : spiral)
            w.PutSpiralIndex(s);
        for (int n : nibbles)
            w.PutNibble(uint32_t(n));
        return w;
    };
    // Seven unchanged macroblocks after the first.
    const std::pair<uint32_t, int> rest = {0b110110110110110110110, 21};
    // A spiral source one row below the picture whose pixels, addressed row by row from a column
    // left of the picture, would still lie inside the buffer: the rows decide.
    IxDisplacementTables tables;
    tables.Build(32);
    uint32_t below = 0;
    while (tables.spiral[below].dx != -8 || tables.spiral[below].dy != 1)
        ++below;
    const struct
    {
        const char* name;
        CIxStreamWriter streams;
        int32_t frameWord;
    } cases[] = {
        {"code 1111", frame({{0b1111, 4}, rest}), 50},
        {"spiral above the picture", frame({{0b00, 2}, rest}, {}, {9}), 50},   // (-1, -1) at (0, 0)
        {"spiral before the buffer", frame({{0b00, 2}, rest}, {}, {10}), 50},  // (-1, 0): column -1 of row 0
        {"spiral below the picture", frame({{0b110110110110, 12}, {0b00, 2}, {0b110110110, 9}}, {}, {below}), 50},
        {"long vector below the picture", frame({{0b010000, 6}, rest}, {uint16_t(0 | 128 << 7)}), 50},
        {"long vector into the new picture above it", frame({{0b010000, 6}, rest}, {uint16_t(1 | 128 << 7 | 1 << 15)}), 50},
        {"short vector above the picture",
         frame({{0b1110, 4}, {0b101, 3}, {0b10, 2}, {0b10, 2}, {0b100100100, 9}, rest}, {uint16_t(4095)}), 50},
        {"mode bits run out", frame({{0b1110100100100100, 16}, {0b1110100100100100, 16}}), 50},
        {"no motion word", frame({{0b010000, 6}, rest}), 50},
        {"no spiral index", frame({{0b00, 2}, rest}), 50},
        {"no coefficients", frame({{0b011, 3}, rest}), 50},
        {"coefficients cut short", frame({{0b011, 3}, rest}, {}, {}, {0, 1, 0, 0, 1}), 50},
        {"a value past position 63", frame({{0b011, 3}, rest}, {}, {}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12, 0, 0, 12, 0, 0}), 50},
        {"a colour difference outside the tables", frame({{0b011, 3}, rest}, {}, {}, {0, 1, 0, 7, 15, 0, 0, 1, 0}), 1},
        {"quality 0", frame({{0b110, 3}, rest}), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> payload = c.streams.Payload(c.frameWord);
        const Result r = DecodeOne(d, payload, reference, 0xEE);
        EXPECT_FALSE(r.ok);
        // Whole pixels: each one is the reference's (the unchanged blocks decoded before the
        // fault) or the old contents.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const uint32_t p = PixelAt(r.target, 32, 4, x, y);
                ASSERT_TRUE(p == 0xEEEEEEEEu || p == PixelAt(reference, 32, 4, x, y)) << x << " " << y;
            }
    }
    // The header's own faults.
    std::vector<uint8_t> good = frame({{0b110, 3}, rest}).Payload(50);
    ASSERT_TRUE(DecodeOne(d, good, reference).ok);
    EXPECT_FALSE(DecodeOne(d, std::vector<uint8_t>(good.begin(), good.begin() + 23), reference).ok);
    EXPECT_FALSE(DecodeOne(d, good, {}).ok); // a predicted frame needs its reference
    std::vector<uint8_t> far = good;
    std::memset(far.data() + 4, 0xFF, 4); // the mode bits past the payload
    EXPECT_FALSE(DecodeOne(d, far, reference).ok);
}

TEST(IxDecoder, AFaultStopsTheFrameAfterTheMacroblocksBeforeIt)
{
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb565, 8, 32));
    const std::vector<uint8_t> reference = Noise(32 * 8 * 2, 41);
    CIxStreamWriter w;
    w.PutBits(0b110110, 6);
    w.PutBits(0b1111, 4);
    w.PutBits(0b110, 3);
    const Result r = DecodeOne(d, w.Payload(50), reference, 0x11);
    EXPECT_FALSE(r.ok);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(PixelAt(r.target, 32, 2, x, y), x < 16 ? PixelAt(reference, 32, 2, x, y) : 0x1111u) << x;
}

TEST(IxDecoder, OnlyTheCoefficientStreamEndsAtItsEndOffsetTheOthersRunToThePayloadsEnd)
{
    // Three macroblocks of four unchanged quarters take 16 bits each: the third needs a second
    // word of mode bits. Wherever the other offsets lie, the mode-bit reader goes on into the
    // bytes that follow its start, up to the end of the payload.
    CIxDecoder d;
    ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 8, 24));
    const std::vector<uint8_t> reference = Noise(24 * 8 * 4, 51);
    const uint32_t quarters = 0b1110100100100100;
    struct Case
    {
        const char* name;
        uint32_t offsets[5]; // mode bits, motion words, spiral indexes, coefficients, end
        std::vector<uint8_t> before; // bytes between the header and the mode bits
        bool wholeSecondWord;
        bool ok;
    } cases[] = {
        {"in the header's order", {24, 32, 32, 32, 32}, {}, true, true},
        // The motion-word stream starts inside the mode bits: its bytes are read as mode bits.
        {"into the next stream", {24, 28, 32, 32, 32}, {}, true, true},
        // The mode bits start exactly where the coefficient stream ends.
        {"after the coefficients", {28, 28, 28, 24, 28}, {9, 9, 9, 9}, true, true},
        {"after the coefficients, equal offsets", {28, 28, 28, 28, 28}, {9, 9, 9, 9}, true, true},
        // The second word is cut short by the end of the payload.
        {"past the payload", {24, 32, 32, 32, 32}, {}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload(24, 0);
        const int32_t frameWord = 50;
        std::memcpy(payload.data(), &frameWord, 4);
        std::memcpy(payload.data() + 4, c.offsets, sizeof c.offsets);
        payload.insert(payload.end(), c.before.begin(), c.before.end());
        for (uint32_t word : {quarters << 16 | quarters, quarters << 16})
            for (int i = 0; i < 4; ++i)
                payload.push_back(uint8_t(word >> (8 * i)));
        if (!c.wholeSecondWord)
            payload.resize(payload.size() - 2);
        const Result r = DecodeOne(d, payload, reference);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(r.target, reference);
        }
    }
}

TEST(IxDecoder, SetUpChoosesTheVariantThisProcessorRuns)
{
    CIxDecoder d;
    {
        CSimdFeatureScope portable(0);
        ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 8, 8));
        EXPECT_EQ(d.Variant(), IxVariant::Portable);
    }
    CSimdFeatureScope sse2(SIMD_SSE2);
    ASSERT_TRUE(d.Setup(IxFormat::Rgb32, 8, 8));
    EXPECT_EQ(d.Variant(), IxVariant::Sse2);
}
