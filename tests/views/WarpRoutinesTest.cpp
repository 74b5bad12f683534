// The warp polygon, trapezoid and span routines: golden pictures of small polygons from the
// portable routines, the line and column rules, clipping, the 32-pixel runs, filtering, masks,
// the depth mode, every processor class's routines against the portable ones, and bad input
// (coordinates outside the texture, NaN and huge values) that never reads outside the texture.
#include "WarpFixture.h"

#include "platform/cpu/FloatRounding.h"
#include "support/SimdLevels.h"
#include "views/FaceMask.h"
#include "views/WarpMath.h"

#include <limits>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

using namespace warptest;

namespace
{
CPixelFormat Format(PixelFormatId id) { return CPixelFormat::FromId(id); }

const Processor& ProcessorOf(WarpCpuClass cpu)
{
    for (const Processor& p : kProcessors)
        if (p.cpuClass == cpu)
            return p;
    return kProcessors[0];
}

// Draws with a renderer of the given class.
std::string DrawAs(WarpCpuClass cpu, CSurface& target, CSurface& texture, const std::vector<SoftVertex>& polygon,
                   uint32_t request = WARP_REQUEST_PANORAMA, const CScreenRect* viewport = nullptr)
{
    PresentProcessor present(ProcessorOf(cpu));
    CWarpRenderer renderer;
    return Draw(renderer, target, texture, polygon, request, viewport);
}

// Polygons of every shape on a 64 x 48 screen: perspective quads, a fan, clipped triangles,
// flat tops and bottoms, thin slivers.
std::vector<std::vector<SoftVertex>> TestPolygons()
{
    std::vector<std::vector<SoftVertex>> out;
    out.push_back(PerspectiveQuad(32.3f, 24.1f, 18.0f, 4.0f, 1.5f, 0.7f));
    out.push_back(PerspectiveQuad(20.7f, 30.2f, 25.0f, 3.0f, -1.1f, 1.9f));
    out.push_back(PerspectiveQuad(40.0f, 10.0f, 30.0f, 5.0f, 0.0f, -2.5f)); // partly off the screen
    out.push_back({Vertex(5.2f, 3.7f, 0.5f, 0.01f, 0.02f), Vertex(60.1f, 9.3f, 0.25f, 0.97f, 0.1f),
                   Vertex(55.5f, 44.6f, 0.2f, 0.9f, 0.95f), Vertex(30.4f, 47.2f, 0.3f, 0.5f, 0.99f),
                   Vertex(2.3f, 30.9f, 0.45f, 0.03f, 0.6f)});
    out.push_back({Vertex(-20.5f, -9.25f, 0.5f, 0.0f, 0.0f), Vertex(70.0f, 20.5f, 0.3f, 0.99f, 0.5f),
                   Vertex(10.25f, 80.0f, 0.2f, 0.2f, 0.99f)});
    out.push_back({Vertex(3.5f, 5.5f, 1.0f, 0.1f, 0.1f), Vertex(50.5f, 5.5f, 0.5f, 0.9f, 0.1f),
                   Vertex(30.25f, 40.75f, 0.25f, 0.5f, 0.9f)}); // flat top
    out.push_back({Vertex(30.25f, 2.75f, 0.25f, 0.5f, 0.05f), Vertex(50.5f, 40.5f, 0.5f, 0.9f, 0.9f),
                   Vertex(3.5f, 40.5f, 1.0f, 0.1f, 0.9f)}); // flat bottom
    out.push_back({Vertex(1.1f, 1.3f, 0.5f, 0.01f, 0.01f), Vertex(63.2f, 2.9f, 0.5f, 0.99f, 0.01f),
                   Vertex(62.8f, 4.1f, 0.5f, 0.99f, 0.1f)}); // a sliver
    out.push_back({Vertex(10.6f, 12.4f, 0.8f, 0.2f, 0.3f), Vertex(12.6f, 45.4f, 0.1f, 0.25f, 0.8f),
                   Vertex(11.1f, 20.9f, 0.4f, 0.22f, 0.5f)}); // middle vertex on the right of a steep edge
    return out;
}

struct Mode
{
    const char* name;
    PixelFormatId target, texture;
};
const Mode kModes[] = {
    {"16-bit r5g6b5", PF_R5G6B5, PF_R5G6B5},
    {"16-bit r5g5b5", PF_R5G5B5, PF_R5G5B5},
    {"32-bit", PF_X8R8G8B8, PF_X8R8G8B8},
    {"24-bit", PF_R8G8B8, PF_X8R8G8B8},
};

// How far a class's pictures may lie from the portable ones.
struct Tolerance
{
    bool exact;           // pixel for pixel
    double coverageShare; // of the drawn pixels, all next to an edge
    double texelShare;    // of the drawn pixels, each at most one texel away
};

Tolerance ToleranceOf(WarpCpuClass cpu, const Mode& mode)
{
    const bool wide = mode.texture == PF_X8R8G8B8;
    switch (cpu)
    {
    case WARP_CPU_C: return {true, 0, 0};
    // 53-bit arithmetic rounding towards zero, coordinates with 8 fraction bits as the portable's.
    case WARP_CPU_P5: return wide ? Tolerance{true, 0, 0} : Tolerance{false, 0.002, 0.01};
    // The portable routines draw the MMX class's wide textures.
    // 15 fraction bits: texels differ where the portable's coarser steps cross a texel's border.
    case WARP_CPU_MMX: return wide ? Tolerance{true, 0, 0} : Tolerance{false, 0.002, 0.06};
    case WARP_CPU_PII:
    case WARP_CPU_PIV: return {false, 0.002, 0.06};
    // The reciprocal estimate moves edges and coordinates by a fraction of a pixel and of a texel.
    default: return {false, 0.005, 0.06};
    }
}

// Out of line, so that the division runs where it is called.
__attribute__((noinline)) float Divide(float a, float b) { return a / b; }

class WarpRoutines : public ::testing::Test
{
protected:
    // A texture of w x h texels whose pixels encode their coordinates.
    static std::unique_ptr<CMemorySurface> Texture(PixelFormatId id, uint32_t w, uint32_t h, int32_t pitch = 0)
    {
        auto t = std::make_unique<CMemorySurface>(w, h, Format(id), pitch);
        FillCoordinates(*t);
        return t;
    }
    static std::unique_ptr<CMemorySurface> Target(PixelFormatId id, uint32_t w = 64, uint32_t h = 48)
    {
        auto t = std::make_unique<CMemorySurface>(w, h, Format(id));
        FillUntouched(*t);
        return t;
    }
};
} // namespace

TEST_F(WarpRoutines, GoldenPicturesOfSmallPolygons)
{
    // The portable routines on a 24 x 16 screen with an 8 x 8 texture; the 16-, 24- and 32-bit
    // forms copy the same texels.
    const std::vector<std::pair<const char*, std::vector<SoftVertex>>> polygons = {
        {"warp-quad", PerspectiveQuad(12.0f, 8.0f, 6.5f, 3.0f, 1.2f, 0.4f)},
        {"warp-fan", {Vertex(2.25f, 1.5f, 0.5f, 0.01f, 0.01f), Vertex(21.5f, 3.25f, 0.25f, 0.99f, 0.05f),
                      Vertex(19.75f, 14.5f, 0.2f, 0.9f, 0.99f), Vertex(8.5f, 15.75f, 0.3f, 0.4f, 0.95f),
                      Vertex(0.5f, 9.25f, 0.45f, 0.02f, 0.6f)}},
        {"warp-clipped", {Vertex(-6.5f, -3.25f, 0.5f, 0.0f, 0.0f), Vertex(30.0f, 6.5f, 0.3f, 0.99f, 0.4f),
                          Vertex(5.25f, 25.0f, 0.2f, 0.2f, 0.99f)}},
    };
    for (const auto& [name, polygon] : polygons)
    {
        std::string pictures[3];
        const PixelFormatId targets[3] = {PF_R5G6B5, PF_R8G8B8, PF_X8R8G8B8};
        for (int i = 0; i < 3; ++i)
        {
            auto target = Target(targets[i], 24, 16);
            auto texture = Texture(i == 0 ? PF_R5G6B5 : PF_X8R8G8B8, 8, 8);
            const std::string selected = DrawAs(WARP_CPU_C, *target, *texture, polygon);
            EXPECT_EQ(selected, i == 0 ? "warpC" : i == 1 ? "warp24C" : "warp32C");
            pictures[i] = TexelPicture(*target);
        }
        ExpectGoldenText(name, pictures[0]);
        EXPECT_EQ(pictures[1], pictures[0]) << name;
        EXPECT_EQ(pictures[2], pictures[0]) << name;
    }
}

TEST_F(WarpRoutines, LinesAreDrawnAtTheirCentres)
{
    // Line k is drawn when top < k + 0.5 <= bottom: a top at 10.2 starts at line 10, at 10.7 at
    // line 11; a bottom at 20.2 ends with line 19.
    struct Case
    {
        float top, bottom;
        int first, last;
    };
    for (const Case c : {Case{10.2f, 20.2f, 10, 19}, Case{10.7f, 20.2f, 11, 19}, Case{10.5f, 20.5f, 11, 20},
                         Case{10.49f, 20.51f, 10, 20}})
    {
        auto target = Target(PF_X8R8G8B8);
        auto texture = Texture(PF_X8R8G8B8, 16, 16);
        DrawAs(WARP_CPU_C, *target, *texture,
               {Vertex(4.0f, c.top, 1.0f, 0.1f, 0.1f), Vertex(60.0f, c.top, 1.0f, 0.9f, 0.1f),
                Vertex(60.0f, c.bottom, 1.0f, 0.9f, 0.9f), Vertex(4.0f, c.bottom, 1.0f, 0.1f, 0.9f)});
        int first = -1, last = -1;
        for (int32_t y = 0; y < 48; ++y)
            if (DecodeTexel(*target, 30, y).Drawn())
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        EXPECT_EQ(first, c.first) << c.top;
        EXPECT_EQ(last, c.last) << c.bottom;
        // Columns likewise: left 4.0 < c + 0.5 <= right 60.0 draws columns 4 to 59.
        const int32_t row = (c.first + c.last) / 2;
        EXPECT_FALSE(DecodeTexel(*target, 3, row).Drawn());
        EXPECT_TRUE(DecodeTexel(*target, 4, row).Drawn());
        EXPECT_TRUE(DecodeTexel(*target, 59, row).Drawn());
        EXPECT_FALSE(DecodeTexel(*target, 60, row).Drawn());
    }
}

TEST_F(WarpRoutines, AQuadIsTwoTrianglesWithoutSeamOrOverlap)
{
    for (const auto& quad : {PerspectiveQuad(32.3f, 24.1f, 18.0f, 4.0f, 1.5f, 0.7f),
                             PerspectiveQuad(30.0f, 20.0f, 22.0f, 3.0f, -0.9f, 1.3f)})
    {
        auto whole = Target(PF_X8R8G8B8), first = Target(PF_X8R8G8B8), second = Target(PF_X8R8G8B8);
        auto texture = Texture(PF_X8R8G8B8, 32, 32);
        DrawAs(WARP_CPU_C, *whole, *texture, quad);
        DrawAs(WARP_CPU_C, *first, *texture, {quad[0], quad[1], quad[2]});
        DrawAs(WARP_CPU_C, *second, *texture, {quad[0], quad[2], quad[3]});
        int32_t drawn = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const Texel a = DecodeTexel(*first, x, y), b = DecodeTexel(*second, x, y), w = DecodeTexel(*whole, x, y);
                ASSERT_FALSE(a.Drawn() && b.Drawn()) << "both triangles draw " << x << " " << y;
                const Texel& one = a.Drawn() ? a : b;
                ASSERT_EQ(w.Drawn(), one.Drawn()) << x << " " << y;
                if (w.Drawn())
                {
                    EXPECT_EQ(w.x, one.x);
                    EXPECT_EQ(w.y, one.y);
                }
                drawn += w.Drawn();
            }
        // The quad covers the pixels whose centres it holds.
        int32_t inside = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                bool in = false;
                const float px = x + 0.5f, py = y + 0.5f;
                for (size_t i = 0, j = quad.size() - 1; i < quad.size(); j = i++)
                    if ((quad[i].y > py) != (quad[j].y > py) &&
                        px < (quad[j].x - quad[i].x) * (py - quad[i].y) / (quad[j].y - quad[i].y) + quad[i].x)
                        in = !in;
                inside += in;
            }
        EXPECT_NEAR(drawn, inside, 2);
    }
}

TEST_F(WarpRoutines, TheLastClipLineIsDrawnWhenAnEdgeReachesIt)
{
    // Clip lines 0 to 479: a bottom edge at 479.1 also draws line 479.
    auto target = Target(PF_X8R8G8B8, 32, 480);
    auto texture = Texture(PF_X8R8G8B8, 16, 16);
    DrawAs(WARP_CPU_C, *target, *texture,
           {Vertex(2.0f, 470.0f, 1.0f, 0.1f, 0.1f), Vertex(30.0f, 470.0f, 1.0f, 0.9f, 0.1f),
            Vertex(30.0f, 479.1f, 1.0f, 0.9f, 0.9f), Vertex(2.0f, 479.1f, 1.0f, 0.1f, 0.9f)});
    EXPECT_TRUE(DecodeTexel(*target, 16, 478).Drawn());
    EXPECT_TRUE(DecodeTexel(*target, 16, 479).Drawn());
    // Away from the last line the centre rule holds: a bottom at 470.1 stops at line 469.
    auto other = Target(PF_X8R8G8B8, 32, 480);
    DrawAs(WARP_CPU_C, *other, *texture,
           {Vertex(2.0f, 460.0f, 1.0f, 0.1f, 0.1f), Vertex(30.0f, 460.0f, 1.0f, 0.9f, 0.1f),
            Vertex(30.0f, 470.1f, 1.0f, 0.9f, 0.9f), Vertex(2.0f, 470.1f, 1.0f, 0.1f, 0.9f)});
    EXPECT_TRUE(DecodeTexel(*other, 16, 469).Drawn());
    EXPECT_FALSE(DecodeTexel(*other, 16, 470).Drawn());
    // A triangle whose top lies within the last line draws its part of that line (a polygon
    // reaching the screen's bottom from below leaves no hole there).
    auto last = Target(PF_X8R8G8B8, 32, 480);
    DrawAs(WARP_CPU_C, *last, *texture,
           {Vertex(16.5f, 479.2f, 1.0f, 0.5f, 0.1f), Vertex(40.0f, 520.0f, 1.0f, 0.9f, 0.9f),
            Vertex(-8.0f, 520.0f, 1.0f, 0.1f, 0.9f)});
    EXPECT_TRUE(DecodeTexel(*last, 16, 479).Drawn());
    EXPECT_FALSE(DecodeTexel(*last, 2, 479).Drawn());
}

namespace
{
// Lines 0 to 3 from x = 0 to width, with reciprocal depth from w0 to w1 and u from u0 to u1
// along x: one tall triangle, so that each line is one span. Exact() is the texel column (of 256)
// at the centre of pixel x.
struct Strip
{
    float width, w0, w1, u0, u1;
    std::vector<SoftVertex> Polygon() const
    {
        return {Vertex(0.0f, -100000.0f, w0, u0, 0.3f), Vertex(width, 4.0f, w1, u1, 0.3f), Vertex(0.0f, 4.0f, w0, u0, 0.3f)};
    }
    double Exact(int32_t x) const
    {
        const double a = (x + 0.5) / width;
        const double w = w0 + (w1 - w0) * a, su = u0 * w0 + (u1 * w1 - u0 * w0) * a;
        return std::floor(su / w * 256.0);
    }
};
} // namespace

TEST_F(WarpRoutines, ClippedSpansStartExactlyAtTheClipColumn)
{
    // With strong perspective the texels between two exact points of a span drift from the
    // perspective; a span cut by the clip starts with an exact point at the clip column's centre,
    // the same pixels drawn.
    const Strip strip{60.0f, 1.0f, 0.1f, 0.002f, 0.998f};
    const CScreenRect clip(10, 0, 63, 3);
    for (const Processor& p : kProcessors)
    {
        auto whole = Target(PF_X8R8G8B8, 64, 4), clipped = Target(PF_X8R8G8B8, 64, 4);
        auto texture = Texture(PF_X8R8G8B8, 256, 4);
        DrawAs(p.cpuClass, *whole, *texture, strip.Polygon());
        DrawAs(p.cpuClass, *clipped, *texture, strip.Polygon(), WARP_REQUEST_PANORAMA, &clip);
        EXPECT_GT(std::abs(DecodeTexel(*whole, 10, 2).x - strip.Exact(10)), 2) << p.name;
        EXPECT_NEAR(DecodeTexel(*clipped, 10, 2).x, strip.Exact(10), 1.0) << p.name;
        for (int32_t x = 0; x < 64; ++x)
            EXPECT_EQ(DecodeTexel(*clipped, x, 2).Drawn(), x >= 10 && x < 60) << p.name << " " << x;
    }
}

TEST_F(WarpRoutines, EveryThirtyTwoPixelsTheCoordinatesAreExact)
{
    // Spans of 31 (the remainder only), 32 (one run), 33 (a run and one pixel) and 69 pixels: with
    // strong perspective every run's first pixel is exact and the texels in between move steadily
    // towards the next exact point; with the mild perspective of a view every pixel is within a
    // texel of the perspective.
    for (int32_t width : {31, 32, 33, 69})
    {
        const Strip strong{float(width), 1.0f, 0.1f, 0.002f, 0.998f};
        const Strip mild{float(width), 1.0f, 0.95f, 0.2f, 0.2f + 0.004f * float(width)};
        for (const Processor& p : kProcessors)
        {
            auto target = Target(PF_X8R8G8B8, 80, 4), mildTarget = Target(PF_X8R8G8B8, 80, 4);
            auto texture = Texture(PF_X8R8G8B8, 256, 4);
            DrawAs(p.cpuClass, *target, *texture, strong.Polygon());
            DrawAs(p.cpuClass, *mildTarget, *texture, mild.Polygon());
            int32_t previous = -1;
            for (int32_t x = 0; x < 80; ++x)
            {
                const Texel t = DecodeTexel(*target, x, 2);
                ASSERT_EQ(t.Drawn(), x < width) << p.name << " width " << width << " at " << x;
                ASSERT_EQ(DecodeTexel(*mildTarget, x, 2).Drawn(), x < width);
                if (!t.Drawn())
                    continue;
                if (x % 32 == 0)
                {
                    EXPECT_NEAR(t.x, strong.Exact(x), 1.0) << p.name << " width " << width << " at " << x;
                }
                EXPECT_GE(t.x, previous) << p.name << " width " << width << " at " << x;
                previous = t.x;
                EXPECT_NEAR(DecodeTexel(*mildTarget, x, 2).x, mild.Exact(x), 1.0) << p.name << " " << width << " " << x;
            }
        }
    }
}

TEST_F(WarpRoutines, FilteringBlendsFourTexels)
{
    // Texel column 0 pure red, the others black; a pixel at fu = 128 between them: red 15 (0x7800)
    // from the portable routine (which keeps four bits of red) and from the packed one.
    auto texture = std::make_unique<CMemorySurface>(4, 4, Format(PF_R5G6B5));
    {
        CSurfaceLock lock(*texture, SURFACE_LOCK_WRITE);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                WritePixel(*texture, x, y, x == 0 ? 0xF800u : 0u);
    }
    // Across 8 pixels u goes from 3/32 to 19/32: the first pixel's centre is at texel 0.5.
    const std::vector<SoftVertex> strip = {Vertex(0, 0, 1, 0.09375f, 0), Vertex(8, 0, 1, 0.59375f, 0),
                                           Vertex(8, 1, 1, 0.59375f, 0), Vertex(0, 1, 1, 0.09375f, 0)};
    for (WarpCpuClass cpu : {WARP_CPU_C, WARP_CPU_PIV, WARP_CPU_PII, WARP_CPU_K7})
    {
        auto target = Target(PF_R5G6B5, 8, 1);
        const std::string name = DrawAs(cpu, *target, *texture, strip, WARP_REQUEST_FILTER);
        CSurfaceLock lock(*target, SURFACE_LOCK_READ);
        EXPECT_EQ(ReadPixel(*target, 0, 0), 0x7800u) << name;
        EXPECT_EQ(ReadPixel(*target, 2, 0), 0u) << name;
    }
    // The packed routine follows the target's channels: green halfway in r5g5b5 is green 15.
    auto green = std::make_unique<CMemorySurface>(4, 4, Format(PF_R5G5B5));
    {
        CSurfaceLock lock(*green, SURFACE_LOCK_WRITE);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                WritePixel(*green, x, y, x == 0 ? 0x03E0u : 0u);
    }
    auto target = Target(PF_R5G5B5, 8, 1);
    EXPECT_EQ(DrawAs(WARP_CPU_PIV, *target, *green, strip, WARP_REQUEST_FILTER), "warpBFPII");
    CSurfaceLock lock(*target, SURFACE_LOCK_READ);
    EXPECT_EQ(ReadPixel(*target, 0, 0), 0x01E0u);
}

TEST_F(WarpRoutines, FilteringStaysNearTheNearestTexel)
{
    // On a smooth texture every filtering routine gives colours close to the portable ones, and
    // close to the texels' own colours.
    const auto quad = PerspectiveQuad(32.0f, 24.0f, 22.0f, 3.0f, 1.0f, 0.5f);
    for (PixelFormatId id : {PF_R5G6B5, PF_X8R8G8B8, PF_R8G8B8})
    {
        const bool wide = id != PF_R5G6B5;
        auto texture = std::make_unique<CMemorySurface>(32, 32, Format(wide ? PF_X8R8G8B8 : PF_R5G6B5));
        {
            CSurfaceLock lock(*texture, SURFACE_LOCK_WRITE);
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 32; ++x)
                    WritePixel(*texture, x, y,
                               wide ? uint32_t((x * 8) << 16 | (y * 8) << 8 | 128)
                                    : uint32_t((x / 2) << 11 | (y * 2) << 5 | 16));
        }
        auto reference = Target(id);
        DrawAs(WARP_CPU_C, *reference, *texture, quad, WARP_REQUEST_FILTER);
        for (WarpCpuClass cpu : {WARP_CPU_PII, WARP_CPU_PIV, WARP_CPU_K7})
        {
            auto target = Target(id);
            const std::string name = DrawAs(cpu, *target, *texture, quad, WARP_REQUEST_FILTER);
            CSurfaceLock a(*target, SURFACE_LOCK_READ), b(*reference, SURFACE_LOCK_READ);
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x)
                {
                    const uint32_t p = ReadPixel(*target, x, y), q = ReadPixel(*reference, x, y);
                    const uint32_t untouched = wide ? (id == PF_R8G8B8 ? kUntouched32 & 0xFFFFFF : kUntouched32) : kUntouched16;
                    ASSERT_EQ(p == untouched, q == untouched) << name << " " << x << " " << y;
                    if (p == untouched)
                        continue;
                    if (wide)
                        for (int shift = 0; shift < 24; shift += 8)
                            ASSERT_NEAR(int((p >> shift) & 255), int((q >> shift) & 255), 12) << name << " " << x << " " << y;
                    else
                    {
                        // The portable form keeps four bits of red.
                        ASSERT_NEAR(int(p >> 12), int(q >> 12), 1) << name;
                        ASSERT_NEAR(int((p >> 5) & 63), int((q >> 5) & 63), 3) << name;
                        ASSERT_NEAR(int(p & 31), int(q & 31), 1) << name;
                    }
                }
        }
    }
}

TEST_F(WarpRoutines, EveryClassAgainstThePortableRoutines)
{
    const auto polygons = TestPolygons();
    for (const Mode& mode : kModes)
        for (const Processor& p : kProcessors)
        {
            const Tolerance tolerance = ToleranceOf(p.cpuClass, mode);
            Difference total;
            for (size_t i = 0; i < polygons.size(); ++i)
            {
                auto reference = Target(mode.target), picture = Target(mode.target);
                auto texture = Texture(mode.texture, 64, 64, 80);
                ASSERT_NE(DrawAs(WARP_CPU_C, *reference, *texture, polygons[i]), "");
                ASSERT_NE(DrawAs(p.cpuClass, *picture, *texture, polygons[i]), "") << p.name;
                const Difference d = Compare(*picture, *reference);
                total.drawn += d.drawn;
                total.coverage += d.coverage;
                total.texels += d.texels;
                total.coverageAway += d.coverageAway;
                total.farthest = std::max(total.farthest, d.farthest);
            }
            SCOPED_TRACE(std::string(p.name) + ", " + mode.name);
            ASSERT_GT(total.drawn, 5000);
            if (tolerance.exact)
            {
                EXPECT_EQ(total.coverage, 0);
                EXPECT_EQ(total.texels, 0);
                continue;
            }
            EXPECT_EQ(total.coverageAway, 0);
            EXPECT_LE(total.coverage, tolerance.coverageShare * total.drawn);
            EXPECT_LE(total.farthest, 1);
            EXPECT_LE(total.texels, tolerance.texelShare * total.drawn);
        }
}

TEST_F(WarpRoutines, EveryVectorFormDrawsThePixelsOfThePortableSteps)
{
    // Each span routine steps its pixels one at a time (no vector set), by packed lanes (SSE2), or
    // eight at a time (AVX2, the packed copies): the same pixels, whatever the class and mode.
    const auto polygons = TestPolygons();
    for (const Mode& mode : kModes)
        for (const Processor& p : kProcessors)
            for (uint32_t request : {0u, uint32_t(WARP_REQUEST_FILTER)})
                for (const auto& polygon : polygons)
                {
                    auto texture = Texture(mode.texture, 64, 64, 80);
                    std::string reference;
                    test::ForEachSimdLevel([&](uint32_t level) {
                        auto target = Target(mode.target);
                        DrawAs(p.cpuClass, *target, *texture, polygon, request);
                        CSurfaceLock lock(*target, SURFACE_LOCK_READ);
                        std::string bytes;
                        for (int32_t y = 0; y < 48; ++y)
                            bytes.append(reinterpret_cast<const char*>(target->PixelAddress(0, y)), 64 * target->BytesPerPixel());
                        if (level == 0)
                            reference = bytes;
                        else
                            ASSERT_EQ(bytes, reference) << p.name << " " << mode.name << " " << SimdLevelName(level);
                    });
                }
}

TEST_F(WarpRoutines, RoutinesWithTheSameArithmeticDrawTheSamePixels)
{
    // The Pentium and Pentium II families differ only in instructions: the MMX class (Pentium
    // polygon, packed span) and the Pentium II class (Pentium II polygon, the same span) draw the
    // same pixels; so do the K6-3D and K7 classes without filtering, and the Pentium II and 4.
    const auto polygons = TestPolygons();
    const std::pair<WarpCpuClass, WarpCpuClass> pairs[] = {
        {WARP_CPU_MMX, WARP_CPU_PII}, {WARP_CPU_PII, WARP_CPU_PIV}, {WARP_CPU_K63D, WARP_CPU_K7}};
    for (const auto& [a, b] : pairs)
        for (const auto& polygon : polygons)
        {
            auto first = Target(PF_R5G6B5), second = Target(PF_R5G6B5);
            auto texture = Texture(PF_R5G6B5, 64, 64);
            DrawAs(a, *first, *texture, polygon);
            DrawAs(b, *second, *texture, polygon);
            const Difference d = Compare(*first, *second);
            EXPECT_EQ(d.coverage, 0) << a << " " << b;
            EXPECT_EQ(d.texels, 0) << a << " " << b;
        }
}

TEST_F(WarpRoutines, MasksLimitDrawingToTheirMarkedBlocks)
{
    // A mask of 64-pixel lines (one pixel per block) with a pattern of marks: the masked
    // trapezoids draw exactly the marked pixels of the unmasked picture within the mask's bounds;
    // the portable family has no masked form and keeps only the bounds.
    CFaceMask mask;
    mask.Resize(64, 48);
    mask.AddRect(CScreenRect(3, 5, 20, 30));
    mask.AddRect(CScreenRect(25, 10, 26, 44));
    mask.AddRect(CScreenRect(40, 2, 63, 8));
    mask.AddRect(CScreenRect(31, 33, 60, 33));
    const auto quad = PerspectiveQuad(32.0f, 24.0f, 26.0f, 3.0f, 0.3f, 0.2f);
    for (const Processor& p : kProcessors)
    {
        PresentProcessor present(p);
        auto whole = Target(PF_R5G6B5), masked = Target(PF_R5G6B5);
        auto texture = Texture(PF_R5G6B5, 64, 64);
        {
            CWarpRenderer renderer;
            Draw(renderer, *whole, *texture, quad);
        }
        CWarpRenderer renderer;
        WarpRasterizerState& state = GetWarpRasterizerState();
        renderer.SetTarget(masked.get());
        renderer.SetZBuffer(nullptr);
        renderer.SetMask(mask);
        CSurfaceLock targetLock(*masked, SURFACE_LOCK_WRITE);
        renderer.BeginFrame();
        CSurfaceLock textureLock(*texture, SURFACE_LOCK_WRITE);
        renderer.SetTexture(texture.get());
        renderer.SelectRoutine(WARP_REQUEST_PANORAMA);
        state.cursor = state.vertices;
        for (const SoftVertex& v : quad)
            *state.cursor++ = v;
        ASSERT_NE(state.polygon, nullptr);
        state.polygon();
        renderer.EndFrame();
        const bool blocks = p.cpuClass != WARP_CPU_C;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const bool inBounds = y >= mask.GetFirstLine() && y <= mask.GetLastLine() && x >= mask.GetLeftColumn() &&
                                      x <= mask.GetRightColumn();
                const bool marked = (mask.GetLines()[size_t(y)] >> (63 - x)) & 1;
                const bool expected = DecodeTexel(*whole, x, y).Drawn() && inBounds && (!blocks || marked);
                const Texel t = DecodeTexel(*masked, x, y);
                ASSERT_EQ(t.Drawn(), expected) << p.name << " " << x << " " << y;
                // Each piece of a line starts with exact coordinates, like a clipped span, where the
                // whole line's span is between two exact points.
                if (t.Drawn())
                {
                    ASSERT_NEAR(t.x, DecodeTexel(*whole, x, y).x, 2) << p.name << " " << x << " " << y;
                    ASSERT_NEAR(t.y, DecodeTexel(*whole, x, y).y, 2) << p.name << " " << x << " " << y;
                }
            }
    }
}

TEST_F(WarpRoutines, TheDepthModeWritesDepthsFromTheDepthTexture)
{
    // The depth texture holds each texel's code (y << 8 | x) in its high half. With the plane at
    // 1/1024 the 32-bit depth is code x 1024; with 1/65536 the 16-bit depth is offset + code. So
    // the depths tell the texels, and each class is compared with the portable routine.
    auto depthTexture = std::make_unique<CMemorySurface>(64, 64, Format(PF_Z32));
    {
        CSurfaceLock lock(*depthTexture, SURFACE_LOCK_WRITE);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                WritePixel(*depthTexture, x, y, uint32_t(y << 8 | x) << 16 | 0x1234);
    }
    const auto quad = PerspectiveQuad(32.0f, 24.0f, 22.0f, 3.0f, 1.2f, 0.4f);
    WarpDepthPlane plane32{0.0f, 0.0f, 1.0f / 1024.0f}, plane16{0.0f, 0.0f, 1.0f / 65536.0f};
    constexpr uint32_t kOffset = 7;

    // The texel of each pixel, as the depth tells it (-1: nothing drawn).
    auto texels = [&](WarpCpuClass cpu, PixelFormatId id, uint32_t request, std::string& name) {
        PresentProcessor present(ProcessorOf(cpu));
        CMemorySurface depth(64, 48, Format(id));
        {
            CSurfaceLock lock(depth, SURFACE_LOCK_WRITE);
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    WritePixel(depth, x, y, 0xFFFFFFFFu);
        }
        CWarpRenderer renderer;
        WarpRasterizerState& state = GetWarpRasterizerState();
        renderer.SetDepthPlanes(plane32, plane16, kOffset);
        renderer.SetViewport(CScreenRect(0, 0, 63, 47));
        renderer.SetTarget(nullptr);
        renderer.SetZBuffer(&depth);
        CSurfaceLock depthLock(depth, SURFACE_LOCK_WRITE);
        renderer.BeginFrame();
        CSurfaceLock textureLock(*depthTexture, SURFACE_LOCK_READ);
        renderer.SetTexture(nullptr);
        renderer.SetDepthTexture(depthTexture.get());
        renderer.SelectRoutine(request);
        name = state.routineName;
        state.cursor = state.vertices;
        for (const SoftVertex& v : quad)
            *state.cursor++ = v;
        std::vector<int32_t> codes(64 * 48, -1);
        if (!state.polygon)
            return codes;
        state.polygon();
        renderer.EndFrame();
        const bool copy = name == std::string("warpZPII") && (request & WARP_REQUEST_DEPTH_COPY) && id == PF_Z32;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const uint32_t v = ReadPixel(depth, x, y);
                if (id == PF_Z16)
                    codes[size_t(y * 64 + x)] = v == 0xFFFF ? -1 : int32_t(v - kOffset);
                else if (v != 0xFFFFFFFFu)
                    codes[size_t(y * 64 + x)] = copy ? int32_t(v >> 16) : int32_t(v / 1024);
            }
        return codes;
    };
    for (PixelFormatId id : {PF_Z32, PF_Z16})
    {
        std::string portableName;
        const std::vector<int32_t> reference = texels(WARP_CPU_C, id, 0, portableName);
        EXPECT_EQ(portableName, "warpZC");
        int32_t drawn = 0;
        for (int32_t c : reference)
            drawn += c >= 0;
        ASSERT_GT(drawn, 800);
        for (const Processor& p : kProcessors)
            for (uint32_t request : {0u, uint32_t(WARP_REQUEST_DEPTH_COPY)})
            {
                std::string name;
                const std::vector<int32_t> codes = texels(p.cpuClass, id, request, name);
                int32_t different = 0;
                for (size_t i = 0; i < codes.size(); ++i)
                {
                    ASSERT_EQ(codes[i] >= 0, reference[i] >= 0) << p.name << " " << name << " at " << i;
                    if (codes[i] < 0 || codes[i] == reference[i])
                        continue;
                    ++different;
                    EXPECT_LE(std::abs((codes[i] & 0xFF) - (reference[i] & 0xFF)), 1) << name;
                    EXPECT_LE(std::abs((codes[i] >> 8) - (reference[i] >> 8)), 1) << name;
                }
                EXPECT_LE(different, drawn / 4) << p.name << " " << name;
            }
    }
    // The SSE form of the 16-bit depth gives the MMX form's values.
    std::string a, b;
    EXPECT_EQ(texels(WARP_CPU_PIV, PF_Z16, 0, a), texels(WARP_CPU_PII, PF_Z16, 0, b));
    EXPECT_EQ(a, "warpZPIV");
    EXPECT_EQ(b, "warpZPII");
}

TEST_F(WarpRoutines, TexelReadsNeverLeaveTheTexture)
{
    // Textures and targets held in buffers of exactly their size (the sanitizers see any read or
    // write past them). Coordinates outside the picture, NaN, infinities and huge values from a
    // broken frame: every class draws only texels of the texture, or nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<SoftVertex>> polygons = {
        {Vertex(2, 2, 0.5f, -0.5f, -0.5f), Vertex(60, 3, 0.5f, 1.5f, -0.2f), Vertex(55, 45, 0.25f, 1.7f, 1.9f),
         Vertex(4, 40, 0.9f, -1.0f, 1.2f)},
        {Vertex(2, 2, 0.5f, 0.0f, 0.0f), Vertex(60, 3, 0.5f, 1.0f, 0.0f), Vertex(55, 45, 0.25f, 1.0f, 1.0f),
         Vertex(4, 40, 0.9f, 0.0f, 1.0f)},
        {Vertex(2, 2, nan, 0.1f, 0.1f), Vertex(60, 3, 0.5f, 0.9f, 0.1f), Vertex(55, 45, 0.5f, 0.9f, 0.9f)},
        {Vertex(2, 2, 0.5f, nan, 0.1f), Vertex(60, 3, 0.5f, 0.9f, nan), Vertex(55, 45, 0.5f, 0.9f, 0.9f)},
        {Vertex(nan, 2, 0.5f, 0.1f, 0.1f), Vertex(60, nan, 0.5f, 0.9f, 0.1f), Vertex(55, 45, 0.5f, 0.9f, 0.9f)},
        {Vertex(-1e30f, -1e30f, 0.5f, 0.1f, 0.1f), Vertex(1e30f, 3, 0.5f, 0.9f, 0.1f), Vertex(30, 1e30f, 0.5f, 0.5f, 0.9f)},
        {Vertex(2, 2, inf, 0.1f, 0.1f), Vertex(60, 3, -inf, 0.9f, 0.1f), Vertex(55, 45, 0.0f, 0.9f, 0.9f)},
        {Vertex(2, 2, 0.5f, 0.1f, 0.1f), Vertex(60, 3, 1e-30f, 1e30f, -1e30f), Vertex(55, 45, 0.5f, 0.9f, 0.9f)},
        {Vertex(2, 2, -0.5f, 0.1f, 0.1f), Vertex(60, 3, 0.5f, 0.9f, 0.1f), Vertex(55, 45, 0.5f, 0.9f, 0.9f)},
        {Vertex(10, 10, 0.5f, 0.5f, 0.5f), Vertex(10, 10, 0.5f, 0.5f, 0.5f), Vertex(10, 10, 0.5f, 0.5f, 0.5f)},
        {Vertex(10, 10, 0.5f, 0.1f, 0.1f), Vertex(30, 20, 0.5f, 0.5f, 0.5f), Vertex(50, 30, 0.5f, 0.9f, 0.9f)},
    };
    for (const Mode& mode : kModes)
        for (const Processor& p : kProcessors)
            for (uint32_t request : {0u, uint32_t(WARP_REQUEST_FILTER)})
                for (const auto& polygon : polygons)
                {
                    const uint32_t tb = Format(mode.texture).bitsPerPixel / 8, pb = Format(mode.target).bitsPerPixel / 8;
                    std::vector<uint8_t> texels(13 * 7 * tb), pixels(64 * 48 * pb, 0xEE);
                    CBufferSurface texture(13, 7, Format(mode.texture), texels.data());
                    CBufferSurface target(64, 48, Format(mode.target), pixels.data());
                    {
                        CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
                        for (int32_t y = 0; y < 7; ++y)
                            for (int32_t x = 0; x < 13; ++x)
                                WritePixel(texture, x, y, tb == 2 ? uint32_t(y << 8 | x) : uint32_t(y << 12 | x));
                    }
                    DrawAs(p.cpuClass, target, texture, polygon, request);
                    if (request)
                        continue; // filtered colours are blends: only the reads are checked
                    CSurfaceLock lock(target, SURFACE_LOCK_READ);
                    for (int32_t y = 0; y < 48; ++y)
                        for (int32_t x = 0; x < 64; ++x)
                        {
                            uint32_t v = ReadPixel(target, x, y);
                            if (v == (pb == 2 ? 0xEEEEu : pb == 3 ? 0xEEEEEEu : 0xEEEEEEEEu))
                                continue;
                            const int32_t tx = pb == 2 ? int32_t(v & 0xFF) : int32_t(v & 0xFFF);
                            const int32_t ty = pb == 2 ? int32_t(v >> 8) : int32_t(v >> 12 & 0xFFF);
                            ASSERT_TRUE(tx < 13 && ty < 7) << p.name << " " << mode.name << " " << tx << " " << ty;
                        }
                }
}

TEST_F(WarpRoutines, TheLastTexelIsReadWithoutTheBytesAfterIt)
{
    // A 16-bit picture whose last texel ends a page, the next page unreadable: wide steps that
    // read texels in pairs must not take the pair of the last texel. Spans across the bottom row
    // reach the bottom right texel (the coordinates stop at the picture's edge) in every class and vector form.
    const long page = sysconf(_SC_PAGESIZE);
    void* mapping = mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(mapping) + page, size_t(page), PROT_NONE), 0);
    constexpr uint32_t kSize = 16;
    uint8_t* texels = static_cast<uint8_t*>(mapping) + page - kSize * kSize * 2;
    CBufferSurface texture(kSize, kSize, Format(PF_R5G6B5), texels);
    {
        CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
        for (int32_t y = 0; y < int32_t(kSize); ++y)
            for (int32_t x = 0; x < int32_t(kSize); ++x)
                WritePixel(texture, x, y, uint32_t(y << 8 | x));
    }
    // One triangle, so that the bottom line is one span of two whole runs; u passes 1 on the right.
    const std::vector<SoftVertex> polygon = {Vertex(0, 40, 1, 0, 0.9f), Vertex(200, 48, 1, 3, 1), Vertex(0, 48, 1, 0, 1)};
    for (const Processor& p : kProcessors)
        test::ForEachSimdLevel([&](uint32_t level) {
            auto target = Target(PF_R5G6B5);
            DrawAs(p.cpuClass, *target, texture, polygon);
            CSurfaceLock lock(*target, SURFACE_LOCK_READ);
            EXPECT_EQ(ReadPixel(*target, 63, 47), ReadPixel(texture, kSize - 1, kSize - 1))
                << p.name << " " << SimdLevelName(level);
        });
    munmap(mapping, size_t(page) * 2);
}

TEST_F(WarpRoutines, ListsOfFewerThanThreeVerticesDrawNothing)
{
    auto target = Target(PF_X8R8G8B8);
    auto texture = Texture(PF_X8R8G8B8, 8, 8);
    for (const Processor& p : kProcessors)
    {
        EXPECT_NE(DrawAs(p.cpuClass, *target, *texture, {Vertex(1, 1, 1, 0.1f, 0.1f), Vertex(60, 40, 1, 0.9f, 0.9f)}), "");
        EXPECT_NE(DrawAs(p.cpuClass, *target, *texture, {}), "");
    }
    EXPECT_EQ(Compare(*target, *Target(PF_X8R8G8B8)).coverage, 0);
}

TEST_F(WarpRoutines, TheRoundingModeIsTheCallersAfterward)
{
    // The x87 families run with rounding towards zero while they draw, and put the caller's mode
    // back: here rounding up, which nothing in them uses.
    const uint32_t saved = _mm_getcsr();
    _mm_setcsr((saved & ~CScopedRoundTowardZero::kRoundingBits) | 0x4000);
    for (const Processor& p : kProcessors)
    {
        auto target = Target(PF_R5G6B5);
        auto texture = Texture(PF_R5G6B5, 16, 16);
        DrawAs(p.cpuClass, *target, *texture, PerspectiveQuad(32.0f, 24.0f, 20.0f, 3.0f, 1.0f, 0.5f));
        EXPECT_EQ(CScopedRoundTowardZero::CurrentRounding(), 0x4000u) << p.name;
    }
    _mm_setcsr(saved);
    volatile float one = 1.0f, three = 3.0f;
    uint32_t nearest, towardZero;
    {
        CScopedRoundTowardZero rounding;
        EXPECT_EQ(CScopedRoundTowardZero::CurrentRounding(), CScopedRoundTowardZero::kTowardZero);
        const float third = Divide(one, three);
        std::memcpy(&towardZero, &third, 4);
    }
    const float third = Divide(one, three);
    std::memcpy(&nearest, &third, 4);
    EXPECT_EQ(towardZero, 0x3EAAAAAAu);
    EXPECT_EQ(nearest, 0x3EAAAAABu);
    EXPECT_EQ(CScopedRoundTowardZero::CurrentRounding(), saved & CScopedRoundTowardZero::kRoundingBits);
}

TEST_F(WarpRoutines, TheReciprocalEstimateKeepsFourteenBits)
{
    // The 3DNow! members divide by an estimate: within 2^-14 of the reciprocal, and not the exact
    // single-precision one.
    int inexact = 0;
    for (float x : {3.0f, 0.7f, 1.0f / 1024.0f, 123456.0f, -5.5f, 1.0e-3f, 7.0f, 0.1f})
    {
        const float estimate = warp::ReciprocalEstimate(x);
        EXPECT_LE(std::abs(double(estimate) * x - 1.0), std::ldexp(1.0, -14)) << x;
        inexact += estimate != 1.0f / x;
    }
    EXPECT_GE(inexact, 5);
    EXPECT_EQ(warp::ReciprocalEstimate(0.5f), 2.0f);
    EXPECT_TRUE(std::isinf(warp::ReciprocalEstimate(0.0f)));
    EXPECT_TRUE(std::isnan(warp::ReciprocalEstimate(std::numeric_limits<float>::quiet_NaN())));
    // Conversions saturate: NaN and values below the range give the smallest int, above it the
    // largest.
    EXPECT_EQ(warp::TruncToInt(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(warp::TruncToInt(3.0e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(warp::TruncToInt(-3.0e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(warp::TruncToInt(-2.7f), -2);
}
