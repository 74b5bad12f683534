/*
 * Segments, lines and points are tested against boxes, triangles and volumes bounded by planes.
 * The two box tests are separating-axis tests in doubled units, so no division is needed. The
 * plane tests share one loop with a bound of 0, r or -r. The two triangle tests share one
 * barycentric routine, which limits the segment's own parameter only for segments.
 */
#include "math3d/Overlap.h"
#include "math3d/Distance.h"
#include "math3d/VectorOps.h"

#include <cmath>

using v3::Add;
using v3::Sub;

namespace
{
inline float Abs(float v)
{
    return std::fabs(v);
}

// Outcode bits of one axis: low when below min, high when above max.
inline int AxisCode(float v, float lo, float hi, int low, int high)
{
    return v < lo ? low : (v > hi ? high : 0);
}
} // namespace

bool SegmentBoundingBoxOverlap(const C3DVector& p0, const C3DVector& p1, const CBoundingBox& box)
{
    const C3DVector &lo = box.m_Min, &hi = box.m_Max;
    // Outcodes: both endpoints beyond the same face means that face's axis separates them. Each
    // axis has its own bits, so the running OR still tests one axis at a time. E.g. with box [0,1]
    // on x, p0.x = 2 and p1.x = 3 both get 2, and the test stops here.
    int c0 = AxisCode(p0.x, lo.x, hi.x, 1, 2), c1 = AxisCode(p1.x, lo.x, hi.x, 1, 2);
    if (c0 & c1)
        return false;
    c0 |= AxisCode(p0.y, lo.y, hi.y, 4, 8);
    c1 |= AxisCode(p1.y, lo.y, hi.y, 4, 8);
    if (c0 & c1)
        return false;
    c0 |= AxisCode(p0.z, lo.z, hi.z, 16, 32);
    c1 |= AxisCode(p1.z, lo.z, hi.z, 16, 32);
    if (c0 & c1)
        return false;
    if (c0 == 0 && c1 == 0)
        return true;
    // d is the segment, m is twice its midpoint's offset from the box centre, and e is twice the
    // half extents. Each test below compares the two in these doubled units.
    const C3DVector d = Sub(p1, p0);
    const C3DVector m = Sub(Add(p0, p1), Add(lo, hi));
    const C3DVector e = Sub(hi, lo);
    if (Abs(m.y * d.z - m.z * d.y) > Abs(e.y * d.z) + Abs(e.z * d.y))
        return false;
    if (Abs(m.x * d.z - m.z * d.x) > Abs(e.x * d.z) + Abs(e.z * d.x))
        return false;
    if (Abs(m.y * d.x - m.x * d.y) > Abs(e.y * d.x) + Abs(e.x * d.y))
        return false;
    // The segment's own axis d: the offset of the midpoint along d against the box's spread plus
    // the segment's half-length, all scaled by 2|d|.
    if (Abs(DotProduct(m, d)) > Abs(e.x * d.x) + Abs(e.y * d.y) + Abs(e.z * d.z) + DotProduct(d, d))
        return false;
    return true;
}

bool SegmentBoxOverlap(const C3DVector& p0, const C3DVector& p1, const COrientedBox& box)
{
    // Same tests for an oriented box, with w[k] the full edge vector of axis k. The face test
    // |m.a| > 2h + |d.a| becomes |m.w| > w.w + |w.d| once multiplied by 2h. An axis with half
    // extent 0 has w zero and never rejects.
    const C3DVector d = Sub(p1, p0);
    C3DVector twice;
    box.m_Center.ScaleTo(twice, 2.0f);
    const C3DVector m = Sub(Add(p0, p1), twice);
    C3DVector w[3];
    for (int k = 0; k < 3; ++k)
        box.m_Axis[k].ScaleTo(w[k], 2.0f * box.m_HalfExtent[k]);
    for (int k = 0; k < 3; ++k)
        if (Abs(DotProduct(m, w[k])) > DotProduct(w[k], w[k]) + Abs(DotProduct(w[k], d)))
            return false;
    if (Abs(DotProduct(m, d)) >
        Abs(DotProduct(w[0], d)) + Abs(DotProduct(w[1], d)) + Abs(DotProduct(w[2], d)) + DotProduct(d, d))
        return false;
    for (int k = 0; k < 3; ++k)
    {
        C3DVector l;
        CrossProduct(l, w[k], d);
        if (Abs(DotProduct(m, l)) > Abs(DotProduct(w[0], l)) + Abs(DotProduct(w[1], l)) +
                                        Abs(DotProduct(w[2], l)) + Abs(DotProduct(d, l)))
            return false;
    }
    return true;
}

namespace
{
// With bound -r each plane is judged on its own, so a sphere just outside an edge or corner of the
// volume can still pass every plane.
bool AllPlanesAtLeast(const C3DVector& p, float bound, const std::list<CPlane>& planes)
{
    for (const CPlane& plane : planes)
        if (DotProduct(plane.m_Normal, p) - plane.m_D < bound)
            return false;
    return true;
}
} // namespace

bool PointInPlaneVolume(const C3DVector& p, const std::list<CPlane>& planes)
{
    return AllPlanesAtLeast(p, 0.0f, planes);
}

bool SphereInPlaneVolume(const C3DVector& p, float r, const std::list<CPlane>& planes)
{
    return AllPlanesAtLeast(p, r, planes);
}

bool SphereTouchesPlaneVolume(const C3DVector& p, float r, const std::list<CPlane>& planes)
{
    return AllPlanesAtLeast(p, -r, planes);
}

namespace
{
// The barycentric crossing test; a not-a-number anywhere is no crossing.
bool Crosses(const C3DVector& p0, const C3DVector& p1, const C3DVector& v0, const C3DVector& v1,
             const C3DVector& v2, int32_t mask, bool bounded)
{
    // det = (d x e2).e1 is positive when d runs against the normal e1 x e2.
    const C3DVector e1 = Sub(v1, v0), e2 = Sub(v2, v0), d = Sub(p1, p0);
    C3DVector pv;
    CrossProduct(pv, d, e2);
    const float det = DotProduct(pv, e1);
    // det > 0 needs bit 1 (front); anything else, zero and NaN included, needs bit 2 (back).
    if (det > 0.0f ? !(mask & 1) : !(mask & 2))
        return false;
    if (!(Abs(det) > MATH3D_EPSILON))
        return false;
    const float inv = 1.0f / det;
    const C3DVector t = Sub(p0, v0);
    // u and v are the crossing's weights on e1 and e2, and s is its parameter on P0P1. E.g.
    // triangle (0,0,0), (1,0,0), (0,1,0) and segment (0.2,0.2,1) to (0.2,0.2,-1) give det = 2, u =
    // 0.2, v = 0.2, s = 0.5: a front crossing at the midpoint.
    const float u = DotProduct(t, pv) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    C3DVector q;
    CrossProduct(q, t, e1);
    const float v = DotProduct(d, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    if (bounded)
    {
        const float s = DotProduct(e2, q) * inv;
        if (!(s >= 0.0f && s <= 1.0f))
            return false;
    }
    return true;
}
} // namespace

bool LineCrossesTriangle(const C3DVector& p0, const C3DVector& p1, const C3DVector& v0, const C3DVector& v1,
                         const C3DVector& v2, int32_t mask)
{
    return Crosses(p0, p1, v0, v1, v2, mask, false);
}

bool SegmentCrossesTriangle(const C3DVector& p0, const C3DVector& p1, const C3DVector& v0, const C3DVector& v1,
                            const C3DVector& v2, int32_t mask)
{
    return Crosses(p0, p1, v0, v1, v2, mask, true);
}

CPointPair& ClosestPointsSegmentTriangle(CPointPair& out, const C3DVector& p0, const C3DVector& p1,
                                         const C3DVector& v0, const C3DVector& v1, const C3DVector& v2)
{
    const C3DVector d = Sub(p1, p0), e0 = Sub(v1, v0), e1 = Sub(v2, v0);
    float r = 0.0f, s = 0.0f, t = 0.0f;
    // r is filled as the parameter along d, and s and t as the weights of e0 and e1 from v0. Both
    // points are rebuilt from them.
    DistanceSegmentTriangle(C3DLine(p0, d), C3DTriangle(v0, e0, e1), r, s, t);
    CPointPair pair;
    pair.m_First.Set(p0.x + r * d.x, p0.y + r * d.y, p0.z + r * d.z);
    pair.m_Second.Set(v0.x + s * e0.x + t * e1.x, v0.y + s * e0.y + t * e1.y, v0.z + s * e0.z + t * e1.z);
    return out = pair;
}

float Clamp(float x, float lo, float hi)
{
    if (x < lo || std::isnan(x))
        return lo;
    if (x > hi)
        return hi;
    return x;
}
