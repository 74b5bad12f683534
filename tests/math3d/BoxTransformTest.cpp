/*
 * Checks the box transforms that carry axis-aligned and oriented boxes from a frame's local space
 * to world, from world to local, and from one frame into another. Reference values come from each
 * frame's float world position, orientation and scale, applied in double to the eight corners by
 * PointToWorld and PointToLocal. An axis-aligned result must be the min/max box of the carried
 * corners. An oriented result must have the same eight corners as the carried box, in any order. A
 * zero half extent is shown to come out as one times the scale.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/BoxTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A frame's point rules in double (from its float world values).
DVec PointToWorld(CFrame& f, const C3DVector& p)
{
    // Refreshes the world values first, so they include the parent chain.
    f.UpdateWorld();
    C3DMatrix m;
    m.SetQuaternion(f.m_WorldOrientation);
    const DVec s = DVec(p) * f.m_WorldScale;
    // Rotation matrix times the scaled point, plus the world position.
    return DVec(m.m[0][0] * s.x + m.m[0][1] * s.y + m.m[0][2] * s.z, m.m[1][0] * s.x + m.m[1][1] * s.y + m.m[1][2] * s.z,
                m.m[2][0] * s.x + m.m[2][1] * s.y + m.m[2][2] * s.z) +
           DVec(f.m_WorldPosition);
}

DVec PointToLocal(CFrame& f, const DVec& w)
{
    f.UpdateWorld();
    C3DMatrix m;
    m.SetQuaternion(f.m_WorldOrientation);
    const DVec d = w - DVec(f.m_WorldPosition);
    // The transpose turns back.
    return DVec(m.m[0][0] * d.x + m.m[1][0] * d.y + m.m[2][0] * d.z, m.m[0][1] * d.x + m.m[1][1] * d.y + m.m[2][1] * d.z,
                m.m[0][2] * d.x + m.m[1][2] * d.y + m.m[2][2] * d.z) *
           (1.0 / f.m_WorldScale);
}

// Bit k of i picks the plus or minus half extent along axis k, so i from 0 to 7 gives all eight
// corners.
DVec Corner(const COrientedBox& b, int i)
{
    DVec p(b.m_Center);
    for (int k = 0; k < 3; ++k)
        p = p + DVec(b.m_Axis[k]) * (((i >> k) & 1) ? b.m_HalfExtent[k] : -b.m_HalfExtent[k]);
    return p;
}

// The two boxes have the same eight corners (in any order), within tol.
void ExpectSameCorners(const COrientedBox& got, const DVec (&expected)[8], double tol)
{
    // Each corner of got must lie within tol of some expected corner; the match is not required to
    // be one to one.
    for (int i = 0; i < 8; ++i)
    {
        double best = 1e30;
        for (int j = 0; j < 8; ++j)
            best = std::min(best, Distance(Corner(got, i), expected[j]));
        EXPECT_LT(best, tol) << "corner " << i;
    }
}

CFrame RandomFrame(TestRng& rng, CFrame* parent)
{
    return CFrame(parent, rng.Vec(10.0f), rng.Rotation(), rng.Next(0.3f, 3.0f));
}
} // namespace

TEST(BoxTransform, IdentityLeavesBoxesAlone)
{
    CFrame frame;
    const CBoundingBox box(C3DVector(-1, 2, -3), C3DVector(4, 5, 6));
    CBoundingBox out;
    // The default frame leaves both corners unchanged.
    TransformBoxToWorld(out, frame, box);
    EXPECT_EQ(out.m_Min, box.m_Min);
    EXPECT_EQ(out.m_Max, box.m_Max);
    TransformBoxToLocal(out, frame, box);
    EXPECT_EQ(out.m_Max, box.m_Max);

    TestRng rng(1);
    const COrientedBox ob = TurnedBox(C3DVector(1, 2, 3), rng.Rotation(), 1, 2, 3);
    COrientedBox o;
    TransformOrientedBoxToWorld(o, frame, ob);
    EXPECT_EQ(o.m_Center, ob.m_Center);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(VecNear(o.m_Axis[k], ob.m_Axis[k], 1e-6f));
        EXPECT_EQ(o.m_HalfExtent[k], ob.m_HalfExtent[k]);
    }
    EXPECT_FLOAT_EQ(o.m_Radius, ob.m_Radius);
}

TEST(BoxTransform, QuarterTurnGrowsTheAxisAlignedBoxOnly)
{
    // A turn of pi/4 about z: the unit cube's x and y spans grow to its diagonal, sqrt 2, while z
    // stays 1.
    CFrame frame(nullptr, C3DVector(), CQuaternion(C3DVector(0, 0, 1), PI_F / 4), 1.0f);
    CBoundingBox out;
    TransformBoxToWorld(out, frame, CBoundingBox(C3DVector(-0.5f, -0.5f, -0.5f), C3DVector(0.5f, 0.5f, 0.5f)));
    EXPECT_NEAR(out.m_Max.x - out.m_Min.x, std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(out.m_Max.y - out.m_Min.y, std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(out.m_Max.z - out.m_Min.z, 1.0, 1e-6);

    // An oriented box keeps its half extents and only turns its axes, so x goes to (cos 45, sin
    // 45, 0).
    const COrientedBox unit(C3DVector(), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(0, 0, 1), 0.5f, 0.5f, 0.5f);
    COrientedBox o;
    TransformOrientedBoxToWorld(o, frame, unit);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(o.m_HalfExtent[k], 0.5f);
    EXPECT_TRUE(VecNear(o.m_Axis[0], C3DVector(0.70710677f, 0.70710677f, 0), 1e-6f));
}

TEST(BoxTransform, ZeroHalfExtentsBecomeOneTimesTheScale)
{
    CFrame a(nullptr, C3DVector(1, 0, 0), CQuaternion(), 2.0f);
    CFrame b(nullptr, C3DVector(0, 1, 0), CQuaternion(), 3.0f);
    const COrientedBox flat(C3DVector(), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(0, 0, 1), 0.0f, 1.0f, 2.0f);
    COrientedBox o;
    // Frame a has scale 2, so the zero extent becomes 2 and the extent 2 becomes 4.
    TransformOrientedBoxToWorld(o, a, flat);
    EXPECT_EQ(o.m_HalfExtent[0], 2.0f);
    EXPECT_EQ(o.m_HalfExtent[2], 4.0f);
    TransformOrientedBoxToLocal(o, a, flat);
    EXPECT_EQ(o.m_HalfExtent[0], 0.5f);
    // The box goes from b into a, a scale of 3 / 2: extents 0, 1 and 2 become 1.5, 1.5 and 3, and
    // the radius is sqrt(1.5^2 * 2 + 3^2).
    TransformOrientedBoxBetweenFrames(o, a, b, flat);
    EXPECT_FLOAT_EQ(o.m_HalfExtent[0], 1.5f);
    EXPECT_FLOAT_EQ(o.m_HalfExtent[1], 1.5f);
    EXPECT_FLOAT_EQ(o.m_Radius, std::sqrt(1.5f * 1.5f * 2 + 3.0f * 3.0f));
}

TEST(BoxTransform, RandomFramesCarryEveryCorner)
{
    TestRng rng(44);
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        CFrame parent = RandomFrame(rng, nullptr);
        CFrame frame = RandomFrame(rng, &parent);
        // Odd rounds put space under the same parent as frame; even rounds put it at the root.
        CFrame space = RandomFrame(rng, round % 2 ? &parent : nullptr);
        const C3DVector lo = rng.Vec(5.0f), size = rng.Vec(0.1f, 4.0f);
        const CBoundingBox box(lo, C3DVector(lo.x + size.x, lo.y + size.y, lo.z + size.z));
        const COrientedBox ob = TurnedBox(rng.Vec(5.0f), rng.Rotation(), size.x, size.y, size.z);

        // Axis-aligned: the box of the carried corners, in double.
        auto expectCornerBox = [&](const CBoundingBox& got, auto carry) {
            DVec mn(1e30, 1e30, 1e30), mx(-1e30, -1e30, -1e30);
            for (int i = 0; i < 8; ++i)
            {
                const C3DVector p((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                                  (i & 4) ? box.m_Max.z : box.m_Min.z);
                const DVec q = carry(p);
                mn = DVec(std::min(mn.x, q.x), std::min(mn.y, q.y), std::min(mn.z, q.z));
                mx = DVec(std::max(mx.x, q.x), std::max(mx.y, q.y), std::max(mx.z, q.z));
            }
            // The tolerance scales with the corners' distance from the origin.
            const double tol = 1e-4 * (1 + mx.Length() + mn.Length());
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(k == 0 ? got.m_Min.x : k == 1 ? got.m_Min.y : got.m_Min.z, mn[k], tol);
                EXPECT_NEAR(k == 0 ? got.m_Max.x : k == 1 ? got.m_Max.y : got.m_Max.z, mx[k], tol);
            }
        };
        CBoundingBox out;
        expectCornerBox(TransformBoxToWorld(out, frame, box), [&](const C3DVector& p) { return PointToWorld(frame, p); });
        expectCornerBox(TransformBoxToLocal(out, frame, box),
                        [&](const C3DVector& p) { return PointToLocal(frame, DVec(p)); });
        expectCornerBox(TransformBoxBetweenFrames(out, space, frame, box),
                        [&](const C3DVector& p) { return PointToLocal(space, PointToWorld(frame, p)); });

        // Oriented: the same box, its corners carried.
        DVec toWorld[8], toLocal[8], between[8];
        for (int i = 0; i < 8; ++i)
        {
            const DVec c = Corner(ob, i);
            // PointToWorld takes floats, so the corner is rounded once, as the box itself holds
            // floats.
            const C3DVector cf(float(c.x), float(c.y), float(c.z));
            toWorld[i] = PointToWorld(frame, cf);
            toLocal[i] = PointToLocal(frame, c);
            between[i] = PointToLocal(space, PointToWorld(frame, cf));
        }
        COrientedBox o;
        ExpectSameCorners(TransformOrientedBoxToWorld(o, frame, ob), toWorld, 1e-3);
        ExpectSameCorners(TransformOrientedBoxToLocal(o, frame, ob), toLocal, 1e-3);
        ExpectSameCorners(TransformOrientedBoxBetweenFrames(o, space, frame, ob), between, 1e-3);

        // There and back: the oriented box returns, the axis-aligned one returns equal or larger.
        COrientedBox there, back;
        TransformOrientedBoxToWorld(there, frame, ob);
        TransformOrientedBoxToLocal(back, frame, there);
        EXPECT_TRUE(VecNear(back.m_Center, ob.m_Center, 1e-3f));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.m_HalfExtent[k], ob.m_HalfExtent[k], 1e-4);
        CBoundingBox bThere, bBack;
        TransformBoxToWorld(bThere, frame, box);
        TransformBoxToLocal(bBack, frame, bThere);
        // The axis-aligned box can only grow over two transforms, so it must still contain the
        // original.
        EXPECT_LE(bBack.m_Min.x, box.m_Min.x + 1e-4f);
        EXPECT_GE(bBack.m_Max.z, box.m_Max.z - 1e-4f);
    }
}
