// The SSE2 form of the plain 16-bit stretches (PlainRuns.h), and the choice among the forms.
#include "render3d/spans/portable/PlainRuns.h"

#include "platform/cpu/Simd.h"

#include <cstring>
#include <emmintrin.h>

namespace raster
{
namespace
{
// Unaligned 16-bit read; the index is doubled in size_t so it cannot wrap.
inline int Texel(const uint8_t* texels, uint32_t index)
{
    uint16_t t;
    std::memcpy(&t, texels + size_t(index) * 2, 2);
    return t;
}

// Eight texels at the indices of the two vectors.
inline __m128i FetchEight(const uint8_t* texels, __m128i i0, __m128i i1)
{
    // i0 holds pixels 0 to 3 and i1 pixels 4 to 7; they are spilled to memory so each index drives
    // a scalar load, and the texels are inserted word by word in pixel order.
    alignas(16) uint32_t index[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), i0);
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 4), i1);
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

inline __m128i Steps(uint32_t start, uint32_t step)
{
    // setr puts start in lane 0 and start + 3 * step in lane 3.
    return _mm_setr_epi32(int32_t(start), int32_t(start + step), int32_t(start + 2 * step), int32_t(start + 3 * step));
}

template <bool ZTest> int32_t Run(PlainRun16& r, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    // Whole groups of eight only: count 13 gives 8 and leaves 5 to the caller.
    const int32_t done = count & ~7;
    if (done == 0)
        return 0;
    // The second vector starts 4 steps on, for pixels 4 to 7.
    __m128i u0 = Steps(u, du), u1 = _mm_add_epi32(u0, _mm_set1_epi32(int32_t(4 * du)));
    __m128i v0 = Steps(v, dv), v1 = _mm_add_epi32(v0, _mm_set1_epi32(int32_t(4 * dv)));
    __m128i z0 = Steps(r.z, r.zStep), z1 = _mm_add_epi32(z0, _mm_set1_epi32(int32_t(4 * r.zStep)));
    const __m128i du8 = _mm_set1_epi32(int32_t(8 * du)), dv8 = _mm_set1_epi32(int32_t(8 * dv));
    const __m128i dz8 = _mm_set1_epi32(int32_t(8 * r.zStep));
    const __m128i uMask = _mm_set1_epi32(int32_t(r.uMask)), vMask = _mm_set1_epi32(int32_t(r.vMask));
    const __m128i shift = _mm_cvtsi32_si128(r.shift); // 32 or more gives 0, as the portable index
    // Xor with the sign bit turns the signed compares below into unsigned ones.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    uint8_t* pixel = r.pixel;
    uint8_t* zEntry = r.zEntry;
    for (int32_t x = 0; x < done; x += 8)
    {
        // Masked row bits of v and column bits of u, shifted down to the texel index.
        const __m128i i0 = _mm_srl_epi32(_mm_or_si128(_mm_and_si128(u0, uMask), _mm_and_si128(v0, vMask)), shift);
        const __m128i i1 = _mm_srl_epi32(_mm_or_si128(_mm_and_si128(u1, uMask), _mm_and_si128(v1, vMask)), shift);
        __m128i colour = FetchEight(r.texels, i0, i1);
        if constexpr (ZTest)
        {
            __m128i* zs = reinterpret_cast<__m128i*>(zEntry);
            const __m128i s0 = _mm_loadu_si128(zs), s1 = _mm_loadu_si128(zs + 1);
            // A stored value above z fails (unsigned compare through the sign bit).
            const __m128i fail0 = _mm_cmpgt_epi32(_mm_xor_si128(s0, bias), _mm_xor_si128(z0, bias));
            const __m128i fail1 = _mm_cmpgt_epi32(_mm_xor_si128(s1, bias), _mm_xor_si128(z1, bias));
            // A select made of and, andnot and or: failing lanes keep their stored z and the
            // others take the new z; all eight entries are written, the failing ones unchanged.
            _mm_storeu_si128(zs, _mm_or_si128(_mm_and_si128(fail0, s0), _mm_andnot_si128(fail0, z0)));
            _mm_storeu_si128(zs + 1, _mm_or_si128(_mm_and_si128(fail1, s1), _mm_andnot_si128(fail1, z1)));
            // The saturating pack keeps -1 as 0xFFFF and 0 as 0, giving one 16-bit mask per pixel
            // in pixel order, since fail0 fills the low four words.
            const __m128i fail = _mm_packs_epi32(fail0, fail1);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
            // Failing pixels take their old value, the rest the texel.
            colour = _mm_or_si128(_mm_and_si128(fail, old), _mm_andnot_si128(fail, colour));
            z0 = _mm_add_epi32(z0, dz8);
            z1 = _mm_add_epi32(z1, dz8);
            // Eight z entries of four bytes each.
            zEntry += 32;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), colour);
        pixel += 16;
        u0 = _mm_add_epi32(u0, du8);
        u1 = _mm_add_epi32(u1, du8);
        v0 = _mm_add_epi32(v0, dv8);
        v1 = _mm_add_epi32(v1, dv8);
    }
    r.pixel = pixel;
    r.zEntry = zEntry;
    // z is advanced by done steps, wrapping as single steps would; u and v are left for the caller
    // to advance.
    r.z += uint32_t(done) * r.zStep;
    return done;
}
} // namespace

int32_t PlainRun16Sse2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    return Run<false>(run, u, du, v, dv, count);
}

int32_t PlainRun16ZSse2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count)
{
    return Run<true>(run, u, du, v, dv, count);
}

// Returns the widest form whose feature bit is set, AVX2 before SSE2; with neither it returns
// null, and TextureSpan then draws every pixel through its portable body.
PlainRunRoutine ChoosePlainRun16(bool zTest)
{
    const uint32_t features = GetSimdFeatures();
    if (features & SIMD_AVX2)
        return zTest ? PlainRun16ZAvx2 : PlainRun16Avx2;
    if (features & SIMD_SSE2)
        return zTest ? PlainRun16ZSse2 : PlainRun16Sse2;
    return nullptr;
}
} // namespace raster
