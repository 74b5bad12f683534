// The mesh-face half of the contact tests: a segment, a resting sphere and a moving sphere against one face
// of a collision mesh, through the face's plane and its three edge planes.
#include "math3d/Contact.h"

#include "math3d/VectorOps.h"

#include <cmath>

namespace
{
// Signed distance of X to a plane (positive on the side its normal points to).
float Height(const CPlane& plane, const C3DVector& x) { return v3::Dot(plane.m_Normal, x) - plane.m_D; }

// The endpoints of edge i of face f.
void EdgeEnds(const CMeshGeometry& mesh, uint16_t f, int i, C3DVector& v1, C3DVector& v2)
{
    v1 = mesh.FaceVertex(f, i);
    v2 = mesh.FaceVertex(f, (i + 1) % 3);
}

// X lies strictly inside the sphere whose diameter is AB: the angle A X B is obtuse.
bool BetweenEnds(const C3DVector& a, const C3DVector& b, const C3DVector& x)
{
    return v3::Sub(b, a).SquaredLength() > v3::Sub(a, x).SquaredLength() + v3::Sub(b, x).SquaredLength();
}

// A moving sphere against one edge of the face, the sphere touching outside it.
CContactPair& SweepSphereEdge(CContactPair& out, const C3DVector& a, const C3DVector& b, float r, const C3DVector& v1,
                              const C3DVector& v2)
{
    CHitPoint m;
    IntersectLineCylinder(m, a, b, v1, v2, r);
    if (!m.m_Hit)
        return out = CContactPair(a, a, 0);
    C3DVector f;
    ClosestPointOnLine(f, m.m_Point, v1, v2);
    const C3DVector edge = v3::Sub(v2, v1);
    const float s = v3::Dot(v3::Sub(f, v1), v3::Unit(edge));
    if (s >= 0.0f && s * s <= edge.SquaredLength())
        return out = BetweenEnds(a, b, m.m_Point) ? CContactPair(m.m_Point, f, CONTACT_EDGE) : CContactPair(a, a, 0);
    // Beyond an end of the edge: the sphere meets that vertex.
    const C3DVector& vertex = s >= 0.0f ? v2 : v1;
    CHitPoint g;
    IntersectLineSphere(g, a, b, vertex, r);
    if (g.m_Hit && BetweenEnds(a, b, g.m_Point))
        return out = CContactPair(g.m_Point, vertex, CONTACT_VERTEX);
    return out = CContactPair(a, a, 0);
}
} // namespace

CContactPoint& IntersectSegmentMeshFace(CContactPoint& out, const C3DVector& a, const C3DVector& b,
                                        const CMeshGeometry& mesh, uint16_t face, int32_t mask)
{
    const float epsilon = 1.1920929e-7f;
    if (!mesh.HasFacePlanes(face))
        return out = CContactPoint(a, 0);
    const CPlane& plane = mesh.m_pFacePlanes[face];
    const float dA = Height(plane, a);
    const int32_t side = mask & (dA > 0.0f ? CONTACT_FRONT : CONTACT_BACK);
    if (side == 0)
        return out = CContactPoint(a, 0);
    const float dB = Height(plane, b);
    if (dA * dB >= 0.0f)
        return out = CContactPoint(a, 0);
    const C3DVector x = v3::Sub(b, v3::Mul(v3::Sub(b, a), dB / (dB - dA)));
    for (int i = 0; i < 3; ++i)
        if (Height(mesh.m_pEdgePlanes[3 * size_t(face) + i], x) < -epsilon)
            return out = CContactPoint(a, 0);
    return out = CContactPoint(x, side | CONTACT_HIT);
}

CContactPoint& SphereMeshFaceContact(CContactPoint& out, const C3DVector& p, float r, const CMeshGeometry& mesh,
                                     uint16_t face, int32_t flags, float tolerance)
{
    if (!mesh.HasFacePlanes(face))
        return out = CContactPoint(p, 0);
    const CPlane& plane = mesh.m_pFacePlanes[face];
    const float dist = Height(plane, p);
    const float upper = (flags & CONTACT_FRONT) ? r : 0.0f;
    const float lower = (flags & CONTACT_BACK) ? -r : 0.0f;
    if (!(lower < dist && dist < upper))
        return out = CContactPoint(p, 0);
    const int32_t side = dist >= 0.0f ? CONTACT_FRONT : CONTACT_BACK;
    for (int i = 0; i < 3; ++i)
    {
        const float g = Height(mesh.m_pEdgePlanes[3 * size_t(face) + i], p);
        if (g >= tolerance)
            continue;
        // The centre lies outside this edge: only the edge can be touched.
        if (!(flags & CONTACT_EDGE) || dist * dist + g * g >= r * r)
            return out = CContactPoint(p, 0);
        C3DVector v1, v2, x;
        EdgeEnds(mesh, face, i, v1, v2);
        ClosestPointOnSegment(x, p, v1, v2);
        if (v3::Sub(x, p).SquaredLength() >= r * r)
            return out = CContactPoint(p, 0);
        return out = CContactPoint(x, side | CONTACT_EDGE);
    }
    if (!(flags & CONTACT_HIT))
        return out = CContactPoint(p, 0);
    C3DVector foot;
    ClosestPointOnPlane(foot, p, plane.m_Normal, plane.m_D);
    return out = CContactPoint(foot, side | CONTACT_HIT);
}

CContactPair& SweepSphereMeshFace(CContactPair& out, const C3DVector& a, const C3DVector& b, float r,
                                  const CMeshGeometry& mesh, uint16_t face)
{
    if (!mesh.HasFacePlanes(face))
        return out = CContactPair(a, a, 0);
    const CPlane& plane = mesh.m_pFacePlanes[face];
    const C3DVector& n = plane.m_Normal;
    const float dA = Height(plane, a);
    const float delta = v3::Dot(n, v3::Sub(b, a));
    // A in front, B within r of the plane or behind it, moving towards it.
    if (!(dA > 0.0f && Height(plane, b) < r && delta < 0.0f))
        return out = CContactPair(a, a, 0);
    const float t = (r - dA) / delta;
    const C3DVector e = v3::Add(a, v3::Mul(v3::Sub(b, a), t));
    for (int i = 0; i < 3; ++i)
    {
        if (!(Height(mesh.m_pEdgePlanes[3 * size_t(face) + i], e) < -0.01f))
            continue;
        C3DVector v1, v2;
        EdgeEnds(mesh, face, i, v1, v2);
        return SweepSphereEdge(out, a, b, r, v1, v2);
    }
    if (t >= 0.0f && t <= 1.0f)
        return out = CContactPair(e, v3::Sub(e, v3::Mul(n, Height(plane, e))), CONTACT_HIT);
    return out = CContactPair(a, a, 0);
}
