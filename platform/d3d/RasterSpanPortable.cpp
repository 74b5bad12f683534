// The portable form of the fused span routines: one pixel at a time in plain C++, channel
// pairs in the halves of 32-bit integers.
#include "platform/d3d/RasterInternal.h"
#include "platform/d3d/RasterSpan.h"

#include <cstring>

namespace d3d
{
namespace raster
{
namespace
{
// The single-lane operation set that the span kernels are instantiated with; each member computes
// for one pixel what the SSE2 set computes per lane, so the kernel code is the same for both.
struct PortableOps
{
    // One lane: IotaF gives 0 and every load or store moves one 32-bit pixel, so the kernel
    // advances one pixel per step.
    static constexpr int W = 1;
    static constexpr bool kMaskedLanes = false;
    using I = int32_t;
    using F = float;

    // Additions, subtractions, products and left shifts go through uint32_t so that overflow wraps
    // modulo 2^32 as the vector instructions do, instead of being undefined for signed int.
    SPAN_INLINE static uint32_t U(I a) { return static_cast<uint32_t>(a); }
    SPAN_INLINE static I S(uint32_t a) { return static_cast<I>(a); }

    SPAN_INLINE static I Set(int32_t v) { return v; }
    SPAN_INLINE static I Add(I a, I b) { return S(U(a) + U(b)); }
    SPAN_INLINE static I Sub(I a, I b) { return S(U(a) - U(b)); }
    SPAN_INLINE static I And(I a, I b) { return a & b; }
    SPAN_INLINE static I Or(I a, I b) { return a | b; }
    SPAN_INLINE static I Xor(I a, I b) { return a ^ b; }
    SPAN_INLINE static I AndNot(I a, I b) { return ~a & b; }
    template <int n>
    SPAN_INLINE static I Sll(I a)
    {
        return S(U(a) << n);
    }
    template <int n>
    SPAN_INLINE static I Srl(I a)
    {
        return S(U(a) >> n);
    }
    template <int n>
    SPAN_INLINE static I Sra(I a)
    {
        // Shifting the signed value keeps the sign bit; C++20 defines this shift as arithmetic.
        return a >> n;
    }
    SPAN_INLINE static I SllVar(I a, int32_t n) { return S(U(a) << n); }
    // Comparisons give -1 (all bits set) or 0, the mask form that Select, And, AllSet and NoneSet
    // expect.
    SPAN_INLINE static I CmpGt(I a, I b) { return a > b ? -1 : 0; }
    SPAN_INLINE static I CmpEq(I a, I b) { return a == b ? -1 : 0; }
    SPAN_INLINE static I Min(I a, I b) { return a < b ? a : b; }
    SPAN_INLINE static I Max(I a, I b) { return a > b ? a : b; }
    SPAN_INLINE static I Select(I mask, I a, I b) { return (mask & a) | (~mask & b); }
    SPAN_INLINE static bool AllSet(I mask) { return mask == -1; }
    SPAN_INLINE static bool NoneSet(I mask) { return mask == 0; }

    // The low 16 bits of the product of each 16-bit half.
    SPAN_INLINE static I MulPairs(I a, I b)
    {
        // Each half is multiplied on its own so no carry crosses into the other: 0x00020300 times
        // 0x00040100 gives low 0x30000 cut to 0 and high 8, so 0x00080000.
        const uint32_t lo = ((U(a) & 0xFFFF) * (U(b) & 0xFFFF)) & 0xFFFF;
        const uint32_t hi = ((U(a) >> 16) * (U(b) >> 16)) & 0xFFFF;
        return S(lo | hi << 16);
    }
    template <int n>
    SPAN_INLINE static I Srl16(I a)
    {
        // The mask drops the bits the shift moves from the high half into the low one: for n = 8
        // it is 0x00FF00FF, and 0x12345678 becomes 0x00120056, that is 0x1234 >> 8 beside 0x5678
        // >> 8.
        return S((U(a) >> n) & ((0xFFFFu >> n) * 0x10001u));
    }
    // Each byte added, saturated at 255.
    SPAN_INLINE static I AddsU8(I a, I b)
    {
        uint32_t r = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            // A byte sum is at most 510, so it fits before the clamp: 0xF0 + 0x20 = 0x110 is
            // stored as 0xFF.
            const uint32_t v = ((U(a) >> shift) & 0xFF) + ((U(b) >> shift) & 0xFF);
            r |= (v > 255 ? 255 : v) << shift;
        }
        return S(r);
    }

    SPAN_INLINE static F SetF(float v) { return v; }
    SPAN_INLINE static F IotaF() { return 0.0f; }
    SPAN_INLINE static F AddF(F a, F b) { return a + b; }
    SPAN_INLINE static F SubF(F a, F b) { return a - b; }
    SPAN_INLINE static F MulF(F a, F b) { return a * b; }
    SPAN_INLINE static F DivF(F a, F b) { return a / b; }
    // As the vector instructions: the second operand when either is not a number.
    SPAN_INLINE static F MinF(F a, F b) { return a < b ? a : b; }
    SPAN_INLINE static F MaxF(F a, F b) { return a > b ? a : b; }
    // floor(a) for a within +-2^30.
    SPAN_INLINE static I FloorToInt(F a)
    {
        // The cast truncates toward zero, so negative non-integers come out one too high: -0.5
        // truncates to 0, which is above -0.5, giving -1.
        const I t = static_cast<I>(a);
        return a < static_cast<F>(t) ? t - 1 : t;
    }

    SPAN_INLINE static I Load32(const void* p)
    {
        I v;
        std::memcpy(&v, p, 4);
        return v;
    }
    SPAN_INLINE static void Store32(void* p, I v) { std::memcpy(p, &v, 4); }
    SPAN_INLINE static I Load16(const void* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    // The lane count is ignored: the single lane is loaded or stored in full.
    SPAN_INLINE static I LoadLanes32(const void* p, int) { return Load32(p); }
    SPAN_INLINE static void StoreLanes32(void* p, I v, int) { Store32(p, v); }
    SPAN_INLINE static void Store16(void* p, I v)
    {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    }
    SPAN_INLINE static I Mul32(I a, I b) { return S(U(a) * U(b)); }
    // The 32-bit texel at bits + offsets[0].
    SPAN_INLINE static I TexelsAt(const uint8_t* bits, const int32_t* offsets) { return Load32(bits + offsets[0]); }
    // The texel at bits + offsets[0] and the one after it, then the same `below` bytes further.
    SPAN_INLINE static void TexelPairsAt(const uint8_t* bits, const int32_t* offsets, std::ptrdiff_t below, I& c00,
                                         I& c10, I& c01, I& c11)
    {
        // c10 is the next 32-bit texel to the right and c01, c11 the same pair `below` bytes on,
        // so all sixteen bytes must be readable.
        const uint8_t* p = bits + offsets[0];
        c00 = Load32(p);
        c10 = Load32(p + 4);
        c01 = Load32(p + below);
        c11 = Load32(p + below + 4);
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
SpanProcs PickSpanProcsPortable(SpanTarget target, SpanBlend blend, SpanTexels texels)
{
    // Builds the span routines for this target, blend and texel kind from the shared kernel
    // templates with the single-lane operations.
    return PickProcs<PortableOps>(target, blend, texels);
}
} // namespace raster
} // namespace d3d
