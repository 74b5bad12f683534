// The vending machine's registry: the objects the machine knows, what each costs and how many
// copies it holds. One table for the whole run, independent of any page: the scripts fill it
// through the game's text commands, the vending page lays its goods out from it and sells from
// it, and saved games keep its stocks (prices come back from the scripts, not from the save).
#pragma once
#include <cstdint>
#include <map>
#include <string>

class CReader;
namespace save
{
class COutput;
}

struct CDistribEntry
{
    int32_t m_stock = 0;            // copies the machine holds
    int32_t m_buyPrice = 0;         // what the player pays for one copy
    int32_t m_sellPriceEmpty = 0;   // offered for a copy while the machine holds none
    int32_t m_sellPriceStocked = 0; // offered for a copy while it holds some
};

// Names compare byte by byte as unsigned values; a name sorts before the longer names it begins.
using DistribMap = std::map<std::string, CDistribEntry>;

// The answer of both price queries for an object the machine does not know.
constexpr int32_t DISTRIB_UNKNOWN_PRICE = 10000;
// Saved names are at most this long; a longer stored name fails the load.
constexpr uint32_t DISTRIB_MAX_NAME = 255;

// The one registry (built empty at program start); the page walks it in key order.
DistribMap& DistribRegistry();

// Declares the object with stock 0, or replaces the prices of a declared one (its stock stays).
void DistribSetObjectPrice(const std::string& name, int32_t buyPrice, int32_t sellPriceEmpty, int32_t sellPriceStocked);
int32_t DistribGetObjectBuyPrice(const std::string& name);
// The stocked price while the machine holds copies, else the empty price.
int32_t DistribGetObjectSellPrice(const std::string& name);
// Stock + 1; false for an undeclared object (nothing is created).
bool DistribAddObject(const std::string& name);
// Stock - 1, never below 0; false for an undeclared object.
bool DistribRemoveObject(const std::string& name);
int32_t DistribGetObjectStock(const std::string& name);
bool DistribSetObjectStock(const std::string& name, int32_t count);
// Every stock back to 0; objects and prices stay.
void DistribReInit();

// The registry's part of a saved game: the entry count, then per entry in key order the name
// (32-bit length and bytes) and the stock. False, for a save that fails, when a name is longer
// than DISTRIB_MAX_NAME: the load would refuse the block, and the whole game with it.
bool SaveDistributeur(save::COutput& out);
// Sets the stocks of the objects already declared; stored names not declared are skipped, so a
// load never creates entries, and a declared object the block does not name is emptied (stock
// 0). True; a short read leaves the reader failed and the stocks read so far in place.
bool LoadDistributeur(CReader& in);

class ISaveChunkOwner;
// The registry's part of chunk 8 as the game's save manager asks for it.
ISaveChunkOwner& DistribSaveOwner();
