#include "math3d/SqrtTables.h"

#include "math3d/Math3D.h"

#include <cmath>

uint16_t SqrtMantissaTable[4096];
uint16_t InvSqrtMantissaTable[4096];

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Bits 22..7 of a float computed in double precision and stored as a float first.
uint16_t Entry(double value)
{
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return static_cast<uint16_t>((bits >> 7) & 0xFFFF);
}

bool s_Built = false;
} // namespace

void BuildSqrtTables()
{
    if (s_Built)
        return;
    for (uint32_t i = 0; i < 2048; ++i)
    {
        const double x1 = FromBits((i | 0x3F800u) << 12); // [1, 2)
        const double x2 = FromBits((i | 0x40000u) << 12); // [2, 4)
        SqrtMantissaTable[2048 + i] = Entry(std::sqrt(x1));
        SqrtMantissaTable[i] = Entry(std::sqrt(x2));
        InvSqrtMantissaTable[2048 + i] = Entry(1.0 / std::sqrt(x1));
        InvSqrtMantissaTable[i] = Entry(1.0 / std::sqrt(x2));
    }
    // 1/sqrt(1) has mantissa 0 with an exponent one higher than the readers build; the full entry makes
    // exact powers of four read just under the true value instead of half of it.
    InvSqrtMantissaTable[2048] = 0xFFFF;
    s_Built = true;
}

C3DVector& C3DVector::FastNormalize(C3DVector& out) const
{
    return ScaleTo(out, FastInvSqrt(x * x + y * y + z * z));
}
