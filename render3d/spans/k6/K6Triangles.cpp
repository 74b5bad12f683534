// The K6-2 polygon and trapezoid routines, on the template of the processor families.
#include "render3d/spans/k6/K6Routines.h"

#include "platform/cpu/FamilyMath.h"
#include "render3d/spans/pentium/PentiumTriangles.h"

namespace raster
{
namespace
{
using pentium::DesignK6;
using pentium::Member;
using Math = cpumath::K6Math;

// Polygon and Trapezoid build each K6-2 routine from the Pentium triangle template, with K6Math as
// the arithmetic and DesignK6 as the design, so only the member type M differs between routines.
template <class M>
void Polygon()
{
    pentium::DrawPolygon<Math, M, DesignK6>();
}

template <class M>
void Trapezoid()
{
    pentium::DrawTrapezoids<Math, M, DesignK6>();
}
} // namespace

// Member's three flags are, in order, the z test, FastPerspective and GouraudMono; each routine's
// flags match the index bits of its row in kK6 (4, 2 and 1).
void PolygonLinearK63D() { Polygon<Member<false, false, false>>(); }
void PolygonLinearGouraudmonoK63D() { Polygon<Member<false, false, true>>(); }
void PolygonFastPerspectiveK63D() { Polygon<Member<false, true, false>>(); }
void PolygonFastPerspectiveGouraudmonoK63D() { Polygon<Member<false, true, true>>(); }
void PolygonZi32LinearK63D() { Polygon<Member<true, false, false>>(); }
void PolygonZi32LinearGouraudmonoK63D() { Polygon<Member<true, false, true>>(); }
void PolygonZi32FastPerspectiveK63D() { Polygon<Member<true, true, false>>(); }
void PolygonZi32FastPerspectiveGouraudmonoK63D() { Polygon<Member<true, true, true>>(); }

void TrapezoidLinearK63D() { Trapezoid<Member<false, false, false>>(); }
void TrapezoidLinearGouraudmonoK63D() { Trapezoid<Member<false, false, true>>(); }
void TrapezoidFastPerspectiveK63D() { Trapezoid<Member<false, true, false>>(); }
void TrapezoidFastPerspectiveGouraudmonoK63D() { Trapezoid<Member<false, true, true>>(); }
void TrapezoidZi32LinearK63D() { Trapezoid<Member<true, false, false>>(); }
void TrapezoidZi32LinearGouraudmonoK63D() { Trapezoid<Member<true, false, true>>(); }
void TrapezoidZi32FastPerspectiveK63D() { Trapezoid<Member<true, true, false>>(); }
void TrapezoidZi32FastPerspectiveGouraudmonoK63D() { Trapezoid<Member<true, true, true>>(); }

namespace
{
// Keeps the polygon and trapezoid routine of one member together, so both lookups share a single
// index computation.
struct MemberRoutines
{
    RasterRoutine polygon, trapezoid;
};

// Indexed by ZTest, FastPerspective and GouraudMono.
const MemberRoutines kK6[8] = {
    {PolygonLinearK63D, TrapezoidLinearK63D},
    {PolygonLinearGouraudmonoK63D, TrapezoidLinearGouraudmonoK63D},
    {PolygonFastPerspectiveK63D, TrapezoidFastPerspectiveK63D},
    {PolygonFastPerspectiveGouraudmonoK63D, TrapezoidFastPerspectiveGouraudmonoK63D},
    {PolygonZi32LinearK63D, TrapezoidZi32LinearK63D},
    {PolygonZi32LinearGouraudmonoK63D, TrapezoidZi32LinearGouraudmonoK63D},
    {PolygonZi32FastPerspectiveK63D, TrapezoidZi32FastPerspectiveK63D},
    {PolygonZi32FastPerspectiveGouraudmonoK63D, TrapezoidZi32FastPerspectiveGouraudmonoK63D},
};

// Builds a 0..7 index from three caps bits, for example Z_TEST with GOURAUD_MONO and no
// FAST_PERSPECTIVE gives 4 + 0 + 1 = 5, the Zi32LinearGouraudmono pair; caps without CAPS_TEXTURED
// give null regardless of the other bits.
const MemberRoutines* RoutinesFor(uint32_t caps)
{
    if (!(caps & CAPS_TEXTURED))
        return nullptr;
    return &kK6[((caps & CAPS_Z_TEST) ? 4 : 0) + ((caps & CAPS_FAST_PERSPECTIVE) ? 2 : 0) +
                ((caps & CAPS_GOURAUD_MONO) ? 1 : 0)];
}
} // namespace

RasterRoutine K6PolygonFor(uint32_t caps)
{
    const MemberRoutines* r = RoutinesFor(caps);
    // Null from RoutinesFor (untextured caps) passes through, so callers must test the result
    // before calling it.
    return r ? r->polygon : nullptr;
}

RasterRoutine K6TrapezoidFor(uint32_t caps)
{
    const MemberRoutines* r = RoutinesFor(caps);
    return r ? r->trapezoid : nullptr;
}
} // namespace raster
