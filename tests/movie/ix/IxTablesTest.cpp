// The IX codec's fixed tables: displacements, column wrap, zigzag, dequantisation, colour.
#include "movie/ix/IxColour.h"
#include "movie/ix/IxTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>
#include <utility>

namespace
{
// Pairs the dx and dy of entry i, so EXPECT_EQ can compare a table entry with a std::pair and
// print both on failure.
std::pair<int, int> At(const IxDisplacement* table, int i) { return {table[i].dx, table[i].dy}; }
} // namespace

TEST(IxTables, SpiralRunsFromTheCentreOutwardOverEveryDisplacementOnce)
{
    IxDisplacementTables t;
    t.Build(640);
    // Each item is an index and its expected displacement. The first entries circle the centre
    // square, entry 4 (2, 1) is one ring out, and entry 4095 is the far corner (32, 32).
    const std::pair<int, std::pair<int, int>> telling[] = {
        {0, {1, 0}},   {1, {0, 0}},   {2, {0, 1}},  {3, {1, 1}},   {4, {2, 1}},   {5, {2, 0}},  {6, {2, -1}},
        {7, {1, -1}}, {8, {0, -1}}, {9, {-1, -1}}, {10, {-1, 0}}, {11, {-1, 1}}, {12, {-1, 2}}, {15, {2, 2}},
        {4095, {32, 32}},
    };
    for (const auto& [index, d] : telling)
        EXPECT_EQ(At(t.spiral, index), d) << "entry " << index;
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < kIxDisplacementCount; ++i)
    {
        const auto d = At(t.spiral, i);
        EXPECT_TRUE(d.first >= -31 && d.first <= 32 && d.second >= -31 && d.second <= 32) << i;
        seen.insert(d);
    }
    // The set drops duplicates, so a size equal to the count means no displacement repeats. With
    // the bounds checked above, that allows at most 64 by 64 offsets.
    EXPECT_EQ(seen.size(), size_t(kIxDisplacementCount));
    // Rings from the centre: no entry lies farther out (by ring) than a later one.
    auto ring = [](std::pair<int, int> d) {
        // The centre lies between 0 and 1 on each axis. (0, 0) and (1, 1) give ring 0, (2, -1)
        // gives max(1, -2, -2, 1) = 1, and (32, 32) gives 31.
        return std::max(std::max(d.first - 1, -d.first), std::max(d.second - 1, -d.second));
    };
    // ASSERT stops at the first out-of-order entry instead of reporting every later one.
    for (int i = 1; i < kIxDisplacementCount; ++i)
        ASSERT_LE(ring(At(t.spiral, i - 1)), ring(At(t.spiral, i))) << i;
}

TEST(IxTables, NearAndCausalTablesCoverTheirWindows)
{
    IxDisplacementTables t;
    t.Build(64);
    EXPECT_EQ(At(t.nearby, 0), std::make_pair(31, 31));
    EXPECT_EQ(At(t.nearby, 4095), std::make_pair(-32, -32));
    // The expected values fit a row-major walk of 64 columns from (31, 31) down to (-32, -32):
    // index 65 is row 1, column 1, so (31 - 1, 31 - 1).
    EXPECT_EQ(At(t.nearby, 65), std::make_pair(30, 30));
    EXPECT_EQ(At(t.causal, 0), std::make_pair(63, 6));
    EXPECT_EQ(At(t.causal, 4095), std::make_pair(-64, -25));
    // The causal expectations fit 128 columns by 32 rows starting at (63, 6). Index 129 is row 1,
    // column 1, giving (62, 5), and 4095 is row 31, column 127, giving (-64, -25).
    EXPECT_EQ(At(t.causal, 129), std::make_pair(62, 5));
}

TEST(IxTables, ColumnWrapBringsTheColumnIntoThePictureOnce)
{
    IxDisplacementTables t;
    t.Build(640);
    // Every expectation here matches adding 128, then adding or subtracting one width if the
    // result is below 0 or at least the width: 632 + 128 = 760, less 640 is 120.
    EXPECT_EQ(t.WrapColumn(640 - 8 - 0), 120);        // hx = 0 at x = width - 8: width + 120
    EXPECT_EQ(t.WrapColumn(0 - 255), 640 - 127);      // hx = 255 at x = 0: -127
    EXPECT_EQ(t.WrapColumn(0 - 128), 0);
    EXPECT_EQ(t.WrapColumn(511 - 128), 511);
    EXPECT_EQ(t.WrapColumn(-1024), -896 + 640);       // once only: still outside
    EXPECT_EQ(t.WrapColumn(1023), 1151 - 640);
}

TEST(IxTables, ZigzagAndAanFactors)
{
    const int start[16] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(kIxZigzag[k], start[k]);
    // A repeated zigzag entry would shrink the set below 64, so this checks the entries are
    // distinct.
    std::set<int> natural(kIxZigzag, kIxZigzag + 64);
    EXPECT_EQ(natural.size(), 64u);
    const int32_t* a = IxAanFactors();
    const int row0[8] = {16384, 22725, 21407, 19266, 16384, 12873, 8867, 4520};
    for (int c = 0; c < 8; ++c)
    {
        EXPECT_EQ(a[c], row0[c]);
        EXPECT_EQ(a[8 * c], row0[c]); // symmetric
    }
    EXPECT_EQ(*std::min_element(a, a + 64), 1247);
}

TEST(IxTables, DequantisationOfQualities)
{
    IxQuantTables q;
    ASSERT_TRUE(IxBuildQuantTables(50, q));
    EXPECT_EQ(std::vector<int>(q.luma, q.luma + 4), (std::vector<int>{32, 30, 33, 36}));
    EXPECT_EQ(std::vector<int>(q.chroma, q.chroma + 4), (std::vector<int>{34, 49, 49, 62}));
    ASSERT_TRUE(IxBuildQuantTables(75, q));
    EXPECT_EQ(std::vector<int>(q.luma, q.luma + 4), (std::vector<int>{16, 22, 22, 20}));
    // Quality 100: every step is the floor of 8; quality 1: every step is 255.
    const int32_t* a = IxAanFactors();
    // Quality 250 must give the same tables as quality 100. At step 8, entry 0 is (8 * 16384) >>
    // 13 = 16; at step 255 it is 510.
    for (auto [quality, step] : {std::pair{100, 8}, std::pair{1, 255}, std::pair{250, 8}})
    {
        ASSERT_TRUE(IxBuildQuantTables(quality, q));
        for (int k = 0; k < 64; ++k)
        {
            EXPECT_EQ(q.luma[k], (step * a[kIxZigzag[k]]) >> 13) << quality << " " << k;
            EXPECT_EQ(q.chroma[k], q.luma[k]);
        }
    }
    // The copy is taken after the quality-250 build, and a refused quality must leave every byte
    // of q as it was.
    IxQuantTables untouched = q;
    EXPECT_FALSE(IxBuildQuantTables(0, q));
    EXPECT_FALSE(IxBuildQuantTables(-5, q));
    EXPECT_EQ(std::memcmp(&untouched, &q, sizeof q), 0);
}

TEST(IxTables, ColourDifferenceLookupsRoundTowardZero)
{
    // Small negatives can map to 0, as -1 does here and -2 does for Tu, while 1 already maps to 2.
    EXPECT_EQ(IxColourTv(-1), 0);
    EXPECT_EQ(IxColourTv(1), 2);
    EXPECT_EQ(IxColourTv(5), 8);
    EXPECT_EQ(IxColourTv(-5), -7);
    EXPECT_EQ(IxColourTv(511), 818);
    EXPECT_EQ(IxColourTu(-2), 0);
    EXPECT_EQ(IxColourTu(-3), -1);
    EXPECT_EQ(IxColourTu(511), 170);
    EXPECT_EQ(IxColourTv(-256), -408);
    EXPECT_EQ(IxColourTu(-256), -85);
}
