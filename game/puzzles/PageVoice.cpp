/*
 * Wraps the in-game interface's voice lines for puzzle pages. Playing shows the text backdrop and
 * disabled arrows when a subtitle is due, and stopping hides them again.
 */
#include "game/puzzles/PageVoice.h"

#include "scene/Widget.h"

namespace
{
void ShowTextParts(CGameInterface* hud, bool shown)
{
    for (CWidget* part : {hud->m_pFondDuTexte, hud->m_pTxtUp, hud->m_pTxtDown})
        if (part)
            part->SetVisible(shown);
}
} // namespace

bool PlayPageDialog(CGameInterface* hud, const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds)
{
    // With no interface nothing plays, and false is returned.
    if (!hud)
        return false;
    if (hud->MustShowSubtitle(speaker, lineId))
    {
        ShowTextParts(hud, true);
        // The arrows are shown but cannot be clicked while the line plays.
        for (CWidget* arrow : {hud->m_pTxtUp, hud->m_pTxtDown})
            if (arrow)
                arrow->Enable(false);
    }
    return hud->PlayDialog(speaker, display, lineId, colour, sounds);
}

void StopPageDialog(CGameInterface* hud)
{
    if (!hud)
        return;
    hud->StopDialog();
    ShowTextParts(hud, false);
}
