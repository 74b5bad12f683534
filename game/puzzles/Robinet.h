// The taps puzzle: sixteen tap buttons in four columns and four rows, each carrying an ideogram
// whose name shows in the information line under the mouse. Four pressed buttons are checked a
// second later against the board's answer, in any order: the right four end the puzzle, any other
// four release every button.
//
// "nPuzzleRobinetL" = 25 picks the first board, any other value the second.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>

class CRobinetInterface : public CPuzzlePage
{
public:
    static constexpr int32_t CELLS = 16;
    static constexpr int32_t PICKS = 4;
    static constexpr uint32_t CHECK_TIME = 1000;

    // A board: the ideogram of each cell (cell n: column n mod 4, row n div 4) and the answer.
    struct Board
    {
        int32_t number;
        int32_t ideograms[CELLS];
        int32_t answer[PICKS];
        const char* background;
        const char* buttons;
    };
    static const Board& BoardFor(float global);

    CRobinetInterface();

    const Board* GetBoard() const { return m_board; }
    const int32_t* GetPicks() const { return m_picks; }
    uint32_t GetCheckStart() const { return m_checkStart; }
    CWidget* GetCell(int32_t n) const { return n >= 0 && n < CELLS ? m_cells[n] : nullptr; }

protected:
    const char* BackgroundFile() override;
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;

private:
    int32_t CellOf(const CWidget* widget) const;
    bool IsPicked(int32_t cell) const;
    bool IsRight() const;

    const Board* m_board = nullptr;
    CWidget* m_cells[CELLS] = {};
    int32_t m_picks[PICKS] = {-1, -1, -1, -1};
    uint32_t m_checkStart = 0;
};
