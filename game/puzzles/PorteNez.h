// The lever door: a lock worked by a left lever (G) and a right lever (D) that follows the pulls
// "GGDDGDD". Each right pull moves the bar one notch on, a wrong one moves it one notch back; once
// the bar comes to rest on the seventh notch the puzzle ends. The levers and the bar move in steps
// of at least 67 ms, timed by the system clock.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>

class CPorteNezInterface : public CPuzzlePage
{
public:
    static constexpr const char* SEQUENCE = "GGDDGDD";
    static constexpr int32_t STEPS = 7;
    static constexpr int32_t LEVERS = 2;
    // The bar's frame for each position.
    static const int32_t BAR_FRAMES[STEPS + 1];

    CPorteNezInterface();

    // Frames the clock of this frame (the system clock, whatever time is given).
    void Update(int32_t time) override;

    CWidget* GetLever(int32_t n) const { return n >= 0 && n < LEVERS ? m_levers[n] : nullptr; }
    CWidget* GetBar() const { return m_bar; }
    int32_t GetAnimatedLever() const { return m_animatedLever; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetBarTarget() const { return m_barTarget; }
    int32_t GetBarStep() const { return m_barStep; }
    // Where the bar stands, whatever its sprite can show.
    int32_t GetBarFrame() const { return m_barFrame; }

protected:
    const char* BackgroundFile() override { return "jpg\\E_Puzzle_nez_w33.jpg"; }
    void Build() override;
    void UpdateRules(int32_t now) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;

private:
    void Pull(int32_t lever);
    void LeverTick(uint32_t now);
    void BarTick(uint32_t now);

    CWidget* m_levers[LEVERS] = {};
    CWidget* m_bar = nullptr;
    int32_t m_animatedLever = -1;
    int32_t m_position = 0;
    int32_t m_barTarget = -1;
    int32_t m_barStep = 1;
    // The bar's own frame: the end comes from it, not from the frame the sprite shows, so that a
    // bar picture of fewer frames still ends the puzzle.
    int32_t m_barFrame = 0;
};
