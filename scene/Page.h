// A page of the menu object: a named screen with a background picture, the items the scripts
// put on it and a script of its own. It is created with its script loaded; it opens when it
// becomes the menu's current page (background made, opening script run once) and closes when
// another page takes its place, which deletes its items from the core.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CDirectDrawWindow;
class CItem;
class CJpegItem;
class CScriptHost;
class CScriptObject;

class CPage
{
public:
    CPage();
    // Releases the page.
    virtual ~CPage();
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    // Every item's Update in order, then the page script's; answers the script's update (true
    // without a script).
    virtual bool Update(int32_t time);
    // The background, then the items.
    virtual void Draw();
    virtual void Refresh();
    virtual void PreRefresh();
    // Released and created again from what it was created with.
    virtual void Reload();

    // Stores the texts and the owner and, with a page script, loads it under a new handle with
    // the owner as its owner and runs its Initialize. A null name, background file or screen, or
    // a script that cannot be loaded, answers false. The page is not opened.
    bool Create(const char* name, const char* background, CDirectDrawWindow* screen, const char* openingScript,
                const char* pageScript, CScriptObject* owner);
    // Makes the background and runs the opening script once.
    bool Open();
    // Deletes the background and the items.
    void Close();
    // Close, and the page script destroyed.
    void Release();

    // A second item of one name is refused. A null item keeps its name on the page and does
    // nothing.
    bool AddItem(const char* name, CItem* item);
    // Deletes the first item of that name from the core and the page.
    bool SupItem(const char* name);
    // The item of that name; null, with a logged line, when the page has none (or it was
    // deleted meanwhile).
    CItem* FindItemPtr(const char* name);

    int32_t GetScript() const { return m_nScript; }
    void SetScript(int32_t handle) { m_nScript = handle; }
    // Loads another script file under the same handle; an empty name forgets the handle.
    void ChangeScript(const char* scriptFile);
    // Posts the Escape key to the page script.
    void Keyboard();

    bool IsOpen() const { return m_bOpen; }
    const std::string& GetName() const { return m_Name; }
    CJpegItem* GetBackground() const { return m_pBackground; }
    size_t GetItemCount() const { return m_Items.size(); }

private:
    // An item of the page. The core owns the item and may delete it behind the page's back
    // (a script's DestroyItem): the registration number tells a deleted item from a later one
    // at the same address.
    struct Entry
    {
        std::string name;
        CItem* item = nullptr;
        uint64_t serial = 0;
    };
    // The entry's item while it lives, else null.
    static CItem* Live(const Entry& entry);
    void RemoveItems();

    std::string m_BackgroundFile;
    CJpegItem* m_pBackground = nullptr;
    bool m_bOpen = false;
    std::vector<Entry> m_Items;
    CScriptObject* m_pOwner = nullptr;
    std::string m_Name;
    int32_t m_nScript = -1;
    CScriptHost* m_pScriptManager = nullptr;
    std::string m_OpeningScript;
    std::string m_PageScript;
};
