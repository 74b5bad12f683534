// The AVX2 form of the plain 16-bit stretches (PlainRuns.h): sixteen pixels at a time.
#include "render3d/spans/portable/PlainRuns.h"

#include <cstring>
#include <immintrin.h>

#include "platform/cpu/SimdTarget.h"

SIMD_TARGET_BEGIN_AVX2

namespace raster
{
namespace
{
// Lane j holds start + j * step, wrapping modulo 2^32 like the scalar steps; the lanes are built
// in an aligned array and loaded whole.
inline __m256i Steps(uint32_t start, uint32_t step)
{
    alignas(32) uint32_t lanes[8];
    for (uint32_t j = 0; j < 8; ++j)
        lanes[j] = start + j * step;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// Reads through memcpy, so the texels need no alignment; the index is widened to size_t before
// doubling, so it cannot wrap in 32 bits.
inline int Texel(const uint8_t* texels, uint32_t index)
{
    uint16_t t;
    std::memcpy(&t, texels + size_t(index) * 2, 2);
    return t;
}

// Eight texels into the words of a 128-bit value (inserted one by one from scalar loads: written
// to memory and read back as one vector they would stall the store forwarding).
inline __m128i FetchEight(const uint8_t* texels, const uint32_t* index)
{
    __m128i t = _mm_cvtsi32_si128(Texel(texels, index[0]));
    t = _mm_insert_epi16(t, Texel(texels, index[1]), 1);
    t = _mm_insert_epi16(t, Texel(texels, index[2]), 2);
    t = _mm_insert_epi16(t, Texel(texels, index[3]), 3);
    t = _mm_insert_epi16(t, Texel(texels, index[4]), 4);
    t = _mm_insert_epi16(t, Texel(texels, index[5]), 5);
    t = _mm_insert_epi16(t, Texel(texels, index[6]), 6);
    t = _mm_insert_epi16(t, Texel(texels, index[7]), 7);
    return t;
}

// Sixteen texels at the indices of the two vectors.
inline __m256i FetchSixteen(const uint8_t* texels, __m256i i0, __m256i i1)
{
    // The indices are spilled so each can drive its own scalar load; i0 covers pixels 0 to 7.
    alignas(32) uint32_t index[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), i1);
    // Low half from i0, high half from i1, so the sixteen words end up in pixel order.
    return _mm256_inserti128_si256(_mm256_castsi128_si256(FetchEight(texels, index)), FetchEight(texels, index + 8), 1);
}

template <bool ZTest> int32_t Run(PlainRun16& r, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    // Only whole groups of sixteen: count 37 gives 32 and leaves 5 to the caller; below sixteen it
    // returns 0 before any set-up.
    const int32_t done = count & ~15;
    if (done == 0)
        return 0;
    // Pixel j sits in lane j of the first vector when j < 8, else in lane j - 8 of the second,
    // which starts 8 steps on.
    __m256i u0 = Steps(u, du), u1 = Steps(u + 8 * du, du);
    __m256i v0 = Steps(v, dv), v1 = Steps(v + 8 * dv, dv);
    __m256i z0 = Steps(r.z, r.zStep), z1 = Steps(r.z + 8 * r.zStep, r.zStep);
    const __m256i du16 = _mm256_set1_epi32(int32_t(16 * du)), dv16 = _mm256_set1_epi32(int32_t(16 * dv));
    const __m256i dz16 = _mm256_set1_epi32(int32_t(16 * r.zStep));
    const __m256i uMask = _mm256_set1_epi32(int32_t(r.uMask)), vMask = _mm256_set1_epi32(int32_t(r.vMask));
    const __m128i shift = _mm_cvtsi32_si128(r.shift); // 32 or more gives 0, as the portable index
    const __m256i bias = _mm256_set1_epi32(INT32_MIN);
    uint8_t* pixel = r.pixel;
    uint8_t* zEntry = r.zEntry;
    for (int32_t x = 0; x < done; x += 16)
    {
        // The masks keep v's row bits and u's column bits; their union shifted right is the texel
        // index.
        const __m256i i0 =
            _mm256_srl_epi32(_mm256_or_si256(_mm256_and_si256(u0, uMask), _mm256_and_si256(v0, vMask)), shift);
        const __m256i i1 =
            _mm256_srl_epi32(_mm256_or_si256(_mm256_and_si256(u1, uMask), _mm256_and_si256(v1, vMask)), shift);
        __m256i colour = FetchSixteen(r.texels, i0, i1);
        if constexpr (ZTest)
        {
            __m256i* zs = reinterpret_cast<__m256i*>(zEntry);
            const __m256i s0 = _mm256_loadu_si256(zs), s1 = _mm256_loadu_si256(zs + 1);
            // Fails when the stored z is above the new z as unsigned values, and equal passes:
            // stored 0x80000000 and z 0x7FFFFFFF become 0 and -1 after the xor, so 0 > -1 fails.
            const __m256i fail0 = _mm256_cmpgt_epi32(_mm256_xor_si256(s0, bias), _mm256_xor_si256(z0, bias));
            const __m256i fail1 = _mm256_cmpgt_epi32(_mm256_xor_si256(s1, bias), _mm256_xor_si256(z1, bias));
            // All eight entries are rewritten, failing lanes with their stored value; each mask
            // lane is all ones or all zeros, so the byte blend picks whole lanes.
            _mm256_storeu_si256(zs, _mm256_blendv_epi8(z0, s0, fail0));
            _mm256_storeu_si256(zs + 1, _mm256_blendv_epi8(z1, s1, fail1));
            // The pack works within 128-bit lanes: put the four quarters back in order.
            const __m256i fail = _mm256_permute4x64_epi64(_mm256_packs_epi32(fail0, fail1), 0xD8);
            // The saturating pack made each -1 or 0 mask a 16-bit word, one per target pixel, to
            // match these sixteen pixels.
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
            colour = _mm256_blendv_epi8(colour, old, fail);
            z0 = _mm256_add_epi32(z0, dz16);
            z1 = _mm256_add_epi32(z1, dz16);
            zEntry += 64;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), colour);
        pixel += 32;
        u0 = _mm256_add_epi32(u0, du16);
        u1 = _mm256_add_epi32(u1, du16);
        v0 = _mm256_add_epi32(v0, dv16);
        v1 = _mm256_add_epi32(v1, dv16);
    }
    r.pixel = pixel;
    r.zEntry = zEntry;
    // z catches up by done steps with the same wrapping as done single steps; u and v are not
    // handed back, so the caller advances them by done steps.
    r.z += uint32_t(done) * r.zStep;
    return done;
}
} // namespace

// Reached through ChoosePlainRun16, which returns the AVX2 forms only when the feature bits
// include SIMD_AVX2.
int32_t PlainRun16Avx2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    return Run<false>(run, u, du, v, dv, count);
}

int32_t PlainRun16ZAvx2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    return Run<true>(run, u, du, v, dv, count);
}
} // namespace raster

SIMD_TARGET_END
