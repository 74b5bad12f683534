// Plain records of the geometry code: boxes, lines, triangles and planes.
#pragma once
#include "math3d/Math3D.h"

#include <cmath>

// An oriented box in the space of the frame that owns it. A point of the box is
// centre + sum c_i * halfExtent_i * axis_i with every c_i in [-1, 1].
struct COrientedBox
{
    C3DVector m_Center;
    float m_Radius = 0.0f; // of a sphere around the box with the same centre (the builders store |half extents|)
    C3DVector m_Axis[3];   // unit length, mutually orthogonal
    float m_HalfExtent[3] = {0.0f, 0.0f, 0.0f};

    COrientedBox() = default;
    // The given centre, axes and half extents; the radius is the distance from the centre to a corner.
    COrientedBox(const C3DVector& centre, const C3DVector& axis0, const C3DVector& axis1, const C3DVector& axis2,
                 float e0, float e1, float e2)
        : m_Center(centre), m_Radius(std::sqrt(e0 * e0 + e1 * e1 + e2 * e2)), m_Axis{axis0, axis1, axis2},
          m_HalfExtent{e0, e1, e2}
    {
    }
};

// An axis-aligned box: minimum corner, then maximum corner.
struct CBoundingBox
{
    C3DVector m_Min;
    C3DVector m_Max;

    CBoundingBox() = default;
    CBoundingBox(const C3DVector& min, const C3DVector& max) : m_Min(min), m_Max(max) {}
    // Sets the six floats to 0.
    CBoundingBox& Clear()
    {
        m_Min.Clear();
        m_Max.Clear();
        return *this;
    }
    // out = the smallest box holding a and b.
    static CBoundingBox& Union(CBoundingBox& out, const CBoundingBox& a, const CBoundingBox& b)
    {
        C3DVector lo, hi;
        C3DVector::Min(lo, a.m_Min, b.m_Min);
        C3DVector::Max(hi, a.m_Max, b.m_Max);
        out.m_Min = lo;
        out.m_Max = hi;
        return out;
    }
};

// origin + t * direction: a line for every t, a ray for t >= 0, a segment for t in [0, 1].
struct C3DLine
{
    C3DVector m_Origin;
    C3DVector m_Direction; // not normalised

    C3DLine() = default;
    C3DLine(const C3DVector& origin, const C3DVector& direction) : m_Origin(origin), m_Direction(direction) {}
};

// origin + s * edge0 + t * edge1 with s >= 0, t >= 0, s + t <= 1.
struct C3DTriangle
{
    C3DVector m_Origin;
    C3DVector m_Edge0;
    C3DVector m_Edge1;

    C3DTriangle() = default;
    C3DTriangle(const C3DVector& origin, const C3DVector& edge0, const C3DVector& edge1)
        : m_Origin(origin), m_Edge0(edge0), m_Edge1(edge1)
    {
    }
};

// The points X with N.X - d >= 0 lie on the inner side (N points into the volume).
struct CPlane
{
    C3DVector m_Normal;
    float m_D = 0.0f;

    CPlane() = default;
    CPlane(const C3DVector& normal, float d) : m_Normal(normal), m_D(d) {}
};
