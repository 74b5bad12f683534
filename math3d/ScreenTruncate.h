// Screen coordinates from projected floats.
#pragma once
#include <cstdint>

// Truncation toward zero, kept inside a range where growing a bound by a pixel cannot overflow; not a
// number gives 0.
inline int32_t TruncateToScreen(float v)
{
    const float limit = 2.0e9f;
    if (!(v > -limit))
        return v != v ? 0 : -2000000000;
    if (v > limit)
        return 2000000000;
    return static_cast<int32_t>(v);
}
