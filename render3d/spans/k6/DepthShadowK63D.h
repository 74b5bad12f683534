// The depth-only and shadow modes of the K6-2 family ("Zi32b15AsmMMX3" and "Zi32b32AsmMMX3" of key
// 0x610, "ShadowFlatK63D" of key 0x2010): the rules of the Pentium II modes in single precision,
// every division by the 14-bit reciprocal estimate, every conversion saturating.
#pragma once
#include "render3d/spans/pentium/DepthShadowRoutines.h"

#include <vector>

namespace raster
{
void PolygonDepthOnlyK63D();
void TrapezoidDepthOnlyK63D();
void PolygonShadowFlatK63D();
void TrapezoidShadowFlatK63D();
void SpanZi32b32K63D();
void SpanZi32b15K63D();
void SpanShadowFlatK63D();

// The samples of the K6-2 shadow span on the line now handed over; nothing is written.
std::vector<ShadowSample> TraceShadowFlatK63D();
} // namespace raster
