/*
 * Tests pixel copying between surfaces. BlitSurface converts format to format over the area both
 * surfaces share. The keyed variants write 0 for pixels matching the key, and the palette variants
 * look each index up in a palette surface. BlitColorKeyed copies clipped rectangles between
 * matching formats. DrawSurfaceToWindow hands a bitmap header and pixels to a replaceable window
 * procedure, and DarkenMaskedCells halves blocks of the destination. Pixels are written with Set
 * and read with Get, and CCountingSurface records lock and unlock calls to check that blits leave
 * surfaces unlocked in a set order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DisplayFixture.h"
#include "display/Blit.h"
#include "support/Pixels.h"

using test::DisplayTest;

namespace
{
void Set(CSurface& s, int x, int y, uint32_t v)
{
    // Writes the low BytesPerPixel bytes of v, lowest first, so 0xABCDEF in a 24-bit surface is
    // stored as EF CD AB; higher bytes of v are dropped.
    uint8_t* p = s.PixelAddress(x, y);
    for (uint32_t i = 0; i < s.BytesPerPixel(); ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A memory surface that counts its locks and unlocks.
class CCountingSurface : public CMemorySurface
{
public:
    CCountingSurface(uint32_t w, uint32_t h, const CPixelFormat& f) : CMemorySurface(w, h, f) {}
    // Lock is recorded in the surface's own list and Unlock in the shared list that unlockOrder
    // points to, so unlock order across surfaces can be compared. unlockOrder must be set before
    // the surface is unlocked.
    void Lock(uint32_t level) override
    {
        ++locks;
        order.push_back(this);
        CMemorySurface::Lock(level);
    }
    void Unlock() override
    {
        ++unlocks;
        unlockOrder->push_back(this);
        CMemorySurface::Unlock();
    }
    int locks = 0, unlocks = 0;
    std::vector<CSurface*> order;
    std::vector<CSurface*>* unlockOrder = nullptr;
};
} // namespace

TEST(ConvertPixels, RgbConversionsOfOnePixel)
{
    struct Case
    {
        uint32_t from, to;
        uint32_t in, out;
    };
    // Channels are cut to the target width and shifted up without filling the low bits. For 0xFFFF
    // R5G6B5, red 31 becomes 31 << 3 = 0xF8 and green 63 becomes 63 << 2 = 0xFC. For 0x00123456
    // into R5G6B5, 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10 pack as 0x1000 + 0x1A0 + 0xA =
    // 0x11AA.
    const Case cases[] = {
        {PF_R5G6B5, PF_X8R8G8B8, 0xFFFF, 0x00F8FCF8},
        {PF_R5G6B5, PF_A8R8G8B8, 0xFFFF, 0xFFF8FCF8},     // opaque alpha added
        {PF_A8R8G8B8, PF_A1R5G5B5, 0x80FF0000, 0xFC00},   // alpha keeps its top bit
        {PF_A8R8G8B8, PF_A1R5G5B5, 0x7FFF0000, 0x7C00},
        {PF_X8R8G8B8, PF_R5G6B5, 0x00123456, 0x11AA},
        {PF_X8R8G8B8, PF_A8R8G8B8, 0x00123456, 0xFF123456},
        {PF_A8R8G8B8, PF_X8R8G8B8, 0xAB123456, 0x00123456},
        {PF_R5G6B5, PF_R5G5B5, 0x07E0, 0x03E0},
        {PF_R5G5B5, PF_R5G6B5, 0x03E0, 0x07C0},
        {PF_R8G8B8, PF_X8R8G8B8, 0xABCDEF, 0xABCDEF},
        {PF_R8G8B8, PF_B8G8R8, 0xABCDEF, 0xEFCDAB},
        {PF_X8R8G8B8, PF_R8G8B8, 0xFF123456, 0x123456},
        {PF_R8G8B8, PF_R5G6B5, 0xFFFFFF, 0xFFFF},
        {PF_R3G3B2, PF_X8R8G8B8, 0xFF, 0xE0E0C0},
        {PF_X8R8G8B8, PF_R3G3B2, 0x00FFFFFF, 0xFF},
        {PF_R5G6B5, PF_R3G3B2, 0xFFFF, 0xFF},
        {PF_A4R4G4B4, PF_A8R8G8B8, 0x8421, 0x80402010},
        {PF_A8R8G8B8, PF_R8G8B8A8, 0x11223344, 0x22334411},
        {PF_R5G6B5, PF_R8G8B8, 0x8410, 0x808080},
    };
    for (const Case& c : cases)
    {
        CMemorySurface src(1, 1, Fmt(c.from)), dst(1, 1, Fmt(c.to));
        Set(src, 0, 0, c.in);
        BlitSurface(dst, src);
        EXPECT_EQ(Get(dst, 0, 0), c.out) << Fmt(c.from).GetDescription() << " -> " << Fmt(c.to).GetDescription();
    }
}

TEST(ConvertPixels, EverySizePairWritesExactlyTheCopyArea)
{
    const uint32_t formats[] = {PF_R3G3B2, PF_R5G6B5, PF_R8G8B8, PF_A8R8G8B8};
    for (uint32_t from : formats)
        for (uint32_t to : formats)
        {
            // The copy area is the overlap, here 3 by 4. Columns 0..2 of rows 0..3 are converted,
            // while rows 4 and 5 keep the fill cut to dst's bit count.
            CMemorySurface src(5, 4, Fmt(from)), dst(3, 6, Fmt(to));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    Set(src, x, y, PackColor(Fmt(from), 0xFF000000u | uint32_t(x * 50) << 16 | uint32_t(y * 60) << 8 | 0x80));
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 3; ++x)
                    Set(dst, x, y, 0x5A5A5A5A);
            BlitSurface(dst, src);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 3; ++x)
                {
                    uint32_t expected = y < 4 ? ConvertPixelValue(Fmt(to), Fmt(from), Get(src, x, y))
                                              : (0x5A5A5A5Au & (0xFFFFFFFFu >> (32 - Fmt(to).bitsPerPixel)));
                    // A source without alpha gives the target fully opaque alpha.
                    if (y < 4 && !Fmt(from).HasAlpha())
                        expected |= Fmt(to).alphaMask;
                    EXPECT_EQ(Get(dst, x, y), expected) << from << "->" << to << " at " << x << "," << y;
                }
        }
}

TEST(ConvertPixels, SameFormatCopiesTopLeftRowByRowOrInOneBlock)
{
    CMemorySurface big(64, 48, Fmt(PF_R5G6B5)), small(32, 20, Fmt(PF_R5G6B5));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            Set(big, x, y, uint32_t(y * 64 + x));
    // Same format with different sizes: the top-left 32 by 20 block of big lands in small.
    BlitSurface(small, big);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Get(small, x, y), uint32_t(y * 64 + x));

    // Equal sizes, bottom-up source: rows are still matched by their index.
    CMemorySurface flipped(8, 4, Fmt(PF_R8G8B8), -8), plain(8, 4, Fmt(PF_R8G8B8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            Set(flipped, x, y, uint32_t(y << 16 | x));
    // Source rows are taken by index, not by memory order, so plain shows row y of flipped at row
    // y.
    BlitSurface(plain, flipped);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Get(plain, x, y), uint32_t(y << 16 | x));

    // Same format with a key goes through the conversion: keyed pixels become 0.
    CMemorySurface a(3, 1, Fmt(PF_R5G6B5)), b(3, 1, Fmt(PF_R5G6B5));
    Set(a, 0, 0, 0x1234);
    Set(a, 1, 0, 0xF81F);
    Set(a, 2, 0, 0x0001);
    BlitSurfaceKeyed(b, a, 0xF81F);
    EXPECT_EQ(Get(b, 0, 0), 0x1234u);
    EXPECT_EQ(Get(b, 1, 0), 0u);
    EXPECT_EQ(Get(b, 2, 0), 0x0001u);
}

TEST(ConvertPixels, KeyRules)
{
    // A 24-bit source compares all three bytes with the key.
    CMemorySurface src(3, 1, Fmt(PF_R8G8B8)), dst(3, 1, Fmt(PF_A8R8G8B8));
    Set(src, 0, 0, 0x00FF00);
    Set(src, 1, 0, 0x01FF00);
    Set(src, 2, 0, 0x00FF01);
    // Only 0x00FF00 matches all three bytes; the near misses are copied with opaque alpha 0xFF
    // added.
    BlitSurfaceKeyed(dst, src, 0x00FF00);
    EXPECT_EQ(Get(dst, 0, 0), 0u);
    EXPECT_EQ(Get(dst, 1, 0), 0xFF01FF00u);
    EXPECT_EQ(Get(dst, 2, 0), 0xFF00FF01u);

    // A source with alpha ignores the key.
    CMemorySurface alpha(1, 1, Fmt(PF_A8R8G8B8)), out(1, 1, Fmt(PF_A8R8G8B8));
    Set(alpha, 0, 0, 0x80102030);
    BlitSurfaceKeyed(out, alpha, 0x80102030);
    EXPECT_EQ(Get(out, 0, 0), 0x80102030u);
}

TEST(ConvertPixels, UnsupportedPairsCopyNothing)
{
    struct Case
    {
        CPixelFormat from, to;
    };
    const Case cases[] = {
        {Fmt(PF_PALETTE8), Fmt(PF_R5G6B5)},                      // no palette given
        {Fmt(PF_L8), Fmt(PF_R5G6B5)},                            // not RGB
        {CPixelFormat(12, 0x1, 0, 0xF00, 0xF0, 0xF, 0), Fmt(PF_R5G6B5)}, // odd size
        {Fmt(PF_R5G6B5), CPixelFormat(12, 0x1, 0, 0xF00, 0xF0, 0xF, 0)},
        {Fmt(PF_D16), Fmt(PF_Z16)},                              // depth source not 32-bit
        {Fmt(PF_D32), Fmt(PF_D24)},                              // floating depth only into 16 bits
        {Fmt(PF_Z32), Fmt(PF_Z16)},                              // both integer
    };
    for (const Case& c : cases)
    {
        CMemorySurface src(2, 2, c.from), dst(2, 2, c.to);
        // Source and destination bytes are filled with different values, so any write into dst
        // would show.
        std::memset(src.GetChainStart(), 0x77, src.blockSize - 63);
        std::memset(dst.GetChainStart(), 0x33, dst.blockSize - 63);
        BlitSurface(dst, src);
        for (size_t i = 0; i < dst.blockSize - 63; ++i)
            ASSERT_EQ(dst.GetChainStart()[i], 0x33) << c.from.GetDescription() << " -> " << c.to.GetDescription();
    }
}

TEST(ConvertPixels, PaletteExpansion)
{
    // 24-bit "b8g8r8" palette into "a1r5g5b5": index 0 becomes transparent 0, others opaque.
    CMemorySurface palette(256, 1, Fmt(PF_B8G8R8));
    Set(palette, 0, 0, 0x123456);
    Set(palette, 1, 0, 0xFFFFFF);
    Set(palette, 2, 0, 0x0000FF); // red in b8g8r8
    CMemorySurface indices(4, 1, Fmt(PF_PALETTE8)), dst(4, 1, Fmt(PF_A1R5G5B5));
    const uint8_t row[4] = {0, 1, 2, 255};
    std::memcpy(indices.pixels, row, 4);
    // Index 0 gives transparent 0 although entry 0 holds 0x123456. Entry 2, red, becomes 0x7C00
    // plus the alpha bit 0x8000, giving 0xFC00. Entry 255 is zero, leaving only the alpha bit.
    BlitSurfaceWithPalette(dst, indices, palette);
    EXPECT_EQ(Get(dst, 0, 0), 0x0000u);
    EXPECT_EQ(Get(dst, 1, 0), 0xFFFFu);
    EXPECT_EQ(Get(dst, 2, 0), 0xFC00u);
    EXPECT_EQ(Get(dst, 3, 0), 0x8000u); // zero entry, opaque

    // Palette format equal to the destination, unkeyed: entries copied as they are, index 0 too.
    CMemorySurface pal16(16, 1, Fmt(PF_R5G6B5)), out16(4, 1, Fmt(PF_R5G6B5));
    for (int i = 0; i < 16; ++i)
        Set(pal16, i, 0, uint32_t(0x1000 + i));
    BlitSurfaceWithPalette(out16, indices, pal16);
    EXPECT_EQ(Get(out16, 0, 0), 0x1000u);
    EXPECT_EQ(Get(out16, 1, 0), 0x1001u);
    EXPECT_EQ(Get(out16, 2, 0), 0x1002u);
    // Index 255 lies past the 16 entries: read as a zero entry, nothing outside the palette.
    EXPECT_EQ(Get(out16, 3, 0), 0u);

    // Keyed: the key index gives 0 even with equal formats.
    BlitSurfaceWithPaletteKeyed(out16, indices, pal16, 2);
    EXPECT_EQ(Get(out16, 0, 0), 0x1000u);
    EXPECT_EQ(Get(out16, 2, 0), 0u);

    // 32-bit palette into 8-bit "r3g3b2".
    CMemorySurface pal32(3, 1, Fmt(PF_A8R8G8B8)), out8(4, 1, Fmt(PF_R3G3B2));
    Set(pal32, 1, 0, 0x80FF0000);
    BlitSurfaceWithPalette(out8, indices, pal32);
    // pal32 entry 0 is zero, and entry 1's red 0xFF becomes 7 << 5 = 0xE0 in r3g3b2, with its
    // alpha dropped.
    EXPECT_EQ(Get(out8, 0, 0), 0u);
    EXPECT_EQ(Get(out8, 1, 0), 0xE0u);

    // A palette that is not RGB, or a 16-bit index source: nothing happens.
    CMemorySurface lum(4, 1, Fmt(PF_L8)), untouched(4, 1, Fmt(PF_R5G6B5));
    Set(untouched, 1, 0, 0xABCD);
    BlitSurfaceWithPalette(untouched, indices, lum);
    EXPECT_EQ(Get(untouched, 1, 0), 0xABCDu);
    CMemorySurface wideIndices(4, 1, Fmt(PF_PALETTE16));
    BlitSurfaceWithPalette(untouched, wideIndices, pal16);
    EXPECT_EQ(Get(untouched, 1, 0), 0xABCDu);
}

TEST(ConvertPixels, PaletteVariantOfMemorySurface)
{
    // The picture carries its own 4 by 1 X8R8G8B8 palette; pixels left at index 0 come out 0.
    CMemorySurface picture(2, 2, Fmt(PF_PALETTE8), 4, 1, Fmt(PF_X8R8G8B8));
    Set(picture.palette, 3, 0, 0x00ABCDEF);
    picture.pixels[0] = 3;
    picture.pixels[3] = 3;
    CMemorySurface out(2, 2, Fmt(PF_X8R8G8B8));
    BlitSurfaceWithPalette(out, picture, picture.palette);
    EXPECT_EQ(Get(out, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(Get(out, 1, 1), 0x00ABCDEFu);
    EXPECT_EQ(Get(out, 1, 0), 0u);
}

TEST(ConvertPixels, DepthCopies)
{
    const float values[3] = {0.5f, 1.0f, 0.0f};
    CMemorySurface src(3, 1, Fmt(PF_D32));
    std::memcpy(src.pixels, values, sizeof values);

    CMemorySurface z16(3, 1, Fmt(PF_Z16));
    BlitSurface(z16, src);
    // Float depth into 16-bit integer depth is scaled by 65535 and truncated: 0.5 * 65535 =
    // 32767.5 gives 32767.
    EXPECT_EQ(Get(z16, 0, 0), 32767u);
    EXPECT_EQ(Get(z16, 1, 0), 65535u);
    EXPECT_EQ(Get(z16, 2, 0), 0u);

    CMemorySurface z32(3, 1, Fmt(PF_Z32));
    BlitSurface(z32, src);
    // Into Z32 the scale is 2^31, so 0.5 gives 2^30 = 0x40000000 and 1.0 gives 0x80000000.
    EXPECT_EQ(Get(z32, 0, 0), 0x40000000u);
    EXPECT_EQ(Get(z32, 1, 0), 0x80000000u);

    CMemorySurface d16(3, 1, Fmt(PF_D16));
    BlitSurface(d16, src);
    // D16 holds a 5-bit exponent above an 11-bit mantissa.
    EXPECT_EQ(Get(d16, 0, 0), 0xF000u); // e = 30, m = 0
    EXPECT_EQ(Get(d16, 1, 0), 0xF800u); // e = 31
    EXPECT_EQ(Get(d16, 2, 0), 0u);

    // Mantissa bits below the leading one, and fewer than 11 of them.
    const float more[2] = {0.75f, 1.0f / 2147483648.0f * 5.0f};
    std::memcpy(src.pixels, more, sizeof more);
    BlitSurface(d16, src);
    // 0.75 is 0.5 plus 0.25, so it keeps 0.5's exponent 30 and the 0.25 sets the top mantissa bit,
    // 0x400.
    EXPECT_EQ(Get(d16, 0, 0), (30u << 11) | 0x400u);
    EXPECT_EQ(Get(d16, 1, 0), (2u << 11) | 0x200u); // v = 5 = 0b101
}

TEST(BlitSurface, LocksByProtocolDestinationFirst)
{
    std::vector<CSurface*> unlocks;
    CCountingSurface dst(2, 2, Fmt(PF_R5G6B5)), src(2, 2, Fmt(PF_R5G6B5)), pal(4, 1, Fmt(PF_X8R8G8B8));
    dst.unlockOrder = src.unlockOrder = pal.unlockOrder = &unlocks;
    CCountingSurface idx(2, 2, Fmt(PF_PALETTE8));
    idx.unlockOrder = &unlocks;

    BlitSurfaceWithPalette(dst, idx, pal);
    // Unlocks run destination first, then index source, then palette, and afterwards no lock flags
    // remain beside SURFACE_OWNS_MEMORY.
    EXPECT_EQ(unlocks, (std::vector<CSurface*>{&dst, &idx, &pal}));
    EXPECT_EQ(dst.flags, SURFACE_OWNS_MEMORY);
    EXPECT_EQ(idx.flags, SURFACE_OWNS_MEMORY);

    // An already locked source is neither locked nor unlocked.
    unlocks.clear();
    src.flags |= SURFACE_LOCK_READ;
    // src is marked as read-locked by hand, so BlitSurface reads it without a Lock call and leaves
    // the flag set; only dst is unlocked.
    BlitSurface(dst, src);
    EXPECT_EQ(src.locks, 0);
    EXPECT_EQ(unlocks, (std::vector<CSurface*>{&dst}));
    EXPECT_EQ(src.flags & SURFACE_LOCK_MASK, SURFACE_LOCK_READ);
}

TEST(BlitSurface, EmptyAndReleasedSurfacesAreHarmless)
{
    CMemorySurface empty(0, 0, Fmt(PF_R5G6B5)), some(4, 4, Fmt(PF_R5G6B5));
    // The test only checks that calls with empty, released or default surfaces return.
    BlitSurface(some, empty);
    BlitSurface(empty, some);
    CBufferSurface released(4, 4, Fmt(PF_R5G6B5));
    released.Release();
    BlitSurface(released, some);
    BlitSurface(some, released);
    CMemorySurface none;
    BlitSurface(none, some);
}

TEST(BlitColorKeyed, CopiesUnkeyedPixelsInsideBothSurfaces)
{
    CMemorySurface src(4, 4, Fmt(PF_R5G6B5)), dst(6, 6, Fmt(PF_R5G6B5));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Set(src, x, y, (x + y) % 2 ? 0 : uint32_t(0x100 + y * 4 + x));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            Set(dst, x, y, 0xEEEE);

    // Destination rectangle reaching past the right and bottom edges: clipped there.
    BlitColorKeyed(dst, CScreenRect(4, 3, 9, 9), src, CScreenRect(0, 0, 3, 3), 0xFF000000);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            uint32_t expected = 0xEEEE;
            if (x >= 4 && y >= 3)
            {
                const int sx = x - 4, sy = y - 3;
                if ((sx + sy) % 2 == 0)
                    expected = uint32_t(0x100 + sy * 4 + sx);
            }
            EXPECT_EQ(Get(dst, x, y), expected) << x << "," << y;
        }
    // Both surfaces end unlocked.
    EXPECT_EQ(dst.flags & SURFACE_LOCK_MASK, 0u);
    EXPECT_EQ(src.flags & SURFACE_LOCK_MASK, 0u);
}

TEST(BlitColorKeyed, RectanglesStartingOutsideAndFormatMismatches)
{
    CMemorySurface src(4, 4, Fmt(PF_X8R8G8B8)), dst(4, 4, Fmt(PF_X8R8G8B8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Set(src, x, y, uint32_t(0x10 * y + x + 1));

    // Starts two columns left of the destination: source columns 2 and 3 land at 0 and 1.
    BlitColorKeyed(dst, CScreenRect(-2, 0, 1, 0), src, CScreenRect(0, 0, 3, 0), 0);
    // Key 0 matches no source pixel, since all are at least 1. dst column 2 lies outside the
    // clipped rectangle and stays 0.
    EXPECT_EQ(Get(dst, 0, 0), 3u);
    EXPECT_EQ(Get(dst, 1, 0), 4u);
    EXPECT_EQ(Get(dst, 2, 0), 0u);
    // Source starting above its surface.
    BlitColorKeyed(dst, CScreenRect(0, 0, 0, 3), src, CScreenRect(1, -3, 1, 0), 0);
    // Source rows -3..0 map to destination rows 0..3. Only row 0 exists, landing at row 3 with
    // value 0x10 * 0 + 1 + 1 = 2.
    EXPECT_EQ(Get(dst, 0, 2), 0u);
    EXPECT_EQ(Get(dst, 0, 3), 2u);
    // Wholly outside: nothing.
    CMemorySurface before(4, 4, Fmt(PF_X8R8G8B8));
    // before keeps a copy of dst for the comparisons below.
    BlitSurface(before, dst);
    BlitColorKeyed(dst, CScreenRect(4, 0, 8, 3), src, CScreenRect(0, 0, 3, 3), 0);
    BlitColorKeyed(dst, CScreenRect(0, -5, 3, -1), src, CScreenRect(0, 0, 3, 3), 0);
    BlitColorKeyed(dst, CScreenRect(0, 0, 3, 3), src, CScreenRect(-9, -9, -1, -1), 0);
    EXPECT_EQ(std::memcmp(before.pixels, dst.pixels, 64), 0);

    // 16-bit to 32-bit, or 8-bit surfaces: nothing copied.
    CMemorySurface s16(4, 4, Fmt(PF_R5G6B5));
    Set(s16, 0, 0, 0xFFFF);
    BlitColorKeyed(dst, CScreenRect(0, 0, 3, 3), s16, CScreenRect(0, 0, 3, 3), 0x12345678);
    EXPECT_EQ(std::memcmp(before.pixels, dst.pixels, 64), 0);
    CMemorySurface s8(4, 4, Fmt(PF_R3G3B2)), d8(4, 4, Fmt(PF_R3G3B2));
    Set(s8, 0, 0, 0xFF);
    BlitColorKeyed(d8, CScreenRect(0, 0, 3, 3), s8, CScreenRect(0, 0, 3, 3), 0);
    EXPECT_EQ(Get(d8, 0, 0), 0u);
}

TEST(DrawSurfaceToWindow, BuildsTopDownHeaderAndLocksForReading)
{
    // Statics let the lambda, which captures nothing, record what the window procedure receives.
    static BitmapInfoHeader seen;
    static const void* seenPixels;
    static int calls;
    calls = 0;
    SurfaceToWindowProc old = SetSurfaceToWindowProc([](HWND, const BitmapInfoHeader& h, const void* p, int32_t) {
        seen = h;
        seenPixels = p;
        ++calls;
    });
    CMemorySurface s(7, 5, Fmt(PF_R8G8B8));
    DrawSurfaceToWindow(nullptr, s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.size, 40u);
    EXPECT_EQ(seen.width, 7);
    // A negative height marks the header top-down. Size 40, one plane, 24 bits and no compression
    // describe s, and the procedure receives s's own pixel memory.
    EXPECT_EQ(seen.height, -5);
    EXPECT_EQ(seen.planes, 1);
    EXPECT_EQ(seen.bitCount, 24);
    EXPECT_EQ(seen.compression, 0u);
    EXPECT_EQ(seen.xPelsPerMeter, 1);
    EXPECT_EQ(seenPixels, s.pixels);
    // The read lock taken for the call is released again.
    EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY);

    CSurfaceWithHeader record;
    record.surface = &s;
    record.header.width = 3;
    // The caller's header is passed as given, width 3 included.
    DrawSurfaceToWindowWithHeader(nullptr, record);
    EXPECT_EQ(seen.width, 3);
    SetSurfaceToWindowProc(old);
    // Without a window nothing is shown and nothing breaks.
    DrawSurfaceToWindow(nullptr, s);
    // After the old procedure is restored, the counting lambda is no longer called.
    EXPECT_EQ(calls, 2);
}

TEST_F(DisplayTest, DrawSurfaceToWindowShowsThePixelsAtTheTopLeftOfTheClientArea)
{
    Open(0);
    // Uncompressed bitmaps: 32-bit pixels are 0x00RRGGBB, 24-bit ones r8g8b8, 16-bit ones 5:5:5.
    struct Case
    {
        uint32_t id;
        uint32_t a, b;
    };
    const Case cases[] = {{PF_X8R8G8B8, 0x00FF0000, 0x000000FF},
                          {PF_R8G8B8, 0x0000FF00, 0x00FFFFFF},
                          {PF_R5G5B5, 0x7C00, 0x001F}};
    const uint32_t shownA[] = {0xFF0000, 0x00FF00, 0xFF0000};
    const uint32_t shownB[] = {0x0000FF, 0xFFFFFF, 0x0000FF};
    for (size_t i = 0; i < 3; ++i)
    {
        // A bottom-up surface: row 0 is still shown on top.
        CMemorySurface s(4, 2, Fmt(cases[i].id), -4);
        for (int x = 0; x < 4; ++x)
        {
            Set(s, x, 0, cases[i].a);
            Set(s, x, 1, cases[i].b);
        }
        DrawSurfaceToWindow(Hwnd(), s);
        // Presented reads the client area as 0xRRGGBB, so R5G5B5 0x7C00 shows as 0xFF0000 and
        // 0x001F as 0x0000FF.
        EXPECT_EQ(Presented(0, 0), shownA[i]) << i;
        EXPECT_EQ(Presented(3, 0), shownA[i]) << i;
        EXPECT_EQ(Presented(0, 1), shownB[i]) << i;
        EXPECT_EQ(Presented(4, 0), 0u) << i; // outside the bitmap
        EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY);
    }

    // A caller's header with a positive height reads its rows bottom-up; a header larger than
    // the surface shows only the surface.
    CMemorySurface s(2, 2, Fmt(PF_X8R8G8B8));
    Set(s, 0, 0, 0x00112233);
    Set(s, 0, 1, 0x00445566);
    CSurfaceWithHeader record;
    record.surface = &s;
    record.header.width = 50;
    record.header.height = 40;
    record.header.bitCount = 32;
    DrawSurfaceToWindowWithHeader(Hwnd(), record);
    // With a positive height of 40, the last surface row, y = 1, is shown on top. Outside the 2 by
    // 2 surface the client area stays 0.
    EXPECT_EQ(Presented(0, 0), 0x445566u);
    EXPECT_EQ(Presented(0, 1), 0x112233u);
    EXPECT_EQ(Presented(2, 0), 0u);
    EXPECT_EQ(Presented(0, 2), 0u);
}

TEST(DarkenMaskedCells, HalvesBlocksUnderMaskedCells)
{
    // Source 4 x 2 cells of one pixel, destination twice as large.
    CMemorySurface src(4, 2, Fmt(PF_R5G6B5)), dst(8, 4, Fmt(PF_R5G6B5));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            Set(src, x, y, 0x0FFF);
    Set(src, 1, 0, 0x0000); // a dark source pixel in row 0
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            Set(dst, x, y, 0xFFFF);

    // Row 0: bits 1 and 2 (cells at columns 1 and 2, since bit 0 is the rightmost cell).
    const uint64_t rows[2] = {0x6, 0x0};
    CCellMask mask;
    mask.rows = rows;
    mask.firstRow = 0;
    mask.lastRow = 1;
    mask.cellSize = 1;
    mask.columns = 4;
    // Each cell is one source pixel and, with dst twice the size, a 2 by 2 destination block.
    // Darkening halves each channel, so 0xFFFF becomes 0x7BEF.
    DarkenMaskedCells(dst, nullptr, src, mask);

    // Source column 1 is dark, column 2 follows it: both blocks darkened (x 2..5, y 0..1).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool dark = y < 2 && x >= 2 && x <= 5;
            EXPECT_EQ(Get(dst, x, y), dark ? 0x7BEFu : 0xFFFFu) << x << "," << y;
        }
    // dst is left unlocked afterwards.
    EXPECT_EQ(dst.flags & SURFACE_LOCK_MASK, 0u);
}

TEST(DarkenMaskedCells, RunAtRightEdgeDarkensOneBlockMoreClipped)
{
    CMemorySurface src(4, 1, Fmt(PF_R5G6B5)), dst(4, 1, Fmt(PF_R5G6B5));
    for (int x = 0; x < 4; ++x)
    {
        Set(src, x, 0, 0x0FFF);
        Set(dst, x, 0, 0xFFFF);
    }
    Set(src, 2, 0, 0x1234);
    const uint64_t rows[1] = {0x3}; // cells 2 and 3 (bits 1 and 0)
    CCellMask mask;
    mask.rows = rows;
    mask.lastRow = 0;
    mask.cellSize = 1;
    mask.columns = 4;
    DarkenMaskedCells(dst, nullptr, src, mask);
    // Column 2 dark, column 3 follows a dark one; the extra block past column 3 is clipped.
    EXPECT_EQ(Get(dst, 0, 0), 0xFFFFu);
    EXPECT_EQ(Get(dst, 1, 0), 0xFFFFu);
    EXPECT_EQ(Get(dst, 2, 0), 0x7BEFu);
    EXPECT_EQ(Get(dst, 3, 0), 0x7BEFu);

    // Columns past the mask or the source, and rows past the source: nothing outside.
    const uint64_t wide[3] = {~0ull, ~0ull, ~0ull};
    mask.rows = wide;
    mask.lastRow = 2;
    mask.columns = 64;
    mask.cellSize = 3;
    // Every bit set, over 64 columns, 3 rows and 3-pixel cells, reaches past the 4 by 1 surfaces;
    // the test only checks that the call returns.
    DarkenMaskedCells(dst, nullptr, src, mask);
}
