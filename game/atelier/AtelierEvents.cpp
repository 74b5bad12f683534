// The workshop page's answers to the mouse and to text commands.
#include "game/atelier/AtelierInterface.h"

void CAtelierInterface::EmptyContainer() {}

void CAtelierInterface::CycleCombination(CWidget*) {}

void CAtelierInterface::ScrollHudText(CWidget*) {}
