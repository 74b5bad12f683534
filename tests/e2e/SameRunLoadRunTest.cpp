// A load in the same run puts back exactly what was saved, end to end and with the mouse: the game
// application starts in a process of its own on a copy of the sample data, and a new game is
// played. At each case of the table the game is saved (by the quick save of the game's menu, or
// into a new save of the save page) and its state read (every variable of the scripts, the parts
// of a saved game, the objects the scenes show, the cabinet's seals, the cans standing, the
// ideogram book: E2eGameState.h); then the case's change is played, the save loaded again (the
// quick load, or the last save of the load page), and the state read once the game is back where
// it was saved must be the one read at the save. The first case is a game saved as a game made
// before the story held the shooter (its record of the story lacks SHOOTER): the shooter comes
// back as a new game has it. A ball thrown just before the game's menu opens is at rest after the
// load, and no miss of it is told.
//
// Two programs play the table, each from a new game: the hall and the bench, then the cabinet,
// the desk and the attic. Every click is made where the thing is drawn (E2eStory.h).
#include "core/Core.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eGameState.h"
#include "E2eScene.h"
#include "E2eSteps.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 280.0;
constexpr uint32_t SETTLE_MS = 600;

using e2e::StepList;

e2e::StepList g_run;
e2e::GameState g_saved;

CCore* Core() { return CCore::PeekCore(); }

bool InScene(const char* scene) { return e2e::InPlayerScene(scene); }

void TurnTo(const char* zone, bool right) { g_run.TurnTo(zone, right, SETTLE_MS); }

void GoThrough(const char* zone, const char* scene) { g_run.GoThrough(zone, scene, SETTLE_MS); }

void OpenWorkshop() { e2e::OpenWorkshop(g_run, SETTLE_MS); }

void CloseWorkshop(const char* scene) { e2e::CloseWorkshop(g_run, scene, SETTLE_MS); }

void StoreAll()
{
    g_run.Click("the store-all button", e2e::PageWidgetStarting("StoreAll"));
    g_run.Until("the pile stored", [] { return e2e::WorkshopIdle() && GetInventory().m_Arrivals.empty(); });
}

// An object of the bench taken into the hand.
void TakeFromTheBench(const char* what, StepList::Where place, const char* object)
{
    g_run.Click(what, std::move(place));
    g_run.Until(what, [object] { return HasObject(object, true); });
    g_run.Wait(SETTLE_MS);
}

// The record of the story that a game saved before the story held the shooter has: SHOOTER left
// out while the game is saved, then the scripts as they are.
void SaveWithoutTheShooter()
{
    g_run.Do([] {
        e2e::RunOrFail("E2E_STORY = SAVEARRAYS.Story SAVEARRAYS.Story = function() "
                       "local story = E2E_STORY() story.SHOOTER = nil return story end");
    });
}

void TheScriptsAsTheyAre()
{
    g_run.Do([] { e2e::RunOrFail("SAVEARRAYS.Story = E2E_STORY E2E_STORY = nil"); });
}

// The steps to the place of the save (from where the case before left the game), the change
// played after the save, and what is looked at as soon as the game is back (when anything is).
struct Case
{
    const char* what;
    bool quick;
    const char* scene;
    void (*before)();
    void (*change)();
    void (*atTheReturn)() = nullptr;
};

void Nothing() {}

// The log the game writes, as it is now.
std::string GameLog()
{
    const char* log = std::getenv("ALDANE_E2E_LOG");
    return log ? test::ReadFile(log) : std::string();
}

// The view turned from a can that stands as far again as the next one stands from it: onto the
// place of a can knocked down, or past the row. A ball thrown there misses and flies its whole way.
void AimPastTheCans()
{
    g_run.Do([] {
        std::vector<std::pair<float, float>> standing;
        for (const char* can : {"CanA", "CanB", "CanC"})
        {
            C3DVector direction;
            float yaw = 0, pitchDown = 0;
            if (e2e::SpriteDirection(can, direction))
            {
                e2e::HeadingOf(direction, yaw, pitchDown);
                standing.emplace_back(yaw, pitchDown);
            }
        }
        if (standing.size() < 2)
            e2e::Fail("fewer than two cans stand to aim past");
        e2e::Look(2 * standing[0].first - standing[1].first, standing[0].second);
    });
    g_run.Wait(SETTLE_MS);
}

// The ball thrown just before the game's menu opens waits in its flight while the menu shows; the
// load puts it back at rest under the shelf, so that no miss of the game left is told after the
// load (the ball's flight lasts well under two seconds).
void NoBallFallsAfterTheLoad()
{
    g_run.Wait(2000);
    g_run.Do([] {
        const std::string log = GameLog();
        const size_t load = log.rfind("Slots: quick load: 0");
        if (load != std::string::npos && log.find("Warp_1: the ball fell", load) != std::string::npos)
            std::fprintf(stderr, "the ball thrown before the load fell after it\n");
    });
}

const Case kHallAndBench[] = {
    {"a record of the story without the shooter", false, "Warp_1", &SaveWithoutTheShooter,
     [] {
         TheScriptsAsTheyAre();
         e2e::KnockACanDown(g_run, SETTLE_MS);
     }},
    {"a can knocked down", true, "Warp_1", [] { e2e::KnockACanDown(g_run, SETTLE_MS); },
     [] { e2e::KnockACanDown(g_run, SETTLE_MS); }},
    {"a ball in flight", true, "Warp_1", &AimPastTheCans,
     [] { g_run.Click("the ball", StepList::SceneItem("Throw")); }, &NoBallFallsAfterTheLoad},
    {"the workshop's help", false, "Warp_1", &Nothing,
     [] {
         OpenWorkshop();
         CloseWorkshop("Warp_1");
     }},
    {"a bench object taken", true, "Bench",
     [] {
         TurnTo("ToWarp2", false);
         GoThrough("ToWarp2", "Warp_2");
         TurnTo("ToBench", true);
         GoThrough("ToBench", "Bench");
     },
     [] { TakeFromTheBench("the feather", StepList::SceneItem("BenchPlume"), "Plume"); }},
    {"a tab's contents", false, "Bench",
     [] {
         TakeFromTheBench("the short strap", e2e::BenchPlace(0), "SangleCourte");
         TakeFromTheBench("the middle strap", e2e::BenchPlace(1), "SangleMoyenne");
         OpenWorkshop();
         StoreAll();
         CloseWorkshop("Bench");
     },
     [] {
         TakeFromTheBench("the pan", e2e::BenchPlace(2), "Casserole");
         OpenWorkshop();
         StoreAll();
         CloseWorkshop("Bench");
     }},
    // The middle strap, in hand when the workshop opened before, was carried out of it.
    {"a once-only combination", true, "Bench", &Nothing,
     [] {
         OpenWorkshop();
         g_run.Click("the short strap's cell, the middle strap carried",
                     e2e::PageWidgetStarting("objinv(SangleCourte "));
         g_run.Until("the long strap", [] { return e2e::WorkshopIdle() && !GetInventory().m_Arrivals.empty(); });
         g_run.Wait(SETTLE_MS);
         StoreAll();
         CloseWorkshop("Bench");
     }},
};

const Case kCabinetDeskAndAttic[] = {
    {"a drawer solved", false, "Cabinet",
     [] {
         TurnTo("ToWarp2", false);
         GoThrough("ToWarp2", "Warp_2");
         TurnTo("ToCabinet", true);
         GoThrough("ToCabinet", "Cabinet");
     },
     [] { e2e::SolveDrawer(g_run, "DrawerTaps", SETTLE_MS); }},
    {"a journal entry", true, "Warp_2", [] { GoThrough("Leave", "Warp_2"); },
     [] {
         TurnTo("ToDesk", false);
         GoThrough("ToDesk", "Desk");
         g_run.Click("the note", StepList::SceneItem("DeskNote"));
         g_run.Until("the journal", [] { return HasObject("Note", true) && Core()->GetOpenPage() != nullptr; });
         g_run.Wait(SETTLE_MS);
         g_run.Click("the journal's back button", e2e::BackToGame());
         g_run.Until("the desk again", [] { return InScene("Desk"); });
         g_run.Wait(SETTLE_MS);
         GoThrough("Leave", "Warp_2");
     }},
    {"a subject asked", false, "Warp_1",
     [] {
         TurnTo("ToWarp1", false);
         GoThrough("ToWarp1", "Warp_1");
     },
     [] {
         // Up the stairs; the guardian asked what his sign means, which he teaches with his book.
         TurnTo("ToWarp3", true);
         g_run.Click("the stairs", StepList::SceneItem("ToWarp3"));
         g_run.Until("the subjects", [] { return !e2e::ChoiceTexts().empty(); }, 60000);
         g_run.Wait(300);
         g_run.Click("the sign's subject", e2e::Choice(5112));
         g_run.Until("the book of signs", [] { return Core()->GetOpenPage() != nullptr; }, 60000);
         g_run.Wait(SETTLE_MS);
         g_run.Click("the book's back button", e2e::BackToGame());
         g_run.Until("the subjects again", [] { return !e2e::ChoiceTexts().empty(); }, 60000);
         g_run.Wait(300);
         g_run.Click("the way out of the conversation", e2e::Choice(5113));
         g_run.Until("the attic", [] { return InScene("Warp_3"); });
         g_run.Wait(SETTLE_MS);
         TurnTo("ToWarp1", true);
         GoThrough("ToWarp1", "Warp_1");
     }},
};

void ReadTheSave() { g_saved = e2e::ReadGameState(); }

void PlayCase(const Case& c)
{
    c.before();
    if (c.quick)
        e2e::QuickSave(g_run, c.scene, &ReadTheSave, SETTLE_MS);
    else
        e2e::SaveIntoANewSave(g_run, &ReadTheSave, SETTLE_MS);
    c.change();
    if (c.quick)
        e2e::QuickLoad(g_run, c.scene);
    else
        e2e::LoadTheLastSave(g_run, c.scene);
    if (c.atTheReturn)
        c.atTheReturn();
    g_run.Wait(SETTLE_MS);
    g_run.Do([c] {
        const std::string differences =
            e2e::GameStateDifferences(g_saved, e2e::ReadGameState(), &e2e::LoadsMayDiffer);
        std::fprintf(stderr, "%s, %s: %s\n", c.what, c.quick ? "quick load" : "load",
                     differences.empty() ? "as saved" : ("unlike the save in\n" + differences).c_str());
    });
}

template <size_t N>
void PlayTheCases(const Case (&cases)[N])
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the new game button", e2e::MenuButton("NewGame"));
    g_run.Until("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Until("the hall", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    for (const Case& c : cases)
        PlayCase(c);
    g_run.EndGame();
}

void Drive(CTimedTask*)
{
    if (!Core() || !e2e::Hud())
        return;
    g_run.Drive();
}

[[noreturn]] void RunGame(void (*script)())
{
    script();
    e2e::RunGameApp(
        {{"same-run load e2e failed", g_run.StepNumber(), g_run.LastStep(), &Drive, DRIVER_LIMIT_SECONDS}});
}

// What the cases print: each case's name and how its game was loaded, then "as saved".
template <size_t N>
std::string Expected(const Case (&cases)[N])
{
    std::string expected;
    for (const Case& c : cases)
        expected += std::string(c.what) + ", " + (c.quick ? "quick load" : "load") + ": as saved\n";
    return expected + "ended";
}

void PlayInAProgram(void (*script)(), const std::string& expected)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    EXPECT_EXIT(RunGame(script), ::testing::ExitedWithCode(0), expected);
    SetProgramPath("");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
}
} // namespace

TEST(EndToEnd, ALoadInTheSameRunPutsBackTheHallAndTheBenchAsSaved)
{
    PlayInAProgram([] { PlayTheCases(kHallAndBench); }, Expected(kHallAndBench));
}

TEST(EndToEnd, ALoadInTheSameRunPutsBackTheCabinetTheDeskAndTheAtticAsSaved)
{
    PlayInAProgram([] { PlayTheCases(kCabinetDeskAndAttic); }, Expected(kCabinetDeskAndAttic));
}
