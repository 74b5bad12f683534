#include "views/CubeGeometry.h"

#include "math3d/Frame.h"

#include <cmath>

namespace
{
// A little more than a quarter turn: pi x 0.50124586 radians, 90.224 degrees.
constexpr float kFaceFieldOfView = 3.14159265358979f * 0.50124586f;
// The screen point is taken this far into the scene (reciprocal depth 0.0001).
constexpr float kPickDepthReciprocal = 0.0001f;
// Projected points beyond this are far off the face (and are not cut to integers).
constexpr float kIntRange = 1.0e9f;

struct FaceDirection
{
    C3DVector direction;
    C3DVector up;
};
// Cube faces 0 to 5: the direction each face lies in from the centre, and the top of its picture.
const FaceDirection kFaces[CCubeGeometry::kFaceCount] = {
    {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
};
} // namespace

CCubeGeometry::CCubeGeometry(uint32_t size) : m_nSize(size)
{
    for (int32_t k = 0; k < kFaceCount; ++k)
        m_Orientations[k] = CQuaternion(kFaces[k].direction, kFaces[k].up);
    const float half = float(size) * 0.5f;
    m_FaceCamera.SetCenter(half, half);
    m_FaceCamera.SetViewport(CScreenRect(0, 0, int32_t(size) - 1, int32_t(size) - 1));
    m_FaceCamera.SetProjection(kFaceFieldOfView, int32_t(size), int32_t(size), int32_t(size), int32_t(size));
    m_FaceCamera.SetNear(1.0f);
}

void CCubeGeometry::TurnTo(int32_t face)
{
    m_FaceCamera.m_Frame.SetOrientation(RootFrame, m_Orientations[face]);
    m_nCurrentFace = face;
}

CCamera& CCubeGeometry::GetFaceFrame(int32_t face)
{
    if (face != m_nCurrentFace)
        TurnTo(face);
    return m_FaceCamera;
}

CubePick CCubeGeometry::Pick(CCamera& viewer, int32_t x, int32_t y)
{
    // The screen point far into the viewer's space, then into world space.
    C3DVector point;
    viewer.Unproject(point, C3DVector(float(x), float(y), kPickDepthReciprocal));
    CFrame& eye = viewer.m_Frame;
    eye.UpdateWorld();
    RootFrame->UpdateWorld();
    C3DVector scaled, turned, world;
    point.ScaleTo(scaled, eye.m_WorldScale);
    RotateVector(turned, eye.m_WorldOrientation, scaled);
    eye.m_WorldPosition.Add(world, turned);

    CFrame& frame = m_FaceCamera.m_Frame;
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        TurnTo(face);
        frame.UpdateWorld();
        C3DVector relative, local, projected;
        world.Subtract(relative, frame.m_WorldPosition);
        InverseRotateVector(local, frame.m_WorldOrientation, relative);
        local.DivideTo(local, NonZeroScale(frame.m_WorldScale));
        if (!(local.z > m_FaceCamera.m_Near))
            continue;
        m_FaceCamera.Project(projected, local);
        if (!(std::fabs(projected.x) < kIntRange && std::fabs(projected.y) < kIntRange))
            continue;
        const int32_t px = int32_t(projected.x), py = int32_t(projected.y);
        const CScreenRect& view = m_FaceCamera.m_Viewport;
        if (px >= view.left && px <= view.right && py >= view.top && py <= view.bottom)
            return CubePick{px, py, face};
    }
    return CubePick{x, y, -1};
}
