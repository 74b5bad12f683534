// The 8 x 16 bitmap font of the debug texts (frame rate and the like): 256 glyphs in code page
// 437 order, 16 rows of one byte each, bit 7 the leftmost pixel. The glyph table and the glyph
// size are shared by all callers.
#pragma once
#include <cstdint>

#include "display/ScreenRect.h"
#include "display/Surface.h"

enum : uint32_t
{
    BITMAP_FONT_TABLE_SIZE = 4096, // 256 glyphs x 16 rows
};

// Draws the text (up to its terminating zero) on one line from the origin, in the clip
// rectangle: bit k of a glyph row lands on column x + glyph width - k, so with the default
// width of 10 a glyph covers columns x + 3 to x + 10 of its cell; the pen advances by the
// glyph width. The caller holds the surface lock.
void DrawBitmapTextInRect(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                          uint32_t colour);
void DrawBitmapText(CSurface& surface, const CIntPoint& origin, const char* text, uint32_t colour);

// The per-size glyph routines with an already packed value; bold widens every stroke by one
// pixel to the left.
void DrawGlyphs16(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold);
void DrawGlyphs24(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold);
void DrawGlyphs32(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold);

// Copies a 4096-byte glyph table and sets the glyph size.
void SetBitmapFont(const uint8_t* table, int32_t glyphWidth, int32_t glyphHeight);
// Reads a glyph table from a file into output (4096 bytes); a file that cannot be opened leaves
// the output untouched (false). A shorter file fills only what it holds.
bool LoadBitmapFont(const char* fileName, uint8_t* output);

// The present table and glyph size.
const uint8_t* GetBitmapFont();
int32_t GetBitmapFontWidth();
int32_t GetBitmapFontHeight();
// The built-in table (code page 437 order; 0x00, 0x20 and 0xFF blank).
const uint8_t* GetBuiltInBitmapFont();
