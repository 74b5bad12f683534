// The credits end to end, played with the mouse and the keyboard: the game application starts in
// a process of its own on a copy of the sample data and opens its main menu; a click on "Crédits"
// opens the credits over it. The score page shows first (its picture and the player's QI), then a
// page with its text on the right half; Space during the first page does nothing, during the
// second it closes the credits once released and the menu comes back. The credits' script saved
// the score file in the folder of "Profile1". Screenshots of the back buffer show the pictures,
// the texts and their shadows.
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
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
constexpr uint8_t SC_SPACE = 0x39;

int g_step = 0;
e2e::Mark g_mark;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CMenuInterface* Menu()
{
    CCore* core = Core();
    return core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
}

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

// The pictures' wall (view-draw), the texts' white and their shadow's grey.
constexpr uint32_t WALL = 0x308080, WHITE = 0xFFFFFF, SHADOW = 0x404040;

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    CMenuInterface* menu = Menu();
    switch (g_step)
    {
    case 0:
    {
        if (!menu || !menu->IsDisplayed())
            return;
        CWidget* button = menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName("Credits") : nullptr;
        if (!button)
            Fail("no credits button");
        e2e::MoveMouseTo(X(button->m_X + button->m_W / 2), Y(button->m_Y + button->m_H / 2));
        std::fprintf(stderr, "menu displayed\n");
        Next();
        break;
    }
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
        if (!Credits() || !Credits()->GetCreditText())
            return;
        Next();
        break;
    case 4:
    {
        // The score page, once its cross-fade is over.
        CCreditsInterface* credits = Credits();
        if (!Waited(1200))
            return;
        if (!credits)
            Fail("the credits closed by themselves");
        const Shot shot = TakeShot("score");
        const std::string text = credits->GetCreditText()->GetText();
        std::fprintf(stderr, "score page: %s, picture %s, text %s\n", text.rfind("Votre QI : ", 0) == 0 ? "QI" : text.c_str(),
                     shot.CountNear(0, Y(0.79), Width(), Height(), WALL) > 5000 ? "shown" : "missing",
                     shot.CountNear(X(0.1), Y(0.039), X(0.9), Y(0.339), WHITE) > 50 &&
                             shot.CountNear(X(0.1), Y(0.039), X(0.9), Y(0.339), SHADOW) > 20
                         ? "shown with its shadow"
                         : "missing");
        // Space on the first page does nothing.
        InjectKeyboardKey(SC_SPACE, true);
        Next();
        break;
    }
    case 5:
        if (!Waited(200))
            return;
        InjectKeyboardKey(SC_SPACE, false);
        Next();
        break;
    case 6:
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
    case 7:
    {
        if (!Waited(1200))
            return;
        CCreditsInterface* credits = Credits();
        if (!credits || !credits->GetCreditText())
            Fail("the second page");
        const Shot shot = TakeShot("right");
        // The text and its shadow on the right half, none on the left.
        const int right = shot.CountNear(X(0.53), Y(0.04), X(0.97), Y(0.96), SHADOW),
                  left = shot.CountNear(X(0.03), Y(0.04), X(0.47), Y(0.96), SHADOW);
        std::fprintf(stderr, "second page: %s, text on the %s\n", credits->GetCreditText()->GetText().c_str(),
                     right > 50 && left == 0 ? "right" : "wrong side");
        InjectKeyboardKey(SC_SPACE, true);
        Next();
        break;
    }
    case 8:
        if (!Waited(500))
            return;
        if (!Credits())
            Fail("the credits closed while Space was held");
        InjectKeyboardKey(SC_SPACE, false);
        Next();
        break;
    case 9:
    {
        if (Credits())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the credits stay open");
            return;
        }
        if (!menu)
            return;
        std::fprintf(stderr, "Space closed the credits; back on the menu\n");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"credits e2e failed", &g_step, 10, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheCreditsShowTheScoreThenTheirPagesAndSpaceClosesThem)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "menu displayed\n"
                "score page: QI, picture shown, text shown with its shadow\n"
                "Space on the first page ignored\n"
                "second page: Aldane - exemple. Un jeu d'aventure pour montrer le moteur, text on the right\n"
                "Space closed the credits; back on the menu\n"
                "ended");
    EXPECT_EQ(test::ReadFile(dir / "Users/Profile1/score.dat"),
              std::string("T\0a\0v\0r\0e\0l\0 \0S\0t\0u\0d\0i\0o\0", 26));
    SetProgramPath("");
}
