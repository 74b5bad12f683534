/*
 * A screen rectangle of one camera is mapped onto another camera's screen. ProjectScreenRect
 * unprojects the rectangle's corners, carries them into the other camera's view space, and
 * projects those beyond its near plane. It also projects the points where edges cross that plane,
 * then grows the bounds. ProjectViewRect uses it twice, A's viewport into B and back, clipping to
 * each viewport in turn.
 */
#include "math3d/ViewRect.h"

#include "math3d/ScreenTruncate.h"

#include <cstdint>

namespace
{

// Running integer bounds of projected points, truncated toward zero.
struct Bounds
{
    // Read only once any is set; the first point sets all four bounds.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;

    void Extend(const C3DVector& s)
    {
        const int32_t x = TruncateToScreen(s.x);
        const int32_t y = TruncateToScreen(s.y);
        if (!any)
        {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
};

// Rectangles with inclusive bounds that only touch overlap.
bool Disjoint(const CScreenRect& v, const CScreenRect& r)
{
    return v.top > r.bottom || v.bottom < r.top || v.right < r.left || v.left > r.right;
}

CScreenRect Intersection(const CScreenRect& a, const CScreenRect& b)
{
    CScreenRect r;
    r.top = a.top > b.top ? a.top : b.top;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    r.right = a.right < b.right ? a.right : b.right;
    r.left = a.left > b.left ? a.left : b.left;
    return r;
}
} // namespace

CScreenRect& ProjectScreenRect(CScreenRect& out, CCamera& cameraA, CCamera& cameraB, const CScreenRect& rect)
{
    CRelativeTransform toA;
    toA.Compute(cameraA.m_Frame, cameraB.m_Frame, 7);

    const float left = static_cast<float>(rect.left), right = static_cast<float>(rect.right);
    const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
    // Corners in order: top-left, top-right, bottom-right, bottom-left, all unprojected at the
    // same depth value.
    const C3DVector corners[4] = {C3DVector(left, top, 0.0001f), C3DVector(right, top, 0.0001f),
                                  C3DVector(right, bottom, 0.0001f), C3DVector(left, bottom, 0.0001f)};
    C3DVector v[4];
    int flags[4];
    Bounds bounds;
    for (int i = 0; i < 4; ++i)
    {
        C3DVector inB;
        cameraB.Unproject(inB, corners[i]);
        toA.Apply(v[i], inB);
        flags[i] = cameraA.GetClipFlags(v[i]);
        if (!(flags[i] & CLIP_NEAR))
        {
            C3DVector s;
            cameraA.Project(s, v[i]);
            bounds.Extend(s);
        }
    }
    if (!bounds.any)
        return out = CScreenRect();

    // Edges from a corner in front of A's near plane to one behind it are cut at the plane.
    const float nearZ = cameraA.m_Near;
    // The two corners that share an edge of the rectangle with corner i.
    static const int neighbours[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
    for (int i = 0; i < 4; ++i)
    {
        if (!(flags[i] & CLIP_NEAR))
            continue;
        for (int j : neighbours[i])
        {
            if (flags[j] & CLIP_NEAR)
                continue;
            // t runs from the visible corner j to the hidden corner i, so the cut is on the near
            // plane.
            const float t = (nearZ - v[j].z) / (v[i].z - v[j].z);
            const C3DVector cut(v[j].x + t * (v[i].x - v[j].x), v[j].y + t * (v[i].y - v[j].y), nearZ);
            C3DVector s;
            cameraA.Project(s, cut);
            bounds.Extend(s);
        }
    }
    return out = CScreenRect(bounds.minX - 1, bounds.minY - 1, bounds.maxX + 1, bounds.maxY + 1);
}

CClippedRect& ProjectViewRect(CClippedRect& out, CCamera& cameraA, CCamera& cameraB)
{
    CScreenRect seen;
    // A's viewport as seen on B's screen. Nothing in common with B's viewport means A is not
    // visible.
    ProjectScreenRect(seen, cameraB, cameraA, cameraA.m_Viewport);
    if (Disjoint(cameraB.m_Viewport, seen))
        return out = CClippedRect(CScreenRect(), 0);
    const CScreenRect visible = Intersection(seen, cameraB.m_Viewport);
    CScreenRect back;
    // The part B can show, carried back to A's screen, then clipped to A's viewport.
    ProjectScreenRect(back, cameraA, cameraB, visible);
    if (Disjoint(cameraA.m_Viewport, back))
        return out = CClippedRect(CScreenRect(), 0);
    return out = CClippedRect(Intersection(back, cameraA.m_Viewport), 1);
}
