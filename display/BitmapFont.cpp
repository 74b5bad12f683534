/*
 * Draws single-line texts in a fixed bitmap font straight into the pixels of a locked surface, and
 * holds the font's shared glyph table and cell size. The table starts as a copy of the built-in
 * font on first use. SetBitmapFont replaces that table, and LoadBitmapFont reads a table from a
 * file into a caller's buffer, which can then be passed to SetBitmapFont. The draw entry points
 * pack the colour for the surface and pick a per-pixel-size instantiation of one glyph routine.
 */
#include "display/BitmapFont.h"

#include <cstdio>
#include <cstring>

#include "display/DrawPixels.h"
#include "platform/files/Files.h"

using namespace drawpixels;

// Generated at build time from a console font (code page 437 order).
extern const uint8_t kBuiltInBitmapFont[BITMAP_FONT_TABLE_SIZE];

namespace
{
struct FontState
{
    uint8_t table[BITMAP_FONT_TABLE_SIZE];
    int32_t width = 10;
    int32_t height = 16;
    FontState() { std::memcpy(table, kBuiltInBitmapFont, sizeof table); }
};

// Created on the first call, so the built-in table is copied before any draw or query reads it.
FontState& Font()
{
    static FontState state;
    return state;
}

template <int B>
void DrawGlyphsT(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                 uint32_t value, bool bold)
{
    CScreenRect c;
    // Nothing is drawn for a null text or when ClipToSurface reports no area; c then bounds every
    // pixel written, inclusive on all sides.
    if (!text || !ClipToSurface(surface, clip, c))
        return;
    const FontState& font = Font();
    const int64_t w = font.width, h = font.height;
    int64_t penX = origin.x;
    const int64_t y0 = origin.y;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t, penX += w)
    {
        const uint32_t code = *t;
        for (int64_t r = 0; r < h; ++r)
        {
            const int64_t y = y0 + r;
            if (y < c.top || y > c.bottom)
                continue;
            // Rows are 16 bytes apart whatever the glyph height, and an index past the table reads
            // as 0. Example: 'A' (65) at row 3 gives index 1043.
            const uint64_t index = uint64_t(code) * 16 + uint64_t(r);
            uint32_t bits = index < BITMAP_FONT_TABLE_SIZE ? font.table[index] : 0;
            // Each set bit also sets the next higher bit, which lands one column further left. Bit
            // 7 at penX + 3 gains a pixel at penX + 2 when the width is 10.
            if (bold)
                bits |= bits << 1;
            // k stays under 32 because the row bits are a 32-bit value. With width 10, bit 0 lands
            // at penX + 10 and bit 7 at penX + 3.
            for (int64_t k = 0; k < w && k < 32; ++k)
            {
                if (!((bits >> k) & 1))
                    continue;
                const int64_t x = penX + w - k;
                if (x < c.left || x > c.right)
                    continue;
                StoreT<B>(surface.PixelAddress(int32_t(x), int32_t(y)), value);
            }
        }
    }
}
} // namespace

void DrawGlyphs16(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold)
{
    DrawGlyphsT<2>(surface, origin, text, clip, value, bold);
}

void DrawGlyphs24(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold)
{
    DrawGlyphsT<3>(surface, origin, text, clip, value, bold);
}

void DrawGlyphs32(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                  uint32_t value, bool bold)
{
    DrawGlyphsT<4>(surface, origin, text, clip, value, bold);
}

void DrawBitmapTextInRect(CSurface& surface, const CIntPoint& origin, const char* text, const CScreenRect& clip,
                          uint32_t colour)
{
    // The colour is packed into the surface's pixel value once. Formats of 1 to 4 bytes per pixel
    // are drawn, and any other size draws nothing.
    const uint32_t value = PackColor(surface.format, colour);
    switch (DrawBytes(surface.format))
    {
    case 1: DrawGlyphsT<1>(surface, origin, text, clip, value, false); break;
    case 2: DrawGlyphs16(surface, origin, text, clip, value, false); break;
    case 3: DrawGlyphs24(surface, origin, text, clip, value, false); break;
    case 4: DrawGlyphs32(surface, origin, text, clip, value, false); break;
    default: break;
    }
}

void DrawBitmapText(CSurface& surface, const CIntPoint& origin, const char* text, uint32_t colour)
{
    // The clip is the whole surface, with right and bottom inclusive.
    DrawBitmapTextInRect(surface, origin, text,
                         CScreenRect(0, 0, int32_t(surface.width) - 1, int32_t(surface.height) - 1), colour);
}

void SetBitmapFont(const uint8_t* table, int32_t glyphWidth, int32_t glyphHeight)
{
    FontState& font = Font();
    // A null table keeps the present glyphs and changes only the size.
    if (table)
        std::memcpy(font.table, table, BITMAP_FONT_TABLE_SIZE);
    font.width = glyphWidth;
    font.height = glyphHeight;
}

bool LoadBitmapFont(const char* fileName, uint8_t* output)
{
    if (!fileName || !output)
        return false;
    FILE* file = OpenFile(fileName, "rb");
    if (!file)
        return false;
    // Reads at most 4096 bytes and stops at end of file. The result is true for any file that
    // opened.
    for (uint32_t i = 0; i < BITMAP_FONT_TABLE_SIZE; ++i)
    {
        const int c = std::fgetc(file);
        if (c == EOF)
            break;
        output[i] = uint8_t(c);
    }
    std::fclose(file);
    return true;
}

const uint8_t* GetBitmapFont()
{
    return Font().table;
}

int32_t GetBitmapFontWidth()
{
    return Font().width;
}

int32_t GetBitmapFontHeight()
{
    return Font().height;
}

const uint8_t* GetBuiltInBitmapFont()
{
    // Unaffected by SetBitmapFont, which writes only the shared copy.
    return kBuiltInBitmapFont;
}
