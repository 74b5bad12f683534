// Software copies between surfaces: the one pixel converter behind every software copy, its
// locking entry points, the colour-keyed rectangle copy, the display of a surface in a window
// and the darkening of masked cells.
//
// Copies work on the top-left area common to both surfaces (no stretching). Channels are
// aligned by their masks: a narrower destination keeps the top bits of the source channel, a
// wider one gets zero low bits.
#pragma once
#include <cstdint>

#include "display/ScreenRect.h"
#include "display/Surface.h"
#include "platform/system/Types.h"

// Converts the copy area of source into destination; locks nothing (callers lock).
//  - same format and not keyed: rows are copied;
//  - both RGB (8, 16, 24 or 32 bits each): channel conversion; with a source without alpha
//    and keyed, pixels equal to key become 0; a destination with alpha gets it opaque;
//  - palette given, 8-bit indexed source, RGB palette of 16, 24 or 32 bits, RGB destination:
//    palette expansion (an index equal to key gives 0, keyed or not; an index past the
//    palette's width x height entries reads as a zero entry);
//  - both depth formats: CopyDepth;
//  - anything else copies nothing.
void ConvertPixels(CSurface& destination, CSurface& source, CSurface* palette, bool keyed, uint32_t key);

// ConvertPixels between surfaces locked by the protocol (destination for writing, source and
// palette for reading; unlocked in the order destination, source, palette).
void BlitSurface(CSurface& destination, CSurface& source);
void BlitSurfaceKeyed(CSurface& destination, CSurface& source, uint32_t key);
void BlitSurfaceWithPalette(CSurface& destination, CSurface& source, CSurface& palette);
void BlitSurfaceWithPaletteKeyed(CSurface& destination, CSurface& source, CSurface& palette, uint32_t key);

// Copies a rectangle of source into a rectangle of destination (bounds inclusive), skipping
// source pixels equal to the packed key colour (0xAARRGGBB). Only between RGB surfaces of one
// format of 16 or 32 bits; anything else copies nothing. Rectangles are clipped to their
// surfaces; a rectangle that begins above or left of its surface moves the other one's start
// by the same amount, so the pixels that stay keep their places.
void BlitColorKeyed(CSurface& destination, const CScreenRect& destinationRect, CSurface& source,
                    const CScreenRect& sourceRect, uint32_t keyColour);

// The depth path of ConvertPixels: a 32-bit float source (0 to 1) into an integer depth of 16
// or 32 bits, or into a 16-bit floating depth (5-bit exponent, 11-bit mantissa).
void CopyDepth(CSurface& destination, CSurface& source);

// The bitmap header that shows a surface in a window (the layout of a device-independent
// bitmap's information header).
struct BitmapInfoHeader
{
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // negative: rows top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0; // uncompressed RGB
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 1;
    int32_t yPelsPerMeter = 1;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// A surface with a header prepared by its owner.
struct CSurfaceWithHeader
{
    CSurface* surface = nullptr;
    BitmapInfoHeader header;
};

// The header DrawSurfaceToWindow builds for a surface.
BitmapInfoHeader MakeBitmapHeader(const CSurface& surface);

// What shows a locked surface's pixels in a window's client area (at 0, 0, width x height of
// the header). By default the window layer presents them; SetSurfaceToWindowProc replaces it
// (null: the window blits show nothing) and answers the one it replaced.
using SurfaceToWindowProc = void (*)(HWND window, const BitmapInfoHeader& header, const void* pixels,
                                     int32_t pitchInBytes);
SurfaceToWindowProc SetSurfaceToWindowProc(SurfaceToWindowProc proc);

// Shows the surface in the window's client area (a debug view); locks it for reading.
void DrawSurfaceToWindow(HWND window, CSurface& surface);
void DrawSurfaceToWindowWithHeader(HWND window, CSurfaceWithHeader& record);

// Which cells of a picture to darken: one 64-bit mask per row, bit 0 the rightmost cell.
struct CCellMask
{
    const uint64_t* rows = nullptr; // rows[r] for r from firstRow to lastRow
    int32_t firstRow = 0;           // inclusive
    int32_t lastRow = -1;           // inclusive
    int32_t cellSize = 1;           // source pixels per mask bit
    int32_t columns = 0;            // mask columns in use (at most 64)
};

// Halves every channel of the blocks of a 16-bit destination lying under the masked cells of
// a 16-bit source scaled onto it (the source picture decides, by its 0x0FFF pixels, which
// cells stay light). The second argument is not read.
void DarkenMaskedCells(CSurface& destination, CSurface* unused, CSurface& source, const CCellMask& mask);
