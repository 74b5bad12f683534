// Software drawing straight into a surface's pixels, in any format of 8, 16, 24 or 32 bits:
// fills, pixels, clipped lines, rectangle outlines and a checkerboard. Colours are 0xAARRGGBB
// (for a palette format, the palette index) and are packed with PackColor. Rectangles are
// inclusive. Only FillRect and FillSurface lock; everything else expects the caller to hold the
// surface lock. Nothing is ever written outside the surface, whatever the rectangles say.
#pragma once
#include <cstdint>

#include "display/ScreenRect.h"
#include "display/Surface.h"

// Fills the rectangle (bounds inclusive). Palette formats: only 8 and 16 bits are filled.
void FillRect(CSurface& surface, const CScreenRect& rect, uint32_t colour);
// Fills the whole surface; a zero colour on a surface whose pitch is its width is one clear.
void FillSurface(CSurface& surface, uint32_t colour);

// Sets one pixel when it lies inside the clip rectangle.
void PutPixelInRect(CSurface& surface, const CIntPoint& point, const CScreenRect& clip, uint32_t colour);
void PutPixel(CSurface& surface, const CIntPoint& point, uint32_t colour);

// Clips the segment to the rectangle (outcodes: 2 left, 1 right, 4 above, 8 below); true when
// something is left, the ends moved onto the rectangle's edges.
bool ClipLine(const CScreenRect& clip, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// Lines with both ends drawn, clipped to the clip rectangle (and the surface).
void DrawLineInRect(CSurface& surface, const CIntPoint& from, const CIntPoint& to, const CScreenRect& clip,
                    uint32_t colour);
void DrawLine(CSurface& surface, const CIntPoint& from, const CIntPoint& to, uint32_t colour);
// The per-size line routines, with an already packed pixel value.
void DrawLine8(CSurface& surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip,
               uint32_t value);
void DrawLine16(CSurface& surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip,
                uint32_t value);
void DrawLine24(CSurface& surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip,
                uint32_t value);
void DrawLine32(CSurface& surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CScreenRect& clip,
                uint32_t value);

// Outline of the rectangle: bottom, right, top and left edges in that order.
void DrawRectFrameInRect(CSurface& surface, const CScreenRect& rect, const CScreenRect& clip, uint32_t colour);
void DrawRectFrame(CSurface& surface, const CScreenRect& rect, uint32_t colour);

// Black and white squares of the given size over the whole surface, white at the top left.
void DrawCheckerboard(CSurface& surface, int32_t squareSize);

// The whole surface as a clip rectangle.
CScreenRect SurfaceRect(const CSurface& surface);
