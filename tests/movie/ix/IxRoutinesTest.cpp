// The inverse transform, the colour output and the block transfers: what each does, and every
// SSE2 form giving the portable form's results.
#include "movie/ix/IxBlocks.h"
#include "movie/ix/IxColour.h"
#include "movie/ix/IxTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Advances the caller's seed by one linear congruential step and returns the top 24 bits of the
// new state, so two runs from the same seed see the same values.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// One line of the transform as its formula stands, for choosing between the two orders.
void Line(int32_t* p, int stride)
{
    // Gathers p[0], p[stride], … p[7 * stride]: stride 8 walks a column of the row-major 8 x 8
    // block, stride 1 walks a row.
    int32_t x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = p[i * stride];
    // The even half comes from x0, x2, x4, x6 and the odd half from x1, x3, x5, x7. The right
    // shifts drop fractions, so a pass is not exactly linear, and rows before columns can give
    // other samples than columns before rows.
    const int32_t t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6], t12 = ((3 * (x[2] - x[6])) >> 1) - t13;
    const int32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const int32_t z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const int32_t o7 = z11 + z13, u11 = (3 * (z11 - z13)) >> 1, z5 = 30 * (z10 + z12);
    const int32_t u10 = (17 * z12 - z5) >> 4, u12 = (z5 - 40 * z10) >> 4;
    const int32_t o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
    // Outputs 0 to 3 add the odd terms to the even ones; outputs 7 down to 4 subtract them in
    // mirrored order.
    const int32_t y[8] = {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
    for (int i = 0; i < 8; ++i)
        p[i * stride] = y[i];
}

// Takes the block by value and returns the transformed copy. With columnsFirst, pass 0 runs Line
// down each column (start b + i, stride 8) and pass 1 along each row (start b + 8i, stride 1);
// otherwise the passes swap.
std::vector<int32_t> Ordered(std::vector<int32_t> b, bool columnsFirst)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 8; ++i)
        {
            if ((pass == 0) == columnsFirst)
                Line(b.data() + i, 8);
            else
                Line(b.data() + 8 * i, 1);
        }
    return b;
}

// Bit r is set when row r holds any non-zero value: position 59 is row 7, bit 0x80. ColumnMask
// below sets bit n % 8 instead, so 59 gives column 3, bit 0x08.
uint8_t RowMask(const std::vector<int32_t>& b)
{
    uint8_t m = 0;
    for (int n = 0; n < 64; ++n)
        if (b[size_t(n)])
            m |= uint8_t(1 << (n / 8));
    return m;
}
uint8_t ColumnMask(const std::vector<int32_t>& b)
{
    uint8_t m = 0;
    for (int n = 0; n < 64; ++n)
        if (b[size_t(n)])
            m |= uint8_t(1 << (n % 8));
    return m;
}

const IxVariant kVariants[] = {IxVariant::Portable, IxVariant::Sse2};
} // namespace

TEST(IxTransform, TheMasksChooseTheOrderAsSignedBytes)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int32_t>> values; // natural position, value
        bool columnsFirst;
        bool ordersDiffer;
    } cases[] = {
        // R = 0x83 and C = 0x89, both negative: R < C, the rows go first.
        {"rows 0, 1, 7; columns 0, 3, 7", {{0, 320}, {8, -517}, {56, 1013}, {59, -77}, {63, 402}}, false, true},
        {"the same transposed", {{0, 320}, {1, -517}, {7, 1013}, {31, -77}, {63, 402}}, true, true},
        // Values in column 0 of rows 0 and 7: R = 0x81 is negative, below C = 1.
        {"R = 0x81, C = 1", {{0, 500}, {56, 700}}, false, false},
        {"R = 3, C = 7", {{0, 100}, {1, 37}, {9, -55}, {10, 23}}, false, true},
        {"R = 7, C = 3", {{0, 100}, {8, 37}, {9, -55}, {17, 23}}, true, true},
        {"R = C = 3", {{0, 100}, {1, 37}, {8, -55}, {9, 23}}, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Values go in at natural row-major positions, so position 8 is row 1, column 0.
        std::vector<int32_t> block(64, 0);
        for (auto [n, v] : c.values)
            block[size_t(n)] = v;
        // Each case first confirms whether the two orders really differ for its values. Where they
        // agree, as with R = 0x81 and C = 1, the case checks only that the samples are right.
        EXPECT_EQ(Ordered(block, true) != Ordered(block, false), c.ordersDiffer);
        for (IxVariant v : kVariants)
        {
            std::vector<int32_t> out = block;
            // The transform gets only the masks and chooses the order itself. Columns go first
            // when int8_t(rows) >= int8_t(columns), as the random test below also checks. So 0x83
            // (-125) against 0x89 (-119) puts the rows first, and R = C puts the columns first.
            IxTransformFor(v)(out.data(), RowMask(block), ColumnMask(block));
            EXPECT_EQ(out, Ordered(block, c.columnsFirst)) << int(v);
        }
    }
}

TEST(IxTransform, AFirstValueAloneFillsTheBlock)
{
    for (IxVariant v : kVariants)
    {
        std::vector<int32_t> block(64, 0);
        block[0] = -1234;
        // Masks of 1 mark only row 0 and column 0. A lone x0 passes through Line unchanged to all
        // eight outputs, since every other term is zero. One pass copies it along a line; the
        // second spreads it over all 64 samples.
        IxTransformFor(v)(block.data(), 1, 1);
        EXPECT_EQ(block, std::vector<int32_t>(64, -1234));
        // The full transform of the same block gives the same samples.
        std::vector<int32_t> full(64, 0);
        full[0] = -1234;
        EXPECT_EQ(Ordered(full, true), block);
    }
}

TEST(IxTransform, Sse2GivesThePortableSamples)
{
    uint32_t seed = 5;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<int32_t> block(64, 0);
        // There are one to 64 writes. Positions may repeat, so a block can end with fewer non-zero
        // values than that.
        const int count = 1 + int(Next(seed) % 64);
        // The first value lies from -125500 to 125500 and may be zero.
        block[0] = int32_t(Next(seed) % 251001) - 125500;
        for (int i = 0; i < count; ++i)
        {
            // Up to the largest dequantised value the tokens can make (128 x 981).
            const int n = int(Next(seed) % (trial % 3 == 0 ? 16 : 64));
            // One trial in seven puts ±125568 in every chosen position; the rest use values from
            // -1000 to 1000.
            block[size_t(n)] = trial % 7 == 0 ? (Next(seed) % 2 ? 125568 : -125568) : int32_t(Next(seed) % 2001) - 1000;
        }
        // Setting bit 0 of both masks keeps row 0 and column 0 marked even when block[0] drew
        // zero.
        const uint8_t rows = uint8_t(RowMask(block) | 1), columns = uint8_t(ColumnMask(block) | 1);
        std::vector<int32_t> portable = block, sse2 = block;
        IxInverseTransform(portable.data(), rows, columns);
        IxInverseTransformSse2(sse2.data(), rows, columns);
        ASSERT_EQ(portable, sse2) << trial;
        // The order rule works on signed bytes: a mask with bit 7 set counts as negative, so 0x81
        // is below 1 and the rows go first.
        ASSERT_EQ(portable, Ordered(block, int8_t(rows) >= int8_t(columns))) << trial;
    }
}

namespace
{
// The 8 x 8 pixels are packed at a pitch of 8 x bytes per pixel, with 32 guard bytes of 0xA5 on
// each side. A write outside the block, or any write by a refused conversion, shows in the
// returned buffer.
std::vector<uint8_t> Convert(IxFormat format, IxVariant variant, const int32_t* y, const int32_t* u, const int32_t* v,
                             bool* ok = nullptr)
{
    std::vector<uint8_t> out(size_t(8 * 8 * IxBytesPerPixel(format)) + 64, 0xA5);
    const bool done = IxColourFor(format, variant)(y, u, v, out.data() + 32, size_t(8 * IxBytesPerPixel(format)));
    if (ok)
        *ok = done;
    return out;
}

// Pixel i counts row-major from the first byte after the leading guard. Its bpp bytes are copied
// into a zeroed word, so a 16-bit pixel leaves the top half 0.
uint32_t PixelOf(IxFormat format, const std::vector<uint8_t>& out, int i)
{
    const int bpp = IxBytesPerPixel(format);
    uint32_t p = 0;
    std::memcpy(&p, out.data() + 32 + i * bpp, size_t(bpp));
    return p;
}

struct Flat
{
    int32_t y, u, v;
};

// With all 64 samples equal, every pixel should be the same, so pixel 17 (row 2, column 1) stands
// for the block.
uint32_t FlatPixel(IxFormat format, IxVariant variant, Flat f)
{
    std::vector<int32_t> y(64, f.y), u(64, f.u), v(64, f.v);
    return PixelOf(format, Convert(format, variant, y.data(), u.data(), v.data()), 17);
}
} // namespace

// The samples are scaled by 16: luma 16 x 127 already reaches white. In the colour case G = 114
// and B = 188 truncate to 14 and 23 in five bits, and the 565 green is 114 >> 2 = 28.
TEST(IxColour, FlatBlocksGiveThePartsPixels)
{
    const struct
    {
        const char* name;
        Flat samples;
        uint32_t p555, p565, p32;
    } cases[] = {
        {"mid-grey", {0, 0, 0}, 16 << 10 | 16 << 5 | 16, 16u << 11 | 32 << 5 | 16, 0x808080},
        // White: the green field stops one below its top in the 16-bit formats.
        {"white", {16 * 127, 0, 0}, 31 << 10 | 30 << 5 | 31, 31u << 11 | 62 << 5 | 31, 0xFFFFFF},
        {"far above white", {16 * 4000, 0, 0}, 31 << 10 | 30 << 5 | 31, 31u << 11 | 62 << 5 | 31, 0xFFFFFF},
        {"luma beyond 16 bits", {16 * 50000, 0, 0}, 31 << 10 | 30 << 5 | 31, 31u << 11 | 62 << 5 | 31, 0xFFFFFF},
        {"black and below", {-16 * 300, 0, 0}, 0, 0, 0},
        {"luma far below 16 bits", {-16 * 50000, 16 * 511, 16 * 511}, 0, 0, 0},
        // v = -1: TV = 0, so red stays at 128 (rounding toward zero, not down).
        {"v of -1", {0, 0, -16}, 16 << 10 | 16 << 5 | 16, 16u << 11 | 32 << 5 | 16, 0x808080},
        // v = 5: R = 128 + 8, G = 128 - 4; u = 30 (Ub >> 3 = 60): G - 10, B = 188.
        {"colour", {0, 16 * 30, 16 * 5}, 17 << 10 | 14 << 5 | 23, 17u << 11 | 28 << 5 | 23, 0x8872BC},
        {"red saturates, green goes below 0", {0, 0, 16 * 511}, 31 << 10 | 16, 31u << 11 | 16, 0xFF0080},
    };
    for (const auto& c : cases)
        for (IxVariant v : kVariants)
        {
            SCOPED_TRACE(std::string(c.name) + (v == IxVariant::Sse2 ? " sse2" : " portable"));
            EXPECT_EQ(FlatPixel(IxFormat::Rgb555, v, c.samples), c.p555);
            EXPECT_EQ(FlatPixel(IxFormat::Rgb565, v, c.samples), c.p565);
            EXPECT_EQ(FlatPixel(IxFormat::Rgb32, v, c.samples), c.p32);
        }
}

TEST(IxColour, ColourDifferencesOutsideTheTablesWriteNothing)
{
    for (IxFormat format : {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32})
        for (IxVariant variant : kVariants)
            for (int32_t bad : {16 * 512, -16 * 257, -16 * 256 - 1, INT32_MAX, INT32_MIN})
                for (int plane = 0; plane < 2; ++plane)
                {
                    // One out-of-range difference, in the last sample at index 63, must still
                    // leave every byte 0xA5. So the whole block is checked before any pixel is
                    // written.
                    std::vector<int32_t> y(64, 0), u(64, 0), v(64, 0);
                    (plane ? v : u)[63] = bad;
                    bool ok = true;
                    const std::vector<uint8_t> out = Convert(format, variant, y.data(), u.data(), v.data(), &ok);
                    EXPECT_FALSE(ok) << bad;
                    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xA5));
                    // The ends of the tables are inside.
                    (plane ? v : u)[63] = bad > 0 ? 16 * 511 + 15 : -16 * 256;
                    Convert(format, variant, y.data(), u.data(), v.data(), &ok);
                    EXPECT_TRUE(ok);
                }
}

TEST(IxColour, Sse2GivesThePortablePixels)
{
    uint32_t seed = 11;
    // Every colour difference of the tables, with luma near and beyond the 16-bit range.
    for (IxFormat format : {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32})
        for (int v0 = -256 * 16; v0 < 512 * 16; v0 += 64 * 2)
            for (int u0 = -256 * 16; u0 < 512 * 16; u0 += 64)
            {
                int32_t y[64], u[64], v[64];
                for (int i = 0; i < 64; ++i)
                {
                    // Each block takes 64 consecutive u values starting at u0, and u0 steps by 64.
                    // Together the blocks cover every u from -4096 to 8191.
                    u[i] = u0 + i;
                    v[i] = v0 + (i % 2) * 64 + (63 - i);
                    const uint32_t r = Next(seed);
                    // One sample in eight multiplies the draw by 7919, wrapping across the full
                    // 32-bit range; the rest stay from -4096 to 4095.
                    y[i] = r % 8 == 0 ? int32_t(r * 7919u) : int32_t(r % 8192) - 4096;
                }
                // Whole buffers are compared, guard bytes included, so a stray write by either
                // form also fails.
                ASSERT_EQ(Convert(format, IxVariant::Portable, y, u, v), Convert(format, IxVariant::Sse2, y, u, v))
                    << int(format) << " " << v0 << " " << u0;
            }
}

namespace
{
// A picture of distinct pixels.
std::vector<uint8_t> Picture(int width, int height, int bpp, uint32_t seed)
{
    std::vector<uint8_t> p(size_t(width * height * bpp));
    for (auto& b : p)
        b = uint8_t(Next(seed));
    return p;
}

uint32_t Pixel(const std::vector<uint8_t>& picture, int width, int bpp, int x, int y)
{
    uint32_t p = 0;
    std::memcpy(&p, picture.data() + size_t((y * width + x) * bpp), size_t(bpp));
    return p;
}
} // namespace

TEST(IxBlocks, Sse2GivesThePortableBlocks)
{
    const int width = 24, height = 24;
    for (int bpp : {2, 4})
        for (int shape = 0; shape < kIxShapeCount; ++shape)
            for (int o = 0; o < kIxOrientationCount; ++o)
            {
                // The seed differs for each transfer index and pixel size, so each case gets its
                // own picture.
                const int index = IxTransferIndex(IxShape(shape), IxOrientation(o));
                std::vector<uint8_t> source = Picture(width, height, bpp, uint32_t(index + 100 * bpp));
                // Both destinations start zeroed and are compared whole, so the forms must also
                // agree on every pixel outside the block.
                std::vector<uint8_t> portable(source.size(), 0), sse2(source.size(), 0);
                const ptrdiff_t pitch = width * bpp;
                // The destination starts at column 5 of row 3 and the source at column 2 of row 7;
                // one pitch serves both.
                IxTransferTable(bpp, IxVariant::Portable)[index](portable.data() + 3 * pitch + 5 * bpp,
                                                                 source.data() + 7 * pitch + 2 * bpp, pitch);
                IxTransferTable(bpp, IxVariant::Sse2)[index](sse2.data() + 3 * pitch + 5 * bpp,
                                                             source.data() + 7 * pitch + 2 * bpp, pitch);
                ASSERT_EQ(portable, sse2) << bpp << " " << shape << " " << o;
            }
}

TEST(IxBlocks, OrientationsMirrorAndTurn)
{
    const int width = 16;
    for (IxVariant variant : kVariants)
        for (int bpp : {2, 4})
        {
            SCOPED_TRACE(std::to_string(bpp) + (variant == IxVariant::Sse2 ? " sse2" : " portable"));
            const ptrdiff_t pitch = width * bpp;
            const std::vector<uint8_t> source = Picture(width, 16, bpp, 7);
            auto transfer = [&](IxShape shape, IxOrientation o) {
                std::vector<uint8_t> out(source.size(), 0);
                // Each transfer writes from the top-left of a fresh zeroed picture and reads from
                // the top-left of the source.
                IxTransferTable(bpp, variant)[IxTransferIndex(shape, o)](out.data(), source.data(), pitch);
                return out;
            };
            auto src = [&](int x, int y) { return Pixel(source, width, bpp, x, y); };
            // A 2 x 4 block turned about the diagonal reads 4 wide and 2 high: its first row is the
            // source's first column.
            std::vector<uint8_t> out = transfer(IxShape::Block2x4, IxOrientation::Transpose);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ(Pixel(out, width, bpp, c, r), src(r, c));
            // 8 x 8 turned a quarter clockwise: source row 0 lands in the last column, top to bottom.
            out = transfer(IxShape::Block8x8, IxOrientation::QuarterClockwise);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(Pixel(out, width, bpp, 7, i), src(i, 0));
            EXPECT_EQ(Pixel(out, width, bpp, 0, 0), src(0, 7));
            // The others on a 4 x 2 block (source 4 x 2, or 2 x 4 turned).
            const struct
            {
                IxOrientation o;
                // sx and sy are indexed by the destination's [row][column]. QuarterClockwise, for
                // instance, fills destination (0, 0) from source (0, 3), the bottom-left pixel of
                // the 2-wide, 4-high source.
                int sx[2][4], sy[2][4]; // source of destination (row, column)
            } cases[] = {
                {IxOrientation::Copy, {{0, 1, 2, 3}, {0, 1, 2, 3}}, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
                {IxOrientation::MirrorLeftRight, {{3, 2, 1, 0}, {3, 2, 1, 0}}, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
                {IxOrientation::MirrorTopBottom, {{0, 1, 2, 3}, {0, 1, 2, 3}}, {{1, 1, 1, 1}, {0, 0, 0, 0}}},
                {IxOrientation::HalfTurn, {{3, 2, 1, 0}, {3, 2, 1, 0}}, {{1, 1, 1, 1}, {0, 0, 0, 0}}},
                {IxOrientation::AntiDiagonal, {{1, 1, 1, 1}, {0, 0, 0, 0}}, {{3, 2, 1, 0}, {3, 2, 1, 0}}},
                {IxOrientation::QuarterClockwise, {{0, 0, 0, 0}, {1, 1, 1, 1}}, {{3, 2, 1, 0}, {3, 2, 1, 0}}},
                {IxOrientation::QuarterCounterClockwise, {{1, 1, 1, 1}, {0, 0, 0, 0}}, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
                {IxOrientation::Transpose, {{0, 0, 0, 0}, {1, 1, 1, 1}}, {{0, 1, 2, 3}, {0, 1, 2, 3}}},
            };
            for (const auto& c : cases)
            {
                out = transfer(IxShape::Block4x2, c.o);
                for (int r = 0; r < 2; ++r)
                    for (int col = 0; col < 4; ++col)
                        EXPECT_EQ(Pixel(out, width, bpp, col, r), src(c.sx[r][col], c.sy[r][col]))
                            << int(c.o) << " " << r << " " << col;
            }
        }
}

TEST(IxBlocks, ARegionPastTheRightEdgeGoesOnInTheNextRowAndOverlapsReadOldPixels)
{
    const int width = 16;
    for (IxVariant variant : kVariants)
        for (int bpp : {2, 4})
            for (IxShape shape : {IxShape::Block8x8, IxShape::Block4x4, IxShape::Block4x8})
            {
                const ptrdiff_t pitch = width * bpp;
                std::vector<uint8_t> picture = Picture(width, 16, bpp, 3);
                const std::vector<uint8_t> before = picture;
                // Source at column 13 of row 1: its pixels run on into the next row from column 0;
                // the 8-wide destination at (6, 2) overlaps it in column 13.
                IxTransferTable(bpp, variant)[IxTransferIndex(shape, IxOrientation::Copy)](
                    picture.data() + 2 * pitch + 6 * bpp, picture.data() + pitch + 13 * bpp, pitch);
                const IxShapeSize size = IxSizeOf(shape);
                for (int r = 0; r < size.height; ++r)
                    for (int c = 0; c < size.width; ++c)
                    {
                        // This row-major index counts from column 13 of row 1 and runs on into the
                        // next row. For r = 0, c = 3 it gives 32, pixel (0, 2); for r = 1, c = 0
                        // it gives 45, pixel (13, 2).
                        const int at = (1 + r) * width + 13 + c;
                        // Expected pixels come from the picture as it was before the call. With
                        // the 8 x 8 shape, source row 1 reads (13, 2), which destination row 0
                        // writes at column 7. The result must hold that pixel's old value, not the
                        // one written there.
                        EXPECT_EQ(Pixel(picture, width, bpp, 6 + c, 2 + r), Pixel(before, width, bpp, at % width, at / width))
                            << int(variant) << " " << bpp << " " << int(shape) << " " << r << " " << c;
                    }
            }
}
