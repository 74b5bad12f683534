// The main menu's module and its widget class.
#include "game/app/Menus.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "scene/Item.h"
#include "script/ScriptManager.h"

#include <new>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Menus.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\MenusInterface2.scp";
constexpr uint32_t OPAQUE_BLACK = 0xff000000u;
// Where a picture with fixed placement is drawn: the volume's track, or the screen's edge.
constexpr float FIXED_X_VOLUME = 0.076f;
} // namespace

// ---- The module.

CMenus::~CMenus() { CMenus::Release(); }

bool CMenus::Init()
{
    if (!CScriptObject::Create("Menus", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPreviousPage = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CMenuInterface(core->GetScreenWidth(), core->GetScreenHeight());
    if (!m_pPage)
        return false;
    // The page goes on without its script when that fails: the module's Initialize decides.
    m_pPage->Create(PAGE_SCRIPT);
    core->SetCurrentInterface(m_pPage);
    return m_pScriptManager && m_pScriptManager->InitializeScript(m_nScript);
}

void CMenus::Release()
{
    if (!m_pPreviousPage)
        return;
    CCore* core = CCore::PeekCore();
    delete m_pPage;
    m_pPage = nullptr;
    if (core)
        core->SetCurrentInterface(m_pPreviousPage);
    m_pPreviousPage = nullptr;
}

void CMenus::Draw() { Clear(GetBackBuffer(), OPAQUE_BLACK); }

void CMenus::PreRefresh()
{
    if (m_pPreviousPage)
        m_pPreviousPage->PreRefresh();
}

void CMenus::Refresh()
{
    if (m_pPreviousPage)
        m_pPreviousPage->Refresh();
}

// ---- The widget.

CMenuWidget::CMenuWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                         bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
}

CMenuWidget::~CMenuWidget() = default;

bool CMenuWidget::Draw()
{
    if (!m_bVisible)
        return false;
    // The frame only: the item is placed here by the menu's own rule.
    CItem* item = m_pItem;
    m_pItem = nullptr;
    CWidget::Draw();
    m_pItem = item;
    if (!m_pItem)
        return false;
    if (m_bPlaceItem)
    {
        float dx, dy;
        const ItemKind kind = m_pItem->GetKind();
        if (kind == KIND_SPRITE || kind == KIND_BUTTON)
        {
            dx = m_W * 0.5f;
            dy = m_H * 0.5f;
        }
        else
        {
            dx = (m_W - m_pItem->GetWidth()) * 0.5f;
            dy = (m_H - m_pItem->GetHeight()) * 0.5f;
        }
        if (dx < 0.0f)
            dx = 0.0f;
        if (dy < 0.0f)
            dy = 0.0f;
        float x = dx + m_X;
        if (m_bFixedPlacement)
            x = m_Name == "TVolume" ? FIXED_X_VOLUME : 0.0f;
        m_pItem->SetPos(x, dy + m_Y);
    }
    m_pItem->Draw();
    return true;
}
