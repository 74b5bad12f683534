/*
 * Tests the screen bounds of ScreenBounds.h: box rectangles with and without a depth bound, sphere
 * rectangles with near and far inverse depths, and view-cone cosines. Hand-worked placements pin
 * exact pixels, and random placements are compared with references computed in double from the
 * same float world transforms. ToView carries a point from a frame into camera view space, Screen
 * projects it with the camera's focal lengths and centre, and Extent gathers the projected
 * outline. Random cases within a tolerance of the near plane, or with outlines too large for the
 * rectangle, are skipped, and minimum counts keep the checks from being emptied.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/ScreenBounds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
// A 640 x 480 viewport centred at (320, 240); focal lengths and near and far planes are read back
// from the camera wherever they are needed.
struct ScreenCamera : CCamera
{
    ScreenCamera()
    {
        SetCenter(320.0f, 240.0f);
        SetViewport(CScreenRect(0, 0, 639, 479));
    }
};

// Axis-aligned with half extents 1, so its corners sit at +-1 on each axis around the centre.
const COrientedBox UNIT_BOX(C3DVector(), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(0, 0, 1), 1, 1, 1);

C3DVector ToFloat(const DVec& v) { return C3DVector(float(v.x), float(v.y), float(v.z)); }

// The screen position of a view-space point, in double.
DVec Screen(const CCamera& camera, const DVec& v)
{
    // Pinhole projection: the slopes x/z and y/z are scaled by the focal lengths and offset by the
    // centre; z is left 0, and v.z must not be 0.
    return DVec(camera.m_FocalX * (v.x / v.z) + camera.m_CenterX, camera.m_FocalY * (v.y / v.z) + camera.m_CenterY, 0);
}

// A point of a frame's space in the camera's view space, in double (from the float world values).
DVec ToView(CCamera& camera, CFrame& frame, const DVec& p)
{
    // The frames are updated first, so the world position, orientation and scale read below match
    // their settings.
    frame.UpdateWorld();
    camera.m_Frame.UpdateWorld();
    C3DMatrix f, c;
    f.SetQuaternion(frame.m_WorldOrientation);
    c.SetQuaternion(camera.m_Frame.m_WorldOrientation);
    // Frame space to world: scale, rotate by f as a matrix times a column vector, translate, then
    // make it relative to the camera's position.
    const DVec s = p * frame.m_WorldScale;
    const DVec w = DVec(f.m[0][0] * s.x + f.m[0][1] * s.y + f.m[0][2] * s.z, f.m[1][0] * s.x + f.m[1][1] * s.y + f.m[1][2] * s.z,
                        f.m[2][0] * s.x + f.m[2][1] * s.y + f.m[2][2] * s.z) +
                   DVec(frame.m_WorldPosition) - DVec(camera.m_Frame.m_WorldPosition);
    // Using c's columns as rows applies the transpose of the camera's rotation, undoing it; the
    // camera's world scale is then divided out.
    return DVec(c.m[0][0] * w.x + c.m[1][0] * w.y + c.m[2][0] * w.z, c.m[0][1] * w.x + c.m[1][1] * w.y + c.m[2][1] * w.z,
                c.m[0][2] * w.x + c.m[1][2] * w.y + c.m[2][2] * w.z) *
           (1.0 / camera.m_Frame.m_WorldScale);
}

DVec BoxPoint(const COrientedBox& b, double u, double v, double w)
{
    // u, v and w run over [-1, 1] in units of each half extent, so +-1 in all three gives a
    // corner.
    return DVec(b.m_Center) + DVec(b.m_Axis[0]) * (u * b.m_HalfExtent[0]) + DVec(b.m_Axis[1]) * (v * b.m_HalfExtent[1]) +
           DVec(b.m_Axis[2]) * (w * b.m_HalfExtent[2]);
}

struct Extent
{
    // The sentinel bounds let the first Add set all four edges; any records whether a point was
    // ever added.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    bool any = false;
    void Add(const DVec& s)
    {
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        any = true;
    }
};

// Results that are not visible carry the all-zero rectangle.
void ExpectAllZero(const CScreenRect& r)
{
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
}
} // namespace

TEST(ScreenBounds, BoxesOutsideAreNotVisible)
{
    ScreenCamera camera;
    CFrame frame;
    // Placements behind the camera, far off to the right, far below, and very far along the view
    // axis; none may be visible.
    for (const C3DVector& where : {C3DVector(0, 0, -10), C3DVector(500, 0, 10), C3DVector(0, -400, 20), C3DVector(0, 0, 40000)})
    {
        COrientedBox box = UNIT_BOX;
        box.m_Center = where;
        CClippedRect r;
        ProjectBoxRect(r, camera, frame, box);
        EXPECT_EQ(r.visible, 0) << where;
        ExpectAllZero(r.rect);
        CDepthClippedRect d;
        ProjectBoxRectDepth(d, camera, frame, box);
        EXPECT_EQ(d.visible, 0);
        // An invisible result must also reset maxInvZ to -FLT_MAX.
        EXPECT_EQ(d.maxInvZ, -FLT_MAX);
        ExpectAllZero(d.rect);
    }
}

TEST(ScreenBounds, BoxInsideIsBoundedByItsCorners)
{
    ScreenCamera camera;
    CFrame frame;
    COrientedBox box = UNIT_BOX;
    box.m_Center = C3DVector(0.5f, -0.25f, 10);
    CDepthClippedRect d;
    ProjectBoxRectDepth(d, camera, frame, box);
    ASSERT_EQ(d.visible, 1);
    // Nearest corners at z = 9: x from -0.5 / 9, y from -1.25 / 9; farthest reach x 1.5 / 9, y 0.75 / 9.
    const double fx = camera.m_FocalX, fy = camera.m_FocalY;
    // The expected edges take the exact projection, truncate it with int(), then grow it by one
    // pixel outward on each side.
    EXPECT_EQ(d.rect.left, int(fx * (-0.5 / 9) + 320) - 1);
    EXPECT_EQ(d.rect.right, int(fx * (1.5 / 9) + 320) + 1);
    EXPECT_EQ(d.rect.top, int(fy * (-1.25 / 9) + 240) - 1);
    EXPECT_EQ(d.rect.bottom, int(fy * (0.75 / 9) + 240) + 1);
    // The nearest corners at z = 9 set the largest inverse depth, 1/9.
    EXPECT_FLOAT_EQ(d.maxInvZ, 1.0f / 9);
    CClippedRect r;
    ProjectBoxRect(r, camera, frame, box);
    EXPECT_EQ(r.visible, 1);
    // The rectangle without depth must match the depth version's.
    EXPECT_EQ(r.rect.left, d.rect.left);
    EXPECT_EQ(r.rect.bottom, d.rect.bottom);

    // Reaching behind the near plane: the near-plane crossings take the place of the corners behind it.
    box.m_Center = C3DVector(0, 0, 1.5f);
    ProjectBoxRectDepth(d, camera, frame, box);
    ASSERT_EQ(d.visible, 1);
    // Once the box reaches behind the near plane, maxInvZ is 1/near rather than the inverse depth
    // of any corner.
    EXPECT_EQ(d.maxInvZ, 1.0f / camera.m_Near);
    // The crossings lie at z = 1 with x and y = +-1.
    EXPECT_EQ(d.rect.left, int(fx * -1.0 + 320) - 1);
    EXPECT_EQ(d.rect.right, int(fx * 1.0 + 320) + 1);
}

TEST(ScreenBounds, BoxRectanglesHoldEveryVisiblePoint)
{
    TestRng rng(61);
    int checked = 0, crossing = 0;
    for (int round = 0; round < 3000; ++round)
    {
        ScreenCamera camera;
        camera.m_Frame.SetPosition(RootFrame, rng.Vec(5.0f));
        camera.m_Frame.SetOrientation(RootFrame, rng.Rotation());
        CFrame frame(nullptr, rng.Vec(5.0f), rng.Rotation(), rng.Next(0.5f, 2.0f));
        const COrientedBox box = TurnedBox(rng.Vec(8.0f), rng.Rotation(), rng.Next(0.2f, 3), rng.Next(0.2f, 3), rng.Next(0.2f, 3));
        CRelativeTransform t;
        // The relative transform from frame to camera feeds ClassifyBox, whose flags decide below
        // which expectations apply.
        t.Compute(camera.m_Frame, frame, 7);
        const int flags = camera.ClassifyBox(t, box);

        // The exact outline: the corners in front of the near plane and the crossings of the edges that
        // reach behind it, in double.
        DVec corners[8];
        // Bits 0, 1 and 2 of i choose the sign along each box axis, so i = 5 is (+1, -1, +1); i ^
        // (1 << k) is the neighbour along axis k, so each edge is visited from both ends.
        for (int i = 0; i < 8; ++i)
            corners[i] = ToView(camera, frame, BoxPoint(box, (i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1));
        const double nearZ = camera.m_Near;
        Extent exact;
        double maxInvZ = -1e300, closest = 1e300;
        for (int i = 0; i < 8; ++i)
        {
            // The distance to the near plane is tracked over all corners, behind it or not; rounds
            // with a corner within 1e-3 of it are skipped, since float code may put that corner on
            // either side.
            closest = std::min(closest, std::fabs(corners[i].z - nearZ));
            if (corners[i].z < nearZ)
                continue;
            exact.Add(Screen(camera, corners[i]));
            maxInvZ = std::max(maxInvZ, 1 / corners[i].z);
            for (int k = 0; k < 3; ++k)
            {
                const DVec& o = corners[i ^ (1 << k)];
                if (o.z >= nearZ)
                    continue;
                // The fraction of the edge at which z reaches the near plane: for a corner at z =
                // 3, a neighbour at z = -1 and near = 1, s = (1 - 3)/(-1 - 3) = 0.5.
                const double s = (nearZ - corners[i].z) / (o.z - corners[i].z);
                exact.Add(Screen(camera, corners[i] + (o - corners[i]) * s));
            }
        }
        if (closest < 1e-3)
            continue;
        CDepthClippedRect got;
        ProjectBoxRectDepth(got, camera, frame, box);
        // Whatever the outline, a box classified outside must come back invisible.
        if (flags & CLIP_OUTSIDE)
        {
            EXPECT_EQ(got.visible, 0);
            continue;
        }
        // No corner in front of the near plane means nothing to show.
        if (!exact.any)
        {
            EXPECT_EQ(got.visible, 0);
            continue;
        }
        if (std::max({std::fabs(exact.minX), std::fabs(exact.maxX), std::fabs(exact.minY), std::fabs(exact.maxY)}) > 1e6)
            continue; // nearly on the eye's plane: out of the rectangle's range
        ++checked;
        crossing += (flags & CLIP_NEAR) != 0;
        ASSERT_EQ(got.visible, 1);
        // The rectangle is the outline's, truncated and grown by a pixel (up to float rounding).
        const double tol = 1e-3 * (1 + std::fabs(exact.minX) + std::fabs(exact.maxX) + std::fabs(exact.minY) + std::fabs(exact.maxY));
        // The first four checks require the rectangle to hold the outline; the next four allow it
        // at most 2 pixels beyond, one for truncation and one for the growth.
        EXPECT_LE(got.rect.left, exact.minX + tol);
        EXPECT_GE(got.rect.right, exact.maxX - tol);
        EXPECT_LE(got.rect.top, exact.minY + tol);
        EXPECT_GE(got.rect.bottom, exact.maxY - tol);
        EXPECT_GE(got.rect.left, exact.minX - 2 - tol);
        EXPECT_LE(got.rect.right, exact.maxX + 2 + tol);
        EXPECT_GE(got.rect.top, exact.minY - 2 - tol);
        EXPECT_LE(got.rect.bottom, exact.maxY + 2 + tol);
        // Crossing the near plane fixes maxInvZ at exactly 1/near; otherwise it must match the
        // nearest front corner within a relative 1e-4.
        if (flags & CLIP_NEAR)
        {
            EXPECT_EQ(got.maxInvZ, 1.0f / camera.m_Near);
        }
        else
        {
            EXPECT_NEAR(got.maxInvZ, maxInvZ, 1e-4 * maxInvZ);
        }
        // Points of the box's surface in front of the near plane fall inside.
        for (int k = 0; k < 50; ++k)
        {
            double u[3] = {rng.Next(-1, 1), rng.Next(-1, 1), rng.Next(-1, 1)};
            // Forcing one coordinate to +-1 puts the sample on a face; k % 3 picks the axis and k
            // % 2 the sign, and together they cycle through all six faces every six samples.
            u[k % 3] = k % 2 ? 1 : -1;
            const DVec v = ToView(camera, frame, BoxPoint(box, u[0], u[1], u[2]));
            if (v.z < nearZ)
                continue;
            const DVec s = Screen(camera, v);
            EXPECT_TRUE(s.x >= got.rect.left - tol && s.x <= got.rect.right + tol && s.y >= got.rect.top - tol &&
                        s.y <= got.rect.bottom + tol);
        }
    }
    EXPECT_GT(checked, 500);
    EXPECT_GT(crossing, 100);
}

TEST(ScreenBounds, SphereStraightAheadIsSymmetric)
{
    ScreenCamera camera;
    CFrame frame;
    CSphereScreenRect s;
    ProjectSphereRect(s, camera, frame, CBoundingSphere(C3DVector(0, 0, 20), 2));
    // For a sphere of radius 2 centred on the axis at z = 20, the tangent slope is 2 / sqrt(400 -
    // 4); the rectangle is only truncated, not grown.
    const double half = camera.m_FocalX * 2 / std::sqrt(400.0 - 4);
    EXPECT_EQ(s.rect.right, int(320 + half));
    EXPECT_EQ(s.rect.left, int(320 - half));
    const double halfY = camera.m_FocalY * 2 / std::sqrt(400.0 - 4);
    EXPECT_EQ(s.rect.bottom, int(240 + halfY));
    EXPECT_EQ(s.rect.top, int(240 - halfY));
    // The sphere's depth runs from 20 - 2 = 18 to 20 + 2 = 22.
    EXPECT_FLOAT_EQ(s.nearInvZ, 1.0f / 18);
    EXPECT_FLOAT_EQ(s.farInvZ, 1.0f / 22);

    // Crossing the near plane: nothing, with 1/near and 1/far.
    ProjectSphereRect(s, camera, frame, CBoundingSphere(C3DVector(0, 0, 1.5f), 1));
    // At z = 1.5 with radius 1 the sphere spans z 0.5 to 2.5, across the near plane.
    ExpectAllZero(s.rect);
    EXPECT_EQ(s.nearInvZ, 1.0f / camera.m_Near);
    EXPECT_EQ(s.farInvZ, 1.0f / camera.m_Far);

    // A radius of 0 placed in a frame counts as 1, times the frame's scale.
    CFrame scaled(nullptr, C3DVector(), CQuaternion(), 2.0f);
    CSphereScreenRect zero, two;
    // Scale 2 turns the centre at z = 10 into z = 20 and the radius of 1 into 2, so this must
    // match the unscaled sphere of radius 2 at z = 20.
    ProjectSphereRect(zero, camera, scaled, CBoundingSphere(C3DVector(0, 0, 10), 0));
    ProjectSphereRect(two, camera, frame, CBoundingSphere(C3DVector(0, 0, 20), 2));
    EXPECT_EQ(zero.rect.left, two.rect.left);
    EXPECT_EQ(zero.rect.bottom, two.rect.bottom);
    EXPECT_FLOAT_EQ(zero.nearInvZ, 1.0f / 18);
}

TEST(ScreenBounds, SphereRectanglesMeetTheOutline)
{
    TestRng rng(62);
    int checked = 0;
    for (int round = 0; round < 3000; ++round)
    {
        ScreenCamera camera;
        camera.m_Frame.SetPosition(RootFrame, rng.Vec(3.0f));
        camera.m_Frame.SetOrientation(RootFrame, rng.Rotation());
        CFrame frame(nullptr, rng.Vec(3.0f), rng.Rotation(), rng.Next(0.5f, 2.0f));
        const CBoundingSphere sphere(rng.Vec(15.0f), rng.Next(0.1f, 3.0f));
        const DVec c = ToView(camera, frame, DVec(sphere.m_Center));
        const double r = sphere.m_Radius * frame.m_WorldScale;
        CSphereScreenRect got;
        ProjectSphereRect(got, camera, frame, sphere);
        // Spheres reaching within 0.01 of the near plane are skipped; this also keeps c.z above r,
        // so den in the slope formula stays positive.
        if (c.z - r <= camera.m_Near + 0.01)
            continue;
        // Outside the frustum a rectangle of zeros may come back; only spheres the camera keeps are checked.
        if (camera.ClassifySphere(ToFloat(c), float(r)) & (CLIP_NEAR | CLIP_OUTSIDE))
            continue;
        ++checked;
        // The exact outline: the extreme slopes x/z and y/z of the planes through the eye's axes that
        // touch the sphere, in double.
        auto slopes = [&](double a, double& lo, double& hi) {
            // Slopes m of the lines x = m z through the eye at distance r from (a, c.z): (a - m
            // z)^2 = r^2 (1 + m^2) solves to (a z +- r sqrt(a^2 + z^2 - r^2)) / (z^2 - r^2); for a
            // = 0, z = 20 and r = 2 this gives +-2 / sqrt(396), as above.
            const double root = r * std::sqrt(a * a + c.z * c.z - r * r), den = c.z * c.z - r * r;
            lo = (a * c.z - root) / den;
            hi = (a * c.z + root) / den;
        };
        double loX, hiX, loY, hiY;
        slopes(c.x, loX, hiX);
        slopes(c.y, loY, hiY);
        const double left = camera.m_FocalX * loX + camera.m_CenterX, right = camera.m_FocalX * hiX + camera.m_CenterX;
        const double top = camera.m_FocalY * loY + camera.m_CenterY, bottom = camera.m_FocalY * hiY + camera.m_CenterY;
        // Truncated toward zero, without growth: within a pixel of the outline (and float rounding).
        const double tol = 1.0 + 1e-4 * (std::fabs(left) + std::fabs(right) + std::fabs(top) + std::fabs(bottom));
        EXPECT_NEAR(got.rect.left, left, tol);
        EXPECT_NEAR(got.rect.right, right, tol);
        EXPECT_NEAR(got.rect.top, top, tol);
        EXPECT_NEAR(got.rect.bottom, bottom, tol);
        // Sampled points of the sphere fall inside, but for that pixel.
        for (int k = 0; k < 200; ++k)
        {
            C3DVector d = rng.Vec(1.0f), u;
            if (d.SquaredLength() < 1e-4f)
                continue;
            d.Normalize(u);
            // c + u r is a point on the sphere's surface in view space.
            const DVec p = Screen(camera, c + DVec(u) * r);
            EXPECT_TRUE(p.x >= got.rect.left - tol && p.x <= got.rect.right + tol && p.y >= got.rect.top - tol &&
                        p.y <= got.rect.bottom + tol);
        }
        // The nearest and farthest depths of the sphere are c.z - r and c.z + r, checked to a
        // relative 1e-4.
        EXPECT_NEAR(got.nearInvZ, 1 / (c.z - r), 1e-4 / (c.z - r));
        EXPECT_NEAR(got.farInvZ, 1 / (c.z + r), 1e-4 / (c.z + r));
    }
    EXPECT_GT(checked, 200);
}

TEST(ScreenBounds, ConeCosines)
{
    CConeCosine cone;
    // From the origin the centre is 2 away and the radius 1, so the cosine is sqrt(4 - 1) / 2 =
    // sqrt(3) / 2.
    SphereConeCosine(cone, C3DVector(0, 0, 0), C3DVector(0, 0, 2), 1);
    EXPECT_EQ(cone.valid, 1);
    EXPECT_FLOAT_EQ(cone.cosine, std::sqrt(3.0f) / 2);
    // Inside or on the sphere: nothing.
    EXPECT_EQ(SphereConeCosine(cone, C3DVector(0, 0, 1), C3DVector(0, 0, 2), 1).valid, 0);
    EXPECT_EQ(cone.cosine, 0.0f);
    EXPECT_EQ(SphereConeCosine(cone, C3DVector(0, 0, 0.5f), C3DVector(0, 0, 2), 2).valid, 0);
    // The radius is taken as it is: 0 is a point.
    SphereConeCosine(cone, C3DVector(1, 1, 1), C3DVector(4, 5, 1), 0);
    EXPECT_EQ(cone.valid, 1);
    EXPECT_EQ(cone.cosine, 1.0f);

    TestRng rng(63);
    for (int round = 0; round < 500; ++round)
    {
        // A default CCamera this time, not the ScreenCamera.
        CCamera camera;
        camera.m_Frame.SetPosition(RootFrame, rng.Vec(3.0f));
        camera.m_Frame.SetOrientation(RootFrame, rng.Rotation());
        CFrame frame(nullptr, rng.Vec(3.0f), rng.Rotation(), rng.Next(0.5f, 2.0f));
        const CBoundingSphere sphere(rng.Vec(6.0f), rng.Next(0.1f, 3.0f));
        const DVec c = ToView(camera, frame, DVec(sphere.m_Center));
        const double r = sphere.m_Radius * frame.m_WorldScale, q = c.Dot(c);
        // Eyes within a squared-distance margin of the sphere's surface are skipped, where float
        // rounding could decide validity either way.
        if (std::fabs(q - r * r) < 1e-2)
            continue;
        SphereViewConeCosine(cone, camera, frame, sphere);
        // q is the squared distance from the eye to the centre, so the cone is valid only when the
        // eye is outside the sphere; its cosine is then sqrt(q - r^2) / sqrt(q).
        ASSERT_EQ(cone.valid, q > r * r ? 1 : 0);
        if (cone.valid)
        {
            EXPECT_NEAR(cone.cosine, std::sqrt(q - r * r) / std::sqrt(q), 1e-3);
        }
    }
}
