// The box half of the contact tests: points, spheres, segments and moving spheres against one oriented box,
// and two oriented boxes against each other.
#include "math3d/Contact.h"

#include "math3d/Camera.h"
#include "math3d/VectorOps.h"

#include <cmath>

namespace
{
// A box with the same centre and axes, its half extents grown by r.
COrientedBox Inflated(const COrientedBox& box, float r)
{
    const float e0 = box.m_HalfExtent[0] + r, e1 = box.m_HalfExtent[1] + r, e2 = box.m_HalfExtent[2] + r;
    return COrientedBox(box.m_Center, box.m_Axis[0], box.m_Axis[1], box.m_Axis[2], e0, e1, e2);
}

// X within the slabs of the two axes other than i.
bool WithinOtherSlabs(const C3DVector& x, const COrientedBox& box, int i)
{
    const C3DVector d = v3::Sub(x, box.m_Center);
    for (int j = 0; j < 3; ++j)
        if (j != i && !(std::fabs(v3::Dot(d, box.m_Axis[j])) <= box.m_HalfExtent[j]))
            return false;
    return true;
}

// p moved along the unit axis onto the plane through f across it.
C3DVector OntoPlane(const C3DVector& p, const C3DVector& f, const C3DVector& axis)
{
    return v3::Sub(p, v3::Mul(axis, v3::Dot(v3::Sub(p, f), axis)));
}

enum class FaceCrossing
{
    Hit,
    Stop,      // A lies on the outer side of the positive face or on its plane: the segment misses the box
    NextAxis,  // the plane is crossed outside the other slabs, or the negative face is not crossed
    TryNegative,
};

// The segment AB against the face of the box on the side sign of axis i (its plane through
// c + sign e_i a_i, normal sign a_i), entering from the outer side.
FaceCrossing CrossFace(const C3DVector& a, const C3DVector& b, const COrientedBox& box, int i, float sign,
                       C3DVector& x)
{
    const C3DVector n = v3::Mul(box.m_Axis[i], sign);
    const C3DVector f = v3::Add(box.m_Center, v3::Mul(n, box.m_HalfExtent[i]));
    const float l = v3::Dot(v3::Sub(a, f), n), h = v3::Dot(v3::Sub(b, f), n);
    if (l > 0.0f && h < 0.0f)
    {
        const C3DVector ab = v3::Sub(b, a);
        const float denominator = v3::Dot(ab, n);
        x = denominator == 0.0f ? a : v3::Add(b, v3::Mul(ab, v3::Dot(v3::Sub(f, b), n) / denominator));
        return WithinOtherSlabs(x, box, i) ? FaceCrossing::Hit : FaceCrossing::NextAxis;
    }
    if (sign < 0.0f)
        return FaceCrossing::NextAxis;
    return l >= 0.0f ? FaceCrossing::Stop : FaceCrossing::TryNegative;
}

// Where the segment AB enters the box through a face; false when it does not.
bool EnterBox(const C3DVector& a, const C3DVector& b, const COrientedBox& box, int& axis, float& side, C3DVector& x)
{
    for (int i = 0; i < 3; ++i)
    {
        FaceCrossing crossing = CrossFace(a, b, box, i, 1.0f, x);
        side = 1.0f;
        if (crossing == FaceCrossing::Stop)
            return false;
        if (crossing == FaceCrossing::TryNegative)
        {
            crossing = CrossFace(a, b, box, i, -1.0f, x);
            side = -1.0f;
        }
        if (crossing == FaceCrossing::Hit)
        {
            axis = i;
            return true;
        }
    }
    return false;
}
} // namespace

bool PointInBox(const C3DVector& p, const COrientedBox& box)
{
    if (!PointInSphere(p, box.m_Center, box.m_Radius))
        return false;
    const C3DVector d = v3::Sub(p, box.m_Center);
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v3::Dot(d, box.m_Axis[i])) <= box.m_HalfExtent[i]))
            return false;
    return true;
}

bool SphereInBox(const C3DVector& p, float r, const COrientedBox& box)
{
    if (!PointInSphere(p, box.m_Center, box.m_Radius))
        return false;
    const C3DVector d = v3::Sub(p, box.m_Center);
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v3::Dot(d, box.m_Axis[i])) + r <= box.m_HalfExtent[i]))
            return false;
    return true;
}

bool SphereBoxOverlap(const C3DVector& p, float r, const COrientedBox& box)
{
    if (!PointInSphere(p, box.m_Center, box.m_Radius + r))
        return false;
    const C3DVector d = v3::Sub(p, box.m_Center);
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v3::Dot(d, box.m_Axis[i])) <= box.m_HalfExtent[i] + r))
            return false;
    return true;
}

CHitPoint& SphereBoxQuickContact(CHitPoint& out, const C3DVector& p, float r, const COrientedBox& box)
{
    const C3DVector& c = box.m_Center;
    // Centred on the box: the line of the centres has no direction, and the sphere touches the box there.
    if (p == c)
        return out = CHitPoint(c, 1);
    const C3DVector u = v3::Unit(v3::Sub(c, p));
    float h = 0.0f;
    for (int i = 0; i < 3; ++i)
        h += std::fabs(v3::Dot(v3::Mul(box.m_Axis[i], box.m_HalfExtent[i]), u));
    if ((r + h) * (r + h) - v3::Sub(p, c).SquaredLength() > 0.0f)
        return out = CHitPoint(v3::Sub(c, v3::Mul(u, h)), 1);
    return out = CHitPoint(p, 0);
}

CContactPoint& SphereBoxContact(CContactPoint& out, const C3DVector& p, float r, const COrientedBox& box,
                                int32_t flags)
{
    const C3DVector& c = box.m_Center;
    if (!SpheresOverlap(p, r, c, box.m_Radius))
        return out = CContactPoint(p, 0);
    const C3DVector d = v3::Sub(p, c);
    for (int i = 0; i < 3; ++i)
    {
        const float o = v3::Dot(d, box.m_Axis[i]);
        const float si = o >= 0.0f ? 1.0f : -1.0f;
        const float ei = box.m_HalfExtent[i];
        if (std::fabs(o) - r > ei)
            return out = CContactPoint(p, 0);
        if (std::fabs(o) <= ei)
            continue;
        // The centre lies beyond face i, within r of it: this axis decides.
        for (int j = 0; j < 3; ++j)
        {
            if (j == i)
                continue;
            const float oj = v3::Dot(d, box.m_Axis[j]);
            const float ej = box.m_HalfExtent[j];
            if (!(std::fabs(oj) > ej))
                continue;
            // Beyond a second face too: only the edge between the two can be touched.
            if ((flags & CONTACT_EDGE) && std::fabs(oj) < ej + r)
            {
                const int k = 3 - i - j;
                const float sj = oj >= 0.0f ? 1.0f : -1.0f;
                const C3DVector m = v3::Add(v3::Add(c, v3::Mul(box.m_Axis[i], si * ei)), v3::Mul(box.m_Axis[j], sj * ej));
                const C3DVector half = v3::Mul(box.m_Axis[k], box.m_HalfExtent[k]);
                C3DVector x;
                ClosestPointOnSegment(x, p, v3::Sub(m, half), v3::Add(m, half));
                if (v3::Sub(x, p).SquaredLength() < r * r)
                    return out = CContactPoint(x, CONTACT_FRONT | CONTACT_EDGE);
            }
            return out = CContactPoint(p, 0);
        }
        if (!(flags & CONTACT_HIT))
            return out = CContactPoint(p, 0);
        const C3DVector f = v3::Add(c, v3::Mul(box.m_Axis[i], si * ei));
        return out = CContactPoint(OntoPlane(p, f, box.m_Axis[i]), CONTACT_FRONT | CONTACT_HIT);
    }
    return out = CContactPoint(p, CONTACT_INSIDE);
}

CHitPoint& IntersectSegmentBox(CHitPoint& out, const C3DVector& a, const C3DVector& b, const COrientedBox& box)
{
    int axis;
    float side;
    C3DVector x;
    if (EnterBox(a, b, box, axis, side, x))
        return out = CHitPoint(x, 1);
    return out = CHitPoint(a, 0);
}

CHitSegment& ClipSegmentBox(CHitSegment& out, const C3DVector& a, const C3DVector& b, const COrientedBox& box)
{
    const bool aIn = PointInBox(a, box), bIn = PointInBox(b, box);
    if (aIn && bIn)
        return out = CHitSegment(a, b, 1);
    CHitPoint x1, x2;
    if (aIn)
    {
        IntersectSegmentBox(x2, b, a, box);
        return out = x2.m_Hit ? CHitSegment(a, x2.m_Point, 1) : CHitSegment(a, b, 0);
    }
    if (bIn)
    {
        IntersectSegmentBox(x1, a, b, box);
        return out = x1.m_Hit ? CHitSegment(x1.m_Point, b, 1) : CHitSegment(a, b, 0);
    }
    IntersectSegmentBox(x1, a, b, box);
    IntersectSegmentBox(x2, b, a, box);
    return out = x1.m_Hit && x2.m_Hit ? CHitSegment(x1.m_Point, x2.m_Point, 1) : CHitSegment(a, b, 0);
}

CContactPair& SweepSphereBox(CContactPair& out, const C3DVector& a, const C3DVector& b, float r,
                             const COrientedBox& box)
{
    const COrientedBox grown = Inflated(box, r);
    const C3DVector& c = box.m_Center;
    if (PointInBox(a, grown))
    {
        if (PointInBox(a, box))
            return out = CContactPair(a, a, CONTACT_INSIDE);
        for (int i = 0; i < 3; ++i)
        {
            const float s = v3::Dot(v3::Sub(a, c), box.m_Axis[i]);
            const float ei = box.m_HalfExtent[i];
            if (!(s > ei) && !(s < -ei))
                continue;
            const float sign = s > ei ? 1.0f : -1.0f;
            const C3DVector& n = box.m_Axis[i];
            const C3DVector onGrown = OntoPlane(a, v3::Add(c, v3::Mul(n, sign * (ei + r))), n);
            const C3DVector onBox = OntoPlane(a, v3::Add(c, v3::Mul(n, sign * ei)), n);
            return out = CContactPair(onGrown, onBox, CONTACT_TOUCHING);
        }
        return out = CContactPair(b, b, 0);
    }
    // The centre's path against the inflated box; the contact point is its foot on the box's own face.
    int axis;
    float side;
    C3DVector x;
    if (EnterBox(a, b, grown, axis, side, x))
    {
        const C3DVector& n = box.m_Axis[axis];
        const C3DVector face = v3::Add(c, v3::Mul(n, side * box.m_HalfExtent[axis]));
        return out = CContactPair(x, OntoPlane(x, face, n), CONTACT_HIT);
    }
    return out = CContactPair(b, b, 0);
}

bool BoxesOverlap(const float (&a)[3], const float (&b)[3], const C3DMatrix& r, const C3DVector& t)
{
    const auto& R = r.m;
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            absR[i][j] = std::fabs(R[i][j]);
    const float T[3] = {t.x, t.y, t.z};
    // An axis separates when the boxes' projected radii fall short of the centres' projected distance.
    auto separates = [](float distance, float radius) { return radius * radius < distance * distance; };

    for (int i = 0; i < 3; ++i)
        if (separates(std::fabs(T[i]), a[i] + b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2]))
            return false;
    for (int j = 0; j < 3; ++j)
        if (separates(std::fabs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j]),
                      b[j] + a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j]))
            return false;
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float distance = std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]);
            const float radius = a[i1] * absR[i2][j] + a[i2] * absR[i1][j] + b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            if (separates(distance, radius))
                return false;
        }
    }
    return true;
}

bool FrameBoxesOverlap(CFrame& frameA, const COrientedBox& boxA, CFrame& frameB, const COrientedBox& boxB)
{
    const C3DMatrix axesA(boxA.m_Axis[0], boxA.m_Axis[1], boxA.m_Axis[2]);
    const C3DMatrix axesB(boxB.m_Axis[0], boxB.m_Axis[1], boxB.m_Axis[2]);
    const CQuaternion qB(axesB);
    frameA.UpdateWorld();
    frameB.UpdateWorld();
    const CQuaternion& qA = frameA.m_WorldOrientation;
    const CQuaternion& qW = frameB.m_WorldOrientation;

    // B's axes in A's axes.
    CQuaternion worldB, relative;
    qW.Multiply(worldB, qB);
    qA.ConjugateMultiply(relative, worldB);
    C3DMatrix turned, r;
    turned.SetQuaternion(relative);
    axesA.TransposeMultiply(r, turned);

    // B's centre in A's axes, about A's centre.
    const C3DVector world =
        v3::Add(v3::Rotate(qW, v3::Mul(boxB.m_Center, frameB.m_WorldScale)), frameB.m_WorldPosition);
    const C3DVector inA = v3::Mul(v3::InverseRotate(qA, v3::Sub(world, frameA.m_WorldPosition)),
                                  1.0f / frameA.m_WorldScale);
    C3DVector t;
    axesA.TransformTransposed(t, v3::Sub(inA, boxA.m_Center));

    float product, k;
    ScaleProduct(product, frameB.m_WorldScale, 1.0f);
    ScaleQuotient(k, frameA.m_WorldScale, product);
    if (!SpheresOverlap(C3DVector(), boxA.m_Radius, t, boxB.m_Radius * k))
        return false;
    const float eB[3] = {boxB.m_HalfExtent[0] * k, boxB.m_HalfExtent[1] * k, boxB.m_HalfExtent[2] * k};
    return BoxesOverlap(boxA.m_HalfExtent, eB, r, t);
}
