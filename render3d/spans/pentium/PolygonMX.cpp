// The Pentium MMX polygon and trapezoid routines: the nine pairs of the records of key 0x604. The
// family has neither conditional moves nor FCOMI: its floating-point comparisons are made on the
// single-precision bit patterns (DesignMX). This file is built with -frounding-math, so that the
// compiler keeps every operation inside the rounding guard.
#include "render3d/spans/pentium/PentiumRoutines.h"

#include "platform/cpu/FloatRounding.h"
#include "render3d/spans/pentium/PentiumTriangles.h"

namespace raster
{
namespace
{
using pentium::DesignMX;
using pentium::Member;
using Math = cpumath::X87Math;

// Kept out of line, so that none of the polygon's arithmetic moves out of the rounding guard.
template <class M>
__attribute__((noinline)) void PolygonBody()
{
    pentium::DrawPolygon<Math, M, DesignMX>();
}

template <class M>
void Polygon()
{
    CScopedRoundTowardZero rounding;
    PolygonBody<M>();
}

template <class M>
void Trapezoid()
{
    pentium::DrawTrapezoids<Math, M, DesignMX>();
}

using Linear = Member<false, false, false>;
using LinearGouraud = Member<false, false, true>;
using Perspective = Member<false, true, false>;
using PerspectiveGouraud = Member<false, true, true>;
using ZLinear = Member<true, false, false>;
using ZLinearGouraud = Member<true, false, true>;
using ZPerspective = Member<true, true, false>;
using ZPerspectiveGouraud = Member<true, true, true>;
using DepthOnly = Member<false, false, false, true>;
} // namespace

void PolygonLinearMX() { Polygon<Linear>(); }
void PolygonLinearGouraudmonoMX() { Polygon<LinearGouraud>(); }
void PolygonFastPerspectiveMX() { Polygon<Perspective>(); }
void PolygonFastPerspectiveGouraudmonoMX() { Polygon<PerspectiveGouraud>(); }
void PolygonZi32LinearMX() { Polygon<ZLinear>(); }
void PolygonZi32LinearGouraudmonoMX() { Polygon<ZLinearGouraud>(); }
void PolygonZi32FastPerspectiveMX() { Polygon<ZPerspective>(); }
void PolygonZi32FastPerspectiveGouraudmonoMX() { Polygon<ZPerspectiveGouraud>(); }
void PolygonZi32b15MX() { Polygon<DepthOnly>(); }

void TrapezoidLinearMX() { Trapezoid<Linear>(); }
void TrapezoidLinearGouraudmonoMX() { Trapezoid<LinearGouraud>(); }
void TrapezoidFastPerspectiveMX() { Trapezoid<Perspective>(); }
void TrapezoidFastPerspectiveGouraudmonoMX() { Trapezoid<PerspectiveGouraud>(); }
void TrapezoidZi32LinearMX() { Trapezoid<ZLinear>(); }
void TrapezoidZi32LinearGouraudmonoMX() { Trapezoid<ZLinearGouraud>(); }
void TrapezoidZi32FastPerspectiveMX() { Trapezoid<ZPerspective>(); }
void TrapezoidZi32FastPerspectiveGouraudmonoMX() { Trapezoid<ZPerspectiveGouraud>(); }
void TrapezoidZi32b15MX() { Trapezoid<DepthOnly>(); }
} // namespace raster
