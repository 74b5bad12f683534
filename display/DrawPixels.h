// Helpers shared by the software drawing routines (internal to the display library).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/ScreenRect.h"
#include "display/Surface.h"

namespace drawpixels
{
// Bytes written per pixel by the drawing routines: palette formats are drawn at 8 and 16 bits
// only, other formats at 8, 16, 24 and 32 bits; 0 when the format is not drawn.
inline uint32_t DrawBytes(const CPixelFormat& f)
{
    if (f.IsPaletted())
        return f.bitsPerPixel == 8 || f.bitsPerPixel == 16 ? f.bitsPerPixel / 8 : 0;
    switch (f.bitsPerPixel)
    {
    case 8:
    case 16:
    case 24:
    case 32: return f.bitsPerPixel / 8;
    default: return 0;
    }
}

inline void Store(uint8_t* p, uint32_t bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1: *p = uint8_t(v); break;
    case 2:
    {
        uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    case 4: std::memcpy(p, &v, 4); break;
    default: break;
    }
}

template <int B>
inline void StoreT(uint8_t* p, uint32_t v)
{
    Store(p, B, v);
}

// The clip rectangle limited to the surface; false when nothing of it is on the surface.
inline bool ClipToSurface(const CSurface& s, const CScreenRect& clip, CScreenRect& out)
{
    if (!s.pixels || s.width == 0 || s.height == 0)
        return false;
    const int64_t right = std::min<int64_t>(clip.right, int64_t(s.width) - 1);
    const int64_t bottom = std::min<int64_t>(clip.bottom, int64_t(s.height) - 1);
    const int64_t left = std::max<int64_t>(clip.left, 0);
    const int64_t top = std::max<int64_t>(clip.top, 0);
    if (left > right || top > bottom)
        return false;
    out = CScreenRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    return true;
}
} // namespace drawpixels
