// What a game holds, read while the game runs, so that a run can tell whether a new game starts as
// the first one did: every variable of the scripts (tables walked through, functions left out), the
// parts of a saved game that the game's subsystems write (the journal, the workshop, the
// conversations, the signs learned, the vending machine, the combinations made), and what the
// game's page and the core keep outside them (the counters, the objectives, the hand, the objects
// taken from the scenes, the cabinet's seals, the cans standing and the shooter's
// targets, the ideogram book's pages, the view).
#pragma once
#include <map>
#include <string>

namespace e2e
{
// The game's state as "name" -> value. The scripts' variables are named by their path
// ("GameState.visits", "SHOOTER.down.Ca1"); the others begin with "game.". The run's own script
// globals (E2E_...) are left out.
using GameState = std::map<std::string, std::string>;
GameState ReadGameState();

// The names whose values may differ between two starts of a game without being the game's: how
// long the hall has been on screen, the game's time at which the newcomer's controls leave the
// text area, the last event and pointer that the game's page saw, and the last object the scenes
// heard come into the hand.
bool StartsMayDiffer(const std::string& name);
// What a load gives back that is not the game's: what StartsMayDiffer names, and the save and load
// pages' own bookkeeping.
bool LoadsMayDiffer(const std::string& name);

// The names whose values differ between the two, one "name: first -> second" a line (a name
// missing on one side shows as "nil"), leaving out the names that ignore accepts and the tables of
// scripts that one of them had not run yet (the page of a menu not opened yet); "" when none.
std::string GameStateDifferences(const GameState& first, const GameState& second,
                                 bool (*ignore)(const std::string& name) = nullptr);
} // namespace e2e
