// The SSE2 form of the row copies (PixelRowsKernel.h): 3-byte pixels spread to 32-bit lanes with
// byte shifts and masks.
#include "display/PixelRows.h"

#include <cstring>
#include <emmintrin.h>

namespace
{
struct Sse2PixelOps
{
    static constexpr const char* kName = "sse2";

    static __m128i Load4x24(const uint8_t* p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lane0 = _mm_set_epi32(0, 0, 0, 0x00FFFFFF);
        const __m128i lane1 = _mm_set_epi32(0, 0, 0x00FFFFFF, 0);
        const __m128i lane2 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0);
        const __m128i lane3 = _mm_set_epi32(0x00FFFFFF, 0, 0, 0);
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, lane0), _mm_and_si128(_mm_slli_si128(v, 1), lane1)),
                            _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), lane2),
                                         _mm_and_si128(_mm_slli_si128(v, 3), lane3)));
    }
};
} // namespace

#include "display/PixelRowsKernel.h"

const PixelRowForms* GetSse2PixelRows() { return &kVectorForms<Sse2PixelOps>; }
