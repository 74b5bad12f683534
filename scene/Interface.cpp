#include "scene/Interface.h"

#include "core/Core.h"
#include "core/Log.h"
#include "resources/StringManager.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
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
        m_pSoundManager->StopAllSounds();
        if (CCore* core = CCore::GetCore())
            core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    m_bMessageBoxShown = false;
}

void CInterface::Update(int32_t time) { (void)time; }
void CInterface::Draw() {}
void CInterface::PreRefresh() {}
void CInterface::Refresh() {}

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
    m_ScriptPath = scriptFile ? scriptFile : "";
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

void CInterface::StopDialog() {}

const char* CInterface::SendCommand(const char*, const char*) { return nullptr; }

void CInterface::SetDragEnabled(bool on) { m_bCursorShown = on; }

void CInterface::ShowMessageBox(int32_t mode, int32_t secondMode, int32_t textId, float fadeIn, float fadeOut,
                                void (*onEnd)(void*), void* user, int32_t script)
{
    CCore* core = CCore::GetCore();
    const char* text = core ? core->m_StringManager.GetString(static_cast<uint32_t>(textId)) : "";
    ShowMessageBoxText(mode, secondMode, text, fadeIn, fadeOut, onEnd, user, script);
}

void CInterface::ShowMessageBoxText(int32_t mode, int32_t secondMode, const char* text, float fadeIn, float fadeOut,
                                    void (*onEnd)(void*), void* user, int32_t script)
{
    (void)mode;
    (void)secondMode;
    (void)fadeIn;
    (void)fadeOut;
    (void)onEnd;
    (void)user;
    (void)script;
    m_MessageText = text ? text : "";
    m_bMessageBoxShown = true;
    CWarpItem::SetCameraScreen(0.0f, 0.0f, 0.0f, 0.0f);
}

void CInterface::CloseMessageBox()
{
    m_bMessageBoxShown = false;
    m_MessageText.clear();
    CWarpItem::SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
}

void CInterface::UpdateHint() {}
