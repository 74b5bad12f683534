/*
 * Tests for the math3d geometry queries: barycentric weights, closest points, distances, and
 * intersections with planes, spheres, infinite cylinders and triangles, plus projecting a frame
 * point through a camera. Each case is built by hand so that its answer can be worked out exactly.
 * The output goes into a result struct such as CHitPoint, CHitSegment, CContactPoint or
 * CPointPair. The checks read its hit flag and points, and on a miss most queries are expected to
 * leave the point at the first input point. One test also checks ClosestPointsSegmentSegment
 * against DistanceSegmentSegment on random pairs.
 */
#include "Near.h"
#include "math3d/Distance.h"
#include "math3d/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Unit axis vectors; Z is the quarter-turn axis of the holder frame in ProjectFramePoint.
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Per-component linear interpolation; t outside [0, 1] extrapolates, so Lerp(eye, p, 2) ends as
// far past p as p is from eye.
C3DVector Lerp(const C3DVector& a, const C3DVector& b, float t)
{
    return C3DVector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Euclidean distance between two points, taken as the square root of the squared length of a - b
// built in the temporary d.
float Len(const C3DVector& a, const C3DVector& b)
{
    C3DVector d;
    return std::sqrt(a.Subtract(d, b).SquaredLength());
}
} // namespace

TEST(Geometry, BarycentricCoordinatesPickAUsableProjection)
{
    // The weights checked below are the coefficients of (B - A) and (C - A), so A gives (0, 0), B
    // gives (1, 0) and C gives (0, 1) whichever plane the triangle lies in.
    const struct
    {
        C3DVector a, b, c;
    } triangles[] = {
        {C3DVector(0, 2, 0), C3DVector(4, 2, 0), C3DVector(0, 2, 4)},     // y = const: XZ
        {C3DVector(1, 1, 7), C3DVector(5, 2, 7), C3DVector(2, 6, 7)},     // z = const: falls back to XY
        {C3DVector(3, 0, 0), C3DVector(3, 4, 1), C3DVector(3, -1, 5)},    // x = const: falls back to ZY
        {C3DVector(1, 2, 3), C3DVector(4, -1, 2), C3DVector(0, 5, -2)},   // general
    };
    for (const auto& tr : triangles)
    {
        CBarycentricPair w;
        BarycentricCoordinates(w, tr.a, tr.a, tr.b, tr.c);
        EXPECT_NEAR(w[0], 0.0f, 1e-6f);
        EXPECT_NEAR(w[1], 0.0f, 1e-6f);
        BarycentricCoordinates(w, tr.b, tr.a, tr.b, tr.c);
        EXPECT_NEAR(w[0], 1.0f, 1e-6f);
        EXPECT_NEAR(w[1], 0.0f, 1e-6f);
        BarycentricCoordinates(w, tr.c, tr.a, tr.b, tr.c);
        EXPECT_NEAR(w[0], 0.0f, 1e-6f);
        EXPECT_NEAR(w[1], 1.0f, 1e-6f);
        // An inner point: P - A = 0.2 (B - A) + 0.3 (C - A).
        C3DVector p(tr.a.x + 0.2f * (tr.b.x - tr.a.x) + 0.3f * (tr.c.x - tr.a.x),
                    tr.a.y + 0.2f * (tr.b.y - tr.a.y) + 0.3f * (tr.c.y - tr.a.y),
                    tr.a.z + 0.2f * (tr.b.z - tr.a.z) + 0.3f * (tr.c.z - tr.a.z));
        BarycentricCoordinates(w, p, tr.a, tr.b, tr.c);
        // The looser tolerance allows for the rounding in building p from the three corners.
        EXPECT_NEAR(w[0], 0.2f, 1e-5f);
        EXPECT_NEAR(w[1], 0.3f, 1e-5f);
    }
    // Degenerate in every projection.
    CBarycentricPair w;
    // A, B and C are (0,0,0), (1,1,1) and (2,2,2), which are collinear, so every projected area is
    // zero; both weights are expected to be exactly 0.
    BarycentricCoordinates(w, C3DVector(1, 1, 1), C3DVector(), C3DVector(1, 1, 1), C3DVector(2, 2, 2));
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
}

TEST(Geometry, ClosestPointsOnLinesSegmentsAndPlanes)
{
    const C3DVector a(0, 0, 0), b(4, 0, 0);
    C3DVector r;
    // With A = origin and B = (4,0,0), (2,3,0) projects to parameter 0.5, which is (2,0,0); points
    // projecting before A or past B are clamped to that end.
    EXPECT_EQ(ClosestPointOnSegment(r, C3DVector(2, 3, 0), a, b), C3DVector(2, 0, 0));
    EXPECT_EQ(ClosestPointOnSegment(r, C3DVector(9, 1, 1), a, b), b);
    EXPECT_EQ(ClosestPointOnSegment(r, C3DVector(-3, 1, 1), a, b), a);
    // A zero-length segment yields its single point for any query point.
    EXPECT_EQ(ClosestPointOnSegment(r, C3DVector(5, 5, 5), a, a), a);
    // The line is not clamped: (9,1,1) drops to (9,0,0), past B.
    EXPECT_TRUE(VecNear(ClosestPointOnLine(r, C3DVector(9, 1, 1), a, b), C3DVector(9, 0, 0)));
    EXPECT_EQ(ClosestPointOnLine(r, C3DVector(9, 1, 1), a, a), a);
    // Takes a point and a direction that need not be unit length; the line along (0,2,0) through
    // the origin gives (0,5,0), and a zero direction returns the line's point.
    EXPECT_TRUE(VecNear(ClosestPointOnLineDirection(r, a, C3DVector(0, 2, 0), C3DVector(1, 5, 1)), C3DVector(0, 5, 0)));
    EXPECT_EQ(ClosestPointOnLineDirection(r, C3DVector(1, 2, 3), C3DVector(), C3DVector(7, 7, 7)), C3DVector(1, 2, 3));
    // The plane is n·x = 2 with n = (0,0,2) unnormalised, so 2z = 2 puts the foot of (1,2,3) at z
    // = 1; a zero normal returns the point unchanged.
    EXPECT_TRUE(VecNear(ClosestPointOnPlane(r, C3DVector(1, 2, 3), C3DVector(0, 0, 2), 2.0f), C3DVector(1, 2, 1)));
    EXPECT_EQ(ClosestPointOnPlane(r, C3DVector(1, 2, 3), C3DVector(), 2.0f), C3DVector(1, 2, 3));

    // (9,3,4) is sqrt(3² + 4²) = 5 from the x axis; for the segment, (7,4,0) is nearest B =
    // (4,0,0), at offset (3,4,0), length 5.
    EXPECT_FLOAT_EQ(DistancePointLine(C3DVector(9, 3, 4), a, b), 5.0f);
    EXPECT_FLOAT_EQ(SquaredDistancePointLine(C3DVector(9, 3, 4), a, b), 25.0f);
    EXPECT_FLOAT_EQ(DistancePointSegment(C3DVector(7, 4, 0), a, b), 5.0f);
    EXPECT_FLOAT_EQ(SquaredDistancePointSegment(C3DVector(7, 4, 0), a, b), 25.0f);
    EXPECT_TRUE(LineNearPoint(a, b, C3DVector(9, 3, 4), 5.01f));
    // For the segment, (9,3,4) is nearest B, at sqrt(25 + 9 + 16) ≈ 7.07, beyond 5.01; (2,3,4) has
    // its foot inside the segment at distance 5.
    EXPECT_FALSE(LineNearPoint(a, b, C3DVector(9, 3, 4), 5.0f)); // strictly less
    EXPECT_FALSE(SegmentNearPoint(a, b, C3DVector(9, 3, 4), 5.01f));
    EXPECT_TRUE(SegmentNearPoint(a, b, C3DVector(2, 3, 4), 5.01f));
}

TEST(Geometry, ClosestPointsOfSegmentPairs)
{
    const struct
    {
        // first is the expected closest point on P (p0-p1), second the one on Q (q0-q1).
        C3DVector p0, p1, q0, q1, first, second;
    } cases[] = {
        // Crossing in their interiors: two equal points.
        {C3DVector(-1, 0, 0), C3DVector(1, 0, 0), C3DVector(0, -1, 0), C3DVector(0, 1, 0), C3DVector(), C3DVector()},
        // A T: the foot on the bar and the end of the stem.
        {C3DVector(-2, 0, 0), C3DVector(2, 0, 0), C3DVector(1, 3, 0), C3DVector(1, 1, 0), C3DVector(1, 0, 0),
         C3DVector(1, 1, 0)},
        // Collinear, length 2, overlapping by 1: the middle of the overlap on both.
        {C3DVector(0, 0, 0), C3DVector(2, 0, 0), C3DVector(1, 0, 0), C3DVector(3, 0, 0), C3DVector(1.5f, 0, 0),
         C3DVector(1.5f, 0, 0)},
        // The same with the second reversed.
        {C3DVector(0, 0, 0), C3DVector(2, 0, 0), C3DVector(3, 0, 0), C3DVector(1, 0, 0), C3DVector(1.5f, 0, 0),
         C3DVector(1.5f, 0, 0)},
        // A short segment beside the middle of a long parallel one.
        {C3DVector(4, 1, 0), C3DVector(6, 1, 0), C3DVector(0, 0, 0), C3DVector(10, 0, 0), C3DVector(5, 1, 0),
         C3DVector(5, 0, 0)},
        // Parallel, one entirely beyond the other: the nearer ends.
        {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(3, 1, 0), C3DVector(5, 1, 0), C3DVector(1, 0, 0),
         C3DVector(3, 1, 0)},
        // Skew, both beyond their ends.
        {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(3, 1, 2), C3DVector(3, 4, 2), C3DVector(1, 0, 0),
         C3DVector(3, 1, 2)},
        // A segment of length 0 is its one point.
        {C3DVector(1, 5, 0), C3DVector(1, 5, 0), C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(1, 5, 0),
         C3DVector(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        CPointPair r;
        ClosestPointsSegmentSegment(r, c.p0, c.p1, c.q0, c.q1);
        // Streaming the four ends names the failing case; C3DVector supports operator<<.
        EXPECT_TRUE(VecNear(r.m_First, c.first, 1e-5f)) << c.p0 << c.p1 << c.q0 << c.q1;
        EXPECT_TRUE(VecNear(r.m_Second, c.second, 1e-5f)) << c.p0 << c.p1 << c.q0 << c.q1;
    }
    // Random pairs agree with the exact distance query.
    uint32_t seed = 99;
    // Linear congruential generator with a fixed seed, so the 200 cases are the same every run;
    // the top 24 bits of seed over 2^24 lie in [0, 1), scaled to [-5, 5).
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 10.0f - 5.0f;
    };
    for (int i = 0; i < 200; ++i)
    {
        const C3DVector p0(next(), next(), next()), p1(next(), next(), next());
        const C3DVector q0(next(), next(), next()), q1(next(), next(), next());
        CPointPair r;
        ClosestPointsSegmentSegment(r, p0, p1, q0, q1);
        C3DVector dp, dq;
        float s, t;
        // DistanceSegmentSegment takes each segment as a C3DLine of start and direction (end minus
        // start); its s and t outputs are not checked here.
        const float d = DistanceSegmentSegment(C3DLine(p0, p1.Subtract(dp, p0)), C3DLine(q0, q1.Subtract(dq, q0)), s, t);
        const float len = Len(r.m_First, r.m_Second);
        // Squared lengths are compared, so both results are measured the same way.
        EXPECT_NEAR(len * len, d * d, 1e-4f) << i;
    }
}

TEST(Geometry, ClosestPointsOfLines)
{
    CPointPair r;
    ClosestPointsLineLine(r, C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(1, 1, 0));
    EXPECT_EQ(r.m_First, C3DVector(0, 0, 0));
    EXPECT_EQ(r.m_Second, C3DVector(0, 0, 0)); // parallel: (A, A)
    // The first line is the x axis and the second runs along y at x = 2, z = 7, so the nearest
    // points are (2,0,0) and (2,0,7).
    ClosestPointsLineLine(r, C3DVector(-5, 0, 0), C3DVector(-4, 0, 0), C3DVector(2, 3, 7), C3DVector(2, 5, 7));
    EXPECT_TRUE(VecNear(r.m_First, C3DVector(2, 0, 0)));
    EXPECT_TRUE(VecNear(r.m_Second, C3DVector(2, 0, 7)));
}

TEST(Geometry, LinesAndSegmentsThroughPlanes)
{
    // Point-normal form: the plane through q with normal n is z = 3; the equation form below uses
    // n·q = 2·3 = 6 for the same plane.
    const C3DVector n(0, 0, 2), q(5, 5, 3);
    CHitPoint h;
    // The direction (0,1,1) from (1,1,0) reaches z = 3 after three steps, at (1,4,3); the next
    // line runs along x and never reaches the plane, so the point stays at A.
    IntersectLinePlane(h, C3DVector(1, 1, 0), C3DVector(1, 2, 1), n, q);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(1, 4, 3)));
    IntersectLinePlane(h, C3DVector(1, 1, 0), C3DVector(2, 1, 0), n, q);
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(1, 1, 0));
    // Nearly parallel: only the equation form refuses it.
    IntersectLinePlane(h, C3DVector(0, 0, 0), C3DVector(1, 0, 0.0004f), n, q);
    EXPECT_EQ(h.m_Hit, 1);
    IntersectLinePlaneEquation(h, C3DVector(0, 0, 0), C3DVector(1, 0, 0.0004f), n, 6.0f);
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(0, 0, 0));
    // Along (0,1,1), 2z = 6 is reached at t = 3, which is (0,3,3).
    IntersectLinePlaneEquation(h, C3DVector(0, 0, 0), C3DVector(0, 1, 1), n, 6.0f);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(0, 3, 3)));

    // Segments: an end on the plane does not cross it; both ends on one side neither.
    IntersectSegmentPlane(h, C3DVector(0, 0, 0), C3DVector(0, 0, 3), n, q);
    EXPECT_EQ(h.m_Hit, 0);
    IntersectSegmentPlane(h, C3DVector(0, 0, 4), C3DVector(0, 0, 9), n, q);
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(0, 0, 4));
    IntersectSegmentPlane(h, C3DVector(0, 0, 0), C3DVector(0, 0, 4), n, q);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(0, 0, 3)));
    IntersectSegmentPlaneEquation(h, C3DVector(0, 0, 0), C3DVector(0, 0, 3), n, 6.0f);
    EXPECT_EQ(h.m_Hit, 0);
    IntersectSegmentPlaneEquation(h, C3DVector(0, 0, 0), C3DVector(0, 0, 4), n, 6.0f);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(0, 0, 3)));
}

TEST(Geometry, Spheres)
{
    // Containment is strict: a point at exactly the radius is not inside.
    EXPECT_TRUE(PointInSphere(C3DVector(0.5f, 0, 0), C3DVector(), 1.0f));
    EXPECT_FALSE(PointInSphere(C3DVector(1, 0, 0), C3DVector(), 1.0f));
    // Touching spheres do not overlap.
    EXPECT_FALSE(SpheresOverlap(C3DVector(), 1.0f, C3DVector(3, 0, 0), 2.0f));
    // Centre distance 2.9 is below the radius sum of 3.
    EXPECT_TRUE(SpheresOverlap(C3DVector(), 1.0f, C3DVector(2.9f, 0, 0), 2.0f));
    CSpherePenetration p;
    // Centres 2 apart with radii 1 and 2 give depth 3 - 2 = 1; touching gives depth 0 and no
    // overlap.
    SpherePenetration(p, C3DVector(), 1.0f, C3DVector(3, 0, 0), 2.0f);
    EXPECT_EQ(p.m_Depth, 0.0f);
    EXPECT_EQ(p.m_Overlap, 0);
    SpherePenetration(p, C3DVector(), 1.0f, C3DVector(0, 2, 0), 2.0f);
    EXPECT_EQ(p.m_Depth, 1.0f);
    EXPECT_EQ(p.m_Overlap, 1);

    CHitPoint h;
    // The reported point is the entry crossing: from x = -5 the unit sphere is first met at x =
    // -1.
    IntersectLineSphere(h, C3DVector(-5, 0, 0), C3DVector(5, 0, 0), C3DVector(), 1.0f);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(-1, 0, 0)));
    // Starting inside: the entry lies before A.
    IntersectLineSphere(h, C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(), 2.0f);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(-2, 0, 0)));
    // Tangent: a miss.
    IntersectLineSphere(h, C3DVector(-5, 1, 0), C3DVector(5, 1, 0), C3DVector(), 1.0f);
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(-5, 1, 0));
    // A line of two equal points misses.
    IntersectLineSphere(h, C3DVector(0, 0, 0), C3DVector(0, 0, 0), C3DVector(), 1.0f);
    EXPECT_EQ(h.m_Hit, 0);

    CHitSegment s;
    // At y = 0.6 the crossings are x = ±sqrt(1 - 0.36) = ±0.8.
    ClipLineSphere(s, C3DVector(-5, 0.6f, 0), C3DVector(5, 0.6f, 0), C3DVector(), 1.0f);
    EXPECT_EQ(s.m_Hit, 1);
    EXPECT_TRUE(VecNear(s.m_First, C3DVector(0.8f, 0.6f, 0))); // far crossing first
    EXPECT_TRUE(VecNear(s.m_Second, C3DVector(-0.8f, 0.6f, 0)));
    // On a miss, both output points are set to A.
    ClipLineSphere(s, C3DVector(-5, 1, 0), C3DVector(5, 1, 0), C3DVector(), 1.0f);
    EXPECT_EQ(s.m_Hit, 0);
    EXPECT_EQ(s.m_First, C3DVector(-5, 1, 0));
    EXPECT_EQ(s.m_Second, C3DVector(-5, 1, 0));
}

TEST(Geometry, InfiniteCylinders)
{
    // The cylinder is unbounded along its axis: the test lines at z = 3 lie outside the z range of
    // c0 and c1 yet still hit.
    const C3DVector c0(0, 0, -1), c1(0, 0, 1); // the z axis, radius 1
    CHitPoint h;
    // At y = 0.5 the radius-1 circle gives x = ±sqrt(1 - 0.25) = ±sqrt(0.75) ≈ ±0.866, and coming
    // from x = -5 the entry is the negative one.
    IntersectLineCylinder(h, C3DVector(-5, 0.5f, 3), C3DVector(5, 0.5f, 3), c0, c1, 1.0f);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(-std::sqrt(0.75f), 0.5f, 3), 1e-5f));
    IntersectLineCylinder(h, C3DVector(5, 0.5f, 3), C3DVector(-5, 0.5f, 3), c0, c1, 1.0f);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(std::sqrt(0.75f), 0.5f, 3), 1e-5f)); // on A's side
    // A slanted line through the axis.
    IntersectLineCylinder(h, C3DVector(-4, 0, -4), C3DVector(4, 0, 4), c0, c1, 2.0f);
    EXPECT_EQ(h.m_Hit, 1);
    EXPECT_TRUE(VecNear(h.m_Point, C3DVector(-2, 0, -2), 1e-5f));

    CHitSegment s;
    // Only symmetry is checked here: |x| = 0.8 at y = 0.6, with the two points mirrored.
    ClipLineCylinder(s, C3DVector(-5, 0.6f, 3), C3DVector(5, 0.6f, 3), c0, c1, 1.0f);
    EXPECT_EQ(s.m_Hit, 1);
    EXPECT_NEAR(std::fabs(s.m_First.x), 0.8f, 1e-5f);
    EXPECT_NEAR(s.m_First.x, -s.m_Second.x, 1e-5f);
    // Tangent lines and lines along the axis miss.
    IntersectLineCylinder(h, C3DVector(-5, 1, 3), C3DVector(5, 1, 3), c0, c1, 1.0f);
    EXPECT_EQ(h.m_Hit, 0);
    ClipLineCylinder(s, C3DVector(-5, 1, 3), C3DVector(5, 1, 3), c0, c1, 1.0f);
    EXPECT_EQ(s.m_Hit, 0);
    // This line is parallel to the axis, inside the cylinder; the miss leaves the point at A.
    IntersectLineCylinder(h, C3DVector(0.5f, 0, 0), C3DVector(0.5f, 0, 5), c0, c1, 1.0f);
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(0.5f, 0, 0));
}

TEST(HitTest, SegmentThroughTriangleInteriorEdgesAndVertices)
{
    // N = (V1 - V0) x (V2 - V0) points to +z: a segment going down crosses the front.
    const C3DVector v0(0, 0, 5), v1(4, 0, 5), v2(0, 4, 5);
    const struct
    {
        const char* what;
        C3DVector target; // point of the plane z = 5 the segment goes through
    } hits[] = {
        {"interior", C3DVector(1, 1, 5)},
        {"edge v0-v1 (v = 0)", C3DVector(2, 0, 5)},
        {"edge v0-v2 (u = 0)", C3DVector(0, 2, 5)},
        {"edge v1-v2 (u + v = 1)", C3DVector(2, 2, 5)},
        {"vertex v0", v0},
        {"vertex v1", v1},
        {"vertex v2", v2},
    };
    for (const auto& h : hits)
    {
        // From above (crossing the front, against the normal) and from below (the back).
        const C3DVector above(h.target.x, h.target.y, 9), below(h.target.x, h.target.y, 1);
        // Mask 3 accepts both faces; judging by the mask test below, the front-hit flags equal 9
        // and the back-hit flags 10.
        CContactPoint c;
        IntersectSegmentTriangle(c, above, below, v0, v1, v2, 3);
        // Edge and vertex targets count as hits, so the inside test includes its boundary.
        EXPECT_EQ(c.m_Flags, CONTACT_FRONT | CONTACT_HIT) << h.what;
        EXPECT_TRUE(VecNear(c.m_Point, h.target)) << h.what;
        IntersectSegmentTriangle(c, below, above, v0, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, CONTACT_BACK | CONTACT_HIT) << h.what;
        EXPECT_TRUE(VecNear(c.m_Point, h.target)) << h.what;
    }
    const struct
    {
        const char* what;
        C3DVector s0, s1;
    } misses[] = {
        {"outside the hypotenuse", C3DVector(2.1f, 2.1f, 9), C3DVector(2.1f, 2.1f, 1)},
        {"outside edge v0-v1", C3DVector(1, -0.01f, 9), C3DVector(1, -0.01f, 1)},
        {"outside edge v0-v2", C3DVector(-0.01f, 1, 9), C3DVector(-0.01f, 1, 1)},
        {"beyond a vertex", C3DVector(4.01f, 0, 9), C3DVector(4.01f, 0, 1)},
        {"ends short", C3DVector(1, 1, 9), C3DVector(1, 1, 5.01f)},
        {"starts beyond", C3DVector(1, 1, 4.99f), C3DVector(1, 1, 1)},
        {"parallel to the plane", C3DVector(-1, 1, 5), C3DVector(3, 1, 5)},
        {"zero length", C3DVector(1, 1, 5), C3DVector(1, 1, 5)},
    };
    for (const auto& m : misses)
    {
        // Flags and point start as 99 and (7,7,7), so a miss must overwrite both: flags 0 and the
        // point at s0.
        CContactPoint c(C3DVector(7, 7, 7), 99);
        IntersectSegmentTriangle(c, m.s0, m.s1, v0, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, 0) << m.what;
        EXPECT_EQ(c.m_Point, m.s0) << m.what;
    }
    // Ending or starting exactly on the triangle hits (t = 1, t = 0).
    CContactPoint c;
    // A segment that ends or starts on the plane inside the triangle still hits, at that end.
    IntersectSegmentTriangle(c, C3DVector(1, 1, 9), C3DVector(1, 1, 5), v0, v1, v2, 3);
    EXPECT_EQ(c.m_Flags, 9);
    EXPECT_EQ(c.m_Point, C3DVector(1, 1, 5));
    IntersectSegmentTriangle(c, C3DVector(1, 1, 5), C3DVector(1, 1, 1), v0, v1, v2, 3);
    EXPECT_EQ(c.m_Flags, 9);
    EXPECT_EQ(c.m_Point, C3DVector(1, 1, 5));
}

TEST(HitTest, MaskSelectsTheFaces)
{
    const C3DVector v0(0, 0, 5), v1(4, 0, 5), v2(0, 4, 5);
    const C3DVector above(1, 1, 9), below(1, 1, 1);
    const struct
    {
        bool front;
        int32_t mask;
        int32_t flags;
    } cases[] = {{true, 1, 9},  {true, 2, 0},  {true, 3, 9},  {true, 0, 0},   {true, 4, 0},  {true, 7, 9},
                 {false, 1, 0}, {false, 2, 10}, {false, 3, 10}, {false, 0, 0}, {false, 6, 10}};
    for (const auto& k : cases)
    {
        CContactPoint c;
        const C3DVector& s0 = k.front ? above : below;
        const C3DVector& s1 = k.front ? below : above;
        IntersectSegmentTriangle(c, s0, s1, v0, v1, v2, k.mask);
        EXPECT_EQ(c.m_Flags, k.flags) << k.front << " mask " << k.mask;
        // Every miss leaves the point at the segment start.
        if (k.flags == 0)
        {
            EXPECT_EQ(c.m_Point, s0);
        }
    }
}

TEST(HitTest, DegenerateInputsMiss)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const C3DVector v0(0, 0, 5), v1(4, 0, 5), v2(0, 4, 5);
    const C3DVector above(1, 1, 9), below(1, 1, 1);
    CContactPoint c;
    // Zero-area triangles: collinear corners and a single point.
    IntersectSegmentTriangle(c, above, below, v0, v1, C3DVector(8, 0, 5), 3);
    EXPECT_EQ(c.m_Flags, 0);
    IntersectSegmentTriangle(c, above, below, v0, v0, v0, 3);
    EXPECT_EQ(c.m_Flags, 0);
    // Not-a-number or infinite coordinates never count as a hit.
    for (const C3DVector& bad : {C3DVector(nan, 1, 1), C3DVector(1, nan, 1), C3DVector(1, 1, nan), C3DVector(inf, 1, 1)})
    {
        IntersectSegmentTriangle(c, above, bad, v0, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, 0) << bad;
        IntersectSegmentTriangle(c, bad, below, v0, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, 0) << bad;
        IntersectSegmentTriangle(c, above, below, bad, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, 0) << bad;
        // IntersectLineTriangle is expected to reject a non-finite point as well.
        IntersectLineTriangle(c, above, bad, v0, v1, v2, 3);
        EXPECT_EQ(c.m_Flags, 0) << bad;
    }
}

TEST(HitTest, RaysThroughAZoneQuadHitOneOfItsTriangles)
{
    // A zone's four corners are tested as the triangles (0, 1, 2) and (0, 2, 3), with a ray from the eye.
    const C3DVector q[4] = {C3DVector(-1.3f, -0.7f, 10), C3DVector(1.1f, -0.7f, 10), C3DVector(1.1f, 0.9f, 10.5f),
                            C3DVector(-1.3f, 0.9f, 10.5f)};
    const C3DVector eye(0.1f, 0.2f, 0.0f);
    // i and j run from 1 to 39 to stay off the quad's border. q1 - q0 plus q3 - q0 equals q2 - q0,
    // so the quad is a parallelogram and i == j lies on the shared diagonal q0-q2.
    for (int i = 1; i < 40; ++i)
    {
        for (int j = 1; j < 40; ++j)
        {
            if (i == j)
                continue; // on the shared diagonal, where rounding decides
            const C3DVector top = Lerp(q[0], q[1], i / 40.0f), bottom = Lerp(q[3], q[2], i / 40.0f);
            const C3DVector p = Lerp(top, bottom, j / 40.0f);
            CContactPoint a, b;
            // The segment ends at twice the eye-to-p distance, so p sits at its middle.
            IntersectSegmentTriangle(a, eye, Lerp(eye, p, 2.0f), q[0], q[1], q[2], 3);
            IntersectSegmentTriangle(b, eye, Lerp(eye, p, 2.0f), q[0], q[2], q[3], 3);
            // Exactly one of the two triangles must report the hit.
            EXPECT_EQ((a.m_Flags != 0) + (b.m_Flags != 0), 1) << i << " " << j;
            EXPECT_EQ(a.m_Flags | b.m_Flags, CONTACT_BACK | CONTACT_HIT) << i << " " << j; // winding away from the eye
            EXPECT_TRUE(VecNear(a.m_Flags ? a.m_Point : b.m_Point, p, 1e-5f)) << i << " " << j;
        }
    }
    // Beyond the quad: nothing.
    CContactPoint a, b;
    // Parameter 1.05 along the diagonal lands past q2, outside both triangles.
    const C3DVector outside = Lerp(q[0], q[2], 1.05f);
    IntersectSegmentTriangle(a, eye, Lerp(eye, outside, 2.0f), q[0], q[1], q[2], 3);
    IntersectSegmentTriangle(b, eye, Lerp(eye, outside, 2.0f), q[0], q[2], q[3], 3);
    EXPECT_EQ(a.m_Flags | b.m_Flags, 0);
}

TEST(HitTest, LineTriangleIsNotBoundedBySegmentEnds)
{
    const C3DVector v0(0, 0, 5), v1(4, 0, 5), v2(0, 4, 5);
    CContactPoint c;
    // Both points lie above z = 5, so only the unbounded line reaches the triangle, past B.
    IntersectLineTriangle(c, C3DVector(1, 1, 9), C3DVector(1, 1, 8), v0, v1, v2, 3);
    EXPECT_EQ(c.m_Flags, 9);
    EXPECT_TRUE(VecNear(c.m_Point, C3DVector(1, 1, 5)));
    IntersectSegmentTriangle(c, C3DVector(1, 1, 9), C3DVector(1, 1, 8), v0, v1, v2, 3);
    EXPECT_EQ(c.m_Flags, 0);
    // Before the start as well.
    IntersectLineTriangle(c, C3DVector(1, 1, 1), C3DVector(1, 1, 0), v0, v1, v2, 3);
    EXPECT_EQ(c.m_Flags, 9); // moving down crosses the front
    EXPECT_TRUE(VecNear(c.m_Point, C3DVector(1, 1, 5)));
}

TEST(Geometry, ProjectFramePoint)
{
    CCamera cam;
    cam.SetCenter(320, 240);
    // The viewport is the inclusive rect 0..639 by 0..479, and the camera sits at z = -10 in the
    // root frame.
    cam.SetViewport(CScreenRect(0, 0, 639, 479));
    cam.m_Frame.SetPosition(RootFrame, C3DVector(0, 0, -10));
    // Local (1,0,0) scaled by 2 is (2,0,0); the quarter turn about Z makes it (0,2,0), and the
    // offset (2,0,0) gives world (2,2,0).
    CFrame holder(nullptr, C3DVector(2, 0, 0), CQuaternion(Z, PI_F / 2), 2.0f);
    holder.SetParent(RootFrame, false);
    CHitPoint h;
    // (1, 0, 0) in the holder: world (2, 2, 0), view (2, 2, 10).
    ProjectFramePoint(h, cam, holder, C3DVector(1, 0, 0));
    EXPECT_EQ(h.m_Hit, 1);
    C3DVector expected;
    // The expectation comes from cam.Project, so the test checks the frame-to-view chain rather
    // than fixed pixel values.
    cam.Project(expected, C3DVector(2, 2, 10));
    EXPECT_TRUE(VecNear(h.m_Point, expected, 1e-4f));
    // Behind the camera: the input point, not visible.
    ProjectFramePoint(h, cam, holder, C3DVector(0, 0, -6));
    EXPECT_EQ(h.m_Hit, 0);
    EXPECT_EQ(h.m_Point, C3DVector(0, 0, -6));
}
