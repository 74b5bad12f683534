// The save page's "Sauvegarder" always saves, end to end with the mouse: the game application
// starts on a copy of the sample data, a new game opens the hall and the game's menu leads to the
// save page, again and again. Whatever the profile holds as the page opens (no save, one, or
// seventeen, more lines than the list shows at once) and whatever the player did in the list
// (nothing, a click below its lines, which picks none, or a save picked to replace), the page
// opens with its picked line in view and the button makes or replaces a save that the list then
// shows, picked and in view. On the load page a click below the lines keeps the picked line, and
// "Charger" loads it; opened again from the main menu, the page opens as at first.
#include "core/Core.h"
#include "game/app/Menus.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/LstBoxItem.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
// Long enough for a save to be written and listed.
constexpr uint32_t SAVE_MS = 3000;
// Long enough for a save to be loaded and its place shown, on a busy machine.
constexpr uint32_t LOAD_MS = 20000;
// The texts the page shows (the sample's string table).
constexpr int NEW_SLOT = 5210;
constexpr int DAMAGED_LINE = 7007;
constexpr int OVERWRITE = 7004;

using e2e::StepList;

StepList g_run;
std::string g_profile;

CCore* Core() { return CCore::PeekCore(); }

std::string Text(int id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

CLstBoxItem* SaveList() { return dynamic_cast<CLstBoxItem*>(Core()->FindItem("SaveList")); }
CLstBoxItem* LoadList() { return dynamic_cast<CLstBoxItem*>(Core()->FindItem("LoadList")); }

bool OnPage(const char* page) { return e2e::MenuPageName() == page && e2e::MessageBoxText().empty(); }

// The profile's numbered saves on disc.
int SavesOnDisc()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(g_profile))
    {
        const std::string name = entry.path().filename().string();
        count += name.size() == 8 && name.compare(0, 5, "Save.") == 0 && std::isdigit(name[5]) &&
                         std::isdigit(name[6]) && std::isdigit(name[7])
                     ? 1
                     : 0;
    }
    return count;
}

std::string SaveFile(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "/Save.%03d", number);
    return g_profile + name;
}

ino_t Inode(int number)
{
    struct stat st;
    return stat(SaveFile(number).c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether the list's picked line is one it shows.
bool PickedInView(CLstBoxItem* list)
{
    const int picked = list->GetLstPos();
    return picked >= 0 && picked >= list->GetFirstVisible() &&
           picked < list->GetFirstVisible() + list->GetVisibleLines();
}

enum Pick
{
    AS_IT_OPENS,
    BELOW_THE_LINES,
    THE_LAST_SAVE,
};

struct Case
{
    const char* what;
    int saves;
    Pick pick;
};

const Case kCases[] = {
    {"no save, as it opens", 0, AS_IT_OPENS},
    {"no save, a click below the lines", 0, BELOW_THE_LINES},
    {"one save, a click below the lines", 1, BELOW_THE_LINES},
    {"one save, its line picked", 1, THE_LAST_SAVE},
    {"17 saves, as it opens", 17, AS_IT_OPENS},
    {"17 saves, a click below the lines", 17, BELOW_THE_LINES},
};

ino_t g_lastInode = 0;

void Try(const Case& c)
{
    // The profile holds the case's saves, made in the game as the player would have made them.
    g_run.Do([&c] {
        for (int number = 1; std::filesystem::exists(SaveFile(number)); ++number)
            std::filesystem::remove(SaveFile(number));
        e2e::RunOrFail(("SLOTS.Register() SLOTS.List() for i = 1, " + std::to_string(c.saves) +
                        " do SaveGameSav(i, 'Partie ' .. i) end")
                           .c_str());
        g_lastInode = Inode(c.saves);
    });
    g_run.Click("the save link", StepList::Link("GameLinks", 2));
    g_run.Until("the save page", [] { return OnPage("Save") && !Core()->IsTransitionRunning(); });
    g_run.Wait(300);
    g_run.Do([&c] {
        CLstBoxItem* list = SaveList();
        std::fprintf(stderr, "%s: opens with \"%s\" picked %s", c.what, list->GetSelectedLine(),
                     PickedInView(list) ? "in view" : "out of view");
    });
    if (c.pick == BELOW_THE_LINES)
    {
        g_run.Click("below the lines", StepList::ListBelowTheLines("SaveList"));
        g_run.Do([] {
            std::fprintf(stderr, "; a click below the lines picks %s",
                         SaveList()->GetLstPos() < 0 ? "none" : SaveList()->GetSelectedLine());
        });
    }
    else if (c.pick == THE_LAST_SAVE)
        g_run.Click("the last save", StepList::ListLine("SaveList", c.saves - 1));
    g_run.Click("Sauvegarder", StepList::Link("SaveLinks", 1));
    if (c.pick == THE_LAST_SAVE)
    {
        g_run.Until("the question", [] { return e2e::MessageBoxText() == Text(OVERWRITE); });
        g_run.Wait(300);
        g_run.Do([] { std::fprintf(stderr, "; asked first"); });
        g_run.Click("yes", StepList::MessageBoxButton("MsgBox_Button1"));
    }
    // The save, or nothing once a save would long be done.
    g_run.Add([&c] {
        const bool made = c.pick == THE_LAST_SAVE ? Inode(c.saves) != g_lastInode : Inode(c.saves + 1) != 0;
        return (made && OnPage("Save") && SaveList()->GetCount() == SavesOnDisc() + 1) || g_run.Waited(SAVE_MS);
    });
    g_run.Do([&c] {
        CLstBoxItem* list = SaveList();
        const bool replaced = c.pick == THE_LAST_SAVE && Inode(c.saves) != g_lastInode;
        const bool made = c.pick != THE_LAST_SAVE && Inode(c.saves + 1) != 0;
        const int line = replaced ? c.saves - 1 : c.saves;
        const std::string text = list->GetLine(line);
        const bool listed = list->GetCount() == SavesOnDisc() + 1 && !text.empty() && text != Text(NEW_SLOT) &&
                            text != Text(DAMAGED_LINE);
        std::fprintf(stderr, "; %s, %d %s, %s\n",
                     replaced ? "the save replaced"
                     : made   ? "a new save"
                              : "nothing saved",
                     SavesOnDisc(), listed ? "listed" : "not listed",
                     list->GetLstPos() == line && PickedInView(list)
                         ? "picked in view"
                         : ("line " + std::to_string(list->GetLstPos()) + " picked").c_str());
    });
    g_run.Click("back", StepList::Link("SaveLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game") && !Core()->IsTransitionRunning(); });
    g_run.Wait(300);
}

// "Charger", then which save came back (each holds its own money), or that none did.
void LoadAndTell(const char* before)
{
    g_run.Click("Charger", StepList::Link("LoadLinks", 1));
    g_run.Add([] { return (e2e::MenuPageName().empty() && e2e::InPlayerScene("Warp_1")) || g_run.Waited(LOAD_MS); });
    g_run.Do([before] {
        if (e2e::MenuPageName().empty())
            std::fprintf(stderr, "%sthe save with money %s loaded\n", before,
                         e2e::Evaluate("GameState.money").c_str());
        else
            std::fprintf(stderr, "%snothing loaded\n", before);
    });
}

// Two saves, told apart by the money each holds; the second picked, then a click below the lines;
// "Charger".
void TryTheLoadPage()
{
    g_run.Do([] {
        for (int number = 1; std::filesystem::exists(SaveFile(number)); ++number)
            std::filesystem::remove(SaveFile(number));
        e2e::RunOrFail("SLOTS.Register() SLOTS.List() "
                       "for i = 1, 2 do GameState.money = 100 + i SaveGameSav(i, 'Partie ' .. i) end "
                       "GameState.money = 0");
    });
    g_run.Click("the load link", StepList::Link("GameLinks", 3));
    g_run.Until("the load page", [] { return OnPage("Load") && !Core()->IsTransitionRunning(); });
    g_run.Wait(300);
    g_run.Click("the second save", StepList::ListLine("LoadList", 1));
    g_run.Click("below the lines", StepList::ListBelowTheLines("LoadList"));
    g_run.Do([] {
        const int picked = LoadList()->GetLstPos();
        std::fprintf(stderr, "the load page: a click below the lines keeps %s",
                     picked < 0 ? "none" : ("line " + std::to_string(picked + 1) + " picked").c_str());
    });
    LoadAndTell("; ");
}

bool MainMenuShown()
{
    return e2e::MainMenuPage() && e2e::MainMenuPage()->IsDisplayed() && !Core()->IsTransitionRunning();
}

// The main menu's "Charger une partie" button, once the menu shows.
bool LoadButton(e2e::Point& point)
{
    if (!MainMenuShown())
        return false;
    point = e2e::WidgetPoint(e2e::MainMenuWidget("Load"));
    return true;
}

// The load page left for the main menu by its way back and opened again from it: it opens as at
// first, and "Charger" after a click below the lines loads the first save.
void TryTheLoadPageAgainFromTheMainMenu()
{
    g_run.Click("the game's menu button", e2e::BackToGame());
    g_run.Until("the game's menu", [] { return OnPage("Game") && !Core()->IsTransitionRunning(); });
    g_run.Wait(300);
    g_run.Click("the main menu link", StepList::Link("GameLinks", 7));
    g_run.Until("the question", [] { return !e2e::MessageBoxText().empty(); });
    g_run.Wait(300);
    g_run.Click("yes", StepList::MessageBoxButton("MsgBox_Button1"));
    for (const char* opening : {"first", "again"})
    {
        g_run.Wait(300);
        g_run.Click("the main menu's load button", LoadButton);
        g_run.Until("the load page", [] { return OnPage("Load") && !Core()->IsTransitionRunning(); });
        g_run.Wait(300);
        g_run.Do([opening] {
            const int picked = LoadList()->GetLstPos();
            std::fprintf(stderr, "the load page from the main menu, %s: opens with %s\n", opening,
                         picked < 0 ? "none picked" : ("line " + std::to_string(picked + 1) + " picked").c_str());
        });
        if (std::string(opening) == "first")
        {
            g_run.Click("back", StepList::Link("LoadLinks", 2));
            g_run.Until("the main menu", MainMenuShown);
        }
    }
    g_run.Click("below the lines", StepList::ListBelowTheLines("LoadList"));
    LoadAndTell("");
}

void Script()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Do([] { e2e::RunOrFail("MENUSINTERFACE2.NewGame()"); });
    g_run.Until(
        "the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(600);
    g_run.Click("the game's menu button", e2e::BackToGame());
    g_run.Until("the game's menu", [] { return OnPage("Game") && !Core()->IsTransitionRunning(); });
    g_run.Wait(300);
    for (const Case& c : kCases)
        Try(c);
    TryTheLoadPage();
    TryTheLoadPageAgainFromTheMainMenu();
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "save page e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, EverySaveOnTheSavePageMakesOrReplacesASaveTheListShows)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_profile = dir / "Users/Profile1";
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "no save, as it opens: opens with \"Nouvelle sauvegarde\" picked in view; a new save, 1 listed, "
                "picked in view\n"
                "no save, a click below the lines: opens with \"Nouvelle sauvegarde\" picked in view; a click below "
                "the lines picks none; a new save, 1 listed, picked in view\n"
                "one save, a click below the lines: opens with \"Nouvelle sauvegarde\" picked in view; a click below "
                "the lines picks none; a new save, 2 listed, picked in view\n"
                "one save, its line picked: opens with \"Nouvelle sauvegarde\" picked in view; asked first; the save "
                "replaced, 1 listed, picked in view\n"
                "17 saves, as it opens: opens with \"Nouvelle sauvegarde\" picked in view; a new save, 18 listed, "
                "picked in view\n"
                "17 saves, a click below the lines: opens with \"Nouvelle sauvegarde\" picked in view; a click below "
                "the lines picks none; a new save, 18 listed, picked in view\n"
                "the load page: a click below the lines keeps line 2 picked; the save with money 102 loaded\n"
                "the load page from the main menu, first: opens with line 1 picked\n"
                "the load page from the main menu, again: opens with line 1 picked\n"
                "the save with money 101 loaded\n"
                "ended");
    SetProgramPath("");
}
