// The scale: nine isotopes in a row of cells, one of them lighter than the others. The player
// drags isotopes onto the two pans (four at most on each) and presses the button: the screen
// shows the heavier side, the isotopes that cannot be the light one are excluded and the pans
// empty themselves one after the other. Once one isotope is left, or a single isotope on the
// lighter pan is the light one, the insect comments the number of weighings, QI comes for at
// most two, and the scene's script hears "EndPuzzle". A counter shows the weighings in base 20.
//
// "bPuzzleBalanceL" keeps the player's history: 0 never opened, 1 opened, 2 solved with QI.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>
#include <vector>

struct CIsotope
{
    int32_t m_state = 0; // 0 undecided, 1 found (the light one), 2 excluded
    bool m_light = false;
    bool m_dropHighlight = false;
    bool m_hover = false;
    int32_t m_index = 0;
    CSprItem* m_normalSprite = nullptr;
    CSprItem* m_foundSprite = nullptr;
    CSprItem* m_excludedSprite = nullptr;

    // The picture of its state, showing the frame of its highlight.
    CSprItem* Picture();
    void DeletePictures();
};

class CBalanceInterface : public CPuzzlePage
{
public:
    static constexpr int32_t ISOTOPES = 9;
    static constexpr int32_t PAN_SIZE = 4;
    static constexpr int32_t WEIGHING_LIMIT = 399;
    static constexpr int32_t STATE_UNDECIDED = 0;
    static constexpr int32_t STATE_FOUND = 1;
    static constexpr int32_t STATE_EXCLUDED = 2;
    // The screen's frames.
    static constexpr int32_t SCREEN_IDLE = 0;
    static constexpr int32_t SCREEN_RIGHT_HEAVIER = 1;
    static constexpr int32_t SCREEN_LEFT_HEAVIER = 2;
    static constexpr int32_t SCREEN_BALANCED = 3;

    using Pan = std::vector<CIsotope*>;

    CBalanceInterface();
    ~CBalanceInterface() override;

    // The base page, then the first words of the insect and the QI counter's highlight.
    bool Create(const char* scriptFile) override;
    void Release() override;
    void Draw() override;
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    // The end of a voice line: a solved scale reports "EndPuzzle"; after 399 weighings the
    // isotopes come back.
    void StopDialog() override;
    // Leaving by "BackToGame" after a weighing asks first.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // The light isotope for a draw of rand (0 to 32767), always a cell 0 to 8.
    static int32_t LightIsotopeFor(int rand);

    // The isotopes back in their cells, a new light one drawn, the pans and the counter emptied.
    void Reset();

    const CIsotope& GetIsotope(int32_t n) const { return m_isotopes[n]; }
    int32_t GetLightIsotope() const;
    const CIsotope* GetHome(int32_t n) const { return m_homes[n]; }
    const CIsotope* GetDragged() const { return m_dragged; }
    const Pan& GetLeftPan() const { return m_leftPan; }
    const Pan& GetRightPan() const { return m_rightPan; }
    int32_t GetWeighings() const { return m_weighings; }
    int32_t GetResult() const { return m_result; }
    int32_t GetDialogueLine() const { return m_dialogueLine; }
    int32_t GetExcludedCount() const;
    CWidget* GetScreenWidget() const { return m_screenWidget; }
    CWidget* GetCell(int32_t n) const { return n >= 0 && n < ISOTOPES ? m_cellWidgets[n] : nullptr; }

protected:
    const char* BackgroundFile() override { return "jpg\\SL_balance.jpg"; }
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    void OnCommand(const char* name, const char* arguments) override;
    void PreRefreshItems() override;
    void RefreshItems() override;

private:
    void WidgetStep(CWidget* widget, int32_t code);
    void Weigh();
    // Each isotope on the pan goes back to its cell, the last put on first.
    void EmptyPan(Pan& pan);
    void CancelDrag(CWidget* under);
    void ClearDropHighlights();
    void Exclude(const Pan& pan);
    void ExcludeAtHome();
    void ShowCounter();
    void ShowCells();
    void DetachCellPictures();
    void Say(int32_t line);
    void ShowSubtitleParts(bool on);
    void DrawPan(CWidget* pan, CSprItem* const* sprites, size_t n);
    int32_t CellOf(const CWidget* widget) const;
    bool IsCounter(const CWidget* widget) const;
    void Info(int32_t id);

    int32_t m_dialogueLine = -1;
    CWidget* m_counterWidgets[2] = {};
    int32_t m_weighings = 0;
    CWidget* m_cancelWidget = nullptr;
    CWidget* m_screenWidget = nullptr;
    CWidget* m_buttonWidget = nullptr;
    CWidget* m_cellWidgets[ISOTOPES] = {};
    CWidget* m_leftPanWidget = nullptr;
    CWidget* m_rightPanWidget = nullptr;
    CIsotope* m_homes[ISOTOPES] = {};
    CIsotope* m_dragged = nullptr;
    Pan m_leftPan;
    Pan m_rightPan;
    CIsotope m_isotopes[ISOTOPES];
    CSprItem* m_normalTemplate = nullptr;
    CSprItem* m_foundTemplate = nullptr;
    CSprItem* m_excludedTemplate = nullptr;
    CSprItem* m_leftPanSprites[PAN_SIZE] = {};
    CSprItem* m_rightPanSprites[PAN_SIZE] = {};
    uint32_t m_animStart = 0;
    uint32_t m_endStart = 0;
    uint32_t m_lastTime = 0;
    int32_t m_result = 0;
    bool m_weighedOnce = false;
    Pan* m_returnFirst = nullptr;
    Pan* m_returnSecond = nullptr;
    // A weighing that empties no pan (uneven pans) still shows its result for the time the pans
    // of an even one take to empty: the pan-return periods left before the screen goes dark.
    int32_t m_quietPeriods = 0;
    bool m_active = false;
};
