// The workshop page: tab strip, grid, arrival pile, marks and storing every arrival.
#include "game/atelier/AtelierInterface.h"

#include "core/Core.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "scene/Widget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace
{
AtelierTab g_Tabs[ATELIER_TAB_COUNT] = {
    {173, 10, 55, 38, 0, 1, nullptr},   {230, 10, 55, 38, 2, 3, nullptr},   {287, 10, 55, 38, 4, 5, nullptr},
    {344, 10, 55, 38, 6, 7, nullptr},   {401, 10, 55, 38, 8, 9, nullptr},   {458, 10, 55, 38, 10, 11, nullptr},
    {516, 10, 55, 38, 12, 13, nullptr}, {573, 10, 55, 38, 14, 15, nullptr}, {630, 10, 55, 38, 16, 17, nullptr},
    {687, 10, 55, 38, 18, 19, nullptr}, {744, 10, 55, 38, 20, 21, nullptr}, {801, 10, 55, 38, 22, 23, nullptr},
};

struct MarkSprite
{
    const char* name;
    const char* file;
};

const MarkSprite kMarks[ATELIER_MARK_LEVELS] = {
    {"SPR_Mark1", "Spr\\I_atelier_crane.SPR"},        {"SPR_Mark2", "Spr\\I_atelier_conque.SPR"},
    {"SPR_Mark3", "Spr\\I_atelier_flute.SPR"},        {"SPR_Mark4", "Spr\\I_atelier_ivresse.SPR"},
    {"SPR_Mark5", "Spr\\I_atelier_legerete.SPR"},     {"SPR_Mark6", "Spr\\I_atelier_vitesse.SPR"},
    {"SPR_Mark7", "Spr\\I_atelier_ivresse.SPR"},      {"SPR_Mark8", "Spr\\I_atelier_vision_violette.SPR"},
    {"SPR_Mark9", "Spr\\I_atelier_vision_verte.SPR"},
};

constexpr int32_t kCellLeft = 170;
constexpr int32_t kCellTop = 64;
constexpr int32_t kCellStep = 117;
constexpr int32_t kCellRowStep = 116;
constexpr int32_t kCellSize = 102;

// A widget over the pixel rectangle of the 1024 x 768 reference.
CWidget* MakeWidget(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hint)
{
    return new CWidget(name, float(x) / 1024.0f, float(y) / 768.0f, float(w) / 1024.0f, float(h) / 768.0f,
                       ANCHOR_RELATIVE, hint, true, false);
}

// A copy of the core's sprite item that bears the object's name; null when there is none (the
// cell then shows an empty picture).
CSprItem* CopyObjectSprite(const std::string& objectName, const char* copyName)
{
    CCore* core = CCore::PeekCore();
    CSprItem* source = core ? dynamic_cast<CSprItem*>(core->FindItem(objectName.c_str())) : nullptr;
    return source ? source->CreateCopy(copyName, source->GetX(), source->GetY()) : nullptr;
}

void ShowFrame(CSprItem* sprite, int32_t frame)
{
    if (sprite && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

// The widget shows the object's item, placed by the default anchor, and names it.
void ShowObject(CWidget* widget, CSprItem* item, CInterface* page)
{
    if (!item)
        return;
    item->SetScript(page->GetScript());
    item->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    widget->AttachItem(item);
    widget->m_nItemAnchor = ANCHOR_DEFAULT;
    widget->m_bPlaceItem = true;
}

CWidget* Find(const std::map<InventoryCell, CWidget*>& map, int32_t x, int32_t y)
{
    auto found = map.find(InventoryCell(x, y));
    return found == map.end() ? nullptr : found->second;
}
} // namespace

AtelierTab& GetAtelierTab(int32_t tab) { return g_Tabs[tab]; }

CAtelierInterface::~CAtelierInterface()
{
    StoreFlyingObjects();
    ForgetTabs();
}

void CAtelierInterface::Release()
{
    StoreFlyingObjects();
    ForgetTabs();
    m_pFirstArrivalSlot = nullptr;
    CInterface::Release();
}

void CAtelierInterface::ForgetTabs()
{
    if (!m_pRoot)
        return;
    for (AtelierTab& row : g_Tabs)
        if (row.widget && row.widget->m_pParent == m_pRoot)
            row.widget = nullptr;
    // The store's maps name widgets of the shown page only.
    CInventoryStore& store = GetInventory();
    for (auto entry = store.m_CellMap.begin(); entry != store.m_CellMap.end();)
        entry = entry->second && entry->second->m_pParent == m_pRoot ? store.m_CellMap.erase(entry)
                                                                     : std::next(entry);
    for (auto entry = store.m_ArrivalSlots.begin(); entry != store.m_ArrivalSlots.end();)
        entry = entry->second && entry->second->m_pParent == m_pRoot ? store.m_ArrivalSlots.erase(entry)
                                                                     : std::next(entry);
}

void CAtelierInterface::BuildTabs()
{
    if (m_tabsBuilt || !m_pRoot)
        return;
    const int32_t current = GetInventory().m_nCurrentTab;
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
    {
        AtelierTab& row = g_Tabs[i];
        char name[32];
        std::snprintf(name, sizeof name, "Spr_Onglet%d", i);
        CSprItem* sprite = new CSprItem();
        sprite->Create(name, "spr\\I_atelier_onglets.spr", -1, 0.0f, 0.0f, 1024, 768, true, true);
        ShowFrame(sprite, i == current ? row.shownFrame : row.otherFrame);

        std::snprintf(name, sizeof name, "WOnglet%d", i);
        CWidget* widget = MakeWidget(name, row.x, row.y, row.width, row.height, 75);
        row.widget = widget;
        widget->AttachItem(sprite);
        widget->Enable(true);
        sprite->m_bEnabled = true;
        widget->SetVisible(true);
        m_pRoot->AddChild(widget, false);
    }
    m_tabsBuilt = true;
}

void CAtelierInterface::SelectTab(CWidget* tabWidget)
{
    if (!tabWidget)
        return;
    CInventoryStore& store = GetInventory();
    int32_t chosen = -1;
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
        if (g_Tabs[i].widget == tabWidget)
            chosen = i;
    if (chosen < 0 || chosen == store.m_nCurrentTab)
        return;
    const AtelierTab& old = g_Tabs[store.m_nCurrentTab];
    if (old.widget)
        ShowFrame(dynamic_cast<CSprItem*>(old.widget->m_pItem), old.otherFrame);
    ShowFrame(dynamic_cast<CSprItem*>(tabWidget->m_pItem), g_Tabs[chosen].shownFrame);
    store.m_nCurrentTab = chosen;
    ClearTab();
    FillTab(chosen);
}

void CAtelierInterface::FillTab(int32_t tab)
{
    if (!m_pRoot || tab < 0 || tab >= INVENTORY_TABS)
        return;
    CInventoryStore& store = GetInventory();
    for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
        for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
        {
            const CInventoryObject& object = store.Cell(tab, x, y);
            char name[320];
            CWidget* widget;
            if (!object.m_Name.empty())
            {
                std::snprintf(name, sizeof name, "objinv(%s %d %d)", object.m_Name.c_str(), x, y);
                widget = MakeWidget(name, kCellLeft + kCellStep * x, kCellTop + kCellRowStep * y, kCellSize,
                                    kCellSize, -1);
                ShowObject(widget, CopyObjectSprite(object.m_Name, name), this);
                widget->SetHint(GetObjectTextId(object));
            }
            else
            {
                std::snprintf(name, sizeof name, "voidinv(%d %d)", x, y);
                widget = MakeWidget(name, kCellLeft + kCellStep * x, kCellTop + kCellRowStep * y, kCellSize,
                                    kCellSize, 75);
            }
            widget->SetVisible(true);
            widget->Enable(true);
            store.m_CellMap[InventoryCell(x, y)] = widget;
            m_pRoot->AddChild(widget, false);
        }
}

void CAtelierInterface::ClearTab()
{
    CInventoryStore& store = GetInventory();
    for (auto& entry : store.m_CellMap)
    {
        if (m_pRoot)
            m_pRoot->RemoveChild(entry.second);
        delete entry.second;
    }
    store.m_CellMap.clear();
}

void CAtelierInterface::ShowArrivalQueue()
{
    CInventoryStore& store = GetInventory();
    for (int32_t n = 0; n < INVENTORY_ARRIVAL_SLOTS; ++n)
    {
        auto found = store.m_ArrivalSlots.find(n);
        CWidget* slot = found == store.m_ArrivalSlots.end() ? nullptr : found->second;
        if (!slot)
            continue;
        slot->DeleteItem();
        char name[320];
        if (store.m_Arrivals.size() > size_t(n))
        {
            const CInventoryObject& object = store.m_Arrivals[size_t(n)];
            std::snprintf(name, sizeof name, "objcaph(%s %d)", object.m_Name.c_str(), n);
            slot->m_Name = name;
            CSprItem* copy = CopyObjectSprite(object.m_Name, name);
            ShowFrame(copy, n == 0 ? 0 : 1);
            ShowObject(slot, copy, this);
            slot->SetHint(n == 0 ? GetObjectTextId(object) : -1);
        }
        else
        {
            std::snprintf(name, sizeof name, "voidcaph(%d)", n);
            slot->m_Name = name;
            slot->SetHint(73);
        }
    }
}

void CAtelierInterface::StoreAll()
{
    CInventoryStore& store = GetInventory();
    const int32_t tab = store.m_nCurrentTab;
    int32_t r = 0;
    int32_t c = 0;
    bool full = false;
    while (!store.m_Arrivals.empty() && !full)
    {
        bool placed = false;
        while (!placed && !full)
        {
            if (store.Cell(tab, r, c).m_Name.empty())
            {
                const CInventoryObject object = PopArrivedObject();
                store.Cell(tab, r, c) = object;
                if (CWidget* cell = Find(store.m_CellMap, r, c))
                {
                    auto first = store.m_ArrivalSlots.find(0);
                    CItem* icon = first != store.m_ArrivalSlots.end() && first->second ? first->second->DetachItem()
                                                                                       : nullptr;
                    cell->DeleteItem();
                    if (icon)
                        cell->AttachItem(icon);
                    char name[320];
                    std::snprintf(name, sizeof name, "objinv(%s %d %d)", object.m_Name.c_str(), r, c);
                    cell->m_Name = name;
                    cell->SetHint(GetObjectTextId(object));
                }
                ShowArrivalQueue();
                placed = true;
            }
            if (++r == INVENTORY_COLUMNS)
            {
                r = 0;
                if (++c == INVENTORY_ROWS)
                {
                    c = 0;
                    full = true;
                }
            }
        }
    }
    if (full)
        if (IInGamePage* hud = GetInGamePage())
            hud->DisplayTimedTextById(1299, 4000, 0xFFFFFFFFu);
}

void CAtelierInterface::SetMarks(CWidget* widget, int32_t level)
{
    if (!widget)
        return;
    widget->DeleteItem();
    if (level < 1 || level > ATELIER_MARK_LEVELS)
        return;
    const MarkSprite& mark = kMarks[level - 1];
    CSprItem* sprite = new CSprItem();
    sprite->Create(mark.name, mark.file, -1, 0.0f, 0.0f, 1024, 768, true, false);
    widget->AttachItem(sprite);
}

// ---------------------------------------------------------------------------------------------
// Clicks and the drag

namespace
{
constexpr size_t kObjectNameSize = 256;

// Whether the name's first n characters are those of the prefix, without regard to case.
bool Matches(const CWidget* widget, const char* prefix, size_t n)
{
    const std::string& name = widget->m_Name;
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "prefix(object a b)" read whole: the object name is at most 255 characters; a name that does
// not fit its pattern answers false.
bool ReadObjectCell(const std::string& name, const char* prefix, std::string& object, int32_t& a, int32_t& b)
{
    char format[64];
    std::snprintf(format, sizeof format, "%s(%%255s %%d %%d)%%n", prefix);
    char buffer[kObjectNameSize] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), format, buffer, &a, &b, &end) != 3 || size_t(end) != name.size())
        return false;
    object = buffer;
    return true;
}

bool ReadObjectSlot(const std::string& name, const char* prefix, std::string& object, int32_t& n)
{
    char format[64];
    std::snprintf(format, sizeof format, "%s(%%255s %%d)%%n", prefix);
    char buffer[kObjectNameSize] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), format, buffer, &n, &end) != 2 || size_t(end) != name.size())
        return false;
    object = buffer;
    return true;
}

bool ReadCell(const std::string& name, int32_t& a, int32_t& b)
{
    int end = 0;
    return std::sscanf(name.c_str(), "voidinv(%d %d)%n", &a, &b, &end) == 2 && size_t(end) == name.size();
}

bool IsCell(int32_t x, int32_t y) { return x >= 0 && x < INVENTORY_COLUMNS && y >= 0 && y < INVENTORY_ROWS; }

// A drag sprite for the object from the picture file of the item it was shown with.
CSprItem* MakeDragSprite(const std::string& objectName, const CItem* shown)
{
    const CSprItem* picture = dynamic_cast<const CSprItem*>(shown);
    CSprItem* sprite = new CSprItem();
    if (!sprite->Create(objectName.c_str(), picture ? picture->GetFile().c_str() : "", -1, 0.0f, 0.0f, 800, 600,
                        false))
        sprite->m_Name = objectName;
    sprite->m_bVisible = false;
    return sprite;
}
} // namespace

void CAtelierInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (!m_bReady || !widget || code < WIDGET_ENTER || code > WIDGET_RELEASE)
        return;
    if (code == WIDGET_CLIC && argument == 2)
    {
        if (!m_pPreviousPage || !m_pPreviousPage->IsDialogPlaying())
            QuitWorkshop(widget);
        return;
    }
    if (argument != 1)
        return;
    if (code == WIDGET_CLIC)
    {
        if (Matches(widget, "WOnglet", 7))
            SelectTab(widget);
        else if (Matches(widget, "objinv", 6))
            OnClickGridObject(widget);
        else if (Matches(widget, "voidinv", 7))
            OnClickEmptyCell(widget);
        else if (Matches(widget, "objcaph", 6))
            OnClickArrival(widget);
        else if (Matches(widget, "voidcaph", 6))
            RefuseDrop(widget);
    }
    else if (code == WIDGET_RELEASE && widget->m_Name == "StoreAll")
    {
        PlayPageSound("AT_ClickMenu");
        StoreAll();
    }
}

void CAtelierInterface::OnClickArrival(CWidget* widget)
{
    std::string object;
    int32_t n = 0;
    CInventoryStore& store = GetInventory();
    // Only the top of the pile takes clicks: its object is the front one.
    if (!ReadObjectSlot(widget->m_Name, "objcaph", object, n) || n != 0 || store.m_Arrivals.empty())
        return;
    if (!store.m_Carried.IsEmpty())
    {
        if (CombineDraggedWith(store.m_Arrivals.front(), widget, "voidcaph(0)"))
            PopArrivedObject();
        return;
    }
    store.m_Carried = PopArrivedObject();
    store.m_pDragSprite = MakeDragSprite(store.m_Carried.m_Name, widget->m_pItem);
    widget->DeleteItem();
    widget->SetHint(-1);
    StartDrag();
}

void CAtelierInterface::OnClickGridObject(CWidget* widget)
{
    std::string object;
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadObjectCell(widget->m_Name, "objinv", object, x, y) || !IsCell(x, y))
        return;
    CInventoryStore& store = GetInventory();
    CInventoryObject& cell = store.Cell(store.m_nCurrentTab, x, y);
    if (!store.m_Carried.IsEmpty())
    {
        char emptyName[32];
        std::snprintf(emptyName, sizeof emptyName, "voidinv(%d %d)", x, y);
        CWidget* shown = Find(store.m_CellMap, x, y);
        CombineDraggedWith(cell, shown ? shown : widget, emptyName);
        return;
    }
    if (cell.m_Name.empty())
        return;
    store.m_Carried = cell;
    store.m_pDragSprite = MakeDragSprite(cell.m_Name, widget->m_pItem);
    widget->DeleteItem();
    char name[32];
    std::snprintf(name, sizeof name, "voidinv(%d %d)", x, y);
    widget->m_Name = name;
    widget->SetHint(75);
    cell = CInventoryObject("", -1, 0xFFFFFFFFu);
    StartDrag();
}

void CAtelierInterface::OnClickEmptyCell(CWidget* widget)
{
    CInventoryStore& store = GetInventory();
    int32_t x = 0;
    int32_t y = 0;
    if (store.m_Carried.IsEmpty() || !ReadCell(widget->m_Name, x, y) || !IsCell(x, y))
        return;
    CInventoryObject& cell = store.Cell(store.m_nCurrentTab, x, y);
    cell = store.m_Carried;
    char name[320];
    std::snprintf(name, sizeof name, "objinv(%s %d %d)", cell.m_Name.c_str(), x, y);
    widget->m_Name = name;
    widget->DeleteItem();
    ShowObject(widget, CopyObjectSprite(cell.m_Name, name), this);
    widget->SetHint(GetObjectTextId(cell));
    delete store.m_pDragSprite;
    EndDrop();
    ShowTimedMessage(" ", 0xFFFFFFFFu);
}

void CAtelierInterface::RefuseDrop(CWidget*)
{
    if (GetInventory().m_pDragSprite)
        if (IInGamePage* hud = GetInGamePage())
            hud->DisplayTimedTextById(102, 2000, 0x00FFFFFFu);
}

void CAtelierInterface::QuitWorkshop(CWidget*)
{
    CInventoryStore& store = GetInventory();
    CCore* core = CCore::PeekCore();
    if (store.m_pDragSprite)
    {
        if (CInterface* game = GetInGameInterface())
            game->Drag(store.m_pDragSprite);
        if (CItem* cursorItem = core ? core->GetAttachedItem() : nullptr)
        {
            core->DetachCursorItem();
            const std::vector<CItem*>& items = core->GetItems();
            if (std::find(items.begin(), items.end(), cursorItem) == items.end())
                delete cursorItem;
        }
    }
    if (core && store.m_Carried.m_Name != store.m_InHandAtOpening)
        if (CScene* scene = core->PeekCurScene())
            core->GetScriptManager()->PostActionNotify(scene->GetScript(), store.m_Carried.m_Name.c_str(),
                                                       "ObjectInHandChanged", nullptr, 0);
    CScriptFunction::StopPuzzle();
}

void CAtelierInterface::AttachDragCursor(CSprItem* sprite)
{
    CCore* core = CCore::PeekCore();
    if (!sprite || !core)
        return;
    CScriptFunction::SetCursor(15, "spr\\c_atelier.spr");
    m_nCursorIndex = 15;
    CSprItem* link = sprite->CreateCopy("MouseLink", sprite->GetX(), sprite->GetY());
    if (!link)
        return;
    link->m_nCurrentFrame = 0;
    link->StopAnim();
    core->AttachCursorItem(link, 50.0f / 1024.0f, 50.0f / 768.0f);
}

void CAtelierInterface::ShowTimedMessage(const char*, uint32_t) {}

void CAtelierInterface::UpdateInfoScroll() {}

void CAtelierInterface::StartDrag()
{
    AttachDragCursor(GetInventory().m_pDragSprite);
    PlayPageSound("AT_PrendreItem");
}

void CAtelierInterface::EndDrop()
{
    CInventoryStore& store = GetInventory();
    store.m_pDragSprite = nullptr;
    store.m_Carried = CInventoryObject();
    m_nCursorIndex = 8;
    UpdateInfoScroll();
    PlayPageSound("AT_PrendreItem");
}

void CAtelierInterface::PlayPageSound(const char* name)
{
    if (m_pSoundManager)
        m_pSoundManager->PlaySound(name, 1, false);
}

void CAtelierInterface::LeaveFor(const char*) {}

void CAtelierInterface::GoToMenus(CWidget*) {}

void CAtelierInterface::GoToJournal(CWidget*) {}

void CAtelierInterface::GoToCombiHistory(CWidget*) {}

void CAtelierInterface::GoToIdeograms(CWidget*) {}

void CAtelierInterface::GoToInvestigation(CWidget*) {}

void CAtelierInterface::ShowTimedMessageById(int32_t, uint32_t) {}
