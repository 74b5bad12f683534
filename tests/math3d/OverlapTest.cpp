/*
 * Checks the overlap, crossing and closest-point routines of Overlap.h, together with Clamp and
 * CrossProduct. Small tables of hand-placed cases pin the boundary rules (touching counts,
 * degenerate segments, front and back masks). Random segments from a fixed-seed generator are then
 * compared with SlabOverlap, a double-precision reference. Cases within a margin of touching are
 * skipped, so float rounding in the tested code cannot flip the answer. Each random test also
 * demands a minimum number of checked cases, so the skipping cannot quietly empty it.
 */
#include "Near.h"
#include "math3d/Overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>

namespace
{
// Unit axes, used as plane normals and as the turn axis of the flat box.
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Reference: does the segment a + t d, t in [0, 1], meet the box [lo, hi]? Slab clipping in double.
bool SlabOverlap(const double a[3], const double d[3], const double lo[3], const double hi[3], double margin,
                 bool& nearTouch)
{
    // The parameter interval starts as the whole segment, [0, 1], and each axis can only narrow
    // it.
    double t0 = 0.0, t1 = 1.0;
    nearTouch = false;
    for (int k = 0; k < 3; ++k)
    {
        // A direction this close to zero means the segment runs parallel to this axis's slab, so
        // the start coordinate alone decides; lying within margin of either face marks the case as
        // near a touch.
        if (std::fabs(d[k]) < 1e-12)
        {
            if (a[k] < lo[k] - margin || a[k] > hi[k] + margin)
                return false;
            if (a[k] < lo[k] + margin || a[k] > hi[k] - margin)
                nearTouch = true;
            continue;
        }
        // Entry and exit parameters of this slab; for a = -1, d = 3 on the slab [0, 1] they are
        // 1/3 and 2/3, and a negative d reverses them, hence the swap.
        double u0 = (lo[k] - a[k]) / d[k], u1 = (hi[k] - a[k]) / d[k];
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    }
    // An interval nearly empty, from either side, is a segment grazing an edge, corner or face
    // end, where the float code may answer either way.
    if (std::fabs(t1 - t0) < margin)
        nearTouch = true;
    // Equal entry and exit, a single touching point, counts as overlap.
    return t0 <= t1;
}

// The same linear congruential step as TestRng in Shapes.h, with a fixed seed of 777, so every run
// draws the same segments.
struct Rng
{
    uint32_t state = 777;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1), so the result lies in [lo, hi).
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    C3DVector Vec(float r) { return C3DVector(Next(-r, r), Next(-r, r), Next(-r, r)); }
};

// The box's axes are the columns of the axis-angle matrix, and m_Radius is the length of the
// half-extent vector, the distance from the centre to a corner.
COrientedBox TurnedBox(const C3DVector& centre, const C3DVector& axis, float angle, float e0, float e1, float e2)
{
    COrientedBox b;
    C3DMatrix m;
    m.SetAxisAngle(axis, angle);
    b.m_Center = centre;
    for (int i = 0; i < 3; ++i)
        b.m_Axis[i] = C3DVector(m.m[0][i], m.m[1][i], m.m[2][i]);
    b.m_HalfExtent[0] = e0;
    b.m_HalfExtent[1] = e1;
    b.m_HalfExtent[2] = e2;
    b.m_Radius = std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
    return b;
}
} // namespace

TEST(Overlap, SegmentAgainstBoundingBox)
{
    const CBoundingBox box(C3DVector(0, 0, 0), C3DVector(1, 1, 1));
    const struct
    {
        C3DVector p0, p1;
        bool overlap;
    } cases[] = {
        {C3DVector(2, 0, 0), C3DVector(3, 1, 1), false},          // beyond one face
        {C3DVector(0.2f, 0.3f, 0.4f), C3DVector(0.9f, 0.1f, 1), true}, // both ends inside or on
        {C3DVector(-1, 0.5f, 0.5f), C3DVector(2, 0.5f, 0.5f), true},  // straight through
        {C3DVector(0.5f, 2.2f, 0.5f), C3DVector(2.2f, 0.5f, 0.5f), false}, // past a corner
        {C3DVector(0.5f, 1.5f, 0.5f), C3DVector(1.5f, 0.5f, 0.5f), true},  // through the corner edge
        {C3DVector(0.5f, 0.5f, -3), C3DVector(0.5f, 0.5f, 5), true},
        {C3DVector(1.5f, 0.5f, 0.5f), C3DVector(1.5f, 0.5f, 0.5f), false}, // a point outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentBoundingBoxOverlap(c.p0, c.p1, box), c.overlap) << c.p0 << c.p1;

    // Random segments against the exact answer, away from touching cases.
    Rng rng;
    int checked = 0;
    // 2000 random segments with both ends in [-3, 3]^3 around the unit box.
    for (int i = 0; i < 2000; ++i)
    {
        const C3DVector p0 = rng.Vec(3), p1 = rng.Vec(3);
        // The direction is p1 - p0, so the reference's parameter range [0, 1] covers exactly the
        // tested segment.
        const double a[3] = {p0.x, p0.y, p0.z}, d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
        bool nearTouch;
        const bool expected = SlabOverlap(a, d, lo, hi, 1e-4, nearTouch);
        if (nearTouch)
            continue;
        ++checked;
        EXPECT_EQ(SegmentBoundingBoxOverlap(p0, p1, box), expected) << p0 << p1;
    }
    // At least 1500 of the 2000 must survive the near-touch filter.
    EXPECT_GT(checked, 1500);
}

TEST(Overlap, SegmentAgainstOrientedBox)
{
    // Centre (1, 2, 3), half extents 1, 0.5 and 2, turned 0.8 radians about (1, 2, -1).
    const COrientedBox box = TurnedBox(C3DVector(1, 2, 3), C3DVector(1, 2, -1), 0.8f, 1.0f, 0.5f, 2.0f);
    // A degenerate segment inside, and outside.
    EXPECT_TRUE(SegmentBoxOverlap(box.m_Center, box.m_Center, box));
    C3DVector outside;
    // Add writes centre + (0, 0, 5) into outside; the box's corner radius is sqrt(1 + 0.25 + 4),
    // about 2.29, so that point is clear of it.
    box.m_Center.Add(outside, C3DVector(0, 0, 5));
    EXPECT_FALSE(SegmentBoxOverlap(outside, outside, box));

    Rng rng;
    int checked = 0, hits = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const C3DVector p0 = rng.Vec(4), p1 = rng.Vec(4);
        C3DVector q0, q1;
        // Offsetting by the box centre (1, 2, 3) spreads the random ends around the box.
        p0.Add(q0, C3DVector(1, 2, 3));
        p1.Add(q1, C3DVector(1, 2, 3));
        // The segment in the box's own axes.
        C3DVector r0, r1;
        q0.Subtract(r0, box.m_Center);
        q1.Subtract(r1, box.m_Center);
        // The dot products with the box axes give each end's coordinates along them, so the
        // reference can treat the box as the axis-aligned region from lo to hi.
        const double a[3] = {DotProduct(r0, box.m_Axis[0]), DotProduct(r0, box.m_Axis[1]), DotProduct(r0, box.m_Axis[2])};
        const double b[3] = {DotProduct(r1, box.m_Axis[0]), DotProduct(r1, box.m_Axis[1]), DotProduct(r1, box.m_Axis[2])};
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        // These bounds repeat the half extents 1, 0.5 and 2 passed to TurnedBox above.
        const double hi[3] = {1.0, 0.5, 2.0}, lo[3] = {-1.0, -0.5, -2.0};
        bool nearTouch;
        const bool expected = SlabOverlap(a, d, lo, hi, 1e-4, nearTouch);
        if (nearTouch)
            continue;
        ++checked;
        hits += expected;
        EXPECT_EQ(SegmentBoxOverlap(q0, q1, box), expected) << q0 << q1;
    }
    EXPECT_GT(checked, 1500);
    // Requiring over 200 hits keeps the sample from being almost all misses.
    EXPECT_GT(hits, 200);

    // A zero half-extent makes a flat rectangle: its own axis never rejects.
    const COrientedBox flat = TurnedBox(C3DVector(), Z, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(SegmentBoxOverlap(C3DVector(0.5f, 0.5f, -1), C3DVector(0.5f, 0.5f, 1), flat));
    EXPECT_FALSE(SegmentBoxOverlap(C3DVector(1.5f, 0.5f, -1), C3DVector(1.5f, 0.5f, 1), flat));
    EXPECT_FALSE(SegmentBoxOverlap(C3DVector(0.5f, 0.5f, 0.1f), C3DVector(0.5f, 0.5f, 1), flat));
}

TEST(Overlap, PlaneVolumes)
{
    // The unit cube as six inward planes.
    const std::list<CPlane> cube = {CPlane(X, 0.0f),  CPlane(C3DVector(-1, 0, 0), -1.0f),
                                    CPlane(Y, 0.0f),  CPlane(C3DVector(0, -1, 0), -1.0f),
                                    CPlane(Z, 0.0f),  CPlane(C3DVector(0, 0, -1), -1.0f)};
    // These expectations hold when inside means normal . p >= d: CPlane(-X, -1) keeps -x >= -1,
    // that is x <= 1, so x = 1.01 falls outside.
    EXPECT_TRUE(PointInPlaneVolume(C3DVector(0.5f, 0.5f, 0.5f), cube));
    EXPECT_TRUE(PointInPlaneVolume(C3DVector(1.0f, 0.0f, 0.5f), cube)); // on a plane is inside
    EXPECT_FALSE(PointInPlaneVolume(C3DVector(1.01f, 0.5f, 0.5f), cube));
    // With no planes nothing can reject, so any point is inside; the sphere case at the end relies
    // on the same rule.
    EXPECT_TRUE(PointInPlaneVolume(C3DVector(99, 99, 99), {}));

    const C3DVector c(0.5f, 0.5f, 0.5f);
    // Radius 0.5 at the cube's centre exactly touches all six faces.
    EXPECT_TRUE(SphereInPlaneVolume(c, 0.5f, cube)); // equal to the bound passes
    EXPECT_FALSE(SphereInPlaneVolume(c, 0.51f, cube));
    // With radius 0.5, a centre at x = 1.4 overlaps the face x = 1 by 0.1, one at 1.5 just touches
    // it, and one at 1.6 leaves a gap of 0.1.
    EXPECT_TRUE(SphereTouchesPlaneVolume(C3DVector(1.4f, 0.5f, 0.5f), 0.5f, cube));
    EXPECT_TRUE(SphereTouchesPlaneVolume(C3DVector(1.5f, 0.5f, 0.5f), 0.5f, cube));
    EXPECT_FALSE(SphereTouchesPlaneVolume(C3DVector(1.6f, 0.5f, 0.5f), 0.5f, cube));
    EXPECT_TRUE(SphereInPlaneVolume(C3DVector(), 5.0f, {}));
}

TEST(Overlap, CrossingTriangles)
{
    // The triangle lies in the plane z = 5; (v1 - v0) x (v2 - v0) = (4, 0, 0) x (0, 4, 0) = (0, 0,
    // 16) points to +z, so above is its front.
    const C3DVector v0(0, 0, 5), v1(4, 0, 5), v2(0, 4, 5);
    const C3DVector above(1, 1, 9), below(1, 1, 1);
    // Front crossings (going down) need mask bit 1, back crossings bit 2.
    const struct
    {
        C3DVector p0, p1;
        int32_t mask;
        bool line, segment;
    } cases[] = {
        {above, below, 1, true, true},
        {above, below, 2, false, false},
        {below, above, 1, false, false},
        {below, above, 2, true, true},
        {above, below, 3, true, true},
        {below, above, 3, true, true},
        {C3DVector(2, 2, 9), C3DVector(2, 2, 5), 3, true, true},     // ends on the edge u + v = 1
        {C3DVector(0, 0, 9), C3DVector(0, 0, 1), 3, true, true},     // through a vertex
        {C3DVector(1, 1, 9), C3DVector(1, 1, 8), 3, true, false},    // the plane lies beyond the end
        {C3DVector(-1, 1, 5), C3DVector(3, 1, 5), 3, false, false},  // parallel, in the plane
        {C3DVector(3, 3, 9), C3DVector(3, 3, 1), 3, false, false},   // outside
    };
    // Each case is checked by the infinite-line test, the segment test and
    // IntersectSegmentTriangle; a segment ending exactly on the plane, as in the edge case, still
    // counts.
    for (const auto& c : cases)
    {
        EXPECT_EQ(LineCrossesTriangle(c.p0, c.p1, v0, v1, v2, c.mask), c.line) << c.p0 << c.p1 << c.mask;
        EXPECT_EQ(SegmentCrossesTriangle(c.p0, c.p1, v0, v1, v2, c.mask), c.segment) << c.p0 << c.p1 << c.mask;
        // The same answer as the hit test.
        CContactPoint h;
        IntersectSegmentTriangle(h, c.p0, c.p1, v0, v1, v2, c.mask);
        // A nonzero m_Flags means a hit, and must agree with SegmentCrossesTriangle for every
        // case.
        EXPECT_EQ(h.m_Flags != 0, c.segment);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN end must yield no crossing.
    EXPECT_FALSE(SegmentCrossesTriangle(above, C3DVector(1, nan, 1), v0, v1, v2, 3));
    // A repeated vertex gives a triangle of zero area, which nothing crosses.
    EXPECT_FALSE(LineCrossesTriangle(above, below, v0, v0, v2, 3)); // zero area
}

TEST(Overlap, ClosestPointsOfSegmentAndTriangle)
{
    const C3DVector v0(0, 0, 0), v1(4, 0, 0), v2(0, 4, 0);
    CPointPair r;
    // The vertical segment pierces the triangle at (1, 1, 0), so both closest points are that
    // point.
    ClosestPointsSegmentTriangle(r, C3DVector(1, 1, -1), C3DVector(1, 1, 3), v0, v1, v2);
    EXPECT_TRUE(VecNear(r.m_First, C3DVector(1, 1, 0)));
    EXPECT_TRUE(VecNear(r.m_Second, C3DVector(1, 1, 0)));
    // Seen from above, this segment at z = 2 runs away from the hypotenuse x + y = 4, so its start
    // (5, 5, 2) is its nearest point, and it projects onto the hypotenuse at (2, 2, 0).
    ClosestPointsSegmentTriangle(r, C3DVector(5, 5, 2), C3DVector(6, 6, 2), v0, v1, v2);
    EXPECT_TRUE(VecNear(r.m_First, C3DVector(5, 5, 2)));
    EXPECT_TRUE(VecNear(r.m_Second, C3DVector(2, 2, 0)));
}

TEST(Overlap, ClampAndCross)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float x, lo, hi, result;
    } cases[] = {{5, 0, 1, 1}, {-1, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {nan, 0, 1, 0}, {3, 2, 1, 1}, {1.5f, 2, 1, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(Clamp(c.x, c.lo, c.hi), c.result) << c.x << " " << c.lo << " " << c.hi;
    C3DVector r;
    // (1, 2, 3) x (4, 5, 6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3), compared through
    // the function's return value.
    EXPECT_EQ(CrossProduct(r, C3DVector(1, 2, 3), C3DVector(4, 5, 6)), C3DVector(-3, 6, -3));
}
