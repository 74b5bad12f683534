// Where on a camera's screen a volume falls and how near it is: the screen rectangle of an oriented box or
// of a sphere placed in some frame, and the angular size of a sphere seen from a point. Boxes are cut at the
// camera's near plane edge by edge, so a box reaching behind the camera still gets a finite rectangle;
// spheres are bounded by their tangent lines. Single precision; nothing is allocated.
#pragma once
#include "display/ClippedRect.h"
#include "math3d/Camera.h"
#include "math3d/Primitives.h"

#include <cfloat>
#include <cstdint>

// A sphere in the space of the frame that carries it; placed in a frame, a radius of 0 counts as 1.
struct CBoundingSphere
{
    C3DVector m_Center;
    float m_Radius = 0.0f;

    CBoundingSphere() = default;
    CBoundingSphere(const C3DVector& centre, float radius) : m_Center(centre), m_Radius(radius) {}
};

// A box's rectangle with the largest 1/z of what is visible of it (1/near when it crosses the near plane,
// -3.4028235e38 when nothing is visible, and then the rectangle is all zero).
struct CDepthClippedRect
{
    CScreenRect rect;
    float maxInvZ = -FLT_MAX;
    uint8_t visible = 0;
};

// A sphere's rectangle with 1/(z - r) and 1/(z + r), z the view depth of its centre and r its view radius.
struct CSphereScreenRect
{
    CScreenRect rect;
    float nearInvZ = 0.0f;
    float farInvZ = 0.0f;
};

// The cosine of the half-angle of the cone from an eye that touches a sphere; not valid (0) when the eye is
// inside or on the sphere.
struct CConeCosine
{
    float cosine = 0.0f;
    uint8_t valid = 0;
};

// Float screen bounds while a rectangle is built.
struct CFloatBounds
{
    float minX = FLT_MAX;
    float maxX = -FLT_MAX;
    float minY = FLT_MAX;
    float maxY = -FLT_MAX;
};

// The screen rectangle of the box, truncated toward zero and grown by one pixel on every side; not visible
// (all zero) when the camera classifies it entirely outside or no corner lies beyond the near plane.
CClippedRect& ProjectBoxRect(CClippedRect& out, CCamera& camera, CFrame& frame, const COrientedBox& box);
CDepthClippedRect& ProjectBoxRectDepth(CDepthClippedRect& out, CCamera& camera, CFrame& frame,
                                       const COrientedBox& box);
// Widens the bounds by the screen point where the view-space segment from front (beyond the near plane) to
// back (nearer than it) meets the near plane.
void AddNearPlaneCrossing(const CCamera& camera, CFloatBounds& bounds, const C3DVector& front,
                          const C3DVector& back);
// The screen rectangle of the sphere's tangent lines, without growth or viewport clip; all zero, with
// 1/near and 1/far, when the sphere crosses the near plane or lies outside.
CSphereScreenRect& ProjectSphereRect(CSphereScreenRect& out, CCamera& camera, CFrame& frame,
                                     const CBoundingSphere& sphere);
// The cone of the sphere as the camera sees it, from its eye.
CConeCosine& SphereViewConeCosine(CConeCosine& out, CCamera& camera, CFrame& frame, const CBoundingSphere& sphere);
// The cone from eye that touches the sphere of the given centre and radius (the radius taken as it is).
CConeCosine& SphereConeCosine(CConeCosine& out, const C3DVector& eye, const C3DVector& centre, float radius);
