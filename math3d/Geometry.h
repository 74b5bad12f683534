// Geometric questions about points, lines, segments, planes, spheres, infinite cylinders and triangles:
// closest points, distances, crossing points and overlap tests.
//
// A plane is given by a point Q on it and a normal N, or by N and d (the points X with N.X = d); normals
// need not be unit length. The front of a triangle V0, V1, V2 is the side into which (V1 - V0) x (V2 - V0)
// points.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Primitives.h"

#include <cstdint>

// A point and whether the test succeeded; on failure the point is a fallback (as a rule the first input).
struct CHitPoint
{
    C3DVector m_Point;
    uint8_t m_Hit = 0;

    CHitPoint() = default;
    CHitPoint(const C3DVector& point, uint8_t hit) : m_Point(point), m_Hit(hit) {}
};

// Flag words of contact points.
enum ContactFlags : int32_t
{
    CONTACT_FRONT = 1,  // crosses the front of the face
    CONTACT_BACK = 2,   // crosses the back
    CONTACT_EDGE = 4,
    CONTACT_HIT = 8,    // face or hit
    CONTACT_VERTEX = 16,
    CONTACT_INSIDE = 32,
};

// A point and a flag word; flags 0 means no hit.
struct CContactPoint
{
    C3DVector m_Point;
    int32_t m_Flags = 0;

    CContactPoint() = default;
    CContactPoint(const C3DVector& point, int32_t flags) : m_Point(point), m_Flags(flags) {}
};

struct CHitSegment
{
    C3DVector m_First;
    C3DVector m_Second;
    uint8_t m_Hit = 0;

    CHitSegment() = default;
    CHitSegment(const C3DVector& first, const C3DVector& second, uint8_t hit)
        : m_First(first), m_Second(second), m_Hit(hit)
    {
    }
};

// Closest points, the first on the first object.
struct CPointPair
{
    C3DVector m_First;
    C3DVector m_Second;
};

struct CSpherePenetration
{
    float m_Depth = 0.0f;
    uint8_t m_Overlap = 0;
};

// u, v with P - A = u (B - A) + v (C - A) in the first usable plane of projection (XZ, then XY, then ZY):
// u is the weight of B, v of C. A triangle degenerate in every projection gives (0, 0).
using CBarycentricPair = float[2];
CBarycentricPair& BarycentricCoordinates(CBarycentricPair& out, const C3DVector& p, const C3DVector& a,
                                         const C3DVector& b, const C3DVector& c);
// A point of a frame's space on the camera's screen: (x, y, 1/z) and 1, or the point itself and 0 when it is
// nearer than the near plane.
CHitPoint& ProjectFramePoint(CHitPoint& out, CCamera& camera, CFrame& frame, const C3DVector& p);

// Point of the infinite line AB closest to P (A for A = B).
C3DVector& ClosestPointOnLine(C3DVector& out, const C3DVector& p, const C3DVector& a, const C3DVector& b);
C3DVector& ClosestPointOnSegment(C3DVector& out, const C3DVector& p, const C3DVector& a, const C3DVector& b);
// Point of the line through O with direction D closest to P (O for a zero direction).
C3DVector& ClosestPointOnLineDirection(C3DVector& out, const C3DVector& o, const C3DVector& d,
                                       const C3DVector& p);
// Projection of P onto the plane N.X = d (P for a zero normal).
C3DVector& ClosestPointOnPlane(C3DVector& out, const C3DVector& p, const C3DVector& n, float d);
float DistancePointLine(const C3DVector& p, const C3DVector& a, const C3DVector& b);
float SquaredDistancePointLine(const C3DVector& p, const C3DVector& a, const C3DVector& b);
float DistancePointSegment(const C3DVector& p, const C3DVector& a, const C3DVector& b);
float SquaredDistancePointSegment(const C3DVector& p, const C3DVector& a, const C3DVector& b);
bool LineNearPoint(const C3DVector& a, const C3DVector& b, const C3DVector& p, float r);
bool SegmentNearPoint(const C3DVector& a, const C3DVector& b, const C3DVector& p, float r);
CPointPair& ClosestPointsSegmentSegment(CPointPair& out, const C3DVector& p0, const C3DVector& p1,
                                        const C3DVector& q0, const C3DVector& q1);
// Parallel lines give (A, A).
CPointPair& ClosestPointsLineLine(CPointPair& out, const C3DVector& a, const C3DVector& b, const C3DVector& c,
                                  const C3DVector& d);

CHitPoint& IntersectLinePlane(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                              const C3DVector& q);
CHitPoint& IntersectLinePlaneEquation(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                                      float d);
CHitPoint& IntersectSegmentPlane(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& n,
                                 const C3DVector& q);
CHitPoint& IntersectSegmentPlaneEquation(CHitPoint& out, const C3DVector& a, const C3DVector& b,
                                         const C3DVector& n, float d);

bool PointInSphere(const C3DVector& p, const C3DVector& c, float r);
// Touching spheres do not overlap.
bool SpheresOverlap(const C3DVector& c1, float r1, const C3DVector& c2, float r2);
CSpherePenetration& SpherePenetration(CSpherePenetration& out, const C3DVector& c1, float r1, const C3DVector& c2,
                                      float r2);
// Where the line AB, run from A towards B, enters the sphere; a tangent line misses.
CHitPoint& IntersectLineSphere(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& c, float r);
// Both crossings, the far one first.
CHitSegment& ClipLineSphere(CHitSegment& out, const C3DVector& a, const C3DVector& b, const C3DVector& c, float r);
// Where the line AB enters the infinite cylinder of radius r around the line C0C1.
CHitPoint& IntersectLineCylinder(CHitPoint& out, const C3DVector& a, const C3DVector& b, const C3DVector& c0,
                                 const C3DVector& c1, float r);
CHitSegment& ClipLineCylinder(CHitSegment& out, const C3DVector& a, const C3DVector& b, const C3DVector& c0,
                              const C3DVector& c1, float r);

// Crossing of the segment S0S1 with the triangle, on the faces that mask selects (1 front, 2 back):
// {crossing, side | 8} or {S0, 0}. Points on edges and vertices, and ends on the triangle, count as hits.
CContactPoint& IntersectSegmentTriangle(CContactPoint& out, const C3DVector& s0, const C3DVector& s1,
                                        const C3DVector& v0, const C3DVector& v1, const C3DVector& v2,
                                        int32_t mask);
// The same for the infinite line through S0 and S1.
CContactPoint& IntersectLineTriangle(CContactPoint& out, const C3DVector& s0, const C3DVector& s1,
                                     const C3DVector& v0, const C3DVector& v1, const C3DVector& v2, int32_t mask);
