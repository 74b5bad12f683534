// The portable spans without a texture: the flat fill, the z-tested flat fill, the depth-only spans
// (strictly greater passes) and the shadow span, each on one row of guarded surfaces with spans
// clipped on both sides.
#include "support/Raster.h"

#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/SoftRasterizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace raster;
using test::GuardedSurface;

namespace
{
RasterState& S()
{
    return g_RasterState;
}

constexpr int kZi32b15 = 1, kZi32b32 = 2, kZi32Flat = 3, kFlat = 4, kShadowFlat = 5;
constexpr uint32_t kWidth = 40, kRow = 1;

void SetWord(CSurface& surface, uint32_t x, uint32_t y, uint32_t value)
{
    uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
    for (uint32_t b = 0; b < surface.format.bitsPerPixel / 8; ++b)
        p[b] = uint8_t(value >> (8 * b));
}
} // namespace

TEST(PortableFlatSpans, FlatAndDepthSpansPassOnlyGreaterZ)
{
    struct Case
    {
        int record;
        uint32_t zFormat;
        float w, dwdx; // z-buffer units
    } cases[] = {
        {kFlat, PF_Z32, 0, 0},
        {kZi32Flat, PF_Z32, 1000000.0f, 64.0f},
        {kZi32b32, PF_Z32, 3000000.0f, -128.0f},
        {kZi32b15, PF_Z16, 3000000.0f, 65536.0f},
        {kZi32Flat, PF_Z32, 4294967040.0f, 64.0f}, // steps past 2^32 and wraps
    };
    const struct
    {
        int32_t left, right;
    } places[] = {{0, 1}, {3, 37}, {0, 40}, {39, 40}};
    std::mt19937 rng(3);
    for (const Case& c : cases)
        for (const auto& place : places)
        {
            const RasterMode& mode = GetModeTable()[c.record];
            CSoftRasterizer r;
            GuardedSurface target(kWidth, 3, CPixelFormat::FromId(PF_R5G6B5));
            GuardedSurface zbuffer(kWidth, 3, CPixelFormat::FromId(c.zFormat));
            r.SetProcessor(0);
            r.SetTarget(&target);
            r.SetZBuffer(&zbuffer);
            r.SetColor(0xFF00FF00u);
            r.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, 2));
            r.BeginFrame();
            r.SelectMode(mode.Caps, mode.Key);
            ASSERT_EQ(r.GetMode(), &mode);

            RasterState& s = S();
            RasterEdge edge;
            edge.X = float(place.left) + 0.5f;
            edge.W = c.w;
            s.DwDx = c.dwdx;
            s.DwDxFixed = TruncPortable(c.dwdx);
            s.CurrentEdge = &edge;
            s.SpanLeft = place.left;
            s.SpanRight = place.right;
            s.TargetRow = s.TargetPixels + kRow * s.TargetRowBytes;
            s.ZRow = s.ZPixels + kRow * s.ZRowBytes;

            // Stored values around each pixel's z: below, equal or above (in the stored form).
            const uint32_t z0 = uint32_t(TruncPortable(0.5f * c.dwdx + c.w));
            std::vector<uint32_t> stored(kWidth), expectZ(kWidth);
            std::vector<uint32_t> expectPixel(kWidth, 0);
            for (int32_t x = place.left; x < place.right; ++x)
            {
                const uint32_t z = z0 + uint32_t(x - place.left) * uint32_t(s.DwDxFixed);
                const uint32_t form = c.zFormat == PF_Z16 ? z >> 16 : z;
                stored[x] = form + uint32_t(int32_t(rng() % 3) - 1);
                if (c.zFormat == PF_Z16)
                    stored[x] &= 0xFFFF;
                SetWord(zbuffer, uint32_t(x), kRow, stored[x]);
            }
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                expectZ[x] = zbuffer.Pixel(x, kRow);
                const bool inside = int32_t(x) >= place.left && int32_t(x) < place.right;
                if (!inside)
                    continue;
                const uint32_t z = z0 + uint32_t(int32_t(x) - place.left) * uint32_t(s.DwDxFixed);
                const uint32_t form = c.zFormat == PF_Z16 ? z >> 16 : z;
                if (c.record == kFlat)
                    expectPixel[x] = 0x07E0;
                else if (form > stored[x])
                {
                    expectZ[x] = form;
                    if (c.record == kZi32Flat)
                        expectPixel[x] = 0x07E0;
                }
            }
            s.SpanRoutine();
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                ASSERT_EQ(target.Pixel(x, kRow), expectPixel[x]) << mode.Name << " x " << x;
                ASSERT_EQ(zbuffer.Pixel(x, kRow), expectZ[x]) << mode.Name << " x " << x;
                ASSERT_EQ(target.Pixel(x, 0) | target.Pixel(x, 2) | zbuffer.Pixel(x, 0) | zbuffer.Pixel(x, 2), 0u);
            }
            ASSERT_TRUE(target.GuardsIntact()) << mode.Name;
            ASSERT_TRUE(zbuffer.GuardsIntact()) << mode.Name;
        }
}

namespace
{
// The shadow span on row 1 of an a1r5g5b5 target whose z-buffer holds 2^30 everywhere (depth 2):
// with the matrix below the pixel at column x projects onto map column x, row 1, at 1/P0 = 0.5.
struct ShadowRig
{
    CSoftRasterizer r;
    GuardedSurface target{kWidth, 3, CPixelFormat::FromId(PF_A1R5G5B5)};
    GuardedSurface zbuffer{kWidth, 3, CPixelFormat::FromId(PF_Z32)};
    GuardedSurface map{8, 4, CPixelFormat::FromId(PF_Z16)}; // guard words 0xA5A5 hold "occluders"
    RasterEdge edge;

    ShadowRig()
    {
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                SetWord(zbuffer, x, y, 1u << 30);
        r.SetProcessor(0);
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&map);
        r.SetColor(0xFFFFFFFFu);
        r.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, 2));
        r.BeginFrame();
        const RasterMode& mode = GetModeTable()[kShadowFlat];
        r.SelectMode(mode.Caps, mode.Key);
    }

    // P0 = w, P2 = w x, P3 = w y: column x, row y.
    void Terms(float minU, float maxU, int32_t bias)
    {
        float m[16] = {};
        m[0 * 4 + 3] = 1.0f; // row coefficient of P3
        m[1 * 4 + 2] = 1.0f; // column coefficient of P2
        m[2 * 4 + 0] = 1.0f; // constant of P0
        r.SetShadowTerms(m, minU, -1.0f, maxU, 100.0f, 0.0f, 0.0f, bias);
    }

    void Draw(int32_t left, int32_t right)
    {
        RasterState& s = S();
        s.ShadowLine[0] = float(kRow) * s.ShadowMatrix[0][0] + s.ShadowMatrix[2][0];
        s.ShadowLine[2] = float(kRow) * s.ShadowMatrix[0][2] + s.ShadowMatrix[2][2];
        s.ShadowLine[3] = float(kRow) * s.ShadowMatrix[0][3] + s.ShadowMatrix[2][3];
        s.CurrentEdge = &edge;
        s.SpanLeft = left;
        s.SpanRight = right;
        s.TargetRow = s.TargetPixels + kRow * s.TargetRowBytes;
        s.ZRow = s.ZPixels + kRow * s.ZRowBytes;
        s.SpanRoutine();
    }
};
} // namespace

TEST(PortableFlatSpans, ShadowPaintsWhereTheMapHoldsANearerOccluder)
{
    ShadowRig rig;
    ASSERT_EQ(rig.r.GetMode(), &GetModeTable()[kShadowFlat]);
    // Row 1 of the map: 0 (no occluder) at column 0, 20000 at 1..3 (trunc(20000 - 16383.5) = 3616), 16000 at 4..7.
    const uint32_t row1[8] = {0, 20000, 20000, 20000, 16000, 16000, 16000, 16000};
    for (uint32_t x = 0; x < 8; ++x)
        SetWord(rig.map, x, 1, row1[x]);
    const struct
    {
        int32_t bias;
        uint32_t painted; // bit x: pixel x painted
    } cases[] = {{0, 0x0E}, {3615, 0x0E}, {3616, 0}, {-400, 0xFE}};
    for (const auto& c : cases)
    {
        for (uint32_t x = 0; x < kWidth; ++x)
            SetWord(rig.target, x, kRow, 0);
        rig.Terms(-1.0f, 8.0f, c.bias);
        rig.Draw(0, 12);
        for (uint32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(rig.target.Pixel(x, kRow), (x < 32 && ((c.painted >> x) & 1)) ? 0xFFFFu : 0u) << "bias " << c.bias << " x " << x;
        ASSERT_TRUE(rig.target.GuardsIntact());
    }
}

// Bounds wider than the map would project past its columns; those pixels are left, and nothing
// past the map (here its guard words, which would read as near occluders) is read.
TEST(PortableFlatSpans, ShadowLeavesPixelsProjectedOutsideTheMap)
{
    ShadowRig rig;
    for (uint32_t x = 0; x < 8; ++x)
        SetWord(rig.map, x, 1, 20000);
    rig.Terms(-1.0f, 1000.0f, 0);
    rig.Draw(2, 30);
    for (uint32_t x = 0; x < kWidth; ++x)
        EXPECT_EQ(rig.target.Pixel(x, kRow), (x >= 2 && x < 8) ? 0xFFFFu : 0u) << x;
}

TEST(PortableFlatSpans, ShadowLeavesEverythingOnAnEmptyMapOrAnEmptyZ)
{
    ShadowRig rig;
    rig.Terms(-1.0f, 8.0f, -100000);
    rig.Draw(0, 40);
    EXPECT_EQ(rig.target.CountNonZero(), 0u);
    for (uint32_t x = 0; x < 8; ++x)
        SetWord(rig.map, x, 1, 30000);
    for (uint32_t x = 0; x < kWidth; ++x)
        SetWord(rig.zbuffer, x, kRow, 0);
    rig.Draw(0, 40);
    EXPECT_EQ(rig.target.CountNonZero(), 0u);
}

namespace
{
void ClearTarget(CSurface& target)
{
    for (uint32_t y = 0; y < target.height; ++y)
        for (uint32_t x = 0; x < target.width; ++x)
            SetWord(target, x, y, 0);
}

void PushQuad(CSoftRasterizer& r)
{
    const float corners[4][2] = {{1, 1}, {30, 1}, {30, 2}, {1, 2}};
    S().VertexCursor = S().VertexBuffer;
    for (const auto& c : corners)
    {
        S().VertexCursor->U = c[0] / 16.0f;
        S().VertexCursor->V = c[1] / 16.0f;
        const float terms[3] = {0.0f, 0.0f, 1.0f};
        r.SetVertexColor(terms);
        const float p[4] = {c[0], c[1], 0.0f, 1.0f};
        r.PushVertex(p);
    }
}
} // namespace

// A texture or palette set after the selection stops the draw until a mode is selected again: the
// spans would read 2^hl rows of 2^wl texels, or the colour block of a palette no longer there.
TEST(PortableFlatSpans, DrawStopsWhenTheSurfacesNoLongerFitTheMode)
{
    CSoftRasterizer r;
    GuardedSurface target(kWidth, 3, CPixelFormat::FromId(PF_R5G6B5));
    CBufferSurface texture(4, 4, CPixelFormat::FromId(PF_R5G6B5));
    test::FillCoordinateTexture(texture);
    r.SetProcessor(0);
    r.SetTarget(&target);
    r.SetTexture(&texture);
    r.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, 2));
    r.BeginFrame();
    r.Select(0x8); // Texture1516Linear1516C
    ASSERT_EQ(r.GetMode(), &GetModeTable()[54]);
    PushQuad(r);
    r.DrawPolygon();
    ASSERT_GT(target.CountNonZero(), 0u);

    ClearTarget(target);
    CBufferSurface oddRows(3, 3, CPixelFormat::FromId(PF_R5G6B5)); // rows of 3 texels, not 4
    test::FillCoordinateTexture(oddRows);
    r.SetTexture(&oddRows);
    PushQuad(r);
    r.DrawPolygon();
    EXPECT_EQ(target.CountNonZero(), 0u);

    // An 8-bit mode whose palette is taken away.
    uint32_t palette[256] = {};
    palette[1] = 0xFFFFFFFFu;
    const uint8_t indices[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    auto paletted = std::make_unique<CPalettedTexture>(indices, 4, 4, palette, CPixelFormat::FromId(PF_R5G6B5));
    r.SetTexture(&paletted->Texture());
    r.SetPalette(&paletted->Palette());
    r.Select(0x8008); // Texture8Linear1516C
    ASSERT_EQ(r.GetMode(), &GetModeTable()[6]);
    PushQuad(r);
    r.DrawPolygon();
    ASSERT_GT(target.CountNonZero(), 0u);
    ClearTarget(target);
    r.SetPalette(nullptr);
    PushQuad(r);
    r.DrawPolygon();
    EXPECT_EQ(target.CountNonZero(), 0u);
    EXPECT_TRUE(target.GuardsIntact());
}

// A record selected with its own key (as datatool raster-draw's "record" line does) for a target of
// another pixel size draws nothing: its span would write pixels of its own size past the rows.
TEST(PortableFlatSpans, ARecordForAnotherPixelSizeDrawsNothing)
{
    for (int record : {108, 118, 54})
    {
        const RasterMode& mode = GetModeTable()[record];
        const bool sixteen = ((mode.Key >> 8) & 0xFF) == (TARGET_R5G5B5 | TARGET_R5G6B5);
        CSoftRasterizer r;
        GuardedSurface target(kWidth, 3, CPixelFormat::FromId(sixteen ? PF_X8R8G8B8 : PF_R5G5B5));
        CBufferSurface texture(4, 4, CPixelFormat::FromId((mode.Caps & CAPS_TEXELS32) ? PF_A8R8G8B8 : PF_R5G6B5));
        test::FillCoordinateTexture(texture);
        GuardedSurface zbuffer(kWidth, 3, CPixelFormat::FromId(PF_Z32));
        r.SetProcessor(0);
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&texture);
        r.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, 2));
        r.BeginFrame();
        r.SelectMode(mode.Caps, mode.Key);
        ASSERT_EQ(r.GetMode(), &mode) << mode.Name << " got " << r.GetMode()->Name;
        PushQuad(r);
        r.DrawPolygon();
        EXPECT_EQ(target.CountNonZero(), 0u) << mode.Name;
        EXPECT_TRUE(target.GuardsIntact()) << mode.Name;
    }
}
