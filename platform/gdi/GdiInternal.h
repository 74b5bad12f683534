// Objects behind the text services' handles (private to platform/gdi).
#pragma once
#include "platform/gdi/Gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi
{
// How the bytes of one code page read as Unicode.
struct CodePageTable
{
    unsigned codePage = 0;
    bool doubleByte = false;
    bool lead[256] = {};
    char32_t single[256] = {};
    std::vector<char32_t> pairs; // lead * 256 + trail, when doubleByte

    // The character at p (remaining > 0 bytes there) and its length in bytes. A lead byte
    // without a following byte reads as a single byte.
    char32_t Decode(const uint8_t* p, size_t remaining, size_t& length) const;
    // The character of a code of GetCharABCWidthsA (single byte, or lead * 256 + trail).
    char32_t DecodeCode(uint32_t code) const;
};
const CodePageTable& GetCodePageTable(unsigned codePage);

struct Glyph
{
    bool valid = false;
    int advance = 0; // whole pixels
    int left = 0;    // ink box: from the pen, x to the right
    int top = 0;     // from the baseline, y upwards
    int width = 0;
    int rows = 0;
    bool rendered = false;
    int bitmapLeft = 0;
    int bitmapTop = 0;
    int bitmapWidth = 0;
    int bitmapRows = 0;
    std::vector<uint8_t> coverage; // bitmapWidth x bitmapRows, 0..255
};

// The whole library is used from one thread at a time; this lock guards the shared state
// (FreeType library, fontconfig, the live-object lists) against misuse from several threads.
std::recursive_mutex& Lock();
FT_Library Library();

constexpr uint32_t kFontMagic = 0x544E4F46;  // "FONT"
constexpr uint32_t kDCMagic = 0x20204344;    // "DC  "
constexpr uint32_t kBitmapMagic = 0x504D5442; // "BTMP"
constexpr uint32_t kBrushMagic = 0x48535242;  // "BRSH"
} // namespace gdi

struct HFONT__
{
    uint32_t magic = gdi::kFontMagic;
    bool stock = false;

    // The request.
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    DWORD charSet = 0;
    DWORD quality = 0;
    DWORD pitchAndFamily = 0;
    std::string faceName;

    // The face found for it.
    std::string file;
    int faceIndex = 0;
    std::string family;
    FT_Face face = nullptr;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    int boldStrength = 0; // pixels added by the synthetic bold
    bool mono = false;
    double emSize = 0;  // pixels per em, vertically
    double emSizeX = 0; // horizontally (a width was asked)
    unsigned codePage = 1252;
    const gdi::CodePageTable* table = nullptr;

    TEXTMETRICA metrics{};
    int underlinePosition = 0;  // pixels below the baseline
    int underlineThickness = 1; // pixels
    int strikeOutPosition = 0;  // pixels above the baseline

    std::unordered_map<uint32_t, gdi::Glyph> glyphs; // by glyph index
    // ABC widths by code (single bytes and double-byte pairs), read once.
    std::vector<ABC> abcWidths;
    std::vector<bool> abcKnown;

    ~HFONT__();
    // The metrics (and with needBitmap the coverage) of a glyph index.
    const gdi::Glyph& GetGlyph(uint32_t index, bool needBitmap);
    uint32_t GlyphOfChar(char32_t c) const;
    ABC AbcOfCode(uint32_t code);
};

namespace gdi
{
struct DCState
{
    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT align = TA_TOP | TA_LEFT;
    int mapMode = MM_TEXT;
    HFONT font = nullptr;
    int justExtra = 0;
    int justCount = 0;
};

struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

inline Channel MakeChannel(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask == 0)
        return c;
    while (((mask >> c.shift) & 1u) == 0)
        ++c.shift;
    uint32_t m = mask >> c.shift;
    while (m & 1u)
    {
        ++c.bits;
        m >>= 1;
    }
    return c;
}

inline unsigned To8(const Channel& c, uint32_t pixel)
{
    uint32_t v = (pixel & c.mask) >> c.shift;
    return c.bits >= 8 ? v >> (c.bits - 8) : v << (8 - c.bits);
}

inline uint32_t From8(const Channel& c, unsigned v8)
{
    uint32_t v = c.bits >= 8 ? static_cast<uint32_t>(v8) << (c.bits - 8) : v8 >> (8 - c.bits);
    return (v << c.shift) & c.mask;
}

inline uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

inline void WritePixel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace gdi

namespace gdi
{
class Device;
}

// A bitmap: a DIB section (its bits may be bottom-up) or a compatible bitmap (top-down).
struct HBITMAP__
{
    uint32_t magic = gdi::kBitmapMagic;
    bool stock = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t masks[3] = {}; // red, green, blue
    bool topDown = false;
    long stride = 0;               // bytes from one row of the memory to the next
    std::vector<uint8_t> memory;   // rows as laid out in memory (the bottom row first when !topDown)
    HDC selectedInto = nullptr;

    // The first byte of the picture's top row and the signed distance to the next row down.
    uint8_t* TopRow() { return topDown ? memory.data() : memory.data() + stride * (height - 1); }
    long DownPitch() const { return topDown ? stride : -stride; }
};

struct HBRUSH__
{
    uint32_t magic = gdi::kBrushMagic;
    bool stock = false;
    COLORREF colour = 0;
};

struct HDC__
{
    uint32_t magic = gdi::kDCMagic;
    bool memory = false;            // made by CreateCompatibleDC: takes a bitmap
    HBITMAP bitmap = nullptr;       // the bitmap selected into a memory device context
    gdi::Device* device = nullptr;  // a device that records the drawing (a printer); owned
    int stretchMode = 1;
    uint8_t* pixels = nullptr;
    int pitch = 0; // bytes
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    gdi::Channel channels[3]; // red, green, blue
    gdi::DCState state;
    std::vector<gdi::DCState> saved;
};

namespace gdi
{
bool IsLiveFont(HFONT font);
bool IsLiveDC(HDC dc);
void RegisterDC(HDC dc);
void UnregisterDC(HDC dc);
HFONT StockFont();
// The font of a device context, the stock font when the selected one is gone.
HFONT FontOf(HDC dc);
// Forgets the cached face lookups (installed fonts changed).
void FlushFaceCache();

// Bitmaps and brushes (Bitmaps.cpp): the object kinds that SelectObject and DeleteObject
// dispatch to by the magic number at the start of each object.
bool IsLiveBitmap(HBITMAP bitmap);
bool IsLiveBrush(const void* brush);
HGDIOBJ SelectBitmap(HDC dc, HBITMAP bitmap);
BOOL DeleteBitmapOrBrush(HGDIOBJ object, bool& handled);
HBITMAP StockBitmap();
HBRUSH StockBrush(int index);
// Forgets the bitmap of a device context that is being deleted.
void ReleaseDCBitmap(HDC dc);
// Points a device context at its bitmap's pixels (none: no pixels).
void AttachPixels(HDC dc, HBITMAP bitmap);
// Fills left..right-1 x top..bottom-1 of the device context's pixels or device.
void FillPixels(HDC dc, const RECT& rect, COLORREF colour);
} // namespace gdi
