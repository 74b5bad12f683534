// Device contexts: state, measuring and text output blended into the pixels.
#include "platform/gdi/GdiDevice.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/SurfaceDC.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

using namespace gdi;

namespace
{
// A half-open rectangle in pixels. Intersect can produce an inverted box, which Empty reports and
// which makes the loops over it run zero times.
struct Box
{
    long left, top, right, bottom; // right and bottom exclusive
    bool Empty() const { return left >= right || top >= bottom; }
};

// Disjoint boxes give left >= right or top >= bottom, so nothing is painted.
Box Intersect(const Box& a, const Box& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Writes one COLORREF into the DC's pixels in the DC's own channel layout. The constructor packs
// the colour once, so each pixel only needs masking, or blending per channel.
class Painter
{
public:
    Painter(HDC dc, COLORREF colour) : m_dc(dc)
    {
        m_rgb[0] = GetRValue(colour);
        m_rgb[1] = GetGValue(colour);
        m_rgb[2] = GetBValue(colour);
        // Bits outside the three channel masks, such as the fourth byte of a 32-bit pixel, survive
        // every write.
        m_keep = ~(dc->channels[0].mask | dc->channels[1].mask | dc->channels[2].mask);
        m_solid = From8(dc->channels[0], m_rgb[0]) | From8(dc->channels[1], m_rgb[1]) | From8(dc->channels[2], m_rgb[2]);
    }

    // Expects a box already intersected with the surface. Every caller intersects with 0..width by
    // 0..height first.
    void Fill(const Box& box)
    {
        for (long y = box.top; y < box.bottom; ++y)
            for (long x = box.left; x < box.right; ++x)
                Blend(x, y, 255);
    }

    // Coverage 0..255 of the colour over the pixel at (x, y), which lies inside the pixels.
    void Blend(long x, long y, unsigned alpha)
    {
        if (alpha == 0)
            return;
        const int bytes = m_dc->bytesPerPixel;
        // The pitch may be negative for rows that run upward in memory, so each row's address
        // comes from y * pitch.
        uint8_t* p = m_dc->pixels + static_cast<long>(y) * m_dc->pitch + x * bytes;
        uint32_t pixel = ReadPixel(p, bytes);
        uint32_t out;
        if (alpha >= 255)
        {
            out = (pixel & m_keep) | m_solid;
        }
        else
        {
            out = pixel & m_keep;
            for (int i = 0; i < 3; ++i)
            {
                const Channel& c = m_dc->channels[i];
                int d = static_cast<int>(To8(c, pixel));
                // Rounds to nearest in both directions. With d = 0, colour 255 and alpha 128,
                // (32640 + 127) / 255 = 128. With d = 255, colour 0 and alpha 128, d + (-32767 /
                // 255) = 255 - 128 = 127.
                int v = d + ((static_cast<int>(m_rgb[i]) - d) * static_cast<int>(alpha) + (static_cast<int>(m_rgb[i]) >= d ? 127 : -127)) / 255;
                // The clamp keeps the value in the 0..255 range that From8 expects.
                out |= From8(c, static_cast<unsigned>(std::clamp(v, 0, 255)));
            }
        }
        WritePixel(p, bytes, out);
    }

private:
    HDC m_dc;
    unsigned m_rgb[3];
    uint32_t m_keep;
    uint32_t m_solid;
};

// One drawn glyph and its advance. LayOut makes items, and the measuring and drawing code share
// them.
struct Item
{
    uint32_t glyph;
    int advance;
    char32_t ch; // the character (0 for a glyph index)
};

// The glyphs of a text with their advances; false on a bad argument.
bool LayOut(HDC dc, HFONT f, const char* text, UINT count, const int* dx, bool glyphIndices, bool justify,
            std::vector<Item>& items)
{
    items.clear();
    // An empty text succeeds even when text is null.
    if (count == 0)
        return true;
    if (!text)
        return false;
    if (glyphIndices)
    {
        // Glyph indices are 16-bit little-endian words, so the text must hold 2 * count bytes.
        const uint8_t* words = reinterpret_cast<const uint8_t*>(text);
        items.reserve(count);
        for (UINT i = 0; i < count; ++i)
        {
            uint32_t g = static_cast<uint32_t>(words[2 * i] | (words[2 * i + 1] << 8));
            // Caller widths replace the font's advances one to one.
            int advance = dx ? dx[i] : f->GetGlyph(g, false).advance;
            items.push_back({g, advance, 0});
        }
        return true;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    int justExtra = justify ? dc->state.justExtra : 0;
    int justCount = justify ? dc->state.justCount : 0;
    // Spreads the extra space over the breaks. For example, 10 pixels over 3 breaks gives 3 to
    // each break plus 1 to the first: 4 + 3 + 3 = 10. For -10, the first break gets -4 and the
    // others -3.
    int base = justCount > 0 ? justExtra / justCount : 0;
    int rest = justCount > 0 ? justExtra % justCount : 0;
    int breaks = 0;
    for (size_t i = 0; i < count;)
    {
        size_t length = 1;
        // Decode reports 1 or 2 bytes, so a double-byte character becomes one item.
        char32_t c = f->table->Decode(bytes + i, count - i, length);
        uint32_t g = f->GlyphOfChar(c);
        int advance;
        if (dx)
        {
            advance = 0;
            for (size_t k = 0; k < length; ++k)
                advance += dx[i + k];
        }
        else
        {
            advance = f->GetGlyph(g, false).advance;
            // Only a single-byte character equal to the font's break character takes justification
            // space, and never when dx is given.
            if (justCount > 0 && length == 1 && bytes[i] == f->metrics.tmBreakChar)
            {
                advance += base;
                if (breaks < (rest < 0 ? -rest : rest))
                    advance += rest < 0 ? -1 : 1;
                ++breaks;
            }
        }
        items.push_back({g, advance, c});
        i += length;
    }
    return true;
}

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A device's text: the glyphs of the items placed from the pen at originX on the baseline.
void DeviceText(HDC dc, HFONT f, const std::vector<Item>& items, long originX, long baseline, const RECT* clip)
{
    // Hands the device the glyphs at their pen positions, which start at originX and move on by
    // each item's advance.
    GlyphRun run;
    run.fontFile = f->file;
    run.faceIndex = f->faceIndex;
    run.emSize = f->emSize;
    run.emSizeX = f->emSizeX;
    run.syntheticBold = f->boldStrength > 0;
    run.syntheticItalic = f->syntheticItalic;
    run.colour = dc->state.textColour;
    run.baseline = static_cast<double>(baseline);
    // Text is attached only when every item has a character. Any item whose ch is 0 (glyph
    // indices, or a byte that didn't decode) leaves utf8 and clusterBytes empty.
    bool characters = true;
    long pen = originX;
    for (const Item& item : items)
    {
        run.glyphs.push_back(item.glyph);
        run.x.push_back(static_cast<double>(pen));
        pen += item.advance;
        if (item.ch == 0)
            characters = false;
    }
    if (characters)
        for (const Item& item : items)
        {
            const size_t before = run.utf8.size();
            AppendUtf8(run.utf8, item.ch);
            // clusterBytes holds the UTF-8 byte count of each glyph, in glyph order.
            run.clusterBytes.push_back(static_cast<int>(run.utf8.size() - before));
        }
    dc->device->Text(run, clip);
}

// Negative advances from dx or from negative justification reduce the total.
long TotalAdvance(const std::vector<Item>& items)
{
    long total = 0;
    for (const Item& item : items)
        total += item.advance;
    return total;
}
} // namespace

// When all three masks are 0, 15, 16, 24 and 32 bits take the usual 5-5-5, 5-6-5 and 8-8-8 masks.
// Other depths leave bytes at 0, so the DC gets no pixels but is still registered and gets the
// stock font.
HDC CreateSurfaceDC(void* pixels, int pitchBytes, int width, int height, int bitsPerPixel, uint32_t rMask,
                    uint32_t gMask, uint32_t bMask)
{
    auto dc = std::make_unique<HDC__>();
    int bytes = 0;
    switch (bitsPerPixel)
    {
    case 15:
        bytes = 2;
        if (!rMask && !gMask && !bMask)
            rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
        break;
    case 16:
        bytes = 2;
        if (!rMask && !gMask && !bMask)
            rMask = 0xF800, gMask = 0x07E0, bMask = 0x001F;
        break;
    case 24:
    case 32:
        bytes = bitsPerPixel / 8;
        if (!rMask && !gMask && !bMask)
            rMask = 0xFF0000, gMask = 0x00FF00, bMask = 0x0000FF;
        break;
    default:
        break;
    }
    // CreateCompatibleDC and CreateDeviceDC pass null pixels and take this path without setting
    // the pixel fields.
    if (pixels && bytes && width > 0 && height > 0 && pitchBytes != 0)
    {
        long rowBytes = pitchBytes < 0 ? -static_cast<long>(pitchBytes) : pitchBytes;
        dc->pixels = static_cast<uint8_t*>(pixels);
        dc->pitch = pitchBytes;
        dc->bytesPerPixel = bytes;
        // Width is limited to the pixels that fit in one row. For example, a pitch of 100 bytes at
        // 4 bytes per pixel allows at most 25.
        dc->width = static_cast<int>(std::min<long>(width, rowBytes / bytes));
        dc->height = height;
        dc->channels[0] = MakeChannel(rMask);
        dc->channels[1] = MakeChannel(gMask);
        dc->channels[2] = MakeChannel(bMask);
    }
    dc->state.font = StockFont();
    // Once registered, the DC belongs to the registry. DeleteDC is what frees it.
    HDC result = dc.release();
    RegisterDC(result);
    return result;
}

void ReleaseSurfaceDC(HDC dc) { DeleteDC(dc); }

HDC CreateCompatibleDC(HDC)
{
    HDC dc = CreateSurfaceDC(nullptr, 0, 0, 0, 0, 0, 0, 0);
    dc->memory = true;
    return dc;
}

// The DC takes ownership of the device, and DeleteDC deletes it.
HDC gdi::CreateDeviceDC(std::unique_ptr<Device> device)
{
    if (!device)
        return nullptr;
    HDC dc = CreateSurfaceDC(nullptr, 0, 0, 0, 0, 0, 0, 0);
    dc->device = device.release();
    return dc;
}

Device* gdi::DeviceOf(HDC dc) { return IsLiveDC(dc) ? dc->device : nullptr; }

BOOL DeleteDC(HDC dc)
{
    if (!IsLiveDC(dc))
        return FALSE;
    // Unregistering first makes IsLiveDC refuse the handle before its parts are freed.
    UnregisterDC(dc);
    ReleaseDCBitmap(dc);
    delete dc->device;
    delete dc;
    return TRUE;
}

// Does not check that the DC is live, so callers must. A device gets the rectangle unclipped,
// while pixels are clipped to the surface.
void gdi::FillPixels(HDC dc, const RECT& rect, COLORREF colour)
{
    if (dc->device)
    {
        dc->device->Fill(rect, colour);
        return;
    }
    if (!dc->pixels)
        return;
    Box box = Intersect(Box{0, 0, dc->width, dc->height}, Box{rect.left, rect.top, rect.right, rect.bottom});
    if (!box.Empty())
        Painter(dc, colour).Fill(box);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    if (!IsLiveDC(dc))
        return CLR_INVALID;
    COLORREF old = dc->state.textColour;
    // Only the low 24 bits, the colour itself, are kept.
    dc->state.textColour = colour & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc) { return IsLiveDC(dc) ? dc->state.textColour : CLR_INVALID; }

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (!IsLiveDC(dc))
        return CLR_INVALID;
    COLORREF old = dc->state.bkColour;
    dc->state.bkColour = colour & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC dc) { return IsLiveDC(dc) ? dc->state.bkColour : CLR_INVALID; }

int SetBkMode(HDC dc, int mode)
{
    // Modes other than TRANSPARENT and OPAQUE are refused with 0, and the state is left unchanged.
    if (!IsLiveDC(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->state.bkMode;
    dc->state.bkMode = mode;
    return old;
}

int GetBkMode(HDC dc) { return IsLiveDC(dc) ? dc->state.bkMode : 0; }

UINT SetTextAlign(HDC dc, UINT align)
{
    if (!IsLiveDC(dc))
        return GDI_ERROR;
    UINT old = dc->state.align;
    dc->state.align = align;
    return old;
}

UINT GetTextAlign(HDC dc) { return IsLiveDC(dc) ? dc->state.align : GDI_ERROR; }

int SetMapMode(HDC dc, int mode)
{
    // Only modes 1 through 8 are accepted.
    if (!IsLiveDC(dc) || mode < 1 || mode > 8)
        return 0;
    int old = dc->state.mapMode;
    dc->state.mapMode = mode;
    return old;
}

int GetMapMode(HDC dc) { return IsLiveDC(dc) ? dc->state.mapMode : 0; }

int SaveDC(HDC dc)
{
    if (!IsLiveDC(dc))
        return 0;
    dc->saved.push_back(dc->state);
    // Returns the new depth, starting at 1, which RestoreDC takes as a level.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC)
{
    if (!IsLiveDC(dc) || savedDC == 0)
        return FALSE;
    long size = static_cast<long>(dc->saved.size());
    // A negative value counts back from the newest save. With 3 saves, -1 restores level 3 and -3
    // restores level 1. Restoring level L keeps L - 1 entries, so the restored entry is removed
    // too.
    long level = savedDC < 0 ? size + savedDC + 1 : savedDC;
    if (level < 1 || level > size)
        return FALSE;
    dc->state = dc->saved[static_cast<size_t>(level - 1)];
    dc->saved.resize(static_cast<size_t>(level - 1));
    // The saved font may have been deleted since SaveDC.
    if (!IsLiveFont(dc->state.font))
        dc->state.font = StockFont();
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size)
{
    if (!IsLiveDC(dc) || !size || count < 0)
        return FALSE;
    HFONT f = FontOf(dc);
    if (!f)
        return FALSE;
    std::vector<Item> items;
    // Measures with justification applied, so the width matches what ExtTextOutA draws without dx.
    if (!LayOut(dc, f, text, static_cast<UINT>(count), nullptr, false, true, items))
        return FALSE;
    long total = TotalAdvance(items);
    size->cx = static_cast<LONG>(std::clamp<long>(total, INT_MIN, INT_MAX));
    size->cy = f->metrics.tmHeight;
    return TRUE;
}

BOOL SetTextJustification(HDC dc, int extra, int breakCount)
{
    if (!IsLiveDC(dc))
        return FALSE;
    // Zero extra space or no positive break count turns justification off.
    if (extra == 0 || breakCount <= 0)
    {
        dc->state.justExtra = 0;
        dc->state.justCount = 0;
    }
    else
    {
        dc->state.justExtra = extra;
        dc->state.justCount = breakCount;
    }
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx)
{
    if (!IsLiveDC(dc))
        return FALSE;
    HFONT f = FontOf(dc);
    if (!f)
        return FALSE;
    std::vector<Item> items;
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    // Justification applies only when the caller gives no widths.
    if (!LayOut(dc, f, text, count, dx, glyphIndices, !dx, items))
        return FALSE;
    // Reversing also reverses the advances, so the pen walks the items in their new order.
    if (options & ETO_RTLREADING)
        std::reverse(items.begin(), items.end());

    const long total = TotalAdvance(items);
    const TEXTMETRICA& m = f->metrics;
    const UINT align = dc->state.align;
    long originX = x;
    // TA_CENTER includes TA_RIGHT's bit, so it is tested whole and first. In the same way,
    // TA_BASELINE includes TA_BOTTOM's bit.
    if ((align & TA_CENTER) == TA_CENTER)
        originX = x - total / 2;
    else if (align & TA_RIGHT)
        originX = x - total;
    // By default y is the top of the cell. For example, y = 10 with an ascent of 12 puts the
    // baseline at 22.
    long baseline = static_cast<long>(y) + m.tmAscent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = static_cast<long>(y) - m.tmDescent;

    if (dc->device)
    {
        // Text is clipped to rect only when ETO_CLIPPED is set and a rectangle is given.
        const RECT* clipRect = (options & ETO_CLIPPED) && rect ? rect : nullptr;
        if ((options & ETO_OPAQUE) && rect)
            dc->device->Fill(*rect, dc->state.bkColour);
        if (dc->state.bkMode == OPAQUE)
            FillPixels(dc,
                       RECT{static_cast<LONG>(originX), static_cast<LONG>(baseline - m.tmAscent),
                            static_cast<LONG>(originX + total), static_cast<LONG>(baseline + m.tmDescent)},
                       dc->state.bkColour);
        DeviceText(dc, f, items, originX, baseline, clipRect);
        if (m.tmUnderlined)
        {
            long top = baseline + f->underlinePosition - f->underlineThickness / 2;
            FillPixels(dc, RECT{static_cast<LONG>(originX), static_cast<LONG>(top), static_cast<LONG>(originX + total),
                                static_cast<LONG>(top + f->underlineThickness)},
                       dc->state.textColour);
        }
        return TRUE;
    }
    // A DC with neither a device nor pixels draws nothing but still succeeds.
    if (!dc->pixels)
        return TRUE;
    Box clip{0, 0, dc->width, dc->height};
    Box box{0, 0, 0, 0};
    if (rect)
        box = {rect->left, rect->top, rect->right, rect->bottom};
    if ((options & ETO_CLIPPED) && rect)
        clip = Intersect(clip, box);
    // The opaque rectangle is limited only to the surface, not to clip.
    if ((options & ETO_OPAQUE) && rect)
        Painter(dc, dc->state.bkColour).Fill(Intersect(Box{0, 0, dc->width, dc->height}, box));
    if (dc->state.bkMode == OPAQUE)
        Painter(dc, dc->state.bkColour)
            .Fill(Intersect(clip, Box{originX, baseline - m.tmAscent, originX + total, baseline + m.tmDescent}));

    Painter paint(dc, dc->state.textColour);
    long pen = originX;
    for (const Item& item : items)
    {
        const Glyph& g = f->GetGlyph(item.glyph, true);
        if (g.bitmapWidth > 0 && g.bitmapRows > 0)
        {
            const long left = pen + g.bitmapLeft;
            // bitmapTop is measured upward from the baseline, and the coverage rows run downward,
            // bitmapWidth bytes each.
            const long top = baseline - g.bitmapTop;
            Box area = Intersect(clip, Box{left, top, left + g.bitmapWidth, top + g.bitmapRows});
            for (long py = area.top; py < area.bottom; ++py)
            {
                const uint8_t* row = &g.coverage[static_cast<size_t>(py - top) * g.bitmapWidth];
                for (long px = area.left; px < area.right; ++px)
                    paint.Blend(px, py, row[px - left]);
            }
        }
        pen += item.advance;
    }
    if (m.tmUnderlined)
    {
        long top = baseline + f->underlinePosition - f->underlineThickness / 2;
        paint.Fill(Intersect(clip, Box{originX, top, originX + total, top + f->underlineThickness}));
    }
    if (m.tmStruckOut)
    {
        // Strike-out is placed above the baseline, while the underline is below it, and both use
        // the underline thickness.
        long top = baseline - f->strikeOutPosition - f->underlineThickness / 2;
        paint.Fill(Intersect(clip, Box{originX, top, originX + total, top + f->underlineThickness}));
    }
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count)
{
    // A negative count is refused before it could become a huge unsigned count.
    if (count < 0)
        return FALSE;
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results, DWORD flags)
{
    if (!IsLiveDC(dc) || count < 0 || (count > 0 && !text))
        return 0;
    HFONT f = FontOf(dc);
    if (!f)
        return 0;
    std::vector<Item> items;
    LayOut(dc, f, text, static_cast<UINT>(count), nullptr, false, false, items);
    const long total = TotalAdvance(items);
    // Packs the width, clamped to 0..0xFFFF, in the low word and the height in the high word. For
    // example, width 300 and height 16 give 0x0010012C.
    const DWORD extent =
        (static_cast<DWORD>(std::clamp<long>(total, 0, 0xFFFF))) | (static_cast<DWORD>(f->metrics.tmHeight & 0xFFFF) << 16);
    if (!results)
        return extent;

    const size_t n = items.size();
    // Fills at most nGlyphs entries. lpOutString, however, receives all count bytes unchanged.
    const size_t room = std::min<size_t>(results->nGlyphs, n);
    const bool reorder = (flags & GCP_REORDER) != 0;
    if (results->lpOutString && count > 0)
        std::memcpy(results->lpOutString, text, static_cast<size_t>(count));
    long caret = 0;
    int fit = 0;
    for (size_t i = 0; i < room; ++i)
    {
        // With GCP_REORDER, item i goes to slot room - 1 - i, and lpOrder records that slot.
        size_t pos = reorder ? room - 1 - i : i;
        if (results->lpOrder)
            results->lpOrder[i] = static_cast<UINT>(pos);
        if (results->lpGlyphs)
            results->lpGlyphs[pos] = static_cast<WORD>(items[i].glyph);
        if (results->lpDx)
            results->lpDx[pos] = items[i].advance;
        if (results->lpCaretPos)
            results->lpCaretPos[i] = static_cast<int>(caret);
        caret += items[i].advance;
        // nMaxFit is the count up to the last item whose running width is at most maxExtent. A
        // negative maxExtent counts every item.
        if (maxExtent < 0 || caret <= maxExtent)
            fit = static_cast<int>(i + 1);
    }
    results->nGlyphs = static_cast<UINT>(room);
    results->nMaxFit = fit;
    return extent;
}
