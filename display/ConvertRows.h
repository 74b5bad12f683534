// Row kernels for ConvertPixels' most used RGB conversions, in forms for the processor's vector
// sets (see platform/cpu/Simd.h). Each kernel gives exactly what the generic converter gives for
// its pair of formats: narrower channels keep their top bits, wider ones get zero low bits, the
// constant orBits (the destination's opaque alpha) is OR-ed in, and when keyed a source pixel
// equal to the key becomes 0. Without a vector set the generic converter does the work.
#pragma once
#include <cstdint>

enum class RowConversion : uint8_t
{
    Rgb24To32,  // R8G8B8 to a 32-bit 8:8:8 layout
    Rgb24To565, // R8G8B8 to R5G6B5
    Rgb565To32, // R5G6B5 to a 32-bit 8:8:8 layout
    Rgb32To565, // a 32-bit 8:8:8 layout to R5G6B5
};

// Converts count pixels of one row; the two rows do not overlap.
using RowKernel = void (*)(uint8_t* dest, const uint8_t* src, uint32_t count, uint32_t orBits, uint32_t key);

// The best kernel the sets allow, or null when the portable converter is to be used.
RowKernel PickRowKernel(RowConversion conversion, bool keyed, uint32_t simdFeatures);

// The kernels of each form (ConvertRowsKernel.h), null for a conversion the form does not have:
// SSE2 the 16- and 32-bit sources, SSSE3 the 24-bit ones, AVX2 all. Only called once the
// processor is known to have the form's set.
RowKernel Sse2RowKernel(RowConversion conversion, bool keyed);
RowKernel Ssse3RowKernel(RowConversion conversion, bool keyed);
RowKernel Avx2RowKernel(RowConversion conversion, bool keyed);

// The arithmetic of each conversion for one pixel (the kernels' row ends use it).
namespace rowpixel
{
inline uint32_t To565(uint32_t p)
{
    return ((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu);
}
inline uint32_t From565(uint32_t p)
{
    return ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
}
} // namespace rowpixel
