// The menu object: a script object that holds the menu's pages by name, shows one of them at a
// time (the current page) and plays the menu's music through a sound manager of its own.
#pragma once
#include "core/ScriptObject.h"

#include <map>
#include <memory>
#include <string>

class CPage;

// The page operations of the menu object; scripts hold the object as a "CMenu" user datum.
class CMenu
{
public:
    virtual ~CMenu();

    // Files the page (owned from then on) under the name; a name already there is refused.
    bool AddPage(const char* name, CPage* page);
    bool SupPage(const char* name);
    // Starts the screen transition, closes the current page when it is open and opens the
    // named one (unless it is open already).
    bool ActivePage(const char* name);
    bool ReopenPage();
    void ClosePage();
    CPage* FindPagePtr(const char* name);
    void ChangeScriptPage(const char* name, const char* scriptFile);

    CPage* GetCurrentPage() const { return m_pCurrentPage; }
    size_t GetPageCount() const { return m_Pages.size(); }

protected:
    // Deletes every page.
    void DeletePages();

    std::map<std::string, std::unique_ptr<CPage>> m_Pages;
    CPage* m_pCurrentPage = nullptr;
};

class CScreen : public CScriptObject, public CMenu
{
public:
    // The object is known to the scripts as a "CMenu" while it lives.
    CScreen();
    ~CScreen() override;

    CMenu* GetMenu() { return this; }

    // Makes the sound manager and registers it with the core, then the script object part;
    // with a music file the stream "Music" fades in. False on any failure, with a logged line.
    bool Create(const char* name, const char* scriptFile, const char* musicFile, float value);
    // Posts the Escape key to the current page's script.
    void Keyboard();
    // Stops the named sound; plays it again at volume 100, looping. Nothing when the manager
    // lacks it.
    void PauseSound(const char* name);
    void ResumeSound(const char* name);

    void Release() override;
    // The sound manager, then the current page.
    void Update(int32_t time) override;
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void ReloadPage() override;
    bool PlayAnimSpriteNoTimeReset(const char*, const char*, int32_t) override { return false; }
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

private:
    using CScriptObject::Create;
};
