// The camera: a frame that places it, the projection parameters and what derives from them (focal lengths,
// frustum side planes, depth mapping), clip flags, culling of spheres and boxes, projection to the screen
// and back. View space is the camera frame's space: +z forward, x to the right, y down the screen.
#pragma once
#include "display/ScreenRect.h"
#include "math3d/Frame.h"
#include "math3d/Primitives.h"

#include <cstdint>
#include <string>


// Answers of the point and culling tests; 0 means entirely inside.
enum ClipFlags : int
{
    CLIP_LEFT = 1,
    CLIP_TOP = 2,
    CLIP_RIGHT = 4,
    CLIP_BOTTOM = 8,
    CLIP_NEAR = 16,
    CLIP_FAR = 32,
    CLIP_OUTSIDE = 64, // culling tests only: entirely outside
};

// Projection modes (only the low 4 bits of the mode are tested).
enum CameraMode : uint32_t
{
    CAMERA_PERSPECTIVE = 1,
    CAMERA_PARALLEL = 2,
    CAMERA_EYE_FAR = 4, // projection from an eye point, far plane from the eye
    CAMERA_EYE = 8,     // projection from an eye point
};

class CCamera
{
public:
    CCamera();
    ~CCamera() = default;

    void SetNear(float n);
    void SetFar(float f);
    void SetCenter(float x, float y);
    void SetFocal(float x, float y);
    void SetEyePoint(const C3DVector& eye);
    void SetMode(uint32_t mode);
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetAspectX(int32_t aspectX);
    void SetAspectY(int32_t aspectY);
    // The four integers are stored only when width is not -1.
    void SetProjection(float fieldOfView, int32_t width, int32_t height, int32_t aspectX, int32_t aspectY);
    void SetViewport(const CScreenRect& viewport);

    void UpdateFocal();
    void UpdateFrustum();

    // ClipFlags of a view-space point.
    int GetClipFlags(const C3DVector& p) const;
    // View-space point to (screen x, screen y, 1/z).
    C3DVector& Project(C3DVector& out, const C3DVector& p) const;
    // View-space point to the four floats of a pre-transformed vertex: screen x, screen y, depth
    // (0 at the near plane, 1 at the far plane) and 1/z. The output is also the result.
    float* ProjectVertex(float* out, const C3DVector& p) const;
    // (screen x, screen y, 1/z) back to a view-space point.
    C3DVector& Unproject(C3DVector& out, const C3DVector& s) const;
    // ClipFlags of a view-space sphere.
    int ClassifySphere(const C3DVector& center, float radius) const;
    // ClipFlags of a box taken into view space by a relative transform.
    int ClassifyBox(const CRelativeTransform& transform, const COrientedBox& box) const;
    // ClipFlags of a box given in a frame's space.
    int ClassifyFrameBox(CFrame& frame, const COrientedBox& box);
    // ClipFlags of an axis-aligned box in a frame's space, through its bounding sphere.
    int ClassifyFrameBounds(CFrame& frame, const CBoundingBox& bounds);

    // Takes the set-up of a scene file's camera record: field of view, near, far, placement relative to
    // the root frame, name.
    void Assign(const std::string& name, float fieldOfView, float nearPlane, float farPlane,
                const CQuaternion& orientation, const C3DVector& position);

    float m_FocalX = 0.0f; // pixels per unit of x/z (perspective), units per unit (parallel)
    float m_FocalY = 0.0f;
    float m_CenterX = 0.0f; // screen position of the optical axis
    float m_CenterY = 0.0f;
    float m_InvFocalX = 0.0f;
    float m_InvFocalY = 0.0f;
    float m_Near = 1.0f; // never below 1
    float m_Far = 32000.0f;
    float m_LeftSlope = 0.0f; // x/z or y/z of the frustum edges
    float m_TopSlope = 0.0f;
    float m_RightSlope = 0.0f;
    float m_BottomSlope = 0.0f;
    C3DVector m_LeftNormal; // unit outward normals of the side planes
    C3DVector m_RightNormal;
    C3DVector m_TopNormal;
    C3DVector m_BottomNormal;
    float m_DepthScale = 0.0f;  // far / (far - near)
    float m_DepthOffset = 0.0f; // near * far / (far - near)
    CFrame m_Frame;
    float m_FieldOfView = 0.0f; // horizontal, radians, across the projection width
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_AspectX = 0;
    int32_t m_AspectY = 0;
    CScreenRect m_Viewport;
    uint32_t m_Mode = CAMERA_PERSPECTIVE;
    std::string m_Name;
    C3DVector m_EyePoint;
    float m_FarDistance = 32000.0f; // the last value given to SetFar

private:
    // Classification of a box given by its view-space centre and half axes (radius for parallel mode).
    int ClassifyViewBox(const C3DVector& c, const C3DVector (&a)[3], float radius) const;
};

// out = a * b, 0 becoming 1.
float& ScaleProduct(float& out, float a, float b);
// out = (1 / a) * b, 0 becoming 1.
float& ScaleQuotient(float& out, float a, float b);
