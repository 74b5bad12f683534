// The portable polygon and trapezoid routines, seen through a span that records what it is handed,
// and the "wireframe" outlines.
#include "support/Raster.h"

#include "display/Draw.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/portable/PortableRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace raster;
using test::GuardedSurface;
using test::ProbeCall;
using test::ProbeCalls;

namespace
{
RasterState& S()
{
    return g_RasterState;
}

struct Vertex
{
    float x, y, w = 1.0f, u = 0.0f, v = 0.0f, i = 0.0f;
};

// A portable-class context drawing into a guarded r5g6b5 target with a z-buffer and a 64 x 64
// texture, the mode's span replaced by the probe.
class PolygonFixture
{
  public:
    explicit PolygonFixture(uint32_t width = 64, uint32_t height = 48)
        : target(width, height, CPixelFormat::FromId(PF_R5G6B5)), zbuffer(width, height, CPixelFormat::FromId(PF_Z32)),
          texture(64, 64, CPixelFormat::FromId(PF_R5G6B5))
    {
        test::FillCoordinateTexture(texture);
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(height) - 1));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&texture);
        r.BeginFrame();
    }

    void Viewport(const CScreenRect& viewport)
    {
        r.SetViewport(viewport);
    }

    // Selects the mode and puts the probe in its span's place.
    void Mode(uint32_t caps, bool probe = true)
    {
        r.Select(caps);
        if (probe)
            S().SpanRoutine = test::ProbeSpan;
    }

    void Push(const std::vector<Vertex>& vertices)
    {
        S().VertexCursor = S().VertexBuffer;
        for (const Vertex& v : vertices)
        {
            S().VertexCursor->U = v.u;
            S().VertexCursor->V = v.v;
            const float terms[3] = {0.0f, 0.0f, v.i};
            r.SetVertexColor(terms);
            const float p[4] = {v.x, v.y, 0.0f, v.w};
            r.PushVertex(p);
        }
    }

    const std::vector<ProbeCall>& Draw(const std::vector<Vertex>& vertices)
    {
        ProbeCalls().clear();
        Push(vertices);
        r.DrawPolygon();
        return ProbeCalls();
    }

    // How many times each pixel (line, column) was handed to a span.
    std::map<std::pair<int, int>, int> Coverage(const std::vector<Vertex>& vertices)
    {
        std::map<std::pair<int, int>, int> count;
        for (const ProbeCall& call : Draw(vertices))
            for (int x = call.left; x < call.right; ++x)
                ++count[{call.line, x}];
        return count;
    }

    std::set<int> Lines(const std::vector<Vertex>& vertices)
    {
        std::set<int> lines;
        for (const ProbeCall& call : Draw(vertices))
            lines.insert(call.line);
        return lines;
    }

    CSoftRasterizer r;
    GuardedSurface target, zbuffer;
    CBufferSurface texture; // rows of exactly 2^wl texels, as the spans address them
};

// Whether the pixel centre (c + 0.5, r + 0.5) lies inside the convex polygon, and by how much.
double InsideMargin(const std::vector<Vertex>& p, double cx, double cy)
{
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vertex& a = p[i];
        const Vertex& b = p[(i + 1) % p.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    const double sign = area > 0 ? 1 : -1;
    double margin = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vertex& a = p[i];
        const Vertex& b = p[(i + 1) % p.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double cross = (ex * (cy - a.y) - ey * (cx - a.x)) / std::hypot(ex, ey);
        margin = std::min(margin, cross * sign);
    }
    return margin;
}
} // namespace

TEST(PortablePolygon, FewerThanThreeVerticesDrawNothing)
{
    PolygonFixture f;
    f.Mode(CAPS_FLAT);
    EXPECT_TRUE(f.Draw({{10, 10}, {40, 30}}).empty());
    EXPECT_EQ(S().VertexCursor - S().VertexBuffer, 2);
    EXPECT_EQ(S().VertexBuffer[0].X, 10.0f); // not prepared
}

// The fan of a quadrilateral covers each pixel whose centre lies inside it exactly once: the
// diagonal shared by its two triangles has no gap and no double pixel.
TEST(PortablePolygon, QuadrilateralCoversEachInsidePixelOnce)
{
    const std::vector<std::vector<Vertex>> quads = {
        {{10.3f, 5.2f}, {40.7f, 8.9f}, {35.1f, 30.6f}, {8.4f, 25.5f}},
        {{20, 2}, {50, 20}, {20, 40}, {2, 20}},
        {{0.5f, 0.5f}, {30.5f, 0.5f}, {30.5f, 10.5f}, {0.5f, 10.5f}}, // edges through pixel centres
    };
    for (const auto& quad : quads)
    {
        PolygonFixture f;
        f.Mode(CAPS_FLAT);
        const auto coverage = f.Coverage(quad);
        for (const auto& [pixel, count] : coverage)
            EXPECT_EQ(count, 1) << pixel.first << "," << pixel.second;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const double margin = InsideMargin(quad, x + 0.5, y + 0.5);
                if (std::fabs(margin) < 1e-4)
                    continue; // on an edge: the top-left rule decides
                EXPECT_EQ(coverage.count({y, x}) == 1, margin > 0) << x << "," << y;
            }
        // A centre exactly on the top or left edge is out, on the bottom or right edge in.
        if (quad[0].x == 0.5f)
        {
            EXPECT_EQ(coverage.count({0, 5}), 0u);
            EXPECT_EQ(coverage.count({10, 5}), 1u);
            EXPECT_EQ(coverage.count({5, 0}), 0u);
            EXPECT_EQ(coverage.count({5, 30}), 1u);
        }
    }
}

// Lines are those whose centre lies in (top, bottom] after the half-pixel bias.
TEST(PortablePolygon, LinesBetweenTheVertexLines)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> triangle;
        std::set<int> lines;
    } cases[] = {
        {"three vertices on line 10", {{0, 10.2f}, {20, 10.4f}, {10, 10.45f}}, {}},
        {"top 10.2, bottom 11.4", {{0, 10.2f}, {20, 10.2f}, {10, 11.4f}}, {10}},
        {"bottom vertices on a line centre", {{0, 2}, {20, 5.5f}, {0, 5.5f}}, {2, 3, 4, 5}},
        {"top vertices on that centre", {{0, 5.5f}, {20, 5.5f}, {10, 9}}, {6, 7, 8}},
        {"two sections", {{10, 0}, {50, 20.3f}, {0, 40}}, {}},
    };
    for (Case& c : cases)
    {
        PolygonFixture f;
        f.Mode(CAPS_FLAT);
        if (std::string(c.what) == "two sections")
            for (int y = 0; y < 40; ++y)
                c.lines.insert(y);
        EXPECT_EQ(f.Lines(c.triangle), c.lines) << c.what;
        // Each line once, in order.
        int previous = -1;
        for (const ProbeCall& call : ProbeCalls())
        {
            EXPECT_GT(call.line, previous) << c.what;
            previous = call.line;
        }
    }
}

// A triangle reaching above the viewport starts on its first line, with x and the attributes
// advanced to that line's centre.
TEST(PortablePolygon, TriangleAboveClipTopStartsOnClipTop)
{
    PolygonFixture f;
    f.Viewport(CScreenRect(0, 10, 63, 47));
    f.Mode(CAPS_TEXTURED);
    S().UScale = S().VScale = 1.0f;
    const auto& calls = f.Draw({{20, 0, 1, 0, 0}, {60, 0, 1, 0, 0}, {0, 40, 1, 40, 80}});
    ASSERT_FALSE(calls.empty());
    const ProbeCall& first = calls.front();
    EXPECT_EQ(first.line, 10);
    // The left edge runs from (20.5, 0.5) to (0.5, 40.5); line 10's centre is y = 11 there.
    EXPECT_FLOAT_EQ(first.edge.X, 20.5f - 0.5f * 10.5f);
    EXPECT_FLOAT_EQ(first.edge.U, 10.5f);
    EXPECT_FLOAT_EQ(first.edge.V, 21.0f);
    EXPECT_EQ(first.left, 15);
    EXPECT_EQ(first.targetRow, S().TargetPixels + 10 * S().TargetRowBytes);
    EXPECT_EQ(first.zRow, nullptr == S().ZPixels ? nullptr : S().ZPixels + 10 * S().ZRowBytes);
}

// The viewport's last line: a triangle whose middle vertex starts on it draws it with its upper
// section's edges; one lying wholly on it draws nothing; nothing is drawn below it.
TEST(PortablePolygon, ViewportLastLine)
{
    PolygonFixture f;
    f.Viewport(CScreenRect(0, 0, 63, 19));
    f.Mode(CAPS_FLAT);
    std::set<int> all;
    for (int y = 0; y < 20; ++y)
        all.insert(y);
    EXPECT_EQ(f.Lines({{0, 0}, {40, 19.2f}, {0, 30}}), all);
    EXPECT_EQ(ProbeCalls().back().line, 19);
    EXPECT_TRUE(f.Lines({{0, 19.1f}, {40, 19.3f}, {10, 19.8f}}).empty());
    EXPECT_TRUE(f.Lines({{0, 18.6f}, {40, 18.7f}, {10, 19.4f}}).empty()); // starts on the last line
    EXPECT_EQ(f.Lines({{0, 10}, {40, 10}, {10, 60}}).count(19), 1u);
    EXPECT_EQ(*f.Lines({{0, 10}, {40, 10}, {10, 60}}).rbegin(), 19);
}

TEST(PortablePolygon, SpansAreClippedToTheViewportsColumns)
{
    PolygonFixture f;
    f.Viewport(CScreenRect(10, 0, 30, 47));
    f.Mode(CAPS_TEXTURED);
    S().UScale = S().VScale = 1.0f;
    const auto& calls = f.Draw({{0, 0, 1, 0, 0}, {60, 0, 1, 60, 0}, {0, 40, 1, 0, 0}});
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().left, 10);
    EXPECT_EQ(calls.front().right, 31);
    for (const ProbeCall& call : calls)
    {
        EXPECT_GE(call.left, 10);
        EXPECT_LE(call.right, 31);
        EXPECT_LT(call.left, call.right);
        // The span's first pixel's u from the left edge: d = (left + 1) - X, u = U + d x DuDx.
        const float u = call.edge.U + (float(call.left + 1) - call.edge.X) * S().DuDx;
        EXPECT_NEAR(u, float(call.left) + 0.5f, 1e-3f) << call.line;
    }
}

// Linear texturing steps the packed coordinates by trunc(gradient) << 6, truncated toward zero.
TEST(PortablePolygon, LinearStepsTruncateTowardZero)
{
    struct Case
    {
        float uRight;
        int32_t fixed;
    } cases[] = {{270.0f, 2 << 6}, {-270.0f, -(2 << 6)}, {50.0f, 0}, {-99.0f, 0}};
    for (const Case& c : cases)
    {
        PolygonFixture f(128, 128);
        f.Mode(CAPS_TEXTURED);
        S().UScale = S().VScale = 1.0f;
        f.Draw({{0, 0, 1, 0, 0}, {100, 0, 1, c.uRight, c.uRight}, {0, 100, 1, 0, 0}});
        EXPECT_EQ(S().DuDxFixed, c.fixed) << c.uRight;
        EXPECT_EQ(S().DvDxFixed, c.fixed) << c.uRight;
    }
}

// The vertices are prepared in place once per draw, as the mode says.
TEST(PortablePolygon, VerticesArePreparedForTheMode)
{
    struct Case
    {
        uint32_t caps;
        float w, u, i; // expected for a vertex pushed with w 0.5, u 0.25, intensity 1.5 or -0.5
        float negativeI;
    } cases[] = {
        {0x8, 0.5f * 2147483648.0f, 0.25f, 1.5f, -0.5f},                     // Linear: w x 2^31
        {0x20000A, 0.5f, 0.25f * 0.5f, 1.5f, -0.5f},                         // FastPerspective: u x w
        {0x100008, 0.5f * 2147483648.0f, 0.25f, 32767.0f, -0.5f * 32767.0f}, // Gouraudmono
    };
    for (const Case& c : cases)
    {
        PolygonFixture f;
        f.Mode(c.caps);
        S().UScale = S().VScale = 1.0f;
        f.Draw({{0, 0, 0.5f, 0.25f, 0, 1.5f}, {30, 0, 0.5f, 0.25f, 0, -0.5f}, {0, 30, 0.5f, 0.25f, 0, 0}});
        const SoftVertex& v = S().VertexBuffer[0];
        EXPECT_EQ(v.X, 0.5f);
        EXPECT_EQ(v.Y, 0.5f);
        EXPECT_FLOAT_EQ(v.W, c.w) << c.caps;
        EXPECT_FLOAT_EQ(v.U, c.u) << c.caps;
        EXPECT_FLOAT_EQ(v.Term2, c.i) << c.caps;
        EXPECT_FLOAT_EQ(S().VertexBuffer[1].Term2, c.negativeI) << c.caps;
    }
}

// Random polygons, huge, NaN, degenerate and partly off screen, in random viewports: every span
// stays on the viewport's lines and columns, and "wireframe" writes inside the target only.
TEST(PortablePolygon, HostileGeometryStaysInsideTheViewport)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 5e9f, -5e9f,
                              4294967346.0f, 2147483648.0f, 0.5f, 47.5f, 63.999f};
    for (int round = 0; round < 400; ++round)
    {
        PolygonFixture f;
        const int32_t left = int32_t(next() % 80) - 8, top = int32_t(next() % 60) - 8;
        f.Viewport(CScreenRect(left, top, left + int32_t(next() % 90) - 10, top + int32_t(next() % 70) - 10));
        f.r.BeginFrame();
        const bool wire = round % 4 == 0;
        const uint32_t modes[] = {CAPS_FLAT, CAPS_TEXTURED, 0x20000A, 0x20010E, 0x100008, 0x107, 0x6};
        f.Mode(wire ? CAPS_WIREFRAME : modes[next() % 7], !wire);
        const int count = 3 + int(next() % 6);
        std::vector<Vertex> polygon;
        for (int k = 0; k < count; ++k)
        {
            Vertex v{float(int(next() % 200) - 70) + (next() % 100) / 100.0f,
                     float(int(next() % 160) - 50) + (next() % 100) / 100.0f};
            if (next() % 5 == 0)
                v.x = specials[next() % 12];
            if (next() % 5 == 0)
                v.y = specials[next() % 12];
            v.w = next() % 7 == 0 ? specials[next() % 12] : (next() % 100 + 1) / 100.0f;
            v.u = float(int(next() % 400) - 200) / 10.0f;
            v.i = float(next() % 20) / 10.0f;
            polygon.push_back(v);
        }
        if (next() % 3 == 0)
            polygon[1] = polygon[0]; // degenerate
        for (const ProbeCall& call : f.Draw(polygon))
        {
            ASSERT_GE(call.line, S().ClipTop) << round;
            ASSERT_LT(call.line, S().ClipBottomEnd) << round;
            ASSERT_GE(call.left, S().ClipLeft) << round;
            ASSERT_LE(call.right, S().ClipRightEnd) << round;
            ASSERT_LT(call.left, call.right) << round;
            if (call.caps & (CAPS_Z_TEST | CAPS_INTERPOLATE_W))
            {
                ASSERT_EQ(call.zRow - S().ZPixels, ptrdiff_t(call.line) * S().ZRowBytes) << round;
            }
        }
        EXPECT_TRUE(f.target.GuardsIntact()) << round;
        EXPECT_TRUE(f.zbuffer.GuardsIntact()) << round;
    }
}

// A y beyond 2^32 keeps only the low 32 bits of its line (the portable conversion), so an edge may
// end above the line it starts on. The lower section's rows are then taken from its own first line,
// never continued from where the upper section would have left them.
TEST(PortablePolygon, WrappedLineNumbersKeepRowsOnTheirLines)
{
    PolygonFixture f(32, 1100);
    f.Mode(CAPS_FLAT);
    const auto& calls = f.Draw({{10, 900}, {0, 1000}, {4e9f, 4294967808.0f}});
    for (const ProbeCall& call : calls)
    {
        ASSERT_LT(call.line, 1100);
        ASSERT_GE(call.line, 0);
    }
    EXPECT_FALSE(calls.empty());
    EXPECT_TRUE(f.target.GuardsIntact());
}

// "wireframe" draws each fan triangle's three edges with the display's line drawing: the same
// pixels as those lines, truncated end points, clipped to the viewport, z-buffer untouched.
TEST(Wireframe, OutlinesTheFansTriangles)
{
    struct Case
    {
        const char* what;
        std::vector<Vertex> polygon;
        CScreenRect viewport;
    } cases[] = {
        {"triangle", {{10.9f, 5.9f}, {50.2f, 12.7f}, {20.5f, 40.1f}}, CScreenRect(0, 0, 63, 47)},
        {"quadrilateral", {{5, 5}, {55, 8}, {50, 40}, {8, 35}}, CScreenRect(0, 0, 63, 47)},
        {"pentagon leaving the viewport", {{-20, 10}, {30, -15}, {90, 20}, {40, 70}, {0, 40}},
         CScreenRect(4, 6, 50, 30)},
    };
    for (const Case& c : cases)
    {
        PolygonFixture f;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
            {
                const uint32_t value = 0x12345678;
                std::memcpy(f.zbuffer.PixelAddress(int32_t(x), int32_t(y)), &value, 4);
            }
        f.Viewport(c.viewport);
        f.r.BeginFrame();
        f.Mode(0x20010E, false); // no texture of 8 bits: falls to "wireframe"
        f.r.SetPalette(nullptr);
        f.Mode(0x20810E, false);
        ASSERT_EQ(f.r.GetMode(), GetModeTable());
        f.Draw(c.polygon);

        GuardedSurface expected(64, 48, CPixelFormat::FromId(PF_R5G6B5));
        CScreenRect clip = c.viewport;
        for (size_t i = 2; i < c.polygon.size(); ++i)
        {
            const Vertex* corner[3] = {&c.polygon[0], &c.polygon[i - 1], &c.polygon[i]};
            for (int e = 0; e < 3; ++e)
            {
                const Vertex& a = *corner[e];
                const Vertex& b = *corner[(e + 1) % 3];
                DrawLineInRect(expected, CIntPoint(int32_t(a.x), int32_t(a.y)), CIntPoint(int32_t(b.x), int32_t(b.y)),
                               clip, 0xFFFFFFFF);
            }
        }
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                ASSERT_EQ(f.target.Pixel(x, y), expected.Pixel(x, y)) << c.what << " " << x << "," << y;
        EXPECT_GT(f.target.CountNonZero(), 0u);
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                ASSERT_EQ(f.zbuffer.Pixel(x, y), 0x12345678u);
        EXPECT_TRUE(f.target.GuardsIntact());
        // The vertices are not prepared.
        EXPECT_EQ(S().VertexBuffer[0].X, c.polygon[0].x);
    }
    // (10.9, 5.9) is plotted at (10, 5).
    PolygonFixture f;
    f.Mode(CAPS_WIREFRAME, false);
    f.Draw({{10.9f, 5.9f}, {30.2f, 5.2f}, {10.4f, 20.8f}});
    EXPECT_NE(f.target.Pixel(10, 5), 0u);
    EXPECT_EQ(f.target.Pixel(11, 6), 0u);
}

// The two descriptions of "wireframe" give each triangle's edges in opposite directions (0 to i - 1,
// i - 1 to i, i to 0, or the reverse of each). The display's line drawing is not symmetric (a line
// and its reverse may differ in the pixels where it steps), so the order matters: the outlines
// are drawn 0 to i - 1, i - 1 to i, i to 0 (the test above pins that order).
TEST(Wireframe, LineDrawingDependsOnTheDirection)
{
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % 120) - 30;
    };
    const CScreenRect clip(3, 2, 58, 44);
    int differing = 0;
    for (int i = 0; i < 200; ++i)
    {
        const CIntPoint a(next(), next()), b(next(), next());
        GuardedSurface forward(64, 48, CPixelFormat::FromId(PF_R5G6B5)), backward(64, 48, CPixelFormat::FromId(PF_R5G6B5));
        DrawLineInRect(forward, a, b, clip, 0xFFFFFFFF);
        DrawLineInRect(backward, b, a, clip, 0xFFFFFFFF);
        bool same = true;
        for (uint32_t y = 0; y < 48 && same; ++y)
            for (uint32_t x = 0; x < 64 && same; ++x)
                same = forward.Pixel(x, y) == backward.Pixel(x, y);
        differing += !same;
    }
    EXPECT_GT(differing, 0);
}
