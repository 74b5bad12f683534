// The rasterizer context: what each setter precomputes, the processor classes, the z format, the
// float-to-integer conversions, and the limits that keep the routines inside their surfaces.
#include "support/Raster.h"

#include "display/PixelFormat.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/SoftRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace raster;
using test::GuardedSurface;

namespace
{
CPixelFormat Format(uint32_t id)
{
    return CPixelFormat::FromId(id);
}

// g_RasterState is one global that every CSoftRasterizer writes. The tests read back through S(),
// and fields can keep values from an earlier rasterizer.
RasterState& S()
{
    return g_RasterState;
}
} // namespace

TEST(RasterContext, TextureFieldsFollowTheTextureSize)
{
    struct Case
    {
        uint32_t width, height;
        float uScale, vScale;
        uint32_t uMask;
        int32_t shift;
    } cases[] = {
        {256, 256, 262144.0f, 67108864.0f, 0x00FFFFFF, 16},
        {100, 60, 100.0f * 8192.0f, 60.0f * 1048576.0f, 0x03FFFFFF, 19}, // wl 7, hl 6 rounded up
        {64, 16, 4194304.0f, 67108864.0f, 0x0FFFFFFF, 22},
        {1, 1, 67108864.0f, 67108864.0f, 0xFFFFFFFF, 32},
    };
    // In every case, with wl and hl the log2 of the sides rounded up: UScale = width * 2^(26 - wl
    // - hl), VScale = height * 2^(26 - hl), UMask keeps the low 32 - hl bits, and the shift is 32
    // - wl - hl. For 100 x 60 that is 100 * 2^13, 60 * 2^20, 26 bits and 19.
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        CBufferSurface texture(c.width, c.height, Format(PF_R5G6B5));
        r.SetTexture(&texture);
        EXPECT_FLOAT_EQ(S().UScale, c.uScale) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(S().VScale, c.vScale) << c.width << "x" << c.height;
        EXPECT_EQ(S().UMask[0], c.uMask);
        EXPECT_EQ(S().UMask[1], c.uMask);
        EXPECT_EQ(S().VMask[0], ~c.uMask);
        EXPECT_EQ(S().TexelShift[0], c.shift);
        EXPECT_EQ(S().TexelShift[1], 0);
        EXPECT_EQ(S().NegTextureWidth, -int32_t(c.width));
        EXPECT_EQ(S().NegTextureHeight, -int32_t(c.height));
        EXPECT_EQ(S().TexelBase, texture.pixels);
    }
}

TEST(RasterContext, OneTexelTextureIndexesTexelZero)
{
    CSoftRasterizer r;
    CBufferSurface texture(1, 1, Format(PF_R5G6B5));
    r.SetTexture(&texture);
    ASSERT_EQ(S().TexelShift[0], 32);
    // A shift of 32 leaves no bits of u or v in the index, so any coordinates, here 0xFFFFFFC0 and
    // 0x12345678, give texel 0.
    EXPECT_EQ(TexelIndex(S(), 0xFFFFFFC0u, 0x12345678u), 0u);
    EXPECT_NE(r.m_nSupportedCaps & CAPS_TEXTURED, 0u);
}

// The kind bits describe the texture now set: a 16-bit texture after a 32-bit one no longer
// passes a Texels32 request, whose spans would read four bytes per two-byte texel.
TEST(RasterContext, TextureKindBitsFollowTheNewTexture)
{
    CSoftRasterizer r;
    CBufferSurface texels32(16, 16, Format(PF_A8R8G8B8)), texels16(16, 16, Format(PF_R5G6B5)),
        shadow(16, 16, Format(PF_Z16)), depth32(16, 16, Format(PF_Z32));
    struct Step
    {
        CSurface* texture;
        uint32_t caps;
    } steps[] = {
        {&texels32, CAPS_TEXTURED | CAPS_TEXELS32}, {&texels16, CAPS_TEXTURED},
        {&shadow, CAPS_SHADOW_MAP},                {&depth32, CAPS_Z32_MAP},
        {&texels32, CAPS_TEXTURED | CAPS_TEXELS32}, {nullptr, 0},
    };
    for (const Step& step : steps)
    {
        r.SetTexture(step.texture);
        // The mask limits the comparison to the texture kind caps listed in the steps. A null
        // texture clears them all.
        EXPECT_EQ(r.m_nSupportedCaps & 0xE03E, step.caps);
        EXPECT_EQ(r.GetTexture(), step.texture);
    }

    // The request on a 32-bit target after the switch to 16-bit texels (portable class).
    r.SetProcessor(0);
    CBufferSurface target(16, 16, Format(PF_X8R8G8B8)), z(16, 16, Format(PF_Z32));
    r.SetTarget(&target);
    r.SetZBuffer(&z);
    r.SetTexture(&texels32);
    r.Select(0x4008);
    EXPECT_EQ(ModeNumber(r.GetMode()), 102);
    r.SetTexture(&texels16);
    r.Select(0x4008);
    // The same request gets mode 102 with 32-bit texels and mode 0 once CAPS_TEXELS32 is gone.
    EXPECT_EQ(ModeNumber(r.GetMode()), 0);
}

// The spans read 2^hl rows of exactly 2^wl texels of 1, 2 or 4 bytes: other surfaces are not
// textures for them, and a textured request draws "wireframe".
TEST(RasterContext, TexturesNotLaidOutForTheSpansAreRefused)
{
    struct Case
    {
        const char* what;
        uint32_t width, height;
        int32_t pitch;
        uint32_t format;
        bool textured;
    } cases[] = {
        {"power-of-two sides", 64, 32, 64, PF_R5G6B5, true},
        {"rows longer than the width", 64, 32, 128, PF_R5G6B5, false},
        {"width not a power of two", 100, 64, 100, PF_R5G6B5, false},
        {"pitch rounded up to 2^wl", 100, 64, 128, PF_R5G6B5, true},
        {"height below 2^hl", 64, 48, 64, PF_R5G6B5, false},
        {"24-bit texels", 16, 16, 16, PF_R8G8B8, false},
        {"8-bit texels", 16, 16, 16, PF_PALETTE8, true},
        {"negative pitch", 16, 16, -16, PF_R5G6B5, false},
    };
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        const CPixelFormat format = Format(c.format);
        // Pitch here counts texels. The block gets |pitch| rows of that size plus 64 spare bytes,
        // so the surface reads memory the test owns while the pitch is overwritten.
        std::vector<uint8_t> block(size_t(std::abs(c.pitch)) * c.height * (format.bitsPerPixel / 8) + 64);
        CBufferSurface texture(c.width, c.height, format, block.data());
        texture.pitch = c.pitch;
        r.SetTexture(&texture);
        // Textures pass when the pitch equals 2^wl: 100 wide with pitch 128 passes, but 64 wide
        // with pitch 128 or 100 wide with pitch 100 fails. Height 48 fails because it is below
        // 2^hl = 64. 24-bit texels fail, as do negative pitches.
        EXPECT_EQ((r.m_nSupportedCaps & CAPS_TEXTURED) != 0, c.textured) << c.what;
    }
}

// The 8-bit spans read the whole 17,920-byte colour block behind PaletteTable.
TEST(RasterContext, PaletteSmallerThanTheColourBlockIsRefused)
{
    CSoftRasterizer r;
    // 256 x 1 texels of 2 bytes is 512 bytes. 8960 x 1 is exactly 17,920 bytes.
    CBufferSurface small(256, 1, Format(PF_R5G6B5)), block(8960, 1, Format(PF_R5G6B5));
    r.SetPalette(&small);
    EXPECT_EQ(r.m_nSupportedCaps & CAPS_TEXELS8, 0u);
    // A refused palette is still returned by GetPalette. Only CAPS_TEXELS8 stays off.
    EXPECT_EQ(r.GetPalette(), &small);
    r.SetPalette(&block);
    EXPECT_EQ(r.m_nSupportedCaps & CAPS_TEXELS8, CAPS_TEXELS8);
    EXPECT_EQ(S().PaletteTable, block.pixels);
    // PaletteTable2 points 1536 elements of pixels past PaletteTable.
    EXPECT_EQ(S().PaletteTable2, block.pixels + 1536);
    r.SetPalette(nullptr);
    EXPECT_EQ(r.m_nSupportedCaps & CAPS_TEXELS8, 0u);
}

TEST(RasterContext, TargetFormatGivesTargetByteAndMasks)
{
    struct Case
    {
        uint32_t format;
        uint32_t byte;
        uint32_t split, pack, red, green, redCarry, greenCarry;
    } cases[] = {
        {PF_R5G6B5, 0x04, 0x07E0F81F, 0xF80000E0, 0xF800, 0x07E0, 0xFFFF0000, 0xFFFFF800},
        {PF_R5G5B5, 0x02, 0x03E07C1F, 0xFC0080E0, 0x7C00, 0x03E0, 0xFFFF8000, 0xFFFFFC00},
        {PF_Z16, 0x02, 0x03E07C1F, 0xFC0080E0, 0x7C00, 0x03E0, 0xFFFF8000, 0xFFFFFC00},
        {PF_R8G8B8, 0x08, 0x00FF00FF, 0xF80000E0, 0, 0, 0, 0},
        {PF_X8R8G8B8, 0x10, 0x00FF00FF, 0xF80000E0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The masks are zeroed first because the global state outlives each rasterizer. The values
        // checked then come from this SetTarget.
        S().RedMask16 = S().GreenMask16 = S().RedCarryMask = S().GreenCarryMask = 0;
        CSoftRasterizer r;
        CBufferSurface target(4, 4, Format(c.format));
        r.SetTarget(&target);
        // The second byte of m_nKey holds the target's class byte.
        EXPECT_EQ((r.m_nKey >> 8) & 0xFF, c.byte) << c.format;
        EXPECT_EQ(S().ChannelSplitMask[0], c.split);
        EXPECT_EQ(S().ChannelSplitMask[1], c.split);
        EXPECT_EQ(S().PixelPackMask[0], c.pack);
        // The 16-bit channel masks are 0xF800 and 0x07E0 for 5-6-5 and 0x7C00 and 0x03E0 for
        // 5-5-5, which Z16 shares. Each carry mask covers every bit above its channel. The 24- and
        // 32-bit targets leave all four at the zero set above.
        EXPECT_EQ(S().RedMask16, c.red);
        EXPECT_EQ(S().GreenMask16, c.green);
        EXPECT_EQ(S().RedCarryMask, c.redCarry);
        EXPECT_EQ(S().GreenCarryMask, c.greenCarry);
        EXPECT_EQ(r.GetTarget(), &target);
    }

    // Formats without masks of their own: the masks stay as they were.
    CSoftRasterizer r;
    CBufferSurface r565(4, 4, Format(PF_R5G6B5)), a1(4, 4, Format(PF_A1R5G5B5)), p8(4, 4, Format(PF_PALETTE8));
    r.SetTarget(&r565);
    r.SetTarget(&a1);
    // A1R5G5B5 gets its own class byte but keeps the 5-6-5 split mask of the target before it.
    EXPECT_EQ(r.m_nKey & 0xFF00, 0x2000u);
    EXPECT_EQ(S().ChannelSplitMask[0], 0x07E0F81Fu);
    r.SetTarget(&p8);
    EXPECT_EQ(r.m_nKey & 0xFF00, 0x0100u);
    r.SetTarget(nullptr);
    EXPECT_EQ(r.m_nKey & 0xFF00, 0u);
}

TEST(RasterContext, ColoursAndKeysArePackedThroughTheirSurfaces)
{
    CSoftRasterizer r;
    CBufferSurface target(4, 4, Format(PF_R5G6B5)), texture(4, 4, Format(PF_A8R8G8B8));
    // A colour set with no target is stored and packed once a target arrives: red 0xFFFF0000
    // becomes 0xF800 in 5-6-5.
    r.SetColor(0xFFFF0000);
    EXPECT_EQ(r.GetColor(), 0xFFFF0000u);
    r.SetTarget(&target);
    EXPECT_EQ(S().PackedColor, 0xF800u);
    r.SetColor(0xFF00FF00);
    EXPECT_EQ(S().PackedColor, 0x07E0u);

    r.SetTexture(&texture);
    // On a 32-bit texture the key is kept whole.
    r.SetColorKey(0x80123456);
    EXPECT_EQ(r.GetColorKey(), 0x80123456u);
    EXPECT_EQ(S().ColorKey, 0x80123456u);

    r.SetColorKeyIndex(0x1FF);
    // SetColorKeyIndex keeps the low byte (0x1FF becomes 0xFF), and GetColorKey repeats that byte
    // in all four bytes, so 0x12 reads back as 0x12121212.
    EXPECT_EQ(S().ColorKey, 0xFFu);
    EXPECT_EQ(r.GetColorKey(), 0xFFFFFFFFu);
    r.SetColorKeyIndex(0x12);
    EXPECT_EQ(r.GetColorKey(), 0x12121212u);
}

// Factors come from material data and are not clamped there: the context keeps each within 0..1
// (0..32 stored), so that the Var kernels' 16-bit products cannot spill into the next channel.
TEST(RasterContext, BlendFactorsAreScaledAndLimited)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float r, g, b;
        uint16_t R, G, B;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 32, 16, 0}, {0.99f, 0.03125f, 0.031f, 31, 1, 0},
        {2.0f, -1.0f, nan, 32, 0, 0},  {1e30f, -1e30f, 1.0f, 32, 0, 32},
    };
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        // Each factor is scaled by 32 and truncated, then kept in 0..32: 0.99 gives 31, 0.031
        // gives 0, 2.0 and 1e30 give 32, negatives and NaN give 0.
        r.SetBlendFactors(c.r, c.g, c.b, 0.7f);
        EXPECT_EQ(S().BlendFactorR, c.R);
        EXPECT_EQ(S().BlendFactorG, c.G);
        EXPECT_EQ(S().BlendFactorB, c.B);
        // The red and blue factors share one word, red high and blue low. Green sits alone in the
        // high half, and each pair of words holds the same value twice.
        EXPECT_EQ(S().BlendFactorsRB[0], (uint32_t(c.R) << 16) | c.B);
        EXPECT_EQ(S().BlendFactorsRB[1], S().BlendFactorsRB[0]);
        EXPECT_EQ(S().BlendFactorsG[0], uint32_t(c.G) << 16);
        EXPECT_EQ(S().BlendFactorsG[1], S().BlendFactorsG[0]);
        float out[4];
        r.GetBlendFactors(out);
        EXPECT_FLOAT_EQ(out[0], c.R / 32.0f);
        EXPECT_FLOAT_EQ(out[1], c.G / 32.0f);
        EXPECT_FLOAT_EQ(out[2], c.B / 32.0f);
        // The alpha of 0.7 passed in reads back as 0.
        EXPECT_EQ(out[3], 0.0f);
    }
}

TEST(RasterContext, ProcessorFeatureWordGivesTheClassByte)
{
    struct Case
    {
        uint32_t features, classByte;
    } cases[] = {
        {0x00000000, 0x01}, {0x00000001, 0x02}, {0x00800001, 0x04}, {0x00808001, 0x08},
        {0x02C08001, 0x20}, {0x80800001, 0x10}, {0x82C08001, 0x10}, {0x02808001, 0x20},
    };
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        r.SetProcessor(c.features);
        // The 0x80000000 bit gives 0x10 even alongside the bits that give 0x20 without it:
        // 0x82C08001 gives 0x10, while 0x02C08001 gives 0x20.
        EXPECT_EQ(r.m_nKey & 0xFF, c.classByte) << std::hex << c.features;
        // The z mode stays 0x106 whatever the processor.
        EXPECT_EQ(r.m_nZMode, 0x106u);

        // The context built with that word kept.
        test::ScopedCpuFeatures scope(c.features);
        CSoftRasterizer built;
        EXPECT_EQ(built.m_nKey & 0xFF, c.classByte);
    }
}

TEST(RasterContext, InitSelectsWireframeWithAnEmptyCache)
{
    CSoftRasterizer r;
    // A new context starts on the first entry of the mode table.
    EXPECT_EQ(r.GetMode(), GetModeTable());
    EXPECT_EQ(S().CurrentCaps, CAPS_WIREFRAME);
    EXPECT_EQ(S().CurrentKey, 0x201u);
    EXPECT_EQ(r.m_nSupportedCaps, 0u);
    EXPECT_EQ(r.m_nZMode, 0x106u);
    CPixelFormat f;
    // With no z-buffer set, the z format reported is Z32.
    EXPECT_EQ(r.GetZFormat(f).GetId(), uint32_t(PF_Z32));
}

TEST(RasterContext, ViewportGivesTheClipFields)
{
    CSoftRasterizer r;
    CScreenRect viewport;
    viewport.top = 10;
    viewport.bottom = 99;
    viewport.right = 199;
    viewport.left = 20;
    // Right and bottom are inclusive, and the End fields are one past them: 99 gives 100 and 199
    // gives 200.
    r.SetViewport(viewport);
    EXPECT_EQ(S().ClipTop, 10);
    EXPECT_EQ(S().ClipBottomEnd, 100);
    EXPECT_EQ(S().ClipLeft, 20);
    EXPECT_EQ(S().ClipRightEnd, 200);
    EXPECT_EQ(S().ClipLeftF, 20.0f);
    EXPECT_EQ(S().ClipRightEndF, 200.0f);
    // The pair holds the right end and the negated left: 200 and -20.
    EXPECT_EQ(S().ClipRightNegLeft64[0], 200.0f);
    EXPECT_EQ(S().ClipRightNegLeft64[1], -20.0f);
    EXPECT_EQ(S().ClipBottomF, 100.0f);
    EXPECT_EQ(r.GetViewport().bottom, 99);
}

// A viewport larger than the target or the z-buffer would let every family write past them: the
// frame limits the clip bounds to both, and to the 4096 columns the perspective spans hold.
TEST(RasterContext, FrameLimitsTheClipBoundsToItsSurfaces)
{
    struct Case
    {
        const char* what;
        uint32_t targetW, targetH, zW, zH;
        CScreenRect viewport; // left, top, right, bottom
        int32_t top, bottomEnd, left, rightEnd;
    } cases[] = {
        {"inside", 64, 32, 64, 32, CScreenRect(2, 3, 40, 20), 3, 21, 2, 41},
        {"larger than the target", 64, 32, 64, 32, CScreenRect(-5, -7, 500, 400), 0, 32, 0, 64},
        {"larger than the z-buffer", 64, 32, 16, 8, CScreenRect(0, 0, 63, 31), 0, 8, 0, 16},
        {"wider than 4096 columns", 5000, 2, 5000, 2, CScreenRect(100, 0, 4999, 1), 0, 2, 100, 4196},
        {"wholly outside", 64, 32, 64, 32, CScreenRect(70, 0, 80, 10), 0, 0, 70, 70},
    };
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        CBufferSurface target(c.targetW, c.targetH, Format(PF_R5G6B5)), z(c.zW, c.zH, Format(PF_Z32));
        r.SetViewport(c.viewport);
        r.SetTarget(&target);
        r.SetZBuffer(&z);
        // BeginFrame narrows the clip bounds to the target and the z-buffer. Viewport 0..63 x
        // 0..31 with a 16 x 8 z-buffer ends at 16 and 8. The 4096-column limit counts from the
        // left, so 100 ends at 4196. A viewport wholly to the right becomes the empty range 70..70
        // with rows 0..0.
        r.BeginFrame();
        EXPECT_EQ(S().ClipTop, c.top) << c.what;
        EXPECT_EQ(S().ClipBottomEnd, c.bottomEnd) << c.what;
        EXPECT_EQ(S().ClipLeft, c.left) << c.what;
        EXPECT_EQ(S().ClipRightEnd, c.rightEnd) << c.what;
        EXPECT_EQ(S().ClipLeftF, float(c.left)) << c.what;
        EXPECT_EQ(S().ClipRightEndF, float(c.rightEnd)) << c.what;
        EXPECT_EQ(S().TargetPixels, target.pixels);
        // Row bytes are width times pixel size: 2 for the 5-6-5 target and 4 for the Z32 buffer.
        EXPECT_EQ(S().TargetRowBytes, int32_t(c.targetW * 2));
        EXPECT_EQ(S().ZPixels, z.pixels);
        EXPECT_EQ(S().ZRowBytes, int32_t(c.zW * 4));
        r.EndFrame();
        EXPECT_FALSE(r.m_bFrameStarted);
    }
}

// An empty viewport draws nothing, "wireframe" included.
TEST(RasterContext, EmptyViewportDrawsNothing)
{
    CSoftRasterizer r;
    GuardedSurface target(32, 32, Format(PF_R5G6B5));
    // Right 9 lies before left 10, so the viewport holds no column.
    r.SetViewport(CScreenRect(10, 10, 9, 20)); // right before left
    r.SetTarget(&target);
    r.BeginFrame();
    r.Select(CAPS_WIREFRAME);
    // The vertex cursor is global, so it is reset before pushing.
    S().VertexCursor = S().VertexBuffer;
    const float v[3][4] = {{1, 1, 0, 1}, {30, 2, 0, 1}, {15, 30, 0, 1}};
    for (const auto& p : v)
        r.PushVertex(p);
    r.DrawPolygon();
    // The guarded surface also shows whether anything was written outside its pixels.
    EXPECT_EQ(target.CountNonZero(), 0u);
    EXPECT_TRUE(target.GuardsIntact());
}

// The buffer holds 64 vertices; a 65th is ignored instead of written past it.
TEST(RasterContext, PushVertexStopsAtTheBuffersEnd)
{
    CSoftRasterizer r;
    S().VertexCursor = S().VertexBuffer;
    const float terms[3] = {1, 2, 3};
    for (int i = 0; i < 70; ++i)
    {
        const float v[4] = {float(i), float(i + 1), 99.0f, float(i + 2)};
        r.SetVertexColor(terms);
        SoftVertex* cursor = r.PushVertex(v);
        // The cursor grows by one per push and stays at kVertexCapacity (64) from the 64th push
        // on.
        EXPECT_EQ(cursor - S().VertexBuffer, std::min(i + 1, kVertexCapacity));
    }
    // Slot 63 holds the 64th push (i = 63): X 63, Y 64, W 65, and Term2 3 from the colour terms.
    EXPECT_EQ(S().VertexBuffer[63].X, 63.0f);
    EXPECT_EQ(S().VertexBuffer[63].Y, 64.0f);
    EXPECT_EQ(S().VertexBuffer[63].W, 65.0f);
    EXPECT_EQ(S().VertexBuffer[63].Term2, 3.0f);
    // The cursor is reset so later tests do not start at the buffer's end.
    S().VertexCursor = S().VertexBuffer;
}

TEST(RasterContext, FloatToIntegerConversionsOfTheFamilies)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        int32_t x87, portable, k6;
    } cases[] = {
        {2.7, 2, 2, 2},
        {-2.7, -2, -2, -2},
        {2147483647.0, INT32_MAX, INT32_MAX, INT32_MAX},
        {2147483648.0, INT32_MIN, INT32_MIN, INT32_MAX},   // 2^31: its unsigned value in the portable form
        {3221225472.5, INT32_MIN, int32_t(0xC0000000), INT32_MAX},
        {-2147483648.9, INT32_MIN, INT32_MIN, INT32_MIN},
        {-2147483649.0, INT32_MIN, INT32_MAX, INT32_MIN},  // wraps in the portable form
        {4294967296.0 + 5.0, INT32_MIN, 5, INT32_MAX},
        {1e30, INT32_MIN, 0, INT32_MAX},
        {-1e30, INT32_MIN, 0, INT32_MIN},
        {inf, INT32_MIN, 0, INT32_MAX},
        {-inf, INT32_MIN, 0, INT32_MIN},
        {nan, INT32_MIN, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TruncX87(c.value), c.x87) << c.value;
        // The x87 and SSE forms agree: out of range, infinite or NaN values all give INT32_MIN.
        EXPECT_EQ(TruncSse(c.value), c.x87) << c.value;
        // The portable form wraps finite values modulo 2^32 in the range shown: 2^31 gives
        // INT32_MIN, 2^32 + 5 gives 5, and -2147483649 gives INT32_MAX. 1e30, the infinities and
        // NaN give 0.
        EXPECT_EQ(TruncPortable(c.value), c.portable) << c.value;
        // TruncK6 takes a float and saturates. Infinities and NaN are left out of its check.
        // float(2147483647.0) rounds to 2^31, which still gives INT32_MAX.
        if (std::isnan(c.value) || std::fabs(c.value) < 1e38)
        {
            EXPECT_EQ(TruncK6(float(c.value)), c.k6) << c.value;
        }
    }
}
