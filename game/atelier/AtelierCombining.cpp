// The workshop page's combining area: combinations and dismantlings, their machines and flights.
#include "game/atelier/AtelierInterface.h"

bool CAtelierInterface::CombineDraggedWith(CInventoryObject&, CWidget*, const char*) { return false; }

void CAtelierInterface::OnClickFormulaSlot(CWidget*) {}

void CAtelierInterface::RedrawFormula(bool) {}

void CAtelierInterface::UpdateCombination() {}

void CAtelierInterface::UpdateFlyingObjects() {}

void CAtelierInterface::UpdateCycleButtons() {}

bool CAtelierInterface::IsBusy() const { return m_nCombiState != 0 || m_nDecombiState != 0; }

void CAtelierInterface::StoreFlyingObjects() {}
