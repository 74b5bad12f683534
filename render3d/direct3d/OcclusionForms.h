// The forms of the occlusion buffer's operations, one per processor class, that the buffer's
// members choose between at every call. Each packed form gives the plain form's result for all
// depths below 0x8000.
#pragma once
#include "render3d/direct3d/OcclusionBuffer.h"

#include <cstdint>

namespace occlusion
{
// Feature bits of the kept processor feature word that choose the forms.
enum : uint32_t
{
    FEATURE_CMOV = 0x8000,
    FEATURE_MMXEXT = 0x400000,
    FEATURE_MMX = 0x800000,
    FEATURE_SSE = 0x2000000,
    FEATURE_3DNOW = 0x80000000,
};

// Level 0 to zeros: 16-byte and 8-byte non-temporal stores (level 0 is 64-byte aligned and a
// whole number of 512 bytes long).
void ClearStream16(COcclusionBuffer& buffer);
void ClearStream8(COcclusionBuffer& buffer);

// The 4 x 4 reduction of a "z32" source into a "z16" level of width x width entries (width a
// multiple of 4, the source 4 * width square), each source value's top 16 bits saturated to
// 0x7FFF. The first takes the packed signed minimum, streams its stores and prefetches; the
// second selects by comparison.
void DownsampleZ32PackedMin(CSurface& level, const CSurface& source);
void DownsampleZ32CompareSelect(CSurface& level, const CSurface& source);

// Levels 1..L from level 0 with signed 16-bit comparisons: packed maximum and minimum, or
// comparison and selection.
void BuildPyramidPackedMinMax(COcclusionBuffer& buffer);
void BuildPyramidCompareSelect(COcclusionBuffer& buffer);

// The test with the arithmetic of each class (see COcclusionBuffer::Test).
uint8_t TestPlain(const COcclusionBuffer& buffer, float left, float top, float right, float bottom, float depth);
uint8_t TestCmov(const COcclusionBuffer& buffer, float left, float top, float right, float bottom, float depth);
uint8_t Test3DNow(const COcclusionBuffer& buffer, float left, float top, float right, float bottom, float depth);
uint8_t TestSse(const COcclusionBuffer& buffer, float left, float top, float right, float bottom, float depth);
} // namespace occlusion
