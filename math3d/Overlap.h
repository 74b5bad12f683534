// Yes-or-no contact tests of segments and lines against boxes and triangles, containment in convex volumes
// bounded by planes, and the closest points of a segment and a triangle. Each stops at the first test that
// rules contact out.
#pragma once
#include "math3d/Geometry.h"

#include <list>

bool SegmentBoundingBoxOverlap(const C3DVector& p0, const C3DVector& p1, const CBoundingBox& box);
bool SegmentBoxOverlap(const C3DVector& p0, const C3DVector& p1, const COrientedBox& box);
// N.P - d >= bound for every plane (0, r and -r); an empty list answers true.
bool PointInPlaneVolume(const C3DVector& p, const std::list<CPlane>& planes);
bool SphereInPlaneVolume(const C3DVector& p, float r, const std::list<CPlane>& planes);
bool SphereTouchesPlaneVolume(const C3DVector& p, float r, const std::list<CPlane>& planes);
// Whether the line (or the segment) P0P1 crosses the triangle on a side that mask allows (1 front,
// 2 back); values on the bounds count.
bool LineCrossesTriangle(const C3DVector& p0, const C3DVector& p1, const C3DVector& v0, const C3DVector& v1,
                         const C3DVector& v2, int32_t mask);
bool SegmentCrossesTriangle(const C3DVector& p0, const C3DVector& p1, const C3DVector& v0, const C3DVector& v1,
                            const C3DVector& v2, int32_t mask);
// Closest point on the segment (first) and on the triangle (second).
CPointPair& ClosestPointsSegmentTriangle(CPointPair& out, const C3DVector& p0, const C3DVector& p1,
                                         const C3DVector& v0, const C3DVector& v1, const C3DVector& v2);
// x limited to [lo, hi]; lo for a value below lo or not a number (lo is tested first).
float Clamp(float x, float lo, float hi);
