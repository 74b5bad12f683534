/*
 * Oriented boxes and spheres placed in a frame are turned into screen rectangles, and spheres into
 * cone cosines. ProjectBox does the work of both box functions. It carries the box into the
 * camera's view space, divides the corners beyond the near plane by their depth, and maps them to
 * pixels. It then adds the points where edges cross the near plane, and truncates and grows the
 * result. For spheres, PlaceSphere first moves the sphere into view space through world
 * coordinates. The projections then work on its tangent directions.
 */
#include "math3d/ScreenBounds.h"

#include "math3d/ScreenTruncate.h"
#include "math3d/VectorOps.h"

#include <cmath>

namespace
{
// Corner k is c + s0 h0 + s1 h1 + s2 h2 with these signs, and its neighbours along the box's edges in the
// order they are visited.
const float CORNER_SIGNS[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
// For each corner, the corners that differ in exactly one sign: the far ends of its three edges.
const int CORNER_NEIGHBOURS[8][3] = {{1, 3, 4}, {0, 2, 5}, {1, 3, 6}, {0, 2, 7},
                                     {0, 5, 7}, {1, 4, 6}, {2, 5, 7}, {3, 4, 6}};

// What both box rectangles compute: the rectangle, the largest 1/z and whether anything is visible.
struct BoxProjection
{
    CScreenRect rect;
    float maxInvZ = -FLT_MAX;
    bool visible = false;
};

BoxProjection ProjectBox(CCamera& camera, CFrame& frame, const COrientedBox& box)
{
    BoxProjection result;
    CRelativeTransform t;
    // t then carries the box's points from frame into the camera's view space.
    t.Compute(camera.m_Frame, frame, 7);
    const int flags = camera.ClassifyBox(t, box);
    if (flags & CLIP_OUTSIDE)
        return result;

    C3DVector c, h[3];
    t.Apply(c, box.m_Center);
    for (int k = 0; k < 3; ++k)
        t.m_Matrix.Transform(h[k], v3::Mul(box.m_Axis[k], box.m_HalfExtent[k]));
    C3DVector corners[8];
    int cornerFlags[8];
    for (int i = 0; i < 8; ++i)
    {
        C3DVector p = c;
        for (int k = 0; k < 3; ++k)
            p = CORNER_SIGNS[i][k] > 0 ? v3::Add(p, h[k]) : v3::Sub(p, h[k]);
        corners[i] = p;
        // Flags of 0 mean the camera put the whole box inside, so no corner is clipped.
        cornerFlags[i] = flags == 0 ? 0 : camera.GetClipFlags(p);
    }

    CFloatBounds b;
    bool any = false;
    for (int i = 0; i < 8; ++i)
    {
        // Corners nearer than the near plane are covered by the edge crossings below, since their
        // z can be zero or negative.
        if (cornerFlags[i] & CLIP_NEAR)
            continue;
        const C3DVector& p = corners[i];
        const float w = 1.0f / p.z, u = w * p.x, v = w * p.y;
        b.minX = u < b.minX ? u : b.minX;
        b.maxX = u > b.maxX ? u : b.maxX;
        b.minY = v < b.minY ? v : b.minY;
        b.maxY = v > b.maxY ? v : b.maxY;
        result.maxInvZ = w > result.maxInvZ ? w : result.maxInvZ;
        any = true;
    }
    // The bounds are moved to pixels before the crossings are added, because those come from
    // camera.Project in screen units.
    b.minX = camera.m_FocalX * b.minX + camera.m_CenterX;
    b.maxX = camera.m_FocalX * b.maxX + camera.m_CenterX;
    b.minY = camera.m_FocalY * b.minY + camera.m_CenterY;
    b.maxY = camera.m_FocalY * b.maxY + camera.m_CenterY;
    if (!any)
    {
        result.maxInvZ = -FLT_MAX;
        return result;
    }

    if (flags & CLIP_NEAR)
    {
        // A box crossing the near plane has visible parts reaching the plane itself, so its
        // largest 1/z is 1/near.
        result.maxInvZ = 1.0f / camera.m_Near;
        for (int i = 0; i < 8; ++i)
        {
            if (!(cornerFlags[i] & CLIP_NEAR))
                continue;
            for (int j : CORNER_NEIGHBOURS[i])
                if (!(cornerFlags[j] & CLIP_NEAR))
                    AddNearPlaneCrossing(camera, b, corners[j], corners[i]);
        }
    }
    // E.g. minX 10.7 gives 9 and maxX 20.3 gives 21.
    result.rect = CScreenRect(TruncateToScreen(b.minX) - 1, TruncateToScreen(b.minY) - 1,
                              TruncateToScreen(b.maxX) + 1, TruncateToScreen(b.maxY) + 1);
    result.visible = true;
    return result;
}

// The sphere's centre and radius in the camera's view space.
void PlaceSphere(CCamera& camera, CFrame& frame, const CBoundingSphere& sphere, C3DVector& centre, float& radius)
{
    CFrame& eye = camera.m_Frame;
    // Both frames are updated before their world position, orientation and scale are read.
    eye.UpdateWorld();
    frame.UpdateWorld();
    const C3DVector world =
        v3::Add(frame.m_WorldPosition, v3::Rotate(frame.m_WorldOrientation, v3::Mul(sphere.m_Center, frame.m_WorldScale)));
    centre = v3::Mul(v3::InverseRotate(eye.m_WorldOrientation, v3::Sub(world, eye.m_WorldPosition)),
                     1.0f / eye.m_WorldScale);
    radius = NonZeroScale(sphere.m_Radius);
    radius = NonZeroScale(radius * frame.m_WorldScale);
    radius = NonZeroScale(radius * (1.0f / eye.m_WorldScale));
}
} // namespace

CClippedRect& ProjectBoxRect(CClippedRect& out, CCamera& camera, CFrame& frame, const COrientedBox& box)
{
    const BoxProjection p = ProjectBox(camera, frame, box);
    return out = CClippedRect(p.rect, p.visible ? 1 : 0);
}

CDepthClippedRect& ProjectBoxRectDepth(CDepthClippedRect& out, CCamera& camera, CFrame& frame,
                                       const COrientedBox& box)
{
    const BoxProjection p = ProjectBox(camera, frame, box);
    out.rect = p.rect;
    out.maxInvZ = p.maxInvZ;
    out.visible = p.visible ? 1 : 0;
    return out;
}

void AddNearPlaneCrossing(const CCamera& camera, CFloatBounds& bounds, const C3DVector& front, const C3DVector& back)
{
    const float nearZ = camera.m_Near;
    // E.g. near 1, front.z 5, back.z -5: t = 0.4, and the cut lies at z = 1.
    const float t = (nearZ - front.z) / (back.z - front.z);
    const C3DVector cut(front.x + t * (back.x - front.x), front.y + t * (back.y - front.y), nearZ);
    C3DVector s;
    camera.Project(s, cut);
    if (s.x <= bounds.minX)
        bounds.minX = s.x;
    if (s.x >= bounds.maxX)
        bounds.maxX = s.x;
    if (s.y <= bounds.minY)
        bounds.minY = s.y;
    if (s.y >= bounds.maxY)
        bounds.maxY = s.y;
}

CSphereScreenRect& ProjectSphereRect(CSphereScreenRect& out, CCamera& camera, CFrame& frame,
                                     const CBoundingSphere& sphere)
{
    C3DVector c;
    float r;
    PlaceSphere(camera, frame, sphere, c, r);
    const int flags = camera.ClassifySphere(c, r);
    if (flags & (CLIP_NEAR | CLIP_OUTSIDE))
    {
        out.rect = CScreenRect();
        out.nearInvZ = 1.0f / camera.m_Near;
        out.farInvZ = 1.0f / camera.m_Far;
        return out;
    }
    const float x = c.x, y = c.y, z = c.z;
    // The centre's direction turned by the tangent angle to either side, in the x-z and the y-z planes.
    const float d = std::sqrt(x * x + z * z);
    // sinA = r/d and cosA = sqrt(d^2 - r^2)/d turn (x, z) by the tangent angle to either side.
    // Since d >= |z|, d exceeds r whenever z does. E.g. x 0, z 10, r 6: cosA 0.8 and sinA 0.6, so
    // left is (-6,0,8) and right is (6,0,8).
    const float cosA = std::sqrt(d * d - r * r) / d, sinA = r / d;
    const C3DVector left(x * cosA - z * sinA, 0.0f, x * sinA + z * cosA);
    const C3DVector right(x * cosA + z * sinA, 0.0f, z * cosA - x * sinA);
    const float e = std::sqrt(y * y + z * z);
    const float cosB = std::sqrt(e * e - r * r) / e, sinB = r / e;
    const C3DVector top(0.0f, y * cosB - z * sinB, y * sinB + z * cosB);
    const C3DVector bottom(0.0f, y * cosB + z * sinB, z * cosB - y * sinB);
    C3DVector sl, sr, st, sb;
    camera.Project(sl, left);
    camera.Project(sr, right);
    camera.Project(st, top);
    camera.Project(sb, bottom);
    out.rect = CScreenRect(TruncateToScreen(sl.x), TruncateToScreen(st.y), TruncateToScreen(sr.x),
                           TruncateToScreen(sb.y));
    // Nearest and farthest depths of the sphere along the view axis.
    out.nearInvZ = 1.0f / (z - r);
    out.farInvZ = 1.0f / (z + r);
    return out;
}

CConeCosine& SphereViewConeCosine(CConeCosine& out, CCamera& camera, CFrame& frame, const CBoundingSphere& sphere)
{
    C3DVector c;
    float r;
    PlaceSphere(camera, frame, sphere, c, r);
    const float q = c.x * c.x + c.y * c.y + c.z * c.z;
    const float a = q - r * r;
    if (a > 0.0f)
    {
        // The tangent length over the distance from the eye at the view origin. E.g. q 100, r 6: a
        // 64, cosine 0.8. A NaN a also fails a > 0.
        out.cosine = std::sqrt(a) / std::sqrt(q);
        out.valid = 1;
    }
    else
    {
        out.cosine = 0.0f;
        out.valid = 0;
    }
    return out;
}

CConeCosine& SphereConeCosine(CConeCosine& out, const C3DVector& eye, const C3DVector& centre, float radius)
{
    const C3DVector d = v3::Sub(centre, eye);
    const float q = d.SquaredLength();
    const float a = q - radius * radius;
    if (a > 0.0f)
    {
        out.cosine = std::sqrt(a) / v3::Length(d);
        out.valid = 1;
    }
    else
    {
        out.cosine = 0.0f;
        out.valid = 0;
    }
    return out;
}
