// Text items. CTxtItem (kind 12) shows a text laid out in a rectangle with one of the engine's
// fonts, through the core's font manager: the text of buttons, tooltips, hints, the message box
// and the pages scripts build. CLinkTextItem (kind 5) shows a text whose marked words are links
// to cards of the game's database: it draws the whole text once into a page surface of its
// own, colours each link by its state, and posts "Goto" with the card index when one is
// clicked.
//
// Link markup: "@" (a link) or "_" (a plain link), the card index in digits, then the shown
// words in square brackets: "see @12[the old mill] or _7[here]".
#pragma once
#include "display/DirectDrawSurface.h"
#include "display/RectList.h"
#include "scene/Item.h"

#include <cstdint>
#include <string>
#include <vector>

class CFontManager;

// Alignments of the font manager.
enum TextAlign : int32_t
{
    ALIGN_LEFT = 0,
    ALIGN_RIGHT = 1,
    ALIGN_CENTRE = 2,
    ALIGN_JUSTIFIED = 3,
    ALIGN_READING = 4,
    VALIGN_TOP = 0,
    VALIGN_BOTTOM = 1,
    VALIGN_CENTRE = 2,
};

class CTxtItem : public CItem
{
public:
    CTxtItem();
    ~CTxtItem() override;

    // Frees an owned text too.
    void Release() override;
    // Paints the text on the item's target (the back buffer unless given another).
    void Draw() override;
    // Lays the text out in the rectangle (x, y, width, height in screen fractions; a width or
    // height of 0 or below reaches the screen's edge and becomes the size the text covers).
    virtual bool Create(const char* name, const char* text, uint8_t font, const uint32_t& colour, float x, float y,
                        int32_t hAlign, int32_t vAlign, float width, float height);

    // A copy of the text; null or empty is kept as one space.
    bool SetText(const char* text);
    // Shows the caller's buffer without copying it.
    bool SetTextRef(const char* text);
    // Lays the text out with no size limit and takes the size it covers.
    void ReCalcLayout(bool relock);
    // Lays the text out in the item's width and takes the height it needs; answers it in pixels.
    int32_t ComputeHeight(bool relock);
    // Lays the text out in the item's width into the line rectangles; answers the line count.
    int32_t ComputeLineRects();

    std::string GetText() const { return m_pText ? m_pText : ""; }

    CFontManager* m_pFontManager = nullptr;
    const char* m_pText = nullptr;
    uint8_t m_nFont = 0;
    uint32_t m_nColour = 0;
    int32_t m_nHAlign = ALIGN_LEFT;
    int32_t m_nVAlign = VALIGN_TOP;
    bool m_bBackdrop = false;
    uint32_t m_nBackdropColour = 0;
    bool m_bShadow = false;
    uint32_t m_nShadowColour = 0xFF000000u;
    int32_t m_nFirstLine = 0;
    int32_t m_nLineCount = -1;
    CRectList m_LineRects;
    bool m_bOwnsText = false;

private:
    void FreeText();
    void Paint(CSurface& target, uint32_t colour, int32_t left, int32_t top, int32_t width, int32_t height);
};

// What the markup parser finds: the plain text, and each closed link with where its shown
// words start in the plain text.
struct LinkMarkupLink
{
    int32_t cardIndex = 0;
    bool plain = false; // "_" rather than "@"
    size_t start = 0;   // in the plain text
    size_t length = 0;  // at most 255
};

enum LinkMarkupResult
{
    MARKUP_OK,
    MARKUP_TOO_MANY_DIGITS, // a card number of 16 digits or more
    MARKUP_INDEX_TOO_LARGE, // a card number beyond a 32-bit index
};

// Parses the markup: signs, card numbers and brackets are dropped, the bracketed words stay in
// place. A link never closed by "]" adds nothing to the list.
LinkMarkupResult ParseLinkMarkup(const char* markup, std::string& plain, std::vector<LinkMarkupLink>& links);

// Link states, and the colour each shows in.
enum LinkState : int32_t
{
    LINK_NORMAL = 1,
    LINK_HOVER = 2,
    LINK_SELECTED = 3,
    LINK_PLAIN = 4,
};

struct LinkRecord
{
    std::string text;
    int32_t cardIndex = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // in the page surface, inclusive
    int32_t state = LINK_NORMAL;
    int32_t normalState = LINK_NORMAL;
};

class CLinkTextItem : public CItem
{
public:
    CLinkTextItem();
    ~CLinkTextItem() override;

    void Release() override;
    void Draw() override;
    // Hover and click of the links under the mouse.
    void Update(int32_t time) override;
    void PreRefresh() override;
    void Refresh() override;

    bool Create(const char* name, const char* text, uint8_t font, float x, float y, float width, float height);
    virtual bool BuildTextLink(const char* text, int32_t hAlign, int32_t vAlign);
    bool SetText(const char* text, int32_t hAlign, int32_t vAlign);
    void SetColors(const uint32_t& text, const uint32_t& link, const uint32_t& hover, uint32_t plainLink);
    void SetMemoSelection(bool keep) { m_bKeepSelection = keep; }

    std::vector<LinkRecord> m_Links;
    CDirectDrawSurface m_PageSurface;
    uint32_t m_nTextColour = 0xFFFFFFFFu;
    uint32_t m_nLinkColour = 0xFF00FF00u;
    uint32_t m_nPlainLinkColour = 0xFF008000u;
    uint32_t m_nHoverColour = 0xFF63CCDFu;
    uint8_t m_nFont = 0;
    int32_t m_nTextHeight = 0;
    float m_fScrollLevel = 0.0f;
    int32_t m_nScrollOffset = 0;
    CTxtItem m_Text;
    bool m_bSurfaceMade = false;
    bool m_bKeepSelection = false;
    bool m_bRedraw = false;
    bool m_bShadow = false;
    uint32_t m_nShadowColour = 0xFF000000u;
    int32_t m_nSurfaceWidth = 0, m_nSurfaceHeight = 0;
    std::string m_Markup;
    std::string m_PlainText;

private:
    uint32_t StateColour(int32_t state) const;
    void ReleaseSurface();
    void DrawText(const char* text, uint32_t colour, float x, float y, float w, float h, int32_t hAlign,
                  int32_t vAlign);
};
