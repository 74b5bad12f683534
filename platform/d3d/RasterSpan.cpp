/*
 * Chooses a draw's span routines from the widest vector set the processor reports: AVX2 first,
 * then SSE2, then the portable form.
 */
#include "platform/d3d/RasterSpan.h"

#include "platform/cpu/Simd.h"

namespace d3d
{
namespace raster
{
SpanProcs PickSpanProcs(SpanTarget target, SpanBlend blend, SpanTexels texels, uint32_t simdFeatures)
{
    if (simdFeatures & SIMD_AVX2)
        return PickSpanProcsAvx2(target, blend, texels);
    if (simdFeatures & SIMD_SSE2)
        return PickSpanProcsSse2(target, blend, texels);
    return PickSpanProcsPortable(target, blend, texels);
}
} // namespace raster
} // namespace d3d
