#include "Near.h"
#include "math3d/ViewRect.h"

#include <gtest/gtest.h>

namespace
{
const C3DVector Y(0, 1, 0);

// A 640 x 480 camera at the origin, turned about the vertical axis (positive: toward +x).
struct ViewCamera : CCamera
{
    explicit ViewCamera(float turn = 0.0f)
    {
        SetCenter(320.0f, 240.0f);
        SetViewport(CScreenRect(0, 0, 639, 479));
        m_Frame.SetOrientation(RootFrame, CQuaternion(Y, turn));
    }
};

void ExpectRect(const CScreenRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}
} // namespace

TEST(ScreenRect, ConstructorOrderAndClippedRecord)
{
    const CScreenRect r(1, 2, 3, 4);
    ExpectRect(r, 1, 2, 3, 4);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, 4);
    CClippedRect c(CScreenRect(5, 6, 7, 8), 1);
    c.SetRect(r);
    ExpectRect(c.rect, 1, 2, 3, 4);
    EXPECT_EQ(c.visible, 1);
}

TEST(ScreenRect, SameCamerasSeeTheWholeViewport)
{
    ViewCamera a, b;
    CScreenRect r;
    ProjectScreenRect(r, a, b, CScreenRect(10, 20, 30, 40));
    // Grown by one pixel on every side; the round trip through depth 10000 may land a hair inside a pixel
    // bound, which truncation then loses.
    EXPECT_TRUE(r.left == 9 || r.left == 8) << r.left;
    EXPECT_TRUE(r.top == 19 || r.top == 18) << r.top;
    EXPECT_TRUE(r.right == 31 || r.right == 30) << r.right;
    EXPECT_TRUE(r.bottom == 41 || r.bottom == 40) << r.bottom;
    CClippedRect v;
    ProjectViewRect(v, a, b);
    EXPECT_EQ(v.visible, 1);
    ExpectRect(v.rect, 0, 0, 639, 479);
}

TEST(ScreenRect, CornersBehindTheNearPlane)
{
    // All four behind: the all-zero rectangle.
    ViewCamera a(PI_F), b;
    CScreenRect r(1, 1, 1, 1);
    ProjectScreenRect(r, a, b, b.m_Viewport);
    ExpectRect(r, 0, 0, 0, 0);
    // That zero rectangle stands for the pixel (0, 0), inside both viewports.
    CClippedRect v;
    ProjectViewRect(v, a, b);
    EXPECT_EQ(v.visible, 1);
    ExpectRect(v.rect, 0, 0, 0, 0);

    // A quarter turn: B's left corners fall behind A, its right corners in front at x = -205.9. The edges
    // joining them are cut at A's near plane, far off to the left, above and below.
    ViewCamera side(PI_F / 2);
    ProjectScreenRect(r, side, b, b.m_Viewport);
    EXPECT_EQ(r.right, -205 + 1);
    EXPECT_LT(r.left, -4000000);
    EXPECT_LT(r.top, -2000000);
    EXPECT_GT(r.bottom, 2000000);
}

TEST(ScreenRect, PartOfTheViewportSeenByAnotherCamera)
{
    // A is turned 30 degrees toward +x; B sees 38 degrees each side, so A's screen is seen up to 8 degrees
    // right of its centre: x = 320 + focal * tan(8 degrees), about 377.6.
    ViewCamera a(PI_F / 6), b;
    CClippedRect v;
    ProjectViewRect(v, a, b);
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.rect.left, 0);
    EXPECT_EQ(v.rect.top, 0);
    EXPECT_EQ(v.rect.bottom, 479);
    EXPECT_GE(v.rect.right, 376);
    EXPECT_LE(v.rect.right, 381);

    // Views 90 degrees apart do not meet: nothing, all zero.
    ViewCamera side(PI_F / 2);
    ProjectViewRect(v, side, b);
    EXPECT_EQ(v.visible, 0);
    ExpectRect(v.rect, 0, 0, 0, 0);
}
