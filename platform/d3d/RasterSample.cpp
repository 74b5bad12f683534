// Texture sampling: nearest texel or bilinear, wrap, mirror and clamp addressing, in every
// texture layout the device offers.
#include "platform/d3d/RasterInternal.h"
#include "platform/ddraw/D3DTypes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d
{
namespace raster
{
namespace
{
// Maps a texel index of any sign into 0..size-1 by the address mode; size must be positive, as
// wrap and mirror take the index modulo it. Border clamps like clamp; other modes wrap.
inline int32_t Address(int32_t i, int32_t size, uint32_t mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR:
    {
        int32_t period = size * 2;
        int32_t m = i % period;
        if (m < 0)
            m += period;
        // The second half of each period runs backwards: with size 4, i = -1 gives m = 7 and texel
        // 0, and i = 5 gives texel 2.
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    default:
    {
        int32_t m = i % size;
        // The remainder keeps the sign of i, so a negative one is moved up: i = -1 gives size - 1.
        return m < 0 ? m + size : m;
    }
    }
}

// The four texels weighted by (256 - fx, fx) across, then (256 - fy, fy) down, each step
// truncated: a + (b - a) * f / 256 per channel.
#if defined(__SSE2__)
// p holds c00, c10, c01, c11 from the lowest lane up.
inline uint32_t Bilinear(__m128i p, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)),
                                          _mm_set1_epi16(static_cast<short>(fx)));
    const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fy)),
                                          _mm_set1_epi16(static_cast<short>(fy)));
    // Each product is at most 255 * 256, so it fits an unsigned 16-bit lane, and the two weighted
    // texels' sum does too.
    __m128i upper = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), wx); // c00 * gx | c10 * hx
    __m128i lower = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), wx); // c01 * gx | c11 * hx
    // Adding the copy shifted down eight bytes sums the two weighted texels in the low four words;
    // the high words are later dropped.
    upper = _mm_srli_epi16(_mm_add_epi16(upper, _mm_srli_si128(upper, 8)), 8);
    lower = _mm_srli_epi16(_mm_add_epi16(lower, _mm_srli_si128(lower, 8)), 8);
    __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(upper, lower), wy);
    v = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 8);
    // Packing to bytes puts blue, green, red and alpha in the low 32 bits, which is 0xAARRGGBB.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#endif

inline uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
#if defined(__SSE2__)
    return Bilinear(_mm_set_epi32(static_cast<int>(c11), static_cast<int>(c01), static_cast<int>(c10),
                                  static_cast<int>(c00)),
                    fx, fy);
#else
    auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
        uint32_t g = 256 - f;
        // Blue and red sit 16 bits apart, as do green and alpha after >> 8; each weighted sum
        // stays below 65536 per field, so no field carries into the next.
        uint32_t rb = ((((a & 0xFF00FFu) * g) + ((b & 0xFF00FFu) * f)) >> 8) & 0xFF00FFu;
        uint32_t ag = ((((a >> 8) & 0xFF00FFu) * g) + (((b >> 8) & 0xFF00FFu) * f)) & 0xFF00FF00u;
        return rb | ag;
    };
    return lerp(lerp(c00, c10, fx), lerp(c01, c11, fx), fy);
#endif
}

// Samples n texels at 24.8 fixed-point coordinates; the template fixes layout, filter and masked
// addressing, and masking matches wrapping only when width and height are powers of two.
template <PixelKind K, bool Linear, bool FastWrap>
void SampleLoop(const TextureInfo& tx, const int32_t* s, const int32_t* t, int n, uint32_t* out)
{
    const int32_t w = tx.width;
    const int32_t h = tx.height;
    const int32_t mw = w - 1;
    const int32_t mh = h - 1;
    const uint8_t* bits = tx.bits;
    const std::ptrdiff_t pitch = tx.pitch;
    for (int i = 0; i < n; ++i)
    {
        int32_t fs = s[i];
        int32_t ft = t[i];
        // The arithmetic shift floors negative coordinates: s = -1 gives x0 = -1 and, below, fx =
        // 255.
        int32_t x0 = fs >> 8;
        int32_t y0 = ft >> 8;
        if constexpr (!Linear)
        {
            int32_t x = FastWrap ? (x0 & mw) : Address(x0, w, tx.addressU);
            int32_t y = FastWrap ? (y0 & mh) : Address(y0, h, tx.addressV);
            out[i] = Texel<K>(bits + y * pitch, x);
        }
        else
        {
            // The low byte weights the second texel: s = 0x1C0 gives x0 = 1 and fx = 192, so texel
            // 2 gets 192/256 and texel 1 the rest.
            uint32_t fx = static_cast<uint32_t>(fs & 255);
            uint32_t fy = static_cast<uint32_t>(ft & 255);
            int32_t xa, xb, ya, yb;
            if constexpr (FastWrap)
            {
                xa = x0 & mw;
                xb = (x0 + 1) & mw;
                ya = y0 & mh;
                yb = (y0 + 1) & mh;
            }
            else
            {
                // The second column and row are addressed on their own, so at an edge they may
                // wrap to 0, mirror back or clamp onto the first.
                xa = Address(x0, w, tx.addressU);
                xb = Address(x0 + 1, w, tx.addressU);
                ya = Address(y0, h, tx.addressV);
                yb = Address(y0 + 1, h, tx.addressV);
            }
            const uint8_t* ra = bits + ya * pitch;
            const uint8_t* rb = bits + yb * pitch;
#if defined(__SSE2__)
            if constexpr (K == PixelKind::A8R8G8B8)
            {
                // The eight-byte load needs both texels side by side in the row; after wrapping or
                // clamping at the edge they are not, and each is read alone.
                if (xb == xa + 1)
                {
                    // Both texels of each row with one load.
                    __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ra + xa * 4));
                    __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rb + xa * 4));
                    out[i] = Bilinear(_mm_unpacklo_epi64(top, bottom), fx, fy);
                    continue;
                }
            }
#endif
            out[i] = Bilinear(Texel<K>(ra, xa), Texel<K>(ra, xb), Texel<K>(rb, xa), Texel<K>(rb, xb), fx, fy);
        }
    }
}

template <PixelKind K>
void SampleKind(const TextureInfo& tx, bool linear, const int32_t* s, const int32_t* t, int n, uint32_t* out)
{
    // Making the filter and tx.fastWrap template arguments keeps both choices out of the per-texel
    // loop.
    if (linear)
    {
        if (tx.fastWrap)
            SampleLoop<K, true, true>(tx, s, t, n, out);
        else
            SampleLoop<K, true, false>(tx, s, t, n, out);
    }
    else
    {
        if (tx.fastWrap)
            SampleLoop<K, false, true>(tx, s, t, n, out);
        else
            SampleLoop<K, false, false>(tx, s, t, n, out);
    }
}
} // namespace

// Converts n floats to 24.8 fixed point, floor(v * 256) clamped to +-2^30; the SSE2 loop goes four
// at a time, so v and out need room for n rounded up to a multiple of four.
void ToFixed(const float* v, int n, int32_t* out)
{
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(256.0f);
    const __m128 lo = _mm_set1_ps(-1073741824.0f);
    const __m128 hi = _mm_set1_ps(1073741824.0f);
    for (int i = 0; i < n; i += 4)
    {
        __m128 x = _mm_mul_ps(_mm_loadu_ps(v + i), scale);
        x = _mm_min_ps(_mm_max_ps(x, lo), hi); // max answers lo for NaN
        __m128i t = _mm_cvttps_epi32(x);
        // Truncation moves negative non-integers up; where x is below the result the all-ones mask
        // adds -1: x = -1.5 truncates to -1, then becomes -2.
        __m128i below = _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(t)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi32(t, below));
    }
#else
    for (int i = 0; i < n; ++i)
    {
        float x = v[i] * 256.0f;
        // Written as !(x > lo) so that NaN also lands on the lower bound, as in the SSE2 path.
        if (!(x > -1073741824.0f))
            x = -1073741824.0f;
        if (!(x < 1073741824.0f))
            x = 1073741824.0f;
        int32_t t = static_cast<int32_t>(x);
        out[i] = t - (x < static_cast<float>(t) ? 1 : 0);
    }
#endif
}

// Dispatches on the texture's layout; a layout with no case gives 0xFFFFFFFF for each of the n
// samples.
void SampleTexture(const TextureInfo& tex, bool linear, const int32_t* s, const int32_t* t, int n, uint32_t* out)
{
    switch (tex.kind)
    {
    case PixelKind::A8R8G8B8:
        SampleKind<PixelKind::A8R8G8B8>(tex, linear, s, t, n, out);
        break;
    case PixelKind::X8R8G8B8:
        SampleKind<PixelKind::X8R8G8B8>(tex, linear, s, t, n, out);
        break;
    case PixelKind::R5G6B5:
        SampleKind<PixelKind::R5G6B5>(tex, linear, s, t, n, out);
        break;
    case PixelKind::X1R5G5B5:
        SampleKind<PixelKind::X1R5G5B5>(tex, linear, s, t, n, out);
        break;
    case PixelKind::A1R5G5B5:
        SampleKind<PixelKind::A1R5G5B5>(tex, linear, s, t, n, out);
        break;
    case PixelKind::A4R4G4B4:
        SampleKind<PixelKind::A4R4G4B4>(tex, linear, s, t, n, out);
        break;
    default:
        for (int i = 0; i < n; ++i)
            out[i] = 0xFFFFFFFFu;
        break;
    }
}
} // namespace raster
} // namespace d3d
