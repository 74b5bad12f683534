// Float-to-integer conversions of the rasterizer's routine families. Every one truncates toward
// zero; they differ only for values outside the 32-bit range and for NaN, where each keeps the
// rule of the instruction its family was written for. None of them is undefined in C++.
#pragma once
#include "platform/cpu/FamilyMath.h"

#include <cmath>
#include <cstdint>

namespace raster
{
// x87 fistp under truncation and SSE cvttss2si/cvttsd2si: NaN and values outside the signed
// 32-bit range give 0x80000000 (the "integer indefinite").
inline int32_t TruncX87(double value)
{
    // Compare before converting: the conversion of an out-of-range value is undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
inline int32_t TruncSse(double value) { return TruncX87(value); }

// The portable family: a 64-bit truncation of which the low 32 bits are kept, so that 1/z x 2^31
// above 2^31 still gives its unsigned value; NaN, infinities and values outside the 64-bit range
// give 0.
inline int32_t TruncPortable(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    const int64_t wide = static_cast<int64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

// The K6-2 family (pf2id): saturates to 0x7FFFFFFF and 0x80000000; NaN gives 0.
inline int32_t TruncK6(float value) { return cpumath::Pf2Id(value); }
} // namespace raster
