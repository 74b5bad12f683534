/*
 * Tests the software drawing routines on memory surfaces: rectangle fills, single pixels, line
 * clipping and drawing, rectangle outlines and checkerboards, across one- to four-byte pixels and
 * 8- and 16-bit palettes. Each test builds a CMemorySurface, draws, and checks pixels with Get or
 * the set of non-zero pixels from SetPixels. Rectangles are inclusive on all four sides and are
 * cut to the surface. CCountingSurface counts Lock and Unlock calls so a test can see whether a
 * routine locked the surface itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/Draw.h"
#include "support/Pixels.h"

namespace
{
// The set pixels of a surface (non-zero values) as (x, y) pairs.
class CCountingSurface : public CMemorySurface
{
public:
    CCountingSurface(uint32_t w, uint32_t h, const CPixelFormat& f) : CMemorySurface(w, h, f) {}
    // Counts each Lock and Unlock before forwarding to CMemorySurface, so the counts show whether
    // a routine locked the surface on its own.
    void Lock(uint32_t level) override
    {
        ++locks;
        CMemorySurface::Lock(level);
    }
    void Unlock() override
    {
        ++unlocks;
        CMemorySurface::Unlock();
    }
    int locks = 0, unlocks = 0;
};
} // namespace

TEST(FillRect, EveryPixelSizeInclusiveBounds)
{
    struct Case
    {
        uint32_t id;
        uint32_t colour, value;
    };
    // Palette formats take the colour as the index itself; 0xFFFF0000 becomes 0xE0 in R3G3B2
    // because red's top three bits, 7, go to bits 7-5.
    const Case cases[] = {{PF_R3G3B2, 0xFFFF0000, 0xE0},
                          {PF_R5G6B5, 0xFF808080, 0x8410},
                          {PF_R8G8B8, 0xFF123456, 0x123456},
                          {PF_A8R8G8B8, 0x80123456, 0x80123456},
                          {PF_PALETTE8, 0x17, 0x17},
                          {PF_PALETTE16, 0x1234, 0x1234},
                          {PF_D16, 0xFFFFFFFF, 0}};
    for (const Case& c : cases)
    {
        CMemorySurface s(6, 5, Fmt(c.id));
        std::memset(s.pixels, 0xAB, size_t(6) * 5 * s.BytesPerPixel());
        FillRect(s, CScreenRect(1, 2, 3, 4), c.colour);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const bool inside = x >= 1 && x <= 3 && y >= 2 && y <= 4;
                // Keeps BytesPerPixel bytes of the pattern: for two bytes the shift is 16, giving
                // 0xABAB.
                const uint32_t untouched = 0xABABABABu >> (32 - 8 * s.BytesPerPixel());
                EXPECT_EQ(Get(s, x, y), inside ? c.value : untouched) << c.id << " at " << x << "," << y;
            }
    }
}

TEST(FillRect, UnsupportedPaletteSizesAndOutsideRectangles)
{
    CMemorySurface p4(8, 2, Fmt(PF_PALETTE4));
    FillRect(p4, CScreenRect(0, 0, 7, 1), 5);

    CMemorySurface s(4, 4, Fmt(PF_R5G6B5));
    // Partly outside: only the part on the surface is filled.
    FillRect(s, CScreenRect(-3, -2, 1, 1), 0xFFFFFFFF);
    // (-3, -2, 1, 1) is cut to the 2 x 2 corner and (3, 3, 100, 100) to the single pixel (3, 3),
    // five pixels in all.
    FillRect(s, CScreenRect(3, 3, 100, 100), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 3}}));
    // Wholly outside, inverted or huge: nothing.
    FillRect(s, CScreenRect(4, 0, 9, 3), 0xFFFFFFFF);
    FillRect(s, CScreenRect(2, 2, 1, 1), 0xFFFFFFFF);
    FillRect(s, CScreenRect(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s).size(), 5u);
    // This width does not fit in 32 bits, yet the fill cuts it to all 16 pixels.
    FillRect(s, CScreenRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s).size(), 16u);
    // Zero-sized surface.
    CMemorySurface empty(0, 0, Fmt(PF_R5G6B5));
    FillRect(empty, CScreenRect(0, 0, 0, 0), 0xFFFFFFFF);
    FillSurface(empty, 0xFFFFFFFF);
    FillSurface(empty, 0);
}

TEST(FillRect, LocksOnlyWhenUnlocked)
{
    CCountingSurface s(4, 4, Fmt(PF_R5G6B5));
    FillRect(s, CScreenRect(1, 1, 1, 1), 0xFFFFFFFF);
    EXPECT_EQ(s.locks, 1);
    EXPECT_EQ(s.unlocks, 1);
    EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY);
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{1, 1}}));

    // A lock bit set by hand makes the surface count as locked: the fills then neither lock nor
    // unlock, and the bit stays.
    s.flags |= SURFACE_LOCK_READ;
    FillRect(s, CScreenRect(0, 0, 0, 0), 0xFFFFFFFF);
    FillSurface(s, 0);
    EXPECT_EQ(s.locks, 1);
    EXPECT_EQ(s.unlocks, 1);
    EXPECT_EQ(s.flags & SURFACE_LOCK_MASK, SURFACE_LOCK_READ);
}

TEST(FillSurface, ZeroClearAndColourFillRespectPitch)
{
    CMemorySurface s(3, 2, Fmt(PF_R8G8B8));
    FillSurface(s, 0xFF010203);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Get(s, x, y), 0x010203u);
    FillSurface(s, 0);
    EXPECT_TRUE(SetPixels(s).empty());

    // A pitch wider than the width: bytes past the width stay as they were.
    std::vector<uint8_t> buffer(8 * 2 * 2, 0x55);
    CBufferSurface wide;
    wide.Initialize(3, 2, Fmt(PF_R5G6B5), buffer.data());
    // Pitch counts pixels: 8 pixels of 2 bytes put row 1 at byte 16, and byte 6 is pixel 3, past
    // the width of 3.
    wide.pitch = 8;
    FillSurface(wide, 0);
    EXPECT_EQ(Get(wide, 2, 1), 0u);
    EXPECT_EQ(buffer[6], 0x55);
    EXPECT_EQ(buffer[16 + 6], 0x55);

    // Bottom-up surface: every row filled, nothing else touched (asan).
    CMemorySurface up(5, 3, Fmt(PF_X8R8G8B8), -5);
    FillSurface(up, 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(up).size(), 15u);
    EXPECT_EQ(Get(up, 4, 2), 0x00FFFFFFu);
}

TEST(PutPixel, InsideClipOnly)
{
    CMemorySurface s(4, 4, Fmt(PF_A8R8G8B8));
    const CScreenRect clip(1, 1, 2, 2);
    for (int y = -1; y <= 4; ++y)
        for (int x = -1; x <= 4; ++x)
            PutPixelInRect(s, CIntPoint(x, y), clip, 0xFF00FF00);
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    // A clip rectangle larger than the surface is still limited by the surface.
    PutPixelInRect(s, CIntPoint(4, 0), CScreenRect(0, 0, 100, 100), 0xFFFFFFFF);
    PutPixel(s, CIntPoint(-1, 0), 0xFFFFFFFF);
    PutPixel(s, CIntPoint(3, 3), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s).size(), 5u);
    EXPECT_EQ(Get(s, 3, 3), 0xFFFFFFFFu);

    CMemorySurface s24(2, 1, Fmt(PF_R8G8B8));
    // The 24-bit pixel 1 starts at byte 3 and is stored low byte first as EF, CD, AB; the alpha
    // byte is dropped.
    PutPixel(s24, CIntPoint(1, 0), 0xFFABCDEF);
    EXPECT_EQ(s24.pixels[3], 0xEF);
    EXPECT_EQ(s24.pixels[4], 0xCD);
    EXPECT_EQ(s24.pixels[5], 0xAB);
}

TEST(ClipLine, Cases)
{
    const CScreenRect clip(0, 0, 9, 9);
    struct Case
    {
        int x0, y0, x1, y1;
        bool kept;
        int ex0, ey0, ex1, ey1;
    };
    const Case cases[] = {
        {-10, 5, 5, 5, true, 0, 5, 5, 5},       // first end left of the rectangle
        {5, 5, 20, 5, true, 5, 5, 9, 5},        // second end right of it
        {-5, -3, -1, 8, false, 0, 0, 0, 0},     // both left
        {2, -5, 2, 15, true, 2, 0, 2, 9},       // vertical through
        {-5, -5, 14, 14, true, 0, 0, 9, 9},     // diagonal through two corners
        {-1, 5, 5, -1, true, 0, 4, 4, 0},       // corner cut
        {-3, 8, 3, 14, false, 0, 0, 0, 0},      // passes below the corner
        {0, 0, 9, 9, true, 0, 0, 9, 9},         // inside
        {5, 5, 5, 5, true, 5, 5, 5, 5},         // a point
        {-20, 0, 20, 3, true, 0, 1, 9, 2},      // crossings rounded: y 2.175 and then 1.379
    };
    for (const Case& c : cases)
    {
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        const bool kept = ClipLine(clip, x0, y0, x1, y1);
        EXPECT_EQ(kept, c.kept) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // Ends are compared only when both result and expectation keep the line, since a mismatch
        // was already reported.
        if (kept && c.kept)
        {
            EXPECT_EQ(x0, c.ex0);
            EXPECT_EQ(y0, c.ey0);
            EXPECT_EQ(x1, c.ex1);
            EXPECT_EQ(y1, c.ey1);
        }
    }
    // Extreme ends do not overflow.
    int x0 = INT32_MIN, y0 = 0, x1 = INT32_MAX, y1 = 0;
    // The x span from INT32_MIN to INT32_MAX does not fit in 32 bits, yet the ends clip to 0 and
    // 9.
    EXPECT_TRUE(ClipLine(clip, x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 9);
}

TEST(DrawLine, BresenhamBothEndsAndClipping)
{
    CMemorySurface s(10, 10, Fmt(PF_R5G6B5));
    // Both ends are drawn: four pixels for a diagonal from 0 to 3.
    DrawLine(s, CIntPoint(0, 0), CIntPoint(3, 3), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

    FillSurface(s, 0);
    DrawLine(s, CIntPoint(-10, 5), CIntPoint(5, 5), 0xFFFFFFFF);
    std::set<std::pair<int, int>> row;
    for (int x = 0; x <= 5; ++x)
        row.insert({x, 5});
    EXPECT_EQ(SetPixels(s), row);

    FillSurface(s, 0);
    DrawLine(s, CIntPoint(-5, 0), CIntPoint(-1, 9), 0xFFFFFFFF);
    EXPECT_TRUE(SetPixels(s).empty());

    // A shallow line, drawn either way round, gives the same pixels.
    FillSurface(s, 0);
    // A shallow line has one pixel per x, seven for x 0 to 6, with y stepping at x 2 and x 5.
    DrawLine(s, CIntPoint(0, 0), CIntPoint(6, 2), 0xFFFFFFFF);
    const auto forward = SetPixels(s);
    EXPECT_EQ(forward, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}));
    FillSurface(s, 0);
    DrawLine(s, CIntPoint(6, 2), CIntPoint(0, 0), 0xFFFFFFFF);
    EXPECT_EQ(SetPixels(s), forward);

    // A steep line steps along y.
    FillSurface(s, 0);
    DrawLine(s, CIntPoint(2, 9), CIntPoint(0, 0), 0xFFFFFFFF);
    const auto steep = SetPixels(s);
    // A steep line has one pixel per y, ten for y 0 to 9, both ends included.
    EXPECT_EQ(steep.size(), 10u);
    EXPECT_TRUE(steep.count({0, 0}) && steep.count({2, 9}));
}

TEST(DrawLine, EveryPixelSizeAndClipRectangle)
{
    const uint32_t ids[] = {PF_R3G3B2, PF_R5G6B5, PF_R8G8B8, PF_X8R8G8B8, PF_PALETTE8, PF_PALETTE16};
    for (uint32_t id : ids)
    {
        CMemorySurface s(8, 8, Fmt(id));
        // The clip's bottom of 100 is cut to the surface, so the diagonal keeps (2, 2) to (5, 5)
        // in every format.
        DrawLineInRect(s, CIntPoint(-4, -4), CIntPoint(20, 20), CScreenRect(2, 2, 5, 100), 0xFFFFFFFF);
        EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{2, 2}, {3, 3}, {4, 4}, {5, 5}})) << id;
    }
    // Palette formats other than 8 and 16 bits draw nothing.
    CMemorySurface p4(8, 8, Fmt(PF_PALETTE4));
    DrawLine(p4, CIntPoint(0, 0), CIntPoint(7, 7), 1);
}

TEST(DrawRectFrame, OutlineClipped)
{
    CMemorySurface s(6, 6, Fmt(PF_X8R8G8B8));
    DrawRectFrame(s, CScreenRect(1, 1, 4, 3), 0xFFFFFFFF);
    std::set<std::pair<int, int>> expected;
    for (int x = 1; x <= 4; ++x)
        expected.insert({x, 1}), expected.insert({x, 3});
    expected.insert({1, 2});
    expected.insert({4, 2});
    EXPECT_EQ(SetPixels(s), expected);

    FillSurface(s, 0);
    // Only the right edge x = 3 lies in the clip; top -2, bottom 8 and left -2 fall outside, and
    // the edge is cut to y 0 to 5.
    DrawRectFrameInRect(s, CScreenRect(-2, -2, 3, 8), CScreenRect(0, 0, 5, 5), 0xFFFFFFFF);
    expected.clear();
    for (int y = 0; y <= 5; ++y)
        expected.insert({3, y});
    EXPECT_EQ(SetPixels(s), expected);
}

TEST(DrawCheckerboard, WhiteTopLeftSquares)
{
    CMemorySurface s(4, 4, Fmt(PF_R5G6B5));
    DrawCheckerboard(s, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Get(s, x, y), ((x / 2 + y / 2) % 2) ? 0u : 0xFFFFu) << x << "," << y;

    CMemorySurface s24(3, 3, Fmt(PF_R8G8B8));
    DrawCheckerboard(s24, 1);
    EXPECT_EQ(Get(s24, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Get(s24, 1, 0), 0u);
    EXPECT_EQ(Get(s24, 1, 1), 0xFFFFFFu);
    // A square size of 0 draws nothing instead of dividing by zero.
    CMemorySurface none(3, 3, Fmt(PF_R5G6B5));
    DrawCheckerboard(none, 0);
    EXPECT_TRUE(SetPixels(none).empty());
}
