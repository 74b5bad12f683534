// The pages whose sixteen ideogram buttons, in four columns and four rows, are pressed a few at a
// time (the taps, the ideogram grid): the hovered button names its ideogram in the information
// line, a press holds the button down, and once every pick is made the answer check waits a
// second with the cursor off, then ends the puzzle or releases every button.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>

class CPickGridPage : public CPuzzlePage
{
public:
    static constexpr int32_t CELLS = 16;
    static constexpr int32_t MAX_PICKS = 4;
    static constexpr uint32_t CHECK_TIME = 1000;

    // The page's layout: widget and sprite names ("%d" the cell; "%d,%d" column then row), the
    // first cell's place and the steps between cells (1024 x 768 design pixels), a cell's size.
    struct Layout
    {
        const char* screen;
        const char* widgetFormat;
        const char* spriteFormat;
        int32_t x0, dx, y0, dy, width, height;
        int32_t picks;
    };

    explicit CPickGridPage(const Layout& layout);

    const int32_t* GetPicks() const { return m_picks; }
    int32_t GetPickCount() const { return m_layout.picks; }
    uint32_t GetCheckStart() const { return m_checkStart; }
    CWidget* GetCell(int32_t n) const { return n >= 0 && n < CELLS ? m_cells[n] : nullptr; }

protected:
    // The ideogram of each cell (cell n: column n mod 4, row n div 4) and the buttons' sheet.
    virtual const int32_t* CellIdeograms() const = 0;
    virtual const char* ButtonFile() const = 0;
    // Whether the picks are the answer.
    virtual bool IsRight() const = 0;
    // Where the cursor shape lives (the page's own field unless a page keeps it elsewhere).
    virtual int32_t& CursorShape() { return m_cursorShape; }

    void Build() override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    // The answer check once every pick is made.
    void CheckPicks(int32_t time);
    bool IsPicked(int32_t cell) const;

    int32_t m_picks[MAX_PICKS] = {-1, -1, -1, -1};

private:
    int32_t CellOf(const CWidget* widget) const;

    const Layout& m_layout;
    CWidget* m_cells[CELLS] = {};
    uint32_t m_checkStart = 0;
};
