// The sample's story as the runs play it with the mouse: the places a player clicks on the game's
// pages (the main menu's buttons, a page's widgets, the game's back-to-game button, the bench's
// places) and the stretches of the story that several runs play (the telescope, the control box,
// the cabinet's drawers solved, the keypad answered). Each stretch adds its steps to a run.
#pragma once
#include "E2eSteps.h"

#include "core/Core.h"

#include <cstdint>
#include <deque>
#include <functional>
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
// A right click where the pointer rests in the middle of the view opens the workshop, or closes
// it back onto the scene.
void OpenWorkshop(StepList& run, uint32_t settleMs);
void CloseWorkshop(StepList& run, const char* scene, uint32_t settleMs);

// The game's menu opened with its button, then its link.
void GameMenuLink(StepList& run, int link, const char* what);
// The quick save of the game's menu; atTheSave runs once the game is back in the scene.
void QuickSave(StepList& run, const char* scene, std::function<void()> atTheSave, uint32_t settleMs);
// A new save made on the save page (its last line); atTheSave runs while the page lists it, then
// the page and the game's menu lead back to the game.
void SaveIntoANewSave(StepList& run, std::function<void()> atTheSave, uint32_t settleMs);
// Back in the scene after a load: the scene has been entered again (it took the return, which the
// load asked for, GLOBAL.Visit), and the player has it.
bool BackAfterTheLoad(const char* scene);
// The quick load of the game's menu, and the load of the last save listed on the load page, until
// the game is back in the scene where it was saved.
void QuickLoad(StepList& run, const char* scene);
void LoadTheLastSave(StepList& run, const char* scene);

// The shooter's next standing can knocked down: the view turned onto it, then a click on the ball
// under the shelf, which flies to the middle of the view.
void KnockACanDown(StepList& run, uint32_t settleMs);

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
