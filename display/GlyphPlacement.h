// Glyph placement strategies of the text library: how a selected font measures a range of
// characters and draws a fragment (per-character advances, justification shared out over the
// break characters, script-specific output).
#pragma once
#include "platform/gdi/Gdi.h"

#include <vector>

class CTextFont;

// Spreads a justification of J pixels over the break characters of the text's bytes: each
// break character grows by the whole pixels of a share carried forward as a 32-bit float.
void ShareJustification(const char* text, int byteCount, char breakChar, int justification, int* widths);

class CGlyphPlacement
{
public:
    explicit CGlyphPlacement(CTextFont* font) : m_pFont(font) {}
    virtual ~CGlyphPlacement() = default;
    CGlyphPlacement(const CGlyphPlacement&) = delete;
    CGlyphPlacement& operator=(const CGlyphPlacement&) = delete;

    // Preparation after a change of font.
    virtual bool Prepare(HDC dc) = 0;
    // Extent of charCount characters (-1: all of the byte count) from startByte, within the
    // whole text justified by the given pixels. A count of 0 leaves the size as it was.
    virtual bool Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                         int charCount) = 0;
    // Advance widths of the text (one entry per byte; the complex-script placement gives one
    // per output glyph).
    virtual bool GetWidths(HDC dc, const char* text, int byteCount, int justification, bool rightToLeft,
                           std::vector<int>& widths) = 0;
    // Draws charCount characters with the top-left corner at the point.
    virtual bool Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification) = 0;

protected:
    // Bytes of charCount characters from text (stopping at the end of the text).
    int BytesOfChars(const char* text, int charCount) const;
    CTextFont* m_pFont;
};

// Widths from a table of ABC widths read once per font.
class CAbcPlacement : public CGlyphPlacement
{
public:
    using CGlyphPlacement::CGlyphPlacement;
    bool Prepare(HDC dc) override;
    bool Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                 int charCount) override;
    bool GetWidths(HDC dc, const char* text, int byteCount, int justification, bool rightToLeft,
                   std::vector<int>& widths) override;
    bool Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification) override;

    const std::vector<ABC>& GetTable() const { return m_Table; }

private:
    const ABC& Entry(unsigned code) const;
    std::vector<ABC> m_Table; // 256 entries, or 65536 for a double-byte font
    ABC m_Empty{0, 0, 0};
};

// The platform's character placement, for scripts that reorder or join their glyphs.
class CComplexScriptPlacement : public CGlyphPlacement
{
public:
    using CGlyphPlacement::CGlyphPlacement;
    bool Prepare(HDC dc) override;
    bool Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                 int charCount) override;
    bool GetWidths(HDC dc, const char* text, int byteCount, int justification, bool rightToLeft,
                   std::vector<int>& widths) override;
    bool Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification) override;

    DWORD GetLanguageFlags() const { return m_LanguageFlags; }

private:
    struct Results
    {
        std::vector<char> outString;
        std::vector<UINT> order;
        std::vector<int> dx;
        std::vector<char> classes;
        std::vector<WORD> glyphs;
        GCP_RESULTSA record{};
    };
    // Places the text's bytes and adds the justification to the advances of its break
    // characters.
    void Place(HDC dc, const char* text, int byteCount, int justification, Results& results) const;

    DWORD m_LanguageFlags = 0;
    bool m_bGlyphShaping = false;
};

// Plain text extents, without a width table.
class CExtentPlacement : public CGlyphPlacement
{
public:
    using CGlyphPlacement::CGlyphPlacement;
    bool Prepare(HDC dc) override;
    bool Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                 int charCount) override;
    bool GetWidths(HDC dc, const char* text, int byteCount, int justification, bool rightToLeft,
                   std::vector<int>& widths) override;
    bool Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification) override;
};
