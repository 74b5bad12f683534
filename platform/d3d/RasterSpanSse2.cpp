// The SSE2 form of the fused span routines: four pixels at a time.
#include "platform/d3d/RasterInternal.h"
#include "platform/d3d/RasterSpan.h"

#include <cstring>
#include <emmintrin.h>

namespace d3d
{
namespace raster
{
namespace
{
// Four 32-bit lanes per register, one pixel each; the members keep the meaning of the single-lane
// set, so the same kernel handles four pixels per step.
struct Sse2Ops
{
    static constexpr int W = 4;
    static constexpr bool kMaskedLanes = false;
    using I = __m128i;
    using F = __m128;

    SPAN_INLINE static I Set(int32_t v) { return _mm_set1_epi32(v); }
    SPAN_INLINE static I Add(I a, I b) { return _mm_add_epi32(a, b); }
    SPAN_INLINE static I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    SPAN_INLINE static I And(I a, I b) { return _mm_and_si128(a, b); }
    SPAN_INLINE static I Or(I a, I b) { return _mm_or_si128(a, b); }
    SPAN_INLINE static I Xor(I a, I b) { return _mm_xor_si128(a, b); }
    SPAN_INLINE static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    template <int n>
    SPAN_INLINE static I Sll(I a)
    {
        return _mm_slli_epi32(a, n);
    }
    template <int n>
    SPAN_INLINE static I Srl(I a)
    {
        return _mm_srli_epi32(a, n);
    }
    template <int n>
    SPAN_INLINE static I Sra(I a)
    {
        return _mm_srai_epi32(a, n);
    }
    // The count is taken from the low bits of a vector register; counts above 31 clear each lane.
    SPAN_INLINE static I SllVar(I a, int32_t n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    SPAN_INLINE static I CmpGt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    SPAN_INLINE static I CmpEq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    SPAN_INLINE static I Select(I mask, I a, I b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    // SSE2 has no signed 32-bit min or max, so both are built from a greater-than mask and Select.
    SPAN_INLINE static I Min(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
    SPAN_INLINE static I Max(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
    // movemask gathers the top bit of each of the 16 bytes, so 0xFFFF means every lane's mask is
    // all ones and 0 means none is set.
    SPAN_INLINE static bool AllSet(I mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    SPAN_INLINE static bool NoneSet(I mask) { return _mm_movemask_epi8(mask) == 0; }
    SPAN_INLINE static I MulPairs(I a, I b) { return _mm_mullo_epi16(a, b); }
    template <int n>
    SPAN_INLINE static I Srl16(I a)
    {
        return _mm_srli_epi16(a, n);
    }
    SPAN_INLINE static I AddsU8(I a, I b) { return _mm_adds_epu8(a, b); }

    SPAN_INLINE static F SetF(float v) { return _mm_set1_ps(v); }
    // The lane indices, added to a start coordinate to give each of the four pixels its own
    // position.
    SPAN_INLINE static F IotaF() { return _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f); }
    SPAN_INLINE static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    SPAN_INLINE static F SubF(F a, F b) { return _mm_sub_ps(a, b); }
    SPAN_INLINE static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
    SPAN_INLINE static F DivF(F a, F b) { return _mm_div_ps(a, b); }
    SPAN_INLINE static F MinF(F a, F b) { return _mm_min_ps(a, b); }
    SPAN_INLINE static F MaxF(F a, F b) { return _mm_max_ps(a, b); }
    // floor(a) for a within +-2^30: truncated, one less where truncation went up.
    SPAN_INLINE static I FloorToInt(F a)
    {
        const __m128i t = _mm_cvttps_epi32(a);
        // cmplt gives -1 in the lanes where the truncated value is above a, and adding it steps
        // those lanes down: -1.5 truncates to -1, which is above -1.5, so the lane becomes -2,
        // while 1.5 stays 1.
        return _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(a, _mm_cvtepi32_ps(t))));
    }

    SPAN_INLINE static I Load32(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    SPAN_INLINE static void Store32(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // kMaskedLanes is false, so the lane count is ignored and four lanes are read or written: 16
    // bytes from p must be accessible.
    SPAN_INLINE static I LoadLanes32(const void* p, int) { return Load32(p); }
    SPAN_INLINE static void StoreLanes32(void* p, I v, int) { Store32(p, v); }
    SPAN_INLINE static I Load16(const void* p)
    {
        // Eight bytes give four 16-bit values, each widened with zeros to its own 32-bit lane.
        return _mm_unpacklo_epi16(_mm_loadl_epi64(static_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    // The low 16 bits of each lane (the lanes hold values below 0x10000).
    SPAN_INLINE static void Store16(void* p, I v)
    {
        // Sign-extending the low half first keeps the saturating pack from clamping: 0xFFFF would
        // saturate to 0x7FFF, but as -1 it packs back to 0xFFFF. Eight bytes are written.
        v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        _mm_storel_epi64(static_cast<__m128i*>(p), _mm_packs_epi32(v, v));
    }
    // The low 32 bits of each lane's product.
    SPAN_INLINE static I Mul32(I a, I b)
    {
        // mul_epu32 multiplies only lanes 0 and 2 into 64-bit products; shifting both operands by
        // four bytes brings lanes 1 and 3 into those places.
        const __m128i even = _mm_mul_epu32(a, b);
        const __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
        // Shuffle 0x08 gathers the low 32 bits of each 64-bit product into the bottom two dwords,
        // and the interleave puts the four results back in lane order 0, 1, 2, 3.
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }

    SPAN_INLINE static __m128i Load32At(const uint8_t* p)
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    // Eight bytes at p, then eight at q.
    SPAN_INLINE static __m128i LoadTwoPairs(const uint8_t* p, const uint8_t* q)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        // The high half is loaded through the double form only to place q's eight bytes; no
        // arithmetic touches them.
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(v), reinterpret_cast<const double*>(q)));
    }
    // The 32-bit texels at bits + offsets[lane].
    SPAN_INLINE static I TexelsAt(const uint8_t* bits, const int32_t* o)
    {
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load32At(bits + o[0]), Load32At(bits + o[1])),
                                  _mm_unpacklo_epi32(Load32At(bits + o[2]), Load32At(bits + o[3])));
    }
    // For each lane, the texel at bits + offsets[lane] and the one after it, then the same
    // `below` bytes further.
    SPAN_INLINE static void TexelPairsAt(const uint8_t* bits, const int32_t* o, std::ptrdiff_t below, I& c00, I& c10,
                                         I& c01, I& c11)
    {
        const __m128 top0 = _mm_castsi128_ps(LoadTwoPairs(bits + o[0], bits + o[1]));
        const __m128 top1 = _mm_castsi128_ps(LoadTwoPairs(bits + o[2], bits + o[3]));
        const __m128 bottom0 = _mm_castsi128_ps(LoadTwoPairs(bits + o[0] + below, bits + o[1] + below));
        const __m128 bottom1 = _mm_castsi128_ps(LoadTwoPairs(bits + o[2] + below, bits + o[3] + below));
        // Each top register holds two lanes' pairs, first texel then second; shuffle 0x88 takes
        // positions 0 and 2 of both registers, the first texels of lanes 0 to 3, and 0xDD takes
        // positions 1 and 3, the texels to their right.
        c00 = _mm_castps_si128(_mm_shuffle_ps(top0, top1, 0x88));
        c10 = _mm_castps_si128(_mm_shuffle_ps(top0, top1, 0xDD));
        c01 = _mm_castps_si128(_mm_shuffle_ps(bottom0, bottom1, 0x88));
        c11 = _mm_castps_si128(_mm_shuffle_ps(bottom0, bottom1, 0xDD));
    }
};
} // namespace
} // namespace raster
} // namespace d3d

#include "platform/d3d/RasterSpanKernel.h"

namespace d3d
{
namespace raster
{
SpanProcs PickSpanProcsSse2(SpanTarget target, SpanBlend blend, SpanTexels texels)
{
    // Builds the span routines from the same kernel templates as the portable form, with the
    // four-lane operations.
    return PickProcs<Sse2Ops>(target, blend, texels);
}
} // namespace raster
} // namespace d3d
