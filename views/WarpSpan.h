// The span routines of the warp family, one template for every member.
//
// A span is one line of a triangle between two columns. Its texture coordinates are exact (one
// perspective division) at the span's start and at the end of every run of 32 pixels, and move
// linearly in fixed point in between; a last run shorter than 32 pixels gets its own division.
// The members differ in
// - the arithmetic of the divisions (views/WarpMath.h);
// - the fixed-point form of the coordinates: 8 fraction bits for the portable classes, 15 for
//   the packed ones (from the 2^21 per texel scale, shifted), where each texel address is one
//   multiply-add of the packed (u, v) pair against the pitch word;
// - how many pixels one step computes (1, 2 as the MMX members do, 4 with 128-bit registers);
// - the pixel: a copy of the texel into a 16-, 24- or 32-bit target, a bilinear blend of four
//   texels, or in the depth mode a depth value from a depth texel and the depth plane.
//
// Texel reads never leave the texture: the coordinates at the start and at every run end are
// clamped to it, and a run's step is shortened when its last pixel would pass the bound, so that a
// view at any angle, or a NaN from a broken frame, reads inside the picture.
//
// Only the routine files include this.
#pragma once
#include "platform/cpu/Simd.h"
#include "views/WarpMath.h"
#include "views/WarpState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace warp
{
enum class WarpPixel
{
    Copy16,
    Copy32,
    Copy24, // a 32-bit texel written as its low, middle and high bytes
    Filter16,
    Filter32,
    Filter24,
    Depth32,     // the depth texel's high half times the plane value
    Depth16,     // the same in 16 bits, with the offset
    DepthCopy32, // the depth texel as it is
};

constexpr bool IsDepthPixel(WarpPixel p)
{
    return p == WarpPixel::Depth32 || p == WarpPixel::Depth16 || p == WarpPixel::DepthCopy32;
}
constexpr bool IsFilterPixel(WarpPixel p)
{
    return p == WarpPixel::Filter16 || p == WarpPixel::Filter32 || p == WarpPixel::Filter24;
}
constexpr bool UsesDepthPlane(WarpPixel p) { return p == WarpPixel::Depth32 || p == WarpPixel::Depth16; }
constexpr int PixelBytes(WarpPixel p)
{
    switch (p)
    {
    case WarpPixel::Copy16:
    case WarpPixel::Filter16:
    case WarpPixel::Depth16: return 2;
    case WarpPixel::Copy24:
    case WarpPixel::Filter24: return 3;
    default: return 4;
    }
}
constexpr int TexelBytes(WarpPixel p) { return p == WarpPixel::Copy16 || p == WarpPixel::Filter16 ? 2 : 4; }

// What the pixels of one span read besides their coordinates.
struct SpanTexture
{
    const uint8_t* texels = nullptr;
    int32_t pitch = 0;
    int32_t right = 0; // texel offset of the right neighbour (0 in a one-texel-wide texture)
    int32_t below = 0; // texel offset of the neighbour below
    // Index of the picture's last texel: nothing may be read past it.
    int64_t lastIndex = 0;
    uint32_t masks[3] = {}; // filtering of 16-bit pixels: the three channel masks
    uint32_t depthOffset = 0;
    // The vector sets the steps may use (platform/cpu/Simd.h): none takes the portable steps,
    // SSE2 the packed lanes, AVX2 the wide copies.
    uint32_t simd = 0;
};

// The AVX2 forms of the packed 32- and 16-bit copies (views/WarpSpanAvx2.cpp): from the start of
// a run, eight pixels a step; answer the pixels done, a multiple of eight.
int32_t WideCopyRun32(const SpanTexture& t, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v, uint32_t dv);
int32_t WideCopyRun16(const SpanTexture& t, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v, uint32_t dv);
// A run of 32 pixels: its first coordinates and its steps.
struct WideRun
{
    uint32_t u, du, v, dv;
};
// The same for count runs of 32 pixels one after another from out, in one call.
void WideCopyRuns32(const SpanTexture& t, uint8_t* out, const WideRun* runs, int32_t count);
void WideCopyRuns16(const SpanTexture& t, uint8_t* out, const WideRun* runs, int32_t count);

template <class T>
inline T Load(const uint8_t* texels, int32_t index)
{
    T value;
    std::memcpy(&value, texels + ptrdiff_t(index) * ptrdiff_t(sizeof(T)), sizeof(T));
    return value;
}

template <class T>
inline void Store(uint8_t* out, T value)
{
    std::memcpy(out, &value, sizeof(T));
}

inline void Store24(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
}

// A bilinear blend of four 16-bit texels. The portable form (8-bit fractions) assumes the r5g6b5
// layout and keeps the upper four of red's five bits; the packed form (6-bit fractions) blends
// each channel of the target's masks in place, whatever the layout.
template <int kFraction>
inline uint16_t Blend16(const SpanTexture& t, int32_t index, int32_t u, int32_t v)
{
    const uint32_t c00 = Load<uint16_t>(t.texels, index);
    const uint32_t c10 = Load<uint16_t>(t.texels, index + t.right);
    const uint32_t c01 = Load<uint16_t>(t.texels, index + t.below);
    const uint32_t c11 = Load<uint16_t>(t.texels, index + t.right + t.below);
    if constexpr (kFraction == 8)
    {
        const uint32_t fu = uint32_t(u) & 255, fv = uint32_t(v) & 255;
        const uint32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
        auto sum = [&](auto channel) {
            return w00 * channel(c00) + w10 * channel(c10) + w01 * channel(c01) + w11 * channel(c11);
        };
        const uint32_t red = sum([](uint32_t c) { return (c >> 11) & 0x1E; });
        const uint32_t green = sum([](uint32_t c) { return (c >> 5) & 0x3F; });
        const uint32_t blue = sum([](uint32_t c) { return c & 0x1F; });
        return uint16_t(((((red >> 5) & 0xF81F) | (green >> 11)) & 0xFFE0) | (blue >> 16));
    }
    else
    {
        const uint32_t fu = (uint32_t(u) >> (kFraction - 6)) & 63, fv = (uint32_t(v) >> (kFraction - 6)) & 63;
        const uint32_t w00 = (64 - fu) * (64 - fv), w10 = fu * (64 - fv), w01 = (64 - fu) * fv, w11 = fu * fv;
        uint32_t pixel = 0;
        for (uint32_t mask : t.masks)
            pixel |= ((w00 * (c00 & mask) + w10 * (c10 & mask) + w01 * (c01 & mask) + w11 * (c11 & mask)) >> 12) & mask;
        return uint16_t(pixel);
    }
}

// A bilinear blend of four 32-bit texels, channel by channel in the three low bytes; the top byte
// is 0.
template <int kFraction>
inline uint32_t Blend32(const SpanTexture& t, int32_t index, int32_t u, int32_t v)
{
    const uint32_t c00 = Load<uint32_t>(t.texels, index);
    const uint32_t c10 = Load<uint32_t>(t.texels, index + t.right);
    const uint32_t c01 = Load<uint32_t>(t.texels, index + t.below);
    const uint32_t c11 = Load<uint32_t>(t.texels, index + t.right + t.below);
    constexpr int kWeightBits = kFraction == 8 ? 8 : 6;
    constexpr uint32_t kOne = 1u << kWeightBits;
    const uint32_t fu = (uint32_t(u) >> (kFraction - kWeightBits)) & (kOne - 1);
    const uint32_t fv = (uint32_t(v) >> (kFraction - kWeightBits)) & (kOne - 1);
    const uint32_t w00 = (kOne - fu) * (kOne - fv), w10 = fu * (kOne - fv), w01 = (kOne - fu) * fv, w11 = fu * fv;
    uint32_t pixel = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t sum = w00 * ((c00 >> shift) & 255) + w10 * ((c10 >> shift) & 255) +
                             w01 * ((c01 >> shift) & 255) + w11 * ((c11 >> shift) & 255);
        pixel |= (sum >> (2 * kWeightBits)) << shift;
    }
    return pixel;
}

// One pixel from the texel at index (coordinates u and v, plane value f).
template <WarpPixel kPixel, int kFraction>
inline void PutPixel(const SpanTexture& t, uint8_t* out, int32_t index, int32_t u, int32_t v, uint32_t f)
{
    switch (kPixel)
    {
    case WarpPixel::Copy16: Store<uint16_t>(out, Load<uint16_t>(t.texels, index)); break;
    case WarpPixel::Copy32: Store<uint32_t>(out, Load<uint32_t>(t.texels, index)); break;
    case WarpPixel::Copy24: Store24(out, Load<uint32_t>(t.texels, index)); break;
    case WarpPixel::Filter16: Store<uint16_t>(out, Blend16<kFraction>(t, index, u, v)); break;
    case WarpPixel::Filter32: Store<uint32_t>(out, Blend32<kFraction>(t, index, u, v)); break;
    case WarpPixel::Filter24: Store24(out, Blend32<kFraction>(t, index, u, v)); break;
    case WarpPixel::Depth32:
    {
        const int32_t high = int32_t(Load<uint32_t>(t.texels, index)) >> 16;
        Store<uint32_t>(out, uint32_t(high) * f);
        break;
    }
    case WarpPixel::Depth16:
    {
        const uint32_t high = Load<uint32_t>(t.texels, index) >> 16;
        Store<uint16_t>(out, uint16_t(t.depthOffset + ((f * high) >> 16)));
        break;
    }
    case WarpPixel::DepthCopy32: Store<uint32_t>(out, Load<uint32_t>(t.texels, index)); break;
    }
}

// The four 32-bit lanes of a register.
inline void SplitLanes(__m128i value, int32_t (&lanes)[4])
{
    const uint64_t low = uint64_t(_mm_cvtsi128_si64(value));
    const uint64_t high = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(value, value)));
    lanes[0] = int32_t(uint32_t(low));
    lanes[1] = int32_t(uint32_t(low >> 32));
    lanes[2] = int32_t(uint32_t(high));
    lanes[3] = int32_t(uint32_t(high >> 32));
}

// count pixels from (u, v, f) by (du, dv, df) per pixel. With kLanes > 1 and packed addressing
// (every texel coordinate and the pitch fit 16-bit words), kLanes texel addresses are made at a
// time, each by one multiply-add of the packed pair (u, v) against the pitch word.
template <WarpPixel kPixel, int kFraction, int kLanes>
inline void StepRun(const SpanTexture& t, bool packed, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v,
                    uint32_t dv, uint32_t f, uint32_t df)
{
    constexpr int kOut = PixelBytes(kPixel);
    int32_t i = 0;
    if constexpr (kLanes == 4 && kFraction == 15 && (kPixel == WarpPixel::Copy32 || kPixel == WarpPixel::Copy16))
    {
        if (packed && (t.simd & SIMD_AVX2))
        {
            i = kPixel == WarpPixel::Copy32 ? WideCopyRun32(t, out, count, u, du, v, dv)
                                            : WideCopyRun16(t, out, count, u, du, v, dv);
            u += uint32_t(i) * du;
            v += uint32_t(i) * dv;
        }
    }
    if constexpr (kLanes > 1)
    {
        if (packed && (t.simd & SIMD_SSE2) && count - i >= kLanes)
        {
            // Lanes beyond kLanes are never used.
            auto lanes = [](uint32_t c, uint32_t step) {
                return _mm_setr_epi32(int32_t(c), int32_t(c + step), int32_t(c + 2 * step), int32_t(c + 3 * step));
            };
            __m128i uu = lanes(u, du);
            __m128i vv = lanes(v, dv);
            __m128i ff = lanes(f, df);
            const __m128i stepU = _mm_set1_epi32(int32_t(du * kLanes));
            const __m128i stepV = _mm_set1_epi32(int32_t(dv * kLanes));
            const __m128i stepF = _mm_set1_epi32(int32_t(df * kLanes));
            const __m128i pitchWord = _mm_set1_epi32(int32_t(uint32_t(t.pitch) << 16 | 1u));
            const int32_t start = i;
            for (; i + kLanes <= count; i += kLanes)
            {
                const __m128i pair =
                    _mm_or_si128(_mm_srai_epi32(uu, kFraction), _mm_slli_epi32(_mm_srai_epi32(vv, kFraction), 16));
                int32_t index[4];
                SplitLanes(_mm_madd_epi16(pair, pitchWord), index);
                uint8_t* at = out + i * kOut;
                if constexpr (kLanes == 4 && kPixel == WarpPixel::Copy32)
                {
                    const __m128i texels =
                        _mm_setr_epi32(int32_t(Load<uint32_t>(t.texels, index[0])), int32_t(Load<uint32_t>(t.texels, index[1])),
                                       int32_t(Load<uint32_t>(t.texels, index[2])), int32_t(Load<uint32_t>(t.texels, index[3])));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), texels);
                }
                else if constexpr (kLanes == 4 && kPixel == WarpPixel::Copy16)
                {
                    const uint64_t texels = uint64_t(Load<uint16_t>(t.texels, index[0])) |
                                            uint64_t(Load<uint16_t>(t.texels, index[1])) << 16 |
                                            uint64_t(Load<uint16_t>(t.texels, index[2])) << 32 |
                                            uint64_t(Load<uint16_t>(t.texels, index[3])) << 48;
                    Store<uint64_t>(at, texels);
                }
                else if constexpr (IsFilterPixel(kPixel) || UsesDepthPlane(kPixel))
                {
                    int32_t cu[4], cv[4], cf[4];
                    SplitLanes(uu, cu);
                    SplitLanes(vv, cv);
                    SplitLanes(ff, cf);
#pragma GCC unroll 4
                    for (int k = 0; k < kLanes; ++k)
                        PutPixel<kPixel, kFraction>(t, at + k * kOut, index[k], cu[k], cv[k], uint32_t(cf[k]));
                }
                else
                {
#pragma GCC unroll 4
                    for (int k = 0; k < kLanes; ++k)
                        PutPixel<kPixel, kFraction>(t, at + k * kOut, index[k], 0, 0, 0);
                }
                uu = _mm_add_epi32(uu, stepU);
                vv = _mm_add_epi32(vv, stepV);
                ff = _mm_add_epi32(ff, stepF);
            }
            u += uint32_t(i - start) * du;
            v += uint32_t(i - start) * dv;
            f += uint32_t(i - start) * df;
        }
    }
    for (; i < count; ++i)
    {
        const int32_t index = (int32_t(v) >> kFraction) * t.pitch + (int32_t(u) >> kFraction);
        PutPixel<kPixel, kFraction>(t, out + i * kOut, index, int32_t(u), int32_t(v), f);
        u += du;
        v += dv;
        f += df;
    }
}

// The texel coordinates (and plane value) where w, s and t are exact.
struct RunEnd
{
    int32_t u, v;
    uint32_t f;
};

// What turns w, s and t into a run end: the coordinates' shifts and limits, and the depth plane.
template <class Real>
struct RunEndForm
{
    int32_t shiftU = 0, shiftV = 0; // of the 15-bit form
    int32_t limitU = 0, limitV = 0;
    Real planeU = 0, planeV = 0, plane0 = 0;
};

// One run end: z = 1 / w, the coordinates z s and z t truncated (and shifted down in the 15-bit
// form), clamped to the limits; with the depth plane, f = 1 / (planeV vf + planeU uf + plane0).
template <class Math, WarpCoordinates kForm, bool kPlane>
inline RunEnd RunEndAt(typename Math::Real w, typename Math::Real s, typename Math::Real t,
                       const RunEndForm<typename Math::Real>& form)
{
    using R = typename Math::Real;
    const R z = Math::Reciprocal(w);
    const R uf = z * s, vf = z * t;
    RunEnd p;
    int32_t u = TruncToInt(uf), v = TruncToInt(vf);
    if constexpr (kForm == WarpCoordinates::Fixed15)
    {
        u >>= form.shiftU;
        v >>= form.shiftV;
    }
    p.u = Clamp(u, form.limitU);
    p.v = Clamp(v, form.limitV);
    p.f = 0;
    if constexpr (kPlane)
        p.f = uint32_t(TruncToInt(Math::Reciprocal(form.planeV * vf + form.planeU * uf + form.plane0)));
    return p;
}

// The lanes of the run ends' arithmetic: four floats, or two doubles for the x87 arithmetic, each
// operation the one RunEndAt makes, so that every lane gives RunEndAt's result.
template <class Math>
struct RunEndLanes;

// Truncation towards zero of four lanes, saturating as TruncToInt does (the conversion gives the
// smallest int32 for NaN and for values out of range; values at or above 2^31 take the largest).
inline __m128i SaturateHigh(__m128i converted, __m128i high)
{
    return _mm_or_si128(_mm_andnot_si128(high, converted), _mm_and_si128(high, _mm_set1_epi32(0x7FFFFFFF)));
}

struct FloatLanes
{
    static constexpr int kCount = 4;
    using V = __m128;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static V Set(float x) { return _mm_set1_ps(x); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Inverse(V x) { return _mm_div_ps(_mm_set1_ps(1.0f), x); }
    static __m128i Trunc(V x)
    {
        return SaturateHigh(_mm_cvttps_epi32(x), _mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(2147483648.0f))));
    }
};

template <>
struct RunEndLanes<PortableMath> : FloatLanes
{
    static V Reciprocal(V x) { return Inverse(x); }
};

template <>
struct RunEndLanes<K6Math> : FloatLanes
{
    // The estimate: the quotient's bits rounded to 14 significant bits, infinities and NaN kept.
    static V Reciprocal(V x)
    {
        const __m128i bits = _mm_castps_si128(Inverse(x));
        const __m128i exponent = _mm_set1_epi32(0x7F800000);
        const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent);
        const __m128i rounded = _mm_and_si128(_mm_add_epi32(bits, _mm_set1_epi32(0x200)), _mm_set1_epi32(~0x3FF));
        return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(special, bits), _mm_andnot_si128(special, rounded)));
    }
};

template <>
struct RunEndLanes<X87Math>
{
    static constexpr int kCount = 2;
    using V = __m128d;
    static V Load(const double* p) { return _mm_loadu_pd(p); }
    static V Set(double x) { return _mm_set1_pd(x); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Reciprocal(V x) { return _mm_div_pd(_mm_set1_pd(1.0), x); }
    // Two results in the low lanes.
    static __m128i Trunc(V x)
    {
        const __m128i high = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(x, _mm_set1_pd(2147483648.0))), 0x08);
        return SaturateHigh(_mm_cvttpd_epi32(x), high);
    }
};

// Lanes of c clamped to [0, limit].
inline __m128i ClampLanes(__m128i c, __m128i limit)
{
    c = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), c), c);
    const __m128i above = _mm_cmpgt_epi32(c, limit);
    return _mm_or_si128(_mm_andnot_si128(above, c), _mm_and_si128(above, limit));
}

// The run ends of count runs from the exact w, s and t at each: RunEndAt of each, a lane of
// vector arithmetic each (SSE2).
template <class Math, WarpCoordinates kForm, bool kPlane>
void RunEndsAt(const typename Math::Real* w, const typename Math::Real* s, const typename Math::Real* t, int32_t count,
               const RunEndForm<typename Math::Real>& form, RunEnd* out)
{
    using L = RunEndLanes<Math>;
    using V = typename L::V;
    constexpr int kLanes = L::kCount;
    const __m128i shiftU = _mm_cvtsi32_si128(form.shiftU), shiftV = _mm_cvtsi32_si128(form.shiftV);
    const __m128i limitU = _mm_set1_epi32(form.limitU), limitV = _mm_set1_epi32(form.limitV);
    int32_t k = 0;
    for (; k + kLanes <= count; k += kLanes)
    {
        const V z = L::Reciprocal(L::Load(w + k));
        const V uf = L::Mul(z, L::Load(s + k)), vf = L::Mul(z, L::Load(t + k));
        __m128i u = L::Trunc(uf), v = L::Trunc(vf);
        if constexpr (kForm == WarpCoordinates::Fixed15)
        {
            u = _mm_sra_epi32(u, shiftU);
            v = _mm_sra_epi32(v, shiftV);
        }
        int32_t us[4], vs[4], fs[4] = {};
        SplitLanes(ClampLanes(u, limitU), us);
        SplitLanes(ClampLanes(v, limitV), vs);
        if constexpr (kPlane)
        {
            const V plane = L::Add(L::Add(L::Mul(L::Set(form.planeV), vf), L::Mul(L::Set(form.planeU), uf)),
                                   L::Set(form.plane0));
            SplitLanes(L::Trunc(L::Reciprocal(plane)), fs);
        }
        for (int lane = 0; lane < kLanes; ++lane)
            out[k + lane] = RunEnd{us[lane], vs[lane], uint32_t(fs[lane])};
    }
    for (; k < count; ++k)
        out[k] = RunEndAt<Math, kForm, kPlane>(w[k], s[k], t[k], form);
}

// The span routine: the state's current span, from the current left edge and the gradients.
template <class Math, WarpCoordinates kForm, WarpPixel kPixel, int kLanes>
void DrawSpan()
{
    using R = typename Math::Real;
    constexpr int kFraction = kForm == WarpCoordinates::Fixed8 ? 8 : 15;
    constexpr bool kDepth = IsDepthPixel(kPixel);
    constexpr bool kFilter = IsFilterPixel(kPixel);
    constexpr bool kPlane = UsesDepthPlane(kPixel);
    constexpr int kOut = PixelBytes(kPixel);

    const WarpRasterizerState& state = GetWarpRasterizerState();
    const WarpEdge* left = state.spanLeft;
    const int32_t first = state.spanFirst;
    const int32_t count = state.spanEnd - first;
    uint8_t* base = kDepth ? state.depthPixels : state.targetPixels;
    const int32_t bytesPerLine = kDepth ? state.depthBytesPerLine : state.targetBytesPerLine;
    SpanTexture texture;
    texture.texels = kDepth ? state.depthTexels : state.texels;
    const int32_t width = state.textureWidth, height = state.textureHeight;
    if (!left || count <= 0 || !base || !texture.texels || width <= 0 || height <= 0)
        return;
    texture.pitch = state.texturePitch;
    texture.right = width > 1 ? 1 : 0;
    texture.below = height > 1 ? texture.pitch : 0;
    texture.lastIndex = int64_t(height - 1) * texture.pitch + (width - 1);
    if constexpr (kPixel == WarpPixel::Filter16)
    {
        texture.masks[0] = state.channelWords[0] & 0xFFFF;
        texture.masks[1] = state.channelWords[1] & 0xFFFF;
        texture.masks[2] = 0xFFFF & ~(texture.masks[0] | texture.masks[1]);
    }
    texture.depthOffset = state.depthOffset16;
    texture.simd = state.simdFeatures;
    // Packed addressing needs every texel coordinate and the pitch in a 16-bit word.
    const bool packed = width <= 32768 && height <= 32768 && texture.pitch >= -32768 && texture.pitch <= 32767;

    // The largest coordinates inside the texture (filters also read the next texel right and below).
    auto limitOf = [](int32_t size) {
        const int64_t texels = kFilter ? std::max<int64_t>(size - 1, 1) : size;
        const int64_t limit = (texels << kFraction) - 1;
        return int32_t(std::min<int64_t>(std::max<int64_t>(limit, 0), std::numeric_limits<int32_t>::max()));
    };
    const int32_t limitU = limitOf(width), limitV = limitOf(height);
    const int32_t shiftU = std::clamp(state.coordinateShift[0], 0, 31);
    const int32_t shiftV = std::clamp(state.coordinateShift[1], 0, 31);

    // The depth plane takes coordinates in 1/256 texel.
    R planeU = 0, planeV = 0, plane0 = 0;
    if constexpr (kPlane)
    {
        const WarpDepthPlane& plane = kPixel == WarpPixel::Depth16 ? state.depthPlane16 : state.depthPlane32;
        planeU = R(plane.ku);
        planeV = R(plane.kv);
        plane0 = R(plane.k0);
        if constexpr (kForm == WarpCoordinates::Fixed15)
        {
            planeU = planeU * R(std::ldexp(1.0, -(shiftU + 7)));
            planeV = planeV * R(std::ldexp(1.0, -(shiftV + 7)));
        }
    }

    RunEndForm<R> form;
    form.shiftU = shiftU;
    form.shiftV = shiftV;
    form.limitU = limitU;
    form.limitV = limitV;
    form.planeU = planeU;
    form.planeV = planeV;
    form.plane0 = plane0;
    auto at = [&](R w, R s, R t) { return RunEndAt<Math, kForm, kPlane>(w, s, t, form); };

    uint8_t* out = base + ptrdiff_t(state.spanLine) * bytesPerLine + ptrdiff_t(first) * kOut;
    const R prestep = R(int64_t(first) + 1) - R(left->x);
    R w = R(left->w) + prestep * R(state.dwdx);
    R s = R(left->s) + prestep * R(state.dsdx);
    R t = R(left->t) + prestep * R(state.dtdx);
    RunEnd p = at(w, s, t);

    // The coordinates of the run ends, a batch of runs at a time, then the pixels of those runs:
    // the divisions do not wait for the pixels. With SSE2 the run ends of a batch are computed
    // side by side in vector lanes.
    constexpr int32_t kBatch = 32;
    RunEnd ends[kBatch];
    const bool vectorEnds = (texture.simd & SIMD_SSE2) != 0;
    for (int32_t runs = count >> 5; runs > 0;)
    {
        const int32_t batch = std::min(runs, kBatch);
        if (vectorEnds)
        {
            R ws[kBatch], ss[kBatch], ts[kBatch];
            for (int32_t k = 0; k < batch; ++k)
            {
                w = w + R(state.dwdx32);
                s = s + R(state.dsdx32);
                t = t + R(state.dtdx32);
                ws[k] = w;
                ss[k] = s;
                ts[k] = t;
            }
            RunEndsAt<Math, kForm, kPlane>(ws, ss, ts, batch, form, ends);
        }
        else
            for (int32_t k = 0; k < batch; ++k)
            {
                w = w + R(state.dwdx32);
                s = s + R(state.dsdx32);
                t = t + R(state.dtdx32);
                ends[k] = at(w, s, t);
            }
        if constexpr (kLanes == 4 && kFraction == 15 && (kPixel == WarpPixel::Copy32 || kPixel == WarpPixel::Copy16))
        {
            if (packed && (texture.simd & SIMD_AVX2))
            {
                // The batch's runs in one call of the wide copies.
                WideRun steps[kBatch];
                for (int32_t k = 0; k < batch; ++k)
                {
                    const RunEnd& e = ends[k];
                    steps[k] = {uint32_t(p.u), uint32_t(BoundStep(p.u, (e.u - p.u) >> 5, 32, limitU)), uint32_t(p.v),
                                uint32_t(BoundStep(p.v, (e.v - p.v) >> 5, 32, limitV))};
                    p = e;
                }
                if constexpr (kPixel == WarpPixel::Copy32)
                    WideCopyRuns32(texture, out, steps, batch);
                else
                    WideCopyRuns16(texture, out, steps, batch);
                out += batch * 32 * kOut;
                runs -= batch;
                continue;
            }
        }
        for (int32_t k = 0; k < batch; ++k)
        {
            const RunEnd& e = ends[k];
            const int32_t du = BoundStep(p.u, (e.u - p.u) >> 5, 32, limitU);
            const int32_t dv = BoundStep(p.v, (e.v - p.v) >> 5, 32, limitV);
            const uint32_t df = uint32_t(int32_t((int64_t(int32_t(e.f)) - int32_t(p.f)) >> 5));
            StepRun<kPixel, kFraction, kLanes>(texture, packed, out, 32, uint32_t(p.u), uint32_t(du), uint32_t(p.v),
                                               uint32_t(dv), p.f, df);
            out += 32 * kOut;
            p = e;
        }
        runs -= batch;
    }
    const int32_t rest = count & 31;
    if (rest > 0)
    {
        const R r = R(rest);
        const RunEnd e = at(w + r * R(state.dwdx), s + r * R(state.dsdx), t + r * R(state.dtdx));
        const R inverse = Math::Reciprocal(r);
        const int32_t du = BoundStep(p.u, TruncToInt(inverse * R(e.u - p.u)), rest, limitU);
        const int32_t dv = BoundStep(p.v, TruncToInt(inverse * R(e.v - p.v)), rest, limitV);
        const uint32_t df = uint32_t(TruncToInt(inverse * R(int64_t(int32_t(e.f)) - int32_t(p.f))));
        StepRun<kPixel, kFraction, kLanes>(texture, packed, out, rest, uint32_t(p.u), uint32_t(du), uint32_t(p.v),
                                           uint32_t(dv), p.f, df);
    }
}
} // namespace warp
