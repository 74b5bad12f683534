// The Pentium II polygon routines: the eight members of the records of keys 0x628, 0x828 and
// 0x1028, chosen by ZTest, FastPerspective and GouraudMono. Their clamps and comparisons are the
// P6 conditional moves, plain comparisons here (DesignII). This file is built with
// -frounding-math, so that the compiler keeps every operation inside the rounding guard.
#include "render3d/spans/pentium/PentiumRoutines.h"

#include "platform/cpu/FloatRounding.h"
#include "render3d/spans/pentium/PentiumTriangles.h"

namespace raster
{
namespace
{
using pentium::DesignII;
using pentium::Member;
using Math = cpumath::X87Math;

// Kept out of line, so that none of the polygon's arithmetic moves out of the rounding guard.
template <class M>
__attribute__((noinline)) void PolygonBody()
{
    pentium::DrawPolygon<Math, M, DesignII>();
}

template <class M>
void Polygon()
{
    CScopedRoundTowardZero rounding;
    PolygonBody<M>();
}
} // namespace

void PolygonLinearII() { Polygon<Member<false, false, false>>(); }
void PolygonLinearGouraudmonoII() { Polygon<Member<false, false, true>>(); }
void PolygonFastPerspectiveII() { Polygon<Member<false, true, false>>(); }
void PolygonFastPerspectiveGouraudmonoII() { Polygon<Member<false, true, true>>(); }
void PolygonZi32LinearII() { Polygon<Member<true, false, false>>(); }
void PolygonZi32LinearGouraudmonoII() { Polygon<Member<true, false, true>>(); }
void PolygonZi32FastPerspectiveII() { Polygon<Member<true, true, false>>(); }
void PolygonZi32FastPerspectiveGouraudmonoII() { Polygon<Member<true, true, true>>(); }

namespace
{
// The routines of one member, indexed by ZTest, FastPerspective and GouraudMono.
struct MemberRoutines
{
    RasterRoutine polygon, trapezoid;
};

const MemberRoutines kMX[8] = {
    {PolygonLinearMX, TrapezoidLinearMX},
    {PolygonLinearGouraudmonoMX, TrapezoidLinearGouraudmonoMX},
    {PolygonFastPerspectiveMX, TrapezoidFastPerspectiveMX},
    {PolygonFastPerspectiveGouraudmonoMX, TrapezoidFastPerspectiveGouraudmonoMX},
    {PolygonZi32LinearMX, TrapezoidZi32LinearMX},
    {PolygonZi32LinearGouraudmonoMX, TrapezoidZi32LinearGouraudmonoMX},
    {PolygonZi32FastPerspectiveMX, TrapezoidZi32FastPerspectiveMX},
    {PolygonZi32FastPerspectiveGouraudmonoMX, TrapezoidZi32FastPerspectiveGouraudmonoMX},
};
const MemberRoutines kII[8] = {
    {PolygonLinearII, TrapezoidLinearII},
    {PolygonLinearGouraudmonoII, TrapezoidLinearGouraudmonoII},
    {PolygonFastPerspectiveII, TrapezoidFastPerspectiveII},
    {PolygonFastPerspectiveGouraudmonoII, TrapezoidFastPerspectiveGouraudmonoII},
    {PolygonZi32LinearII, TrapezoidZi32LinearII},
    {PolygonZi32LinearGouraudmonoII, TrapezoidZi32LinearGouraudmonoII},
    {PolygonZi32FastPerspectiveII, TrapezoidZi32FastPerspectiveII},
    {PolygonZi32FastPerspectiveGouraudmonoII, TrapezoidZi32FastPerspectiveGouraudmonoII},
};

const MemberRoutines* RoutinesFor(uint32_t caps, uint32_t classByte)
{
    if (!(caps & CAPS_TEXTURED))
        return nullptr;
    const int index = ((caps & CAPS_Z_TEST) ? 4 : 0) + ((caps & CAPS_FAST_PERSPECTIVE) ? 2 : 0) +
                      ((caps & CAPS_GOURAUD_MONO) ? 1 : 0);
    if (classByte == CLASS_PENTIUM_MMX)
        return &kMX[index];
    if (classByte & (CLASS_PENTIUM_II | CLASS_PENTIUM_III))
        return &kII[index];
    return nullptr;
}
} // namespace

RasterRoutine PentiumPolygonFor(uint32_t caps, uint32_t classByte)
{
    const MemberRoutines* r = RoutinesFor(caps, classByte);
    return r ? r->polygon : nullptr;
}

RasterRoutine PentiumTrapezoidFor(uint32_t caps, uint32_t classByte)
{
    const MemberRoutines* r = RoutinesFor(caps, classByte);
    return r ? r->trapezoid : nullptr;
}
} // namespace raster
