/*
 * Builds and runs a four by four grid of ideogram buttons for pages that supply the ideograms,
 * button sheet and answer. Build creates the buttons column by column. OnControl shows the hovered
 * ideogram and presses buttons into the next free pick. CheckPicks, once the last pick is filled,
 * waits CHECK_TIME with the cursor held off, then either succeeds or raises every picked button
 * and empties the picks.
 */
#include "game/puzzles/PickGrid.h"

#include "scene/Widget.h"

#include <cstdio>

CPickGridPage::CPickGridPage(const Layout& layout) : CPuzzlePage(1024, 768), m_layout(layout) {}

void CPickGridPage::Build()
{
    char name[48], sprite[48];
    // Column by column.
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
        {
            // Cell numbers run along rows: column 2, row 1 gives 6. The widget name takes the
            // number, and the sprite name takes column then row.
            const int32_t n = c + 4 * r;
            std::snprintf(name, sizeof name, m_layout.widgetFormat, n);
            std::snprintf(sprite, sizeof sprite, m_layout.spriteFormat, c, r);
            m_cells[n] = AddControl(name, float(m_layout.x0 + m_layout.dx * c) / 1024.0f,
                                    float(m_layout.y0 + m_layout.dy * r) / 768.0f, float(m_layout.width) / 1024.0f,
                                    float(m_layout.height) / 768.0f, sprite, ButtonFile());
            // Cell n uses frame 2n when up and 2n + 1 when held down.
            SetFrame(m_cells[n], 2 * n);
        }
}

int32_t CPickGridPage::CellOf(const CWidget* widget) const
{
    for (int32_t n = 0; widget && n < CELLS; ++n)
        if (m_cells[n] == widget)
            return n;
    return -1;
}

bool CPickGridPage::IsPicked(int32_t cell) const
{
    for (int32_t i = 0; i < m_layout.picks; ++i)
        if (m_picks[i] == cell)
            return true;
    return false;
}

void CPickGridPage::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    const int32_t n = CellOf(widget);
    if (n < 0)
        return;
    char text[32];
    switch (code)
    {
    case WIDGET_ENTER:
        // The cell's ideogram number goes first in the command's arguments. Leaving sends -1 in
        // its place.
        std::snprintf(text, sizeof text, "%d 255 255 255 0", CellIdeograms()[n]);
        HudCommand("DisplayIdeogram", text);
        CursorShape() = PUZZLE_CURSOR_ACTIVE;
        break;
    case WIDGET_LEAVE:
        HudCommand("DisplayIdeogram", "-1 255 255 255 0");
        CursorShape() = PUZZLE_CURSOR_NORMAL;
        break;
    case WIDGET_CLIC:
        // Only argument 1 presses a button, and a cell already picked is ignored.
        if (argument != 1 || IsPicked(n))
            break;
        // Picks fill the first free place in order. When all are taken the press changes nothing.
        for (int32_t i = 0; i < m_layout.picks; ++i)
            if (m_picks[i] == -1)
            {
                SetFrame(widget, 2 * n + 1);
                SoundEvent("P_ButtonClick");
                m_picks[i] = n;
                break;
            }
        break;
    default:
        break;
    }
}

void CPickGridPage::CheckPicks(int32_t time)
{
    // Picks fill in order, so a filled last place means every pick is made.
    if (m_picks[m_layout.picks - 1] == -1)
        return;
    const uint32_t now = uint32_t(time);
    // A zero start means the wait has not begun. The first call records the time and holds the
    // cursor off.
    if (m_checkStart == 0)
    {
        m_checkStart = now;
        HoldCursorOff();
        return;
    }
    if (now - m_checkStart < CHECK_TIME)
        return;
    m_checkStart = 0;
    ReleaseCursor();
    if (IsRight())
    {
        Succeed(m_layout.screen);
        return;
    }
    SoundEvent("P_Echec");
    // A wrong answer raises each picked button and frees every pick.
    for (int32_t i = 0; i < m_layout.picks; ++i)
    {
        SetFrame(m_cells[m_picks[i]], 2 * m_picks[i]);
        m_picks[i] = -1;
    }
}
