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
} // namespace cpumath
