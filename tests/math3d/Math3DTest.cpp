#include "Near.h"
#include "math3d/Math3D.h"
#include "math3d/SqrtTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

CQuaternion AxisAngle(const C3DVector& axis, float angle)
{
    return CQuaternion(axis, angle);
}

C3DVector Rotated(const CQuaternion& q, const C3DVector& v)
{
    C3DVector r;
    return RotateVector(r, q, v);
}

CQuaternion Product(const CQuaternion& a, const CQuaternion& b)
{
    CQuaternion r;
    return a.Multiply(r, b);
}

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
} // namespace

TEST(Vector, ComponentOperations)
{
    C3DVector a(1, -2, 3), b(4, 5, -6), r;
    EXPECT_EQ(a.Add(r, b), C3DVector(5, 3, -3));
    EXPECT_EQ(a.Subtract(r, b), C3DVector(-3, -7, 9));
    EXPECT_EQ(a.ScaleTo(r, 2), C3DVector(2, -4, 6));
    EXPECT_EQ(a.SquaredLength(), 14.0f);
    EXPECT_EQ(C3DVector::Min(r, a, b), C3DVector(1, -2, -6));
    EXPECT_EQ(C3DVector::Max(r, a, b), C3DVector(4, 5, 3));
    EXPECT_EQ(C3DVector(2, 4, 8).DivideTo(r, 2), C3DVector(1, 2, 4));
    EXPECT_EQ(a.Divide(r, 4, C3DVector(4, 8, 12)), C3DVector(1, 2, 3));
    EXPECT_TRUE(VecNear(C3DVector(3, 0, 4).Normalize(r), C3DVector(0.6f, 0, 0.8f)));
    EXPECT_EQ(DotProduct(a, b), 4.0f - 10.0f - 18.0f);
    EXPECT_EQ(CrossProduct(r, X, Y), Z);
    EXPECT_EQ(a.Clear(), C3DVector());
    // Outputs may alias inputs.
    C3DVector c(1, 2, 3);
    c.Add(c, c);
    EXPECT_EQ(c, C3DVector(2, 4, 6));
}

TEST(Quaternion, ProductRotatesByTheRightFactorFirst)
{
    // i (x) j = k.
    EXPECT_EQ(Product(CQuaternion().Set(1, 0, 0, 0), CQuaternion().Set(0, 1, 0, 0)), CQuaternion().Set(0, 0, 1, 0));
    const CQuaternion qx = AxisAngle(X, PI_F / 2), qz = AxisAngle(Z, PI_F / 2);
    // Positive angles turn counter-clockwise seen from the axis tip.
    EXPECT_TRUE(VecNear(Rotated(qz, X), Y));
    EXPECT_TRUE(VecNear(Rotated(qx, Y), Z));
    // qz (x) qx: about x first (x stays), then about z (x -> y).
    EXPECT_TRUE(VecNear(Rotated(Product(qz, qx), X), Y));
    // qx (x) qz: about z first (x -> y), then about x (y -> z).
    EXPECT_TRUE(VecNear(Rotated(Product(qx, qz), X), Z));

    C3DVector back;
    EXPECT_TRUE(VecNear(InverseRotateVector(back, qz, Y), X));

    // The rotation from a into b: a (x) (conj(a) (x) b) = b.
    const CQuaternion a = AxisAngle(C3DVector(1, 2, 3), 0.7f), b = AxisAngle(C3DVector(-2, 1, 0.5f), 1.9f);
    CQuaternion between;
    a.ConjugateMultiply(between, b);
    EXPECT_TRUE(QuatNear(Product(a, between), b));

    // Output aliasing the left operand.
    CQuaternion c = a;
    c.Multiply(c, b);
    EXPECT_EQ(c, Product(a, b));
}

TEST(Quaternion, AxisAngleRules)
{
    const CQuaternion identity;
    for (float angle : {0.0f, 1.0f, PI_F, -2.5f})
    {
        EXPECT_EQ(AxisAngle(C3DVector(0, 0, 0), angle), identity);
        EXPECT_EQ(AxisAngle(C3DVector(1e-8f, 0, 0), angle), identity);
    }
    EXPECT_TRUE(QuatNear(AxisAngle(C3DVector(0, 2, 0), 0.8f), AxisAngle(Y, 0.8f)));
    EXPECT_TRUE(QuatNear(AxisAngle(Z, PI_F / 3), CQuaternion().Set(0, 0, std::sin(PI_F / 6), std::cos(PI_F / 6))));
}

TEST(Quaternion, RotationAndInverseRotationUndoEachOther)
{
    const struct
    {
        C3DVector axis;
        float angle;
        C3DVector v;
    } cases[] = {{X, 0.3f, C3DVector(1, 2, 3)},
                 {C3DVector(1, 1, 1), 2.0f, C3DVector(-4, 0.5f, 7)},
                 {C3DVector(0, -3, 1), PI_F, C3DVector(0, 0, 1)},
                 {C3DVector(2, 0, -1), -1.1f, C3DVector(10, -20, 30)}};
    for (const auto& c : cases)
    {
        const CQuaternion q = AxisAngle(c.axis, c.angle);
        C3DVector r, back;
        RotateVector(r, q, c.v);
        InverseRotateVector(back, q, r);
        EXPECT_TRUE(VecNear(back, c.v, 1e-4f));
        EXPECT_NEAR(r.SquaredLength(), c.v.SquaredLength(), 1e-3f);
    }
}

TEST(Matrix, AgreesWithQuaternionConventions)
{
    const struct
    {
        C3DVector axis;
        float angle;
    } cases[] = {{X, 0.4f}, {Y, -1.2f}, {Z, 2.9f}, {C3DVector(1, 2, 3), 1.0f}, {C3DVector(-1, 0.5f, 2), PI_F}};
    const C3DVector v(0.3f, -1.7f, 2.2f);
    for (const auto& c : cases)
    {
        const CQuaternion q = AxisAngle(c.axis, c.angle);
        C3DMatrix mq, ma;
        mq.SetQuaternion(q);
        ma.SetAxisAngle(c.axis, c.angle);
        C3DVector a, b, r;
        EXPECT_TRUE(VecNear(mq.Transform(a, v), Rotated(q, v), 1e-5f));
        EXPECT_TRUE(VecNear(ma.Transform(b, v), Rotated(q, v), 1e-5f));
        // The columns are the images of the axes.
        EXPECT_TRUE(VecNear(C3DVector(mq.m[0][0], mq.m[1][0], mq.m[2][0]), Rotated(q, X)));
        EXPECT_TRUE(VecNear(C3DVector(mq.m[0][2], mq.m[1][2], mq.m[2][2]), Rotated(q, Z)));
        // The transpose undoes the rotation.
        EXPECT_TRUE(VecNear(mq.TransformTransposed(r, a), v, 1e-5f));
    }
}

TEST(Matrix, EulerAnglesMatchInFixedAxesOrder)
{
    const float angles[][3] = {{0.3f, 0, 0}, {0, 0.7f, 0}, {0, 0, -1.1f}, {0.5f, -0.8f, 1.3f}, {2.0f, 1.0f, -3.0f}};
    for (const auto& e : angles)
    {
        C3DMatrix m;
        m.SetEuler(e[0], e[1], e[2]);
        CQuaternion q;
        q.SetEuler(e[0], e[1], e[2]);
        // qz(c) (x) qy(b) (x) qx(a).
        const CQuaternion composed = Product(Product(AxisAngle(Z, e[2]), AxisAngle(Y, e[1])), AxisAngle(X, e[0]));
        EXPECT_TRUE(QuatNear(q, composed, 1e-5f));
        C3DMatrix fromQ;
        fromQ.SetQuaternion(q);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m.m[i][j], fromQ.m[i][j], 1e-5f);
    }
}

TEST(Matrix, SetMatrixInvertsSetQuaternionOnEveryBranch)
{
    const struct
    {
        C3DVector axis;
        float angle;
    } cases[] = {
        {X, 0.5f},                    // positive trace
        {X, PI_F},                    // half turns: trace -1, each diagonal branch
        {Y, PI_F},
        {Z, PI_F},
        {C3DVector(1, 1, 0), PI_F},   // tie of m00 and m11
        {C3DVector(1, 2, 3), 2.8f},
        {C3DVector(-3, 1, 2), 3.0f},
    };
    for (const auto& c : cases)
    {
        const CQuaternion q = AxisAngle(c.axis, c.angle);
        C3DMatrix m;
        m.SetQuaternion(q);
        EXPECT_TRUE(SameRotation(CQuaternion(m), q, 2e-5f)) << "axis " << c.axis << " angle " << c.angle;
    }
    // m11 = m00 > m22 keeps index 0: the x component comes out positive.
    const C3DMatrix half(0, -1, 0, -1, 0, 0, 0, 0, -1); // half turn about (1, -1, 0)
    const CQuaternion q(half);
    EXPECT_NEAR(q.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    // Row-by-row and column constructors.
    EXPECT_TRUE(SameRotation(CQuaternion(0, -1, 0, -1, 0, 0, 0, 0, -1), q));
    EXPECT_TRUE(SameRotation(CQuaternion(C3DVector(0, -1, 0), C3DVector(-1, 0, 0), C3DVector(0, 0, -1)), q));
}

TEST(Matrix, DirectionUpBasis)
{
    C3DMatrix m;
    m.SetDirectionUp(C3DVector(0, 0, 5), Y);
    const C3DMatrix expected(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m.m[i][j], expected.m[i][j]);

    // Direction parallel to up: the permuted up vector still gives an orthonormal basis along d.
    m.SetDirectionUp(C3DVector(0, 2, 0), Y);
    C3DMatrix mtm;
    m.TransposeMultiply(mtm, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(mtm.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
    EXPECT_TRUE(VecNear(C3DVector(m.m[0][2], m.m[1][2], m.m[2][2]), Y));

    // A camera oriented this way looks along d with up at the top of the screen (view y points down).
    const C3DVector d(1, 0, 1), up(0, 1, 0);
    const CQuaternion look(d, up);
    C3DVector du;
    EXPECT_TRUE(VecNear(Rotated(look, Z), d.Normalize(du)));
    EXPECT_TRUE(VecNear(Rotated(look, C3DVector(0, -1, 0)), up));
}

TEST(Matrix, TransposeMultiply)
{
    const C3DMatrix a(1, 2, 3, 4, 5, 6, 7, 8, 10), b(-1, 0, 2, 3, 1, -2, 0.5f, 4, 1);
    C3DMatrix p;
    a.TransposeMultiply(p, b);
    const C3DVector v(1, -2, 0.5f);
    C3DVector bv, left, right;
    b.Transform(bv, v);
    EXPECT_TRUE(VecNear(p.Transform(left, v), a.TransformTransposed(right, bv)));
    // Aliasing the output with the left operand.
    C3DMatrix c = a;
    c.TransposeMultiply(c, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(c.m[i][j], p.m[i][j]);
}

TEST(Slerp, EndPointsAndShorterArc)
{
    const CQuaternion q0 = AxisAngle(C3DVector(1, 2, 0), 0.4f), q1 = AxisAngle(C3DVector(0, -1, 3), 2.0f);
    CQuaternion r;
    EXPECT_TRUE(QuatNear(Slerp(r, q0, q1, 0.0f), q0));
    EXPECT_TRUE(QuatNear(Slerp(r, q0, q1, 1.0f), q1));
    // Same rotation on both ends: the linear branch returns q at every t.
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_TRUE(QuatNear(Slerp(r, q0, q0, t), q0));
    // q and -q: no spin.
    const CQuaternion neg = CQuaternion().Set(-q0.x, -q0.y, -q0.z, -q0.w);
    EXPECT_TRUE(QuatNear(Slerp(r, q0, neg, 0.5f), q0));
    // Negative dot product: t = 1 gives -q1.
    const CQuaternion q1n = CQuaternion().Set(-q1.x, -q1.y, -q1.z, -q1.w);
    ASSERT_LT(q0.x * q1n.x + q0.y * q1n.y + q0.z * q1n.z + q0.w * q1n.w, 0.0f);
    EXPECT_TRUE(QuatNear(Slerp(r, q0, q1n, 1.0f), q1));
    // Half-way between the identity and a quarter turn is an eighth turn.
    EXPECT_TRUE(QuatNear(Slerp(r, CQuaternion(), AxisAngle(Z, PI_F / 2), 0.5f), AxisAngle(Z, PI_F / 4)));
}

TEST(Slerp, WithSpins)
{
    const CQuaternion q0 = AxisAngle(X, 0.2f), q1 = AxisAngle(C3DVector(1, 1, 0), 1.4f);
    CQuaternion a, b;
    for (float t : {0.25f, 0.5f, 0.8f})
        EXPECT_TRUE(QuatNear(SlerpWithSpins(a, q0, q1, t, 0), Slerp(b, q0, q1, t), 1e-5f));
    EXPECT_TRUE(QuatNear(SlerpWithSpins(a, q0, q0, 0.6f, 1), q0));
    // One extra half turn still ends on the rotation q1.
    EXPECT_TRUE(SameRotation(SlerpWithSpins(a, q0, q1, 1.0f, 1), q1, 1e-5f));
    EXPECT_TRUE(SameRotation(SlerpWithSpins(a, q0, q1, 0.0f, 1), q0, 1e-5f));
}

TEST(Quaternion, ExponentialAndLogarithm)
{
    CQuaternion r;
    EXPECT_EQ(QuaternionLog(r, CQuaternion()), CQuaternion().Set(0, 0, 0, 0));
    EXPECT_EQ(QuaternionExp(r, CQuaternion().Set(0, 0, 0, 0)), CQuaternion());
    for (const CQuaternion& q : {AxisAngle(X, 0.5f), AxisAngle(C3DVector(1, -2, 2), 2.5f), AxisAngle(Y, -3.0f)})
    {
        CQuaternion l, e;
        QuaternionLog(l, q);
        EXPECT_EQ(l.w, 0.0f);
        EXPECT_TRUE(QuatNear(QuaternionExp(e, l), q, 1e-5f));
    }
}

TEST(SqrtTables, ReadBackAndPrecision)
{
    EXPECT_EQ(TableSqrt(1.0f), 1.0f);
    EXPECT_EQ(InvSqrtMantissaTable[2048], 0xFFFF);
    const float quarter = TableInvSqrt(4.0f);
    EXPECT_LT(quarter, 0.5f);
    EXPECT_GT(quarter, 0.49999f);
    EXPECT_EQ(Bits(TableSqrt(4.0f)), Bits(2.0f));
    // The index keeps 11 mantissa bits of x, so results are within 2^-12 over a wide range (odd and even
    // exponents); at the points the entries stand for they hold 16 exact mantissa bits.
    for (float x = 1e-6f; x < 1e7f; x *= 1.37f)
    {
        const double s = std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(TableSqrt(x) / s, 1.0, 1.0 / 4096) << x;
        EXPECT_NEAR(TableInvSqrt(x) * s, 1.0, 1.0 / 4096) << x;
    }
    for (uint32_t i = 0; i < 4096; i += 37)
    {
        uint32_t bits = (i << 12) + (i < 2048 ? 0x40000000u : 0x3F000000u);
        float x;
        std::memcpy(&x, &bits, 4);
        const double s = std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(TableSqrt(x) / s, 1.0, 1.0 / 65536) << x;
        if (i != 2048)
        {
            EXPECT_NEAR(TableInvSqrt(x) * s, 1.0, 1.0 / 65536) << x;
        }
    }
}
