// The control box: two needle dials set from 0 to 10 with pairs of arrows, two ideogram plates
// (lumen and fire), a lava display, a lumen display and the lumen beam. The arrows answer only
// once the script has sent "MiroirOK" and then "MachineALumenOK" (before, the player says why
// they do not move); each move is reported to the page's script ("AiguilleG", "AiguilleD"). Left
// 7 and right 4 light the beam's second picture, and the player remarks on it at every click but
// one on "BackToGame". Leaving by "BackToGame" always ends the puzzle with "EndPuzzle": the
// scene's script reads what the needles show from the page's reports.
#pragma once
#include "game/puzzles/SpeakingPage.h"

#include <array>
#include <cstdint>

class CBoitierDeCommandeInterface : public CSpeakingPage
{
public:
    static constexpr int32_t NEEDLE_MAX = 10;
    // The needles that light the beam's second picture.
    static constexpr int32_t BEAM_LEFT = 7;
    static constexpr int32_t BEAM_RIGHT = 4;
    // The player's lines: the arrows locked, half unlocked, and the beam lit.
    static constexpr int32_t LINE_LOCKED = 2076;
    static constexpr int32_t LINE_NO_MACHINE = 3905;
    static constexpr int32_t LINE_BEAM = 2034;

    CBoitierDeCommandeInterface();
    ~CBoitierDeCommandeInterface() override;

    void Release() override;
    // The page's rules, the cursor, then the queued line.
    void Update(int32_t time) override;
    // The background and the arrows, then the needles, the displays and the beam over them.
    void Draw() override;
    // "BackToGame" ends the puzzle; the arrows move the needles once both unlocks are set.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // The beam's rule: hidden with both needles at 0, its second picture at left 7 and right 4,
    // its first otherwise.
    void UpdateBeam();
    CItem* FindOwnItem(const char* name) const override;

    int32_t GetLeftValue() const { return m_leftValue; }
    int32_t GetRightValue() const { return m_rightValue; }
    bool IsMirrorOk() const { return m_mirrorOk; }
    bool IsMachineOk() const { return m_machineOk; }
    bool IsLavaShown() const { return m_lavaShown; }
    bool IsLumenShown() const { return m_lumenShown; }
    CSprItem* GetNeedleLeft() const { return m_needleLeft; }
    CSprItem* GetNeedleRight() const { return m_needleRight; }
    CSprItem* GetBeam() const { return m_megaLumen; }
    CSprItem* GetLava() const { return m_lava; }
    CSprItem* GetLumen() const { return m_lumen; }

protected:
    const char* BackgroundFile() override { return "jpg\\SP_miroir.jpg"; }
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnCommand(const char* name, const char* arguments) override;
    void PreRefreshItems() override;
    void RefreshItems() override;

private:
    enum Arrow
    {
        ARROW_LEFT_DOWN,  // "WFlecheG1"
        ARROW_LEFT_UP,    // "WFlecheD1"
        ARROW_RIGHT_DOWN, // "WFlecheG2"
        ARROW_RIGHT_UP,   // "WFlecheD2"
        ARROWS,
        NOT_AN_ARROW = -1
    };
    int32_t ArrowOf(const CWidget* widget) const;
    void OnClick(CWidget* widget);
    void MoveNeedle(int32_t arrow);
    // The needles, the displays and the beam, in the order they are drawn.
    std::array<CSprItem*, 5> FreeSprites() const { return {m_needleRight, m_needleLeft, m_lava, m_lumen, m_megaLumen}; }

    CSprItem* m_needleRight = nullptr;
    CSprItem* m_needleLeft = nullptr;
    CWidget* m_arrows[ARROWS] = {};
    CSprItem* m_lava = nullptr;
    CSprItem* m_lumen = nullptr;
    CSprItem* m_megaLumen = nullptr;
    CWidget* m_plateLumen = nullptr;
    CWidget* m_plateFire = nullptr;
    bool m_lavaShown = false;
    bool m_lumenShown = false;
    int32_t m_rightValue = 0;
    int32_t m_leftValue = 0;
    bool m_mirrorOk = false;
    bool m_machineOk = false;
};
