// Single-precision vectors, rotation quaternions and 3 x 3 matrices.
//
// Conventions shared by every 3D routine of the engine:
// - quaternions are (x, y, z, w), vector part first; a (x) b is the Hamilton product, which applied to a
//   vector rotates by b first, then by a;
// - RotateVector(q, v) is the vector part of q (x) (v, 0) (x) conj(q);
// - matrices are stored row by row and vectors are columns (Transform computes M v), so the columns of a
//   rotation matrix are the images of the x, y and z axes;
// - rotations are right-handed, angles in radians.
//
// Operations write their result into an output argument and return it; outputs may alias inputs. Nothing
// allocates and nothing fails.
#pragma once
#include <cstdint>

// Single-precision epsilon, 2^-23.
constexpr float MATH3D_EPSILON = 1.1920929e-7f;

// A scale of exactly 0 stands for 1 wherever scales are multiplied or divided.
inline float NonZeroScale(float s) { return s == 0.0f ? 1.0f : s; }

class C3DVector
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    C3DVector() = default;
    C3DVector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    C3DVector& Clear();
    C3DVector& Set(float vx, float vy, float vz);
    // out = this * s.
    C3DVector& ScaleTo(C3DVector& out, float s) const;
    // this *= s.
    C3DVector& Scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // out = this * FastInvSqrt(|this|^2): the zero vector gives the zero vector.
    C3DVector& FastNormalize(C3DVector& out) const;
    float SquaredLength() const { return x * x + y * y + z * z; }
    C3DVector& Add(C3DVector& out, const C3DVector& other) const;
    C3DVector& Subtract(C3DVector& out, const C3DVector& other) const;
    // out = this * (1 / |this|); the zero vector is not guarded.
    C3DVector& Normalize(C3DVector& out) const;
    // out = v * (1 / s).
    C3DVector& Divide(C3DVector& out, float s, const C3DVector& v) const;
    // out = this * (1 / s).
    C3DVector& DivideTo(C3DVector& out, float s) const;
    // Component-wise minimum and maximum of a and b.
    static C3DVector& Min(C3DVector& out, const C3DVector& a, const C3DVector& b);
    static C3DVector& Max(C3DVector& out, const C3DVector& a, const C3DVector& b);

    bool operator==(const C3DVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const C3DVector& o) const { return !(*this == o); }
};
static_assert(sizeof(C3DVector) == 12, "C3DVector is three floats");

class C3DMatrix;

class CQuaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    CQuaternion() = default;
    CQuaternion(const C3DVector& axis, float angle) { SetAxisAngle(axis, angle); }
    explicit CQuaternion(const C3DMatrix& m) { SetMatrix(m); }
    // Rotation of the matrix whose columns are the three vectors.
    CQuaternion(const C3DVector& xAxis, const C3DVector& yAxis, const C3DVector& zAxis);
    // Rotation of the matrix given row by row.
    CQuaternion(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                float m22);
    // Orientation whose z axis is the direction, with up at the top of a camera's screen.
    CQuaternion(const C3DVector& direction, const C3DVector& up);

    CQuaternion& Set(float qx, float qy, float qz, float qw);
    // out = this (x) other.
    CQuaternion& Multiply(CQuaternion& out, const CQuaternion& other) const;
    // out = conj(this) (x) other: the rotation from this into other.
    CQuaternion& ConjugateMultiply(CQuaternion& out, const CQuaternion& other) const;
    // Rotation by angle about axis (any length; a near-zero axis gives the identity).
    CQuaternion& SetAxisAngle(const C3DVector& axis, float angle);
    // Rotation about x by a, then about y by b, then about z by c, in fixed axes.
    CQuaternion& SetEuler(float a, float b, float c);
    // Rotation of a rotation matrix (trace method, not normalised).
    CQuaternion& SetMatrix(const C3DMatrix& m);

    bool operator==(const CQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const CQuaternion& o) const { return !(*this == o); }
};
static_assert(sizeof(CQuaternion) == 16, "CQuaternion is four floats");

class C3DMatrix
{
public:
    // m[row][column].
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    // The identity.
    C3DMatrix() = default;
    C3DMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
    // The three vectors as the columns.
    C3DMatrix(const C3DVector& c0, const C3DVector& c1, const C3DVector& c2);

    // Rotation about a non-zero axis.
    C3DMatrix& SetAxisAngle(const C3DVector& axis, float angle);
    // Rz(c) Ry(b) Rx(a).
    C3DMatrix& SetEuler(float a, float b, float c);
    // Rotation matrix of a unit quaternion.
    C3DMatrix& SetQuaternion(const CQuaternion& q);
    // Orthonormal basis with the direction as z axis and its y axis against the up vector.
    C3DMatrix& SetDirectionUp(const C3DVector& direction, const C3DVector& up);
    // out = M v.
    C3DVector& Transform(C3DVector& out, const C3DVector& v) const;
    // out = transpose(M) v.
    C3DVector& TransformTransposed(C3DVector& out, const C3DVector& v) const;
    // out = transpose(M) other.
    C3DMatrix& TransposeMultiply(C3DMatrix& out, const C3DMatrix& other) const;
};
static_assert(sizeof(C3DMatrix) == 36, "C3DMatrix is nine floats");

float DotProduct(const C3DVector& a, const C3DVector& b);
// out = a x b.
C3DVector& CrossProduct(C3DVector& out, const C3DVector& a, const C3DVector& b);
// Vector part of q (x) (v, 0) (x) conj(q).
C3DVector& RotateVector(C3DVector& out, const CQuaternion& q, const C3DVector& v);
// Vector part of conj(q) (x) (v, 0) (x) q.
C3DVector& InverseRotateVector(C3DVector& out, const CQuaternion& q, const C3DVector& v);

// Spherical interpolation on the shorter arc; t outside [0, 1] extrapolates; not renormalised.
CQuaternion& Slerp(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float t);
// Spherical interpolation with extra half turns.
CQuaternion& SlerpWithSpins(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float t, int spins);
// Exponential of the vector part of v.
CQuaternion& QuaternionExp(CQuaternion& out, const CQuaternion& v);
// Logarithm: (x, y, z) * atan2(|v|, w) / |v|, w = 0.
CQuaternion& QuaternionLog(CQuaternion& out, const CQuaternion& q);
