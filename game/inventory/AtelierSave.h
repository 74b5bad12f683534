// The workshop's part of a saved game (the body of chunk 7, after its tag): the inventory store,
// the objectives and the combination manager's block. Little-endian int32 numbers; a text is its
// int32 length and its bytes; an object is CInventoryObject::Write's record. In this order:
//   int32 12, then twelve tab blocks: int32 tab index, int32 count of the cells that hold an
//     object, and per such cell, x 0 to 5 and within it y 0 to 2: int32 x, int32 y, the object;
//   int32 arrival count, the arrivals from the front;
//   int32 drag flag (1 when an object is carried), then only with 1: the carried object and the
//     drag sprite's file name;
//   the pending formula id, the pending dismantling id, the current tab, the objective and the
//     priority objective; int32 flag count, each flag's name and int32 value, in name order;
//   int32 performed-rule count, each rule id, in order;
//   the combination manager's block (CCombiManager::Save).
// Names, flag names, rule ids and the file name are at most 255 bytes; a loaded text ends at
// its first zero byte.
#pragma once
#include "game/inventory/Inventory.h"
#include "scene/SaveFormat.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCombiManager;
class CReader;

// What a chunk body holds, read whole before anything changes.
struct SAtelierChunk
{
    int32_t tabBlocks = 0;
    // The tab blocks in file order: a tab's index and its cells as read.
    std::vector<std::pair<int32_t, std::map<InventoryCell, CInventoryObject>>> tabs;
    std::deque<CInventoryObject> arrivals; // from the front
    bool dragged = false;                  // the drag flag was not 0
    CInventoryObject dragObject;
    std::string dragFile;
    int32_t pendingFormula = -1;
    int32_t pendingDismantling = -1;
    int32_t currentTab = 0;
    int32_t objective = -1;
    int32_t priorityObjective = -1;
    std::vector<std::pair<std::string, int32_t>> flags; // in file order
    std::set<std::string> performedRules;
};

// Writes the body from the store, its drag sprite's file name, the objectives and the manager,
// ages taken at now. False, with part of the body written, when a text is longer than the
// loader takes or the manager cannot write its block.
bool WriteAtelier(save::COutput& out, const CInventoryStore& store, const std::string& dragFile,
                  const CCombiManager& combis, uint32_t now);
// The game's chunk: the store, the objectives and the in-game page's manager (a new manager's
// block when there is no page) at the clock's time.
bool SaveAtelier(save::COutput& out);

// Reads the whole body: the store's part into chunk, then the manager's block into combis. False
// on a short or damaged body (a tab block count above 12, a tab index outside 0 to 11, a cell
// outside the 6 x 3 grid, a negative count or one the rest cannot hold, a text above 255 bytes,
// a block the manager refuses); combis is then unchanged.
bool ReadAtelier(CReader& in, SAtelierChunk& chunk, CCombiManager& combis, uint32_t now);
// Puts what was read into the store and the objectives, the drag aside: every tab is emptied and
// those read are filled, the arrival queue, the flags and the performed rules are replaced (a tab
// or a flag the body does not hold is not kept from the game played before the load).
void RestoreAtelier(const SAtelierChunk& chunk);

// The game's loader: reads the body, then changes the store, the objectives and the in-game
// page's manager. The object carried before the load is dropped; a saved drag is carried again
// with a sprite of its file, dragged by the in-game page, and the workshop asked to take it over;
// when no sprite can be made of the file (a name that leaves the data folders, a missing or
// bad file), the object goes to the front of the arrival queue. False on a refused body, with
// nothing changed.
bool LoadAtelier(CReader& in);
