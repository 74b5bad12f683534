/*
 * Implements the shared life of a puzzle or zoom page. Create locks the view warp, builds the base
 * page, then the background, the subclass controls through Build and the borrowed in-game parts,
 * and runs the page script's Initialize; Release undoes these steps and unlocks the view only when
 * Create locked it. Each Update drives the ambience sound, the in-game interface's timers, the
 * subclass rules and, on clocked pages, the page script. Events and text commands go first to the
 * subclass hooks and then to the in-game interface, and the sound and dialog helpers do nothing
 * without a borrowed interface.
 */
#include "game/puzzles/PuzzlePage.h"

#include "game/puzzles/PuzzleTrace.h"

#include "core/Core.h"
#include "core/Log.h"
#include "scene/Decor.h"
#include "scene/JpegItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <new>
#include <strings.h>

namespace
{
constexpr int32_t DESIGN_WIDTH = 1024;
constexpr int32_t DESIGN_HEIGHT = 768;
} // namespace

CGameInterface* GetGameHud()
{
    // PeekCore makes this answer null when no core exists; the cast also gives null when the main
    // interface is not the in-game one.
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

CPuzzlePage::CPuzzlePage(int32_t width, int32_t height) : CInterface(width, height) {}

CPuzzlePage::~CPuzzlePage() { CPuzzlePage::Release(); }

bool CPuzzlePage::Create(const char* scriptFile)
{
    // Locked before the base Create, so a page whose Create fails still holds the lock that
    // Release undoes; the flag keeps a second Create from locking twice.
    if (!m_viewLocked)
    {
        CWarpItem::LockWarp();
        m_viewLocked = true;
    }
    if (!CInterface::Create(scriptFile))
        return false;
    // Pages with m_borrowsHudFirst borrow here; the later BorrowHud call returns at once when this
    // borrow succeeded.
    if (m_borrowsHudFirst)
        BorrowHud();
    MakeBackground();
    Build();
    BorrowHud();
    CScriptManager* scripts = CCore::GetCore()->GetScriptManager();
    return scripts && scripts->InitializeScript(m_nScript);
}

void CPuzzlePage::MakeBackground()
{
    const char* file = BackgroundFile();
    // Skipped when the page has no picture or already has one, so a second Create does not make
    // another.
    if (!file || m_background)
        return;
    m_background = new (std::nothrow) CJpegItem();
    if (m_background)
        m_background->Create("JPGBackground", file, CCore::GetCore()->GetWindow(), 0.0f, 0.0f);
}

void CPuzzlePage::BorrowHud()
{
    if (m_hud)
        return;
    m_hud = GetGameHud();
    // Both a HUD and a root are needed; m_hud is reset so the page runs without a HUD and a later
    // call can try again.
    if (!m_hud || !m_pRoot)
    {
        m_hud = nullptr;
        return;
    }
    // The HUD's visibility is saved into m_hudState so ReturnHud can put it back.
    m_hud->HideHud(m_pRoot, m_hudState);
    m_hud->HideAllParts();
    m_hud->ShowBackToGame(true);
}

void CPuzzlePage::ReturnHud()
{
    if (m_hud && m_pRoot)
        m_hud->RestoreHud(m_pRoot, m_hudState, true);
    // Cleared even when there was no root, so later HUD calls from this page do nothing.
    m_hud = nullptr;
}

void CPuzzlePage::Release()
{
    // Each of the page's own steps is guarded or clears its pointer, so the destructor's Release
    // after an explicit one repeats none of them.
    ReturnHud();
    if (m_background)
    {
        m_background->Release();
        delete m_background;
        m_background = nullptr;
    }
    CInterface::Release();
    // Only a page that locked the view centres the mouse and unlocks it, and clearing the flag
    // keeps the unlock to one call.
    if (!m_viewLocked)
        return;
    // What the page switched off comes back with the page's end, whatever closed it.
    CScriptFunction::CenterMouse();
    // Switches the cursor back on only if HoldCursorOff turned it off.
    ReleaseCursor();
    CWarpItem::UnlockWarp();
    m_viewLocked = false;
}

void CPuzzlePage::Update(int32_t time)
{
    CInterface::Update(time);
    CCore* core = CCore::GetCore();
    // The current location's and scene's sounds keep updating while the page covers them.
    if (CDecor* decor = core->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
    if (m_hud)
    {
        m_hud->UpdateTimedText(time);
        LeaveOnCloseDuringLine();
    }
    // m_hud is read again here rather than inside the block above, so a HUD cleared by that call
    // is not used.
    if (m_hud)
        m_hud->CheckSkip();
    // Subclass rules run after the HUD timers and before the cursor shape is applied.
    UpdateRules(time);
    if (m_keepsCursorShape)
        CScriptFunction::ChangeCursor(m_cursorShape);
    // Only pages with m_scriptOnClock and a loaded script (m_nScript not -1) get the script's
    // Update, with the time passed as unsigned.
    if (m_scriptOnClock && m_nScript != -1)
        if (CScriptManager* scripts = core->GetScriptManager())
            scripts->ScriptUpdate(m_nScript, uint32_t(time));
}

void CPuzzlePage::Draw()
{
    if (m_background)
        m_background->Draw();
    // The text backdrop goes between the background and the widgets, and only on pages that ask
    // for it.
    if (m_hud && m_drawsBackdrop)
        m_hud->DrawTextBackdrop();
    CInterface::Draw();
}

void CPuzzlePage::PreRefresh()
{
    if (m_background)
        m_background->PreRefresh();
    PreRefreshItems();
    CInterface::PreRefresh();
}

void CPuzzlePage::Refresh()
{
    if (m_background)
        m_background->Refresh();
    RefreshItems();
    CInterface::Refresh();
}

const char* CPuzzlePage::SendCommand(const char* name, const char* arguments)
{
    // A null name skips the page hook but is still handed to the in-game interface; without a HUD
    // the answer is null.
    if (name)
        OnCommand(name, arguments);
    if (!m_hud)
        return nullptr;
    TraceHudCommand(name, arguments);
    return m_hud->SendCommand(name, arguments);
}

void CPuzzlePage::Stop()
{
    TraceStop();
    CScriptFunction::StopPuzzle();
}

void CPuzzlePage::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (!widget)
        return;
    if (IsHudPart(widget, "BackToGame"))
    {
        // Only argument 1 acts. Clicks and releases on this button stop here whatever the
        // argument; its other event codes still reach OnControl.
        if (argument == 1 && code == WIDGET_CLIC)
            PlayBackSound();
        else if (argument == 1 && code == WIDGET_RELEASE)
            Stop();
        if (code == WIDGET_CLIC || code == WIDGET_RELEASE)
            return;
    }
    OnControl(widget, code, argument);
}

void CPuzzlePage::LeaveOnCloseDuringLine()
{
    if (m_hud)
        m_hud->LeaveScreenDuringLine(*this);
}

bool CPuzzlePage::IsHudPart(const CWidget* widget, const char* name) const
{
    // Matches by name alone, and only while a HUD is borrowed.
    return widget && m_hud && widget->m_Name == name;
}

CSprItem* CPuzzlePage::SpriteOf(CWidget* widget) { return widget ? dynamic_cast<CSprItem*>(widget->m_pItem) : nullptr; }

bool CPuzzlePage::SetFrame(CSprItem* sprite, int32_t frame)
{
    // Out-of-range frames leave the sprite as it was; frame 3 on a 3-frame sprite is refused.
    if (!sprite || frame < 0 || frame >= sprite->GetFrameCount())
        return false;
    sprite->m_nCurrentFrame = frame;
    return true;
}

CWidget* CPuzzlePage::AddControl(const char* name, float x, float y, float w, float h, const char* spriteName,
                                 const char* spriteFile, bool centred, int32_t frameTime)
{
    if (!m_pRoot)
        return nullptr;
    auto* widget = new (std::nothrow) CWidget(name, x, y, w, h, ANCHOR_RELATIVE, HINT_NONE, false, false);
    if (!widget)
        return nullptr;
    if (spriteFile)
    {
        auto* sprite = new (std::nothrow) CSprItem();
        // A sprite that cannot be created is deleted, and the widget is still added without one.
        if (sprite && sprite->Create(spriteName, spriteFile, frameTime, 0.0f, 0.0f, DESIGN_WIDTH, DESIGN_HEIGHT, false))
        {
            widget->AttachItem(sprite);
            widget->m_bPlaceItem = centred;
        }
        else
            delete sprite;
    }
    widget->SetVisible(true);
    widget->Enable(true);
    m_pRoot->AddChild(widget, false);
    return widget;
}

void CPuzzlePage::PlayBackSound()
{
    if (!m_hud)
        return;
    TraceSound("MI_SndBack");
    m_hud->PlayBackSound();
}

bool CPuzzlePage::HudPlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                CSoundManagerEx* sounds)
{
    if (!m_hud)
        return false;
    TraceDialog(speaker, lineId);
    return m_hud->PlayDialog(speaker, display, lineId, colour, sounds);
}

void CPuzzlePage::HudStopDialog()
{
    if (!m_hud)
        return;
    TraceDialogEnd();
    m_hud->StopDialog();
}

CItem* CPuzzlePage::FindOwnItem(const char* name) const
{
    return m_background && name && m_background->m_Name == name ? m_background : nullptr;
}

CSprItem* CPuzzlePage::NewSprite(const char* name, const char* file, int32_t frameTime)
{
    auto* sprite = new (std::nothrow) CSprItem();
    // A failed Create deletes the sprite, so the caller gets either a created sprite or null.
    if (sprite && !sprite->Create(name, file, frameTime, 0.0f, 0.0f, DESIGN_WIDTH, DESIGN_HEIGHT, false))
    {
        delete sprite;
        return nullptr;
    }
    return sprite;
}

void CPuzzlePage::SoundEvent(const char* name)
{
    if (m_hud)
        m_hud->SoundEvent(name, 0);
}

void CPuzzlePage::HudCommand(const char* name, const char* arguments)
{
    if (!m_hud)
        return;
    TraceHudCommand(name, arguments);
    m_hud->SendCommand(name, arguments);
}

void CPuzzlePage::Succeed(const char* screen)
{
    CCore* core = CCore::GetCore();
    // Without a current scene nothing is notified, but the screen still closes.
    CScene* scene = core->PeekCurScene();
    if (!scene)
        LogPrintf("Erreur( CPuzzle \\ EndPuzzle ) : pas de scène courante pour %s !\n", screen);
    else if (CScriptManager* scripts = core->GetScriptManager())
        scripts->ActionNotifyScript(scene->GetScript(), screen, "EndPuzzle", nullptr, 1);
    Stop();
}

void CPuzzlePage::HoldCursorOff()
{
    // The flag makes repeated calls harmless and tells ReleaseCursor, and so Release, whether to
    // switch the cursor back on.
    if (m_cursorOff)
        return;
    CCore::GetCore()->EnableCursor(false);
    m_cursorOff = true;
    TracePointer(false);
}

void CPuzzlePage::ReleaseCursor()
{
    if (!m_cursorOff)
        return;
    // Cleared first, and PeekCore used, so when no core is present only the flag changes.
    m_cursorOff = false;
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(true);
    TracePointer(true);
}
