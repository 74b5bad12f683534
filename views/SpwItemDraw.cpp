// What a sprite warp shows and how it answers the mouse: its frame painted into the panorama's
// faces (or its sheet drawn flat on the screen), its hit test, the hover and click notifications
// with the cursor of its behaviour, and hiding and showing with the decor's saved states.
#include "core/Core.h"
#include "core/ScriptHost.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/ItemInput.h"
#include "scene/Scene.h"
#include "views/CubeGeometry.h"
#include "views/PanoramaState.h"
#include "views/SpwItem.h"
#include "views/FocusLeave.h"
#include "views/WarpItem.h"

namespace
{
constexpr const char* kSpritePrefix = "SPW";
// The cursor over an item with a behaviour while the page holds a dragged object.
constexpr int32_t kDragCursor = 12;

CScriptHost* ScriptManager(CCore* core) { return core ? core->GetScriptHost() : nullptr; }
} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

void CSpwItem::Draw()
{
    SpwAnimation* anim = CurrentAnimation();
    if (!m_bVisible || !anim || anim->m_Phase == PHASE_NONE)
        return;
    if (!m_bSheet)
    {
        m_WarpObject.Draw(anim->m_Frame);
        return;
    }
    CCore* core = CCore::PeekCore();
    int32_t x = 0, y = 0;
    if (m_bPositioned)
    {
        x = int32_t(m_X * iteminput::ScreenWidth(core));
        y = int32_t(m_Y * iteminput::ScreenHeight(core));
    }
    m_Sheet.Draw(m_pTarget ? m_pTarget : &GetBackBuffer(), x, y, anim->m_Frame, false);
}

void CSpwItem::MarkFaceRects()
{
    SpwAnimation* anim = CurrentAnimation();
    if (m_bSheet || !anim || anim->m_Phase == PHASE_NONE)
        return;
    m_WarpObject.UpdateZones(anim->m_Frame);
}

bool CSpwItem::HitTest(int32_t x, int32_t y)
{
    SpwAnimation* anim = CurrentAnimation();
    if (!m_bVisible || !m_bEnabled || !anim)
        return false;
    if (m_bSheet)
    {
        // The sheet answers where it is drawn.
        CCore* core = CCore::PeekCore();
        int32_t x0 = 0, y0 = 0;
        if (m_bPositioned)
        {
            x0 = int32_t(m_X * iteminput::ScreenWidth(core));
            y0 = int32_t(m_Y * iteminput::ScreenHeight(core));
        }
        return m_Sheet.Collision(x, y, x0, y0, anim->m_Frame);
    }
    if (!m_pWarp || !m_WarpObject.GetSheet())
        return false;
    PanoramaState& state = GetPanoramaState();
    if (!state.geometry)
        return false;
    const CubePick pick = state.geometry->Pick(state.warpCamera, x, y);
    return m_WarpObject.Collision(pick.x, pick.y, anim->m_Frame, pick.face);
}

void CSpwItem::SetPos(float x, float y)
{
    CItem::SetPos(x, y);
    m_bPositioned = !(x == -1.0f && y == -1.0f);
}

// ---------------------------------------------------------------------------------------------
// Hiding and showing

void CSpwItem::SetVisible(bool show)
{
    CDecor* decor = m_pScene ? m_pScene->GetDecor() : nullptr;
    if (!show)
    {
        m_bVisible = false;
        SaveAnimState(decor);
        ResetAnim();
        return;
    }
    m_bVisible = true;
    int32_t frame = 0;
    if (RestoreAnimState(decor, frame))
    {
        // The state kept the visibility of the hiding that saved it: the item is shown now.
        m_bVisible = true;
        ApplyTrack();
        return;
    }
    SelectDefault();
}

// ---------------------------------------------------------------------------------------------
// The mouse

void CSpwItem::LeaveIfFocused() { LeaveMouseFocus(CCore::PeekCore(), m_Script, kSpritePrefix + m_Name); }

void CSpwItem::UpdateMouse()
{
    CCore* core = CCore::PeekCore();
    if (!core || !core->GetFlags().m_bCursorShown || !IsSpritesEnabled() || !m_bInteractive)
        return;
    if (!HitTest(MouseX, MouseY) || !m_bVisible || !m_bEnabled)
    {
        LeaveIfFocused();
        return;
    }

    // The cursor the item asks for when it is the first under the mouse in this frame.
    int32_t cursor = CursorForBehaviour(m_Behaviour);
    CInterface* page = core->GetCurrentInterface();
    if (m_Behaviour != 0 && page && page->GetDraggedItem() && !core->GetGameSpwFlag())
        cursor = kDragCursor;
    const std::string focus = kSpritePrefix + m_Name;
    if (!TakeMouseFocus(core, *this, cursor, focus))
        return;

    CScriptHost* manager = ScriptManager(core);
    if (iteminput::LeftClick(core) && m_Behaviour != 0)
    {
        if (m_Script != -1 && manager)
            manager->SpriteNotifyScript(m_Script, m_Name.c_str(), true, true);
        iteminput::TakeLeft(core);
    }
    NotifyFocusEntered(core, manager, m_Script, focus);
}
