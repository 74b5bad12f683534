/*
 * Holds a page's creation settings, its background item and a list of named item entries whose
 * items the core owns. Create loads the page script under a fresh handle, and Open builds the
 * background and runs the opening script once under a handle of its own. Close and Release delete
 * the background and ask the core to remove the listed items; Release also destroys the page
 * script. Every entry carries a registration serial and each lookup goes through Live, so an item
 * the core deleted meanwhile is skipped rather than used. Update, Draw, Refresh and PreRefresh
 * walk the entries by index because scripts run during the walk may change the list.
 */
#include "scene/Page.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "core/ScriptObjects.h"
#include "scene/Item.h"
#include "scene/JpegItem.h"

#include <new>

namespace
{
// The cursor slot a menu page shows.
constexpr int32_t MENU_CURSOR = 14;
} // namespace

CPage::CPage() { RegisterScriptObject(this, "CPage"); }

CPage::~CPage()
{
    // Unregisters the page, then releases it, which destroys its script and asks the core to
    // remove its items.
    UnregisterScriptObject(this);
    CPage::Release();
}

CItem* CPage::Live(const Entry& entry)
{
    // An item counts as alive only while its serial still equals the one AddItem recorded; a null
    // item or a new object at the same address gives null.
    return entry.item && ScriptObjectSerial(entry.item) == entry.serial ? entry.item : nullptr;
}

bool CPage::Create(const char* name, const char* background, CDirectDrawWindow* screen, const char* openingScript,
                   const char* pageScript, CScriptObject* owner)
{
    // Checked before Release, so a refused call leaves the page as it was.
    if (!name || !background || !screen)
        return false;
    Release();
    m_Name = name;
    m_BackgroundFile = background;
    m_OpeningScript = openingScript ? openingScript : "";
    m_PageScript = pageScript ? pageScript : "";
    m_pOwner = owner;
    CCore* core = CCore::GetCore();
    m_pScriptManager = core ? core->GetScriptHost() : nullptr;
    // Without a page script the handle stays -1, which Update, Keyboard and Release read as no
    // script.
    m_nScript = -1;
    if (!m_PageScript.empty())
    {
        m_nScript = GetNewScriptHandle();
        if (!m_pScriptManager || !m_pScriptManager->CreateScript(m_pOwner, m_nScript, m_PageScript.c_str()))
        {
            LogPrintf("Erreur( CPage \\ Create ) : Erreur creation script !");
            // Reset so Release does not destroy a script that was never created; the stored texts
            // and owner remain.
            m_nScript = -1;
            return false;
        }
        m_pScriptManager->InitializeScript(m_nScript);
    }
    return true;
}

bool CPage::Open()
{
    // The page counts as closed until every step succeeds; a failure after the background is made
    // leaves it in place.
    m_bOpen = false;
    CCore* core = CCore::GetCore();
    // Deletes the background of an earlier Open, so a repeated Open keeps only one.
    delete m_pBackground;
    m_pBackground = new (std::nothrow) CJpegItem();
    if (!m_pBackground)
    {
        LogPrintf("Erreur( CPage \\ Create ) : Erreur allocation item !");
        return false;
    }
    if (!m_pBackground->Create("Background", m_BackgroundFile.c_str(), core ? core->GetWindow() : nullptr, 0.0f,
                               0.0f))
    {
        LogPrintf("Erreur( CPage \\ Create ) : Erreur création item !");
        delete m_pBackground;
        m_pBackground = nullptr;
        return false;
    }
    // The opening script gets its own handle and no owner, and it is created, initialised and
    // destroyed at once, so only its Initialize runs.
    const int32_t handle = GetNewScriptHandle();
    if (handle == -1)
    {
        LogPrintf("Erreur( CPage \\ Create ) : Erreur handle de script invalide !");
        return false;
    }
    if (!m_pScriptManager || !m_pScriptManager->CreateScript(nullptr, handle, m_OpeningScript.c_str()))
    {
        LogPrintf("Erreur( CGame \\ CreateMainPage ) : Erreur création MainPage !");
        return false;
    }
    m_pScriptManager->InitializeScript(handle);
    m_pScriptManager->DestroyScript(handle);
    m_bOpen = true;
    if (core)
        core->SetForcedCursor(MENU_CURSOR);
    return true;
}

void CPage::RemoveItems()
{
    CCore* core = CCore::GetCore();
    // The entries go first: an item deleted here cannot reach the list again.
    std::vector<Entry> items;
    // Swapping the list out first leaves the page empty while the core deletes the items; entries
    // whose item is already gone are dropped without a call.
    items.swap(m_Items);
    for (const Entry& entry : items)
        if (CItem* item = Live(entry))
            if (core)
                core->RemoveItem(item);
}

void CPage::Close()
{
    m_bOpen = false;
    delete m_pBackground;
    m_pBackground = nullptr;
    RemoveItems();
}

void CPage::Release()
{
    m_bOpen = false;
    if (m_pBackground)
    {
        // The background's own Release runs before the delete here; Close and Open delete it
        // directly.
        m_pBackground->Release();
        delete m_pBackground;
        m_pBackground = nullptr;
    }
    if (m_nScript != -1 && m_pScriptManager)
        m_pScriptManager->DestroyScript(m_nScript);
    m_nScript = -1;
    RemoveItems();
}

bool CPage::AddItem(const char* name, CItem* item)
{
    // A null name is stored as empty, so a page has at most one unnamed entry.
    const std::string key = name ? name : "";
    for (const Entry& entry : m_Items)
        if (entry.name == key)
        {
            LogPrintf("Erreur( CPage \\ AddItem ) : Erreur item existant !");
            return false;
        }
    // The serial is taken at insertion; a null item records 0 and never counts as alive.
    m_Items.push_back({key, item, item ? ScriptObjectSerial(item) : 0});
    return true;
}

bool CPage::SupItem(const char* name)
{
    const std::string key = name ? name : "";
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
        if (it->name == key)
        {
            // Liveness is read before erase, which invalidates the iterator; a dead entry is only
            // dropped from the list.
            CItem* item = Live(*it);
            m_Items.erase(it);
            // The core owns the item: it goes out of the core's list as it is deleted.
            CCore* core = CCore::GetCore();
            if (item && core)
                core->RemoveItem(item);
            return true;
        }
    LogPrintf("Erreur( CPage \\ SupItem ) : Erreur item inexistant !");
    return false;
}

CItem* CPage::FindItemPtr(const char* name)
{
    const std::string key = name ? name : "";
    // An entry whose item is gone gives null and the log line, just as a missing name does.
    for (const Entry& entry : m_Items)
        if (entry.name == key)
            if (CItem* item = Live(entry))
                return item;
    LogPrintf("Erreur( CPage \\ FindItemPtr ) : Erreur item %s introuvable !", key.c_str());
    return nullptr;
}

void CPage::ChangeScript(const char* scriptFile)
{
    m_PageScript = scriptFile ? scriptFile : "";
    if (m_PageScript.empty())
    {
        m_nScript = -1;
        return;
    }
    if (!m_pScriptManager)
        return;
    // A page without a handle gets a new one; otherwise the old script is destroyed and the new
    // file is loaded under the same handle.
    if (m_nScript == -1)
        m_nScript = GetNewScriptHandle();
    else
        m_pScriptManager->DestroyScript(m_nScript);
    if (!m_pScriptManager->CreateScript(m_pOwner, m_nScript, m_PageScript.c_str()))
    {
        LogPrintf("Erreur( CPage \\ Create ) : Erreur creation script !");
        return;
    }
    m_pScriptManager->InitializeScript(m_nScript);
}

void CPage::Keyboard()
{
    if (m_nScript != -1 && m_pScriptManager)
        m_pScriptManager->PostActionNotify(m_nScript, "Keyboard", "Esc", nullptr, 0);
}

bool CPage::Update(int32_t time)
{
    // An item's update may run a script that changes the page: go by index and look again.
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        if (CItem* item = Live(m_Items[i]))
            item->Update(time);
        // Stops once a script has emptied the page; the size is read on every pass, so an entry
        // added during the walk is updated in this same pass.
        if (m_Items.empty())
            break;
    }
    // The page script runs after every item, and its result becomes the page's.
    if (m_nScript != -1 && m_pScriptManager)
        return m_pScriptManager->ScriptUpdate(m_nScript, static_cast<uint32_t>(time));
    return true;
}

void CPage::Draw()
{
    if (m_pBackground)
        m_pBackground->Draw();
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (CItem* item = Live(m_Items[i]))
            item->Draw();
}

void CPage::Refresh()
{
    if (m_pBackground)
        m_pBackground->Refresh();
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (CItem* item = Live(m_Items[i]))
            item->Refresh();
}

void CPage::PreRefresh()
{
    if (m_pBackground)
        m_pBackground->PreRefresh();
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (CItem* item = Live(m_Items[i]))
            item->PreRefresh();
}

void CPage::Reload()
{
    // Copies: Create releases the page first.
    const std::string name = m_Name, background = m_BackgroundFile, opening = m_OpeningScript,
                      script = m_PageScript;
    CScriptObject* owner = m_pOwner;
    // Releases here and Create releases again; the copies above keep the texts valid across both.
    Release();
    CCore* core = CCore::GetCore();
    Create(name.c_str(), background.c_str(), core ? core->GetWindow() : nullptr, opening.c_str(), script.c_str(),
           owner);
}
