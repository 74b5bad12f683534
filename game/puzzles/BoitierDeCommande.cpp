/*
 * Runs the control box: Build creates the two needles, the four arrow controls, the lava, lumen
 * and beam sprites, and two sprite-less plates. The script drives the page through OnCommand,
 * which sets needle values, shows displays and sets the two unlock flags. Those flags are kept as
 * members, so commands that arrive before Build are applied when Build reads them. The five free
 * sprites from FreeSprites are updated, drawn and refreshed by this page itself, after the base
 * page's own items. Arrow clicks move a needle only once both unlocks are set, and each move is
 * reported to the script.
 */
#include "game/puzzles/BoitierDeCommande.h"

#include "core/Core.h"
#include "game/hud/CommandArgs.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <strings.h>

namespace
{
constexpr const char* SCREEN = "BoitierDeCommande";
constexpr int32_t PRESSED = 1;
constexpr int32_t RELEASED = 0;
constexpr int32_t BEAM_LIT = 1;

// Maps page pixels to fractions of the 1024×768 page, e.g. X(196) = 196/1024 ≈ 0.191.
constexpr float X(float pixels) { return pixels / 1024.0f; }
constexpr float Y(float pixels) { return pixels / 768.0f; }

struct ArrowControl
{
    const char* widget;
    const char* sprite;
    const char* file;
    float x;
};
// In the order of the page's arrows: lower left, raise left, lower right, raise right.
constexpr ArrowControl ARROW_CONTROLS[] = {
    {"WFlecheG1", "SPRFlecheG1", "Spr\\SP_FG_01.SPR", 196},
    {"WFlecheD1", "SPRFlecheD1", "Spr\\SP_FD_01.SPR", 284},
    {"WFlecheG2", "SPRFlecheG2", "Spr\\SP_FG_02.SPR", 674},
    {"WFlecheD2", "SPRFlecheD2", "Spr\\SP_FD_02.SPR", 758},
};
constexpr float ARROW_Y = 484, ARROW_W = 70, ARROW_H = 34;
constexpr float PLATE_Y = 178, PLATE_W = 88, PLATE_H = 98;

// Tolerates a null item, so a display command before Build only sets its flag.
void ShowItem(CItem* item, bool shown)
{
    if (item)
        item->SetVisible(shown);
}
} // namespace

CBoitierDeCommandeInterface::CBoitierDeCommandeInterface() : CSpeakingPage(1024, 768)
{
    m_drawsBackdrop = false;
    m_borrowsHudFirst = true;
}

CBoitierDeCommandeInterface::~CBoitierDeCommandeInterface() { CBoitierDeCommandeInterface::Release(); }

void CBoitierDeCommandeInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    // Needles start on the stored values, so values the script set earlier show at once.
    m_needleRight = NewSprite("SPRAiguilleD", "Spr\\SP_Ai_D.SPR");
    SetFrame(m_needleRight, m_rightValue);
    m_needleLeft = NewSprite("SPRAiguilleG", "Spr\\SP_Ai_G.SPR");
    SetFrame(m_needleLeft, m_leftValue);
    for (int32_t arrow = 0; arrow < ARROWS; ++arrow)
    {
        const ArrowControl& c = ARROW_CONTROLS[arrow];
        // The arrow's index into ARROW_CONTROLS is also its Arrow enum value, so the table order
        // must match the enum.
        m_arrows[arrow] = AddControl(c.widget, X(c.x), Y(ARROW_Y), X(ARROW_W), Y(ARROW_H), c.sprite, c.file);
        SetFrame(m_arrows[arrow], RELEASED);
    }
    m_lava = NewSprite("SPRLave", "Spr\\SP_Lave.SPR");
    ShowItem(m_lava, m_lavaShown);
    m_lumen = NewSprite("SPRLumen", "Spr\\SP_Lumen.SPR");
    ShowItem(m_lumen, m_lumenShown);
    m_megaLumen = NewSprite("SPRMegaLumen", "Spr\\SP_LL.SPR");
    // Must follow the creation of m_megaLumen, since UpdateBeam does nothing without it.
    UpdateBeam();
    // The plates have no sprite: they are only hover areas for the ideograms.
    m_plateLumen = AddControl("ID_Lumen", X(228), Y(PLATE_Y), X(PLATE_W), Y(PLATE_H), nullptr, nullptr);
    m_plateFire = AddControl("ID_Feu", X(708), Y(PLATE_Y), X(PLATE_W), Y(PLATE_H), nullptr, nullptr);
}

void CBoitierDeCommandeInterface::Release()
{
    CSpeakingPage::Release();
    FreeItem(m_needleRight);
    FreeItem(m_needleLeft);
    FreeItem(m_lava);
    FreeItem(m_lumen);
    FreeItem(m_megaLumen);
}

void CBoitierDeCommandeInterface::UpdateBeam()
{
    // Before Build there is no beam to update, so a needle command then only keeps its value.
    if (!m_megaLumen)
        return;
    if (m_leftValue == 0 && m_rightValue == 0)
    {
        m_megaLumen->SetVisible(false);
        return;
    }
    m_megaLumen->SetVisible(true);
    const bool lit = m_leftValue == BEAM_LEFT && m_rightValue == BEAM_RIGHT;
    // When not lit, frame 1 is not tried. When lit but the sprite refuses frame 1, the beam falls
    // back to frame 0.
    if (!lit || !SetFrame(m_megaLumen, BEAM_LIT))
        SetFrame(m_megaLumen, 0);
}

CItem* CBoitierDeCommandeInterface::FindOwnItem(const char* name) const
{
    // The page's own sprites are matched by name before the base page's items.
    for (CSprItem* sprite : FreeSprites())
        if (sprite && name && sprite->m_Name == name)
            return sprite;
    return CSpeakingPage::FindOwnItem(name);
}

void CBoitierDeCommandeInterface::Update(int32_t time)
{
    CSpeakingPage::Update(time);
    // Plays the line OnClick queued, after the base update.
    PlayPendingLine();
}

void CBoitierDeCommandeInterface::UpdateRules(int32_t time)
{
    for (CSprItem* sprite : FreeSprites())
        if (sprite)
            sprite->Update(time);
}

void CBoitierDeCommandeInterface::Draw()
{
    CSpeakingPage::Draw();
    for (CSprItem* sprite : FreeSprites())
        if (sprite && sprite->IsVisible())
            sprite->Draw();
}

void CBoitierDeCommandeInterface::PreRefreshItems()
{
    for (CSprItem* sprite : FreeSprites())
        if (sprite)
            sprite->PreRefresh();
}

void CBoitierDeCommandeInterface::RefreshItems()
{
    for (CSprItem* sprite : FreeSprites())
        if (sprite)
            sprite->Refresh();
}

void CBoitierDeCommandeInterface::OnCommand(const char* name, const char* arguments)
{
    // Command names are compared without case.
    if (strcasecmp(name, "DisplayLumen") == 0)
    {
        m_lumenShown = true;
        ShowItem(m_lumen, true);
    }
    else if (strcasecmp(name, "DisplayLave") == 0)
    {
        m_lavaShown = true;
        ShowItem(m_lava, true);
    }
    else if (strcasecmp(name, "SetAiguilleG") == 0)
    {
        // Any value is kept and counts for the beam; the needle shows it only when its sprite
        // has that frame.
        m_leftValue = CCommandArgs::Number(arguments);
        SetFrame(m_needleLeft, m_leftValue);
        UpdateBeam();
    }
    else if (strcasecmp(name, "SetAiguilleD") == 0)
    {
        // Same as the left needle, for the right one.
        m_rightValue = CCommandArgs::Number(arguments);
        SetFrame(m_needleRight, m_rightValue);
        UpdateBeam();
    }
    else if (strcasecmp(name, "MiroirOK") == 0)
        m_mirrorOk = true;
    else if (strcasecmp(name, "MachineALumenOK") == 0)
        m_machineOk = true;
    else
        CSpeakingPage::OnCommand(name, arguments);
}

int32_t CBoitierDeCommandeInterface::ArrowOf(const CWidget* widget) const
{
    // A null widget ends the loop at once and gives NOT_AN_ARROW.
    for (int32_t arrow = 0; widget && arrow < ARROWS; ++arrow)
        if (m_arrows[arrow] == widget)
            return arrow;
    return NOT_AN_ARROW;
}

void CBoitierDeCommandeInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (!widget)
        return;
    const int32_t arrow = ArrowOf(widget);
    const bool backToGame = IsHudPart(widget, "BackToGame");
    switch (code)
    {
    case WIDGET_ENTER:
        // Arrows change the cursor even while locked. The plates show ideogram 8 or 15, and
        // leaving either shows -1.
        if (arrow != NOT_AN_ARROW)
            m_cursorShape = PUZZLE_CURSOR_ACTIVE;
        else if (widget == m_plateLumen)
            HudCommand("DisplayIdeogram", "8 255 255 255 0");
        else if (widget == m_plateFire)
            HudCommand("DisplayIdeogram", "15 255 255 255 0");
        break;
    case WIDGET_LEAVE:
        if (arrow != NOT_AN_ARROW)
            m_cursorShape = PUZZLE_CURSOR_NORMAL;
        else if (widget == m_plateLumen || widget == m_plateFire)
            HudCommand("DisplayIdeogram", "-1 255 255 255 0");
        break;
    case WIDGET_CLIC:
        // Only an argument of 1 counts as a click or a release.
        if (argument == 1)
            OnClick(widget);
        break;
    case WIDGET_RELEASE:
        if (argument != 1)
            break;
        // Releasing on "BackToGame" ends the puzzle. An arrow goes back to its released frame only
        // when unlocked, the only case in which MoveNeedle pressed it.
        if (backToGame)
            Succeed(SCREEN);
        else if (arrow != NOT_AN_ARROW && m_mirrorOk && m_machineOk)
            SetFrame(m_arrows[arrow], RELEASED);
        break;
    default:
        break;
    }
}

void CBoitierDeCommandeInterface::OnClick(CWidget* widget)
{
    const int32_t arrow = ArrowOf(widget);
    // Returns before the beam check below, so this is the one click that draws no beam remark.
    if (IsHudPart(widget, "BackToGame"))
    {
        // Leaving draws no remark: its line would hold the mouse off and swallow the release.
        PlayBackSound();
        return;
    }
    if (arrow != NOT_AN_ARROW)
    {
        // The mirror lock is reported before the machine lock.
        if (!m_mirrorOk)
            m_pendingLine = LINE_LOCKED;
        else if (!m_machineOk)
            m_pendingLine = LINE_NO_MACHINE;
        else
            MoveNeedle(arrow);
    }
    // Whatever else was clicked, the lit beam draws the player's remark again.
    if (m_leftValue == BEAM_LEFT && m_rightValue == BEAM_RIGHT)
        m_pendingLine = LINE_BEAM;
}

void CBoitierDeCommandeInterface::MoveNeedle(int32_t arrow)
{
    // The arrow looks pressed even when the needle is already at its limit.
    SetFrame(m_arrows[arrow], PRESSED);
    const bool left = arrow == ARROW_LEFT_DOWN || arrow == ARROW_LEFT_UP;
    int32_t& value = left ? m_leftValue : m_rightValue;
    const bool up = arrow == ARROW_LEFT_UP || arrow == ARROW_RIGHT_UP;
    const int32_t before = value;
    // Moves stay within 0..NEEDLE_MAX. A script value above 10 cannot rise but steps down by one,
    // e.g. 12 becomes 11.
    if (up && value < NEEDLE_MAX)
        ++value;
    else if (!up && value > 0)
        --value;
    if (value != before)
    {
        SetFrame(left ? m_needleLeft : m_needleRight, value);
        UpdateBeam();
        CCore* core = CCore::GetCore();
        // Both needles are reported on every move, whichever one changed. Nothing is reported when
        // the value stays the same.
        if (CScriptManager* scripts = core->GetScriptManager())
        {
            scripts->ActionNotifyScript(m_nScript, SCREEN, "AiguilleG", nullptr, m_leftValue);
            scripts->ActionNotifyScript(m_nScript, SCREEN, "AiguilleD", nullptr, m_rightValue);
        }
    }
    // The click sound plays on every unlocked arrow press, including one at a limit.
    SoundEvent("P_ButtonClick");
}
