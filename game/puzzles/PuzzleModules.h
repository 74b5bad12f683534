// The modules of the puzzle and zoom screens. A module is the core's page object while its screen
// is open: Init runs the module script, builds the page and makes it current; Release deletes the
// page and gives the page that was current back. Every puzzle module is one instance of
// CPuzzleModule, which differs only by the screen's names, scripts and page class; the zoom
// module CZoomer keeps its two script paths and clears the screen to black under its page.
#pragma once
#include "core/ScriptObject.h"

#include <cstdint>

class CInterface;

// What the module and its page are called and run.
struct PuzzleScreen
{
    const char* objectName; // the name given to Create
    const char* moduleScript;
    const char* pageScript;
};

// The lifecycle every screen module shares.
class CScreenModule : public CScriptObject
{
public:
    CScreenModule() = default;
    // Runs Release.
    ~CScreenModule() override;

    // Deletes the page and makes the recorded previous page current again. When no page was
    // current when Init ran, the page is still deleted and the core's main interface page
    // becomes current.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSpriteNoTimeReset(const char*, const char*, int32_t) override { return false; }
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CInterface* GetPage() const { return m_page; }
    CInterface* GetPreviousPage() const { return m_previousPage; }

    CInterface* m_previousPage = nullptr;
    CInterface* m_page = nullptr;

protected:
    // The module script under the object name, the previous page recorded, the page made current
    // and created with its script, then the module script's Initialize, whose answer it returns.
    bool InitScreen(const char* objectName, const char* moduleScript, const char* pageScript);
    virtual CInterface* NewPage() = 0;

private:
    bool OpenScreen(const char* objectName, const char* moduleScript, const char* pageScript);
    bool m_initialised = false;
};

// One puzzle screen: its names and its page class.
template <class Page, const PuzzleScreen& Screen> class CPuzzleModule : public CScreenModule
{
public:
    bool Init() override { return InitScreen(Screen.objectName, Screen.moduleScript, Screen.pageScript); }
    static const PuzzleScreen& GetScreen() { return Screen; }

protected:
    CInterface* NewPage() override;
};

// The zoom module: no module script selects "scp\Puzzles\ZP3Zoomer.scp", no page script
// "scp\Puzzles\ZP3ZoomerInterface.scp"; paths are kept up to 255 characters.
class CZoomer : public CScreenModule
{
public:
    CZoomer(const char* moduleScript, const char* pageScript);

    bool Init() override;
    // The back buffer cleared to opaque black: what the page leaves uncovered is black.
    void Draw() override;
    // Display re-creation reaches the page that was current before.
    void PreRefresh() override;
    void Refresh() override;

    const char* GetModuleScript() const { return m_moduleScript; }
    const char* GetPageScript() const { return m_pageScript; }

    char m_moduleScript[256] = {};
    char m_pageScript[256] = {};

protected:
    CInterface* NewPage() override;
};

class CZoomPapierBrule : public CZoomer
{
public:
    CZoomPapierBrule(const char* moduleScript, const char* pageScript) : CZoomer(moduleScript, pageScript) {}
    bool Init() override;

protected:
    CInterface* NewPage() override;
};

class CZoomLivresFormules : public CZoomer
{
public:
    CZoomLivresFormules(const char* moduleScript, const char* pageScript) : CZoomer(moduleScript, pageScript) {}
    bool Init() override;

protected:
    CInterface* NewPage() override;
};

#include <new>

template <class Page, const PuzzleScreen& Screen> CInterface* CPuzzleModule<Page, Screen>::NewPage()
{
    return new (std::nothrow) Page();
}
