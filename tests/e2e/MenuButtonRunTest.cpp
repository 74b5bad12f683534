// The game's menu button in the game itself: it lies in the corner of the bands along the
// screen's edges where the resting pointer turns the view. The game starts in a process of its
// own on a copy of the sample data, a game is on in the hall; the pointer resting on the menu
// button leaves the view still, and the band beside it turns it again. In the workshop room the
// water can's gauge, in the middle of the right band, leaves that band turning the view.
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "platform/system/Process.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
constexpr uint32_t SETTLE_MS = 600;
// How long the pointer rests on a place: at the edge a rest this long turns the view by tens of
// degrees.
constexpr uint32_t REST_MS = 1500;

using e2e::Point;

e2e::StepList g_run;
float g_yaw = 0.0f, g_pitch = 0.0f;

CGameInterface* Hud()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// The widget of the in-game page, where it is drawn, once it shows.
e2e::StepList::Where HudWidget(const char* name)
{
    return [name](Point& point) {
        CWidget* widget = Hud() ? e2e::FindWidget(Hud()->GetRoot(), name) : nullptr;
        if (!widget || !widget->m_bVisible)
            return false;
        point = e2e::WidgetPoint(widget);
        return true;
    };
}

// A point of the right edge's band at that fraction of the screen's height.
e2e::StepList::Where RightEdge(float height)
{
    return [height](Point& point) {
        point = {e2e::ScreenWidth() - 4, int(height * float(e2e::ScreenHeight()))};
        return true;
    };
}

e2e::StepList::Where Middle()
{
    return [](Point& point) {
        point = {e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2};
        return true;
    };
}

// The signed difference of two headings in degrees, in (-180, 180].
float Gap(float a, float b)
{
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}

// The pointer rests on the place for a while: whether the view held still or turned.
void RestOn(const char* what, e2e::StepList::Where where)
{
    g_run.MoveTo(what, where);
    g_run.Wait(300);
    g_run.Do([] {
        const e2e::Heading view = e2e::ViewHeading();
        g_yaw = view.yaw;
        g_pitch = view.pitch;
    });
    g_run.Wait(REST_MS);
    g_run.Do([what] {
        const e2e::Heading view = e2e::ViewHeading();
        const bool still = std::fabs(Gap(view.yaw, g_yaw)) < 1.0f && std::fabs(view.pitch - g_pitch) < 1.0f;
        std::fprintf(stderr, "%s: the view %s\n", what, still ? "holds still" : "turns");
    });
}

void Settle(const char* scene)
{
    g_run.Until(scene, [scene] { return e2e::InPlayerScene(scene); });
    g_run.MoveTo("the middle", Middle());
    g_run.Wait(SETTLE_MS);
}

void Script()
{
    g_run.Do([] {
        e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
    });
    Settle("Warp_1");
    RestOn("on the menu button", HudWidget("BackToGame"));
    RestOn("at the right edge beside it", RightEdge(0.7f));
    g_run.Do([] { e2e::RunOrFail("SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')"); });
    Settle("Warp_2");
    RestOn("on the water can's gauge", HudWidget("Bidon"));
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "menu button e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, TheGamesMenuButtonHoldsTheViewWhileThePointerRestsOnIt)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "on the menu button: the view holds still\n"
                "at the right edge beside it: the view turns\n"
                "on the water can's gauge: the view turns\n"
                "ended");
    SetProgramPath("");
}
