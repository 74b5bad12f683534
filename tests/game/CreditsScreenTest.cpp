// The credits screen in a started game: opened by the screen factory over the current page, the
// score page first with the player's QI, the pages on their side with their shadowed text, a
// missing picture left out, Space ignored on the first page and closing from the second once
// released, the score file written in the folder of "Profile1" whatever profile is current.
#include "GameFixture.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Credits.h"
#include "game/hud/GameInterface.h"
#include "resources/StringManager.h"
#include "scene/JpegItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <cstring>

namespace
{
class CreditsScreen : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void PrepareData() override
    {
        // The sample's page script, and a module script whose credits the tests choose.
        test::WriteFile(dir / "Datas/CMN/CMN/Scp/Interface/Credits.scp",
                        "CREDITS = {}\nfunction CREDITS.Initialize()\n"
                        "  SendCommandInterface('AddCredit', 'Pics\\\\Credits_Score.jpg 1585 0 -1')\n"
                        "  SendCommandInterface('AddCredit', 'Pics\\\\Credits_1.jpg 5640 1 2000')\n"
                        "  SendCommandInterface('AddCredit', 'Pics\\\\Missing.jpg 5641 0 2000')\n"
                        "  SendCommandInterface('AddCredit', 'Pics\\\\TooFew.jpg 5642 0')\n"
                        "  if bSaveScore == 1 then SendCommandInterface('SaveScore', '') end\n"
                        "  return 1\nend\n");
    }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseButtons = 0;
        std::memset(KeyState, 0, sizeof(KeyState));
        Step(10);
        // A game is on (the sample's page script shows the score page only then).
        ASSERT_EQ(game->GetScriptManager()->ExecuteString("bInGame = 1"), 0);
        main = game->GetCurrentInterface();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        std::memset(KeyState, 0, sizeof(KeyState));
        gametest::StartedGame::TearDown();
    }

    CCreditsInterface* Open()
    {
        EXPECT_TRUE(game->CreateScreen("Credits"));
        Step();
        auto* credits = dynamic_cast<CCredits*>(game->GetOpenPage());
        return credits ? credits->GetPage() : nullptr;
    }
    // Steps until the page shows that many credits; false when the screen closed first.
    bool StepUntilShown(size_t next)
    {
        for (int i = 0; i < 400; ++i)
        {
            auto* credits = dynamic_cast<CCredits*>(game->GetOpenPage());
            if (!credits)
                return false;
            if (credits->GetPage()->GetClock().GetNextCredit() >= next)
                return true;
            Step();
        }
        return false;
    }
    bool CreditsOpen() const { return dynamic_cast<CCredits*>(game->GetOpenPage()) != nullptr; }
    std::string Text(int32_t id) { return game->GetStringManager()->GetString(uint32_t(id)); }

    CInterface* main = nullptr;
};
} // namespace

TEST_F(CreditsScreen, ShowsTheScorePageThenEachPageOnItsSide)
{
    auto* hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
    ASSERT_NE(hud, nullptr);
    hud->SendCommand("AddQI", "137");
    const int32_t qi = hud->GetQI();
    CCreditsInterface* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), page);
    EXPECT_FALSE(game->GetFlags().m_bCursorShown);
    // The credit with three values made no record.
    ASSERT_EQ(page->GetCredits().size(), 3u);
    EXPECT_EQ(page->GetCredits()[0].m_nDuration, 8000);

    // The score page, shown first since the page script asks for it.
    ASSERT_NE(page->GetBackground(), nullptr);
    EXPECT_EQ(page->GetBackground()->GetName(), "FondUsers");
    EXPECT_EQ(page->GetRoot()->m_pItem, page->GetBackground());
    ASSERT_NE(page->GetCreditText(), nullptr);
    EXPECT_EQ(page->GetCreditText()->GetText(), "Votre QI : " + std::to_string(qi));
    EXPECT_NE(qi, 0);
    CWidget* widget = page->GetTextWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(page->GetRoot()->FindByName("wTxtCredits"), widget);
    EXPECT_FLOAT_EQ(widget->m_X, 0.1f);
    EXPECT_FLOAT_EQ(widget->m_W, 0.8f);
    EXPECT_TRUE(page->GetCreditText()->m_bShadow);
    EXPECT_EQ(page->GetCreditText()->m_nShadowColour, 0xFF404040u);
    // Once the cross-fade is over the page shows its picture (the menu's backdrop, plum near the
    // bottom) on the screen.
    Step(5);
    {
        CDirectDrawSurface& back = GetBackBuffer();
        ASSERT_EQ(back.format.bitsPerPixel, 32u);
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        const uint32_t p = *reinterpret_cast<const uint32_t*>(back.PixelAddress(20, int32_t(back.height) - 60));
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_GT(r, 40u) << std::hex << p;
        EXPECT_LT(g, r) << std::hex << p;
        EXPECT_GT(b, r) << std::hex << p;
    }

    // The second page: its text on the right half.
    ASSERT_TRUE(StepUntilShown(2));
    page = dynamic_cast<CCredits*>(game->GetOpenPage())->GetPage();
    ASSERT_NE(page->GetCreditText(), nullptr);
    EXPECT_EQ(page->GetCreditText()->GetText(), Text(5640));
    EXPECT_FLOAT_EQ(page->GetTextWidget()->m_X, 0.53f);
    EXPECT_NE(page->GetBackground(), nullptr);

    // The third page's picture is missing: no picture, the text on the left all the same.
    ASSERT_TRUE(StepUntilShown(3));
    page = dynamic_cast<CCredits*>(game->GetOpenPage())->GetPage();
    EXPECT_EQ(page->GetBackground(), nullptr);
    EXPECT_EQ(page->GetRoot()->m_pItem, nullptr);
    ASSERT_NE(page->GetCreditText(), nullptr);
    EXPECT_EQ(page->GetCreditText()->GetText(), Text(5641));
    EXPECT_FLOAT_EQ(page->GetTextWidget()->m_X, 0.03f);
    EXPECT_EQ(page->GetRoot()->FindByName("wTxtCredits"), page->GetTextWidget());

    // After the last page the screen closes by itself and the page under it comes back.
    for (int i = 0; i < 100 && CreditsOpen(); ++i)
        Step();
    EXPECT_FALSE(CreditsOpen());
    EXPECT_EQ(game->GetCurrentInterface(), main);
    EXPECT_TRUE(game->GetFlags().m_bCursorShown);
}

TEST_F(CreditsScreen, SpaceClosesFromTheSecondPageOnceReleased)
{
    ASSERT_NE(Open(), nullptr);
    Step(5);
    KeyState[57] = 1;
    Step(3);
    KeyState[57] = 0;
    Step(3);
    EXPECT_TRUE(CreditsOpen());
    ASSERT_TRUE(StepUntilShown(2));
    KeyState[57] = 1;
    Step(3);
    EXPECT_TRUE(CreditsOpen()); // held
    KeyState[57] = 0;
    Step(2);
    EXPECT_FALSE(CreditsOpen());
    EXPECT_EQ(game->GetCurrentInterface(), main);
}

TEST_F(CreditsScreen, SavesTheScoreInTheFolderOfTheFirstProfile)
{
    ASSERT_TRUE(game->CreateProfile("Other"));
    game->ApplyProfile("Other");
    ASSERT_EQ(game->GetProfileName(), "Other");
    const std::string first = game->GetProfileFolder("Profile1") + "score.dat";
    const std::string other = game->GetProfileFolder("Other") + "score.dat";
    game->GetScriptManager()->ExecuteString("bSaveScore = 1");
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(test::Exists(first));
    EXPECT_EQ(test::ReadFile(first), std::string("T\0a\0v\0r\0e\0l\0 \0S\0t\0u\0d\0i\0o\0", 26));
    EXPECT_FALSE(test::Exists(other));
}

TEST_F(CreditsScreen, QuitCreditsClosesTheScreen)
{
    CCreditsInterface* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SendCommand("quitcredits", ""), nullptr);
    Step();
    EXPECT_FALSE(CreditsOpen());
    EXPECT_EQ(game->GetCurrentInterface(), main);
}
