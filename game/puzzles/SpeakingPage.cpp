/*
 * Plays a spoken line on the page through the hud, showing the subtitle panel and its two scroll
 * buttons (shown but disabled) only when the hud asks for a subtitle. The current line number is
 * remembered so that only an "EndOfVoixOff" command carrying that number stops the line and hides
 * the panel again. A pending line plays once, then is cleared.
 */
#include "game/puzzles/SpeakingPage.h"

#include "game/hud/CommandArgs.h"
#include "scene/Widget.h"

#include <strings.h>

namespace
{
constexpr const char* SPEAKER = "Player";
constexpr int32_t SPOKEN_DISPLAY = -1;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

void ShowPart(CWidget* part, bool shown)
{
    if (part)
        part->SetVisible(shown);
}

void EnablePart(CWidget* part, bool enabled)
{
    if (part)
        part->Enable(enabled);
}
} // namespace

bool CSpeakingPage::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                               CSoundManagerEx* sounds)
{
    // Set before the subtitle check, so a line without subtitles or without a hud can still be
    // ended by its command.
    m_currentLine = lineId;
    if (m_hud && m_hud->MustShowSubtitle(speaker, lineId))
    {
        ShowPart(m_hud->m_pFondDuTexte, true);
        ShowPart(m_hud->m_pTxtUp, true);
        ShowPart(m_hud->m_pTxtDown, true);
        EnablePart(m_hud->m_pTxtUp, false);
        EnablePart(m_hud->m_pTxtDown, false);
    }
    return HudPlayDialog(speaker, display, lineId, colour, sounds);
}

void CSpeakingPage::StopDialog()
{
    m_currentLine = NO_LINE;
    if (!m_hud)
        return;
    HudStopDialog();
    ShowPart(m_hud->m_pFondDuTexte, false);
    ShowPart(m_hud->m_pTxtUp, false);
    ShowPart(m_hud->m_pTxtDown, false);
}

void CSpeakingPage::OnCommand(const char* name, const char* arguments)
{
    if (strcasecmp(name, "EndOfVoixOff") == 0 && CCommandArgs::Number(arguments) == m_currentLine)
        StopDialog();
}

void CSpeakingPage::PlayPendingLine()
{
    if (m_pendingLine == NO_LINE)
        return;
    PlayDialog(SPEAKER, SPOKEN_DISPLAY, m_pendingLine, WHITE, GetSoundManager());
    m_pendingLine = NO_LINE;
}
