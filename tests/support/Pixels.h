// Test shorthand for the display's pixel formats and surfaces.
#pragma once
#include "display/DirectDrawSurface.h"
#include "display/PixelFormat.h"
#include "display/ScreenRect.h"
#include "display/Surface.h"

#include <cstdint>
#include <set>
#include <utility>

// The pixel format of an id (PF_R5G6B5, ...).
inline CPixelFormat Fmt(uint32_t id) { return CPixelFormat::FromId(id); }

// The value of a pixel: its bytes, the first one lowest.
inline uint32_t Get(const CSurface& s, int x, int y)
{
    const uint8_t* p = s.PixelAddress(x, y);
    uint32_t v = 0;
    for (uint32_t i = 0; i < s.BytesPerPixel(); ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// The positions of the pixels that are not 0.
inline std::set<std::pair<int, int>> SetPixels(const CSurface& s)
{
    std::set<std::pair<int, int>> out;
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x)
            if (Get(s, int(x), int(y)))
                out.insert({int(x), int(y)});
    return out;
}

// Red, green, blue and white quadrants over the whole surface.
inline void DrawQuadrants(CDirectDrawSurface& back)
{
    int32_t w = int32_t(back.width), h = int32_t(back.height);
    Clear(back, CScreenRect(0, 0, w / 2 - 1, h / 2 - 1), 0xFFFF0000);
    Clear(back, CScreenRect(w / 2, 0, w - 1, h / 2 - 1), 0xFF00FF00);
    Clear(back, CScreenRect(0, h / 2, w / 2 - 1, h - 1), 0xFF0000FF);
    Clear(back, CScreenRect(w / 2, h / 2, w - 1, h - 1), 0xFFFFFFFF);
}
