/*
 * Checks the box and mesh-face contact routines of math3d/Contact.h against hand-worked cases and
 * against reference answers computed here in double precision. BoxFrame restates a box in its own
 * axes, so slab clamping, boundary margins and segment clipping can be worked out independently of
 * the code under test. Triangle does the same for a single mesh face through its plane and
 * edge-plane heights. Each randomized test draws shapes from a seeded TestRng, skips samples lying
 * within a small tolerance of a decision boundary, where float and double may disagree, and
 * compares flags and points. At the end it requires a minimum count of each outcome, so that every
 * branch was really exercised.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/Contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The tests treat UNIT_BOX as spanning -1..1 on every axis: for example, (1, 0.5, 0) lies on its
// +x face.
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const COrientedBox UNIT_BOX(C3DVector(0, 0, 0), X, Y, Z, 1, 1, 1);

// Component-wise sum, used to scatter random points around a box centre.
C3DVector Plus(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x + b.x, a.y + b.y, a.z + b.z); }

// Narrows a double reference result to float so VecNear can compare it with the routine's output.
C3DVector ToFloat(const DVec& v) { return C3DVector(float(v.x), float(v.y), float(v.z)); }

// A box seen from its own axes, in double.
struct BoxFrame
{
    // c is the centre, a the three box axes and e the half extents, copied from m_HalfExtent.
    DVec c, a[3];
    double e[3];
    explicit BoxFrame(const COrientedBox& b) : c(b.m_Center)
    {
        for (int k = 0; k < 3; ++k)
        {
            a[k] = DVec(b.m_Axis[k]);
            e[k] = b.m_HalfExtent[k];
        }
    }
    // Projects the offset from the centre onto each axis; World below is its inverse as long as
    // the axes are orthonormal.
    DVec Local(const C3DVector& p) const
    {
        const DVec d = DVec(p) - c;
        return DVec(d.Dot(a[0]), d.Dot(a[1]), d.Dot(a[2]));
    }
    DVec World(const DVec& q) const { return c + a[0] * q.x + a[1] * q.y + a[2] * q.z; }
    // Closest point of the box grown by g, in box coordinates, and how many axes clamp.
    DVec Clamp(const DVec& q, double g, int& outside) const
    {
        double r[3];
        outside = 0;
        for (int k = 0; k < 3; ++k)
        {
            // Clamps each coordinate into [-e-g, e+g]. For e = 1, g = 0 and q = (1.3, 0.2, 0) the
            // result is (1, 0.2, 0) with outside = 1. So 0 means inside the grown box, 1 means the
            // nearest point is on a face, and 2 or 3 mean it is on an edge or at a corner.
            r[k] = std::max(-e[k] - g, std::min(e[k] + g, q[k]));
            // The exact comparison is sound because r[k] keeps q[k] bit for bit unless it was
            // clamped.
            outside += r[k] != q[k];
        }
        return DVec(r[0], r[1], r[2]);
    }
    // Distance of a box coordinate to the nearest slab bound.
    double Margin(const DVec& q, double g = 0) const
    {
        // Smallest distance over all axes from |q_k| to the bound e_k + g. A negative g measures
        // against the box shrunk by that amount. With e = 1 and q = (0.9, 0, 0) the margin is 0.1,
        // so callers can skip points that sit near any face.
        double m = 1e30;
        for (int k = 0; k < 3; ++k)
            m = std::min(m, std::fabs(std::fabs(q[k]) - (e[k] + g)));
        return m;
    }
    // The segment from p to q (box coordinates) clipped to the box grown by g: [t0, t1], empty when t0 > t1.
    void Clip(const DVec& p, const DVec& q, double g, double& t0, double& t1, double& axisMargin, int& entryAxis,
              double& entrySide) const
    {
        // Slab clipping: t0 is the latest entry and t1 the earliest exit over the three axes, as
        // fractions of p..q. The start 0 also counts as an entry, so a segment starting inside
        // keeps t0 = 0 and entryAxis = -1.
        t0 = 0;
        t1 = 1;
        axisMargin = 1e30;
        entryAxis = -1;
        entrySide = 0;
        const DVec d = q - p;
        for (int k = 0; k < 3; ++k)
        {
            const double lo = -e[k] - g, hi = e[k] + g;
            // A segment parallel to this slab never crosses its bounds. If it lies outside them,
            // t0 = 2 exceeds any t1 (at most 1), which marks the clip as empty.
            if (std::fabs(d[k]) < 1e-12)
            {
                if (p[k] < lo || p[k] > hi)
                    t0 = 2;
                continue;
            }
            // These are the parameters where the line meets the low and high bound. With d[k] > 0
            // it enters through the low face (side -1); otherwise the two swap and it enters
            // through the high face (side +1).
            double u0 = (lo - p[k]) / d[k], u1 = (hi - p[k]) / d[k];
            double side = -1;
            if (u0 > u1)
            {
                std::swap(u0, u1);
                side = 1;
            }
            // The axis whose entry comes last is the face actually crossed. axisMargin keeps the
            // smallest gap between competing entry parameters, so callers can drop segments where
            // two faces nearly tie.
            if (u0 > t0)
            {
                axisMargin = std::min(axisMargin, u0 - t0);
                t0 = u0;
                entryAxis = k;
                entrySide = side;
            }
            else
                axisMargin = std::min(axisMargin, t0 - u0);
            t1 = std::min(t1, u1);
        }
    }
};

// Random centre and rotation, with three sizes drawn between 0.2 and 2.
COrientedBox RandomBox(TestRng& rng)
{
    return TurnedBox(rng.Vec(2.0f), rng.Rotation(), rng.Next(0.2f, 2.0f), rng.Next(0.2f, 2.0f), rng.Next(0.2f, 2.0f));
}

// Rejection sampling: draws triangles until one passes the thinness check.
TestMesh RandomTriangle(TestRng& rng)
{
    for (;;)
    {
        TestMesh mesh;
        mesh.AddFace(rng.Vec(3.0f), rng.Vec(3.0f), rng.Vec(3.0f));
        const DVec a(mesh.vertices[0]), b(mesh.vertices[1]), c(mesh.vertices[2]);
        // Area is half of base times height, so the ratio below, area over the longest edge, is
        // half the triangle's smallest height.
        const double area = (b - a).Cross(c - a).Length() / 2;
        // Not too thin: every height above a quarter.
        if (area / std::max({Distance(a, b), Distance(b, c), Distance(c, a)}) > 0.25)
        {
            mesh.ComputePlanes();
            return mesh;
        }
    }
}

// Reads the first face through the index array. Its unit normal (v1 - v0) x (v2 - v0) points to
// the side from which the vertices run counter-clockwise, and d is the plane offset along that
// normal.
struct Triangle
{
    DVec v[3], n;
    double d;
    explicit Triangle(const TestMesh& mesh)
    {
        for (int i = 0; i < 3; ++i)
            v[i] = DVec(mesh.vertices[mesh.indices[i]]);
        n = (v[1] - v[0]).Cross(v[2] - v[0]);
        n = n * (1.0 / n.Length());
        d = n.Dot(v[0]);
    }
    // Signed distance to the face plane, positive on the side the normal points to.
    double Height(const DVec& p) const { return n.Dot(p) - d; }
    // Signed distance of p to edge plane i, positive inside.
    double EdgeHeight(int i, const DVec& p) const
    {
        // n x edge points into the triangle for counter-clockwise winding. For (0,0,0), (4,0,0),
        // (0,4,0), edge 0 gives z x x = +y, towards the third vertex.
        DVec e = n.Cross(v[(i + 1) % 3] - v[i]);
        e = e * (1.0 / e.Length());
        return e.Dot(p - v[i]);
    }
};
} // namespace

TEST(BoxContact, WorkedCases)
{
    // A point on a face is in; within the slabs but outside a too small enclosing sphere is out.
    EXPECT_TRUE(PointInBox(C3DVector(1, 0.5f, 0), UNIT_BOX));
    // PointInBox also rejects points beyond m_Radius: (0.9, 0.9, 0) is 1.27 from the centre,
    // beyond 1.2, while (0.5, 0.5, 0) is 0.71 away.
    COrientedBox small = UNIT_BOX;
    small.m_Radius = 1.2f;
    EXPECT_FALSE(PointInBox(C3DVector(0.9f, 0.9f, 0), small));
    EXPECT_TRUE(PointInBox(C3DVector(0.5f, 0.5f, 0), small));

    CContactPoint contact;
    // A centre inside the box yields CONTACT_INSIDE whatever the flags, even 0.
    for (int flags : {0, 4, 8, 12})
        EXPECT_EQ(SphereBoxContact(contact, C3DVector(0.2f, 0.3f, 0), 0.5f, UNIT_BOX, flags).m_Flags, CONTACT_INSIDE);
    // The face at x = 1 is 0.3 away, within r = 0.5, but flags 4 only ask for edge contacts, so
    // nothing is reported. Asked with 8 below, the face contact comes back as 9, and edge contacts
    // come back as 5.
    EXPECT_EQ(SphereBoxContact(contact, C3DVector(1.3f, 0, 0), 0.5f, UNIT_BOX, 4).m_Flags, 0);
    SphereBoxContact(contact, C3DVector(1.3f, 0.2f, 0), 0.5f, UNIT_BOX, 8);
    EXPECT_EQ(contact.m_Flags, 9);
    EXPECT_TRUE(VecNear(contact.m_Point, C3DVector(1, 0.2f, 0)));
    // Outside both the x and y slabs, the nearest point lies on the edge x = y = 1, at (1, 1,
    // 0.3), sqrt(0.08) = 0.28 away, within r.
    SphereBoxContact(contact, C3DVector(1.2f, 1.2f, 0.3f), 0.5f, UNIT_BOX, 4);
    EXPECT_EQ(contact.m_Flags, 5);
    EXPECT_TRUE(VecNear(contact.m_Point, C3DVector(1, 1, 0.3f)));
    // Near a corner the nearest point of the edge is its end.
    SphereBoxContact(contact, C3DVector(1.1f, 1.1f, 1.2f), 0.5f, UNIT_BOX, 4);
    EXPECT_EQ(contact.m_Flags, 5);
    EXPECT_TRUE(VecNear(contact.m_Point, C3DVector(1, 1, 1)));

    CHitPoint hit;
    // A segment starting inside reports no entry and leaves the point at the start. A start on the
    // face (x = 1) counts as inside as well.
    EXPECT_EQ(IntersectSegmentBox(hit, C3DVector(0, 0, 0), C3DVector(3, 0, 0), UNIT_BOX).m_Hit, 0);
    EXPECT_EQ(hit.m_Point, C3DVector(0, 0, 0));
    EXPECT_EQ(IntersectSegmentBox(hit, C3DVector(1, 0, 0), C3DVector(-3, 0, 0), UNIT_BOX).m_Hit, 0);
    // Coming down from +y, the segment enters through the face y = 1.
    IntersectSegmentBox(hit, C3DVector(0.5f, 3, 0), C3DVector(0.5f, -3, 0), UNIT_BOX);
    EXPECT_EQ(hit.m_Hit, 1);
    EXPECT_TRUE(VecNear(hit.m_Point, C3DVector(0.5f, 1, 0)));

    CHitSegment seg;
    // With both ends inside, the clip is the whole segment, exactly.
    ClipSegmentBox(seg, C3DVector(0.1f, 0.2f, 0.3f), C3DVector(-0.5f, 0.5f, 0.9f), UNIT_BOX);
    EXPECT_EQ(seg.m_Hit, 1);
    EXPECT_EQ(seg.m_First, C3DVector(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(seg.m_Second, C3DVector(-0.5f, 0.5f, 0.9f));
    // A segment passing through is clipped at its crossings of x = -1 and x = 1.
    ClipSegmentBox(seg, C3DVector(-4, 0.5f, 0), C3DVector(4, 0.5f, 0), UNIT_BOX);
    EXPECT_EQ(seg.m_Hit, 1);
    EXPECT_TRUE(VecNear(seg.m_First, C3DVector(-1, 0.5f, 0)));
    EXPECT_TRUE(VecNear(seg.m_Second, C3DVector(1, 0.5f, 0)));

    CContactPair pair;
    // A start inside gives CONTACT_INSIDE with First left at the start.
    SweepSphereBox(pair, C3DVector(0.5f, 0, 0), C3DVector(5, 0, 0), 0.5f, UNIT_BOX);
    EXPECT_EQ(pair.m_Flags, CONTACT_INSIDE);
    EXPECT_EQ(pair.m_First, C3DVector(0.5f, 0, 0));
    // The sphere already reaches the face (gap 0.3 < r). First is pushed out along x to the grown
    // face, 1 + 0.5 = 1.5, and Second is its foot on the face.
    SweepSphereBox(pair, C3DVector(1.3f, 0.2f, 0), C3DVector(5, 0, 0), 0.5f, UNIT_BOX);
    EXPECT_EQ(pair.m_Flags, CONTACT_TOUCHING);
    EXPECT_TRUE(VecNear(pair.m_First, C3DVector(1.5f, 0.2f, 0)));
    EXPECT_TRUE(VecNear(pair.m_Second, C3DVector(1, 0.2f, 0)));
    // On a miss, First is the end of the path.
    SweepSphereBox(pair, C3DVector(5, 5, 0), C3DVector(6, 5, 0), 0.5f, UNIT_BOX);
    EXPECT_EQ(pair.m_Flags, 0);
    EXPECT_EQ(pair.m_First, C3DVector(6, 5, 0));
    // Moving along -y at z = 0.5, the centre meets the grown face y = 1.5, and the contact foot is
    // at y = 1.
    SweepSphereBox(pair, C3DVector(0, 5, 0.5f), C3DVector(0, -5, 0.5f), 0.5f, UNIT_BOX);
    EXPECT_EQ(pair.m_Flags, CONTACT_HIT);
    EXPECT_TRUE(VecNear(pair.m_First, C3DVector(0, 1.5f, 0.5f)));
    EXPECT_TRUE(VecNear(pair.m_Second, C3DVector(0, 1, 0.5f)));

    // A sphere centred on the box touches it at the centre.
    SphereBoxQuickContact(hit, C3DVector(0, 0, 0), 0.1f, UNIT_BOX);
    EXPECT_EQ(hit.m_Hit, 1);
    EXPECT_EQ(hit.m_Point, C3DVector(0, 0, 0));
    // The box reaches 1 towards a sphere on the x axis. 3 < 2.5 + 1 touches at (1, 0, 0), while 3
    // is not below 1.5 + 1.
    SphereBoxQuickContact(hit, C3DVector(3, 0, 0), 2.5f, UNIT_BOX);
    EXPECT_EQ(hit.m_Hit, 1);
    EXPECT_TRUE(VecNear(hit.m_Point, C3DVector(1, 0, 0)));
    EXPECT_EQ(SphereBoxQuickContact(hit, C3DVector(3, 0, 0), 1.5f, UNIT_BOX).m_Hit, 0);

    // Touching boxes overlap; any gap separates.
    const float a[3] = {1, 2, 3}, b[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(BoxesOverlap(a, b, C3DMatrix(), C3DVector(1.5f, 0, 0)));
    EXPECT_FALSE(BoxesOverlap(a, b, C3DMatrix(), C3DVector(1.5001f, 0, 0)));
}

TEST(BoxContact, PointAndSphereTestsMatchTheReference)
{
    TestRng rng(100);
    int checked = 0, inside = 0, faces = 0, edges = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const COrientedBox box = RandomBox(rng);
        const BoxFrame f(box);
        // The point is drawn around the box centre, so the samples fall inside, near and outside
        // the box.
        const C3DVector p = Plus(box.m_Center, rng.Vec(3.5f));
        const float r = rng.Next(0.05f, 1.5f);
        const DVec q = f.Local(p);
        int outside;
        const DVec nearest = f.Clamp(q, 0, outside);
        const double distance = Distance(q, nearest);
        const double toCentre = Distance(DVec(p), f.c);
        // Skips samples within 1e-3 of any decision boundary: the box faces, the faces grown or
        // shrunk by r, the sphere reaching its nearest point, and the enclosing-sphere test.
        if (f.Margin(q) < 1e-3 || f.Margin(q, r) < 1e-3 || f.Margin(q, -r) < 1e-3 || std::fabs(distance - r) < 1e-3 ||
            std::fabs(toCentre - (box.m_Radius + r)) < 1e-3)
            continue;
        ++checked;
        const bool inSlabs = outside == 0;
        EXPECT_EQ(PointInBox(p, box), inSlabs);
        // The sphere is inside only if it clears every face by r.
        EXPECT_EQ(SphereInBox(p, r, box), std::fabs(q.x) + r <= f.e[0] && std::fabs(q.y) + r <= f.e[1] &&
                                              std::fabs(q.z) + r <= f.e[2]);
        // The reference overlap is the grown-slab test combined with the enclosing-sphere test,
        // rather than the exact distance to the box.
        EXPECT_EQ(SphereBoxOverlap(p, r, box), std::fabs(q.x) <= f.e[0] + r && std::fabs(q.y) <= f.e[1] + r &&
                                                   std::fabs(q.z) <= f.e[2] + r && toCentre < box.m_Radius + r);

        // Contact: inside, the nearest point of a face or of an edge (a corner is an edge's end), or none.
        for (int flags : {12, 8, 4})
        {
            CContactPoint got;
            SphereBoxContact(got, p, r, box, flags);
            int expected = 0;
            // Checked in order: a centre inside wins; otherwise one clamped axis means a face
            // contact and two or more an edge contact. Each needs the nearest point within r and
            // its flag present.
            if (inSlabs)
                expected = CONTACT_INSIDE;
            else if (distance < r && outside == 1 && (flags & 8))
                expected = 9;
            else if (distance < r && outside >= 2 && (flags & 4))
                expected = 5;
            ASSERT_EQ(got.m_Flags, expected) << p << " r " << r << " flags " << flags;
            if (expected == 5 || expected == 9)
            {
                // The face and edge contact points are the world position of the clamped nearest
                // point.
                EXPECT_TRUE(VecNear(got.m_Point, ToFloat(f.World(nearest)), 1e-4f));
            }
            else
                EXPECT_EQ(got.m_Point, p);
            if (flags == 12)
            {
                inside += expected == CONTACT_INSIDE;
                faces += expected == 9;
                edges += expected == 5;
            }
        }

        // Along the centres: the support of the box towards the sphere, from its corners.
        const DVec u = (f.c - DVec(p)) * (1.0 / toCentre);
        double support = 0;
        // Support is the farthest any corner reaches from the box centre towards the sphere (along
        // -u), that is, the box's extent on the line of centres.
        for (int k = 0; k < 8; ++k)
        {
            const DVec corner = f.World(DVec((k & 1) ? f.e[0] : -f.e[0], (k & 2) ? f.e[1] : -f.e[1], (k & 4) ? f.e[2] : -f.e[2]));
            support = std::max(support, (corner - f.c).Dot(u * -1.0));
        }
        if (std::fabs(toCentre - (r + support)) > 1e-3)
        {
            CHitPoint quick;
            SphereBoxQuickContact(quick, p, r, box);
            // Quick contact holds when the centres are closer than r plus that support, and it
            // touches at the box centre moved by the support towards the sphere.
            EXPECT_EQ(quick.m_Hit, toCentre < r + support ? 1 : 0);
            if (quick.m_Hit)
            {
                EXPECT_TRUE(VecNear(quick.m_Point, ToFloat(f.c - u * support), 1e-4f));
            }
        }
    }
    // Lower bounds on the counts make sure each outcome was actually sampled.
    EXPECT_GT(checked, 15000);
    EXPECT_GT(inside, 500);
    EXPECT_GT(faces, 500);
    EXPECT_GT(edges, 300);
}

TEST(BoxContact, SegmentsAndSweepsMatchTheReference)
{
    TestRng rng(200);
    int checked = 0, hits = 0, clips = 0, sweeps = 0, touching = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const COrientedBox box = RandomBox(rng);
        const BoxFrame f(box);
        const C3DVector a = Plus(box.m_Center, rng.Vec(4.0f)), b = Plus(box.m_Center, rng.Vec(4.0f));
        const DVec qa = f.Local(a), qb = f.Local(b);
        double t0, t1, margin, side;
        int axis;
        // Clips against the box itself (g = 0) in its own coordinates.
        f.Clip(qa, qb, 0, t0, t1, margin, axis, side);
        // Skips endpoints near a face, near-ties between entry faces and segments that barely
        // graze the box (t0 close to t1).
        if (f.Margin(qa) < 1e-3 || f.Margin(qb) < 1e-3 || margin < 1e-4 || std::fabs(t0 - t1) < 1e-4)
            continue;
        ++checked;
        int outA;
        f.Clamp(qa, 0, outA);
        const bool aIn = outA == 0;

        // Entering through a face.
        CHitPoint hit;
        IntersectSegmentBox(hit, a, b, box);
        // An entry needs a start outside, a non-empty interval and an entry parameter inside [0,
        // 1]. The t0 = 2 marker of a parallel miss fails the last test.
        const bool enters = !aIn && t0 <= t1 && t0 >= 0 && t0 <= 1;
        ASSERT_EQ(hit.m_Hit, enters ? 1 : 0) << a << b;
        if (enters)
        {
            ++hits;
            EXPECT_TRUE(VecNear(hit.m_Point, ToFloat(DVec(a) + (DVec(b) - DVec(a)) * t0), 1e-3f));
        }
        else
            EXPECT_EQ(hit.m_Point, a);

        // The part inside.
        CHitSegment clip;
        ClipSegmentBox(clip, a, b, box);
        // The inside part is the clip interval limited to the segment's own range [0, 1].
        const double s0 = std::max(t0, 0.0), s1 = std::min(t1, 1.0);
        ASSERT_EQ(clip.m_Hit, s0 <= s1 ? 1 : 0) << a << b;
        if (s0 <= s1)
        {
            ++clips;
            EXPECT_TRUE(VecNear(clip.m_First, ToFloat(DVec(a) + (DVec(b) - DVec(a)) * s0), 1e-3f));
            EXPECT_TRUE(VecNear(clip.m_Second, ToFloat(DVec(a) + (DVec(b) - DVec(a)) * s1), 1e-3f));
        }

        // A sphere's sweep: its centre against the box grown by r on every side (square corners).
        const float r = rng.Next(0.05f, 1.0f);
        double g0, g1, gMargin, gSide;
        int gAxis;
        // The sweep reference treats the sphere centre as a point against the box grown by r on
        // every side, with square corners rather than rounded ones.
        f.Clip(qa, qb, r, g0, g1, gMargin, gAxis, gSide);
        int outGrown;
        f.Clamp(qa, r, outGrown);
        const double toCentre = Distance(DVec(a), f.c);
        // Corner distance of the grown box. A start inside the grown box and within this radius
        // counts as already touching.
        const double grownRadius =
            std::sqrt((f.e[0] + r) * (f.e[0] + r) + (f.e[1] + r) * (f.e[1] + r) + (f.e[2] + r) * (f.e[2] + r));
        if (f.Margin(qa, r) < 1e-3 || gMargin < 1e-4 || std::fabs(g0 - g1) < 1e-4 ||
            std::fabs(toCentre - grownRadius) < 1e-3)
            continue;
        CContactPair sweep;
        SweepSphereBox(sweep, a, b, r, box);
        // A start inside the box itself is CONTACT_INSIDE, before any touching test.
        if (aIn)
        {
            EXPECT_EQ(sweep.m_Flags, CONTACT_INSIDE);
            continue;
        }
        if (outGrown == 0 && toCentre < grownRadius)
        {
            ++touching;
            ASSERT_EQ(sweep.m_Flags, CONTACT_TOUCHING) << a << b << r;
            // Finds the first axis on which the start lies outside the box. Some axis must exist
            // because aIn is false, so k stays below 3.
            int k = 0;
            while (std::fabs(qa[k]) <= f.e[k])
                ++k;
            const double s = qa[k] > 0 ? 1 : -1;
            DVec onGrown = qa, onBox = qa;
            // Only that coordinate is moved: to the grown face for First and to the box face for
            // Second. For qa = (1.3, 0.2, 0), e = 1 and r = 0.5 this gives (1.5, 0.2, 0) and (1,
            // 0.2, 0).
            onGrown = DVec(k == 0 ? s * (f.e[0] + r) : qa.x, k == 1 ? s * (f.e[1] + r) : qa.y, k == 2 ? s * (f.e[2] + r) : qa.z);
            onBox = DVec(k == 0 ? s * f.e[0] : qa.x, k == 1 ? s * f.e[1] : qa.y, k == 2 ? s * f.e[2] : qa.z);
            EXPECT_TRUE(VecNear(sweep.m_First, ToFloat(f.World(onGrown)), 1e-3f));
            EXPECT_TRUE(VecNear(sweep.m_Second, ToFloat(f.World(onBox)), 1e-3f));
            continue;
        }
        // Otherwise contact happens where the centre first enters the grown box within the path.
        const bool meets = g0 <= g1 && g0 >= 0 && g0 <= 1;
        ASSERT_EQ(sweep.m_Flags, meets ? CONTACT_HIT : 0) << a << b << r;
        if (!meets)
        {
            EXPECT_EQ(sweep.m_First, b);
            continue;
        }
        ++sweeps;
        const DVec centre = qa + (qb - qa) * g0;
        DVec foot = centre;
        // The foot moves the entry coordinate onto the box face that was crossed. gAxis is set
        // here because the start lies outside the grown box.
        foot = DVec(gAxis == 0 ? gSide * f.e[0] : centre.x, gAxis == 1 ? gSide * f.e[1] : centre.y,
                    gAxis == 2 ? gSide * f.e[2] : centre.z);
        EXPECT_TRUE(VecNear(sweep.m_First, ToFloat(f.World(centre)), 1e-3f));
        EXPECT_TRUE(VecNear(sweep.m_Second, ToFloat(f.World(foot)), 1e-3f));
    }
    EXPECT_GT(checked, 15000);
    EXPECT_GT(hits, 2000);
    EXPECT_GT(clips, 3000);
    EXPECT_GT(sweeps, 2000);
    EXPECT_GT(touching, 200);
}

TEST(BoxContact, BoxOverlapMatchesTheFifteenAxes)
{
    TestRng rng(300);
    int checked = 0, overlaps = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // Two unparented frames with random position, rotation and a scale between 0.5 and 2.
        CFrame frameA(nullptr, rng.Vec(3.0f), rng.Rotation(), rng.Next(0.5f, 2.0f));
        CFrame frameB(nullptr, rng.Vec(3.0f), rng.Rotation(), rng.Next(0.5f, 2.0f));
        const COrientedBox boxA = RandomBox(rng), boxB = RandomBox(rng);
        // Both boxes in world space, in double.
        auto world = [](CFrame& frame, const COrientedBox& box, DVec (&corners)[8], DVec (&axes)[3]) {
            frame.UpdateWorld();
            C3DMatrix m;
            m.SetQuaternion(frame.m_WorldOrientation);
            auto turn = [&](const DVec& v) {
                return DVec(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z);
            };
            for (int k = 0; k < 3; ++k)
                axes[k] = turn(DVec(box.m_Axis[k]));
            for (int c = 0; c < 8; ++c)
            {
                DVec p(box.m_Center);
                for (int k = 0; k < 3; ++k)
                    p = p + DVec(box.m_Axis[k]) * (((c >> k) & 1) ? box.m_HalfExtent[k] : -box.m_HalfExtent[k]);
                corners[c] = turn(p * frame.m_WorldScale) + DVec(frame.m_WorldPosition);
            }
        };
        DVec ca[8], cb[8], aa[3], ab[3];
        world(frameA, boxA, ca, aa);
        world(frameB, boxB, cb, ab);
        std::vector<DVec> axes(aa, aa + 3);
        axes.insert(axes.end(), ab, ab + 3);
        // Fifteen candidate axes: each box's three face normals and the nine pairwise cross
        // products. Near-parallel pairs are dropped because their cross product is almost zero.
        for (const DVec& u : aa)
            for (const DVec& v : ab)
                if (u.Cross(v).Length() > 1e-6)
                    axes.push_back(u.Cross(v) * (1.0 / u.Cross(v).Length()));
        double gap = -1e30; // the largest separation over the axes
        for (const DVec& axis : axes)
        {
            double loA = 1e30, hiA = -1e30, loB = 1e30, hiB = -1e30;
            for (int c = 0; c < 8; ++c)
            {
                loA = std::min(loA, ca[c].Dot(axis));
                hiA = std::max(hiA, ca[c].Dot(axis));
                loB = std::min(loB, cb[c].Dot(axis));
                hiB = std::max(hiB, cb[c].Dot(axis));
            }
            // A positive gap means the projections are disjoint on this axis. Two boxes are
            // separated exactly when some such axis exists, so the largest gap decides.
            gap = std::max(gap, std::max(loB - hiA, loA - hiB));
        }
        // Near-touching pairs are skipped, since float and double may disagree on them.
        if (std::fabs(gap) < 1e-3)
            continue;
        ++checked;
        overlaps += gap < 0;
        ASSERT_EQ(FrameBoxesOverlap(frameA, boxA, frameB, boxB), gap < 0) << "gap " << gap;
    }
    EXPECT_GT(checked, 19000);
    EXPECT_GT(overlaps, 4000);
    // Both outcomes must be common, so neither answer passes by default.
    EXPECT_LT(overlaps, checked - 4000);
}

TEST(BoxContact, ZeroWorldScaleOfTheSecondFrameCountsAsOne)
{
    CFrame a, b(nullptr, C3DVector(2.2f, 0, 0), CQuaternion(), 1.0f);
    b.UpdateWorld();
    b.m_WorldScale = 0.0f; // as if scaled to nothing
    // With scale 1 the boxes (half extents 1 each) stand 2.2 apart: no overlap; box B's extents are not
    // shrunk to nothing either.
    COrientedBox big = UNIT_BOX;
    // B is centred at 2.2 and also spans 1 on each side, so its nearest face is at 1.2 and does
    // not reach A's face at 1.
    EXPECT_FALSE(FrameBoxesOverlap(a, UNIT_BOX, b, UNIT_BOX));
    // With x half extent 1.3, B reaches down to 2.2 - 1.3 = 0.9, inside A. A B shrunk to a point
    // at 2.2 would not overlap.
    big.m_HalfExtent[0] = 1.3f;
    // The enclosing radius is kept at the corner distance sqrt(1.3^2 + 1 + 1) so the sphere check
    // cannot reject the pair.
    big.m_Radius = std::sqrt(1.3f * 1.3f + 2);
    EXPECT_TRUE(FrameBoxesOverlap(a, UNIT_BOX, b, big));
}

TEST(MeshFaceContact, WorkedCases)
{
    TestMesh mesh;
    mesh.AddFace(C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(0, 4, 0)); // front towards +z
    mesh.ComputePlanes();
    const CMeshGeometry g = mesh.Geometry();
    CContactPoint c;
    // Mask 1 admits crossings that start in front. Mask 2 admits crossings that start behind,
    // reported with CONTACT_BACK.
    IntersectSegmentMeshFace(c, C3DVector(1, 1, 2), C3DVector(1, 1, -2), g, 0, 1);
    EXPECT_EQ(c.m_Flags, CONTACT_FRONT | CONTACT_HIT);
    EXPECT_TRUE(VecNear(c.m_Point, C3DVector(1, 1, 0)));
    EXPECT_EQ(IntersectSegmentMeshFace(c, C3DVector(1, 1, -2), C3DVector(1, 1, 2), g, 0, 1).m_Flags, 0);
    EXPECT_EQ(IntersectSegmentMeshFace(c, C3DVector(1, 1, -2), C3DVector(1, 1, 2), g, 0, 2).m_Flags,
              CONTACT_BACK | CONTACT_HIT);
    // A segment that ends exactly on the plane is not a crossing.
    EXPECT_EQ(IntersectSegmentMeshFace(c, C3DVector(1, 1, 2), C3DVector(1, 1, 0), g, 0, 3).m_Flags, 0);
    // (3, 3) lies outside the triangle (x + y = 6 > 4).
    EXPECT_EQ(IntersectSegmentMeshFace(c, C3DVector(3, 3, 2), C3DVector(3, 3, -2), g, 0, 3).m_Flags, 0);

    // A centre 0.5 in front of the interior touches the face at its foot.
    SphereMeshFaceContact(c, C3DVector(1, 1, 0.5f), 1.0f, g, 0, 15, 0.0f);
    EXPECT_EQ(c.m_Flags, CONTACT_FRONT | CONTACT_HIT);
    EXPECT_TRUE(VecNear(c.m_Point, C3DVector(1, 1, 0)));
    // Behind the plane and past the edge y = 0, the nearest point (1, 0, 0) is sqrt(0.5) = 0.71
    // away, within r = 1.
    SphereMeshFaceContact(c, C3DVector(1, -0.5f, -0.5f), 1.0f, g, 0, 15, 0.0f);
    EXPECT_EQ(c.m_Flags, CONTACT_BACK | CONTACT_EDGE);
    EXPECT_TRUE(VecNear(c.m_Point, C3DVector(1, 0, 0)));
    // Flags 1 | 8 ask only for front face contact, and this centre lies behind.
    EXPECT_EQ(SphereMeshFaceContact(c, C3DVector(1, 1, -0.5f), 1.0f, g, 0, 1 | 8, 0.0f).m_Flags, 0);

    CContactPair pair;
    // Coming from z = 3, the centre meets the plane shifted by r, so it stops at z = 0.5.
    SweepSphereMeshFace(pair, C3DVector(1, 1, 3), C3DVector(1, 1, -3), 0.5f, g, 0);
    EXPECT_EQ(pair.m_Flags, CONTACT_HIT);
    EXPECT_TRUE(VecNear(pair.m_First, C3DVector(1, 1, 0.5f)));
    EXPECT_TRUE(VecNear(pair.m_Second, C3DVector(1, 1, 0)));
    // Starting within r of the plane: no face contact.
    EXPECT_EQ(SweepSphereMeshFace(pair, C3DVector(1, 1, 0.3f), C3DVector(1, 1, -3), 0.5f, g, 0).m_Flags, 0);
    // Parallel to the plane: no contact.
    EXPECT_EQ(SweepSphereMeshFace(pair, C3DVector(-1, 1, 0.3f), C3DVector(3, 1, 0.3f), 0.5f, g, 0).m_Flags, 0);
    // Past the edge along y = 0: the edge, then past the corner at the origin: the vertex.
    SweepSphereMeshFace(pair, C3DVector(2, -0.3f, 3), C3DVector(2, -0.3f, -3), 0.5f, g, 0);
    // The sphere touches the edge when sqrt(0.3^2 + z^2) = 0.5, which gives z = 0.4.
    EXPECT_EQ(pair.m_Flags, CONTACT_EDGE);
    EXPECT_TRUE(VecNear(pair.m_Second, C3DVector(2, 0, 0)));
    EXPECT_NEAR(pair.m_First.z, 0.4f, 1e-5f);
    // Outside both edges that meet at the origin, the first contact is that vertex.
    SweepSphereMeshFace(pair, C3DVector(-0.2f, -0.2f, 3), C3DVector(-0.2f, -0.2f, -3), 0.5f, g, 0);
    EXPECT_EQ(pair.m_Flags, CONTACT_VERTEX);
    EXPECT_EQ(pair.m_Second, C3DVector(0, 0, 0));
}

TEST(MeshFaceContact, FacesTheMeshDoesNotDescribeHaveNoContact)
{
    TestMesh mesh;
    mesh.AddFace(C3DVector(0, 0, 0), C3DVector(4, 0, 0), C3DVector(0, 4, 0));
    mesh.AddFace(C3DVector(0, 0, 1), C3DVector(4, 0, 1), C3DVector(0, 4, 1));
    mesh.ComputePlanes();
    // indices[3..5] belong to face 1, so this makes its second vertex index point beyond the
    // vertex array.
    mesh.indices[4] = 500; // face 1 names a vertex beyond the array
    const C3DVector a(1, 1, 3), b(1, 1, -3);
    for (const auto& [geometry, face] : {std::pair(mesh.Geometry(), uint16_t(1)), std::pair(mesh.Geometry(), uint16_t(7)),
                                         std::pair(mesh.Geometry(1), uint16_t(1)), std::pair(CMeshGeometry(), uint16_t(0))})
    {
        // For every pair, all three routines must report nothing, and the sweep leaves First at
        // the start.
        CContactPoint c;
        EXPECT_EQ(IntersectSegmentMeshFace(c, a, b, geometry, face, 3).m_Flags, 0);
        EXPECT_EQ(SphereMeshFaceContact(c, C3DVector(1, 1, 0.5f), 1.0f, geometry, face, 15, 0.0f).m_Flags, 0);
        CContactPair pair;
        EXPECT_EQ(SweepSphereMeshFace(pair, a, b, 0.5f, geometry, face).m_Flags, 0);
        EXPECT_EQ(pair.m_First, a);
    }
    // Face 0 still works.
    CContactPoint c;
    EXPECT_EQ(IntersectSegmentMeshFace(c, a, b, mesh.Geometry(), 0, 3).m_Flags, CONTACT_FRONT | CONTACT_HIT);
}

TEST(MeshFaceContact, SegmentsAndRestingSpheresMatchTheReference)
{
    TestRng rng(400);
    int checked = 0, crossings = 0, faceContacts = 0, edgeContacts = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const TestMesh mesh = RandomTriangle(rng);
        const CMeshGeometry g = mesh.Geometry();
        const Triangle t(mesh);
        const C3DVector a = rng.Vec(4.0f), b = rng.Vec(4.0f);
        // Signed heights of the endpoints. Ends near the plane are skipped.
        const double dA = t.Height(DVec(a)), dB = t.Height(DVec(b));
        if (std::fabs(dA) < 1e-3 || std::fabs(dB) < 1e-3)
            continue;
        // Where the segment's line crosses the plane, by linear interpolation: a fraction dA / (dA
        // - dB) of the way. It only matters when the ends lie on opposite sides.
        const DVec x = DVec(a) + (DVec(b) - DVec(a)) * (dA / (dA - dB));
        const double edgeMargin = std::min({std::fabs(t.EdgeHeight(0, x)), std::fabs(t.EdgeHeight(1, x)),
                                            std::fabs(t.EdgeHeight(2, x))});
        if (dA * dB < 0 && edgeMargin < 1e-3)
            continue;
        const bool inside = t.EdgeHeight(0, x) > 0 && t.EdgeHeight(1, x) > 0 && t.EdgeHeight(2, x) > 0;
        for (int mask : {1, 2, 3})
        {
            // Bit 1 is a start in front and bit 2 a start behind, kept only if the mask allows
            // that side.
            const int side = mask & (dA > 0 ? 1 : 2);
            const bool crosses = side && dA * dB < 0 && inside;
            CContactPoint got;
            IntersectSegmentMeshFace(got, a, b, g, 0, mask);
            ASSERT_EQ(got.m_Flags, crosses ? side | CONTACT_HIT : 0) << a << b << mask;
            if (crosses)
            {
                crossings += mask == 3;
                EXPECT_TRUE(VecNear(got.m_Point, ToFloat(x), 1e-3f));
            }
        }
        ++checked;

        // A resting sphere: the face when the centre lies over it, else the first edge it lies outside of,
        // touched where the edge comes nearest.
        const float r = rng.Next(0.1f, 2.0f);
        const DVec p(a);
        const double dist = t.Height(p);
        double g3[3];
        for (int k = 0; k < 3; ++k)
            g3[k] = t.EdgeHeight(k, p);
        // The first edge, in index order, that the centre lies outside of. -1 means the centre
        // projects onto the triangle.
        int edge = -1;
        for (int k = 0; k < 3 && edge < 0; ++k)
            if (g3[k] < 0)
                edge = k;
        DVec nearest;
        double nearestDistance = 0;
        if (edge >= 0)
        {
            // ClosestOnSegment clamps to the edge's ends, so a corner is reached as an edge end.
            nearest = ClosestOnSegment(p, t.v[edge], t.v[(edge + 1) % 3]);
            nearestDistance = Distance(p, nearest);
        }
        if (std::fabs(std::fabs(dist) - r) < 1e-3 || std::fabs(g3[0]) < 1e-3 || std::fabs(g3[1]) < 1e-3 ||
            std::fabs(g3[2]) < 1e-3 || (edge >= 0 && std::fabs(nearestDistance - r) < 1e-3))
            continue;
        for (int flags : {15, 1 | 8 | 4, 2 | 8 | 4, 1 | 2 | 8, 1 | 2 | 4})
        {
            // Flag 1 admits centres up to r in front and flag 2 up to r behind. With only one of
            // them the band stops at the plane, and with neither it is empty.
            const bool inBand = ((flags & 1) ? dist < r : dist < 0) && ((flags & 2) ? dist > -r : dist > 0);
            const int sideFlag = dist >= 0 ? 1 : 2;
            int expected = 0;
            DVec point;
            // Over the triangle only a face contact counts: with flag 8 missing there is no edge
            // fallback. Off the triangle an edge contact needs flag 4 and the edge within r.
            if (inBand && edge < 0 && (flags & 8))
            {
                expected = sideFlag | CONTACT_HIT;
                point = p - t.n * dist;
            }
            else if (inBand && edge >= 0 && (flags & 4) && nearestDistance < r)
            {
                expected = sideFlag | CONTACT_EDGE;
                point = nearest;
            }
            CContactPoint got;
            SphereMeshFaceContact(got, a, r, g, 0, flags, 0.0f);
            ASSERT_EQ(got.m_Flags, expected) << a << " r " << r << " flags " << flags;
            if (expected)
            {
                EXPECT_TRUE(VecNear(got.m_Point, ToFloat(point), 1e-3f));
            }
            if (flags == 15)
            {
                faceContacts += (expected & CONTACT_HIT) != 0;
                edgeContacts += (expected & CONTACT_EDGE) != 0;
            }
        }
    }
    EXPECT_GT(checked, 15000);
    EXPECT_GT(crossings, 1000);
    EXPECT_GT(faceContacts, 300);
    EXPECT_GT(edgeContacts, 500);
}

TEST(MeshFaceContact, SweepsMatchTheSampledPath)
{
    // The face decides where the sphere first meets the face's plane over the triangle (within 0.01);
    // otherwise the first edge that point lies outside of decides, and the contact is where the moving
    // sphere first touches that edge or one of its ends: found here by stepping along the path in double.
    TestRng rng(500);
    int checked = 0, faceHits = 0, edgeHits = 0, vertexHits = 0, misses = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const TestMesh mesh = RandomTriangle(rng);
        const CMeshGeometry g = mesh.Geometry();
        const Triangle t(mesh);
        const float r = rng.Next(0.1f, 1.0f);
        // From in front, towards the plane.
        C3DVector a = rng.Vec(4.0f), b = rng.Vec(4.0f);
        // Puts a forward when possible. If both ends are behind, the case below expects no
        // contact.
        if (t.Height(DVec(a)) < 0)
            std::swap(a, b);
        const DVec A(a), B(b), D = B - A;
        const double dA = t.Height(A), dB = t.Height(B), delta = t.n.Dot(D);
        if (std::fabs(dA) < 1e-3 || std::fabs(dB - r) < 1e-3 || std::fabs(delta) < 1e-3)
            continue;
        CContactPair got;
        SweepSphereMeshFace(got, a, b, r, g, 0);
        // A contact needs a start in front, an end within r of the plane and motion towards it.
        if (!(dA > 0 && dB < r && delta < 0))
        {
            ASSERT_EQ(got.m_Flags, 0);
            continue;
        }
        // Solves dA + s * delta = r for the moment the centre is r above the plane. A start
        // already within r gives s < 0, which the face treats as no hit.
        const double s = (r - dA) / delta;
        const DVec e = A + D * s;
        int edge = -1;
        double margin = 1e30;
        for (int k = 0; k < 3; ++k)
        {
            // Edges are judged with a 0.01 allowance: the face keeps points up to 0.01 outside,
            // and margin keeps samples away from that allowance.
            margin = std::min(margin, std::fabs(t.EdgeHeight(k, e) + 0.01));
            if (edge < 0 && t.EdgeHeight(k, e) < -0.01)
                edge = k;
        }
        if (margin < 1e-3 || std::fabs(s) < 1e-3 || std::fabs(s - 1) < 1e-3)
            continue;
        if (edge < 0)
        {
            ++checked;
            if (s >= 0 && s <= 1)
            {
                ++faceHits;
                ASSERT_EQ(got.m_Flags, CONTACT_HIT);
                EXPECT_TRUE(VecNear(got.m_First, ToFloat(e), 1e-3f));
                // Second is the projection of that centre onto the face plane.
                EXPECT_TRUE(VecNear(got.m_Second, ToFloat(e - t.n * t.Height(e)), 1e-3f));
            }
            else
            {
                EXPECT_EQ(got.m_Flags, 0);
            }
            continue;
        }
        const DVec v1 = t.v[edge], v2 = t.v[(edge + 1) % 3];
        // A path that starts within r of the edge's line is left out: its crossing of the line's cylinder
        // lies behind the start.
        const DVec axis = (v2 - v1) * (1.0 / Distance(v1, v2));
        auto lineDistance = [&](const DVec& p) {
            const DVec w = p - v1;
            return (w - axis * w.Dot(axis)).Length();
        };
        if (lineDistance(A) < r + 1e-2)
            continue;
        // Distance from the centre at fraction u to the edge segment, minus r; it is non-positive
        // once the sphere touches the edge or an end.
        auto gap = [&](double u) { return Distance(A + D * u, ClosestOnSegment(A + D * u, v1, v2)) - r; };
        const int steps = 4000;
        double first = -1, smallest = 1e30;
        // Samples 4001 points along the path, then refines the first non-positive one by 60
        // bisections between it and the previous sample. gap(0) is at least 0.01, so k = 0 never
        // triggers.
        for (int k = 0; k <= steps; ++k)
        {
            const double u = double(k) / steps, h = gap(u);
            smallest = std::min(smallest, std::fabs(h));
            if (h <= 0 && first < 0)
            {
                double lo = double(k - 1) / steps, hi = u;
                for (int n = 0; n < 60; ++n)
                    (gap((lo + hi) / 2) > 0 ? lo : hi) = (lo + hi) / 2;
                first = hi;
            }
        }
        // Misses that come within 1e-3 of the edge are grazing and skipped.
        if (first < 0 && smallest < 1e-3)
            continue; // grazing
        if (first >= 0 && (first < 1e-3 || first > 1 - 1e-3))
            continue;
        ++checked;
        if (first < 0)
        {
            ++misses;
            ASSERT_EQ(got.m_Flags, 0) << a << b << r;
            EXPECT_EQ(got.m_First, a);
            continue;
        }
        const DVec centre = A + D * first, touch = ClosestOnSegment(centre, v1, v2);
        // A touch at an end of the edge is a vertex contact. Touches just beside an end are
        // skipped as ambiguous.
        const bool atEnd = Distance(touch, v1) < 1e-6 || Distance(touch, v2) < 1e-6;
        if (!atEnd && std::min(Distance(touch, v1), Distance(touch, v2)) < 1e-3)
            continue;
        ASSERT_EQ(got.m_Flags, atEnd ? CONTACT_VERTEX : CONTACT_EDGE) << a << b << r;
        (atEnd ? vertexHits : edgeHits)++;
        EXPECT_TRUE(VecNear(got.m_First, ToFloat(centre), 2e-3f));
        EXPECT_TRUE(VecNear(got.m_Second, ToFloat(touch), 2e-3f));
    }
    EXPECT_GT(checked, 1500);
    EXPECT_GT(faceHits, 200);
    EXPECT_GT(edgeHits, 100);
    EXPECT_GT(vertexHits, 100);
    EXPECT_GT(misses, 100);
}
