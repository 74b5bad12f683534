// A saved game gives the story back as it was saved, end to end and with the mouse: the game
// application starts in a process of its own on a copy of the sample data. A new game is played
// late into the story: the shooter's three cans knocked down in the hall, every subject asked of
// the attic's guardian and his book of signs read, the telescope looked through, every drawer of
// the cabinet solved and the control box's needles set to the beam, the straps taken from the bench
// and made into the long strap in the workshop, and the pebble taken, which stays in the hand. The
// game is saved there, on the bench, into a new save, and the game's state is read (every variable
// of the scripts, the puzzles' and the drawers' state, the objects and the hand, the conversations
// and the counters, the score: E2eGameState.h); then again in the hall by the quick save. The
// player then finishes: the long strap carried up to the attic door, the keypad answered, the
// ending, the credits with the score. The program ends.
//
// A second run of the program loads the save from the main menu's load page, named in the game's
// language: the game's state is the one read at the save. The player then takes the feather and
// walks to the hall, and the in-game menu's quick load gives the state quick saved there back
// within the same run, the feather on the bench again. Finishing as before ends on the same score;
// the newcomer's controls are told at the new game only.
//
// Every click is made where the thing is drawn (E2eStory.h).
#include "core/Core.h"
#include "display/Input.h"
#include "game/app/Credits.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/ClavierNumerique.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/LstBoxItem.h"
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
#include <memory>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 280.0;
constexpr uint32_t SETTLE_MS = 600;

using e2e::BackToGame;
using e2e::Current;
using e2e::Fail;
using e2e::Hud;
using e2e::StepList;

e2e::StepList g_run;
// Where the first run leaves the state it saved, for the second.
std::string g_stateFile;

CCore* Core() { return CCore::PeekCore(); }

bool InScene(const char* scene) { return e2e::InPlayerScene(scene); }

void TurnTo(const char* zone, bool right) { g_run.TurnTo(zone, right, SETTLE_MS); }

void GoThrough(const char* zone, const char* scene) { g_run.GoThrough(zone, scene, SETTLE_MS); }

// The state as "name<TAB>value" lines, the line ends, tabs and backslashes of a value escaped.
std::string Written(const e2e::GameState& state)
{
    std::string text;
    for (const auto& [name, value] : state)
    {
        text += name + "\t";
        for (char c : value)
            text += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : c == '\\' ? std::string("\\\\")
                                                                                               : std::string(1, c);
        text += "\n";
    }
    return text;
}

e2e::GameState Read(const std::string& text)
{
    e2e::GameState state;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const size_t tab = line.find('\t');
        std::string value;
        for (size_t i = tab + 1; i < line.size(); ++i)
        {
            if (line[i] == '\\' && i + 1 < line.size())
            {
                const char escaped = line[++i];
                value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            else
                value += line[i];
        }
        state[line.substr(0, tab)] = value;
    }
    return state;
}

// The shooter's three cans knocked down one after the other.
void KnockTheCansDown()
{
    for (int k = 0; k < 3; ++k)
        e2e::KnockACanDown(g_run, SETTLE_MS);
    g_run.Do([] { std::fprintf(stderr, "the cans: %s down\n", e2e::Evaluate("SHOOTER.count").c_str()); });
}

// Up the stairs, every subject asked of the guardian (the last opens his book, read and closed),
// the telescope looked through, and down to the hall.
void TheAttic()
{
    TurnTo("ToWarp3", true);
    g_run.Click("the stairs", StepList::SceneItem("ToWarp3"));
    for (int32_t id : {5110, 5111, 5112})
    {
        g_run.Until("the subjects", [] { return !e2e::ChoiceTexts().empty(); }, 60000);
        g_run.Wait(300);
        g_run.Click("a subject", e2e::Choice(id));
        g_run.Until("the answer", [] { return Hud()->IsDialogPlaying(); });
    }
    g_run.Until("the book of signs", [] { return Core()->GetOpenPage() != nullptr; }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Click("the book's back button", BackToGame());
    g_run.Until("the attic again", [] { return InScene("Warp_3"); });
    g_run.Wait(SETTLE_MS);
    e2e::LookThroughTheTelescope(g_run, SETTLE_MS);
    TurnTo("ToWarp1", true);
    GoThrough("ToWarp1", "Warp_1");
}

// Through the workshop to the cabinet, whose every drawer is solved and whose control box lights
// its beam; then to the bench.
void TheCabinetAndTheBench()
{
    TurnTo("ToWarp2", false);
    GoThrough("ToWarp2", "Warp_2");
    TurnTo("ToCabinet", true);
    GoThrough("ToCabinet", "Cabinet");
    for (const char* drawer : {"DrawerTaps", "DrawerGrid", "DrawerLevers", "DrawerScale", "DrawerShapes",
                               "DrawerEducator"})
        e2e::SolveDrawer(g_run, drawer, SETTLE_MS);
    e2e::SetTheControlBox(g_run, SETTLE_MS);
    GoThrough("Leave", "Warp_2");
    TurnTo("ToBench", true);
    GoThrough("ToBench", "Bench");
}

void OpenWorkshop() { e2e::OpenWorkshop(g_run, SETTLE_MS); }

void CloseWorkshop(const char* scene) { e2e::CloseWorkshop(g_run, scene, SETTLE_MS); }

// The straps taken and made into the long strap (the middle strap, in hand, is carried into the
// workshop and dropped on the short one), stored in the workshop; then the pebble taken, which
// stays in the hand.
void TheStrapsAndThePebble()
{
    g_run.Click("the short strap", e2e::BenchPlace(0));
    g_run.Until("the short strap taken", [] { return HasObject("SangleCourte", true); });
    g_run.Click("the middle strap", e2e::BenchPlace(1));
    g_run.Until("the middle strap taken", [] { return HasObject("SangleMoyenne", true); });
    g_run.Wait(SETTLE_MS);
    OpenWorkshop();
    g_run.Click("the store-all button", e2e::PageWidgetStarting("StoreAll"));
    g_run.Until("the pile stored", [] { return e2e::WorkshopIdle() && GetInventory().m_Arrivals.empty(); });
    g_run.Click("the short strap's cell, the middle strap carried", e2e::PageWidgetStarting("objinv(SangleCourte "));
    g_run.Until("the long strap", [] { return e2e::WorkshopIdle() && !GetInventory().m_Arrivals.empty(); });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the store-all button", e2e::PageWidgetStarting("StoreAll"));
    g_run.Until("the long strap stored", [] { return e2e::WorkshopIdle() && GetInventory().m_Arrivals.empty(); });
    CloseWorkshop("Bench");
    g_run.Click("the pebble", StepList::SceneItem("BenchCaillou"));
    g_run.Until("the pebble in hand", [] {
        return Hud()->GetDraggedItem() && Hud()->GetDraggedItem()->GetName() == "Caillou";
    });
    g_run.Wait(SETTLE_MS);
}

void GameMenuLink(int link, const char* page) { e2e::GameMenuLink(g_run, link, page); }

// Saved into a new save from the save page; the state is read once the save is listed.
void SaveIntoANewSave(e2e::GameState& saved)
{
    e2e::SaveIntoANewSave(
        g_run,
        [&saved] {
            saved = e2e::ReadGameState();
            auto* list = dynamic_cast<CLstBoxItem*>(Core()->FindItem("SaveList"));
            std::fprintf(stderr, "saved as \"%s\"\n", std::string(list->GetLine(0)).substr(0, 9).c_str());
        },
        SETTLE_MS);
}

// The quick save of the game's menu; the state is read once it is done.
void QuickSave(const char* scene, e2e::GameState& saved)
{
    e2e::QuickSave(g_run, scene, [&saved] { saved = e2e::ReadGameState(); }, SETTLE_MS);
}

// From the bench to the hall, through the workshop.
void BenchToHall()
{
    GoThrough("Leave", "Warp_2");
    TurnTo("ToWarp1", false);
    GoThrough("ToWarp1", "Warp_1");
}

// From the hall to the credits: the pebble in the hand, carried into the workshop, put down in a
// cell, and the long strap out of the workshop into the hand, up to the attic door, the keypad, the
// ending; the score the credits show is kept.
void Finish(int& score)
{
    OpenWorkshop();
    g_run.Click("an empty cell, the pebble carried", e2e::PageWidgetStarting("voidinv("));
    g_run.Until("the pebble put down", [] { return GetInventory().m_Carried.IsEmpty(); });
    g_run.Click("the long strap's cell", e2e::PageWidgetStarting("objinv(SangleLongue "));
    g_run.Until("the long strap carried", [] { return GetInventory().m_Carried.m_Name == "SangleLongue"; });
    g_run.Wait(SETTLE_MS);
    CloseWorkshop("Warp_1");
    TurnTo("ToWarp3", true);
    g_run.Click("the stairs", StepList::SceneItem("ToWarp3"));
    g_run.Until("the attic", [] { return InScene("Warp_3"); }, 60000);
    g_run.Wait(SETTLE_MS);
    TurnTo("AtticDoor", false);
    g_run.Click("the attic door", StepList::SceneItem("AtticDoor"));
    g_run.Until("the keypad", [] { return Current<CClavierNumeriqueInterface>() != nullptr; });
    g_run.Wait(SETTLE_MS);
    e2e::AnswerTheKeypad(g_run);
    g_run.Until("the credits", [] { return Current<CCreditsInterface>() != nullptr; }, 120000);
    g_run.Do([&score] {
        score = Hud()->GetQI();
        std::fprintf(stderr, "the credits: score %d\n", score);
    });
}

e2e::GameState g_saved, g_quickSaved;
int g_score = 0;

void PlayAndSave()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the new game button", e2e::MenuButton("NewGame"));
    g_run.Until("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Until("the hall", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    KnockTheCansDown();
    TheAttic();
    TheCabinetAndTheBench();
    TheStrapsAndThePebble();
    SaveIntoANewSave(g_saved);
    g_run.Do([] { test::WriteFile(g_stateFile, Written(g_saved)); });
    BenchToHall();
    QuickSave("Warp_1", g_quickSaved);
    g_run.Do([] { test::WriteFile(g_stateFile + ".quick", Written(g_quickSaved)); });
    Finish(g_score);
    g_run.Do([] { test::WriteFile(g_stateFile + ".score", std::to_string(g_score)); });
    g_run.EndGame();
}

// Whether the game's state now is the one saved into the file; the differences are printed.
void CompareWithTheSave(const char* when, const char* suffix)
{
    g_run.Do([when, suffix] {
        const std::string differences = e2e::GameStateDifferences(Read(test::ReadFile(g_stateFile + suffix)),
                                                                   e2e::ReadGameState(), &e2e::LoadsMayDiffer);
        std::fprintf(stderr, "%s: %s\n", when,
                     differences.empty() ? "as saved" : ("unlike the save in\n" + differences).c_str());
    });
}

void LoadAndFinish()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the load button", e2e::MenuButton("Load"));
    g_run.Until("the load page", [] { return e2e::MenuPageName() == "Load"; });
    g_run.Wait(300);
    g_run.Do([] {
        auto* list = dynamic_cast<CLstBoxItem*>(Core()->FindItem("LoadList"));
        std::fprintf(stderr, "the load page lists \"%s\"\n",
                     list && list->GetCount() > 0 ? std::string(list->GetLine(0)).substr(0, 9).c_str() : "nothing");
    });
    g_run.Click("the load link", StepList::Link("LoadLinks", 1));
    g_run.Until("the bench", [] { return e2e::BackAfterTheLoad("Bench"); }, 60000);
    g_run.Wait(SETTLE_MS);
    CompareWithTheSave("loaded from the main menu", "");

    // The feather taken and the hall reached: the quick load gives the game quick saved there
    // back, the feather on the bench again.
    g_run.Click("the feather", StepList::SceneItem("BenchPlume"));
    g_run.Until("the feather in hand", [] {
        return Hud()->GetDraggedItem() && Hud()->GetDraggedItem()->GetName() == "Plume";
    });
    BenchToHall();
    e2e::QuickLoad(g_run, "Warp_1");
    g_run.Wait(SETTLE_MS);
    CompareWithTheSave("quick loaded in the same run", ".quick");

    Finish(g_score);
    g_run.Do([] {
        const std::string before = test::ReadFile(g_stateFile + ".score");
        std::fprintf(stderr, "the score: %s\n",
                     std::to_string(g_score) == before ? "as in the play without a load"
                                                        : ("unlike " + before + " without a load").c_str());
    });
    g_run.EndGame();
}

// A game saved as the game saved before it carried the whole story: the game's state, the
// educator's level and the view only. It loads with what it holds; what it does not hold is as a
// new game has it (the cans the shooter knocked down since stand again, the score is 0).
void LoadAnOlderSave()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the new game button", e2e::MenuButton("NewGame"));
    g_run.Until("the hall", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        e2e::RunOrFail("GameState.doorOpen = 1 GameState.deskKeyTaken = 1 nEducateurHarmoniqueLevel = 2 "
                       "SaveWarpState() "
                       "local names = { 'CurViewQuaternion0', 'CurViewQuaternion1', 'CurViewQuaternion2', "
                       "'CurViewQuaternion3', 'CurViewTranslation0', 'CurViewTranslation1', 'CurViewTranslation2', "
                       "'CurViewFOV' } "
                       "AddVariableSav('GameState') AddVariableSav('nEducateurHarmoniqueLevel') AddVariableSav('CurScene') "
                       "for i = 1, getn(names) do AddVariableSav(names[i]) end "
                       "UpdateTextSav(SendCommand('GetProfile', '')) E2E_SAVED = SaveGameSav(1, 'Hall') "
                       "SHOOTER.down.Ca1 = 1 SHOOTER.count = 1 nQI = 30 GameState.doorOpen = 0 "
                       "nEducateurHarmoniqueLevel = 0");
        std::fprintf(stderr, "saved the older way: %s\n", e2e::Evaluate("E2E_SAVED").c_str());
    });
    GameMenuLink(3, "the load link");
    g_run.Until("the load page", [] { return e2e::MenuPageName() == "Load"; });
    g_run.Wait(300);
    g_run.Click("the load page's load link", StepList::Link("LoadLinks", 1));
    g_run.Until("the hall after the load", [] { return e2e::BackAfterTheLoad("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        std::fprintf(stderr, "loaded: door %s, desk key %s, educator level %s, cans down %s, score %s (%d shown)\n",
                     e2e::Evaluate("GameState.doorOpen").c_str(), e2e::Evaluate("GameState.deskKeyTaken").c_str(),
                     e2e::Evaluate("nEducateurHarmoniqueLevel").c_str(), e2e::Evaluate("SHOOTER.count").c_str(),
                     e2e::Evaluate("nQI").c_str(), Hud()->GetQI());
    });
    g_run.EndGame();
}

void Drive(CTimedTask*)
{
    if (!Core() || !Hud())
        return;
    g_run.Drive();
}

[[noreturn]] void RunGame(void (*script)())
{
    script();
    e2e::RunGameApp({{"story load e2e failed", g_run.StepNumber(), g_run.LastStep(), &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, ALoadInANewRunOrTheSameGivesBackTheStoryAsSavedAndEndsOnTheSameScore)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_stateFile = dir / "saved-state";

    EXPECT_EXIT(RunGame(&PlayAndSave), ::testing::ExitedWithCode(0),
                "the cans: 3 down\n"
                "DrawerTaps solved\nDrawerGrid solved\nDrawerLevers solved\nDrawerScale solved\n"
                "DrawerShapes solved\nDrawerEducator solved\n"
                "the control box: needles at 7 and 4, the beam shown\n"
                "saved as \"L'.tabli \"\n"
                "keypad: [0-9]+ twenties and [0-9]+ units asked\n"
                "the credits: score [1-9][0-9]*\n"
                "ended");
    // The newcomer's controls are told at the new game, and not again as a saved game comes back.
    auto toldControls = [&dir] {
        const std::string log = test::ReadFile(dir / "inst/bin/report.log");
        EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
        size_t told = 0;
        for (size_t at = log.find("Interface: the controls told"); at != std::string::npos;
             at = log.find("Interface: the controls told", at + 1))
            ++told;
        return told;
    };
    EXPECT_EQ(toldControls(), 1u);
    EXPECT_EXIT(RunGame(&LoadAndFinish), ::testing::ExitedWithCode(0),
                "the load page lists \"L'.tabli \"\n"
                "loaded from the main menu: as saved\n"
                "quick loaded in the same run: as saved\n"
                "keypad: [0-9]+ twenties and [0-9]+ units asked\n"
                "the credits: score [1-9][0-9]*\n"
                "the score: as in the play without a load\n"
                "ended");
    SetProgramPath("");
    EXPECT_EQ(toldControls(), 0u);
}

TEST(EndToEnd, AGameSavedBeforeTheWholeStoryWasLoadsWithWhatItHolds)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    EXPECT_EXIT(RunGame(&LoadAnOlderSave), ::testing::ExitedWithCode(0),
                "saved the older way: 0\n"
                "loaded: door 1, desk key 1, educator level 2, cans down 0, score 0 \\(0 shown\\)\n"
                "ended");
    SetProgramPath("");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
}
