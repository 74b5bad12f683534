#include "Near.h"
#include "math3d/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// The game's set-up: 640 x 480, centre of the screen, the whole screen as viewport.
struct ScreenCamera : CCamera
{
    ScreenCamera()
    {
        SetCenter(320.0f, 240.0f);
        SetViewport(CScreenRect(0, 0, 639, 479));
    }
};

COrientedBox Box(const C3DVector& centre, float ex, float ey, float ez)
{
    COrientedBox b;
    b.m_Center = centre;
    b.m_Axis[0] = X;
    b.m_Axis[1] = Y;
    b.m_Axis[2] = Z;
    b.m_HalfExtent[0] = ex;
    b.m_HalfExtent[1] = ey;
    b.m_HalfExtent[2] = ez;
    b.m_Radius = std::sqrt(ex * ex + ey * ey + ez * ez);
    return b;
}

// A relative transform that changes nothing.
CRelativeTransform Identity()
{
    CRelativeTransform t;
    t.m_Matrix = C3DMatrix();
    t.m_Scale = 1.0f;
    return t;
}
} // namespace

TEST(Camera, Defaults)
{
    CCamera c;
    EXPECT_NEAR(c.m_FieldOfView, 1.3264502f, 1e-6f);
    EXPECT_NEAR(c.m_FocalX, 409.58f, 0.01f);
    EXPECT_EQ(c.m_FocalX, c.m_FocalY);
    EXPECT_EQ(c.m_Near, 1.0f);
    EXPECT_EQ(c.m_Far, 32000.0f);
    EXPECT_NEAR(c.m_DepthScale, 1.00003125f, 1e-7f);
    EXPECT_NEAR(c.m_DepthOffset, 1.00003125f, 1e-7f);
    EXPECT_EQ(c.m_Mode, 1u);
    EXPECT_EQ(c.m_Width, 640);
    EXPECT_EQ(c.m_AspectY, 3);
    EXPECT_EQ(c.m_CenterX, 0.0f);
    EXPECT_EQ(c.m_Viewport.right, 0);
    EXPECT_EQ(c.m_Frame.GetParent(), RootFrame);
    EXPECT_TRUE(c.m_Name.empty());
}

TEST(Camera, SettersRecomputeWhatDependsOnThem)
{
    CCamera c;
    c.SetNear(0.5f);
    EXPECT_EQ(c.m_Near, 1.0f);
    c.SetNear(1.0f);
    EXPECT_EQ(c.m_Near, 1.0f);
    c.SetNear(10.0f);
    c.SetFar(110.0f);
    EXPECT_EQ(c.m_FarDistance, 110.0f);
    EXPECT_NEAR(c.m_DepthScale, 1.1f, 1e-6f);
    EXPECT_NEAR(c.m_DepthOffset, 11.0f, 1e-5f);
    // Depth maps 0 at the near plane, 1 at the far plane.
    EXPECT_NEAR(c.m_DepthScale - c.m_DepthOffset / 10.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(c.m_DepthScale - c.m_DepthOffset / 110.0f, 1.0f, 1e-6f);

    // Width -1: only the field of view changes.
    c.SetProjection(PI_F / 2, -1, 0, 0, 0);
    EXPECT_EQ(c.m_Width, 640);
    EXPECT_EQ(c.m_Height, 480);
    EXPECT_NEAR(c.m_FocalX, 320.0f, 1e-3f);
    EXPECT_NEAR(c.m_InvFocalX, 1.0f / 320.0f, 1e-8f);
    // Non-square pixels: focal y = focal x * (width / height) / (aspectX / aspectY).
    c.SetHeight(400);
    EXPECT_NEAR(c.m_FocalY, 320.0f * 1.2f, 1e-3f);
    // A focal length set by hand lasts until the next projection change.
    c.SetFocal(100.0f, 50.0f);
    EXPECT_EQ(c.m_FocalY, 50.0f);
    EXPECT_EQ(c.m_InvFocalY, 0.02f);
    c.SetViewport(CScreenRect(0, 0, 639, 399));
    EXPECT_NEAR(c.m_FocalX, 320.0f, 1e-3f);

    float s;
    EXPECT_EQ(ScaleProduct(s, 2.0f, 3.0f), 6.0f);
    EXPECT_EQ(ScaleProduct(s, 0.0f, 3.0f), 1.0f);
    EXPECT_EQ(ScaleQuotient(s, 2.0f, 4.0f), 2.0f);
    EXPECT_EQ(ScaleQuotient(s, 2.0f, 0.0f), 1.0f);
}

TEST(Camera, FrustumReachesOnePixelBeyondTheViewport)
{
    ScreenCamera c;
    EXPECT_NEAR(c.m_LeftSlope, -321.0f / c.m_FocalX, 1e-6f);
    EXPECT_NEAR(c.m_RightSlope, 320.0f / c.m_FocalX, 1e-6f);
    EXPECT_NEAR(c.m_TopSlope, -241.0f / c.m_FocalY, 1e-6f);
    EXPECT_NEAR(c.m_BottomSlope, 240.0f / c.m_FocalY, 1e-6f);
    for (const C3DVector& n : {c.m_LeftNormal, c.m_RightNormal, c.m_TopNormal, c.m_BottomNormal})
        EXPECT_NEAR(n.SquaredLength(), 1.0f, 1e-6f);
    // Outward normals: a point far to the left is outside the left plane only.
    const C3DVector p(-1000, 0, 10);
    EXPECT_GT(DotProduct(c.m_LeftNormal, p), 0.0f);
    EXPECT_LT(DotProduct(c.m_RightNormal, p), 0.0f);
}

TEST(Camera, ClipFlagsOfPoints)
{
    ScreenCamera c;
    c.SetFar(1000.0f);
    const float z = 10.0f;
    const struct
    {
        C3DVector p;
        int flags;
    } cases[] = {
        {C3DVector(0, 0, z), 0},
        {C3DVector(z * c.m_LeftSlope, 0, z), 0}, // exactly on the edge is inside
        {C3DVector(z * c.m_LeftSlope - 0.01f, 0, z), CLIP_LEFT},
        {C3DVector(z * c.m_RightSlope + 0.01f, 0, z), CLIP_RIGHT},
        {C3DVector(0, z * c.m_TopSlope - 0.01f, z), CLIP_TOP},
        {C3DVector(0, z * c.m_BottomSlope + 0.01f, z), CLIP_BOTTOM},
        {C3DVector(-1000, -1000, z), CLIP_LEFT | CLIP_TOP},
        {C3DVector(-5, 0, 0.5f), CLIP_NEAR | CLIP_LEFT},
        {C3DVector(0, 0, 1.0f), 0}, // on the near plane
        {C3DVector(0, 0, 1001.0f), CLIP_FAR},
        {C3DVector(0, 0, 1000.0f), 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.GetClipFlags(k.p), k.flags) << k.p;
    c.SetMode(0);
    EXPECT_EQ(c.GetClipFlags(C3DVector(0, 0, -5)), 0);
}

TEST(Camera, ProjectThenUnproject)
{
    ScreenCamera c;
    C3DVector s, back;
    c.Project(s, C3DVector(0, 0, 10));
    EXPECT_TRUE(VecNear(s, C3DVector(320, 240, 0.1f)));
    c.Project(s, C3DVector(10, -5, 10));
    EXPECT_TRUE(VecNear(s, C3DVector(320 + c.m_FocalX, 240 - c.m_FocalY / 2, 0.1f), 1e-3f));
    for (const C3DVector& p : {C3DVector(1, 2, 3), C3DVector(-40, 25, 100), C3DVector(0.1f, -0.2f, 1.0f),
                               C3DVector(500, 500, 9000)})
    {
        c.Project(s, p);
        EXPECT_TRUE(VecNear(c.Unproject(back, s), p, 1e-5f * std::fabs(p.z) + 1e-5f)) << p;
    }

    c.SetMode(CAMERA_PARALLEL);
    EXPECT_NEAR(c.m_FocalX, 1.0f / (2.0f * std::tan(c.m_FieldOfView / 2.0f)), 1e-6f);
    for (const C3DVector& p : {C3DVector(1, 2, 3), C3DVector(-40, 25, 100)})
    {
        c.Project(s, p);
        EXPECT_NEAR(s.x, c.m_FocalX * p.x + 320.0f, 1e-4f);
        EXPECT_TRUE(VecNear(c.Unproject(back, s), p, 1e-4f));
    }

    // Projection from an eye point onto z = 0: the plane z = 0 keeps its points.
    c.SetMode(CAMERA_EYE);
    c.SetFocal(32.0f, 24.0f);
    c.SetEyePoint(C3DVector(0, 0, 10));
    c.Project(s, C3DVector(2, 1, 0));
    EXPECT_NEAR(s.x, 384.0f, 1e-4f);
    EXPECT_NEAR(s.y, 264.0f, 1e-4f);
    c.Project(s, C3DVector(2, 1, 5)); // half-way to the eye: twice as far from the axis
    EXPECT_NEAR(s.x, 320.0f + 32.0f * 4.0f, 1e-3f);
    EXPECT_EQ(c.Unproject(back, s), C3DVector());

    c.SetMode(0);
    EXPECT_EQ(c.Project(s, C3DVector(1, 2, 3)), C3DVector());
    EXPECT_EQ(c.Unproject(back, C3DVector(1, 2, 3)), C3DVector());
}

TEST(Camera, EyePointModes)
{
    ScreenCamera c;
    c.SetMode(CAMERA_EYE);
    c.SetFocal(32.0f, 24.0f);
    c.SetEyePoint(C3DVector(0, 0, 10));
    // Side planes pass through the eye and the viewport's edges on z = 0.
    const C3DVector leftEdge(-10.0f, 0, 0), eye(0, 0, 10);
    C3DVector rel;
    leftEdge.Subtract(rel, eye);
    EXPECT_NEAR(DotProduct(c.m_LeftNormal, rel), 0.0f, 1e-5f);
    EXPECT_NEAR(c.m_LeftNormal.SquaredLength(), 1.0f, 1e-6f);
    // Clip flags compare the projection with the viewport.
    EXPECT_EQ(c.GetClipFlags(C3DVector(20, 0, 2)), CLIP_RIGHT);
    EXPECT_EQ(c.GetClipFlags(C3DVector(0, -20, 2)), CLIP_TOP);
    EXPECT_EQ(c.GetClipFlags(C3DVector(0, 0, 0.5f)), CLIP_NEAR);
    // Boxes: side planes through the eye.
    const CRelativeTransform t = Identity();
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, 5), 0.5f, 0.5f, 0.5f)), 0);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(-100, 0, 5), 0.5f, 0.5f, 0.5f)), CLIP_OUTSIDE);
    // Spheres are not classified in these modes.
    EXPECT_EQ(c.ClassifySphere(C3DVector(-100, 0, 5), 1.0f), 0);

    // Mode 4 derives the far plane from the eye.
    c.SetMode(CAMERA_EYE_FAR);
    c.SetFar(100.0f);
    EXPECT_EQ(c.m_FarDistance, 100.0f);
    EXPECT_EQ(c.m_Far, -90.0f);
}

TEST(Camera, ClassifySpheres)
{
    ScreenCamera c;
    c.SetFar(1000.0f);
    const float edgeX = 50.0f * c.m_LeftSlope; // left edge at depth 50
    const struct
    {
        C3DVector centre;
        float radius;
        int flags;
    } cases[] = {
        {C3DVector(0, 0, 50), 1.0f, 0},
        {C3DVector(0, 0, 1.5f), 0.6f, CLIP_NEAR},
        {C3DVector(0, 0, 1.5f), 1.0f, CLIP_NEAR | CLIP_LEFT | CLIP_RIGHT | CLIP_TOP | CLIP_BOTTOM},
        {C3DVector(0, 0, -5.0f), 1.0f, CLIP_OUTSIDE},       // entirely behind the near plane
        {C3DVector(0, 0, 1.0f), 0.5f, CLIP_NEAR},           // centre on the near plane
        {C3DVector(-0.8f, 0, 1.8f), 0.85f, CLIP_NEAR | CLIP_LEFT}, // straddles the near and left planes
        {C3DVector(0, 0, 999.5f), 1.0f, CLIP_FAR},
        {C3DVector(0, 0, 1002.0f), 1.0f, CLIP_OUTSIDE},
        {C3DVector(0, 0, 1000.5f), 1.0f, CLIP_FAR},         // centre beyond far, still touching
        {C3DVector(edgeX, 0, 50), 1.0f, CLIP_LEFT},
        {C3DVector(edgeX - 5.0f, 0, 50), 1.0f, CLIP_OUTSIDE},
        {C3DVector(0, 0, 500), 2000.0f, CLIP_NEAR | CLIP_FAR | CLIP_LEFT | CLIP_RIGHT | CLIP_TOP | CLIP_BOTTOM},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.ClassifySphere(k.centre, k.radius), k.flags) << k.centre << " r " << k.radius;

    // Parallel mode: sides from the projected centre.
    c.SetMode(CAMERA_PARALLEL);
    const float f = c.m_FocalX; // screen pixels per unit
    EXPECT_EQ(c.ClassifySphere(C3DVector(0, 0, 50), 1.0f), 0);
    EXPECT_EQ(c.ClassifySphere(C3DVector(-330.0f / f, 0, 50), 20.0f / f), CLIP_LEFT);
    EXPECT_EQ(c.ClassifySphere(C3DVector(-400.0f / f, 0, 50), 20.0f / f), CLIP_OUTSIDE);
    EXPECT_EQ(c.ClassifySphere(C3DVector(0, 250.0f / f, 50), 20.0f / f), CLIP_BOTTOM);
}

TEST(Camera, ClassifyBoxes)
{
    ScreenCamera c;
    c.SetFar(1000.0f);
    const CRelativeTransform t = Identity();
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, 50), 1, 1, 1)), 0);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, 1.2f), 0.3f, 0.3f, 0.3f)), CLIP_NEAR);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, -3), 1, 1, 1)), CLIP_OUTSIDE);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, 999.5f), 1, 1, 1)), CLIP_FAR);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, 1010), 1, 1, 1)), CLIP_OUTSIDE);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(-1000, 0, 50), 1, 1, 1)), CLIP_OUTSIDE);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 50 * c.m_BottomSlope, 50), 1, 1, 1)), CLIP_BOTTOM);

    // Centre before the near plane, depth reaching past the far plane: the far plane is not tested for a
    // box, while a sphere in the same place gets both flags.
    const COrientedBox deep = Box(C3DVector(0, 0, 0.5f), 0.1f, 0.1f, 2000.0f);
    EXPECT_EQ(c.ClassifyBox(t, deep) & (CLIP_NEAR | CLIP_FAR), CLIP_NEAR);
    EXPECT_EQ(c.ClassifySphere(deep.m_Center, 2000.0f) & (CLIP_NEAR | CLIP_FAR), CLIP_NEAR | CLIP_FAR);

    // A turned box: its half axes are carried by the transform. A bar 80 wide at depth 50 crosses both
    // sides; turned a quarter about y it lies along the view axis instead.
    CRelativeTransform turn = Identity();
    const COrientedBox bar = Box(C3DVector(0, 0, 0), 40.0f, 0.1f, 0.1f);
    turn.m_Translation = C3DVector(0, 0, 50);
    EXPECT_EQ(c.ClassifyBox(turn, bar), CLIP_LEFT | CLIP_RIGHT);
    turn.m_Matrix.SetAxisAngle(Y, PI_F / 2);
    EXPECT_EQ(c.ClassifyBox(turn, bar), 0);
    turn.m_Translation = C3DVector(0, 0, 30); // now reaching 10 behind the eye
    EXPECT_NE(c.ClassifyBox(turn, bar) & CLIP_NEAR, 0);

    // Parallel mode classifies the box's sphere, scaled by the transform.
    c.SetMode(CAMERA_PARALLEL);
    CRelativeTransform scaled = Identity();
    scaled.m_Scale = 2.0f;
    COrientedBox b = Box(C3DVector(0, 0, 50), 1, 1, 1);
    b.m_Radius = 30.0f;
    EXPECT_EQ(c.ClassifyBox(scaled, b), c.ClassifySphere(b.m_Center, 60.0f));
    c.SetMode(0);
    EXPECT_EQ(c.ClassifyBox(t, Box(C3DVector(0, 0, -100), 1, 1, 1)), 0);
}

TEST(Camera, FrameBoxesMatchTheRelativeTransform)
{
    ScreenCamera c;
    c.SetFar(500.0f);
    c.m_Frame.SetPosition(RootFrame, C3DVector(5, -2, 1));
    c.m_Frame.SetOrientation(RootFrame, CQuaternion(C3DVector(0, 1, 0.2f), 0.6f));
    c.m_Frame.SetScale(RootFrame, 2.0f);
    CFrame holder(nullptr, C3DVector(3, 1, 30), CQuaternion(C3DVector(1, 1, 0), 0.9f), 1.5f);
    holder.SetParent(RootFrame, false);
    const C3DVector centres[] = {C3DVector(0, 0, 0), C3DVector(0, 0, -25), C3DVector(40, 0, 0),
                                 C3DVector(-100, 3, 10), C3DVector(0, 0, 400)};
    for (const C3DVector& centre : centres)
    {
        COrientedBox box = Box(centre, 2, 3, 4);
        C3DMatrix turn;
        turn.SetAxisAngle(C3DVector(1, 2, 3), 0.5f);
        for (int i = 0; i < 3; ++i)
            box.m_Axis[i] = C3DVector(turn.m[0][i], turn.m[1][i], turn.m[2][i]);
        CRelativeTransform t;
        t.Compute(c.m_Frame, holder, 7);
        EXPECT_EQ(c.ClassifyFrameBox(holder, box), c.ClassifyBox(t, box)) << centre;

        // Bounds through their sphere.
        const CBoundingBox bounds(C3DVector(centre.x - 1, centre.y - 2, centre.z - 2),
                                  C3DVector(centre.x + 1, centre.y + 2, centre.z + 2));
        C3DVector viewCentre;
        t.Apply(viewCentre, centre);
        EXPECT_EQ(c.ClassifyFrameBounds(holder, bounds), c.ClassifySphere(viewCentre, 3.0f * 1.5f / 2.0f))
            << centre;
    }
}

TEST(Camera, AssignTakesTheSceneRecord)
{
    CFrame elsewhere(nullptr, C3DVector(100, 0, 0), CQuaternion(Z, 1.0f), 3.0f);
    elsewhere.SetParent(RootFrame, false);
    ScreenCamera c;
    c.m_Frame.SetParent(&elsewhere, false);
    c.Assign("Camera01", PI_F / 2, 0.25f, 5000.0f, CQuaternion(Y, 0.5f), C3DVector(1, 2, 3));
    EXPECT_EQ(c.m_Name, "Camera01");
    EXPECT_EQ(c.m_FieldOfView, PI_F / 2);
    EXPECT_EQ(c.m_Width, 640);
    EXPECT_EQ(c.m_AspectX, 4);
    EXPECT_NEAR(c.m_FocalX, 320.0f, 1e-3f);
    EXPECT_EQ(c.m_Near, 1.0f);
    EXPECT_EQ(c.m_Far, 5000.0f);
    // Placed relative to the root whatever its parent.
    C3DVector p;
    CQuaternion q;
    EXPECT_TRUE(VecNear(c.m_Frame.GetPosition(p, RootFrame), C3DVector(1, 2, 3), 1e-4f));
    EXPECT_TRUE(SameRotation(c.m_Frame.GetOrientation(q, RootFrame), CQuaternion(Y, 0.5f)));
}
