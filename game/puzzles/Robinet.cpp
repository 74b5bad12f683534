#include "game/puzzles/Robinet.h"

#include "script/ScriptFunction.h"

namespace
{
constexpr CPickGridPage::Layout LAYOUT = {"Robinet", "CASEROBINET(%d)", "SPR_CASEROBINET(%d,%d)", 399, 70, 138, 80, 62, 56,
                                          CRobinetInterface::PICKS};

constexpr CRobinetInterface::Board BOARD_25 = {
    25,
    {7, 3, 1, 3, 1, 1, 3, 7, 3, 11, 7, 0, 0, 13, 13, 3},
    {1, 6, 8, 15},
    "jpg\\E_Puzzle_robinet_w25.jpg",
    "Spr\\E_Boutons_w25.SPR",
};
constexpr CRobinetInterface::Board BOARD_26 = {
    26,
    {3, 0, 0, 11, 1, 11, 3, 13, 1, 7, 21, 21, 13, 21, 21, 21},
    {0, 6, 11, 13},
    "jpg\\E_Puzzle_robinet_w26.jpg",
    "Spr\\E_Boutons_w26.SPR",
};

// The cursor shape of the taps page is one for the whole program: a new page starts with the
// shape the last one left.
int32_t g_cursorShape = PUZZLE_CURSOR_NORMAL;
} // namespace

const CRobinetInterface::Board& CRobinetInterface::BoardFor(float global) { return global == 25.0f ? BOARD_25 : BOARD_26; }

CRobinetInterface::CRobinetInterface() : CPickGridPage(LAYOUT) {}

const char* CRobinetInterface::BackgroundFile()
{
    float global = 0.0f;
    CScriptFunction::GetGlobalNumber("nPuzzleRobinetL", global);
    m_board = &BoardFor(global);
    return m_board->background;
}

// The answer is the board's cells, not their ideograms.
bool CRobinetInterface::IsRight() const
{
    for (int32_t answer : m_board->answer)
        if (!IsPicked(answer))
            return false;
    return true;
}

int32_t& CRobinetInterface::CursorShape() { return g_cursorShape; }

void CRobinetInterface::UpdateRules(int32_t time)
{
    CheckPicks(time);
    m_cursorShape = g_cursorShape;
}
