/*
 * Implements the registry over one function-local map. Every query and stock change looks the name
 * up without inserting it, so only the price setter creates entries. The save writes the entry
 * count, then a name and stock per entry in key order. The load sets the stocks of the declared
 * names it reads, then empties every declared name it did not read.
 */
#include "game/puzzles/DistribRegistry.h"

#include "game/SaveFile.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <set>

DistribMap& DistribRegistry()
{
    // A function-local static is built on the first call, so every caller gets the same map
    // whatever the order of initialisation.
    static DistribMap registry;
    return registry;
}

namespace
{
// Unlike operator[], find never inserts. An unknown name gives null, which callers turn into
// false, 0 or DISTRIB_UNKNOWN_PRICE.
CDistribEntry* Find(const std::string& name)
{
    auto it = DistribRegistry().find(name);
    return it == DistribRegistry().end() ? nullptr : &it->second;
}
} // namespace

void DistribSetObjectPrice(const std::string& name, int32_t buyPrice, int32_t sellPriceEmpty, int32_t sellPriceStocked)
{
    // For a new name, operator[] inserts a default entry with stock 0. For a known name, only the
    // three prices change.
    CDistribEntry& entry = DistribRegistry()[name];
    entry.m_buyPrice = buyPrice;
    entry.m_sellPriceEmpty = sellPriceEmpty;
    entry.m_sellPriceStocked = sellPriceStocked;
}

int32_t DistribGetObjectBuyPrice(const std::string& name)
{
    const CDistribEntry* entry = Find(name);
    return entry ? entry->m_buyPrice : DISTRIB_UNKNOWN_PRICE;
}

int32_t DistribGetObjectSellPrice(const std::string& name)
{
    const CDistribEntry* entry = Find(name);
    if (!entry)
        return DISTRIB_UNKNOWN_PRICE;
    // With stock 3 the stocked price is offered. Once the last copy is removed, the empty price is
    // offered instead.
    return entry->m_stock > 0 ? entry->m_sellPriceStocked : entry->m_sellPriceEmpty;
}

bool DistribAddObject(const std::string& name)
{
    CDistribEntry* entry = Find(name);
    if (!entry)
        return false;
    ++entry->m_stock;
    return true;
}

bool DistribRemoveObject(const std::string& name)
{
    CDistribEntry* entry = Find(name);
    if (!entry)
        return false;
    // At stock 0 the call still returns true: the object is declared, and its stock simply stays
    // 0.
    if (entry->m_stock > 0)
        --entry->m_stock;
    return true;
}

int32_t DistribGetObjectStock(const std::string& name)
{
    const CDistribEntry* entry = Find(name);
    return entry ? entry->m_stock : 0;
}

bool DistribSetObjectStock(const std::string& name, int32_t count)
{
    CDistribEntry* entry = Find(name);
    if (!entry)
        return false;
    entry->m_stock = count;
    return true;
}

void DistribReInit()
{
    for (auto& [name, entry] : DistribRegistry())
        entry.m_stock = 0;
}

bool SaveDistributeur(save::COutput& out)
{
    // The count includes entries with stock 0, so the load reads exactly this many name and stock
    // pairs.
    out.I32(int32_t(DistribRegistry().size()));
    for (const auto& [name, entry] : DistribRegistry())
    {
        // This is the same limit the load passes to save::ReadText, so every name written here can
        // be read back.
        if (name.size() > DISTRIB_MAX_NAME)
            return false;
        out.String(name);
        out.I32(entry.m_stock);
    }
    return true;
}

bool LoadDistributeur(CReader& in)
{
    const int32_t count = in.I32();
    // Holds the names actually read, so that declared objects the block leaves out can be emptied
    // afterwards.
    std::set<std::string> named;
    for (int32_t i = 0; i < count && in.Ok(); ++i)
    {
        std::string name;
        // A name over the limit, or a failed read, ends the loop; the stocks set so far stay.
        if (!save::ReadText(in, name, DISTRIB_MAX_NAME))
            break;
        const int32_t stock = in.I32();
        // Only a complete pair sets a stock. DistribSetObjectStock skips undeclared names, so the
        // load never creates an entry.
        if (in.Ok())
        {
            DistribSetObjectStock(name, stock);
            named.insert(name);
        }
    }
    // A good the saved game does not name (declared since it was saved) holds nothing, as in a
    // game loaded at the program's start: the stock of the game played before the load goes.
    if (in.Ok())
        for (auto& [name, entry] : DistribRegistry())
            if (!named.count(name))
                entry.m_stock = 0;
    // Returns true even after a short read; the failure is carried by the reader's state.
    return true;
}

namespace
{
class CDistribSaveOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override { return SaveDistributeur(out); }
    bool LoadChunk(CReader& in) override { return LoadDistributeur(in); }
};
} // namespace

ISaveChunkOwner& DistribSaveOwner()
{
    // A static instance, so the save manager can keep the reference for the whole run.
    static CDistribSaveOwner owner;
    return owner;
}
