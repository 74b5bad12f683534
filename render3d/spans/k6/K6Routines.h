// The polygon and trapezoid routines of the K6-2 family: the eight members of the textured records
// of keys 0x610, 0x810 and 0x1010, chosen by ZTest, FastPerspective and GouraudMono. They take no
// arguments and talk through RasterState with the hand-over of the Pentium II family
// (render3d/spans/pentium/PentiumTriangles.h): the same classification and edge records, computed
// in single precision with the 14-bit reciprocal estimate and the saturating conversion. They set
// no rounding mode.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
void PolygonLinearK63D();
void PolygonLinearGouraudmonoK63D();
void PolygonFastPerspectiveK63D();
void PolygonFastPerspectiveGouraudmonoK63D();
void PolygonZi32LinearK63D();
void PolygonZi32LinearGouraudmonoK63D();
void PolygonZi32FastPerspectiveK63D();
void PolygonZi32FastPerspectiveGouraudmonoK63D();
void TrapezoidLinearK63D();
void TrapezoidLinearGouraudmonoK63D();
void TrapezoidFastPerspectiveK63D();
void TrapezoidFastPerspectiveGouraudmonoK63D();
void TrapezoidZi32LinearK63D();
void TrapezoidZi32LinearGouraudmonoK63D();
void TrapezoidZi32FastPerspectiveK63D();
void TrapezoidZi32FastPerspectiveGouraudmonoK63D();

// The routine of a textured record's caps (ZTest, FastPerspective and GouraudMono choose the
// member); null for an untextured caps.
RasterRoutine K6PolygonFor(uint32_t caps);
RasterRoutine K6TrapezoidFor(uint32_t caps);
} // namespace raster
