// The parts of the depth-only and shadow modes that the Pentium II and K6-2 families write alike,
// on the triangle template of PentiumTriangles.h with the family's arithmetic as a parameter: the
// depth-only spans, the shadow member and the shadow trapezoid routine, which carries the shadow
// projection's row terms (ShadowLine) down the triangle instead of gradients.
//
// Only the routine files include this.
#pragma once
#include "render3d/spans/pentium/PentiumTriangles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace raster::pentium
{
// The shadow modes' member: x and y only; the target and z rows both follow the lines.
struct ShadowMember
{
    static constexpr bool kZ = false;
    static constexpr bool kPerspective = false;
    static constexpr bool kGouraud = false;
    static constexpr bool kDepthOnly = false;
    static constexpr bool kTexture = false;
    static constexpr bool kW = false;
    static constexpr bool kScaledW = false;
    static constexpr bool kTargetRows = true;
    static constexpr bool kZRows = true;
};

using DepthOnlyMember = Member<false, false, false, true>;

// The depth-only span: the depth at the centre of the first pixel converted once, then the
// truncated step added per pixel with wrap-around; a pixel is stored when its depth is not smaller
// than the stored one (unsigned). kZBytes 2: the upper 16 bits are compared and stored. Four
// (32-bit) or eight (16-bit) pixels a step with SSE2, the unsigned comparisons made signed by
// flipping the top bits; the rest one by one.
template <class Math, int kZBytes>
void DepthSpan()
{
    using R = typename Math::Real;
    const RasterState& s = g_RasterState;
    const PackedEdge& left = *s.MmxLeftEdge;
    const int32_t xl = s.MmxSpanLeft;
    const int32_t xr = s.MmxSpanRight;
    uint8_t* row = s.MmxZRow;
    if (!row || xl >= xr)
        return;
    const R start = (R(int64_t(xl) + 1) - R(left.X)) * R(s.DwDx) + R(left.W);
    uint32_t z = uint32_t(ToInt<Math>(start));
    const uint32_t step = uint32_t(s.MmxZStep);
    int32_t n = xr - xl;
    if constexpr (kZBytes == 4)
    {
        uint8_t* entry = row + 4 * ptrdiff_t(xl);
        const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
        const __m128i step4 = _mm_set1_epi32(int32_t(step * 4u));
        __m128i zv = _mm_xor_si128(
            _mm_setr_epi32(int32_t(z), int32_t(z + step), int32_t(z + 2u * step), int32_t(z + 3u * step)), flip);
        for (; n >= 4; n -= 4, entry += 16)
        {
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry));
            const __m128i keep = _mm_cmpgt_epi32(_mm_xor_si128(stored, flip), zv);
            const __m128i out = _mm_or_si128(_mm_and_si128(keep, stored),
                                             _mm_andnot_si128(keep, _mm_xor_si128(zv, flip)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(entry), out);
            zv = _mm_add_epi32(zv, step4);
            z += step * 4u;
        }
        for (; n > 0; --n, entry += 4, z += step)
        {
            uint32_t stored;
            std::memcpy(&stored, entry, 4);
            if (z >= stored)
                std::memcpy(entry, &z, 4);
        }
    }
    else
    {
        uint8_t* entry = row + 2 * ptrdiff_t(xl);
        const __m128i flip32 = _mm_set1_epi32(int32_t(0x80000000u));
        const __m128i flip16 = _mm_set1_epi16(int16_t(0x8000));
        const __m128i step4 = _mm_set1_epi32(int32_t(step * 4u));
        __m128i zlo = _mm_setr_epi32(int32_t(z), int32_t(z + step), int32_t(z + 2u * step), int32_t(z + 3u * step));
        __m128i zhi = _mm_add_epi32(zlo, step4);
        for (; n >= 8; n -= 8, entry += 16)
        {
            // z >> 16 with its top bit flipped, as signed words: the signed pack keeps them.
            const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_xor_si128(zlo, flip32), 16),
                                                  _mm_srai_epi32(_mm_xor_si128(zhi, flip32), 16));
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry));
            const __m128i keep = _mm_cmpgt_epi16(_mm_xor_si128(stored, flip16), words);
            const __m128i out = _mm_or_si128(_mm_and_si128(keep, stored),
                                             _mm_andnot_si128(keep, _mm_xor_si128(words, flip16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(entry), out);
            zlo = _mm_add_epi32(zhi, step4);
            zhi = _mm_add_epi32(zlo, step4);
            z += step * 8u;
        }
        for (; n > 0; --n, entry += 2, z += step)
        {
            const uint16_t z16 = uint16_t(z >> 16);
            uint16_t stored;
            std::memcpy(&stored, entry, 2);
            if (z16 >= stored)
                std::memcpy(entry, &z16, 2);
        }
    }
}

// ShadowLine one line further down: += row 0 of ShadowMatrix in the family's arithmetic, on the
// columns kColumns (the Pentium II carries 0, 2 and 3; the K6-2 works on two pairs, all four).
template <class Math, int kColumnMask>
void StepShadowLine(RasterState& s)
{
    using R = typename Math::Real;
    for (int k = 0; k < 4; ++k)
        if (kColumnMask & (1 << k))
            s.ShadowLine[k] = float(R(s.ShadowLine[k]) + R(s.ShadowMatrix[0][k]));
}

// The shadow trapezoid routine: ShadowLine set for the first line, then the lines of the one or
// two trapezoids as the other members walk them, ShadowLine advanced with every line.
template <class Math, class Design, int kColumnMask>
void DrawShadowTrapezoids()
{
    using R = typename Math::Real;
    RasterState& s = g_RasterState;
    PackedEdge* left = EdgeRecord(s, s.MmxLeftEdge);
    PackedEdge* right = EdgeRecord(s, s.MmxRightEdge);
    if (!left || !right)
        return;
    const R y0 = R(left->FirstLine);
    for (int k = 0; k < 4; ++k)
        if (kColumnMask & (1 << k))
            s.ShadowLine[k] = float(y0 * R(s.ShadowMatrix[0][k]) + R(s.ShadowMatrix[2][k]));
    s.MmxLinesLeft = s.MmxPartEnd - left->FirstLine;
    for (;;)
    {
        if (s.MmxLinesLeft <= 0)
        {
            s.MmxNextLeftEdge = nullptr;
            return;
        }
        for (;;)
        {
            DrawLine<Math, ShadowMember, Design>(s, *left, *right);
            if (--s.MmxLinesLeft <= 0)
                break;
            StepRightEdge<Math>(*right);
            StepShadowLine<Math, kColumnMask>(s);
            StepLeftEdge<Math, ShadowMember>(*left);
        }
        StepRightEdge<Math>(*right);
        PackedEdge* nextLeft = s.MmxNextLeftEdge;
        PackedEdge* nextRight = s.MmxNextRightEdge;
        s.MmxNextLeftEdge = nullptr;
        if (!nextLeft || !nextRight)
            return;
        StepShadowLine<Math, kColumnMask>(s);
        if (nextLeft == left)
            StepLeftEdge<Math, ShadowMember>(*left);
        left = nextLeft;
        right = nextRight;
        s.MmxLinesLeft = right->EndLine - s.MmxPartEnd;
    }
}

// The shadow test of a pixel inside the map: the texel (u, v) nearer to the light than the
// pixel's light depth d by more than ShadowBias (signed 32-bit difference). The row is found by
// the map's pitch, which need not be a power of two (a map's sides must be).
inline bool InShadow(const RasterState& s, int32_t u, int32_t v, int32_t d)
{
    const uint8_t* texel = s.TexelBase + 2 * (ptrdiff_t(v) * s.TexturePitch + ptrdiff_t(u));
    uint16_t occluder;
    std::memcpy(&occluder, texel, 2);
    return int32_t(uint32_t(occluder) - uint32_t(d)) > s.ShadowBias;
}

inline int32_t StoredDepth(const uint8_t* zRow, int32_t x)
{
    int32_t zs;
    std::memcpy(&zs, zRow + 4 * ptrdiff_t(x), 4);
    return zs;
}

inline void PaintShadow(const RasterState& s, int32_t x)
{
    const uint16_t colour = uint16_t(s.PackedColor);
    std::memcpy(s.MmxTargetRow + 2 * ptrdiff_t(x), &colour, 2);
}

// What a shadow span does with each pixel its line walk finds inside the map: paints it with the
// shadow colour when the map's texel is nearer to the light.
inline auto ShadowPainter(const RasterState& s)
{
    return [&s](int32_t x, int32_t u, int32_t v, int32_t d) {
        if (InShadow(s, u, v, d))
            PaintShadow(s, x);
    };
}

// The eye depth of a stored depth value: K / zs, K the largest float below 2^31.
constexpr float kShadowDepthScale = 2147483520.0f;
constexpr float kLightDepthScale = 32767.0f;
} // namespace raster::pentium
