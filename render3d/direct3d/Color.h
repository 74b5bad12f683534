// Colours of the 3D path: the float colour of materials and lights, and its conversions to and
// from the 0xAARRGGBB words that vertices carry.
#pragma once
#include <cstdint>

// A colour of four floats, each nominally 0..1.
struct CColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    CColor& Set(float red, float green, float blue, float alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
        return *this;
    }
    CColor& Clear() { return Set(0.0f, 0.0f, 0.0f, 0.0f); }
    CColor Scale(float s) const { return {r * s, g * s, b * s, a * s}; }
    CColor Add(const CColor& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    CColor Sub(const CColor& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
};

// Each component times 255, truncated toward zero; anything that is not 0..255 read as an
// unsigned number (above 255, or negative) gives 255. Alpha in bits 24-31, red 16-23, green
// 8-15, blue 0-7.
uint32_t ColorToArgb(const CColor& colour);
// Each byte times the single-precision value nearest 1/255; the output is also the result.
CColor& ArgbToColor(uint32_t argb, CColor& out);
