// Value forms of the vector operations, for formulas that read better as expressions than as chains of
// output arguments. Each is the same single-precision arithmetic as the C3DVector member it mirrors.
#pragma once
#include "math3d/Math3D.h"

#include <cmath>

namespace v3
{
inline C3DVector Add(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline C3DVector Sub(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline C3DVector Mul(const C3DVector& v, float s) { return C3DVector(v.x * s, v.y * s, v.z * s); }
inline C3DVector Neg(const C3DVector& v) { return C3DVector(-v.x, -v.y, -v.z); }
inline float Dot(const C3DVector& a, const C3DVector& b) { return DotProduct(a, b); }
inline C3DVector Cross(const C3DVector& a, const C3DVector& b)
{
    C3DVector r;
    return CrossProduct(r, a, b);
}
inline float Length(const C3DVector& v) { return std::sqrt(v.SquaredLength()); }
// v * (1 / |v|); the zero vector is not guarded.
inline C3DVector Unit(const C3DVector& v)
{
    C3DVector r;
    return v.Normalize(r);
}
// Component i (0 x, 1 y, 2 z).
inline float At(const C3DVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline float& At(C3DVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline C3DVector Rotate(const CQuaternion& q, const C3DVector& v)
{
    C3DVector r;
    return RotateVector(r, q, v);
}
inline C3DVector InverseRotate(const CQuaternion& q, const C3DVector& v)
{
    C3DVector r;
    return InverseRotateVector(r, q, v);
}
} // namespace v3
