// The occlusion buffer: its construction and level tables, the fills and the test in every
// processor form (each against the plain form), the rectangles and depths outside what the
// geometry stage promises, and the geometry stage skipping an object that the buffer hides.
#include "GeometryFixture.h"

#include "render3d/direct3d/OcclusionBuffer.h"
#include "support/Raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <xmmintrin.h>

using render3dtest::Cube;
using render3dtest::GeometryTest;

namespace
{
// Feature words that present every form: the test's plain, conditional-move, 3DNow! and SSE
// forms, the plain, 8-byte and 16-byte clears, and the plain, compare-and-select and packed
// reductions and pyramids. 0x25D3FBFF is the word of the project's AMD machines.
struct Form
{
    const char* name;
    uint32_t features;
};
const Form kForms[] = {
    {"fpu", 0x00000001},    {"cmov", 0x00008001}, {"mmx", 0x00808001}, {"k6-2", 0x80800001},
    {"athlon", 0x80C08001}, {"epyc", 0x25D3FBFF}, {"p3", 0x02C08001},
};
constexpr uint32_t kPlain = 0x00000001;

using EntryFn = std::function<uint16_t(uint32_t x, uint32_t y)>;

void FillLevel0(COcclusionBuffer& b, const EntryFn& value)
{
    for (uint32_t y = 0; y < b.size; ++y)
        for (uint32_t x = 0; x < b.size; ++x)
            reinterpret_cast<uint16_t*>(b.levelData[0])[(size_t(y) << b.levelShift[0]) + x] = value(x, y);
}

void BuildUnder(COcclusionBuffer& b, uint32_t features)
{
    test::ScopedCpuFeatures scope(features);
    b.BuildPyramid();
}

uint8_t TestUnder(const COcclusionBuffer& b, uint32_t features, float l, float t, float r, float bt, float depth)
{
    test::ScopedCpuFeatures scope(features);
    return b.Test(l, t, r, bt, depth);
}

std::vector<uint32_t> PyramidCells(const COcclusionBuffer& b)
{
    std::vector<uint32_t> cells;
    for (uint32_t k = 1; k <= b.LevelCount(); ++k)
        for (uint32_t y = 0; y < (b.size >> k); ++y)
            for (uint32_t x = 0; x < (b.size >> k); ++x)
                cells.push_back(b.Cell(k, x, y));
    return cells;
}

std::vector<uint16_t> Level0(const COcclusionBuffer& b)
{
    std::vector<uint16_t> entries;
    for (uint32_t y = 0; y < b.size; ++y)
        for (uint32_t x = 0; x < b.size; ++x)
            entries.push_back(b.Entry(x, y));
    return entries;
}

size_t PyramidBytes(uint32_t size)
{
    size_t bytes = 0;
    for (uint32_t n = size / 2; n; n /= 2)
        bytes += size_t(n) * n * 4;
    return bytes;
}

// Depth in 1/z whose 16-bit unit is exactly v.
float DepthOf(uint32_t v) { return float(v) / 32768.0f; }

// A depth surface of the given format filled cell by cell.
template <typename T>
std::unique_ptr<CMemorySurface> DepthSource(uint32_t w, uint32_t h, uint32_t format,
                                            const std::function<T(uint32_t, uint32_t)>& value)
{
    auto s = std::make_unique<CMemorySurface>(w, h, CPixelFormat::FromId(format));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            reinterpret_cast<T*>(s->PixelAddress(int32_t(x), int32_t(y)))[0] = value(x, y);
    return s;
}
} // namespace

TEST(OcclusionBufferTest, ConstructionLaysOutTheLevelsOfPowerOfTwoSizes)
{
    for (uint32_t size : {16u, 64u, 256u})
    {
        COcclusionBuffer b(size);
        ASSERT_EQ(b.size, size);
        EXPECT_EQ(b.maxX, float(size) - 1.0f);
        EXPECT_EQ(b.maxY, float(size) - 1.0f);
        const uint32_t levels = uint32_t(std::log2(size));
        ASSERT_EQ(b.LevelCount(), levels);
        EXPECT_EQ(b.levelPitch[0], int32_t(size));
        EXPECT_EQ(b.levelData[0], b.depthSurface.GetChainStart());
        EXPECT_EQ(b.levelData[1], b.pyramidSurface.GetChainStart());
        for (uint32_t k = 1; k <= levels; ++k)
        {
            EXPECT_EQ(b.levelPitch[k], int32_t(size >> k)) << size << " level " << k;
            EXPECT_EQ(1 << b.levelShift[k], b.levelPitch[k]);
            if (k >= 2)
            {
                EXPECT_EQ(b.levelData[k] - b.levelData[k - 1],
                          ptrdiff_t(b.levelPitch[k - 1]) * b.levelPitch[k - 1] * 4);
            }
        }
        // The single cell of the last level ends the pyramid surface's block.
        EXPECT_EQ(b.levelData[levels] + 4, b.pyramidSurface.GetChainStart() + PyramidBytes(size));
        EXPECT_FALSE(b.depthSurface.IsLocked());
        EXPECT_FALSE(b.pyramidSurface.IsLocked());
        EXPECT_TRUE(b.depthSurface.format.IsEqual(CPixelFormat::FromId(PF_Z16)));
        EXPECT_TRUE(b.pyramidSurface.format.IsEqual(CPixelFormat::FromId(PF_A8R8G8B8)));
    }
}

TEST(OcclusionBufferTest, SizesTheLevelTablesCannotHoldAreRefusedAndHideNothing)
{
    // Not a power of two, too small for the packed forms, too large for the 16 level slots.
    for (uint32_t size : {0u, 1u, 8u, 15u, 24u, 100u, 65536u, 0x80000000u, 0xFFFFFFFFu})
    {
        COcclusionBuffer b(size);
        EXPECT_EQ(b.size, 0u) << size;
        EXPECT_EQ(b.levelData[0], nullptr);
        for (const Form& f : kForms)
        {
            test::ScopedCpuFeatures scope(f.features);
            b.SetScreenSize(640, 480);
            b.Clear();
            b.BuildPyramid();
            EXPECT_EQ(b.Test(0, 0, 639, 479, 0.0f), 1) << size << " " << f.name;
        }
    }
}

TEST(OcclusionBufferTest, AClearedBufferHidesNothingInAnyForm)
{
    COcclusionBuffer b(64);
    b.SetScreenSize(640, 480);
    for (const Form& f : kForms)
    {
        FillLevel0(b, [](uint32_t, uint32_t) { return uint16_t(0x7FFF); });
        {
            test::ScopedCpuFeatures scope(f.features);
            b.Clear();
            b.BuildPyramid();
        }
        EXPECT_EQ(Level0(b), std::vector<uint16_t>(64 * 64, 0)) << f.name;
        for (float depth : {0.0f, 1e-6f, 0.5f})
            for (const Form& t : kForms)
            {
                EXPECT_EQ(TestUnder(b, t.features, 0, 0, 639, 479, depth), 1) << f.name << " " << t.name;
                EXPECT_EQ(TestUnder(b, t.features, 100, 100, 101, 101, depth), 1) << f.name << " " << t.name;
            }
    }
}

TEST(OcclusionBufferTest, AUniformLevelAnswersAtItsFirstCell)
{
    COcclusionBuffer b(32);
    b.SetScreenSize(32, 32);
    const uint16_t v = 0x1234;
    FillLevel0(b, [&](uint32_t, uint32_t) { return v; });
    BuildUnder(b, kPlain);
    for (const Form& f : kForms)
    {
        // Equal counts as visible; one unit nearer than the level is needed.
        EXPECT_EQ(TestUnder(b, f.features, 3, 3, 20, 9, DepthOf(v)), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 3, 3, 20, 9, DepthOf(v + 1)), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 3, 3, 20, 9, DepthOf(v - 1)), 0) << f.name;
        // One entry compares with the depth directly.
        EXPECT_EQ(TestUnder(b, f.features, 7.5f, 7.5f, 7.9f, 7.9f, DepthOf(v)), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 7.5f, 7.5f, 7.9f, 7.9f, DepthOf(v - 1)), 0) << f.name;
    }
}

TEST(OcclusionBufferTest, AnOpenCellDescendsToTheEntriesUnderTheRectangle)
{
    // Everything near (0x4000) except one far entry: a rectangle over the far entry sees through
    // it after descending to level 0; one whose level-1 cells miss it is hidden, although its top
    // cell covers the far entry too.
    COcclusionBuffer b(64);
    b.SetScreenSize(64, 64);
    FillLevel0(b, [](uint32_t x, uint32_t y) { return uint16_t(x == 21 && y == 9 ? 0x0100 : 0x4000); });
    BuildUnder(b, kPlain);
    EXPECT_EQ(b.Cell(6, 0, 0), (uint32_t(uint16_t(~0x0100)) << 16) | 0x4000);
    for (const Form& f : kForms)
    {
        EXPECT_EQ(TestUnder(b, f.features, 17, 8, 21, 12, DepthOf(0x200)), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 21, 9, 30, 9, DepthOf(0x200)), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 17, 8, 19.9f, 12, DepthOf(0x200)), 0) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 22, 0, 40, 30, DepthOf(0x200)), 0) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 0, 10, 63, 63, DepthOf(0x200)), 0) << f.name;
        // Nearer than the far entry but behind the rest: only the far entry's cell is open.
        EXPECT_EQ(TestUnder(b, f.features, 0, 0, 63, 63, DepthOf(0x0FF)), 0) << f.name;
    }
}

TEST(OcclusionBufferTest, ScreenCoordinatesScaleAndClampToTheBuffer)
{
    // 640 x 480 onto 64 entries: a pixel column of 10 per entry, 7.5 pixel rows per entry.
    COcclusionBuffer b(64);
    b.SetScreenSize(640, 480);
    EXPECT_EQ(b.scaleX, 64.0f / 640.0f);
    EXPECT_EQ(b.scaleY, 64.0f / 480.0f);
    // Only the corner entries are far.
    FillLevel0(b, [](uint32_t x, uint32_t y) {
        return uint16_t(((x == 0 || x == 63) && (y == 0 || y == 63)) ? 0x0010 : 0x6000);
    });
    BuildUnder(b, kPlain);
    struct Case
    {
        float l, t, r, bt;
        uint8_t visible;
    } cases[] = {
        {-500, -500, 5, 5, 1},        // left of and above the screen: clamped to entry (0, 0)
        {-500, -500, -100, -100, 1},  // wholly above and left: entry (0, 0)
        {635, 475, 5000, 5000, 1},    // beyond the right and bottom edges: entry (63, 63)
        {5000, 5000, 9000, 9000, 1},  // wholly beyond them: entry (63, 63)
        {5000, 100, 9000, 200, 0},    // beyond the right edge in the middle rows
        {20, 20, 619, 459, 0},        // inside, the level-1 cells off the corners
        {-1e30f, 100, 1e30f, 200, 0}, // the whole width of the middle rows
        {-INFINITY, -INFINITY, INFINITY, INFINITY, 1},
    };
    for (const Form& f : kForms)
        for (const Case& c : cases)
            EXPECT_EQ(TestUnder(b, f.features, c.l, c.t, c.r, c.bt, DepthOf(0x20)), c.visible)
                << f.name << " " << c.l << "," << c.t << " " << c.r << "," << c.bt;
}

TEST(OcclusionBufferTest, EmptyOrUnknownRectanglesAndDepthsAnswerPossiblyVisible)
{
    COcclusionBuffer b(64);
    b.SetScreenSize(640, 480);
    FillLevel0(b, [](uint32_t, uint32_t) { return uint16_t(0x7000); });
    BuildUnder(b, kPlain);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float l, t, r, bt, depth;
        uint8_t visible;
    } cases[] = {
        {300, 200, 100, 400, 0.01f, 1}, // left past right
        {100, 400, 300, 200, 0.01f, 1}, // top below bottom
        {nan, 0, 100, 100, 0.01f, 1},
        {0, nan, 100, 100, 0.01f, 1},
        {0, 0, nan, 100, 0.01f, 1},
        {0, 0, 100, nan, 0.01f, 1},
        {0, 0, 100, 100, nan, 1},
        // A depth past the 16-bit unit is as near as it gets, not wrapped round to far.
        {0, 0, 100, 100, 2.0f, 1},
        {0, 0, 100, 100, 1e30f, 1},
        {0, 0, 100, 100, INFINITY, 1},
        // A depth behind the eye is as far as it gets.
        {0, 0, 100, 100, -0.5f, 0},
        {0, 0, 100, 100, -INFINITY, 0},
        {0, 0, 100, 100, 0.01f, 0},
    };
    for (const Form& f : kForms)
        for (const Case& c : cases)
            EXPECT_EQ(TestUnder(b, f.features, c.l, c.t, c.r, c.bt, c.depth), c.visible)
                << f.name << " " << c.l << "," << c.t << " " << c.r << "," << c.bt << " at " << c.depth;

    // A screen size of 0 makes infinite scales: nothing reads outside the buffer.
    b.SetScreenSize(0, 0);
    for (const Form& f : kForms)
    {
        EXPECT_EQ(TestUnder(b, f.features, 0, 0, 10, 10, 0.01f), 1) << f.name;
        EXPECT_EQ(TestUnder(b, f.features, 1, 1, 10, 10, 0.01f), 0) << f.name;
    }
}

TEST(OcclusionBufferTest, EveryTestFormAnswersAsThePlainFormBelow0x8000)
{
    // Level 0 in blocks of random depths with scattered far holes, so that tests stop at every
    // level; quarter-pixel rectangles of every size, partly off the screen too.
    std::mt19937 rng(61);
    for (uint32_t size : {16u, 64u, 128u})
    {
        COcclusionBuffer b(size);
        b.SetScreenSize(640, 480);
        std::uniform_int_distribution<int> block(0x1000, 0x7FFF), hole(0, 40);
        std::vector<uint16_t> blocks(64);
        for (uint16_t& v : blocks)
            v = uint16_t(block(rng));
        FillLevel0(b, [&](uint32_t x, uint32_t y) {
            return hole(rng) == 0 ? uint16_t(hole(rng) * 16) : blocks[(y * 8 / b.size) * 8 + x * 8 / b.size];
        });
        BuildUnder(b, kPlain);
        std::uniform_int_distribution<int> quarterX(-200, 2760), quarterY(-200, 2120), extent(0, 1200);
        std::uniform_int_distribution<int> depth(0, 0x7FFF);
        int hidden = 0, visible = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const float l = float(quarterX(rng)) / 4, t = float(quarterY(rng)) / 4;
            const float r = l + float(extent(rng) >> (i % 6)) / 4, bt = t + float(extent(rng) >> (i % 5)) / 4;
            const float d = DepthOf(uint32_t(depth(rng)));
            const uint8_t expected = TestUnder(b, kPlain, l, t, r, bt, d);
            (expected ? visible : hidden)++;
            for (const Form& f : kForms)
                ASSERT_EQ(TestUnder(b, f.features, l, t, r, bt, d), expected)
                    << size << " " << f.name << " " << l << "," << t << " " << r << "," << bt << " at " << d;
        }
        EXPECT_GT(hidden, 300) << size;
        EXPECT_GT(visible, 300) << size;
    }
}

TEST(OcclusionBufferTest, TheSseTestRoundsTowardZeroOnlyWhileItMultiplies)
{
    // On a screen 67 pixels wide, 1.046875 pixels scale to 0.99999998: entry 0 exactly or rounded
    // toward zero, entry 1 rounded to nearest (the 3DNow! product). Only entry 1 is far.
    COcclusionBuffer b(64);
    b.SetScreenSize(67, 67);
    FillLevel0(b, [](uint32_t x, uint32_t) { return uint16_t(x == 1 ? 0 : 0x6000); });
    BuildUnder(b, kPlain);
    const float x = 1.046875f;
    ASSERT_EQ(x * b.scaleX, 1.0f);
    const uint32_t saved = _mm_getcsr();
    for (const Form& f : kForms)
    {
        EXPECT_EQ(TestUnder(b, f.features, 0, 0, x, 0, 0.01f), (f.features & 0x80000000) && !(f.features & 0x2000000))
            << f.name;
        EXPECT_EQ(_mm_getcsr(), saved) << f.name;
    }
}

TEST(OcclusionBufferTest, EveryPyramidFormBuildsThePlainPyramidBelow0x8000)
{
    std::mt19937 rng(1561);
    std::uniform_int_distribution<int> value(0, 0x7FFF);
    for (uint32_t size : {16u, 32u, 128u})
    {
        COcclusionBuffer b(size);
        FillLevel0(b, [&](uint32_t, uint32_t) { return uint16_t(value(rng)); });
        BuildUnder(b, kPlain);
        const std::vector<uint32_t> expected = PyramidCells(b);
        for (const Form& f : kForms)
        {
            std::memset(b.pyramidSurface.GetChainStart(), 0xA5, PyramidBytes(size));
            BuildUnder(b, f.features);
            EXPECT_EQ(PyramidCells(b), expected) << size << " " << f.name;
        }
    }
}

TEST(OcclusionBufferTest, PlainPyramidCellsKeepTheLargestAndTheComplementedSmallest)
{
    COcclusionBuffer b(16);
    // Level 0: the depth is x + 16 y, except entry (5, 6) which is 0xFFFF (compared unsigned).
    FillLevel0(b, [](uint32_t x, uint32_t y) { return uint16_t(x == 5 && y == 6 ? 0xFFFF : x + 16 * y); });
    BuildUnder(b, kPlain);
    EXPECT_EQ(b.Cell(1, 0, 0), (uint32_t(uint16_t(~0)) << 16) | 17);
    EXPECT_EQ(b.Cell(1, 2, 3), (uint32_t(uint16_t(~(4 + 16 * 6))) << 16) | 0xFFFF);
    EXPECT_EQ(b.Cell(2, 3, 3), (uint32_t(uint16_t(~(12 + 16 * 12))) << 16) | 255);
    EXPECT_EQ(b.Cell(4, 0, 0), (uint32_t(uint16_t(~0)) << 16) | 0xFFFF);
}

TEST(OcclusionBufferTest, DownsampleKeepsTheFarthestDepthOfEachBlockInEveryForm)
{
    const uint32_t size = 32;
    std::mt19937 rng(4);
    std::uniform_int_distribution<uint32_t> value(0, 0x7FFFFFFF);
    std::vector<uint32_t> values(size_t(4 * size) * 4 * size);
    for (uint32_t& v : values)
        v = value(rng);
    const auto source = DepthSource<uint32_t>(4 * size, 4 * size, PF_Z32,
                                              [&](uint32_t x, uint32_t y) { return values[y * 4 * size + x]; });
    std::vector<uint16_t> expected;
    for (uint32_t r = 0; r < size; ++r)
        for (uint32_t c = 0; c < size; ++c)
        {
            uint32_t m = 0xFFFFFFFF;
            for (uint32_t y = 4 * r; y < 4 * r + 4; ++y)
                for (uint32_t x = 4 * c; x < 4 * c + 4; ++x)
                    m = std::min(m, values[y * 4 * size + x]);
            expected.push_back(uint16_t(m >> 16));
        }
    for (const Form& f : kForms)
    {
        COcclusionBuffer b(size);
        test::ScopedCpuFeatures scope(f.features);
        COcclusionBuffer::Downsample(b.depthSurface, *source);
        EXPECT_EQ(Level0(b), expected) << f.name;
        EXPECT_FALSE(b.depthSurface.IsLocked());
        EXPECT_FALSE(source->IsLocked());
    }
}

TEST(OcclusionBufferTest, DownsampleOfFloatDepthsAndOfDepthsPast0x7FFF)
{
    COcclusionBuffer b(16);
    // 1.0 is the near plane's depth: 0x8000 in every form (float sources take the plain form).
    const auto ones = DepthSource<float>(64, 64, PF_D32, [](uint32_t, uint32_t) { return 1.0f; });
    // A float source twice the level: 2 x 2 blocks, the smallest of each; a value that does not
    // fit 32 bits gives the processor's indefinite integer, whose low half is 0.
    const auto floats = DepthSource<float>(32, 32, PF_D32, [](uint32_t x, uint32_t y) {
        return x == 31 && y == 31 ? std::numeric_limits<float>::quiet_NaN() : float(x + y) / 64.0f + 0.25f;
    });
    const auto huge = DepthSource<float>(16, 16, PF_D32, [](uint32_t, uint32_t) { return 1e9f; });
    // Integer depths from 0x80000000 up: the plain form keeps the top half, the packed forms
    // saturate it to 0x7FFF.
    const auto high = DepthSource<uint32_t>(64, 64, PF_Z32, [](uint32_t, uint32_t) { return 0x9ABC0000u; });
    for (const Form& f : kForms)
    {
        test::ScopedCpuFeatures scope(f.features);
        COcclusionBuffer::Downsample(b.depthSurface, *ones);
        EXPECT_EQ(Level0(b), std::vector<uint16_t>(256, 0x8000)) << f.name;
        COcclusionBuffer::Downsample(b.depthSurface, *floats);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                EXPECT_EQ(b.Entry(x, y), uint16_t(uint32_t(float(2 * x + 2 * y) / 64.0f * 32768.0f + 8192.0f)))
                    << f.name << " " << x << "," << y;
        COcclusionBuffer::Downsample(b.depthSurface, *huge);
        EXPECT_EQ(Level0(b), std::vector<uint16_t>(256, 0)) << f.name;
        COcclusionBuffer::Downsample(b.depthSurface, *high);
        const bool packed = (f.features & 0xC00000) != 0;
        EXPECT_EQ(Level0(b), std::vector<uint16_t>(256, packed ? 0x7FFF : 0x9ABC)) << f.name;
    }
}

TEST(OcclusionBufferTest, DownsampleTakesWholeBlocksOnlyAndLeavesOtherSurfacesAlone)
{
    const uint32_t size = 16;
    const auto fill = [](uint32_t x, uint32_t y) { return (x + 100 * y) << 16; };
    struct Case
    {
        const char* name;
        uint32_t w, h, format;
        bool written;
    } cases[] = {
        {"4x", 64, 64, PF_Z32, true},
        {"2x", 32, 32, PF_Z32, true},
        {"3x by 1x", 48, 16, PF_Z32, true},
        {"4x plus a column", 65, 64, PF_Z32, false},
        {"4x plus a row", 64, 67, PF_Z32, false},
        {"smaller", 8, 8, PF_Z32, false},
        {"narrower", 8, 64, PF_Z32, false},
        {"16-bit source", 64, 64, PF_Z16, false},
        {"colour source", 64, 64, PF_A8R8G8B8, false},
    };
    for (const Case& c : cases)
    {
        CMemorySurface source(c.w, c.h, CPixelFormat::FromId(c.format));
        if (c.format == PF_Z32)
            for (uint32_t y = 0; y < c.h; ++y)
                for (uint32_t x = 0; x < c.w; ++x)
                    reinterpret_cast<uint32_t*>(source.PixelAddress(int32_t(x), int32_t(y)))[0] = fill(x, y);
        for (const Form& f : kForms)
        {
            COcclusionBuffer b(size);
            FillLevel0(b, [](uint32_t, uint32_t) { return uint16_t(0x5A5A); });
            test::ScopedCpuFeatures scope(f.features);
            COcclusionBuffer::Downsample(b.depthSurface, source);
            // The top-left entry of each block is its smallest.
            const uint32_t bw = c.w / size, bh = c.h / size;
            for (uint32_t y = 0; y < size; ++y)
                for (uint32_t x = 0; x < size; ++x)
                    ASSERT_EQ(b.Entry(x, y), c.written ? uint16_t(fill(x * bw, y * bh) >> 16) : 0x5A5A)
                        << c.name << " " << f.name << " " << x << "," << y;
        }
    }

    // A level that is not "z16" is not written; neither is a non-square level from a 4x source.
    for (const Form& f : kForms)
    {
        test::ScopedCpuFeatures scope(f.features);
        CMemorySurface source(64, 64, CPixelFormat::FromId(PF_Z32));
        CMemorySurface wrong(16, 16, CPixelFormat::FromId(PF_R5G6B5));
        COcclusionBuffer::Downsample(wrong, source);
        EXPECT_EQ(std::vector<uint16_t>(reinterpret_cast<uint16_t*>(wrong.pixels),
                                        reinterpret_cast<uint16_t*>(wrong.pixels) + 256),
                  std::vector<uint16_t>(256, 0))
            << f.name;
        CMemorySurface wide(16, 8, CPixelFormat::FromId(PF_Z16));
        CMemorySurface wideSource(64, 32, CPixelFormat::FromId(PF_Z32));
        reinterpret_cast<uint32_t*>(wideSource.pixels)[0] = 0x12340000;
        for (uint32_t i = 1; i < 64 * 32; ++i)
            reinterpret_cast<uint32_t*>(wideSource.pixels)[i] = 0x7FFF0000;
        COcclusionBuffer::Downsample(wide, wideSource);
        EXPECT_EQ(reinterpret_cast<uint16_t*>(wide.pixels)[0], 0x1234) << f.name;
        EXPECT_EQ(reinterpret_cast<uint16_t*>(wide.pixels)[16 * 8 - 1], 0x7FFF) << f.name;
    }
}

TEST(OcclusionBufferTest, DownsampleLeavesTheCallersLocksInPlace)
{
    COcclusionBuffer b(16);
    CMemorySurface source(64, 64, CPixelFormat::FromId(PF_Z32));
    source.LockWithFlags(SURFACE_LOCK_READ, 0);
    COcclusionBuffer::Downsample(b.depthSurface, source);
    EXPECT_TRUE(source.IsLocked());
    EXPECT_FALSE(b.depthSurface.IsLocked());
    source.flags &= SURFACE_UNLOCK_MASK;
    source.Unlock();
}

TEST_F(GeometryTest, AnObjectBehindTheOcclusionBufferIsSkipped)
{
    // A cube 90 to 110 ahead (1/z at most 1/90: depth unit 364) before a level at 1/z = 0.5.
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Cube");
    COcclusionBuffer buffer(64);
    buffer.SetScreenSize(640, 480);
    context->SetOcclusionBuffer(&buffer);
    CMeshRenderer& r = context->m_MeshRendererDirect3D;
    ASSERT_EQ(r.occlusionBuffer, &buffer);
    EXPECT_EQ(context->m_MeshRendererSoftware.occlusionBuffer, &buffer);
    const uint32_t flags = RENDER_GEOMETRY | RENDER_BOX_TEST | RENDER_OCCLUSION;
    for (const Form& f : kForms)
    {
        test::ScopedCpuFeatures scope(f.features);
        FillLevel0(buffer, [](uint32_t, uint32_t) { return uint16_t(0x4000); });
        buffer.BuildPyramid();
        r.ResetObjectState();
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_EQ(r.clipAnd, 63u) << f.name;

        // A far hole behind the cube's middle lets it through; one in a corner does not.
        FillLevel0(buffer, [](uint32_t x, uint32_t y) { return uint16_t(x == 2 && y == 2 ? 0 : 0x4000); });
        buffer.BuildPyramid();
        r.ResetObjectState();
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_EQ(r.clipAnd, 63u) << f.name;
        FillLevel0(buffer, [](uint32_t x, uint32_t y) { return uint16_t(x == 32 && y == 32 ? 0 : 0x4000); });
        buffer.BuildPyramid();
        r.ResetObjectState();
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_NE(r.clipAnd, 63u) << f.name;

        buffer.Clear();
        buffer.BuildPyramid();
        r.ResetObjectState();
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_NE(r.clipAnd, 63u) << f.name;
    }
    context->SetOcclusionBuffer(nullptr);
    EXPECT_EQ(r.occlusionBuffer, nullptr);
}

TEST_F(GeometryTest, ABoxCornerOnTheNearPlaneFollowsEachFormsComparison)
{
    // A cube 5 to 25 ahead, its near corners exactly on the near plane (5), behind a level at
    // 1/z = 0.5 that hides everything beyond z = 2. One unit further back every form hides it.
    AddMesh("OnNear", Cube(C3DVector(0, 0, 15), 10));
    AddMesh("Behind", Cube(C3DVector(0, 0, 16), 10));
    CWorld3D& world = Load();
    COcclusionBuffer buffer(64);
    buffer.SetScreenSize(640, 480);
    context->SetOcclusionBuffer(&buffer);
    CMeshRenderer& r = context->m_MeshRendererDirect3D;
    const uint32_t flags = RENDER_GEOMETRY | RENDER_BOX_TEST | RENDER_OCCLUSION;
    // The conditional-move form takes a corner on the plane as behind it, the reference and the
    // 3DNow! form as before it. (The SSE forms' approximate 1 / camera scale moves the corner off
    // the plane, so they are not shown here.)
    const std::pair<const char*, bool> hiddenOnThePlane[] = {
        {"fpu", false}, {"cmov", true}, {"mmx", true}, {"k6-2", false}, {"athlon", false},
    };
    for (const auto& [name, hidden] : hiddenOnThePlane)
    {
        const Form* form = std::find_if(std::begin(kForms), std::end(kForms),
                                        [name = name](const Form& f) { return std::string(f.name) == name; });
        ASSERT_NE(form, std::end(kForms));
        test::ScopedCpuFeatures scope(form->features);
        FillLevel0(buffer, [](uint32_t, uint32_t) { return uint16_t(0x4000); });
        buffer.BuildPyramid();
        for (const char* cube : {"OnNear", "Behind"})
        {
            CRenderNode& node = Node(world, cube);
            r.ResetObjectState();
            r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
            const bool expected = std::string(cube) == "Behind" || hidden;
            EXPECT_EQ(r.clipAnd == 63u, expected) << name << " " << cube;
        }
    }
    context->SetOcclusionBuffer(nullptr);
}
