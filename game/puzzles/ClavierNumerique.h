// The numeric keypad of the attic door: a two-digit number in the game's base-20 numerals and the
// question of what it gives once a fixed amount is added. The player builds each digit of the
// answer with "BAR" (+5) and "POINT" (+1), clears it with "ENTER" and submits it with "CANCEL"
// (the two buttons carry each other's picture). The diode blinks for a second; a right answer
// ends the puzzle, a wrong one asks a new question.
//
// "nPuzzle6SC" = 6 picks the door's variant (add 6 units), any other value the other one (add one
// twenty and 2 units).
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>

class CClavierNumeriqueInterface : public CPuzzlePage
{
public:
    static constexpr int32_t DIGIT_BASE = 20;
    static constexpr int32_t CHECK_TIME = 1000;

    CClavierNumeriqueInterface();

    // A new question from two draws of the program's rand, the units digit first.
    void NewQuestion();
    // Sets the question (tests and tools): the expected answer follows from the variant.
    void SetQuestion(int32_t twenties, int32_t units);

    int32_t GetVariant() const { return m_puzzleVariant; }
    int32_t GetQuestionTwenties() const { return m_questionTwenties; }
    int32_t GetQuestionUnits() const { return m_questionUnits; }
    int32_t GetExpectedTwenties() const { return m_expectedTwenties; }
    int32_t GetExpectedUnits() const { return m_expectedUnits; }
    int32_t GetAnswerTwenties() const { return m_answerTwenties; }
    int32_t GetAnswerUnits() const { return m_answerUnits; }
    int32_t GetFailures() const { return m_failures; }
    uint32_t GetCheckStart() const { return m_checkStart; }
    bool IsEditingUnits() const { return m_editedValue == &m_answerUnits; }

protected:
    const char* BackgroundFile() override;
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;

private:
    // The question's digits shown, the answer cleared, the units digit edited.
    void ShowQuestion();
    void Press(CWidget* widget);
    void WidgetStep(CWidget* widget, int32_t code);
    bool IsButton(const CWidget* widget) const;
    void AddToDigit(int32_t step);

    CWidget* m_questionWidgets[2] = {};
    CWidget* m_answerWidgets[2] = {};
    CWidget* m_cancelWidget = nullptr;
    CWidget* m_enterWidget = nullptr;
    CWidget* m_pointWidget = nullptr;
    CWidget* m_barWidget = nullptr;
    CWidget* m_focusWidget = nullptr;
    CWidget* m_diodeWidget = nullptr;
    int32_t m_puzzleVariant = 0;
    int32_t m_addUnits = 2;
    int32_t m_addTwenties = 1;
    int32_t m_failures = 0;
    int32_t m_questionUnits = 0;
    int32_t m_questionTwenties = 0;
    int32_t m_expectedUnits = 0;
    int32_t m_expectedTwenties = 0;
    int32_t m_answerUnits = 0;
    int32_t m_answerTwenties = 0;
    int32_t* m_editedValue = &m_answerUnits;
    CWidget* m_editedWidget = nullptr;
    uint32_t m_lastTime = 0;
    uint32_t m_checkStart = 0;
    bool m_answerRight = false;
};
