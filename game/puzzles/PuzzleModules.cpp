/*
 * Opens and closes screen modules around a page. InitScreen creates the script object, records the
 * page that was current, builds the subclass's page through NewPage, makes it current and creates
 * it from its script, then runs the module script's Initialize and traces the result. Release
 * undoes this once, guarded by m_initialised, and the destructor calls it before tracing the
 * close. The zoom modules differ only by object name and page class, keep their script paths in
 * fixed buffers, and forward display re-creation to the page beneath.
 */
#include "game/puzzles/PuzzleModules.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "game/puzzles/PuzzleTrace.h"
#include "game/puzzles/ZoomPages.h"
#include "scene/Interface.h"
#include "script/ScriptManager.h"

#include <cstring>

namespace
{
constexpr const char* DEFAULT_ZOOM_SCRIPT = "scp\\Puzzles\\ZP3Zoomer.scp";
constexpr const char* DEFAULT_ZOOM_PAGE_SCRIPT = "scp\\Puzzles\\ZP3ZoomerInterface.scp";
constexpr uint32_t ZOOM_CLEAR_COLOUR = 0xFF000000u;

// A path copied whole up to 255 characters, cut there beyond.
void CopyPath(char (&to)[256], const char* from)
{
    // strnlen stops at 255, so the terminator always fits in the 256-byte buffer; a 300-character
    // path keeps its first 255.
    const size_t length = strnlen(from, sizeof to - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}
} // namespace

CScreenModule::~CScreenModule()
{
    // Named explicitly: during destruction only this class's Release can run anyway.
    CScreenModule::Release();
    if (!m_Name.empty())
        TraceClosed(m_Name.c_str());
}

bool CScreenModule::InitScreen(const char* objectName, const char* moduleScript, const char* pageScript)
{
    const bool opened = OpenScreen(objectName, moduleScript, pageScript);
    TraceOpened(objectName, opened);
    return opened;
}

bool CScreenModule::OpenScreen(const char* objectName, const char* moduleScript, const char* pageScript)
{
    // A failed Create returns before anything is recorded, so m_initialised stays false and a
    // later Release does nothing.
    if (!CScriptObject::Create(objectName, moduleScript, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_previousPage = core->GetCurrentInterface();
    // Set before NewPage, so from here Release deletes the page and restores the previous one even
    // when later steps fail.
    m_initialised = true;
    m_page = NewPage();
    // A failed nothrow allocation leaves the previous page current and skips page creation; the
    // script's Initialize still decides the result.
    if (m_page)
    {
        core->SetCurrentInterface(m_page);
        m_page->Create(pageScript);
    }
    CScriptManager* scripts = core->GetScriptManager();
    return scripts && scripts->InitializeScript(m_nScript);
}

void CScreenModule::Release()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    // m_page is cleared before the delete, so no dangling pointer is held while the page's
    // destructor runs.
    CInterface* page = m_page;
    m_page = nullptr;
    delete page;
    // PeekCore rather than GetCore: when no core is present, only the page is deleted.
    if (CCore* core = CCore::PeekCore())
        core->SetCurrentInterface(m_previousPage ? m_previousPage : core->GetMainInterface());
}

CZoomer::CZoomer(const char* moduleScript, const char* pageScript)
{
    CopyPath(m_moduleScript, moduleScript ? moduleScript : DEFAULT_ZOOM_SCRIPT);
    CopyPath(m_pageScript, pageScript ? pageScript : DEFAULT_ZOOM_PAGE_SCRIPT);
}

bool CZoomer::Init() { return InitScreen("ZP3Zoomer", m_moduleScript, m_pageScript); }

CInterface* CZoomer::NewPage() { return new (std::nothrow) CZoomerInterface(); }

void CZoomer::Draw() { Clear(GetBackBuffer(), ZOOM_CLEAR_COLOUR); }

// The previous page is not deleted by this module, so its display re-creation is forwarded to it.
void CZoomer::PreRefresh()
{
    if (m_previousPage)
        m_previousPage->PreRefresh();
}

void CZoomer::Refresh()
{
    if (m_previousPage)
        m_previousPage->Refresh();
}

bool CZoomPapierBrule::Init() { return InitScreen("ZoomPapierBrule", m_moduleScript, m_pageScript); }

CInterface* CZoomPapierBrule::NewPage() { return new (std::nothrow) CZoomPapierBruleInterface(); }

bool CZoomLivresFormules::Init() { return InitScreen("ZoomLivresFormules", m_moduleScript, m_pageScript); }

CInterface* CZoomLivresFormules::NewPage() { return new (std::nothrow) CZoomLivresFormulesInterface(); }
