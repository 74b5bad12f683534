// The arithmetic of the warp routine families.
//
// The routines of each family perform the same steps; what differs is how their floating-point
// unit rounds and divides:
// - portable: single precision, rounding to nearest, exact divisions;
// - x87 (Pentium, Pentium II): intermediate results with 53-bit precision and every rounding
//   towards zero, as the control word those routines set gave; reproduced with doubles under a
//   round-toward-zero guard (platform/cpu/FloatRounding.h), stored into the shared single
//   precision fields as the x87 stores did;
// - 3DNow! (K6-2, K7): single precision, every division by the reciprocal estimate of the
//   instruction set, 14 significant bits, without refinement.
// Conversions to integers truncate towards zero in every family.
#pragma once
#include "platform/cpu/Estimates.h"
#include "platform/cpu/FamilyMath.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace warp
{
// Float to int32 towards zero, saturating: values above the range give the largest int32, NaN and
// values below it the smallest (what the processor's conversion gives), never undefined behaviour.
template <class Real>
inline int32_t TruncToInt(Real x)
{
    if (!(x >= Real(-2147483648.0)))
        return std::numeric_limits<int32_t>::min();
    if (x >= Real(2147483648.0))
        return std::numeric_limits<int32_t>::max();
    return int32_t(x);
}

// The 3DNow! reciprocal estimate of 14 significant bits, shared with the geometry stage.
using ::ReciprocalEstimate;

// The families' arithmetic, shared with the mesh rasterizer.
using cpumath::K6Math;
using cpumath::PortableMath;
using cpumath::X87Math;

// The fixed-point form of texel coordinates.
enum class WarpCoordinates
{
    Fixed8,  // portable classes: 8 fraction bits, coordinate = trunc(z x s)
    Fixed15, // packed classes: 15 fraction bits, coordinate = trunc(z x s) >> coordinate shift
};

// Keeps the coordinates c, c + step, ..., c + (count - 1) x step inside [0, limit], given c inside
// it: a step that would leave the range is shortened to reach its bound at the last pixel.
inline int32_t BoundStep(int32_t c, int32_t step, int32_t count, int32_t limit)
{
    if (count <= 1)
        return step;
    const int64_t last = int64_t(c) + int64_t(count - 1) * step;
    if (last < 0)
        return int32_t(-int64_t(c) / (count - 1));
    if (last > limit)
        return int32_t((int64_t(limit) - c) / (count - 1));
    return step;
}

inline int32_t Clamp(int32_t c, int32_t limit) { return c < 0 ? 0 : (c > limit ? limit : c); }
} // namespace warp
