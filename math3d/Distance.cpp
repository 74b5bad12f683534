/*
 * Computes the smallest distance between lines, rays, segments, points and triangles by minimising
 * the squared distance, a convex quadratic in the parameters of the closest points. For two linear
 * primitives, Quadratic holds that quadratic and its unconstrained minimiser. Each query checks
 * where the minimiser falls against its parameter domains and, when it lies outside, fixes one
 * parameter on a boundary and minimises the other there with Clamped. Point and triangle follows
 * the same scheme with its own coefficients and edge rules in PointTriangle. Segment and triangle
 * solves a three-parameter system; when that fails it falls back to segment-edge and
 * endpoint-triangle queries and keeps the nearest in a Candidate.
 */
#include "math3d/Distance.h"

#include <cmath>
#include <initializer_list>

namespace
{
// Directions whose |A C - B^2| is below this count as parallel.
constexpr float PARALLEL = 1e-5f;

// n / d, with parameter 0 for an exact zero denominator (a zero direction or a degenerate triangle).
inline float Div(float n, float d)
{
    return d == 0.0f ? 0.0f : n / d;
}

// Rounding can leave a minimised squared distance slightly below zero; taking its magnitude keeps
// the square root real.
inline float Root(float q)
{
    return std::sqrt(std::fabs(q));
}

// Which bound Clamped applies: none for LINE, a lower bound of 0 for RAY, and [0, 1] for SEGMENT.
enum Domain
{
    LINE,
    RAY,
    SEGMENT
};

// Minimum of A x^2 + 2 X x on the domain: -X / A, clamped to it.
inline float Clamped(Domain domain, float x, float a)
{
    // A slope x >= 0 at 0 means the quadratic only rises into the domain, so a ray or segment
    // stops at 0; for a segment, -x >= a puts the vertex at or past 1. Example: a = 4, x = -2
    // gives 0.5, while x = -6 gives 1.
    if (domain != LINE && x >= 0.0f)
        return 0.0f;
    if (domain == SEGMENT && -x >= a)
        return 1.0f;
    return Div(-x, a);
}

// The squared distance between a(s) and b(t) as a quadratic in (s, t).
struct Quadratic
{
    // Q(s, t) = A s^2 + 2B st + C t^2 + 2D s + 2E t + F; sN / det and tN / det are its
    // unconstrained minimiser, found by setting both partial derivatives to zero.
    float A, B, C, D, E, F, det, sN, tN;

    Quadratic(const C3DLine& a, const C3DLine& b)
    {
        C3DVector delta;
        a.m_Origin.Subtract(delta, b.m_Origin);
        A = DotProduct(a.m_Direction, a.m_Direction);
        B = -DotProduct(a.m_Direction, b.m_Direction);
        C = DotProduct(b.m_Direction, b.m_Direction);
        D = DotProduct(a.m_Direction, delta);
        E = -DotProduct(b.m_Direction, delta);
        F = DotProduct(delta, delta);
        // In exact arithmetic A C - B^2 is never negative, since it is a Gram determinant, and it
        // is zero for parallel directions; the magnitude absorbs rounding.
        det = std::fabs(A * C - B * B);
        sN = B * E - C * D;
        tN = B * D - A * E;
    }
    float Q(float s, float t) const { return s * (A * s + B * t + 2.0f * D) + t * (B * s + C * t + 2.0f * E) + F; }
    // The threshold is absolute and is not scaled by the directions' lengths, so short directions
    // reach it sooner.
    bool Parallel() const { return det < PARALLEL; }
    void Interior(float& s, float& t) const
    {
        s = sN / det;
        t = tN / det;
    }
    // Boundary rules: s on t = 0, t on s = 0, s on t = 1, t on s = 1.
    void S0(Domain da, float& s, float& t) const
    {
        t = 0.0f;
        s = Clamped(da, D, A);
    }
    void T0(Domain db, float& s, float& t) const
    {
        s = 0.0f;
        t = Clamped(db, E, C);
    }
    void S1(Domain da, float& s, float& t) const
    {
        t = 1.0f;
        // Fixing t = 1 adds B to the linear coefficient of s; fixing s = 1 adds B to that of t.
        s = Clamped(da, B + D, A);
    }
    void T1(Domain db, float& s, float& t) const
    {
        s = 1.0f;
        t = Clamped(db, B + E, C);
    }
};
} // namespace

float DistanceLineLine(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    // For parallel lines every s gives the same distance, so b's origin (t = 0) is projected onto
    // a.
    if (q.Parallel())
    {
        s = Div(-q.D, q.A);
        t = 0.0f;
    }
    else
        q.Interior(s, t);
    return Root(q.Q(s, t));
}

float DistanceLineRay(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    // When the unconstrained t is negative, convexity puts the minimum on t = 0, and s then
    // projects b's origin onto line a.
    if (q.Parallel() || q.tN < 0.0f)
    {
        s = Div(-q.D, q.A);
        t = 0.0f;
    }
    else
        q.Interior(s, t);
    return Root(q.Q(s, t));
}

float DistanceLineSegment(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    if (q.Parallel() || q.tN < 0.0f)
    {
        s = Div(-q.D, q.A);
        t = 0.0f;
    }
    else if (q.tN <= q.det)
        q.Interior(s, t);
    else
    {
        // tN > det means t lies beyond 1; on t = 1 the linear term in s becomes B + D.
        s = Div(-(q.B + q.D), q.A);
        t = 1.0f;
    }
    return Root(q.Q(s, t));
}

float DistanceRayRay(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    if (q.Parallel())
    {
        // B is minus the dot product of the directions, so B <= 0 means they point the same way.
        if (q.B <= 0.0f)
        {
            // Same direction.
            if (q.D >= 0.0f)
            {
                // D >= 0 means a's origin is not behind b's origin along a, so a's origin is
                // projected onto b with s = 0.
                s = 0.0f;
                t = Div(-q.E, q.C);
            }
            else
            {
                s = Div(-q.D, q.A);
                t = 0.0f;
            }
        }
        else
            q.S0(RAY, s, t);
    }
    else if (q.sN >= 0.0f)
    {
        if (q.tN >= 0.0f)
            q.Interior(s, t);
        else
            q.S0(RAY, s, t);
    }
    else if (q.tN < 0.0f && q.D < 0.0f)
    {
        // Both unconstrained parameters are negative. D is half the slope of Q along s at the
        // corner (0, 0); D < 0 means Q falls along t = 0, so the minimum lies on that edge,
        // otherwise on s = 0.
        s = Div(-q.D, q.A);
        t = 0.0f;
    }
    else
        q.T0(RAY, s, t);
    return Root(q.Q(s, t));
}

float DistanceRaySegment(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    if (q.Parallel())
    {
        // Parallel: for the same direction, b's far end (t = 1) is tested against the ray; for the
        // opposite direction, its start (t = 0).
        if (q.B <= 0.0f)
            q.S1(RAY, s, t);
        else
            q.S0(RAY, s, t);
    }
    else if (q.sN >= 0.0f)
    {
        if (q.tN < 0.0f)
            q.S0(RAY, s, t);
        else if (q.tN <= q.det)
            q.Interior(s, t);
        else
            q.S1(RAY, s, t);
    }
    else if (q.tN <= 0.0f)
    {
        // At the corner (0, 0) the sign of D chooses the edge, as in DistanceRayRay. In the tN >
        // det case below, the slope B + D at (0, 1) chooses between t = 1 and s = 0 in the same
        // way.
        if (q.D < 0.0f)
        {
            s = Div(-q.D, q.A);
            t = 0.0f;
        }
        else
            q.T0(SEGMENT, s, t);
    }
    else if (q.tN <= q.det)
        q.T0(SEGMENT, s, t);
    else if (q.B + q.D < 0.0f)
        q.S1(RAY, s, t);
    else
        q.T0(SEGMENT, s, t);
    return Root(q.Q(s, t));
}

float DistanceSegmentSegment(const C3DLine& a, const C3DLine& b, float& s, float& t)
{
    const Quadratic q(a, b);
    if (q.Parallel())
    {
        // For exactly parallel directions b = k a, so -E/C equals -D/B and -(B + E)/C equals -(A +
        // D)/B; the branches use these forms, and D < -B is the test t < 1.
        if (q.B <= 0.0f)
        {
            // Same direction.
            if (-q.D >= q.A)
            {
                // -D >= A: b's origin projects onto a at or past a's end.
                s = 1.0f;
                t = 0.0f;
            }
            else if (q.D > 0.0f)
            {
                s = 0.0f;
                t = q.D < -q.B ? -q.D / q.B : 1.0f;
            }
            else
            {
                s = Div(-q.D, q.A);
                t = 0.0f;
            }
        }
        else if (q.D >= 0.0f)
        {
            // Opposite directions with D >= 0: a's start lies ahead of b's origin and b runs away
            // from a, so both starts are the closest points.
            s = 0.0f;
            t = 0.0f;
        }
        else if (-q.D <= q.A)
        {
            s = Div(-q.D, q.A);
            t = 0.0f;
        }
        else
        {
            // Past a's end: s = 1, and t projects a's end onto b, clamped to 1.
            s = 1.0f;
            t = q.B <= -(q.A + q.D) ? 1.0f : -(q.A + q.D) / q.B;
        }
        return Root(q.Q(s, t));
    }

    // Nine regions around the unit square. The minimiser is used when both parameters are in
    // range; one boundary edge is used when only one parameter is out. In a corner region, the
    // sign of half of dQ/ds there picks the edge: A + D at (1, 0), A + B + D at (1, 1), D at (0,
    // 0), and B + D at (0, 1).
    const bool sLow = q.sN < 0.0f, sHigh = q.sN > q.det;
    const bool tLow = q.tN < 0.0f, tHigh = q.tN > q.det;
    if (!sLow && !sHigh)
    {
        if (!tLow && !tHigh)
            q.Interior(s, t);
        else if (tHigh)
            q.S1(SEGMENT, s, t);
        else
            q.S0(SEGMENT, s, t);
    }
    else if (sHigh)
    {
        if (!tLow && !tHigh)
            q.T1(SEGMENT, s, t);
        else if (tLow)
        {
            if (q.A + q.D > 0.0f)
                q.S0(SEGMENT, s, t);
            else
                q.T1(SEGMENT, s, t);
        }
        else if (q.A + q.B + q.D >= 0.0f)
            q.S1(SEGMENT, s, t);
        else
            q.T1(SEGMENT, s, t);
    }
    else
    {
        if (!tLow && !tHigh)
            q.T0(SEGMENT, s, t);
        else if (tLow)
        {
            if (q.D < 0.0f)
                q.S0(SEGMENT, s, t);
            else
                q.T0(SEGMENT, s, t);
        }
        else if (q.B + q.D < 0.0f)
            q.S1(SEGMENT, s, t);
        else
            q.T0(SEGMENT, s, t);
    }
    return Root(q.Q(s, t));
}

// ---- point and triangle ----

namespace
{
struct PointTriangle
{
    // Coefficients of |O + s E0 + t E1 - P|^2 = a s^2 + 2b st + c t^2 + 2d s + 2e t + f; unlike
    // Quadratic, b here is +E0 . E1.
    float a, b, c, d, e, f;

    float Q(float s, float t) const { return s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f; }
    // s on the edge t = 0.
    float EdgeS(float& s, float& t) const
    {
        t = 0.0f;
        if (d >= 0.0f)
        {
            s = 0.0f;
            return f;
        }
        // Each branch returns Q at the chosen s directly; at the vertex s = -d / a, a s^2 + 2d s
        // reduces to d s. A zero a never reaches the division, because d >= 0 or -d >= a catches
        // it. Example: a = 4 and d = -2 give s = 0.5 and f - 1.
        if (-d >= a)
        {
            s = 1.0f;
            return a + 2.0f * d + f;
        }
        s = -d / a;
        return d * s + f;
    }
    // t on the edge s = 0.
    float EdgeT(float& s, float& t) const
    {
        s = 0.0f;
        if (e >= 0.0f)
        {
            t = 0.0f;
            return f;
        }
        if (-e >= c)
        {
            t = 1.0f;
            return c + 2.0f * e + f;
        }
        t = -e / c;
        return e * t + f;
    }
    // On the edge s + t = 1, with the numerator n giving s (givesS) or t.
    float EdgeST(float n, bool givesS, float& s, float& t) const
    {
        // m = |E1 - E0|^2. With t = 1 - s, dQ/ds vanishes at s = ((c + e) - (b + d)) / m, and
        // likewise t = ((a + d) - (b + e)) / m. n >= m means the point lies past the far vertex.
        // Callers pass only n > 0, so a zero m also ends in that branch.
        const float m = a - 2.0f * b + c;
        if (n >= m)
        {
            if (givesS)
            {
                s = 1.0f;
                t = 0.0f;
                return a + 2.0f * d + f;
            }
            s = 0.0f;
            t = 1.0f;
            return c + 2.0f * e + f;
        }
        const float x = n / m;
        if (givesS)
        {
            s = x;
            t = 1.0f - x;
        }
        else
        {
            t = x;
            s = 1.0f - x;
        }
        return Q(s, t);
    }
};
} // namespace

float DistancePointTriangle(const C3DVector& p, const C3DTriangle& tri, float& s, float& t)
{
    C3DVector delta;
    tri.m_Origin.Subtract(delta, p);
    PointTriangle pt;
    pt.a = DotProduct(tri.m_Edge0, tri.m_Edge0);
    pt.b = DotProduct(tri.m_Edge0, tri.m_Edge1);
    pt.c = DotProduct(tri.m_Edge1, tri.m_Edge1);
    pt.d = DotProduct(tri.m_Edge0, delta);
    pt.e = DotProduct(tri.m_Edge1, delta);
    pt.f = DotProduct(delta, delta);
    const float det = std::fabs(pt.a * pt.c - pt.b * pt.b);
    // s and t start as the numerators of the unconstrained minimiser and are compared with det
    // before any division, so s + t <= det means s/det + t/det <= 1.
    s = pt.b * pt.e - pt.c * pt.d;
    t = pt.b * pt.d - pt.a * pt.e;
    float q;
    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            // Below both s = 0 and t = 0: d < 0 means Q falls along t = 0 from the origin vertex,
            // so that edge holds the minimum.
            if (t < 0.0f && pt.d < 0.0f)
                q = pt.EdgeS(s, t);
            else
                q = pt.EdgeT(s, t);
        }
        else if (t < 0.0f)
            q = pt.EdgeS(s, t);
        else
        {
            s = Div(s, det);
            t = Div(t, det);
            q = pt.Q(s, t);
        }
    }
    else if (s < 0.0f)
    {
        // c + e > b + d means Q falls from the vertex (0, 1) along the far edge s + t = 1, so the
        // minimum lies on that edge; otherwise it lies on s = 0. The t < 0 branch mirrors this
        // with the vertex (1, 0).
        if (pt.c + pt.e > pt.b + pt.d)
            q = pt.EdgeST((pt.c + pt.e) - (pt.b + pt.d), true, s, t);
        else
            q = pt.EdgeT(s, t);
    }
    else if (t < 0.0f)
    {
        if (pt.a + pt.d > pt.b + pt.e)
            q = pt.EdgeST((pt.a + pt.d) - (pt.b + pt.e), false, s, t);
        else
            q = pt.EdgeS(s, t);
    }
    else
    {
        // Beyond the far edge only: the minimum is on that edge, and n <= 0 clamps it to the
        // vertex (0, 1).
        const float n = (pt.c + pt.e) - (pt.b + pt.d);
        if (n <= 0.0f)
        {
            s = 0.0f;
            t = 1.0f;
            q = pt.c + 2.0f * pt.e + pt.f;
        }
        else
            q = pt.EdgeST(n, true, s, t);
    }
    return Root(q);
}

float DistancePointTriangle(const C3DLine& p, const C3DTriangle& tri, float& s, float& t)
{
    return DistancePointTriangle(p.m_Origin, tri, s, t);
}

// ---- segment and triangle ----

namespace
{
struct Candidate
{
    // Offer keeps the first of equal distances, so the order of Evaluate calls settles ties.
    float dist = 0.0f, r = 0.0f, s = 0.0f, t = 0.0f;
    bool set = false;

    // A later candidate wins only when strictly nearer.
    void Offer(float cd, float cr, float cs, float ct)
    {
        if (!set || cd < dist)
        {
            dist = cd;
            r = cr;
            s = cs;
            t = ct;
            set = true;
        }
    }
};

enum Which
{
    E0,
    E1,
    E2,
    P0,
    P1
};

// Measures the segment against one triangle edge, or one segment end against the triangle, and
// maps that query's parameters back to (r, s, t).
void Evaluate(Which which, const C3DLine& seg, const C3DTriangle& tri, Candidate& best)
{
    float r = 0.0f, s = 0.0f, t = 0.0f, d = 0.0f;
    switch (which)
    {
    case E0:
        d = DistanceSegmentSegment(seg, C3DLine(tri.m_Origin, tri.m_Edge0), r, s);
        t = 0.0f;
        break;
    case E1:
        d = DistanceSegmentSegment(seg, C3DLine(tri.m_Origin, tri.m_Edge1), r, t);
        s = 0.0f;
        break;
    case E2:
    {
        C3DVector start, dir;
        tri.m_Origin.Add(start, tri.m_Edge0);
        tri.m_Edge1.Subtract(dir, tri.m_Edge0);
        float u = 0.0f;
        d = DistanceSegmentSegment(seg, C3DLine(start, dir), r, u);
        // The third edge runs from O + E0 along E1 - E0, so its parameter u is the point (1 - u,
        // u) in (s, t).
        s = 1.0f - u;
        t = u;
        break;
    }
    case P0:
        d = DistancePointTriangle(seg.m_Origin, tri, s, t);
        r = 0.0f;
        break;
    case P1:
    {
        C3DVector end;
        seg.m_Origin.Add(end, seg.m_Direction);
        d = DistancePointTriangle(end, tri, s, t);
        r = 1.0f;
        break;
    }
    }
    best.Offer(d, r, s, t);
}
} // namespace

float DistanceSegmentTriangle(const C3DLine& seg, const C3DTriangle& tri, float& r, float& s, float& t)
{
    const C3DVector& dir = seg.m_Direction;
    C3DVector delta;
    tri.m_Origin.Subtract(delta, seg.m_Origin);
    // Coefficients of the squared distance from seg.O + r D to O + s E0 + t E1 as a quadratic in
    // (r, s, t): the a's form its symmetric matrix, the b's are half its linear term, and
    // |delta|^2 is its constant.
    const float a00 = DotProduct(dir, dir);
    const float a01 = -DotProduct(dir, tri.m_Edge0);
    const float a02 = -DotProduct(dir, tri.m_Edge1);
    const float a11 = DotProduct(tri.m_Edge0, tri.m_Edge0);
    const float a12 = DotProduct(tri.m_Edge0, tri.m_Edge1);
    const float a22 = DotProduct(tri.m_Edge1, tri.m_Edge1);
    const float b0 = -DotProduct(delta, dir);
    const float b1 = DotProduct(delta, tri.m_Edge0);
    const float b2 = DotProduct(delta, tri.m_Edge1);
    // Cofactors of that matrix; det expands along the first row. It is the Gram determinant of D,
    // E0 and E1, so it also vanishes for a zero direction or a zero-area triangle, which therefore
    // take the parallel branch too.
    const float cof00 = a11 * a22 - a12 * a12;
    const float cof01 = a02 * a12 - a01 * a22;
    const float cof02 = a01 * a12 - a02 * a11;
    const float det = a00 * cof00 + a01 * cof01 + a02 * cof02;

    Candidate best;
    if (std::fabs(det) < PARALLEL)
    {
        // The segment runs parallel to the triangle's plane.
        for (Which w : {E0, E1, E2, P0, P1})
            Evaluate(w, seg, tri, best);
    }
    else
    {
        const float cof11 = a00 * a22 - a02 * a02;
        const float cof12 = a02 * a01 - a00 * a12;
        const float cof22 = a00 * a11 - a01 * a01;
        // The unconstrained minimiser, solving M x = -b with the adjugate.
        const float rr = -(cof00 * b0 + cof01 * b1 + cof02 * b2) / det;
        const float ss = -(cof01 * b0 + cof11 * b1 + cof12 * b2) / det;
        const float tt = -(cof02 * b0 + cof12 * b1 + cof22 * b2) / det;

        // Triangle edges beside the point where (ss, tt) leaves the triangle, at most two: E0 when
        // tt < 0, E1 when ss < 0, and E2 when ss + tt > 1.
        Which edges[2];
        int count = 0;
        if (ss + tt <= 1.0f)
        {
            if (ss >= 0.0f)
            {
                if (tt < 0.0f)
                    edges[count++] = E0;
            }
            else
            {
                edges[count++] = E1;
                if (tt < 0.0f)
                    edges[count++] = E0;
            }
        }
        else if (ss >= 0.0f)
        {
            if (tt < 0.0f)
                edges[count++] = E0;
            edges[count++] = E2;
        }
        else
        {
            edges[count++] = E1;
            edges[count++] = E2;
        }

        if (count == 0 && rr >= 0.0f && rr <= 1.0f)
        {
            // The minimiser itself lies on the segment and in the triangle.
            r = rr;
            s = ss;
            t = tt;
            const float q = rr * (a00 * rr + a01 * ss + a02 * tt + 2.0f * b0) +
                            ss * (a01 * rr + a11 * ss + a12 * tt + 2.0f * b1) +
                            tt * (a02 * rr + a12 * ss + a22 * tt + 2.0f * b2) + DotProduct(delta, delta);
            return Root(q);
        }
        // Edges are offered before the endpoint, so an edge wins a tie. With edges listed and rr
        // in [0, 1], no endpoint is tried; with no edges, only the endpoint on rr's side is tried.
        // For a finite rr at least one query runs, so best is set.
        for (int i = 0; i < count; ++i)
            Evaluate(edges[i], seg, tri, best);
        if (rr > 1.0f)
            Evaluate(P1, seg, tri, best);
        else if (rr < 0.0f)
            Evaluate(P0, seg, tri, best);
    }
    r = best.r;
    s = best.s;
    t = best.t;
    return best.dist;
}
