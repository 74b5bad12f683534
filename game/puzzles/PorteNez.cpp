/*
 * Runs a lock of two levers and a bar. Each press on a lever starts its animation and, when the
 * lever's letter matches the next one in SEQUENCE, moves the position up a step; otherwise it
 * moves the position down. The bar then animates a frame per tick toward the position's frame, and
 * arriving at the last position ends the puzzle. Update replaces the engine time with the system
 * clock. The lever tick, the bar tick and the cursor shape are file-wide values shared by every
 * instance and never reset.
 */
#include "game/puzzles/PorteNez.h"

#include "platform/system/Clock.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"

namespace
{
constexpr uint32_t LEVER_TICK_MS = 66; // a step once more than 66.67 ms have passed
constexpr uint32_t BAR_TICK_MS = 66;

// One for the whole program, not reset when a page is built.
int32_t g_cursorShape = PUZZLE_CURSOR_NORMAL;
bool g_leverTickSet = false;
uint32_t g_lastLeverTick = 0;
bool g_barTickSet = false;
uint32_t g_lastBarTick = 0;
} // namespace

// The bar frame for each position, five frames per step.
const int32_t CPorteNezInterface::BAR_FRAMES[STEPS + 1] = {0, 5, 10, 15, 20, 25, 30, 35};

CPorteNezInterface::CPorteNezInterface() : CPuzzlePage(1024, 768) {}

void CPorteNezInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    m_levers[0] = AddControl("Levier0", 455.0f / 1024.0f, 344.0f / 768.0f, 92.0f / 1024.0f, 164.0f / 768.0f,
                             "SPR_LEVIER(0)", "spr\\E_manetteg01w33.SPR");
    m_levers[1] = AddControl("Levier1", 552.0f / 1024.0f, 344.0f / 768.0f, 92.0f / 1024.0f, 164.0f / 768.0f,
                             "SPR_LEVIER(1)", "spr\\E_manetted01w33.SPR");
    m_bar = AddControl("Barre", 372.0f / 1024.0f, 182.0f / 768.0f, 330.0f / 1024.0f, 32.0f / 768.0f, "SPR_BARRE",
                       "spr\\E_Barre_puzzlew33.SPR");
}

// The given time is ignored; the system clock drives the rules.
void CPorteNezInterface::Update(int32_t)
{
    const uint32_t now = timeGetTime();
    // Both ticks are seeded on the first Update only, so the first step waits a full tick.
    if (!g_leverTickSet)
    {
        g_lastLeverTick = now;
        g_leverTickSet = true;
    }
    if (!g_barTickSet)
    {
        g_lastBarTick = now;
        g_barTickSet = true;
    }
    CPuzzlePage::Update(int32_t(now));
}

void CPorteNezInterface::UpdateRules(int32_t now)
{
    LeverTick(uint32_t(now));
    BarTick(uint32_t(now));
    // The cursor shape comes from the file-wide value that OnControl sets.
    m_cursorShape = g_cursorShape;
}

void CPorteNezInterface::LeverTick(uint32_t now)
{
    // The lever advances one frame per tick.
    if (m_animatedLever == -1 || now - g_lastLeverTick <= LEVER_TICK_MS)
        return;
    CSprItem* sprite = SpriteOf(m_levers[m_animatedLever]);
    const int32_t next = sprite ? sprite->GetCurrentFrame() + 1 : 0;
    // When the next frame cannot be set, the animation is over: dragging returns, the lever goes
    // back to frame 0 and no lever animates.
    if (!sprite || !SetFrame(sprite, next))
    {
        SetDragEnabled(true);
        SetFrame(sprite, 0);
        m_animatedLever = -1;
    }
    g_lastLeverTick = now;
}

void CPorteNezInterface::BarTick(uint32_t now)
{
    if (m_barTarget == -1 || now - g_lastBarTick <= BAR_TICK_MS)
        return;
    g_lastBarTick = now;
    // The bar moves one frame per tick in the step's direction.
    int32_t f = m_barFrame + m_barStep;
    bool arrived = false;
    // The target is declared reached one tick after the bar gets there. With the bar at 8, a step
    // of 1 and a target of 10, it shows 9, then 10, and only the next tick's 11 is clamped to 10
    // and counts as arrival.
    if ((m_barStep > 0 && f > m_barTarget) || (m_barStep <= 0 && f < m_barTarget))
    {
        f = m_barTarget;
        m_barTarget = -1;
        arrived = true;
    }
    m_barFrame = f;
    SetFrame(m_bar, f);
    // Success needs both the bar's arrival and the last position, so the puzzle ends only after
    // the bar is drawn full.
    if (arrived && m_position == STEPS)
        Succeed("PorteNez");
}

void CPorteNezInterface::Pull(int32_t lever)
{
    // Dragging stays off while the lever animates, and LeverTick turns it back on.
    m_animatedLever = lever;
    SetDragEnabled(false);
    // Lever 0 stands for 'G' and lever 1 for 'D'.
    const char letter = lever == 0 ? 'G' : 'D';
    if (m_position < STEPS && SEQUENCE[m_position] == letter)
    {
        ++m_position;
        m_barStep = 1;
    }
    else if (m_position > 0)
    {
        --m_position;
        m_barStep = -1;
    }
    else
    {
        // A wrong letter at position 0 only plays the failure sound. The lever still animates, but
        // the bar does not move.
        SoundEvent("P_Serrure_MarchePas");
        return;
    }
    // The bar heads for the frame of the new position.
    m_barTarget = BAR_FRAMES[m_position];
    SoundEvent("P_Serrure_Marche");
}

void CPorteNezInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    // The lever is found by comparing the widget with each lever; other widgets are ignored.
    int32_t lever = -1;
    for (int32_t n = 0; widget && n < LEVERS; ++n)
        if (m_levers[n] == widget)
            lever = n;
    if (lever < 0)
        return;
    // Hovering sets the file-wide cursor shape, which UpdateRules copies on its next pass. Only a
    // press with argument 1 pulls the lever.
    if (code == WIDGET_ENTER)
        g_cursorShape = PUZZLE_CURSOR_ACTIVE;
    else if (code == WIDGET_LEAVE)
        g_cursorShape = PUZZLE_CURSOR_NORMAL;
    else if (code == WIDGET_CLIC && argument == 1)
        Pull(lever);
}
