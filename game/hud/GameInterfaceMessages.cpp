// Timed messages in the active dialogue area, the information line at the top right, and the
// gauges and counters of the in-game page. Every timer runs on timeGetTime: a start of -1 means
// that it is not running, and elapsed times are taken as unsigned differences so that they stay
// right when the clock wraps.
#include "game/hud/GameInterface.h"

#include "core/Core.h"
#include "game/hud/GameWidgets.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"
#include "views/SprFile.h"

#include <cstdio>
#include <new>

namespace
{
// Colour given when a timed message or the information line is cleared.
constexpr uint32_t WHITE = 0x00FFFFFFu;
constexpr int32_t NOT_RUNNING = -1;

// Keeps the clock's bits in the signed fields the timers use, so Elapsed gets back the unsigned
// difference.
int32_t Now() { return int32_t(timeGetTime()); }

// Milliseconds from start to now, through a wrap of the clock.
int32_t Elapsed(int32_t now, int32_t start) { return int32_t(uint32_t(now) - uint32_t(start)); }

// An id of -1, no core or a null string from the table all give an empty string, so callers can
// pass the result on without checks.
const char* TextOf(int32_t id)
{
    CCore* core = CCore::PeekCore();
    const char* text = core && id != -1 ? core->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

// Null when there is no widget, no item, or an item of another kind; the kind check is what allows
// the static cast.
CSprItem* SpriteOf(const CWidget* widget)
{
    return widget && widget->m_pItem && widget->m_pItem->GetKind() == KIND_SPRITE
               ? static_cast<CSprItem*>(widget->m_pItem)
               : nullptr;
}

// Null unless the widget holds a text item, as in SpriteOf.
CTxtItem* TextItemOf(const CWidget* widget)
{
    return widget && widget->m_pItem && widget->m_pItem->GetKind() == KIND_TEXT
               ? static_cast<CTxtItem*>(widget->m_pItem)
               : nullptr;
}

// A widget's top edge on the screen, as a fraction: its own y inside every group above it.
float ScreenY(const CWidget* widget)
{
    // Each group scales the y by its height, then adds its own y: a y of 0.5 in a group at 0.2
    // with height 0.4 gives 0.2 + 0.5 * 0.4 = 0.4.
    float y = widget->m_Y;
    for (const CWidgetGroup* parent = widget->m_pParent; parent; parent = parent->m_pParent)
        y = parent->m_Y + y * parent->m_H;
    return y;
}

// A null widget is skipped, so panels missing from the layout are ignored.
void Show(CWidget* widget, bool on)
{
    if (widget)
        widget->SetVisible(on);
}

// Shows each character of the text as the frame of its digit in the sprites (a digit beyond a
// sprite's frames leaves it as it is).
void ShowDigits(CWidget* const* digits, const char* text, int32_t count)
{
    // Text needs at least count characters: "0042" sets the frames 0, 0, 4, 2.
    for (int32_t i = 0; i < count; ++i)
        if (CSprItem* sprite = SpriteOf(digits[i]))
        {
            // A non-digit character gives a negative or large value and fails the range check.
            const int32_t digit = text[i] - '0';
            if (digit >= 0 && digit < sprite->GetFrameCount())
                sprite->m_nCurrentFrame = digit;
        }
}

// Clips a level gauge's sprite so that the bar shows the level: its top row moves down as the
// level falls, over a bar of span rows.
void ClipLevel(const LevelGauge& gauge, int32_t span)
{
    CSprItem* sprite = SpriteOf(gauge.m_pLevel);
    // A maximum of 0 or below gives no level: the bar is left as it is.
    if (!sprite || !sprite->m_pSprite || gauge.m_nMaximum <= 0)
        return;
    // Rows of the bar to show: level 45 of maximum 90 over a span of 90 gives 45.
    const float filled = float(gauge.m_nLevel) / float(gauge.m_nMaximum) * float(span);
    // The widget's top row plus span, less the filled rows: with the top at row 300, span 90 and
    // 45 filled, the clip top is 345; a full level clips at row 300, an empty one at 390.
    sprite->m_pSprite->m_nClipTop = int32_t(ScreenY(gauge.m_pLevel) * 768.0f) - int32_t(filled) + span;
}
} // namespace

// ---- Timed messages.

bool CGameInterface::DisplayTimedMessage(const char* text, const uint32_t& colour, int32_t layout)
{
    // The message takes the dialogue area from the choice list; UpdateTimedText gives the choices
    // back when a timed message ends.
    if (m_nInfoMode == INFO_MODE_CHOICES)
        SetInfoMode(INFO_MODE_DIALOGUE);
    // Empty or null text hides the area but still goes through to SetText below.
    const bool empty = !text || !*text;
    Show(m_pActiveInfoArea, !empty);
    // A message shown here has no countdown and stays until replaced; DisplayTimedText starts one
    // after this call.
    m_nTimedTextStart = NOT_RUNNING;
    m_nTimedTextDuration = NOT_RUNNING;
    CTxtItem* item = TextItemOf(m_pActiveInfoArea);
    if (!item)
        return false;
    item->m_nHAlign = ALIGN_CENTRE;
    // The layout code goes to the vertical alignment only.
    item->m_nVAlign = layout;
    item->m_nColour = colour;
    return item->SetText(text ? text : "");
}

bool CGameInterface::DisplayTimedMessageById(int32_t textId, const uint32_t& colour, int32_t layout)
{
    return DisplayTimedMessage(TextOf(textId), colour, layout);
}

void CGameInterface::DisplayTimedText(const char* text, int32_t duration, const uint32_t& colour)
{
    // The timer is set after this call because DisplayTimedMessage stops it.
    DisplayTimedMessage(text, colour, 2);
    m_nTimedTextStart = Now();
    m_nTimedTextDuration = duration;
}

void CGameInterface::DisplayTimedTextById(int32_t textId, int32_t duration, const uint32_t& colour)
{
    DisplayTimedText(TextOf(textId), duration, colour);
}

void CGameInterface::UpdateTimedText(int32_t time)
{
    // With start 1000 and duration 3000 the text stays at 4000 (elapsed 3000 is not above it) and
    // goes at 4001.
    if (m_nTimedTextStart == NOT_RUNNING || Elapsed(time, m_nTimedTextStart) <= m_nTimedTextDuration)
        return;
    m_nTimedTextStart = NOT_RUNNING;
    m_nTimedTextDuration = NOT_RUNNING;
    // Empty text hides the dialogue area.
    DisplayTimedMessage("", WHITE, 2);
    // A message told over the subjects proposed (a quick save during a conversation) gives them
    // back as it goes: the conversation waits for the player's choice.
    if (m_bMultipleChoiceShown)
    {
        SetInfoMode(INFO_MODE_CHOICES);
        Show(m_pDialogue3, true);
    }
}

// ---- The information line.

void CGameInterface::DisplayInfoText(const char* text, const uint32_t& colour)
{
    // Any new line stops the timer and drops stickiness; the timed and sticky callers set them
    // again after this call.
    m_nTimedInfoStart = NOT_RUNNING;
    m_nTimedInfoDuration = NOT_RUNNING;
    m_bStickyInfo = false;
    // Counts every call, clears included.
    ++m_nInfoLineChanges;
    if (!m_pTxtInfo)
        return;
    // Empty text hides the widget but keeps m_InfoText, which is why relayout also checks
    // visibility.
    if (!text || !*text)
    {
        m_pTxtInfo->SetVisible(false);
        return;
    }
    // Kept so that the line can be laid out again when the column changes.
    m_InfoText = text;
    m_nInfoColour = colour;
    LayOutInfoLine();
}

void CGameInterface::LayOutInfoLine()
{
    // The old item is freed first; if the new one cannot be made, the widget is left without one.
    m_pTxtInfo->DeleteItem();
    CTxtItem* item = new (std::nothrow) CTxtItem();
    if (!item)
        return;
    // m_InfoColumn holds left, top and right.
    const float columnWidth = m_InfoColumn[2] - m_InfoColumn[0];
    // In a column the text is centred within the column's width; otherwise it is laid out with
    // reading alignment and a width of -1.
    if (!item->Create("TxtInfoArea", m_InfoText.c_str(), 1, m_nInfoColour, 0.0f, 0.0f,
                      m_bInfoColumn ? ALIGN_CENTRE : ALIGN_READING, VALIGN_TOP, m_bInfoColumn ? columnWidth : -1.0f,
                      -1.0f))
    {
        delete item;
        m_pTxtInfo->SetVisible(false);
        return;
    }
    // The measured width places the line: outside a column the left edge is 0.985352 - w, so the
    // right edge stays fixed as the text grows.
    const float w = item->GetWidth(), h = item->GetHeight();
    if (m_bInfoColumn)
        m_pTxtInfo->SetPos(m_InfoColumn[0], m_InfoColumn[1]);
    else
        // The line ends at 1009 of 1024, 5 lines from the top.
        m_pTxtInfo->SetPos(0.985352f - w, 5.0f / 768.0f);
    // Ten columns and five rows of margin around the text.
    m_pTxtInfo->SetSize(w + 10.0f / 1024.0f, h + 5.0f / 768.0f);
    // The widget takes the new item, replacing the one deleted above.
    m_pTxtInfo->AttachItem(item);
    m_pTxtInfo->SetVisible(true);
}

void CGameInterface::SetInfoLineColumn(float left, float top, float right)
{
    m_bInfoColumn = true;
    m_InfoColumn[0] = left, m_InfoColumn[1] = top, m_InfoColumn[2] = right;
    // A hidden or empty line is not laid out now; the next DisplayInfoText lays it out in the
    // column.
    if (m_pTxtInfo && m_pTxtInfo->m_bVisible && !m_InfoText.empty())
        LayOutInfoLine();
}

void CGameInterface::ClearInfoLineColumn()
{
    // Already off: nothing to lay out again.
    if (!m_bInfoColumn)
        return;
    m_bInfoColumn = false;
    if (m_pTxtInfo && m_pTxtInfo->m_bVisible && !m_InfoText.empty())
        LayOutInfoLine();
}

void CGameInterface::DisplayInfo(int32_t textId, const uint32_t& colour)
{
    // An id of -1 clears the line.
    DisplayInfoText(textId == -1 ? nullptr : TextOf(textId), colour);
}

void CGameInterface::DisplayTimedInfoText(const char* text, int32_t duration, const uint32_t& colour)
{
    DisplayInfoText(text, colour);
    // Set after DisplayInfoText, which stops the timer.
    m_nTimedInfoStart = Now();
    m_nTimedInfoDuration = duration;
}

void CGameInterface::DisplayStickyInfo(const char* text, const uint32_t& colour)
{
    DisplayInfoText(text, colour);
    // Set after DisplayInfoText, which clears the flag; ClearInfo then leaves the line, and
    // UpdateTimedInfo drops it.
    m_bStickyInfo = true;
}

void CGameInterface::ClearInfo()
{
    if (!m_bStickyInfo)
        DisplayInfoText(nullptr, WHITE);
}

void CGameInterface::UpdateTimedInfo(int32_t time)
{
    // Both checks run on every update; either one clears the line.
    if (m_nTimedInfoStart != NOT_RUNNING && Elapsed(time, m_nTimedInfoStart) > m_nTimedInfoDuration)
        DisplayInfoText(nullptr, WHITE);
    // A sticky line lasts only while m_pTaken is shown and holds an object.
    if (m_bStickyInfo && !(m_pTaken && m_pTaken->m_bVisible && m_pTaken->GetObject()))
        DisplayInfoText(nullptr, WHITE);
}

// ---- The jump gauge.

void CGameInterface::ShowJump(bool on)
{
    // m_bShown gates UpdateJumpGauge; hiding stops the cursor's motion.
    m_Jump.m_bShown = on;
    Show(m_Jump.m_pBar, on);
    Show(m_Jump.m_pClic, on);
    // The cursor is a sprite item, not a widget, so it is shown directly.
    if (m_Jump.m_pCursor)
        m_Jump.m_pCursor->SetVisible(on);
}

void CGameInterface::SetJump(int32_t lower, int32_t upper, int32_t period)
{
    // Each argument of -1 keeps the current value.
    if (lower != -1)
        m_Jump.m_nLower = lower;
    if (upper != -1)
        m_Jump.m_nUpper = upper;
    // A period must be at least 1 ms: the cursor's phases are counted in periods.
    if (period != -1 && period > 0)
        m_Jump.m_nPeriod = period;
    if (CSprItem* bar = SpriteOf(m_Jump.m_pClic))
        if (bar->m_pSprite)
        {
            // The clic widget's top row, negated.
            const int32_t y = int32_t(ScreenY(m_Jump.m_pClic) * -768.0f);
            // Percent maps to 98 rows: with the top at row 300, an upper bound of 80 gives 98 - 78
            // + 300 = 320, and a lower bound of 20 gives 98 - 19 + 300 = 379; integer division
            // truncates.
            bar->m_pSprite->m_nClipTop = 98 - m_Jump.m_nUpper * 98 / 100 - y;
            bar->m_pSprite->m_nClipBottom = 98 - m_Jump.m_nLower * 98 / 100 - y;
        }
    // A level of -1 makes the next update restart the cursor at the bottom, rising.
    m_Jump.m_bRising = true;
    m_Jump.m_nLevel = -1;
}

int32_t CGameInterface::IsJumpOK() const
{
    // The bounds are inclusive: -1 below, 0 inside, 1 above; before the first update the level is
    // -1.
    if (m_Jump.m_nLevel < m_Jump.m_nLower)
        return -1;
    return m_Jump.m_nLevel > m_Jump.m_nUpper ? 1 : 0;
}

void CGameInterface::UpdateJumpGauge(int32_t time)
{
    if (!m_Jump.m_bShown)
        return;
    CSprItem* cursor = m_Jump.m_pCursor;
    // First update after SetJump: the level starts at 0, the phase starts now, and the cursor sits
    // at row 410.
    if (m_Jump.m_nLevel == -1)
    {
        m_Jump.m_nLevel = 0;
        m_Jump.m_nPhaseStart = time;
        if (cursor)
            cursor->SetPos(cursor->m_X, 410.0f / 768.0f);
        return;
    }
    const int32_t period = m_Jump.m_nPeriod;
    // Period 1000 with 2500 elapsed: two periods pass, the start moves on 2000, the direction is
    // unchanged and 500 remains; 1500 would flip it once.
    int32_t into = Elapsed(time, m_Jump.m_nPhaseStart);
    if (into >= period)
    {
        // Whole periods passed: the phase start moves on by them, the direction flips with each.
        const int32_t periods = into / period;
        // Done unsigned so that it wraps like the clock.
        m_Jump.m_nPhaseStart = int32_t(uint32_t(m_Jump.m_nPhaseStart) + uint32_t(periods) * uint32_t(period));
        if (periods % 2)
            m_Jump.m_bRising = !m_Jump.m_bRising;
        into -= periods * period;
    }
    // 500 into a period of 1000 gives 50, rising or falling.
    float level = float(into) * 100.0f / float(period);
    if (level > 100.0f)
        level = 100.0f;
    if (!m_Jump.m_bRising)
        level = 100.0f - level;
    m_Jump.m_nLevel = int32_t(level);
    if (cursor)
        cursor->SetPos(cursor->m_X, (410.0f - float(m_Jump.m_nLevel) * 98.0f * 0.01f) / 768.0f);
}

// ---- Level gauges.

void CGameInterface::ShowBidon(bool on)
{
    // Only the panel's visibility follows; the flag is kept for the caller.
    m_Bidon.m_bShown = on;
    Show(m_Bidon.m_pPanel, on);
}

void CGameInterface::SetBidonLevel(int32_t level)
{
    m_Bidon.m_nLevel = level;
    // Uses the stored maximum: set SetBidonMaxLevel first, as a maximum of 0 leaves the bar as it
    // was.
    ClipLevel(m_Bidon, 90);
}

// Only stores it; the bar changes at the next SetBidonLevel.
void CGameInterface::SetBidonMaxLevel(int32_t maximum) { m_Bidon.m_nMaximum = maximum; }

void CGameInterface::ShowSablier(bool on)
{
    m_Sablier.m_bShown = on;
    Show(m_Sablier.m_pPanel, on);
}

void CGameInterface::SetSablierLevel(int32_t level)
{
    m_Sablier.m_nLevel = level;
    // Same as the bidon, over a span of 92 rows.
    ClipLevel(m_Sablier, 92);
}

void CGameInterface::SetSablierMaxLevel(int32_t maximum) { m_Sablier.m_nMaximum = maximum; }

void CGameInterface::ShowAltimetre(bool on)
{
    m_Altimetre.m_bShown = on;
    Show(m_Altimetre.m_pPanel, on);
}

void CGameInterface::SetAltimetreLevel(int32_t level)
{
    m_Altimetre.m_nLevel = level;
    // The needle is moved whatever kind of item it holds.
    CItem* needle = m_Altimetre.m_pLevel ? m_Altimetre.m_pLevel->m_pItem : nullptr;
    if (!needle)
        return;
    // A level of 1000 reaches the top of the scale.
    float row = 396.0f - float(level) * 81.0f * 0.001f;
    row = row < 315.0f ? 315.0f : row > 396.0f ? 396.0f : row;
    needle->SetPos(needle->m_X, row / 768.0f);
}

void CGameInterface::SetAltimetreMaxLevel(int32_t maximum) { m_Altimetre.m_nMaximum = maximum; }

void CGameInterface::ShowCapsuleSpeed(bool on)
{
    m_CapsuleSpeed.m_bShown = on;
    Show(m_CapsuleSpeed.m_pPanel, on);
}

void CGameInterface::SetCapsuleSpeed(int32_t speed)
{
    m_CapsuleSpeed.m_nLevel = speed;
    // The speed picks the needle's frame; a speed outside the frames leaves it as it is.
    if (CSprItem* needle = SpriteOf(m_CapsuleSpeed.m_pLevel))
        if (speed >= 0 && speed < needle->GetFrameCount())
            needle->m_nCurrentFrame = speed;
}

// ---- The money counter.

void CGameInterface::ShowMoney()
{
    // Clamps the stored value itself: 12345 becomes 9999, -5 becomes 0.
    m_Argent.m_nValue = m_Argent.m_nValue < 0 ? 0 : m_Argent.m_nValue > 9999 ? 9999 : m_Argent.m_nValue;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", m_Argent.m_nValue);
    ShowDigits(m_Argent.m_pDigits, digits, 4);
}

void CGameInterface::AddMoney(int32_t amount)
{
    // Amounts pile up, and each call restarts the one- and two-second steps of UpdateMoneyCounter.
    m_Argent.m_nPending += amount;
    m_Argent.m_nChangeTime = Now();
    // The panel shows for the change even when the counter is hidden; UpdateMoneyCounter then
    // restores m_bShown.
    Show(m_Argent.m_pPanel, true);
}

void CGameInterface::UpdateMoneyCounter(int32_t time)
{
    if (m_Argent.m_nChangeTime == NOT_RUNNING)
        return;
    const int32_t elapsed = Elapsed(time, m_Argent.m_nChangeTime);
    // After one second the pending sum is added and shown once.
    if (elapsed > 1000 && m_Argent.m_nPending != 0)
    {
        m_Argent.m_nValue += m_Argent.m_nPending;
        ShowMoney();
        m_Argent.m_nPending = 0;
    }
    // After two seconds the panel returns to m_bShown and the scene's script is told of the
    // change.
    if (elapsed >= 2001)
    {
        m_Argent.m_nChangeTime = NOT_RUNNING;
        Show(m_Argent.m_pPanel, m_Argent.m_bShown);
        CCore* core = CCore::PeekCore();
        CScene* scene = core ? core->PeekCurScene() : nullptr;
        if (scene && m_pScriptManager)
            m_pScriptManager->ActionNotifyScript(scene->GetScript(), "Argent", "Update", nullptr, 1);
    }
}

void CGameInterface::DisplayArgent(bool on)
{
    // A change still running is applied at once before showing or hiding.
    if (m_Argent.m_nChangeTime != NOT_RUNNING)
    {
        m_Argent.m_nValue += m_Argent.m_nPending;
        ShowMoney();
        m_Argent.m_nPending = 0;
        m_Argent.m_nChangeTime = NOT_RUNNING;
    }
    m_Argent.m_bShown = on;
    Show(m_Argent.m_pPanel, on);
}

void CGameInterface::SetArgent(int32_t value)
{
    m_Argent.m_nValue = value;
    ShowMoney();
    // An explicit value drops any pending amount.
    if (m_Argent.m_nChangeTime != NOT_RUNNING)
    {
        m_Argent.m_nPending = 0;
        m_Argent.m_nChangeTime = NOT_RUNNING;
        Show(m_Argent.m_pPanel, m_Argent.m_bShown);
    }
}

// ---- The QI counter.

namespace
{
// The blinking of the QI panel's sprite: frame time 250 ms; started afresh when it was still.
void BlinkQI(CSprItem* sprite, bool on)
{
    if (!sprite)
        return;
    if (!on)
    {
        // Off stops the blinking and rests on frame 0.
        sprite->StopAnim();
        sprite->m_nCurrentFrame = 0;
        return;
    }
    if (!sprite->IsAnimating())
        sprite->m_nFrameTimer = -1;
    sprite->m_nFrameTime = 250;
    sprite->StartAnim();
}
} // namespace

void CGameInterface::ShowQI()
{
    // The value is clamped to 0 through 999 and shown on three digits.
    m_QI.m_nValue = m_QI.m_nValue < 0 ? 0 : m_QI.m_nValue > 999 ? 999 : m_QI.m_nValue;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", m_QI.m_nValue);
    ShowDigits(m_QI.m_pDigits, digits, 3);
}

void CGameInterface::AddQIPoints(int32_t amount)
{
    // With the panel shown the points wait and blink; with it hidden they are added at once, with
    // no blink.
    if (m_QI.m_pPanel && m_QI.m_pPanel->m_bVisible)
    {
        m_QI.m_nPending += amount;
        m_QI.m_nChangeTime = Now();
        BlinkQI(SpriteOf(m_QI.m_pPanel), true);
        return;
    }
    m_QI.m_nValue += amount;
    ShowQI();
}

void CGameInterface::UpdateQICounter(int32_t time)
{
    if (m_QI.m_nChangeTime == NOT_RUNNING)
        return;
    const int32_t elapsed = Elapsed(time, m_QI.m_nChangeTime);
    if (elapsed > 1000 && m_QI.m_nPending != 0)
    {
        m_QI.m_nValue += m_QI.m_nPending;
        ShowQI();
        m_QI.m_nPending = 0;
    }
    if (elapsed >= 2001)
    {
        m_QI.m_nChangeTime = NOT_RUNNING;
        // A highlight keeps the blinking after the change ends.
        if (!m_QI.m_bHighlighted)
            BlinkQI(SpriteOf(m_QI.m_pPanel), false);
    }
}

void CGameInterface::DisplayQI(bool on)
{
    m_QI.m_bShown = on;
    Show(m_QI.m_pPanel, on);
    // The panel's item is enabled only while shown.
    if (m_QI.m_pPanel && m_QI.m_pPanel->m_pItem)
        m_QI.m_pPanel->m_pItem->Enable(on);
    // The change stops without adding pending points; they stay in m_nPending and join the next
    // change.
    m_QI.m_nChangeTime = NOT_RUNNING;
}

void CGameInterface::SetQI(int32_t value)
{
    m_QI.m_nValue = value;
    ShowQI();
    if (m_QI.m_nChangeTime != NOT_RUNNING)
    {
        m_QI.m_nPending = 0;
        m_QI.m_nChangeTime = NOT_RUNNING;
        // The blinking follows the highlight once the change is dropped.
        BlinkQI(SpriteOf(m_QI.m_pPanel), m_QI.m_bHighlighted);
    }
}

void CGameInterface::HighlightQI(bool on)
{
    // Kept so that UpdateQICounter and SetQI do not stop a highlighted blink.
    m_QI.m_bHighlighted = on;
    BlinkQI(SpriteOf(m_QI.m_pPanel), on);
}
