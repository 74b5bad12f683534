// Screen rectangles with inclusive bounds, and the result of a rectangle clip.
#pragma once
#include <cstdint>

// Four inclusive bounds in pixels, stored top, bottom, right, left (width = right - left + 1).
struct CScreenRect
{
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t left = 0;

    CScreenRect() = default;
    // Arguments in the order left, top, right, bottom; nothing is tested or reordered.
    CScreenRect(int32_t l, int32_t t, int32_t r, int32_t b) : top(t), bottom(b), right(r), left(l) {}
};
static_assert(sizeof(CScreenRect) == 16, "CScreenRect is four 32-bit bounds");

// A clipped rectangle and whether anything of it is left (when not, the rectangle is all zero).
struct CClippedRect
{
    CScreenRect rect;
    uint8_t visible = 0;

    CClippedRect() = default;
    CClippedRect(const CScreenRect& r, uint8_t isVisible) : rect(r), visible(isVisible) {}
    // Copies the four bounds and leaves the visible flag alone.
    CClippedRect& SetRect(const CScreenRect& r)
    {
        rect = r;
        return *this;
    }
};
