// The movie pixel routines: the values the dither, zoom and blend rules give, and every SSE2 form
// against the portable one, chosen from the vector sets as the program chooses them.
#include "display/Blend.h"
#include "display/PixelRows.h"
#include "platform/cpu/Simd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
enum Processor
{
    MMX_ONLY,
    WITH_SSE2,
    WITH_SSSE3,
};

// Limits the vector sets to those of that class of processor and chooses the forms again; the
// whole set comes back at the end.
class ProcessorForms
{
public:
    explicit ProcessorForms(int processor)
        : m_Previous(SetSimdFeatureMask(kSimdLevels[processor == MMX_ONLY ? 0 : processor == WITH_SSE2 ? 1 : 2]))
    {
        SelectPixelRows();
        SelectBlendForms();
    }
    ~ProcessorForms()
    {
        SetSimdFeatureMask(m_Previous);
        SelectPixelRows();
        SelectBlendForms();
    }

private:
    uint32_t m_Previous;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);
struct CopyCase
{
    const char* name;
    RowCopy copy;
    int sourceBytes, destinationBytes;
};
const CopyCase kCopies[] = {
    {"BlitRows32", BlitRows32, 4, 4},           {"BlitRows16", BlitRows16, 2, 2},
    {"BlitRows32To555", BlitRows32To555, 4, 2}, {"BlitRows32To565", BlitRows32To565, 4, 2},
    {"BlitRows565To32", BlitRows565To32, 2, 4}, {"BlitRows24To32", BlitRows24To32, 3, 4},
    {"BlitRows24To555", BlitRows24To555, 3, 2}, {"BlitRows24To565", BlitRows24To565, 3, 2},
};

// The destination bytes a copy writes, with a guard band around them.
std::vector<uint8_t> RunCopy(const CopyCase& c, const std::vector<uint8_t>& source, int width, int rows, int pitch)
{
    const int absPitch = pitch < 0 ? -pitch : pitch;
    std::vector<uint8_t> destination(size_t(absPitch) * rows * c.destinationBytes + 64, 0xCD);
    c.copy(source.data(), destination.data() + 32, width, rows, pitch);
    return destination;
}
} // namespace

TEST(PixelRows, ProcessorFormsGiveThePortableResultForEveryWidthRowCountAndPitch)
{
    const char* names[] = {"portable", "sse2", "ssse3"};
    for (const CopyCase& c : kCopies)
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 33, 640})
            for (int rows : {1, 2, 3, 5})
                for (int extra : {0, 3})
                {
                    SCOPED_TRACE(::testing::Message() << c.name << " width " << width << " rows " << rows);
                    const auto source = RandomBytes(size_t(width) * rows * c.sourceBytes, uint32_t(width * 131 + rows));
                    std::vector<uint8_t> results[3];
                    for (int processor : {MMX_ONLY, WITH_SSE2, WITH_SSSE3})
                    {
                        ProcessorForms forms(processor);
                        EXPECT_STREQ(GetPixelRows().name, names[processor]);
                        results[processor] = RunCopy(c, source, width, rows, width + extra);
                    }
                    EXPECT_EQ(results[MMX_ONLY], results[WITH_SSE2]);
                    EXPECT_EQ(results[MMX_ONLY], results[WITH_SSSE3]);
                    // The guard band and the pitch's extra pixels are never written.
                    EXPECT_EQ(results[MMX_ONLY][31], 0xCD);
                    EXPECT_EQ(results[MMX_ONLY][results[MMX_ONLY].size() - 32], 0xCD);
                }
}

TEST(PixelRows, DitheredWhiteAndBlackAreExactWhateverTheDither)
{
    // Offsets never pass 7 and 3 is taken off with saturation: white stays white, black black.
    for (int rows = 1; rows <= 4; ++rows)
    {
        std::vector<uint32_t> whites(size_t(4) * rows, 0xFFFFFFFF), blacks(size_t(4) * rows, 0xFF000000);
        std::vector<uint16_t> out555(size_t(4) * rows), out565(size_t(4) * rows), zero(size_t(4) * rows, 0);
        BlitRows32To555(whites.data(), out555.data(), 4, rows, 4);
        BlitRows32To565(whites.data(), out565.data(), 4, rows, 4);
        EXPECT_EQ(out555, std::vector<uint16_t>(size_t(4) * rows, 0x7FFF));
        EXPECT_EQ(out565, std::vector<uint16_t>(size_t(4) * rows, 0xFFFF));
        BlitRows32To555(blacks.data(), out555.data(), 4, rows, 4);
        EXPECT_EQ(out555, zero);
    }
}

TEST(PixelRows, TheDitherRowCountsTheRowsLeftAndTheColumnRepeatsByTheGroup)
{
    // A mid grey (b, g, r) = (100, 100, 100) picks up the table's offsets: in a copy of 3 rows
    // the first row uses dither row 3, the last dither row 1.
    auto expected565 = [](int row, int column) {
        const DitherOffsets& o = GetDitherOffsets(row, column);
        return uint16_t(((100 + o.red - 3) >> 3) << 11 | ((100 + o.green - 3) >> 2) << 5 | (100 + o.blue - 3) >> 3);
    };
    std::vector<uint8_t> grey(size_t(5) * 3 * 3, 100);
    std::vector<uint16_t> out(15);
    BlitRows24To565(grey.data(), out.data(), 5, 3, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out[size_t(y) * 5 + x], expected565((3 - y) & 3, x & 1)) << x << "," << y;
    BlitRows24To555(grey.data(), out.data(), 5, 3, 5);
    const DitherOffsets& o = GetDitherOffsets(3, 2);
    EXPECT_EQ(out[2], uint16_t(((100 + o.red - 3) >> 3) << 10 | ((100 + o.green - 3) >> 3) << 5 | (100 + o.blue - 3) >> 3));
    // Saturation at the top: 254 + 7 stays 255 before the bias.
    EXPECT_EQ(DitherTo555(254, 254, 254, 0, 2), uint16_t((252 >> 3) << 10 | (252 >> 3) << 5 | (252 >> 3)));
}

TEST(PixelRows, WideningCopiesAndBottomUpPlacement)
{
    const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6}; // two rows of one pixel
    uint32_t out[2] = {};
    BlitRows24To32(bgr, out, 1, 2, 1);
    EXPECT_EQ(out[0], 0xFF030201u);
    EXPECT_EQ(out[1], 0xFF060504u);
    // A negative pitch puts the first source row last.
    BlitRows24To32(bgr, out, 1, 2, -1);
    EXPECT_EQ(out[0], 0xFF060504u);
    EXPECT_EQ(out[1], 0xFF030201u);

    const uint16_t p565[2] = {0xFFFF, 0x8410};
    uint32_t wide[2] = {};
    BlitRows565To32(p565, wide, 2, 1, 2);
    EXPECT_EQ(wide[0], 0x00F8FCF8u);
    EXPECT_EQ(wide[1], 0x00808080u);

    const uint32_t argb[2] = {0x00123456, 0x7F000000};
    uint32_t copy[2] = {};
    BlitRows32(argb, copy, 1, 2, -1);
    EXPECT_EQ(copy[0], 0xFF000000u);
    EXPECT_EQ(copy[1], 0xFF123456u);
}

TEST(PixelRows, PanoramaNamesAreTheRowCopies)
{
    const auto source = RandomBytes(7 * 3 * 3, 5);
    std::vector<uint32_t> a(21), b(21);
    BlitRowsTo32(source.data(), a.data(), 7, 3, 7);
    BlitRows24To32(source.data(), b.data(), 7, 3, 7);
    EXPECT_EQ(a, b);
    std::vector<uint16_t> c(21), d(21);
    BlitRowsDither16(source.data(), c.data(), 7, 3, 7);
    BlitRows24To565(source.data(), d.data(), 7, 3, 7);
    EXPECT_EQ(c, d);
    BlitRows32To565Alt(source.data(), c.data(), 7, 3, 7);
    BlitRows24To555(source.data(), d.data(), 7, 3, 7);
    EXPECT_EQ(c, d);
}

TEST(PixelZoom, FourRowsGiveFiveAndFiveGiveEight)
{
    // Rows holding 0, 4, 8, 12 in the blue channel give 0, 3, 6, 9, 12.
    std::vector<uint16_t> source(640 * 4);
    for (int y = 0; y < 4; ++y)
        std::fill(source.begin() + y * 640, source.begin() + (y + 1) * 640, uint16_t(4 * y));
    std::vector<uint16_t> out(800 * 5, 0xFFFF);
    ZoomTo800_565(source.data(), out.data(), 4, 800);
    const uint16_t rows800[5] = {0, 3, 6, 9, 12};
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(out[size_t(y) * 800 + 17], rows800[y]) << y;

    // Across a row: 0, 8, 16, 24, 32 over five source pixels give s0, (5 s0 + 3 s1) >> 3, s1, ...
    std::vector<uint32_t> row(640 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 640; ++x)
            row[size_t(y) * 640 + x] = uint32_t(8 * (x % 5));
    std::vector<uint32_t> wide(1024 * 8);
    ZoomTo1024_32(row.data(), wide.data(), 5, 1024);
    const uint32_t across[8] = {0, 3, 8, 15, 17, 24, 29, 32};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(wide[size_t(3) * 1024 + 1024 - 8 + x], across[x]) << x;

    // 5-5-5: a pure copy keeps the top bit, a blended pixel has it 0.
    std::vector<uint16_t> top(640 * 4, 0x8000 | 0x1F);
    std::vector<uint16_t> zoomed(800 * 5);
    ZoomTo800_555(top.data(), zoomed.data(), 4, 800);
    EXPECT_EQ(zoomed[0], 0x801F);
    EXPECT_EQ(zoomed[1], 0x001F);

    // A 24-bit source is the 5-6-5 zoom of its converted pixels.
    std::vector<uint8_t> bgr = RandomBytes(640 * 4 * 3, 9);
    std::vector<uint16_t> converted(640 * 4);
    for (size_t i = 0; i < converted.size(); ++i)
        converted[i] = uint16_t((bgr[3 * i + 2] >> 3) << 11 | (bgr[3 * i + 1] >> 2) << 5 | bgr[3 * i] >> 3);
    std::vector<uint16_t> viaConverted(800 * 5), via24(800 * 5);
    ZoomTo800_565(converted.data(), viaConverted.data(), 4, 800);
    ZoomTo800_24To565(bgr.data(), via24.data(), 4, 800);
    EXPECT_EQ(viaConverted, via24);
}

TEST(PixelMask, LevelsKeepBlendOrTakeAndRunsStopAtTheFrame)
{
    const uint32_t picture[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    uint32_t target[6] = {0, 0, 0xAB, 0, 0, 0xAB}; // 2 x 2 with a pitch of 3
    // (count - 1, level): one kept, one half, then a run of 200 taken that must stop at the end.
    const uint8_t mask[] = {0, 0, 0, 16, 199, 31};
    MergeMask32(mask, sizeof mask, picture, target, 2, 2, 3);
    EXPECT_EQ(target[0], 0u);
    EXPECT_EQ(target[1], 0x83838383u); // 255 x 16 / 31
    EXPECT_EQ(target[2], 0xABu);
    EXPECT_EQ(target[3], 0xFFFFFFFFu);
    EXPECT_EQ(target[4], 0xFFFFFFFFu);
    EXPECT_EQ(target[5], 0xABu);
    // A mask cut in the middle of a pair stops there.
    uint16_t small[2] = {0, 0};
    const uint16_t white[2] = {0xFFFF, 0xFFFF};
    const uint8_t cut[] = {0, 31, 5};
    MergeMask565(cut, sizeof cut, white, small, 2, 1, 2);
    EXPECT_EQ(small[0], 0xFFFF);
    EXPECT_EQ(small[1], 0);
}

TEST(PixelAlpha, TheSourceAlphaMovesEachChannel)
{
    const uint32_t source[3] = {0x00FFFFFF, 0x80FF0000, 0xFF00FF00};
    uint32_t target[3] = {0x11203040, 0x22000000, 0x33FF00FF};
    AlphaBlend32(source, target, 3, 1, 3);
    EXPECT_EQ(target[0], 0x11203040u);
    EXPECT_EQ(target[1], 0x227F0000u);
    EXPECT_EQ(target[2], 0x3300FE00u); // red and blue 255 + floor(-255 x 255 / 256) = 0, green 254
    uint16_t t565 = 0;
    const uint32_t opaqueWhite = 0xFFFFFFFF;
    AlphaBlend32To565(&opaqueWhite, &t565, 1, 1, 1);
    EXPECT_EQ(t565, uint16_t((254 >> 3) << 11 | (254 >> 2) << 5 | (254 >> 3)));
}

TEST(PixelCopy, FramesAreClippedToTheSurface)
{
    const uint16_t frame[4] = {1, 2, 3, 4}; // 2 x 2
    uint16_t surface[9] = {};
    EXPECT_TRUE(CopyFrameToSurface(frame, 2, 2, 2, surface, 3, 3, 3, 2, -1));
    const uint16_t expected[9] = {0, 0, 3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(surface, expected, sizeof surface), 0);
    EXPECT_FALSE(CopyFrameToSurface(frame, 2, 2, 2, surface, 3, 3, 3, 3, 0));
    EXPECT_FALSE(CopyFrameToSurface(frame, 2, 2, 3, surface, 3, 3, 3, 0, 0));
}

TEST(BlendImages, FaderValuesOfEachLayout)
{
    uint32_t d32 = 0x00646464;
    const uint32_t s32 = 0x00C8C8C8;
    BlendImages32(&s32, &d32, 0, 1, 1, 1);
    EXPECT_EQ(d32, 0x00646464u);
    BlendImages32(&s32, &d32, 128, 1, 1, 1);
    EXPECT_EQ(d32, 0x00969696u); // 200 over 100 at 128 gives 150
    for (int f : {0, 1, 77, 128, 255})
    {
        uint16_t green = 0x07E0;
        const uint16_t source = 0x07E0;
        BlendImages565(&source, &green, f, 1, 1, 1);
        EXPECT_EQ(green, 0x07C0) << f;
    }
    uint16_t top = 0xFFFF;
    const uint16_t source555 = 0xFFFF;
    BlendImages555(&source555, &top, 0, 1, 1, 1);
    EXPECT_EQ(top, 0x7FFF);
}

TEST(BlendImages, Sse2FormsGiveThePortableResult)
{
    using Blend = void (*)(const void*, void*, int32_t, int32_t, int32_t, int32_t);
    const struct
    {
        Blend blend;
        int bytes;
    } blends[] = {{BlendImages32, 4}, {BlendImages565, 2}, {BlendImages555, 2}};
    for (const auto& b : blends)
        for (int width : {1, 3, 4, 7, 8, 9, 17, 31})
            for (int factor : {0, 1, 100, 128, 254, 255})
            {
                const auto source = RandomBytes(size_t(width) * 3 * b.bytes, uint32_t(width + factor));
                const auto start = RandomBytes(size_t(width + 2) * 3 * b.bytes, uint32_t(width * factor + 1));
                auto portable = start, sse2 = start;
                {
                    ProcessorForms old(MMX_ONLY);
                    b.blend(source.data(), portable.data(), factor, width, 3, width + 2);
                }
                {
                    ProcessorForms modern(WITH_SSE2);
                    b.blend(source.data(), sse2.data(), factor, width, 3, width + 2);
                }
                EXPECT_EQ(portable, sse2) << width << " " << factor;
            }
}
