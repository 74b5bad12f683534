#include "scene/Interface.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "resources/StringManager.h"
#include "sound/SoundManager.h"
#include "scene/Item.h"
#include "scene/Widget.h"
#include "views/WarpItem.h"

#include <new>

CInterface::CInterface(int32_t viewportWidth, int32_t viewportHeight)
    : m_nViewportWidth(viewportWidth), m_nViewportHeight(viewportHeight)
{
}

CInterface::~CInterface() { CInterface::Release(); }

void CInterface::Release()
{
    CScriptObject::Release();
    if (m_pSoundManager)
    {
        // The page's sounds go with it, heard by no script: its own is gone, and nothing of the
        // page is left to answer their ends (a line cut short by a click that closes the page
        // was ended before, while its scripts could hear it).
        m_pSoundManager->DestroyAllSounds();
        if (CCore* core = CCore::PeekCore())
            core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    m_Items.clear();
    if (m_pRoot)
    {
        // The box's group belongs to the message box, not to the tree.
        DetachMessageBox();
        delete m_pRoot;
        m_pRoot = nullptr;
    }
    delete m_pHintWidget;
    m_pHintWidget = nullptr;
    m_bHintDue = false;
    if (!m_bMessageBoxKept)
    {
        CMsgBox::Destroy();
        m_bMessageBoxShown = false;
    }
    if (m_pDragged)
    {
        m_pDragged->DetachItem();
        delete m_pDragged;
        m_pDragged = nullptr;
    }
    m_pDragSource = nullptr;
    m_pCapture = nullptr;
    m_pHovered = nullptr;
    m_bPressSeen[0] = m_bPressSeen[1] = false;
}

bool CInterface::PreCreate(const char*) { return true; }

bool CInterface::Create(const char* scriptFile)
{
    CCore* core = CCore::GetCore();
    if (!m_pSoundManager)
    {
        m_pSoundManager = new (std::nothrow) CSoundManagerEx();
        if (!m_pSoundManager)
        {
            LogPrintf("Erreur ( CInterface \\ Create ) : Erreur allocation sound manager !\n");
            return false;
        }
        if (core)
            core->RegisterSoundManager(m_pSoundManager);
    }
    if (!CScriptObject::Create("Interface", scriptFile, 0.0f))
    {
        LogPrintf("Erreur ( CInterface \\ Create ) : Erreur appel fonction de base !\n");
        return false;
    }
    if (!m_pRoot)
        m_pRoot = new (std::nothrow) CWidgetGroup("Root", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    if (!m_pHintWidget)
        m_pHintWidget = new (std::nothrow) CWidget("Hint", 0.0f, 0.0f, 0.0f, 0.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
    m_ScriptPath = scriptFile ? scriptFile : "";
    m_pSoundManager->SetNotifyScript(m_nScript);
    return true;
}

bool CInterface::PostCreate(const char* scriptFile)
{
    (void)scriptFile;
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    return true;
}

bool CInterface::Reload()
{
    std::string script = m_ScriptPath;
    Release();
    return Create(script.c_str());
}

void CInterface::OnFrameEnd(bool completed) { (void)completed; }

const char* CInterface::SendCommand(const char*, const char*) { return nullptr; }

void CInterface::SetDragEnabled(bool on)
{
    m_bCursorShown = on;
    if (m_pDragged)
        m_pDragged->SetVisible(on);
}

void CInterface::ShowMessageBox(int32_t boxId, int32_t layout, int32_t textId, float fadeIn, float fadeOut,
                                MsgBoxEndFunction onEnd, void* user, int32_t script)
{
    CCore* core = CCore::PeekCore();
    m_MessageText = core ? core->GetStringManager()->GetString(static_cast<uint32_t>(textId)) : "";
    DetachMessageBox();
    CMsgBox::ShowH(boxId, layout, textId, fadeIn, fadeOut, onEnd, user, script);
    ShowMessageBoxGroup();
}

void CInterface::ShowMessageBoxText(int32_t boxId, int32_t layout, const char* text, float fadeIn, float fadeOut,
                                    MsgBoxEndFunction onEnd, void* user, int32_t script)
{
    m_MessageText = text ? text : "";
    DetachMessageBox();
    CMsgBox::ShowT(boxId, layout, text, fadeIn, fadeOut, onEnd, user, script);
    ShowMessageBoxGroup();
}

namespace
{
bool Contains(CWidget* tree, const CWidget* widget)
{
    if (!tree || !widget)
        return false;
    if (tree == widget)
        return true;
    if (CWidgetGroup* group = dynamic_cast<CWidgetGroup*>(tree))
        for (CWidget* child : group->m_Children)
            if (Contains(child, widget))
                return true;
    return false;
}
} // namespace

void CInterface::DetachMessageBox()
{
    CWidgetGroup* box = CMsgBox::GetBox();
    if (!box)
        return;
    // The next box replaces this one: nothing of the page may keep pointing into it.
    if (m_pRoot)
        m_pRoot->RemoveChild(box);
    if (Contains(box, m_pHovered))
        m_pHovered = nullptr;
    if (Contains(box, m_pCapture))
        m_pCapture = nullptr;
    if (Contains(box, m_pDragSource))
        m_pDragSource = nullptr;
}

void CInterface::ShowMessageBoxGroup()
{
    m_bMessageBoxKept = false;
    CWidgetGroup* box = CMsgBox::GetBox();
    if (box && m_pRoot)
    {
        m_pRoot->RemoveChild(box);
        m_pRoot->AddChild(box, false);
    }
    m_bMessageBoxShown = true;
    m_nMessageBoxSerial = CMsgBox::GetBoxSerial();
    m_pCapture = box;
    // A button held as the box comes was pressed for the page: its release is not the box's.
    m_bPressSeen[0] = m_bPressSeen[1] = false;
    if (box)
    {
        box->SetVisible(true);
        box->Enable(true);
        if (box->m_pItem)
            box->m_pItem->Enable(true);
    }
    CWarpItem::SetCameraScreen(0.0f, 0.0f, 0.0f, 0.0f);
}

void CInterface::ForgetLostMessageBox()
{
    // The box is known by its serial: one built anew may take the place of the old one.
    if (!m_bMessageBoxShown || !m_pCapture || m_nMessageBoxSerial == CMsgBox::GetBoxSerial())
        return;
    // The widgets it pointed into are gone with it.
    m_pCapture = nullptr;
    m_pHovered = nullptr;
    m_bMessageBoxShown = false;
    m_MessageText.clear();
    m_bPressSeen[0] = m_bPressSeen[1] = false;
    CWarpItem::SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
}

void CInterface::CloseMessageBox()
{
    // The box goes from the player's sight, though it stays built (its serial stays): a second
    // press of the click that closed it must not reach what was under it.
    if (m_bMessageBoxShown)
        if (CCore* core = CCore::PeekCore())
            core->NoteSightChange();
    m_bMessageBoxShown = false;
    m_MessageText.clear();
    if (CWidgetGroup* box = CMsgBox::GetBox())
    {
        box->SetVisible(false);
        box->Enable(false);
        if (box->m_pItem)
            box->m_pItem->Enable(false);
        // The box stays built until the next one: a widget of it may stay hovered until the
        // next update sends its "Leave".
        if (m_pRoot)
            m_pRoot->RemoveChild(box);
    }
    m_pCapture = nullptr;
    // The click that answered the box ends on it: its release reaches nothing under it.
    m_bPressSeen[0] = m_bPressSeen[1] = false;
    CWarpItem::SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
}
