#include "game/inventory/AtelierSave.h"

#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/Interface.h"
#include "scene/SaveFormat.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
// The smallest object: an empty name's length, its age and its value.
constexpr uint64_t MIN_OBJECT_SIZE = 3 * 4;
// The smallest name: its length.
constexpr uint64_t MIN_NAME_SIZE = 4;

// A count of entries of at least entrySize bytes that the rest of the body can hold.
bool ReadCount(CReader& in, uint64_t entrySize, int32_t& count)
{
    count = in.I32();
    if (in.Ok() && count >= 0 && in.Fits(uint64_t(count), entrySize))
        return true;
    in.Fail();
    return false;
}

bool Fits(const std::string& name) { return name.size() <= save::MAX_NAME_LENGTH; }

// What the body holds, read whole before anything changes.
struct SAtelierState
{
    CInventoryObject cells[INVENTORY_TABS][INVENTORY_COLUMNS][INVENTORY_ROWS];
    std::deque<CInventoryObject> arrivals;
    CInventoryObject carried;
    int32_t pendingFormula = -1;
    int32_t pendingDismantling = -1;
    std::map<std::string, int32_t> flags;
    std::set<std::string> performedRules;
    std::map<int32_t, CCombiRecord> pending;
};

bool ReadState(CReader& in, SAtelierState& state, uint32_t now)
{
    for (auto& tab : state.cells)
        for (auto& column : tab)
            for (CInventoryObject& cell : column)
                if (!cell.Read(in, now))
                    return false;
    int32_t count = 0;
    if (!ReadCount(in, MIN_OBJECT_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CInventoryObject arrival;
        if (!arrival.Read(in, now))
            return false;
        state.arrivals.push_back(std::move(arrival));
    }
    if (!state.carried.Read(in, now))
        return false;
    state.pendingFormula = in.I32();
    state.pendingDismantling = in.I32();

    if (!ReadCount(in, MIN_NAME_SIZE + 4, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH))
            return false;
        state.flags[name] = in.I32();
    }
    if (!ReadCount(in, MIN_NAME_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string rule;
        if (!save::ReadText(in, rule, save::MAX_NAME_LENGTH))
            return false;
        state.performedRules.insert(std::move(rule));
    }
    if (!ReadCount(in, 4, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = in.I32();
        CCombiRecord record;
        if (!in.Ok() || !CCombiManager::ReadCombiRecord(in, record, now))
            return false;
        state.pending[id] = std::move(record);
    }
    return in.Ok();
}
} // namespace

bool SaveAtelier(save::COutput& out)
{
    const CInventoryStore& store = GetInventory();
    const uint32_t now = timeGetTime();
    // A name the loader would refuse makes the save fail rather than a file that cannot load.
    auto object = [&](const CInventoryObject& o) {
        if (!Fits(o.m_Name))
            return false;
        o.Write(out, now);
        return true;
    };
    for (const auto& tab : store.m_Tabs)
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
            for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
            {
                auto found = tab.find(InventoryCell(x, y));
                if (!object(found == tab.end() ? CInventoryObject() : found->second))
                    return false;
            }
    out.I32(int32_t(store.m_Arrivals.size()));
    for (const CInventoryObject& arrival : store.m_Arrivals)
        if (!object(arrival))
            return false;
    if (!object(store.m_Carried))
        return false;
    out.I32(store.m_nPendingFormula);
    out.I32(store.m_nPendingDismantling);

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

    IInGamePage* page = GetInGamePage();
    const CCombiManager* combis = page ? page->GetCombiManager() : nullptr;
    if (!combis)
    {
        out.I32(0);
        return true;
    }
    out.I32(int32_t(combis->m_Pending.size()));
    for (const auto& pending : combis->m_Pending)
    {
        const CCombiRecord& record = pending.second.m_Record;
        for (const auto* elements : {&record.m_Inputs, &record.m_Results})
            for (const CCombiElement& element : *elements)
                if (!Fits(element.m_Object.m_Name))
                    return false;
        if (!Fits(record.m_QIKey))
            return false;
        out.I32(pending.first);
        WriteCombiRecord(out, record, now);
    }
    return true;
}

bool LoadAtelier(CReader& in)
{
    auto state = std::make_unique<SAtelierState>();
    if (!ReadState(in, *state, timeGetTime()))
        return false;

    CInventoryStore& store = GetInventory();
    // The object carried before the load is gone with the game it belonged to.
    if (!store.m_Carried.IsEmpty())
        LeaveDraggedItem();
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
    {
        store.m_Tabs[tab].clear();
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
            for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
                store.Cell(tab, x, y) = state->cells[tab][x][y];
    }
    store.m_Arrivals = std::move(state->arrivals);
    store.m_Carried = state->carried;
    store.m_nPendingFormula = state->pendingFormula;
    store.m_nPendingDismantling = state->pendingDismantling;
    store.m_Flags = std::move(state->flags);
    store.m_PerformedRules = std::move(state->performedRules);
    store.m_bReattach = !store.m_Carried.IsEmpty();

    IInGamePage* page = GetInGamePage();
    if (CCombiManager* combis = page ? page->GetCombiManager() : nullptr)
    {
        combis->m_Pending.clear();
        for (auto& pending : state->pending)
            combis->m_Pending[pending.first].m_Record = std::move(pending.second);
    }
    return true;
}
