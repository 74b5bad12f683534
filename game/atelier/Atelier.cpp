/*
 * Makes the workshop module. Init makes the module script, then the page over the screen size,
 * makes that page current and shows the in-game text area. Release undoes this in reverse, and the
 * destructor runs it too.
 */
#include "game/atelier/Atelier.h"

#include "core/Core.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/InGamePage.h"
#include "scene/Widget.h"

#include <new>

namespace
{
const char* const MODULE_SCRIPT = "scp\\Interface\\Atelier.scp";
const char* const PAGE_SCRIPT = "scp\\Interface\\AtelierInterface.scp";

CGameInterface* GamePage() { return dynamic_cast<CGameInterface*>(GetInGameInterface()); }
} // namespace

CAtelier::~CAtelier() { CAtelier::Release(); }

bool CAtelier::Init()
{
    if (!CScriptObject::Create("Atelier", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPreviousPage = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CAtelierInterface(core->GetScreenWidth(), core->GetScreenHeight());
    if (!m_pPage)
        return false;
    m_pPage->m_pOwner = this;
    m_pPage->m_pPreviousPage = m_pPreviousPage;
    core->SetCurrentInterface(m_pPage);
    // A page whose base cannot be made stays, without widgets, until the module closes.
    m_pPage->Create(PAGE_SCRIPT);
    if (CGameInterface* game = GamePage())
        if (game->m_pActiveInfoArea)
            static_cast<CWidget*>(game->m_pActiveInfoArea)->SetVisible(true);
    return true;
}

void CAtelier::Release()
{
    if (CGameInterface* game = GamePage())
    {
        // The timed message is cleared with an empty text before the area is hidden.
        game->DisplayTimedMessage("", 0x00FFFFFFu, 2);
        if (game->m_pActiveInfoArea)
            static_cast<CWidget*>(game->m_pActiveInfoArea)->SetVisible(false);
    }
    if (m_pPage)
    {
        CCore* core = CCore::PeekCore();
        // The core may be gone by now. The kept page comes back only while ours is still current,
        // so a page made current since is not replaced.
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPreviousPage);
        delete m_pPage;
        m_pPage = nullptr;
        m_pPreviousPage = nullptr;
    }
    CScriptObject::Release();
}
