// The game's full-screen modules as the screen factory makes them: the puzzle and zoom screens
// and the comics screen.
#pragma once
#include "game/app/Comics.h"
#include "game/puzzles/PuzzleScreens.h"
