// Saving and loading as a player meets them, end to end and with the mouse: the game application
// starts on a copy of the sample data, a new game opens the hall, and the game's menu button (the
// display's button at the bottom right) opens the in-game menu in place of the scene. Its "save"
// link leads to the save page, where the last line of the list is a new save: saving there writes
// the profile's first save, which is listed and whose thumbnail (the hall as it was when the menu
// opened) shows on the page. Back in the game the player goes through the door to the workshop,
// then to the main menu, whose "load" button opens the load page: loading the save brings the
// hall back with the door as it was. The quick save and quick load of the in-game menu do the
// same without a page; the options page hides the subtitles (the profile keeps it) and leads back
// to the in-game menu, whose last link returns to the main menu.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/hud/GameInterface.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/LstBoxItem.h"
#include "scene/Page.h"
#include "scene/SaveManager.h"
#include "scene/SaveSlotItem.h"
#include "scene/SliderItem.h"
#include "scene/Screen.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;

int g_step = 0;
e2e::Mark g_mark;
std::string g_users;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

// The screen's size in pixels.
int Width() { return int(Core()->GetScreenWidth()); }
int Height() { return int(Core()->GetScreenHeight()); }

CGameInterface* GamePage()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

CMenuInterface* MainMenu()
{
    CCore* core = Core();
    auto* menu = core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
    return menu && menu->IsDisplayed() ? menu : nullptr;
}

std::string Scene()
{
    CCore* core = Core();
    const char* scene = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

std::string MenuPage() { return e2e::MenuPageName(); }

template <typename T>
T* Item(const char* name)
{
    T* item = dynamic_cast<T*>(Core()->FindItem(name));
    if (!item)
        Fail(std::string("no item ") + name);
    return item;
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

// A click of the left button at a point, over the driver's passes: the mouse goes there, the press
// 150 ms later, the release 150 ms after the press; true once the button is up again. The point
// is taken when the click starts (what was clicked may be gone by the release). No step of a click
// falls inside a transition, during which the game holds the mouse buttons as they were.
int g_clickPhase = 0;
bool ClickAt(int x, int y)
{
    // The game holds the mouse buttons as they are while a transition runs.
    if (!Waited(150) || Core()->IsTransitionRunning())
        return false;
    g_mark.Set();
    switch (g_clickPhase)
    {
    case 0:
        e2e::MoveMouseTo(x, y);
        break;
    case 1: InjectMouseButton(0, true); break;
    default:
        InjectMouseButton(0, false);
        g_clickPhase = 0;
        return true;
    }
    ++g_clickPhase;
    return false;
}

// Whether a click may start or go on: once started, a click ends whatever its press changed.
bool Ready(bool condition) { return g_clickPhase != 0 || condition; }

// A click where the place is found (taken when the click starts); the run fails without one.
bool ClickWhere(const e2e::StepList::Where& where, const std::string& what)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    e2e::Point point;
    if (!where(point))
        Fail("no " + what);
    return ClickAt(point.x, point.y);
}

// The centre of a link of a link text, by its card, in pixels.
bool ClickLink(const char* item, int card)
{
    return ClickWhere(e2e::StepList::Link(item, card), "link " + std::to_string(card) + " in " + item);
}

// A line of a list box, in the middle of its height.
bool ClickLine(const char* item, int line)
{
    return ClickWhere(e2e::StepList::ListLine(item, line), "line " + std::to_string(line) + " in " + item);
}

// "Yes" to the message box's question while one stands over the page; true once none does.
bool AnswerYes()
{
    e2e::Point point;
    if (g_clickPhase == 0 && !e2e::StepList::MessageBoxButton("MsgBox_Button1")(point))
        return true;
    ClickWhere(e2e::StepList::MessageBoxButton("MsgBox_Button1"), "message box");
    return false;
}

// A double click on a line of a list box, as quick as a player's: the mouse goes there, then two
// presses and releases in four frames running (the page's script times the two clicks).
int g_doublePhase = 0;
uint64_t g_doublePass = 0;
bool DoubleClickLine(const char* item, int line)
{
    if (g_doublePhase == 0)
    {
        if (!Waited(150) || Core()->IsTransitionRunning())
            return false;
        auto* list = Item<CLstBoxItem>(item);
        const float lineHeight = list->m_fLineHeight * Height();
        e2e::MoveMouseTo(int((list->m_fTextLeft + 0.05f) * Width()),
                         int(list->m_fTextTop * Height() + (float(line - list->GetFirstVisible()) + 0.5f) * lineHeight));
        g_mark.Set();
        g_doublePhase = 1;
        return false;
    }
    if ((g_doublePhase == 1 && !Waited(150)) || e2e::DriverPasses() == g_doublePass)
        return false;
    g_doublePass = e2e::DriverPasses();
    InjectMouseButton(0, g_doublePhase % 2 == 1);
    if (++g_doublePhase < 5)
        return false;
    g_doublePhase = 0;
    return true;
}

// Whether the list box draws its line in white, the picked line's colour (the others are black).
bool DrawnWhite(const std::vector<uint32_t>& pixels, const char* item, int line)
{
    auto* list = Item<CLstBoxItem>(item);
    const int left = int(Width() * list->m_fTextLeft), right = int(Width() * list->m_fTextRight);
    const int height = int(Height() * list->m_fLineHeight);
    const int top = int(Height() * list->m_fTextTop) + (line - list->GetFirstVisible()) * height;
    int white = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < right; ++x)
            white += (pixels[size_t(y) * size_t(Width()) + size_t(x)] & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
    return white > 30;
}

// The day and month of today in the order the French game writes them in a save's name.
std::string FrenchDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d", local.tm_mday, local.tm_mon + 1);
    return text;
}

bool ClickWidget(const CWidget* widget)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    return ClickAt(int((widget->m_X + widget->m_W * 0.5f) * Width()), int((widget->m_Y + widget->m_H * 0.5f) * Height()));
}

// The game's menu button, once the display shows it.
bool ClickMenuButton()
{
    CWidget* button = GamePage()->m_pBackToGame;
    if (g_clickPhase == 0 && (!button || !button->m_bVisible))
        return false;
    return ClickWidget(button);
}

std::vector<uint32_t> Shoot(const char* name)
{
    std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WritePicture(std::string("saveload-") + name, pixels, uint32_t(Width()), uint32_t(Height()));
    return pixels;
}

// Pixels of a rectangle (in pixels) that differ from the menu pages' plain background.
int CountNotBackground(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom,
                       uint32_t background)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += pixels[size_t(y) * Width() + size_t(x)] != background ? 1 : 0;
    return count;
}

// The save item's picture on the page: how much of it is not the page's background, whose colour
// is read beside it.
int ThumbnailPixels(const std::vector<uint32_t>& pixels, const char* item)
{
    auto* thumb = Item<CSaveItem>(item);
    const int left = int(thumb->GetX() * Width() + 0.5f), top = int(thumb->GetY() * Height() + 0.5f);
    const int right = left + int(thumb->GetWidth() * Width()), bottom = top + int(thumb->GetHeight() * Height());
    const uint32_t background = pixels[size_t(top - 4) * Width() + size_t(left - 4)];
    return CountNotBackground(pixels, left, top, std::min(right, Width()), std::min(bottom, Height()), background);
}

std::string Global(const char* expression) { return e2e::Evaluate(expression); }

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core || !GamePage())
        return;
    switch (g_step)
    {
    case 0:
        if (!MainMenu())
            return;
        // A new game, as the menu's button starts it.
        e2e::RunOrFail("MENUSINTERFACE2.NewGame()");
        Next();
        break;
    case 1:
        if (!Ready(Scene() == "Warp_1" && Waited(500)) || !ClickMenuButton())
            return;
        Next();
        break;
    case 2:
        if (MenuPage() != "Game" || !Waited(300))
            return;
        Shoot("game-menu");
        std::fprintf(stderr, "in-game menu open over %s\n", Scene().c_str());
        Next();
        break;
    case 3:
        if (!ClickLink("GameLinks", 2))
            return;
        Next();
        break;
    case 4:
    {
        if (MenuPage() != "Save")
            return;
        auto* list = Item<CLstBoxItem>("SaveList");
        std::fprintf(stderr, "save page: %d line(s), line %d picked: %s\n", list->GetCount(), list->GetLstPos(),
                     list->GetSelectedLine());
        Next();
        break;
    }
    case 5:
        if (!ClickLink("SaveLinks", 1))
            return;
        Next();
        break;
    case 6:
    {
        auto* list = Item<CLstBoxItem>("SaveList");
        if (!test::Exists(g_users + "/Profile1/Save.001") || list->GetCount() != 2 ||
            !core->GetSaveManager()->IsThumbnailLoaded() || !Waited(300))
            return;
        const std::vector<uint32_t> shot = Shoot("save-page");
        const std::string name = list->GetLine(0);
        std::fprintf(stderr, "saved: list %s / %s, line %d picked, thumbnail %s\n", name.substr(0, 7).c_str(),
                     list->GetLine(1), list->GetLstPos(),
                     ThumbnailPixels(shot, "SaveThumb") > 20000 ? "shown" : "missing");
        // The name tells the day before the month.
        std::fprintf(stderr, "save name dated %s\n",
                     name.compare(8, 5, FrenchDate()) == 0 ? "day first" : ("\"" + name + "\"").c_str());
        Next();
        break;
    }
    case 7:
        if (!ClickLink("SaveLinks", 2))
            return;
        Next();
        break;
    case 8:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 1))
            return;
        Next();
        break;
    case 9:
        if (core->IsDialogMode())
            return;
        // Something changes: the door opens and the player goes through it.
        e2e::RunOrFail("GameState.doorOpen = 1 SetStateLevel('Level1', 'Level1', 'Warp_2', '')");
        Next();
        break;
    case 10:
        if (!Ready(Scene() == "Warp_2" && Waited(300)) || !ClickMenuButton())
            return;
        Next();
        break;
    case 11:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 7))
            return;
        Next();
        break;
    case 12:
        // Leaving the game asks first.
        if (!AnswerYes() || !MainMenu() || core->IsCurLevel())
            return;
        std::fprintf(stderr, "main menu again, the level gone\n");
        Next();
        break;
    case 13:
        if (!Ready(Waited(300) && MainMenu()))
            return;
        if (!ClickWidget(g_clickPhase == 0 ? MainMenu()->GetMenuGroup()->FindByName("Load") : nullptr))
            return;
        Next();
        break;
    case 14:
    {
        if (MenuPage() != "Load" || !core->GetSaveManager()->IsThumbnailLoaded() || !Waited(300))
            return;
        auto* list = Item<CLstBoxItem>("LoadList");
        const std::vector<uint32_t> shot = Shoot("load-page");
        std::fprintf(stderr, "load page: %d line(s), %s, thumbnail %s, picked line %s\n", list->GetCount(),
                     std::string(list->GetLine(0)).substr(0, 7).c_str(),
                     ThumbnailPixels(shot, "LoadThumb") > 20000 ? "shown" : "missing",
                     list->GetLstPos() == 0 && DrawnWhite(shot, "LoadList", 0) ? "highlighted" : "not highlighted");
        Next();
        break;
    }
    case 15:
        // A double click on the save loads it.
        if (!DoubleClickLine("LoadList", 0))
            return;
        Next();
        break;
    case 16:
        if (Scene() != "Warp_1" || core->IsDialogMode() || !Waited(300))
            return;
        std::fprintf(stderr, "loaded: in %s, door open %s\n", Scene().c_str(), Global("GameState.doorOpen").c_str());
        Shoot("loaded");
        Next();
        break;
    case 17:
        if (!ClickMenuButton())
            return;
        Next();
        break;
    case 18:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 4))
            return;
        Next();
        break;
    case 19:
        if (core->IsDialogMode() || !test::Exists(g_users + "/Profile1/Save.tmp"))
            return;
        std::fprintf(stderr, "quick save written\n");
        e2e::RunOrFail("GameState.doorOpen = 1 SetStateLevel('Level1', 'Level1', 'Warp_2', '')");
        Next();
        break;
    case 20:
        if (!Ready(Scene() == "Warp_2" && Waited(300)) || !ClickMenuButton())
            return;
        Next();
        break;
    case 21:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 5))
            return;
        Next();
        break;
    case 22:
        if (Scene() != "Warp_1" || core->IsDialogMode())
            return;
        std::fprintf(stderr, "quick load: in %s, door open %s\n", Scene().c_str(), Global("GameState.doorOpen").c_str());
        Next();
        break;
    case 23:
        if (!Ready(Waited(300)) || !ClickMenuButton())
            return;
        Next();
        break;
    case 24:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 6))
            return;
        Next();
        break;
    case 25:
        if (!Ready(MenuPage() == "Options") || !ClickLine("OptSubtitles", 1))
            return;
        Next();
        break;
    case 26:
    {
        if (Global("SendCommand('GetProfileVar', 'bSubtitle')") != "0" || !Waited(300))
            return;
        const std::vector<uint32_t> shot = Shoot("options");
        std::fprintf(stderr, "subtitles hidden: shown %d, profile %s\n", GamePage()->m_bSubTitles ? 1 : 0,
                     Global("SendCommand('GetProfileVar', 'bSubtitle')").c_str());
        // The volume slider's track: its light groove down the middle of the column the thumb is
        // drawn in (the thumb's picture is 48 pixels wide), along the 100 pixels of its travel.
        auto* thumb = &Item<CVerticalSliderItem>("OptVolume")->GetThumb();
        const int column = int(thumb->GetX() * Width() + 0.5f) + 24;
        int groove = 0;
        for (int y = int(Item<CVerticalSliderItem>("OptVolume")->GetY() * Height()); y < Height(); ++y)
            groove += (shot[size_t(y) * size_t(Width()) + size_t(column)] & 0xFFFFFF) == 0xA0A8B8 ? 1 : 0;
        std::fprintf(stderr, "volume slider: %s\n", groove > 60 ? "thumb on its track" : "no track");
        Next();
        break;
    }
    case 27:
        if (!ClickLink("OptBack", 1))
            return;
        Next();
        break;
    case 28:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 7))
            return;
        Next();
        break;
    case 29:
        if (!AnswerYes() || !MainMenu() || core->IsCurLevel() || core->IsDialogMode())
            return;
        std::fprintf(stderr, "main menu from the options\n");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"save and load e2e failed", &g_step, 30, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, SavesAndLoadsThroughThePagesQuickSavesAndSetsOptions)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_users = dir / "Users";
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "in-game menu open over Warp_1\n"
                "save page: 1 line\\(s\\), line 0 picked: Nouvelle sauvegarde\n"
                "saved: list Le hall / Nouvelle sauvegarde, line 0 picked, thumbnail shown\n"
                "save name dated day first\n"
                "main menu again, the level gone\n"
                "load page: 1 line\\(s\\), Le hall, thumbnail shown, picked line highlighted\n"
                "loaded: in Warp_1, door open 0\n"
                "quick save written\n"
                "quick load: in Warp_1, door open 0\n"
                "subtitles hidden: shown 0, profile 0\n"
                "volume slider: thumb on its track\n"
                "main menu from the options\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    for (const char* line : {"Interface: game menu", "Slots: save into slot 1: 0", "Slots: main menu",
                             "Slots: load slot 1: 0", "Slots: back in Warp_1", "Slots: quick save: 0",
                             "Slots: quick load: 0", "Options: subtitles 0"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}
