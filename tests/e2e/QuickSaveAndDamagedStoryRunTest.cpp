// The player's quick save and the saves whose story is damaged, end to end with the mouse: the game
// application starts on a copy of the sample data and a new game opens the hall.
//
// The quick save is the profile's from the start. The profile already holds an older quick save
// of another game; the player quick saves before any save or load page was opened, plays on, then
// opens the load page, goes back, and quick loads: the game quick saved in this run comes back, from
// the profile's folder (nothing is written into the users folder itself).
//
// A damaged story is refused and the game goes on as before. In the attic, while the guardian
// waits for a subject, the profile holds good saves and saves whose story has the wrong kinds of
// values or names a place the house does not have, made by the game's own save command from the
// game as it is, and a quick save that holds no story at all, rebuilt by datatool from the game's
// own quick save. Each is loaded from the game's menu (the load page scrolled to it by the wheel):
// the message box says the save is damaged, its line then reads damaged, the list keeps the place
// it was scrolled to, and back in the game nothing of the game has changed and the guardian still
// waits with his subjects. A quick save made then tells so over his subjects, which come back as
// the message goes. A good save then loads.
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/LstBoxItem.h"
#include "support/TestSupport.h"
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eGameState.h"
#include "E2eSteps.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 600;
// The texts the message box shows (the sample's string table).
constexpr int LOAD_DAMAGED = 7001;
constexpr int QUICK_LOAD_FAILED = 7002;
constexpr int DAMAGED_LINE = 7007;
// The game's menu links.
constexpr int RESUME_LINK = 1;
constexpr int LOAD_LINK = 3;
constexpr int QUICK_SAVE_LINK = 4;
constexpr int QUICK_LOAD_LINK = 5;

using e2e::StepList;

StepList g_run;
std::string g_users;
test::TempDir* g_dir = nullptr;

CCore* Core() { return CCore::PeekCore(); }

std::string Text(int id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

bool OnPage(const char* page) { return e2e::MenuPageName() == page && e2e::MessageBoxText().empty(); }

CLstBoxItem* List(const char* name) { return dynamic_cast<CLstBoxItem*>(Core()->FindItem(name)); }

bool InGame(const char* scene) { return e2e::InPlayerScene(scene) && !Core()->IsDialogMode(); }

void NewGame()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the new game button", e2e::MenuButton("NewGame"));
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
}

void GameMenuLink(int link, const char* what)
{
    g_run.Click("the game's menu button", e2e::BackToGame());
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Wait(300);
    g_run.Click(what, StepList::Link("GameLinks", link));
}

void QuickSave(const char* marker)
{
    g_run.Do([marker] { e2e::RunOrFail((std::string("GameState.marker = '") + marker + "'").c_str()); });
    GameMenuLink(QUICK_SAVE_LINK, "the quick save link");
    g_run.Until("the game after the quick save", [] { return InGame("Warp_1"); });
    g_run.Wait(SETTLE_MS);
}

// ---- The quick save, made before any save or load page, is the one the quick load gives back.

void QuickSaveBeforeAnyPage()
{
    NewGame();
    QuickSave("an older game");
    // Whichever folder it went to, that quick save stands for an older game's in the profile.
    g_run.Do([] {
        const std::string own = g_users + "/Profile1/Save.tmp";
        const std::string written = test::Exists(own) ? own : g_users + "/Save.tmp";
        const std::string bytes = test::ReadFile(written);
        std::filesystem::remove(written);
        test::WriteFile(own, bytes);
        std::filesystem::last_write_time(own, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    });
    QuickSave("the latest quick save");
    g_run.Do([] {
        std::fprintf(stderr, "quick saved: %s\n",
                     test::Exists(g_users + "/Save.tmp") ? "in the users folder" : "in the profile");
        e2e::RunOrFail("GameState.marker = 'played on'");
    });
    GameMenuLink(LOAD_LINK, "the load link");
    g_run.Until("the load page", [] { return OnPage("Load"); });
    g_run.Wait(300);
    g_run.Click("the load page's back link", StepList::Link("LoadLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Wait(300);
    g_run.Click("the quick load link", StepList::Link("GameLinks", QUICK_LOAD_LINK));
    g_run.Until("the hall after the quick load",
                [] { return InGame("Warp_1") && e2e::Evaluate("GLOBAL.returningTo") == "nil"; }, 60000);
    g_run.Do([] { std::fprintf(stderr, "quick loaded: %s\n", e2e::Evaluate("GameState.marker").c_str()); });
    g_run.EndGame();
}

// ---- Saves whose story is damaged.

// A damaged save, made after the good ones: how its story is damaged, and the script that damages
// the story just before the game's own save command writes it (the story is put back right
// after).
struct Fixture
{
    const char* what;
    const char* damage;
};
const Fixture FIXTURES[] = {
    {"the progress as text", "GameState = 'beaucoup'"},
    {"the cans as a number", "SHOOTER = 3"},
    {"the score as text", "nQI = 'beaucoup'"},
    {"a place the house does not have", "GameState.lastScene = 'Nowhere'"},
    {"the cans without their table", "SHOOTER = { count = 1 }"},
};
// Enough good saves before them that the load page's list scrolls to reach them.
constexpr int GOOD_SAVES = 20;

e2e::GameState g_before;
std::string g_subjects;

// What a refused load may change besides the game: the pages' own bookkeeping and what they last
// saw.
bool PagesMayDiffer(const std::string& name)
{
    return e2e::StartsMayDiffer(name) || name.rfind("SLOTS.", 0) == 0 || name.rfind("LOAD.", 0) == 0 ||
           name.rfind("GAME.", 0) == 0 || name.rfind("LOADOPEN.", 0) == 0;
}

// The good saves, the damaged ones, and a quick save without any story (its STORY record taken out
// of the game's own quick save by datatool).
void MakeTheFixtures()
{
    std::string script = "SLOTS.Register() UpdateTextSav(SendCommand('GetProfile', '')) "
                         "for i = 1, " +
                         std::to_string(GOOD_SAVES) +
                         " do SaveGameSav(1, 'Partie ' .. i) end "
                         "damaged = function(name, damage) "
                         "  local kept, lastScene = GLOBAL.KeepStory(), GameState.lastScene "
                         "  dostring(damage) SaveGameSav(1, name) "
                         "  GLOBAL.PutStory(kept) GameState.lastScene = lastScene "
                         "end ";
    for (const Fixture& fixture : FIXTURES)
        script += std::string("damaged('") + fixture.what + "', \"" + fixture.damage + "\") ";
    script += "QuickSaveSav()";
    e2e::RunOrFail(script.c_str());

    const std::string quick = g_users + "/Profile1/Save.tmp";
    test::ToolRun dump = test::Datatool(*g_dir, "sav-dump " + quick);
    if (dump.code != 0)
        e2e::Fail("sav-dump of the quick save: " + dump.err);
    // The listing without the chunk of the story's record, one chunk fewer.
    std::string listing = dump.out, kept;
    int count = 0;
    bool skipping = false;
    size_t at = 0;
    while (at < listing.size())
    {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at + 1);
        at = end + 1;
        if (line.rfind("chunk ", 0) == 0 || line.rfind("trailing", 0) == 0)
            skipping = line == "chunk 5 table\n" && listing.compare(at, 12, "  s \"STORY\"\n") == 0;
        if (line.rfind("count ", 0) == 0)
            count = std::atoi(line.c_str() + 6);
        else if (!skipping)
            kept += line;
    }
    kept.insert(kept.find("name "), "count " + std::to_string(count - 1) + "\n");
    test::WriteFile(g_users + "/story-less.txt", kept);
    test::ToolRun build = test::Datatool(*g_dir, "sav-build " + g_users + "/story-less.txt " + quick);
    if (build.code != 0 || kept == listing)
        e2e::Fail("sav-build of the quick save without its story: " + build.err);
}

// The guardian waits for a subject; the game as it is then is what each refused load leaves.
void KeepTheGameAsItIs()
{
    g_run.Do([] {
        g_before = e2e::ReadGameState();
        g_subjects = e2e::ChoiceTexts();
    });
}

void ExpectTheGameAsBefore(const char* what)
{
    g_run.Until("the attic", [] { return InGame("Warp_3"); });
    g_run.Wait(SETTLE_MS);
    g_run.Do([what] {
        const std::string differences = e2e::GameStateDifferences(g_before, e2e::ReadGameState(), &PagesMayDiffer);
        std::fprintf(stderr, "%s: %s; %s\n", what, differences.empty() ? "the game as before" : differences.c_str(),
                     e2e::ChoiceTexts() == g_subjects && !g_subjects.empty() ? "the guardian's subjects kept"
                                                                             : ("subjects " + e2e::ChoiceTexts()).c_str());
    });
}

void TheBoxSays(const char* what, int text)
{
    g_run.Until(what, [text] { return e2e::MessageBoxText() == Text(text); });
    g_run.Wait(300);
    g_run.Do([what] { std::fprintf(stderr, "%s: refused\n", what); });
    g_run.Click("the box's button", StepList::MessageBoxButton("MsgBox_Button1"));
}

// The first line the load page's list shows once scrolled to its end.
int g_first = 0;

// The load page's list scrolled by the wheel over it to its end, where the damaged saves are.
void ScrollToTheEnd()
{
    g_run.MoveTo("the list", StepList::ListLine("LoadList", 0));
    g_run.Add([] {
        CLstBoxItem* list = List("LoadList");
        g_first = list->GetCount() - list->GetVisibleLines();
        if (g_first <= 0)
            e2e::Fail("the load page's list does not scroll");
        if (list->GetFirstVisible() >= g_first)
            return true;
        InjectMouseWheel(-120);
        return false;
    });
    g_run.Wait(300);
}

void LoadADamagedSave(const Fixture& fixture)
{
    const int line = GOOD_SAVES + int(&fixture - FIXTURES);
    GameMenuLink(LOAD_LINK, "the load link");
    g_run.Until("the load page", [] { return OnPage("Load"); });
    g_run.Wait(300);
    ScrollToTheEnd();
    g_run.Click(fixture.what, StepList::ListLine("LoadList", line));
    g_run.Wait(300);
    g_run.Click("the load page's load link", StepList::Link("LoadLinks", 1));
    TheBoxSays(fixture.what, LOAD_DAMAGED);
    g_run.Until("the box closed", [] { return OnPage("Load"); });
    g_run.Wait(300);
    g_run.Do([line] {
        CLstBoxItem* list = List("LoadList");
        std::fprintf(stderr, "  its line %s, the list %s\n",
                     list->GetLine(line) == Text(DAMAGED_LINE) ? "damaged" : list->GetLine(line),
                     list->GetFirstVisible() == g_first ? "where it was" : ("scrolled elsewhere " + std::to_string(list->GetFirstVisible()) + " " + std::to_string(g_first)+ " " + std::to_string(list->GetLstPos())).c_str());
    });
    g_run.Click("the load page's back link", StepList::Link("LoadLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Wait(300);
    g_run.Click("the resume link", StepList::Link("GameLinks", RESUME_LINK));
    ExpectTheGameAsBefore(fixture.what);
}

void DamagedStories()
{
    NewGame();
    g_run.TurnTo("ToWarp3", true, SETTLE_MS);
    g_run.Click("the stairs", StepList::SceneItem("ToWarp3"));
    g_run.Until("the guardian's subjects", [] { return !e2e::ChoiceTexts().empty(); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do(MakeTheFixtures);
    KeepTheGameAsItIs();
    for (const Fixture& fixture : FIXTURES)
        LoadADamagedSave(fixture);

    GameMenuLink(QUICK_LOAD_LINK, "the quick load link");
    TheBoxSays("a quick save without a story", QUICK_LOAD_FAILED);
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Wait(300);
    g_run.Click("the resume link", StepList::Link("GameLinks", RESUME_LINK));
    ExpectTheGameAsBefore("a quick save without a story");

    // A quick save while the guardian waits: "Partie sauvegardée." is told over his subjects, and
    // they come back as it goes.
    GameMenuLink(QUICK_SAVE_LINK, "the quick save link");
    g_run.Until("the attic after the quick save", [] { return InGame("Warp_3"); });
    g_run.Wait(4000);
    g_run.Do([] {
        std::fprintf(stderr, "a quick save during the talk: %s\n",
                     e2e::ChoiceTexts() == g_subjects ? "the guardian's subjects back" : e2e::ChoiceTexts().c_str());
    });

    // A good save loads: the attic, where it was made, the guardian greeting the player anew.
    GameMenuLink(LOAD_LINK, "the load link");
    g_run.Until("the load page", [] { return OnPage("Load"); });
    g_run.Wait(300);
    g_run.Click("a good save", StepList::ListLine("LoadList", 0));
    g_run.Wait(300);
    g_run.Click("the load page's load link", StepList::Link("LoadLinks", 1));
    g_run.Until("the attic after the load",
                [] { return InGame("Warp_3") && e2e::Evaluate("GLOBAL.returningTo") == "nil"; }, 60000);
    g_run.Do([] { std::fprintf(stderr, "a good save: loaded in the attic\n"); });
    g_run.EndGame();
}

[[noreturn]] void RunGame(void (*script)())
{
    script();
    e2e::RunSteps(g_run, "quick save and damaged story e2e failed", DRIVER_LIMIT_SECONDS);
}

std::string RunLog(const test::TempDir& dir)
{
    SetProgramPath("");
    return test::ReadFile(dir / "inst/bin/report.log");
}
} // namespace

TEST(EndToEnd, AQuickSaveMadeBeforeAnyPageIsTheOneTheQuickLoadGivesBack)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_users = dir / "Users";
    EXPECT_EXIT(RunGame(&QuickSaveBeforeAnyPage), ::testing::ExitedWithCode(0),
                "quick saved: in the profile\n"
                "quick loaded: the latest quick save\n"
                "ended");
    const std::string log = RunLog(dir);
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
}

TEST(EndToEnd, ASaveWhoseStoryIsDamagedIsRefusedAndTheGameGoesOnAsBefore)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_users = dir / "Users";
    g_dir = &dir;
    std::string expected;
    for (const Fixture& fixture : FIXTURES)
        expected += std::string(fixture.what) + ": refused\n  its line damaged, the list where it was\n" + fixture.what +
                    ": the game as before; the guardian's subjects kept\n";
    expected += "a quick save without a story: refused\n"
                "a quick save without a story: the game as before; the guardian's subjects kept\n"
                "a quick save during the talk: the guardian's subjects back\n"
                "a good save: loaded in the attic\n"
                "ended";
    EXPECT_EXIT(RunGame(&DamagedStories), ::testing::ExitedWithCode(0), expected);
    const std::string log = RunLog(dir);
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("inexistant"), std::string::npos) << log;
}
