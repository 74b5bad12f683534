// The voice lines of the puzzle pages that speak: the line being played is kept by the page, its
// subtitle shows in the in-game interface's text area (arrows shown but disabled), and the area
// hides again when the line stops.
#pragma once
#include "game/hud/GameInterface.h"

#include <cstdint>

// Shows the text backdrop and the two arrows (disabled) when the line's subtitle is to be shown,
// then plays the line through the in-game interface.
bool PlayPageDialog(CGameInterface* hud, const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds);
// Stops the line and hides the backdrop and the arrows.
void StopPageDialog(CGameInterface* hud);
