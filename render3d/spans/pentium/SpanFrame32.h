// The frame of the MMX-class spans for 24- and 32-bit targets with 32-bit texels: one template for
// the Pentium II/III records (keys 0x828 and 0x1028) and the K6-2 records (keys 0x810 and 0x1010).
// The family's set-up (its arithmetic, its divisions and how it cuts a FastPerspective line into
// runs) is a type parameter; the pixel work behind it is one code for both.
//
// A span is called by its family's trapezoid routine without arguments: xl in MmxSpanLeft, xr in
// MmxSpanRight, the left edge in MmxLeftEdge (values at the line's centre), the target line at
// MmxTargetRow and the z line at MmxZRow. Its start values are taken at the centre of pixel xl,
// (xl + 1) - X from the edge. The set-up hands the pixel work runs of linear packed coordinates
// (shifted left by 6); depth and intensity go on from run to run. Pixels go two pairs at a time:
// the depth test of each pixel (an equal depth passes), the texel of the pixels that passed, the
// colour key on the raw texel, the intensity, then the store and the depth of every drawn pixel.
// A 32-bit pixel takes all four bytes of its result, a 24-bit one the three low bytes and nothing
// else of the row; the z entry of column x is 4x bytes into the z line on both.
//
// Intensity: a pair of signed 16-bit words (the even and the odd pixel of a pair), stepped after
// every pair by a saturating addition; the odd word starts one step on with the same saturation,
// so that an intensity just below 32767 never wraps to a dark level. A word's level is its value
// shifted right by 10, held to 0..31 (a negative word, from a negative vertex term or a value
// truncated just below 0, gives 0): every byte of the texel, the fourth included, becomes
// (c x level) >> 5, so full intensity turns 255 into 247 and no product leaves its byte.
#pragma once
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"
#include "render3d/spans/pentium/SpanSetup.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raster::span32
{
using pentium::DepthOfTerm;
using pentium::Run;

// The features of one span routine, from the caps of its records.
struct Kind
{
    bool perspective = false;
    bool zTest = false;
    bool opacity = false;
    bool gouraud = false;

    static constexpr Kind Of(uint32_t caps)
    {
        Kind k;
        k.perspective = caps & CAPS_FAST_PERSPECTIVE;
        k.zTest = caps & CAPS_Z_TEST;
        k.opacity = caps & CAPS_OPACITY;
        k.gouraud = caps & CAPS_GOURAUD_MONO;
        return k;
    }
};

// The caps of the sixteen records of one 24- or 32-bit family, in the table's order: no z test
// then Zi32, Linear then FastPerspective, plain, Opacity, Gouraudmono, both.
constexpr uint32_t CapsOf(int i)
{
    constexpr uint32_t kinds[4] = {0, CAPS_OPACITY, CAPS_GOURAUD_MONO, CAPS_OPACITY | CAPS_GOURAUD_MONO};
    const uint32_t z = (i / 8) ? uint32_t(CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32) : 0u;
    const uint32_t perspective = ((i / 4) % 2) ? uint32_t(CAPS_FAST_PERSPECTIVE | CAPS_INTERPOLATE_W) : 0u;
    return CAPS_TEXELS32 | CAPS_TEXTURED | z | perspective | kinds[i % 4];
}

inline int16_t SaturatingAdd16(int16_t a, int16_t b)
{
    const int32_t sum = int32_t(a) + b;
    return int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// The level of an intensity word: 0..31.
inline uint16_t LevelOf(int16_t word) { return word < 0 ? 0 : uint16_t(word >> 10); }

// Every byte of four texels times its pixel's level, shifted right by 5.
inline void Shade4(uint32_t texels[4], const uint16_t levels[4])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    const __m128i fLow = _mm_setr_epi16(int16_t(levels[0]), int16_t(levels[0]), int16_t(levels[0]),
                                        int16_t(levels[0]), int16_t(levels[1]), int16_t(levels[1]),
                                        int16_t(levels[1]), int16_t(levels[1]));
    const __m128i fHigh = _mm_setr_epi16(int16_t(levels[2]), int16_t(levels[2]), int16_t(levels[2]),
                                         int16_t(levels[2]), int16_t(levels[3]), int16_t(levels[3]),
                                         int16_t(levels[3]), int16_t(levels[3]));
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), fLow), 5);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), fHigh), 5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(texels), _mm_packus_epi16(low, high));
}

// The span of the records with caps Caps on targets of PixelBytes (3 or 4) bytes per pixel, in the
// family whose set-up is Setup.
template <class Setup, uint32_t Caps, int PixelBytes>
class Span
{
    static_assert(PixelBytes == 3 || PixelBytes == 4, "24- and 32-bit targets");
    static constexpr Kind kKind = Kind::Of(Caps);
    using Real = typename Setup::Real;

public:
    static void Draw()
    {
        RasterState& s = g_RasterState;
        const int32_t xl = s.MmxSpanLeft;
        const int32_t n = s.MmxSpanRight - xl;
        // The trapezoid routines call with xl < xr on lines of at most 4096 pixels; a span outside
        // that would run past the run table and the line.
        if (n <= 0 || n > kMaxSpanColumns)
            return;
        const PackedEdge& e = *s.MmxLeftEdge;
        const Real d = Real(xl + 1) - Real(e.X);
        Span span(s, xl);
        if constexpr (kKind.gouraud)
        {
            const int16_t first = int16_t(uint16_t(uint32_t(Setup::Trunc(Real(e.I) + Real(s.DiDx) * d))));
            span.m_words[0] = first;
            span.m_words[1] = SaturatingAdd16(first, int16_t(uint16_t(s.MmxIStep)));
            span.m_step2 = int16_t(s.MmxIStep4[0]);
        }
        const auto draw = [&span](const Run& run) { span.DrawRun(run); };
        if constexpr (kKind.perspective)
        {
            const Real w = Real(e.W) + Real(s.DwDx) * d;
            if constexpr (kKind.zTest)
                span.m_z = DepthOfTerm<Setup>(float(w));
            Setup::PerspectiveRuns(s, w, Real(e.U) + Real(s.DuDx) * d, Real(e.V) + Real(s.DvDx) * d, n, draw);
        }
        else
        {
            if constexpr (kKind.zTest)
                span.m_z = uint32_t(Setup::Trunc(Real(e.W) + Real(s.DwDx) * d));
            const uint32_t u0 = uint32_t(Setup::Trunc(Real(e.U) + Real(s.DuDx) * d));
            const uint32_t v0 = uint32_t(Setup::Trunc(Real(e.V) + Real(s.DvDx) * d));
            span.DrawRun({n, u0 << 6, v0 << 6, uint32_t(s.MmxUStep), uint32_t(s.MmxVStep)});
        }
    }

private:
    Span(RasterState& s, int32_t xl)
        : m_texels(s.TexelBase), m_target(s.MmxTargetRow + PixelBytes * std::ptrdiff_t(xl)), m_key(s.ColorKey)
    {
        m_uMask = s.UMask[0];
        m_vMask = s.VMask[0];
        m_shift = s.TexelShift[0];
        if (m_shift < 0 || m_shift >= 32)
        {
            // A one-texel texture: every pixel reads texel 0.
            m_uMask = m_vMask = 0;
            m_shift = 0;
        }
        m_uMask4 = _mm_set1_epi32(int32_t(m_uMask));
        m_vMask4 = _mm_set1_epi32(int32_t(m_vMask));
        m_shift4 = _mm_cvtsi32_si128(m_shift);
        if constexpr (kKind.zTest)
        {
            m_zRow = s.MmxZRow + 4 * std::ptrdiff_t(xl);
            m_zStep = uint32_t(s.MmxZStep);
            m_zOffsets = _mm_setr_epi32(0, int32_t(m_zStep), int32_t(2 * m_zStep), int32_t(3 * m_zStep));
        }
    }

    uint32_t Texel(uint32_t u, uint32_t v) const
    {
        const uint32_t index = ((u & m_uMask) | (v & m_vMask)) >> m_shift;
        uint32_t t;
        std::memcpy(&t, m_texels + 4 * size_t(index), 4);
        return t;
    }

    // The texels of the next four pixels of a run: their indices by one mask, mask, or, shift.
    void Texels4(const Run& run, uint32_t out[4], unsigned which) const
    {
        const __m128i u = _mm_add_epi32(_mm_set1_epi32(int32_t(run.u)), m_uOffsets);
        const __m128i v = _mm_add_epi32(_mm_set1_epi32(int32_t(run.v)), m_vOffsets);
        const __m128i index = _mm_srl_epi32(_mm_or_si128(_mm_and_si128(u, m_uMask4), _mm_and_si128(v, m_vMask4)),
                                            m_shift4);
        alignas(16) uint32_t indices[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(indices), index);
        for (int p = 0; p < 4; ++p)
            if (which >> p & 1)
                std::memcpy(&out[p], m_texels + 4 * size_t(indices[p]), 4);
    }

    void StorePixel(uint8_t* at, uint32_t colour)
    {
        if constexpr (PixelBytes == 4)
            std::memcpy(at, &colour, 4);
        else
        {
            const uint16_t low = uint16_t(colour);
            std::memcpy(at, &low, 2);
            at[2] = uint8_t(colour >> 16);
        }
    }

    void DrawRun(Run run)
    {
        m_uOffsets = _mm_setr_epi32(0, int32_t(run.du), int32_t(2 * run.du), int32_t(3 * run.du));
        m_vOffsets = _mm_setr_epi32(0, int32_t(run.dv), int32_t(2 * run.dv), int32_t(3 * run.dv));
        if constexpr (!kKind.zTest && !kKind.opacity && !kKind.gouraud)
        {
            // Texels stored as they are: nothing to test.
            int32_t j = 0;
            for (; j + 4 <= run.count; j += 4)
            {
                alignas(16) uint32_t colour[4];
                Texels4(run, colour, 0xFu);
                if constexpr (PixelBytes == 4)
                    std::memcpy(m_target, colour, 16);
                else
                    for (int p = 0; p < 4; ++p)
                        StorePixel(m_target + PixelBytes * p, colour[p]);
                m_target += 4 * PixelBytes;
                run.u += 4 * run.du;
                run.v += 4 * run.dv;
            }
            for (; j < run.count; ++j)
            {
                StorePixel(m_target, Texel(run.u, run.v));
                m_target += PixelBytes;
                run.u += run.du;
                run.v += run.dv;
            }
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
        alignas(16) uint32_t colour[4] = {};
        unsigned draw = (1u << kCount) - 1;
        if constexpr (kKind.zTest)
            draw = DepthPasses<kCount>();
        if (draw)
        {
            if constexpr (kCount == 4)
                Texels4(run, colour, draw);
            for (int p = 0; p < kCount; ++p)
            {
                if (!(draw >> p & 1))
                    continue;
                if constexpr (kCount < 4)
                    colour[p] = Texel(run.u + uint32_t(p) * run.du, run.v + uint32_t(p) * run.dv);
                if constexpr (kKind.opacity)
                {
                    if (colour[p] == m_key)
                        draw &= ~(1u << p);
                }
            }
        }
        if constexpr (kKind.gouraud)
        {
            uint16_t levels[4];
            levels[0] = LevelOf(m_words[0]);
            levels[1] = LevelOf(m_words[1]);
            if (kCount >= 2)
                Advance();
            levels[2] = LevelOf(m_words[0]);
            levels[3] = LevelOf(m_words[1]);
            if (kCount == 4)
                Advance();
            if (draw)
                Shade4(colour, levels);
        }
        if (draw)
            Store<kCount>(colour, draw);
        run.u += uint32_t(kCount) * run.du;
        run.v += uint32_t(kCount) * run.dv;
        m_target += PixelBytes * kCount;
        if constexpr (kKind.zTest)
        {
            m_z += uint32_t(kCount) * m_zStep;
            m_zRow += 4 * kCount;
        }
    }

    template <int kCount>
    void Store(const uint32_t colour[4], unsigned draw)
    {
        if (PixelBytes == 4 && kCount == 4 && draw == 0xFu)
        {
            std::memcpy(m_target, colour, 16);
            if constexpr (kKind.zTest)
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
            StorePixel(m_target + PixelBytes * p, colour[p]);
            if constexpr (kKind.zTest)
            {
                const uint32_t z = m_z + uint32_t(p) * m_zStep;
                std::memcpy(m_zRow + 4 * p, &z, 4);
            }
        }
    }

    void Advance()
    {
        m_words[0] = SaturatingAdd16(m_words[0], m_step2);
        m_words[1] = SaturatingAdd16(m_words[1], m_step2);
    }

    const uint8_t* m_texels;
    uint8_t* m_target;
    uint8_t* m_zRow = nullptr;
    uint32_t m_key;
    uint32_t m_uMask = 0, m_vMask = 0;
    int32_t m_shift = 0;
    uint32_t m_z = 0, m_zStep = 0;
    __m128i m_zOffsets = _mm_setzero_si128(); // 0, 1, 2 and 3 depth steps
    __m128i m_uMask4, m_vMask4, m_shift4;
    __m128i m_uOffsets = _mm_setzero_si128(), m_vOffsets = _mm_setzero_si128(); // 0 to 3 steps of the run
    int16_t m_words[2] = {};
    int16_t m_step2 = 0;
};
} // namespace raster::span32
