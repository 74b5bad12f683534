// The AVX2 form of the row kernels: all four conversions in 256-bit registers. Compiled for AVX2
// (platform/cpu/SimdTarget.h) and called only when the processor has it; the headers it shares
// with the rest of the program are included above the region.
#include "display/ConvertRows.h"
#include "platform/cpu/SimdTarget.h"

#include <cstring>
#include <immintrin.h>

SIMD_TARGET_BEGIN_AVX2

namespace
{
struct Avx2RowOps
{
    static constexpr uint32_t W = 8;
    static constexpr bool kRgb24 = true, kRgb16And32 = true;
    using I = __m256i;

    static I Set32(int32_t v) { return _mm256_set1_epi32(v); }
    static I Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static I CmpEq32(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I CmpEq16(I a, I b) { return _mm256_cmpeq_epi16(a, b); }
    template <int n>
    static I Srl32(I a)
    {
        return _mm256_srli_epi32(a, n);
    }
    template <int n>
    static I Srl16(I a)
    {
        return _mm256_srli_epi16(a, n);
    }
    template <int n>
    static I Sll16(I a)
    {
        return _mm256_slli_epi16(a, n);
    }
    static I Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static I Halves(const uint8_t* low, const uint8_t* high)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    }

    // Sixteen 16-bit values in order from two vectors of eight 32-bit lanes below 0x10000.
    static I Pack32To16(I lo, I hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8); }
    // Sixteen 32-bit values high << 16 | low, in order, from the words of low and high: in-lane
    // interleaving gives pixels 0-3 and 8-11, then 4-7 and 12-15.
    static void StoreWords32(uint8_t* d, I low, I high)
    {
        const __m256i a = _mm256_unpacklo_epi16(low, high), c = _mm256_unpackhi_epi16(low, high);
        Store(d, _mm256_permute2x128_si256(a, c, 0x20));
        Store(d + 32, _mm256_permute2x128_si256(a, c, 0x31));
    }

    // Eight pixels (24 bytes; 28 are read, the bytes of 2 more pixels) spread to 32-bit lanes.
    static constexpr int kSpread24 = 1;
    static constexpr uint32_t kPast24 = 2;
    static void Spread24(const uint8_t* s, I p[kSpread24])
    {
        const __m256i m = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                           -1, 6, 7, 8, -1, 9, 10, 11, -1);
        p[0] = _mm256_shuffle_epi8(Halves(s, s + 12), m);
    }

    // Sixteen pixels (48 bytes, no more read): each lane gathers eight pixels from two loads 8
    // bytes apart; pixels 0-4 of a group lie in bytes 0-14 of a, pixels 5-7 in bytes 7-15 of b.
    static void Words24(const uint8_t* s, I& greenBlue, I& red)
    {
        const __m256i a = Halves(s, s + 24), b = Halves(s + 8, s + 32);
        const __m256i gbA = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 6, 7,
                                             9, 10, 12, 13, -1, -1, -1, -1, -1, -1);
        const __m256i gbB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14);
        const __m256i rA = _mm256_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1, 2, -1, 5, -1,
                                            8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
        const __m256i rB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1);
        greenBlue = _mm256_or_si256(_mm256_shuffle_epi8(a, gbA), _mm256_shuffle_epi8(b, gbB));
        red = _mm256_or_si256(_mm256_shuffle_epi8(a, rA), _mm256_shuffle_epi8(b, rB));
    }
};
} // namespace

#include "display/ConvertRowsKernel.h"

RowKernel Avx2RowKernel(RowConversion conversion, bool keyed)
{
    return FormRowKernel<Avx2RowOps>(conversion, keyed);
}

SIMD_TARGET_END
