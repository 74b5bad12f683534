// The hall's stairs in the game application itself: the game starts in a process of its own on a
// copy of the sample data, a new game shows the hall (Warp_1), the mouse at the screen's right edge
// turns the view to the stairs, and a quick click on them (pressed and released between two
// frames) runs the staged zone transition: the view turns to the stairs' view, the scene changes
// to the attic (Warp_3), the climb's movie plays, the transition ends and the guardian starts
// talking. The attic must then look level, ahead (the zone's "Front" view), and stay
// so; the level must not be reloaded under its scripts, so the log holds no missing-script line
// from the click on.
#include "core/Core.h"
#include "display/Input.h"
#include "game/app/Menus.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;

int g_step = 0;
e2e::Mark g_mark;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

std::string CurrentScene()
{
    CCore* core = Core();
    const char* scene = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    switch (g_step)
    {
    case 0:
    {
        // A new game from the main menu once it is displayed, as its button does.
        auto* menu = dynamic_cast<CMenuInterface*>(core->GetCurrentInterface());
        if (!menu || !menu->IsDisplayed())
            return;
        e2e::RunOrFail("MENUSINTERFACE2.NewGame()");
        Next();
        break;
    }
    case 1:
        if (CurrentScene() != "Warp_1" || core->GetCurrentInterface() != core->GetMainInterface() || !Waited(500))
            return;
        // To the right edge: the view turns towards the stairs.
        e2e::MoveMouseTo(639, 240);
        Next();
        break;
    case 2:
    {
        const e2e::Heading h = e2e::CameraHeading();
        if (h.yaw < 87.0f)
        {
            if (Waited(e2e::HANG_MS))
                Fail("the view does not turn to the stairs");
            return;
        }
        e2e::MoveMouseTo(320, 240);
        Next();
        break;
    }
    case 3:
        if (!Waited(500))
            return;
        // A quick click: pressed and released between two frames, as a player's quick tap can
        // be. The mouse device keeps the press for its next read, so the game sees it once.
        InjectMouseButton(0, true);
        InjectMouseButton(0, false);
        Next();
        break;
    case 4:
        // The transition runs until the attic is current and its movie step is over.
        if (CurrentScene() != "Warp_3" || core->IsZoneTransition())
        {
            if (Waited(e2e::HANG_MS))
                Fail("still in " + CurrentScene());
            return;
        }
        Next();
        break;
    case 5:
    case 6:
    {
        // Level and ahead when the transition ends, and still so a while later (a mouse thrown
        // to the screen's corner would be turning it by then).
        if (!Waited(g_step == 5 ? 0 : 1500))
            return;
        const e2e::Heading h = e2e::CameraHeading();
        const bool level = std::fabs(h.yaw) < 1.0f && std::fabs(h.pitch) < 1.0f && std::fabs(h.roll) < 1.0f;
        std::fprintf(stderr, "attic %s: %s\n", g_step == 5 ? "on arrival" : "later", level ? "level, ahead" : "askew");
        if (!level)
            std::fprintf(stderr, "yaw %.1f, pitch %.1f, roll %.1f\n", h.yaw, h.pitch, h.roll);
        if (g_step == 6)
            e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default: break;
    }
}

constexpr int DONE = 7;

[[noreturn]] void RunGame() { e2e::RunGameApp({{"stairs e2e failed", &g_step, DONE, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheStairsLeadToTheAtticWithALevelView)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "attic on arrival: level, ahead\nattic later: level, ahead\nended");
    // From the click on, every script the engine addresses is there: the level was not reloaded
    // under the scripts' queued actions.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    const size_t stairs = log.find("Warp_1: up the stairs");
    ASSERT_NE(stairs, std::string::npos) << log;
    EXPECT_EQ(log.find("Script introuvable", stairs), std::string::npos) << log.substr(stairs);
    SetProgramPath("");
}
