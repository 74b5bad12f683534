/*
 * Implements the vector, quaternion and matrix routines declared in Math3D.h. Each quaternion
 * product goes through the local Hamilton helper. RotateVector and InverseRotateVector place the
 * vector in a pure quaternion (v, 0) between q and its conjugate, in opposite orders. The
 * quaternion and matrix set-ups, conversions and Transform share the row-by-row storage,
 * column-vector convention, and Slerp and SlerpWithSpins both end in Blend, a weighted
 * four-component sum. Results are computed before out is written wherever out could alias an
 * input.
 */
#include "math3d/Math3D.h"

#include <cmath>

// ---- C3DVector ----

C3DVector& C3DVector::Clear()
{
    x = y = z = 0.0f;
    return *this;
}

C3DVector& C3DVector::Set(float vx, float vy, float vz)
{
    x = vx;
    y = vy;
    z = vz;
    return *this;
}

C3DVector& C3DVector::ScaleTo(C3DVector& out, float s) const
{
    out.Set(x * s, y * s, z * s);
    return out;
}

C3DVector& C3DVector::Add(C3DVector& out, const C3DVector& other) const
{
    out.Set(x + other.x, y + other.y, z + other.z);
    return out;
}

C3DVector& C3DVector::Subtract(C3DVector& out, const C3DVector& other) const
{
    out.Set(x - other.x, y - other.y, z - other.z);
    return out;
}

C3DVector& C3DVector::Normalize(C3DVector& out) const
{
    // k is computed once and applied through ScaleTo, so out may be this object itself.
    const float k = 1.0f / std::sqrt(x * x + y * y + z * z);
    return ScaleTo(out, k);
}

C3DVector& C3DVector::Divide(C3DVector& out, float s, const C3DVector& v) const
{
    // This object takes no part; the result depends only on v and s.
    return v.ScaleTo(out, 1.0f / s);
}

C3DVector& C3DVector::DivideTo(C3DVector& out, float s) const
{
    return ScaleTo(out, 1.0f / s);
}

C3DVector& C3DVector::Min(C3DVector& out, const C3DVector& a, const C3DVector& b)
{
    out.Set(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    return out;
}

C3DVector& C3DVector::Max(C3DVector& out, const C3DVector& a, const C3DVector& b)
{
    out.Set(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    return out;
}

// ---- free vector functions ----

float DotProduct(const C3DVector& a, const C3DVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

C3DVector& CrossProduct(C3DVector& out, const C3DVector& a, const C3DVector& b)
{
    out.Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return out;
}

namespace
{
// Hamilton product of (ax, ay, az, aw) and (bx, by, bz, bw).
inline void Hamilton(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw, float& ox,
                     float& oy, float& oz, float& ow)
{
    // Vector part aw*b + bw*a + a x b, scalar part aw*bw - a.b. All four go into locals first
    // because Multiply passes out's own members, which may alias this.
    const float x = aw * bx + bw * ax + (ay * bz - az * by);
    const float y = aw * by + bw * ay + (az * bx - ax * bz);
    const float z = aw * bz + bw * az + (ax * by - ay * bx);
    const float w = aw * bw - (ax * bx + ay * by + az * bz);
    ox = x;
    oy = y;
    oz = z;
    ow = w;
}
} // namespace

C3DVector& RotateVector(C3DVector& out, const CQuaternion& q, const C3DVector& v)
{
    float tx, ty, tz, tw;
    // q (x) (v, 0), a pure quaternion with w = 0. For q = (0, 0, sin 45°, cos 45°) and v = (1, 0,
    // 0) this gives (cos 45°, sin 45°, 0, 0).
    Hamilton(q.x, q.y, q.z, q.w, v.x, v.y, v.z, 0.0f, tx, ty, tz, tw);
    float rx, ry, rz, rw;
    // Then times conj(q). Continuing the example gives (0, 1, 0), a quarter turn about z. For a
    // unit q, rw comes out 0 and is dropped.
    Hamilton(tx, ty, tz, tw, -q.x, -q.y, -q.z, q.w, rx, ry, rz, rw);
    out.Set(rx, ry, rz);
    return out;
}

C3DVector& InverseRotateVector(C3DVector& out, const CQuaternion& q, const C3DVector& v)
{
    float tx, ty, tz, tw;
    // The conjugate comes first here, so for a unit q this undoes RotateVector.
    Hamilton(-q.x, -q.y, -q.z, q.w, v.x, v.y, v.z, 0.0f, tx, ty, tz, tw);
    float rx, ry, rz, rw;
    Hamilton(tx, ty, tz, tw, q.x, q.y, q.z, q.w, rx, ry, rz, rw);
    out.Set(rx, ry, rz);
    return out;
}

// ---- CQuaternion ----

CQuaternion::CQuaternion(const C3DVector& xAxis, const C3DVector& yAxis, const C3DVector& zAxis)
{
    SetMatrix(C3DMatrix(xAxis, yAxis, zAxis));
}

CQuaternion::CQuaternion(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
{
    SetMatrix(C3DMatrix(m00, m01, m02, m10, m11, m12, m20, m21, m22));
}

CQuaternion::CQuaternion(const C3DVector& direction, const C3DVector& up)
{
    C3DMatrix m;
    m.SetDirectionUp(direction, up);
    SetMatrix(m);
}

CQuaternion& CQuaternion::Set(float qx, float qy, float qz, float qw)
{
    x = qx;
    y = qy;
    z = qz;
    w = qw;
    return *this;
}

CQuaternion& CQuaternion::Multiply(CQuaternion& out, const CQuaternion& other) const
{
    Hamilton(x, y, z, w, other.x, other.y, other.z, other.w, out.x, out.y, out.z, out.w);
    return out;
}

CQuaternion& CQuaternion::ConjugateMultiply(CQuaternion& out, const CQuaternion& other) const
{
    Hamilton(-x, -y, -z, w, other.x, other.y, other.z, other.w, out.x, out.y, out.z, out.w);
    return out;
}

CQuaternion& CQuaternion::SetAxisAngle(const C3DVector& axis, float angle)
{
    // Dividing sin(h) by the axis length normalises the axis. For example, axis (0, 0, 2) with
    // angle π gives (0, 0, 1, cos(π/2)).
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (len < MATH3D_EPSILON)
        return Set(0.0f, 0.0f, 0.0f, 1.0f);
    const float h = angle * 0.5f;
    const float s = std::sin(h) / len;
    return Set(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

CQuaternion& CQuaternion::SetEuler(float a, float b, float c)
{
    // Half angles, because a quaternion holds half the rotation angle. With b = c = 0 the result
    // is (sin(a/2), 0, 0, cos(a/2)).
    const float ha = a / 2.0f, hb = b / 2.0f, hc = c / 2.0f;
    const float sa = std::sin(ha), ca = std::cos(ha);
    const float sb = std::sin(hb), cb = std::cos(hb);
    const float sc = std::sin(hc), cc = std::cos(hc);
    return Set(sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
               ca * cb * cc + sa * sb * sc);
}

CQuaternion& CQuaternion::SetMatrix(const C3DMatrix& mat)
{
    const float(&m)[3][3] = mat.m;
    // For a rotation, tr = 4w² - 1, so sqrt(tr + 1) = 2w. The identity has tr = 3, which gives s =
    // 2, w = 1, r = 0.25 and a zero vector part.
    const float tr = m[0][0] + m[1][1] + m[2][2];
    if (tr > 0.0f)
    {
        const float s = std::sqrt(tr + 1.0f);
        const float r = 0.5f / s;
        return Set((m[2][1] - m[1][2]) * r, (m[0][2] - m[2][0]) * r, (m[1][0] - m[0][1]) * r, s * 0.5f);
    }
    // When tr is 0 or less, w may be near zero. The largest diagonal entry is picked instead so
    // that s stays away from zero, and j and k are the next two axes in cyclic order.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    static const int next[3] = {1, 2, 0};
    const int j = next[i];
    const int k = next[j];
    // s = 2|q_i|. For a half turn about x, the diagonal is (1, -1, -1), i = 0 and s = 2, giving
    // (1, 0, 0, 0).
    const float s = std::sqrt((m[i][i] - (m[k][k] + m[j][j])) + 1.0f);
    float q[3];
    q[i] = s * 0.5f;
    const float r = 0.5f / s;
    q[j] = (m[j][i] + m[i][j]) * r;
    q[k] = (m[k][i] + m[i][k]) * r;
    const float qw = (m[k][j] - m[j][k]) * r;
    return Set(q[0], q[1], q[2], qw);
}

// ---- interpolation, exponential and logarithm ----

namespace
{
inline float Dot4(const CQuaternion& a, const CQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline CQuaternion& Blend(CQuaternion& out, const CQuaternion& q0, float w0, const CQuaternion& q1, float w1)
{
    return out.Set(w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w);
}
} // namespace

CQuaternion& Slerp(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float t)
{
    // q1 and -q1 are the same rotation. A negative dot is flipped to take the shorter arc, and w1
    // is negated at the end instead of copying q1.
    float d = Dot4(q0, q1);
    const bool negate = d < 0.0f;
    if (negate)
        d = -d;
    float w0, w1;
    // Near-equal inputs use linear weights, which avoids dividing by sin(theta) near zero.
    if (1.0f - d <= MATH3D_EPSILON)
    {
        w0 = 1.0f - t;
        w1 = t;
    }
    else
    {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        // For d = 0 (theta = π/2) and t = 0.5, w0 = w1 = sin(π/4) ≈ 0.707.
        w0 = std::sin((1.0f - t) * theta) / sinTheta;
        w1 = std::sin(t * theta) / sinTheta;
    }
    if (negate)
        w1 = -w1;
    return Blend(out, q0, w0, q1, w1);
}

CQuaternion& SlerpWithSpins(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float t, int spins)
{
    float d = Dot4(q0, q1);
    const bool negate = d < 0.0f;
    if (negate)
        d = -d;
    float w0, w1;
    // The threshold here is fixed and the comparison strict, unlike Slerp.
    if (1.0f - d < 1.0e-7f)
    {
        w0 = 1.0f - t;
        w1 = t;
    }
    else
    {
        const float theta = std::acos(d);
        // Each spin adds π to the arc. At t = 1, w0 = sin(-spins π) / sinTheta = 0 and w1 = ±1, so
        // the result is ±q1, the same rotation.
        const float phi = theta + static_cast<float>(spins) * 3.14159265358979f;
        const float sinTheta = std::sin(theta);
        w0 = std::sin(theta - t * phi) / sinTheta;
        w1 = std::sin(t * phi) / sinTheta;
    }
    if (negate)
        w1 = -w1;
    return Blend(out, q0, w0, q1, w1);
}

CQuaternion& QuaternionExp(CQuaternion& out, const CQuaternion& v)
{
    const float a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // sin(a)/a tends to 1 as a tends to 0, so a tiny vector part maps to (v, cos a). v = (0, 0,
    // π/2) gives (0, 0, 1, 0).
    const float f = a > MATH3D_EPSILON ? std::sin(a) / a : 1.0f;
    return out.Set(v.x * f, v.y * f, v.z * f, std::cos(a));
}

CQuaternion& QuaternionLog(CQuaternion& out, const CQuaternion& q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // For a unit q = (sin h n, cos h) this gives (h n, 0). A zero vector part gives zero.
    const float f = l > 0.0f ? std::atan2(l, q.w) / l : 0.0f;
    return out.Set(q.x * f, q.y * f, q.z * f, 0.0f);
}

// ---- C3DMatrix ----

C3DMatrix::C3DMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                     float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
{
}

C3DMatrix::C3DMatrix(const C3DVector& c0, const C3DVector& c1, const C3DVector& c2)
    : m{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}}
{
}

C3DMatrix& C3DMatrix::SetAxisAngle(const C3DVector& axis, float angle)
{
    C3DVector n;
    axis.Normalize(n);
    // Rodrigues' formula with t = 1 - c. The axis is normalised here, so its length does not
    // matter, but it must not be zero.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    m[0][0] = t * n.x * n.x + c;
    m[0][1] = t * n.x * n.y - s * n.z;
    m[0][2] = t * n.x * n.z + s * n.y;
    m[1][0] = t * n.x * n.y + s * n.z;
    m[1][1] = t * n.y * n.y + c;
    m[1][2] = t * n.y * n.z - s * n.x;
    m[2][0] = t * n.x * n.z - s * n.y;
    m[2][1] = t * n.y * n.z + s * n.x;
    m[2][2] = t * n.z * n.z + c;
    return *this;
}

C3DMatrix& C3DMatrix::SetEuler(float a, float b, float c)
{
    // Full angles here, unlike the half angles of CQuaternion::SetEuler. The entries are the
    // product Rz(c) Ry(b) Rx(a), so m[2][0] = -sin b.
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    m[0][0] = cb * cc;
    m[0][1] = sa * sb * cc - ca * sc;
    m[0][2] = ca * sb * cc + sa * sc;
    m[1][0] = cb * sc;
    m[1][1] = sa * sb * sc + ca * cc;
    m[1][2] = ca * sb * sc - sa * cc;
    m[2][0] = -sb;
    m[2][1] = sa * cb;
    m[2][2] = ca * cb;
    return *this;
}

C3DMatrix& C3DMatrix::SetQuaternion(const CQuaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // This is orthonormal only for a unit q. The identity quaternion (0, 0, 0, 1) gives the
    // identity matrix.
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (x * z + y * w);
    m[1][0] = 2.0f * (x * y + z * w);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z - x * w);
    m[2][0] = 2.0f * (x * z - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return *this;
}

C3DMatrix& C3DMatrix::SetDirectionUp(const C3DVector& direction, const C3DVector& up)
{
    C3DVector f, r, v;
    direction.Normalize(f);
    // r = f x up vanishes when up is parallel to the direction. Below the threshold, a cyclic
    // permutation of up's components is crossed instead.
    CrossProduct(r, f, up);
    if (r.SquaredLength() < 1e-5f)
        CrossProduct(r, f, C3DVector(up.y, up.z, up.x));
    r.Normalize(r);
    // v = f x r completes a right-handed basis with r x v = f. Since v = f x (f x up) / |f x up|,
    // it points against up.
    CrossProduct(v, f, r);
    *this = C3DMatrix(r, v, f);
    return *this;
}

C3DVector& C3DMatrix::Transform(C3DVector& out, const C3DVector& v) const
{
    return out.Set(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

C3DVector& C3DMatrix::TransformTransposed(C3DVector& out, const C3DVector& v) const
{
    // Rows used as columns. For a rotation matrix this applies the inverse rotation.
    return out.Set(m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                   m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z);
}

C3DMatrix& C3DMatrix::TransposeMultiply(C3DMatrix& out, const C3DMatrix& other) const
{
    // The product is built in a temporary so that out may be this matrix or other.
    C3DMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[0][i] * other.m[0][j] + m[1][i] * other.m[1][j] + m[2][i] * other.m[2][j];
    out = r;
    return out;
}
