/*
 * Geometric queries on points, lines, segments, planes, spheres, infinite cylinders and triangles,
 * each writing its result into out and returning it. Hit and contact results carry a flag that is
 * 0 on a miss, with the first input point as the fallback position. The distance tests are built
 * on the closest-point functions, the cylinder tests on ClosestPointsLineLine and
 * IntersectLinePlane, and both triangle tests on one shared crossing routine. ProjectFramePoint
 * brings the frame hierarchy's cached world values up to date before reading them.
 */
#include "math3d/Geometry.h"

#include "math3d/VectorOps.h"

#include <cmath>

using v3::Add;
using v3::Cross;
using v3::Length;
using v3::Mul;
using v3::Sub;
using v3::Unit;

namespace
{
// Exact comparison with zero, with no tolerance.
inline bool IsZero(const C3DVector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// Solves p - a = out[0] (b - a) + out[1] (c - a) by Cramer's rule in the first coordinate plane
// where the 2x2 determinant is nonzero. The third coordinate is ignored, so p is treated as lying
// in the triangle's plane. Example: a = 0, b = (1,0,0), c = (0,0,1), p = (0.25,0,0.5) uses (x, z)
// with det 1, giving 0.25 and 0.5, which leaves 0.25 for A.
CBarycentricPair& BarycentricCoordinates(CBarycentricPair& out, const C3DVector& p, const C3DVector& a,
                                         const C3DVector& b, const C3DVector& c)
{
    const C3DVector pp = Sub(p, a), bb = Sub(b, a), cc = Sub(c, a);
    // Planes of projection in order: (x, z), (x, y), (z, y).
    const float C3DVector::*const axes[3][2] = {
        {&C3DVector::x, &C3DVector::z}, {&C3DVector::x, &C3DVector::y}, {&C3DVector::z, &C3DVector::y}};
    for (int i = 0; i < 3; ++i)
    {
        const float C3DVector::*k1 = axes[i][0];
        const float C3DVector::*k2 = axes[i][1];
        const float det = bb.*k1 * cc.*k2 - cc.*k1 * bb.*k2;
        if (det != 0.0f)
        {
            out[0] = (pp.*k1 * cc.*k2 - cc.*k1 * pp.*k2) / det;
            out[1] = (bb.*k1 * pp.*k2 - bb.*k2 * pp.*k1) / det;
            return out;
        }
    }
    // Degenerate in every projection: the weights of A alone.
    out[0] = 0.0f;
    out[1] = 0.0f;
    return out;
}

// Takes p from frame's space to world space (scale, rotate, translate), then into the camera's
// space (subtract, inverse rotate, divide by scale). A point clipped by the near plane returns p
// unchanged with flag 0; otherwise the projected point is returned with flag 1.
CHitPoint& ProjectFramePoint(CHitPoint& out, CCamera& camera, CFrame& frame, const C3DVector& p)
{
    // World values are cached and are only valid after UpdateWorld, so both frames must be
    // refreshed before their fields are read.
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    C3DVector scaled, turned, world, d, back, v;
    p.ScaleTo(scaled, frame.m_WorldScale);
    RotateVector(turned, frame.m_WorldOrientation, scaled);
    turned.Add(world, frame.m_WorldPosition);
    world.Subtract(d, camera.m_Frame.m_WorldPosition);
    InverseRotateVector(back, camera.m_Frame.m_WorldOrientation, d);
    back.ScaleTo(v, 1.0f / camera.m_Frame.m_WorldScale);
    if (camera.GetClipFlags(v) & CLIP_NEAR)
    {
        out = CHitPoint(p, 0);
        return out;
    }
    C3DVector s;
    camera.Project(s, v);
    out = CHitPoint(s, 1);
    return out;
}

// ---- closest points and distances ----

C3DVector& ClosestPointOnLine(C3DVector& out, const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    // Projects p onto d = a - b, which need not be unit, hence the division by dd. Example: a = 0,
    // b = (2,0,0), p = (1,1,0) gives dd 4 and t = -0.5, so out = (1,0,0).
    const C3DVector d = Sub(a, b);
    const float dd = DotProduct(d, d);
    if (dd == 0.0f)
        return out = a;
    const float t = DotProduct(Sub(p, a), d) / dd;
    return out = Add(a, Mul(d, t));
}

// Measures the distance along the unit direction and clamps it to [0, len]. Example: a = 0, b =
// (2,0,0), p = (3,1,0) gives t 3, clamped to 2, which is b.
C3DVector& ClosestPointOnSegment(C3DVector& out, const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    const C3DVector ab = Sub(b, a);
    const float len = Length(ab);
    if (len == 0.0f)
        return out = a;
    C3DVector u;
    ab.DivideTo(u, len);
    float t = DotProduct(Sub(p, a), u);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > len)
        t = len;
    return out = Add(a, Mul(u, t));
}

// d need not be unit; a zero d yields the origin o.
C3DVector& ClosestPointOnLineDirection(C3DVector& out, const C3DVector& o, const C3DVector& d,
                                       const C3DVector& p)
{
    const float dd = DotProduct(d, d);
    if (dd == 0.0f)
        return out = o;
    return out = Add(o, Mul(d, DotProduct(Sub(p, o), d) / dd));
}

// Plane n·x = d with n of any nonzero length. Example: n = (0,0,2), d = 2 (z = 1), p = (0,0,3)
// gives (6 - 2) / 4 = 1, so out = (0,0,1). A zero n returns p.
C3DVector& ClosestPointOnPlane(C3DVector& out, const C3DVector& p, const C3DVector& n, float d)
{
    const float nn = DotProduct(n, n);
    if (nn == 0.0f)
        return out = p;
    return out = Sub(p, Mul(n, (DotProduct(n, p) - d) / nn));
}

// Squared form avoids the square root; the Near tests below compare it against r * r with a strict
// less-than.
float SquaredDistancePointLine(const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    C3DVector x;
    ClosestPointOnLine(x, p, a, b);
    return Sub(x, p).SquaredLength();
}

float DistancePointLine(const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    return std::sqrt(SquaredDistancePointLine(p, a, b));
}

float SquaredDistancePointSegment(const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    C3DVector x;
    ClosestPointOnSegment(x, p, a, b);
    return Sub(x, p).SquaredLength();
}

float DistancePointSegment(const C3DVector& p, const C3DVector& a, const C3DVector& b)
{
    return std::sqrt(SquaredDistancePointSegment(p, a, b));
}

bool LineNearPoint(const C3DVector& a, const C3DVector& b, const C3DVector& p, float r)
{
    return SquaredDistancePointLine(p, a, b) < r * r;
}

bool SegmentNearPoint(const C3DVector& a, const C3DVector& b, const C3DVector& p, float r)
{
    return SquaredDistancePointSegment(p, a, b) < r * r;
}

namespace
{
// Clamps v into [0, hi].
inline float ClampTo(float v, float hi)
{
    return v < 0.0f ? 0.0f : (v > hi ? hi : v);
}

// Parameter on one segment from the parameters e0, e1 of the other's ends along it (parallel case);
// false when the ends leave it undecided.
inline bool DecideParallel(float e0, float e1, float len, float& out)
{
    // Both ends of the other segment lie at or before the start: 0. They span the whole segment:
    // its middle.
    if (e0 <= 0.0f)
    {
        if (e1 <= 0.0f)
            out = 0.0f;
        else if (e1 >= len)
            out = len / 2.0f;
        else
            return false;
        return true;
    }
    // An end strictly inside the segment leaves the parameter undecided.
    if (e0 < len)
        return false;
    if (e1 <= 0.0f)
        out = len / 2.0f;
    else if (e1 >= len)
        out = len;
    else
        return false;
    return true;
}

// Returns the exact endpoint outside [0, len] rather than a recomputed one.
inline C3DVector PointAlong(const C3DVector& start, const C3DVector& end, const C3DVector& u, float t, float len)
{
    if (t <= 0.0f)
        return start;
    if (t >= len)
        return end;
    return Add(start, Mul(u, t));
}
} // namespace

// For crossing directions, s and t are the unclamped closest parameters along the unit directions.
// When either falls outside its segment, that segment's nearer end is projected onto the other
// segment (clamped). The nearer of the candidates is kept.
CPointPair& ClosestPointsSegmentSegment(CPointPair& out, const C3DVector& p0, const C3DVector& p1,
                                        const C3DVector& q0, const C3DVector& q1)
{
    const float la = Length(Sub(p1, p0));
    const float lb = Length(Sub(q1, q0));
    // A segment of length 0 is its one point.
    if (la == 0.0f || lb == 0.0f)
    {
        CPointPair r;
        if (la == 0.0f && lb == 0.0f)
        {
            r.m_First = p0;
            r.m_Second = q0;
        }
        else if (la == 0.0f)
        {
            r.m_First = p0;
            ClosestPointOnSegment(r.m_Second, p0, q0, q1);
        }
        else
        {
            ClosestPointOnSegment(r.m_First, q0, p0, p1);
            r.m_Second = q0;
        }
        return out = r;
    }
    C3DVector ua, ub;
    Sub(p1, p0).DivideTo(ua, la);
    Sub(q1, q0).DivideTo(ub, lb);
    const float c = DotProduct(ua, ub);

    CPointPair r;
    // Only |c| at or above 1 in float counts as parallel.
    if (std::fabs(c) < 1.0f)
    {
        const C3DVector w = Sub(q0, p0);
        const float k = 1.0f - c * c;
        const float s = DotProduct(w, Sub(ua, Mul(ub, c))) / k;
        const float t = -DotProduct(w, Sub(ub, Mul(ua, c))) / k;
        if (s >= 0.0f && s <= la && t >= 0.0f && t <= lb)
        {
            r.m_First = Add(p0, Mul(ua, s));
            r.m_Second = Add(q0, Mul(ub, t));
            return out = r;
        }
        bool have = false;
        float best = 0.0f;
        if (s < 0.0f || s > la)
        {
            const C3DVector& pe = s < 0.0f ? p0 : p1;
            const float tt = ClampTo(DotProduct(Sub(pe, q0), ub), lb);
            r.m_First = pe;
            r.m_Second = Add(q0, Mul(ub, tt));
            best = Sub(r.m_Second, r.m_First).SquaredLength();
            have = true;
        }
        if (t < 0.0f || t > lb)
        {
            const C3DVector& qe = t < 0.0f ? q0 : q1;
            const float ss = ClampTo(DotProduct(Sub(qe, p0), ua), la);
            const C3DVector first = Add(p0, Mul(ua, ss));
            const float dist = Sub(qe, first).SquaredLength();
            if (!have || dist < best)
            {
                r.m_First = first;
                r.m_Second = qe;
            }
        }
        return out = r;
    }

    // Parallel segments.
    const float sigma = c >= 0.0f ? 1.0f : -1.0f;
    // tp0 and tp1 are where p0 and p1 fall along B measured from q0, and sq0 and sq1 are where q0
    // and q1 fall along A. sigma flips the step when the directions are opposed.
    const float tp0 = DotProduct(Sub(p0, q0), ub);
    const float tp1 = tp0 + sigma * la;
    const float sq0 = DotProduct(Sub(q0, p0), ua);
    const float sq1 = sq0 + sigma * lb;
    float tb = 0.0f, sa = 0.0f;
    const bool tDecided = DecideParallel(tp0, tp1, lb, tb);
    const bool sDecided = DecideParallel(sq0, sq1, la, sa);
    // A parameter decided on one segment is carried over to the other by the same offset. Example:
    // A along x over [0,4] and B over [2,6] give sq 2 and 6 and tp -2 and 2, both undecided. So sa
    // = (2 + 4) / 2 = 3 and tb = 1, the middle of the overlap.
    if (sDecided && !tDecided)
        tb = tp0 + sigma * sa;
    else if (tDecided && !sDecided)
        sa = sq0 + sigma * tb;
    else if (!sDecided && !tDecided)
    {
        // The segments partly overlap: the middle of the overlap on A.
        if (sq0 < 0.0f)
            sa = sq1 / 2.0f;
        else if (sq0 > la)
            sa = (sq1 + la) / 2.0f;
        else if (sq1 < 0.0f)
            sa = sq0 / 2.0f;
        else
            sa = (sq0 + la) / 2.0f;
        tb = tp0 + sigma * sa;
    }
    r.m_First = PointAlong(p0, p1, ua, sa, la);
    r.m_Second = PointAlong(q0, q1, ub, tb, lb);
    return out = r;
}

// Intersects each line with the plane that holds the other line and the common normal n, which
// yields the mutual closest points. Because n is not normalised, the parallel test scales with
// both lines' lengths. Nearly parallel lines return a twice.
CPointPair& ClosestPointsLineLine(CPointPair& out, const C3DVector& a, const C3DVector& b, const C3DVector& c,
                                  const C3DVector& d)
{
    const C3DVector e1 = Sub(a, b), e2 = Sub(c, d);
    const C3DVector n = Cross(e1, e2);
    CPointPair r;
    if (DotProduct(n, n) <= MATH3D_EPSILON)
    {
        r.m_First = a;
        r.m_Second = a;
        return out = r;
    }
    CHitPoint onCD, onAB;
    IntersectLinePlane(onCD, c, d, Cross(e1, n), a);
    IntersectLinePlane(onAB, a, b, Cross(e2, n), c);
    r.m_First = onAB.m_Point;
    r.m_Second = onCD.m_Point;
    return out = r;
}

// ---- planes ----

CHitPoint& IntersectLinePlane(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                              const C3DVector& q)
{
    const C3DVector ab = Sub(a, b);
    const float delta = DotProduct(ab, n);
    if (delta == 0.0f)
        return out = CHitPoint(a, 0);
    return out = CHitPoint(Add(a, Mul(ab, DotProduct(Sub(q, a), n) / delta)), 1);
}

// Uses an absolute threshold of 0.001 on ab·n, so what counts as parallel depends on the lengths
// of ab and n.
CHitPoint& IntersectLinePlaneEquation(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                                      float d)
{
    const C3DVector ab = Sub(b, a);
    const float delta = DotProduct(ab, n);
    if (std::fabs(delta) > 0.001f)
        return out = CHitPoint(Add(a, Mul(ab, (d - DotProduct(n, a)) / delta)), 1);
    return out = CHitPoint(a, 0);
}

CHitPoint& IntersectSegmentPlane(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                                 const C3DVector& q)
{
    // Requires strictly opposite sides; an endpoint lying on the plane is a miss.
    if (DotProduct(Sub(b, q), n) * DotProduct(Sub(a, q), n) >= 0.0f)
        return out = CHitPoint(a, 0);
    return IntersectLinePlane(out, a, b, n, q);
}

CHitPoint& IntersectSegmentPlaneEquation(CHitPoint& out, const C3DVector& a, const C3DVector& b,
                                         const C3DVector& n, float d)
{
    if ((DotProduct(n, a) - d) * (DotProduct(n, b) - d) >= 0.0f)
        return out = CHitPoint(a, 0);
    return IntersectLinePlaneEquation(out, a, b, n, d);
}

// ---- spheres ----

bool PointInSphere(const C3DVector& p, const C3DVector& c, float r)
{
    // Strict: a point on the surface is outside. SpheresOverlap likewise treats touching spheres
    // as apart.
    return r * r - Sub(c, p).SquaredLength() > 0.0f;
}

bool SpheresOverlap(const C3DVector& c1, float r1, const C3DVector& c2, float r2)
{
    const float sum = r1 + r2;
    return sum * sum - Sub(c2, c1).SquaredLength() > 0.0f;
}

CSpherePenetration& SpherePenetration(CSpherePenetration& out, const C3DVector& c1, float r1, const C3DVector& c2,
                                      float r2)
{
    // Negative when apart. Example: unit spheres at distances 3 give a depth of -1 and an overlap
    // of 0.
    out.m_Depth = r1 + r2 - Length(Sub(c2, c1));
    out.m_Overlap = out.m_Depth > 0.0f ? 1 : 0;
    return out;
}

// Steps back from the foot f by the half chord, giving the crossing that comes first going from a
// toward b. Example: a = (-5,0,0), b = (5,0,0), centre 0, r 2 gives (-2,0,0). A tangent line is a
// miss.
CHitPoint& IntersectLineSphere(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& c, float r)
{
    // A line of two equal points has no direction and crosses nothing.
    if (a == b)
        return out = CHitPoint(a, 0);
    C3DVector f;
    ClosestPointOnLine(f, c, a, b);
    const float h = Sub(f, c).SquaredLength();
    if (h < r * r)
        return out = CHitPoint(Sub(f, Mul(Unit(Sub(b, a)), std::sqrt(r * r - h))), 1);
    return out = CHitPoint(a, 0);
}

// The first point is the far crossing along a to b and the second the near one.
CHitSegment& ClipLineSphere(CHitSegment& out, const C3DVector& a, const C3DVector& b, const C3DVector& c, float r)
{
    if (a == b)
        return out = CHitSegment(a, a, 0);
    C3DVector f;
    ClosestPointOnLine(f, c, a, b);
    const float h = Sub(f, c).SquaredLength();
    if (h >= r * r)
        return out = CHitSegment(a, a, 0);
    const float l = std::sqrt(r * r - h);
    const C3DVector u = Unit(Sub(b, a));
    return out = CHitSegment(Add(f, Mul(u, l)), Sub(f, Mul(u, l)), 1);
}

namespace
{
// The closest point q1 on the line, the unit direction n across the axis at q1, and the half chord m.
// False when the line misses the cylinder or runs parallel to its axis.
bool CylinderCrossing(const C3DVector& a, const C3DVector& b, const C3DVector& c0, const C3DVector& c1, float r,
                      C3DVector& q1, C3DVector& n, float& m)
{
    // m_First lies on the line and m_Second on the axis. A line parallel to the axis gets a twice,
    // so between is zero and the second branch of across is taken.
    CPointPair q;
    ClosestPointsLineLine(q, a, b, c0, c1);
    const C3DVector between = Sub(q.m_Second, q.m_First);
    const float dist = between.SquaredLength();
    if (dist >= r * r)
        return false;
    const C3DVector g = Sub(c1, c0);
    // When the line meets the axis, the line direction's part perpendicular to the axis is used
    // instead; it is zero for a line parallel to the axis.
    const C3DVector across = dist > MATH3D_EPSILON ? Cross(g, between) : Cross(g, Cross(g, Sub(a, b)));
    if (IsZero(across))
        return false;
    q1 = q.m_First;
    n = Unit(across);
    m = std::sqrt(r * r - dist);
    return true;
}
} // namespace

CHitPoint& IntersectLineCylinder(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& c0,
                                 const C3DVector& c1, float r)
{
    C3DVector q1, n;
    float m;
    if (!CylinderCrossing(a, b, c0, c1, r, q1, n, m))
        return out = CHitPoint(a, 0);
    // Chooses the offset plane on the side of a, measured from c1. The flag is set to 1 whatever
    // the plane test reported.
    const C3DVector x0 = DotProduct(Sub(a, c1), n) > 0.0f ? Add(q1, Mul(n, m)) : Sub(q1, Mul(n, m));
    CHitPoint hit;
    IntersectLinePlane(hit, a, b, n, x0);
    return out = CHitPoint(hit.m_Point, 1);
}

CHitSegment& ClipLineCylinder(CHitSegment& out, const C3DVector& a, const C3DVector& b, const C3DVector& c0,
                              const C3DVector& c1, float r)
{
    C3DVector q1, n;
    float m;
    if (!CylinderCrossing(a, b, c0, c1, r, q1, n, m))
        return out = CHitSegment(a, a, 0);
    CHitPoint first, second;
    IntersectLinePlane(first, a, b, n, Add(q1, Mul(n, m)));
    IntersectLinePlane(second, a, b, n, Sub(q1, Mul(n, m)));
    return out = CHitSegment(first.m_Point, second.m_Point, 1);
}

// ---- triangles ----

namespace
{
// The barycentric crossing test; bounded selects the segment (t in [0, 1]) rather than the line. Written so
// that a not-a-number anywhere is a miss.
CContactPoint& CrossTriangle(CContactPoint& out, const C3DVector& s0, const C3DVector& s1, const C3DVector& v0,
                             const C3DVector& v1, const C3DVector& v2, int32_t mask, bool bounded)
{
    // Moeller-Trumbore. Only the low two bits of mask are consulted, and the side given by det's
    // sign must be among them. Example: a segment from (0.25,0.25,1) to (0.25,0.25,-1) against
    // (0,0,0), (1,0,0), (0,1,0) gives det 2 (front), u = v = 0.25, t = 0.5 and the point
    // (0.25,0.25,0).
    const C3DVector e1 = Sub(v1, v0), e2 = Sub(v2, v0), d = Sub(s1, s0);
    const C3DVector p = Cross(d, e2);
    const float det = DotProduct(e1, p);
    const int32_t side = det > 0.0f ? CONTACT_FRONT : CONTACT_BACK;
    const int32_t m = (mask & 3) & side;
    if (m == 0 || !(std::fabs(det) > MATH3D_EPSILON))
        return out = CContactPoint(s0, 0);
    const float inv = 1.0f / det;
    const C3DVector s = Sub(s0, v0);
    const float u = DotProduct(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return out = CContactPoint(s0, 0);
    const C3DVector q = Cross(s, e1);
    const float v = DotProduct(d, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return out = CContactPoint(s0, 0);
    const float t = DotProduct(e2, q) * inv;
    // t == t is false only for not-a-number, so the unbounded line still rejects that case.
    if (bounded ? !(t >= 0.0f && t <= 1.0f) : !(t == t))
        return out = CContactPoint(s0, 0);
    return out = CContactPoint(Add(s0, Mul(d, t)), m | CONTACT_HIT);
}
} // namespace

CContactPoint& IntersectSegmentTriangle(CContactPoint& out, const C3DVector& s0, const C3DVector& s1,
                                        const C3DVector& v0, const C3DVector& v1, const C3DVector& v2,
                                        int32_t mask)
{
    return CrossTriangle(out, s0, s1, v0, v1, v2, mask, true);
}

CContactPoint& IntersectLineTriangle(CContactPoint& out, const C3DVector& s0, const C3DVector& s1,
                                     const C3DVector& v0, const C3DVector& v1, const C3DVector& v2, int32_t mask)
{
    return CrossTriangle(out, s0, s1, v0, v1, v2, mask, false);
}
