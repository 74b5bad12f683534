#include "game/inventory/IdeogramBook.h"

// Until the book keeps its table, no ideogram is known and learning changes nothing.
bool IsKnownIdeogram(int32_t) { return false; }
bool AddKnownIdeogram(int32_t index) { return index >= 0 && index < IDEOGRAM_COUNT; }
