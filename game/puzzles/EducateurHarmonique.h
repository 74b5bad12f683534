// The harmonic educator: two keyboards of sixteen keys, lunar and ideogram, each key playing one of
// sixteen notes. Ideogram key k always plays note k; the lunar keys play the same notes in a hidden
// order drawn anew for every attempt. The player arms a lunar key, listens, and clicks the ideogram
// key of the same note: a right pair stays lit as solved, a wrong one counts an error. Sixteen pairs
// end the puzzle with "EndPuzzle", QI and a higher level; from level 1 on, too many errors fail the
// attempt, which starts again three seconds later with a new order.
//
// The level lives in the script global "nEducateurHarmoniqueLevel". The page uses it within 0 to 4
// (blue lights, error limit, gauge); the global keeps whatever the success rule writes.
#pragma once
#include "game/puzzles/SpeakingPage.h"

#include <cstdint>

class CSprItem;

class CEducateurHarmoniqueInterface : public CSpeakingPage
{
public:
    static constexpr int32_t KEYS = 16;
    static constexpr int32_t MAX_LEVEL = 4;
    static constexpr int32_t KEY_IDLE = 0, KEY_LIT = 1, KEY_SOLVED = 2;
    static constexpr uint32_t SUCCESS_TIME = 1000, FAILURE_TIME = 3000, HIGHLIGHT_TIME = 300;
    static constexpr int32_t GAUGE_LEFT = 399;
    // The ideogram (of the ideogram book) each ideogram key shows in the information line.
    static const int32_t KEY_IDEOGRAMS[KEYS];

    // What a success gives at a level with a count of errors.
    struct Award
    {
        int32_t level;
        int32_t qi;
    };
    static Award AwardFor(int32_t level, int32_t errors);
    // Errors an attempt allows at a level (0 to 4); -1 for no limit.
    static int32_t ErrorLimit(int32_t level);
    // The gauge's pixels per error at a level (0 to 4); 0 when the gauge is hidden.
    static int32_t GaugeStep(int32_t level);

    CEducateurHarmoniqueInterface();
    ~CEducateurHarmoniqueInterface() override;

    void Release() override;
    void Draw() override;
    CItem* FindOwnItem(const char* name) const override;
    // Leaving by "BackToGame" asks first (text 674) once a pair was ever found.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // A new hidden order, every key idle and the errors cleared.
    void NewAttempt();

    // The level as read from the global, and as the page uses it (0 to 4).
    int32_t GetLevel() const { return m_level; }
    int32_t GetUsedLevel() const;
    int32_t GetErrors() const { return m_errors; }
    int32_t GetPairsFound() const { return m_pairsFound; }
    bool HasSucceeded() const { return m_succeeded; }
    bool HasFailed() const { return m_failed; }
    bool IsHighlighting() const { return m_highlightStart != 0; }
    int32_t GetArmedLunarKey() const { return m_armedLunarKey; }
    int32_t GetWhiteDiodeFrame() const { return m_whiteDiodeFrame; }
    int32_t GetHiddenNote(int32_t lunarKey) const { return ValidKey(lunarKey) ? m_hiddenMap[lunarKey] : -1; }
    int32_t GetLunarState(int32_t key) const { return ValidKey(key) ? m_lunarStates[key] : -1; }
    int32_t GetIdeogramState(int32_t key) const { return ValidKey(key) ? m_ideogramStates[key] : -1; }
    CWidget* GetLunarKey(int32_t key) const { return ValidKey(key) ? m_lunarKeys[key] : nullptr; }
    CWidget* GetIdeogramKey(int32_t key) const { return ValidKey(key) ? m_ideogramKeys[key] : nullptr; }
    CSprItem* GetGauge() const { return m_errorGauge; }
    CSprItem* GetBlueDiode() const { return m_blueDiode; }
    // The notes' sound names, "eh0" to "eh15".
    static const char* NoteName(int32_t note);

protected:
    const char* BackgroundFile() override { return "jpg\\SV_educateur_fond.jpg"; }
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    // "StopEducateurHarmoniquePuzzle" only: the page has no "EndOfVoixOff" of its own.
    void OnCommand(const char* name, const char* arguments) override;
    void PreRefreshItems() override;
    void RefreshItems() override;

private:
    static bool ValidKey(int32_t key) { return key >= 0 && key < KEYS; }
    CSprItem* NewSprite(const char* name, const char* file);
    void KeyStep(CWidget* widget, int32_t code);
    void ClickLunarKey(int32_t key);
    void ClickIdeogramKey(int32_t key);
    void PlayNote(int32_t note);
    void Succeed();
    void Fail();
    int32_t LunarKeyOf(const CWidget* widget) const;
    int32_t IdeogramKeyOf(const CWidget* widget) const;
    // The seven sprites the page draws, in drawing order.
    template <class F> void ForEachSprite(F f);

    CWidget* m_cancelWidget = nullptr;
    CWidget* m_lunarKeys[KEYS] = {};
    CWidget* m_ideogramKeys[KEYS] = {};
    CSprItem* m_lunarKeyboard = nullptr;
    CSprItem* m_ideogramKeyboard = nullptr;
    CSprItem* m_errorGauge = nullptr;
    CSprItem* m_whiteDiode = nullptr;
    CSprItem* m_blueDiode = nullptr;
    CSprItem* m_redDiode = nullptr;
    CSprItem* m_greenDiode = nullptr;
    // The gauge sheet's right clip limit as loaded, given back when the page goes.
    int32_t m_gaugeClipRight = -1;
    bool m_succeeded = false;
    bool m_failed = false;
    int32_t m_errors = 0;
    int32_t m_pairsFound = 0;
    uint32_t m_resultStart = 0;
    uint32_t m_highlightStart = 0;
    uint32_t m_lastTime = 0;
    bool m_pairFoundOnce = false;
    int32_t m_level = 0;
    int32_t m_litIdeogramKey = -1;
    int32_t m_litLunarKey = -1;
    int32_t m_lunarStates[KEYS] = {};
    int32_t m_ideogramStates[KEYS] = {};
    int32_t m_hiddenMap[KEYS] = {};
    int32_t m_armedLunarKey = -1;
    int32_t m_whiteDiodeFrame = 0;
    bool m_soundsMade = false;
};
