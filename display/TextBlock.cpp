/*
 * Records the caller's runs of a text. While the text manager outputs each line fragment, it turns
 * the part of each run that falls inside that fragment into a screen rectangle stored under the
 * fragment's line. Rectangles are kept per line index, in the order collected, and are walked with
 * a cursor that GetFirstLine resets and GetNextLine advances. Collect compares run pointers with
 * each fragment's source pointer, so runs must point into the same text the manager draws from.
 */
#include "display/TextBlock.h"

#include "display/LineBreak.h"
#include "display/TextManager.h"

namespace
{
// The pointer advanced by count characters, never past the end of the text.
const char* Advance(const char* p, long count, char endChar)
{
    // Stops at the terminator or at the given end character even when count is larger, stepping
    // whole characters through TextChars::Next.
    for (long i = 0; i < count && *p != 0 && *p != endChar; ++i)
        p = TextChars::Next(p, endChar);
    return p;
}
} // namespace

bool CTextBlock::AddText(const char* text, int count, int value)
{
    if (!text || count < 0)
        return false;
    const char* end = Advance(text, count, 0);
    for (const auto& run : m_Runs)
    {
        const char* runEnd = Advance(run->text, run->count, 0);
        // Overlap is judged by address: a new run that starts or ends anywhere from an existing
        // run's first byte to its end is refused.
        const bool startInside = text >= run->text && text <= runEnd;
        const bool endInside = end >= run->text && end <= runEnd;
        if (startInside || endInside)
            return false;
    }
    m_Runs.push_back(std::make_unique<TextRun>(TextRun{text, count, value}));
    return true;
}

void CTextBlock::Clear()
{
    ResetResults();
    m_Runs.clear();
}

void CTextBlock::ResetResults()
{
    m_Collected.clear();
    m_CurLine = 0;
    m_CurRect = 0;
}

void CTextBlock::Collect(HDC dc, CTextFont& font, int line, const TextFragment& fragment, int x, int y,
                         int justification)
{
    CGlyphPlacement* placement = font.GetPlacement();
    if (!placement || line < 0 || fragment.text.empty())
        return;
    const char end = static_cast<char>(font.GetEndChar());
    const char breakChar = static_cast<char>(font.GetBreakChar());
    const bool hidden = font.HasHiddenBreaks();
    const char* text = fragment.text.data();
    int fragmentBytes = 0;
    int e = 0;
    // e counts the fragment's characters and fragmentBytes its bytes; both counts stop at the
    // font's end character.
    for (const char* p = text; *p != end && *p != 0; p = TextChars::Next(p, end))
        ++e;
    while (text[fragmentBytes] != end && text[fragmentBytes] != 0)
        ++fragmentBytes;

    for (const auto& runPtr : m_Runs)
    {
        TextRun& run = *runPtr;
        // Characters between the fragment's first character and the run's first one: visible
        // ones and hidden break characters, negative when the run starts before the fragment.
        long n = 0;
        long h0 = 0;
        // n and h0 place the run's start against the fragment's start: a run that starts 3 visible
        // characters into the fragment gives n = 3.
        if (run.text >= fragment.source)
        {
            for (const char* p = fragment.source; p < run.text && *p != 0; p = TextChars::Next(p, end))
                ++(hidden && *p == breakChar ? h0 : n);
        }
        else
        {
            for (const char* p = run.text; p < fragment.source && *p != 0; p = TextChars::Next(p, end))
                --(hidden && *p == breakChar ? h0 : n);
        }
        // The run's own characters.
        long c = 0;
        long h = 0;
        const char* p = run.text;
        for (int i = 0; i < run.count && *p != 0; ++i, p = TextChars::Next(p, end))
            ++(hidden && *p == breakChar ? h : c);

        // A run that began before this fragment is trimmed: with n = -2 and c = 5, only its last 3
        // characters fall here, and the part starts at the fragment's first character.
        if (n < 0)
        {
            c += n;
            h += h0;
            n = 0;
            h0 = 0;
        }
        // The part is cut at the fragment's end. A run lying wholly outside the fragment ends with
        // c <= 0 and yields no rectangle.
        if (n + c > e)
            c = e - n;
        if (c <= 0 || c > run.count)
            continue;

        SIZE offset{0, 0};
        // The first measure gives the part's offset from the fragment's start and the second gives
        // its width; for right-to-left fonts the rectangle grows leftwards from x.
        placement->Measure(dc, text, fragmentBytes, offset, justification, 0, static_cast<int>(n));
        const int start = font.IsRightToLeft() ? x - offset.cx : x + offset.cx;
        const int startByte = static_cast<int>(Advance(text, n, end) - text);
        SIZE width{0, 0};
        placement->Measure(dc, text, fragmentBytes, width, justification, startByte, static_cast<int>(c));

        auto rect = std::make_unique<TextRunRect>();
        if (font.IsRightToLeft())
        {
            rect->right = start;
            rect->left = start - width.cx;
        }
        else
        {
            rect->left = start;
            rect->right = start + width.cx;
        }
        rect->top = y;
        rect->bottom = y + fragment.height;
        rect->line = line;
        rect->source = Advance(fragment.source, n + h0, end);
        rect->count = static_cast<int>(c + h);
        rect->run = &run;
        // Lines may arrive out of order or be skipped; a skipped line is left as an empty list,
        // which the cursor passes over.
        if (m_Collected.size() <= static_cast<size_t>(line))
            m_Collected.resize(static_cast<size_t>(line) + 1);
        m_Collected[static_cast<size_t>(line)].push_back(std::move(rect));
    }
}

TextRunRect* CTextBlock::Current()
{
    while (m_CurLine < m_Collected.size())
    {
        if (m_CurRect < m_Collected[m_CurLine].size())
            return m_Collected[m_CurLine][m_CurRect].get();
        ++m_CurLine;
        m_CurRect = 0;
    }
    return nullptr;
}

TextRunRect* CTextBlock::GetFirstLine()
{
    m_CurLine = 0;
    m_CurRect = 0;
    return Current();
}

TextRunRect* CTextBlock::GetNextLine()
{
    // Past the last line the cursor does not move, so repeated calls keep returning null.
    if (m_CurLine < m_Collected.size())
        ++m_CurRect;
    return Current();
}
