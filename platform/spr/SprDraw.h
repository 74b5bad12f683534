// The drawing routines of the sprite library: one walk over an image's rows and spans, made for
// each kind of target pixel from one template.
#pragma once
#include "platform/spr/SprFormat.h"

#include <cstdint>

namespace spr
{
// The pixel layout of a target.
enum class PixelKind
{
    R5G6B5,
    X1R5G5B5,
    X8R8G8B8,
    Other16,   // 16 bits, channels as the screen descriptor says
    Other32,   // 32 bits, channels as the screen descriptor says
    Texture16, // a4r4g4b4, premultiplied
    Texture32, // a8r8g8b8, premultiplied
};

// The screen's pixel layout given to Spr_Init.
struct ScreenLayout
{
    uint8_t layout = 0; // 0: 16 bits 5-6-5, 1: 16 bits other, 2: 32 bits
    uint8_t shift[3] = {11, 5, 0}; // red, green, blue
    uint8_t loss[3] = {3, 2, 3};
};

// The kind of screen pixel a layout describes (the standard layouts have routines of their own).
PixelKind ScreenPixelKind(const ScreenLayout& layout);

// A rectangle: top and left inclusive, bottom and right exclusive.
struct ClipRect
{
    int64_t top, bottom, left, right;
};

// Draws the image with its top-left pixel at (left, top), inside clip. Pixel (x, y) of that
// space is written at pixels + ((y - originY) * pitch + (x - originX)) pixels. scale is the
// opacity in 32nds (32 = as the pixels are, 1 = faintest). A texture kind writes premultiplied
// texels and ignores what the target held.
void DrawImage(const Image& image, PixelKind kind, const ScreenLayout& screen, void* pixels, int32_t pitch,
               const ClipRect& clip, int64_t left, int64_t top, int64_t originX, int64_t originY, uint32_t scale);

// Sets every pixel of the clip rectangle to 0, pixel (clip.left, clip.top) being the first.
void ClearRect(PixelKind kind, void* pixels, int32_t pitch, const ClipRect& clip);

// The alpha of the image's pixel (x, y) of its own space; 0 outside or on a transparent pixel.
uint32_t PixelAlpha(const Image& image, int64_t x, int64_t y);
} // namespace spr
