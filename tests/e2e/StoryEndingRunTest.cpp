// The sample's story to its end, played with the mouse as a player plays it: the game application
// starts in a process of its own on a copy of the sample data. The main menu's credits come first
// and give the menu back with its music and its pointer. Then a new game: the intro, the hall, up
// the stairs to the attic, where the guardian greets the player (his first line with its
// subtitle) and answers one question after the other until the player has asked them all (the
// last opens his book of signs); the telescope at the window is looked through. Down to the
// workshop and its cabinet, whose scale's insect speaks with its subtitle and whose control box's
// needles are set to 7 and 4, which lights its beam; to the workshop's bench, whose two straps the
// workshop combines into the long strap; carried up to the attic, the strap opens the door's
// keypad, whose sum is built with clicks on its keys. The ending movie plays (the house at dawn,
// with lines of its own), then the credits, and the main menu comes back with no game behind it.
// Its "new game" then starts a game as the first start did: every variable of the scripts, the
// puzzles' and the drawers' state, the objects, the conversations and the counters (E2eGameState.h)
// are as they were in the hall of the first game.
//
// Every click is made where the thing is drawn: widgets by their rectangles, zones and sprite
// warps where they answer the mouse on the screen (the view turned until they are in sight).
// ALDANE_E2E_SHOTS=<folder> keeps a PNG screenshot of each checked step there.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Credits.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/BoitierDeCommande.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/LongueVue.h"
#include "movie/MovieItem.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eGameState.h"
#include "E2eSteps.h"
#include "E2eStory.h"
#include "E2eSubtitles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 280.0;
constexpr uint32_t SETTLE_MS = 600;

using e2e::Fail;
using e2e::BackToGame;
using e2e::BenchPlace;
using e2e::Current;
using e2e::Hud;
using e2e::MainMenu;
using e2e::MenuButton;
using e2e::Point;
using e2e::WorkshopIdle;

e2e::StepList g_run;
int g_shots = 0;

CCore* Core() { return CCore::PeekCore(); }

bool InScene(const char* scene) { return e2e::InPlayerScene(scene); }

void Shoot(const char* name)
{
    char numbered[64];
    std::snprintf(numbered, sizeof numbered, "ending-%02d-%s", ++g_shots, name);
    e2e::WriteShot(numbered, e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
}

e2e::StepList::Where SceneItem(const char* name) { return e2e::StepList::SceneItem(name); }

// The text on the game's message area (the subtitles, the workshop's texts), "" when it is hidden.
std::string Subtitle() { return e2e::PartText(Hud()->m_pActiveInfoArea); }

void TurnTo(const char* zone, bool right) { g_run.TurnTo(zone, right, SETTLE_MS); }

void GoThrough(const char* zone, const char* scene) { g_run.GoThrough(zone, scene, SETTLE_MS); }

void RightClick() { g_run.RightClick(); }

// The lines the player was given to read, under the movies and over the voices.
e2e::SubtitleWatch g_subtitles;

// Where each subject was drawn when the list first showed, and the subjects found elsewhere at a
// later showing or not lit under the pointer.
std::map<int32_t, e2e::ShownChoice> g_choicePlaces;
std::string g_choicesMoved, g_choicesUnlit;

void NoteChoicePlaces()
{
    for (const e2e::ShownChoice& choice : e2e::ShownChoices())
    {
        auto first = g_choicePlaces.emplace(choice.id, choice).first->second;
        if (first.left != choice.left || first.top != choice.top || first.right != choice.right ||
            first.bottom != choice.bottom)
            g_choicesMoved += (g_choicesMoved.empty() ? "" : ", ") + choice.text;
    }
}

// The pointer put on each subject in turn, as a player reads the list with it: each lights.
void LightEachChoice()
{
    auto next = std::make_shared<size_t>(0);
    auto moved = std::make_shared<bool>(false);
    auto mark = std::make_shared<e2e::Mark>();
    g_run.Add([next, moved, mark] {
        const std::vector<e2e::ShownChoice> choices = e2e::ShownChoices();
        if (*next >= choices.size())
        {
            *next = 0;
            return true;
        }
        const e2e::ShownChoice& choice = choices[*next];
        if (!*moved)
        {
            e2e::MoveMouseTo((choice.left + choice.right) / 2, (choice.top + choice.bottom) / 2);
            mark->Set();
            *moved = true;
            return false;
        }
        if (!mark->Waited(150))
            return false;
        if (!choice.lit)
            g_choicesUnlit += (g_choicesUnlit.empty() ? "" : ", ") + choice.text;
        *moved = false;
        ++*next;
        return false;
    });
}

// The information line, "" when it is hidden.
std::string InfoLine() { return e2e::PartText(Hud()->m_pTxtInfo); }

// The keypad's line when the pointer rests on the key.
std::string g_keyLines;
// The ending movie: its name and its first line.
std::string g_ending;

void ReadKeyLine(const char* key, const char* what)
{
    g_run.MoveTo(key, [key](Point& point) {
        CClavierNumeriqueInterface* keypad = Current<CClavierNumeriqueInterface>();
        CWidget* widget = keypad ? e2e::FindWidgetByPrefix(keypad->GetRoot(), key) : nullptr;
        if (!widget)
            return false;
        point = e2e::WidgetPoint(widget);
        return true;
    });
    g_run.Wait(300);
    g_run.Do([key, what] {
        Shoot(key);
        g_keyLines += std::string(g_keyLines.empty() ? "" : ", ") + what + " \"" + InfoLine() + "\"";
    });
}

// The game's state at the first start, in the hall, for the new game after the ending.
e2e::GameState g_firstStart;

void Script()
{
    // The main menu's credits, and the menu back with its music and its pointer.
    g_run.Until("the main menu", [] { return MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the credits button", MenuButton("Credits"));
    g_run.Until("the credits", [] { return Current<CCreditsInterface>() != nullptr; });
    // A click on their second page ends them.
    g_run.Until("the credits' second page",
                [] { return Current<CCreditsInterface>()->GetClock().GetNextCredit() >= 2; });
    g_run.Wait(1000);
    g_run.Click("the credits' page", [](Point& point) {
        point = {e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2};
        return true;
    });
    g_run.Until("the menu after the credits", [] { return MainMenu() != nullptr; });
    g_run.Wait(3500);
    g_run.Do([] {
        Shoot("menu-after-credits");
        CMusicManager* music = static_cast<CGameApp*>(Core())->GetMusicManager();
        const int32_t channel = music->GetCurrentChannel();
        CCursorItem* cursor = Core()->GetCurCursorItem();
        std::fprintf(stderr, "credits from the menu: back on the menu, music %s %s, pointer %s\n",
                     music->GetFile(channel).c_str(), music->IsMusicPlaying() ? "playing" : "silent",
                     cursor ? cursor->GetFile().c_str() : "none");
    });

    // A new game: the intro, then the hall.
    g_run.Click("the new game button", MenuButton("NewGame"));
    g_run.Until("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Until("the hall", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("hall");
        g_firstStart = e2e::ReadGameState();
    });

    // Up the stairs, on the right.
    TurnTo("ToWarp3", true);
    g_run.Click("the stairs", SceneItem("ToWarp3"));
    // The guardian's first line, with its subtitle.
    g_run.Until("the guardian's first line", [] {
        CCore* core = Core();
        return core->IsCurLevel() && std::string(core->GetCurSceneName()) == "Warp_3" && Hud()->IsDialogPlaying() &&
               !core->IsTransitionRunning();
    });
    g_run.Wait(300);
    g_run.Do([] {
        Shoot("guardian-greets");
        const std::string subtitle = Subtitle();
        std::fprintf(stderr, "attic: the guardian's first line %s\n",
                     subtitle.empty() ? "without its subtitle" : ("with its subtitle: " + subtitle).c_str());
    });
    // Every question in turn; the list comes back as it was, each subject where it was drawn and
    // lit under the pointer.
    for (int32_t id : {5110, 5111, 5112})
    {
        g_run.Until("the subjects", [] { return !e2e::ChoiceTexts().empty(); });
        g_run.Wait(300);
        g_run.Do([] {
            Shoot("subjects");
            std::fprintf(stderr, "subjects: %s\n", e2e::ChoiceTexts().c_str());
            NoteChoicePlaces();
        });
        LightEachChoice();
        g_run.Click("a subject", e2e::Choice(id));
        g_run.Until("the answer", [] { return Hud()->IsDialogPlaying(); });
    }
    g_run.Do([] {
        std::fprintf(stderr, "the subjects: %s; %s\n",
                     g_choicesMoved.empty() ? "each where it was drawn" : ("moved: " + g_choicesMoved).c_str(),
                     g_choicesUnlit.empty() ? "each lit under the pointer" : ("not lit: " + g_choicesUnlit).c_str());
    });
    // The last answer opens the guardian's book; its back-to-game button closes it.
    g_run.Until("the book of signs", [] { return Core()->GetOpenPage() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("book");
        std::fprintf(stderr, "the guardian's book opens\n");
    });
    g_run.Click("the book's back button", BackToGame());
    g_run.Until("the attic again", [] { return InScene("Warp_3"); });
    g_run.Wait(SETTLE_MS);
    e2e::LookThroughTheTelescope(g_run, SETTLE_MS);

    // Down to the hall, through the door to the workshop and to its bench.
    TurnTo("ToWarp1", true);
    GoThrough("ToWarp1", "Warp_1");
    TurnTo("ToWarp2", false);
    GoThrough("ToWarp2", "Warp_2");

    // The cabinet behind: its scale, whose insect speaks with its subtitle; back to the workshop.
    TurnTo("ToCabinet", true);
    GoThrough("ToCabinet", "Cabinet");
    g_run.Click("the scale's drawer", SceneItem("DrawerScale"));
    g_run.Until("the scale's insect", [] { return Current<CBalanceInterface>() && Hud()->IsDialogPlaying(); });
    g_run.Wait(300);
    g_run.Do([] {
        Shoot("scale");
        const std::string subtitle = Subtitle();
        std::fprintf(stderr, "the scale's insect: %s\n",
                     subtitle.empty() ? "no subtitle"
                     : subtitle == Core()->GetStringManager()->GetString(3060) ? "its line in its subtitle"
                                                                               : subtitle.c_str());
    });
    g_run.Until("the insect's line to end", [] { return !Hud()->IsDialogPlaying(); });
    g_run.Wait(300);
    g_run.Click("the scale's back button", BackToGame());
    g_run.Until("the cabinet again", [] { return InScene("Cabinet"); });
    g_run.Wait(SETTLE_MS);
    e2e::SetTheControlBox(g_run, SETTLE_MS);
    GoThrough("Leave", "Warp_2");
    TurnTo("ToBench", true);
    GoThrough("ToBench", "Bench");
    g_run.Do([] { Shoot("bench"); });
    // Each strap is taken by a click in the middle of the place the bench leaves for it.
    g_run.Click("the short strap", BenchPlace(0));
    g_run.Until("the short strap taken", [] { return HasObject("SangleCourte", true); });
    g_run.Click("the middle strap", BenchPlace(1));
    g_run.Until("the middle strap taken", [] { return HasObject("SangleMoyenne", true); });
    g_run.Wait(SETTLE_MS);

    // The workshop: one strap on the other makes the long strap. The middle strap, in hand when
    // the workshop opens, is carried there: dropped on the short strap, it is used up, and back on
    // the bench the hand holds nothing.
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 3); });
    RightClick();
    g_run.Until("the workshop", [] { return WorkshopIdle(); });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the store-all button", e2e::PageWidgetStarting("StoreAll"));
    g_run.Until("the workshop's pile stored", [] { return WorkshopIdle() && GetInventory().m_Arrivals.empty(); });
    g_run.Click("the short strap's cell, the middle strap carried", e2e::PageWidgetStarting("objinv(SangleCourte "));
    g_run.Until("the long strap", [] { return WorkshopIdle() && !GetInventory().m_Arrivals.empty(); });
    g_run.Wait(SETTLE_MS);
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 3); });
    RightClick();
    g_run.Until("the bench after the straps", [] { return InScene("Bench"); });
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("bench-hand");
        CGameInterface* hud = Hud();
        CItem* held = hud->m_pInHand && hud->m_pInHand->m_bVisible ? hud->m_pInHand->GetObject() : nullptr;
        std::fprintf(stderr, "on the bench: the hand holds %s, its frame shows %s\n",
                     hud->GetDraggedItem() ? hud->GetDraggedItem()->GetName().c_str() : "nothing",
                     held ? held->GetName().c_str() : "nothing");
    });

    // The long strap out of the pile and carried out; the workshop names what is carried.
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 3); });
    RightClick();
    g_run.Until("the workshop again", [] { return WorkshopIdle(); });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the store-all button", e2e::PageWidgetStarting("StoreAll"));
    g_run.Until("the long strap stored", [] { return WorkshopIdle() && GetInventory().m_Arrivals.empty(); });
    g_run.Click("the long strap's cell", e2e::PageWidgetStarting("objinv(SangleLongue "));
    g_run.Until("the long strap carried", [] { return GetInventory().m_Carried.m_Name == "SangleLongue"; });
    g_run.Until("the carried strap's text", [] { return !Subtitle().empty(); });
    g_run.Do([] {
        std::fprintf(stderr, "the workshop: %s\n", Subtitle().substr(0, Subtitle().find('\r')).c_str());
        Shoot("workshop-strap");
        e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 3);
    });
    g_run.Wait(SETTLE_MS);
    RightClick();
    g_run.Until("the bench again", [] { return InScene("Bench"); });
    g_run.Wait(SETTLE_MS);
    g_run.Do([] { std::fprintf(stderr, "the long strap made and carried\n"); });

    // Back up to the attic, where the guardian has nothing left to say, and the strap on the door.
    GoThrough("Leave", "Warp_2");
    TurnTo("ToWarp1", false);
    GoThrough("ToWarp1", "Warp_1");
    TurnTo("ToWarp3", true);
    g_run.Click("the stairs", SceneItem("ToWarp3"));
    g_run.Until("the attic", [] { return InScene("Warp_3"); });
    g_run.Wait(SETTLE_MS);
    TurnTo("AtticDoor", false);
    g_run.Click("the attic door", SceneItem("AtticDoor"));
    g_run.Until("the keypad", [] { return Current<CClavierNumeriqueInterface>() != nullptr; });
    g_run.Wait(SETTLE_MS);

    // The line over each key says what it does.
    ReadKeyLine("ENTER", "the key that clears");
    ReadKeyLine("CANCEL", "the key that submits");
    g_run.Do([] { std::fprintf(stderr, "keypad lines: %s\n", g_keyLines.c_str()); });

    // The sum built with the keypad's keys.
    g_run.Do([] { Shoot("keypad"); });
    e2e::AnswerTheKeypad(g_run);
    g_run.Do([] {
        Shoot("keypad-answered");
        CClavierNumeriqueInterface* keypad = Current<CClavierNumeriqueInterface>();
        std::fprintf(stderr, "keypad answered: %s\n",
                     keypad && keypad->GetAnswerTwenties() == keypad->GetExpectedTwenties() &&
                             keypad->GetAnswerUnits() == keypad->GetExpectedUnits()
                         ? "right"
                         : "wrong");
    });

    // The ending, the credits, the main menu.
    g_run.Until("the ending movie", [] { return Core()->IsVideoPlaying() && Core()->GetVideo(); });
    g_run.Do([] { g_ending = Core()->GetVideo()->GetName(); });
    // Its first line, once it shows: the ending tells how the story ends.
    g_run.Until("the ending's first line", [] {
        CMovieItem* video = Core()->IsVideoPlaying() ? Core()->GetVideo() : nullptr;
        CTxtItem* line = video ? video->GetSubTitleItem() : nullptr;
        if (!line || !line->IsVisible() || line->GetText().find_first_not_of(' ') == std::string::npos)
            return false;
        g_ending += ": " + line->GetText();
        return true;
    });
    g_run.Do([] { std::fprintf(stderr, "the ending plays: %s\n", g_ending.c_str()); });
    g_run.Until("the credits after the ending", [] { return Current<CCreditsInterface>() != nullptr; }, 60000);
    g_run.Wait(1500);
    g_run.Do([] {
        Shoot("credits");
        std::fprintf(stderr, "the credits after the ending\n");
    });
    g_run.Until("the main menu after the credits", [] { return MainMenu() != nullptr; }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("main-menu");
        std::fprintf(stderr, "the main menu after the credits: %s\n",
                     Core()->IsCurLevel() ? "a level still loaded" : "no game behind it");
        const std::string unreadable = g_subtitles.Unreadable();
        std::fprintf(stderr, "subtitles: %s\n",
                     unreadable.empty()
                         ? "every line up long enough to be read"
                         : ("too short or cut:\n" + unreadable + "all:\n" + g_subtitles.Lines()).c_str());
    });

    // A new game from there starts as the first one did: every variable of the scripts, every
    // puzzle's and drawer's state, the objects, the conversation and the counters.
    g_run.Click("the new game button", MenuButton("NewGame"));
    g_run.Until("the intro of the new game", [] { return Core()->IsVideoPlaying(); });
    g_run.Until("the hall of the new game", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("new-game-hall");
        const std::string differences =
            e2e::GameStateDifferences(g_firstStart, e2e::ReadGameState(), &e2e::StartsMayDiffer);
        std::fprintf(stderr, "the new game after the ending: %s\n",
                     differences.empty() ? "as the first start"
                                         : ("unlike the first start in\n" + differences).c_str());
    });
    g_run.EndGame();
}

void Drive(CTimedTask*)
{
    if (!Core() || !Hud())
        return;
    g_subtitles.Watch();
    g_run.Drive();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunGameApp({{"story ending e2e failed", g_run.StepNumber(), g_run.LastStep(), &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, TheStoryPlaysToItsEndingThenTheCreditsAndTheMainMenu)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "credits from the menu: back on the menu, music WAV\\\\M_interface.WAV playing, pointer "
                "Spr\\\\C_Arrow.SPR\n"
                "attic: the guardian's first line with its subtitle: Qui monte dans mon grenier \\?\n"
                "subjects: Parler de la porte, Parler du champignon, Demander ce que veut dire le signe, "
                "Au revoir\n"
                "subjects: Parler de la porte, Parler du champignon, Demander ce que veut dire le signe, "
                "Au revoir\n"
                "subjects: Parler de la porte, Parler du champignon, Demander ce que veut dire le signe, "
                "Au revoir\n"
                "the subjects: each where it was drawn; each lit under the pointer\n"
                "the guardian's book opens\n"
                "the scale's insect: its line in its subtitle\n"
                "the control box: needles at 7 and 4, the beam shown\n"
                "on the bench: the hand holds nothing, its frame shows nothing\n"
                "the workshop: Vous portez : une longue sangle\n"
                "the long strap made and carried\n"
                "keypad lines: the key that clears \"Effacer la r.ponse\", the key that submits "
                "\"Valider la r.ponse\"\n"
                "keypad: [0-9]+ twenties and [0-9]+ units asked\n"
                "keypad answered: right\n"
                "the ending plays: VIDEO\\\\ENDING.QMV: La porte du grenier s'ouvre enfin sur le matin\\.\n"
                "the credits after the ending\n"
                "the main menu after the credits: no game behind it\n"
                "subtitles: every line up long enough to be read\n"
                "the new game after the ending: as the first start\n"
                "ended");
    SetProgramPath("");

    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script introuvable"), std::string::npos) << log;
    EXPECT_NE(log.find("Warp_3: the ending ended"), std::string::npos) << log;
    // The sounds that end all the time stay out of the log.
    EXPECT_EQ(log.find("SoundNotify snd\\clock.wav"), std::string::npos);
    EXPECT_EQ(log.find("SoundNotify snd\\amb\\"), std::string::npos);
}
