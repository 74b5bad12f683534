// The textured spans of the portable family: one template for every textured record with
// processor byte 0x01, instantiated per record from its caps and its target's pixel size.
//
// The caps say everything a span does: the z test (ZTest), Linear or FastPerspective stepping, the
// colour key (Opacity), the intensity modulation (GouraudMono), the blend (the transparency bits)
// and the texel size (Texels8, Texels32, else 16-bit texels). Per pixel, in this order: the z test
// (greater or equal passes), the texel at the packed coordinates, the key test on the raw texel,
// the source colour (the texel, its palette word, or its shade), the blend with the target and the
// write, the z store (only members without a blend), then the steps, also after a skipped pixel.
#include "render3d/spans/portable/PixelRules.h"
#include "render3d/spans/portable/PlainRuns.h"
#include "render3d/spans/portable/PortableSpans.h"
#include "render3d/spans/portable/TexelStepping.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace raster
{
namespace
{
template <class T> inline T Load(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T> inline void Store(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

constexpr BlendRule RuleOf(uint32_t caps)
{
    const bool variable = caps & CAPS_VAR_TRANSPARENCY;
    if (caps & CAPS_ADD_TRANSPARENCY)
        return variable ? BlendRule::AddVar : BlendRule::Add;
    if (caps & CAPS_SRC_SUB_DEST)
        return variable ? BlendRule::SrcSubDestVar : BlendRule::SrcSubDest;
    if (caps & CAPS_DEST_SUB_SRC)
        return variable ? BlendRule::DestSubSrcVar : BlendRule::DestSubSrc;
    return variable ? BlendRule::Var : BlendRule::None;
}

// The span of a textured record; PixelBytes is the target's: 2, 3 or 4.
template <uint32_t Caps, int PixelBytes> void TextureSpan()
{
    constexpr bool kZTest = Caps & CAPS_Z_TEST;
    constexpr bool kPerspective = (Caps & CAPS_FAST_PERSPECTIVE) && (Caps & CAPS_INTERPOLATE_W);
    constexpr bool kKey = Caps & CAPS_OPACITY;
    constexpr bool kShade = Caps & CAPS_GOURAUD_MONO;
    constexpr bool kTexels8 = Caps & CAPS_TEXELS8;
    constexpr bool kTexels32 = Caps & CAPS_TEXELS32;
    constexpr BlendRule kRule = RuleOf(Caps);
    static_assert(PixelBytes == 2 || kTexels32, "24- and 32-bit targets read 32-bit texels");

    const RasterState& s = g_RasterState;
    const RasterEdge& edge = *s.CurrentEdge;
    const float d = float(s.SpanLeft + 1) - edge.X;
    const int32_t n = s.SpanRight - s.SpanLeft;
    uint8_t* pixel = s.TargetRow + ptrdiff_t(s.SpanLeft) * PixelBytes;
    uint8_t* zEntry = kZTest ? s.ZRow + ptrdiff_t(s.SpanLeft) * 4 : nullptr;

    uint32_t z = 0;
    if constexpr (kZTest)
        z = kPerspective ? static_cast<uint32_t>(TruncPortable(double(d * s.DwDx + edge.W) * 2147483648.0))
                         : static_cast<uint32_t>(TruncPortable(d * s.DwDx + edge.W));
    int32_t intensity = kShade ? TruncPortable(d * s.DiDx + edge.I) : 0;
    const uint32_t zStep = static_cast<uint32_t>(s.DwDxFixed);
    const uint32_t iStep = static_cast<uint32_t>(s.DiDxFixed);
    const uint8_t* texels = s.TexelBase;
    const uint8_t* palette = s.PaletteTable;
    const uint32_t key = s.ColorKey;
    const uint32_t redMask = s.RedMask16, greenMask = s.GreenMask16;
    const int32_t fr = s.BlendFactorR, fg = s.BlendFactorG, fb = s.BlendFactorB;

    const auto body = [&](uint32_t u, uint32_t v) {
        const bool passes = !kZTest || z >= Load<uint32_t>(zEntry);
        if (passes)
        {
            const uint32_t index = TexelIndex(s, u, v);
            uint32_t texel;
            if constexpr (kTexels8)
                texel = texels[index];
            else if constexpr (kTexels32)
                texel = Load<uint32_t>(texels + size_t(index) * 4);
            else
                texel = Load<uint16_t>(texels + size_t(index) * 2);
            if (!kKey || texel != key)
            {
                uint32_t colour;
                if constexpr (kTexels8)
                {
                    const uint32_t row = kShade ? IntensityLevel(intensity) + 3 : 0;
                    colour = Load<uint16_t>(palette + 2 * (row * 256 + texel));
                }
                else if constexpr (kTexels32)
                    colour = kShade ? ModulateTexel32(texel, IntensityLevel(intensity)) : texel;
                else
                    colour = kShade ? Modulate16(texel, redMask, greenMask, IntensityLevel(intensity)) : texel;

                if constexpr (PixelBytes == 2)
                {
                    if constexpr (kRule != BlendRule::None)
                        colour = Blend16<kRule>(colour, Load<uint16_t>(pixel), redMask, greenMask, fr, fg, fb);
                    Store<uint16_t>(pixel, static_cast<uint16_t>(colour));
                }
                else if constexpr (PixelBytes == 3)
                {
                    pixel[0] = uint8_t(colour);
                    pixel[1] = uint8_t(colour >> 8);
                    pixel[2] = uint8_t(colour >> 16);
                }
                else
                    Store<uint32_t>(pixel, colour);
                if constexpr (kZTest && kRule == BlendRule::None)
                    Store<uint32_t>(zEntry, z);
            }
        }
        pixel += PixelBytes;
        if constexpr (kZTest)
        {
            zEntry += 4;
            z += zStep;
        }
        if constexpr (kShade)
            intensity = static_cast<int32_t>(static_cast<uint32_t>(intensity) + iStep);
    };

    // The plain 16-bit members run their stretches through a vector form where there is one; the
    // pixels it leaves (fewer than its width) go through the body above.
    constexpr bool kPlain16 = PixelBytes == 2 && !kTexels8 && !kTexels32 && !kKey && !kShade && kRule == BlendRule::None;
    PlainRunRoutine vectorRun = nullptr;
    if constexpr (kPlain16)
        vectorRun = ChoosePlainRun16(kZTest);
    WalkTexelRuns<kPerspective>(s, edge, d, n, [&](uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count) {
        if (vectorRun)
        {
            PlainRun16 run{pixel, zEntry, z, zStep, texels, s.UMask[0], s.VMask[0], s.TexelShift[0]};
            const int32_t done = vectorRun(run, u, du, v, dv, count);
            pixel = run.pixel;
            zEntry = run.zEntry;
            z = run.z;
            u += uint32_t(done) * du;
            v += uint32_t(done) * dv;
            count -= done;
        }
        for (; count > 0; --count)
        {
            body(u, v);
            u += du;
            v += dv;
        }
    });
}

// The textured records of the portable family, as the mode table lists them: per texel kind the
// four groups (no z or Zi32, Linear or FastPerspective) of the 15/16-bit blends, then the 32-bit
// and 24-bit targets' sixteen.
constexpr uint32_t OP = CAPS_OPACITY, GM = CAPS_GOURAUD_MONO, ADD = CAPS_ADD_TRANSPARENCY, SSD = CAPS_SRC_SUB_DEST,
                   DSS = CAPS_DEST_SUB_SRC, VAR = CAPS_VAR_TRANSPARENCY;
constexpr uint32_t kZi32 = 0x106, kPerspectiveCaps = 0x200002;
constexpr uint32_t kBlends1516[12] = {0, OP, GM, OP | GM, ADD, SSD, DSS, VAR | ADD, VAR | SSD, VAR | DSS, VAR | GM,
                                      VAR | OP | GM};
constexpr uint32_t kKinds32[4] = {0, OP, GM, OP | GM};

constexpr uint32_t Caps1516(uint32_t texelCaps, int i)
{
    const uint32_t z = (i / 24) ? kZi32 : 0;
    const uint32_t perspective = ((i / 12) % 2) ? kPerspectiveCaps : 0;
    return texelCaps | z | perspective | kBlends1516[i % 12];
}

constexpr uint32_t Caps32(int i)
{
    const uint32_t z = (i / 8) ? kZi32 : 0;
    const uint32_t perspective = ((i / 4) % 2) ? kPerspectiveCaps : 0;
    return 0x4008 | z | perspective | kKinds32[i % 4];
}

template <uint32_t TexelCaps, size_t... I> constexpr std::array<SpanBinding, sizeof...(I)> Spans1516(std::index_sequence<I...>)
{
    return {{{Caps1516(TexelCaps, int(I)), 2, &TextureSpan<Caps1516(TexelCaps, int(I)), 2>}...}};
}

template <int PixelBytes, size_t... I> constexpr std::array<SpanBinding, sizeof...(I)> Spans32(std::index_sequence<I...>)
{
    return {{{Caps32(int(I)), PixelBytes, &TextureSpan<Caps32(int(I)), PixelBytes>}...}};
}

constexpr auto kSpans8 = Spans1516<CAPS_TEXELS8 | CAPS_TEXTURED>(std::make_index_sequence<48>());
constexpr auto kSpans16 = Spans1516<CAPS_TEXTURED>(std::make_index_sequence<48>());
constexpr auto kSpans32 = Spans32<4>(std::make_index_sequence<16>());
constexpr auto kSpans24 = Spans32<3>(std::make_index_sequence<16>());
} // namespace

RasterRoutine TextureSpanFor(uint32_t caps, int pixelBytes)
{
    for (const auto* table : {&kSpans8, &kSpans16})
        for (const SpanBinding& b : *table)
            if (b.caps == caps && b.pixelBytes == pixelBytes)
                return b.span;
    for (const auto* table : {&kSpans32, &kSpans24})
        for (const SpanBinding& b : *table)
            if (b.caps == caps && b.pixelBytes == pixelBytes)
                return b.span;
    return nullptr;
}
} // namespace raster
