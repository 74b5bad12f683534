// The fused span routines of the rasterizer: for the common draws (the texture's colour and
// alpha as they are, no depth buffer, no specular), one routine per combination of target,
// blend, texel layout and filter does the whole span in one pass: texture coordinates with their
// perspective division, sampling four or eight pixels at a time, the alpha test folded into the
// write mask, the blend and the write. The routine of a draw is chosen once, when the draw is
// prepared; a triangle picks the point or linear routine of it.
//
// Every routine gives exactly the pixels of the general per-chunk shading: the planes are
// evaluated at the same 64-pixel chunk starts and every step of the arithmetic is the same, so
// the general shading is the reference the routines are tested against. The routines come from
// one template in a portable form and in SSE2 and AVX2 forms chosen at run time.
#pragma once
#include "platform/d3d/Raster.h"

#include <cstddef>
#include <cstdint>

// The vector operations and the steps of the span routines are inlined into each routine,
// whatever their size: a routine is one loop over registers.
#define SPAN_INLINE inline __attribute__((always_inline))

namespace d3d
{
namespace raster
{
// The routines of a combination for the vector sets (see platform/cpu/Simd.h).
SpanProcs PickSpanProcs(SpanTarget target, SpanBlend blend, SpanTexels texels, uint32_t simdFeatures);

// The same from each form's own table.
SpanProcs PickSpanProcsPortable(SpanTarget target, SpanBlend blend, SpanTexels texels);
SpanProcs PickSpanProcsSse2(SpanTarget target, SpanBlend blend, SpanTexels texels);
SpanProcs PickSpanProcsAvx2(SpanTarget target, SpanBlend blend, SpanTexels texels);
} // namespace raster
} // namespace d3d
