// The K6-2 polygon and trapezoid routines, seen through a span that records what it is handed:
// against the Pentium II routines on the same polygons, against exact division, and on the
// choices that are the family's own (the left edge by x when the upper part is clipped, the
// saturating conversions, one tie rule for both signs).
#include "TriangleProbe.h"
#include "support/Raster.h"

#include "platform/cpu/FamilyMath.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/k6/K6Routines.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/pentium/PentiumTriangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace raster;

namespace
{
using namespace triangleprobe;

// The routines of the K6-2 or the Pentium II family on the probe's surfaces.
class Fixture : public TriangleSurfaces
{
public:
    void K6(uint32_t caps) { Install(CLASS_K6, caps, K6PolygonFor(caps), K6TrapezoidFor(caps)); }

    void PentiumII(uint32_t caps)
    {
        Install(CLASS_PENTIUM_II, caps, PentiumPolygonFor(caps, CLASS_PENTIUM_II),
                PentiumTrapezoidFor(caps, CLASS_PENTIUM_II));
    }
};

// Triangles of some size in every direction, partly outside the viewport; vertex values that
// vary across them.
std::vector<std::vector<Vertex>> SomeTriangles(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-16.0f, 80.0f), y(-12.0f, 60.0f), w(0.05f, 1.0f), t(0.0f, 1.0f);
    std::vector<std::vector<Vertex>> out;
    while (int(out.size()) < count)
    {
        std::vector<Vertex> tri(3);
        for (Vertex& v : tri)
            v = {x(random), y(random), w(random), t(random), t(random), t(random)};
        const double area = (double(tri[1].x) - tri[0].x) * (double(tri[2].y) - tri[0].y) -
                            (double(tri[2].x) - tri[0].x) * (double(tri[1].y) - tri[0].y);
        if (std::fabs(area) > 200.0)
            out.push_back(tri);
    }
    return out;
}

// The exact value at (x, y) of the plane through three (x, y, value) points.
double Plane(const double (&px)[3], const double (&py)[3], const double (&pa)[3], double x, double y)
{
    const double d = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    const double l1 = ((x - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (y - py[0])) / d;
    const double l2 = ((px[1] - px[0]) * (y - py[0]) - (x - px[0]) * (py[1] - py[0])) / d;
    return pa[0] + l1 * (pa[1] - pa[0]) + l2 * (pa[2] - pa[0]);
}
} // namespace

// The 3DNow! operations: pf2id truncates and saturates (NaN gives 0), pi2fd rounds to the nearest
// float, pfmin and pfmax give the bound given first when the other operand is NaN.
TEST(K6Triangles, ArithmeticOperations)
{
    struct Case
    {
        float value;
        int32_t trunc;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT32_MAX},
        {1e30f, INT32_MAX},
        {INFINITY, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-1e30f, INT32_MIN},
        {-INFINITY, INT32_MIN},
        {NAN, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(cpumath::Pf2Id(c.value), c.trunc) << c.value;
        EXPECT_EQ(pentium::ToInt<cpumath::K6Math>(c.value), c.trunc) << c.value;
    }
    EXPECT_EQ(cpumath::Pi2Fd(16777217), 16777216.0f);
    EXPECT_EQ(cpumath::Pi2Fd(-7), -7.0f);
    EXPECT_EQ(cpumath::PfMin(640.0f, 700.9f), 640.0f);
    EXPECT_EQ(cpumath::PfMin(640.0f, -3.2f), -3.2f);
    EXPECT_EQ(cpumath::PfMin(640.0f, NAN), 640.0f);
    EXPECT_EQ(cpumath::PfMax(0.0f, -3.2f), 0.0f);
    EXPECT_EQ(cpumath::PfMax(0.0f, 4.0f), 4.0f);
    EXPECT_EQ(cpumath::PfMax(0.0f, NAN), 0.0f);
    // The family's reciprocal: the 14-bit estimate, never refined.
    for (float x : {3.0f, 7.0f, 0.1f, -40.3f, 1234.5f})
    {
        const double r = cpumath::K6Math::Reciprocal(x);
        EXPECT_LE(std::fabs(r * x - 1.0), 0x1p-14) << x;
        EXPECT_EQ(r, double(ReciprocalEstimate(x)));
    }
}

// The gradients' integer forms: truncated toward zero, the z step saturating where the Pentium II
// family's conversion gives the integer indefinite (a FastPerspective depth term of 1 or more).
TEST(K6Triangles, IntegerFormsOfTheGradients)
{
    using pentium::Member;
    using Math = cpumath::K6Math;
    PackedEdge left, right;
    left.DxDy = 0.0f;
    right.DxDy = 1.0f; // the estimate of 1 is 1: the gradients are the slopes themselves
    struct Case
    {
        float du, di, dz;
        int32_t uStep;
        uint32_t iStep;
        uint16_t iStep4;
        int32_t zStepLinear, zStepPerspective;
    } cases[] = {
        {3.7f, 100.9f, 0x1p-40f, 192, 100, 200, 0, 0},
        {-3.7f, -5.7f, 0.000001f, -192, 0xFFFB, uint16_t(-10), 0, 2147},
        {2.9f, 100.7f, 1.0f, 128, 100, 200, 1, INT32_MAX},
        {-2.9f, -3.2f, 5.5f, -128, 0xFFFD, uint16_t(-6), 5, INT32_MAX},
        {0.5f, 0.0f, -1.0f, 0, 0, 0, -1, INT32_MIN},
        {0.0f, 0.0f, 3e9f, 0, 0, 0, INT32_MAX, INT32_MAX},
        {0.0f, 0.0f, 1e30f, 0, 0, 0, INT32_MAX, INT32_MAX},
        {0.0f, 0.0f, NAN, 0, 0, 0, 0, 0},
    };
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
        EXPECT_EQ(s.MmxVStep2[0], -2 * c.uStep);
        EXPECT_EQ(s.MmxIStep, c.iStep) << c.di;
        for (uint16_t word : s.MmxIStep4)
            EXPECT_EQ(word, c.iStep4) << c.di;
        EXPECT_EQ(s.MmxZStep, c.zStepLinear) << c.dz;
        pentium::ComputeGradients<Math, Member<true, true, false>>(s, left, right);
        EXPECT_EQ(s.MmxZStep, c.zStepPerspective) << c.dz;
        if (!std::isnan(c.dz))
        {
            EXPECT_EQ(s.DwDx32, c.dz * 32.0f) << c.dz;
        }
        EXPECT_EQ(s.DuDx32, c.du * 32.0f);
    }
}

// Lines and columns by the centre rule, with the viewport's columns: top and left edges exclude a
// centre, bottom and right edges include it; x beyond the viewport on either side is clipped.
TEST(K6Triangles, PixelCentresOnEdgesAndColumnClipping)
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
        {"left 3.5, right 7.5", {{3.5f, 10.0f}, {7.5f, 10.0f}, {7.5f, 12.0f}, {3.5f, 12.0f}}, 10, 11, 4, 7},
        {"left -3.7, right 700.4", {{-3.7f, 10.0f}, {700.4f, 10.0f}, {700.4f, 12.0f}, {-3.7f, 12.0f}}, 10, 11, 0, 63},
        {"x beyond 2^31", {{-3e9f, 20.0f}, {5e9f, 20.0f}, {5e9f, 22.0f}, {-3e9f, 22.0f}}, 20, 21, 0, 63},
    };
    Fixture f;
    for (uint32_t caps : {kLinear, kZPerspective | kGouraud})
        for (const Case& c : cases)
        {
            f.K6(caps);
            const Coverage got = Fixture::CoverageOf(f.Draw(c.polygon));
            Coverage expected;
            for (int y = c.firstLine; y <= c.lastLine; ++y)
                for (int x = c.firstColumn; x <= c.lastColumn; ++x)
                    expected[{y, x}] = 1;
            EXPECT_EQ(got, expected) << c.what;
        }
    // A triangle wholly left or right of the viewport walks its lines without a span.
    f.K6(kLinear);
    for (const std::vector<Vertex>& t :
         {std::vector<Vertex>{{-30, 2}, {-2, 20}, {-20, 40}}, std::vector<Vertex>{{64.5f, 2}, {90, 20}, {70, 40}}})
    {
        EXPECT_TRUE(f.Draw(t).empty());
        EXPECT_EQ(TrapezoidCalls().size(), 1u);
        EXPECT_EQ(LineOf(S().MmxTargetRow, S().TargetPixels, S().TargetRowBytes), 40);
    }
}

// Vertex preparation, classification and clipping as the Pentium II family: the trapezoids handed
// over for every order of the vertices, each vertex prepared once.
TEST(K6Triangles, TrapezoidsOfATriangleAndPreparedVertices)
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
        {"vertex at 10.5 ends line 10", {{10, 2}, {30, 10.5f}, {12, 10.5f}}, 1, false, 2, 11},
        {"vertex at 10.5 starts at 11", {{10, 10.5f}, {30, 10.5f}, {12, 20}}, 1, false, 11, 20},
    };
    Fixture f;
    for (const Case& c : cases)
    {
        f.K6(kZPerspective | kGouraud);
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

    const std::vector<Vertex> fan = {{10.0f, 5.0f, 0.5f, 0.25f, 0.5f, 1.5f},
                                     {30.0f, 8.0f, 0.25f, 0.5f, 0.25f, 0.25f},
                                     {33.0f, 30.0f, 0.0f, 1.0f, 1.0f, -0.25f},
                                     {12.0f, 40.0f, 1.0f, 0.0f, 0.75f, 1.0f},
                                     {4.0f, 20.0f, 0.125f, 0.5f, 0.5f, 0.5f}};
    for (uint32_t caps : kAllCaps)
    {
        f.K6(caps);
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
            EXPECT_EQ(v.W, !scaledW ? fan[k].w : fan[k].w == 0.0f ? 0x1p-96f : fan[k].w * 2147483648.0f) << caps;
            if (caps & CAPS_GOURAUD_MONO)
            {
                EXPECT_EQ(v.Term2, std::min(fan[k].i, 1.0f) * 32767.0f) << caps;
            }
        }
    }
    f.K6(kZLinear | kGouraud);
    f.Draw(fan);
    EXPECT_EQ(S().VertexBuffer[0].Term2, 32767.0f);
    EXPECT_EQ(S().VertexBuffer[2].Term2, -8191.75f);
    EXPECT_EQ(S().VertexBuffer[2].W, 0x1p-96f);
}

// When everything above the middle vertex lies above the viewport, the two edges arriving at the
// bottom vertex are told apart by their x on the first line, not by their slopes; equal x, the
// greater slope is the left one.
TEST(K6Triangles, LeftEdgeByXWhenTheUpperPartIsClipped)
{
    struct Case
    {
        float longX, longSlope, upperX, upperSlope;
        bool upperIsLeft;
    } cases[] = {
        {10.0f, 0.5f, 4.0f, 0.2f, true},   // x and slopes disagree: x decides
        {10.0f, 0.2f, 14.0f, 0.5f, false}, // the same mirrored the other way
        {10.0f, -0.5f, 4.0f, 0.2f, true},  {-3.0f, 1.0f, -5.0f, 2.0f, true},
        {7.0f, 0.1f, 7.0f, 0.3f, true}, // equal x: the greater slope is the left one
        {7.0f, 0.3f, 7.0f, 0.1f, false},   {-7.0f, -0.3f, -7.0f, -0.1f, true},
    };
    for (const Case& c : cases)
    {
        PackedEdge longEdge, upper;
        longEdge.X = c.longX;
        longEdge.DxDy = c.longSlope;
        upper.X = c.upperX;
        upper.DxDy = c.upperSlope;
        EXPECT_EQ(pentium::DesignK6::LowerEdgeIsLeft(upper, longEdge), c.upperIsLeft) << c.longX << " " << c.upperX;
    }

    // Drawn: the middle vertex above the viewport on either side; every line of both families
    // has its left column before its right one and they cover the same pixels.
    Fixture f;
    for (const std::vector<Vertex>& t : {std::vector<Vertex>{{10.3f, -20.2f}, {50.7f, -3.1f}, {20.2f, 40.3f}},
                                         std::vector<Vertex>{{50.3f, -20.2f}, {5.7f, -3.1f}, {40.2f, 40.3f}},
                                         std::vector<Vertex>{{30.3f, -9.2f}, {-40.7f, -3.1f}, {30.9f, 40.3f}}})
    {
        f.K6(kLinear);
        const std::vector<Call> k6 = f.Draw(t);
        ASSERT_EQ(TrapezoidCalls().size(), 1u);
        EXPECT_FALSE(TrapezoidCalls()[0].second);
        f.PentiumII(kLinear);
        const std::vector<Call> ii = f.Draw(t);
        EXPECT_GT(k6.size(), 30u);
        EXPECT_EQ(Fixture::CoverageOf(k6), Fixture::CoverageOf(ii));
    }
}

// One rule for both signs: a triangle and its mirror image (x to 64 - x, so that pixel centres
// map to pixel centres) cover the same number of pixels, slivers whose left/right choice ties
// included. Vertex x are exact in binary and edges avoid pixel centres.
TEST(K6Triangles, MirrorImagesCoverTheSamePixelCount)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> triangle;
        bool someCovered;
    } cases[] = {
        // p and q on one line at the same x, p higher: the edges' x ties, their slopes decide.
        {"flat bottom, equal x, p above", {{10.25f, 2.2f}, {40.375f, 30.05f}, {40.375f, 30.45f}}, true},
        {"flat bottom, equal x, q above", {{10.25f, 2.2f}, {40.375f, 30.45f}, {40.375f, 30.05f}}, true},
        {"flat bottom, equal x, apex last", {{40.375f, 30.45f}, {40.375f, 30.05f}, {10.25f, 2.2f}}, true},
        {"flat top, equal x", {{20.125f, 2.05f}, {20.125f, 2.45f}, {50.625f, 40.2f}}, true},
        {"flat top, equal x, other order", {{20.125f, 2.45f}, {20.125f, 2.05f}, {50.625f, 40.2f}}, true},
        {"equal slopes from the top", {{10.25f, 0.3f}, {30.25f, 20.3f}, {50.25f, 40.3f}}, false},
        {"general", {{10.25f, 3.3f}, {52.625f, 17.1f}, {21.125f, 41.7f}}, true},
        {"general, upper part clipped", {{10.25f, -20.3f}, {52.625f, -2.1f}, {21.125f, 41.7f}}, true},
        {"flat bottom", {{30.25f, 3.3f}, {52.625f, 41.7f}, {8.125f, 41.6f}}, true},
    };
    auto mirror = [](std::vector<Vertex> t) {
        for (Vertex& v : t)
            v.x = 64.0f - v.x;
        return t;
    };
    Fixture f;
    for (uint32_t caps : {kLinear, kZPerspective})
        for (const Case& c : cases)
        {
            f.K6(caps);
            const size_t count = Fixture::CoverageOf(f.Draw(c.triangle)).size();
            const size_t mirrored = Fixture::CoverageOf(f.Draw(mirror(c.triangle))).size();
            EXPECT_EQ(count, mirrored) << c.what;
            if (c.someCovered)
            {
                EXPECT_GT(count, 0u) << c.what;
            }
        }
}

// A flat bottom's sides come from its two bottom vertices' x, not from the edges' slopes, in the
// Pentium MMX, Pentium II and K6-2 routines alike: a sliver whose lower vertex lies further left
// within the common line has its sides crossed, and draws nothing. With both bottom vertices at
// one x (at different heights within their line), the Pentium MMX and Pentium II routines take
// the left edge from the classification table by the order of the vertices (the edge to Q when
// the lone vertex comes first or in the middle, to P when it comes last), so the side is right in
// some orders only and the others draw nothing; the K6-2 routines take it from the slopes, right
// in every order.
TEST(K6Triangles, FlatBottomSidesFollowTheBottomVerticesX)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> triangle; // drawn turned once, twice, three times
        bool covered[3];              // by the Pentium families, in each order
        bool k6Covered;
        size_t least; // pixels of a covered one
    } cases[] = {
        {"sliver, p left and higher", {{0.0f, 0.0f}, {40.0f, 9.51f}, {41.0f, 10.49f}}, {false, false, false}, false, 0},
        {"sliver mirrored", {{64.0f, 0.0f}, {24.0f, 9.51f}, {23.0f, 10.49f}}, {false, false, false}, false, 0},
        {"x and slopes agree", {{10.0f, 2.0f}, {40.0f, 30.05f}, {20.0f, 30.45f}}, {true, true, true}, true, 100},
        {"one x, apex on the left", {{2.0f, 0.0f}, {62.0f, 20.51f}, {62.0f, 21.49f}}, {false, false, true}, true, 10},
        {"one x, apex on the right", {{62.0f, 0.0f}, {2.0f, 20.51f}, {2.0f, 21.49f}}, {true, true, false}, true, 10},
    };
    Fixture f;
    const struct
    {
        const char* name;
        uint32_t classByte;
    } families[] = {{"mmx", CLASS_PENTIUM_MMX}, {"ii", CLASS_PENTIUM_II}, {"k6", CLASS_K6}};
    for (const auto& family : families)
        for (uint32_t caps : {kLinear, kZPerspective | kGouraud})
            for (const Case& c : cases)
            {
                if (family.classByte == CLASS_K6)
                    f.K6(caps);
                else
                    f.Install(family.classByte, caps, PentiumPolygonFor(caps, family.classByte),
                              PentiumTrapezoidFor(caps, family.classByte));
                std::vector<Vertex> t = c.triangle;
                for (int turn = 0; turn < 3; ++turn)
                {
                    std::rotate(t.begin(), t.begin() + 1, t.end());
                    const size_t pixels = Fixture::CoverageOf(f.Draw(t)).size();
                    const bool covered = family.classByte == CLASS_K6 ? c.k6Covered : c.covered[turn];
                    EXPECT_EQ(TrapezoidCalls().size(), 1u) << family.name << " " << c.what;
                    if (covered)
                        EXPECT_GT(pixels, c.least) << family.name << " " << c.what << " order " << turn << " caps " << caps;
                    else
                        EXPECT_EQ(pixels, 0u) << family.name << " " << c.what << " order " << turn << " caps " << caps;
                }
            }
}

// Against the Pentium II routines and against exact division, on the same triangles: the same
// pixels except where a centre lies within the estimate's error of an edge; at each line's first
// pixel the texture coordinates within one texel of the Pentium II family's, every value within the
// estimate's bound of the exact plane through the prepared vertices.
TEST(K6Triangles, AgainstThePentiumIIFamilyAndExactDivision)
{
    Fixture f;
    const std::vector<std::vector<Vertex>> triangles = SomeTriangles(64, 60);
    const double texelU = S().UScale / 64.0, texelV = S().VScale / 64.0;
    int compared = 0;
    for (uint32_t caps : kAllCaps)
        for (const std::vector<Vertex>& t : triangles)
        {
            const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
            f.PentiumII(caps);
            const std::vector<Call> ii = f.Draw(t);
            f.K6(caps);
            const std::vector<Call> k6 = f.Draw(t);
            const Coverage a = Fixture::CoverageOf(ii), b = Fixture::CoverageOf(k6);
            std::map<std::pair<int, int>, std::pair<int, int>> both;
            for (const auto& [pixel, n] : a)
                both[pixel].first = n;
            for (const auto& [pixel, n] : b)
                both[pixel].second = n;
            for (const auto& [pixel, n] : both)
            {
                if (n.first == n.second)
                    continue;
                EXPECT_LT(EdgeDistance(t, pixel.second + 0.5, pixel.first + 0.5), 0.02)
                    << "caps " << caps << " line " << pixel.first << " column " << pixel.second;
            }

            // The prepared vertices (the K6-2 ones, in the buffer now), for the exact planes.
            double px[3], py[3], pu[3], pv[3], pw[3], pi[3];
            for (int k = 0; k < 3; ++k)
            {
                const SoftVertex& v = S().VertexBuffer[k];
                px[k] = v.X;
                py[k] = v.Y;
                pu[k] = v.U;
                pv[k] = v.V;
                pw[k] = v.W;
                pi[k] = v.Term2;
            }
            auto range = [](const double(&a)[3]) {
                return std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
            };
            // 14 bits for each of the two reciprocals an attribute goes through, and the rounding
            // of single precision on the way.
            const double bound = 0x1p-11;
            std::map<int, const Call*> iiByLine;
            for (const Call& c : ii)
                iiByLine[c.line] = &c;
            for (const Call& c : k6)
            {
                const double x = c.left + 1.0, y = c.line + 1.0;
                const double u = c.AtFirstPixel(c.edge.U, c.dudx), v = c.AtFirstPixel(c.edge.V, c.dvdx);
                EXPECT_NEAR(u, Plane(px, py, pu, x, y), bound * range(pu) + 1.0) << caps;
                EXPECT_NEAR(v, Plane(px, py, pv, x, y), bound * range(pv) + 1.0) << caps;
                double w = 1.0;
                if (caps & (CAPS_Z_TEST | CAPS_FAST_PERSPECTIVE))
                {
                    w = c.AtFirstPixel(c.edge.W, c.dwdx);
                    EXPECT_NEAR(w, Plane(px, py, pw, x, y), bound * range(pw)) << caps;
                }
                if (caps & CAPS_GOURAUD_MONO)
                {
                    EXPECT_NEAR(c.AtFirstPixel(c.edge.I, c.didx), Plane(px, py, pi, x, y), bound * range(pi) + 0.01);
                }
                const auto other = iiByLine.find(c.line);
                if (other == iiByLine.end() || other->second->left != c.left)
                    continue;
                const Call& o = *other->second;
                double ou = o.AtFirstPixel(o.edge.U, o.dudx), ov = o.AtFirstPixel(o.edge.V, o.dvdx);
                double ow = 1.0;
                if (caps & (CAPS_Z_TEST | CAPS_FAST_PERSPECTIVE))
                {
                    ow = o.AtFirstPixel(o.edge.W, o.dwdx);
                    EXPECT_NEAR(w, ow, bound * range(pw)) << caps;
                }
                const double kw = perspective ? w : 1.0, iw = perspective ? ow : 1.0;
                EXPECT_LE(std::fabs(u / kw - ou / iw), texelU) << caps << " line " << c.line;
                EXPECT_LE(std::fabs(v / kw - ov / iw), texelV) << caps << " line " << c.line;
                ++compared;
            }
        }
    EXPECT_GT(compared, 2000);
}

// Vertices of any floats (huge, infinite, NaN, denormal) draw without a fault: every span lies
// inside the viewport, on a line inside it, with xl < xr.
TEST(K6Triangles, AnyFloatsKeepTheSpansInTheViewport)
{
    Fixture f;
    f.r.SetViewport(CScreenRect(3, 2, 60, 45));
    const float specials[] = {0.0f,      -0.0f, 1e-40f,        3e9f,           -3e9f, 1e30f, -1e30f, INFINITY,
                              -INFINITY, NAN,   2147483520.0f, -2147483648.0f, 0.5f,  47.5f, 63.99f};
    std::mt19937 random(64);
    std::uniform_int_distribution<int> pick(0, 2 * int(std::size(specials)) - 1);
    std::uniform_real_distribution<float> plain(-20.0f, 80.0f);
    auto value = [&] {
        const int k = pick(random);
        return k < int(std::size(specials)) ? specials[k] : plain(random);
    };
    for (int n = 0; n < 800; ++n)
    {
        std::vector<Vertex> polygon(3 + n % 4);
        for (Vertex& v : polygon)
            v = {value(), value(), value(), value(), value(), value()};
        f.K6(kAllCaps[n % 8]);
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

namespace
{
// The target format, texture and z-buffer a record draws with, by its key and caps.
struct RecordSetup
{
    uint32_t targetFormat = PF_R5G6B5;
    bool texels8 = false, texels32 = false;
};

RecordSetup SetupOf(const RasterMode& m)
{
    RecordSetup r;
    const uint32_t depth = m.Key & 0xFF00;
    r.targetFormat = depth == 0x800 ? PF_R8G8B8 : depth == 0x1000 ? PF_X8R8G8B8 : PF_R5G6B5;
    r.texels8 = m.Caps & CAPS_TEXELS8;
    r.texels32 = m.Caps & CAPS_TEXELS32;
    return r;
}
} // namespace

// Every K6-2 record drawn through SetProcessor with the K6-2 feature word, on guarded surfaces:
// fans over the whole viewport, past its sides and of arbitrary floats, nothing written outside
// the target and the z-buffer; the textured 15/16-bit records with 16-bit texels draw with this
// family's polygon and trapezoid routines and draw something.
TEST(K6Triangles, EveryRecordDrawsOnGuardedSurfaces)
{
    test::ScopedCpuFeatures features(test::RasterClassOfByte(CLASS_K6).features);
    std::mt19937 random(610);
    std::uniform_real_distribution<float> coordinate(-30.0f, 100.0f), term(-0.5f, 1.5f);
    int records = 0, own = 0;
    for (const RasterMode* m = GetModeTable(); m != ModeTableEnd(); ++m)
    {
        if ((m->Key & 0xFF) != CLASS_K6)
            continue;
        ++records;
        const RecordSetup setup = SetupOf(*m);
        test::GuardedSurface target(64, 48, CPixelFormat::FromId(setup.targetFormat));
        test::GuardedSurface zbuffer(64, 48, CPixelFormat::FromId(PF_Z32));
        CBufferSurface texture16(64, 64, CPixelFormat::FromId(PF_R5G6B5));
        CBufferSurface texture32(64, 64, CPixelFormat::FromId(PF_A8R8G8B8));
        test::FillCoordinateTexture(texture16);
        for (uint32_t i = 0; i < 64 * 64; ++i)
            reinterpret_cast<uint32_t*>(texture32.pixels)[i] = i * 0x9E3779B9u;
        uint8_t indices[64 * 64];
        uint32_t palette[256];
        for (uint32_t i = 0; i < 64 * 64; ++i)
            indices[i] = uint8_t(i * 7);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | (i * 0x010305u);
        CPalettedTexture paletted(indices, 64, 64, palette, target.format);

        CSoftRasterizer r;
        r.SetProcessor(test::RasterClassOfByte(CLASS_K6).features);
        r.SetViewport(CScreenRect(0, 0, 63, 47));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        CBufferSurface shadowMap(64, 64, CPixelFormat::FromId(PF_Z16));
        if (m->Key == 0x2010)
        {
            for (uint32_t i = 0; i < 64 * 64; ++i)
                reinterpret_cast<uint16_t*>(shadowMap.pixels)[i] = uint16_t(i * 0x9E37);
            r.SetTexture(&shadowMap);
            float terms[16] = {};
            terms[0] = terms[5] = terms[10] = terms[15] = 1.0f;
            r.SetShadowTerms(terms, 0.5f, 0.5f, 32.0f, 32.0f, 0.0f, 1.0f, 0);
        }
        else if (setup.texels8)
        {
            r.SetTexture(&paletted.Texture());
            r.SetPalette(&paletted.Palette());
        }
        else
            r.SetTexture(setup.texels32 ? &texture32 : &texture16);
        r.SetBlendFactors(0.5f, 0.25f, 0.75f, 0.0f);
        r.BeginFrame();
        r.SelectMode(m->Caps, m->Key);
        ASSERT_EQ(r.GetMode(), m) << m->Name;
        const bool ownRoutines = m->Polygon == K6PolygonFor(m->Caps & ~CAPS_SPLIT_NARROW) && m->Polygon;
        own += ownRoutines;

        std::vector<std::vector<Vertex>> polygons = {
            {{-0.4f, -0.4f, 0.5f, 0, 0, 0.2f},
             {64.4f, -0.4f, 0.5f, 1, 0, 0.9f},
             {64.4f, 48.4f, 0.25f, 1, 1, 1.4f},
             {-0.4f, 48.4f, 1.0f, 0, 1, -0.3f}},
            {{-20, 5, 1, 0, 0, 1}, {90, 24, 0.5f, 3, 2, 0.5f}, {10, 70, 0.1f, -2, 4, 0}},
        };
        for (int n = 0; n < 20; ++n)
        {
            std::vector<Vertex> p(3 + n % 3);
            for (Vertex& v : p)
                v = {coordinate(random), coordinate(random), term(random), term(random), term(random), term(random)};
            polygons.push_back(p);
        }
        polygons.push_back({{NAN, 3, 1}, {1e30f, 20, 1}, {-3e9f, INFINITY, 0}, {40, 40, NAN}});
        // A grey target, so that every blend changes what it draws over.
        for (uint32_t y = 0; y < 48; ++y)
            std::memset(target.PixelAddress(0, int32_t(y)), 0x55, size_t(64) * target.format.bitsPerPixel / 8);
        std::vector<uint32_t> before;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                before.push_back(target.Pixel(x, y));
        for (const std::vector<Vertex>& p : polygons)
        {
            S().VertexCursor = S().VertexBuffer;
            for (const Vertex& v : p)
            {
                S().VertexCursor->U = v.u;
                S().VertexCursor->V = v.v;
                const float terms[3] = {0.0f, 0.0f, v.i};
                r.SetVertexColor(terms);
                const float xyzw[4] = {v.x, v.y, 0.0f, v.w};
                r.PushVertex(xyzw);
            }
            r.DrawPolygon();
        }
        r.EndFrame();
        EXPECT_TRUE(target.GuardsIntact()) << m->Name;
        EXPECT_TRUE(zbuffer.GuardsIntact()) << m->Name;
        if (ownRoutines)
        {
            int changed = 0;
            for (uint32_t y = 0; y < 48; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    changed += target.Pixel(x, y) != before[y * 64 + x];
            EXPECT_GT(changed, 1000) << m->Name;
        }
    }
    EXPECT_EQ(records, 139);
    EXPECT_EQ(own, 136); // every textured record; the depth-only and shadow ones have their own pairs
}
