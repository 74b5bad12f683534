// The credits end to end, played with the mouse and the keyboard: the game application starts in
// a process of its own on a copy of the sample data and opens its main menu; a click on "Crédits"
// opens the credits over it. Before any game there is no score to show: they start with their own
// first page, and Space there closes them. Then a new game starts (its cut-scene skipped) and the
// credits open over the hall, as the story's end opens them: the score page shows first (its
// picture and the player's QI), then a page with its text on the right half; Space during the
// first page does nothing, during the second it closes the credits once released and the menu
// comes back over the game. The credits' script saved the score file in the folder of "Profile1".
// Screenshots of the back buffer show the pictures, the texts and their shadows.
//
// ALDANE_E2E_SHOTS=<folder> keeps the screenshots there (PNG).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Credits.h"
#include "game/app/Menus.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 180.0;
constexpr uint8_t SC_SPACE = 0x39;

int g_step = 0;
e2e::Mark g_mark;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CMenuInterface* Menu() { return e2e::MainMenuPage(); }

CCreditsInterface* Credits()
{
    CCore* core = Core();
    return core ? dynamic_cast<CCreditsInterface*>(core->GetCurrentInterface()) : nullptr;
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

// The screen's size, and a fraction of it in pixels.
int Width() { return int(Core()->GetScreenWidth()); }
int Height() { return int(Core()->GetScreenHeight()); }
int X(double fraction) { return int(fraction * Width()); }
int Y(double fraction) { return int(fraction * Height()); }

struct Shot
{
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(Width()) + size_t(x)]; }
    // Pixels of [left, right) x [top, bottom) within 14 in each component of the colour.
    int CountNear(int left, int top, int right, int bottom, uint32_t colour) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                bool near = true;
                for (int s : {16, 8, 0})
                    near = near && std::abs(int(At(x, y) >> s & 255) - int(colour >> s & 255)) <= 14;
                count += near ? 1 : 0;
            }
        return count;
    }
};

Shot TakeShot(const char* name)
{
    if (int(GetBackBuffer().width) != Width() || int(GetBackBuffer().height) != Height())
        Fail("back buffer");
    Shot shot{e2e::ReadBackBuffer()};
    e2e::WriteShot(std::string("credits-") + name, shot.pixels, uint32_t(Width()), uint32_t(Height()));
    return shot;
}

// The pictures' backdrop near the bottom (the main menu's, menu-art credits), the texts' white and
// their shadow's grey.
constexpr uint32_t BACKDROP = 0x381C42, WHITE = 0xFFFFFF, SHADOW = 0x404040;

// The credits' text, or null.
CTxtItem* CreditText()
{
    CCreditsInterface* credits = Credits();
    return credits ? credits->GetCreditText() : nullptr;
}

// A page of the credits is on screen once its cross-fade is over, and some more.
bool PageShown() { return CreditText() && !Core()->IsTransitionRunning() && Waited(1200); }

// The middle of a button of the main menu.
void MoveToMenuButton(const char* name)
{
    const CWidget* button = e2e::MainMenuWidget(name);
    e2e::MoveMouseTo(X(button->m_X + button->m_W / 2), Y(button->m_Y + button->m_H / 2));
}

// The hall on screen, the player's: a new game has started.
bool InHall()
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == "Warp_1" && core->GetCurrentInterface() == core->GetMainInterface() &&
           !core->IsVideoPlaying() && !core->IsTransitionRunning() && !core->GetOpenPage();
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    CMenuInterface* menu = Menu();
    switch (g_step)
    {
    // Before any game: the credits from the main menu have no score to show.
    case 0:
        if (!menu || !menu->IsDisplayed())
            return;
        MoveToMenuButton("Credits");
        std::fprintf(stderr, "menu displayed\n");
        Next();
        break;
    case 1:
        if (!Waited(300))
            return;
        TakeShot("menu");
        InjectMouseButton(0, true);
        Next();
        break;
    case 2:
        if (!Waited(200))
            return;
        InjectMouseButton(0, false);
        Next();
        break;
    case 3:
        if (!CreditText())
            return;
        Next();
        break;
    case 4:
    {
        if (!Credits())
            Fail("the credits closed by themselves");
        if (!PageShown())
            return;
        TakeShot("first");
        std::fprintf(stderr, "before any game, first page: %s\n", CreditText()->GetText().c_str());
        InjectKeyboardKey(SC_SPACE, true);
        Next();
        break;
    }
    case 5:
    case 11:
        // Space let go.
        if (!Waited(200))
            return;
        InjectKeyboardKey(SC_SPACE, false);
        Next();
        break;
    case 6:
        if (Credits() || !menu || !menu->IsDisplayed())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the credits stay open");
            return;
        }
        std::fprintf(stderr, "Space closed them; back on the menu\n");
        MoveToMenuButton("NewGame");
        Next();
        break;
    // A game on: the credits show its score first.
    case 7:
    case 8:
        if (!Waited(300))
            return;
        InjectMouseButton(0, g_step == 7);
        Next();
        break;
    case 9:
        // The intro's cut-scene is skipped as a player skips it.
        if (core->IsVideoPlaying() && Waited(500))
        {
            InjectKeyboardKey(SC_SPACE, true);
            InjectKeyboardKey(SC_SPACE, false);
            g_mark.Set();
        }
        if (!InHall())
        {
            if (Waited(e2e::HANG_MS))
                Fail("no hall");
            return;
        }
        e2e::RunOrFail("StartPuzzle('Credits')");
        Next();
        break;
    case 10:
    {
        // The score page, once its cross-fade is over.
        if (!PageShown())
            return;
        const Shot shot = TakeShot("score");
        const std::string text = CreditText()->GetText();
        std::fprintf(stderr, "in a game, score page: %s, picture %s, text %s\n",
                     text.rfind("Votre QI : ", 0) == 0 ? "QI" : text.c_str(),
                     shot.CountNear(0, Y(0.79), X(0.15), Height(), BACKDROP) > 5000 ? "shown" : "missing",
                     shot.CountNear(X(0.1), Y(0.039), X(0.9), Y(0.339), WHITE) > 50 &&
                             shot.CountNear(X(0.1), Y(0.039), X(0.9), Y(0.339), SHADOW) > 20
                         ? "shown with its shadow"
                         : "missing");
        // Space on the first page does nothing.
        InjectKeyboardKey(SC_SPACE, true);
        Next();
        break;
    }
    case 12:
    {
        if (!Waited(500))
            return;
        CCreditsInterface* credits = Credits();
        if (!credits)
            Fail("Space closed the credits on their first page");
        if (credits->GetClock().GetNextCredit() < 2)
            return;
        std::fprintf(stderr, "Space on the first page ignored\n");
        Next();
        break;
    }
    case 13:
    {
        if (!Credits())
            Fail("the second page");
        if (!PageShown())
            return;
        const Shot shot = TakeShot("right");
        // The text and its shadow on the right half; on the left, beside the page's picture (whose
        // greys are near the shadow's), none of the text's white.
        const int right = shot.CountNear(X(0.53), Y(0.04), X(0.97), Y(0.96), SHADOW),
                  left = shot.CountNear(X(0.03), Y(0.04), X(0.47), Y(0.96), WHITE);
        std::fprintf(stderr, "second page: %s, text on the %s\n", CreditText()->GetText().c_str(),
                     right > 50 && left == 0 ? "right" : "wrong side");
        InjectKeyboardKey(SC_SPACE, true);
        Next();
        break;
    }
    case 14:
        if (!Waited(500))
            return;
        if (!Credits())
            Fail("the credits closed while Space was held");
        InjectKeyboardKey(SC_SPACE, false);
        Next();
        break;
    case 15:
    {
        if (Credits())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the credits stay open");
            return;
        }
        if (!menu)
            return;
        std::fprintf(stderr, "Space closed the credits; the menu over the game\n");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"credits e2e failed", &g_step, 16, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheCreditsShowTheScoreThenTheirPagesAndSpaceClosesThem)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "menu displayed\n"
                "before any game, first page: Aldane - exemple. Un jeu d'aventure pour montrer le moteur\n"
                "Space closed them; back on the menu\n"
                "in a game, score page: QI, picture shown, text shown with its shadow\n"
                "Space on the first page ignored\n"
                "second page: Aldane - exemple. Un jeu d'aventure pour montrer le moteur, text on the right\n"
                "Space closed the credits; the menu over the game\n"
                "ended");
    EXPECT_EQ(test::ReadFile(dir / "Users/Profile1/score.dat"),
              std::string("T\0a\0v\0r\0e\0l\0 \0S\0t\0u\0d\0i\0o\0", 26));
    SetProgramPath("");
}
