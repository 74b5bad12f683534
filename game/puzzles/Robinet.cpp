#include "game/puzzles/Robinet.h"

#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <cstdio>

namespace
{
constexpr const char* SCREEN = "Robinet";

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

CRobinetInterface::CRobinetInterface() : CPuzzlePage(1024, 768) {}

const char* CRobinetInterface::BackgroundFile()
{
    float global = 0.0f;
    CScriptFunction::GetGlobalNumber("nPuzzleRobinetL", global);
    m_board = &BoardFor(global);
    return m_board->background;
}

void CRobinetInterface::Build()
{
    char name[32], sprite[32];
    // Column by column.
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
        {
            const int32_t n = c + 4 * r;
            std::snprintf(name, sizeof name, "CASEROBINET(%d)", n);
            std::snprintf(sprite, sizeof sprite, "SPR_CASEROBINET(%d,%d)", c, r);
            m_cells[n] = AddControl(name, float(399 + 70 * c) / 1024.0f, float(138 + 80 * r) / 768.0f, 62.0f / 1024.0f,
                                    56.0f / 768.0f, sprite, m_board->buttons);
            SetFrame(m_cells[n], 2 * n);
        }
}

int32_t CRobinetInterface::CellOf(const CWidget* widget) const
{
    for (int32_t n = 0; widget && n < CELLS; ++n)
        if (m_cells[n] == widget)
            return n;
    return -1;
}

bool CRobinetInterface::IsPicked(int32_t cell) const
{
    for (int32_t pick : m_picks)
        if (pick == cell)
            return true;
    return false;
}

bool CRobinetInterface::IsRight() const
{
    for (int32_t answer : m_board->answer)
        if (!IsPicked(answer))
            return false;
    return true;
}

void CRobinetInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    const int32_t n = CellOf(widget);
    if (n < 0)
        return;
    char text[32];
    switch (code)
    {
    case WIDGET_ENTER:
        std::snprintf(text, sizeof text, "%d 255 255 255 0", m_board->ideograms[n]);
        HudCommand("DisplayIdeogram", text);
        g_cursorShape = PUZZLE_CURSOR_ACTIVE;
        break;
    case WIDGET_LEAVE:
        HudCommand("DisplayIdeogram", "-1 255 255 255 0");
        g_cursorShape = PUZZLE_CURSOR_NORMAL;
        break;
    case WIDGET_CLIC:
        if (argument != 1 || IsPicked(n))
            break;
        for (int32_t& slot : m_picks)
            if (slot == -1)
            {
                SetFrame(widget, 2 * n + 1);
                SoundEvent("P_ButtonClick");
                slot = n;
                break;
            }
        break;
    default:
        break;
    }
}

void CRobinetInterface::UpdateRules(int32_t time)
{
    if (m_picks[PICKS - 1] != -1)
    {
        const uint32_t now = uint32_t(time);
        if (m_checkStart == 0)
        {
            m_checkStart = now;
            HoldCursorOff();
        }
        else if (now - m_checkStart >= CHECK_TIME)
        {
            m_checkStart = 0;
            ReleaseCursor();
            if (IsRight())
                Succeed(SCREEN);
            else
            {
                SoundEvent("P_Echec");
                for (int32_t& slot : m_picks)
                {
                    SetFrame(m_cells[slot], 2 * slot);
                    slot = -1;
                }
            }
        }
    }
    m_cursorShape = g_cursorShape;
}
