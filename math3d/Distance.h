// Exact distances between points, lines, rays, segments and triangles. Each query returns the smallest
// distance (the square root of the absolute value of the minimised squared distance) and writes the
// parameters of the closest points, the first primitive's first.
//
// A C3DLine is read as a line (any parameter), a ray (>= 0) or a segment ([0, 1]) as the query's name says.
// A zero direction or a zero-area triangle gives finite parameters (a division by an exact zero counts as
// parameter 0) and the distance at them.
#pragma once
#include "math3d/Primitives.h"

float DistanceLineLine(const C3DLine& a, const C3DLine& b, float& s, float& t);
float DistanceLineRay(const C3DLine& a, const C3DLine& b, float& s, float& t);
float DistanceLineSegment(const C3DLine& a, const C3DLine& b, float& s, float& t);
float DistanceRayRay(const C3DLine& a, const C3DLine& b, float& s, float& t);
float DistanceRaySegment(const C3DLine& a, const C3DLine& b, float& s, float& t);
float DistanceSegmentSegment(const C3DLine& a, const C3DLine& b, float& s, float& t);
// The point is the origin of p; (s, t) in the triangle.
float DistancePointTriangle(const C3DLine& p, const C3DTriangle& tri, float& s, float& t);
float DistancePointTriangle(const C3DVector& p, const C3DTriangle& tri, float& s, float& t);
// r in [0, 1] on the segment, (s, t) in the triangle.
float DistanceSegmentTriangle(const C3DLine& seg, const C3DTriangle& tri, float& r, float& s, float& t);
