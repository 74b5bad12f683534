// The workshop's part of a saved game (chunk 7): the inventory store and the combination
// manager's pending combinations. Little-endian, in this order:
//   the 12 tabs, each its 18 cells by x (0 to 5) then y (0 to 2), every cell one object;
//   int32 arrival count, the arrivals from the front; the carried object;
//   int32 pending formula id, int32 pending dismantling id;
//   int32 flag count, each flag's name (int32 length, bytes) and int32 value, in name order;
//   int32 performed-rule count, each rule id as a name, in order;
//   int32 pending-combination count, each its int32 id and its record (WriteCombiRecord).
// An object is written by CInventoryObject::Write, so ages survive the save.
#pragma once
#include "scene/SaveFormat.h"

class CReader;

// Writes the body; false when a name is longer than the loader takes.
bool SaveAtelier(save::COutput& out);
// Reads the body into the store (and the in-game page's combination manager when there is one);
// asks the workshop to show a carried object under the mouse again. False on a short or
// malformed body; the store is then left as it was.
bool LoadAtelier(CReader& in);
