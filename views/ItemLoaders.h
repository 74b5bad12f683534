// The item types that level files create.
#pragma once

// Registers the loaders of "CFixedViewItem", "CWarpItem", "CSpwItem", "CZoneItem" and "CViewItem",
// in that order (the core's order), each unless already registered; false when one fails.
bool RegisterItemLoaders();
