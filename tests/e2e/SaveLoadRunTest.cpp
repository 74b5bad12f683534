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
#include "scene/Screen.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr int kWidth = 640, kHeight = 480;

int g_step = 0;
e2e::Mark g_mark;
std::string g_users;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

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

// The menu object's page on screen, "" when none shows.
std::string MenuPage()
{
    CCore* core = Core();
    CScreen* menu = core ? core->GetDialog() : nullptr;
    CPage* page = menu ? menu->GetCurrentPage() : nullptr;
    if (!core->IsDialogMode() || !page || !page->IsOpen() || core->GetOpenPage())
        return "";
    return page->GetName();
}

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

// The centre of a link of a link text, by its card, in pixels.
bool ClickLink(const char* item, int card)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    auto* link = Item<CLinkTextItem>(item);
    for (const LinkRecord& record : link->m_Links)
        if (record.cardIndex == card)
            return ClickAt(int(link->GetX() * kWidth + 0.5f) + (record.left + record.right) / 2,
                           int(link->GetY() * kHeight + 0.5f) + (record.top + record.bottom) / 2);
    Fail(std::string("no link ") + std::to_string(card) + " in " + item);
}

// A line of a list box, in the middle of its height.
bool ClickLine(const char* item, int line)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    auto* list = Item<CLstBoxItem>(item);
    const float lineHeight = list->m_fLineHeight * kHeight;
    return ClickAt(int((list->m_fTextLeft + 0.05f) * kWidth),
                   int(list->m_fTextTop * kHeight + (float(line - list->GetFirstVisible()) + 0.5f) * lineHeight));
}

bool ClickWidget(const CWidget* widget)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    return ClickAt(int((widget->m_X + widget->m_W * 0.5f) * kWidth), int((widget->m_Y + widget->m_H * 0.5f) * kHeight));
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
    e2e::WritePicture(std::string("saveload-") + name, pixels, kWidth, kHeight);
    return pixels;
}

// Pixels of a rectangle (in pixels) that differ from the menu pages' plain background.
int CountNotBackground(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom,
                       uint32_t background)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += pixels[size_t(y) * kWidth + size_t(x)] != background ? 1 : 0;
    return count;
}

// The save item's picture on the page: how much of it is not the page's background, whose colour
// is read beside it.
int ThumbnailPixels(const std::vector<uint32_t>& pixels, const char* item)
{
    auto* thumb = Item<CSaveItem>(item);
    const int left = int(thumb->GetX() * kWidth + 0.5f), top = int(thumb->GetY() * kHeight + 0.5f);
    const int right = left + int(thumb->GetWidth() * kWidth), bottom = top + int(thumb->GetHeight() * kHeight);
    const uint32_t background = pixels[size_t(top - 4) * kWidth + size_t(left - 4)];
    return CountNotBackground(pixels, left, top, std::min(right, kWidth), std::min(bottom, kHeight), background);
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
        std::fprintf(stderr, "saved: list %s / %s, line %d picked, thumbnail %s\n", std::string(list->GetLine(0)).substr(0, 7).c_str(),
                     list->GetLine(1), list->GetLstPos(),
                     ThumbnailPixels(shot, "SaveThumb") > 20000 ? "shown" : "missing");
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
        if (!MainMenu() || core->IsCurLevel())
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
        std::fprintf(stderr, "load page: %d line(s), %s, thumbnail %s\n", list->GetCount(),
                     std::string(list->GetLine(0)).substr(0, 7).c_str(), ThumbnailPixels(shot, "LoadThumb") > 20000 ? "shown" : "missing");
        Next();
        break;
    }
    case 15:
        if (!ClickLink("LoadLinks", 1))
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
        if (core->IsDialogMode() || !test::Exists(g_users + "/Save.tmp"))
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
        Shoot("options");
        std::fprintf(stderr, "subtitles hidden: shown %d, profile %s\n", GamePage()->m_bSubTitles ? 1 : 0,
                     Global("SendCommand('GetProfileVar', 'bSubtitle')").c_str());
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
        if (!MainMenu() || core->IsCurLevel() || core->IsDialogMode())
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
                "main menu again, the level gone\n"
                "load page: 1 line\\(s\\), Le hall, thumbnail shown\n"
                "loaded: in Warp_1, door open 0\n"
                "quick save written\n"
                "quick load: in Warp_1, door open 0\n"
                "subtitles hidden: shown 0, profile 0\n"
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
