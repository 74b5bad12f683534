/*
 * Creates a set of GDI fonts from records and paints, measures and lays out text on surfaces
 * through one shared text manager. Each call goes through WithDC, which can drop the caller's
 * surface lock, gets a device context from CSurfaceDC, selects the chosen font, runs the work and
 * restores the lock. Measuring calls switch drawing off with DrawFlagOff so the text manager only
 * lays out, then read the result from a line list or a text block. The other calls reject font
 * indexes at or beyond the count CreateFonts set.
 */
#include "display/FontManager.h"

#include "display/DirectDrawSurface.h"
#include "display/RectList.h"
#include "display/Surface.h"
#include "display/TextBlock.h"
#include "platform/gdi/SurfaceDC.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// The device context of a surface for the time of one call. A DirectDraw surface gives its
// own; any other surface, or a DirectDraw surface that is locked further up, is drawn through
// its pixels under the lock protocol.
class CSurfaceDC
{
public:
    // A DirectDraw surface that is not locked hands out its own DC. Otherwise the surface is
    // write-locked here unless already locked, and a DC is made over its pixels with byte pitch
    // pitch * BytesPerPixel, so 640 pixels at 2 bytes give 1280. Without pixels there is no DC,
    // but a lock taken here is held until Release.
    explicit CSurfaceDC(CSurface* surface) : m_pSurface(surface)
    {
        if (!surface)
            return;
        auto* directDraw = dynamic_cast<CDirectDrawSurface*>(surface);
        if (directDraw && directDraw->surface && !directDraw->IsLocked())
        {
            m_hDC = directDraw->GetDC();
            m_pDirectDraw = directDraw;
            return;
        }
        if (!surface->IsLocked())
        {
            surface->flags |= SURFACE_LOCK_WRITE;
            surface->Lock(0);
            m_bLocked = true;
        }
        if (surface->pixels)
        {
            const CPixelFormat& f = surface->format;
            m_hDC = CreateSurfaceDC(surface->pixels, surface->pitch * static_cast<int>(f.BytesPerPixel()),
                                    static_cast<int>(surface->width), static_cast<int>(surface->height),
                                    static_cast<int>(f.bitsPerPixel), f.redMask, f.greenMask, f.blueMask);
        }
    }
    // Gives the device context back (a DirectDraw surface may throw here, so not in the
    // destructor).
    void Release()
    {
        // Clearing the members first makes a second call do nothing, so the destructor after an
        // explicit Release gives nothing back twice.
        HDC dc = m_hDC;
        m_hDC = nullptr;
        if (m_pDirectDraw)
        {
            if (dc)
                m_pDirectDraw->ReleaseDC(dc);
            m_pDirectDraw = nullptr;
            return;
        }
        if (dc)
            ReleaseSurfaceDC(dc);
        if (m_bLocked)
        {
            m_bLocked = false;
            // The write flag the constructor set is cleared before unlocking, undoing exactly what
            // the constructor did.
            m_pSurface->flags &= SURFACE_UNLOCK_MASK;
            m_pSurface->Unlock();
        }
    }
    ~CSurfaceDC()
    {
        // Only the pixel path is released here, covering a call that leaves before its explicit
        // Release.
        if (!m_pDirectDraw)
            Release();
    }
    CSurfaceDC(const CSurfaceDC&) = delete;
    CSurfaceDC& operator=(const CSurfaceDC&) = delete;
    HDC Get() const { return m_hDC; }

private:
    CSurface* m_pSurface;
    CDirectDrawSurface* m_pDirectDraw = nullptr;
    HDC m_hDC = nullptr;
    bool m_bLocked = false;
};

// Turns the draw flag back on when a measuring call ends.
struct DrawFlagOff
{
    explicit DrawFlagOff(CTextManager& manager) : m_Manager(manager) { m_Manager.m_bDraw = false; }
    ~DrawFlagOff() { m_Manager.m_bDraw = true; }
    CTextManager& m_Manager;
};

int CharCount(const char* text)
{
    int n = 0;
    // TextChars::Next steps over a whole character, so a multi-byte character counts once.
    for (const char* p = text; *p; p = TextChars::Next(p, 0))
        ++n;
    return n;
}

// Clamped so that a longer string still fits the text manager's int length.
int ByteLength(const char* text) { return static_cast<int>(std::min<size_t>(std::strlen(text), INT_MAX)); }
} // namespace

void FreeTextLinks(std::vector<TextLink>& links)
{
    for (TextLink& link : links)
    {
        // These copies come from new[] in LayoutLinkText; the pointers are nulled before the
        // vector is emptied.
        delete[] link.text;
        link.text = nullptr;
    }
    links.clear();
}

CFontManager::CFontManager() = default;

CFontManager::~CFontManager() { DestroyFonts(); }

void CFontManager::SetScreenSize(int width, int height)
{
    m_nScreenWidth = width;
    m_nScreenHeight = height;
}

bool CFontManager::CreateFonts(uint8_t count, const FontRecord* records, int charSet)
{
    // A text library of another version fails before any state is changed.
    if (!m_TextManager.CheckVersion(TEXT_LIBRARY_VERSION))
        return false;
    CTextManager& tm = m_TextManager;
    // Layout defaults shared by every later call: no margins, reading-order and top alignment,
    // normal spacing, breaking of long words and transparent text.
    tm.m_Area.marginLeft = tm.m_Area.marginRight = tm.m_Area.marginTop = tm.m_Area.marginBottom = 0;
    tm.m_Layout.hAlign = TEXT_HALIGN_READING;
    tm.m_Layout.vAlign = TEXT_VALIGN_TOP;
    tm.m_Layout.spacingPercent = 100;
    tm.m_Layout.extraSpacing = 1;
    tm.m_bBreakLongWords = true;
    tm.m_Font.m_nLineEndMode = TEXT_LINE_END_CR_LF;
    tm.m_Text.transparent = true;

    // Old handles are deleted before new ones are made; handles made before a failing CreateFont
    // stay in m_Fonts until the next DestroyFonts.
    DestroyFonts();
    if (count > 0 && !records)
        return false;
    m_Fonts.assign(count, nullptr);
    m_nFontCount = count;
    m_nCharSet = charSet;
    CTextFont& font = tm.m_Font;
    for (uint8_t i = 0; i < count; ++i)
    {
        // Each record gives height, weight, italic and face; everything else is fixed, with
        // antialiased quality, variable pitch and one character set for all fonts.
        const FontRecord& r = records[i];
        font.m_nHeight = r.height;
        font.m_nWidth = 0;
        font.m_nEscapement = 0;
        font.m_nOrientation = 0;
        font.m_nWeight = r.weight;
        font.m_nItalic = r.italic;
        font.m_nUnderline = 0;
        font.m_nStrikeOut = 0;
        font.m_nCharSet = charSet;
        font.m_nOutPrecision = 0;
        font.m_nClipPrecision = 0;
        font.m_nQuality = ANTIALIASED_QUALITY;
        font.m_nPitchAndFamily = VARIABLE_PITCH;
        font.m_pFaceName = r.face;
        m_Fonts[i] = font.CreateFont();
        if (!m_Fonts[i])
            return false;
    }
    return true;
}

void CFontManager::DestroyFonts()
{
    for (HFONT font : m_Fonts)
        if (font)
            DeleteObject(font);
    m_Fonts.clear();
    m_nFontCount = 0;
    // The text font forgets the handle (a new font may come back at the same address).
    m_TextManager.m_Font.m_hSelectedFont = nullptr;
    m_TextManager.m_Font.m_pPlacement.reset();
}

HFONT CFontManager::GetFont(uint8_t index) const
{
    // Checked against both the count and the vector's size.
    if (index >= m_nFontCount || index >= m_Fonts.size())
        return nullptr;
    return m_Fonts[index];
}

template <typename Work> void CFontManager::WithDC(CSurface* surface, uint8_t font, bool relock, Work work)
{
    // With relock, the caller's lock is given up for the call, letting a DirectDraw surface hand
    // out its own DC (CSurfaceDC asks for it only while unlocked), and it is taken again
    // afterwards with the write flag.
    if (relock && surface)
    {
        surface->flags &= SURFACE_UNLOCK_MASK;
        surface->Unlock();
    }
    {
        CSurfaceDC dc(surface);
        if (dc.Get())
        {
            // m_Fonts[font] is indexed without a check, since every caller has already rejected
            // font >= m_nFontCount.
            m_TextManager.m_Font.Select(dc.Get(), m_Fonts[font]);
            work(dc.Get());
        }
        // The DirectDraw DC is given back only by this explicit call.
        dc.Release();
    }
    if (relock && surface)
    {
        surface->flags |= SURFACE_LOCK_WRITE;
        surface->Lock(0);
    }
}

void CFontManager::SetArea(int left, int top, int right, int bottom, int hAlign, int vAlign, const char* text)
{
    CTextManager& tm = m_TextManager;
    tm.m_Area.left = left;
    tm.m_Area.top = top;
    tm.m_Area.right = right;
    tm.m_Area.bottom = bottom;
    tm.m_Layout.hAlign = hAlign;
    tm.m_Layout.vAlign = vAlign;
    tm.m_Text.text = text;
    tm.m_Text.length = ByteLength(text);
}

bool CFontManager::PaintText(CSurface* surface, const char* text, uint8_t font, const uint32_t& colour, int x, int y,
                             int width, int height, int hAlign, int vAlign, bool relock)
{
    if (font >= m_nFontCount || !text)
        return false;
    CTextManager& tm = m_TextManager;
    SetArea(x, y, x + width, y + height, hAlign, vAlign, text);
    // The 0xAARRGGBB colour loses its alpha: 0xFF336699 becomes RGB(0x33, 0x66, 0x99).
    tm.m_Text.textColour = RGB(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour));
    WithDC(surface, font, relock, [&](HDC dc) {
        // Scrolling: paint from the recorded first byte of the first line.
        CRectList::Value value = 0;
        // When scrolled past the first line, the line list's value for that line is the address of
        // its first byte, and painting starts there instead of at text.
        if (m_nFirstLine != 0 && m_pLineList && m_pLineList->GetValue(m_nFirstLine, &value) && value)
        {
            tm.m_Text.text = reinterpret_cast<const char*>(value);
            tm.m_Text.length = ByteLength(tm.m_Text.text);
        }
        tm.Draw(dc, nullptr, nullptr);
    });
    // True even when no device context could be had.
    return true;
}

int CFontManager::MeasureText(int width, CSurface* surface, const char* text, uint8_t font, int hAlign, int vAlign,
                              bool relock, CRectList* lines)
{
    if (font >= m_nFontCount || !text)
        return 0;
    CTextManager& tm = m_TextManager;
    DrawFlagOff off(tm);
    // A height of 0xFFFFFF lets the text run as far down as it needs, so only the width breaks
    // lines.
    SetArea(0, 0, width, 0xFFFFFF, hAlign, vAlign, text);
    CRectList local;
    CRectList* list = lines ? lines : &local;
    WithDC(surface, font, relock, [&](HDC dc) {
        tm.m_Font.m_nLineEndMode = TEXT_LINE_END_CR_LF;
        tm.Draw(dc, list, nullptr);
    });
    RECT first{0, 0, 0, 0};
    RECT last{0, 0, 0, 0};
    list->GetRect(0, &first);
    list->GetRect(list->GetCount() - 1, &last);
    m_nLineCount = list->GetCount();
    // From the top of the first line to the bottom of the last: three 16-pixel lines starting at 0
    // give 48.
    return last.bottom - first.top;
}

bool CFontManager::GetTextRect(TextRect* rect, CSurface* surface, const char* text, uint8_t font, int hAlign,
                               int vAlign, bool relock)
{
    if (font >= m_nFontCount || !text || !rect)
        return false;
    CTextManager& tm = m_TextManager;
    DrawFlagOff off(tm);
    CTextBlock block;
    block.AddText(text, CharCount(text), 0);
    // A width of -1 or one wider than the screen puts the right edge at the screen's width rather
    // than at x + width; the height is handled the same way.
    const int right = (rect->width == -1 || rect->width > m_nScreenWidth) ? m_nScreenWidth : rect->x + rect->width;
    const int bottom =
        (rect->height == -1 || rect->height > m_nScreenHeight) ? m_nScreenHeight : rect->y + rect->height;
    SetArea(rect->x, rect->y, right, bottom, hAlign, vAlign, text);
    WithDC(surface, font, relock, [&](HDC dc) {
        tm.m_Font.m_nLineEndMode = TEXT_LINE_END_CR_LF;
        tm.Draw(dc, nullptr, &block);
    });
    // The result is the bounding box of every laid-out run, widened to include the rectangle's own
    // corner, with sizes counting both edges: runs from (10, 20) to (109, 35) with x = 10 and y =
    // 20 give 100 by 16.
    int left = rect->x;
    int top = rect->y;
    // Without any laid-out part the rectangle keeps its corner and has no size.
    int maxRight = INT_MIN;
    int maxBottom = INT_MIN;
    for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
    {
        left = std::min(left, r->left);
        top = std::min(top, r->top);
        maxRight = std::max(maxRight, r->right);
        maxBottom = std::max(maxBottom, r->bottom);
    }
    if (maxRight == INT_MIN)
    {
        // Setting the maxima one below the corner makes both width and height come out as 0.
        maxRight = left - 1;
        maxBottom = top - 1;
    }
    rect->x = left;
    rect->y = top;
    rect->width = maxRight - left + 1;
    rect->height = maxBottom - top + 1;
    return true;
}

bool CFontManager::LayoutLinkText(TextRect* rect, CSurface* surface, const char* text, std::vector<TextLink>* links,
                                  uint8_t font, int hAlign, int vAlign, bool relock)
{
    if (font >= m_nFontCount || !text || !rect || !links)
        return false;
    CTextManager& tm = m_TextManager;
    DrawFlagOff off(tm);
    CTextBlock block;
    for (const TextLink& link : *links)
        if (!block.AddText(link.text, link.length, link.value))
            return false;
    SetArea(rect->x, rect->y, rect->x + rect->width, rect->y + rect->height, hAlign, vAlign, text);
    WithDC(surface, font, relock, [&](HDC dc) {
        tm.m_Font.m_nLineEndMode = TEXT_LINE_END_CR_LF;
        tm.Draw(dc, nullptr, &block);
    });
    // The links are replaced by one entry per laid-out run rectangle, each carrying its run's
    // value and rectangle.
    links->clear();
    for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
    {
        const char* end = r->source;
        // Copies r->count characters from r->source, stopping early at the terminator; each copy
        // comes from new[] and is owned by the vector until FreeTextLinks.
        for (int i = 0; i < r->count && *end; ++i)
            end = TextChars::Next(end, 0);
        const size_t bytes = static_cast<size_t>(end - r->source);
        char* copy = new char[bytes + 1];
        std::memcpy(copy, r->source, bytes);
        copy[bytes] = 0;
        links->push_back(TextLink{r->run->value, copy, static_cast<int>(bytes), r->left, r->top, r->right, r->bottom});
    }
    return true;
}
