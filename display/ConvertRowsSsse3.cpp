// The SSSE3 form of the row kernels: the 24-bit sources spread to 32-bit lanes with byte
// shuffles. Compiled for SSSE3 (platform/cpu/SimdTarget.h) and called only when the processor
// has it; the headers it shares with the rest of the program are included above the region.
#include "display/ConvertRows.h"
#include "platform/cpu/SimdTarget.h"

#include <cstring>
#include <immintrin.h>

SIMD_TARGET_BEGIN_SSSE3

#include "display/ConvertRowsSse2.h"

namespace
{
struct Ssse3RowOps : Sse2RowOps
{
    static constexpr bool kRgb24 = true, kRgb16And32 = false;

    // Bytes 0-11 of a vector as four pixels with a zero top byte.
    static I Spread(I v)
    {
        const __m128i m = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm_shuffle_epi8(v, m);
    }

    // The 16 pixels of 48 source bytes, no more read.
    static constexpr int kSpread24 = 4;
    static constexpr uint32_t kPast24 = 0;
    static void Spread24(const uint8_t* s, I p[kSpread24])
    {
        const __m128i a = Load(s), b = Load(s + 16), c = Load(s + 32);
        p[0] = Spread(a);
        p[1] = Spread(_mm_alignr_epi8(b, a, 12));
        p[2] = Spread(_mm_alignr_epi8(c, b, 8));
        p[3] = Spread(_mm_srli_si128(c, 4));
    }

    // Eight pixels (24 bytes, no more read) from two loads 8 bytes apart: pixels 0-4 lie in bytes
    // 0-14 of the first, 5-7 in bytes 7-15 of the second.
    static void Words24(const uint8_t* s, I& greenBlue, I& red)
    {
        const __m128i a = Load(s), b = Load(s + 8);
        greenBlue = _mm_or_si128(_mm_shuffle_epi8(a, _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1)),
                                 _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14)));
        red = _mm_or_si128(_mm_shuffle_epi8(a, _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1)),
                           _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1)));
    }
};
} // namespace

#include "display/ConvertRowsKernel.h"

RowKernel Ssse3RowKernel(RowConversion conversion, bool keyed)
{
    return FormRowKernel<Ssse3RowOps>(conversion, keyed);
}

SIMD_TARGET_END
