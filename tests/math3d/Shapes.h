// Shared makers of the math3d tests: deterministic random numbers, turned boxes, test meshes with their face
// and edge planes, and double-precision vectors for the brute-force references.
#pragma once
#include "math3d/MeshGeometry.h"
#include "math3d/Primitives.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Deterministic pseudo-random numbers in [lo, hi).
struct TestRng
{
    uint32_t state;
    explicit TestRng(uint32_t seed = 12345) : state(seed) {}
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
    int Int(int n) { return static_cast<int>(Next(0.0f, static_cast<float>(n))) % n; }
    C3DVector Vec(float r) { return C3DVector(Next(-r, r), Next(-r, r), Next(-r, r)); }
    C3DVector Vec(float lo, float hi) { return C3DVector(Next(lo, hi), Next(lo, hi), Next(lo, hi)); }
    // A unit rotation axis and an angle.
    CQuaternion Rotation()
    {
        C3DVector axis = Vec(1.0f);
        if (axis.SquaredLength() < 1e-4f)
            axis = C3DVector(0, 0, 1);
        return CQuaternion(axis, Next(-3.1f, 3.1f));
    }
};

// A box with the given centre and half extents, turned by the rotation (its axes are the matrix's columns).
inline COrientedBox TurnedBox(const C3DVector& centre, const CQuaternion& rotation, float e0, float e1, float e2)
{
    C3DMatrix m;
    m.SetQuaternion(rotation);
    return COrientedBox(centre, C3DVector(m.m[0][0], m.m[1][0], m.m[2][0]), C3DVector(m.m[0][1], m.m[1][1], m.m[2][1]),
                        C3DVector(m.m[0][2], m.m[1][2], m.m[2][2]), e0, e1, e2);
}

// Vectors in double for the references.
struct DVec
{
    double x = 0, y = 0, z = 0;
    DVec() = default;
    DVec(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    explicit DVec(const C3DVector& v) : x(v.x), y(v.y), z(v.z) {}
    DVec operator+(const DVec& o) const { return DVec(x + o.x, y + o.y, z + o.z); }
    DVec operator-(const DVec& o) const { return DVec(x - o.x, y - o.y, z - o.z); }
    DVec operator*(double s) const { return DVec(x * s, y * s, z * s); }
    double Dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    DVec Cross(const DVec& o) const { return DVec(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    double Length() const { return std::sqrt(Dot(*this)); }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline double Distance(const DVec& a, const DVec& b) { return (a - b).Length(); }

// Closest point of segment AB to P, in double.
inline DVec ClosestOnSegment(const DVec& p, const DVec& a, const DVec& b)
{
    const DVec ab = b - a;
    const double len2 = ab.Dot(ab);
    double t = len2 > 0 ? (p - a).Dot(ab) / len2 : 0.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return a + ab * t;
}

// Closest point of triangle ABC to P, in double: the projection when it falls inside, else the nearest
// point of the three edges.
inline DVec ClosestOnTriangle(const DVec& p, const DVec& a, const DVec& b, const DVec& c)
{
    const DVec n = (b - a).Cross(c - a);
    const double nn = n.Dot(n);
    const DVec q = p - n * ((p - a).Dot(n) / nn);
    const bool inside = (b - a).Cross(q - a).Dot(n) >= 0 && (c - b).Cross(q - b).Dot(n) >= 0 &&
                        (a - c).Cross(q - c).Dot(n) >= 0;
    if (inside)
        return q;
    DVec best = ClosestOnSegment(p, a, b);
    for (const DVec& x : {ClosestOnSegment(p, b, c), ClosestOnSegment(p, c, a)})
        if (Distance(p, x) < Distance(p, best))
            best = x;
    return best;
}

// A mesh of its own arrays, with the face planes and edge planes the mesh code would compute: unit face
// normals to the front ((V1 - V0) x (V2 - V0)) and edge normals pointing into the face.
struct TestMesh
{
    std::vector<C3DVector> vertices;
    std::vector<uint16_t> indices;
    std::vector<CPlane> facePlanes;
    std::vector<CPlane> edgePlanes;
    std::vector<uint16_t> groupCounts;

    void AddFace(const C3DVector& a, const C3DVector& b, const C3DVector& c)
    {
        for (const C3DVector& v : {a, b, c})
        {
            indices.push_back(static_cast<uint16_t>(vertices.size()));
            vertices.push_back(v);
        }
    }

    void ComputePlanes()
    {
        facePlanes.clear();
        edgePlanes.clear();
        for (size_t f = 0; 3 * f + 2 < indices.size(); ++f)
        {
            const DVec v[3] = {DVec(vertices[indices[3 * f]]), DVec(vertices[indices[3 * f + 1]]),
                               DVec(vertices[indices[3 * f + 2]])};
            DVec n = (v[1] - v[0]).Cross(v[2] - v[0]);
            n = n * (1.0 / n.Length());
            facePlanes.emplace_back(C3DVector(float(n.x), float(n.y), float(n.z)), float(n.Dot(v[0])));
            for (int i = 0; i < 3; ++i)
            {
                DVec e = n.Cross(v[(i + 1) % 3] - v[i]);
                e = e * (1.0 / e.Length());
                edgePlanes.emplace_back(C3DVector(float(e.x), float(e.y), float(e.z)), float(e.Dot(v[i])));
            }
        }
    }

    CMeshGeometry Geometry(uint32_t faceCount) const
    {
        CMeshGeometry g;
        g.m_pVertices = vertices.data();
        g.m_VertexCount = vertices.size();
        g.m_pFaceIndices = indices.data();
        g.m_IndexCount = indices.size();
        g.m_FaceCount = faceCount;
        g.m_pFacePlanes = facePlanes.data();
        g.m_FacePlaneCount = facePlanes.size();
        g.m_pEdgePlanes = edgePlanes.data();
        g.m_EdgePlaneCount = edgePlanes.size();
        g.m_pGroupCounts = groupCounts.data();
        g.m_GroupCount = groupCounts.size();
        return g;
    }
    CMeshGeometry Geometry() const { return Geometry(static_cast<uint32_t>(indices.size() / 3)); }
};
