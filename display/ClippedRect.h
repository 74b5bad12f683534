// The result of a rectangle clip: the rectangle and whether anything of it is left.
#pragma once
#include "display/ScreenRect.h"

#include <cstdint>

// When nothing is left (visible 0) the rectangle is all zero.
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
