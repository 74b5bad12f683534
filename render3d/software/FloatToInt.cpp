/*
 * Out-of-line truncating conversions: each one tests its range before the cast, so no C++
 * conversion is undefined.
 */
#include "render3d/software/FloatToInt.h"

#include <cmath>

namespace raster
{
int32_t TruncX87(double value)
{
    // Compare before converting: the conversion of an out-of-range value is undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t TruncPortable(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    const int64_t wide = static_cast<int64_t>(value);
    // 3e9 keeps its 64-bit value 3000000000, whose low 32 bits read as -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

int32_t TruncK6(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace raster
