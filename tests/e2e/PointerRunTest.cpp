// The workshop's close-ups left by the band along their bottom, where the pointer comes back into
// the workshop's view on the band that tilts it down. The game starts in a process of its own on
// a copy of the sample data. An absolute pointer (a tablet, a remote desktop's pointer, which
// places the mouse) stays where the player left it: the view holds still until the pointer has
// been in the view's still part, also when it is nudged in the band, and turns from the bands
// after that. A relative mouse is brought to the middle as before, and turns from the band.
#include "core/Core.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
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
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr uint32_t SETTLE_MS = 600;
// How long the pointer rests on a place: in the band a rest this long tilts the view by tens of
// degrees.
constexpr uint32_t REST_MS = 1500;

using e2e::Point;

e2e::StepList g_run;
e2e::Heading g_before{};

// A point at these fractions of the screen.
Point At(float x, float y) { return {int(x * float(e2e::ScreenWidth())), int(y * float(e2e::ScreenHeight()))}; }

// The pointer is moved there: placed by an absolute pointer, or moved by a relative mouse.
void PointerTo(bool absolute, float x, float y)
{
    g_run.Do([absolute, x, y] {
        const Point point = At(x, y);
        if (absolute)
            InjectMousePlacement(point.x, point.y, 0, 0);
        else
            e2e::MoveMouseTo(point.x, point.y);
    });
    g_run.Wait(150);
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

// The close-up is left by a click on its bottom band, low in it; back in the workshop the pointer
// rests, is nudged, goes to the middle and then to the top band.
void LeaveByTheBottomBand(const char* closeUp, bool absolute)
{
    const std::string name = std::string(closeUp) + (absolute ? ", absolute" : ", relative");
    g_run.Do([closeUp] {
        e2e::RunOrFail(("SetStateLevel('Level1', 'Level1', '" + std::string(closeUp) + "', '')").c_str());
    });
    g_run.Until(closeUp, [closeUp] { return e2e::InPlayerScene(closeUp); });
    PointerTo(absolute, 0.5f, 0.5f);
    g_run.Wait(SETTLE_MS);
    PointerTo(absolute, 0.5f, 0.97f);
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Wait(150);
    g_run.Do([] { InjectMouseButton(0, false); });
    g_run.Until("the workshop", [] { return e2e::InPlayerScene("Warp_2"); });
    Rest(name + ", back in the workshop");
    PointerTo(absolute, 0.51f, 0.98f);
    Rest(name + ", nudged in the band");
    PointerTo(absolute, 0.5f, 0.5f);
    Rest(name + ", in the middle");
    PointerTo(absolute, 0.5f, 0.03f);
    Rest(name + ", in the top band");
}

void Script()
{
    g_run.Do([] {
        e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')");
    });
    g_run.Until("Warp_2", [] { return e2e::InPlayerScene("Warp_2"); });
    for (const char* closeUp : {"Desk", "Cabinet"})
        LeaveByTheBottomBand(closeUp, true);
    LeaveByTheBottomBand("Desk", false);
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "pointer e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, ACloseUpLeftByItsBottomBandLeavesTheViewStillUntilThePointerHasBeenInTheMiddle)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "Desk, absolute, back in the workshop: the view holds still\n"
                "Desk, absolute, nudged in the band: the view holds still\n"
                "Desk, absolute, in the middle: the view holds still\n"
                "Desk, absolute, in the top band: the view turns\n"
                "Cabinet, absolute, back in the workshop: the view holds still\n"
                "Cabinet, absolute, nudged in the band: the view holds still\n"
                "Cabinet, absolute, in the middle: the view holds still\n"
                "Cabinet, absolute, in the top band: the view turns\n"
                "Desk, relative, back in the workshop: the view holds still\n"
                "Desk, relative, nudged in the band: the view turns\n"
                "Desk, relative, in the middle: the view holds still\n"
                "Desk, relative, in the top band: the view turns\n"
                "ended");
    SetProgramPath("");
}
