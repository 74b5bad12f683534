// The sample's story as the runs play it with the mouse: the places a player clicks on the game's
// pages (the main menu's buttons, a page's widgets, the game's back-to-game button, the bench's
// places) and the stretches of the story that several runs play (the telescope, the control box,
// the cabinet's drawers solved, the keypad answered). Each stretch adds its steps to a run.
#pragma once
#include "E2eSteps.h"

#include "core/Core.h"

#include <cstdint>
#include <deque>
#include <string>

class CGameInterface;
class CMenuInterface;

namespace e2e
{
// The game's in-game page (the heads-up display), or null.
CGameInterface* Hud();

// The current page when it is of that kind, or null.
template <class Page>
Page* Current()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<Page*>(core->GetCurrentInterface()) : nullptr;
}

// The main menu's page while it shows, or null.
CMenuInterface* MainMenu();
// Where the main menu's widget of that name is drawn, once the menu shows.
StepList::Where MenuButton(const char* name);
// Where the visible widget of the current page whose name begins with the prefix is drawn.
StepList::Where PageWidgetStarting(const char* prefix);
// Where the visible widget of the current page of exactly that name is drawn (the middle of its
// picture).
StepList::Where PageControl(const std::string& name);
// Where the game's back-to-game button is drawn (its menu button, or the close button of the
// screens that borrow it), while it shows.
StepList::Where BackToGame();
// The middle of the k-th place of the bench's back row, where an object lies.
StepList::Where BenchPlace(int k);

// Whether the workshop is open and waits for the player.
bool WorkshopIdle();

// The telescope at the attic's window looked through until its comments end, then left.
void LookThroughTheTelescope(StepList& run, uint32_t settleMs);
// The control box's needles raised to the beam's setting; left once its remark has ended (a
// press draws the remark again, and the box closes with its release).
void SetTheControlBox(StepList& run, uint32_t settleMs);
// The cabinet's drawer (its zone's name) opened and its puzzle solved as a player who has worked
// the answer out: the answer clicked on the puzzle's own widgets (on the scale, carried onto the
// pans and weighed), until the puzzle has closed back onto the cabinet.
void SolveDrawer(StepList& run, const char* drawer, uint32_t settleMs);
// The keypad behind the attic door answered with its keys: the sum it asks, built with bars and
// dots, then submitted.
void AnswerTheKeypad(StepList& run);
} // namespace e2e
