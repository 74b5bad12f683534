// The first clicks a player makes, each on something shown under the pointer a moment after it
// was built or changed, end to end: the game application starts in a process of its own on a copy
// of the sample data, with its logo movies. "Nouvelle partie" is clicked as soon as the main menu
// shows, while its buttons still open, and leads into the hall. The hall's door is clicked, then
// the desk, the moment the workshop room starts to fade in: the quick click (press and release
// before the fade is over) leads to the desk.
#include "core/Core.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;

e2e::StepList g_run;
e2e::Point g_desk;

CCore* Core() { return CCore::PeekCore(); }

std::string Scene()
{
    const char* name = Core()->IsCurLevel() ? Core()->GetCurSceneName() : nullptr;
    return name ? name : "";
}

// The main menu after its logo movies and its cross-fade, its buttons opening.
bool MenuOpening()
{
    auto* game = dynamic_cast<CGameApp*>(Core());
    CMenuInterface* menu = e2e::MainMenuPage();
    return game && menu && game->GetIntroCounter() < 0 && !Core()->IsTransitionRunning() && !menu->IsDisplayed();
}

// A quick click where the mouse is: the press in one frame, the release in the next.
void QuickClick()
{
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Do([] { InjectMouseButton(0, false); });
}

void Script()
{
    g_run.Until("the main menu's buttons opening", MenuOpening, 60000);
    g_run.Do([] {
        e2e::Point point;
        e2e::ClickPoint(e2e::MainMenuWidget("NewGame"), point.x, point.y);
        e2e::MoveMouseTo(point.x, point.y);
    });
    QuickClick();
    g_run.Do([] {
        CMenuInterface* menu = e2e::MainMenuPage();
        std::fprintf(stderr, "menu clicked while its buttons open: %s\n",
                     !menu || menu->IsDisplayed() ? "taken" : "still opening");
    });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(1500);
    g_run.MoveTo("the door", e2e::StepList::SceneItem("ToWarp2"));
    g_run.Wait(300);
    QuickClick();
    // The room's first frame: its desk, where it will answer once the room is there.
    g_run.Until("the workshop room", [] { return Scene() == "Warp_2"; });
    g_run.Do([] {
        if (!e2e::ZonePoint("ToDesk", g_desk.x, g_desk.y))
            e2e::Fail("the desk is not on the screen");
        e2e::MoveMouseTo(g_desk.x, g_desk.y);
        std::fprintf(stderr, "the room %s\n", Core()->IsTransitionRunning() ? "fades in" : "is there at once");
    });
    QuickClick();
    g_run.Until("the desk", [] { return Scene() == "Desk"; });
    g_run.Do([] { std::fprintf(stderr, "the desk clicked as the room fades in: on the desk\n"); });
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "first clicks e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, AClickOnWhatShowsUnderThePointerIsTakenAsSoonAsItShows)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "menu clicked while its buttons open: taken\n"
                "the room fades in\n"
                "the desk clicked as the room fades in: on the desk\n"
                "ended");
    SetProgramPath("");
}
