#include "views/CubeGeometry.h"

#include "math3d/Frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Where each face lies from the cube's centre.
const C3DVector kDirections[6] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// A viewing camera of 640 x 480 pixels, 76 degrees wide, at the origin, with an orientation.
struct Viewer
{
    CCamera camera;
    explicit Viewer(const CQuaternion& orientation = CQuaternion())
    {
        camera.SetCenter(320.0f, 240.0f);
        camera.SetViewport(CScreenRect(0, 0, 639, 479));
        camera.SetProjection(76.0f * kPi / 180.0f, 640, 480, 640, 480);
        camera.SetNear(1.5f);
        camera.m_Frame.SetOrientation(RootFrame, orientation);
    }
};
} // namespace

TEST(CubeGeometry, FaceOrientationsLookAtTheirFacesWithTheirTopUp)
{
    CCubeGeometry geometry(1024);
    const C3DVector ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}};
    for (int k = 0; k < 6; ++k)
    {
        C3DVector z, y;
        RotateVector(z, geometry.GetFaceOrientation(k), C3DVector(0, 0, 1));
        RotateVector(y, geometry.GetFaceOrientation(k), C3DVector(0, -1, 0));
        EXPECT_NEAR(DotProduct(z, kDirections[k]), 1.0f, 1e-5f) << k;
        EXPECT_NEAR(DotProduct(y, ups[k]), 1.0f, 1e-5f) << k;
    }
    // Face 0 is the identity; face 5 is a quarter turn right about the vertical.
    const CQuaternion& front = geometry.GetFaceOrientation(0);
    EXPECT_NEAR(std::fabs(front.w), 1.0f, 1e-6f);
}

TEST(CubeGeometry, TheFaceCameraSeesOneFaceOfTheGivenSize)
{
    struct Case
    {
        uint32_t size;
        float focal;
    };
    for (Case c : {Case{1024, 510.0f}, Case{768, 382.5f}, Case{512, 255.0f}})
    {
        CCubeGeometry geometry(c.size);
        CCamera& camera = geometry.GetFaceFrame(0);
        EXPECT_NEAR(camera.m_FocalX, c.focal, 0.01f) << c.size;
        EXPECT_NEAR(camera.m_FocalY, c.focal, 0.01f);
        EXPECT_EQ(camera.m_CenterX, float(c.size) * 0.5f);
        EXPECT_EQ(camera.m_CenterY, float(c.size) * 0.5f);
        EXPECT_EQ(camera.m_Viewport.left, 0);
        EXPECT_EQ(camera.m_Viewport.top, 0);
        EXPECT_EQ(camera.m_Viewport.right, int32_t(c.size) - 1);
        EXPECT_EQ(camera.m_Viewport.bottom, int32_t(c.size) - 1);
        EXPECT_EQ(camera.m_Near, 1.0f);
    }
}

TEST(CubeGeometry, GetFaceFrameTurnsOnlyWhenTheFaceChanges)
{
    CCubeGeometry geometry(512);
    EXPECT_EQ(geometry.GetCurrentFace(), -1);
    CCamera& camera = geometry.GetFaceFrame(5);
    EXPECT_EQ(geometry.GetCurrentFace(), 5);
    CQuaternion q;
    camera.m_Frame.GetOrientation(q, RootFrame);
    EXPECT_EQ(q, geometry.GetFaceOrientation(5));
    // Turned behind its back, the same face is not recomputed.
    camera.m_Frame.SetOrientation(RootFrame, CQuaternion());
    EXPECT_EQ(&geometry.GetFaceFrame(5), &camera);
    camera.m_Frame.GetOrientation(q, RootFrame);
    EXPECT_EQ(q, CQuaternion());
    geometry.GetFaceFrame(2);
    camera.m_Frame.GetOrientation(q, RootFrame);
    EXPECT_EQ(q, geometry.GetFaceOrientation(2));
}

TEST(CubeGeometry, TheCentreOfAViewTurnedLikeAFacePicksTheFaceCentre)
{
    for (uint32_t size : {512u, 1024u})
    {
        CCubeGeometry geometry(size);
        for (int k = 0; k < 6; ++k)
        {
            Viewer viewer(geometry.GetFaceOrientation(k));
            const CubePick pick = geometry.Pick(viewer.camera, 320, 240);
            EXPECT_EQ(pick.face, k);
            EXPECT_NEAR(pick.x, int(size / 2), 1) << k;
            EXPECT_NEAR(pick.y, int(size / 2), 1) << k;
            // The face camera is left on the last face tried.
            EXPECT_EQ(geometry.GetCurrentFace(), k);
        }
    }
}

TEST(CubeGeometry, PicksFollowTheViewerTable)
{
    CCubeGeometry geometry(1024);
    struct Case
    {
        float yaw, pitch; // degrees: positive yaw turns right, positive pitch down
        int32_t x, y;     // screen point
        int32_t face, faceX, faceY;
    };
    // The focal length of the 76-degree, 640-pixel viewer is 409.6 pixels; a face's focal is 510.
    const Case cases[] = {
        {0, 0, 320, 240, 0, 512, 512},
        // Right of the centre on face 0: x grows to the right on the face too.
        {0, 0, 320 + 204, 240, 0, 512 + 254, 512},
        {0, 0, 320, 240 + 204, 0, 512, 512 + 254},
        {90, 0, 320, 240, 5, 512, 512},
        {-90, 0, 320, 240, 4, 512, 512},
        {180, 0, 320, 240, 1, 512, 512},
        {0, 90, 320, 240, 3, 512, 512},
        {0, -90, 320, 240, 2, 512, 512},
        // Looking down, the top of the screen is forward: face 3's top is towards face 0.
        {0, 90, 320, 240 - 204, 3, 512, 512 - 254},
    };
    for (const Case& c : cases)
    {
        CQuaternion yaw(C3DVector(0, 1, 0), c.yaw * kPi / 180.0f), pitch(C3DVector(1, 0, 0), -c.pitch * kPi / 180.0f);
        CQuaternion q;
        yaw.Multiply(q, pitch);
        Viewer viewer(q);
        const CubePick pick = geometry.Pick(viewer.camera, c.x, c.y);
        EXPECT_EQ(pick.face, c.face) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(pick.x, c.faceX, 2) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(pick.y, c.faceY, 2) << c.yaw << " " << c.pitch;
    }
}

TEST(CubeGeometry, ASeamGoesToTheLowerFace)
{
    CCubeGeometry geometry(1024);
    // Looking halfway between face 0 and face 5: the centre lies on the seam, which both faces
    // see through their slightly wider fields of view.
    Viewer viewer(CQuaternion(C3DVector(0, 1, 0), 45.0f * kPi / 180.0f));
    const CubePick pick = geometry.Pick(viewer.camera, 320, 240);
    EXPECT_EQ(pick.face, 0);
    EXPECT_GE(pick.x, 1020);
    // Further right, face 0 no longer holds the point.
    const CubePick right = geometry.Pick(viewer.camera, 340, 240);
    EXPECT_EQ(right.face, 5);
    EXPECT_LE(right.x, 60);
}

TEST(CubeGeometry, APointNoFaceShowsKeepsThePoint)
{
    CCubeGeometry geometry(512);
    // A viewer whose frame is broken: nothing is in front of any face camera.
    Viewer viewer;
    CQuaternion broken;
    broken.Set(NAN, NAN, NAN, NAN);
    viewer.camera.m_Frame.SetOrientation(RootFrame, broken);
    const CubePick pick = geometry.Pick(viewer.camera, 17, 23);
    EXPECT_EQ(pick.face, -1);
    EXPECT_EQ(pick.x, 17);
    EXPECT_EQ(pick.y, 23);
}
