// A puzzle page on which the player speaks: the page queues a line during its rules, plays it as
// the player at the end of its Update, and stops it when the line's end comes back as the command
// "EndOfVoixOff". While a line's subtitle shows, the in-game text backdrop and both text arrows
// show with it, the arrows not reacting.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>

class CSpeakingPage : public CPuzzlePage
{
public:
    static constexpr int32_t NO_LINE = -1;

    using CPuzzlePage::CPuzzlePage;

    // Remembers the line as the current one, shows the backdrop and the disabled arrows when the
    // subtitle shows, then lets the in-game interface play it.
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    // Forgets the current line, ends it in the in-game interface and hides the backdrop and the
    // arrows.
    void StopDialog() override;

    int32_t GetPendingLine() const { return m_pendingLine; }
    int32_t GetCurrentLine() const { return m_currentLine; }

protected:
    // "EndOfVoixOff" with the current line's id stops it.
    void OnCommand(const char* name, const char* arguments) override;
    // The queued line, spoken by "Player" in white through the page's own PlayDialog, then
    // forgotten.
    void PlayPendingLine();

    int32_t m_pendingLine = NO_LINE;
    int32_t m_currentLine = NO_LINE;
};
