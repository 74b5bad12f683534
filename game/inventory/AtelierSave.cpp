#include "game/inventory/AtelierSave.h"

#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "platform/files/Reader.h"
#include "resources/FileManager.h"
#include "scene/Interface.h"
#include "scene/SprItem.h"

#include <memory>
#include <new>

namespace
{
// Sizes of the smallest entries, for the counts read: an object (an empty name's length, its
// age, its value), a cell (x, y and an object), a tab block (index and count), a flag (an empty
// name's length and its value), a text (its length).
constexpr uint64_t MIN_OBJECT_SIZE = 3 * 4;
constexpr uint64_t MIN_CELL_SIZE = 2 * 4 + MIN_OBJECT_SIZE;
constexpr uint64_t MIN_TAB_SIZE = 2 * 4;
constexpr uint64_t MIN_FLAG_SIZE = 2 * 4;
constexpr uint64_t MIN_TEXT_SIZE = 4;

// The drag sprite as the loader makes it: no animation, drawn for 800 x 600.
constexpr int32_t DRAG_SPRITE_WIDTH = 800;
constexpr int32_t DRAG_SPRITE_HEIGHT = 600;

bool Fits(const std::string& text) { return text.size() <= save::MAX_NAME_LENGTH; }

bool ReadName(CReader& in, std::string& text) { return ReadSavedText(in, text); }

bool ReadTab(CReader& in, SAtelierChunk& chunk, uint32_t now)
{
    const int32_t tab = in.I32();
    if (!in.Ok() || tab < 0 || tab >= INVENTORY_TABS)
    {
        in.Fail();
        return false;
    }
    std::map<InventoryCell, CInventoryObject> cells;
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_CELL_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = in.I32();
        const int32_t y = in.I32();
        if (!in.Ok() || x < 0 || x >= INVENTORY_COLUMNS || y < 0 || y >= INVENTORY_ROWS)
        {
            in.Fail();
            return false;
        }
        CInventoryObject object;
        if (!object.Read(in, now))
            return false;
        cells[InventoryCell(x, y)] = std::move(object);
    }
    chunk.tabs.emplace_back(tab, std::move(cells));
    return true;
}

bool ReadStore(CReader& in, SAtelierChunk& chunk, uint32_t now)
{
    chunk.tabBlocks = in.I32();
    if (!in.Ok() || chunk.tabBlocks < 0 || chunk.tabBlocks > INVENTORY_TABS ||
        !in.Fits(uint64_t(chunk.tabBlocks), MIN_TAB_SIZE))
    {
        in.Fail();
        return false;
    }
    for (int32_t i = 0; i < chunk.tabBlocks; ++i)
        if (!ReadTab(in, chunk, now))
            return false;

    int32_t count = 0;
    if (!save::ReadCount(in, MIN_OBJECT_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CInventoryObject arrival;
        if (!arrival.Read(in, now))
            return false;
        chunk.arrivals.push_back(std::move(arrival));
    }

    chunk.dragged = in.I32() != 0;
    if (!in.Ok())
        return false;
    if (chunk.dragged && (!chunk.dragObject.Read(in, now) || !ReadName(in, chunk.dragFile)))
        return false;

    chunk.pendingFormula = in.I32();
    chunk.pendingDismantling = in.I32();
    chunk.currentTab = in.I32();
    chunk.objective = in.I32();
    chunk.priorityObjective = in.I32();
    if (!save::ReadCount(in, MIN_FLAG_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!ReadName(in, name))
            return false;
        const int32_t value = in.I32();
        if (!in.Ok())
            return false;
        chunk.flags.emplace_back(std::move(name), value);
    }

    if (!save::ReadCount(in, MIN_TEXT_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string rule;
        if (!ReadName(in, rule))
            return false;
        chunk.performedRules.insert(std::move(rule));
    }
    return in.Ok();
}

// A file name that the file manager looks up inside the data folders: relative, without a
// drive, without a ".." part.
bool IsDataFileName(const std::string& name)
{
    return !name.empty() && name[0] != '/' && name[0] != '\\' && name.find(':') == std::string::npos &&
           IsSafeDataFileName(name.c_str());
}

CInterface* GamePage()
{
    CInventoryStore& store = GetInventory();
    return store.m_pGamePage ? store.m_pGamePage : GetInGameInterface();
}

// The saved drag is carried again under the mouse; without a sprite, it arrives instead.
void RestoreDrag(CInventoryStore& store, const CInventoryObject& object, const std::string& file)
{
    CSprItem* sprite = nullptr;
    if (IsDataFileName(file))
    {
        sprite = new (std::nothrow) CSprItem();
        if (sprite && !sprite->Create(object.m_Name.c_str(), file.c_str(), -1, 0.0f, 0.0f, DRAG_SPRITE_WIDTH,
                                      DRAG_SPRITE_HEIGHT, false))
        {
            delete sprite;
            sprite = nullptr;
        }
    }
    if (!sprite)
    {
        store.m_Arrivals.push_front(object);
        return;
    }
    store.m_Carried = object;
    store.m_pDragSprite = sprite;
    // The page drags one item at a time: whatever it held goes first.
    if (CInterface* page = GamePage())
    {
        page->Drag(nullptr);
        page->Drag(sprite);
    }
    store.m_bReattach = true;
}
} // namespace

bool WriteAtelier(save::COutput& out, const CInventoryStore& store, const std::string& dragFile,
                  const CCombiManager& combis, uint32_t now)
{
    out.I32(INVENTORY_TABS);
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
    {
        // The cells that hold an object, x first and within it y (the store's key order).
        std::vector<std::pair<InventoryCell, const CInventoryObject*>> cells;
        for (const auto& cell : store.m_Tabs[tab])
            if (!cell.second.IsEmpty())
                cells.emplace_back(cell.first, &cell.second);
        out.I32(tab);
        out.I32(int32_t(cells.size()));
        for (const auto& cell : cells)
        {
            out.I32(cell.first.first);
            out.I32(cell.first.second);
            if (!cell.second->Write(out, now))
                return false;
        }
    }

    out.I32(int32_t(store.m_Arrivals.size()));
    for (const CInventoryObject& arrival : store.m_Arrivals)
        if (!arrival.Write(out, now))
            return false;

    if (store.m_Carried.IsEmpty())
        out.I32(0);
    else
    {
        out.I32(1);
        if (!store.m_Carried.Write(out, now) || !Fits(dragFile))
            return false;
        out.String(dragFile);
    }

    out.I32(store.m_nPendingFormula);
    out.I32(store.m_nPendingDismantling);
    out.I32(store.m_nCurrentTab);
    out.I32(GetObjective());
    out.I32(GetPriorityObjective());
    out.I32(int32_t(store.m_Flags.size()));
    for (const auto& flag : store.m_Flags)
    {
        if (!Fits(flag.first))
            return false;
        out.String(flag.first);
        out.I32(flag.second);
    }

    out.I32(int32_t(store.m_PerformedRules.size()));
    for (const std::string& rule : store.m_PerformedRules)
    {
        if (!Fits(rule))
            return false;
        out.String(rule);
    }
    return combis.Save(out);
}

bool SaveAtelier(save::COutput& out)
{
    const CInventoryStore& store = GetInventory();
    const std::string dragFile = store.m_pDragSprite ? store.m_pDragSprite->GetFile() : std::string();
    IInGamePage* page = GetInGamePage();
    if (const CCombiManager* combis = page ? page->GetCombiManager() : nullptr)
        return WriteAtelier(out, store, dragFile, *combis, InventoryNow());
    const CCombiManager fresh;
    return WriteAtelier(out, store, dragFile, fresh, InventoryNow());
}

bool ReadAtelier(CReader& in, SAtelierChunk& chunk, CCombiManager& combis, uint32_t now)
{
    chunk = SAtelierChunk();
    // The manager's own load is whole or nothing, and comes last.
    return ReadStore(in, chunk, now) && combis.Load(in) && in.Ok();
}

void RestoreAtelier(const SAtelierChunk& chunk)
{
    CInventoryStore& store = GetInventory();
    // The store becomes the saved one whole: a game loaded while another is played keeps nothing
    // of that game, neither the objects of a tab the body does not hold nor a flag it does not
    // name (the workshop's first-opening help, a combination's once-only reward).
    for (auto& tab : store.m_Tabs)
        tab.clear();
    for (const auto& tab : chunk.tabs)
        store.m_Tabs[tab.first] = tab.second;
    store.m_Arrivals = chunk.arrivals;
    store.m_nPendingFormula = chunk.pendingFormula;
    store.m_nPendingDismantling = chunk.pendingDismantling;
    store.m_nCurrentTab = chunk.currentTab;
    RestoreObjectives(chunk.objective, chunk.priorityObjective);
    store.m_Flags.clear();
    for (const auto& flag : chunk.flags)
        SetAtelierFlag(flag.first.c_str(), flag.second);
    store.m_PerformedRules = chunk.performedRules;
}

bool LoadAtelier(CReader& in)
{
    IInGamePage* page = GetInGamePage();
    CCombiManager* combis = page ? page->GetCombiManager() : nullptr;
    // Without the in-game page the manager's block is read and dropped.
    std::unique_ptr<CCombiManager> scratch;
    if (!combis)
    {
        scratch = std::make_unique<CCombiManager>();
        combis = scratch.get();
    }
    auto chunk = std::make_unique<SAtelierChunk>();
    if (!ReadAtelier(in, *chunk, *combis, InventoryNow()))
        return false;

    CInventoryStore& store = GetInventory();
    // The object carried before the load belonged to the game left.
    LeaveDraggedItem();
    store.m_bReattach = false;
    RestoreAtelier(*chunk);
    if (chunk->dragged && !chunk->dragObject.IsEmpty())
        RestoreDrag(store, chunk->dragObject, chunk->dragFile);
    return true;
}
