#include "scene/Screen.h"

#include "core/Core.h"
#include "core/Log.h"
#include "script/ScriptObjects.h"
#include "sound/SoundManager.h"

#include <new>

CScreen::CScreen() { RegisterScriptObject(GetMenu(), "CMenu"); }

CScreen::~CScreen()
{
    UnregisterScriptObject(GetMenu());
    CScreen::Release();
}

bool CScreen::Create(const char* name, const char* scriptFile, const char* musicFile, float value)
{
    (void)musicFile;
    if (!m_pSoundManager)
    {
        m_pSoundManager = new (std::nothrow) CSoundManagerEx();
        if (!m_pSoundManager)
            return false;
        if (CCore* core = CCore::GetCore())
            core->RegisterSoundManager(m_pSoundManager);
    }
    if (!CScriptObject::Create(name, scriptFile, value))
    {
        LogPrintf("Erreur( CScreen \\ Create ) : Erreur appel fonction de base invalide !\n");
        return false;
    }
    return true;
}

void CScreen::PauseSound(const char* name) { (void)name; }
void CScreen::ResumeSound(const char* name) { (void)name; }

void CScreen::Release()
{
    if (m_pSoundManager)
    {
        m_pSoundManager->StopAllSounds();
        if (CCore* core = CCore::GetCore())
            core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    CScriptObject::Release();
}
