// Texture sampling: nearest texel or bilinear, wrap, mirror and clamp addressing, in every
// texture layout the device offers.
#include "platform/d3d/D3DTypes.h"
#include "platform/d3d/RasterInternal.h"

#include <cstring>

namespace d3d
{
namespace raster
{
namespace
{
// floor(v * 256) as a 24.8 fixed-point number, kept within +-2^30 (NaN gives the lower bound),
// so that every float becomes a usable texel position.
inline int32_t ToFixed(float v)
{
    float x = v * 256.0f;
    if (!(x > -1073741824.0f))
        return -1073741824;
    if (!(x < 1073741824.0f))
        return 1073741824;
    int32_t i = static_cast<int32_t>(x);
    return i - (x < static_cast<float>(i) ? 1 : 0);
}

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
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    default:
    {
        int32_t m = i % size;
        return m < 0 ? m + size : m;
    }
    }
}

template <PixelKind K>
inline uint32_t Texel(const uint8_t* row, int32_t x)
{
    if constexpr (K == PixelKind::A8R8G8B8 || K == PixelKind::X8R8G8B8)
    {
        uint32_t p;
        std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
        return K == PixelKind::X8R8G8B8 ? (p | 0xFF000000u) : p;
    }
    else
    {
        uint16_t p;
        std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 2, 2);
        if constexpr (K == PixelKind::R5G6B5)
            return From565(p);
        else if constexpr (K == PixelKind::X1R5G5B5)
            return From555(p);
        else if constexpr (K == PixelKind::A1R5G5B5)
            return From1555(p);
        else
            return From4444(p);
    }
}

// a + (b - a) * f / 256 on each of the four channels, f in 0..255.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t g = 256 - f;
    uint32_t rb = ((((a & 0xFF00FFu) * g) + ((b & 0xFF00FFu) * f)) >> 8) & 0xFF00FFu;
    uint32_t ag = ((((a >> 8) & 0xFF00FFu) * g) + (((b >> 8) & 0xFF00FFu) * f)) & 0xFF00FF00u;
    return rb | ag;
}

template <PixelKind K, bool Linear, bool FastWrap>
void SampleLoop(const TextureInfo& tx, const float* s, const float* t, int n, uint32_t* out)
{
    const int32_t w = tx.width;
    const int32_t h = tx.height;
    const int32_t mw = w - 1;
    const int32_t mh = h - 1;
    const uint8_t* bits = tx.bits;
    const std::ptrdiff_t pitch = tx.pitch;
    for (int i = 0; i < n; ++i)
    {
        int32_t fs = ToFixed(s[i]);
        int32_t ft = ToFixed(t[i]);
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
                xa = Address(x0, w, tx.addressU);
                xb = Address(x0 + 1, w, tx.addressU);
                ya = Address(y0, h, tx.addressV);
                yb = Address(y0 + 1, h, tx.addressV);
            }
            const uint8_t* ra = bits + ya * pitch;
            const uint8_t* rb = bits + yb * pitch;
            uint32_t top = Lerp(Texel<K>(ra, xa), Texel<K>(ra, xb), fx);
            uint32_t bottom = Lerp(Texel<K>(rb, xa), Texel<K>(rb, xb), fx);
            out[i] = Lerp(top, bottom, fy);
        }
    }
}

template <PixelKind K>
void SampleKind(const TextureInfo& tx, bool linear, const float* s, const float* t, int n, uint32_t* out)
{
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

void SampleTexture(const TextureInfo& tex, bool linear, const float* s, const float* t, int n, uint32_t* out)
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
