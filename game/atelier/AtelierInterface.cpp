// The workshop page: tab strip, grid, arrival pile, marks and storing every arrival.
#include "game/atelier/AtelierInterface.h"

#include "game/atelier/AtelierNames.h"

#include "core/Core.h"
#include "game/atelier/Atelier.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/ItemInput.h"
#include "scene/JpegItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "views/WarpItem.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "scene/Widget.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

namespace
{
// Tab rows laid along the top of the page in reference pixels, each with the frame BuildTabs shows
// for the current tab, the frame for the others, and a widget pointer that starts null, is set by
// BuildTabs and is cleared again by ForgetTabs.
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

// Indexed by mark level minus one in SetMarks, so level 1 takes the first entry and
// ATELIER_MARK_LEVELS the last; the same file may appear under two names.
const MarkSprite kMarks[ATELIER_MARK_LEVELS] = {
    {"SPR_Mark1", "Spr\\I_atelier_crane.SPR"},        {"SPR_Mark2", "Spr\\I_atelier_conque.SPR"},
    {"SPR_Mark3", "Spr\\I_atelier_flute.SPR"},        {"SPR_Mark4", "Spr\\I_atelier_ivresse.SPR"},
    {"SPR_Mark5", "Spr\\I_atelier_legerete.SPR"},     {"SPR_Mark6", "Spr\\I_atelier_vitesse.SPR"},
    {"SPR_Mark7", "Spr\\I_atelier_ivresse.SPR"},      {"SPR_Mark8", "Spr\\I_atelier_vision_violette.SPR"},
    {"SPR_Mark9", "Spr\\I_atelier_vision_verte.SPR"},
};

// Grid cell geometry in reference pixels: cell (x, y) sits at left 170 + 117x, top 64 + 116y, size
// 102 square, so cell (1, 2) is at (287, 296) and its right edge is at 389.
constexpr int32_t kCellLeft = 170;
constexpr int32_t kCellTop = 64;
constexpr int32_t kCellStep = 117;
constexpr int32_t kCellRowStep = 116;
constexpr int32_t kCellSize = 102;

// A widget over the pixel rectangle of the 1024 x 768 reference.
CWidget* MakeWidget(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hint)
{
    // Each coordinate is divided by the 1024 x 768 reference, so a rectangle at x 512 gets a
    // relative left of 0.5 and follows the window size.
    return new CWidget(name, float(x) / 1024.0f, float(y) / 768.0f, float(w) / 1024.0f, float(h) / 768.0f,
                       ANCHOR_RELATIVE, hint, true, false);
}

// A copy of the core's sprite item that bears the object's name; null when there is none (the
// cell then shows an empty picture).
CSprItem* CopyObjectSprite(const std::string& objectName, const char* copyName)
{
    CCore* core = CCore::PeekCore();
    // A missing core or an item of the wrong kind both give null rather than a failed cast.
    CSprItem* source = core ? dynamic_cast<CSprItem*>(core->FindItem(objectName.c_str())) : nullptr;
    return source ? source->CreateCopy(copyName, source->GetX(), source->GetY()) : nullptr;
}

void ShowFrame(CSprItem* sprite, int32_t frame)
{
    // An out-of-range frame leaves the sprite on its current frame instead of setting an index the
    // sprite lacks.
    if (sprite && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

// The widget shows the object's item, placed by the default anchor, and names it.
void ShowObject(CWidget* widget, CSprItem* item, CInterface* page)
{
    // A null item leaves the widget without a picture; the caller's name and hint still apply.
    if (!item)
        return;
    item->SetScript(page->GetScript());
    // Clicks on the copy are reported to this page, whose address is passed as the notify value.
    item->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    widget->AttachItem(item);
    widget->m_nItemAnchor = ANCHOR_DEFAULT;
    widget->m_bPlaceItem = true;
}

CWidget* Find(const std::map<InventoryCell, CWidget*>& map, int32_t x, int32_t y)
{
    // Null for a cell with no widget, as when the shown tab has not been filled or the map was
    // emptied by ClearTab or ForgetTabs.
    auto found = map.find(InventoryCell(x, y));
    return found == map.end() ? nullptr : found->second;
}
} // namespace

// No bounds check: tab must be below ATELIER_TAB_COUNT.
AtelierTab& GetAtelierTab(int32_t tab) { return g_Tabs[tab]; }

// Release runs first while the root and its widgets still exist; ForgetTabs then returns at once
// if no root remains.
CAtelierInterface::~CAtelierInterface()
{
    CAtelierInterface::Release();
    ForgetTabs();
}


void CAtelierInterface::ForgetTabs()
{
    // Without a root no widget can be recognised as belonging to this page, so nothing is cleared.
    if (!m_pRoot)
        return;
    // Only rows whose widget hangs under this page's root are cleared, so the global table keeps
    // no pointer to a widget that goes with the page.
    for (AtelierTab& row : g_Tabs)
        if (row.widget && row.widget->m_pParent == m_pRoot)
            row.widget = nullptr;
    // The store's maps name widgets of the shown page only.
    CInventoryStore& store = GetInventory();
    // Erasing while walking: erase returns the following entry, so each entry is visited once
    // whether it is removed or kept.
    for (auto entry = store.m_CellMap.begin(); entry != store.m_CellMap.end();)
        entry = entry->second && entry->second->m_pParent == m_pRoot ? store.m_CellMap.erase(entry)
                                                                     : std::next(entry);
    // The three int-keyed maps are cleaned by the same parent test as the cell map.
    for (std::map<int32_t, CWidget*>* map : {&store.m_ArrivalSlots, &store.m_SlotMap, &store.m_SignMap})
        for (auto entry = map->begin(); entry != map->end();)
            entry = entry->second && entry->second->m_pParent == m_pRoot ? map->erase(entry) : std::next(entry);
}

void CAtelierInterface::BuildTabs()
{
    // The flag keeps a second call from adding a second strip of tab widgets to the root.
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
        // The current tab shows its first frame and the others their second; with tab 2 current,
        // its sprite is on frame 4 and every other tab's is on its odd frame.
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
    // Set only after every row has a widget, which SelectTab needs to find a clicked tab.
    m_tabsBuilt = true;
}

// The clicked widget is matched against the tab rows; the current tab's sprite is swapped back to
// its resting frame, the new one to its shown frame, and the grid is rebuilt for the new tab.
void CAtelierInterface::SelectTab(CWidget* tabWidget)
{
    if (!tabWidget)
        return;
    CInventoryStore& store = GetInventory();
    int32_t chosen = -1;
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
        if (g_Tabs[i].widget == tabWidget)
            chosen = i;
    // A widget that is no tab, or the tab already shown, changes nothing and keeps the grid as it
    // is.
    if (chosen < 0 || chosen == store.m_nCurrentTab)
        return;
    // Indexes by the stored current tab, which must lie in range; a null widget (tabs not built)
    // only skips the frame change.
    const AtelierTab& old = g_Tabs[store.m_nCurrentTab];
    if (old.widget)
        ShowFrame(dynamic_cast<CSprItem*>(old.widget->m_pItem), old.otherFrame);
    ShowFrame(dynamic_cast<CSprItem*>(tabWidget->m_pItem), g_Tabs[chosen].shownFrame);
    // The store is updated before FillTab, which reads cells of the tab it is given; ClearTab must
    // run first or the old tab's widgets would stay in the root and the map.
    store.m_nCurrentTab = chosen;
    ClearTab();
    FillTab(chosen);
}

// One widget per cell of the given tab, named so the click handlers can read back what it shows:
// "objinv(name x y)" for an object, "voidinv(x y)" for an empty cell.
void CAtelierInterface::FillTab(int32_t tab)
{
    // Also guards against an out-of-range tab before any cell is read.
    if (!m_pRoot || tab < 0 || tab >= INVENTORY_TABS)
        return;
    CInventoryStore& store = GetInventory();
    for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
        for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
        {
            const CInventoryObject& object = store.Cell(tab, x, y);
            char name[320];
            CWidget* widget;
            // A cell counts as empty when its object's name is empty.
            if (!object.m_Name.empty())
            {
                // The 320-byte buffer holds long object names; a name past it is cut by snprintf,
                // which the name readers would then see.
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
            // The map holds the widgets of the shown tab only, keyed by grid position; StoreAll
            // and OnClickGridObject find cells through it.
            store.m_CellMap[InventoryCell(x, y)] = widget;
            m_pRoot->AddChild(widget, false);
        }
}

// Removes every cell widget from the root before deleting it so the root keeps no dangling child,
// then empties the map.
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

// Mirrors m_Arrivals into the slot widgets; Update calls it each frame, so the slots always follow
// the pile after pops and pushes.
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
        // Slot n shows the nth arrival while the pile has more than n objects; with two arrivals,
        // slots 0 and 1 show objects and the rest are renamed empty.
        if (store.m_Arrivals.size() > size_t(n))
        {
            const CInventoryObject& object = store.m_Arrivals[size_t(n)];
            std::snprintf(name, sizeof name, "objcaph(%s %d)", object.m_Name.c_str(), n);
            slot->m_Name = name;
            CSprItem* copy = CopyObjectSprite(object.m_Name, name);
            // The front arrival shows frame 0 and the ones under it frame 1.
            ShowFrame(copy, n == 0 ? 0 : 1);
            ShowObject(slot, copy, this);
            // Only the front object gets its name as a hint; the others carry none, matching
            // OnClickArrival, which takes clicks on slot 0 only.
            slot->SetHint(n == 0 ? GetObjectTextId(object) : -1);
        }
        else
        {
            // The rename is what OnClickArrival reads: an empty slot no longer parses as "objcaph"
            // and its clicks do nothing.
            std::snprintf(name, sizeof name, "voidcaph(%d)", n);
            slot->m_Name = name;
            slot->SetHint(73);
        }
    }
}

// Moves arrivals into the first empty cells of the current tab, scanning column index r across the
// row, then the next row c, until the pile is empty or the scan passes the last cell; passing it
// sets full and shows timed text 1299 for 4000 ms.
void CAtelierInterface::StoreAll()
{
    CInventoryStore& store = GetInventory();
    const int32_t tab = store.m_nCurrentTab;
    int32_t r = 0;
    int32_t c = 0;
    bool full = false;
    // The scan position carries over between arrivals, so each object goes to a later cell than
    // the one before: with (0,0) empty and (1,0) taken, the first lands at (0,0) and the second at
    // the next empty cell after (1,0).
    while (!store.m_Arrivals.empty() && !full)
    {
        bool placed = false;
        while (!placed && !full)
        {
            // The cell is read from the store, not from widgets, so cells of a tab that has no
            // widgets still fill.
            if (store.Cell(tab, r, c).m_Name.empty())
            {
                // Taken by value: the popped object is copied into the cell and used for the
                // widget's name afterwards.
                const CInventoryObject object = PopArrivedObject();
                store.Cell(tab, r, c) = object;
                if (CWidget* cell = Find(store.m_CellMap, r, c))
                {
                    // The icon shown in slot 0 still belongs to the popped object, since the slots
                    // are not yet rebuilt; it is moved to the cell before ShowArrivalQueue would
                    // delete it.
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
                // Rebuilt after each placement so slot 0 holds the new front's icon for the next
                // move.
                ShowArrivalQueue();
                placed = true;
            }
            // The position advances after a placement too, since that cell is now taken; a full
            // wrap resets c and ends the scan.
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

// Clears the widget, then shows the sprite for a level from 1 to ATELIER_MARK_LEVELS; any other
// level leaves the widget empty.
void CAtelierInterface::SetMarks(CWidget* widget, int32_t level)
{
    if (!widget)
        return;
    widget->DeleteItem();
    if (level < 1 || level > ATELIER_MARK_LEVELS)
        return;
    // Level 3 takes kMarks[2], the "SPR_Mark3" sprite.
    const MarkSprite& mark = kMarks[level - 1];
    CSprItem* sprite = new CSprItem();
    sprite->Create(mark.name, mark.file, -1, 0.0f, 0.0f, 1024, 768, true, false);
    widget->AttachItem(sprite);
}

// ---------------------------------------------------------------------------------------------
// Clicks and the drag

namespace
{
// A drag sprite for the object from the picture file of the item it was shown with.
CSprItem* MakeDragSprite(const std::string& objectName, const CItem* shown)
{
    // When the shown item is not a sprite the file name is empty and the new sprite may fail to
    // load.
    const CSprItem* picture = dynamic_cast<const CSprItem*>(shown);
    CSprItem* sprite = new CSprItem();
    // On a failed Create the sprite still gets the object's name, which the drag code reads as the
    // carried object.
    if (!sprite->Create(objectName.c_str(), picture ? picture->GetFile().c_str() : "", -1, 0.0f, 0.0f, 800, 600,
                        false))
        sprite->m_Name = objectName;
    // The drag sprite itself is never drawn; AttachDragCursor shows a copy of it under the mouse.
    sprite->m_bVisible = false;
    return sprite;
}
} // namespace

using atelier::IsCell;
using atelier::ReadCell;
using atelier::ReadObjectCell;
using atelier::ReadObjectSlot;

// Takes the front arrival into the hand, or offers the carried object to it for a combination.
void CAtelierInterface::OnClickArrival(CWidget* widget)
{
    std::string object;
    int32_t n = 0;
    CInventoryStore& store = GetInventory();
    // Only the top of the pile takes clicks: its object is the front one.
    if (!ReadObjectSlot(widget->m_Name, "objcaph", object, n) || n != 0 || store.m_Arrivals.empty())
        return;
    // While an object is carried the click is a combination attempt with the front arrival; the
    // arrival leaves the pile only when the combination succeeds.
    if (!store.m_Carried.IsEmpty())
    {
        if (CombineDraggedWith(store.m_Arrivals.front(), widget, "voidcaph(0)"))
            PopArrivedObject();
        return;
    }
    // The front is popped into the hand, and the drag sprite is built from the icon slot 0 still
    // shows before that icon is deleted.
    store.m_Carried = PopArrivedObject();
    store.m_pDragSprite = MakeDragSprite(store.m_Carried.m_Name, widget->m_pItem);
    // The slot stays as it is until the next ShowArrivalQueue renames it and shows the new front.
    widget->DeleteItem();
    widget->SetHint(-1);
    StartDrag();
}

// Lifts the object of a filled cell of the current tab into the hand, or, when something is
// already carried, offers it to that cell's object for a combination.
void CAtelierInterface::OnClickGridObject(CWidget* widget)
{
    std::string object;
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadObjectCell(widget->m_Name, "objinv", object, x, y) || !IsCell(x, y))
        return;
    CInventoryStore& store = GetInventory();
    CInventoryObject& cell = store.Cell(store.m_nCurrentTab, x, y);
    // The combination uses the widget in the cell map when there is one, with the empty-cell name
    // it should take if the cell's object is used up.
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
    // Copied before the cell is reset below; the reset must come after, or the hand would get an
    // empty object.
    store.m_Carried = cell;
    store.m_pDragSprite = MakeDragSprite(cell.m_Name, widget->m_pItem);
    widget->DeleteItem();
    char name[32];
    std::snprintf(name, sizeof name, "voidinv(%d %d)", x, y);
    // Renamed as an empty cell, so a later click reads as a click on an empty cell, and given the
    // empty-cell hint.
    widget->m_Name = name;
    widget->SetHint(75);
    cell = CInventoryObject("", -1, 0xFFFFFFFFu);
    StartDrag();
}

// Drops the carried object into an empty cell of the current tab; without a carried object, or
// with a name that does not parse to a valid cell, nothing happens.
void CAtelierInterface::OnClickEmptyCell(CWidget* widget)
{
    CInventoryStore& store = GetInventory();
    int32_t x = 0;
    int32_t y = 0;
    if (store.m_Carried.IsEmpty() || !ReadCell(widget->m_Name, x, y) || !IsCell(x, y))
        return;
    CInventoryObject& cell = store.Cell(store.m_nCurrentTab, x, y);
    // The cell takes a copy of the carried object; EndDrop then clears the hand.
    cell = store.m_Carried;
    char name[320];
    std::snprintf(name, sizeof name, "objinv(%s %d %d)", cell.m_Name.c_str(), x, y);
    widget->m_Name = name;
    widget->DeleteItem();
    ShowObject(widget, CopyObjectSprite(cell.m_Name, name), this);
    widget->SetHint(GetObjectTextId(cell));
    // The drag sprite is deleted before EndDrop nulls the store's pointer to it; in the reverse
    // order it could no longer be reached.
    delete store.m_pDragSprite;
    EndDrop();
    // Comes after EndDrop because ShowTimedMessage shows nothing while a drag sprite exists.
    ShowTimedMessage(" ", 0xFFFFFFFFu);
}

// Shows timed text 102 for 2000 ms, only while something is being dragged.
void CAtelierInterface::RefuseDrop(CWidget*)
{
    if (GetInventory().m_pDragSprite)
        if (IInGamePage* hud = GetInGamePage())
            hud->DisplayTimedTextById(102, 2000, 0x00FFFFFFu);
}

// Leaves the workshop: a dragged object is handed to the game interface's drag, the cursor copy is
// taken off, the scene script is told when the hand now holds something other than at opening, and
// the puzzle is stopped.
void CAtelierInterface::QuitWorkshop(CWidget*)
{
    CInventoryStore& store = GetInventory();
    CCore* core = CCore::PeekCore();
    if (store.m_pDragSprite)
    {
        if (CInterface* game = GetInGameInterface())
            game->Drag(store.m_pDragSprite);
        // The cursor item is deleted only when the core's own list does not hold it; items in that
        // list belong to the list.
        if (CItem* cursorItem = core ? core->GetAttachedItem() : nullptr)
        {
            core->DetachCursorItem();
            const std::vector<CItem*>& items = core->GetItems();
            if (std::find(items.begin(), items.end(), cursorItem) == items.end())
                delete cursorItem;
        }
    }
    // Compares names, so carrying a different object, or going from empty to carrying or back,
    // posts "ObjectInHandChanged" with the carried name.
    if (core && store.m_Carried.m_Name != store.m_InHandAtOpening)
        if (CScene* scene = core->PeekCurScene())
            core->GetScriptManager()->PostActionNotify(scene->GetScript(), store.m_Carried.m_Name.c_str(),
                                                       "ObjectInHandChanged", nullptr, 0);
    CScriptFunction::StopPuzzle();
}

// Shows the drag sprite under the mouse as a copy, offset by 50 reference pixels on each axis,
// with cursor 15.
void CAtelierInterface::AttachDragCursor(CSprItem* sprite)
{
    CCore* core = CCore::PeekCore();
    if (!sprite || !core)
        return;
    CScriptFunction::SetCursor(15, "spr\\c_atelier.spr");
    // Index 15 is the one Update leaves alone; with any other index Update removes the cursor item
    // each frame.
    m_nCursorIndex = 15;
    // A failed copy leaves the cursor set but nothing attached.
    CSprItem* link = sprite->CreateCopy("MouseLink", sprite->GetX(), sprite->GetY());
    if (!link)
        return;
    // The copy is stopped on its first frame so it does not animate under the mouse.
    link->m_nCurrentFrame = 0;
    link->StopAnim();
    // The drag sprite is made hidden; the copy under the mouse is what the player sees.
    link->SetVisible(true);
    core->AttachCursorItem(link, 50.0f / 1024.0f, 50.0f / 768.0f);
}

// Shared by the pick-up paths and by Create, which restarts a drag carried in from the game.
void CAtelierInterface::StartDrag()
{
    AttachDragCursor(GetInventory().m_pDragSprite);
    PlayPageSound("AT_PrendreItem");
}

// Clears the hand; the caller deletes the drag sprite first, since only the pointer is dropped
// here.
void CAtelierInterface::EndDrop()
{
    CInventoryStore& store = GetInventory();
    store.m_pDragSprite = nullptr;
    store.m_Carried = CInventoryObject();
    // Leaving index 15 makes the next Update remove the cursor copy.
    m_nCursorIndex = 8;
    UpdateInfoScroll();
    PlayPageSound("AT_PrendreItem");
}

// Does nothing without a sound manager, so the page runs silently without one.
void CAtelierInterface::PlayPageSound(const char* name)
{
    if (m_pSoundManager)
        m_pSoundManager->PlaySound(name, 1, false);
}

// ---------------------------------------------------------------------------------------------
// The page: building, taking down, the frame

CJpegItem* CAtelierInterface::s_pBackground = nullptr;
CSprItem* CAtelierInterface::s_pUnknownSign = nullptr;
CSprItem* CAtelierInterface::s_pPunctSprite = nullptr;
// Made once by CreateStaticItems and shared by every workshop page; the flag says whether they
// exist in the core's item list.
bool CAtelierInterface::s_bStaticItemsMade = false;

namespace
{
// Name and file pairs: Create makes a sound for each, Release destroys them by name.
const char* const kSounds[][2] = {
    {"AT_MarchePas", "WAV\\MauvaiseCombi.wav"},
    {"AT_Daccord", "WAV\\AjoutEltCombi.wav"},
    {"AT_Reussi", "WAV\\BonneCombi.wav"},
    {"AT_Demontage", "WAV\\DemontageObjet.wav"},
    {"AT_OuvreZone", "WAV\\OuvreZoneAssemblage.wav"},
    {"AT_FermeZone", "WAV\\FermeZoneAssemblage.wav"},
    {"AT_PrendreItem", "WAV\\PrendreItem.wav"},
    {"AT_ClickMenu", "WAV\\Clic_Menu.wav"},
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kButtonOverColour = 0xFF202020u;
// The carried object's text shows seven lines at a time.
constexpr int32_t kInfoVisibleLines = 7;
// How long the first opening's help holds the text area over the text of an object carried in.
constexpr int32_t kFirstHelpOverCarriedMs = 6000;
// The shutter's states.
enum ShutterState : int32_t
{
    // Only the two start states are entered from outside; UpdateShutter moves each start state
    // into its running state and each running state into its end state.
    SHUTTER_CLOSED = 0,
    SHUTTER_OPEN_START = 5,
    SHUTTER_OPENING = 10,
    SHUTTER_OPEN = 20,
    SHUTTER_CLOSE_START = 25,
    SHUTTER_CLOSING = 30,
};

// A sprite item drawn at the 1024 x 768 reference size.
CSprItem* MakeReferenceSprite(const char* name, const char* file, int32_t frameTime)
{
    // Nothrow: a failed allocation yields null, which AddWidget accepts as no item; the Create
    // result is not checked.
    CSprItem* sprite = new (std::nothrow) CSprItem();
    if (sprite)
        sprite->Create(name, file, frameTime, 0.0f, 0.0f, 1024, 768, true, false);
    return sprite;
}

// A button centred on (x, y) of the reference with its label (null for none), the over colour
// of the workshop's buttons, whose events go to the page script.
CButtonItem2* MakeButton(const char* name, int32_t x, int32_t y, const char* image, const char* label,
                         CInterface* page)
{
    // Null on a failed allocation or a failed Create, in which case the button is deleted; callers
    // check the result before changing colours.
    CButtonItem2* button = new (std::nothrow) CButtonItem2();
    if (!button)
        return nullptr;
    // The position is turned into a relative one by the same 1024 x 768 division as MakeWidget.
    if (!button->Create(name, float(x) / 1024.0f, float(y) / 768.0f, image, label, 0, -1.0f, 4, 0, 0.0f, false, false,
                        true))
    {
        delete button;
        return nullptr;
    }
    // Keeps the normal and disabled colours Create gave and sets only the colour under the mouse.
    button->SetColors(button->m_nNormalColour, kButtonOverColour, button->m_nDisabledColour);
    button->SetScript(page->GetScript());
    button->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    return button;
}

// Never returns null: a missing core, a negative id or a missing string give an empty string, so
// callers may read the first character.
const char* Text(int32_t id)
{
    CCore* core = CCore::PeekCore();
    const char* text = core && id >= 0 ? core->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

// Null unless the game's active info area holds an item of the text kind, so the cast that follows
// matches the item.
CTxtItem* ActiveTextItem(CGameInterface* game)
{
    CWidget* area = game ? static_cast<CWidget*>(game->m_pActiveInfoArea) : nullptr;
    return area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT ? static_cast<CTxtItem*>(area->m_pItem)
                                                                          : nullptr;
}

// The active text item lets go of the carried object's text when it still shows the buffer.
void DropInfoText(CGameInterface* game)
{
    // The pointer comparison clears the area only when it shows the store's buffer, leaving any
    // other text it shows in place.
    CTxtItem* item = ActiveTextItem(game);
    if (item && item->m_pText == GetInventory().GetInfoText())
        item->SetText("");
}

void Enable(CWidget* widget, bool on)
{
    if (widget)
        widget->Enable(on);
}

// Deletes the core's cursor item and lets go of it.
void DropCursorItem()
{
    // The core's list owns its items; the cursor item is deleted only when that list does not hold
    // it.
    CCore* core = CCore::PeekCore();
    CItem* item = core ? core->GetAttachedItem() : nullptr;
    if (!item)
        return;
    core->DetachCursorItem();
    const std::vector<CItem*>& items = core->GetItems();
    if (std::find(items.begin(), items.end(), item) == items.end())
        delete item;
}
} // namespace

// Builds the page once its script loads: static items, widgets, tabs, sounds, the grid, the
// combining area, the arrival pile and the shutter, then restores a carried object's drag and
// shows the help text the first time.
bool CAtelierInterface::Create(const char* scriptFile)
{
    // Ambient 3D effects are muted and warps locked for the page's life; Release undoes both only
    // when m_bPageMade is set.
    CScriptFunction::SetVolumeSfx3d(0);
    CWarpItem::LockWarp();
    // Set before the base Create, so a failed load still lets Release restore the volume and
    // unlock warps.
    m_bPageMade = true;
    if (!CInterface::Create(scriptFile))
        return false;
    // Null when the game interface is of another type; every use below checks it.
    m_pGame = dynamic_cast<CGameInterface*>(GetInGameInterface());
    CreateStaticItems();
    BuildWidgets();
    BuildTabs();
    // Each button is centred in its widget: the widget at 855 with width 28 puts the centre at
    // 869, and 463 + 14 gives 477.
    m_pUp = AddWidget("Up", 855, 463, 28, 28, 51,
                      MakeButton("SPR_Up", 869, 477, "spr\\I_atelier_const_haut.SPR", nullptr, this), false);
    m_pDown = AddWidget("Down", 855, 527, 28, 28, 50,
                        MakeButton("SPR_Down", 869, 541, "spr\\I_atelier_const_bas.SPR", nullptr, this), false);
    if (m_pSoundManager)
        for (const auto& sound : kSounds)
            m_pSoundManager->CreateSound(sound[0], sound[1], 0, false, true);
    // Hides the game HUD only after the page's own widgets exist, since HideHud is given the root.
    SetWorkshopLook();

    CInventoryStore& store = GetInventory();
    // The tab is taken from the store, so the workshop reopens on the tab last shown.
    FillTab(store.m_nCurrentTab);
    BuildCombiningArea();
    BuildArrivalSlots();
    m_pVolet = AddWidget("WVolet", 241, 439, 664, 131, -1,
                         MakeReferenceSprite("SPR_Volet", "Spr\\I_atelier_volet.SPR", 33), true);
    if (m_pVolet)
    {
        m_pVolet->Enable(false);
        if (auto* shutter = dynamic_cast<CSprItem*>(m_pVolet->m_pItem))
        {
            // The shutter runs once each way: it stops on its end frames.
            shutter->m_bLoop = false;
            shutter->StopAnim();
        }
    }

    // The object carried when the workshop opens shows under the mouse again.
    store.m_InHandAtOpening.clear();
    // A drag sprite left in the store means an object was still in hand when the page opened; its
    // name is kept so QuitWorkshop can tell whether the hand changed.
    if (store.m_pDragSprite)
    {
        store.m_InHandAtOpening = store.m_Carried.m_Name;
        StartDrag();
    }

    m_nInfoScroll = 0;
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    UpdateInfoScroll();
    UpdateCycleButtons();
    if (m_pGame)
    {
        // The flag persists the first showing: the first opening shows text 3784, later ones only
        // clear the message with a blank.
        if (GetAtelierFlag("HelpMessage3784"))
            m_pGame->DisplayTimedMessage(" ", kWhite, 2);
        else
        {
            SetAtelierFlag("HelpMessage3784", 1);
            // The text of an object carried in takes the area while no timed text shows: the help
            // is given its time first.
            if (store.m_pDragSprite)
                m_pGame->DisplayTimedTextById(3784, kFirstHelpOverCarriedMs, kWhite);
            else
                m_pGame->DisplayTimedMessageById(3784, kWhite, 2);
        }
    }
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    return true;
}

// Wraps an item in a widget under the root; a null item gives an empty widget. m_pRoot must be
// set, as it is dereferenced without a check.
CWidget* CAtelierInterface::AddWidget(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hint,
                                      CItem* item, bool placeItem)
{
    CWidget* widget = MakeWidget(name, x, y, w, h, hint);
    if (item)
    {
        widget->AttachItem(item);
        widget->m_bPlaceItem = placeItem;
    }
    m_pRoot->AddChild(widget, false);
    return widget;
}

// Builds the avatar, four hidden mark places, the five side buttons, the objectives frame and
// button, the store-all button and the unmount key.
void CAtelierInterface::BuildWidgets()
{
    CSprItem* avatar = MakeReferenceSprite("SPR_Avatar", "Spr\\I_atelier_avatar.SPR", -1);
    // An out-of-range avatar frame leaves the sprite's default frame.
    if (avatar && m_nAvatarFrame < avatar->GetFrameCount())
        avatar->m_nCurrentFrame = m_nAvatarFrame;
    m_pAvatar = AddWidget("Avatar", 22, 250, 100, 202, 2940, avatar, true);

    // A 2 x 2 block of mark places, 48 apart across and 46 down.
    const int32_t markPlaces[4][2] = {{18, 470}, {66, 470}, {18, 516}, {66, 516}};
    for (int32_t i = 0; i < 4; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "WMark%d", i + 1);
        m_pMarks[i] = AddWidget(name, markPlaces[i][0], markPlaces[i][1], 40, 26, -1, nullptr, true);
        m_pMarks[i]->SetVisible(false);
    }

    // A pointer to the member each button is stored in, so one loop fills all five fields.
    struct Button
    {
        CWidget* CAtelierInterface::*widget;
        const char* name;
        int32_t y;
        const char* button;
        int32_t buttonY;
        const char* image;
        int32_t label;
    };
    // Each button's centre is 19 below its widget's top (22 gives 41) and 53 right of its left
    // edge at 18, half of the 106 width.
    static const Button kButtons[] = {
        {&CAtelierInterface::m_pMenu, "Menu", 22, "MenuButton", 41, "spr\\I_atelier_bouton1.SPR", 70},
        {&CAtelierInterface::m_pJournal, "Journal", 62, "JournalButton", 81, "spr\\I_atelier_bouton2.SPR", 72},
        {&CAtelierInterface::m_pBricolage, "Bricolage", 101, "BricolageButton", 120, "spr\\I_atelier_bouton3.SPR",
         2955},
        {&CAtelierInterface::m_pIdeogramme, "Ideogramme", 140, "IdeogrammeButton", 159, "spr\\I_atelier_bouton4.SPR",
         2951},
        {&CAtelierInterface::m_pEnquete, "Enquete", 178, "EnqueteButton", 197, "spr\\I_atelier_bouton5.SPR", 2953},
    };
    for (const Button& b : kButtons)
        this->*b.widget = AddWidget(b.name, 18, b.y, 106, 38, -1,
                                    MakeButton(b.button, 71, b.buttonY, b.image, Text(b.label), this), false);
    // The button is enabled only once at least one rule has been performed, and the next one only
    // when ideogram 0 is known; AddWidget always returns a widget, so both may be dereferenced.
    m_pBricolage->Enable(!GetInventory().m_PerformedRules.empty());
    m_pIdeogramme->Enable(IsKnownIdeogram(0));

    m_pObjectifsCadre = AddWidget("ObjectifsCadre", 11, 412, 48, 48, -1,
                                  MakeReferenceSprite("SPR_ObjectifsCadre", "Spr\\I_atelier_objectifs_cadre.SPR", -1),
                                  true);
    m_pObjectifsCadre->Enable(false);
    // A failed button leaves the widget with no item, so the colour change is guarded.
    CButtonItem2* objectives = MakeButton("SPR_Objectifs", 36, 437, "Spr\\I_Atelier_objectif.SPR", "?", this);
    if (objectives)
        objectives->SetColors(0xFF808080u, kButtonOverColour, objectives->m_nDisabledColour);
    m_pObjectifs = AddWidget("Objectifs", 20, 421, 32, 32, 3780, objectives, false);
    CButtonItem2* storeAll = MakeButton("StoreAllButton", 952, 251, "SPR\\I_atelier_auto.spr", Text(1293), this);
    if (storeAll)
        storeAll->SetColors(0xFF808080u, kButtonOverColour, storeAll->m_nDisabledColour);
    m_pStoreAll = AddWidget("StoreAll", 899, 232, 106, 38, 1294, storeAll, false);
    m_pUnmount = AddWidget("Unmount", 148, 470, 71, 71, 86,
                           MakeReferenceSprite("SPR_Clef", "Spr\\I_atelier_clef.SPR", -1), true);
}

// Lays out five combining slots and the four signs between them: slot i starts at 240 + 128i and
// is 93 wide, so slot 0 ends at 333, where sign 0 starts, and its 35 width ends at 368, where slot
// 1 starts.
void CAtelierInterface::BuildCombiningArea()
{
    CInventoryStore& store = GetInventory();
    for (int32_t i = 0; i < 5; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "voidcmb(%d)", i);
        store.m_SlotMap[i] = AddWidget(name, 240 + 128 * i, 460, 93, 95, 79, nullptr, true);
        // The last slot has no sign after it, so the loop leaves before making one.
        if (i == 4)
            break;
        std::snprintf(name, sizeof name, "punc(%d)", i);
        CWidget* sign = AddWidget(name, 333 + 128 * i, 490, 35, 35, -1, nullptr, true);
        sign->SetVisible(true);
        store.m_SignMap[i] = sign;
    }
}

// Stacks the arrival slots 15 pixels apart, slot n at top 72 + 15n, adding the highest n first so
// slot 0 is added to the root last.
void CAtelierInterface::BuildArrivalSlots()
{
    CInventoryStore& store = GetInventory();
    for (int32_t n = INVENTORY_ARRIVAL_SLOTS - 1; n >= 0; --n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "voidcaph(%d)", n);
        // Only slot 0 takes input, matching OnClickArrival, which acts on the front of the pile.
        CWidget* slot = AddWidget(name, 902, 72 + 15 * n, 105, 105, 73, nullptr, true);
        slot->Enable(n == 0);
        store.m_ArrivalSlots[n] = slot;
    }
    // Read after the loop, which always fills key 0, so the lookup does not add an entry.
    m_pFirstArrivalSlot = store.m_ArrivalSlots[0];
    ShowArrivalQueue();
}

// Makes the background, the unknown sign and the sign sprite once per core and hands them to the
// core's item list.
void CAtelierInterface::CreateStaticItems()
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    // Items made for another core went with its item list.
    const std::vector<CItem*>& items = core->GetItems();
    // The made flag alone is not enough: if the unknown sign is no longer in the current core's
    // list, all three are made again.
    if (s_bStaticItemsMade && std::find(items.begin(), items.end(), s_pUnknownSign) != items.end())
        return;
    s_pBackground = new (std::nothrow) CJpegItem();
    if (s_pBackground)
        s_pBackground->Create("JPG_AtelierFOND", "Jpg\\I_Atelier.jpg", core->GetWindow(), 0.0f, 0.0f);
    s_pUnknownSign = MakeReferenceSprite("SPR_Unknown", "Spr\\I_Interrogation.spr", -1);
    s_pPunctSprite = MakeReferenceSprite("SPR_Punct", "Spr\\I_Formule.spr", -1);
    // Only the items that were made are shown and added; a failed allocation leaves its static
    // null.
    for (CItem* item : {static_cast<CItem*>(s_pBackground), static_cast<CItem*>(s_pUnknownSign),
                        static_cast<CItem*>(s_pPunctSprite)})
        if (item)
        {
            item->SetVisible(true);
            core->AddItem(item);
        }
    s_bStaticItemsMade = true;
}

// Hides the game's HUD into m_HudRecord, which Release and LeaveFor pass back to RestoreHud, then
// shows the text scroll arrows, the active info area, the text background and the back-to-game
// control.
void CAtelierInterface::SetWorkshopLook()
{
    if (!m_pGame)
        return;
    m_pGame->HideHud(m_pRoot, m_HudRecord);
    m_pGame->SetInfoMode(INFO_MODE_DIALOGUE);
    for (CWidget* hidden :
         {m_pGame->m_pTxtInfo, static_cast<CWidget*>(m_pGame->m_pInHand), static_cast<CWidget*>(m_pGame->m_pTaken)})
        if (hidden)
            hidden->SetVisible(false);
    for (CWidget* shown : {m_pGame->m_pTxtUp, m_pGame->m_pTxtDown, static_cast<CWidget*>(m_pGame->m_pActiveInfoArea),
                           m_pGame->m_pFondDuTexte})
        if (shown)
            shown->SetVisible(true);
    m_pGame->ShowBackToGame(true);
}

// Takes the page down: flying objects are stored, then, if Create had run, the dialog is stopped,
// the HUD restored, the sounds and static items destroyed; pointers are cleared in every case, and
// the mouse, warps and volume are restored last.
void CAtelierInterface::Release()
{
    // Objects on their way to the arrival pile are kept there.
    StoreFlyingObjects();
    // Read before the flag is cleared, so the mouse, warp and volume step at the end still knows
    // whether the page had been made.
    const bool made = m_bPageMade;
    if (made)
    {
        m_bPageMade = false;
        // Only a dialog still playing on the previous page is stopped.
        if (m_pPreviousPage && m_pPreviousPage->IsDialogPlaying())
            m_pPreviousPage->StopDialog();
        if (m_pGame)
        {
            // The info text is let go before the HUD comes back, so the restored area does not
            // point into the store's buffer.
            DropInfoText(m_pGame);
            m_pGame->RestoreHud(m_pRoot, m_HudRecord, true);
        }
        if (m_pSoundManager)
            for (const auto& sound : kSounds)
                m_pSoundManager->DestroySound(sound[0]);
        // A later Create remakes them through CreateStaticItems, since the flag is cleared here.
        if (s_bStaticItemsMade)
        {
            CCore* core = CCore::PeekCore();
            // The core's list owns them: taking them out of it deletes them.
            auto drop = [core](auto*& item) {
                if (item && core)
                    core->RemoveItem(item);
                item = nullptr;
            };
            drop(s_pPunctSprite);
            drop(s_pUnknownSign);
            drop(s_pBackground);
            s_bStaticItemsMade = false;
        }
    }
    // Runs before the base Release, since it reads the widgets' parents and needs them and the
    // root to exist.
    ForgetTabs();
    m_pFirstArrivalSlot = nullptr;
    // All widget pointers are cleared, so nothing of this page is reached after the base release.
    m_pAvatar = m_pMenu = m_pJournal = m_pBricolage = m_pIdeogramme = m_pEnquete = nullptr;
    m_pObjectifsCadre = m_pObjectifs = m_pUnmount = m_pStoreAll = m_pUp = m_pDown = m_pVolet = nullptr;
    for (CWidget*& mark : m_pMarks)
        mark = nullptr;
    m_pGame = nullptr;
    CInterface::Release();
    // Skipped when no core remains, as the restored calls act through the core.
    if (made && CCore::PeekCore())
    {
        CScriptFunction::CenterMouse();
        CWarpItem::UnlockWarp();
        CScriptFunction::SetVolumeSfx3d(100);
    }
}

// Per frame: restores a reloaded drag, brings the page's look back two updates after another
// screen, keeps the ambience sounding, handles leaving presses, advances arrivals, combinations,
// aging and the shutter, then sets the info text, cursor and script.
void CAtelierInterface::Update(int32_t time)
{
    CCore* core = CCore::PeekCore();
    CInventoryStore& store = GetInventory();
    // A saved game loaded while the workshop was open carries its object again.
    if (store.m_bReattach)
    {
        store.m_bReattach = false;
        if (store.m_pDragSprite)
        {
            if (m_pGame)
            {
                // The game interface's own drag is cleared and its in-hand display hidden before
                // the cursor copy is made, so the object is shown once.
                m_pGame->CInterface::Drag(nullptr);
                if (m_pGame->m_pInHand)
                    static_cast<CWidget*>(m_pGame->m_pInHand)->SetVisible(false);
            }
            // Any old cursor item goes before the new copy is attached.
            DropCursorItem();
            AttachDragCursor(store.m_pDragSprite);
        }
    }
    // The second update after another screen handed the workshop back: its look comes back.
    if (m_nReturnCountdown != 0 && --m_nReturnCountdown == 0)
    {
        // LeaveFor sets the countdown to 2, so this runs on the second update: the first takes it
        // to 1, the second to 0.
        if (m_TargetScreen == "ZoomLettreChapeau" || m_TargetScreen == "EnqueteViaScript")
            m_bReady = false;
        m_TargetScreen.clear();
        if (m_pGame)
            m_pGame->CInterface::Drag(nullptr);
        SetWorkshopLook();
        float shown = 0.0f;
        // The money display is shown only when the global is exactly 1; a missing global leaves 0
        // and hides it.
        CScriptFunction::GetGlobalNumber("bArgentLunaireDevoile", shown);
        SendCommand("DisplayArgent", shown == 1.0f ? "1" : "0");
        if (store.m_pDragSprite)
            AttachDragCursor(store.m_pDragSprite);
    }
    // The ambience goes on under the workshop.
    if (core)
    {
        if (CScene* scene = core->PeekCurScene())
            scene->UpdateSound();
        if (CDecor* decor = core->GetCurDecorPtr())
            decor->UpdateSound();
    }
    // The base update runs before the timed text and leaving checks below read the game state.
    CInterface::Update(time);
    // A single reading of the clock is shared by every timer of this frame.
    const int32_t now = int32_t(timeGetTime());
    if (m_pGame)
    {
        m_pGame->UpdateTimedText(now);
        // A press on the close button, or a right one, while a line is spoken leaves at once,
        // the line going with the workshop: also a scripted line, which holds the page until its
        // end and leaves it as it was, and a combination under way, its voice-over or the moment
        // after it, which first ends as the end of its course would let it end. The close button
        // sounds as at rest; a right click, as at rest, does not.
        const LeavingPress press = TakeLeavingPress();
        // A leaving press first ends a combination under way; the page is left only when no other
        // screen is being entered.
        if (press != LeavingPress::NONE)
        {
            if (press == LeavingPress::CLOSE_BUTTON)
                m_pGame->PlayBackSound();
            if (IsCombinationUnderWay())
                FinishCombination();
            if (m_TargetScreen.empty())
                QuitWorkshop(m_pGame->m_pBackToGame);
        }
        m_pGame->CheckSkip();
        m_pGame->UpdateTimedInfo(now);
        m_pGame->UpdateJumpGauge(now);
        m_pGame->UpdateMoneyCounter(now);
        m_pGame->UpdateQICounter(now);
    }
    UpdateFlyingObjects();
    UpdateCombination();
    ShowArrivalQueue();
    UpdateAgingObjects(uint32_t(now), this);
    UpdateShutter();
    // A voice line queued elsewhere starts here once, and the id is reset so it does not start
    // again.
    if (m_nVoiceTextId != -1)
    {
        if (m_pGame)
            m_pGame->StartVoixOffCharacter(m_nVoiceTextId, m_sVoiceSpeaker.c_str());
        m_nVoiceTextId = -1;
    }
    // The carried object's text takes the area only while it may; otherwise the area is let go and
    // the scroll arrows reset.
    if (IsShowingDraggedObject())
        ShowDraggedObjectInfo(time);
    else
        UpdateInfoScroll();
    if (core)
    {
        // Sets the core's flags from the page's readiness each frame.
        core->GetFlags().Set(m_bReady);
        // Any cursor index other than 15 means no drag is shown, so a leftover cursor item is
        // removed.
        if (m_nCursorIndex != 15)
            DropCursorItem();
    }
    // Applied every frame, so EndDrop's index takes effect on the next update.
    CScriptFunction::ChangeCursor(m_nCursorIndex);
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
}

// Reports a press that should leave the page: nothing unless the page is ready, in combination
// state 8 or has a combination under way; a close or right press during a line counts first, then,
// only with a combination under way and no dialog, a right press or a left click on the
// back-to-game widget.
CAtelierInterface::LeavingPress CAtelierInterface::TakeLeavingPress()
{
    const bool underWay = IsCombinationUnderWay();
    if (!m_pGame || !(m_bReady || m_nCombiState == 8 || underWay))
        return LeavingPress::NONE;
    // Over a line the cursor is off and the page hears nothing of the mouse.
    if (m_pGame->TakeClosePressDuringLine(*this))
        return LeavingPress::CLOSE_BUTTON;
    if (m_pGame->TakeRightPressDuringLine(*this))
        return LeavingPress::RIGHT_BUTTON;
    // After a combination's line, until its results have landed, the page takes no events.
    CCore* core = CCore::PeekCore();
    // Past the line checks only a combination under way lets a press through, and not while a
    // dialog plays.
    if (!underWay || !core || !m_pRoot || m_pGame->IsDialogPlaying())
        return LeavingPress::NONE;
    // The right press is taken from the input once read, so no other handler sees it as well.
    if (iteminput::Pressed(core, iteminput::RIGHT, iteminput::RIGHT_BEFORE))
    {
        iteminput::TakeRight(core);
        return LeavingPress::RIGHT_BUTTON;
    }
    CWidget* back = m_pGame->m_pBackToGame;
    // The hit test checks that the back widget is what lies under the mouse, not another widget
    // covering it.
    if (back && back->m_bVisible && iteminput::LeftClick(core) &&
        m_pRoot->HitTest(iteminput::MouseFx(core), iteminput::MouseFy(core)) == back)
    {
        iteminput::TakeLeft(core);
        return LeavingPress::CLOSE_BUTTON;
    }
    return LeavingPress::NONE;
}

// True only with something carried, no timed text running (start -1) and the combination in
// neither state 8 nor state 9.
bool CAtelierInterface::IsShowingDraggedObject() const
{
    return !GetInventory().m_Carried.IsEmpty() && (!m_pGame || m_pGame->m_nTimedTextStart == -1) &&
           m_nCombiState != 8 && m_nCombiState != 9;
}

// The shared background is drawn before the widgets so they sit on it.
void CAtelierInterface::Draw()
{
    if (s_pBackground)
        s_pBackground->Draw();
    CInterface::Draw();
    // Moving objects show over everything.
    DrawFlyingObjects();
}

// The game interface is prepared before the page, in the same order as Refresh.
void CAtelierInterface::PreRefresh()
{
    if (m_pGame)
        m_pGame->PreRefresh();
    CInterface::PreRefresh();
}

void CAtelierInterface::Refresh()
{
    if (m_pGame)
        m_pGame->Refresh();
    CInterface::Refresh();
}

// ---------------------------------------------------------------------------------------------
// The carried object's text, the shutter, the messages

void CAtelierInterface::ShowDraggedObjectInfo(int32_t)
{
    // Builds the carried object's text from text 105, the object's text, its info text, one line
    // for a fruit and at most one line for the other classes, then puts it into the store's buffer
    // and the active area.
    CInventoryStore& store = GetInventory();
    const CInventoryObject& object = store.m_Carried;
    const char* const blank = "\r\n\r\n";
    std::string text = Text(105);
    text += Text(GetObjectTextId(object));
    const int32_t infoId = GetObjectInfoTextId(object);
    // An info text starting with '~' is left out; a missing one reads as empty, which does not
    // start with '~' and adds only a blank gap.
    if (infoId != -1 && Text(infoId)[0] != '~')
        (text += blank) += Text(infoId);
    IInGamePage* hud = GetInGamePage();
    CCombiManager* combis = hud ? hud->GetCombiManager() : nullptr;
    if (combis)
    {
        // The fruit line is added on its own, while from the four classes below only the first
        // that matches adds a line.
        if (combis->IsObjectOfClass("@Fruits", object.m_Name))
            (text += blank) += Text(3904);
        static const std::pair<const char*, int32_t> kClasses[] = {{"@VerresPleins", 3161},
                                                                   {"@CasserolesVidables", 3162},
                                                                   {"@RecipientsVidables", 3163},
                                                                   {"@Nourriture", 3164}};
        for (const auto& entry : kClasses)
            if (combis->IsObjectOfClass(entry.first, object.m_Name))
            {
                (text += blank) += Text(entry.second);
                break;
            }
    }
    // The buffer keeps what fits.
    store.SetInfoText(text.c_str());
    if (CTxtItem* item = ActiveTextItem(m_pGame))
    {
        item->SetTextRef(store.GetInfoText());
        m_nInfoLineCount = item->ComputeLineRects();
        // The line count picks the display mode: fewer than 7 lines use mode 2, 7 or more use mode
        // 0.
        m_pGame->DisplayTimedMessage(store.GetInfoText(), kWhite, m_nInfoLineCount < kInfoVisibleLines ? 2 : 0);
    }
    UpdateInfoScroll();
}

// While the carried text shows, the arrows follow the scroll: with 10 lines, down stays enabled
// while the scroll is below 3 and up once it is above 0; otherwise the area is let go, the scroll
// reset and both arrows disabled.
void CAtelierInterface::UpdateInfoScroll()
{
    CWidget* up = m_pGame ? m_pGame->m_pTxtUp : nullptr;
    CWidget* down = m_pGame ? m_pGame->m_pTxtDown : nullptr;
    if (IsShowingDraggedObject())
    {
        Enable(up, m_nInfoScroll > 0);
        Enable(down, m_nInfoScroll < m_nInfoLineCount - kInfoVisibleLines);
        return;
    }
    // The text is let go before the scroll goes back to the top.
    DropInfoText(m_pGame);
    m_nInfoScroll = 0;
    Enable(up, false);
    Enable(down, false);
}

// Opens the shutter when pending combinations appear and closes it when they are gone, then moves
// the sprite along the state it is in.
void CAtelierInterface::UpdateShutter()
{
    IInGamePage* hud = GetInGamePage();
    CCombiManager* combis = hud ? hud->GetCombiManager() : nullptr;
    const size_t pending = combis ? combis->m_Pending.size() : 0;
    // Only a change across zero starts a run: 0 to 2 pending opens, 2 to 0 closes, and 2 to 3
    // changes nothing.
    if (m_nLastPendingCount == 0 && pending > 0)
        m_nShutterState = SHUTTER_OPEN_START;
    else if (m_nLastPendingCount > 0 && pending == 0)
        m_nShutterState = SHUTTER_CLOSE_START;
    m_nLastPendingCount = pending;

    CSprItem* shutter = m_pVolet ? dynamic_cast<CSprItem*>(m_pVolet->m_pItem) : nullptr;
    if (!shutter)
        return;
    // Clamped so a sprite with no frames uses frame 0 as its last.
    const int32_t last = std::max(shutter->GetFrameCount() - 1, 0);
    switch (m_nShutterState)
    {
    case SHUTTER_CLOSED:
        shutter->m_nCurrentFrame = 0;
        shutter->StopAnim();
        break;
    case SHUTTER_OPEN_START:
    case SHUTTER_CLOSE_START: {
        const bool opening = m_nShutterState == SHUTTER_OPEN_START;
        // Closing plays backwards from the last frame; opening plays forward from the first.
        shutter->m_bReverse = !opening;
        shutter->m_nCurrentFrame = opening ? 0 : last;
        // A sprite at rest gets its frame timer reset so its run starts from the set frame.
        if (!shutter->IsAnimating())
            shutter->m_nFrameTimer = -1;
        shutter->StartAnim();
        PlayPageSound(opening ? "AT_OuvreZone" : "AT_FermeZone");
        m_nShutterState = opening ? SHUTTER_OPENING : SHUTTER_CLOSING;
        break;
    }
    case SHUTTER_OPENING:
        // The sprite stops on its end frames: reaching the last one is passing it.
        if (shutter->m_nCurrentFrame >= last)
        {
            shutter->m_nCurrentFrame = last;
            shutter->StopAnim();
            m_nShutterState = SHUTTER_OPEN;
        }
        break;
    case SHUTTER_OPEN:
        shutter->m_nCurrentFrame = last;
        shutter->StopAnim();
        break;
    case SHUTTER_CLOSING:
        // Reaching frame 0 while playing backwards ends the close, as the last frame ends the
        // open.
        if (shutter->m_nCurrentFrame <= 0)
        {
            shutter->m_nCurrentFrame = 0;
            shutter->StopAnim();
            m_nShutterState = SHUTTER_CLOSED;
        }
        break;
    default:
        break;
    }
}

// Nothing is shown while a drag sprite exists, so a message does not replace the carried object's
// text.
void CAtelierInterface::ShowTimedMessage(const char* text, uint32_t colour)
{
    if (m_pGame && !GetInventory().m_pDragSprite)
        m_pGame->DisplayTimedMessage(text, colour, 2);
}

// A missing string shows as an empty message, since Text never returns null.
void CAtelierInterface::ShowTimedMessageById(int32_t textId, uint32_t colour)
{
    ShowTimedMessage(Text(textId), colour);
}

// ---------------------------------------------------------------------------------------------
// Handing over to the other screens

void CAtelierInterface::LeaveFor(const char* screen)
{
    // The HUD goes back to the game before the other screen starts, and Update brings the
    // workshop's look back two updates later.
    if (m_pGame)
    {
        DropInfoText(m_pGame);
        m_pGame->RestoreHud(m_pRoot, m_HudRecord, true);
    }
    // The target is kept so Update can tell which screen handed the page back; a null screen is
    // kept as empty, which lets leaving presses close the workshop.
    m_nReturnCountdown = 2;
    m_TargetScreen = screen ? screen : "";
    // The carried object stays in the store.
    DropCursorItem();
}

// The menu globals are set before the puzzle starts, so the menus open in game at menu 2.
void CAtelierInterface::GoToMenus(CWidget*)
{
    LeaveFor("Menus");
    CScriptFunction::SetGlobalNumber("bInGame", 1.0f);
    CScriptFunction::SetGlobalNumber("nMenu", 2.0f);
    CScriptFunction::StartPuzzle("Menus");
}

void CAtelierInterface::GoToJournal(CWidget*)
{
    LeaveFor("Journal");
    CScriptFunction::StartPuzzle("Journal");
}

void CAtelierInterface::GoToCombiHistory(CWidget*)
{
    LeaveFor("CombiHistory");
    CScriptFunction::StartPuzzle("CombiHistory");
}

void CAtelierInterface::GoToIdeograms(CWidget*)
{
    LeaveFor("Ideogramme");
    CScriptFunction::StartPuzzle("IdeogrammeViaInventaire");
}

void CAtelierInterface::GoToInvestigation(CWidget*)
{
    LeaveFor("Enquete");
    CScriptFunction::StartPuzzle("EnqueteViaInventaire");
}
