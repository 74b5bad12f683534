// The SSSE3 form of the row copies (PixelRowsKernel.h): one byte shuffle widens four 3-byte
// pixels. Compiled for SSSE3 (platform/cpu/SimdTarget.h) and chosen only when the processor has
// it; the headers it shares with the rest of the program are included above the region.
#include "display/PixelRows.h"
#include "platform/cpu/SimdTarget.h"

#include <cstring>
#include <immintrin.h>

SIMD_TARGET_BEGIN_SSSE3

namespace
{
struct Ssse3PixelOps
{
    static constexpr const char* kName = "ssse3";

    static __m128i Load4x24(const uint8_t* p)
    {
        const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
    }
};
} // namespace

#include "display/PixelRowsKernel.h"

SIMD_TARGET_END

const PixelRowForms* GetSsse3PixelRows() { return &kVectorForms<Ssse3PixelOps>; }
