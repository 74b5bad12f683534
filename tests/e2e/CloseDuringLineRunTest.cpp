// The close button of every in-game screen while a line is spoken over it, end to end: the game
// starts in a process of its own on a copy of the sample data, and from the hall each screen is
// opened as its script opens it; once it is quiet a line of the player's is played over it (the
// cursor goes off, as for every line), and one click on the close button leaves the screen at
// once, the line going with it and the pointer coming back.
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 800;
// Shorter than the line (about 3.5 s), longer than a page takes to close.
constexpr uint32_t CLOSE_MS = 1000;
// Longer than the line.
constexpr uint32_t LINE_MS = 5000;
// Longer than any line a screen speaks as it opens.
constexpr uint32_t QUIET_MS = 15000;

using e2e::Point;

e2e::StepList g_run;
// The kind of the screen under test, while it is open.
std::type_index g_screen = typeid(void);

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
CInterface* Page()
{
    CInterface* page = Core() ? Core()->GetCurrentInterface() : nullptr;
    return page != Core()->GetMainInterface() ? page : nullptr;
}
bool Speaking() { return Hud()->m_bDialoguePlaying || (Page() && Page()->IsDialogPlaying()); }
bool ScreenOpen()
{
    CInterface* page = Page();
    return page && std::type_index(typeid(*page)) == g_screen;
}

// Where the close button is drawn over the screen.
bool CloseButton(Point& point)
{
    CWidget* back = Hud() ? Hud()->m_pBackToGame : nullptr;
    if (!back || !back->m_bVisible)
        return false;
    point = e2e::WidgetPoint(back);
    return true;
}

void CloseDuringLine(const char* name, const char* open, bool speaks, const char* shut)
{
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([open] { e2e::RunOrFail(open); });
    g_run.Until(name, [] { return Page() != nullptr; });
    g_run.Do([] {
        CInterface* page = Page();
        g_screen = typeid(*page);
    });
    g_run.Wait(SETTLE_MS);
    g_run.Until("a quiet screen", [] { return !Speaking(); }, QUIET_MS);
    // A screen that speaks plays the line as its script does (it passes it on to the in-game
    // interface); over one that does not, the in-game interface speaks, in the screen's sounds.
    g_run.Do([name, speaks] {
        CSoundManagerEx* sounds = Page()->GetSoundManager() ? Page()->GetSoundManager() : Core()->GetSoundManager();
        if (speaks)
            e2e::RunOrFail("PlayDialog('Player', 0, 2025, 255, 255, 255)");
        else if (!Hud()->PlayDialog("Player", 0, 2025, 0xFFFFFF, sounds))
            e2e::Fail(std::string(name) + ": the line does not play");
    });
    g_run.Wait(300);
    g_run.Do([name] {
        if (!Speaking() || Core()->GetFlags().m_bCursorShown)
            e2e::Fail(std::string(name) + ": no line with the cursor off");
    });
    g_run.Click("the close button", CloseButton);
    g_run.Wait(CLOSE_MS);
    g_run.Do([name] {
        std::fprintf(stderr, "%s: %s, the line %s, the pointer %s\n", name, ScreenOpen() ? "still open" : "closed",
                     Speaking() ? "goes on" : "stopped", Core()->GetFlags().m_bCursorShown ? "back" : "off");
    });
    // A screen left open is closed by its script once its line is over (or, over a screen that
    // never ends it, once it should have).
    g_run.Add([] { return !ScreenOpen() || !Speaking() || g_run.Waited(LINE_MS); });
    g_run.Do([shut] {
        if (ScreenOpen())
            e2e::RunOrFail(shut);
    });
}

void Script()
{
    g_run.Do([] {
        e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
    });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    g_run.Do([] {
        e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2);
        e2e::RunOrFail("StockVendingMachine() GameState.money = 200 SendCommandInterface('AddKnownIdeogram', '8') "
                       "SendCommandInterface('AddItemToInventory', 'Lampe')");
    });
    const struct
    {
        const char* name;
        const char* open;
        bool speaks;
        const char* shut = "StopPuzzle()";
    } screens[] = {
        {"workshop", "SendCommandInterface('OpenInventory', '')", true, "SendCommandInterface('QuitAtelier', '')"},
        {"journal", "StartPuzzle('Journal')", false},
        {"board", "StartPuzzle('Enquete')", true},
        {"book", "StartPuzzle('Ideogramme')", false},
        {"history", "StartPuzzle('CombiHistory')", false},
        {"shapes", "StartPuzzle('Polygones')", true},
        {"letter", "StartPuzzle('ZoomLettreDechiree')", true},
        {"vending", "StartPuzzle('Distributeur')", true},
        {"scale", "StartPuzzle('Balance')", true},
    };
    for (const auto& screen : screens)
        CloseDuringLine(screen.name, screen.open, screen.speaks, screen.shut);
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "close during a line e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, OneClickOnAScreensCloseButtonLeavesItWhileALineIsSpoken)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // The screens are laid out for 1024 x 768.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\nbUse32BitsScreen=1\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "workshop: closed, the line stopped, the pointer back\n"
                "journal: closed, the line stopped, the pointer back\n"
                "board: closed, the line stopped, the pointer back\n"
                "book: closed, the line stopped, the pointer back\n"
                "history: closed, the line stopped, the pointer back\n"
                "shapes: closed, the line stopped, the pointer back\n"
                "letter: closed, the line stopped, the pointer back\n"
                "vending: closed, the line stopped, the pointer back\n"
                "scale: closed, the line stopped, the pointer back\n"
                "ended");
    SetProgramPath("");
}
