// The Escape key in the game, typed as a player types it (through the window's key path): the game
// starts in a process of its own on a copy of the sample data. On the main menu Escape does nothing,
// nor during the intro, which it does not skip; in the hall it opens the game's menu and closes it
// again, and held down it acts once; so at the desk, whose encyclopaedia it leaves a step at a time.
// Over a close-up (the hall's fireplace) the game's menu opens
// with the close-up held under it, which comes back with the game; from the save, load and options
// pages Escape goes back to the game's menu; a message box keeps it from the page under it; a
// quick load from over the close-up closes it, and so does the way to the main menu.
#include "core/Core.h"
#include "core/ScriptObject.h"
#include "game/app/Menus.h"
#include "platform/input/InputEvents.h"
#include "platform/window/Window.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint8_t SC_ESCAPE = 0x01;
// How long the game is left to do something that it must not do.
constexpr uint32_t NOTHING_MS = 800;
const char* const CLOSE_UP = "ZoomPapierBrule";

using e2e::Point;
using e2e::StepList;

StepList g_run;

CCore* Core() { return CCore::PeekCore(); }

bool OnPage(const char* page) { return e2e::MenuPageName() == page && e2e::MessageBoxText().empty(); }

// The name of the module whose page is shown ("" for none), and whether it is held under the menu.
std::string Module()
{
    CScriptObject* page = Core()->GetOpenPage();
    return page && Core()->IsPageShown() ? page->GetName() : "";
}

bool CloseUpShown()
{
    return Module() == CLOSE_UP && !Core()->IsPageSuspended() && !Core()->IsDialogMode() &&
           !Core()->IsTransitionRunning();
}

bool MainMenuShown() { return e2e::MainMenuPage() && e2e::MainMenuPage()->IsDisplayed(); }

// Escape pressed and let go at once: both reach the program before the game reads the keyboard.
void TapEscape()
{
    g_run.Do([] {
        InjectKeyboardKey(SC_ESCAPE, true);
        InjectKeyboardKey(SC_ESCAPE, false);
    });
}

// Escape, then the game is left until the condition holds.
void Escape(const char* what, std::function<bool()> condition)
{
    TapEscape();
    g_run.Until(what, std::move(condition));
    g_run.Wait(300);
}

// Escape, and the game is left a while: what it shows then.
void EscapeChangesNothing(const char* where, std::function<bool()> unchanged)
{
    TapEscape();
    g_run.Wait(NOTHING_MS);
    g_run.Do([where, unchanged] {
        std::fprintf(stderr, "%s: Escape %s\n", where, unchanged() ? "changes nothing" : "changed something");
    });
}

void Link(const char* what, int link, const char* page)
{
    g_run.Click(what, StepList::Link("GameLinks", link));
    g_run.Until(page, [page] { return OnPage(page); });
    g_run.Wait(300);
}

void Script()
{
    g_run.Until("the main menu", MainMenuShown);
    g_run.Wait(500);
    EscapeChangesNothing("the main menu", [] { return MainMenuShown() && e2e::MenuPageName().empty(); });

    // The intro plays on: Escape skips nothing, and is not kept for the hall.
    g_run.Do([] { e2e::RunOrFail("MENUSINTERFACE2.NewGame()"); });
    g_run.Until("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Wait(500);
    EscapeChangesNothing("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Click("a click that skips the intro", [](Point& point) {
        point = {e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2};
        return true;
    });
    g_run.Until(
        "the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(NOTHING_MS);
    g_run.Do([] { std::fprintf(stderr, "after the intro: %s\n", Core()->IsDialogMode() ? "a menu" : "the hall"); });

    // The hall: the game's menu and back; held down, Escape acts once.
    Escape("the game's menu", [] { return OnPage("Game"); });
    Escape("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([] { InjectKeyboardKey(SC_ESCAPE, true); });
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Wait(NOTHING_MS);
    g_run.Do([] { InjectKeyboardKey(SC_ESCAPE, false); });
    g_run.Wait(300);
    g_run.Do([] { std::fprintf(stderr, "held: %s\n", OnPage("Game") ? "the game's menu" : "not the game's menu"); });
    Escape("the hall", [] { return e2e::InPlayerScene("Warp_1"); });

    // The desk, a fixed view: the game's menu and back. Its encyclopaedia, a page of the menu,
    // goes back from a sub-chapter's cards to the sub-chapters, and from there to the desk.
    g_run.Do([] { e2e::RunOrFail("SetStateLevel('Level1', 'Level1', 'Desk', '')"); });
    g_run.Until("the desk", [] { return e2e::InPlayerScene("Desk"); });
    g_run.Wait(500);
    Escape("the game's menu over the desk", [] { return OnPage("Game"); });
    Escape("the desk", [] { return e2e::InPlayerScene("Desk"); });
    g_run.Do([] { e2e::RunOrFail("DESK.Book(1, 1)"); });
    g_run.Until("the encyclopaedia", [] { return OnPage("Encyclo"); });
    g_run.Do([] { e2e::RunOrFail("ENCYCLO.Link(10)"); });
    g_run.Until("a sub-chapter's cards", [] { return e2e::Evaluate("ENCYCLO.cards") == "10"; });
    g_run.Wait(300);
    Escape("the sub-chapters", [] { return OnPage("Encyclo") && e2e::Evaluate("ENCYCLO.cards") == "nil"; });
    Escape("the desk", [] { return e2e::InPlayerScene("Desk"); });
    g_run.Do([] { e2e::RunOrFail("SetStateLevel('Level1', 'Level1', 'Warp_1', '')"); });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Wait(500);

    // The close-up: the game's menu over it, and the close-up back with the game.
    g_run.Do([] { e2e::RunOrFail("StartPuzzle('ZoomPapierBrule')"); });
    g_run.Until("the close-up", CloseUpShown);
    g_run.Wait(500);
    Escape("the game's menu over the close-up",
           [] { return OnPage("Game") && Module() == CLOSE_UP && Core()->IsPageSuspended(); });
    Escape("the close-up again", CloseUpShown);
    Escape("the game's menu over the close-up", [] { return OnPage("Game"); });

    // The save, load and options pages lead back to the game's menu.
    Link("the save link", 2, "Save");
    Escape("the game's menu from the save page", [] { return OnPage("Game"); });
    Link("the load link", 3, "Load");
    Escape("the game's menu from the load page", [] { return OnPage("Game"); });
    Link("the options link", 6, "Options");
    Escape("the game's menu from the options page", [] { return OnPage("Game"); });

    // A quick save goes back into the close-up; a quick load made over it goes where it was saved.
    g_run.Click("the quick save link", StepList::Link("GameLinks", 4));
    g_run.Until("the close-up after the quick save", CloseUpShown);
    g_run.Wait(300);
    Escape("the game's menu over the close-up", [] { return OnPage("Game"); });
    g_run.Click("the quick load link", StepList::Link("GameLinks", 5));
    g_run.Until(
        "the hall after the quick load", [] { return e2e::InPlayerScene("Warp_1") && Module().empty(); }, 60000);
    g_run.Wait(NOTHING_MS);
    g_run.Do(
        [] { std::fprintf(stderr, "quick load: the hall, %s\n", Module().empty() ? "no close-up" : "a close-up"); });

    // A message box over the game's menu keeps Escape from the page; the main menu closes the close-up.
    g_run.Do([] { e2e::RunOrFail("StartPuzzle('ZoomPapierBrule')"); });
    g_run.Until("the close-up", CloseUpShown);
    g_run.Wait(500);
    Escape("the game's menu over the close-up", [] { return OnPage("Game"); });
    g_run.Click("the main menu link", StepList::Link("GameLinks", 7));
    g_run.Until("the question", [] { return !e2e::MessageBoxText().empty(); });
    g_run.Wait(300);
    EscapeChangesNothing("the question",
                         [] { return e2e::MenuPageName() == "Game" && !e2e::MessageBoxText().empty(); });
    g_run.Click("yes", StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Until("the main menu", MainMenuShown);
    g_run.Wait(NOTHING_MS);
    g_run.Do([] {
        std::fprintf(stderr, "main menu: %s under it\n", Core()->GetPageStack().empty() ? "nothing" : "a page");
    });
    EscapeChangesNothing("the main menu again", [] { return MainMenuShown() && e2e::MenuPageName().empty(); });
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "escape e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, EscapeOpensTheGamesMenuAndGoesBack)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "the main menu: Escape changes nothing\n"
                "the intro: Escape changes nothing\n"
                "after the intro: the hall\n"
                "held: the game's menu\n"
                "quick load: the hall, no close-up\n"
                "the question: Escape changes nothing\n"
                "main menu: nothing under it\n"
                "the main menu again: Escape changes nothing\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    // Each page heard the key.
    for (const char* line :
         {"Game: Escape", "Save: Escape", "Load: Escape", "Options: Escape", "Encyclo: Escape",
          "Slots: ZoomPapierBrule held under the menu", "Slots: ZoomPapierBrule closed under the menu"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}
