/*
 * Checks the distance queries from math3d/Distance.h against brute-force references. Each query's
 * returned distance must equal the distance between the points at its returned parameters. It must
 * also be no larger than what nested ternary searches find over the same parameter domains. Rng
 * gives every run the same inputs, At and AtTri rebuild points in double precision, and Range and
 * InDomain describe the line, ray and segment domains that CheckLinear enforces. Fixed cases pin
 * exact parameters, and degenerate inputs must still give finite results.
 */
#include "Near.h"
#include "math3d/Distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace
{
// Deterministic pseudo-random numbers in [lo, hi).
struct Rng
{
    // Fixed seed, so every Rng yields the same sequence and a failing case reproduces.
    uint32_t state = 12345;
    float Next(float lo, float hi)
    {
        // Linear congruential step; the uint32_t multiply and add wrap modulo 2^32 by the
        // language's rules.
        state = state * 1664525u + 1013904223u;
        // state >> 8 keeps the top 24 bits, and dividing by 2^24 = 16777216 maps them into [0, 1)
        // exactly, since 24 bits fit a float's significand. For example, Next(-5, 5) with state >>
        // 8 = 8388608 gives -5 + 10 × 0.5 = 0.
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    // Each coordinate is uniform in [-r, r), drawn in x, y, z order.
    C3DVector Vec(float r) { return C3DVector(Next(-r, r), Next(-r, r), Next(-r, r)); }
};

struct DVec
{
    double x, y, z;
};

// Point at parameter t, computed in double so the reference distance adds little rounding of its
// own.
DVec At(const C3DLine& l, double t)
{
    return {l.m_Origin.x + t * l.m_Direction.x, l.m_Origin.y + t * l.m_Direction.y, l.m_Origin.z + t * l.m_Direction.z};
}

// With s, t ≥ 0 and s + t ≤ 1 the point lies on the triangle.
DVec AtTri(const C3DTriangle& tr, double s, double t)
{
    return {tr.m_Origin.x + s * tr.m_Edge0.x + t * tr.m_Edge1.x, tr.m_Origin.y + s * tr.m_Edge0.y + t * tr.m_Edge1.y,
            tr.m_Origin.z + s * tr.m_Edge0.z + t * tr.m_Edge1.z};
}

double Dist(const DVec& a, const DVec& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Minimum of a convex function on [lo, hi] by ternary search.
double MinOn(double lo, double hi, const std::function<double(double)>& f)
{
    // Each pass keeps two thirds of the interval, so 48 passes shrink it by (2/3)^48 ≈ 3.5e-9,
    // about 1.4e-6 of the 400-wide line range. f is called twice per pass plus once at the end: 97
    // calls per search.
    for (int i = 0; i < 48; ++i)
    {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (f(a) < f(b))
            hi = b;
        else
            lo = a;
    }
    return f((lo + hi) / 2);
}

enum Kind
{
    LINE,
    RAY,
    SEGMENT
};

// An unbounded line is searched on [-200, 200] and a ray on [0, 200]. Cutting the domain can only
// raise the reference minimum, so it never makes the check d ≤ best stricter.
void Range(Kind k, double& lo, double& hi)
{
    lo = k == LINE ? -200.0 : 0.0;
    hi = k == SEGMENT ? 1.0 : 200.0;
}

bool InDomain(Kind k, float v)
{
    // No tolerance: a ray or segment parameter even slightly outside its range fails.
    return (k == LINE || v >= 0.0f) && (k != SEGMENT || v <= 1.0f);
}

using LinearQuery = float (*)(const C3DLine&, const C3DLine&, float&, float&);

// The query's distance is reached at its parameters, which lie in the domains, and no pair does better.
void CheckLinear(LinearQuery query, Kind ka, Kind kb, const C3DLine& a, const C3DLine& b)
{
    // Both start outside the ray and segment domains, so a query that leaves s or t unwritten
    // fails InDomain.
    float s = -7, t = -7;
    const float d = query(a, b, s, t);
    ASSERT_TRUE(std::isfinite(d));
    EXPECT_TRUE(InDomain(ka, s)) << s;
    EXPECT_TRUE(InDomain(kb, t)) << t;
    const double reached = Dist(At(a, s), At(b, t));
    // Mixed tolerance: absolute 1e-3 near zero, relative for larger values; reached = 9 allows
    // 0.01.
    EXPECT_NEAR(d, reached, 1e-3 * (1 + reached));
    double alo, ahi, blo, bhi;
    Range(ka, alo, ahi);
    Range(kb, blo, bhi);
    // Nesting is valid because the distance between two affine points is jointly convex in (s, t),
    // and minimising over t leaves a convex function of s. The cost is 97² = 9409 Dist calls per
    // pair.
    const double best = MinOn(alo, ahi, [&](double ss) {
        return MinOn(blo, bhi, [&](double tt) { return Dist(At(a, ss), At(b, tt)); });
    });
    // Only an upper bound: the query may beat the approximate search but may not lose to it beyond
    // the tolerance.
    EXPECT_LE(d, best + 1e-3 * (1 + best)) << "best " << best;
}
} // namespace

TEST(Distance, LinearQueriesReachTheMinimum)
{
    const struct
    {
        LinearQuery query;
        Kind a, b;
    } queries[] = {{DistanceLineLine, LINE, LINE},       {DistanceLineRay, LINE, RAY},
                   {DistanceLineSegment, LINE, SEGMENT}, {DistanceRayRay, RAY, RAY},
                   {DistanceRaySegment, RAY, SEGMENT},   {DistanceSegmentSegment, SEGMENT, SEGMENT}};
    for (const auto& q : queries)
    {
        // A fresh Rng per query, so all six queries see the same 80 line pairs.
        Rng rng;
        for (int i = 0; i < 60; ++i)
        {
            const C3DLine a(rng.Vec(5), rng.Vec(3)), b(rng.Vec(5), rng.Vec(3));
            SCOPED_TRACE(i);
            CheckLinear(q.query, q.a, q.b, a, b);
        }
        // Parallel and anti-parallel pairs, apart and overlapping.
        for (int i = 0; i < 20; ++i)
        {
            const C3DVector dir = rng.Vec(2);
            C3DVector other;
            // other = dir × k with k in [-2, 2): negative k gives anti-parallel directions, and k
            // near zero an almost zero direction.
            dir.ScaleTo(other, rng.Next(-2, 2));
            const C3DLine a(rng.Vec(3), dir), b(rng.Vec(3), other);
            // Offset by 100 so these traces are told apart from the 0 to 59 of the random loop.
            SCOPED_TRACE(100 + i);
            CheckLinear(q.query, q.a, q.b, a, b);
        }
    }
}

TEST(Distance, LinearQueryCases)
{
    float s, t;
    // Parallel lines one apart: t = 0 and s the projection of the second origin.
    EXPECT_FLOAT_EQ(DistanceLineLine(C3DLine(C3DVector(0, 0, 0), C3DVector(2, 0, 0)),
                                     C3DLine(C3DVector(3, 1, 0), C3DVector(1, 0, 0)), s, t),
                    1.0f);
    // Every t gives distance 1 here; the expected answer takes t = 0, and s = 3 / 2 because the
    // first direction has length 2.
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.5f);
    // Crossing lines.
    EXPECT_NEAR(DistanceLineLine(C3DLine(C3DVector(0, 0, 0), C3DVector(1, 0, 0)),
                                 C3DLine(C3DVector(3, -2, 5), C3DVector(0, 1, 0)), s, t),
                5.0f, 1e-6f);
    // The x axis against the line x = 3, z = 5 running along y: nearest points (3, 0, 0) and (3,
    // 0, 5), so s = 3, and t = 2 from y = -2 + t.
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Segment end beyond the line's foot: t = 1, s the foot of the segment's end.
    EXPECT_NEAR(DistanceLineSegment(C3DLine(C3DVector(0, 0, 0), C3DVector(1, 0, 0)),
                                    C3DLine(C3DVector(2, 5, 1), C3DVector(1, -2, 0)), s, t),
                std::sqrt(10.0f), 1e-5f);
    // The segment runs from (2, 5, 1) to (3, 3, 1); its distance to the x axis, √(y² + 1), is
    // least at the end y = 3, giving √10 with foot x = 3.
    EXPECT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(s, 3.0f);
    // Collinear segments, same direction, the first starting inside the second.
    EXPECT_EQ(DistanceSegmentSegment(C3DLine(C3DVector(1, 0, 0), C3DVector(1, 0, 0)),
                                     C3DLine(C3DVector(0, 0, 0), C3DVector(4, 0, 0)), s, t),
              0.0f);
    // The first start (1, 0, 0) lies a quarter of the way along the 0-to-4 segment.
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Crossing segments.
    EXPECT_NEAR(DistanceSegmentSegment(C3DLine(C3DVector(-1, 0, 0), C3DVector(2, 0, 0)),
                                       C3DLine(C3DVector(0, -1, 1), C3DVector(0, 2, 0)), s, t),
                1.0f, 1e-6f);
    // Both midpoints: (0, 0, 0) on the first, (0, 0, 1) on the second.
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(Distance, ZeroDirectionsStayFinite)
{
    const C3DLine point(C3DVector(1, 2, 3), C3DVector(0, 0, 0));
    const C3DLine line(C3DVector(0, 0, 0), C3DVector(1, 0, 0));
    for (LinearQuery q : {DistanceLineLine, DistanceLineRay, DistanceLineSegment, DistanceRayRay,
                          DistanceRaySegment, DistanceSegmentSegment})
    {
        float s = 0, t = 0;
        EXPECT_TRUE(std::isfinite(q(point, line, s, t)));
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
        EXPECT_TRUE(std::isfinite(q(line, point, s, t)));
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
        EXPECT_TRUE(std::isfinite(q(point, point, s, t)));
        // Zero tolerance: two equal points must give exactly 0.
        EXPECT_NEAR(q(point, point, s, t), 0.0f, 0.0f);
    }
}

TEST(Distance, PointTriangle)
{
    const C3DTriangle tri(C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(0, 4, 0));
    const struct
    {
        C3DVector p;
        float dist, s, t;
    } cases[] = {
        {C3DVector(1, 1, 3), 3.0f, 0.25f, 0.25f},  // above the interior: height, foot point
        {C3DVector(-1, -1, 0), std::sqrt(2.0f), 0, 0},
        {C3DVector(6, -1, 0), std::sqrt(5.0f), 1, 0},
        {C3DVector(-1, 7, 0), std::sqrt(10.0f), 0, 1},
        {C3DVector(2, -3, 0), 3.0f, 0.5f, 0},       // beyond the edge t = 0
        {C3DVector(-2, 1, 0), 2.0f, 0, 0.25f},      // beyond the edge s = 0
        {C3DVector(3, 3, 0), std::sqrt(2.0f), 0.5f, 0.5f}, // beyond the edge s + t = 1
    };
    // For example, (3, 3, 0) lies past the edge s + t = 1; its nearest point is (2, 2, 0) =
    // 0.5·(4, 0, 0) + 0.5·(0, 4, 0), 1 away in x and in y, so √2.
    for (const auto& c : cases)
    {
        float s = -1, t = -1;
        EXPECT_NEAR(DistancePointTriangle(c.p, tri, s, t), c.dist, 1e-5f) << c.p;
        EXPECT_NEAR(s, c.s, 1e-6f) << c.p;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.p;
    }
    // Against a reference search, on random triangles and points.
    Rng rng;
    for (int i = 0; i < 200; ++i)
    {
        const C3DTriangle tr(rng.Vec(4), rng.Vec(4), rng.Vec(4));
        const C3DVector p = rng.Vec(8);
        float s, t;
        // Here the point is passed as a C3DLine with zero direction, unlike the C3DVector in the
        // table above.
        const float d = DistancePointTriangle(C3DLine(p, C3DVector()), tr, s, t);
        EXPECT_GE(s, 0.0f);
        EXPECT_GE(t, 0.0f);
        // Small slack for rounding in the returned pair.
        EXPECT_LE(s + t, 1.0f + 1e-6f);
        const DVec pd{p.x, p.y, p.z};
        EXPECT_NEAR(d, Dist(pd, AtTri(tr, s, t)), 1e-3);
        // The inner range [0, 1 − ss] keeps every sample on the triangle.
        const double best =
            MinOn(0, 1, [&](double ss) { return MinOn(0, 1 - ss, [&](double tt) { return Dist(pd, AtTri(tr, ss, tt)); }); });
        EXPECT_LE(d, best + 1e-4 * (1 + best)) << i;
    }
}

TEST(Distance, SegmentTriangle)
{
    const C3DTriangle tri(C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(0, 4, 0));
    float r, s, t;
    // Piercing: 0 at the crossing.
    EXPECT_NEAR(DistanceSegmentTriangle(C3DLine(C3DVector(1, 1, -1), C3DVector(0, 0, 4)), tri, r, s, t), 0.0f,
                1e-6f);
    // The segment runs from z = -1 to z = 3 and crosses z = 0 at r = 1/4, above (1, 1, 0), which
    // is 1/4 along each 4-long edge.
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Lying in the plane and crossing the triangle: an edge candidate answers 0.
    EXPECT_NEAR(DistanceSegmentTriangle(C3DLine(C3DVector(-1, 1, 0), C3DVector(3, 0, 0)), tri, r, s, t), 0.0f,
                1e-6f);
    // Parallel above the interior: every point is 1 away; the tie keeps the first nearest candidate (P0).
    EXPECT_FLOAT_EQ(DistanceSegmentTriangle(C3DLine(C3DVector(1, 1, 1), C3DVector(1, 0, 0)), tri, r, s, t), 1.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Ending short of the triangle: the end point's distance.
    EXPECT_NEAR(DistanceSegmentTriangle(C3DLine(C3DVector(1, 1, 5), C3DVector(0, 0, -3)), tri, r, s, t), 2.0f,
                1e-6f);
    // The segment goes from z = 5 down to z = 2 above the interior point (1, 1), so its end r = 1
    // is nearest, 2 above.
    EXPECT_EQ(r, 1.0f);

    Rng rng;
    // Few iterations: three nested searches call Dist 97³ ≈ 913 000 times per case.
    for (int i = 0; i < 25; ++i)
    {
        const C3DTriangle tr(rng.Vec(4), rng.Vec(4), rng.Vec(4));
        const C3DLine seg(rng.Vec(6), rng.Vec(6));
        const float d = DistanceSegmentTriangle(seg, tr, r, s, t);
        EXPECT_TRUE(r >= 0.0f && r <= 1.0f);
        // Unlike the point test, slightly negative s and t are allowed, and s + t gets 1e-5 of
        // slack.
        EXPECT_TRUE(s >= -1e-6f && t >= -1e-6f && s + t <= 1.0f + 1e-5f) << s << " " << t;
        EXPECT_NEAR(d, Dist(At(seg, r), AtTri(tr, s, t)), 1e-3);
        const double best = MinOn(0, 1, [&](double rr) {
            return MinOn(0, 1, [&](double ss) {
                return MinOn(0, 1 - ss, [&](double tt) { return Dist(At(seg, rr), AtTri(tr, ss, tt)); });
            });
        });
        EXPECT_LE(d, best + 1e-3 * (1 + best)) << i;
    }
}

TEST(Distance, DegenerateTrianglesStayFinite)
{
    const C3DTriangle flat(C3DVector(0, 0, 0), C3DVector(2, 0, 0), C3DVector(4, 0, 0)); // zero area
    const C3DTriangle dot(C3DVector(1, 1, 1), C3DVector(), C3DVector());
    for (const C3DTriangle& tr : {flat, dot})
    {
        float r, s, t;
        const float d1 = DistancePointTriangle(C3DVector(1, 3, 0), tr, s, t);
        EXPECT_TRUE(std::isfinite(d1) && std::isfinite(s) && std::isfinite(t));
        const float d2 = DistanceSegmentTriangle(C3DLine(C3DVector(1, 3, -1), C3DVector(0, 0, 2)), tr, r, s, t);
        EXPECT_TRUE(std::isfinite(d2) && std::isfinite(r) && std::isfinite(s) && std::isfinite(t));
        // Rebuilds the segment point (1, 3, -1) + r·(0, 0, 2), so the distance must also match the
        // returned parameters, not only be finite.
        EXPECT_NEAR(d2, Dist(DVec{1, 3, -1 + 2.0 * r}, AtTri(tr, s, t)), 1e-4);
    }
}
