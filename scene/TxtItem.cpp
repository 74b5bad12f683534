/*
 * Two text items built on the core's font manager, with positions and sizes kept as fractions of
 * the screen and turned into pixels on each use. CTxtItem holds either its own copy of a string or
 * a borrowed pointer, measures it and paints it, with an optional backdrop and shadow.
 * CLinkTextItem parses link markup into plain text plus link spans, paints the plain text once
 * onto a private page surface through an inner CTxtItem, and records each link's pieces per line.
 * Update hit-tests the mouse against those pieces, sets their states and sends "Goto" with the
 * card index on a click; Draw repaints each link in its state's colour and blits the page
 * colour-keyed onto the target.
 */
#include "scene/TxtItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/FontManager.h"
#include "display/Blit.h"
#include "scene/ItemInput.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The screen size is read from the core on every call, so conversions follow a changed display.
float ScreenW() { return iteminput::ScreenWidth(CCore::PeekCore()); }
float ScreenH() { return iteminput::ScreenHeight(CCore::PeekCore()); }
int32_t PxW(float v) { return iteminput::Pixel(v, ScreenW()); }
int32_t PxH(float v) { return iteminput::Pixel(v, ScreenH()); }

CFontManager* CoreFonts()
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetFontManager() : nullptr;
}

// The longest text a recorded link keeps, in characters.
constexpr size_t MAX_SHOWN = 255;
// The most digits a link's card index may have.
constexpr int MAX_DIGITS = 15;
} // namespace

// ---- CTxtItem.

CTxtItem::CTxtItem() : CItem(KIND_TEXT) {}

CTxtItem::~CTxtItem() { CTxtItem::Release(); }

void CTxtItem::FreeText()
{
    // Only a string this item copied is deleted; a borrowed pointer is only dropped.
    if (m_bOwnsText)
        delete[] m_pText;
    m_pText = nullptr;
    m_bOwnsText = false;
}

void CTxtItem::Release()
{
    CItem::Release();
    FreeText();
}

bool CTxtItem::SetText(const char* text)
{
    FreeText();
    // A null or empty text becomes a single space; Draw treats text starting with a space as blank
    // and paints no backdrop for it.
    if (!text || !*text)
        text = " ";
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return false;
    std::memcpy(copy, text, length + 1);
    m_pText = copy;
    m_bOwnsText = true;
    return true;
}

bool CTxtItem::SetTextRef(const char* text)
{
    // The item keeps only the pointer, so the caller must keep the string alive as long as the
    // item shows it.
    FreeText();
    m_pText = text;
    return true;
}

bool CTxtItem::Create(const char* name, const char* text, uint8_t font, const uint32_t& colour, float x, float y,
                      int32_t hAlign, int32_t vAlign, float width, float height)
{
    if (!text)
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur argument invalide !\n");
        return false;
    }
    m_pFontManager = CoreFonts();
    if (!SetText(text))
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur initialisation chaine !\n");
        return false;
    }
    m_nFont = font;
    m_nColour = colour;
    m_nHAlign = hAlign;
    m_nVAlign = vAlign;
    // A width or height that is not positive goes to the font manager as -1; its measured size is
    // read back from the rectangle below.
    TextRect rect{PxW(x), PxH(y), width > 0.0f ? PxW(width) : -1, height > 0.0f ? PxH(height) : -1};
    if (!m_pFontManager ||
        !m_pFontManager->GetTextRect(&rect, &GetBackBuffer(), m_pText, font, hAlign, vAlign, false))
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur calcule dimension texte !\n");
        return false;
    }
    // Only negative sizes take the measured size; the given fractions are kept otherwise.
    if (width < 0.0f)
        width = float(rect.width) / ScreenW();
    if (height < 0.0f)
        height = float(rect.height) / ScreenH();
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur appel createur de base !\n");
        return false;
    }
    return true;
}

void CTxtItem::ReCalcLayout(bool relock)
{
    // Both sizes are re-measured from the current position, so the item shrinks or grows to the
    // text.
    TextRect rect{PxW(m_X), PxH(m_Y), -1, -1};
    if (!m_pFontManager || !m_pText ||
        !m_pFontManager->GetTextRect(&rect, &GetBackBuffer(), m_pText, m_nFont, m_nHAlign, m_nVAlign, relock))
    {
        LogPrintf("Erreur ( CTxtItem \\ ReCalcLayout ) : Erreur calcule dimension texte !\n");
        return;
    }
    SetSize(float(rect.width) / ScreenW(), float(rect.height) / ScreenH());
}

int32_t CTxtItem::ComputeHeight(bool relock)
{
    if (!m_pFontManager || !m_pText)
        return 0;
    // The width is kept and the wrapped height at that pixel width becomes the item's height.
    const int32_t height =
        m_pFontManager->MeasureText(PxW(m_Width), &GetBackBuffer(), m_pText, m_nFont, m_nHAlign, m_nVAlign, relock,
                                    nullptr);
    SetSize(m_Width, float(height) / ScreenH());
    return height;
}

int32_t CTxtItem::ComputeLineRects()
{
    m_LineRects.Clear();
    // Without a font manager or text, the line rectangles are emptied but the previous line count
    // is returned.
    if (!m_pFontManager || !m_pText)
        return m_nLineCount;
    m_pFontManager->MeasureText(PxW(m_Width), &GetBackBuffer(), m_pText, m_nFont, m_nHAlign, m_nVAlign, false,
                                &m_LineRects);
    // The font manager reports the line count through its own member, read right after the call.
    m_nLineCount = m_pFontManager->m_nLineCount;
    return m_nLineCount;
}

void CTxtItem::Paint(CSurface& target, uint32_t colour, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Paint relies on the caller having a font manager; Draw checks it first.
    m_pFontManager->m_nFirstLine = m_nFirstLine;
    m_pFontManager->m_pLineList = m_LineRects.GetCount() > 0 ? &m_LineRects : nullptr;
    m_pFontManager->PaintText(&target, m_pText, m_nFont, colour, left, top, width, height, m_nHAlign, m_nVAlign,
                              false);
    // The font manager keeps no pointer into this item past the call.
    m_pFontManager->m_pLineList = nullptr;
    m_pFontManager->m_nFirstLine = 0;
}

void CTxtItem::Draw()
{
    if (!m_bVisible)
        return;
    // An item with no target of its own draws on the back buffer.
    CSurface& target = m_pTarget ? *m_pTarget : GetBackBuffer();
    const int32_t left = PxW(m_X), top = PxH(m_Y), width = PxW(m_Width), height = PxH(m_Height);
    if (m_pText && m_pText[0] != ' ' && m_bBackdrop)
        if (CCore* core = CCore::PeekCore())
            core->DrawAlphaRect(target, RECT{left, top, left + width, top + height}, m_nBackdropColour);
    // A font manager missing at Create is fetched again here.
    if (!m_pFontManager)
        m_pFontManager = CoreFonts();
    if (!m_pFontManager)
    {
        LogPrintf("Erreur ( CTxtItem \\ OnPaint ) : Pointeur pFontManager invalide !\n");
        return;
    }
    if (!m_pText)
        return;
    // The shadow goes one pixel to the right and is painted first, so the text covers it.
    if (m_bShadow)
        Paint(target, m_nShadowColour, left + 1, top, width, height);
    Paint(target, m_nColour, left, top, width, height);
}

// ---- Link markup.

LinkMarkupResult ParseLinkMarkup(const char* markup, std::string& plain, std::vector<LinkMarkupLink>& links)
{
    // Both outputs are cleared first; on an error return they hold what was parsed up to the
    // failing character.
    plain.clear();
    links.clear();
    bool inLink = false, inBrackets = false;
    int digits = 0;
    int64_t number = 0;
    LinkMarkupLink link;
    for (const char* c = markup ? markup : ""; *c; ++c)
    {
        const char ch = *c;
        if (!inLink)
        {
            // '@' opens a normal link and '_' a plain one; outside a link, lone brackets are
            // dropped.
            if (ch == '@' || ch == '_')
            {
                inLink = true;
                inBrackets = false;
                digits = 0;
                number = 0;
                link = LinkMarkupLink();
                link.plain = ch == '_';
                // The start is set again at '[', so characters between the index and the bracket
                // go into the plain text ahead of the link.
                link.start = plain.size();
            }
            else if (ch != '[' && ch != ']')
                plain += ch;
            continue;
        }
        if (!inBrackets)
        {
            // Example: "See @12[the map] now" gives the plain text "See the map now" and one link
            // to card 12 starting at 4 with length 7.
            if (ch >= '0' && ch <= '9')
            {
                // The index is bounded while it is read: at most 15 digits, and it must fit the
                // 32-bit card index.
                if (++digits > MAX_DIGITS)
                    return MARKUP_TOO_MANY_DIGITS;
                number = number * 10 + (ch - '0');
                if (number > INT32_MAX)
                    return MARKUP_INDEX_TOO_LARGE;
            }
            else if (ch == '[')
            {
                // An index with no digits gives card 0.
                link.cardIndex = int32_t(number);
                inBrackets = true;
                link.start = plain.size();
            }
            else if (ch != '@' && ch != '_' && ch != ']')
                plain += ch;
            continue;
        }
        if (ch == ']')
        {
            link.length = plain.size() - link.start;
            if (link.length > MAX_SHOWN)
                link.length = MAX_SHOWN;
            // Only a link closed by ']' is recorded; one still open at the end keeps its text in
            // the plain text but gives no link.
            links.push_back(link);
            inLink = inBrackets = false;
        }
        else if (ch != '@' && ch != '_' && ch != '[')
            plain += ch;
    }
    return MARKUP_OK;
}

// ---- CLinkTextItem.

CLinkTextItem::CLinkTextItem() : CItem(KIND_LINK_TEXT) {}

CLinkTextItem::~CLinkTextItem() { CLinkTextItem::Release(); }

void CLinkTextItem::ReleaseSurface()
{
    // The flag keeps a surface that was never made from being released.
    if (m_bSurfaceMade)
        m_PageSurface.Release();
    m_bSurfaceMade = false;
}

void CLinkTextItem::Release()
{
    ReleaseSurface();
    m_Links.clear();
    m_bRedraw = false;
    CItem::Release();
}

bool CLinkTextItem::Create(const char* name, const char* text, uint8_t font, float x, float y, float width,
                           float height)
{
    // Re-creating an item first drops its old surface and links.
    Release();
    CItem::Init(name, x, y, width, height);
    m_nFont = font;
    // A new item's text is laid out justified and from the top.
    return BuildTextLink(text, ALIGN_JUSTIFIED, VALIGN_TOP);
}

bool CLinkTextItem::SetText(const char* text, int32_t hAlign, int32_t vAlign)
{
    // With the records cleared first, no selection carries into the new text; Refresh calls
    // BuildTextLink directly and so keeps it.
    m_Links.clear();
    return BuildTextLink(text, hAlign, vAlign);
}

void CLinkTextItem::SetColors(const uint32_t& text, const uint32_t& link, const uint32_t& hover, uint32_t plainLink)
{
    m_nTextColour = text;
    m_nLinkColour = link;
    m_nHoverColour = hover;
    m_nPlainLinkColour = plainLink;
}

bool CLinkTextItem::BuildTextLink(const char* text, int32_t hAlign, int32_t vAlign)
{
    // The markup is kept so that Refresh can rebuild the page after a display re-creation.
    m_Markup = text ? text : "";
    int32_t selected = -1;
    // The first selected record's position is remembered and applied to the rebuilt records below.
    if (m_bKeepSelection)
        for (size_t i = 0; i < m_Links.size(); ++i)
            if (m_Links[i].state == LINK_SELECTED)
            {
                selected = int32_t(i);
                break;
            }
    std::vector<LinkMarkupLink> parsed;
    const LinkMarkupResult parse = ParseLinkMarkup(m_Markup.c_str(), m_PlainText, parsed);
    if (parse != MARKUP_OK)
    {
        LogPrintf("Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur parsing card index de fiche > 16 chiffres !\n");
        m_Links.clear();
        return false;
    }
    CFontManager* fonts = CoreFonts();
    const float sw = ScreenW(), sh = ScreenH();
    // The height is that of the plain text wrapped at the item's pixel width, 0 without a font
    // manager.
    m_nTextHeight = fonts ? fonts->MeasureText(PxW(m_Width), &GetBackBuffer(), m_PlainText.c_str(), m_nFont, hAlign,
                                               vAlign, false, nullptr)
                          : 0;
    // The page is never shorter than the item: an item height of 0.5 on a 480-pixel screen gives
    // 240 rows even when the text measures 180.
    if (sh * m_Height > float(m_nTextHeight))
        m_nTextHeight = int32_t(sh * m_Height);
    const uint32_t textColour = m_nTextColour;
    // The inner item sits at the page's origin and spans the whole page height.
    if (!m_Text.Create("Txt", m_PlainText.c_str(), m_nFont, textColour, 0.0f, 0.0f, hAlign, vAlign, m_Width,
                       float(m_nTextHeight) / sh))
    {
        LogPrintf("Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur createur objet texte !\n");
        m_Links.clear();
        return false;
    }
    m_nSurfaceWidth = PxW(m_Width);
    // The width is snapped to whole pixels so that it matches the page surface exactly.
    m_Width = float(m_nSurfaceWidth) / sw;
    m_nSurfaceHeight = m_nTextHeight;
    ReleaseSurface();
    CCore* core = CCore::PeekCore();
    // Zero sizes or a missing core leave no surface, and the build fails below.
    if (m_nSurfaceWidth > 0 && m_nSurfaceHeight > 0 && core)
        m_PageSurface.Initialize(uint32_t(m_nSurfaceWidth), uint32_t(m_nSurfaceHeight), core->GetScreenFormat(),
                                 DDS_SYSTEM_MEMORY);
    if (!m_PageSurface.surface)
    {
        LogPrintf("Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur createur surface !\n");
        m_Links.clear();
        return false;
    }
    m_bSurfaceMade = true;
    m_Text.m_pTarget = &m_PageSurface;
    // Colour 0 is the key of the final blit, so cleared pixels let the target show through.
    Clear(m_PageSurface, 0);
    m_bRedraw = true;

    // The pieces of each link on each line.
    std::vector<TextLink> pieces;
    // Each piece points into m_PlainText at the link's start; the layout then gives each piece a
    // card index and a rectangle on the page.
    for (const LinkMarkupLink& link : parsed)
        pieces.push_back({link.cardIndex, const_cast<char*>(m_PlainText.c_str() + link.start), int(link.length), 0,
                          0, 0, 0});
    TextRect rect{0, 0, m_nSurfaceWidth, m_nTextHeight};
    // When the layout fails the links are dropped but the plain text still shows.
    if (!pieces.empty() && fonts &&
        !fonts->LayoutLinkText(&rect, &GetBackBuffer(), m_PlainText.c_str(), &pieces, m_nFont, hAlign, vAlign,
                               false))
        pieces.clear();
    m_Links.clear();
    size_t kind = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // The parsed link whose plain flag applies advances each time the card index changes
        // between consecutive pieces: pieces for cards 3, 3, 7 use parsed links 0, 0 and 1.
        if (i > 0 && pieces[i].value != pieces[i - 1].value && kind + 1 < parsed.size())
            ++kind;
        LinkRecord record;
        record.text = pieces[i].text ? pieces[i].text : "";
        record.cardIndex = pieces[i].value;
        record.left = pieces[i].left;
        record.top = pieces[i].top;
        record.right = pieces[i].right;
        record.bottom = pieces[i].bottom;
        record.normalState = parsed.empty() || !parsed[kind].plain ? LINK_NORMAL : LINK_PLAIN;
        record.state = record.normalState;
        m_Links.push_back(record);
    }
    // The records hold their own copy of each piece's text, so the pieces can be freed now.
    FreeTextLinks(pieces);
    if (selected >= 0 && size_t(selected) < m_Links.size())
    {
        const int32_t card = m_Links[size_t(selected)].cardIndex;
        // The run of records around the remembered position that share its card index all become
        // selected again, the run before it included.
        for (size_t i = size_t(selected); i < m_Links.size() && m_Links[i].cardIndex == card; ++i)
            m_Links[i].state = LINK_SELECTED;
        for (size_t i = size_t(selected); i-- > 0 && m_Links[i].cardIndex == card;)
            m_Links[i].state = LINK_SELECTED;
    }
    return true;
}

void CLinkTextItem::Update(int32_t time)
{
    CItem::Update(time);
    CCore* core = CCore::PeekCore();
    if (!iteminput::CursorOn(core) || !m_bEnabled || !m_bVisible)
        return;
    const float sw = ScreenW(), sh = ScreenH();
    // The mouse is turned into page pixels relative to the item; adding the scroll offset puts v
    // in the page's rows.
    const int32_t u = iteminput::Pixel(iteminput::MouseFx(core) - m_X, sw);
    const int32_t v = iteminput::Pixel(iteminput::MouseFy(core) - m_Y, sh) + m_nScrollOffset;
    // Consecutive records with one card index are the pieces of one link (a link wrapped over
    // lines): they are hit-tested together and always share a state.
    for (size_t i = 0; i < m_Links.size();)
    {
        const int32_t card = m_Links[i].cardIndex;
        size_t next = i;
        bool inside = false;
        for (; next < m_Links.size() && m_Links[next].cardIndex == card; ++next)
        {
            const LinkRecord& piece = m_Links[next];
            inside = inside || (piece.left <= u && u <= piece.right && piece.top <= v && v <= piece.bottom);
        }
        int32_t state = m_Links[i].state;
        // With selection kept, a selected link ignores hover and leave.
        const bool keep = m_bKeepSelection && state == LINK_SELECTED;
        bool gotoDue = false;
        if (inside)
        {
            if (iteminput::LeftClick(core))
            {
                // Clicking a link that is not yet selected resets every record first, so only one
                // link is selected at a time.
                if (m_bKeepSelection && state != LINK_SELECTED)
                    for (LinkRecord& other : m_Links)
                        other.state = other.normalState;
                state = LINK_SELECTED;
                // The click is taken so that no other item acts on it.
                iteminput::TakeLeft(core);
                gotoDue = true;
            }
            else if (!keep)
                state = LINK_HOVER;
        }
        else if (!keep)
            state = m_Links[i].normalState;
        for (size_t k = i; k < next; ++k)
            m_Links[k].state = state;
        // The script is told after the states are written, with the link's card index.
        if (gotoDue)
            NotifyScript("Goto", m_UserData, card);
        i = next;
    }
}

uint32_t CLinkTextItem::StateColour(int32_t state) const
{
    switch (state)
    {
    case LINK_NORMAL: return m_nLinkColour;
    case LINK_HOVER: return m_nHoverColour;
    // A selected link is drawn in the text colour; the default covers plain links and any other
    // state.
    case LINK_SELECTED: return m_nTextColour;
    default: return m_nPlainLinkColour;
    }
}

void CLinkTextItem::DrawText(const char* text, uint32_t colour, float x, float y, float w, float h, int32_t hAlign,
                             int32_t vAlign)
{
    // The inner item borrows the string, so text must outlive the Draw below.
    m_Text.SetTextRef(text);
    m_Text.m_nColour = colour;
    m_Text.m_nHAlign = hAlign;
    m_Text.m_nVAlign = vAlign;
    // The position is a screen fraction within the page surface, not on the screen.
    m_Text.SetPos(x, y);
    m_Text.SetSize(w, h);
    m_Text.Draw();
}

void CLinkTextItem::Draw()
{
    if (!m_bVisible || !m_bSurfaceMade)
        return;
    const float sw = ScreenW(), sh = ScreenH();
    const int32_t hAlign = m_Text.m_nHAlign, vAlign = m_Text.m_nVAlign;
    const float width = m_Text.m_Width, height = m_Text.m_Height;
    // The whole plain text is painted onto the page only after a build or refresh.
    if (m_bRedraw)
    {
        m_bRedraw = false;
        if (m_bShadow)
            DrawText(m_PlainText.c_str(), m_nShadowColour, 0.00125f, 0.0017f, width, height, hAlign, vAlign);
        DrawText(m_PlainText.c_str(), m_nTextColour, 0.0f, 0.0f, width, height, hAlign, vAlign);
    }
    // Each draw clears every link's area and repaints it, so state changes show without repainting
    // the page.
    for (const LinkRecord& record : m_Links)
    {
        // A link laid out to the item's right edge ends on the first column past the page surface
        // (the rectangle's edges are both inside): clear only what lies on the surface.
        const CScreenRect onSurface(std::max(record.left, 0), std::max(record.top, 0),
                                    std::min(record.right, m_nSurfaceWidth - 1),
                                    std::min(record.bottom, m_nSurfaceHeight - 1));
        if (onSurface.left <= onSurface.right && onSurface.top <= onSurface.bottom)
            Clear(m_PageSurface, onSurface, 0);
        // A state outside the link range leaves its area cleared to the key colour.
        if (record.state < LINK_NORMAL || record.state > LINK_PLAIN)
            continue;
        // Link rectangles are page pixels, turned back into fractions for the inner item.
        const float x = float(record.left) / sw, y = float(record.top) / sh;
        const float w = float(record.right - record.left) / sw, h = float(record.bottom - record.top) / sh;
        if (m_bShadow)
            DrawText(record.text.c_str(), m_nShadowColour, x + 0.00125f, y + 0.0017f, w, h, ALIGN_READING, VALIGN_TOP);
        DrawText(record.text.c_str(), StateColour(record.state), x, y, w, h, ALIGN_READING, VALIGN_TOP);
    }
    // The text item is left showing the plain text, as it was laid out.
    m_Text.SetTextRef(m_PlainText.c_str());
    m_Text.m_nHAlign = hAlign;
    m_Text.m_nVAlign = vAlign;
    m_Text.SetPos(0.0f, 0.0f);
    m_Text.SetSize(width, height);
    CSurface& target = m_pTarget ? *m_pTarget : GetBackBuffer();
    // The source window starts at the scroll offset and is as tall as the item, so scrolling moves
    // the page under the item.
    const CScreenRect source(0, m_nScrollOffset, int32_t(sw * m_Width), PxH(m_Height) + m_nScrollOffset);
    const CScreenRect destination(PxW(m_X), PxH(m_Y), PxW(m_X + m_Width), PxH(m_Y + m_Height));
    // Pixels of colour 0 are left out of the blit, so cleared areas are transparent.
    BlitColorKeyed(target, destination, m_PageSurface, source, 0);
}

void CLinkTextItem::PreRefresh()
{
    // Both surfaces are let go before the display is re-created.
    ReleaseSurface();
    m_Text.PreRefresh();
}

void CLinkTextItem::Refresh()
{
    // The page is rebuilt from the kept markup, justified and from the top whatever alignment
    // SetText gave, and the selection is kept when enabled.
    BuildTextLink(m_Markup.c_str(), ALIGN_JUSTIFIED, VALIGN_TOP);
    m_bRedraw = true;
}
