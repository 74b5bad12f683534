// The combination history: every combination rule the player has performed, once each, oldest
// first. The workshop appends a rule the first time it is performed, a new game empties the list,
// and saved games carry it (in the game's eighth chunk, after the vending registry); the history
// screen shows it five records to a page.
#pragma once
#include "game/inventory/CombiManager.h"

#include <cstdint>
#include <vector>

class CReader;
namespace save
{
class COutput;
}

// False for a record without results or whose only result is "NULL"; otherwise appends a copy.
bool AddCombiHistory(const CCombiRecord& record);
// Destroys every record.
void ClearCombiHistory();
const std::vector<CCombiRecord>& GetCombiHistory();

// int32 record count, then each record as WriteCombiRecord writes it at the time now. False, with
// the output to be discarded, when a record holds a name longer than a reader takes.
bool SaveCombiHistory(save::COutput& out, uint32_t now);
// Reads what SaveCombiHistory wrote, at the time now, into a new list that replaces the history
// once every record is read. A count the bytes left cannot hold, or a short or damaged record,
// fails the part and leaves the history as it was.
bool LoadCombiHistory(CReader& in, uint32_t now);
