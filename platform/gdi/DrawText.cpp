// Formatted text: lines broken at line ends and between words, placed in a rectangle.
//
// Lines are measured with GetTextExtentPoint32A and drawn with ExtTextOutA, so what a caller
// measures with DT_CALCRECT is what the same call draws, on pixels or on a printer's page.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace gdi;

namespace
{
struct Line
{
    size_t begin;
    size_t end;
    long width;
};

long Width(HDC dc, const char* text, size_t begin, size_t end)
{
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text + begin, static_cast<int>(end - begin), &size);
    return size.cx;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The characters' starts of a paragraph, so that a double-byte character is never split.
std::vector<size_t> CharacterStarts(const CodePageTable& table, const char* text, size_t begin, size_t end)
{
    std::vector<size_t> starts;
    for (size_t i = begin; i < end;)
    {
        starts.push_back(i);
        size_t length = 1;
        table.Decode(reinterpret_cast<const uint8_t*>(text) + i, end - i, length);
        i += std::max<size_t>(1, length);
    }
    return starts;
}

// Breaks one paragraph (no line end in it) into lines no wider than maxWidth, between words.
void BreakParagraph(HDC dc, const CodePageTable& table, const char* text, size_t begin, size_t end, long maxWidth,
                    std::vector<Line>& lines)
{
    const std::vector<size_t> starts = CharacterStarts(table, text, begin, end);
    const size_t n = starts.size();
    auto at = [&](size_t k) { return k < n ? starts[k] : end; };
    if (n == 0)
    {
        lines.push_back({begin, begin, 0});
        return;
    }
    size_t k = 0;
    bool firstLine = true;
    while (true)
    {
        // A continued line starts at its first word.
        if (!firstLine)
            while (k < n && IsBlank(text[starts[k]]))
                ++k;
        if (k >= n)
            return;
        const size_t lineBegin = starts[k];
        size_t lineEnd = lineBegin;
        size_t next = k;
        bool hasWord = false;
        for (size_t j = k; j < n;)
        {
            // The next word with the blanks before it.
            size_t w = j;
            while (w < n && IsBlank(text[starts[w]]))
                ++w;
            size_t e = w;
            while (e < n && !IsBlank(text[starts[e]]))
                ++e;
            if (w == e)
            {
                // Only blanks remain: they end this line.
                lineEnd = end;
                next = n;
                break;
            }
            // A word wider than the rectangle stands alone on its line.
            if (hasWord && Width(dc, text, lineBegin, at(e)) > maxWidth)
                break;
            lineEnd = at(e);
            next = e;
            hasWord = true;
            j = e;
        }
        // The blanks at a break are not drawn.
        size_t drawnEnd = lineEnd;
        if (next < n)
            while (drawnEnd > lineBegin && IsBlank(text[drawnEnd - 1]))
                --drawnEnd;
        lines.push_back({lineBegin, drawnEnd, Width(dc, text, lineBegin, drawnEnd)});
        if (next >= n)
            return;
        k = next;
        firstLine = false;
    }
}

std::vector<Line> BreakLines(HDC dc, const char* text, size_t length, UINT format, long maxWidth)
{
    std::vector<Line> lines;
    if (length == 0)
        return lines;
    if (format & DT_SINGLELINE)
    {
        lines.push_back({0, length, Width(dc, text, 0, length)});
        return lines;
    }
    const CodePageTable& table = *FontOf(dc)->table;
    size_t begin = 0;
    while (begin <= length)
    {
        size_t end = begin;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (format & DT_WORDBREAK)
            BreakParagraph(dc, table, text, begin, end, maxWidth, lines);
        else
            lines.push_back({begin, end, Width(dc, text, begin, end)});
        if (end >= length)
            break;
        // CR LF is one line end.
        begin = end + ((text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1);
        if (begin >= length)
            break;
    }
    return lines;
}
} // namespace

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format)
{
    if (!IsLiveDC(dc) || !rect || (!text && count != 0))
        return 0;
    HFONT f = FontOf(dc);
    if (!f)
        return 0;
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const long lineHeight = f->metrics.tmHeight;
    const std::vector<Line> lines = BreakLines(dc, text, length, format, static_cast<long>(rect->right) - rect->left);
    const long height = lineHeight * static_cast<long>(lines.size());

    long top = rect->top;
    if (format & DT_SINGLELINE)
    {
        if (format & DT_VCENTER)
            top = rect->top + (static_cast<long>(rect->bottom) - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }

    if (format & DT_CALCRECT)
    {
        long widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, line.width);
        if ((format & DT_WORDBREAK) || !lines.empty())
            rect->right = static_cast<LONG>(rect->left + widest);
        rect->bottom = static_cast<LONG>(rect->top + height);
        return static_cast<int>(height);
    }

    const UINT savedAlign = dc->state.align;
    dc->state.align = TA_TOP | TA_LEFT;
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    long y = top;
    for (const Line& line : lines)
    {
        long x = rect->left;
        const long room = static_cast<long>(rect->right) - rect->left;
        if (format & DT_CENTER)
            x = rect->left + (room - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        if (line.end > line.begin)
            ExtTextOutA(dc, static_cast<int>(x), static_cast<int>(y), options, rect, text + line.begin,
                        static_cast<UINT>(line.end - line.begin), nullptr);
        y += lineHeight;
    }
    dc->state.align = savedAlign;
    return static_cast<int>((format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + height
                                                                                           : height);
}
