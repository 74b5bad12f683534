// The main menu's questions answered with the mouse, end to end: the game application starts in a
// process of its own on a copy of the sample data, a new game opens the hall and the workshop, and
// the workshop's "Menu" opens the main menu over the game. "Nouvelle partie" asks first; "Non" is
// clicked where it lies over one of the menu's buttons (the gallery's, the credits'), so that the
// one click would press both were the box not the only one to hear it. The menu stays, with the
// game behind it and nothing opened. "Quitter" asks too, and "Non" keeps the program running. The
// screenshots show the questions.
//
// ALDANE_E2E_SHOTS=<folder> keeps a PNG screenshot of each box there.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "game/app/Menus.h"
#include "resources/StringManager.h"
#include "scene/Item.h"
#include "scene/MsgBox.h"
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
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr int NEW_GAME_OVER = 7009;
constexpr int LEAVE_GAME = 7006;

using e2e::Point;
using e2e::StepList;

StepList g_run;
CScriptObject* g_screen = nullptr;

CCore* Core() { return CCore::PeekCore(); }

std::string Text(int id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

bool MenuShown()
{
    CMenuInterface* menu = e2e::MainMenuPage();
    return menu && menu->IsDisplayed() && e2e::MessageBoxText().empty();
}

// The menu's button under the point, "" when none lies there.
std::string MenuButtonAt(int x, int y)
{
    CMenuInterface* menu = e2e::MainMenuPage();
    if (!menu || !menu->GetMenuGroup())
        return "";
    for (CWidget* child : menu->GetMenuGroup()->m_Children)
    {
        RECT rect;
        if (child->m_bEnabled && e2e::PictureRect(child->m_pItem, rect) && x >= rect.left && x < rect.right &&
            y >= rect.top && y < rect.bottom)
            return child->m_Name;
    }
    return "";
}

// The box's button as drawn: the point of it nearest its middle that lies over one of the menu's
// buttons, its middle when none does. The menu's button is printed.
StepList::Where OverTheMenu(const char* name)
{
    return [name](Point& point) {
        CWidget* button = CMsgBox::GetBox() ? e2e::FindWidget(CMsgBox::GetBox(), name) : nullptr;
        RECT rect;
        if (e2e::MessageBoxText().empty() || !button || !e2e::PictureRect(button->m_pItem, rect))
            return false;
        point = {int(rect.left + rect.right) / 2, int(rect.top + rect.bottom) / 2};
        int best = -1;
        for (int y = int(rect.top) + 3; y < int(rect.bottom) - 3; y += 3)
            for (int x = int(rect.left) + 3; x < int(rect.right) - 3; x += 3)
            {
                const int d = (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y);
                if (!MenuButtonAt(x, y).empty() && (best < 0 || d < best))
                    best = d, point = {x, y};
            }
        const std::string under = MenuButtonAt(point.x, point.y);
        std::fprintf(stderr, "%s lies over %s\n", name, under.empty() ? "nothing of the menu" : "a button of the menu");
        return true;
    };
}

void Shoot(const char* name)
{
    e2e::WriteShot(std::string("msgbox-") + name, e2e::ReadBackBuffer(), GetBackBuffer().width,
                   GetBackBuffer().height);
}

// The question comes for the menu's button; "Non" answers it, and the menu stays as it was.
void AskAndSayNo(const char* what, const char* button, int text)
{
    g_run.Click(what, [button](Point& point) {
        e2e::ClickPoint(e2e::MainMenuWidget(button), point.x, point.y);
        return true;
    });
    g_run.Until("the question", [text] { return e2e::MessageBoxText() == Text(text); });
    g_run.Wait(300);
    g_run.Do([what] {
        Shoot(what);
        g_screen = Core()->GetOpenPage();
    });
    g_run.Click("no", OverTheMenu("MsgBox_Button2"));
    g_run.Wait(1000);
    g_run.Do([what] {
        const bool stayed = MenuShown() && Core()->GetOpenPage() == g_screen && Core()->IsCurLevel();
        std::fprintf(stderr, "%s, no: %s\n", what, stayed ? "the menu stays over the game" : "the menu went");
    });
}

void Script()
{
    g_run.Until("the main menu", MenuShown);
    g_run.Do([] { e2e::RunOrFail("MENUSINTERFACE2.NewGame()"); });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(600);
    g_run.RightClick();
    g_run.Until("the workshop", [] {
        CScriptObject* screen = Core()->GetOpenPage();
        return screen && screen->GetName() == "Atelier" && e2e::PageWidget("Menu") != nullptr;
    });
    g_run.Wait(600);
    g_run.Click("the workshop's menu", [](Point& point) {
        CWidget* menu = e2e::PageWidget("Menu");
        if (!menu)
            return false;
        e2e::ClickPoint(menu, point.x, point.y);
        return true;
    });
    g_run.Until("the main menu over the game", MenuShown);
    g_run.Wait(300);
    AskAndSayNo("new game", "NewGame", NEW_GAME_OVER);
    AskAndSayNo("quit", "Quit", LEAVE_GAME);
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "message box e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, TheMainMenusQuestionsAnsweredNoPressNothingUnderThem)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "MsgBox_Button2 lies over a button of the menu\n"
                "new game, no: the menu stays over the game\n"
                "MsgBox_Button2 lies over a button of the menu\n"
                "quit, no: the menu stays over the game\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("MenusInterface2: Clic Bonus"), std::string::npos);
    EXPECT_EQ(log.find("MenusInterface2: Clic Credits"), std::string::npos);
}
