// The puzzle screens built on the one module pattern: their object names, module scripts and
// page scripts, and the module class of each.
#pragma once
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/PuzzleModules.h"

inline constexpr PuzzleScreen CLAVIER_NUMERIQUE_SCREEN = {"ClavierNumerique", "scp\\Puzzles\\ClavierNumerique.scp",
                                                          "scp\\Puzzles\\ClavierNumeriqueInterface.scp"};

using CClavierNumerique = CPuzzleModule<CClavierNumeriqueInterface, CLAVIER_NUMERIQUE_SCREEN>;
