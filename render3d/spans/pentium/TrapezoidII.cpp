// The Pentium II trapezoid routines, shared by the 15/16-, 24- and 32-bit records of the family:
// they run inside their polygon routine's rounding guard. This file is built with -frounding-math,
// so that the compiler keeps every operation where it stands.
#include "render3d/spans/pentium/PentiumRoutines.h"

#include "render3d/spans/pentium/PentiumTriangles.h"

namespace raster
{
namespace
{
using pentium::Member;

template <class M>
void Trapezoid()
{
    pentium::DrawTrapezoids<cpumath::X87Math, M, pentium::DesignII>();
}
} // namespace

void TrapezoidLinearII() { Trapezoid<Member<false, false, false>>(); }
void TrapezoidLinearGouraudmonoII() { Trapezoid<Member<false, false, true>>(); }
void TrapezoidFastPerspectiveII() { Trapezoid<Member<false, true, false>>(); }
void TrapezoidFastPerspectiveGouraudmonoII() { Trapezoid<Member<false, true, true>>(); }
void TrapezoidZi32LinearII() { Trapezoid<Member<true, false, false>>(); }
void TrapezoidZi32LinearGouraudmonoII() { Trapezoid<Member<true, false, true>>(); }
void TrapezoidZi32FastPerspectiveII() { Trapezoid<Member<true, true, false>>(); }
void TrapezoidZi32FastPerspectiveGouraudmonoII() { Trapezoid<Member<true, true, true>>(); }
} // namespace raster
