#include "display/Blend.h"

#include <cstddef>

namespace
{
inline uint32_t Mix(uint32_t s, uint32_t d, int32_t factor)
{
    // d * 256 + (s - d) * f is never negative for f in 0..255, so the division rounds down.
    return static_cast<uint32_t>((static_cast<int32_t>(d) * 256 + (static_cast<int32_t>(s) - static_cast<int32_t>(d)) * factor) / 256);
}

int32_t ClampFactor(int32_t factor) { return factor < 0 ? 0 : factor > 255 ? 255 : factor; }

// One channel given by its shift and mask (the mask below the shift).
inline uint32_t MixChannel(uint32_t s, uint32_t d, uint32_t shift, uint32_t mask, int32_t factor)
{
    return (Mix((s >> shift) & mask, (d >> shift) & mask, factor) & mask) << shift;
}

template <typename Pixel, typename Op>
void BlendRows(const void* source, void* destination, int32_t width, int32_t height, int32_t pitch, Op op)
{
    if (!source || !destination || width <= 0 || height <= 0)
        return;
    const Pixel* s = static_cast<const Pixel*>(source);
    Pixel* row = static_cast<Pixel*>(destination);
    for (int32_t y = 0; y < height; ++y, row += static_cast<ptrdiff_t>(pitch))
        for (int32_t x = 0; x < width; ++x, ++s)
            row[x] = op(*s, row[x]);
}
} // namespace

void BlendImages32(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                   int32_t pitch)
{
    int32_t f = ClampFactor(factor);
    BlendRows<uint32_t>(source, destination, width, height, pitch, [f](uint32_t s, uint32_t d) {
        return MixChannel(s, d, 0, 0xFF, f) | MixChannel(s, d, 8, 0xFF, f) | MixChannel(s, d, 16, 0xFF, f) |
               MixChannel(s, d, 24, 0xFF, f);
    });
}

void BlendImages565(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch)
{
    int32_t f = ClampFactor(factor);
    BlendRows<uint16_t>(source, destination, width, height, pitch, [f](uint16_t s, uint16_t d) {
        return static_cast<uint16_t>(MixChannel(s, d, 0, 0x1F, f) | MixChannel(s, d, 5, 0x3F, f) |
                                     MixChannel(s, d, 11, 0x1F, f));
    });
}

void BlendImages555(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch)
{
    int32_t f = ClampFactor(factor);
    BlendRows<uint16_t>(source, destination, width, height, pitch, [f](uint16_t s, uint16_t d) {
        return static_cast<uint16_t>(MixChannel(s, d, 0, 0x1F, f) | MixChannel(s, d, 5, 0x1F, f) |
                                     MixChannel(s, d, 10, 0x1F, f) | (d & 0x8000u));
    });
}
