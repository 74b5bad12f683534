/*
 * Runs the telescope view. Build loads a looping figure and a still door, asks the scripts whether
 * each is present, and keeps the answers in m_showBanished and m_showDoor, which Draw and
 * UpdateRules obey. Each tick, Update steps the base page and plays a pending line, while
 * UpdateRules advances a comment sequence that queues at most two lines, and only when two script
 * globals are both 0. Its timer lives at file scope, so every telescope page shares it. Leaving by
 * BackToGame always succeeds.
 */
#include "game/puzzles/LongueVue.h"

#include "core/Core.h"
#include "platform/system/Clock.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"

namespace
{
constexpr const char* SCREEN = "LongueVue";
constexpr int32_t FIGURE_FRAME_TIME = 66;

// One for the whole program: set by the first Update of any telescope page, then whenever a
// waiting state begins.
bool g_commentTimerSet = false;
uint32_t g_commentTimer = 0;

// An exact float comparison against the script global.
bool GlobalIs(const char* name, float value)
{
    float global = 0.0f;
    CScriptFunction::GetGlobalNumber(name, global);
    return global == value;
}
} // namespace

CLongueVueInterface::CLongueVueInterface() : CSpeakingPage(1024, 768) { m_keepsCursorShape = false; }

CLongueVueInterface::~CLongueVueInterface() { CLongueVueInterface::Release(); }

void CLongueVueInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    m_banished = NewSprite("SPR_Banni", "Spr\\E_B1E1025040.SPR", FIGURE_FRAME_TIME);
    if (m_banished)
    {
        m_banished->m_bLoop = true;
        m_banished->StartAnim();
    }
    m_door = NewSprite("SPR_Porte", "Spr\\E_Porteouverte_w40.SPR");
    if (m_door)
        m_door->StopAnim();
    // A script without the function logs its error; the figure then stays hidden.
    if (CScriptManager* scripts = CCore::GetCore()->GetScriptManager())
        scripts->ExecuteString("LuneIsBanni1SurTerritoire()");
    // Read after the script call above, so whatever that function sets is seen here.
    m_showBanished = GlobalIs("eBanni1SurTerritoire", 1.0f);
    m_showDoor = GlobalIs("ePorte40L", 1.0f);
}

// Shared by Release and PreRefresh. The HUD is returned before the items go, and Refresh borrows
// it back after rebuilding.
void CLongueVueInterface::ReleaseItems()
{
    ReturnHud();
    FreeItem(m_background);
    FreeItem(m_banished);
    FreeItem(m_door);
}

void CLongueVueInterface::Release()
{
    ReleaseItems();
    CSpeakingPage::Release();
}

void CLongueVueInterface::PreRefresh()
{
    ReleaseItems();
    CInterface::PreRefresh();
}

void CLongueVueInterface::Refresh()
{
    CInterface::Refresh();
    MakeBackground();
    // Build runs again on every refresh, so the script call and presence checks are made afresh.
    Build();
    BorrowHud();
}

CItem* CLongueVueInterface::FindOwnItem(const char* name) const
{
    for (CSprItem* sprite : {m_banished, m_door})
        if (sprite && name && sprite->m_Name == name)
            return sprite;
    return CSpeakingPage::FindOwnItem(name);
}

void CLongueVueInterface::Update(int32_t time)
{
    // Only the first Update since the program started sets the timer here; later pages keep it and
    // rely on the waiting states to reset it.
    if (!g_commentTimerSet)
    {
        g_commentTimer = timeGetTime();
        g_commentTimerSet = true;
    }
    CSpeakingPage::Update(time);
    PlayPendingLine();
}

void CLongueVueInterface::UpdateRules(int32_t time)
{
    if (m_showBanished && m_banished)
        m_banished->Update(time);
    UpdateComments();
}

void CLongueVueInterface::UpdateComments()
{
    const uint32_t now = timeGetTime();
    // Lines are queued only after their wait and while no line plays. The differences are
    // unsigned, so a clock wrap still measures correctly.
    switch (m_commentState)
    {
    case COMMENT_START:
        // Comments play only when both globals are 0; otherwise the sequence ends at once.
        if (!GlobalIs("bFirstTimeIn39L", 0.0f) || !GlobalIs("bQILunetteL", 0.0f))
        {
            m_commentState = COMMENT_DONE;
            break;
        }
        g_commentTimer = now;
        m_commentState = COMMENT_FIGURE;
        break;
    case COMMENT_FIGURE:
        // Without the figure, its line is skipped and the view wait starts at once.
        if (!m_showBanished)
        {
            g_commentTimer = now;
            m_commentState = COMMENT_VIEW;
        }
        else if (now - g_commentTimer > FIGURE_WAIT && m_currentLine == NO_LINE)
        {
            m_pendingLine = LINE_FIGURE;
            g_commentTimer = now;
            m_commentState = COMMENT_VIEW;
        }
        break;
    case COMMENT_VIEW:
        if (now - g_commentTimer > VIEW_WAIT && m_currentLine == NO_LINE)
        {
            m_pendingLine = LINE_VIEW;
            m_commentState = COMMENT_DONE;
        }
        break;
    default:
        break;
    }
}

void CLongueVueInterface::Draw()
{
    CSpeakingPage::Draw();
    // The figure is drawn after the door, over it.
    if (m_showDoor && m_door)
        m_door->Draw();
    if (m_showBanished && m_banished)
        m_banished->Draw();
}

void CLongueVueInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Only events of the BackToGame part with argument 1 count, and nothing reaches the base page:
    // a press plays the back sound and a release succeeds.
    if (!IsHudPart(widget, "BackToGame") || argument != 1)
        return;
    if (code == WIDGET_CLIC)
        PlayBackSound();
    else if (code == WIDGET_RELEASE)
        Succeed(SCREEN);
}
