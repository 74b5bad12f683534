// The blend kernels of the MMX spans for 15- and 16-bit targets: Add, SrcSubDest, DestSubSrc, Var,
// AddVar, SrcSubDestVar, DestSubSrcVar and Modulate. Each kernel takes a pixel pair spread over four
// 16-bit words (p, p, q, q), so that after the channel mask the low word of each half holds red and
// blue and the high word green, and yields both result pixels in the low words (w0 and w2); the
// channels are clamped by unsigned saturation and guard bits instead of compares.
//
// Each kernel is written once over a lane type: ScalarLanes is the model of the lanes on one 64-bit
// value (one pair, as the MMX registers held it), Sse2Lanes runs two pairs in one 128-bit register.
// The tests hold the two forms to the same bytes.
//
// Every kernel computes each channel by the per-channel rules of the spans (red and blue at their
// own width, green at its own), on 5-6-5 and 5-5-5 alike. The packed forms of the first MMX spans
// let two lane effects through, which these kernels do not reproduce: on 5-5-5 targets the
// multiplying kernels used the 5-6-5 lane layout (red computed from its upper four bits), and in
// AddVar and DestSubSrcVar bits of a neighbouring lane reached green (the destination's blue under
// the scaled green, a bit of the red product in green's second bit). Here the destination is masked
// before its guard bits are set, the red-blue part of a scaled source keeps only its own words, the
// lanes are shifted by the target's own red position, and Var mixes with two non-negative products
// (s f + d (32 - f)) so that no word leaves its 16 bits on either layout.
#pragma once
#include "render3d/software/RasterState.h"

#include <emmintrin.h>

#include <cstdint>

namespace raster::pentium
{
// What the kernels read of the record, widened to 64-bit pair constants once per span.
struct KernelMasks
{
    uint64_t a = 0;     // ChannelSplitMask: red and blue in the low word, green in the high word
    uint64_t b = 0;     // PixelPackMask: guard bits around the channels
    uint64_t aLow = 0;  // the low words of a
    uint64_t rb = 0;    // BlendFactorsRB: (f_B, f_R) per half
    uint64_t g = 0;     // BlendFactorsG: (0, f_G) per half
    uint64_t rbInv = 0; // (32 - f_B, 32 - f_R)
    uint64_t gInv = 0;  // (0, 32 - f_G)
    int redShift = 5;   // moves red to the bottom of the high word: 5 on 5-6-5, 6 on 5-5-5
};

inline uint64_t Both(uint32_t half) { return uint64_t(half) | (uint64_t(half) << 32); }

inline KernelMasks MakeKernelMasks(const RasterState& s)
{
    KernelMasks m;
    m.a = Both(s.ChannelSplitMask[0]);
    m.b = Both(s.PixelPackMask[0]);
    m.aLow = Both(s.ChannelSplitMask[0] & 0xFFFF);
    m.rb = Both(s.BlendFactorsRB[0]);
    m.g = Both(s.BlendFactorsG[0]);
    const uint32_t fR = s.BlendFactorsRB[0] >> 16, fB = s.BlendFactorsRB[0] & 0xFFFF, fG = s.BlendFactorsG[0] >> 16;
    m.rbInv = Both((((32 - fR) & 0xFFFF) << 16) | ((32 - fB) & 0xFFFF));
    m.gInv = Both(((32 - fG) & 0xFFFF) << 16);
    m.redShift = (s.ChannelSplitMask[0] & 0x8000) ? 5 : 6;
    return m;
}

// One pair in one 64-bit value, word and byte lanes taken apart.
struct ScalarLanes
{
    using V = uint64_t;

    static V Const(uint64_t c) { return c; }

    template <class F>
    static V Words(V x, V y, F f)
    {
        V r = 0;
        for (int i = 0; i < 64; i += 16)
            r |= uint64_t(f(uint32_t((x >> i) & 0xFFFF), uint32_t((y >> i) & 0xFFFF)) & 0xFFFF) << i;
        return r;
    }
    template <class F>
    static V Bytes(V x, V y, F f)
    {
        V r = 0;
        for (int i = 0; i < 64; i += 8)
            r |= uint64_t(f(uint32_t((x >> i) & 0xFF), uint32_t((y >> i) & 0xFF)) & 0xFF) << i;
        return r;
    }
    template <class F>
    static V Halves(V x, F f)
    {
        return uint64_t(f(uint32_t(x))) | (uint64_t(f(uint32_t(x >> 32))) << 32);
    }

    static V And(V x, V y) { return x & y; }
    static V Or(V x, V y) { return x | y; }
    static V AddW(V x, V y)
    {
        return Words(x, y, [](uint32_t a, uint32_t b) { return a + b; });
    }
    static V AddUs16(V x, V y)
    {
        return Words(x, y, [](uint32_t a, uint32_t b) { return a + b > 0xFFFF ? 0xFFFFu : a + b; });
    }
    static V SubUs16(V x, V y)
    {
        return Words(x, y, [](uint32_t a, uint32_t b) { return a > b ? a - b : 0u; });
    }
    static V AddUs8(V x, V y)
    {
        return Bytes(x, y, [](uint32_t a, uint32_t b) { return a + b > 0xFF ? 0xFFu : a + b; });
    }
    static V SubUs8(V x, V y)
    {
        return Bytes(x, y, [](uint32_t a, uint32_t b) { return a > b ? a - b : 0u; });
    }
    static V MulLo16(V x, V y)
    {
        return Words(x, y, [](uint32_t a, uint32_t b) { return a * b; });
    }
    static V ShrL16(V x, int n)
    {
        return Words(x, 0, [n](uint32_t a, uint32_t) { return a >> n; });
    }
    static V Shl32(V x, int n)
    {
        return Halves(x, [n](uint32_t a) { return a << n; });
    }
    static V Shr32(V x, int n)
    {
        return Halves(x, [n](uint32_t a) { return a >> n; });
    }
};

// Two pairs in one 128-bit register: the MMX steps word for word, with the SSE2 instructions of the
// same names.
struct Sse2Lanes
{
    using V = __m128i;

    static V Const(uint64_t c) { return _mm_set1_epi64x(int64_t(c)); }
    static V And(V x, V y) { return _mm_and_si128(x, y); }
    static V Or(V x, V y) { return _mm_or_si128(x, y); }
    static V AddW(V x, V y) { return _mm_add_epi16(x, y); }
    static V AddUs16(V x, V y) { return _mm_adds_epu16(x, y); }
    static V SubUs16(V x, V y) { return _mm_subs_epu16(x, y); }
    static V AddUs8(V x, V y) { return _mm_adds_epu8(x, y); }
    static V SubUs8(V x, V y) { return _mm_subs_epu8(x, y); }
    static V MulLo16(V x, V y) { return _mm_mullo_epi16(x, y); }
    static V ShrL16(V x, int n) { return _mm_srl_epi16(x, _mm_cvtsi32_si128(n)); }
    static V Shl32(V x, int n) { return _mm_sll_epi32(x, _mm_cvtsi32_si128(n)); }
    static V Shr32(V x, int n) { return _mm_srl_epi32(x, _mm_cvtsi32_si128(n)); }
};

// The pair constants in the lane type's form.
template <class L>
struct LaneMasks
{
    typename L::V a, b, aLow, rb, g, rbInv, gInv, low5;
    int redShift;

    explicit LaneMasks(const KernelMasks& m)
        : a(L::Const(m.a)), b(L::Const(m.b)), aLow(L::Const(m.aLow)), rb(L::Const(m.rb)), g(L::Const(m.g)),
          rbInv(L::Const(m.rbInv)), gInv(L::Const(m.gInv)), low5(L::Const(0x001F001F001F001Full)),
          redShift(m.redShift)
    {
    }
};

// The result pixels sit in the low word of each half: green's high word comes down beside red and
// blue.
template <class L>
typename L::V Merge(typename L::V g, typename L::V rb)
{
    return L::Or(L::Shr32(g, 16), rb);
}

// Add: min(d + s, max) per channel.
template <class L>
typename L::V KernelAdd(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const auto d = L::And(dest, m.a);
    const auto s = L::Or(src, m.b);
    return Merge<L>(L::And(L::AddUs16(d, s), m.a), L::And(L::AddUs8(d, s), m.a));
}

// SrcSubDest: max(s - d, 0) per channel.
template <class L>
typename L::V KernelSrcSubDest(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const auto d = L::And(dest, m.a);
    const auto s = L::And(src, m.a);
    return Merge<L>(L::And(L::SubUs16(s, d), m.a), L::And(L::SubUs8(s, d), m.a));
}

// DestSubSrc: max(d - s, 0) per channel.
template <class L>
typename L::V KernelDestSubSrc(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    return KernelSrcSubDest<L>(m, src, dest);
}

// Var: floor((f s + (32 - f) d) / 32) per channel. Green is weighed in the high word in place; red
// and blue are moved by the red shift so that red lies at the bottom of the high word and blue
// above five spare bits of the low word, one word product each.
template <class L>
typename L::V KernelVar(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const auto d = L::And(dest, m.a);
    const auto s = L::And(src, m.a);
    auto g = L::AddW(L::MulLo16(s, m.g), L::MulLo16(d, m.gInv));
    g = L::And(L::ShrL16(g, 5), m.a);
    auto rb = L::AddW(L::MulLo16(L::Shl32(s, m.redShift), m.rb), L::MulLo16(L::Shl32(d, m.redShift), m.rbInv));
    rb = L::And(L::Shr32(rb, m.redShift + 5), m.aLow);
    return Merge<L>(g, rb);
}

// The scaled source of the Var add and subtract kernels: green min(floor(s f / 16), max) before
// its clamp (with four fraction bits below the field), red and blue min(2 floor(s f / 32), max)
// before theirs (the doubling saturates red on 5-6-5 and carries into bit 15 on 5-5-5).
template <class L>
struct ScaledSource
{
    typename L::V g, rb;

    ScaledSource(const LaneMasks<L>& m, typename L::V src)
    {
        const auto s = L::And(src, m.a);
        g = L::ShrL16(L::MulLo16(s, m.g), 4);
        rb = L::And(L::Shr32(L::MulLo16(L::Shl32(s, m.redShift), m.rb), m.redShift + 5), m.aLow);
        rb = L::AddUs8(rb, rb);
    }
};

// AddVar: min(d + s', max) per channel.
template <class L>
typename L::V KernelAddVar(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const ScaledSource<L> s(m, src);
    const auto d = L::Or(L::And(dest, m.a), m.b);
    return Merge<L>(L::And(L::AddUs16(s.g, d), m.a), L::And(L::AddUs8(s.rb, d), m.a));
}

// SrcSubDestVar: max(s' - d, 0) per channel, s' clamped to the channel maximum first.
template <class L>
typename L::V KernelSrcSubDestVar(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const ScaledSource<L> s(m, src);
    const auto d = L::And(dest, m.a);
    const auto g = L::SubUs16(L::And(L::AddUs16(s.g, m.b), m.a), d);
    const auto rb = L::SubUs8(L::And(L::AddUs8(s.rb, m.b), m.a), d);
    return Merge<L>(g, rb);
}

// DestSubSrcVar: max(d - s', 0) per channel, s' clamped to the channel maximum first.
template <class L>
typename L::V KernelDestSubSrcVar(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    const ScaledSource<L> s(m, src);
    const auto d = L::And(dest, m.a);
    const auto x = L::And(L::Or(L::AddUs16(s.g, m.b), L::AddUs8(s.rb, m.b)), m.a);
    return Merge<L>(L::SubUs16(d, x), L::SubUs8(d, x));
}

// Modulate: floor(c k / 32) per channel, k = bits 10 to 14 of the pixel's intensity word (0..31,
// also for a negative word). `words` is the spread intensity pair.
template <class L>
typename L::V KernelModulate(const LaneMasks<L>& m, typename L::V src, typename L::V words)
{
    const auto k = L::And(L::ShrL16(words, 10), m.low5);
    const auto s = L::And(src, m.a);
    const auto g = L::And(L::ShrL16(L::MulLo16(s, k), 5), m.a);
    const auto rb = L::And(L::Shr32(L::MulLo16(L::Shl32(s, m.redShift), k), m.redShift + 5), m.aLow);
    return Merge<L>(g, rb);
}

// The blends of the spans, as one selector.
enum class Blend
{
    None,
    Add,
    SrcSubDest,
    DestSubSrc,
    Var,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar
};

template <Blend kind, class L>
typename L::V Kernel(const LaneMasks<L>& m, typename L::V dest, typename L::V src)
{
    if constexpr (kind == Blend::Add)
        return KernelAdd<L>(m, dest, src);
    else if constexpr (kind == Blend::SrcSubDest)
        return KernelSrcSubDest<L>(m, dest, src);
    else if constexpr (kind == Blend::DestSubSrc)
        return KernelDestSubSrc<L>(m, dest, src);
    else if constexpr (kind == Blend::Var)
        return KernelVar<L>(m, dest, src);
    else if constexpr (kind == Blend::AddVar)
        return KernelAddVar<L>(m, dest, src);
    else if constexpr (kind == Blend::SrcSubDestVar)
        return KernelSrcSubDestVar<L>(m, dest, src);
    else if constexpr (kind == Blend::DestSubSrcVar)
        return KernelDestSubSrcVar<L>(m, dest, src);
    else
        return src;
}

// Spreading pixels and taking results back: four 16-bit values (two pairs) to and from their
// spread forms.
inline __m128i Spread4(const uint16_t in[4])
{
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    return _mm_unpacklo_epi16(x, x);
}

inline void Gather4(__m128i spread, uint16_t out[4])
{
    // Keep w0, w2, w4, w6: sign-extend each low word so that the signed pack keeps it as it is.
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(spread, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(low, low));
}

// A kernel's result as the spread source of a further kernel: each result word doubled.
inline __m128i Respread(__m128i result) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(result, 0xA0), 0xA0); }

inline uint64_t SpreadPair(uint16_t p, uint16_t q) { return uint64_t(p) * 0x10001u | (uint64_t(q) * 0x10001u) << 32; }

inline void GatherPair(uint64_t spread, uint16_t out[2])
{
    out[0] = uint16_t(spread);
    out[1] = uint16_t(spread >> 32);
}
} // namespace raster::pentium
