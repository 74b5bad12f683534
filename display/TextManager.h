// The text library: multi-line text laid out in a rectangle and drawn into a device context.
//
// A draw splits the text into paragraphs at line ends, breaks each paragraph into lines that
// fit the band by the rule of the selected font's script, aligns the lines and draws them (or
// only lays them out, reporting one rectangle per line and the rectangles of tracked runs).
#pragma once
#include "display/GlyphPlacement.h"
#include "display/LineBreak.h"
#include "platform/gdi/Gdi.h"

#include <memory>
#include <string>
#include <vector>

class CRectList;
class CTextBlock;

constexpr int TEXT_LIBRARY_VERSION = 25801;

// Error codes of the text manager.
constexpr int TEXT_ERROR_NO_TEXT = -7425;
constexpr int TEXT_ERROR_LINE_ADD = -7430;
constexpr int TEXT_ERROR_CAP = -7440;
constexpr int TEXT_ERROR_LINE_SIZE = -7450;

enum TextHAlign
{
    TEXT_HALIGN_LEFT = 0,
    TEXT_HALIGN_RIGHT = 1,
    TEXT_HALIGN_CENTER = 2,
    TEXT_HALIGN_JUSTIFY = 3,
    TEXT_HALIGN_READING = 4, // right for a right-to-left font, left otherwise
};

enum TextVAlign
{
    TEXT_VALIGN_TOP = 0,
    TEXT_VALIGN_BOTTOM = 1,
    TEXT_VALIGN_CENTER = 2,
    TEXT_VALIGN_SPREAD = 3,
};

// The script classes of the fonts' character sets: they choose how lines break and glyphs are
// placed (the classes from Japanese to Thai have their own rules).
enum TextScriptClass : uint8_t
{
    TEXT_SCRIPT_OTHER = 0,
    TEXT_SCRIPT_JAPANESE = 1,
    TEXT_SCRIPT_SIMPLIFIED_CHINESE = 2,
    TEXT_SCRIPT_TRADITIONAL_CHINESE = 3,
    TEXT_SCRIPT_KOREAN = 4,
    TEXT_SCRIPT_HEBREW = 5,
    TEXT_SCRIPT_ARABIC = 6,
    TEXT_SCRIPT_THAI = 7,
    TEXT_SCRIPT_ANSI = 8,
    TEXT_SCRIPT_JOHAB = 9,
    TEXT_SCRIPT_GREEK = 10,
    TEXT_SCRIPT_TURKISH = 11,
    TEXT_SCRIPT_VIETNAMESE = 12,
    TEXT_SCRIPT_EAST_EUROPE = 13,
    TEXT_SCRIPT_RUSSIAN = 14,
    TEXT_SCRIPT_BALTIC = 15,
};

// What ends a line of the text (other values: nothing does).
enum TextLineEndMode
{
    TEXT_LINE_END_CR = 0,
    TEXT_LINE_END_LF = 1,
    TEXT_LINE_END_CR_LF = 2,
};

struct TextParagraph
{
    const char* source;     // its first byte in the caller's text
    std::vector<char> copy; // its bytes, then the end character (and a zero)
};

struct TextFragment
{
    int x = 0;
    int height = 0;
    int width = 0;
    std::vector<char> text; // its bytes, then the end character (and a zero)
    COLORREF textColour = 0;
    COLORREF bkColour = 0;
    bool transparent = true;
    const char* source = nullptr; // its first byte in the caller's text
};

struct TextLine
{
    int width = 0;
    int hOffset = 0;
    int vOffset = 0;
    int extra = 0;     // justification: pixels shared out over the break characters
    int gap = 0;       // pixels added after the line
    int remainder = 0; // pixels
    int height = 0;
    const char* source = nullptr;
    bool lastLine = false;
    std::vector<std::unique_ptr<TextFragment>> fragments;
};

// The font of the text manager: its GDI description and what the selected font decides.
class CTextFont
{
public:
    CTextFont();
    ~CTextFont();
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    // CreateFontA with the description.
    HFONT CreateFont() const;
    // Selects the font into the device context, reads its metrics and chooses the line breaker,
    // the glyph placement and the flags; answers the object selected before.
    HGDIOBJ Select(HDC dc, HFONT font);
    // Whether a line ends at p, by the line-end mode.
    bool IsLineEnd(const char* p) const;

    uint8_t GetBreakChar() const { return m_BreakChar; }
    uint8_t GetSecondBlank() const { return m_SecondBlank; }
    uint8_t GetEndChar() const { return m_EndChar; }
    int GetLineHeight() const { return m_nLineHeight; }
    bool IsRightToLeft() const { return m_bRightToLeft; }
    bool HasHiddenBreaks() const { return m_bHiddenBreaks; }
    bool HasDoubleByteWidths() const { return m_bDoubleByteWidths; }
    CGlyphPlacement* GetPlacement() const { return m_pPlacement.get(); }
    CTextLineBreaker* GetLineBreaker() const { return m_pLineBreaker.get(); }

    // The script class of a character set (TEXT_SCRIPT_OTHER for one without a class).
    static TextScriptClass ScriptClassOf(int charSet);

    // The description, in the order of the CreateFontA arguments.
    int m_nHeight = 12;
    int m_nWidth = 9;
    int m_nEscapement = 0;
    int m_nOrientation = 0;
    int m_nWeight = 400;
    int m_nItalic = 0;
    int m_nUnderline = 0;
    int m_nStrikeOut = 0;
    int m_nCharSet = DEFAULT_CHARSET;
    int m_nOutPrecision = 0;
    int m_nClipPrecision = 0;
    int m_nQuality = ANTIALIASED_QUALITY;
    int m_nPitchAndFamily = VARIABLE_PITCH;
    const char* m_pFaceName = "Arial";

    // The selection.
    uint8_t m_BreakChar = 0x20;
    uint8_t m_SecondBlank = 0x09;
    uint8_t m_EndChar = 0;
    int m_nLineEndMode = TEXT_LINE_END_LF; // a TextLineEndMode; other values: no line ends
    TextScriptClass m_ScriptClass = TEXT_SCRIPT_OTHER;
    int m_nLineHeight = 0;
    std::unique_ptr<CTextLineBreaker> m_pLineBreaker;
    int m_nScriptOverride = 0; // TEXT_SCRIPT_JAPANESE to TEXT_SCRIPT_THAI: behave as that class
    bool m_bRightToLeft = false;
    bool m_bHiddenBreaks = false;
    bool m_bDoubleByteWidths = false;
    HFONT m_hSelectedFont = nullptr;
    int m_nAveCharWidth = 0;
    std::unique_ptr<CGlyphPlacement> m_pPlacement;
};

class CTextManager
{
public:
    CTextManager();
    ~CTextManager();
    CTextManager(const CTextManager&) = delete;
    CTextManager& operator=(const CTextManager&) = delete;

    // Warns when the caller was built for another version; false only when the platform
    // cannot be identified.
    bool CheckVersion(int callerVersion);
    // Lays out and (with the draw flag) draws the text into the device context, on which the
    // font has been selected with CTextFont::Select.
    bool Draw(HDC dc, CRectList* lines, CTextBlock* block);

    int GetErrorCode() const { return m_nErrorCode; }
    int GetErrorArgument() const { return m_nErrorArgument; }
    const char* GetErrorText() const { return ReportError(m_nErrorCode); }
    const char* GetVersionString() const { return m_pVersion; }
    // The message of an error code, in a buffer shared by every text manager.
    static const char* ReportError(int code);
    int NextTabStop(int x) const;

    const TextParagraph* GetFirstParagraph();
    const TextParagraph* GetNextParagraph();
    bool IsInsideTextArea(int x, int y, int width, int height) const;

    // The Windows NT flag of the library (set by CheckVersion).
    static bool IsWindowsNT();

    // Steps of a draw (public for the tests of each step).
    using Lines = std::vector<std::unique_ptr<TextLine>>;
    bool SplitParagraphs();
    bool BreakLines(Lines& lines);
    bool MeasureRange(const char* first, const char* last, int x, int& xEnd, int& height);
    bool AddLineFragment(int lineIndex, int height, int x, int xEnd, const char* first, const char* last,
                         Lines& lines, const char* source, const char* paragraph, bool lastLine);
    bool AlignHorizontally(Lines& lines);
    bool AlignVertically(Lines& lines);
    bool OutputLines(Lines& lines, CRectList* list, CTextBlock* block);
    bool FreeLines(Lines& lines);
    bool SaveDCState();
    bool PrepareDC();
    bool RestoreDCState();

    struct TextArea
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int marginLeft = 0;
        int marginRight = 0;
        int marginTop = 0;
        int marginBottom = 0;
        int tabCount = 0;
        const int* tabs = nullptr;
        int tabStep = 40;
    };
    struct TextRecord
    {
        int length = 0;
        const char* text = "";
        COLORREF textColour = 0xFFFFFF;
        COLORREF bkColour = 0;
        bool transparent = true;
    };
    struct LayoutRecord
    {
        int spacingPercent = 100;
        int extraSpacing = 0;
        int hAlign = TEXT_HALIGN_LEFT;
        int vAlign = TEXT_VALIGN_TOP;
        bool justifyLastLines = false;
    };

    const char* m_pVersion = nullptr;
    int m_nErrorCode = 0;
    int m_nErrorArgument = 0;
    CTextFont m_Font;
    TextArea m_Area;
    TextRecord m_Text;
    LayoutRecord m_Layout;
    std::vector<std::unique_ptr<TextParagraph>> m_Paragraphs;
    size_t m_ParagraphCursor = 0;
    bool m_bSaveDCState = true;
    bool m_bBreakLongWords = false;
    bool m_bWholeLinesOnly = false;
    bool m_bClipToArea = false;
    bool m_bDraw = true;
    HDC m_hDC = nullptr;

    struct SavedDCState
    {
        UINT textAlign = 0;
        int mapMode = 0;
        COLORREF textColour = 0;
        COLORREF bkColour = 0;
        int bkMode = 0;
        HGDIOBJ font = nullptr;
    } m_Saved;

private:
    void SetError(int code, int argument)
    {
        m_nErrorCode = code;
        m_nErrorArgument = argument;
    }
    void FreeParagraphs();
    bool AtEnd(const char* p) const { return *p == static_cast<char>(m_Font.m_EndChar) || *p == 0; }
    int CharCount(const char* text) const;
};
