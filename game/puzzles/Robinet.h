// The taps puzzle: sixteen tap buttons, each carrying an ideogram. Four pressed buttons are
// checked a second later against the board's answer cells, in any order: the right four end the
// puzzle, any other four release every button.
//
// "nPuzzleRobinetL" = 25 picks the first board, any other value the second.
#pragma once
#include "game/puzzles/PickGrid.h"

#include <cstdint>

class CRobinetInterface : public CPickGridPage
{
public:
    static constexpr int32_t PICKS = 4;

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

protected:
    const char* BackgroundFile() override;
    const int32_t* CellIdeograms() const override { return m_board->ideograms; }
    const char* ButtonFile() const override { return m_board->buttons; }
    bool IsRight() const override;
    int32_t& CursorShape() override;
    void UpdateRules(int32_t time) override;

private:
    const Board* m_board = nullptr;
};
