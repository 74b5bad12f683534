// The AVX2 form of the fused span routines: eight pixels at a time.
// Compiled for AVX2 (platform/cpu/SimdTarget.h) and called only when the processor has it; the
// headers it shares with the rest of the program are included above the region.
#include "platform/d3d/RasterInternal.h"
#include "platform/d3d/RasterSpan.h"
#include "platform/cpu/SimdTarget.h"

#include <cstring>
#include <immintrin.h>

SIMD_TARGET_BEGIN_AVX2

namespace d3d
{
namespace raster
{
namespace
{
struct Avx2Ops
{
    static constexpr int W = 8;
    static constexpr bool kMaskedLanes = true; // partial groups of 32-bit pixels under a lane mask
    using I = __m256i;
    using F = __m256;

    SPAN_INLINE static I Set(int32_t v) { return _mm256_set1_epi32(v); }
    SPAN_INLINE static I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    SPAN_INLINE static I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    SPAN_INLINE static I And(I a, I b) { return _mm256_and_si256(a, b); }
    SPAN_INLINE static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    SPAN_INLINE static I Xor(I a, I b) { return _mm256_xor_si256(a, b); }
    SPAN_INLINE static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    template <int n>
    SPAN_INLINE static I Sll(I a)
    {
        return _mm256_slli_epi32(a, n);
    }
    template <int n>
    SPAN_INLINE static I Srl(I a)
    {
        return _mm256_srli_epi32(a, n);
    }
    template <int n>
    SPAN_INLINE static I Sra(I a)
    {
        return _mm256_srai_epi32(a, n);
    }
    SPAN_INLINE static I SllVar(I a, int32_t n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    SPAN_INLINE static I CmpGt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    SPAN_INLINE static I CmpEq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    SPAN_INLINE static I Select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    SPAN_INLINE static I Min(I a, I b) { return _mm256_min_epi32(a, b); }
    SPAN_INLINE static I Max(I a, I b) { return _mm256_max_epi32(a, b); }
    SPAN_INLINE static bool AllSet(I mask) { return _mm256_movemask_epi8(mask) == -1; }
    SPAN_INLINE static bool NoneSet(I mask) { return _mm256_testz_si256(mask, mask) != 0; }
    SPAN_INLINE static I MulPairs(I a, I b) { return _mm256_mullo_epi16(a, b); }
    template <int n>
    SPAN_INLINE static I Srl16(I a)
    {
        return _mm256_srli_epi16(a, n);
    }
    SPAN_INLINE static I AddsU8(I a, I b) { return _mm256_adds_epu8(a, b); }

    SPAN_INLINE static F SetF(float v) { return _mm256_set1_ps(v); }
    SPAN_INLINE static F IotaF() { return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f); }
    SPAN_INLINE static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
    SPAN_INLINE static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
    SPAN_INLINE static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    SPAN_INLINE static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
    SPAN_INLINE static F MinF(F a, F b) { return _mm256_min_ps(a, b); }
    SPAN_INLINE static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }
    // floor(a) for a within +-2^30.
    SPAN_INLINE static I FloorToInt(F a)
    {
        return _mm256_cvttps_epi32(_mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    }

    SPAN_INLINE static I Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    SPAN_INLINE static void Store32(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    // The first `lanes` 32-bit values at p; the other lanes read as 0 and are not written.
    SPAN_INLINE static I LaneMask(int lanes)
    {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    SPAN_INLINE static I LoadLanes32(const void* p, int lanes)
    {
        return _mm256_maskload_epi32(static_cast<const int*>(p), LaneMask(lanes));
    }
    SPAN_INLINE static void StoreLanes32(void* p, I v, int lanes)
    {
        _mm256_maskstore_epi32(static_cast<int*>(p), LaneMask(lanes), v);
    }
    SPAN_INLINE static I Load16(const void* p) { return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(p))); }
    // The low 16 bits of each lane (the lanes hold values below 0x10000).
    SPAN_INLINE static void Store16(void* p, I v)
    {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
        _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    SPAN_INLINE static int32_t Load32At(const uint8_t* p)
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Eight bytes at p, then eight at q.
    SPAN_INLINE static __m128i LoadTwoPairs(const uint8_t* p, const uint8_t* q)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(v), reinterpret_cast<const double*>(q)));
    }
    // The 32-bit texels at bits + offsets[lane] (loads beat the gather instruction).
    SPAN_INLINE static I TexelsAt(const uint8_t* bits, const int32_t* o)
    {
        __m128i lo = _mm_cvtsi32_si128(Load32At(bits + o[0]));
        __m128i hi = _mm_cvtsi32_si128(Load32At(bits + o[4]));
        lo = _mm_insert_epi32(lo, Load32At(bits + o[1]), 1);
        hi = _mm_insert_epi32(hi, Load32At(bits + o[5]), 1);
        lo = _mm_insert_epi32(lo, Load32At(bits + o[2]), 2);
        hi = _mm_insert_epi32(hi, Load32At(bits + o[6]), 2);
        lo = _mm_insert_epi32(lo, Load32At(bits + o[3]), 3);
        hi = _mm_insert_epi32(hi, Load32At(bits + o[7]), 3);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    // Two neighbouring texels of lanes first, first + 1, first + 4 and first + 5 of a row.
    SPAN_INLINE static __m256 Pairs(const uint8_t* bits, const int32_t* o, int first)
    {
        return _mm256_castsi256_ps(_mm256_inserti128_si256(
            _mm256_castsi128_si256(LoadTwoPairs(bits + o[first], bits + o[first + 1])),
            LoadTwoPairs(bits + o[first + 4], bits + o[first + 5]), 1));
    }
    // For each lane, the texel at bits + offsets[lane] and the one after it, then the same
    // `below` bytes further. Pixels 0, 1, 4, 5 and 2, 3, 6, 7 share a register so that the
    // even and odd texels come out in order.
    SPAN_INLINE static void TexelPairsAt(const uint8_t* bits, const int32_t* o, std::ptrdiff_t below, I& c00, I& c10,
                                         I& c01, I& c11)
    {
        const __m256 top0 = Pairs(bits, o, 0), top1 = Pairs(bits, o, 2);
        const __m256 bottom0 = Pairs(bits + below, o, 0), bottom1 = Pairs(bits + below, o, 2);
        c00 = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, 0x88));
        c10 = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, 0xDD));
        c01 = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, 0x88));
        c11 = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, 0xDD));
    }
    SPAN_INLINE static I Mul32(I a, I b) { return _mm256_mullo_epi32(a, b); }
};
} // namespace
} // namespace raster
} // namespace d3d

#include "platform/d3d/RasterSpanKernel.h"

namespace d3d
{
namespace raster
{
SpanProcs PickSpanProcsAvx2(SpanTarget target, SpanBlend blend, SpanTexels texels)
{
    return PickProcs<Avx2Ops>(target, blend, texels);
}
} // namespace raster
} // namespace d3d

SIMD_TARGET_END
