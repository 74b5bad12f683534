// The textured spans of the portable family, record by record, against the oracle: each span drawn
// on one row of a guarded target (and z row) with the gradients set as the trapezoid routine sets
// them, for spans clipped on both sides and of the lengths that exercise the 32-pixel blocks.
#include "support/Raster.h"
#include "support/SpanOracle.h"

#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/portable/TexelStepping.h"
#include "platform/cpu/Simd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace raster;
using test::GuardedSurface;

namespace
{
RasterState& S()
{
    return g_RasterState;
}

// The span rows run up to x = 72, so kWidth leaves no spare column; with kHeight 4 and the span on
// row 2, rows 0, 1 and 3 sit on both sides of it and must come out unchanged, since the check
// compares every row.
constexpr uint32_t kWidth = 72, kHeight = 4, kRow = 2;
// Texture sides come from these logs, 1 << 4 = 16 by 1 << 3 = 8, and OracleTexelIndex gets the
// same logs so that it wraps u and v the way the spans do.
constexpr int kTexWl = 4, kTexHl = 3; // 16 x 8 texels

enum class TexelKind
{
    Palette8,
    Texel16,
    Texel32
};

// The 8-bit cap is tested first, so a record with both CAPS_TEXELS8 and CAPS_TEXELS32 counts as
// Palette8; with neither texel cap the kind is Texel16.
TexelKind KindOf(uint32_t caps)
{
    if (caps & CAPS_TEXELS8)
        return TexelKind::Palette8;
    return (caps & CAPS_TEXELS32) ? TexelKind::Texel32 : TexelKind::Texel16;
}

// The span's place on the row and the left edge's x within its first pixel.
struct SpanPlace
{
    // Right is exclusive: {7, 8} is the single pixel 7 and {0, 72} the whole row, which the
    // one-pixel draw below also shows, where SpanRight 2 leaves pixel 2 alone.
    int32_t left, right;
};
// Lengths are 1, 1, 31, 32, 33, 64, 70, 72, 3 and 31, so the spans fall one short of a 32-pixel
// block, fill one exactly, run one over, and fill two; starting at 0 and ending at 72 puts pixels
// next to the guards on both ends.
const SpanPlace kPlaces[] = {{0, 1}, {7, 8}, {5, 36}, {0, 32}, {3, 36}, {4, 68}, {1, 71}, {0, 72}, {40, 43}, {9, 40}};

// A record drawn on one row: the context with its surfaces, and the row's inputs chosen at random
// with values exact in binary.
class SpanRig
{
  public:
    // Members initialise in declaration order, so rng is seeded before the body draws the texture
    // and then the background from it, and the whole run follows from the seed. Surfaces are set
    // before BeginFrame, and SelectMode comes last with the record's own caps and key;
    // CheckRecords asserts that exactly this record was loaded.
    SpanRig(int record, uint32_t targetFormat, uint32_t seed)
        : mode(GetModeTable()[record]), rng(seed),
          target(kWidth, kHeight, CPixelFormat::FromId(targetFormat)),
          zbuffer(kWidth, kHeight, CPixelFormat::FromId(PF_Z32))
    {
        // Only the 16-bit paths of Colour use this layout; a 24- or 32-bit target leaves it false,
        // and Texel32 returns before the blend.
        fiveSixFive = targetFormat == PF_R5G6B5;
        kind = KindOf(mode.Caps);
        MakeTexture(targetFormat);
        // A random background makes every untouched pixel, and every pixel the oracle skips for z
        // or the key, differ from what a stray write would leave.
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                SetPixel(target, x, y, uint32_t(rng()));

        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, int32_t(kHeight) - 1));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        if (kind == TexelKind::Palette8)
        {
            // Texture and palette both come from one CPalettedTexture, whose colour block lies
            // directly in front of its texels. The key is the index stored at texel 0, given as an
            // index.
            r.SetTexture(&paletted->Texture());
            r.SetPalette(&paletted->Palette());
            keyValue = paletted->Texture().pixels[0];
            r.SetColorKeyIndex(keyValue);
        }
        else
        {
            r.SetTexture(texture.get());
            // Non-paletted keys are compared raw, so texel 0's stored value goes straight into the
            // state.
            keyValue = texels[0];
            S().ColorKey = keyValue; // the raw texel, as SetColorKey packs it
        }
        // Each factor is 0 to 32, so factor / 32 is exact in binary and the oracle can use the
        // integers.
        for (int c = 0; c < 3; ++c)
            factors[c] = int32_t(rng() % 33);
        r.SetBlendFactors(factors[0] / 32.0f, factors[1] / 32.0f, factors[2] / 32.0f, 0.0f);
        r.BeginFrame();
        r.SelectMode(mode.Caps, mode.Key);
    }

    // Writes the low bitsPerPixel / 8 bytes, least significant first, and drops the rest:
    // 0x12345678 on a 24-bit surface stores 78 56 34.
    void SetPixel(CSurface& surface, uint32_t x, uint32_t y, uint32_t value)
    {
        uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
        for (uint32_t b = 0; b < surface.format.bitsPerPixel / 8; ++b)
            p[b] = uint8_t(value >> (8 * b));
    }

    void MakeTexture(uint32_t targetFormat)
    {
        const uint32_t w = 1u << kTexWl, h = 1u << kTexHl;
        // Few distinct texels, so that the key is met often.
        uint32_t values[4];
        for (uint32_t& v : values)
            v = uint32_t(rng());
        if (kind == TexelKind::Palette8)
        {
            std::vector<uint8_t> indices(w * h);
            // Only six indices occur, so the key index, texel 0's, turns up often along a span.
            for (uint8_t& i : indices)
                i = uint8_t(rng() % 6);
            uint32_t palette[256];
            for (uint32_t& c : palette)
                c = uint32_t(rng());
            paletted = std::make_unique<CPalettedTexture>(indices.data(), w, h, palette,
                                                          CPixelFormat::FromId(targetFormat));
            return;
        }
        // 16-bit texels share the target's own format; 32-bit ones are A8R8G8B8 whatever the
        // target.
        const uint32_t format = kind == TexelKind::Texel32 ? PF_A8R8G8B8 : targetFormat;
        texture = std::make_unique<CBufferSurface>(w, h, CPixelFormat::FromId(format));
        // The mask keeps texels[] equal to what SetPixel stores in two bytes, since the key and
        // the oracle read texels[] rather than the surface.
        const uint32_t mask = kind == TexelKind::Texel32 ? 0xFFFFFFFFu : 0xFFFFu;
        texels.resize(w * h);
        for (uint32_t i = 0; i < w * h; ++i)
        {
            texels[i] = values[rng() % 4] & mask;
            SetPixel(*texture, i % w, i / w, texels[i]);
        }
    }

    // Random inputs for a span at `place`, exact in binary.
    void ChooseInputs(const SpanPlace& place)
    {
        RasterState& s = S();
        const bool perspective = mode.Caps & CAPS_FAST_PERSPECTIVE;
        // Inclusive bounds: uniform(-1, 1) returns -1, 0 or 1.
        auto uniform = [this](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
        edge = RasterEdge();
        edge.X = float(place.left) + 0.5f; // d = 0.5
        edge.I = float(uniform(-200, 33000));
        s.DiDx = float(uniform(-800, 800)) * 0.5f;
        if (perspective)
        {
            // w lies in [0.25, 1] in steps of 2^-16, and u and v are whole numbers in ±2^20
            // multiplied by w.
            edge.W = float(uniform(1 << 14, 1 << 16)) * 0x1p-16f;
            s.DwDx = float(uniform(-128, 128)) * 0x1p-16f;
            edge.U = float(uniform(-(1 << 20), 1 << 20)) * edge.W;
            edge.V = float(uniform(-(1 << 20), 1 << 20)) * edge.W;
            // Steps are halves up to ±8192; the ×32 copies below are the 32-pixel block steps,
            // kept consistent with the per-pixel ones.
            s.DuDx = float(uniform(-(1 << 14), 1 << 14)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 14), 1 << 14)) * 0.5f;
            s.DuDx32 = s.DuDx * 32.0f;
            s.DvDx32 = s.DvDx * 32.0f;
            s.DwDx32 = s.DwDx * 32.0f;
            // 2147483648.0 is 2^31, and the product is formed in double. DwDx is at most 128 ×
            // 2^-16, so the product is at most 2^22 and is exact: DwDx = 3 × 2^-16 gives 3 × 2^15
            // = 98304.
            s.DwDxFixed = TruncPortable(double(s.DwDx) * 2147483648.0);
        }
        else
        {
            // Without perspective, w is a whole number in [2^27, 2^30], and u and v are whole
            // numbers.
            edge.W = float(uniform(1 << 20, 1 << 23)) * 128.0f;
            s.DwDx = float(uniform(-(1 << 16), 1 << 16)) * 2.0f;
            edge.U = float(uniform(-(1 << 22), 1 << 22));
            edge.V = float(uniform(-(1 << 22), 1 << 22));
            s.DuDx = float(uniform(-(1 << 20), 1 << 20)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 20), 1 << 20)) * 0.5f;
            s.DwDxFixed = TruncPortable(s.DwDx);
            // The fixed steps drop the fraction and scale by 64: DuDx 100.5 gives 100 << 6 = 6400.
            // Shifting through uint32_t keeps a negative step defined: -3 becomes -192.
            s.DuDxFixed = int32_t(uint32_t(TruncPortable(s.DuDx)) << 6);
            s.DvDxFixed = int32_t(uint32_t(TruncPortable(s.DvDx)) << 6);
        }
        s.DiDxFixed = TruncPortable(s.DiDx);
        s.CurrentEdge = &edge;
        s.SpanLeft = place.left;
        s.SpanRight = place.right;
        // Row 2 of each surface, found through the row strides held in the state.
        s.TargetRow = s.TargetPixels + ptrdiff_t(kRow) * s.TargetRowBytes;
        s.ZRow = s.ZPixels + ptrdiff_t(kRow) * s.ZRowBytes;
    }

    // The colour the oracle gives a pixel for texel t (index or texel) at intensity i over d.
    uint32_t Colour(uint32_t t, int32_t i, uint32_t d) const
    {
        // Shading uses the oracle's level for intensity i; the paletted path reads it from the
        // block, the others compute it.
        const bool shade = mode.Caps & CAPS_GOURAUD_MONO;
        const uint32_t level = test::OracleLevel(i);
        const test::Layout16 layout = test::Layout16::Of(fiveSixFive);
        uint32_t source;
        switch (kind)
        {
        case TexelKind::Palette8:
        {
            const uint8_t* block = paletted->Block();
            // In the block, row 0 is the plain colours and level L is row L + 3: index 7 at level
            // 31 is word 34 × 256 + 7. The two rows between are zero, as the last test checks.
            const size_t word = shade ? (size_t(level) + 3) * 256 + t : t;
            // Words are stored low byte first.
            source = block[2 * word] | uint32_t(block[2 * word + 1]) << 8;
            break;
        }
        case TexelKind::Texel16: source = shade ? test::OracleModulate16(t, layout, int32_t(level)) : t; break;
        // 32-bit texels scale their three low bytes by level / 32, truncated, and skip the blend:
        // 0xFF at level 31 gives 255 × 31 / 32 = 247. The top byte is written as 0.
        default:
            if (!shade)
                return t;
            source = 0;
            for (int c = 0; c < 3; ++c)
                source |= (((t >> (8 * c)) & 0xFF) * level / 32) << (8 * c);
            return source;
        }
        // The 16-bit source then goes through the record's blend rule with the pixel d already
        // there and the three factors.
        return test::OracleBlend16(test::OracleBlendOf(mode.Caps), source, d, layout, factors);
    }

    // Draws one span at `place` and compares the whole target and z-buffer with the oracle.
    void CheckSpan(const SpanPlace& place)
    {
        ChooseInputs(place);
        RasterState& s = S();
        const bool perspective = mode.Caps & CAPS_FAST_PERSPECTIVE;
        const bool zTest = mode.Caps & CAPS_Z_TEST;
        const bool key = mode.Caps & CAPS_OPACITY;
        const bool blends = test::OracleBlendOf(mode.Caps) != test::OracleBlend::None;
        // One oracle pixel per span pixel, in order from place.left, carrying u, v, z and
        // intensity.
        const std::vector<test::OraclePixel> walk = test::OracleWalk(s, edge, perspective);

        // Stored z around the span's own: some below, some equal, some above.
        for (int32_t j = 0; j < int32_t(walk.size()); ++j)
            SetPixel(zbuffer, uint32_t(place.left + j), kRow, walk[j].z + uint32_t(int32_t(rng() % 3) - 1));
        // The expected surfaces start as copies of the whole target and z-buffer, so a write
        // anywhere outside the span's intended pixels fails the comparison.
        std::vector<uint32_t> pixels(kWidth * kHeight), zs(kWidth * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                pixels[y * kWidth + x] = target.Pixel(x, y);
                zs[y * kWidth + x] = zbuffer.Pixel(x, y);
            }
        // The colour is cut to the bytes the target stores, matching what Pixel reads back.
        const uint32_t pixelMask = target.format.bitsPerPixel == 16 ? 0xFFFFu
                                   : target.format.bitsPerPixel == 24 ? 0xFFFFFFu
                                                                      : 0xFFFFFFFFu;
        for (int32_t j = 0; j < int32_t(walk.size()); ++j)
        {
            const size_t at = kRow * kWidth + size_t(place.left + j);
            const test::OraclePixel& p = walk[j];
            // Stored z is z - 1, z or z + 1; the pixel is skipped only when it lies below the
            // stored value, so equal z is drawn.
            if (zTest && p.z < zs[at])
                continue;
            const uint32_t index = test::OracleTexelIndex(p.u, p.v, kTexWl, kTexHl);
            const uint32_t t = kind == TexelKind::Palette8 ? paletted->Texture().pixels[index] : texels[index];
            // The key is compared against the raw texel or index, before any shading or blend.
            if (key && t == keyValue)
                continue;
            pixels[at] = Colour(t, p.i, pixels[at]) & pixelMask;
            // Blending records leave the z entry as it was even where they draw.
            if (zTest && !blends)
                zs[at] = p.z;
        }

        // The span routine reads only the state set above; the constructor's SelectMode loaded it,
        // and CheckRecords has checked it is the record's own routine.
        s.SpanRoutine();

        // ASSERT stops at the first mismatch, reporting the record, pixel and span.
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                ASSERT_EQ(target.Pixel(x, y), pixels[y * kWidth + x])
                    << mode.Name << " pixel " << x << "," << y << " span " << place.left << ".." << place.right;
                ASSERT_EQ(zbuffer.Pixel(x, y), zs[y * kWidth + x])
                    << mode.Name << " z " << x << "," << y << " span " << place.left << ".." << place.right;
            }
        ASSERT_TRUE(target.GuardsIntact()) << mode.Name;
        ASSERT_TRUE(zbuffer.GuardsIntact()) << mode.Name;
    }

    CSoftRasterizer r;
    const RasterMode& mode;
    std::mt19937 rng;
    GuardedSurface target, zbuffer;
    bool fiveSixFive = true;
    TexelKind kind = TexelKind::Texel16;
    std::unique_ptr<CBufferSurface> texture;
    std::unique_ptr<CPalettedTexture> paletted;
    std::vector<uint32_t> texels;
    uint32_t keyValue = 0;
    int32_t factors[3] = {};
    RasterEdge edge;
};

// Every textured portable record of a range, on the given target formats.
void CheckRecords(int first, int last, std::initializer_list<uint32_t> formats)
{
    // Record × format × 3 seeds, with seeds offset by the record number: seed 1 of record 54 is
    // 1031.
    for (int record = first; record <= last; ++record)
        for (uint32_t format : formats)
            for (uint32_t seed = 1; seed <= 3; ++seed)
            {
                SpanRig rig(record, format, seed * 977 + uint32_t(record));
                ASSERT_EQ(rig.r.GetMode(), &GetModeTable()[record]) << GetModeTable()[record].Name;
                ASSERT_EQ(S().SpanRoutine, GetModeTable()[record].Span);
                for (const SpanPlace& place : kPlaces)
                {
                    rig.CheckSpan(place);
                    // A failed ASSERT in CheckSpan only leaves CheckSpan, so the sweep checks for
                    // a fatal failure here and stops.
                    if (::testing::Test::HasFatalFailure())
                        return;
                }
            }
}

// First records of the groups: 8-bit texels 6 to 53, 16-bit 54 to 101, 32-bit on 32-bit targets
// 102 to 117, and on 24-bit targets 118 to 133. Each test below checks the names first.
constexpr int kFirst8 = 6, kFirst16 = 54, kFirst32 = 102, kFirst24 = 118;
} // namespace

TEST(PortableTextureSpans, Texels16RecordsMatchTheOracleOnBothLayouts)
{
    // If the table is reordered, the name check fails before the wrong records are compared.
    for (int i = kFirst16; i < kFirst16 + 48; ++i)
        ASSERT_NE(std::string(GetModeTable()[i].Name).find("Texture1516"), std::string::npos);
    CheckRecords(kFirst16, kFirst16 + 47, {PF_R5G6B5, PF_R5G5B5});
}

TEST(PortableTextureSpans, Texels8RecordsMatchTheOracleOnBothLayouts)
{
    for (int i = kFirst8; i < kFirst8 + 48; ++i)
        ASSERT_NE(std::string(GetModeTable()[i].Name).find("Texture8"), std::string::npos);
    CheckRecords(kFirst8, kFirst8 + 47, {PF_R5G6B5, PF_R5G5B5});
}

TEST(PortableTextureSpans, Texels32RecordsMatchTheOracleOn32And24BitTargets)
{
    for (int i = kFirst32; i < kFirst32 + 16; ++i)
        ASSERT_NE(std::string(GetModeTable()[i].Name).find("32C"), std::string::npos);
    for (int i = kFirst24; i < kFirst24 + 16; ++i)
        ASSERT_NE(std::string(GetModeTable()[i].Name).find("24C"), std::string::npos);
    CheckRecords(kFirst32, kFirst32 + 15, {PF_X8R8G8B8});
    CheckRecords(kFirst24, kFirst24 + 15, {PF_R8G8B8});
}

// The plain 16-bit members take a vector form where the processor has one: every form the
// processor offers, chosen through the feature mask, gives the oracle's pixels and z entries and
// leaves the guards alone.
TEST(PortableTextureSpans, VectorFormsOfThePlainMembersMatchThePortableOne)
{
    for (uint32_t level : kSimdLevels)
    {
        // A level runs only when the processor has all its bits; the scope sets the feature mask
        // to that level while it lives.
        if ((GetProcessorSimdFeatures() & level) != level)
            continue;
        CSimdFeatureScope scope(level);
        SCOPED_TRACE(SimdLevelName(level));
        // Every 12th record from the first, the plain members.
        for (int record : {kFirst16, kFirst16 + 12, kFirst16 + 24, kFirst16 + 36})
        {
            // Guards that each chosen record has no key, shade or add cap.
            ASSERT_EQ(GetModeTable()[record].Caps & (CAPS_OPACITY | CAPS_GOURAUD_MONO | CAPS_ADD_TRANSPARENCY), 0u);
            CheckRecords(record, record, {PF_R5G6B5, PF_R5G5B5});
        }
    }
}

// The block step rounds toward minus infinity, the remainder step toward zero.
TEST(PortableTextureSpans, BlockAndRemainderStepsRoundTheirOwnWay)
{
    // In the expected values the block step is the floor of the difference over 32, times 64, and
    // the remainder step is difference × 0.5 toward zero, times 64. For -33 that gives -2 × 64 and
    // -16 × 64; for -1 it gives -64 and 0.
    struct Case
    {
        int32_t start, end;
        int32_t block, remainder2;
    } cases[] = {
        {0, -1, -64, 0}, {10, 9, -64, 0}, {0, -33, -2 * 64, -16 * 64}, {0, 33, 64, 16 * 64}, {5, 5, 0, 0},
        {INT32_MAX, INT32_MIN + 31, 64, 16 * 64}, // the difference wraps to +32
    };
    for (const Case& c : cases)
    {
        // INT32_MIN + 31 - INT32_MAX wraps to +32, giving one block (64) and 16 × 64.
        EXPECT_EQ(int32_t(BlockStep(c.start, c.end)), c.block) << c.start << " " << c.end;
        EXPECT_EQ(int32_t(RemainderStep(c.start, c.end, 0.5f)), c.remainder2) << c.start << " " << c.end;
    }
}

namespace
{
// One pixel drawn by a 15/16-bit record with 16-bit texels (or 8-bit ones with `palette`): every
// texel `texel`, the pixel `dest` before, all three factors `factor` / 32, the given intensity.
uint32_t DrawOnePixel(int record, uint32_t format, uint32_t texel, uint32_t dest, int factor, float intensity,
                      CSurface* palette8 = nullptr, CSurface* texture8 = nullptr)
{
    // A one-row target of four pixels with only pixel 1 drawn. With every texel equal and all
    // gradients zero, u and v do not matter.
    CSoftRasterizer r;
    GuardedSurface target(4, 1, CPixelFormat::FromId(format));
    CBufferSurface texture(2, 2, CPixelFormat::FromId(format));
    // This buffer goes unused when texture8 is given; the 8-bit texels come from there instead.
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<uint16_t*>(texture.pixels)[i] = uint16_t(texel);
    *reinterpret_cast<uint16_t*>(target.PixelAddress(1, 0)) = uint16_t(dest);
    r.SetProcessor(0);
    r.SetViewport(CScreenRect(0, 0, 3, 0));
    r.SetTarget(&target);
    r.SetTexture(texture8 ? texture8 : &texture);
    if (palette8)
        r.SetPalette(palette8);
    r.SetBlendFactors(factor / 32.0f, factor / 32.0f, factor / 32.0f, 0.0f);
    r.BeginFrame();
    RasterState& s = S();
    RasterEdge edge;
    // X = 1.5 with SpanLeft 1 and SpanRight 2 draws only pixel 1; the checks below expect pixels 0
    // and 2 to read 0 afterwards.
    edge.X = 1.5f;
    edge.I = intensity;
    s.DuDx = s.DvDx = s.DiDx = 0.0f;
    s.DuDxFixed = s.DvDxFixed = s.DiDxFixed = 0;
    s.CurrentEdge = &edge;
    s.SpanLeft = 1;
    s.SpanRight = 2;
    // The target has one row, so the span row is its first.
    s.TargetRow = s.TargetPixels;
    GetModeTable()[record].Span();
    EXPECT_TRUE(target.GuardsIntact());
    EXPECT_EQ(target.Pixel(0, 0), 0u);
    EXPECT_EQ(target.Pixel(2, 0), 0u);
    return target.Pixel(1, 0);
}

// Channel values are shifted without a range check; Rgb555 leaves bit 15 at 0.
constexpr uint32_t Rgb565(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 11) | (g << 5) | b;
}
constexpr uint32_t Rgb555(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 10) | (g << 5) | b;
}
// kPlain16 is kFirst16, and kShade8 sits at offset 2 in the 8-bit group, as kShade16 does in the
// 16-bit one.
constexpr int kPlain16 = 54, kOpacity16 = 55, kShade16 = 56, kAdd16 = 58, kSubSrc16 = 59, kSubDest16 = 60,
              kAddVar16 = 61, kDestSubSrcVar16 = 63, kVar16 = 64, kShade8 = 8;
} // namespace

// The rules on channel extremes, each case one pixel.
TEST(PortableTextureSpans, BlendAndShadeRulesOnChannelExtremes)
{
    // The expected shades fit level = intensity / 1024 and channel × level / 32, truncated. 32767
    // gives level 31, so red 31 becomes 30 and green 63 becomes 61; 1023 gives level 0, black.
    struct Case
    {
        const char* what;
        int record;
        uint32_t format, texel, dest;
        int factor;
        float intensity;
        uint32_t expected;
    } cases[] = {
        {"add saturates each channel", kAdd16, PF_R5G6B5, Rgb565(16, 40, 31), Rgb565(15, 40, 1), 0, 0,
         Rgb565(31, 63, 31)},
        {"add var at 16 is add", kAddVar16, PF_R5G6B5, Rgb565(16, 40, 31), Rgb565(15, 40, 1), 16, 0,
         Rgb565(31, 63, 31)},
        {"add var at 32 adds twice", kAddVar16, PF_R5G6B5, Rgb565(0, 20, 0), Rgb565(0, 20, 0), 32, 0,
         Rgb565(0, 60, 0)},
        {"src - dest clamps at 0", kSubSrc16, PF_R5G6B5, Rgb565(3, 10, 31), Rgb565(5, 4, 31), 0, 0,
         Rgb565(0, 6, 0)},
        {"dest - src clamps at 0", kSubDest16, PF_R5G6B5, Rgb565(3, 10, 0), Rgb565(5, 4, 31), 0, 0,
         Rgb565(2, 0, 31)},
        {"var at 16 halves down", kVar16, PF_R5G6B5, 0, Rgb565(0, 0, 1), 16, 32767, 0},
        {"var at 0 keeps the destination", kVar16, PF_R5G6B5, 0xFFFF, 0x1234, 0, 32767, 0x1234},
        {"var at 32 gives the source", kVar16, PF_R5G6B5, 0, 0x1234, 32, 32767, 0},
        {"dest - src var drops the fraction of red and green", kDestSubSrcVar16, PF_R5G6B5, Rgb565(1, 1, 1),
         Rgb565(10, 10, 10), 8, 0, Rgb565(9, 9, 10)},
        {"full intensity is 31/32", kShade16, PF_R5G6B5, 0xFFFF, 0, 0, 32767, Rgb565(30, 61, 30)},
        {"intensity 1023 is black", kShade16, PF_R5G6B5, 0xFFFF, 0x1234, 0, 1023, 0},
        {"a level below 0 is level 0", kShade16, PF_R5G6B5, 0xFFFF, 0x1234, 0, -5000, 0},
        {"a level above 31 is level 31", kShade16, PF_R5G6B5, 0xFFFF, 0, 0, 40000, Rgb565(30, 61, 30)},
        {"5-5-5 plain copies bit 15", kPlain16, PF_R5G5B5, 0x8000 | Rgb555(1, 2, 3), 0, 0, 0, 0x8000 | Rgb555(1, 2, 3)},
        {"5-5-5 opacity copies bit 15", kOpacity16, PF_R5G5B5, 0x8000 | Rgb555(1, 2, 3), 0, 0, 0,
         0x8000 | Rgb555(1, 2, 3)},
        {"5-5-5 add writes bit 15 as 0", kAdd16, PF_R5G5B5, 0x8000 | Rgb555(1, 2, 3), 0x8000, 0, 0, Rgb555(1, 2, 3)},
        {"5-5-5 shade writes bit 15 as 0", kShade16, PF_R5G5B5, 0xFFFF, 0, 0, 32767, Rgb555(30, 30, 30)},
        {"5-5-5 add saturates at 31", kAdd16, PF_R5G5B5, Rgb555(20, 20, 20), Rgb555(20, 11, 0), 0, 0,
         Rgb555(31, 31, 20)},
    };
    // Each case draws on a fresh context through DrawOnePixel.
    for (const Case& c : cases)
        EXPECT_EQ(DrawOnePixel(c.record, c.format, c.texel, c.dest, c.factor, c.intensity), c.expected) << c.what;
}

// The rules on random pairs and factors against the oracle's channel arithmetic, both layouts.
TEST(PortableTextureSpans, BlendRulesOnRandomPairs)
{
    std::mt19937 rng(7);
    // Record 62 lies between kAddVar16 and kDestSubSrcVar16 and is named only here.
    for (int record : {kAdd16, kSubSrc16, kSubDest16, kAddVar16, 62, kDestSubSrcVar16, kVar16})
        for (uint32_t format : {PF_R5G6B5, PF_R5G5B5})
            for (int n = 0; n < 40; ++n)
            {
                // Full 16-bit values, so bit 15 is random on 5-5-5 targets too.
                const uint32_t s = rng() & 0xFFFF, d = rng() & 0xFFFF;
                const int f = int(rng() % 33);
                const int32_t factors[3] = {f, f, f};
                const test::Layout16 layout = test::Layout16::Of(format == PF_R5G6B5);
                // The Var member modulates its source first: at full intensity, level 31.
                const bool shaded = GetModeTable()[record].Caps & CAPS_GOURAUD_MONO;
                // Shaded records are drawn at intensity 32767 and modulated by the oracle at level
                // 31; others get intensity 0 and no modulation.
                const uint32_t source = shaded ? test::OracleModulate16(s, layout, 31) : s;
                const uint32_t expected =
                    test::OracleBlend16(test::OracleBlendOf(GetModeTable()[record].Caps), source, d, layout, factors);
                ASSERT_EQ(DrawOnePixel(record, format, s, d, f, shaded ? 32767.0f : 0.0f), expected)
                    << GetModeTable()[record].Name << " s " << s << " d " << d << " F " << f;
            }
}

// The shade level of an 8-bit texel is held to the 32 rows of the colour block: an intensity
// stepped past 32767 reads level 31, one below 0 level 0, never a row past the block.
TEST(PortableTextureSpans, Texels8ShadeLevelStaysInTheColourBlock)
{
    // A grey ramp with index 7 white; all four texels are 7, so the result shows the level
    // directly.
    uint32_t palette[256];
    for (uint32_t k = 0; k < 256; ++k)
        palette[k] = 0xFF000000u | (k * 0x010101u);
    palette[7] = 0xFFFFFFFFu;
    const uint8_t indices[4] = {7, 7, 7, 7};
    CPalettedTexture paletted(indices, 2, 2, palette, CPixelFormat::FromId(PF_R5G6B5));
    // The palette surface as the spans see it, followed by words that no level holds.
    std::vector<uint8_t> block(CPalettedTexture::kBlockBytes + 4096, 0xEE);
    std::memcpy(block.data(), paletted.Block(), CPalettedTexture::kBlockBytes);
    // The surface spans the block in 16-bit words and points at the copy, not at the texture's own
    // block.
    CBufferSurface paletteSurface(CPalettedTexture::kBlockBytes / 2, 1, CPixelFormat::FromId(PF_R5G6B5), block.data());
    const struct
    {
        float intensity;
        uint32_t expected;
    } cases[] = {{32767, Rgb565(30, 61, 30)}, {33000, Rgb565(30, 61, 30)}, {40000, Rgb565(30, 61, 30)},
                 {1023, 0}, {0, 0}, {-1, 0}, {-3000, 0}, {16384, Rgb565(15, 31, 15)}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawOnePixel(kShade8, PF_R5G6B5, 0, 0x1234, 0, c.intensity, &paletteSurface, &paletted.Texture()),
                  c.expected)
            << c.intensity;
}

// The colour block of the paletted-texture maker: the plain colours in the target's format, the
// shade levels by the modulation rule, and the block directly in front of the first texel.
TEST(PalettedTexture, BlockLiesInFrontOfTheTexelsWithPlainColoursAndShadeLevels)
{
    uint32_t palette[256];
    // Index 1 is white; the other entries come from multiples of 0x3B1F07, so each is taken modulo
    // 2^32 within the opaque colour.
    for (uint32_t k = 0; k < 256; ++k)
        palette[k] = 0xFF000000u | (k * 0x3B1F07u);
    palette[1] = 0xFFFFFFFFu;
    std::vector<uint8_t> indices(3 * 5);
    // Indices are i × 17 cut to a byte.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i * 17);
    for (uint32_t format : {PF_R5G6B5, PF_R5G5B5})
    {
        CPalettedTexture t(indices.data(), 3, 5, palette, CPixelFormat::FromId(format));
        const CSurface& tex = t.Texture();
        // The 3 × 5 texture is padded to 4 × 8, and the 8-bit pitch is 4 bytes.
        ASSERT_EQ(tex.width, 4u);
        ASSERT_EQ(tex.height, 8u);
        ASSERT_EQ(tex.pitch, 4);
        // The block ends where the texels begin, and it is the palette surface's pixels.
        EXPECT_EQ(tex.pixels - CPalettedTexture::kBlockBytes, t.Palette().pixels);
        // Row 1, column 2 is copied, and the pad column 3 reads 0.
        EXPECT_EQ(tex.pixels[1 * 4 + 2], indices[1 * 3 + 2]);
        EXPECT_EQ(tex.pixels[1 * 4 + 3], 0);
        const uint16_t* words = reinterpret_cast<const uint16_t*>(t.Block());
        const test::Layout16 layout = test::Layout16::Of(format == PF_R5G6B5);
        for (uint32_t k = 0; k < 256; ++k)
        {
            // Word k is the packed plain colour; row f + 3 holds shade level f.
            ASSERT_EQ(words[k], PackColor(CPixelFormat::FromId(format), palette[k]) & 0xFFFF);
            for (int f = 0; f < 32; ++f)
                ASSERT_EQ(words[(f + 3) * 256 + k], test::OracleModulate16(words[k], layout, f));
        }
        // Rows 1 and 2, words 256 to 767, are zero.
        for (uint32_t i = 256; i < 768; ++i)
            ASSERT_EQ(words[i], 0);
        // Level 31 of white entry 1 gives 30, 61, 30 on 5-6-5 and 30, 30, 30 on 5-5-5.
        EXPECT_EQ(words[34 * 256 + 1], format == PF_R5G6B5 ? Rgb565(30, 61, 30) : Rgb555(30, 30, 30));
    }
}
