/*
 * Runs the number keypad: a question of two digits (twenties, units) is shown in dot-and-bar
 * sprites, and the player builds an answer in two digits with a dot button and a bar button. The
 * global "nPuzzle6SC" picks the variant that BackgroundFile stores, and NewQuestion and
 * SetQuestion use it to draw the question and derive the expected answer. The button in
 * m_enterWidget clears the answer, while m_cancelWidget submits it and starts a timed check.
 * UpdateRules runs that check, blinking the diode, then either grants QI and ends the puzzle or
 * draws a new question.
 */
#include "game/puzzles/ClavierNumerique.h"

#include "game/inventory/IdeogramBook.h"
#include "platform/system/Random.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <cstdio>

namespace
{
constexpr const char* SCREEN = "ClavierNumerique";
constexpr int32_t TAUGHT_IDEOGRAM = 7;
constexpr const char* INFO_ENTER = "2084 255 255 255 0";
constexpr const char* INFO_CANCEL = "2079 255 255 255 0";
constexpr const char* INFO_IDEOGRAM = "2036 255 255 255 0";
constexpr int32_t MAX_QI = 20;
constexpr int32_t DIODE_BLINK = 100;

constexpr float X(float pixels) { return pixels / 1024.0f; }
constexpr float Y(float pixels) { return pixels / 768.0f; }

// A draw between 0 and 1, in single precision as the game computes it.
float Draw01() { return float(CrtRand()) * 3.0518509e-05f; }
// Rounds half up, e.g. 6.5 becomes 7.
int32_t Nearest(float x) { return int32_t(x + 0.5f); }
} // namespace

CClavierNumeriqueInterface::CClavierNumeriqueInterface() : CPuzzlePage(1024, 768) {}

// Besides the file name, stores m_puzzleVariant, which NewQuestion reads, so this must run before
// Build.
const char* CClavierNumeriqueInterface::BackgroundFile()
{
    float variant = 0.0f;
    CScriptFunction::GetGlobalNumber("nPuzzle6SC", variant);
    // Only an exact 6 selects the variant. Any other value, or a missing global left at 0, gives
    // variant 0.
    if (variant == 6.0f)
    {
        m_puzzleVariant = 6;
        return "jpg\\SC_puzzle_fond.jpg";
    }
    m_puzzleVariant = 0;
    return "jpg\\SL_puzzle_fond.jpg";
}

void CClavierNumeriqueInterface::NewQuestion()
{
    if (m_puzzleVariant == 6)
    {
        m_addUnits = 6;
        m_addTwenties = 0;
        // Units 0..13 plus 6 stay at or under 19, so variant 6 never carries.
        m_questionUnits = Nearest(Draw01() * 13.0f);
        m_questionTwenties = Nearest(Draw01() * 19.0f);
    }
    else
    {
        m_addUnits = 2;
        m_addTwenties = 1;
        // Nearest(Draw01()) is 0 or 1, so the units are 18 or 19 and adding 2 always carries.
        m_questionUnits = Nearest(Draw01()) + 18;
        m_questionTwenties = Nearest(Draw01() * 17.0f);
    }
    SetQuestion(m_questionTwenties, m_questionUnits);
}

void CClavierNumeriqueInterface::SetQuestion(int32_t twenties, int32_t units)
{
    m_questionTwenties = twenties;
    m_questionUnits = units;
    if (m_puzzleVariant == 6)
    {
        // Variant 6: add 6 units, e.g. 4·20+9 expects 4 twenties and 15 units.
        m_expectedUnits = units + 6;
        m_expectedTwenties = twenties;
    }
    else
    {
        m_expectedUnits = (units + 2) % DIGIT_BASE;
        // The added twenty plus the carry that every variant-0 question makes: twenties 5 and
        // units 18 expect 7 twenties and (18+2) % DIGIT_BASE units.
        m_expectedTwenties = 1 + twenties + 1;
    }
}

void CClavierNumeriqueInterface::Build()
{
    // Sets only the values; ShowQuestion at the end of Build puts them on the sprites.
    NewQuestion();
    if (m_background)
        m_background->SetVisible(true);
    char name[32], sprite[32];
    // Zero-size focus marker: frame 1 marks the units digit, frame 0 the twenties.
    m_focusWidget = AddControl("FOCUS", 0.0f, 0.0f, 0.0f, 0.0f, "SPR_FOCUS", "Spr\\SC_focus.SPR");
    SetFrame(m_focusWidget, 1);
    for (int32_t i = 0; i < 2; ++i)
    {
        std::snprintf(name, sizeof name, "QUESTION(%d)", i);
        std::snprintf(sprite, sizeof sprite, "SPR_QUESTION(%d)", i);
        // Index 0 is the twenties digit at x 430, index 1 the units digit at x 544.
        m_questionWidgets[i] =
            AddControl(name, X(430.0f + 114.0f * float(i)), Y(206), X(56), Y(50), sprite, "Spr\\SC_points_barre.SPR", true);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        std::snprintf(name, sizeof name, "ANSWER(%d)", i);
        std::snprintf(sprite, sizeof sprite, "SPR_ANSWER(%d)", i);
        m_answerWidgets[i] =
            AddControl(name, X(430.0f + 114.0f * float(i)), Y(305), X(56), Y(50), sprite, "Spr\\SC_points_barre.SPR", true);
    }
    m_editedWidget = m_answerWidgets[1];
    m_enterWidget = AddControl("ENTER", X(426), Y(426), X(56), Y(56), "SPR_CANCEL(2)", "Spr\\SC_annuler.SPR");
    m_cancelWidget = AddControl("CANCEL", X(547), Y(429), X(83), Y(48), "SPR_ENTER(2)", "Spr\\SC_valider.SPR");
    m_pointWidget = AddControl("POINT", X(436), Y(372), X(41), Y(40), "SPR_POINT(2)", "Spr\\SC_bouton01.SPR");
    m_barWidget = AddControl("BAR", X(545), Y(378), X(86), Y(33), "SPR_BAR(2)", "Spr\\SC_bouton05.SPR");
    m_diodeWidget = AddControl("DIODE", X(1), Y(1), X(1), Y(1), "SPR_DIODEG(2)", "Spr\\SC_diode.SPR", false, 200);
    // The diode stays still and hidden until a check starts.
    if (CSprItem* diode = SpriteOf(m_diodeWidget))
        diode->StopAnim();
    if (m_diodeWidget)
        m_diodeWidget->SetVisible(false);
    // Also sets m_editedValue, which Press dereferences, so no press may come before this.
    ShowQuestion();
}

void CClavierNumeriqueInterface::ShowQuestion()
{
    // Clears the answer and returns the focus to the units digit.
    m_answerUnits = m_answerTwenties = 0;
    SetFrame(m_answerWidgets[0], 0);
    SetFrame(m_answerWidgets[1], 0);
    SetFrame(m_questionWidgets[0], m_questionTwenties);
    SetFrame(m_questionWidgets[1], m_questionUnits);
    m_editedValue = &m_answerUnits;
    m_editedWidget = m_answerWidgets[1];
    SetFrame(m_focusWidget, 1);
}

bool CClavierNumeriqueInterface::IsButton(const CWidget* widget) const
{
    return widget &&
           (widget == m_enterWidget || widget == m_cancelWidget || widget == m_pointWidget || widget == m_barWidget);
}

void CClavierNumeriqueInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    switch (code)
    {
    case WIDGET_ENTER:
        WidgetStep(widget, code);
        if (widget == m_enterWidget)
            HudCommand("DisplayInfo", INFO_ENTER);
        else if (widget == m_cancelWidget)
            HudCommand("DisplayInfo", INFO_CANCEL);
        break;
    case WIDGET_LEAVE:
        WidgetStep(widget, code);
        HudCommand("ClearInfo", "");
        break;
    case WIDGET_CLIC:
    case WIDGET_RELEASE:
        // Only an argument of 1 counts as a click or a release.
        if (argument == 1)
            WidgetStep(widget, code);
        break;
    default:
        break;
    }
}

void CClavierNumeriqueInterface::WidgetStep(CWidget* widget, int32_t code)
{
    if (IsButton(widget) || widget == m_answerWidgets[0] || widget == m_answerWidgets[1])
    {
        if (code == WIDGET_ENTER)
            m_cursorShape = PUZZLE_CURSOR_ACTIVE;
        else if (code == WIDGET_LEAVE)
            m_cursorShape = PUZZLE_CURSOR_NORMAL;
    }
    if (IsButton(widget))
    {
        // While a check runs (m_checkStart non-zero), clicks are ignored, but release and leave
        // still reset the button frames.
        if (code == WIDGET_CLIC && m_checkStart == 0)
        {
            SetFrame(widget, 1);
            Press(widget);
        }
        else if (code == WIDGET_RELEASE || code == WIDGET_LEAVE)
            SetFrame(widget, 0);
    }
    else if (code == WIDGET_CLIC && m_checkStart == 0)
        Press(widget);
}

void CClavierNumeriqueInterface::AddToDigit(int32_t step)
{
    *m_editedValue += step;
    // No bounds here; the callers refuse steps that would overflow.
    SetFrame(m_editedWidget, *m_editedValue);
}

void CClavierNumeriqueInterface::Press(CWidget* widget)
{
    if (!widget)
        return;
    if (widget == m_barWidget)
    {
        // A bar adds 5, refused once the digit would reach DIGIT_BASE.
        if (*m_editedValue + 5 >= DIGIT_BASE)
            SoundEvent("P_Echec");
        else
        {
            SoundEvent("P_ButtonClick");
            AddToDigit(5);
        }
    }
    else if (widget == m_pointWidget)
    {
        // A digit never holds five dots.
        if ((*m_editedValue + 1) % 5 == 0)
            SoundEvent("P_Echec");
        else
        {
            SoundEvent("P_ButtonClick");
            AddToDigit(1);
        }
    }
    else if (widget == m_enterWidget)
    {
        // The first clear of a non-empty answer teaches ideogram 7 once.
        if (!IsKnownIdeogram(TAUGHT_IDEOGRAM) && (m_answerUnits != 0 || m_answerTwenties != 0))
        {
            HudCommand("DisplayInfo", INFO_IDEOGRAM);
            AddKnownIdeogram(TAUGHT_IDEOGRAM);
        }
        SoundEvent("P_ButtonClick");
        ShowQuestion();
    }
    else if (widget == m_answerWidgets[1])
    {
        m_editedWidget = widget;
        m_editedValue = &m_answerUnits;
        SetFrame(m_focusWidget, 1);
    }
    else if (widget == m_answerWidgets[0])
    {
        m_editedWidget = widget;
        m_editedValue = &m_answerTwenties;
        SetFrame(m_focusWidget, 0);
    }
    else if (widget == m_cancelWidget)
    {
        // Both digits must match exactly.
        m_answerRight = m_answerUnits == m_expectedUnits && m_answerTwenties == m_expectedTwenties;
        SoundEvent(m_answerRight ? "P_ButtonClick" : "P_Echec");
        // The time of the previous update: a submit during the page's first update starts no check.
        m_checkStart = m_lastTime;
    }
}

void CClavierNumeriqueInterface::UpdateRules(int32_t time)
{
    if (m_hud)
        m_hud->UpdateQICounter(time);
    const uint32_t now = uint32_t(time);
    m_lastTime = now;
    if (m_checkStart == 0)
        return;
    // Unsigned subtraction keeps the elapsed time right across a clock wrap.
    const uint32_t elapsed = now - m_checkStart;
    CSprItem* diode = SpriteOf(m_diodeWidget);
    if (elapsed <= uint32_t(CHECK_TIME))
    {
        SetFrame(diode, m_answerRight ? 0 : 1);
        if (diode)
            diode->StopAnim();
        if (m_diodeWidget)
            m_diodeWidget->SetVisible((now / DIODE_BLINK) % 2 == 1);
        return;
    }
    m_checkStart = 0;
    if (m_answerRight)
    {
        SetFrame(diode, 0);
        if (m_diodeWidget)
            m_diodeWidget->SetVisible(false);
        if (m_hud)
        {
            if (m_puzzleVariant == 6)
            {
                // Variant 6 grants 20 minus the failures, e.g. 17 after 3 failures, and nothing
                // from 20 failures on.
                if (MAX_QI - m_failures > 0)
                    m_hud->AddQI(MAX_QI - m_failures);
            }
            else
                m_hud->ChangeQI("PuzzleClavierNumerique");
        }
        Succeed(SCREEN);
        return;
    }
    // A wrong answer counts a failure and shows a fresh question with the answer cleared.
    ++m_failures;
    SetFrame(diode, 1);
    if (m_diodeWidget)
        m_diodeWidget->SetVisible(false);
    NewQuestion();
    ShowQuestion();
}
