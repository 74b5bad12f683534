// The depth-only and shadow modes of the Pentium MMX, Pentium II and Pentium III families.
//
// Depth only ("Zi32b32AsmMMX3", "Zi32b15AsmMMX3"): the polygon's depth 1/z x 2^31 is stored in
// the z-buffer wherever it is not smaller than the stored one; the target is never touched.
// Shadow ("ShadowFlatPII", "ShadowFlatP!!!"): for each covered pixel the point seen there is
// rebuilt from its stored depth and projected into a 16-bit shadow map; the pixel receives the
// flat colour when the map holds an occluder nearer to the light by more than ShadowBias.
//
// A stored depth with its top bit set (1/z of 1 or more) is no depth these modes can rebuild a
// point from: the shadow spans leave such pixels, like the pixels where nothing was drawn. The
// depth-only spans convert a start depth of 2^31 or more to the integer indefinite 0x80000000.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>
#include <vector>

namespace raster
{
void PolygonDepthOnlyII();
void TrapezoidDepthOnlyII();
void PolygonShadowFlatII();
void TrapezoidShadowFlatII();

// The depth-only spans: "Zi32b32AsmMMX3" (32-bit z-buffer) and "Zi32b15AsmMMX3" (16-bit; also the
// span of the Pentium MMX record of that name).
void SpanZi32b32AsmMMX3();
void SpanZi32b15AsmMMX3();
// The shadow spans: "ShadowFlatPII" (x87, exact divisions) and "ShadowFlatP!!!" (SSE, the
// processor's reciprocal estimate twice per pixel, under its own MXCSR).
void SpanShadowFlatPII();
void SpanShadowFlatP3();

// What a shadow span computed for one pixel inside the map: its column x, the map column u and
// row v, and the pixel's light depth d.
struct ShadowSample
{
    int32_t x = 0, u = 0, v = 0, d = 0;
};

// The samples the shadow spans compute on the line now handed over (MmxSpanLeft, MmxSpanRight,
// MmxZRow), in the arithmetic and rounding of each; nothing is written.
std::vector<ShadowSample> TraceShadowFlatPII();
std::vector<ShadowSample> TraceShadowFlatP3();
} // namespace raster
