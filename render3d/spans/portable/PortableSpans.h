// The span routines of the portable family, found by the caps of their record and the size of
// their target's pixels. Every span follows the interface of PortableRoutines.h: no arguments,
// pixels SpanLeft .. SpanRight - 1 of the line at TargetRow (and of the z line at ZRow) only.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
struct SpanBinding
{
    uint32_t caps;
    int pixelBytes;
    RasterRoutine span;
};

// The span of a portable record: by its caps, and for the textured records by its key's target
// (15/16-bit, 24-bit or 32-bit). Null for a record the family has no span for ("wireframe").
RasterRoutine PortableSpanFor(uint32_t caps, uint32_t key);

// The textured spans (TextureSpans.cpp): pixelBytes 2, 3 or 4.
RasterRoutine TextureSpanFor(uint32_t caps, int pixelBytes);

// "FlatC", "Zi32FlatC", "Zi32b32C", "Zi32b15C" and "ShadowFlatC" (FlatSpans.cpp).
void FlatSpanC();
void Zi32FlatSpanC();
void Zi32b32SpanC();
void Zi32b15SpanC();
void ShadowFlatSpanC();
} // namespace raster
