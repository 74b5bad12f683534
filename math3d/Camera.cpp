/*
 * Turns the camera's settings into derived values and uses them to clip, cull and project
 * view-space geometry. Each setter stores its value and then rebuilds. Setters that change the
 * image size, aspect, field of view, mode or viewport run UpdateFocal, which recomputes the focal
 * lengths in perspective and parallel modes and then calls UpdateFrustum. The other setters run
 * UpdateFrustum alone, which rebuilds the inverse focals, side slopes and normals and the depth
 * mapping. The point tests, projections and culling tests read those derived members, and the
 * frame-based culling forms first carry a box from another frame into the camera frame's space.
 */
#include "math3d/Camera.h"

#include <cmath>

namespace
{
// The field of view of a new camera: 76 degrees.
const float DEFAULT_FOV = 3.14159265f * 0.42222222f;

inline float Abs(float v) { return std::fabs(v); }

// Side test of the culling: d is the signed distance of the centre, r the reach of the volume.
// Answers -1 when entirely outside, the flag when crossing, 0 when inside.
inline int SideTest(float d, float r, int flag)
{
    // A positive d puts the centre on the outer side of the plane. Example with r = 3: d = 5 gives
    // -1, d = 2 gives the flag, d = -2 gives the flag, and d = -5 gives 0.
    if (d > 0.0f)
        return d > r ? -1 : flag;
    return -d < r ? flag : 0;
}
} // namespace

float& ScaleProduct(float& out, float a, float b)
{
    return out = NonZeroScale(a * b);
}

float& ScaleQuotient(float& out, float a, float b)
{
    return out = NonZeroScale((1.0f / a) * b);
}

// Default set-up: 640 by 480 with a 4:3 aspect. The field of view gives span = 2 tan(38°) ≈
// 1.5626, so both focal lengths are about 640 / 1.5626 ≈ 409.6.
CCamera::CCamera()
{
    SetProjection(DEFAULT_FOV, 640, 480, 4, 3);
}

// ---- setters ----

void CCamera::SetNear(float n)
{
    // Any value below 1, including 0 and negative values, is stored as 1. The frustum and depth
    // mapping are then rebuilt with it.
    m_Near = n < 1.0f ? 1.0f : n;
    UpdateFrustum();
}

void CCamera::SetFar(float f)
{
    // Both fields take the value because the eye-far mode overwrites m_Far in UpdateFrustum from
    // the eye depth and m_FarDistance.
    m_Far = f;
    m_FarDistance = f;
    UpdateFrustum();
}

void CCamera::SetCenter(float x, float y)
{
    // Only UpdateFrustum runs, because the centre moves the slopes but not the focal lengths.
    m_CenterX = x;
    m_CenterY = y;
    UpdateFrustum();
}

void CCamera::SetFocal(float x, float y)
{
    // In perspective and parallel modes, the next UpdateFocal (from any size, aspect, mode or
    // viewport setter) replaces these values. In the eye modes they stay.
    m_FocalX = x;
    m_FocalY = y;
    UpdateFrustum();
}

void CCamera::SetEyePoint(const C3DVector& eye)
{
    m_EyePoint = eye;
    UpdateFrustum();
}

void CCamera::SetMode(uint32_t mode)
{
    m_Mode = mode;
    UpdateFocal();
}

void CCamera::SetWidth(int32_t width)
{
    m_Width = width;
    UpdateFocal();
}

void CCamera::SetHeight(int32_t height)
{
    m_Height = height;
    UpdateFocal();
}

void CCamera::SetAspectX(int32_t aspectX)
{
    m_AspectX = aspectX;
    UpdateFocal();
}

void CCamera::SetAspectY(int32_t aspectY)
{
    m_AspectY = aspectY;
    UpdateFocal();
}

void CCamera::SetProjection(float fieldOfView, int32_t width, int32_t height, int32_t aspectX, int32_t aspectY)
{
    m_FieldOfView = fieldOfView;
    // Assign passes -1 to change only the field of view and keep the stored size and aspect.
    if (width != -1)
    {
        m_Width = width;
        m_Height = height;
        m_AspectX = aspectX;
        m_AspectY = aspectY;
    }
    UpdateFocal();
}

void CCamera::SetViewport(const CScreenRect& viewport)
{
    m_Viewport = viewport;
    // The viewport does not enter the focal lengths, but UpdateFocal ends in UpdateFrustum, which
    // reads the viewport edges.
    UpdateFocal();
}

// ---- derived values ----

void CCamera::UpdateFocal()
{
    const uint32_t mode = m_Mode & 0xF;
    if (mode == CAMERA_PERSPECTIVE || mode == CAMERA_PARALLEL)
    {
        // The width of the image plane at unit distance that the horizontal field of view covers.
        const float span = 2.0f * std::tan(m_FieldOfView / 2.0f);
        // Perspective gives pixels per unit of x/z. Parallel gives the reciprocal of the span.
        m_FocalX = (mode == CAMERA_PERSPECTIVE ? static_cast<float>(m_Width) : 1.0f) / span;
        const float shape = static_cast<float>(m_Width) / static_cast<float>(m_Height);
        const float aspect = static_cast<float>(m_AspectX) / static_cast<float>(m_AspectY);
        // Corrects the vertical focal length for a pixel grid whose shape differs from the display
        // aspect. For 640 by 400 shown at 4:3: 1.6 / 1.333 gives FocalY = 1.2 FocalX.
        m_FocalY = m_FocalX * shape / aspect;
    }
    UpdateFrustum();
}

void CCamera::UpdateFrustum()
{
    // Unproject uses these inverses.
    m_InvFocalX = 1.0f / m_FocalX;
    m_InvFocalY = 1.0f / m_FocalY;
    const float left = static_cast<float>(m_Viewport.left);
    const float right = static_cast<float>(m_Viewport.right);
    const float top = static_cast<float>(m_Viewport.top);
    const float bottom = static_cast<float>(m_Viewport.bottom);
    const uint32_t mode = m_Mode & 0xF;
    // Screen x = FocalX * x / z + CenterX, so each slope is (edge - centre) / focal. Example: left
    // edge 0, CenterX 320, FocalX 409.6 gives a left slope of about -0.784.
    if (mode == CAMERA_PERSPECTIVE)
    {
        // The frustum reaches one pixel beyond each edge of the viewport.
        m_LeftSlope = (left - m_CenterX - 1.0f) / m_FocalX;
        m_RightSlope = (right - m_CenterX + 1.0f) / m_FocalX;
        m_TopSlope = (top - m_CenterY - 1.0f) / m_FocalY;
        m_BottomSlope = (bottom - m_CenterY + 1.0f) / m_FocalY;
        // (-1, 0, slope) has dot product -x + z * slope, which is zero on the left plane and
        // positive for points left of it, so the normal points outward. The other three normals
        // follow the same pattern.
        C3DVector(-1.0f, 0.0f, m_LeftSlope).Normalize(m_LeftNormal);
        C3DVector(1.0f, 0.0f, -m_RightSlope).Normalize(m_RightNormal);
        C3DVector(0.0f, -1.0f, m_TopSlope).Normalize(m_TopNormal);
        C3DVector(0.0f, 1.0f, -m_BottomSlope).Normalize(m_BottomNormal);
    }
    else if (mode == CAMERA_EYE_FAR || mode == CAMERA_EYE)
    {
        // The far plane lies m_FarDistance before the eye's depth.
        if (mode == CAMERA_EYE_FAR)
            m_Far = m_EyePoint.z - m_FarDistance;
        const C3DVector& e = m_EyePoint;
        const C3DVector p1(e.x - (left - m_CenterX) / m_FocalX, e.y - (top - m_CenterY) / m_FocalY, e.z);
        const C3DVector p2(e.x - (right - m_CenterX) / m_FocalX, e.y - (bottom - m_CenterY) / m_FocalY, e.z);
        // Each normal is perpendicular, within its xz or yz slice, to the line from the origin to
        // p1 or p2. This puts each side plane through the origin and that point.
        C3DVector(-p1.z, 0.0f, p1.x).Normalize(m_LeftNormal);
        C3DVector(0.0f, -p1.z, p1.y).Normalize(m_TopNormal);
        C3DVector(p2.z, 0.0f, -p2.x).Normalize(m_RightNormal);
        C3DVector(0.0f, p2.z, -p2.y).Normalize(m_BottomNormal);
    }
    // Depth z maps to depthScale - depthOffset / z: 0 at the near plane, 1 at the far plane.
    m_DepthScale = m_Far / (m_Far - m_Near);
    // Example with near 1 and far 32000: z = 2 maps to about 0.50002.
    m_DepthOffset = m_DepthScale * m_Near;
}

// ---- points ----

int CCamera::GetClipFlags(const C3DVector& p) const
{
    const uint32_t mode = m_Mode & 0xF;
    if (mode != CAMERA_PERSPECTIVE && mode != CAMERA_PARALLEL && mode != CAMERA_EYE_FAR && mode != CAMERA_EYE)
        return 0;
    int flags = 0;
    // A point is tested against near first, and only a point not before near is tested against
    // far.
    if (p.z < m_Near)
        flags |= CLIP_NEAR;
    else if (p.z > m_Far)
        flags |= CLIP_FAR;
    if (mode == CAMERA_PERSPECTIVE)
    {
        if (p.x < p.z * m_LeftSlope)
            flags |= CLIP_LEFT;
        else if (p.x > p.z * m_RightSlope)
            flags |= CLIP_RIGHT;
        if (p.y < p.z * m_TopSlope)
            flags |= CLIP_TOP;
        else if (p.y > p.z * m_BottomSlope)
            flags |= CLIP_BOTTOM;
    }
    else
    {
        // The other modes compare the projected point with the exact viewport edges, without the
        // one-pixel margin that the perspective slopes carry.
        C3DVector s;
        Project(s, p);
        if (static_cast<float>(m_Viewport.left) > s.x)
            flags |= CLIP_LEFT;
        else if (static_cast<float>(m_Viewport.right) < s.x)
            flags |= CLIP_RIGHT;
        if (static_cast<float>(m_Viewport.top) > s.y)
            flags |= CLIP_TOP;
        else if (static_cast<float>(m_Viewport.bottom) < s.y)
            flags |= CLIP_BOTTOM;
    }
    return flags;
}

float* CCamera::ProjectVertex(float* out, const C3DVector& p) const
{
    // The perspective mapping is applied whatever the mode.
    const float rhw = 1.0f / p.z;
    out[0] = p.x * m_FocalX * rhw + m_CenterX;
    out[1] = p.y * m_FocalY * rhw + m_CenterY;
    out[2] = m_DepthScale - m_DepthOffset * rhw;
    out[3] = rhw;
    return out;
}

C3DVector& CCamera::Project(C3DVector& out, const C3DVector& p) const
{
    const float r = 1.0f / p.z;
    switch (m_Mode & 0xF)
    {
    case CAMERA_PERSPECTIVE:
        // In every mode the third component is 1/z, so Unproject can recover depth.
        return out.Set(m_FocalX * p.x * r + m_CenterX, m_FocalY * p.y * r + m_CenterY, r);
    case CAMERA_PARALLEL:
        return out.Set(m_FocalX * p.x + m_CenterX, m_FocalY * p.y + m_CenterY, r);
    // Eye modes intersect the line from the eye through p with the plane z = 0: a is the fraction
    // of the way to the eye. Example: eye (0, 0, -10) and p (5, 0, 10) give a = 0.5 and x = 2.5
    // before scaling.
    case CAMERA_EYE_FAR:
    case CAMERA_EYE:
    {
        const C3DVector& e = m_EyePoint;
        const float a = p.z / (p.z - e.z);
        return out.Set(m_FocalX * (p.x * (1.0f - a) + e.x * a) + m_CenterX,
                       m_FocalY * (p.y * (1.0f - a) + e.y * a) + m_CenterY, r);
    }
    default:
        return out.Clear();
    }
}

C3DVector& CCamera::Unproject(C3DVector& out, const C3DVector& s) const
{
    switch (m_Mode & 0xF)
    {
    // Inverts the perspective case of Project: z = 1 / (1/z), then x = (sx - CenterX) * z /
    // FocalX.
    case CAMERA_PERSPECTIVE:
    {
        const float z = 1.0f / s.z;
        return out.Set((s.x - m_CenterX) * m_InvFocalX * z, (s.y - m_CenterY) * m_InvFocalY * z, z);
    }
    case CAMERA_PARALLEL:
        return out.Set((s.x - m_CenterX) / m_FocalX, (s.y - m_CenterY) / m_FocalY, 1.0f / s.z);
    // Eye-mode projections have no inverse here and yield the zero vector.
    default:
        return out.Clear();
    }
}

// ---- culling ----

int CCamera::ClassifySphere(const C3DVector& c, float r) const
{
    const uint32_t mode = m_Mode & 0xF;
    // Eye modes and unknown modes report every sphere as inside.
    if (mode != CAMERA_PERSPECTIVE && mode != CAMERA_PARALLEL)
        return 0;
    int flags = 0;
    // The centre is past the near plane but the sphere reaches back to it.
    if (c.z > m_Near && c.z - r <= m_Near)
        flags |= CLIP_NEAR;
    if (c.z < m_Far)
    {
        if (c.z + r > m_Far)
            flags |= CLIP_FAR;
    }
    else
    {
        if (c.z - r > m_Far)
            return CLIP_OUTSIDE;
        flags |= CLIP_FAR;
    }
    // Example with near 1: a centre at 0.5 with r = 0.4 ends at 0.9 and is outside, while r = 2
    // crosses and sets CLIP_NEAR.
    if (c.z <= m_Near)
    {
        if (c.z + r <= m_Near)
            return CLIP_OUTSIDE;
        flags |= CLIP_NEAR;
    }
    if (mode == CAMERA_PERSPECTIVE)
    {
        const struct
        {
            const C3DVector& n;
            bool vertical;
            int flag;
        } sides[4] = {{m_LeftNormal, false, CLIP_LEFT},
                      {m_RightNormal, false, CLIP_RIGHT},
                      {m_TopNormal, true, CLIP_TOP},
                      {m_BottomNormal, true, CLIP_BOTTOM}};
        for (const auto& side : sides)
        {
            // The side normals have a zero y or x component, so a two-term dot product is the full
            // signed distance from a plane through the view origin.
            const float d = side.vertical ? side.n.y * c.y + side.n.z * c.z : side.n.x * c.x + side.n.z * c.z;
            const int f = SideTest(d, r, side.flag);
            if (f < 0)
                return CLIP_OUTSIDE;
            flags |= f;
        }
        return flags;
    }
    C3DVector s;
    Project(s, c);
    // Parallel mode works on the screen: the radius is scaled to pixels by the focal lengths.
    // Example: r = 2 with FocalX 100 reaches 200 pixels.
    const float rx = r * m_FocalX, ry = r * m_FocalY;
    const float left = static_cast<float>(m_Viewport.left), right = static_cast<float>(m_Viewport.right);
    const float top = static_cast<float>(m_Viewport.top), bottom = static_cast<float>(m_Viewport.bottom);
    if (s.x < left)
    {
        if (s.x + rx < left)
            return CLIP_OUTSIDE;
        flags |= CLIP_LEFT;
    }
    else if (s.x > right)
    {
        if (s.x - rx > right)
            return CLIP_OUTSIDE;
        flags |= CLIP_RIGHT;
    }
    if (s.y < top)
    {
        if (s.y + ry < top)
            return CLIP_OUTSIDE;
        flags |= CLIP_TOP;
    }
    else if (s.y > bottom)
    {
        if (s.y - ry > bottom)
            return CLIP_OUTSIDE;
        flags |= CLIP_BOTTOM;
    }
    return flags;
}

int CCamera::ClassifyViewBox(const C3DVector& c, const C3DVector (&a)[3], float radius) const
{
    const uint32_t mode = m_Mode & 0xF;
    if (mode == CAMERA_PARALLEL)
        return ClassifySphere(c, radius);
    if (mode != CAMERA_PERSPECTIVE && mode != CAMERA_EYE_FAR && mode != CAMERA_EYE)
        return 0;
    int flags = 0;
    // The box's half depth along z is the sum of its half axes' z extents.
    const float g = Abs(a[0].z) + Abs(a[1].z) + Abs(a[2].z);
    if (c.z > m_Near)
    {
        if (c.z - g <= m_Near)
            flags |= CLIP_NEAR;
        if (c.z < m_Far)
        {
            if (c.z + g > m_Far)
                flags |= CLIP_FAR;
        }
        else
        {
            if (c.z - g > m_Far)
                return CLIP_OUTSIDE;
            flags |= CLIP_FAR;
        }
    }
    else
    {
        // The far plane is not tested for a box whose centre is before the near plane.
        if (c.z + g <= m_Near)
            return CLIP_OUTSIDE;
        flags |= CLIP_NEAR;
    }
    // Eye modes measure the centre from the eye point instead of the view origin.
    const bool eye = mode != CAMERA_PERSPECTIVE;
    C3DVector rel = c;
    if (eye)
        c.Subtract(rel, m_EyePoint);
    const struct
    {
        const C3DVector& n;
        bool vertical;
        int flag;
    } sides[4] = {{m_LeftNormal, false, CLIP_LEFT},
                  {m_RightNormal, false, CLIP_RIGHT},
                  {m_TopNormal, true, CLIP_TOP},
                  {m_BottomNormal, true, CLIP_BOTTOM}};
    for (const auto& side : sides)
    {
        const C3DVector& n = side.n;
        float d, reach;
        if (side.vertical)
        {
            d = n.y * rel.y + n.z * rel.z;
            // The box's reach towards a plane is the sum of the absolute projections of its three
            // half axes onto the normal.
            reach = Abs(n.y * a[0].y + n.z * a[0].z) + Abs(n.y * a[1].y + n.z * a[1].z) +
                    Abs(n.y * a[2].y + n.z * a[2].z);
        }
        else
        {
            d = n.x * rel.x + n.z * rel.z;
            reach = Abs(n.x * a[0].x + n.z * a[0].z) + Abs(n.x * a[1].x + n.z * a[1].z) +
                    Abs(n.x * a[2].x + n.z * a[2].z);
        }
        // In eye modes the distance is the full dot product of the normal with the eye-relative
        // centre.
        if (eye)
            d = DotProduct(n, rel);
        const int f = SideTest(d, reach, side.flag);
        if (f < 0)
            return CLIP_OUTSIDE;
        flags |= f;
    }
    return flags;
}

int CCamera::ClassifyBox(const CRelativeTransform& t, const COrientedBox& box) const
{
    C3DVector c;
    // The centre goes through the full transform, while the half axes go through the matrix alone
    // because they are directions.
    t.Apply(c, box.m_Center);
    C3DVector a[3];
    for (int i = 0; i < 3; ++i)
    {
        C3DVector half;
        box.m_Axis[i].ScaleTo(half, box.m_HalfExtent[i]);
        t.m_Matrix.Transform(a[i], half);
    }
    // The radius matters only in parallel mode.
    const float radius = NonZeroScale(NonZeroScale(box.m_Radius) * t.m_Scale);
    return ClassifyViewBox(c, a, radius);
}

int CCamera::ClassifyFrameBox(CFrame& frame, const COrientedBox& box)
{
    // Both frames' world values must be current before they are read.
    frame.UpdateWorld();
    m_Frame.UpdateWorld();
    const float cs = m_Frame.m_WorldScale;
    const float fs = frame.m_WorldScale;
    // Centre: frame space to world, world to view space.
    C3DVector scaled, turned, world, d, back, c;
    // Frame space to world: scale by the frame's scale, turn by its orientation, then add its
    // position.
    box.m_Center.ScaleTo(scaled, fs);
    RotateVector(turned, frame.m_WorldOrientation, scaled);
    frame.m_WorldPosition.Add(world, turned);
    // World to view: subtract the camera's position, turn back by its orientation, then divide by
    // its scale.
    world.Subtract(d, m_Frame.m_WorldPosition);
    InverseRotateVector(back, m_Frame.m_WorldOrientation, d);
    back.ScaleTo(c, 1.0f / cs);
    // Half axes: turned by the frame, back by the camera, and scaled.
    const float k = NonZeroScale((1.0f / cs) * NonZeroScale(fs));
    C3DVector a[3];
    for (int i = 0; i < 3; ++i)
    {
        C3DVector half, w, v;
        box.m_Axis[i].ScaleTo(half, box.m_HalfExtent[i]);
        RotateVector(w, frame.m_WorldOrientation, half);
        InverseRotateVector(v, m_Frame.m_WorldOrientation, w);
        v.ScaleTo(a[i], k);
    }
    const float radius = NonZeroScale((1.0f / cs) * NonZeroScale(NonZeroScale(box.m_Radius) * fs));
    return ClassifyViewBox(c, a, radius);
}

int CCamera::ClassifyFrameBounds(CFrame& frame, const CBoundingBox& bounds)
{
    frame.UpdateWorld();
    m_Frame.UpdateWorld();
    const float cs = m_Frame.m_WorldScale;
    const float fs = frame.m_WorldScale;
    C3DVector sum, mid, scaled, turned, world, d, back, c;
    // The centre of the axis-aligned box goes through the same frame-to-camera path as in
    // ClassifyFrameBox.
    bounds.m_Min.Add(sum, bounds.m_Max);
    sum.ScaleTo(mid, 0.5f);
    mid.ScaleTo(scaled, fs);
    RotateVector(turned, frame.m_WorldOrientation, scaled);
    frame.m_WorldPosition.Add(world, turned);
    world.Subtract(d, m_Frame.m_WorldPosition);
    InverseRotateVector(back, m_Frame.m_WorldOrientation, d);
    back.ScaleTo(c, 1.0f / cs);
    C3DVector diag;
    bounds.m_Min.Subtract(diag, bounds.m_Max);
    // Half the diagonal is the radius of the box's bounding sphere; the sign of the difference
    // does not matter. Example: min (0, 0, 0) and max (2, 2, 1) give a diagonal of 3 and a radius
    // of 1.5.
    const float half = NonZeroScale(std::sqrt(diag.SquaredLength()) * 0.5f);
    const float radius = NonZeroScale((1.0f / cs) * NonZeroScale(fs * half));
    // ClassifySphere reports every sphere as inside in eye modes.
    return ClassifySphere(c, radius);
}

// ---- scene records ----

void CCamera::Assign(const std::string& name, float fieldOfView, float nearPlane, float farPlane,
                     const CQuaternion& orientation, const C3DVector& position)
{
    // Width -1 keeps the stored size and aspect, so the 4 and 3 are ignored.
    SetProjection(fieldOfView, -1, -1, 4, 3);
    // Near is set before far, so the frustum is rebuilt twice more. The depth mapping holds both
    // new values only after SetFar.
    SetNear(nearPlane);
    SetFar(farPlane);
    // The placement is given relative to RootFrame.
    m_Frame.SetOrientation(RootFrame, orientation);
    m_Frame.SetPosition(RootFrame, position);
    m_Name = name;
}
