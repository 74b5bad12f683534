// The depth-only and shadow modes of the Pentium MMX, Pentium II / III and K6-2 families: their
// spans on one line of guarded surfaces, their records drawn through the processor feature words,
// and the families compared with one another and with the portable spans.
#include "support/Raster.h"

#include "platform/cpu/FloatRounding.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/k6/DepthShadowK63D.h"
#include "render3d/spans/pentium/DepthShadowRoutines.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/portable/PortableRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace raster;
using test::GuardedSurface;

namespace
{
RasterState& S() { return g_RasterState; }

void SetWord(CSurface& surface, uint32_t x, uint32_t y, uint32_t value)
{
    uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
    for (uint32_t b = 0; b < surface.format.bitsPerPixel / 8; ++b)
        p[b] = uint8_t(value >> (8 * b));
}

std::string Trimmed(const char* name)
{
    std::string s(name);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::vector<uint32_t> Pixels(const GuardedSurface& surface)
{
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
            out.push_back(surface.Pixel(x, y));
    return out;
}

void Fill(GuardedSurface& surface, uint32_t value)
{
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
            SetWord(surface, x, y, value);
}

// A span called as its trapezoid routine would: inside the x87 families' rounding guard.
__attribute__((noinline)) void CallSpan(RasterRoutine span)
{
    CScopedRoundTowardZero rounding;
    span();
}

constexpr uint32_t kDepth32 = 0x106, kDepth16 = 0x806, kShadow = 0x10117;
} // namespace

// The depth-only spans on one line: the start depth at the centre of the first pixel, the
// truncated step, a pixel stored when its depth is not smaller than the stored one (the upper 16
// bits on a 16-bit z-buffer); neighbouring rows and the guards untouched.
TEST(DepthOnlySpans, NotSmallerRuleOnBothZBuffers)
{
    struct Case
    {
        RasterRoutine span;
        int zBytes;
        bool k6;
        float x, z, dzdx; // the edge's X (0.5 added) and Z at the line centre, the gradient
        int32_t left, right;
        uint32_t firstZ; // the expected depth of pixel `left`
    } cases[] = {
        // X = 4.0, right edge at 8.0: pixels 4 to 7, the first evaluated at 4.5.
        {SpanZi32b32AsmMMX3, 4, false, 4.0f, 1048576.0f, 1000.0f, 4, 8, 1048576 + 1000},
        {SpanZi32b32K63D, 4, true, 4.0f, 1048576.0f, 1000.0f, 4, 8, 1048576 + 1000},
        // A gradient of -3.7 steps by exactly -3.
        {SpanZi32b32AsmMMX3, 4, false, 0.5f, 4000.0f, -3.7f, 0, 40, 4000 - 2},
        {SpanZi32b32K63D, 4, true, 0.5f, 4000.0f, -3.7f, 0, 40, 4000 - 2},
        // 16-bit z-buffer: low 16 bits ignored; lines of 1 and 40 pixels.
        {SpanZi32b15AsmMMX3, 2, false, 3.5f, 536870912.0f, 65536.0f, 3, 4, 536870912 + 32768},
        {SpanZi32b15AsmMMX3, 2, false, 0.5f, 536870912.0f, 98304.0f, 0, 40, 536870912 + 49152},
        {SpanZi32b15K63D, 2, true, 0.5f, 536870912.0f, 98304.0f, 0, 40, 536870912 + 49152},
        // Depths across 2^31 and wrapping past 2^32 on lines of 35 and 37 pixels.
        {SpanZi32b15AsmMMX3, 2, false, 3.5f, 2146435072.0f, 1048576.0f, 3, 38, 2146435072u + 524288},
        {SpanZi32b32AsmMMX3, 4, false, 2.5f, 2147418112.0f, 65536.0f, 2, 39, 2147418112u + 32768},
        {SpanZi32b32K63D, 4, true, 0.5f, 2147483520.0f, 0.0f, 0, 37, 2147483520u},
        // A start depth of 2^31 or more (1/z >= 1): the integer indefinite on the x87, saturated
        // on the K6-2.
        {SpanZi32b32AsmMMX3, 4, false, 0.5f, 3221225472.0f, 0.0f, 0, 8, 0x80000000u},
        {SpanZi32b32K63D, 4, true, 0.5f, 3221225472.0f, 0.0f, 0, 8, 0x7FFFFFFFu},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases)
    {
        GuardedSurface target(40, 3, CPixelFormat::FromId(PF_R5G6B5));
        GuardedSurface zbuffer(40, 3, CPixelFormat::FromId(c.zBytes == 4 ? PF_Z32 : PF_Z16));
        RasterState& s = S();
        PackedEdge edge;
        edge.X = c.x;
        edge.W = c.z;
        s.DwDx = c.dzdx;
        s.MmxZStep = c.k6 ? TruncK6(c.dzdx) : TruncX87(c.dzdx);
        s.MmxLeftEdge = &edge;
        s.MmxSpanLeft = c.left;
        s.MmxSpanRight = c.right;
        s.MmxZRow = zbuffer.PixelAddress(0, 1);
        s.MmxTargetRow = nullptr;

        // Stored values one below, equal to and one above each pixel's depth.
        std::vector<uint32_t> expect(40);
        for (int32_t x = 0; x < 40; ++x)
        {
            const uint32_t z = c.firstZ + uint32_t(x - c.left) * uint32_t(s.MmxZStep);
            const uint32_t form = c.zBytes == 4 ? z : z >> 16;
            const uint32_t stored = (form + uint32_t(int32_t(rng() % 3) - 1)) & (c.zBytes == 4 ? ~0u : 0xFFFFu);
            SetWord(zbuffer, uint32_t(x), 1, stored);
            const bool inside = x >= c.left && x < c.right;
            expect[x] = inside && form >= stored ? form : stored;
        }
        CallSpan(c.span);
        for (uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(zbuffer.Pixel(x, 1), expect[x]) << "case " << (&c - cases) << " x " << x;
        EXPECT_EQ(zbuffer.Pixel(0, 0) | zbuffer.Pixel(0, 2), 0u);
        EXPECT_EQ(target.CountNonZero(), 0u);
        EXPECT_TRUE(zbuffer.GuardsIntact());
    }
}

namespace
{
struct Vertex
{
    float x, y, w;
};

// A context on a 64 x 48 target of the given format with a z-buffer of the given format.
struct DepthRig
{
    CSoftRasterizer r;
    GuardedSurface target, zbuffer;

    DepthRig(uint32_t targetFormat, uint32_t zFormat)
        : target(64, 48, CPixelFormat::FromId(targetFormat)), zbuffer(64, 48, CPixelFormat::FromId(zFormat))
    {
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(1, 2, 60, 45));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetColor(0xFFFFFFFFu);
        r.BeginFrame();
    }

    // Draws the polygon with the record that caps selects for the feature word; the record's name.
    std::string Draw(uint32_t features, uint32_t caps, const std::vector<Vertex>& polygon)
    {
        r.SetProcessor(features);
        r.Select(caps);
        S().VertexCursor = S().VertexBuffer;
        for (const Vertex& v : polygon)
        {
            const float p[4] = {v.x, v.y, 0.0f, v.w};
            r.PushVertex(p);
        }
        r.DrawPolygon();
        return Trimmed(r.GetMode()->Name);
    }
};

// Polygons whose vertices, edge slopes, depth gradients and slope differences are exact in binary
// (1/z = 1/4 + x/1024 + y/2048), with edges clear of pixel centres; the last lies partly outside
// the viewport.
std::vector<std::vector<Vertex>> ExactPolygons()
{
    auto v = [](float x, float y) { return Vertex{x, y, 0.25f + x / 1024.0f + y / 2048.0f}; };
    return {
        {v(8.25f, 4.0f), v(40.25f, 36.0f), v(8.25f, 36.0f)},
        {v(24.25f, 4.0f), v(40.25f, 20.0f), v(24.25f, 36.0f), v(8.25f, 20.0f)},
        {v(-7.75f, -4.0f), v(56.25f, -4.0f), v(56.25f, 60.0f), v(-7.75f, 60.0f)},
        // Edge slopes 0 and 3: the gradient is one exact division by 3.
        {v(10.25f, 4.0f), v(58.25f, 20.0f), v(10.25f, 36.0f)},
    };
}
} // namespace

// Every depth-only record drawn through SetProcessor with the Pentium MMX, II, III and K6-2
// feature words on guarded surfaces: its own family's routines, the target never touched, and on
// exact polygons the depths of the portable record (nothing stored before, so its strict test
// and theirs agree).
TEST(DepthOnlyRecords, EveryClassDrawsThePortableDepths)
{
    // The Pentium II's scan starts after the records of key 0x628 that lead its class: it draws
    // depth only with the portable records, the Pentium III with these.
    struct Record
    {
        const char* cls;
        RasterRoutine polygon;
    } records[] = {
        {"mmx", PolygonZi32b15MX},
        {"p2", PolygonC},
        {"p3", PolygonDepthOnlyII},
        {"k6", PolygonDepthOnlyK63D},
    };
    const std::vector<std::vector<Vertex>> polygons = ExactPolygons();
    for (uint32_t caps : {kDepth32, kDepth16})
        for (const auto& polygon : polygons)
        {
            const uint32_t zFormat = caps == kDepth32 ? PF_Z32 : PF_Z16;
            DepthRig portable(PF_R5G6B5, zFormat);
            ASSERT_EQ(portable.Draw(0x1, caps, polygon), caps == kDepth32 ? "Zi32b32C" : "Zi32b15C");
            const std::vector<uint32_t> expected = Pixels(portable.zbuffer);
            ASSERT_GT(portable.zbuffer.CountNonZero(), 200u);
            for (const Record& rec : records)
            {
                if (caps == kDepth32 && rec.polygon == PolygonZi32b15MX)
                    continue; // the Pentium MMX has no 32-bit depth-only record
                if (rec.polygon == PolygonDepthOnlyK63D && &polygon == &polygons.back())
                    continue; // the K6-2 multiplies by the estimate of 1/3
                uint32_t features = 0;
                for (const test::RasterClass& c : test::kRasterClasses)
                    if (std::string(c.name) == rec.cls)
                        features = c.features;
                DepthRig rig(PF_R5G6B5, zFormat);
                const std::string name = rig.Draw(features, caps, polygon);
                if (rec.polygon == PolygonC)
                    EXPECT_EQ(name, caps == kDepth32 ? "Zi32b32C" : "Zi32b15C") << rec.cls;
                else
                    EXPECT_EQ(name, caps == kDepth32 ? "Zi32b32AsmMMX3" : "Zi32b15AsmMMX3") << rec.cls;
                EXPECT_EQ(rig.r.GetMode()->Polygon, rec.polygon) << rec.cls;
                EXPECT_EQ(Pixels(rig.zbuffer), expected) << rec.cls << " caps " << caps;
                EXPECT_EQ(rig.target.CountNonZero(), 0u) << rec.cls;
                EXPECT_TRUE(rig.target.GuardsIntact());
                EXPECT_TRUE(rig.zbuffer.GuardsIntact());
            }
        }
}

// On any triangle the K6-2 depths stay within the 14-bit reciprocal's reach of the Pentium II
// ones: the edges' and the start value's rounding plus the step's error over the line.
TEST(DepthOnlyRecords, K6DepthsFollowThePentiumIIOnes)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-10.0f, 74.0f), depth(0.05f, 0.9f);
    for (int n = 0; n < 60; ++n)
    {
        const std::vector<Vertex> t = {
            {pos(rng), pos(rng), depth(rng)}, {pos(rng), pos(rng), depth(rng)}, {pos(rng), pos(rng), depth(rng)}};
        DepthRig p2(PF_R5G6B5, PF_Z32), k6(PF_R5G6B5, PF_Z32);
        p2.Draw(test::RasterClassOfByte(CLASS_PENTIUM_II).features, kDepth32, t);
        k6.Draw(test::RasterClassOfByte(CLASS_K6).features, kDepth32, t);
        const float dzdx = std::fabs(S().DwDx);
        // The edges' depths come from the estimate too: its error scales with the depth range.
        const double range = (std::max({t[0].w, t[1].w, t[2].w}) - std::min({t[0].w, t[1].w, t[2].w})) * 2147483648.0;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
            {
                const double a = p2.zbuffer.Pixel(x, y), b = k6.zbuffer.Pixel(x, y);
                if (a == 0 || b == 0)
                    continue; // an edge pixel one family covers alone
                const double bound = 256.0 + range * 0x1p-12 + 64.0 * (double(dzdx) * 0x1p-12 + 1.0);
                ASSERT_LE(std::fabs(a - b), bound) << "triangle " << n << " at " << x << "," << y;
            }
        EXPECT_TRUE(k6.zbuffer.GuardsIntact());
    }
}

namespace
{
// One line of shadow span on row 1 of an a1r5g5b5 target, a 32-bit z-buffer and a 16 x 4 shadow
// map. The terms make h = t, so that the pixel at column x projects to map column
// trunc(x - 1.5) (x = 0 to -1, x = 17 to 15, x = 18 to 16, outside), map row 1, and its light
// depth is trunc(32767 zs / K): 16383 for zs = 2^30.
struct ShadowLineRig
{
    GuardedSurface target{24, 3, CPixelFormat::FromId(PF_A1R5G5B5)};
    GuardedSurface zbuffer{24, 3, CPixelFormat::FromId(PF_Z32)};
    GuardedSurface map{16, 4, CPixelFormat::FromId(PF_Z16)};
    CSoftRasterizer r;

    ShadowLineRig(int32_t bias, float scale)
    {
        Fill(zbuffer, 1u << 30);
        r.SetProcessor(0);
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&map);
        r.SetColor(0xFFFFFFFFu);
        r.SetViewport(CScreenRect(0, 0, 23, 2));
        r.BeginFrame();
        float m[16] = {};
        m[0 * 4 + 3] = scale;         // row term of the map row
        m[1 * 4 + 2] = scale;         // column term of the map column
        m[2 * 4 + 0] = scale;         // h
        m[2 * 4 + 2] = -2.0f * scale; // column - 2
        m[2 * 4 + 3] = 0.5f * scale;  // row + 0.5
        r.SetShadowTerms(m, 0, 0, 0, 0, 0.5f, 0.0f, bias);
        RasterState& s = S();
        for (int k = 0; k < 4; ++k)
            s.ShadowLine[k] = s.ShadowMatrix[0][k] + s.ShadowMatrix[2][k];
        s.MmxSpanLeft = 0;
        s.MmxSpanRight = 24;
        s.MmxTargetRow = target.PixelAddress(0, 1);
        s.MmxZRow = zbuffer.PixelAddress(0, 1);
    }
};
} // namespace

// The shadow spans on one line: the bias rule, the map's edges, pixels without a stored depth or
// with one of 1/z >= 1; only painted target pixels written, the z-buffer only read. The light
// depths are exact for the x87 and K6-2 spans here; the SSE span's estimate moves them by a few
// units, so it is given occluders clear of the threshold.
TEST(ShadowSpans, PaintByTheMapTheBiasAndTheStoredDepth)
{
    struct Span
    {
        const char* name;
        RasterRoutine span;
        bool exact;
    } spans[] = {{"ShadowFlatPII", SpanShadowFlatPII, true},
                 {"ShadowFlatK63D", SpanShadowFlatK63D, true},
                 {"ShadowFlatP!!!", SpanShadowFlatP3, false}};
    struct Case
    {
        int32_t bias;
        uint16_t occluder; // every texel of map row 1
        float scale;       // 65536: light depth 0
        bool painted;      // the pixels that project into the map
    } cases[] = {
        {100, 16383 + 100, 1.0f, false}, // nearer by exactly the bias
        {100, 16383 + 101, 1.0f, true},  // by one more
        {0, 16383, 1.0f, false},         {-20000, 0, 1.0f, true},
        {-1, 0, 65536.0f, true}, // texel 0, light depth 0, bias -1
        {0, 0, 65536.0f, false},         {100, 30000, 1.0f, true},
        {100, 10000, 1.0f, false},
    };
    for (const Span& sp : spans)
        for (const Case& c : cases)
        {
            if (!sp.exact && std::abs(int32_t(c.occluder) - 16383 - c.bias) < 50 && c.scale == 1.0f)
                continue;
            ShadowLineRig rig(c.bias, c.scale);
            for (uint32_t u = 0; u < 16; ++u)
            {
                SetWord(rig.map, u, 1, c.occluder);
                SetWord(rig.map, u, 0, 65535); // rows the pixels do not project to
                SetWord(rig.map, u, 2, 65535);
            }
            SetWord(rig.zbuffer, 5, 1, 0);           // nothing drawn
            SetWord(rig.zbuffer, 6, 1, 0x80000000u); // 1/z of 1
            SetWord(rig.zbuffer, 7, 1, 0xC0000000u); // 1/z of 1.5
            const std::vector<uint32_t> zBefore = Pixels(rig.zbuffer);
            CallSpan(sp.span);
            for (uint32_t x = 0; x < 24; ++x)
            {
                const bool inMap = x >= 1 && x <= 17;
                const bool noDepth = x >= 5 && x <= 7;
                const uint32_t expect = c.painted && inMap && !noDepth ? 0xFFFFu : 0u;
                ASSERT_EQ(rig.target.Pixel(x, 1), expect)
                    << sp.name << " bias " << c.bias << " occluder " << c.occluder << " x " << x;
            }
            EXPECT_EQ(rig.target.Pixel(3, 0) | rig.target.Pixel(3, 2), 0u);
            EXPECT_EQ(Pixels(rig.zbuffer), zBefore);
            EXPECT_TRUE(rig.target.GuardsIntact());
            EXPECT_TRUE(rig.zbuffer.GuardsIntact());
        }
}

// The SSE and K6-2 spans compute the x87 span's map column, row and light depth to within one,
// on random terms whose values stay well inside the reciprocal estimates' 12 bits (light depths
// below 1024); the column and row on the x87 span stay clear of the map's edges, so that all
// three take the same pixels.
TEST(ShadowSpans, EstimatesStayWithinOneOfTheX87Span)
{
    GuardedSurface zbuffer(64, 1, CPixelFormat::FromId(PF_Z32));
    CBufferSurface map(64, 64, CPixelFormat::FromId(PF_Z16));
    CSoftRasterizer r;
    r.SetTexture(&map);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int compared = 0;
    for (int n = 0; n < 200; ++n)
    {
        for (uint32_t x = 0; x < 64; ++x)
            SetWord(zbuffer, x, 0, (1u << 28) + (rng() % (3u << 28)));
        // h = m30 + t (m20 + x m10 + y m00) in about [32, 450]; columns 2 and 3 about 10 and 30
        // times column 0, with small terms of their own.
        float m[16];
        m[0] = 0.2f * unit(rng), m[4] = 0.2f * unit(rng), m[8] = 16.0f + 8.0f * unit(rng), m[12] = 20.0f * unit(rng);
        for (int row = 0; row < 4; ++row)
        {
            m[row * 4 + 1] = unit(rng) - 0.5f;
            m[row * 4 + 2] = m[row * 4] * (8.0f + 4.0f * unit(rng)) + 0.1f * (unit(rng) - 0.5f);
            m[row * 4 + 3] = m[row * 4] * (28.0f + 4.0f * unit(rng)) + 0.1f * (unit(rng) - 0.5f);
        }
        r.SetShadowTerms(m, 0, 0, 0, 0, 0.5f * unit(rng), 0.5f * unit(rng), 0);
        RasterState& s = S();
        const float y = float(rng() % 48);
        for (int k = 0; k < 4; ++k)
            s.ShadowLine[k] = y * s.ShadowMatrix[0][k] + s.ShadowMatrix[2][k];
        s.MmxSpanLeft = int32_t(rng() % 8);
        s.MmxSpanRight = 56 + int32_t(rng() % 9);
        s.MmxZRow = zbuffer.PixelAddress(0, 0);

        const std::vector<ShadowSample> x87 = TraceShadowFlatPII();
        const std::vector<ShadowSample> sse = TraceShadowFlatP3();
        const std::vector<ShadowSample> k6 = TraceShadowFlatK63D();
        ASSERT_EQ(int32_t(x87.size()), s.MmxSpanRight - s.MmxSpanLeft);
        ASSERT_EQ(sse.size(), x87.size());
        ASSERT_EQ(k6.size(), x87.size());
        for (size_t i = 0; i < x87.size(); ++i)
        {
            ASSERT_LT(x87[i].d, 1024);
            for (const ShadowSample* other : {&sse[i], &k6[i]})
            {
                ASSERT_EQ(other->x, x87[i].x);
                ASSERT_LE(std::abs(other->u - x87[i].u), 1) << "terms " << n << " x " << x87[i].x;
                ASSERT_LE(std::abs(other->v - x87[i].v), 1) << "terms " << n << " x " << x87[i].x;
                ASSERT_LE(std::abs(other->d - x87[i].d), 1) << "terms " << n << " x " << x87[i].x;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 8000);
}

namespace
{
// What a shadow span was handed on each line: the line and ShadowLine.
struct LineTerms
{
    int32_t line;
    float terms[4];
};
std::vector<LineTerms> g_lines;

void RecordShadowLine()
{
    const RasterState& s = S();
    LineTerms t;
    t.line = int32_t((s.MmxTargetRow - s.TargetPixels) / s.TargetRowBytes);
    std::copy(s.ShadowLine, s.ShadowLine + 4, t.terms);
    g_lines.push_back(t);
    EXPECT_EQ((s.MmxZRow - s.ZPixels) / s.ZRowBytes, t.line);
}
} // namespace

// Every line of both trapezoids of a triangle, whichever edge changes at the middle vertex, is
// projected with the ShadowLine of that line (y x row 0 + row 2), on the Pentium II and the K6-2.
TEST(ShadowRecords, EveryLineGetsItsOwnShadowLine)
{
    const std::vector<std::vector<Vertex>> triangles = {
        {{30.3f, 2.7f, 1}, {50.6f, 20.2f, 1}, {10.1f, 40.9f, 1}}, // the right edge changes
        {{30.3f, 2.7f, 1}, {10.6f, 20.2f, 1}, {50.1f, 40.9f, 1}}, // the left edge changes
    };
    DepthRig rig(PF_A1R5G5B5, PF_Z32);
    GuardedSurface map(64, 64, CPixelFormat::FromId(PF_Z16));
    rig.r.SetTexture(&map);
    const float m[16] = {0.25f, 0.5f, 1.5f, -2.0f, 0, 0, 0, 0, 3.0f, 0.75f, -1.25f, 7.0f, 0, 0, 0, 0};
    rig.r.SetShadowTerms(m, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t features :
         {test::RasterClassOfByte(CLASS_PENTIUM_II).features, test::RasterClassOfByte(CLASS_K6).features})
        for (const auto& t : triangles)
        {
            rig.r.SetProcessor(features);
            rig.r.Select(kShadow);
            S().SpanRoutine = RecordShadowLine;
            g_lines.clear();
            S().VertexCursor = S().VertexBuffer;
            for (const Vertex& v : t)
            {
                const float p[4] = {v.x, v.y, 0.0f, v.w};
                rig.r.PushVertex(p);
            }
            S().PolygonRoutine();
            ASSERT_GE(g_lines.size(), 36u);
            EXPECT_EQ(g_lines.back().line, 40);
            for (size_t i = 0; i < g_lines.size(); ++i)
            {
                for (int k = 0; k < 4; ++k)
                {
                    if (k == 1 && features == test::RasterClassOfByte(CLASS_PENTIUM_II).features)
                        continue; // column 1 is not carried by the x87 routine
                    const float y = float(g_lines[i].line);
                    EXPECT_NEAR(g_lines[i].terms[k], y * m[k] + m[8 + k], 1e-3f) << "line " << g_lines[i].line;
                }
            }
        }
}

namespace
{
// A whole-frame shadow fixture on a 64 x 48 a1r5g5b5 target: z-buffer regions with no depth,
// depth 2 and depth 4; a 64 x 64 map of occluders 0, 20000, 40000 and 65535 in 4 x 4 blocks. The
// terms project the pixel (x, y) to map column trunc(1.25 x + 0.375) and row trunc(y - 3.5), at
// light depth 16383 or 8191: every decision lies far from its threshold, and pixels left and
// right of the map and above it are outside.
struct ShadowFrame
{
    CSoftRasterizer r;
    GuardedSurface target{64, 48, CPixelFormat::FromId(PF_A1R5G5B5)};
    GuardedSurface zbuffer{64, 48, CPixelFormat::FromId(PF_Z32)};
    GuardedSurface map{64, 64, CPixelFormat::FromId(PF_Z16)};

    ShadowFrame()
    {
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                SetWord(zbuffer, x, y, x < 8 ? 0u : (x + y) % 3 ? 1u << 30 : 1u << 29);
        const uint16_t occluders[4] = {0, 20000, 40000, 65535};
        for (uint32_t v = 0; v < 64; ++v)
            for (uint32_t u = 0; u < 64; ++u)
                SetWord(map, u, v, occluders[(u / 4 + v / 4 * 3) % 4]);
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, 63, 47));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&map);
        r.SetColor(0xFFFFFFFFu);
        r.BeginFrame();
        float m[16] = {};
        m[0 * 4 + 3] = 1.0f;
        m[1 * 4 + 2] = 1.25f;
        m[2 * 4 + 0] = 1.0f;
        m[2 * 4 + 3] = -4.0f;
        // The portable span's open bounds keep the same columns and rows.
        r.SetShadowTerms(m, -1.5f, -1.5f, 63.5f, 63.5f, 0.375f, 0.5f, 100);
    }

    std::string Draw(uint32_t features)
    {
        Fill(target, 0);
        r.SetProcessor(features);
        r.Select(kShadow);
        const std::vector<Vertex> polygons[] = {
            {{2.3f, 1.2f, 1}, {70.4f, 3.7f, 1}, {60.2f, 30.1f, 1}, {-5.5f, 44.4f, 1}},
            {{-3.0f, 30.0f, 1}, {66.0f, 40.0f, 1}, {20.0f, 52.0f, 1}},
        };
        for (const auto& polygon : polygons)
        {
            S().VertexCursor = S().VertexBuffer;
            for (const Vertex& v : polygon)
            {
                const float p[4] = {v.x, v.y, 0.0f, v.w};
                r.PushVertex(p);
            }
            r.DrawPolygon();
        }
        return Trimmed(r.GetMode()->Name);
    }
};
} // namespace

// Every shadow record drawn through SetProcessor with the Pentium MMX (served by the portable
// record), II, III and K6-2 feature words on guarded surfaces paints the portable record's pixels.
TEST(ShadowRecords, EveryClassPaintsThePortablePixels)
{
    ShadowFrame frame;
    ASSERT_EQ(frame.Draw(0x1), "ShadowFlatC");
    const std::vector<uint32_t> expected = Pixels(frame.target);
    const uint32_t painted = frame.target.CountNonZero();
    ASSERT_GT(painted, 300u);
    ASSERT_LT(painted, 64u * 48u - 600u);
    const std::vector<uint32_t> zBefore = Pixels(frame.zbuffer);
    const struct
    {
        uint32_t classByte;
        const char* record;
        RasterRoutine span;
    } classes[] = {
        {CLASS_PENTIUM_MMX, "ShadowFlatC", nullptr},
        {CLASS_PENTIUM_II, "ShadowFlatPII", SpanShadowFlatPII},
        {CLASS_PENTIUM_III, "ShadowFlatP!!!", SpanShadowFlatP3},
        {CLASS_K6, "ShadowFlatK63D", SpanShadowFlatK63D},
    };
    for (const auto& c : classes)
    {
        EXPECT_EQ(frame.Draw(test::RasterClassOfByte(c.classByte).features), c.record);
        if (c.span)
        {
            EXPECT_EQ(frame.r.GetMode()->Span, c.span);
        }
        EXPECT_EQ(Pixels(frame.target), expected) << c.record;
        EXPECT_EQ(Pixels(frame.zbuffer), zBefore) << c.record;
        EXPECT_TRUE(frame.target.GuardsIntact()) << c.record;
        EXPECT_TRUE(frame.zbuffer.GuardsIntact()) << c.record;
    }
    // The SSE span leaves no MXCSR of its own behind.
    EXPECT_EQ(CScopedRoundTowardZero::CurrentRounding(), 0u);
}

// The shadow modes need a 16-bit depth map whose sides are powers of two: any other map selects
// "wireframe", on every class.
TEST(ShadowRecords, MapSidesMustBePowersOfTwo)
{
    struct Case
    {
        uint32_t width, height;
        uint32_t format;
        bool shadow;
    } cases[] = {
        {64, 64, PF_Z16, true},  {16, 4, PF_Z16, true}, {1, 1, PF_Z16, true},       {48, 64, PF_Z16, false},
        {64, 48, PF_Z16, false}, {3, 3, PF_Z16, false}, {64, 64, PF_R5G6B5, false}, {64, 64, PF_Z32, false},
    };
    GuardedSurface target(16, 16, CPixelFormat::FromId(PF_A1R5G5B5));
    GuardedSurface zbuffer(16, 16, CPixelFormat::FromId(PF_Z32));
    for (const Case& c : cases)
        for (uint32_t classByte : {CLASS_PENTIUM_II, CLASS_PENTIUM_III, CLASS_K6})
        {
            CBufferSurface map(c.width, c.height, CPixelFormat::FromId(c.format));
            CSoftRasterizer r;
            r.SetProcessor(test::RasterClassOfByte(classByte).features);
            r.SetTarget(&target);
            r.SetZBuffer(&zbuffer);
            r.SetTexture(&map);
            r.Select(kShadow);
            const std::string name = Trimmed(r.GetMode()->Name);
            EXPECT_EQ(name != "wireframe", c.shadow) << c.width << " x " << c.height << " class " << classByte;
        }
}
