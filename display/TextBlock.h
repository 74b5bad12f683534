// Tracked runs: a caller lists runs of a text before a draw, and the draw collects, line by
// line, the rectangle that each part of each run covers.
#pragma once
#include "platform/gdi/GdiTypes.h"

#include <memory>
#include <vector>

class CTextFont;
struct TextFragment;

struct TextRun
{
    const char* text; // the run's first byte inside the text that will be drawn
    int count;        // characters
    int value;        // the caller's tag
};

struct TextRunRect
{
    int left;
    int top;
    int right;
    int bottom;
    int line;           // line index
    const char* source; // the part's first character in the drawn text
    int count;          // the part's characters
    TextRun* run;
};

class CTextBlock
{
public:
    CTextBlock() = default;
    ~CTextBlock() = default;
    CTextBlock(const CTextBlock&) = delete;
    CTextBlock& operator=(const CTextBlock&) = delete;

    // Adds a run; false, adding nothing, when its first byte or its end lies within an existing
    // run (from that run's first byte to its end, both included), or for a null text or a
    // negative count.
    bool AddText(const char* text, int count, int value);
    // Deletes the runs and what was collected.
    void Clear();
    // Deletes what was collected, keeping the runs.
    void ResetResults();
    // One drawn or laid-out fragment of line `line` at (x, y), x being its start in reading
    // order, with the line's justification.
    void Collect(HDC dc, CTextFont& font, int line, const TextFragment& fragment, int x, int y, int justification);

    // The collected rectangles by increasing line and, within a line, in the order collected;
    // null after the last.
    TextRunRect* GetFirstLine();
    TextRunRect* GetNextLine();

    int GetRunCount() const { return static_cast<int>(m_Runs.size()); }

private:
    TextRunRect* Current();

    std::vector<std::unique_ptr<TextRun>> m_Runs;
    std::vector<std::vector<std::unique_ptr<TextRunRect>>> m_Collected;
    size_t m_CurLine = 0;
    size_t m_CurRect = 0;
};
