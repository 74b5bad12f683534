/*
 * Checks the bounding-volume builders. These are min/max boxes, oriented boxes fitted along the
 * coordinate axes (FitAxisAlignedBox) or along the cloud's own directions (FitHullBox), and
 * FitOrientedBox, which returns the smaller of those two, with ties going to the hull box. It also
 * checks the Jacobi eigen solver and a box for a mesh whose vertex groups sit in different frames.
 * Results are compared in double against reference computations from the same points. ExpectHolds
 * is the invariant every oriented box must keep: finite values, orthonormal axes, a radius equal
 * to the length of the half-extent vector, and every point within the half extents.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/BoundingVolumes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <list>

namespace
{
float v3At(const C3DVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Product of the half extents, one eighth of the box volume, which is enough to compare boxes.
float Volume(const COrientedBox& b) { return b.m_HalfExtent[0] * b.m_HalfExtent[1] * b.m_HalfExtent[2]; }

// Also requires nonnegative half extents, so a fit that yields NaN, infinity or a negative extent
// on degenerate input fails.
bool Finite(const COrientedBox& b)
{
    bool ok = std::isfinite(b.m_Radius) && std::isfinite(b.m_Center.x) && std::isfinite(b.m_Center.y) &&
              std::isfinite(b.m_Center.z);
    for (int k = 0; k < 3; ++k)
        ok = ok && std::isfinite(b.m_HalfExtent[k]) && b.m_HalfExtent[k] >= 0 && std::isfinite(b.m_Axis[k].x) &&
             std::isfinite(b.m_Axis[k].y) && std::isfinite(b.m_Axis[k].z);
    return ok;
}

// Orthonormal axes, a radius from the half extents, and every point inside (in double, within tol).
void ExpectHolds(const COrientedBox& b, const std::vector<C3DVector>& points, double tol)
{
    ASSERT_TRUE(Finite(b));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(DVec(b.m_Axis[i]).Dot(DVec(b.m_Axis[j])), i == j ? 1.0 : 0.0, 1e-4);
    // The tolerance grows with the radius so that large boxes are not held to an absolute error.
    EXPECT_NEAR(b.m_Radius, std::sqrt(DVec(b.m_HalfExtent[0], b.m_HalfExtent[1], b.m_HalfExtent[2]).Dot(
                                DVec(b.m_HalfExtent[0], b.m_HalfExtent[1], b.m_HalfExtent[2]))),
                1e-4 * (1 + b.m_Radius));
    // The projection of each point's offset from the center onto each axis must stay within that
    // axis's half extent plus tol.
    for (const C3DVector& p : points)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs((DVec(p) - DVec(b.m_Center)).Dot(DVec(b.m_Axis[k]))), b.m_HalfExtent[k] + tol) << p;
}

std::vector<C3DVector> Cloud(TestRng& rng, int n, float r)
{
    std::vector<C3DVector> points;
    for (int i = 0; i < n; ++i)
        points.push_back(rng.Vec(r));
    return points;
}
} // namespace

TEST(BoundingVolumes, BoundingBoxHoldsItsPointsTightly)
{
    CBoundingBox box;
    // With no points the box is inverted: min at FLT_MAX and max at -FLT_MAX.
    ComputeBoundingBox(box, std::vector<C3DVector>{});
    EXPECT_EQ(box.m_Min, C3DVector(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(box.m_Max, C3DVector(-FLT_MAX, -FLT_MAX, -FLT_MAX));

    TestRng rng(8);
    for (int round = 0; round < 50; ++round)
    {
        const std::vector<C3DVector> points = Cloud(rng, 1 + rng.Int(100), 1000.0f);
        ComputeBoundingBox(box, points);
        for (int k = 0; k < 3; ++k)
        {
            double lo = 1e30, hi = -1e30;
            for (const C3DVector& p : points)
            {
                lo = std::min(lo, double(v3At(p, k)));
                hi = std::max(hi, double(v3At(p, k)));
            }
            // Exact equality: the box holds the input coordinates themselves, with no arithmetic
            // on them.
            EXPECT_EQ(double(v3At(box.m_Min, k)), lo);
            EXPECT_EQ(double(v3At(box.m_Max, k)), hi);
        }
    }
}

TEST(BoundingVolumes, AxisAlignedFit)
{
    COrientedBox box;
    FitAxisAlignedBox(box, {C3DVector(1, 2, 3)});
    EXPECT_EQ(box.m_Center, C3DVector(1, 2, 3));
    // One point gives zero extents, zero radius and the identity axes.
    EXPECT_EQ(box.m_Radius, 0.0f);
    EXPECT_EQ(box.m_Axis[0], C3DVector(1, 0, 0));
    EXPECT_EQ(box.m_Axis[1], C3DVector(0, 1, 0));
    EXPECT_EQ(box.m_Axis[2], C3DVector(0, 0, 1));
    EXPECT_EQ(box.m_HalfExtent[0], 0.0f);

    FitAxisAlignedBox(box, {C3DVector(-1, 0, 2), C3DVector(3, 4, 2), C3DVector(0, -2, 6)});
    // x spans -1..3, y -2..4 and z 2..6, so the center is (1,1,4), the half extents are 2, 3 and
    // 2, and the radius is sqrt(4 + 9 + 4) = sqrt 17.
    EXPECT_EQ(box.m_Center, C3DVector(1, 1, 4));
    EXPECT_EQ(box.m_HalfExtent[0], 2.0f);
    EXPECT_EQ(box.m_HalfExtent[1], 3.0f);
    EXPECT_EQ(box.m_HalfExtent[2], 2.0f);
    EXPECT_FLOAT_EQ(box.m_Radius, std::sqrt(17.0f));

    // Nothing to bound: the zero box, not one of infinite extent.
    FitAxisAlignedBox(box, {});
    EXPECT_TRUE(Finite(box));
    EXPECT_EQ(box.m_Center, C3DVector());
    EXPECT_EQ(box.m_Radius, 0.0f);
}

TEST(BoundingVolumes, HullBoxFollowsTheCloud)
{
    // A long thin cloud along the cube's diagonal: the hull box lies along it and is the smaller one.
    TestRng rng(12);
    std::vector<C3DVector> points;
    // Points along (1,1,1) from -10 to 10, with small jitter from rng.Vec(0.2f).
    for (int i = 0; i < 200; ++i)
    {
        const float t = rng.Next(-10, 10);
        const C3DVector off = rng.Vec(0.2f);
        points.push_back(C3DVector(t + off.x, t + off.y, t + off.z));
    }
    COrientedBox hull, aligned, best;
    FitHullBox(hull, points);
    FitAxisAlignedBox(aligned, points);
    FitOrientedBox(best, points);
    ExpectHolds(hull, points, 1e-3);
    const C3DVector diagonal(0.57735026f, 0.57735026f, 0.57735026f);
    float along = 0;
    for (const C3DVector& a : hull.m_Axis)
        along = std::max(along, std::fabs(DotProduct(a, diagonal)));
    EXPECT_GT(along, 0.999f);
    EXPECT_LT(Volume(hull), Volume(aligned) / 10);
    // FitOrientedBox chose the hull box here, shown by the center and first extent.
    EXPECT_EQ(best.m_Center, hull.m_Center);
    EXPECT_EQ(best.m_HalfExtent[0], hull.m_HalfExtent[0]);

    // A box's corners: both fits have the same volume up to rounding, and equal volumes give the hull box.
    std::vector<C3DVector> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 4.0f : 0.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 1.0f : 0.0f);
    FitHullBox(hull, corners);
    FitAxisAlignedBox(aligned, corners);
    FitOrientedBox(best, corners);
    ExpectHolds(hull, corners, 1e-4);
    EXPECT_NEAR(Volume(hull), Volume(aligned), 1e-4);
    // Whichever box is smaller wins, and a tie goes to the hull box.
    EXPECT_EQ(best.m_Center, Volume(aligned) < Volume(hull) ? aligned.m_Center : hull.m_Center);

    // Random clouds, turned: the hull box holds every point, and the better fit is never the larger.
    for (int round = 0; round < 30; ++round)
    {
        std::vector<C3DVector> cloud = Cloud(rng, 4 + rng.Int(60), 5.0f);
        const CQuaternion q = rng.Rotation();
        for (C3DVector& p : cloud)
        {
            C3DVector r;
            // Stretched by 3 on x and 0.5 on z, then turned, so the cloud's long directions are
            // not the coordinate axes.
            RotateVector(r, q, C3DVector(p.x * 3, p.y, p.z * 0.5f));
            p = r;
        }
        FitHullBox(hull, cloud);
        FitAxisAlignedBox(aligned, cloud);
        FitOrientedBox(best, cloud);
        ExpectHolds(hull, cloud, 1e-3);
        ExpectHolds(best, cloud, 1e-3);
        EXPECT_LE(Volume(best), std::max(Volume(hull), Volume(aligned)));
        // Exact equality: FitOrientedBox returns one of the two fits unchanged, the smaller one.
        EXPECT_EQ(Volume(best), std::min(Volume(hull), Volume(aligned)));
    }
}

TEST(BoundingVolumes, DegenerateSetsGiveFiniteBoxes)
{
    // Point sets with no volume, where the cloud's directions are undefined or repeated; every fit
    // must still be finite and hold its points.
    const struct
    {
        const char* name;
        std::vector<C3DVector> points;
    } cases[] = {
        {"empty", {}},
        {"one point", {C3DVector(1, 2, 3)}},
        {"all equal", std::vector<C3DVector>(12, C3DVector(-4, 5, 6))},
        {"two points", {C3DVector(0, 0, 0), C3DVector(1, 2, 3)}},
        {"collinear", {C3DVector(0, 0, 0), C3DVector(1, 1, 1), C3DVector(3, 3, 3), C3DVector(-2, -2, -2)}},
        {"on an axis", {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(5, 0, 0), C3DVector(2, 0, 0)}},
        {"coplanar", {C3DVector(0, 0, 1), C3DVector(1, 0, 1), C3DVector(0, 1, 1), C3DVector(1, 1, 1), C3DVector(0.5f, 0.2f, 1)}},
        {"tilted plane", {C3DVector(0, 0, 0), C3DVector(1, 1, 1), C3DVector(1, -1, 0), C3DVector(2, 0, 1), C3DVector(0.5f, 0.3f, 0.4f)}},
        {"three points", {C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(0, 3, 0)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COrientedBox hull, best, aligned;
        FitHullBox(hull, c.points);
        FitOrientedBox(best, c.points);
        FitAxisAlignedBox(aligned, c.points);
        ExpectHolds(hull, c.points, 1e-4);
        ExpectHolds(best, c.points, 1e-4);
        ExpectHolds(aligned, c.points, 1e-4);
    }
}

TEST(BoundingVolumes, JacobiEigenDecomposes)
{
    CEigenSystem e;
    // For a diagonal matrix, the values come back in diagonal order, unsorted, with the unit axes
    // as vectors.
    JacobiEigen(e, C3DMatrix(3, 0, 0, 0, -1, 0, 0, 0, 2));
    EXPECT_EQ(e.m_Values, (std::vector<float>{3, -1, 2}));
    EXPECT_EQ(e.m_Vectors[0], C3DVector(1, 0, 0));
    EXPECT_EQ(e.m_Vectors[1], C3DVector(0, 1, 0));
    EXPECT_EQ(e.m_Vectors[2], C3DVector(0, 0, 1));

    TestRng rng(2);
    for (int round = 0; round < 200; ++round)
    {
        float m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                m[i][j] = m[j][i] = rng.Next(-10, 10);
        const C3DMatrix matrix(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
        JacobiEigen(e, matrix);
        ASSERT_EQ(e.m_Values.size(), 3u);
        ASSERT_EQ(e.m_Vectors.size(), 3u);
        for (int k = 0; k < 3; ++k)
        {
            // M v = lambda v, in double.
            const DVec v(e.m_Vectors[k]);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z, e.m_Values[k] * v[i], 1e-4 * 30);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(v.Dot(DVec(e.m_Vectors[j])), k == j ? 1.0 : 0.0, 1e-5);
        }
        // The eigenvalues must sum to the trace.
        EXPECT_NEAR(e.m_Values[0] + e.m_Values[1] + e.m_Values[2], m[0][0] + m[1][1] + m[2][2], 1e-4);
    }
}

TEST(BoundingVolumes, MeshBoxThroughGroupFrames)
{
    TestMesh mesh;
    TestRng rng(6);
    for (int i = 0; i < 9; ++i)
        mesh.vertices.push_back(rng.Vec(3.0f));
    // Counts take consecutive vertices: 4 for the first frame, none for the second and 5 for the
    // third.
    mesh.groupCounts = {4, 0, 5};
    CFrame space(nullptr, C3DVector(1, 2, 3), rng.Rotation(), 2.0f);
    std::list<CFrame> groups;
    groups.emplace_back(nullptr, C3DVector(-5, 0, 1), rng.Rotation(), 0.5f);
    groups.emplace_back(nullptr, C3DVector(100, 100, 100), CQuaternion(), 1.0f); // a group of no vertices
    groups.emplace_back(&space, C3DVector(0, 4, 0), rng.Rotation(), 3.0f);

    COrientedBox box;
    // The box is axis-aligned in space's coordinates and bounds every vertex carried there through
    // its group's frame.
    FitMeshBoxInFrame(box, space, groups, mesh.Geometry());
    // Reference: each vertex to world through its frame, then into space, in double.
    auto toWorld = [](CFrame& f, const C3DVector& p) {
        f.UpdateWorld();
        C3DVector r;
        RotateVector(r, f.m_WorldOrientation, C3DVector(p.x * f.m_WorldScale, p.y * f.m_WorldScale, p.z * f.m_WorldScale));
        return DVec(r) + DVec(f.m_WorldPosition);
    };
    auto toSpace = [&](const DVec& w) {
        space.UpdateWorld();
        const DVec d = w - DVec(space.m_WorldPosition);
        C3DVector r;
        InverseRotateVector(r, space.m_WorldOrientation, C3DVector(float(d.x), float(d.y), float(d.z)));
        return DVec(r) * (1.0 / space.m_WorldScale);
    };
    DVec lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    auto group = groups.begin();
    size_t next = 0;
    // Walks the groups in list order, pairing each count with the next frame.
    for (uint16_t count : mesh.groupCounts)
    {
        for (size_t i = next; i < next + count; ++i)
        {
            const DVec p = toSpace(toWorld(*group, mesh.vertices[i]));
            lo = DVec(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = DVec(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        next += count;
        ++group;
    }
    EXPECT_TRUE(VecNear(box.m_Center, C3DVector(float((lo.x + hi.x) / 2), float((lo.y + hi.y) / 2), float((lo.z + hi.z) / 2)), 1e-3f));
    EXPECT_NEAR(box.m_HalfExtent[0], (hi.x - lo.x) / 2, 1e-3);
    EXPECT_NEAR(box.m_HalfExtent[1], (hi.y - lo.y) / 2, 1e-3);
    EXPECT_NEAR(box.m_HalfExtent[2], (hi.z - lo.z) / 2, 1e-3);
    // The axes are space's own axes, so they are exact unit vectors.
    EXPECT_EQ(box.m_Axis[0], C3DVector(1, 0, 0));
    EXPECT_EQ(box.m_Axis[2], C3DVector(0, 0, 1));

    // Counts that run past the vertex array stop at its end; no vertex placed gives the zero box.
    mesh.groupCounts = {4, 0, 500};
    FitMeshBoxInFrame(box, space, groups, mesh.Geometry());
    EXPECT_TRUE(Finite(box));
    mesh.groupCounts = {0, 0, 0};
    FitMeshBoxInFrame(box, space, groups, mesh.Geometry());
    EXPECT_TRUE(Finite(box));
    EXPECT_EQ(box.m_Center, C3DVector());
    EXPECT_EQ(box.m_Radius, 0.0f);
}
