/*
 * The balance puzzle: the player carries isotopes from home cells onto two pans and weighs them to
 * find the one that Reset marked as light. Every isotope is always in exactly one place: its home
 * slot in m_homes, a pan vector, or m_dragged. WidgetStep runs the drag and the buttons. Weigh
 * marks isotopes as excluded or found and queues the pans to empty. UpdateRules runs on each clock
 * tick: it redraws the counter and the cells, steps that queue one PAN_RETURN_TIME period at a
 * time, and turns a result into a spoken line, the HISTORY global and finally Succeed. Build must
 * run before anything else, because Reset copies the templates that Build makes.
 */
#include "game/puzzles/Balance.h"

#include "core/Core.h"
#include "display/Input.h"
#include "platform/system/Random.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <cstdio>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* SCREEN = "Balance";
constexpr const char* HISTORY = "bPuzzleBalanceL";
constexpr const char* SPEAKER = "Insecte";
// These are milliseconds between steps of the post-weighing sequence in UpdateRules: emptying each
// queued pan, then each quiet period, then returning the screen to idle.
constexpr uint32_t PAN_RETURN_TIME = 1000;
// This is the wait in milliseconds before Succeed when the puzzle had already been solved on an
// earlier visit (HISTORY is 2), so no line is spoken.
constexpr uint32_t END_WAIT = 3000;
// Only one isotope can weigh less than 1, so pans with equal counts differ only when it is on one
// of them: 3 against 3 with it on the left gives 2.9999 against 3, and the right side is heavier.
constexpr double LIGHT_DIFFERENCE = 0.0001;

// Texts of the information line and the insect's lines.
constexpr int32_t TEXT_CANCEL = 2720;
constexpr int32_t TEXT_COUNTER = 3062;
constexpr int32_t TEXT_SCREEN = 3063;
constexpr int32_t TEXT_BUTTON = 3064;
constexpr int32_t TEXT_PAN = 3065;
constexpr int32_t TEXT_EXCLUDED = 3066;
constexpr int32_t TEXT_ISOTOPE = 3067;
constexpr int32_t LINE_FIRST_OPENING = 3060;
constexpr int32_t LINE_LATER_OPENING = 3061;
constexpr int32_t LINE_ONE_WEIGHING = 3836;
constexpr int32_t LINE_TWO_WEIGHINGS = 3069;
constexpr int32_t LINE_MORE_WEIGHINGS = 3070;
constexpr int32_t LINE_TOO_MANY = 3068;

// Slot k of a pan draws file k; each sprite is named after its file.
const char* const LEFT_PAN_FILES[] = {"Spr\\SL_isotope_04_G_.SPR", "Spr\\SL_isotope_03_G_.SPR",
                                      "Spr\\SL_isotope_02_G_.SPR", "Spr\\SL_isotope_01_G_.SPR"};
const char* const RIGHT_PAN_FILES[] = {"Spr\\SL_isotope_04_D_.SPR", "Spr\\SL_isotope_03_D_.SPR",
                                       "Spr\\SL_isotope_02_D_.SPR", "Spr\\SL_isotope_01_D_.SPR"};

// Whether the mouse is over a pan: one pair for the whole program, kept from page to page.
bool g_overLeftPan = false;
bool g_overRightPan = false;

// These convert pixels of the 1024 x 768 layout into fractions of the screen; for example, X(512)
// is 0.5 and Y(384) is 0.5.
constexpr float X(float pixels) { return pixels / 1024.0f; }
constexpr float Y(float pixels) { return pixels / 768.0f; }

// A sprite of the 1024 x 768 reference, not animated, at (0, 0); null when it cannot be made.
// One that its page lays by its top-left corner has its frames hang from its point.
CSprItem* NewStillSprite(const char* name, const char* file, bool hangsFromPoint)
{
    // Failure gives null instead of an exception, and every caller tests its sprite pointers
    // before use.
    auto* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return nullptr;
    if (!sprite->Create(name, file, -1, 0.0f, 0.0f, 1024, 768, false))
    {
        delete sprite;
        return nullptr;
    }
    // The animation is stopped so that the shown frame changes only through SetFrame.
    sprite->StopAnim();
    if (hangsFromPoint)
        sprite->UseExportCoordinate(false);
    return sprite;
}

// The caller's pointer is nulled, so a second call on the same member does nothing; Release and
// then the destructor can both reach these sprites.
void DeleteSprite(CSprItem*& sprite)
{
    if (!sprite)
        return;
    sprite->Release();
    delete sprite;
    sprite = nullptr;
}

double Weight(const CBalanceInterface::Pan& pan)
{
    double sum = 0.0;
    for (const CIsotope* isotope : pan)
        sum += isotope->m_light ? 1.0 - LIGHT_DIFFERENCE : 1.0;
    return sum;
}

void Show(CWidget* widget, bool on)
{
    if (widget)
        widget->SetVisible(on);
}
} // namespace

// Frame 1 (drop target during a drag) wins over frame 2 (hovered), and frame 0 is shown otherwise.
CSprItem* CIsotope::Picture()
{
    CSprItem* picture = m_state == CBalanceInterface::STATE_FOUND      ? m_foundSprite
                        : m_state == CBalanceInterface::STATE_EXCLUDED ? m_excludedSprite
                                                                       : m_normalSprite;
    CPuzzlePage::SetFrame(picture, m_dropHighlight ? 1 : m_hover ? 2 : 0);
    return picture;
}

void CIsotope::DeletePictures()
{
    DeleteSprite(m_normalSprite);
    DeleteSprite(m_foundSprite);
    DeleteSprite(m_excludedSprite);
}

CBalanceInterface::CBalanceInterface() : CPuzzlePage(1024, 768) { m_scriptOnClock = true; }

CBalanceInterface::~CBalanceInterface()
{
    // The cells are detached here before the isotope copies are deleted, so no cell keeps a
    // deleted sprite attached.
    CBalanceInterface::Release();
    for (CIsotope& isotope : m_isotopes)
        isotope.DeletePictures();
}

// The draw is scaled and truncated: for example, 16384 × 3.0518509e-05 × 9 is about 4.5, which
// gives cell 4. The clamp keeps any result inside 0 to ISOTOPES - 1.
int32_t CBalanceInterface::LightIsotopeFor(int rand)
{
    // In double precision: the draw 32767 gives 8, not one past the last cell.
    const int32_t k = -int32_t(double(rand) * 3.0518509e-05 * -9.0);
    return k < 0 ? 0 : k >= ISOTOPES ? ISOTOPES - 1 : k;
}

// Without a root widget, the base result is returned and the page stays inactive. A HISTORY of 0
// gets the first-opening line and becomes 1; any other value gets the later line.
bool CBalanceInterface::Create(const char* scriptFile)
{
    const bool created = CPuzzlePage::Create(scriptFile);
    if (!m_pRoot)
        return created;
    m_active = true;
    float history = 0.0f;
    CScriptFunction::GetGlobalNumber(HISTORY, history);
    if (history == 0.0f)
    {
        Say(LINE_FIRST_OPENING);
        CScriptFunction::SetGlobalNumber(HISTORY, 1.0f);
    }
    else
        Say(LINE_LATER_OPENING);
    HudCommand("HighlightQI", "1");
    return created;
}

void CBalanceInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    char name[32], sprite[32];
    for (int32_t i = 0; i < 2; ++i)
    {
        std::snprintf(name, sizeof name, "COUNTER(%d)", i);
        std::snprintf(sprite, sizeof sprite, "SPR_COUNTER(%d)", i);
        // There are two counter digits, filled by ShowCounter.
        m_counterWidgets[i] =
            AddControl(name, X(135.0f + 72.0f * float(i)), Y(104), X(56), Y(50), sprite, "Spr\\SL_points_barre.SPR", true);
    }
    m_cancelWidget = AddControl("CANCEL", X(880), Y(25), X(56), Y(56), "SPR_CANCEL(2)", "Spr\\SL_annuler.SPR", true);
    m_screenWidget = AddControl("SCREEN", X(426), Y(222), X(140), Y(140), "SPR_SCREEN(2)", "Spr\\SL_ecran.SPR", true);
    m_buttonWidget = AddControl("BUTTON", X(466), Y(443), X(96), Y(52), "SPR_BUTTON(2)", "Spr\\SL_bouton.SPR", true);
    // The animation is stopped so that WidgetStep alone switches between frame 0 and the pressed
    // frame 1.
    for (CWidget* widget : {m_cancelWidget, m_screenWidget, m_buttonWidget})
        if (CSprItem* item = SpriteOf(widget))
            item->StopAnim();
    // Pans and cells carry no sprite and serve only as hit areas; their pictures come from DrawPan
    // and ShowCells.
    m_leftPanWidget = AddControl("LEFT", X(170), Y(250), X(210), Y(90), nullptr, nullptr);
    m_rightPanWidget = AddControl("RIGHT", X(632), Y(250), X(191), Y(90), nullptr, nullptr);
    // The isotopes are drawn around their point: in the middle of their cell, under the mouse while
    // carried. The pan's pictures are laid on its plate by their corner (DrawPan).
    m_normalTemplate = NewStillSprite("SPR_ISOTOPE", "Spr\\L_Isotopeleger_N.spr", false);
    m_foundTemplate = NewStillSprite("SPR_ISOTOPE", "Spr\\L_Isotopeleger_V.spr", false);
    m_excludedTemplate = NewStillSprite("SPR_ISOTOPE", "Spr\\L_Isotopeleger_X.spr", false);
    for (int32_t k = 0; k < PAN_SIZE; ++k)
    {
        m_leftPanSprites[k] = NewStillSprite(LEFT_PAN_FILES[k], LEFT_PAN_FILES[k], true);
        m_rightPanSprites[k] = NewStillSprite(RIGHT_PAN_FILES[k], RIGHT_PAN_FILES[k], true);
    }
    for (int32_t i = 0; i < ISOTOPES; ++i)
    {
        std::snprintf(name, sizeof name, "%d", i);
        m_cellWidgets[i] = AddControl(name, X(125.0f + 83.0f * float(i)), Y(20), X(66), Y(66), nullptr, nullptr);
    }
    // Reset needs the templates made just above in order to give each isotope its pictures.
    Reset();
}

void CBalanceInterface::DetachCellPictures()
{
    for (CWidget* cell : m_cellWidgets)
        if (cell)
            cell->DetachItem();
}

// Pans and the drag are cleared without handing anything back, because every isotope is rebuilt
// here and put in its own home slot.
void CBalanceInterface::Reset()
{
    for (int32_t i = 0; i < ISOTOPES; ++i)
    {
        // The cell lets go of the old picture before DeletePictures frees it.
        if (m_cellWidgets[i])
            m_cellWidgets[i]->DetachItem();
        CIsotope& isotope = m_isotopes[i];
        isotope.DeletePictures();
        isotope = CIsotope{};
        isotope.m_index = i;
        isotope.m_normalSprite = m_normalTemplate ? m_normalTemplate->CreateCopy("", 0.0f, 0.0f) : nullptr;
        isotope.m_foundSprite = m_foundTemplate ? m_foundTemplate->CreateCopy("", 0.0f, 0.0f) : nullptr;
        isotope.m_excludedSprite = m_excludedTemplate ? m_excludedTemplate->CreateCopy("", 0.0f, 0.0f) : nullptr;
        m_homes[i] = &isotope;
    }
    m_dragged = nullptr;
    m_isotopes[LightIsotopeFor(CrtRand())].m_light = true;
    m_leftPan.clear();
    m_rightPan.clear();
    // A result still shown goes dark at the end of its period: the scale starts afresh.
    m_quietPeriods = 0;
    // The weighing counter returns to zero, although m_result and any queued pans are left as they
    // are.
    m_weighings = 0;
    ShowCounter();
}

// This gives -1 only before the first Reset has marked an isotope as light.
int32_t CBalanceInterface::GetLightIsotope() const
{
    for (int32_t i = 0; i < ISOTOPES; ++i)
        if (m_isotopes[i].m_light)
            return i;
    return -1;
}

int32_t CBalanceInterface::GetExcludedCount() const
{
    int32_t count = 0;
    for (const CIsotope& isotope : m_isotopes)
        count += isotope.m_state == STATE_EXCLUDED ? 1 : 0;
    return count;
}

// Each digit takes a frame from 0 to 19; for example, 23 weighings show frames 1 and 3.
void CBalanceInterface::ShowCounter()
{
    SetFrame(m_counterWidgets[0], m_weighings / 20);
    SetFrame(m_counterWidgets[1], m_weighings % 20);
}

// Cells are rebuilt on every tick, so a carried isotope or one on a pan leaves its cell bare, and
// a state or frame change shows at once.
void CBalanceInterface::ShowCells()
{
    for (int32_t i = 0; i < ISOTOPES; ++i)
    {
        CWidget* cell = m_cellWidgets[i];
        if (!cell)
            continue;
        cell->DetachItem();
        if (CSprItem* picture = m_homes[i] ? m_homes[i]->Picture() : nullptr)
            cell->AttachItem(picture);
    }
}

void CBalanceInterface::Exclude(const Pan& pan)
{
    for (CIsotope* isotope : pan)
        isotope->m_state = STATE_EXCLUDED;
}

void CBalanceInterface::ExcludeAtHome()
{
    for (CIsotope* isotope : m_homes)
        if (isotope)
            isotope->m_state = STATE_EXCLUDED;
}

// With equal counts, a balance means the light isotope is on neither pan, so both pans are
// excluded. Otherwise the lighter pan holds it, so the heavier pan and every isotope still at home
// are excluded, and a lone isotope on the lighter pan is found. Unequal counts only show the side
// with more isotopes and rule nothing out.
void CBalanceInterface::Weigh()
{
    m_weighedOnce = true;
    if (m_leftPan.size() == m_rightPan.size())
    {
        const double left = Weight(m_leftPan), right = Weight(m_rightPan);
        if (left == right)
        {
            SetFrame(m_screenWidget, SCREEN_BALANCED);
            Exclude(m_leftPan);
            Exclude(m_rightPan);
            // Both pans are queued for UpdateRules to empty, one per period.
            m_returnFirst = &m_leftPan;
            m_returnSecond = &m_rightPan;
        }
        else if (left > right)
        {
            SetFrame(m_screenWidget, SCREEN_LEFT_HEAVIER);
            if (m_rightPan.size() == 1)
            {
                m_rightPan[0]->m_state = STATE_FOUND;
                m_result = 1;
            }
            Exclude(m_leftPan);
            ExcludeAtHome();
            m_returnFirst = &m_leftPan;
            m_returnSecond = &m_rightPan;
        }
        else
        {
            SetFrame(m_screenWidget, SCREEN_RIGHT_HEAVIER);
            if (m_leftPan.size() == 1)
            {
                m_leftPan[0]->m_state = STATE_FOUND;
                m_result = 1;
            }
            Exclude(m_rightPan);
            ExcludeAtHome();
            // The lighter pan, which may still hold the isotope, is emptied second.
            m_returnFirst = &m_rightPan;
            m_returnSecond = &m_leftPan;
        }
    }
    else
        SetFrame(m_screenWidget, m_leftPan.size() > m_rightPan.size() ? SCREEN_LEFT_HEAVIER : SCREEN_RIGHT_HEAVIER);
    // Uneven pans keep their isotopes: the screen holds as long as two pans would take to empty.
    m_quietPeriods = m_returnFirst || m_returnSecond ? 0 : 2;
    ++m_weighings;
    // A found isotope excludes all the others. Without one, an exclusion that leaves a single
    // candidate marks that candidate as found, so a balance can also solve the puzzle.
    const CIsotope* found = nullptr;
    for (const CIsotope& isotope : m_isotopes)
        if (isotope.m_state == STATE_FOUND)
            found = &isotope;
    if (found)
    {
        for (CIsotope& isotope : m_isotopes)
            if (&isotope != found)
                isotope.m_state = STATE_EXCLUDED;
        m_result = 1;
    }
    else if (GetExcludedCount() == ISOTOPES - 1)
    {
        for (CIsotope& isotope : m_isotopes)
            if (isotope.m_state != STATE_EXCLUDED)
                isotope.m_state = STATE_FOUND;
        m_result = 1;
    }
    // After a third weighing the two-weighing reward in UpdateRules can no longer be earned, so
    // the highlight that Create set goes off.
    if (m_weighings > 2)
        HudCommand("HighlightQI", "0");
    // The timer starts from the previous tick's time and drives the sequence in UpdateRules.
    m_animStart = m_lastTime;
    // The cursor is held while both pans wait to empty, and UpdateRules releases it when the
    // screen goes idle.
    if (m_returnFirst && m_returnSecond)
        HoldCursorOff();
}

// Each isotope goes back to the home slot of its own index, whichever pan it was on. The
// information line is cleared unless a result or the limit is being reported.
void CBalanceInterface::EmptyPan(Pan& pan)
{
    while (!pan.empty())
    {
        CIsotope* isotope = pan.back();
        pan.pop_back();
        m_homes[isotope->m_index] = isotope;
    }
    if (m_result == 0 && m_weighings != WEIGHING_LIMIT)
        HudCommand("ClearText", "");
}

void CBalanceInterface::ClearDropHighlights()
{
    for (CIsotope& isotope : m_isotopes)
        isotope.m_dropHighlight = false;
}

// The carried isotope goes home and all highlights are dropped; hover then goes to the isotope in
// the cell under the mouse, if any.
void CBalanceInterface::CancelDrag(CWidget* under)
{
    if (m_dragged)
        m_homes[m_dragged->m_index] = m_dragged;
    m_dragged = nullptr;
    for (CIsotope& isotope : m_isotopes)
        isotope.m_dropHighlight = isotope.m_hover = false;
    const int32_t cell = CellOf(under);
    if (cell >= 0 && m_homes[cell])
        m_homes[cell]->m_hover = true;
    HudCommand("ClearText", "");
}

// The result is -1 for null or for a widget that is not a cell.
int32_t CBalanceInterface::CellOf(const CWidget* widget) const
{
    for (int32_t i = 0; widget && i < ISOTOPES; ++i)
        if (m_cellWidgets[i] == widget)
            return i;
    return -1;
}

bool CBalanceInterface::IsCounter(const CWidget* widget) const
{
    return widget && (widget == m_counterWidgets[0] || widget == m_counterWidgets[1]);
}

void CBalanceInterface::Info(int32_t id)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d 255 255 255 0", id);
    HudCommand("DisplayText", text);
}

void CBalanceInterface::Say(int32_t line)
{
    if (m_hud)
        m_hud->StartVoixOffCharacter(line, SPEAKER);
}

// While dragging, the BackToGame release goes to OnControl as a release outside any pan, so
// CancelDrag sends the isotope home instead of the page closing.
void CBalanceInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (widget && code == WIDGET_RELEASE && argument == 1 && IsHudPart(widget, "BackToGame") && !m_dragged)
    {
        // Leaving after a weighing asks first; the scripts answer "yes" with "StopBalancePuzzle".
        if (m_weighedOnce)
        {
            if (CCore* core = CCore::PeekCore())
                core->SendCommand("MsgBox", "674 675 -1 676");
        }
        else
            Stop();
        return;
    }
    if (widget && code == WIDGET_RELEASE && argument == 1 && IsHudPart(widget, "BackToGame"))
    {
        OnControl(widget, code, argument);
        return;
    }
    CPuzzlePage::OnEvent(widget, code, argument);
}

// Enter and leave update the cursor and the hint texts, but hints appear only when nothing is
// carried and no result is shown. Clicks and releases reach WidgetStep only with argument 1.
void CBalanceInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (!m_active)
        return;
    const bool control = widget == m_cancelWidget || widget == m_buttonWidget;
    switch (code)
    {
    case WIDGET_ENTER:
        WidgetStep(widget, code);
        if (control)
            m_cursorShape = PUZZLE_CURSOR_ACTIVE;
        if (!m_dragged && m_result == 0)
        {
            if (widget == m_cancelWidget)
                Info(TEXT_CANCEL);
            else if (IsCounter(widget))
                Info(TEXT_COUNTER);
            else if (widget == m_screenWidget)
                Info(TEXT_SCREEN);
            else if (widget == m_buttonWidget)
                Info(TEXT_BUTTON);
        }
        break;
    case WIDGET_LEAVE:
        WidgetStep(widget, code);
        if (control)
            m_cursorShape = PUZZLE_CURSOR_NORMAL;
        if (m_result == 0)
            HudCommand("ClearText", "");
        break;
    case WIDGET_CLIC:
    case WIDGET_RELEASE:
        if (argument == 1)
            WidgetStep(widget, code);
        break;
    default:
        break;
    }
}

// A click on a filled cell picks its isotope up, and a release on a pan with room drops it there.
// A release anywhere else, or on a full pan, sends it home. A click on a pan while nothing is
// carried empties that pan. The cancel and weigh buttons are ignored during a drag.
void CBalanceInterface::WidgetStep(CWidget* widget, int32_t code)
{
    const int32_t cell = CellOf(widget);
    const bool pan = widget && (widget == m_leftPanWidget || widget == m_rightPanWidget);
    if ((widget == m_cancelWidget || widget == m_buttonWidget) && !m_dragged)
    {
        if (code == WIDGET_CLIC)
        {
            SetFrame(widget, 1);
            if (widget == m_cancelWidget)
            {
                SoundEvent("P_ButtonClick");
                Reset();
            }
            else
            {
                SoundEvent("N_SL_BoutonBalance");
                Weigh();
            }
        }
        else
            SetFrame(widget, 0);
    }
    else if (code == WIDGET_CLIC && cell >= 0 && m_homes[cell])
    {
        // A drag left unfinished (released outside every widget) goes home before the next one
        // starts, so that no isotope is lost between cell and pan.
        if (m_dragged)
            m_homes[m_dragged->m_index] = m_dragged;
        m_dragged = m_homes[cell];
        m_homes[cell] = nullptr;
        m_dragged->m_hover = false;
        m_dragged->m_dropHighlight = false;
        // Every isotope still at home is flagged as a drop highlight for the length of the drag.
        for (CIsotope* isotope : m_homes)
            if (isotope)
                isotope->m_dropHighlight = true;
    }
    else if (code == WIDGET_CLIC && pan && !m_dragged)
    {
        Pan& contents = widget == m_leftPanWidget ? m_leftPan : m_rightPan;
        if (!contents.empty())
            EmptyPan(contents);
    }
    else if (code == WIDGET_RELEASE && m_dragged)
    {
        if (pan)
        {
            Pan& contents = widget == m_leftPanWidget ? m_leftPan : m_rightPan;
            // A pan holds at most PAN_SIZE isotopes; a full pan plays the failure sound and
            // returns the carried one home.
            if (int32_t(contents.size()) >= PAN_SIZE)
            {
                SoundEvent("P_Echec");
                CancelDrag(widget);
            }
            else
            {
                contents.push_back(m_dragged);
                m_dragged = nullptr;
                ClearDropHighlights();
            }
        }
        else
            CancelDrag(widget);
    }
    else if (code == WIDGET_ENTER && cell >= 0 && m_homes[cell] && !m_dragged)
    {
        Info(m_homes[cell]->m_state == STATE_EXCLUDED ? TEXT_EXCLUDED : TEXT_ISOTOPE);
        m_homes[cell]->m_hover = true;
    }
    else if (code == WIDGET_LEAVE && cell >= 0)
    {
        if (m_homes[cell])
            m_homes[cell]->m_hover = false;
    }
    // The flags are shared globals, kept across pages, and are read just below to choose the pan
    // hint.
    if (pan && (code == WIDGET_ENTER || code == WIDGET_LEAVE))
        (widget == m_leftPanWidget ? g_overLeftPan : g_overRightPan) = code == WIDGET_ENTER;

    // The carried-isotope hint outranks the pan hint, and either one replaces the text set earlier
    // in this call.
    if (m_dragged)
        Info(TEXT_ISOTOPE);
    else if ((g_overLeftPan && !m_leftPan.empty()) || (g_overRightPan && !m_rightPan.empty()))
        Info(TEXT_PAN);
}

void CBalanceInterface::OnCommand(const char* name, const char* arguments)
{
    (void)arguments;
    if (strcasecmp(name, "StopBalancePuzzle") == 0)
        Stop();
}

void CBalanceInterface::UpdateRules(int32_t time)
{
    // Unsigned subtraction below stays correct when the millisecond count wraps around.
    const uint32_t now = uint32_t(time);
    if (m_hud)
        m_hud->UpdateQICounter(time);
    if (!m_active)
        return;
    ShowCounter();
    ShowCells();
    m_lastTime = now;

    // An m_animStart of 0 means idle. Each period longer than PAN_RETURN_TIME takes one step.
    // After a balance, the first pan empties at about 1 s, the second at 2 s, and the screen goes
    // idle at 3 s. Unequal pans instead spend two quiet periods, so their screen also goes dark at
    // about 3 s.
    if (m_animStart != 0 && now - m_animStart > PAN_RETURN_TIME)
    {
        if (m_returnFirst)
        {
            m_animStart = now;
            EmptyPan(*m_returnFirst);
            m_returnFirst = nullptr;
        }
        else if (m_returnSecond)
        {
            m_animStart = now;
            EmptyPan(*m_returnSecond);
            m_returnSecond = nullptr;
        }
        else if (m_quietPeriods > 0)
        {
            m_animStart = now;
            --m_quietPeriods;
        }
        else
        {
            SetFrame(m_buttonWidget, 0);
            SetFrame(m_screenWidget, SCREEN_IDLE);
            m_animStart = 0;
            // The cursor stays held while a dialogue line is playing; StopDialog releases it.
            if (m_dialogueLine == -1)
                ReleaseCursor();
            m_cursorShape = PUZZLE_CURSOR_NORMAL;
        }
    }

    // Setting the result to 2 handles it only once. On a first solve, one or two weighings earn
    // the reward line, ChangeQI and HISTORY 2, while more weighings only earn a line; StopDialog
    // then calls Succeed when the line ends. An earlier solve skips the line and waits END_WAIT
    // instead.
    if (m_result == 1)
    {
        m_result = 2;
        float history = 0.0f;
        CScriptFunction::GetGlobalNumber(HISTORY, history);
        if (history != 2.0f)
        {
            if (m_weighings <= 2)
            {
                Say(m_weighings == 1 ? LINE_ONE_WEIGHING : LINE_TWO_WEIGHINGS);
                if (m_hud)
                    m_hud->ChangeQI("PuzzleBalance");
                CScriptFunction::SetGlobalNumber(HISTORY, 2.0f);
            }
            else
                Say(LINE_MORE_WEIGHINGS);
        }
        else
            m_endStart = m_lastTime;
        HoldCursorOff();
    }
    else if (m_weighings == WEIGHING_LIMIT && m_dialogueLine == -1)
    {
        Say(LINE_TOO_MANY);
        HoldCursorOff();
    }

    if (m_endStart != 0 && now - m_endStart > END_WAIT)
    {
        m_endStart = 0;
        ReleaseCursor();
        Succeed(SCREEN);
    }
}

void CBalanceInterface::Draw()
{
    CPuzzlePage::Draw();
    if (!m_active)
        return;
    DrawPan(m_leftPanWidget, m_leftPanSprites, m_leftPan.size());
    DrawPan(m_rightPanWidget, m_rightPanSprites, m_rightPan.size());
    // The carried isotope is drawn with the normal template at the mouse, converted to screen
    // fractions, and never with its own state picture.
    if (m_dragged && m_normalTemplate)
    {
        CCore* core = CCore::GetCore();
        const float w = float(core->GetScreenWidth()), h = float(core->GetScreenHeight());
        m_normalTemplate->SetPos(w > 0.0f ? float(MouseX) / w : 0.0f, h > 0.0f ? float(MouseY) / h : 0.0f);
        SetFrame(m_normalTemplate, 0);
        m_normalTemplate->Draw();
    }
}

// The pan's first n pictures side by side on its plate, the first put on at the left, whatever the
// screen's size.
void CBalanceInterface::DrawPan(CWidget* pan, CSprItem* const* sprites, size_t n)
{
    if (!pan)
        return;
    for (size_t k = 0; k < n && k < size_t(PAN_SIZE); ++k)
    {
        CSprItem* sprite = sprites[k];
        if (!sprite)
            continue;
        // Each slot is one PAN_SIZE-th of the pan's width; the sprite is centred in its slot and
        // sits on the pan's bottom edge.
        const float slot = pan->m_W / float(PAN_SIZE);
        sprite->SetPos(pan->m_X + slot * float(k) + (slot - sprite->GetWidth()) * 0.5f,
                       pan->m_Y + pan->m_H - sprite->GetHeight());
        sprite->Draw();
    }
}

void CBalanceInterface::ShowSubtitleParts(bool on)
{
    if (!m_hud)
        return;
    Show(m_hud->m_pFondDuTexte, on);
    Show(m_hud->m_pTxtUp, on);
    Show(m_hud->m_pTxtDown, on);
}

// The line id is recorded first, so UpdateRules knows a line is playing even when the HUD is
// missing.
bool CBalanceInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                   CSoundManagerEx* sounds)
{
    m_dialogueLine = lineId;
    if (!m_hud)
        return CInterface::PlayDialog(speaker, display, lineId, colour, sounds);
    // When the HUD will show this subtitle, its background and both text parts are made visible,
    // and the two text parts are disabled.
    if (m_hud->MustShowSubtitle(speaker, lineId))
    {
        ShowSubtitleParts(true);
        if (m_hud->m_pTxtUp)
            m_hud->m_pTxtUp->Enable(false);
        if (m_hud->m_pTxtDown)
            m_hud->m_pTxtDown->Enable(false);
    }
    return m_hud->PlayDialog(speaker, display, lineId, colour, sounds);
}

// The end of the reward or result line leads to Succeed. The end of the too-many line resets the
// scale for a fresh attempt.
void CBalanceInterface::StopDialog()
{
    m_dialogueLine = -1;
    if (!m_hud)
    {
        CInterface::StopDialog();
        return;
    }
    m_hud->StopDialog();
    ShowSubtitleParts(false);
    if (m_result != 0)
    {
        m_result = 0;
        ReleaseCursor();
        Succeed(SCREEN);
    }
    if (m_weighings == WEIGHING_LIMIT)
    {
        Reset();
        ReleaseCursor();
    }
}

// Only the page's own sprites are deleted here; the isotopes' copies live on until the next Reset
// or the destructor.
void CBalanceInterface::Release()
{
    DetachCellPictures();
    for (int32_t k = 0; k < PAN_SIZE; ++k)
    {
        DeleteSprite(m_leftPanSprites[k]);
        DeleteSprite(m_rightPanSprites[k]);
    }
    DeleteSprite(m_normalTemplate);
    DeleteSprite(m_foundTemplate);
    DeleteSprite(m_excludedTemplate);
    m_active = false;
    CPuzzlePage::Release();
}

// Each template and pan picture that exists is prepared; the isotope copies are not included.
void CBalanceInterface::PreRefreshItems()
{
    for (CSprItem* sprite : {m_normalTemplate, m_foundTemplate, m_excludedTemplate})
        if (sprite)
            sprite->PreRefresh();
    for (int32_t k = 0; k < PAN_SIZE; ++k)
        for (CSprItem* sprite : {m_leftPanSprites[k], m_rightPanSprites[k]})
            if (sprite)
                sprite->PreRefresh();
}

// The same sprites as in PreRefreshItems are refreshed.
void CBalanceInterface::RefreshItems()
{
    for (CSprItem* sprite : {m_normalTemplate, m_foundTemplate, m_excludedTemplate})
        if (sprite)
            sprite->Refresh();
    for (int32_t k = 0; k < PAN_SIZE; ++k)
        for (CSprItem* sprite : {m_leftPanSprites[k], m_rightPanSprites[k]})
            if (sprite)
                sprite->Refresh();
}
