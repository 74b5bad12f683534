// Pixel helpers shared by the rasterizer's files.
#pragma once
#include "platform/d3d/Raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace d3d
{
namespace raster
{
// round(a * b / 255) for a, b in 0..255.
inline uint32_t Mul8(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Widening replicates the top bits into the new low bits, so that full intensity stays full.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return v * 17; }

inline uint32_t From565(uint32_t p)
{
    return 0xFF000000u | (Expand5((p >> 11) & 31) << 16) | (Expand6((p >> 5) & 63) << 8) | Expand5(p & 31);
}
inline uint32_t From555(uint32_t p)
{
    return 0xFF000000u | (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
}
inline uint32_t From1555(uint32_t p)
{
    return ((p & 0x8000) ? 0xFF000000u : 0u) | (From555(p) & 0xFFFFFF);
}
inline uint32_t From4444(uint32_t p)
{
    return (Expand4((p >> 12) & 15) << 24) | (Expand4((p >> 8) & 15) << 16) | (Expand4((p >> 4) & 15) << 8) |
           Expand4(p & 15);
}

// Texel x of a texture row as 0xAARRGGBB.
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

// Narrowing keeps the top bits of each channel.
inline uint32_t To565(uint32_t c)
{
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}
inline uint32_t To555(uint32_t c)
{
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

// Texel-space coordinates (already offset by half a texel for the linear filter) as 24.8
// fixed-point numbers: floor(v * 256), kept within +-2^30; NaN gives the lower bound. Fills
// n entries rounded up to a multiple of 4 (the arrays hold kChunk).
void ToFixed(const float* v, int n, int32_t* out);

// Samples n texels at 24.8 fixed-point texel coordinates into 0xAARRGGBB colours. Every
// coordinate gives a texel inside the texture.
void SampleTexture(const TextureInfo& tex, bool linear, const int32_t* s, const int32_t* t, int n, uint32_t* out);
} // namespace raster
} // namespace d3d
