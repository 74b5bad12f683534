// Picture blends of the screen faders (and the movie player): every colour channel of the
// destination moves toward the source by factor / 256,
//   destination = (destination x 256 + (source - destination) x factor) >> shift,
// with shift 8 for the four bytes of 32-bit pixels. 16-bit pixels are first widened to 8-bit
// channels (R5 << 3, G << 2 or << 3, B5 << 3) and shifted by 11, which leaves 5 bits in every
// channel: a blended 5-6-5 pixel has its lowest green bit 0, a blended 5-5-5 pixel its top bit 0.
// Factor 0 keeps the destination, 255 nearly reaches the source (values outside 0 to 255 are
// clamped). The source is a packed block of width x height pixels; destination rows are pitch
// pixels apart; every pixel of the width is blended.
//
// Portable and SSE2 forms give the same results; SelectBlendForms chooses from the vector sets
// the processor has (GetSimdFeatures; tests limit the sets and choose again).
#pragma once
#include <cstdint>

void BlendImages32(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                   int32_t pitch);
void BlendImages565(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch);
void BlendImages555(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch);

// The forms: one row blend per layout, (source row, destination row, pixel count, factor).
using BlendRowKernel = void (*)(const void* source, void* destination, int32_t count, uint32_t factor);
struct BlendForms
{
    const char* name;
    BlendRowKernel rows32, rows565, rows555;
};
const BlendForms& GetPortableBlendForms();
const BlendForms& SelectBlendForms();
