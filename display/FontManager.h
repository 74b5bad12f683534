// The engine's fonts and its door to the text library: paint a text in a rectangle, measure the
// height of a text laid out in a width, find the rectangle a text covers and the rectangles of
// the links of a text, on a surface.
#pragma once
#include "display/TextManager.h"

#include <cstdint>
#include <vector>

class CSurface;
class CRectList;

// One font of CFontManager::CreateFonts.
struct FontRecord
{
    const char* face;
    int height; // as CreateFontA reads it: negative for the em size, positive for the cell
    int weight;
    int italic; // non-zero for an italic font
};

// A rectangle as position and size.
struct TextRect
{
    int x;
    int y;
    int width;
    int height;
};

// A link of a text. In: text points into the laid-out text and length counts characters.
// Out: text is an owned zero-terminated copy of the part (see FreeTextLinks), length its byte
// count and the rectangle the part's.
struct TextLink
{
    int value;
    char* text;
    int length;
    int left;
    int top;
    int right;
    int bottom;
};

// Frees the text copies of the links and empties the vector.
void FreeTextLinks(std::vector<TextLink>& links);

class CFontManager
{
public:
    CFontManager();
    virtual ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    bool CreateFonts(uint8_t count, const FontRecord* records, int charSet);
    void DestroyFonts();
    HFONT GetFont(uint8_t index) const;

    // The surface is usually a CDirectDrawSurface, whose device context is used; other surfaces
    // (and a DirectDraw surface locked further up) are drawn through their pixels under the lock
    // protocol. The surface's lock is given up for the time of the call when relock is set (and
    // taken back for writing afterwards). The colour is 0xAARRGGBB (alpha ignored).
    bool PaintText(CSurface* surface, const char* text, uint8_t font, const uint32_t& colour, int x, int y, int width,
                   int height, int hAlign, int vAlign, bool relock);
    // Height of the text laid out in the width (with no height limit); the list, when given,
    // receives one rectangle per line.
    int MeasureText(int width, CSurface* surface, const char* text, uint8_t font, int hAlign, int vAlign, bool relock,
                    CRectList* lines);
    // Turns the rectangle (a width or height of -1, or beyond the screen, reaching the screen's
    // edge) into the one the laid-out text covers.
    bool GetTextRect(TextRect* rect, CSurface* surface, const char* text, uint8_t font, int hAlign, int vAlign,
                     bool relock);
    // Replaces the links by the parts of each link on each line, with their rectangles.
    bool LayoutLinkText(TextRect* rect, CSurface* surface, const char* text, std::vector<TextLink>* links,
                        uint8_t font, int hAlign, int vAlign, bool relock);

    // The screen size that bounds GetTextRect (set from the display size).
    void SetScreenSize(int width, int height);

    uint8_t m_nFontCount = 0;
    std::vector<HFONT> m_Fonts;
    CTextManager m_TextManager;
    int m_nCharSet = 0;
    int m_nFirstLine = 0;
    int m_nLineCount = -1;
    CRectList* m_pLineList = nullptr;

private:
    template <typename Work> void WithDC(CSurface* surface, uint8_t font, bool relock, Work work);
    void SetArea(int left, int top, int right, int bottom, int hAlign, int vAlign, const char* text);

    int m_nScreenWidth = 640;
    int m_nScreenHeight = 480;
};
