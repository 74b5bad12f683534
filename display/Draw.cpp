/*
 * Software drawing into a surface's pixel memory. Each routine trims its rectangle with
 * ClipToSurface, packs the colour once with PackColor, then stores it with a store sized by
 * DrawBytes (1 to 4 bytes), so a format for which DrawBytes gives 0 is left untouched. Fills walk
 * the clipped rectangle row by row through PixelAddress. Lines are clipped with outcodes and then
 * stepped with an integer error term, one template per pixel size. FillRect and FillSurface take
 * the write lock themselves.
 */
#include "display/Draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/DrawPixels.h"

using namespace drawpixels;

// Bounds are inclusive, so a 640 by 480 surface gives (0, 0, 639, 479); a zero width gives a right
// edge of -1, which ClipToSurface treats as nothing to draw.
CScreenRect SurfaceRect(const CSurface& surface)
{
    return CScreenRect(0, 0, int32_t(surface.width) - 1, int32_t(surface.height) - 1);
}

namespace
{
// One store per pixel of an already clipped rectangle; each row restarts at PixelAddress because
// rows may be padded, then advances B bytes per pixel.
template <int B>
void FillRows(CSurface& s, const CScreenRect& r, uint32_t value)
{
    for (int32_t y = r.top; y <= r.bottom; ++y)
    {
        uint8_t* p = s.PixelAddress(r.left, y);
        for (int32_t x = r.left; x <= r.right; ++x, p += B)
            StoreT<B>(p, value);
    }
}

void FillClipped(CSurface& surface, const CScreenRect& rect, uint32_t colour)
{
    const uint32_t bytes = DrawBytes(surface.format);
    CScreenRect r;
    // Nothing is written for a format without a draw size, a surface without pixels or of zero
    // size, or a rectangle wholly off the surface.
    if (!bytes || !ClipToSurface(surface, rect, r))
        return;
    const uint32_t value = PackColor(surface.format, colour);
    // DrawBytes only yields 1 to 4 past the check above, so the default case is the 32-bit fill.
    switch (bytes)
    {
    case 1: FillRows<1>(surface, r, value); break;
    case 2: FillRows<2>(surface, r, value); break;
    case 3: FillRows<3>(surface, r, value); break;
    default: FillRows<4>(surface, r, value); break;
    }
}
} // namespace

void FillRect(CSurface& surface, const CScreenRect& rect, uint32_t colour)
{
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    FillClipped(surface, rect, colour);
    lock.Release();
}

void FillSurface(CSurface& surface, uint32_t colour)
{
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    // With a zero colour and a pitch (counted in pixels) equal to the width, the rows lie back to
    // back, so one memset clears them all, for example 640 * 2 * 480 = 614400 bytes for a 16-bit
    // surface; any other case fills the whole surface as a clipped rectangle.
    if (colour == 0 && surface.pitch >= 0 && uint32_t(surface.pitch) == surface.width && surface.pixels)
        std::memset(surface.pixels, 0, size_t(surface.width) * surface.BytesPerPixel() * surface.height);
    else
        FillClipped(surface, SurfaceRect(surface), colour);
    lock.Release();
}

void PutPixelInRect(CSurface& surface, const CIntPoint& point, const CScreenRect& clip, uint32_t colour)
{
    const uint32_t bytes = DrawBytes(surface.format);
    CScreenRect r;
    if (!bytes || !ClipToSurface(surface, clip, r))
        return;
    // The clip rectangle was first trimmed to the surface, so a point inside the clip but off the
    // surface is dropped as well.
    if (point.y < r.top || point.y > r.bottom || point.x < r.left || point.x > r.right)
        return;
    Store(surface.PixelAddress(point.x, point.y), bytes, PackColor(surface.format, colour));
}

void PutPixel(CSurface& surface, const CIntPoint& point, uint32_t colour)
{
    PutPixelInRect(surface, point, SurfaceRect(surface), colour);
}

namespace
{
int OutCode(const CScreenRect& c, int64_t x, int64_t y)
{
    // A point beyond a corner carries two bits, such as 2 | 4 = 6 for left of and above the
    // rectangle.
    int code = 0;
    if (x < c.left)
        code |= 2;
    if (x > c.right)
        code |= 1;
    if (y < c.top)
        code |= 4;
    if (y > c.bottom)
        code |= 8;
    return code;
}

// Moves the outside end (x, y) onto the rectangle along the line from the other end (ox, oy).
bool MoveEndInside(const CScreenRect& c, int code, int64_t& x, int64_t& y, int64_t ox, int64_t oy)
{
    // The vertical edge named by bits 1 and 2 is tried first, then the horizontal edge named by 4
    // and 8; a hit counts only when the rounded crossing lies within that edge's span, and a
    // horizontal hit replaces a vertical one. Example: with clip 0..9 both ways, end (15, 5) seen
    // from (5, 5) has code 1, crosses x = 9 at y = 5 and becomes (9, 5).
    bool found = false;
    int64_t nx = 0, ny = 0;
    // A vertical segment has no single crossing with a left or right edge, and skipping it avoids
    // dividing by zero; the same holds below for horizontal segments.
    if ((code & 3) && x != ox)
    {
        const int64_t edge = (code & 1) ? c.right : c.left;
        // Computed in doubles so the product of two 64-bit differences cannot overflow, then
        // rounded by adding 0.5 and truncating.
        const double cy = double(oy) + double(edge - ox) * double(y - oy) / double(x - ox);
        const double rounded = std::trunc(cy + 0.5);
        if (rounded >= c.top && rounded <= c.bottom)
        {
            nx = edge;
            ny = int64_t(rounded);
            found = true;
        }
    }
    if ((code & 12) && y != oy)
    {
        const int64_t edge = (code & 8) ? c.bottom : c.top;
        const double cx = double(ox) + double(edge - oy) * double(x - ox) / double(y - oy);
        const double rounded = std::trunc(cx + 0.5);
        if (rounded >= c.left && rounded <= c.right)
        {
            nx = int64_t(rounded);
            ny = edge;
            found = true;
        }
    }
    if (found)
    {
        x = nx;
        y = ny;
    }
    return found;
}
} // namespace

bool ClipLine(const CScreenRect& clip, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    // 64-bit copies keep the differences between far-apart int32 ends from overflowing; the
    // caller's values are written only after both ends have been placed.
    int64_t ax = x0, ay = y0, bx = x1, by = y1;
    const int c0 = OutCode(clip, ax, ay);
    const int c1 = OutCode(clip, bx, by);
    if ((c0 | c1) == 0)
        return true;
    // Both ends lie beyond the same side, so the segment cannot reach the rectangle.
    if (c0 & c1)
        return false;
    // The second end is moved first, and the first end is then moved along the line towards the
    // already moved second end; if either move fails, the segment misses the rectangle.
    if (c1 && !MoveEndInside(clip, c1, bx, by, ax, ay))
        return false;
    if (c0 && !MoveEndInside(clip, c0, ax, ay, bx, by))
        return false;
    x0 = int32_t(ax);
    y0 = int32_t(ay);
    x1 = int32_t(bx);
    y1 = int32_t(by);
    return true;
}

namespace
{
template <int B>
void StepLine(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip, uint32_t value)
{
    CScreenRect c;
    // After clipping to the surface and the clip rectangle, both ends lie on the surface, and
    // every stepped pixel stays in the box they span, so the stores need no further checks.
    if (!ClipToSurface(s, clip, c) || !ClipLine(c, x0, y0, x1, y1))
        return;
    int32_t dx = x1 - x0, dy = y1 - y0;
    // Steep lines advance one row at a time, others one column at a time; a single point (dx = dy
    // = 0) takes the column branch and draws one pixel.
    if (std::abs(dx) < std::abs(dy))
    {
        // Swapping the ends makes the major coordinate increase, while the minor one moves by
        // step, -1 or +1.
        if (y0 > y1)
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dx = -dx;
            dy = -dy;
        }
        const int32_t minor = std::abs(dx), major = dy, step = dx < 0 ? -1 : 1;
        // Each row adds 2*minor to the error term, and once the term is not negative the column
        // moves and 2*major is taken off. Example: (0,0) to (2,5) starts at e = -1 and draws
        // (0,0), (0,1), (1,2), (1,3), (2,4) and (2,5), both ends included.
        int32_t e = 2 * minor - major;
        for (int32_t x = x0, y = y0; y <= y1; ++y)
        {
            StoreT<B>(s.PixelAddress(x, y), value);
            if (e < 0)
                e += 2 * minor;
            else
            {
                e += 2 * minor - 2 * major;
                x += step;
            }
        }
    }
    else
    {
        if (x0 > x1)
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dx = -dx;
            dy = -dy;
        }
        const int32_t minor = std::abs(dy), major = dx, step = dy < 0 ? -1 : 1;
        int32_t e = 2 * minor - major;
        for (int32_t x = x0, y = y0; x <= x1; ++x)
        {
            StoreT<B>(s.PixelAddress(x, y), value);
            if (e < 0)
                e += 2 * minor;
            else
            {
                e += 2 * minor - 2 * major;
                y += step;
            }
        }
    }
}
} // namespace

void DrawLine8(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip, uint32_t v)
{
    StepLine<1>(s, x0, y0, x1, y1, clip, v);
}

void DrawLine16(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip, uint32_t v)
{
    StepLine<2>(s, x0, y0, x1, y1, clip, v);
}

void DrawLine24(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip, uint32_t v)
{
    StepLine<3>(s, x0, y0, x1, y1, clip, v);
}

void DrawLine32(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip, uint32_t v)
{
    StepLine<4>(s, x0, y0, x1, y1, clip, v);
}

void DrawLineInRect(CSurface& surface, const CIntPoint& from, const CIntPoint& to, const CScreenRect& clip,
                    uint32_t colour)
{
    // The colour is packed once for the whole line; a format without a draw size falls to the
    // default case and draws nothing.
    const uint32_t value = PackColor(surface.format, colour);
    switch (DrawBytes(surface.format))
    {
    case 1: DrawLine8(surface, from.x, from.y, to.x, to.y, clip, value); break;
    case 2: DrawLine16(surface, from.x, from.y, to.x, to.y, clip, value); break;
    case 3: DrawLine24(surface, from.x, from.y, to.x, to.y, clip, value); break;
    case 4: DrawLine32(surface, from.x, from.y, to.x, to.y, clip, value); break;
    default: break;
    }
}

void DrawLine(CSurface& surface, const CIntPoint& from, const CIntPoint& to, uint32_t colour)
{
    DrawLineInRect(surface, from, to, SurfaceRect(surface), colour);
}

void DrawRectFrameInRect(CSurface& surface, const CScreenRect& rect, const CScreenRect& clip, uint32_t colour)
{
    // Each edge includes its ends, so every corner is stored twice with the same value.
    DrawLineInRect(surface, CIntPoint(rect.left, rect.bottom), CIntPoint(rect.right, rect.bottom), clip, colour);
    DrawLineInRect(surface, CIntPoint(rect.right, rect.top), CIntPoint(rect.right, rect.bottom), clip, colour);
    DrawLineInRect(surface, CIntPoint(rect.right, rect.top), CIntPoint(rect.left, rect.top), clip, colour);
    DrawLineInRect(surface, CIntPoint(rect.left, rect.bottom), CIntPoint(rect.left, rect.top), clip, colour);
}

void DrawRectFrame(CSurface& surface, const CScreenRect& rect, uint32_t colour)
{
    DrawRectFrameInRect(surface, rect, SurfaceRect(surface), colour);
}

void DrawCheckerboard(CSurface& surface, int32_t squareSize)
{
    const uint32_t bytes = DrawBytes(surface.format);
    // A square of no size has no checkerboard to draw.
    if (!bytes || !surface.pixels || squareSize <= 0)
        return;
    const uint32_t black = PackColor(surface.format, 0xFF000000);
    const uint32_t white = PackColor(surface.format, 0xFFFFFFFF);
    const uint32_t size = uint32_t(squareSize);
    // Square parity (x/size + y/size) is even for white, so with size 8 the pixel (0, 0) is white
    // and (8, 0) black; every pixel is covered, with no clip rectangle.
    for (uint32_t y = 0; y < surface.height; ++y)
    {
        uint8_t* p = surface.PixelAddress(0, int32_t(y));
        for (uint32_t x = 0; x < surface.width; ++x, p += bytes)
            Store(p, bytes, ((y / size + x / size) & 1) ? black : white);
    }
}
