// The 128-bit vector operations of the row kernels (ConvertRowsKernel.h), for the SSE2 form and,
// with the byte-shuffle loads of 24-bit pixels added, the SSSE3 form. Included by those forms'
// files only.
#pragma once
#include <cstdint>
#include <emmintrin.h>

namespace
{
struct Sse2RowOps
{
    static constexpr uint32_t W = 4;
    static constexpr bool kRgb24 = false, kRgb16And32 = true;
    using I = __m128i;

    static I Set32(int32_t v) { return _mm_set1_epi32(v); }
    static I Set16(int16_t v) { return _mm_set1_epi16(v); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I CmpEq32(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I CmpEq16(I a, I b) { return _mm_cmpeq_epi16(a, b); }
    template <int n>
    static I Srl32(I a)
    {
        return _mm_srli_epi32(a, n);
    }
    template <int n>
    static I Srl16(I a)
    {
        return _mm_srli_epi16(a, n);
    }
    template <int n>
    static I Sll16(I a)
    {
        return _mm_slli_epi16(a, n);
    }
    static I Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

    // Eight 16-bit values from two vectors of 32-bit lanes holding values below 0x10000.
    static I Pack32To16(I lo, I hi)
    {
        lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
        hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
        return _mm_packs_epi32(lo, hi);
    }
    // Eight 32-bit values high << 16 | low, in order, from the words of low and high.
    static void StoreWords32(uint8_t* d, I low, I high)
    {
        Store(d, _mm_unpacklo_epi16(low, high));
        Store(d + 16, _mm_unpackhi_epi16(low, high));
    }
};
} // namespace
