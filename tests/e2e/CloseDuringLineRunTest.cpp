// The close button of every in-game screen while a line is spoken over it, end to end: the game
// starts in a process of its own on a copy of the sample data, and from the hall each screen is
// opened as its script opens it; once it is quiet a line of the player's is played over it (the
// cursor goes off, as for every line), and one click on the close button leaves the screen at
// once, the line going with it and the pointer coming back, with the back sound of a click at rest
// (the board and the history have none); the click's release reaches nothing of the game's page,
// whose menu button lies under the close button. Then the scale found in one
// weighing, closed during the insect's last words, leaves solved without asking anything; and the
// workshop, left during the player's line after the keg was broken open or once the line is over
// and the results have still to come, by its close button or a right click, closes at once with
// the gunpowder and the bar in the inventory, the line no longer waited for. Left by a right click
// as the last object still flies into the formula, the workshop closes with the combination done
// and no line spoken: the keg's line, spoken at every performance, and the insect's line over the
// glue, spoken once only, whose flag then stays unset, so that the glue made again is told. No
// screen's sound tells a script that is gone ("Script introuvable" in the log).
#include "core/Core.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/Balance.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 800;
// Shorter than the line (about 3.5 s), longer than a page takes to close.
constexpr uint32_t CLOSE_MS = 1000;
// Longer than the line.
constexpr uint32_t LINE_MS = 5000;
// Longer than any line a screen speaks as it opens.
constexpr uint32_t QUIET_MS = 15000;

using e2e::Point;

e2e::StepList g_run;
// The kind of the screen under test, while it is open.
std::type_index g_screen = typeid(void);

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
CInterface* Page()
{
    CInterface* page = Core() ? Core()->GetCurrentInterface() : nullptr;
    return page != Core()->GetMainInterface() ? page : nullptr;
}
bool Speaking() { return Hud()->m_bDialoguePlaying || (Page() && Page()->IsDialogPlaying()); }
bool ScreenOpen()
{
    CInterface* page = Page();
    return page && std::type_index(typeid(*page)) == g_screen;
}

// What the game's page heard of its menu button since the last look ("nothing" when nothing).
std::string MenuButtonHeard()
{
    const std::string heard = e2e::Evaluate("MENU_BUTTON");
    e2e::RunOrFail("MENU_BUTTON = ''");
    return heard.empty() ? "nothing" : heard;
}

// Where the close button is drawn over the screen.
bool CloseButton(Point& point)
{
    CWidget* back = Hud() ? Hud()->m_pBackToGame : nullptr;
    if (!back || !back->m_bVisible)
        return false;
    point = e2e::WidgetPoint(back);
    return true;
}

// Whether the back sound was heard since the close button's press.
bool g_backSound = false;

void HearBackSound()
{
    CSoundManagerEx* sounds = Hud() ? Hud()->GetSoundManager() : nullptr;
    g_backSound = g_backSound || (sounds && sounds->IsSndPlaying("MI_SndBack"));
}

// A click on the close button as a player makes it (or, for button 1, a right click in the middle
// of the screen), then CLOSE_MS: from the press on, the back sound is listened for.
void ClickTheCloseButton(int button = 0)
{
    if (button == 0)
        g_run.MoveTo("the close button", CloseButton);
    else
        g_run.MoveTo("the middle of the screen", [](Point& point) {
            point = {e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2};
            return true;
        });
    g_run.Wait(150);
    g_run.Do([button] {
        g_backSound = false;
        InjectMouseButton(button, true);
    });
    g_run.Add([] {
        HearBackSound();
        return g_run.Waited(150);
    });
    g_run.Do([button] { InjectMouseButton(button, false); });
    g_run.Add([] {
        HearBackSound();
        return g_run.Waited(CLOSE_MS);
    });
}

const char* BackSound() { return g_backSound ? "the back sound" : "no sound"; }

void CloseDuringLine(const char* name, const char* open, bool speaks, const char* shut)
{
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([open] { e2e::RunOrFail(open); });
    g_run.Until(name, [] { return Page() != nullptr; });
    g_run.Do([] {
        CInterface* page = Page();
        g_screen = typeid(*page);
    });
    g_run.Wait(SETTLE_MS);
    g_run.Until("a quiet screen", [] { return !Speaking(); }, QUIET_MS);
    // A screen that speaks plays the line as its script does (it passes it on to the in-game
    // interface); over one that does not, the in-game interface speaks, in the screen's sounds.
    g_run.Do([name, speaks] {
        CSoundManagerEx* sounds = Page()->GetSoundManager() ? Page()->GetSoundManager() : Core()->GetSoundManager();
        if (speaks)
            e2e::RunOrFail("PlayDialog('Player', 0, 2025, 255, 255, 255)");
        else if (!Hud()->PlayDialog("Player", 0, 2025, 0xFFFFFF, sounds))
            e2e::Fail(std::string(name) + ": the line does not play");
    });
    g_run.Wait(300);
    g_run.Do([name] {
        if (!Speaking() || Core()->GetFlags().m_bCursorShown)
            e2e::Fail(std::string(name) + ": no line with the cursor off");
    });
    ClickTheCloseButton();
    g_run.Do([name] {
        std::fprintf(stderr, "%s: %s, the line %s, the pointer %s, %s, under it %s\n", name,
                     ScreenOpen() ? "still open" : "closed", Speaking() ? "goes on" : "stopped",
                     Core()->GetFlags().m_bCursorShown ? "back" : "off", BackSound(), MenuButtonHeard().c_str());
    });
    // A screen left open is closed by its script once its line is over (or, over a screen that
    // never ends it, once it should have).
    g_run.Add([] { return !ScreenOpen() || !Speaking() || g_run.Waited(LINE_MS); });
    g_run.Do([shut] {
        if (ScreenOpen())
            e2e::RunOrFail(shut);
    });
}

// The scale found in one weighing: the light isotope and another on the pans, the weighing, and a
// click on the close button while the insect speaks its last words.
void CloseTheScaleDuringItsLastWords()
{
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([] { e2e::RunOrFail("bPuzzleBalanceL = 1 StartPuzzle('Balance')"); });
    g_run.Until("the scale", [] { return dynamic_cast<CBalanceInterface*>(Page()) != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Until("the insect quiet", [] { return !Speaking(); }, QUIET_MS);
    g_run.Do([] {
        auto* scale = dynamic_cast<CBalanceInterface*>(Page());
        const int light = scale->GetLightIsotope();
        const int other = light == 0 ? 1 : 0;
        for (const auto& [cell, pan] :
             {std::pair<int, const char*>(light, "LEFT"), std::pair<int, const char*>(other, "RIGHT")})
        {
            scale->OnEvent(scale->GetCell(cell), WIDGET_CLIC, 1);
            scale->OnEvent(e2e::PageWidget(pan), WIDGET_RELEASE, 1);
        }
        scale->OnEvent(e2e::PageWidget("BUTTON"), WIDGET_CLIC, 1);
        scale->OnEvent(e2e::PageWidget("BUTTON"), WIDGET_RELEASE, 1);
    });
    g_run.Until("the insect's last words", [] {
        auto* scale = dynamic_cast<CBalanceInterface*>(Page());
        return scale && scale->GetDialogueLine() == 3836;
    });
    g_run.Wait(300);
    ClickTheCloseButton();
    g_run.Do([] {
        std::fprintf(stderr, "solved scale: %s, %s, QI history %s, %s, under it %s\n",
                     Page() ? "still open" : "closed",
                     Core()->GetOpenPage() ? "a page over the game" : "nothing over the game",
                     e2e::Evaluate("bPuzzleBalanceL").c_str(), BackSound(), MenuButtonHeard().c_str());
        if (Page())
            e2e::RunOrFail("CloseMessageBox() StopPuzzle()");
    });
}

// Where the workshop's widget whose name starts with the prefix is drawn.
auto WorkshopWidget(std::string prefix)
{
    return [prefix](Point& point) {
        CWidget* found = Page() ? e2e::FindWidgetByPrefix(Page()->GetRoot(), prefix) : nullptr;
        if (found)
            point = e2e::WidgetPoint(found);
        return found != nullptr;
    };
}

// The workshop given the two objects of a rule and opened from the hall, every object stored.
// Afresh, the inventory is emptied first (the workshop refuses a fourth copy of an object).
void OpenTheWorkshopWith(const char* first, const char* second, bool afresh)
{
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1") && !Core()->GetOpenPage(); });
    g_run.Do([first, second, afresh] {
        if (afresh)
            ResetInventory();
        e2e::RunOrFail((std::string("SendCommandInterface('AddItemToInventory', '") + first +
                        "') SendCommandInterface('AddItemToInventory', '" + second +
                        "') SendCommandInterface('OpenInventory', '')")
                           .c_str());
    });
    g_run.Until("the workshop", [] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        return workshop && workshop->m_bReady;
    });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the workshop's store-all", WorkshopWidget("StoreAll"));
}

// The keg broken open with the iron bar in the workshop: the player says what came of it, and a
// click that leaves, on the close button or a right one, during the line or once it has ended,
// before the results have landed.
void CloseTheWorkshopDuringTheKegsLine(const char* name, int button, bool afterTheLine)
{
    OpenTheWorkshopWith("TonneletDePoudre", "BarreDeFer", true);
    g_run.Click("the keg", WorkshopWidget("objinv(TonneletDePoudre "));
    g_run.Click("the iron bar", WorkshopWidget("objinv(BarreDeFer "));
    g_run.Until("the player's line", [] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        return workshop && workshop->m_nCombiState == 9 && Hud()->m_bDialoguePlaying;
    });
    g_run.Wait(300);
    if (afterTheLine)
        g_run.Until("the line's end", [] { return !Hud()->m_bDialoguePlaying; }, LINE_MS);
    g_run.Do([name] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        if (!workshop || !workshop->IsBusy())
            e2e::Fail(std::string(name) + ": the combination is over before the click");
    });
    ClickTheCloseButton(button);
    g_run.Do([name] {
        std::fprintf(stderr,
                     "workshop, %s: %s, the line %s, gunpowder %d, keg %d, bar %d, %s, under it %s, the line "
                     "waited for: %s\n",
                     name, Page() ? "still open" : "closed", Speaking() ? "goes on" : "stopped",
                     int(CountObject("PoudreAFusil")), int(CountObject("TonneletDePoudre")),
                     int(CountObject("BarreDeFer")), BackSound(), MenuButtonHeard().c_str(),
                     e2e::Evaluate("AtelierWaitEndOfVoixOff or 'nothing'").c_str());
        if (Page())
            e2e::RunOrFail("SendCommandInterface('QuitAtelier', '')");
    });
}

// The workshop given the two objects of a rule and opened; both stored, the first clicked.
void OpenTheWorkshopOn(const char* first, const char* second)
{
    OpenTheWorkshopWith(first, second, false);
    g_run.Click("the first object", WorkshopWidget(std::string("objinv(") + first + " "));
    g_run.MoveTo("the second object", WorkshopWidget(std::string("objinv(") + second + " "));
    g_run.Wait(150);
}

// The second object clicked, and a right click as it flies into the formula: the workshop
// closes with the combination done; said is whether a line was spoken since.
void LeaveAsTheSecondObjectFlies(const char* name, const char* result, const char* rule)
{
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Until("the object's flight", [] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        return workshop && workshop->m_nCombiState == 7 && !workshop->m_FlyingObjects.empty();
    });
    g_run.Do([] { InjectMouseButton(0, false); });
    g_run.Do([] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        if (!workshop || workshop->m_nCombiState != 7 || workshop->m_FlyingObjects.empty())
            e2e::Fail("the objects landed before the right click");
        e2e::RunOrFail("VoixOffLine = 'none'");
        InjectMouseButton(1, true);
    });
    g_run.Wait(150);
    g_run.Do([] { InjectMouseButton(1, false); });
    g_run.Wait(CLOSE_MS);
    g_run.Do([name, result, rule] {
        std::fprintf(stderr, "workshop, a right click as the %s flies: %s, the line %s, %s %d, flag %d\n", name,
                     Page() ? "still open" : "closed", Speaking() ? "spoken" : e2e::Evaluate("VoixOffLine").c_str(),
                     result, int(CountObject(result)), int(GetAtelierFlag(rule)));
        if (Page())
            e2e::RunOrFail("SendCommandInterface('QuitAtelier', '')");
    });
}

// The glue made again: the insect's line is spoken, its flag set.
void TheGlueMadeAgain()
{
    OpenTheWorkshopOn("ConcentreDYrsagtt", "SecretionVisqueuse");
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Wait(150);
    g_run.Do([] { InjectMouseButton(0, false); });
    g_run.Until("the insect's line", [] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        return workshop && workshop->m_nCombiState == 9 && Hud()->m_bDialoguePlaying;
    });
    g_run.Do([] {
        std::fprintf(stderr, "the glue made again: line %s spoken, flag %d\n", e2e::Evaluate("VoixOffLine").c_str(),
                     int(GetAtelierFlag("Combi112")));
    });
    g_run.Until("the line's end", [] { return !Hud()->m_bDialoguePlaying; }, LINE_MS);
    g_run.Until("the glue", [] {
        auto* workshop = dynamic_cast<CAtelierInterface*>(Page());
        return workshop && workshop->m_bReady && !workshop->IsBusy();
    });
    g_run.Do([] { e2e::RunOrFail("SendCommandInterface('QuitAtelier', '')"); });
}

void Script()
{
    g_run.Do([] {
        e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
    });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([] {
        e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2);
        // The game's page notes the presses and releases its menu button hears.
        e2e::RunOrFail("MENU_BUTTON = '' OLD_HUD_WIDGET = INTERFACE.WidgetNotify "
                       "function INTERFACE.WidgetNotify(w, e, i, a) if w == 'BackToGame' and e ~= 'Enter' "
                       "and e ~= 'Leave' then MENU_BUTTON = MENU_BUTTON .. e .. ';' end "
                       "return OLD_HUD_WIDGET(w, e, i, a) end");
        e2e::RunOrFail("StockVendingMachine() GameState.money = 200 SendCommandInterface('AddKnownIdeogram', '8') "
                       "SendCommandInterface('AddItemToInventory', 'Lampe')");
    });
    const struct
    {
        const char* name;
        const char* open;
        bool speaks;
        const char* shut = "StopPuzzle()";
    } screens[] = {
        {"workshop", "SendCommandInterface('OpenInventory', '')", true, "SendCommandInterface('QuitAtelier', '')"},
        {"journal", "StartPuzzle('Journal')", false},
        {"board", "StartPuzzle('Enquete')", true},
        {"book", "StartPuzzle('Ideogramme')", false},
        {"history", "StartPuzzle('CombiHistory')", false},
        {"shapes", "StartPuzzle('Polygones')", true},
        {"letter", "StartPuzzle('ZoomLettreDechiree')", true},
        {"vending", "StartPuzzle('Distributeur')", true},
        {"scale", "StartPuzzle('Balance')", true},
    };
    for (const auto& screen : screens)
        CloseDuringLine(screen.name, screen.open, screen.speaks, screen.shut);
    CloseTheScaleDuringItsLastWords();
    CloseTheWorkshopDuringTheKegsLine("the close button during the line", 0, false);
    CloseTheWorkshopDuringTheKegsLine("a right click during the line", 1, false);
    CloseTheWorkshopDuringTheKegsLine("the close button after the line", 0, true);
    CloseTheWorkshopDuringTheKegsLine("a right click after the line", 1, true);
    g_run.Do([] { ResetInventory(); });
    OpenTheWorkshopOn("TonneletDePoudre", "BarreDeFer");
    LeaveAsTheSecondObjectFlies("bar", "PoudreAFusil", "Combi070");
    OpenTheWorkshopOn("ConcentreDYrsagtt", "SecretionVisqueuse");
    LeaveAsTheSecondObjectFlies("secretion", "GluanceDYrshnouff", "Combi112");
    TheGlueMadeAgain();
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "close during a line e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, OneClickOnAScreensCloseButtonLeavesItWhileALineIsSpoken)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // The screens are laid out for 1024 x 768.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\nbUse32BitsScreen=1\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "workshop: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "journal: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "board: closed, the line stopped, the pointer back, no sound, under it nothing\n"
                "book: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "history: closed, the line stopped, the pointer back, no sound, under it nothing\n"
                "shapes: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "letter: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "vending: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "scale: closed, the line stopped, the pointer back, the back sound, under it nothing\n"
                "solved scale: closed, nothing over the game, QI history 2, the back sound, under it nothing\n"
                "workshop, the close button during the line: closed, the line stopped, gunpowder 1, keg 0, bar 1, "
                "the back sound, under it nothing, the line waited for: nothing\n"
                "workshop, a right click during the line: closed, the line stopped, gunpowder 1, keg 0, bar 1, "
                "no sound, under it nothing, the line waited for: nothing\n"
                "workshop, the close button after the line: closed, the line stopped, gunpowder 1, keg 0, bar 1, "
                "the back sound, under it nothing, the line waited for: nothing\n"
                "workshop, a right click after the line: closed, the line stopped, gunpowder 1, keg 0, bar 1, "
                "no sound, under it nothing, the line waited for: nothing\n"
                "workshop, a right click as the bar flies: closed, the line none, PoudreAFusil 1, flag 0\n"
                "workshop, a right click as the secretion flies: closed, the line none, GluanceDYrshnouff 1, flag 0\n"
                "the glue made again: line 2199 spoken, flag 1\n"
                "ended");
    SetProgramPath("");
    // The screens' sounds went with them, telling no script that was gone.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("Script introuvable"), std::string::npos) << log;
}
