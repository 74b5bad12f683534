// Picture blends of the movie player, also used by the screen transitions: every colour
// channel of the destination moves toward the source by factor / 256:
//   destination = (destination * 256 + (source - destination) * factor) / 256, rounded down,
// for each channel of each pixel. The source is a packed block of width x height pixels; the
// destination rows are pitch pixels apart. The factor is taken in 0 to 255 (values outside are
// clamped).
#pragma once
#include <cstdint>

void BlendImages32(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                   int32_t pitch);
// 16-bit pixels, red 5 bits, green 6 bits, blue 5 bits.
void BlendImages565(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch);
// 16-bit pixels, 5 bits per channel (the top bit is kept from the destination).
void BlendImages555(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch);
