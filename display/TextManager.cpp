/*
 * Lays out a block of text in a rectangular area and draws it through GDI. CTextFont chooses a
 * line breaker, a glyph placement and flags for double-byte widths, right-to-left reading and
 * hidden break characters, taking them from the selected font's character set or from an override.
 * CTextManager::Draw runs fixed stages in order: save the DC state when asked, prepare the DC,
 * split the text into paragraphs at line ends, break each paragraph into measured lines, align the
 * lines horizontally and vertically, output them to the DC, an optional rectangle list and an
 * optional text block, and restore the DC. Each stage clears the error state first, and the run
 * stops at the first stage that returns false.
 */
#include "display/TextManager.h"

#include "display/RectList.h"
#include "display/TextBlock.h"
#include "platform/system/Debug.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char kBanner[] = "Vexo Text Library Version 2.58.01";
// Read by MakeHebrewPlacement and set only by CheckVersion, so Hebrew uses extent placement until
// CheckVersion has run.
bool g_bWindowsNT = false;
// A shared buffer returned by ReportError; each call overwrites the previous message.
char g_ErrorText[512];

using TextChars::Next;
using TextChars::Prev;

struct CharSetScript
{
    int charSet;
    TextScriptClass script;
};

// Maps a GDI character set to a script class; ScriptClassOf returns TEXT_SCRIPT_OTHER for any set
// not listed here.
const CharSetScript CHARSET_SCRIPTS[] = {
    {SHIFTJIS_CHARSET, TEXT_SCRIPT_JAPANESE},
    {GB2312_CHARSET, TEXT_SCRIPT_SIMPLIFIED_CHINESE},
    {CHINESEBIG5_CHARSET, TEXT_SCRIPT_TRADITIONAL_CHINESE},
    {HANGUL_CHARSET, TEXT_SCRIPT_KOREAN},
    {HEBREW_CHARSET, TEXT_SCRIPT_HEBREW},
    {ARABIC_CHARSET, TEXT_SCRIPT_ARABIC},
    {THAI_CHARSET, TEXT_SCRIPT_THAI},
    {ANSI_CHARSET, TEXT_SCRIPT_ANSI},
    {JOHAB_CHARSET, TEXT_SCRIPT_JOHAB},
    {GREEK_CHARSET, TEXT_SCRIPT_GREEK},
    {TURKISH_CHARSET, TEXT_SCRIPT_TURKISH},
    {VIETNAMESE_CHARSET, TEXT_SCRIPT_VIETNAMESE},
    {EASTEUROPE_CHARSET, TEXT_SCRIPT_EAST_EUROPE},
    {RUSSIAN_CHARSET, TEXT_SCRIPT_RUSSIAN},
    {BALTIC_CHARSET, TEXT_SCRIPT_BALTIC},
};

template <class Breaker> std::unique_ptr<CTextLineBreaker> MakeLineBreaker(CTextFont* font)
{
    return std::make_unique<Breaker>(font);
}

template <class Placement> std::unique_ptr<CGlyphPlacement> MakePlacement(CTextFont* font)
{
    return std::make_unique<Placement>(font);
}

// Hebrew places through ABC widths on Windows NT, through extents elsewhere.
std::unique_ptr<CGlyphPlacement> MakeHebrewPlacement(CTextFont* font)
{
    if (CTextManager::IsWindowsNT())
        return std::make_unique<CAbcPlacement>(font);
    return std::make_unique<CExtentPlacement>(font);
}

// What a script class chooses: its line breaker, its glyph placement and its flags.
struct ScriptRules
{
    int script;
    std::unique_ptr<CTextLineBreaker> (*makeLineBreaker)(CTextFont*);
    std::unique_ptr<CGlyphPlacement> (*makePlacement)(CTextFont*);
    bool doubleByteWidths;
    bool rightToLeft;
    bool hiddenBreaks;
};

// Select searches this table for the script class and falls back to WESTERN_RULES for any class
// not listed, including ANSI, Greek and the other European classes.
const ScriptRules SCRIPT_RULES[] = {
    {TEXT_SCRIPT_JAPANESE, MakeLineBreaker<CJapaneseLineBreaker>, MakePlacement<CAbcPlacement>, true, false, false},
    {TEXT_SCRIPT_SIMPLIFIED_CHINESE, MakeLineBreaker<CSimplifiedChineseLineBreaker>,
     MakePlacement<CComplexScriptPlacement>, true, false, false},
    {TEXT_SCRIPT_TRADITIONAL_CHINESE, MakeLineBreaker<CTraditionalChineseLineBreaker>,
     MakePlacement<CComplexScriptPlacement>, true, false, false},
    {TEXT_SCRIPT_KOREAN, MakeLineBreaker<CKoreanLineBreaker>, MakePlacement<CComplexScriptPlacement>, true, false,
     false},
    {TEXT_SCRIPT_HEBREW, MakeLineBreaker<CWesternLineBreaker>, MakeHebrewPlacement, false, true, false},
    {TEXT_SCRIPT_ARABIC, MakeLineBreaker<CWesternLineBreaker>, MakePlacement<CComplexScriptPlacement>, false, true,
     false},
    {TEXT_SCRIPT_THAI, MakeLineBreaker<CWesternLineBreaker>, MakePlacement<CComplexScriptPlacement>, false, false,
     true},
};

// Every other class.
const ScriptRules WESTERN_RULES = {TEXT_SCRIPT_OTHER, MakeLineBreaker<CWesternLineBreaker>,
                                   MakePlacement<CAbcPlacement>, false, false, false};
} // namespace

// ---- font --------------------------------------------------------------------------------

CTextFont::CTextFont() = default;
CTextFont::~CTextFont() = default;

HFONT CTextFont::CreateFont() const
{
    return CreateFontA(m_nHeight, m_nWidth, m_nEscapement, m_nOrientation, m_nWeight, static_cast<DWORD>(m_nItalic),
                       static_cast<DWORD>(m_nUnderline), static_cast<DWORD>(m_nStrikeOut),
                       static_cast<DWORD>(m_nCharSet), static_cast<DWORD>(m_nOutPrecision),
                       static_cast<DWORD>(m_nClipPrecision), static_cast<DWORD>(m_nQuality),
                       static_cast<DWORD>(m_nPitchAndFamily), m_pFaceName);
}

TextScriptClass CTextFont::ScriptClassOf(int charSet)
{
    for (const CharSetScript& row : CHARSET_SCRIPTS)
        if (row.charSet == charSet)
            return row.script;
    return TEXT_SCRIPT_OTHER;
}

HGDIOBJ CTextFont::Select(HDC dc, HFONT font)
{
    HGDIOBJ previous = SelectObject(dc, font);
    // A new font handle drops the cached placement, so a placement prepared for another font is
    // never reused.
    const bool changed = font != m_hSelectedFont;
    if (changed)
        m_pPlacement.reset();
    m_hSelectedFont = font;

    HGDIOBJ current = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    // If GetTextMetricsA fails, the metrics and script class keep the values of the previously
    // selected font.
    if (GetTextMetricsA(dc, &metrics))
    {
        m_BreakChar = metrics.tmBreakChar;
        m_nLineHeight = metrics.tmHeight;
        m_nAveCharWidth = metrics.tmAveCharWidth;
        m_ScriptClass = ScriptClassOf(metrics.tmCharSet);
    }
    if (current)
        SelectObject(dc, current);

    // An override inside the Japanese-to-Thai range of script classes takes precedence over the
    // font's own class; any other override value is ignored.
    const int scriptClass = (m_nScriptOverride >= TEXT_SCRIPT_JAPANESE && m_nScriptOverride <= TEXT_SCRIPT_THAI)
                                ? m_nScriptOverride
                                : m_ScriptClass;
    const ScriptRules* rules = &WESTERN_RULES;
    for (const ScriptRules& row : SCRIPT_RULES)
        if (row.script == scriptClass)
            rules = &row;
    // The line breaker is rebuilt on every Select, unlike the placement.
    m_pLineBreaker = rules->makeLineBreaker(this);
    // A placement is kept while the same font stays selected.
    if (!m_pPlacement)
        m_pPlacement = rules->makePlacement(this);
    m_bDoubleByteWidths = rules->doubleByteWidths;
    m_bRightToLeft = rules->rightToLeft;
    m_bHiddenBreaks = rules->hiddenBreaks;
    // Prepare runs only when the font changed, after the new placement has been made.
    if (changed)
        m_pPlacement->Prepare(dc);
    return previous;
}

bool CTextFont::IsLineEnd(const char* p) const
{
    // In CR + LF mode both bytes are needed, so a lone CR or LF stays inside the paragraph.
    switch (m_nLineEndMode)
    {
    case TEXT_LINE_END_CR:
        return *p == 0x0D;
    case TEXT_LINE_END_LF:
        return *p == 0x0A;
    case TEXT_LINE_END_CR_LF:
        return p[0] == 0x0D && p[1] == 0x0A;
    default:
        return false;
    }
}

// ---- text manager ------------------------------------------------------------------------

CTextManager::CTextManager() = default;

CTextManager::~CTextManager() { FreeParagraphs(); }

bool CTextManager::IsWindowsNT() { return g_bWindowsNT; }

bool CTextManager::CheckVersion(int callerVersion)
{
    SetError(0, 0);
    // A version mismatch only warns: the call still succeeds and the library is set up.
    if (callerVersion != TEXT_LIBRARY_VERSION)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "VEXOTD.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for updated "
                      "library\nat technical direction offices.\n",
                      callerVersion, TEXT_LIBRARY_VERSION);
        MessageBoxA(nullptr, text, "WARNING...", MB_OK);
    }
    m_pVersion = kBanner;
    // This platform answers as Windows NT does.
    g_bWindowsNT = true;
    return true;
}

const char* CTextManager::ReportError(int code)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "VexoText Manager Error %4d\t", code);
    const char* message;
    switch (code)
    {
    case TEXT_ERROR_NO_TEXT:
        message = "%sNo text is defined to be displayed.";
        break;
    case TEXT_ERROR_LINE_ADD:
        message = "%sProblem with hline adding. Contact DT";
        break;
    case TEXT_ERROR_CAP:
        message = "%sProblem with cap computing. Contact DT.";
        break;
    case TEXT_ERROR_LINE_SIZE:
        message = "%sProblem with line size computaing. Contact DT.";
        break;
    default:
        message = "%sUndefined error.";
        break;
    }
    // Each message takes the prefix through %s, so it starts with the code padded to four columns
    // and a tab.
    std::snprintf(g_ErrorText, sizeof g_ErrorText, message, prefix);
    return g_ErrorText;
}

int CTextManager::NextTabStop(int x) const
{
    // The list is searched in order and the first stop strictly right of x is taken; past the last
    // stop, or without a list, x advances by tabStep.
    if (m_Area.tabs)
        for (int i = 0; i < m_Area.tabCount; ++i)
            if (m_Area.tabs[i] > x)
                return m_Area.tabs[i];
    return x + m_Area.tabStep;
}

const TextParagraph* CTextManager::GetFirstParagraph()
{
    m_ParagraphCursor = 0;
    return m_Paragraphs.empty() ? nullptr : m_Paragraphs[0].get();
}

const TextParagraph* CTextManager::GetNextParagraph()
{
    // Past the last paragraph the cursor is parked at the end, so later calls keep returning null.
    if (m_ParagraphCursor + 1 >= m_Paragraphs.size())
    {
        m_ParagraphCursor = m_Paragraphs.size();
        return nullptr;
    }
    return m_Paragraphs[++m_ParagraphCursor].get();
}

bool CTextManager::IsInsideTextArea(int x, int y, int width, int height) const
{
    const TextArea& a = m_Area;
    // Area bounds are inclusive, hence the -1: a box 10 pixels wide starting at left + marginLeft
    // fits when its last column, x + 9, is no further right than right - marginRight.
    return x >= a.left + a.marginLeft && x + width - 1 <= a.right - a.marginRight && y >= a.top + a.marginTop &&
           y + height - 1 <= a.bottom - a.marginBottom;
}

void CTextManager::FreeParagraphs()
{
    m_Paragraphs.clear();
    m_ParagraphCursor = 0;
}

int CTextManager::CharCount(const char* text) const
{
    int n = 0;
    const char end = static_cast<char>(m_Font.m_EndChar);
    // Steps through TextChars::Next, so the count is in characters as that function steps them,
    // not in bytes.
    for (const char* p = text; !AtEnd(p); p = Next(p, end))
        ++n;
    return n;
}

bool CTextManager::Draw(HDC dc, CRectList* list, CTextBlock* block)
{
    SetError(0, 0);
    m_hDC = dc;
    // Paragraphs from the previous draw are dropped before the DC is touched.
    FreeParagraphs();
    if (m_bSaveDCState && !SaveDCState())
        return false;
    if (!PrepareDC())
        return false;
    if (!SplitParagraphs())
        return false;
    // Only the collected rectangles are reset; the caller's runs stay for Collect to match.
    if (block)
        block->ResetResults();
    Lines lines;
    // Evaluation stops at the first stage that fails, and RestoreDCState is then skipped, leaving
    // the DC as PrepareDC set it.
    if (!BreakLines(lines) || !AlignHorizontally(lines) || !AlignVertically(lines) ||
        !OutputLines(lines, list, block) || !FreeLines(lines))
        return false;
    if (m_bSaveDCState && !RestoreDCState())
        return false;
    return true;
}

bool CTextManager::SaveDCState()
{
    SetError(0, 0);
    m_Saved.mapMode = GetMapMode(m_hDC);
    m_Saved.textAlign = GetTextAlign(m_hDC);
    m_Saved.textColour = GetTextColor(m_hDC);
    m_Saved.bkColour = GetBkColor(m_hDC);
    m_Saved.bkMode = GetBkMode(m_hDC);
    // SelectObject returns the font that was in the DC, and RestoreDCState puts that font back.
    m_Saved.font = SelectObject(m_hDC, m_Font.m_hSelectedFont);
    return true;
}

bool CTextManager::PrepareDC()
{
    SetError(0, 0);
    SetMapMode(m_hDC, MM_TEXT);
    // Text is placed from each fragment's top-left corner in device units, and the current
    // position is never moved.
    SetTextAlign(m_hDC, TA_NOUPDATECP | TA_LEFT | TA_TOP);
    SelectObject(m_hDC, m_Font.m_hSelectedFont);
    return true;
}

bool CTextManager::RestoreDCState()
{
    SetError(0, 0);
    SetBkMode(m_hDC, m_Saved.bkMode);
    SetBkColor(m_hDC, m_Saved.bkColour);
    SetTextColor(m_hDC, m_Saved.textColour);
    SetTextAlign(m_hDC, m_Saved.textAlign);
    SetMapMode(m_hDC, m_Saved.mapMode);
    if (m_Saved.font)
        SelectObject(m_hDC, m_Saved.font);
    return true;
}

bool CTextManager::SplitParagraphs()
{
    SetError(0, 0);
    FreeParagraphs();
    const char* text = m_Text.text;
    if (!text || m_Text.length == 0)
    {
        SetError(TEXT_ERROR_NO_TEXT, 0);
        return false;
    }
    const char end = static_cast<char>(m_Font.m_EndChar);
    const char* start = text;
    const char* p = text;
    for (;;)
    {
        const bool atEnd = AtEnd(p);
        const bool lineEnd = !atEnd && m_Font.IsLineEnd(p);
        // A paragraph closes at a line end, at the end of the text, or once it spans m_Text.length
        // bytes from its start.
        if (lineEnd || atEnd || p - start >= m_Text.length)
        {
            auto paragraph = std::make_unique<TextParagraph>();
            paragraph->source = start;
            // Each paragraph keeps a copy ending in the end character and a zero, so the breaking
            // code can stop on either; source keeps the matching address in the caller's text.
            paragraph->copy.assign(start, p);
            paragraph->copy.push_back(end);
            paragraph->copy.push_back(0);
            m_Paragraphs.push_back(std::move(paragraph));
            if (atEnd)
                break;
            p = Next(p, end);
            // The line feed of a carriage return + line feed pair.
            if (lineEnd && m_Font.m_nLineEndMode == 2 && !AtEnd(p))
                p = Next(p, end);
            start = p;
            continue;
        }
        p = Next(p, end);
    }
    return true;
}

bool CTextManager::MeasureRange(const char* first, const char* last, int x, int& xEnd, int& height)
{
    SetError(0, 0);
    // An empty range (no last character, or last before first) measures as zero width at x and is
    // not treated as an error.
    if (!last || last < first)
    {
        xEnd = x;
        height = 0;
        return true;
    }
    const char end = static_cast<char>(m_Font.m_EndChar);
    // last is the range's last character, so the byte count runs from first to the start of the
    // character after last.
    const long count = static_cast<long>(Next(last, end) - first);
    if (count < 0)
    {
        SetError(TEXT_ERROR_CAP, 0);
        return false;
    }
    std::vector<char> copy;
    const char* text = first;
    int bytes = static_cast<int>(count);
    // Hidden break characters take no width, so they are removed from a measuring copy first.
    if (m_Font.m_bHiddenBreaks)
    {
        for (const char* p = first; p < first + count; ++p)
            if (*p != static_cast<char>(m_Font.m_BreakChar))
                copy.push_back(*p);
        bytes = static_cast<int>(copy.size());
        copy.push_back(end);
        copy.push_back(0);
        text = copy.data();
    }
    CGlyphPlacement* placement = m_Font.m_pPlacement.get();
    SIZE size{0, 0};
    // A missing placement or a failed measure stops the draw with a line-size error.
    if (!placement || !placement->Measure(m_hDC, text, bytes, size, 0, 0, -1))
    {
        SetError(TEXT_ERROR_LINE_SIZE, 0);
        return false;
    }
    xEnd = x + size.cx;
    height = size.cy;
    return true;
}

bool CTextManager::AddLineFragment(int lineIndex, int height, int x, int xEnd, const char* first, const char* last,
                                   Lines& lines, const char* source, const char* paragraph, bool lastLine)
{
    SetError(0, 0);
    const char end = static_cast<char>(m_Font.m_EndChar);
    // A null last gives an empty fragment, whose height falls back to the font's line height.
    const long count = last ? static_cast<long>(Next(last, end) - first) : 0;
    if (count < 0 || lineIndex < 0)
    {
        SetError(TEXT_ERROR_LINE_ADD, 0);
        return false;
    }
    // Lines are created on demand up to lineIndex, so a fragment can be added to any line index.
    while (lines.size() <= static_cast<size_t>(lineIndex))
        lines.push_back(std::make_unique<TextLine>());
    TextLine& line = *lines[static_cast<size_t>(lineIndex)];

    auto fragment = std::make_unique<TextFragment>();
    fragment->x = x;
    fragment->height = count ? height : m_Font.m_nLineHeight;
    fragment->width = xEnd - x;
    for (const char* p = first; p < first + count; ++p)
        if (!m_Font.m_bHiddenBreaks || *p != static_cast<char>(m_Font.m_BreakChar))
            fragment->text.push_back(*p);
    fragment->text.push_back(end);
    fragment->text.push_back(0);
    fragment->textColour = m_Text.textColour;
    fragment->bkColour = m_Text.bkColour;
    fragment->transparent = m_Text.transparent;
    // The fragment's offset in the paragraph copy is mapped back into the caller's text, so its
    // source address matches the addresses that text block runs point at.
    fragment->source = source + (first - paragraph);

    // A line's width is the sum of its fragments' widths and its height is the tallest fragment's;
    // its source and last-line mark come from the latest fragment.
    line.width += fragment->width;
    line.height = std::max(line.height, fragment->height);
    line.source = fragment->source;
    line.lastLine = lastLine;
    line.fragments.push_back(std::move(fragment));
    return true;
}

bool CTextManager::BreakLines(Lines& lines)
{
    SetError(0, 0);
    const char end = static_cast<char>(m_Font.m_EndChar);
    const char breakChar = static_cast<char>(m_Font.m_BreakChar);
    const TextArea& a = m_Area;
    const int x0 = a.left + a.marginLeft;
    const int limit = a.right - a.marginRight;
    // band equals limit - x0, the usable width. estimate is how many average characters fit: a
    // 200-pixel band with 8-pixel characters gives 25.
    const int band = a.right - a.marginRight - a.left - a.marginLeft;
    const int estimate = m_Font.m_nAveCharWidth > 0 ? band / m_Font.m_nAveCharWidth : 0;
    int lineIndex = 0;

    for (const auto& paragraph : m_Paragraphs)
    {
        const char* s = paragraph->copy.data();
        const char* b = s;
        int xEnd = x0;
        int height = 0;
        for (;;)
        {
            // Estimate from the average character width, then measure back or forth.
            const char* e = b;
            for (int i = 0; i < estimate && !AtEnd(e); ++i)
                e = Next(e, end);
            // Prev(b, e) is the character just before e, so each measure covers b up to, but not
            // including, e.
            MeasureRange(b, Prev(b, e), x0, xEnd, height);
            if (xEnd > limit)
            {
                // Too wide: e steps back until the range before it fits, then is set back to the
                // last position whose range did not fit, along with that width.
                for (;;)
                {
                    const char* savedE = e;
                    const int savedX = xEnd;
                    const char* before = Prev(b, e);
                    if (!before)
                        break;
                    e = before;
                    MeasureRange(b, Prev(b, e), x0, xEnd, height);
                    if (xEnd <= limit)
                    {
                        e = savedE;
                        xEnd = savedX;
                        break;
                    }
                }
            }
            else
            {
                // Fits: e steps forward until the range overflows or the paragraph ends.
                while (!AtEnd(e))
                {
                    e = Next(e, end);
                    MeasureRange(b, Prev(b, e), x0, xEnd, height);
                    if (xEnd > limit)
                        break;
                }
            }

            // A fitting measure here means the rest of the paragraph fits, because the forward
            // loop stops inside the text only on overflow.
            if (xEnd <= limit || AtEnd(b))
            {
                // The paragraph's last line (or, in a band too narrow for anything, its end).
                AddLineFragment(lineIndex++, height, x0, xEnd, b, Prev(b, e), lines, paragraph->source, s, true);
                break;
            }

            // e is just past the first character that does not fit.
            int blanks = 0;
            int skip = 0;
            CTextLineBreaker* breaker = m_Font.m_pLineBreaker.get();
            // The breaker searches from the paragraph start s up to e and reports through skip how
            // many characters to drop at the break. Without a breaker g is s, which sends control
            // to the word-cutting or overflow branch.
            const char* g = breaker ? breaker->FindBreak(s, e, blanks, skip) : s;
            const char* next;
            if (g > b)
            {
                MeasureRange(b, Prev(b, g), x0, xEnd, height);
                AddLineFragment(lineIndex++, height, x0, xEnd, b, Prev(b, g), lines, paragraph->source, s, false);
                next = g;
                for (int i = 0; i < skip && !AtEnd(next); ++i)
                    next = Next(next, end);
                // Break characters at the start of the next line are skipped, so that line does
                // not begin with blanks.
                while (*next == breakChar && !AtEnd(next))
                    next = Next(next, end);
            }
            else if (m_bBreakLongWords)
            {
                // Cut the word before its first character that does not fit; a line always
                // takes at least one character, even from a band narrower than it.
                const char* f = Prev(b, e);
                // When e is only one character past b, that character goes on the line alone, so
                // every pass moves forward and the loop ends.
                if (!f || f <= b)
                    f = Next(b, end);
                MeasureRange(b, Prev(b, f), x0, xEnd, height);
                AddLineFragment(lineIndex++, height, x0, xEnd, b, Prev(b, f), lines, paragraph->source, s,
                                AtEnd(f));
                if (AtEnd(f))
                    break;
                next = f;
            }
            else
            {
                // Without word cutting, a word wider than the band runs past it to its end.
                const char* f = e;
                // The whole word stays on this line: f runs on to the next break character or to
                // the paragraph end.
                while (!AtEnd(f) && *f != breakChar)
                    f = Next(f, end);
                MeasureRange(b, Prev(b, f), x0, xEnd, height);
                AddLineFragment(lineIndex++, height, x0, xEnd, b, Prev(b, f), lines, paragraph->source, s,
                                AtEnd(f));
                if (AtEnd(f))
                    break;
                next = f;
                while (*next == breakChar && !AtEnd(next))
                    next = Next(next, end);
            }
            b = next;
        }
    }
    return true;
}

bool CTextManager::AlignHorizontally(Lines& lines)
{
    SetError(0, 0);
    const TextArea& a = m_Area;
    const int band = a.right - a.marginRight - a.marginLeft - a.left;
    int mode = m_Layout.hAlign;
    // Reading-order alignment becomes left or right according to the font's direction, and scripts
    // with hidden breaks are never justified.
    if (mode == TEXT_HALIGN_READING)
        mode = m_Font.m_bRightToLeft ? TEXT_HALIGN_RIGHT : TEXT_HALIGN_LEFT;
    if (m_Font.m_bHiddenBreaks && mode == TEXT_HALIGN_JUSTIFY)
        mode = TEXT_HALIGN_LEFT;
    for (auto& line : lines)
    {
        int m = mode;
        // The last line of a paragraph is not justified unless justifyLastLines is set; it is
        // aligned to the reading start instead.
        if (m == TEXT_HALIGN_JUSTIFY && line->lastLine && !m_Layout.justifyLastLines)
            m = m_Font.m_bRightToLeft ? TEXT_HALIGN_RIGHT : TEXT_HALIGN_LEFT;
        line->hOffset = 0;
        line->extra = 0;
        switch (m)
        {
        case TEXT_HALIGN_RIGHT:
            line->hOffset = band - line->width;
            break;
        case TEXT_HALIGN_CENTER:
            // Integer division: 5 spare pixels give an offset of 2.
            line->hOffset = (band - line->width) / 2;
            break;
        case TEXT_HALIGN_JUSTIFY:
            // A justified line keeps an offset of 0 and passes the leftover band width as extra to
            // Draw and Collect.
            line->extra = band - line->width;
            break;
        default:
            break;
        }
    }
    return true;
}

bool CTextManager::AlignVertically(Lines& lines)
{
    SetError(0, 0);
    const TextArea& a = m_Area;
    const int bandHeight = a.bottom - a.marginBottom - a.marginTop - a.top;
    const int percent = m_Layout.spacingPercent;
    const int extra = m_Layout.extraSpacing;
    long sum = 0;
    long sumScaled = 0;
    for (const auto& line : lines)
    {
        sum += line->height + extra;
        // total scales the sum once, while sumScaled scales each line and rounds down each time;
        // their difference is the number of pixels lost to rounding. Three lines of 13 at 150
        // percent: total 58, sumScaled 57, remainder 1.
        sumScaled += static_cast<long>(line->height + extra) * percent / 100;
    }
    const long total = sum * percent / 100;
    const long n = static_cast<long>(lines.size());
    long offset = 0;
    long gap = 0;
    long remainder = total - sumScaled;
    switch (m_Layout.vAlign)
    {
    case TEXT_VALIGN_TOP:
        break;
    case TEXT_VALIGN_BOTTOM:
        offset = bandHeight - total;
        break;
    case TEXT_VALIGN_CENTER:
        offset = (bandHeight - total) / 2;
        break;
    case TEXT_VALIGN_SPREAD:
        if (n > 1)
        {
            // Spread splits the spare height into equal gaps between lines, and whatever does not
            // divide evenly joins the rounding remainder: 10 spare pixels over 4 lines give a gap
            // of 3 and 1 left over.
            gap = (bandHeight - total) / (n - 1);
            remainder = (bandHeight - total) % (n - 1) + (total - sumScaled);
        }
        break;
    default:
        // An unknown vertical mode leaves each line's vOffset, gap and remainder untouched.
        return true;
    }
    for (auto& line : lines)
    {
        line->vOffset = static_cast<int>(offset);
        line->gap = static_cast<int>(gap);
        line->remainder = static_cast<int>(remainder);
    }
    return true;
}

bool CTextManager::OutputLines(Lines& lines, CRectList* list, CTextBlock* block)
{
    SetError(0, 0);
    if (lines.empty())
        return true;
    const TextArea& a = m_Area;
    const int bottom = a.bottom - a.marginBottom;
    // Every line carries the same vOffset and remainder, so the first line's values serve for all
    // of them.
    long y = a.top + a.marginTop + lines[0]->vOffset;
    int remainder = lines[0]->remainder;
    CGlyphPlacement* placement = m_Font.m_pPlacement.get();
    for (size_t k = 0; k < lines.size(); ++k)
    {
        TextLine& line = *lines[k];
        bool recorded = false;
        for (const auto& fragment : line.fragments)
        {
            const int x = line.hOffset + fragment->x;
            const int top = static_cast<int>(y);
            // With whole lines only, a fragment must end no lower than the bottom bound; otherwise
            // it only has to start above it.
            bool visible = m_bWholeLinesOnly ? y + fragment->height <= bottom : y < bottom;
            if (m_bClipToArea)
                visible = visible && IsInsideTextArea(x, top, line.width + line.extra, line.height);
            if (!visible)
                continue;
            if (m_bDraw && placement)
            {
                SetTextColor(m_hDC, fragment->textColour);
                SetBkColor(m_hDC, fragment->bkColour);
                SetBkMode(m_hDC, fragment->transparent ? TRANSPARENT : OPAQUE);
                placement->Draw(m_hDC, fragment->text.data(), CharCount(fragment->text.data()), POINT{x, top},
                                m_Font.m_bRightToLeft, line.extra);
            }
            // The rectangle list gets one entry per line, at the line's first visible fragment,
            // tagged with the line's source address.
            if (list && !recorded)
            {
                list->Add(x, top, line.width + line.extra, line.height,
                          reinterpret_cast<CRectList::Value>(line.source));
                recorded = true;
            }
            if (block)
            {
                // Collect needs x at the start in reading order, which for right-to-left text is
                // the fragment's right edge, widened by the justification extra.
                const int startX = m_Font.m_bRightToLeft ? x + fragment->width + line.extra : x;
                block->Collect(m_hDC, m_Font, static_cast<int>(k), *fragment, startX, top, line.extra);
            }
        }
        // y advances by the scaled line height plus the spread gap. One extra pixel goes to each
        // of the first lines while the remainder lasts, which recovers the pixels lost to
        // rounding.
        y += static_cast<long>(line.height + m_Layout.extraSpacing) * m_Layout.spacingPercent / 100 + line.gap;
        if (remainder != 0)
        {
            y += 1;
            remainder -= 1;
        }
    }
    return true;
}

bool CTextManager::FreeLines(Lines& lines)
{
    SetError(0, 0);
    lines.clear();
    return true;
}
