/*
 * Three ways for a selected font to measure and draw text: a table of ABC widths read per font,
 * the platform's character placement for scripts that reorder or join glyphs, and plain text
 * extents. Each placement keeps a pointer to its CTextFont and asks it for the break, end and
 * line-height values. Prepare must run on the device context after a font change, because it fills
 * the ABC table or the language flags that Measure, GetWidths and Draw read later. Justification
 * pixels are shared out over the break characters, and each fraction is carried on to the next
 * break.
 */
#include "display/GlyphPlacement.h"

#include "display/LineBreak.h"
#include "display/TextManager.h"
#include "platform/system/CodePage.h"

#include <algorithm>

namespace
{
inline uint8_t Byte(const char* text, int i) { return static_cast<uint8_t>(text[i]); }

// Byte length of the character at text[i] within count bytes, by the process's rules.
inline int CharBytes(const char* text, int i, int count)
{
    // A lead byte in the last position within count counts as one byte, so a pair cut off at the
    // end never reads past count.
    return (i + 1 < count && IsDBCSLeadByte(Byte(text, i))) ? 2 : 1;
}

int CountBreaks(const char* text, int byteCount, char breakChar)
{
    int n = 0;
    for (int i = 0; i < byteCount; ++i)
        n += text[i] == breakChar;
    return n;
}
} // namespace

void ShareJustification(const char* text, int byteCount, char breakChar, int justification, int* widths)
{
    const int n = CountBreaks(text, byteCount, breakChar);
    if (n == 0)
        return;
    // For example, 6 pixels over 4 breaks gives a share of 1.5, and the breaks grow by 1, 2, 1 and
    // 2, which adds up to 6.
    const float share = static_cast<float>(justification) / static_cast<float>(n);
    float accumulated = 0.0f;
    for (int i = 0; i < byteCount; ++i)
    {
        if (text[i] != breakChar)
            continue;
        accumulated += share;
        const int whole = static_cast<int>(accumulated);
        widths[i] += whole;
        accumulated -= static_cast<float>(whole);
    }
}

int CGlyphPlacement::BytesOfChars(const char* text, int charCount) const
{
    // Stops early at the font's end character or at a zero byte, so the result can cover fewer
    // than charCount characters.
    const char end = static_cast<char>(m_pFont->GetEndChar());
    const char* p = text;
    for (int n = 0; n < charCount && *p != end && *p != 0; ++n)
        p = TextChars::Next(p, end);
    return static_cast<int>(p - text);
}

// ---- ABC widths --------------------------------------------------------------------------

bool CAbcPlacement::Prepare(HDC dc)
{
    // With double-byte widths, a two-byte code indexes the table directly. It is read in blocks of
    // 256 codes, and the table is reallocated only when its size changes.
    const size_t size = m_pFont->HasDoubleByteWidths() ? 65536 : 256;
    if (m_Table.size() != size)
        m_Table.assign(size, ABC{0, 0, 0});
    for (size_t first = 0; first < size; first += 256)
        GetCharABCWidthsA(dc, static_cast<UINT>(first), static_cast<UINT>(first + 255), &m_Table[first]);
    return true;
}

const ABC& CAbcPlacement::Entry(unsigned code) const
{
    // Codes beyond the table get the zero widths of m_Empty.
    if (code < m_Table.size())
        return m_Table[code];
    return m_Empty;
}

bool CAbcPlacement::GetWidths(HDC, const char* text, int byteCount, int justification, bool rightToLeft,
                              std::vector<int>& widths)
{
    widths.assign(static_cast<size_t>(std::max(byteCount, 0)), 0);
    if (byteCount <= 0 || !text)
        return true;
    int firstLength = 0;
    int lastByte = -1;
    ABC first{0, 0, 0};
    ABC last{0, 0, 0};
    for (int i = 0; i < byteCount;)
    {
        const int length = CharBytes(text, i, byteCount);
        ABC abc;
        if (length == 2)
        {
            // The code is the lead byte times 256 plus the trail byte. For example, bytes 0x81 and
            // 0x40 give 33088.
            const unsigned code = Byte(text, i) * 256u + Byte(text, i + 1);
            if (code < m_Table.size())
            {
                abc = Entry(code);
            }
            else
            {
                // A double-byte character of a single-byte font: its two bytes side by side.
                const ABC& lead = Entry(Byte(text, i));
                const ABC& trail = Entry(Byte(text, i + 1));
                // The lead keeps its A and the trail its C, and everything between goes into B, so
                // the total is the sum of both characters.
                abc = {lead.abcA, lead.abcB + lead.abcC + trail.abcA + trail.abcB, trail.abcC};
            }
        }
        else
        {
            abc = Entry(Byte(text, i));
        }
        // The advance is stored on the character's last byte, and a lead byte keeps 0. Either way
        // the per-byte array advances once per character.
        widths[static_cast<size_t>(i + length - 1)] = abc.abcA + abc.abcB + abc.abcC;
        if (i == 0)
        {
            firstLength = length;
            first = abc;
        }
        last = abc;
        lastByte = i + length - 1;
        i += length;
    }
    // Left to right, a negative C on the last character is replaced by its full A+B extent so the
    // ink is not cut off. A positive A on a single-byte first character is removed so the text
    // starts at its ink. Right to left, the same adjustment is made with the ends mirrored.
    if (!rightToLeft)
    {
        if (last.abcC < 0)
            widths[static_cast<size_t>(lastByte)] = last.abcA + last.abcB;
        if (firstLength == 1 && first.abcA > 0)
            widths[0] -= first.abcA;
    }
    else
    {
        if (firstLength == 1 && first.abcC < 0)
            widths[0] -= first.abcC;
        if (last.abcA > 0)
            widths[static_cast<size_t>(lastByte)] -= last.abcA;
    }
    ShareJustification(text, byteCount, static_cast<char>(m_pFont->GetBreakChar()), justification, widths.data());
    return true;
}

bool CAbcPlacement::Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                            int charCount)
{
    if (charCount == 0)
        return true;
    std::vector<int> widths;
    GetWidths(dc, text, byteCount, justification, m_pFont->IsRightToLeft(), widths);
    long sum = 0;
    int n = 0;
    // Sums the stored advances one character at a time, starting at startByte, which must fall on
    // a character boundary. A negative charCount runs to the end of the byte count.
    for (int i = std::max(startByte, 0); i < byteCount && (charCount < 0 || n < charCount); ++n)
    {
        const int length = CharBytes(text, i, byteCount);
        sum += widths[static_cast<size_t>(i + length - 1)];
        i += length;
    }
    size.cx = static_cast<LONG>(sum);
    // The height comes from the font's line height, not from the text.
    size.cy = m_pFont->GetLineHeight();
    return true;
}

bool CAbcPlacement::Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification)
{
    const int bytes = BytesOfChars(text, charCount);
    if (bytes == 0)
        return true;
    std::vector<int> widths;
    GetWidths(dc, text, bytes, justification, rightToLeft, widths);
    // The per-byte widths go in as the spacing array, so the drawing matches what Measure
    // reported.
    ExtTextOutA(dc, point.x, point.y, rightToLeft ? ETO_RTLREADING : 0, nullptr, text, static_cast<UINT>(bytes),
                widths.data());
    return true;
}

// ---- complex scripts ---------------------------------------------------------------------

bool CComplexScriptPlacement::Prepare(HDC dc)
{
    m_LanguageFlags = GetFontLanguageInfo(dc) & FLI_MASK;
    m_bGlyphShaping = (m_LanguageFlags & GCP_GLYPHSHAPE) != 0;
    return true;
}

void CComplexScriptPlacement::Place(HDC dc, const char* text, int byteCount, int justification,
                                    Results& r) const
{
    const size_t n = static_cast<size_t>(std::max(byteCount, 0));
    // Every array gets one spare entry. The record is filled only after the assigns, because its
    // pointers go into these vectors and stay valid only while results is unchanged.
    r.outString.assign(n + 1, 0);
    r.order.assign(n + 1, 0);
    r.dx.assign(n + 1, 0);
    r.classes.assign(n + 1, 0);
    r.glyphs.assign(n + 1, 0);
    const char breakChar = static_cast<char>(m_pFont->GetBreakChar());
    if (m_pFont->IsRightToLeft())
        r.classes[0] = static_cast<char>(GCPCLASS_POSTBOUNDRTL);
    // The word goes on in the next fragment: the last letter takes its joining form.
    if (m_bGlyphShaping && n > 0 && text[n] != 0 && text[n] != breakChar)
        r.glyphs[0] = GCPGLYPH_LINKAFTER;
    r.record = GCP_RESULTSA{};
    r.record.lStructSize = sizeof(GCP_RESULTSA);
    r.record.lpOutString = r.outString.data();
    r.record.lpOrder = r.order.data();
    r.record.lpDx = r.dx.data();
    r.record.lpCaretPos = nullptr;
    r.record.lpClass = r.classes.data();
    r.record.lpGlyphs = r.glyphs.data();
    r.record.nGlyphs = static_cast<UINT>(n);
    r.record.nMaxFit = static_cast<int>(n);
    if (n == 0)
        return;
    GetCharacterPlacementA(dc, text, byteCount, 0x100000, &r.record, m_LanguageFlags | GCP_CLASSIN);

    const int breaks = CountBreaks(text, byteCount, breakChar);
    if (breaks == 0 || justification == 0)
        return;
    const float share = static_cast<float>(justification) / static_cast<float>(breaks);
    float accumulated = 0.0f;
    UINT k = 0;
    // k counts characters, and a break character's share is added to the advance of the glyph that
    // order maps that character to.
    for (int i = 0; i < byteCount; ++k)
    {
        const int length = CharBytes(text, i, byteCount);
        if (length == 1 && text[i] == breakChar)
        {
            accumulated += share;
            const int whole = static_cast<int>(accumulated);
            if (k < r.record.nGlyphs)
                r.dx[r.order[k]] += whole;
            accumulated -= static_cast<float>(whole);
        }
        i += length;
    }
}

bool CComplexScriptPlacement::GetWidths(HDC dc, const char* text, int byteCount, int justification, bool,
                                        std::vector<int>& widths)
{
    Results r;
    Place(dc, text, byteCount, justification, r);
    // The entries come out per output glyph rather than per input byte, and the rightToLeft flag
    // is ignored.
    widths.assign(r.dx.begin(), r.dx.begin() + std::max(byteCount, 0));
    return true;
}

bool CComplexScriptPlacement::Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification,
                                      int startByte, int charCount)
{
    if (charCount == 0)
        return true;
    Results r;
    Place(dc, text, byteCount, justification, r);
    UINT k = 0;
    int i = 0;
    // Skips the characters before startByte, so that k is the index of the first character to
    // measure.
    while (i < byteCount && i < startByte)
    {
        i += CharBytes(text, i, byteCount);
        ++k;
    }
    long width = 0;
    // Each advance is zeroed once it is read, so a glyph that several characters map to adds its
    // width only once.
    for (int n = 0; k < r.record.nGlyphs && (charCount < 0 || n < charCount); ++n, ++k)
    {
        // A glyph that serves two characters counts once.
        width += r.dx[r.order[k]];
        r.dx[r.order[k]] = 0;
    }
    size.cx = static_cast<LONG>(width);
    size.cy = m_pFont->GetLineHeight();
    return true;
}

bool CComplexScriptPlacement::Draw(HDC dc, const char* text, int charCount, POINT point, bool, int justification)
{
    const int bytes = BytesOfChars(text, charCount);
    if (bytes == 0)
        return true;
    Results r;
    Place(dc, text, bytes, justification, r);
    ExtTextOutA(dc, point.x, point.y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<const char*>(r.glyphs.data()),
                r.record.nGlyphs, r.dx.data());
    return true;
}

// ---- plain extents -----------------------------------------------------------------------

bool CExtentPlacement::Prepare(HDC) { return true; }

// The widths vector is left exactly as the caller passed it.
bool CExtentPlacement::GetWidths(HDC, const char*, int, int, bool, std::vector<int>&) { return true; }

bool CExtentPlacement::Measure(HDC dc, const char* text, int byteCount, SIZE& size, int justification, int startByte,
                               int charCount)
{
    if (charCount == 0)
        return true;
    byteCount = std::max(byteCount, 0);
    if (charCount < 0)
    {
        // A negative C on the last character is added back. For example, an extent of 100 with a C
        // of -3 gives 103.
        GetTextExtentPoint32A(dc, text, byteCount, &size);
        ABC abc{};
        if (byteCount > 0)
        {
            const UINT code = Byte(text, byteCount - 1);
            if (GetCharABCWidthsA(dc, code, code, &abc) && abc.abcC < 0)
                size.cx -= abc.abcC;
        }
        return true;
    }
    startByte = std::clamp(startByte, 0, byteCount);
    int end = startByte;
    for (int n = 0; n < charCount && end < byteCount; ++n)
        end += CharBytes(text, end, byteCount);
    SIZE before{0, 0}, after{0, 0};
    // The range's width is the extent of the prefix ending at end minus the extent of the prefix
    // ending at startByte.
    GetTextExtentPoint32A(dc, text, startByte, &before);
    GetTextExtentPoint32A(dc, text, end, &after);
    long width = after.cx - before.cx;
    const char breakChar = static_cast<char>(m_pFont->GetBreakChar());
    const int breaks = CountBreaks(text, byteCount, breakChar);
    if (breaks > 0)
    {
        const int inRange = CountBreaks(text + startByte, end - startByte, breakChar);
        // Justification is given in proportion to the breaks inside the range, then rounded. For
        // example, 10 pixels over 4 breaks with 2 in range and a width of 50 gives 55.5, which
        // becomes 55.
        width = static_cast<long>(static_cast<double>(inRange) * justification / breaks + width + 0.5);
    }
    size.cx = static_cast<LONG>(width);
    size.cy = after.cy;
    return true;
}

bool CExtentPlacement::Draw(HDC dc, const char* text, int charCount, POINT point, bool rightToLeft, int justification)
{
    const int bytes = BytesOfChars(text, charCount);
    if (bytes == 0)
        return true;
    const int breaks = CountBreaks(text, bytes, static_cast<char>(m_pFont->GetBreakChar()));
    const bool justify = justification != 0 && breaks > 0;
    // The platform spreads the extra pixels over the break characters of the next output.
    if (justify)
        SetTextJustification(dc, justification, breaks);
    ExtTextOutA(dc, point.x, point.y, rightToLeft ? ETO_RTLREADING : 0, nullptr, text, static_cast<UINT>(bytes),
                nullptr);
    // Resetting the justification keeps later output on the same device context unjustified.
    if (justify)
        SetTextJustification(dc, 0, 0);
    return true;
}
