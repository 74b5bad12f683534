// Screen rectangles and integer points of the 2D drawing code.
#pragma once
#include <cstdint>

// Four signed bounds stored in the order top, bottom, right, left; every bound is inclusive
// (width = right - left + 1). The constructor takes them as left, top, right, bottom. No bound
// is tested or reordered.
struct CScreenRect
{
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t left = 0;

    CScreenRect() = default;
    CScreenRect(int32_t l, int32_t t, int32_t r, int32_t b) : top(t), bottom(b), right(r), left(l) {}

    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

// A point in pixels.
struct CIntPoint
{
    int32_t x = 0;
    int32_t y = 0;

    CIntPoint() = default;
    CIntPoint(int32_t px, int32_t py) : x(px), y(py) {}
    void Set(int32_t px, int32_t py)
    {
        x = px;
        y = py;
    }
};
