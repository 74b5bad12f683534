// The arithmetic of the processor families of the software renderers (the panorama's warp
// routines and the mesh rasterizer), as a type parameter of their templates:
// - portable: single precision, rounding to nearest, exact divisions;
// - x87 (Pentium, Pentium II): intermediate results with 53-bit precision and every rounding
//   towards zero, as the control word those routines set gave; reproduced with doubles under a
//   round-toward-zero guard (platform/cpu/FloatRounding.h), stored into single precision fields as
//   the x87 stores did;
// - 3DNow! (K6-2, K7): single precision, every division by the reciprocal estimate of the
//   instruction set, 14 significant bits, without refinement.
#pragma once
#include "platform/cpu/Estimates.h"

#include <cmath>
#include <cstdint>

namespace cpumath
{
struct PortableMath
{
    using Real = float;
    static Real Reciprocal(Real x) { return 1.0f / x; }
};

// Runs only under CScopedRoundTowardZero.
struct X87Math
{
    using Real = double;
    static Real Reciprocal(Real x) { return 1.0 / x; }
};

struct K6Math
{
    using Real = float;
    static Real Reciprocal(Real x) { return ReciprocalEstimate(x); }
};

// The 3DNow! operations the K6-2 routines rely on beyond plain single-precision sums and products.
// pf2id: truncation toward zero that saturates to 0x7FFFFFFF and 0x80000000; NaN gives 0.
inline int32_t Pf2Id(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// pi2fd: the integer rounded to the nearest float.
inline float Pi2Fd(int32_t value) { return static_cast<float>(value); }

// pfmin and pfmax: the second operand when it is smaller (greater), else the first; with the bound
// as the first operand a NaN gives the bound.
inline float PfMin(float first, float second) { return second < first ? second : first; }
inline float PfMax(float first, float second) { return second > first ? second : first; }
} // namespace cpumath
