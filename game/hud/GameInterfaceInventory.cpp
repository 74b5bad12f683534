// What the in-game page asks of the player's inventory.
#include "game/hud/GameInterface.h"

bool CGameInterface::HoldsObject(const char* name) { return CInterface::FindItemPtr(name) != nullptr; }

void CGameInterface::ReturnDraggedObject() { CInterface::UndoDrag(); }

void CGameInterface::ResetInventoryState() {}

void CGameInterface::DiscardDraggedObject() {}

void CGameInterface::UpdateAgingObjects() {}
