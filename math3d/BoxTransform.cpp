/*
 * Carries boxes between a frame's local space, world space and another frame's space. Axis-aligned
 * boxes go through CarryCorners, which moves all eight corners by a point rule built from ToWorld
 * and ToLocal and takes their min and max, so the result encloses the turned box. Oriented boxes
 * instead rotate their axes and scale their centre and half extents directly, then rebuild through
 * Build. Each path calls UpdateWorld on its frames before reading their world position,
 * orientation and scale.
 */
#include "math3d/BoxTransform.h"

#include "math3d/VectorOps.h"

#include <cfloat>
#include <cmath>

namespace
{
// A point of a frame's space in world space: P + q (p s).
C3DVector ToWorld(CFrame& frame, const C3DVector& p)
{
    frame.UpdateWorld();
    return v3::Add(frame.m_WorldPosition, v3::Rotate(frame.m_WorldOrientation, v3::Mul(p, frame.m_WorldScale)));
}

// A world point in a frame's space: q^-1 (w - P) (1 / s).
C3DVector ToLocal(CFrame& frame, const C3DVector& w)
{
    frame.UpdateWorld();
    return v3::Mul(v3::InverseRotate(frame.m_WorldOrientation, v3::Sub(w, frame.m_WorldPosition)),
                   1.0f / frame.m_WorldScale);
}

// The axis-aligned box of the box's eight corners, each carried by the point rule.
template <class Carry> CBoundingBox& CarryCorners(CBoundingBox& out, const CBoundingBox& box, Carry carry)
{
    const CBoundingBox in = box; // out may be box
    C3DVector lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of corner choose max or min for x, y and z; corner 5 (binary 101) is
        // (max.x, min.y, max.z).
        const C3DVector p((corner & 1) ? in.m_Max.x : in.m_Min.x, (corner & 2) ? in.m_Max.y : in.m_Min.y,
                          (corner & 4) ? in.m_Max.z : in.m_Min.z);
        const C3DVector q = carry(p);
        for (int k = 0; k < 3; ++k)
        {
            if (v3::At(q, k) < v3::At(lo, k))
                v3::At(lo, k) = v3::At(q, k);
            if (v3::At(q, k) > v3::At(hi, k))
                v3::At(hi, k) = v3::At(q, k);
        }
    }
    out.m_Min = lo;
    out.m_Max = hi;
    return out;
}

// A zero half extent is replaced by 1 before any scaling is applied.
float HalfExtentOrOne(float e) { return e == 0.0f ? 1.0f : e; }

// The oriented box from its carried centre, axes and half extents; the radius from the half extents.
COrientedBox& Build(COrientedBox& out, const C3DVector& centre, const C3DVector (&axes)[3], const float (&e)[3])
{
    return out = COrientedBox(centre, axes[0], axes[1], axes[2], e[0], e[1], e[2]);
}
} // namespace

CBoundingBox& TransformBoxToWorld(CBoundingBox& out, CFrame& frame, const CBoundingBox& box)
{
    return CarryCorners(out, box, [&](const C3DVector& p) { return ToWorld(frame, p); });
}

CBoundingBox& TransformBoxToLocal(CBoundingBox& out, CFrame& frame, const CBoundingBox& box)
{
    return CarryCorners(out, box, [&](const C3DVector& p) { return ToLocal(frame, p); });
}

CBoundingBox& TransformBoxBetweenFrames(CBoundingBox& out, CFrame& space, CFrame& frame, const CBoundingBox& box)
{
    // Each corner goes from frame's space to world space, then into space's.
    return CarryCorners(out, box, [&](const C3DVector& p) { return ToLocal(space, ToWorld(frame, p)); });
}

COrientedBox& TransformOrientedBoxToWorld(COrientedBox& out, CFrame& frame, const COrientedBox& box)
{
    frame.UpdateWorld();
    const CQuaternion& q = frame.m_WorldOrientation;
    // The axes are only rotated, never scaled; the scale enters through the centre and the half
    // extents instead.
    const float s = frame.m_WorldScale;
    C3DVector axes[3];
    float e[3];
    for (int k = 0; k < 3; ++k)
    {
        axes[k] = v3::Rotate(q, box.m_Axis[k]);
        e[k] = NonZeroScale(HalfExtentOrOne(box.m_HalfExtent[k]) * s);
    }
    const C3DVector centre = v3::Add(frame.m_WorldPosition, v3::Rotate(q, v3::Mul(box.m_Center, s)));
    return Build(out, centre, axes, e);
}

COrientedBox& TransformOrientedBoxToLocal(COrientedBox& out, CFrame& frame, const COrientedBox& box)
{
    frame.UpdateWorld();
    const CQuaternion& q = frame.m_WorldOrientation;
    const float inverse = 1.0f / frame.m_WorldScale;
    C3DVector axes[3];
    float e[3];
    for (int k = 0; k < 3; ++k)
    {
        axes[k] = v3::InverseRotate(q, box.m_Axis[k]);
        e[k] = NonZeroScale(inverse * HalfExtentOrOne(box.m_HalfExtent[k]));
    }
    // Here box.m_Center is taken as a world point.
    const C3DVector centre = v3::Mul(v3::InverseRotate(q, v3::Sub(box.m_Center, frame.m_WorldPosition)), inverse);
    return Build(out, centre, axes, e);
}

COrientedBox& TransformOrientedBoxBetweenFrames(COrientedBox& out, CFrame& space, CFrame& frame,
                                                const COrientedBox& box)
{
    space.UpdateWorld();
    frame.UpdateWorld();
    const CQuaternion &qA = space.m_WorldOrientation, &qB = frame.m_WorldOrientation;
    const float inverseA = 1.0f / space.m_WorldScale, sB = frame.m_WorldScale;
    C3DVector axes[3];
    float e[3];
    for (int k = 0; k < 3; ++k)
    {
        axes[k] = v3::InverseRotate(qA, v3::Rotate(qB, box.m_Axis[k]));
        // A half extent of 3 with frame scale 2 and space scale 4 gives 6 and then 1.5, with each
        // product passed through NonZeroScale.
        e[k] = NonZeroScale(NonZeroScale(HalfExtentOrOne(box.m_HalfExtent[k]) * sB) * inverseA);
    }
    // The centre takes the same path as the corners in TransformBoxBetweenFrames: from frame's
    // space to world, then into space's.
    const C3DVector world = v3::Add(frame.m_WorldPosition, v3::Rotate(qB, v3::Mul(box.m_Center, sB)));
    const C3DVector centre = v3::Mul(v3::InverseRotate(qA, v3::Sub(world, space.m_WorldPosition)), inverseA);
    return Build(out, centre, axes, e);
}
