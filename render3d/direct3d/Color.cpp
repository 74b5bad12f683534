#include "render3d/direct3d/Color.h"

#include <cmath>

namespace
{
// One component: truncated toward zero, then read as unsigned. Values whose truncation does not
// fit 32 bits (and NaN) also give 255.
uint32_t ComponentByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 255;
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    return v > 255 ? 255 : v;
}

constexpr float kByteToUnit = 0.003921569f; // the float nearest 1/255 (0x3B808081)
} // namespace

uint32_t ColorToArgb(const CColor& c)
{
    return ComponentByte(c.a) << 24 | ComponentByte(c.r) << 16 | ComponentByte(c.g) << 8 | ComponentByte(c.b);
}

CColor& ArgbToColor(uint32_t argb, CColor& out)
{
    out.r = float((argb >> 16) & 0xFF) * kByteToUnit;
    out.g = float((argb >> 8) & 0xFF) * kByteToUnit;
    out.b = float(argb & 0xFF) * kByteToUnit;
    out.a = float(argb >> 24) * kByteToUnit;
    return out;
}
