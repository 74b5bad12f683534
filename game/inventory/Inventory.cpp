/*
 * Runs the program-wide inventory store: tabbed cells, an arrival list filled from the front, one
 * carried object with its drag sprite, workshop maps and named flags. Objects arrive through
 * AddObjectToInventory and move into the hand through CarryObjectInHand, which takes them out of
 * the arrivals or the cells. When let go or returned, they go back to the arrivals' front.
 * Searches and counts visit the carried object, the arrivals, every cell and, through the in-game
 * page's combination manager, inputs placed in pending combinations. ReplaceAgedObjects swaps or
 * removes objects past an age and updates the current tab's widgets, the arrival slots and the
 * cursor copy to match.
 */
#include "game/inventory/Inventory.h"

#include "core/Core.h"
#include "game/inventory/AtelierPage.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Hints of the workshop's empty places.
constexpr int32_t HINT_EMPTY_CELL = 75;
constexpr int32_t HINT_EMPTY_ARRIVAL = 73;

// Objects that bring journal news when taken: the picture, then its texts.
struct SJournalNews
{
    const char* object;
    const char* picture;
    // Up to four string ids; unused slots stay null, and AddObjectToInventory skips them.
    const char* texts[4];
};

// Every row whose object matches the arrived name sends its picture, then its texts in order.
const SJournalNews JOURNAL_NEWS[] = {
    {"TableauTunnel", "spr\\I_Journal_TableauTunnel.spr", {"2991", "2992", "2993"}},
    {"TableauHorizon", "spr\\I_Journal_TableauHorizon.spr", {"2979", "2980", "2981"}},
    {"TableauAppel", "spr\\I_Journal_TableauAppel.spr", {"2982", "2983", "2984"}},
    {"TableauVue", "spr\\I_Journal_TableauVue.spr", {"2985", "2986", "2987"}},
    {"TableauNiche", "spr\\I_Journal_TableauNiche.spr", {"2988", "2989", "2990"}},
    {"TableauQuotidien", "spr\\I_Journal_TableauQuotidien.spr", {"2994", "2995", "2996"}},
    {"TableauLumen", "spr\\I_Journal_TableauLumen.spr", {"2997", "2998", "2999", "3000"}},
    {"TableauSouvenir", "spr\\I_Journal_TableauSouvenir.spr", {"3002", "3003", "3004"}},
};

// With a name, the format must take %s then two %d; without one, just two %d. For example,
// Format("voidinv(%d %d)", nullptr, 2, 3) gives voidinv(2 3), and output past 511 characters is
// cut.
std::string Format(const char* format, const char* name, int32_t a, int32_t b)
{
    char text[512];
    if (name)
        std::snprintf(text, sizeof text, format, name, a, b);
    else
        std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Null when there is no in-game page or its manager is not built yet, and then the pending
// searches find nothing.
CCombiManager* GetCombiManager()
{
    IInGamePage* page = GetInGamePage();
    return page ? page->GetCombiManager() : nullptr;
}

// Calls visit with every element of every pending combination, in id order.
template <typename Visit>
bool AnyPendingElement(Visit visit)
{
    CCombiManager* combis = GetCombiManager();
    if (!combis)
        return false;
    // Walks the pending ids until -1, and within each the elements until COMBI_NO_MORE. It stops
    // at the first element visit accepts, so a visitor that always answers false sees them all.
    for (int32_t id = combis->FirstPendingId(); id != -1; id = combis->NextPendingId(id))
    {
        CCombiElement element;
        for (int32_t kind = combis->FirstElement(id, element); kind != COMBI_NO_MORE;
             kind = combis->NextElement(id, element))
            if (visit(kind, element))
                return true;
    }
    return false;
}

bool IsPlacedInput(int32_t kind, const CCombiElement& element, const char* name)
{
    // Matches by name, and only elements of kind COMBI_INPUT in state COMBI_PLACED.
    return kind == COMBI_INPUT && element.m_nState == COMBI_PLACED && element.m_Object.m_Name == name;
}

// The in-game interface page remembered by ResetInventory, else the core's.
CInterface* GamePage()
{
    CInventoryStore& store = GetInventory();
    // ResetInventory sets m_pGamePage; while it is null, the core's current main interface is
    // used.
    return store.m_pGamePage ? store.m_pGamePage : GetInGameInterface();
}

// The page no longer drags the drag sprite, which is deleted.
void DropDragSprite()
{
    CInventoryStore& store = GetInventory();
    if (CInterface* page = GamePage())
        page->Drag(nullptr);
    delete store.m_pDragSprite;
    store.m_pDragSprite = nullptr;
}

// The core stops drawing its cursor item, which is deleted unless the core's list owns it.
void DeleteCursorItem()
{
    CCore* core = CCore::PeekCore();
    if (!core || !core->GetAttachedItem())
        return;
    CItem* item = core->GetAttachedItem();
    core->DetachCursorItem();
    // An item still in the core's own list is only detached; deleting it would leave that list
    // pointing at freed memory.
    if (std::find(core->GetItems().begin(), core->GetItems().end(), item) == core->GetItems().end())
        delete item;
}

// A copy of the core's sprite item of that name, at that item's position; null when the core
// has no sprite item of the name.
CSprItem* CopyCoreSprite(const std::string& itemName, const char* copyName)
{
    CCore* core = CCore::PeekCore();
    // The dynamic_cast turns an item of that name that is not a sprite item into null.
    CSprItem* source = core ? dynamic_cast<CSprItem*>(core->FindItem(itemName.c_str())) : nullptr;
    return source ? source->CreateCopy(copyName, source->GetX(), source->GetY()) : nullptr;
}

// The carried object became another: a new drag sprite for it, dragged by the in-game page.
void RemakeDragSprite(IAtelierPage* page)
{
    CInventoryStore& store = GetInventory();
    DropDragSprite();
    // The copy is named after the carried object; when the core has no such sprite, m_pDragSprite
    // stays null.
    store.m_pDragSprite = CopyCoreSprite(store.m_Carried.m_Name, store.m_Carried.m_Name.c_str());
    if (page)
        page->UpdateInfoScroll();
}

bool HasExpired(const CInventoryObject& object, const char* name, uint32_t age, uint32_t now)
{
    // The age must exceed the limit; an object exactly at it has not expired.
    return object.m_Name == name && object.GetAge(now) > age;
}

void EmptyWidget(CWidget* widget, const std::string& name, int32_t hint)
{
    if (!widget)
        return;
    widget->DeleteItem();
    widget->m_Name = name;
    widget->SetHint(hint);
}

CWidget* FindWidget(const std::map<int32_t, CWidget*>& widgets, int32_t key)
{
    auto found = widgets.find(key);
    return found == widgets.end() ? nullptr : found->second;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The store

void CInventoryStore::SetInfoText(const char* text)
{
    // Copies at most the buffer size minus one, leaving room for the terminator, and a null text
    // gives an empty string. memmove allows text to point into m_InfoText itself.
    const size_t length = text ? std::min(std::strlen(text), sizeof m_InfoText - 1) : 0;
    if (length)
        std::memmove(m_InfoText, text, length);
    m_InfoText[length] = '\0';
}

CInventoryStore& GetInventory()
{
    static CInventoryStore store;
    return store;
}

void ResetInventory()
{
    CInventoryStore& store = GetInventory();
    CCore* core = CCore::PeekCore();
    store.m_pStrings = core ? core->GetStringManager() : nullptr;
    store.m_pGamePage = GetInGameInterface();

    for (auto& tab : store.m_Tabs)
        tab.clear();
    store.m_Arrivals.clear();
    store.m_pDragSprite = nullptr; // forgotten: its owner went with the page that dragged it
    store.m_Carried = CInventoryObject();

    store.m_SlotMap.clear();
    store.m_nPendingFormula = -1;
    store.m_nPendingDismantling = -1;
    store.m_nCurrentTab = 0;
    store.m_ArrivalSlots.clear();
    store.m_SignMap.clear();
    store.m_CellMap.clear();

    store.m_InHandAtOpening.clear();
    store.SetInfoText("");
    store.m_PerformedRules.clear();
    store.m_Flags.clear();
}

CItem* AddObjectToInventory(const char* name, int32_t value)
{
    const std::string objectName = name ? name : "";
    // The newest arrival goes to the front, so PopArrivedObject hands it out first; its time comes
    // from InventoryNow.
    GetInventory().m_Arrivals.emplace_front(objectName, value, InventoryNow());

    if (objectName == "ChlorureDeSodium")
        SetAtelierFlag("ChlorureDeSodiumAlreadyOwned", 1);
    for (const SJournalNews& news : JOURNAL_NEWS)
    {
        if (objectName != news.object)
            continue;
        CScriptFunction::SendCommand("AddNewsSpr", news.picture);
        for (const char* text : news.texts)
            if (text)
                CScriptFunction::SendCommand("AddNewsText", text);
    }

    CCore* core = CCore::PeekCore();
    // Looked up after the store changed; null when there is no core or no item of that name.
    return core ? core->FindItem(objectName.c_str()) : nullptr;
}

CInventoryObject PopArrivedObject()
{
    CInventoryStore& store = GetInventory();
    if (store.m_Arrivals.empty())
        return CInventoryObject();
    // The front is copied before pop_front destroys the element it refers to.
    CInventoryObject front = store.m_Arrivals.front();
    store.m_Arrivals.pop_front();
    return front;
}

namespace
{
// Calls visit with the carried object, the arrivals from the front and every cell of every tab
// (looking a cell up makes it), until visit answers true.
template <typename Visit>
bool AnyHeldObject(Visit visit)
{
    CInventoryStore& store = GetInventory();
    if (visit(store.m_Carried))
        return true;
    for (const CInventoryObject& arrival : store.m_Arrivals)
        if (visit(arrival))
            return true;
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
            for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
                if (visit(store.Cell(tab, x, y)))
                    return true;
    return false;
}
} // namespace

bool HasObject(const char* name, bool withPending)
{
    if (!name)
        return false;
    // A null name answers false at once, and pending combinations are searched only when nothing
    // held matches and withPending is set.
    if (AnyHeldObject([name](const CInventoryObject& object) { return object.m_Name == name; }))
        return true;
    return withPending &&
           AnyPendingElement([name](int32_t kind, const CCombiElement& element)
                             { return IsPlacedInput(kind, element, name); });
}

int32_t CountObject(const char* name)
{
    if (!name)
        return 0;
    int32_t count = 0;
    AnyHeldObject(
        [&](const CInventoryObject& object)
        {
            // The bool adds 0 or 1, and returning false keeps the scan going. A carried object,
            // one arrival and one placed input of the name count 3.
            count += object.m_Name == name;
            return false;
        });
    AnyPendingElement(
        [&](int32_t kind, const CCombiElement& element)
        {
            count += IsPlacedInput(kind, element, name);
            return false;
        });
    return count;
}

void ReturnDraggedItem()
{
    CInventoryStore& store = GetInventory();
    // When nothing is carried, nothing happens, and the cursor item is left as it is.
    if (store.m_Carried.IsEmpty())
        return;
    if (CInterface* page = GamePage())
        page->Drag(nullptr);
    // The object goes back to the arrivals' front before the sprite is dropped and the hand
    // emptied.
    store.m_Arrivals.push_front(store.m_Carried);
    DropDragSprite();
    store.m_Carried = CInventoryObject();
    DeleteCursorItem();
}

namespace
{
// Takes the object of that name out of the store, an arrival from the front or else a cell tab
// by tab; false when the store has none.
bool TakeStoredObject(const std::string& name, CInventoryObject& taken)
{
    CInventoryStore& store = GetInventory();
    // The newest of several same-named arrivals is taken first. The cells are searched next, tab
    // by tab in map order, and a cell taken from stays in its tab as an empty object.
    for (auto it = store.m_Arrivals.begin(); it != store.m_Arrivals.end(); ++it)
        if (it->m_Name == name)
        {
            taken = *it;
            store.m_Arrivals.erase(it);
            return true;
        }
    for (auto& tab : store.m_Tabs)
        for (auto& cell : tab)
            if (cell.second.m_Name == name)
            {
                taken = cell.second;
                cell.second = CInventoryObject();
                return true;
            }
    return false;
}
} // namespace

void CarryObjectInHand(const CItem* held)
{
    CInventoryStore& store = GetInventory();
    const std::string name = held ? held->GetName() : std::string();
    // Holding what is already carried changes nothing, and so does holding nothing when nothing is
    // carried.
    if (name == store.m_Carried.m_Name)
        return;
    // The hand let go of the carried object: it stays in the inventory.
    if (!store.m_Carried.IsEmpty())
    {
        store.m_Arrivals.push_front(store.m_Carried);
        DropDragSprite();
        store.m_Carried = CInventoryObject();
    }
    // An empty hand stops here, with the former object already back in the arrivals.
    if (name.empty())
        return;
    CSprItem* sprite = CopyCoreSprite(name, name.c_str());
    // The sprite is made before the object is taken, so a missing sprite leaves the store
    // unchanged.
    if (!sprite)
        return;
    // With no stored object of that name, the copy is freed and the hand stays empty.
    if (!TakeStoredObject(name, store.m_Carried))
    {
        delete sprite;
        return;
    }
    // Only its copy under the mouse shows in the workshop.
    sprite->SetVisible(false);
    store.m_pDragSprite = sprite;
}

void LeaveDraggedItem()
{
    CInventoryStore& store = GetInventory();
    if (store.m_Carried.IsEmpty())
        return;
    // Unlike ReturnDraggedItem, this puts nothing back, so the object leaves the inventory. The
    // cursor item stays; DiscardDraggedItem removes it as well.
    DropDragSprite();
    store.m_Carried = CInventoryObject();
}

void DiscardDraggedItem()
{
    LeaveDraggedItem();
    DeleteCursorItem();
}

void ReplaceObject(const char* widgetName, CInventoryObject& record, const char* newName, CWidget* widget)
{
    // A fresh combination id and the current time are assigned, so the replaced object's age
    // starts again from zero.
    record = CInventoryObject(newName ? newName : "", NewCombiId(), InventoryNow());
    if (!widget)
        return;
    const char* name = widgetName ? widgetName : "";
    widget->DeleteItem();
    // With no core sprite, the widget is left without an item but still gets the new hint and
    // name.
    if (CSprItem* copy = CopyCoreSprite(record.m_Name, name))
        widget->AttachItem(copy);
    widget->SetHint(GetObjectTextId(record));
    widget->m_Name = name;
}

bool ReplaceAgedObjects(const char* oldName, const char* newName, uint32_t age, IAtelierPage* page)
{
    if (!oldName)
        return false;
    CInventoryStore& store = GetInventory();
    const uint32_t now = InventoryNow();
    // A null or empty newName makes the aged objects vanish instead of being replaced.
    const bool vanish = !newName || !*newName;
    bool aged = false;

    // The cells of every tab.
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
            for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
            {
                CInventoryObject& cell = store.Cell(tab, x, y);
                if (!HasExpired(cell, oldName, age, now))
                    continue;
                aged = true;
                CWidget* widget = nullptr;
                // Widgets are looked up only for the current tab and only when a page is given;
                // other tabs change in the store alone.
                if (page && tab == store.m_nCurrentTab)
                {
                    auto found = store.m_CellMap.find(InventoryCell(x, y));
                    widget = found == store.m_CellMap.end() ? nullptr : found->second;
                }
                if (vanish)
                {
                    cell = CInventoryObject();
                    // For example, a cell at x 2, y 3 is renamed voidinv(2 3) and gets the
                    // empty-cell hint.
                    EmptyWidget(widget, Format("voidinv(%d %d)", nullptr, x, y), HINT_EMPTY_CELL);
                }
                else
                    ReplaceObject(Format("objinv(%s %d %d)", newName, x, y).c_str(), cell, newName, widget);
            }

    // The arrivals, from the front; n counts the places as they were.
    int32_t n = 0;
    // n grows on every pass, erased or not. With arrivals A B C and only A vanishing, B is still
    // slot 1, and slots from INVENTORY_ARRIVAL_SLOTS up get no widget.
    for (auto it = store.m_Arrivals.begin(); it != store.m_Arrivals.end(); ++n)
    {
        if (!HasExpired(*it, oldName, age, now))
        {
            ++it;
            continue;
        }
        aged = true;
        CWidget* widget = page && n < INVENTORY_ARRIVAL_SLOTS ? FindWidget(store.m_ArrivalSlots, n) : nullptr;
        if (vanish)
        {
            it = store.m_Arrivals.erase(it);
            EmptyWidget(widget, Format("voidcaph(%d)", nullptr, n, 0), HINT_EMPTY_ARRIVAL);
            continue;
        }
        ReplaceObject(Format("objcaph(%s %d)", newName, n, 0).c_str(), *it, newName, widget);
        ++it;
    }

    // The carried object.
    if (!HasExpired(store.m_Carried, oldName, age, now))
        return aged;
    if (vanish)
    {
        if (page)
        {
            // The page's cursor index and timed message are set before the object leaves the hand
            // and the inventory.
            page->SetCursorIndex(8);
            page->ShowTimedMessage(" ", 0xFFFFFFFFu);
        }
        LeaveDraggedItem();
        return true;
    }
    // The carried object has no widget; RemakeDragSprite makes its new sprite, and the game page
    // then drags it.
    ReplaceObject("", store.m_Carried, newName, nullptr);
    RemakeDragSprite(page);
    if (CInterface* gamePage = GamePage())
        gamePage->Drag(store.m_pDragSprite);
    CCore* core = CCore::PeekCore();
    // Only when the core already shows a cursor item is it swapped for a visible, restarted copy
    // of the new drag sprite.
    if (core && core->GetAttachedItem())
    {
        DeleteCursorItem();
        if (CSprItem* link = store.m_pDragSprite ? store.m_pDragSprite->CreateCopy("MouseLink", store.m_pDragSprite->GetX(),
                                                                                  store.m_pDragSprite->GetY())
                                                 : nullptr)
        {
            link->RestartAnim();
            link->SetVisible(true);
            core->AttachCursorItem(link, 50.0f / 1024.0f, 50.0f / 768.0f);
        }
        core->SetDrawCursorAfterItem(true);
    }
    return true;
}

uint32_t InventoryNow()
{
    CCore* core = CCore::PeekCore();
    // Game time comes from the core; without a core, timeGetTime is used.
    return core ? core->GetGameTime() : timeGetTime();
}

// Champignon past 8000 ms vanishes and sends a sound event. BidonDePeintureDeKlipso past 180000 ms
// becomes BidonDePeintureSeche and starts an effect. Each reaction runs only when at least one
// object changed.
void UpdateAgingObjects(uint32_t, IAtelierPage* page)
{
    if (ReplaceAgedObjects("Champignon", "", 8000, page))
        if (IInGamePage* game = GetInGamePage())
            game->SoundEvent("MushroomExplosion", 0);
    if (ReplaceAgedObjects("BidonDePeintureDeKlipso", "BidonDePeintureSeche", 180000, page))
        if (IInGamePage* game = GetInGamePage())
            game->StartEffectLegerete();
}

namespace
{
CItem* FindObjectItem(const CInventoryObject& object)
{
    CInterface* page = GamePage();
    // The page's own item list: the in-game page's lookup also asks the store.
    return page ? page->CInterface::FindItemPtr(object.m_Name.c_str()) : nullptr;
}
} // namespace

int32_t GetObjectTextId(const CInventoryObject& object)
{
    CItem* item = FindObjectItem(object);
    // -1 when there is no page or no item with the object's name, as in the two functions below.
    return item ? item->m_DescrId : -1;
}

int32_t GetObjectInfoTextId(const CInventoryObject& object)
{
    CItem* item = FindObjectItem(object);
    return item ? item->m_LongDescrId : -1;
}

int32_t GetObjectThirdTextId(const CInventoryObject& object)
{
    CItem* item = FindObjectItem(object);
    return item ? item->m_ThirdDescrId : -1;
}

int32_t GetAtelierFlag(const char* name)
{
    const CInventoryStore& store = GetInventory();
    // A null name reads the empty-string flag, and an unknown name reads 0 without adding an
    // entry.
    auto found = store.m_Flags.find(name ? name : "");
    return found == store.m_Flags.end() ? 0 : found->second;
}

// operator[] creates the flag or overwrites it.
void SetAtelierFlag(const char* name, int32_t value) { GetInventory().m_Flags[name ? name : ""] = value; }

// ---------------------------------------------------------------------------------------------
// What the store does for the workshop page

void IAtelierPage::ChangeDraggedObject(const char* oldName, const char* newName)
{
    CInventoryStore& store = GetInventory();
    // Acts only when the carried object has exactly the name oldName.
    if (!oldName || store.m_Carried.IsEmpty() || store.m_Carried.m_Name != oldName)
        return;
    if (newName && *newName)
    {
        ReplaceObject("", store.m_Carried, newName, nullptr);
        RemakeDragSprite(this);
        // Called after the remake, so the page drags the new sprite.
        StartDrag();
        return;
    }
    // A null or empty newName takes the object out of both the hand and the inventory.
    SetCursorIndex(8);
    ShowTimedMessage(" ", 0xFFFFFFFFu);
    LeaveDraggedItem();
}
