/*
 * Keeps one process-wide map from item address to a lifecycle record and answers filtered queries
 * over it. Register fills a record through the item's reader, SetState moves it between states,
 * and the Find functions collect matching records in address order. A lifetime flag tells whether
 * the table is not yet built, alive or destroyed, so calls made during static initialisation build
 * it and calls made after its destruction find nothing.
 */
#include "core/ObjectStateRegistry.h"

#include <functional>
#include <map>

namespace
{
// Keeps the reader so SetState can read the name again later; the reader must outlive the entry.
struct Entry
{
    CObjectStateRegistry::CRecord record;
    const CObjectStateRegistry::CItemReader* reader = nullptr;
};

enum class Lifetime
{
    NotBuilt,
    Alive,
    Destroyed,
};

// Constant-initialised, so it stays readable after the table is gone.
Lifetime g_lifetime = Lifetime::NotBuilt;

struct Table
{
    // Ordered by address; std::less gives a total order on pointers.
    std::map<const CItem*, Entry, std::less<const CItem*>> entries;
    uint32_t generation = 0;

    // The constructor and destructor keep g_lifetime in step with the static table.
    Table() { g_lifetime = Lifetime::Alive; }
    ~Table() { g_lifetime = Lifetime::Destroyed; }
};

Table& TheTable()
{
    static Table table;
    return table;
}

// The table while it exists: built on first use, null once destroyed at exit.
Table* LiveTable()
{
    // While NotBuilt this call builds the table; once Destroyed it answers null instead of
    // reaching a dead object.
    return g_lifetime == Lifetime::Destroyed ? nullptr : &TheTable();
}

// Built before the program's entry point even when no static item asks for it first.
[[maybe_unused]] const bool g_tableBuilt = (TheTable(), true);

bool KindMatches(int32_t kind, const CObjectStateRegistry::CRecord& r)
{
    return kind == OBJECT_KIND_ANY || kind == r.kind;
}

bool StateMatches(int32_t state, const CObjectStateRegistry::CRecord& r)
{
    return state == OBJECT_STATE_ANY || state == r.state;
}

// Appends to whatever out already holds and answers its total size: two pointers already there
// plus three matches give 5.
template <class Match> size_t Collect(std::vector<const CObjectStateRegistry::CRecord*>& out, Match match)
{
    if (Table* table = LiveTable())
        for (const auto& [item, entry] : table->entries)
            if (match(entry.record))
                out.push_back(&entry.record);
    return out.size();
}

std::string NameOf(const CItem* item, const CObjectStateRegistry::CItemReader& reader)
{
    // A missing GetName function and a null name both give an empty string.
    const char* name = reader.GetName ? reader.GetName(item) : nullptr;
    return name ? name : "";
}
} // namespace

void CObjectStateRegistry::Register(const CItem* item, const CItemReader& reader)
{
    Table* table = LiveTable();
    // A second Register for the same address keeps the first record and reader.
    if (!item || !table || table->entries.count(item))
        return;
    Entry entry;
    entry.record.item = item;
    entry.record.name = NameOf(item, reader);
    entry.record.kind = reader.GetKind ? reader.GetKind(item) : 0;
    // FindNewer compares against this stamp, the generation current at registration.
    entry.record.generation = table->generation;
    entry.reader = &reader;
    table->entries.emplace(item, std::move(entry));
}

// Checks the flag directly instead of calling LiveTable, so a destructor that runs before the
// table exists does not build it.
void CObjectStateRegistry::Unregister(const CItem* item)
{
    // Nothing to remove before the table is built or after it is gone.
    if (g_lifetime == Lifetime::Alive)
        TheTable().entries.erase(item);
}

bool CObjectStateRegistry::SetState(const CItem* item, int32_t state)
{
    Table* table = LiveTable();
    if (!table)
        return false;
    auto found = table->entries.find(item);
    if (found == table->entries.end())
        return false;
    Entry& entry = found->second;
    // Only entering Created reads the name again; other states keep the name from registration or
    // from the last Created.
    if (state == OBJECT_STATE_CREATED)
        entry.record.name = NameOf(item, *entry.reader);
    entry.record.previousState = entry.record.state;
    entry.record.state = state;
    entry.record.changed = 1;
    return true;
}

size_t CObjectStateRegistry::Find(std::vector<const CRecord*>& out, int32_t state, int32_t kind)
{
    return Collect(out, [&](const CRecord& r) { return KindMatches(kind, r) && StateMatches(state, r); });
}

size_t CObjectStateRegistry::FindChanged(std::vector<const CRecord*>& out, int32_t kind)
{
    return Collect(out, [&](const CRecord& r) { return r.changed != 0 && KindMatches(kind, r); });
}

size_t CObjectStateRegistry::FindUnchanged(std::vector<const CRecord*>& out, int32_t kind)
{
    return Collect(out, [&](const CRecord& r) { return r.changed == 0 && KindMatches(kind, r); });
}

size_t CObjectStateRegistry::FindNewer(std::vector<const CRecord*>& out, uint32_t generation, int32_t kind)
{
    // The test is inclusive: a record registered in generation 3 matches a query for 3 or for 2,
    // not for 4.
    return Collect(out, [&](const CRecord& r) { return r.generation >= generation && KindMatches(kind, r); });
}

void CObjectStateRegistry::NewGeneration()
{
    Table* table = LiveTable();
    if (!table)
        return;
    // Records keep the generation they were stamped with; only the counter moves, and every
    // changed flag clears.
    ++table->generation;
    for (auto& [item, entry] : table->entries)
        entry.record.changed = 0;
}

uint32_t CObjectStateRegistry::GetGeneration()
{
    const Table* table = LiveTable();
    return table ? table->generation : 0;
}

void CObjectStateRegistry::ClearChanged(int32_t state, int32_t kind)
{
    Table* table = LiveTable();
    if (!table)
        return;
    for (auto& [item, entry] : table->entries)
        if (KindMatches(kind, entry.record) && StateMatches(state, entry.record))
            entry.record.changed = 0;
}

const char* CObjectStateRegistry::GetStateName(int32_t state)
{
    switch (state)
    {
    case OBJECT_STATE_CREATED:
        return "Created";
    case OBJECT_STATE_DESTROYED:
        return "Destroyed";
    case OBJECT_STATE_PREREFRESHED:
        return "PreRefreshed";
    case OBJECT_STATE_REFRESHED:
        return "Refreshed";
    case OBJECT_STATE_DELETED:
        return "Deleted";
    case OBJECT_STATE_INSTABLE:
        return "Instable";
    default:
        return "Unknown state";
    }
}
