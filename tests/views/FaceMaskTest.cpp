#include "views/FaceMask.h"

#include <gtest/gtest.h>

#include <bitset>
#include <limits>

namespace
{
constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoneLow = std::numeric_limits<int32_t>::min();

uint64_t Bits(std::initializer_list<int> bits)
{
    uint64_t word = 0;
    for (int b : bits)
        word |= uint64_t(1) << b;
    return word;
}

// Lines that carry a mark, with their words.
std::vector<std::pair<int, uint64_t>> MarkedLines(const CFaceMask& mask)
{
    std::vector<std::pair<int, uint64_t>> lines;
    for (size_t y = 0; y < mask.GetLines().size(); ++y)
        if (mask.GetLines()[y])
            lines.emplace_back(int(y), mask.GetLines()[y]);
    return lines;
}

void ExpectClean(const CFaceMask& mask)
{
    EXPECT_TRUE(MarkedLines(mask).empty());
    EXPECT_FALSE(mask.IsDirty());
    EXPECT_EQ(mask.GetFirstLine(), kNone);
    EXPECT_EQ(mask.GetLastLine(), kNoneLow);
    EXPECT_EQ(mask.GetLeftColumn(), kNone);
    EXPECT_EQ(mask.GetRightColumn(), kNoneLow);
}
} // namespace

TEST(FaceMask, BlockWidthPutsTheWholeWidthIntoSixtyFourBlocks)
{
    struct Case
    {
        uint32_t width, blockWidth;
    };
    // 1000 / 64 is 15.6: 16. 127 gave blocks of 1 pixel, so columns 64 to 126 had no bit; they
    // now have blocks of 2.
    for (Case c : {Case{1024, 16}, Case{1000, 16}, Case{768, 16}, Case{512, 8}, Case{40, 1}, Case{0, 1},
                   Case{64, 1}, Case{65, 2}, Case{127, 2}, Case{2048, 32}})
    {
        CFaceMask mask;
        mask.Resize(c.width, 4);
        EXPECT_EQ(mask.GetBlockWidth(), c.blockWidth) << c.width;
        EXPECT_EQ(mask.GetLastColumn(), int32_t(c.width) - 1);
        EXPECT_EQ(mask.GetLines().size(), 4u);
        // The last column falls in a block of the word.
        if (c.width > 0)
        {
            EXPECT_NE(mask.BlockRun(int32_t(c.width) - 1, int32_t(c.width) - 1), 0u) << c.width;
        }
    }
}

TEST(FaceMask, RectanglesSetTheirBlocksOnTheirLines)
{
    CFaceMask mask;
    mask.Resize(1024, 1024);
    ExpectClean(mask);
    mask.AddRect(CScreenRect(0, 10, 40, 12)); // left 0, top 10, right 40, bottom 12
    const auto lines = MarkedLines(mask);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lines[i].first, 10 + i);
        EXPECT_EQ(lines[i].second, Bits({63, 62, 61}));
    }
    EXPECT_TRUE(mask.IsDirty());
    EXPECT_EQ(mask.GetFirstLine(), 10);
    EXPECT_EQ(mask.GetLastLine(), 12);
    EXPECT_EQ(mask.GetLeftColumn(), 0);
    EXPECT_EQ(mask.GetRightColumn(), 40);

    // A second rectangle extends the bounds and ORs into the words.
    mask.AddRect(CScreenRect(1008, 11, 1023, 20));
    EXPECT_EQ(mask.GetLines()[11], Bits({63, 62, 61, 0}));
    EXPECT_EQ(mask.GetLines()[20], Bits({0}));
    EXPECT_EQ(mask.GetLastLine(), 20);
    EXPECT_EQ(mask.GetRightColumn(), 1023);
    // The whole width is every bit.
    EXPECT_EQ(mask.BlockRun(0, 1023), ~uint64_t(0));
}

TEST(FaceMask, RectanglesAreClippedToThePicture)
{
    struct Case
    {
        CScreenRect rect;
        bool marks;
        int top, bottom, left, right;
    };
    const Case cases[] = {
        // Right below left, bottom above top: nothing, and no negative shift.
        {CScreenRect(100, 5, 50, 9), false, 0, 0, 0, 0},
        {CScreenRect(0, 9, 40, 5), false, 0, 0, 0, 0},
        // Wholly outside.
        {CScreenRect(2000, 0, 3000, 10), false, 0, 0, 0, 0},
        {CScreenRect(0, -20, 10, -1), false, 0, 0, 0, 0},
        {CScreenRect(0, 1024, 10, 5000), false, 0, 0, 0, 0},
        // Partly outside: the part inside.
        {CScreenRect(-50, -3, 20, 2), true, 0, 2, 0, 20},
        {CScreenRect(1000, 1020, 1500, 4000), true, 1020, 1023, 1000, 1023},
    };
    for (const Case& c : cases)
    {
        CFaceMask mask;
        mask.Resize(1024, 1024);
        mask.AddRect(c.rect);
        if (!c.marks)
        {
            ExpectClean(mask);
            continue;
        }
        EXPECT_EQ(mask.GetFirstLine(), c.top);
        EXPECT_EQ(mask.GetLastLine(), c.bottom);
        EXPECT_EQ(mask.GetLeftColumn(), c.left);
        EXPECT_EQ(mask.GetRightColumn(), c.right);
        const auto lines = MarkedLines(mask);
        ASSERT_EQ(lines.size(), size_t(c.bottom - c.top + 1));
        EXPECT_EQ(lines.front().second, mask.BlockRun(c.left, c.right));
    }
    // A mask that was never resized has no lines to mark.
    CFaceMask empty;
    empty.AddRect(CScreenRect(0, 0, 10, 10));
    EXPECT_FALSE(empty.IsDirty());
}

TEST(FaceMask, ResetClearsOnlyTheMarkedLines)
{
    CFaceMask mask;
    mask.Resize(1024, 64);
    // Never marked: the reset changes nothing, not even a word set behind its back.
    mask.Reset();
    ExpectClean(mask);

    mask.AddRect(CScreenRect(16, 3, 31, 5));
    mask.Reset();
    ExpectClean(mask);

    mask.AddRect(CScreenRect(0, 40, 1023, 41));
    EXPECT_TRUE(mask.IsDirty());
    mask.Reset();
    ExpectClean(mask);
    // Resizing clears too.
    mask.AddRect(CScreenRect(0, 0, 0, 0));
    mask.Resize(512, 8);
    ExpectClean(mask);
}

TEST(FaceMask, PolygonsMarkTheBlocksTheyCover)
{
    CFaceMask mask;
    mask.Resize(1024, 1024); // blocks of 16 pixels
    // A triangle: apex at (100, 10), base from (36, 74) to (164, 74).
    const CIntPoint triangle[3] = {{100, 10}, {164, 74}, {36, 74}};
    mask.AddConvexPolygon(triangle, 3);
    EXPECT_EQ(mask.GetFirstLine(), 10);
    EXPECT_EQ(mask.GetLastLine(), 74);
    EXPECT_EQ(mask.GetLeftColumn(), 36);
    EXPECT_EQ(mask.GetRightColumn(), 164);
    EXPECT_EQ(mask.GetLines()[10], mask.BlockRun(100, 100));
    EXPECT_EQ(mask.GetLines()[42], mask.BlockRun(68, 132));
    EXPECT_EQ(mask.GetLines()[74], mask.BlockRun(36, 164));
    EXPECT_EQ(mask.GetLines()[9], 0u);
    EXPECT_EQ(mask.GetLines()[75], 0u);

    // A polygon with a flat top: both top edges of zero height span the whole top.
    CFaceMask flat;
    flat.Resize(1024, 1024);
    const CIntPoint quad[4] = {{200, 0}, {300, 0}, {300, 20}, {200, 20}};
    flat.AddPolygon(quad, 4);
    for (int y = 0; y <= 20; ++y)
        EXPECT_EQ(flat.GetLines()[y], flat.BlockRun(200, 300)) << y;

    // Wholly outside: nothing, and the bounds and dirty flag stay.
    CFaceMask outside;
    outside.Resize(1024, 1024);
    const CIntPoint away[3] = {{2000, 10}, {2100, 20}, {2050, 30}};
    outside.AddPolygon(away, 3);
    const CIntPoint above[3] = {{10, -50}, {20, -40}, {5, -30}};
    outside.AddPolygon(above, 3);
    ExpectClean(outside);

    // Partly outside: clipped to the picture.
    CFaceMask clipped;
    clipped.Resize(1024, 1024);
    const CIntPoint big[3] = {{-100, -100}, {2000, -100}, {-100, 2000}};
    clipped.AddConvexPolygon(big, 3);
    EXPECT_EQ(clipped.GetFirstLine(), 0);
    EXPECT_EQ(clipped.GetLastLine(), 1023);
    EXPECT_EQ(clipped.GetLeftColumn(), 0);
    EXPECT_EQ(clipped.GetRightColumn(), 1023);
    EXPECT_EQ(clipped.GetLines()[0], ~uint64_t(0));
}

TEST(FaceMask, AStarIsMarkedTriangleByTriangleUnlessScannedAsMonotone)
{
    // A zigzag whose vertical direction changes more than once: its second tooth is reached only
    // through the fan from point 0.
    const CIntPoint star[6] = {{0, 0}, {320, 300}, {640, 0}, {960, 300}, {640, 600}, {320, 600}};
    CFaceMask fan, scanned;
    fan.Resize(1024, 1024);
    scanned.Resize(1024, 1024);
    fan.AddPolygon(star, 6);
    scanned.AddConvexPolygon(star, 6);

    CFaceMask expected;
    expected.Resize(1024, 1024);
    for (int i = 1; i + 1 < 6; ++i)
    {
        const CIntPoint t[3] = {star[0], star[i], star[i + 1]};
        expected.AddPolygon(t, 3);
    }
    EXPECT_EQ(fan.GetLines(), expected.GetLines());
    EXPECT_NE(scanned.GetLines(), expected.GetLines());
    // Both keep inside the picture and record the outline's extent.
    for (const CFaceMask* m : {&fan, &scanned})
    {
        EXPECT_EQ(m->GetFirstLine(), 0);
        EXPECT_EQ(m->GetLastLine(), 600);
        EXPECT_EQ(m->GetRightColumn(), 960);
    }
}
