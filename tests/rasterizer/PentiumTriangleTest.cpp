// The Pentium MMX and Pentium II polygon and trapezoid routines, seen through a span that records
// what it is handed (the MMX families' hand-over) and compared with the portable family's coverage.
#include "TriangleProbe.h"
#include "support/Raster.h"

#include "platform/cpu/FloatRounding.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/pentium/PentiumTriangles.h"
#include "render3d/spans/portable/PortableRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace raster;

namespace
{
using namespace triangleprobe;

// The Pentium families' routines or the portable family's on the probe's surfaces.
class TriangleFixture : public TriangleSurfaces
{
public:
    // The Pentium routines of caps for the class byte (0x04 or 0x08), the recording span.
    void Pentium(uint32_t classByte, uint32_t caps)
    {
        Install(classByte, caps, PentiumPolygonFor(caps, classByte), PentiumTrapezoidFor(caps, classByte));
    }

    void Portable(uint32_t caps)
    {
        r.SetProcessor(0);
        r.Select(caps);
        S().SpanRoutine = test::ProbeSpan;
    }

    Coverage PentiumCoverage(const std::vector<Vertex>& vertices) { return CoverageOf(Draw(vertices)); }

    Coverage PortableCoverage(const std::vector<Vertex>& vertices)
    {
        test::ProbeCalls().clear();
        Push(vertices);
        S().PolygonRoutine();
        Coverage count;
        for (const test::ProbeCall& call : test::ProbeCalls())
            for (int x = call.left; x < call.right; ++x)
                ++count[{call.line, x}];
        return count;
    }
};

const uint32_t kClasses[] = {CLASS_PENTIUM_MMX, CLASS_PENTIUM_II};
} // namespace

// Both families' routines cover what the portable routines cover, pixel for pixel, on triangles
// and fans in every direction, partly outside the viewport too; a pixel may differ only where its
// centre lies on an edge.
TEST(PentiumTriangles, CoverageEqualsThePortableFamilys)
{
    TriangleFixture f;
    std::mt19937 random(62);
    std::uniform_int_distribution<int> grid(-20 * 16, 84 * 16);
    std::vector<std::vector<Vertex>> polygons = {
        {{2.5f, 2.5f}, {6.5f, 2.5f}, {6.5f, 6.5f}, {2.5f, 6.5f}},
        {{10.25f, -5.75f}, {40.125f, 20.5f}, {3.375f, 60.25f}},
        {{30.3f, 4.1f}, {50.7f, 10.9f}, {44.2f, 30.6f}, {20.1f, 38.2f}, {12.9f, 16.4f}},
    };
    for (int n = 0; n < 60; ++n)
    {
        std::vector<Vertex> t(3);
        for (Vertex& v : t)
        {
            v.x = float(grid(random)) / 16.0f + 0.03125f;
            v.y = float(grid(random)) / 16.0f * 0.6f + 0.015625f;
        }
        polygons.push_back(t);
    }
    int compared = 0;
    for (uint32_t caps : kAllCaps)
        for (uint32_t classByte : {CLASS_PENTIUM_MMX, CLASS_PENTIUM_II, CLASS_PENTIUM_III})
            for (const std::vector<Vertex>& polygon : polygons)
            {
                // The fan is ordered as it was given; the coverage does not depend on the winding.
                f.Portable(caps);
                const Coverage expected = f.PortableCoverage(polygon);
                f.Pentium(classByte, caps);
                const Coverage got = f.PentiumCoverage(polygon);
                std::map<std::pair<int, int>, std::pair<int, int>> both;
                for (const auto& [pixel, count] : expected)
                    both[pixel].first = count;
                for (const auto& [pixel, count] : got)
                    both[pixel].second = count;
                for (const auto& [pixel, counts] : both)
                {
                    if (counts.first == counts.second)
                        continue;
                    const double distance = EdgeDistance(polygon, pixel.second + 0.5, pixel.first + 0.5);
                    EXPECT_LT(distance, 1e-3)
                        << "class " << classByte << " caps " << caps << " line " << pixel.first << " column "
                        << pixel.second << " portable " << counts.first << " pentium " << counts.second;
                }
                compared += int(expected.size());
            }
    EXPECT_GT(compared, 1000);
}

// Lines and columns by the centre rule: top and left edges exclude a centre, bottom and right
// edges include it.
TEST(PentiumTriangles, PixelCentresOnEdges)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> polygon;
        int firstLine, lastLine, firstColumn, lastColumn;
    } cases[] = {
        {"top at 2.5", {{2.0f, 2.5f}, {9.0f, 2.5f}, {9.0f, 8.0f}, {2.0f, 8.0f}}, 3, 7, 2, 8},
        {"top at 2.49", {{2.0f, 2.49f}, {9.0f, 2.49f}, {9.0f, 8.0f}, {2.0f, 8.0f}}, 2, 7, 2, 8},
        {"bottom at 5.5", {{2.0f, 1.0f}, {9.0f, 1.0f}, {9.0f, 5.5f}, {2.0f, 5.5f}}, 1, 5, 2, 8},
        {"bottom at 5.49", {{2.0f, 1.0f}, {9.0f, 1.0f}, {9.0f, 5.49f}, {2.0f, 5.49f}}, 1, 4, 2, 8},
        {"square 2.5 to 6.5", {{2.5f, 2.5f}, {6.5f, 2.5f}, {6.5f, 6.5f}, {2.5f, 6.5f}}, 3, 6, 3, 6},
        {"left at 3.5, right at 7.5", {{3.5f, 10.0f}, {7.5f, 10.0f}, {7.5f, 12.0f}, {3.5f, 12.0f}}, 10, 11, 4, 7},
    };
    TriangleFixture f;
    for (uint32_t classByte : kClasses)
        for (const Case& c : cases)
        {
            f.Pentium(classByte, kLinear);
            const Coverage got = f.PentiumCoverage(c.polygon);
            Coverage expected;
            for (int y = c.firstLine; y <= c.lastLine; ++y)
                for (int x = c.firstColumn; x <= c.lastColumn; ++x)
                    expected[{y, x}] = 1;
            EXPECT_EQ(got, expected) << c.what << " class " << classByte;
        }
}

// Each vertex is prepared once however many triangles share it: half a pixel on x and y, the
// texture scales on u and v, times 1/z in the FastPerspective members, 1/z times 2^31 by its
// exponent in the z-tested Linear members, the intensity clamped to 1.0 and scaled.
TEST(PentiumTriangles, VerticesArePreparedOnce)
{
    TriangleFixture f;
    const std::vector<Vertex> fan = {{10.0f, 5.0f, 0.5f, 0.25f, 0.5f, 1.5f},
                                     {30.0f, 8.0f, 0.25f, 0.5f, 0.25f, 0.25f},
                                     {33.0f, 30.0f, 0.0f, 1.0f, 1.0f, -0.25f},
                                     {12.0f, 40.0f, 1.0f, 0.0f, 0.75f, 1.0f},
                                     {4.0f, 20.0f, 0.125f, 0.5f, 0.5f, 0.5f}};
    for (uint32_t classByte : kClasses)
        for (uint32_t caps : kAllCaps)
        {
            f.Pentium(classByte, caps);
            f.Draw(fan);
            EXPECT_EQ(TrapezoidCalls().size(), 3u) << caps;
            const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
            const bool scaledW = (caps & CAPS_Z_TEST) && !perspective;
            for (size_t k = 0; k < fan.size(); ++k)
            {
                const SoftVertex& v = S().VertexBuffer[k];
                EXPECT_EQ(v.X, fan[k].x + 0.5f);
                EXPECT_EQ(v.Y, fan[k].y + 0.5f);
                const float w = perspective ? fan[k].w : 1.0f;
                EXPECT_EQ(v.U, fan[k].u * S().UScale * w) << caps;
                EXPECT_EQ(v.V, fan[k].v * S().VScale * w) << caps;
                if (scaledW)
                {
                    EXPECT_EQ(v.W, fan[k].w == 0.0f ? 0x1p-96f : fan[k].w * 2147483648.0f) << caps;
                }
                else
                {
                    EXPECT_EQ(v.W, fan[k].w) << caps;
                }
                if (caps & CAPS_GOURAUD_MONO)
                {
                    EXPECT_EQ(v.Term2, std::min(fan[k].i, 1.0f) * 32767.0f) << caps;
                }
            }
        }
    // The cases named: 1.5 is drawn as 1.0, 0.25 gives 8191.75, -0.25 stays negative; 1/z of
    // 0.25 becomes 2^29.
    f.Pentium(CLASS_PENTIUM_II, kZLinear | kGouraud);
    f.Draw(fan);
    EXPECT_EQ(S().VertexBuffer[0].Term2, 32767.0f);
    EXPECT_EQ(S().VertexBuffer[1].Term2, 8191.75f);
    EXPECT_EQ(S().VertexBuffer[2].Term2, -8191.75f);
    EXPECT_EQ(S().VertexBuffer[1].W, 536870912.0f);
    EXPECT_EQ(S().VertexBuffer[2].W, 0x1p-96f);
}

// Triangles outside the viewport's lines, or on one integer line however wide, hand no trapezoid
// over; a middle vertex at or above ClipTop, or at or below ClipBottomEnd, gives one trapezoid.
TEST(PentiumTriangles, TrapezoidsOfATriangle)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> triangle;
        int trapezoids;
        bool second;
        int firstLine, partEnd;
    } cases[] = {
        {"general", {{10, 10}, {30, 20}, {12, 40}}, 1, true, 10, 20},
        {"middle on the left", {{20, 10}, {5, 20}, {22, 40}}, 1, true, 10, 20},
        {"one line", {{1, 20.0f}, {60, 20.2f}, {30, 20.45f}}, 0, false, 0, 0},
        {"above the viewport", {{10, -30}, {30, -20}, {12, -0.6f}}, 0, false, 0, 0},
        {"below the viewport", {{10, 47.6f}, {30, 50}, {12, 60}}, 0, false, 0, 0},
        {"middle above ClipTop", {{10, -20}, {30, -3}, {12, 30}}, 1, false, 0, 30},
        {"middle on ClipTop", {{10, -20}, {30, -0.5f}, {12, 30}}, 1, false, 0, 30},
        {"middle at ClipBottomEnd", {{10, 20}, {30, 47.5f}, {12, 60}}, 1, false, 20, 48},
        {"middle below", {{10, 20}, {30, 55}, {12, 60}}, 1, false, 20, 48},
        {"flat top", {{10, 5}, {30, 5}, {12, 30}}, 1, false, 5, 30},
        {"flat bottom", {{10, 5}, {30, 30}, {2, 30}}, 1, false, 5, 30},
    };
    TriangleFixture f;
    for (uint32_t classByte : kClasses)
        for (const Case& c : cases)
        {
            f.Pentium(classByte, kZPerspective | kGouraud);
            // Every order of the three vertices gives the same trapezoids.
            std::vector<Vertex> t = c.triangle;
            for (int turn = 0; turn < 3; ++turn)
            {
                std::rotate(t.begin(), t.begin() + 1, t.end());
                f.Draw(t);
                ASSERT_EQ(int(TrapezoidCalls().size()), c.trapezoids) << c.what;
                if (c.trapezoids == 0)
                    continue;
                EXPECT_EQ(TrapezoidCalls()[0].second, c.second) << c.what;
                EXPECT_EQ(TrapezoidCalls()[0].firstLine, c.firstLine) << c.what;
                EXPECT_EQ(TrapezoidCalls()[0].partEnd, c.partEnd) << c.what;
                EXPECT_EQ(S().MmxNextLeftEdge, nullptr);
            }
        }
}

// Every line of a triangle gets the left edge at its centre: the values a linear function of the
// line, stepped from the clipped first line, across both trapezoids whether the left edge
// continues or is replaced; the row pointers advance on every line, lines without a span too.
TEST(PentiumTriangles, EdgeValuesAtEachLineCentre)
{
    // u = x / 64 and v = y / 64 over the target: U = x x UScale / 64 at every point.
    auto vertex = [](float x, float y) { return Vertex{x, y, 1.0f, x / 64.0f, y / 64.0f, y / 64.0f}; };
    const std::vector<std::vector<Vertex>> triangles = {
        {vertex(-16, -10), vertex(40, 14), vertex(8, 44)}, // middle on the right: the left continues
        {vertex(40, -6), vertex(-8, 18), vertex(36, 40)},  // middle on the left: the left is replaced
    };
    TriangleFixture f;
    for (uint32_t classByte : kClasses)
        for (uint32_t caps : {kLinear | kGouraud, kZLinear})
            for (const std::vector<Vertex>& t : triangles)
            {
                f.Pentium(classByte, caps);
                const std::vector<Call>& calls = f.Draw(t);
                ASSERT_FALSE(calls.empty());
                int expectedLine = calls.front().line;
                for (const Call& call : calls)
                {
                    EXPECT_EQ(call.line, expectedLine) << "lines follow on without a gap";
                    ++expectedLine;
                    if (caps & CAPS_Z_TEST)
                    {
                        EXPECT_EQ(call.zLine, call.line);
                    }
                    const double x = call.edge.X - 0.5; // the edge's x at the line's centre
                    EXPECT_NEAR(call.edge.U, x * S().UScale / 64.0, 2e-3 * S().UScale) << call.line;
                    EXPECT_NEAR(call.edge.V, (call.line + 0.5) * S().VScale / 64.0, 2e-3 * S().VScale) << call.line;
                    if (caps & CAPS_GOURAUD_MONO)
                    {
                        EXPECT_NEAR(call.edge.I, (call.line + 0.5) / 64.0 * 32767.0, 0.5) << call.line;
                    }
                    EXPECT_GE(call.left, 0);
                    EXPECT_LE(call.right, 64);
                }
                EXPECT_EQ(calls.front().line, 0) << "clipped at ClipTop";
            }
}

// The depth-only pair of the Pentium MMX: 1/z times 2^31, the z rows only.
TEST(PentiumTriangles, DepthOnlyPairSetsTheZRowsOnly)
{
    TriangleFixture f;
    f.Pentium(CLASS_PENTIUM_II, kLinear);
    S().PolygonRoutine = PolygonZi32b15MX;
    g_trapezoid = TrapezoidZi32b15MX;
    S().MmxTargetRow = nullptr;
    const std::vector<Vertex> t = {{4, 4, 0.5f}, {40, 10, 0.25f}, {10, 30, 0.125f}};
    const std::vector<Call>& calls = f.Draw(t);
    ASSERT_FALSE(calls.empty());
    int line = calls.front().zLine;
    for (const Call& call : calls)
    {
        EXPECT_EQ(call.line, -1);
        EXPECT_EQ(call.zLine, line++);
    }
    EXPECT_EQ(S().VertexBuffer[0].W, 1073741824.0f);
    EXPECT_NE(S().MmxZStep, 0);
    const uint32_t z = uint32_t(S().MmxZStep);
    EXPECT_EQ(S().MmxZStepSwapped, (z << 16) | (z >> 16));
}

// The integer forms of the gradients, truncated toward zero from the 53-bit values.
TEST(PentiumTriangles, IntegerFormsOfTheGradients)
{
    using pentium::Member;
    using Math = cpumath::X87Math;
    PackedEdge left, right;
    left.DxDy = 0.0f;
    right.DxDy = 1.0f;
    struct Case
    {
        float du, di, dz;
        int32_t uStep;
        uint32_t iStep;
        uint16_t iStep4;
        int32_t zStepLinear, zStepPerspective;
    } cases[] = {
        {-2.7f, 100.9f, 0.000001f, -128, 100, 200, 0, 2147},
        {2.9f, 100.7f, 5.5f, 128, 100, 200, 5, INT32_MIN},
        {-2.9f, -3.2f, -1000.75f, -128, 0xFFFD, uint16_t(-6), -1000, INT32_MIN},
    };
    CScopedRoundTowardZero rounding;
    for (const Case& c : cases)
    {
        right.DuDy = c.du;
        right.DvDy = -c.du;
        right.DiDy = c.di;
        right.DwDy = c.dz;
        RasterState& s = S();
        pentium::ComputeGradients<Math, Member<true, false, true>>(s, left, right);
        EXPECT_EQ(s.MmxUStep, c.uStep) << c.du;
        EXPECT_EQ(s.MmxVStep, -c.uStep) << c.du;
        EXPECT_EQ(s.MmxUStep2[0], 2 * c.uStep);
        EXPECT_EQ(s.MmxUStep2[1], 2 * c.uStep);
        EXPECT_EQ(s.MmxVStep2[1], -2 * c.uStep);
        EXPECT_EQ(s.MmxIStep, c.iStep) << c.di;
        for (uint16_t word : s.MmxIStep4)
            EXPECT_EQ(word, c.iStep4) << c.di;
        EXPECT_EQ(s.DiDx, c.di);
        EXPECT_EQ(s.MmxZStep, c.zStepLinear) << c.dz;
        pentium::ComputeGradients<Math, Member<true, true, false>>(s, left, right);
        EXPECT_EQ(s.MmxZStep, c.zStepPerspective) << c.dz;
        const uint32_t z = uint32_t(s.MmxZStep);
        EXPECT_EQ(s.MmxZStepSwapped, (z << 16) | (z >> 16));
        EXPECT_EQ(s.DuDx32, c.du * 32.0f);
        EXPECT_EQ(s.DwDx32, c.dz * 32.0f);
    }
    // 0.000001 x 2^31 = 2147.48...: the halves exchanged.
    right.DwDy = 0.000001f;
    pentium::ComputeGradients<Math, Member<true, true, false>>(S(), left, right);
    EXPECT_EQ(S().MmxZStepSwapped, 2147u << 16);
}

// A collinear triangle: equal slopes make the gradients infinite or undefined; every conversion
// gives the integer indefinite, nothing traps, and whatever line is spanned stays in the viewport.
TEST(PentiumTriangles, CollinearTrianglesConvertSafely)
{
    TriangleFixture f;
    for (uint32_t classByte : kClasses)
        for (uint32_t caps : kAllCaps)
        {
            f.Pentium(classByte, caps);
            const std::vector<Call>& calls = f.Draw({{1.25f, 1.25f}, {21.25f, 21.25f}, {41.25f, 41.25f}});
            EXPECT_EQ(TrapezoidCalls().size(), 1u);
            for (const Call& call : calls)
            {
                EXPECT_GE(call.left, 0);
                EXPECT_LE(call.right, 64);
                EXPECT_LT(call.left, call.right);
            }
            if (!(caps & CAPS_FAST_PERSPECTIVE))
            {
                EXPECT_EQ(S().MmxUStep, 0) << "0x80000000 shifted left by 6";
                EXPECT_EQ(S().MmxVStep, 0);
            }
            if (caps & CAPS_GOURAUD_MONO)
            {
                EXPECT_EQ(S().MmxIStep, 0u);
            }
            if (caps & CAPS_Z_TEST)
            {
                EXPECT_EQ(S().MmxZStep, INT32_MIN);
            }
        }
}

// A trapezoid whose line count is not positive returns at once: no span, no row stepped.
TEST(PentiumTriangles, TrapezoidOfNoLineDrawsNothing)
{
    TriangleFixture f;
    for (uint32_t classByte : kClasses)
        for (int32_t lines : {0, -1, -40})
        {
            f.Pentium(classByte, kLinear);
            RasterState& s = S();
            PackedEdge& left = s.MmxEdges[0];
            PackedEdge& right = s.MmxEdges[1];
            left = PackedEdge();
            right = PackedEdge();
            left.FirstLine = 10;
            left.X = 2.0f;
            right.X = 20.0f;
            right.DxDy = 1.0f;
            s.MmxLeftEdge = &left;
            s.MmxRightEdge = &right;
            s.MmxPartEnd = 10 + lines;
            s.MmxNextLeftEdge = &left;
            s.MmxNextRightEdge = &right;
            s.MmxTargetRow = s.TargetPixels;
            SpanCalls().clear();
            g_trapezoid();
            EXPECT_TRUE(SpanCalls().empty());
            EXPECT_EQ(s.MmxTargetRow, s.TargetPixels);
            EXPECT_EQ(s.MmxNextLeftEdge, nullptr);
        }
}

// Lines clipped away on the left or the right call no span, and every span lies inside the
// viewport's columns; the row pointers still advance over them.
TEST(PentiumTriangles, ColumnsClippedToTheViewport)
{
    TriangleFixture f;
    f.r.SetViewport(CScreenRect(10, 4, 50, 40));
    for (uint32_t classByte : kClasses)
    {
        f.Pentium(classByte, kPerspective);
        const std::vector<Call>& calls = f.Draw({{-30, 0}, {25, 20}, {-30, 45}});
        ASSERT_FALSE(calls.empty());
        for (const Call& call : calls)
        {
            EXPECT_GE(call.left, 10);
            EXPECT_LE(call.right, 51);
            EXPECT_GE(call.line, 4);
            EXPECT_LE(call.line, 40);
        }
        // The right tip passes column 10 only from line 15 to line 30: lines above and
        // below were stepped over without a call.
        EXPECT_GT(calls.front().line, 4);
        EXPECT_EQ(calls.front().left, 10);
        f.Draw({{60, 8}, {90, 20}, {70, 30}});
        EXPECT_TRUE(SpanCalls().empty());
    }
    f.r.SetViewport(CScreenRect(0, 0, 63, 47));
}

// Vertices of any floats (huge, infinite, NaN, denormal) draw without a fault: every span the
// routines call lies inside the viewport, on a line inside it, with xl < xr.
TEST(PentiumTriangles, AnyFloatsKeepTheSpansInTheViewport)
{
    TriangleFixture f;
    f.r.SetViewport(CScreenRect(3, 2, 60, 45));
    const float specials[] = {0.0f,      -0.0f, 1e-40f,        3e9f,           -3e9f, 1e30f, -1e30f, INFINITY,
                              -INFINITY, NAN,   2147483520.0f, -2147483648.0f, 0.5f,  47.5f, 63.99f};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 2 * int(std::size(specials)) - 1);
    std::uniform_real_distribution<float> plain(-20.0f, 80.0f);
    auto value = [&] {
        const int k = pick(random);
        return k < int(std::size(specials)) ? specials[k] : plain(random);
    };
    for (int n = 0; n < 400; ++n)
    {
        std::vector<Vertex> polygon(3 + n % 4);
        for (Vertex& v : polygon)
            v = {value(), value(), value(), value(), value(), value()};
        for (uint32_t classByte : kClasses)
        {
            f.Pentium(classByte, kAllCaps[n % 8]);
            for (const Call& call : f.Draw(polygon))
            {
                ASSERT_GE(call.left, 3);
                ASSERT_LT(call.left, call.right);
                ASSERT_LE(call.right, 61);
                ASSERT_GE(call.line, 2);
                ASSERT_LE(call.line, 45);
            }
        }
    }
    f.r.SetViewport(CScreenRect(0, 0, 63, 47));
}

// The polygon routines run with rounding toward zero and put the caller's rounding back.
TEST(PentiumTriangles, CallersRoundingIsKept)
{
    TriangleFixture f;
    const uint32_t saved = _mm_getcsr();
    for (uint32_t classByte : kClasses)
        for (uint32_t caps : kAllCaps)
        {
            f.Pentium(classByte, caps);
            f.Draw({{10, 10}, {30, 20}, {12, 40}});
            EXPECT_EQ(_mm_getcsr(), saved);
        }
}

// The records of keys 0x604 and 0x628 with 16-bit texels: the member of each caps, and either the
// whole portable binding or their own family's polygon and trapezoid routines.
TEST(PentiumTriangles, RecordsWithSixteenBitTexels)
{
    EXPECT_EQ(PentiumPolygonFor(kZPerspective | kGouraud, CLASS_PENTIUM_II | CLASS_PENTIUM_III),
              PolygonZi32FastPerspectiveGouraudmonoII);
    EXPECT_EQ(PentiumTrapezoidFor(kLinear, CLASS_PENTIUM_MMX), TrapezoidLinearMX);
    EXPECT_EQ(PentiumTrapezoidFor(kZLinear | kGouraud, CLASS_PENTIUM_III), TrapezoidZi32LinearGouraudmonoII);
    EXPECT_EQ(PentiumPolygonFor(0x806, CLASS_PENTIUM_MMX), nullptr);
    EXPECT_EQ(PentiumPolygonFor(kLinear, CLASS_K6), nullptr);
    int records = 0;
    for (const RasterMode* m = GetModeTable(); m != ModeTableEnd(); ++m)
    {
        if ((m->Key != 0x604 && m->Key != 0x628) || !(m->Caps & CAPS_TEXTURED) ||
            (m->Caps & (CAPS_TEXELS8 | CAPS_TEXELS32)))
            continue;
        ++records;
        if (m->Polygon == PolygonC || m->Polygon == PolygonWireframe)
        {
            EXPECT_NE(m->Trapezoid, PentiumTrapezoidFor(m->Caps, m->Key & 0xFF)) << m->Name;
            continue;
        }
        EXPECT_EQ(m->Polygon, PentiumPolygonFor(m->Caps, m->Key & 0xFF)) << m->Name;
        EXPECT_EQ(m->Trapezoid, PentiumTrapezoidFor(m->Caps, m->Key & 0xFF)) << m->Name;
    }
    EXPECT_EQ(records, 104);
}

namespace
{
// The portable span of the selected record, fed from the MMX families' hand-over: the left edge,
// the clipped columns, the rows and the integer steps moved into the portable fields.
RasterRoutine g_portableSpan = nullptr;
RasterEdge g_bridgeEdge;

void BridgeSpan()
{
    RasterState& s = S();
    const PackedEdge& e = *s.MmxLeftEdge;
    g_bridgeEdge = RasterEdge();
    g_bridgeEdge.X = e.X;
    g_bridgeEdge.DxDy = e.DxDy;
    g_bridgeEdge.W = e.W;
    g_bridgeEdge.U = e.U;
    g_bridgeEdge.V = e.V;
    g_bridgeEdge.I = e.I;
    s.CurrentEdge = &g_bridgeEdge;
    s.SpanLeft = s.MmxSpanLeft;
    s.SpanRight = s.MmxSpanRight;
    s.TargetRow = s.MmxTargetRow;
    s.ZRow = s.MmxZRow;
    s.DuDxFixed = s.MmxUStep;
    s.DvDxFixed = s.MmxVStep;
    s.DwDxFixed = s.MmxZStep;
    s.DiDxFixed = TruncX87(s.DiDx);
    g_portableSpan();
}

std::vector<uint32_t> Pixels(const test::GuardedSurface& surface)
{
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
            out.push_back(surface.Pixel(x, y));
    return out;
}

void Clear(test::GuardedSurface& surface)
{
    for (uint32_t y = 0; y < surface.height; ++y)
        std::memset(surface.PixelAddress(0, int32_t(y)), 0, size_t(surface.width) * surface.format.bitsPerPixel / 8);
}
} // namespace

// Drawn with the portable spans, the families' routines give the portable family's pixels and
// depths exactly on polygons whose vertices, slopes and gradients are exact in binary and whose
// edges avoid pixel centres: the same lines, columns, edge values and steps.
TEST(PentiumTriangles, PortableSpansDrawThePortablePixels)
{
    // u = x / 64, v = y / 64 on the coordinate texture; slopes 0, 0.5, 1.5, 2.5 and -1.5.
    auto vertex = [](float x, float y) { return Vertex{x, y, 1.0f, x / 64.0f, y / 64.0f, 0.5f}; };
    const std::vector<std::vector<Vertex>> polygons = {
        {vertex(8.25f, 4.25f), vertex(56.25f, 36.25f), vertex(8.25f, 36.25f)},
        {vertex(8.25f, 4.25f), vertex(48.25f, 20.25f), vertex(24.25f, 36.25f)},
        {vertex(24.25f, 36.25f), vertex(48.25f, 20.25f), vertex(8.25f, 4.25f)},
        {vertex(-7.75f, -4.25f), vertex(32.25f, -4.25f), vertex(72.25f, 27.75f), vertex(-7.75f, 59.75f)},
    };
    TriangleFixture f;
    for (uint32_t caps : kAllCaps)
        for (uint32_t classByte : {CLASS_PENTIUM_MMX, CLASS_PENTIUM_II, CLASS_PENTIUM_III})
            for (size_t n = 0; n < polygons.size(); ++n)
            {
                Clear(f.target);
                Clear(f.zbuffer);
                f.r.SetProcessor(0);
                f.r.Select(caps);
                ASSERT_NE(S().SpanRoutine, nullptr);
                g_portableSpan = S().SpanRoutine;
                f.Push(polygons[n]);
                S().PolygonRoutine();
                const std::vector<uint32_t> expected = Pixels(f.target), expectedZ = Pixels(f.zbuffer);
                ASSERT_GT(f.target.CountNonZero(), 300u);

                Clear(f.target);
                Clear(f.zbuffer);
                f.r.SetProcessor(test::RasterClassOfByte(classByte).features);
                f.r.Select(caps);
                S().PolygonRoutine = PentiumPolygonFor(caps, classByte);
                S().TrapezoidRoutine = PentiumTrapezoidFor(caps, classByte);
                S().SpanRoutine = BridgeSpan;
                f.Push(polygons[n]);
                S().PolygonRoutine();
                EXPECT_EQ(Pixels(f.target), expected)
                    << "caps " << caps << " class " << classByte << " polygon " << n;
                EXPECT_EQ(Pixels(f.zbuffer), expectedZ)
                    << "caps " << caps << " class " << classByte << " polygon " << n;
                EXPECT_TRUE(f.target.GuardsIntact());
                EXPECT_TRUE(f.zbuffer.GuardsIntact());
            }
}

// The x87 families' arithmetic: 53-bit intermediate results, stores into the float fields rounded
// toward zero.
TEST(PentiumTriangles, StoresRoundTowardZero)
{
    // The float toward zero of a positive double.
    auto towardZero = [](double d) {
        float f = float(d);
        if (double(f) > d)
            f = std::nextafter(f, 0.0f);
        return f;
    };
    TriangleFixture f;
    const float u = 0.3333333f, w = 0.3f;
    const double exact = double(u) * double(S().UScale) * double(w);
    ASSERT_NE(float(exact), towardZero(exact)) << "a product that rounds up to nearest";
    for (uint32_t classByte : kClasses)
    {
        f.Pentium(classByte, kPerspective);
        f.Draw({{10, 10, w, u, u}, {30, 20, w, u, u}, {12, 40, w, u, u}});
        EXPECT_EQ(S().VertexBuffer[0].U, towardZero(exact));
    }
}

// The Pentium MMX design compares floats by their bit patterns: the same answers as the floats'
// own comparison, the two zeros aside (either order is allowed there).
TEST(PentiumTriangles, BitPatternComparisons)
{
    const float values[] = {0.0f,    1e-40f, 1e-3f, 0.5f,  1.0f,  1.5f,  3e9f,     INFINITY,
                            -1e-40f, -1e-3f, -0.5f, -1.0f, -1.5f, -3e9f, -INFINITY};
    for (float a : values)
        for (float b : values)
            EXPECT_EQ(pentium::DesignMX::Greater(a, b), a > b) << a << " " << b;
    EXPECT_TRUE(pentium::DesignMX::Greater(0.0f, -0.0f));
    EXPECT_FALSE(pentium::DesignMX::Greater(-0.0f, 0.0f));
}
