// The shapes panel: ten shape buttons in two rows of five, each standing for a number from 3 to 12.
// A problem lights a diode beside some shapes with an operation sign; the player presses the shape
// whose number is the problem's result. A right answer moves the progress one step up, a wrong one
// down by the level; the shutter shows the progress, and at 5 the puzzle ends. The page holds ten
// problems for each of the levels 1 to 4; the page script chooses the level ("SetLevel") and
// whether the shapes show their numbers ("DisplayNumbers").
//
// A negative level counts as 0: a wrong answer then costs nothing, so the progress stays within
// 0 to 5 whatever level the script sets.
#pragma once
#include "game/puzzles/SpeakingPage.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CSprItem;

struct CShapeProblem
{
    int32_t result = 0;
    // Per shape slot: 0 none (diode hidden), 1 plus, 2 minus, 3 times, 4 divide.
    int32_t ops[10] = {};
};

class CPolygonesInterface : public CSpeakingPage
{
public:
    static constexpr int32_t SLOTS = 10;
    static constexpr int32_t LEVELS = 4;
    static constexpr int32_t PROGRESS_END = 5;
    static constexpr int32_t ANSWER_WAIT = 500;
    static constexpr int32_t END_WAIT = 1000;
    static constexpr int32_t OP_NONE = 0, OP_PLUS = 1, OP_MINUS = 2, OP_TIMES = 3, OP_DIVIDE = 4;
    // The number each shape slot stands for.
    static const int32_t SLOT_NUMBERS[SLOTS];

    CPolygonesInterface();
    ~CPolygonesInterface() override;

    // The slot of a shape number; 0 for any number outside 3 to 12.
    static int32_t NumberToSlot(int32_t n);

    // One problem from its operation texts ("+3", "-5", "*12", "/4": a sign and a decimal
    // number), appended to the list of its level (1 to 4; another level adds nothing). A text of
    // another sign is skipped. False, with nothing added, for a level outside 1 to 4 or a
    // division by zero.
    bool AddProblem(int32_t level, std::initializer_list<const char*> texts);
    // A problem of the current level's list other than the current one.
    void NewProblem();

    void Release() override;
    void Draw() override;
    CItem* FindOwnItem(const char* name) const override;

    // The list that a level uses: levels 2, 3 and 4 their own, any other value level 1's.
    const std::vector<CShapeProblem>& ProblemsFor(int32_t level) const;
    // The problem shown, or null when its list is empty.
    const CShapeProblem* GetProblem() const;
    int32_t GetProblemIndex() const { return m_problem; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetProgress() const { return m_progress; }
    bool IsAnswerPending() const { return m_answerPending; }
    CWidget* GetShape(int32_t slot) const { return slot >= 0 && slot < SLOTS ? m_shapes[slot] : nullptr; }
    CSprItem* GetShutter() const { return m_shutter; }
    CSprItem* GetLevelDiode(int32_t n) const { return n >= 0 && n < LEVELS ? m_levelDiodes[n] : nullptr; }
    CSprItem* GetOpDiode(int32_t slot) const { return slot >= 0 && slot < SLOTS ? m_opDiodes[slot] : nullptr; }

    // A level's list to change (tests and tools): levels 1 to 4, any other value level 1's.
    std::vector<CShapeProblem>& EditProblems(int32_t level)
    {
        return const_cast<std::vector<CShapeProblem>&>(ProblemsFor(level));
    }
    // Sets the problem shown (tests and tools), its diodes with it.
    void SetProblem(int32_t index);

protected:
    const char* BackgroundFile() override { return "jpg\\PT_formes.jpg"; }
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    void OnCommand(const char* name, const char* arguments) override;
    void PreRefreshItems() override;
    void RefreshItems() override;

private:
    CSprItem* NewSprite(const char* name, const char* file, int32_t frame);
    void ShowDiodes();
    void ShowProgress();
    void Judge();
    void UseNumberedShapes(bool numbered);
    int32_t SlotOf(const CWidget* widget) const;
    // Every sprite the page owns, in drawing order.
    template <class F> void ForEachSprite(F f);

    CSprItem* m_shutter = nullptr;
    CSprItem* m_levelDiodes[LEVELS] = {};
    CSprItem* m_opDiodes[SLOTS] = {};
    CWidget* m_shapes[SLOTS] = {};
    CWidget* m_plainShapes[SLOTS] = {};
    CWidget* m_numberShapes[SLOTS] = {};
    int32_t m_progress = 0;
    int32_t m_level = 1;
    int32_t m_problem = 0;
    uint32_t m_waitStart = 0;
    bool m_answerPending = false;
    int32_t m_answer = 0;
    std::vector<CShapeProblem> m_problems[LEVELS];
};
