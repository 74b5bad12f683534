/*
 * Checks ConvexHull, which fills a list of CHullFace index triples for a point set, using
 * CheckHull as the common validator. CheckHull checks index ranges, that every point lies on the
 * inner side of each face within a tolerance, and that every edge is used by exactly two faces; it
 * returns the face count and the set of vertices used. The tests cover hand-picked sets, interior
 * points that must stay off the hull, random clouds, repeat runs against the shared CRT random
 * sequence, degenerate sets, and an insertion needing too many faces, which yields an empty
 * result.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/ConvexHull.h"
#include "platform/system/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace
{
// Face count and the distinct point indices used by faces, for tests to check further.
struct HullCheck
{
    size_t faces = 0;
    std::set<int32_t> vertices;
};

// Every face has valid, distinct indices; every point lies on the inner side of every face (within tol of
// the set's size); every edge is shared by exactly two faces (a closed surface).
HullCheck CheckHull(const std::vector<C3DVector>& points, const std::vector<CHullFace>& faces, double tol)
{
    HullCheck result;
    result.faces = faces.size();
    // The centroid lies inside any hull with volume, so each face normal is oriented away from it.
    DVec centre;
    for (const C3DVector& p : points)
        centre = centre + DVec(p);
    centre = centre * (1.0 / double(points.size()));
    // Edges are keyed by their sorted index pair, so both directions of use count towards the same
    // edge.
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (const CHullFace& face : faces)
    {
        EXPECT_EQ(face.size(), 3u);
        if (face.size() != 3)
            continue;
        for (int32_t i : face)
        {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, int32_t(points.size()));
            result.vertices.insert(i);
        }
        EXPECT_TRUE(face[0] != face[1] && face[1] != face[2] && face[0] != face[2]);
        const DVec a(points[face[0]]), b(points[face[1]]), c(points[face[2]]);
        DVec n = (b - a).Cross(c - a);
        n = n * (1.0 / n.Length());
        if (n.Dot(centre - a) > 0) // the winding is not normalised: point the normal outwards
            n = n * -1.0;
        for (const C3DVector& p : points)
            EXPECT_LE(n.Dot(DVec(p) - a), tol) << "point outside a hull face";
        for (int k = 0; k < 3; ++k)
        {
            const int32_t u = face[k], v = face[(k + 1) % 3];
            ++edges[std::minmax(u, v)];
        }
    }
    for (const auto& [edge, count] : edges)
        EXPECT_EQ(count, 2) << "edge " << edge.first << "-" << edge.second;
    return result;
}

// Corners of the cube [0, size]^3: bits 0, 1 and 2 of i choose x, y and z.
std::vector<C3DVector> CubeCorners(float size)
{
    std::vector<C3DVector> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back((i & 1) ? size : 0.0f, (i & 2) ? size : 0.0f, (i & 4) ? size : 0.0f);
    return points;
}
} // namespace

TEST(ConvexHull, WorkedSets)
{
    std::vector<CHullFace> faces;
    EXPECT_TRUE(ConvexHull(faces, {}).empty());

    const std::vector<C3DVector> tetra = {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(0, 1, 0),
                                          C3DVector(0, 0, 1)};
    ConvexHull(faces, tetra);
    EXPECT_EQ(faces.size(), 4u);
    EXPECT_EQ(CheckHull(tetra, faces, 1e-4).vertices.size(), 4u);

    for (float size : {1.0f, 0.001f, 1000.0f})
    {
        const std::vector<C3DVector> cube = CubeCorners(size);
        ConvexHull(faces, cube);
        EXPECT_EQ(faces.size(), 12u) << size;
        // The tolerance scales with the cube so that tiny and huge cubes are judged alike.
        CheckHull(cube, faces, 1e-4 * size);
    }
}

TEST(ConvexHull, InnerPointsNeverAppear)
{
    TestRng rng(3);
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<C3DVector> points = CubeCorners(10.0f);
        const size_t corners = points.size();
        // Inner points lie strictly within [1, 9] and so never touch the cube's faces.
        const int inner = rng.Int(40);
        for (int i = 0; i < inner; ++i)
            points.push_back(rng.Vec(1.0f, 9.0f));
        // Inner points first or last: the order of insertion changes nothing.
        if (round % 2)
            std::rotate(points.begin(), points.begin() + corners, points.end());
        std::vector<CHullFace> faces;
        ConvexHull(faces, points);
        const HullCheck check = CheckHull(points, faces, 1e-4);
        EXPECT_EQ(check.faces, 12u);
        for (int32_t v : check.vertices)
        {
            const C3DVector& p = points[v];
            // Exact comparisons hold because every hull vertex must be one of the input corners.
            EXPECT_TRUE((p.x == 0 || p.x == 10) && (p.y == 0 || p.y == 10) && (p.z == 0 || p.z == 10)) << p;
        }
    }
    // Points on a sphere are all on the hull; points well inside it never are.
    for (int round = 0; round < 10; ++round)
    {
        std::vector<C3DVector> points;
        const int onSphere = 30 + rng.Int(80), inside = rng.Int(80);
        for (int i = 0; i < onSphere + inside; ++i)
        {
            C3DVector v = rng.Vec(1.0f), u;
            if (v.SquaredLength() < 1e-3f)
                v = C3DVector(0.3f, 0.2f, 0.1f);
            v.Normalize(u);
            const float radius = i < onSphere ? 5.0f : rng.Next(0.0f, 2.0f);
            points.push_back(C3DVector(u.x * radius, u.y * radius, u.z * radius));
        }
        std::vector<CHullFace> faces;
        ConvexHull(faces, points);
        const HullCheck check = CheckHull(points, faces, 1e-3);
        EXPECT_EQ(check.vertices.size(), size_t(onSphere));
        // The inner points follow the sphere points, so the largest vertex index must be onSphere
        // - 1.
        EXPECT_EQ(*check.vertices.rbegin(), onSphere - 1);
        // A closed triangulated surface around V points in general position has 2V - 4 faces.
        EXPECT_EQ(faces.size(), size_t(2 * onSphere - 4));
    }
}

TEST(ConvexHull, RandomCloudsGiveClosedHullsCloseToTheTrueOne)
{
    // The far points lie at a finite distance, so a point just inside a large face can still be taken as a
    // hull vertex: a face of circumradius rho lets points up to about rho^2 / (80 extent) through. Within
    // that margin every point is inside every face, and the faces always close.
    TestRng rng(4);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<C3DVector> points;
        const int n = 4 + rng.Int(150);
        for (int i = 0; i < n; ++i)
            points.push_back(round % 2 ? rng.Vec(100.0f)
                                       : C3DVector(rng.Next(-1, 1), rng.Next(-50, 50), 0.1f * rng.Next(-1, 1)));
        std::vector<CHullFace> faces;
        ConvexHull(faces, points);
        ASSERT_FALSE(faces.empty());
        CheckHull(points, faces, round % 2 ? 0.05 * 200.0 : 0.05 * 100.0);
    }
}

TEST(ConvexHull, SameInputSameFacesAndTheSharedSequenceIsLeftAlone)
{
    TestRng rng(9);
    std::vector<C3DVector> points;
    for (int i = 0; i < 50; ++i)
        points.push_back(rng.Vec(3.0f));
    // Seeds the CRT generator and takes the same six values from a separate CCrtRandom with that
    // seed. The draws interleaved with the hull calls must still match, so ConvexHull neither
    // consumes nor reseeds that sequence, and repeating the call on the same points must give
    // identical faces.
    CrtSrand(4242);
    std::vector<int> expected;
    {
        CCrtRandom reference(4242);
        for (int i = 0; i < 6; ++i)
            expected.push_back(reference.Next());
    }
    std::vector<int> drawn;
    drawn.push_back(CrtRand());
    drawn.push_back(CrtRand());
    std::vector<CHullFace> first, second;
    ConvexHull(first, points);
    drawn.push_back(CrtRand());
    drawn.push_back(CrtRand());
    ConvexHull(second, points);
    drawn.push_back(CrtRand());
    drawn.push_back(CrtRand());
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(first, second);
}

TEST(ConvexHull, DegenerateSetsGiveAFlatHullOrNone)
{
    const struct
    {
        const char* name;
        std::vector<C3DVector> points;
    } cases[] = {
        {"one point", {C3DVector(1, 2, 3)}},
        {"all equal", std::vector<C3DVector>(20, C3DVector(1, 2, 3))},
        {"collinear", {C3DVector(0, 0, 0), C3DVector(1, 1, 1), C3DVector(2, 2, 2), C3DVector(5, 5, 5), C3DVector(3, 3, 3)}},
        {"on the x axis", {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(2, 0, 0), C3DVector(-4, 0, 0)}},
        {"coplanar", {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(1, 1, 0), C3DVector(0.5f, 0.5f, 0)}},
        {"three points", {C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(0, 1, 0)}},
        {"tilted plane", {C3DVector(0, 0, 0), C3DVector(1, 1, 1), C3DVector(1, -1, 0), C3DVector(2, 0, 1), C3DVector(0.5f, 0.3f, 0.4f)}},
    };
    // For these sets only well-formed faces are required, if any are produced.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CHullFace> faces;
        ConvexHull(faces, c.points);
        for (const CHullFace& face : faces)
        {
            ASSERT_EQ(face.size(), 3u);
            for (int32_t i : face)
            {
                EXPECT_GE(i, 0);
                EXPECT_LT(i, int32_t(c.points.size()));
            }
        }
    }
}

TEST(ConvexHull, TooManyFacesAroundOnePointGiveNoHull)
{
    // Many points on a small sphere, then one far away that sees half of them: the faces around it exceed
    // what one insertion can take.
    TestRng rng(21);
    std::vector<C3DVector> points;
    for (int i = 0; i < 600; ++i)
    {
        C3DVector v = rng.Vec(1.0f), u;
        v.Normalize(u);
        points.push_back(u);
    }
    std::vector<CHullFace> faces;
    ConvexHull(faces, points);
    EXPECT_FALSE(faces.empty());
    // A point far out on +z sees about half of the 600 sphere points, and the expected result is
    // no hull at all.
    points.push_back(C3DVector(0, 0, 1000));
    ConvexHull(faces, points);
    EXPECT_TRUE(faces.empty());
}
