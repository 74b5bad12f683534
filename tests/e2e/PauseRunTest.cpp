// The game paused holds what ages, end to end with the mouse: the game application starts on a copy
// of the sample data, a new game opens the hall, and the player goes to the workshop's desk and
// takes the mushroom (it lasts eight seconds of play). The game's menu ("Partie en pause") opens
// and stays open for longer than that; back in the game with "Reprendre la partie" the mushroom is
// still held. The menu opens again for as long, and a quick save made from it goes back to the
// game with the mushroom still held; it crumbles once the rest of its time has passed in play, the
// pauses not counted. The quick load then gives it back with the time it had left at the save,
// and it crumbles again once that has passed.
//
// The engine's clock is skipped on while the menu is open and while the mushroom ages, so that
// the run does not wait for them.
#include "core/Core.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 600;
// How long the game's menu stays open: more than the mushroom's eight seconds.
constexpr double PAUSE_SECONDS = 9.0;
constexpr uint32_t MUSHROOM_MS = 8000;
// The game's menu links.
constexpr int RESUME_LINK = 1;
constexpr int QUICK_SAVE_LINK = 4;

using e2e::StepList;

StepList g_run;
// The game's time and the engine's when the mushroom was taken, the game's time that it had been
// held in the last pause and at the quick save (made in a pause), and the game's time at the
// quick load.
uint32_t g_takenGame = 0;
int32_t g_takenEngine = 0;
uint32_t g_heldInPause = 0;
uint32_t g_heldAtSave = 0;
uint32_t g_loadedGame = 0;

CCore* Core() { return CCore::PeekCore(); }

bool Held() { return HasObject("Champignon", true); }
const char* YesNo(bool yes) { return yes ? "yes" : "no"; }
uint32_t PlayedSinceTaken() { return Core()->GetGameTime() - g_takenGame; }

// The game's menu opened with its button and left open for the pause, then its link.
void PauseThenLink(int link, const char* what)
{
    g_run.Click("the game's menu button", e2e::BackToGame());
    g_run.Until("the game's menu", [] { return e2e::MenuPageName() == "Game"; });
    g_run.Do([] { e2e::SkipPacedClock(PAUSE_SECONDS); });
    g_run.Wait(300);
    g_run.Do([] {
        g_heldInPause = PlayedSinceTaken();
        std::fprintf(stderr, "in the pause: mushroom held %s\n", YesNo(Held()));
    });
    g_run.Click(what, StepList::Link("GameLinks", link));
    g_run.Until("the desk again", [] { return e2e::InPlayerScene("Desk"); });
    g_run.Wait(300);
}

// The clock skipped past the rest of the mushroom's time: it crumbles.
void LetItCrumble()
{
    g_run.Do([] { e2e::SkipPacedClock(MUSHROOM_MS / 1000.0 + 0.1); });
    g_run.Until("the mushroom gone", [] { return !Held(); });
}

void Script()
{
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the new game button", e2e::MenuButton("NewGame"));
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.GoThrough("ToWarp2", "Warp_2", SETTLE_MS);
    g_run.GoThrough("ToDesk", "Desk", SETTLE_MS);
    g_run.Click("the mushroom", StepList::SceneItem("DeskMushroom"));
    g_run.Until("the mushroom taken", [] { return Held(); });
    g_run.Do([] {
        g_takenGame = Core()->GetGameTime();
        g_takenEngine = Core()->ComputeTime();
    });

    PauseThenLink(RESUME_LINK, "the resume link");
    g_run.Do([] { std::fprintf(stderr, "resumed: mushroom held %s\n", YesNo(Held())); });
    PauseThenLink(QUICK_SAVE_LINK, "the quick save link");
    g_run.Do([] {
        g_heldAtSave = g_heldInPause;
        std::fprintf(stderr, "quick saved: mushroom held %s\n", YesNo(Held()));
    });
    LetItCrumble();
    g_run.Do([] {
        const uint32_t played = PlayedSinceTaken();
        const int32_t engine = Core()->ComputeTime() - g_takenEngine;
        std::fprintf(stderr, "in play: gone after %s 8 s of play, the pauses %s\n",
                     played >= MUSHROOM_MS ? "more than" : "less than",
                     engine - int32_t(played) >= int32_t(2 * PAUSE_SECONDS * 1000.0) ? "not counted" : "counted");
    });

    e2e::QuickLoad(g_run, "Desk");
    g_run.Wait(300);
    g_run.Do([] {
        g_loadedGame = Core()->GetGameTime();
        std::fprintf(stderr, "quick loaded: mushroom held %s\n", YesNo(Held()));
    });
    LetItCrumble();
    g_run.Do([] {
        const uint32_t played = Core()->GetGameTime() - g_loadedGame;
        std::fprintf(stderr, "after the load: gone %s the time it had left at the save\n",
                     g_heldAtSave + played >= MUSHROOM_MS ? "after" : "before");
    });
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "pause e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, NothingAgesWhileTheGameIsPaused)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "in the pause: mushroom held yes\n"
                "resumed: mushroom held yes\n"
                "in the pause: mushroom held yes\n"
                "quick saved: mushroom held yes\n"
                "in play: gone after more than 8 s of play, the pauses not counted\n"
                "quick loaded: mushroom held yes\n"
                "after the load: gone after the time it had left at the save\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    size_t crumbled = 0;
    for (size_t at = log.find("Interface: the mushroom crumbled"); at != std::string::npos;
         at = log.find("Interface: the mushroom crumbled", at + 1))
        ++crumbled;
    EXPECT_EQ(crumbled, 2u) << log;
    SetProgramPath("");
}
