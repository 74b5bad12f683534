// The view when it comes back under the pointer after a change of screen, in the game itself: the
// game starts in a process of its own on a copy of the sample data. An absolute pointer (a tablet,
// a remote desktop's pointer, which places the mouse) stays where the player left it:
// - the workshop's close-ups left by the band along their bottom, and the attic's stairwell
//   clicked low, bring the view back with the pointer in its bottom band: the view holds still
//   while the pointer rests there, and a nudge of one pixel turns it at once;
// - the vending machine and the notice board's document closed by their close button, the pointer
//   then moved straight onto the screen's left edge: the view turns at once;
// - a relative mouse leaving the desk is brought to the middle as before, and turns the view from
//   the band once moved there.
#include "core/Core.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 150.0;
// How long the pointer rests on a place: in the band a rest this long tilts the view by degrees.
constexpr uint32_t REST_MS = 1200;

using e2e::Point;

e2e::StepList g_run;
e2e::Heading g_before{};

// A point at these fractions of the screen.
Point At(float x, float y) { return {int(x * float(e2e::ScreenWidth())), int(y * float(e2e::ScreenHeight()))}; }

// The pointer is moved to the point at these fractions of the screen, shifted by (dx, dy) pixels:
// placed by an absolute pointer, or moved by a relative mouse.
void PointerTo(bool absolute, float x, float y, int dx = 0, int dy = 0)
{
    g_run.Do([absolute, x, y, dx, dy] {
        const Point point{At(x, y).x + dx, At(x, y).y + dy};
        if (absolute)
            InjectMousePlacement(point.x, point.y, 0, 0);
        else
            e2e::MoveMouseTo(point.x, point.y);
    });
    g_run.Wait(150);
}

// A click where the pointer is.
void Click()
{
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Wait(150);
    g_run.Do([] { InjectMouseButton(0, false); });
}

// The pointer rests where it is for a while: whether the view held still or turned.
void Rest(const std::string& what)
{
    g_run.Do([] { g_before = e2e::ViewHeading(); });
    g_run.Wait(REST_MS);
    g_run.Do([what] {
        const e2e::Heading view = e2e::ViewHeading();
        const bool still = std::fabs(view.yaw - g_before.yaw) < 1.0f && std::fabs(view.pitch - g_before.pitch) < 1.0f;
        std::fprintf(stderr, "%s: the view %s\n", what.c_str(), still ? "holds still" : "turns");
    });
}

// Into the scene: a panorama looking ahead, or a close-up.
void Enter(const char* scene)
{
    g_run.Do([scene] {
        const std::string name = scene, view = name.compare(0, 5, "Warp_") == 0 ? "Front" : "";
        e2e::RunOrFail(("WARP_3_FROM_CHEST = 1 SetStateLevel('Level1', 'Level1', '" + name + "', '" + view + "')").c_str());
    });
    g_run.Until(scene, [scene] { return e2e::InPlayerScene(scene); });
}

// The close-up is left by a click low in its bottom band; back in the workshop the pointer
// rests, then is nudged one pixel across.
void LeaveByTheBottomBand(const char* closeUp, bool absolute)
{
    const std::string name = std::string(closeUp) + (absolute ? ", absolute" : ", relative");
    Enter(closeUp);
    PointerTo(absolute, 0.5f, 0.5f);
    g_run.Wait(300);
    PointerTo(absolute, 0.5f, 0.97f);
    Click();
    g_run.Until("the workshop", [] { return e2e::InPlayerScene("Warp_2"); });
    Rest(name + ", back in the workshop");
    // One pixel across for the absolute pointer, which rests in the band; the relative mouse was
    // brought to the middle and goes back down to the band.
    PointerTo(absolute, 0.5f, 0.97f, absolute ? 1 : 0, 0);
    Rest(name + ", moved in the band");
}

// The attic's stairwell, looked at from the middle of the attic, clicked low; the hall opens ahead
// with the pointer in its bottom band.
void TakeTheStairsLow()
{
    Enter("Warp_3");
    PointerTo(true, 0.5f, 0.5f);
    g_run.Do([] { e2e::Look(180.0f, 0.0f); });
    g_run.Wait(300);
    // About y = 700 of the sample's 768 rows.
    PointerTo(true, 0.5f, 0.912f);
    Click();
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    Rest("stairs, back in the hall");
    PointerTo(true, 0.5f, 0.912f, 0, 1);
    Rest("stairs, moved in the band");
}

// The game's close button, as the screens that borrow it show it.
e2e::StepList::Where CloseButton()
{
    return [](Point& point) {
        CCore* core = CCore::PeekCore();
        auto* hud = core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
        CWidget* button = hud ? hud->m_pBackToGame : nullptr;
        if (!button || !button->m_bVisible || !core->GetOpenPage())
            return false;
        point = e2e::WidgetPoint(button);
        return true;
    };
}

// A screen opened over the hall and closed by its close button, where the pointer rests (on the
// hall's menu button, which holds the view); then the pointer goes straight onto the left edge.
void CloseAScreen(const char* screen, const char* name)
{
    Enter("Warp_1");
    PointerTo(true, 0.5f, 0.5f);
    g_run.Do([screen] { e2e::RunOrFail(("StartPuzzle('" + std::string(screen) + "')").c_str()); });
    g_run.Until(screen, [] {
        Point point;
        return CloseButton()(point);
    });
    g_run.Wait(500);
    g_run.Do([] {
        Point point;
        if (CloseButton()(point))
            InjectMousePlacement(point.x, point.y, 0, 0);
    });
    g_run.Wait(150);
    Click();
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    Rest(std::string(name) + ", back in the hall");
    PointerTo(true, 0.0f, 0.5f);
    Rest(std::string(name) + ", on the left edge");
}

void Script()
{
    g_run.Do([] { e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl')"); });
    Enter("Warp_2");
    for (const char* closeUp : {"Desk", "Cabinet", "Bench"})
        LeaveByTheBottomBand(closeUp, true);
    TakeTheStairsLow();
    CloseAScreen("Distributeur", "vending machine");
    CloseAScreen("Enquete", "document");
    LeaveByTheBottomBand("Desk", false);
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "pointer e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, AViewComingBackHoldsWhileThePointerRestsAndTurnsOnceItMoves)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "Desk, absolute, back in the workshop: the view holds still\n"
                "Desk, absolute, moved in the band: the view turns\n"
                "Cabinet, absolute, back in the workshop: the view holds still\n"
                "Cabinet, absolute, moved in the band: the view turns\n"
                "Bench, absolute, back in the workshop: the view holds still\n"
                "Bench, absolute, moved in the band: the view turns\n"
                "stairs, back in the hall: the view holds still\n"
                "stairs, moved in the band: the view turns\n"
                "vending machine, back in the hall: the view holds still\n"
                "vending machine, on the left edge: the view turns\n"
                "document, back in the hall: the view holds still\n"
                "document, on the left edge: the view turns\n"
                "Desk, relative, back in the workshop: the view holds still\n"
                "Desk, relative, moved in the band: the view turns\n"
                "ended");
    SetProgramPath("");
}
