/*
 * Keeps the menu's pages in a map keyed by name, each owned through a unique_ptr, with
 * m_pCurrentPage pointing at the one on show or null. Activating a page closes the previous page
 * when it differs and opens the new one. CScreen forwards keyboard, update, draw and refresh calls
 * to the current page only. It also owns a sound manager, made on the first Create, registered
 * with the core there, and unregistered and deleted in Release. Release tears down in the order
 * sounds, pages, then the script object part.
 */
#include "scene/Screen.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptObjects.h"
#include "scene/Page.h"
#include "sound/SoundCategory.h"
#include "sound/SoundManager.h"

#include <new>

namespace
{
// The screen transition of a page change.
constexpr int32_t PAGE_TRANSITION = 30;
// The menu music's fade-in.
constexpr int32_t MUSIC_FADE_MS = 1000;
} // namespace

// ---------------------------------------------------------------------------------------------
// The pages

CMenu::~CMenu() = default;

void CMenu::DeletePages()
{
    // Cleared first, so the current page pointer never points at a page being destroyed.
    m_pCurrentPage = nullptr;
    // Each page releases itself (its items go out of the core) as it is deleted.
    std::map<std::string, std::unique_ptr<CPage>> pages;
    // The pages move into a local map before they are destroyed, so m_Pages is already empty while
    // each page's destructor runs.
    pages.swap(m_Pages);
    pages.clear();
}

bool CMenu::AddPage(const char* name, CPage* page)
{
    // A null name is filed under the empty key, the same key that the lookups below use for null.
    const std::string key = name ? name : "";
    if (m_Pages.count(key) != 0)
    {
        LogPrintf("Erreur( CMenu \\ AddPage ) : Erreur page existant !");
        // A refused page is not stored, so it is still the caller's to delete.
        return false;
    }
    m_Pages[key].reset(page);
    return true;
}

bool CMenu::SupPage(const char* name)
{
    auto found = m_Pages.find(name ? name : "");
    if (found == m_Pages.end())
    {
        LogPrintf("Erreur( CMenu \\ SupPage ) : Erreur page inexistant !");
        return false;
    }
    // The current page does not outlive its deletion.
    std::unique_ptr<CPage> page = std::move(found->second);
    m_Pages.erase(found);
    if (m_pCurrentPage == page.get())
        m_pCurrentPage = nullptr;
    return true;
}

bool CMenu::ActivePage(const char* name)
{
    if (CCore* core = CCore::GetCore())
        core->StartTransition(PAGE_TRANSITION);
    auto found = m_Pages.find(name ? name : "");
    if (found == m_Pages.end())
    {
        LogPrintf("Erreur( CMenu \\ ActivePage ) : Erreur page inexistant !");
        return false;
    }
    CPage* page = found->second.get();
    // Activating the page already on show does not close it. A different current page is closed
    // only when it is open.
    if (m_pCurrentPage && m_pCurrentPage != page && m_pCurrentPage->IsOpen())
        m_pCurrentPage->Close();
    m_pCurrentPage = page;
    if (!page->IsOpen())
        page->Open();
    return true;
}

bool CMenu::ReopenPage()
{
    if (m_pCurrentPage)
        m_pCurrentPage->Open();
    return true;
}

void CMenu::ClosePage()
{
    if (m_pCurrentPage && m_pCurrentPage->IsOpen())
        m_pCurrentPage->Close();
}

CPage* CMenu::FindPagePtr(const char* name)
{
    auto found = m_Pages.find(name ? name : "");
    if (found == m_Pages.end())
    {
        LogPrintf("Erreur( CMenu \\ FindPagePtr ) : Erreur page %s inexistant !", name ? name : "");
        return nullptr;
    }
    return found->second.get();
}

void CMenu::ChangeScriptPage(const char* name, const char* scriptFile)
{
    auto found = m_Pages.find(name ? name : "");
    if (found == m_Pages.end())
    {
        LogPrintf("Erreur( CMenu \\ ChangeScriptPage ) : Erreur page inexistant !");
        return;
    }
    found->second->ChangeScript(scriptFile);
}

// ---------------------------------------------------------------------------------------------
// The menu object

CScreen::CScreen() { RegisterScriptObject(GetMenu(), "CMenu"); }

// Calls this class's Release directly, so the sound manager and the pages go before the base parts
// are destroyed.
CScreen::~CScreen()
{
    UnregisterScriptObject(GetMenu());
    CScreen::Release();
}

bool CScreen::Create(const char* name, const char* scriptFile, const char* musicFile, float value)
{
    // The manager is made only once. A later Create reuses it and skips the registration with the
    // core.
    if (!m_pSoundManager)
    {
        m_pSoundManager = new (std::nothrow) CSoundManagerEx();
        if (!m_pSoundManager)
            return false;
        // A manager that is not ready is deleted at once, so m_pSoundManager is null again and the
        // next Create tries anew.
        if (!m_pSoundManager->IsReady())
        {
            LogPrintf("Erreur( CScreen \\ Create ) : Erreur appel fonction de création sound-manager !");
            delete m_pSoundManager;
            m_pSoundManager = nullptr;
            return false;
        }
        if (CCore* core = CCore::GetCore())
            core->RegisterSoundManager(m_pSoundManager);
    }
    if (!CScriptObject::Create(name, scriptFile, value))
    {
        LogPrintf("Erreur( CScreen \\ Create ) : Erreur appel fonction de base invalide !\n");
        return false;
    }
    // A null or empty music file is not an error. The screen simply has no music.
    if (!musicFile || !*musicFile)
        return true;
    if (!m_pSoundManager->CreateStream("Music", musicFile, SOUND_AMBIENT, false))
    {
        LogPrintf("Erreur( CHorse \\ Create ) : Erreur creation bkgnd !");
        return false;
    }
    // The "Music" stream fades in over MUSIC_FADE_MS, one second.
    m_pSoundManager->FadeInSound("Music", MUSIC_FADE_MS, 0, 100, -1);
    return true;
}

void CScreen::Keyboard()
{
    if (m_pCurrentPage)
        m_pCurrentPage->Keyboard();
}

void CScreen::PauseSound(const char* name)
{
    if (m_pSoundManager && name && m_pSoundManager->IsSndExist(name))
        m_pSoundManager->StopSound(name);
}

void CScreen::ResumeSound(const char* name)
{
    if (!m_pSoundManager || !name || !m_pSoundManager->IsSndExist(name))
        return;
    m_pSoundManager->SetSoundVolume(name, 100);
    m_pSoundManager->PlaySound(name, -1, false);
}

void CScreen::Release()
{
    // Sounds are destroyed and the manager is unregistered from the core before it is deleted, so
    // the core keeps no pointer to a deleted manager.
    if (m_pSoundManager)
    {
        m_pSoundManager->DestroyAllSounds();
        if (CCore* core = CCore::GetCore())
            core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    DeletePages();
    CScriptObject::Release();
}

void CScreen::Update(int32_t time)
{
    // The sound manager is updated before the page, and it is updated even when no page is
    // current.
    if (m_pSoundManager)
        m_pSoundManager->Update(time);
    if (m_pCurrentPage)
        m_pCurrentPage->Update(time);
}

void CScreen::Draw()
{
    if (m_pCurrentPage)
        m_pCurrentPage->Draw();
}

void CScreen::PreRefresh()
{
    if (m_pCurrentPage)
        m_pCurrentPage->PreRefresh();
}

void CScreen::Refresh()
{
    if (m_pCurrentPage)
        m_pCurrentPage->Refresh();
}

void CScreen::ReloadPage()
{
    if (m_pCurrentPage)
        m_pCurrentPage->Reload();
}
