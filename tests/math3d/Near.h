// Comparisons of vectors and rotations within a tolerance.
#pragma once
#include "math3d/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Printing vectors and quaternions as "(x, y, z)" or "(x, y, z, w)" lets the assertion helpers
// below, and the << after EXPECT macros, show the values in failure messages.
inline std::ostream& operator<<(std::ostream& os, const C3DVector& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& os, const CQuaternion& q)
{
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// Each component is checked on its own, so the tolerance bounds a box around b, not a sphere; a
// difference exactly equal to tol passes, and any NaN component fails because every comparison
// with it is false.
inline ::testing::AssertionResult VecNear(const C3DVector& a, const C3DVector& b, float tol = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b << " by more than " << tol;
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const CQuaternion& a, const CQuaternion& b, float tol = 1e-5f)
{
    // The sign of the 4D dot product picks whether a is compared with b or -b: for a = (0, 0, 0,
    // 1) and b = (0, 0, 0, -1), d = -1 and s = -1, so a is matched against (0, 0, 0, 1) and
    // passes; d of exactly 0 keeps s = +1.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = d < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(a.x - s * b.x) <= tol && std::fabs(a.y - s * b.y) <= tol && std::fabs(a.z - s * b.z) <= tol &&
        std::fabs(a.w - s * b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not the rotation " << b;
}

// Unlike SameRotation there is no sign flip, so q and -q fail here; this is the check to use where
// the sign itself is expected.
inline ::testing::AssertionResult QuatNear(const CQuaternion& a, const CQuaternion& b, float tol = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b;
}

constexpr float PI_F = 3.14159265358979f;
