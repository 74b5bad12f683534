// The frame of the MMX span routines for 15- and 16-bit targets, which the Pentium MMX records
// (key 0x604) and the Pentium II/III records (key 0x628) share, and the K6-2 records (key 0x610)
// with their own set-up: one template, the family's set-up arithmetic (SetupX87, SetupK6) and the
// features (texel size, Linear or FastPerspective, the 32-bit z test, colour key, intensity,
// blend) as parameters, from which the span of every record is generated. The pixel loop, the
// texel fetch and the kernels are the same code for the three families.
//
// A span is called by its family's trapezoid routine without arguments: xl in MmxSpanLeft, xr in
// MmxSpanRight, the left edge in MmxLeftEdge (values at the line's centre), the target line at
// MmxTargetRow and the z line at MmxZRow. It takes its first pixel's values at the pixel's centre,
// (xl + 1) - X from the edge; FastPerspective spans cut the line into runs as their family's
// set-up does (SpanSetup.h). Pixels then go two by two from xl: the depth test of each
// pixel first, the texel of the pixels that passed, the colour key on the raw texel, the
// intensity (Modulate) and the blend kernel (Kernels.h), two pairs per kernel pass. Only the
// depth-writing kinds (no blend) store z. MmxSpanLeft is left at xl + 1; the edges and gradients
// are only read.
//
// 8-bit texels are palette indices: the key is tested on the index, and the colour is read from
// the 17,920-byte colour block that lies directly in front of the first texel (kColourBlockBytes):
// PlainColors (256 colours in the target's format) at its start, or with GouraudMono the
// ShadeLevels row of the pixel's level (bits 10 to 14 of its intensity word), 32 rows of 256
// colours from byte 1,536 on. The shading is that lookup: the Modulate kernel is not run. The
// rasterizer core admits an 8-bit texture for these spans only when its palette surface is that
// block.
//
// The Pentium set-up runs in double precision under the rounding mode in force (the polygon
// routines of these families truncate); every conversion to an integer goes through TruncX87. The
// K6-2 set-up is SetupK6's.
#pragma once
#include "platform/cpu/FamilyMath.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"
#include "render3d/spans/pentium/Kernels.h"
#include "render3d/spans/pentium/SpanSetup.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raster::pentium
{
// The colour block in front of 8-bit texels and the offsets of its two tables.
inline constexpr std::ptrdiff_t kColourBlockBytes = 17920;
inline constexpr std::ptrdiff_t kShadeLevelsOffset = 1536;

// The features of one span routine, from the caps of its records.
struct SpanKind
{
    bool texels8 = false;
    bool perspective = false;
    bool zTest = false;
    bool opacity = false;
    bool gouraud = false;
    Blend blend = Blend::None;

    // Only the kinds without a blend write depth.
    constexpr bool WritesDepth() const { return zTest && blend == Blend::None; }
    // 8-bit texels are shaded by their colour block, 16-bit ones by the Modulate kernel.
    constexpr bool Modulates() const { return gouraud && !texels8; }
    constexpr bool UsesKernel() const { return Modulates() || blend != Blend::None; }

    static constexpr SpanKind Of(uint32_t caps)
    {
        SpanKind k;
        k.texels8 = caps & CAPS_TEXELS8;
        k.perspective = caps & CAPS_FAST_PERSPECTIVE;
        k.zTest = caps & CAPS_Z_TEST;
        k.opacity = caps & CAPS_OPACITY;
        k.gouraud = caps & CAPS_GOURAUD_MONO;
        const bool var = caps & CAPS_VAR_TRANSPARENCY;
        if (caps & CAPS_ADD_TRANSPARENCY)
            k.blend = var ? Blend::AddVar : Blend::Add;
        else if (caps & CAPS_SRC_SUB_DEST)
            k.blend = var ? Blend::SrcSubDestVar : Blend::SrcSubDest;
        else if (caps & CAPS_DEST_SUB_SRC)
            k.blend = var ? Blend::DestSubSrcVar : Blend::DestSubSrc;
        else if (var)
            k.blend = Blend::Var;
        return k;
    }
};

inline int16_t SaturatingAdd16(int16_t a, int16_t b)
{
    const int32_t sum = int32_t(a) + b;
    return int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// The pair of intensity words: the even pixel's and the odd pixel's, each stepped after every
// pair by a signed saturating 16-bit addition.
struct IntensityPair
{
    int16_t word[2] = {};
    int16_t step2 = 0;

    void Advance()
    {
        for (int16_t& w : word)
            w = SaturatingAdd16(w, step2);
    }
};

template <class Setup, uint32_t Caps>
class MmxSpan
{
    static constexpr SpanKind kKind = SpanKind::Of(Caps);
    using Real = typename Setup::Real;

public:
    static void Draw()
    {
        RasterState& s = g_RasterState;
        const int32_t xl = s.MmxSpanLeft;
        const int32_t n = s.MmxSpanRight - xl;
        s.MmxSpanLeft = xl + 1;
        // The trapezoid routines call with xl < xr on lines of at most 4096 pixels; a span outside
        // that would run past the run table and the line.
        if (n <= 0 || n > kMaxSpanColumns)
            return;
        MmxSpan span(s, xl);
        const PackedEdge& e = *s.MmxLeftEdge;
        const Real off = Real(xl + 1) - Real(e.X);
        if constexpr (kKind.gouraud)
        {
            const int32_t i0 = Setup::Trunc(Real(e.I) + Real(s.DiDx) * off);
            // The odd word starts one step on, with the same signed saturation as every later
            // step: an intensity just below 32767 at the first pixel must not wrap to a dark level.
            const int16_t first = int16_t(uint16_t(uint32_t(i0)));
            span.m_intensity.word[0] = first;
            span.m_intensity.word[1] = SaturatingAdd16(first, int16_t(uint16_t(s.MmxIStep)));
            span.m_intensity.step2 = int16_t(s.MmxIStep4[0]);
        }
        if constexpr (kKind.perspective)
        {
            const Real w = Real(e.W) + Real(s.DwDx) * off;
            if constexpr (kKind.zTest)
                span.m_z = DepthOfTerm<Setup>(float(w));
            Setup::PerspectiveRuns(s, w, Real(e.U) + Real(s.DuDx) * off, Real(e.V) + Real(s.DvDx) * off, n,
                                   [&span](const Run& run) { span.DrawRun(run); });
        }
        else
            span.DrawLinear(e, off, n);
    }

private:
    MmxSpan(RasterState& s, int32_t xl)
        : m_s(s), m_lanes(MakeKernelMasks(s)), m_texels(s.TexelBase),
          m_target(s.MmxTargetRow + 2 * std::ptrdiff_t(xl)), m_key(s.ColorKey)
    {
        if constexpr (kKind.texels8)
            m_block = s.TexelBase - kColourBlockBytes;
        m_uMask = s.UMask[0];
        m_vMask = s.VMask[0];
        m_shift = s.TexelShift[0];
        if (m_shift < 0 || m_shift >= 32)
        {
            // A one-texel texture: every pixel reads texel 0.
            m_uMask = m_vMask = 0;
            m_shift = 0;
        }
        if constexpr (kKind.zTest)
        {
            m_zRow = s.MmxZRow + 4 * std::ptrdiff_t(xl);
            m_zStep = uint32_t(s.MmxZStep);
            m_zOffsets = _mm_setr_epi32(0, int32_t(m_zStep), int32_t(2 * m_zStep), int32_t(3 * m_zStep));
        }
    }

    void DrawLinear(const PackedEdge& e, Real off, int32_t n)
    {
        const uint32_t u0 = uint32_t(Setup::Trunc(Real(e.U) + Real(m_s.DuDx) * off));
        const uint32_t v0 = uint32_t(Setup::Trunc(Real(e.V) + Real(m_s.DvDx) * off));
        if constexpr (kKind.zTest)
            m_z = uint32_t(Setup::Trunc(Real(e.W) + Real(m_s.DwDx) * off));
        DrawRun({n, u0 << 6, v0 << 6, uint32_t(m_s.MmxUStep), uint32_t(m_s.MmxVStep)});
    }

    void DrawRun(Run run)
    {
        if constexpr (!kKind.zTest && !kKind.opacity && !kKind.gouraud && kKind.blend == Blend::None)
        {
            // Texels (or their plain colours) copied: nothing to test, nothing to read of the target.
            for (int32_t j = 0; j < run.count; ++j)
            {
                const uint16_t t = Colour(Texel(run.u, run.v), 0);
                std::memcpy(m_target + 2 * std::ptrdiff_t(j), &t, 2);
                run.u += run.du;
                run.v += run.dv;
            }
            m_target += 2 * std::ptrdiff_t(run.count);
            return;
        }
        int32_t left = run.count;
        while (left >= 4)
        {
            DrawPixels<4>(run);
            left -= 4;
        }
        if (left == 3)
            DrawPixels<3>(run);
        else if (left == 2)
            DrawPixels<2>(run);
        else if (left == 1)
            DrawPixels<1>(run);
    }

    // The raw texel: the 16-bit colour, or the 8-bit index.
    uint16_t Texel(uint32_t u, uint32_t v) const
    {
        const uint32_t index = ((u & m_uMask) | (v & m_vMask)) >> m_shift;
        if constexpr (kKind.texels8)
            return m_texels[index];
        uint16_t t;
        std::memcpy(&t, m_texels + 2 * size_t(index), 2);
        return t;
    }

    // The source colour of a raw texel: a 16-bit texel is its own colour; an 8-bit index takes its
    // colour from PlainColors, or with GouraudMono from the ShadeLevels row of its intensity word.
    uint16_t Colour(uint16_t t, uint16_t word) const
    {
        if constexpr (!kKind.texels8)
            return t;
        std::ptrdiff_t at = 2 * std::ptrdiff_t(t);
        if constexpr (kKind.gouraud)
            at += kShadeLevelsOffset + 512 * std::ptrdiff_t((word >> 10) & 31);
        uint16_t c;
        std::memcpy(&c, m_block + at, 2);
        return c;
    }

    // Up to two pairs (the last may be a lone pixel); then advances every running value past them.
    // The pixels of the next kCount whose depth passes (the stored value is not above theirs,
    // compared unsigned), one bit each.
    template <int kCount>
    unsigned DepthPasses() const
    {
        if constexpr (kCount == 4)
        {
            const __m128i bias = _mm_set1_epi32(INT32_MIN);
            const __m128i z = _mm_add_epi32(_mm_set1_epi32(int32_t(m_z)), m_zOffsets);
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_zRow));
            const __m128i nearer = _mm_cmpgt_epi32(_mm_xor_si128(stored, bias), _mm_xor_si128(z, bias));
            return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(nearer))) & 0xFu;
        }
        else
        {
            unsigned passes = 0;
            for (int p = 0; p < kCount; ++p)
            {
                uint32_t stored;
                std::memcpy(&stored, m_zRow + 4 * p, 4);
                if (m_z + uint32_t(p) * m_zStep >= stored)
                    passes |= 1u << p;
            }
            return passes;
        }
    }

    // Up to two pairs (the last may be a lone pixel); then advances every running value past them.
    template <int kCount>
    void DrawPixels(Run& run)
    {
        uint16_t src[4] = {}, words[4] = {};
        unsigned draw = (1u << kCount) - 1;
        if constexpr (kKind.zTest)
            draw = DepthPasses<kCount>();
        if constexpr (kKind.gouraud)
        {
            words[0] = uint16_t(m_intensity.word[0]);
            words[1] = uint16_t(m_intensity.word[1]);
            if (kCount >= 2)
                m_intensity.Advance();
            words[2] = uint16_t(m_intensity.word[0]);
            words[3] = uint16_t(m_intensity.word[1]);
            if (kCount == 4)
                m_intensity.Advance();
        }
        if (draw)
        {
            for (int p = 0; p < kCount; ++p)
            {
                if (!(draw >> p & 1))
                    continue;
                const uint16_t t = Texel(run.u + uint32_t(p) * run.du, run.v + uint32_t(p) * run.dv);
                if constexpr (kKind.opacity)
                {
                    // The key is the raw texel's: an 8-bit one is keyed before its colour lookup.
                    if (uint32_t(t) == m_key)
                    {
                        draw &= ~(1u << p);
                        continue;
                    }
                }
                src[p] = Colour(t, words[p]);
            }
        }
        if (draw)
            Store<kCount>(src, words, draw);
        run.u += uint32_t(kCount) * run.du;
        run.v += uint32_t(kCount) * run.dv;
        m_target += 2 * kCount;
        if constexpr (kKind.zTest)
        {
            m_z += uint32_t(kCount) * m_zStep;
            m_zRow += 4 * kCount;
        }
    }

    template <int kCount>
    void Store(uint16_t src[4], const uint16_t words[4], unsigned draw)
    {
        if constexpr (kKind.UsesKernel())
        {
            const LaneMasks<Sse2Lanes>& m = m_lanes;
            __m128i colour = Spread4(src);
            if constexpr (kKind.Modulates())
                colour = Respread(KernelModulate<Sse2Lanes>(m, colour, Spread4(words)));
            if constexpr (kKind.blend != Blend::None)
            {
                uint16_t dest[4] = {};
                std::memcpy(dest, m_target, 2 * kCount);
                colour = Kernel<kKind.blend, Sse2Lanes>(m, Spread4(dest), colour);
            }
            Gather4(colour, src);
        }
        if (kCount == 4 && draw == 0xFu)
        {
            std::memcpy(m_target, src, 8);
            if constexpr (kKind.WritesDepth())
            {
                const __m128i z = _mm_add_epi32(_mm_set1_epi32(int32_t(m_z)), m_zOffsets);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_zRow), z);
            }
            return;
        }
        for (int p = 0; p < kCount; ++p)
        {
            if (!(draw >> p & 1))
                continue;
            std::memcpy(m_target + 2 * p, &src[p], 2);
            if constexpr (kKind.WritesDepth())
            {
                const uint32_t z = m_z + uint32_t(p) * m_zStep;
                std::memcpy(m_zRow + 4 * p, &z, 4);
            }
        }
    }

    RasterState& m_s;
    LaneMasks<Sse2Lanes> m_lanes;
    const uint8_t* m_texels;
    const uint8_t* m_block = nullptr; // the colour block of 8-bit texels
    uint8_t* m_target;
    uint8_t* m_zRow = nullptr;
    uint32_t m_key;
    uint32_t m_uMask = 0, m_vMask = 0;
    int32_t m_shift = 0;
    uint32_t m_z = 0, m_zStep = 0;
    __m128i m_zOffsets = _mm_setzero_si128(); // 0, 1, 2 and 3 depth steps
    IntensityPair m_intensity;
};

// The Pentium MMX and II spans.
template <uint32_t Caps>
using MmxSpan16 = MmxSpan<SetupX87, Caps>;
} // namespace raster::pentium
