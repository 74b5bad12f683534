// The ideogram book's learned table: which of the 22 ideograms the player has learned, in which
// order, and the book's entries that learning adds. The in-game page's commands, the puzzles and
// the book's screen all read it here.
#pragma once
#include <cstdint>

constexpr int32_t IDEOGRAM_COUNT = 22;

// Whether the ideogram (0 to 21) is learned; false outside 0 to 21.
bool IsKnownIdeogram(int32_t index);
// Learns the ideogram (0 to 21) and adds it to the book; false outside 0 to 21.
bool AddKnownIdeogram(int32_t index);
