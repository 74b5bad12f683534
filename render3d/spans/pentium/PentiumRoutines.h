// The polygon and trapezoid routines of the Pentium MMX family (records of key 0x604, suffix MX)
// and of the Pentium II family (records of keys 0x628, 0x828 and 0x1028, suffix II, which the
// Pentium III uses too). They take no arguments and talk through RasterState; the hand-over to
// the spans is described in PentiumTriangles.h. Each polygon routine runs with rounding toward
// zero (53-bit arithmetic, as the families' control word 0x0E7F gave) and puts the caller's
// rounding back when it returns; its trapezoid and span routines run inside it.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
// Pentium MMX: the nine pairs.
void PolygonLinearMX();
void PolygonLinearGouraudmonoMX();
void PolygonFastPerspectiveMX();
void PolygonFastPerspectiveGouraudmonoMX();
void PolygonZi32LinearMX();
void PolygonZi32LinearGouraudmonoMX();
void PolygonZi32FastPerspectiveMX();
void PolygonZi32FastPerspectiveGouraudmonoMX();
void PolygonZi32b15MX(); // "Zi32b15AsmMMX3": only x, y and 1/z, z rows only
void TrapezoidLinearMX();
void TrapezoidLinearGouraudmonoMX();
void TrapezoidFastPerspectiveMX();
void TrapezoidFastPerspectiveGouraudmonoMX();
void TrapezoidZi32LinearMX();
void TrapezoidZi32LinearGouraudmonoMX();
void TrapezoidZi32FastPerspectiveMX();
void TrapezoidZi32FastPerspectiveGouraudmonoMX();
void TrapezoidZi32b15MX();

// Pentium II: eight polygon and eight trapezoid routines.
void PolygonLinearII();
void PolygonLinearGouraudmonoII();
void PolygonFastPerspectiveII();
void PolygonFastPerspectiveGouraudmonoII();
void PolygonZi32LinearII();
void PolygonZi32LinearGouraudmonoII();
void PolygonZi32FastPerspectiveII();
void PolygonZi32FastPerspectiveGouraudmonoII();
void TrapezoidLinearII();
void TrapezoidLinearGouraudmonoII();
void TrapezoidFastPerspectiveII();
void TrapezoidFastPerspectiveGouraudmonoII();
void TrapezoidZi32LinearII();
void TrapezoidZi32LinearGouraudmonoII();
void TrapezoidZi32FastPerspectiveII();
void TrapezoidZi32FastPerspectiveGouraudmonoII();

// The routine of a textured record's caps (ZTest, FastPerspective and GouraudMono choose the
// member) in the family of a processor byte: CLASS_PENTIUM_MMX for the MX routines, a byte with
// CLASS_PENTIUM_II or CLASS_PENTIUM_III for the II ones; null for any other byte or an untextured
// caps.
RasterRoutine PentiumPolygonFor(uint32_t caps, uint32_t classByte);
RasterRoutine PentiumTrapezoidFor(uint32_t caps, uint32_t classByte);
} // namespace raster
