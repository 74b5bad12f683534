// The message box screen: opened by the text command "MsgBox" over the current page, its
// widgets by the ids it was given, a click with the first mouse button reported as "Clic" to
// the page under it, any other button ignored, and the previous page back when it closes.
#include "GameFixture.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/MsgBoxScreen.h"
#include "platform/system/Clock.h"
#include "scene/ButtonItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <fstream>

namespace
{
class MsgBoxScreen : public gametest::StartedGame
{
protected:
    // The start opens no main menu (its logo movies and opening would come first).
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        // The page waits for the click sound before it goes: no real sleeping here. The clock
        // moves a tenth of a second a frame, so that the start's transition ends.
        UseFakeClock();
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10); // the main menu's turn and the start's transition
        main = game->GetCurrentInterface();
        ASSERT_NE(main, nullptr);
        // The page under the box records what reaches it.
        game->GetScriptManager()->ExecuteString(
            "CLICS = '' function INTERFACE.ActionNotify(item, action, data, value) "
            "CLICS = CLICS .. item .. ':' .. action .. ';' return 1 end");
    }
    void TearDown() override
    {
        MouseButtons = 0;
        gametest::StartedGame::TearDown();
    }

    CMsgBoxScreen* Open(const char* arguments)
    {
        EXPECT_STREQ(game->SendCommand("MsgBox", arguments), "1");
        Step();
        return dynamic_cast<CMsgBoxScreen*>(game->GetOpenPage());
    }
    std::string Clics()
    {
        std::string text;
        CScriptValue value{};
        int kind = 0;
        if (game->GetScriptManager()->GetValueWithName("CLICS", &kind, &value) && kind == SCRIPT_VALUE_STRING)
            text = value.m_pText;
        return text;
    }
    // Presses and releases a mouse button over the point (pixels of the 1024 x 768 screen).
    void Click(int x, int y, uint32_t button)
    {
        MouseX = x * game->GetScreenWidth() / 1024;
        MouseY = y * game->GetScreenHeight() / 768;
        Step();
        MouseButtons = button;
        Step();
        MouseButtons = 0;
        Step();
    }
    // Writes the back buffer as a PPM picture when ALDANE_SHOT_DIR names a folder.
    void Shot(const char* name)
    {
        const char* folder = std::getenv("ALDANE_SHOT_DIR");
        CDirectDrawSurface& back = GetBackBuffer();
        if (!folder || !back.surface || back.format.bitsPerPixel != 32)
            return;
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << back.width << " " << back.height << "\n255\n";
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                const uint32_t p = *reinterpret_cast<const uint32_t*>(back.PixelAddress(int32_t(x), int32_t(y)));
                const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
                out.write(rgb, 3);
            }
    }

    CInterface* main = nullptr;
};

CWidget* Find(CInterface* page, const char* name) { return page->GetRoot()->FindByName(name); }
} // namespace

TEST_F(MsgBoxScreen, BuildsTheWidgetsOfTheIdsItWasGiven)
{
    struct Case
    {
        const char* arguments;
        bool text, first, second;
    };
    // The third value never shows; a missing value counts as none.
    for (const Case& c : {Case{"4600 185 -1 186", true, true, true}, Case{"4600 185 186 -1", true, true, false},
                          Case{"4600 -1 7 186", true, false, true}, Case{"-1 185", false, true, false},
                          Case{"", false, false, false}})
    {
        SCOPED_TRACE(c.arguments);
        CMsgBoxScreen* box = Open(c.arguments);
        ASSERT_NE(box, nullptr);
        CInterface* page = game->GetCurrentInterface();
        EXPECT_EQ(page, box->GetPage());
        EXPECT_EQ(box->GetPrevious(), main);
        ASSERT_NE(Find(page, "MessageBox"), nullptr);
        EXPECT_FALSE(Find(page, "MessageBox")->m_bEnabled);
        EXPECT_EQ(Find(page, "MsgBox_Txt") != nullptr, c.text);
        EXPECT_EQ(Find(page, "MsgBox_Button1") != nullptr, c.first);
        EXPECT_EQ(Find(page, "MsgBox_Button3") != nullptr, c.second);
        EXPECT_TRUE(game->IsForcedCursorEnabled());
        EXPECT_EQ(game->GetForcedCursor(), 14);
        game->PostClosePage();
        Step();
        EXPECT_EQ(game->GetCurrentInterface(), main);
        EXPECT_FALSE(game->IsForcedCursorEnabled());
    }
}

TEST_F(MsgBoxScreen, ShowsTheTextAndLabelsOverTheDarkenedScreen)
{
    CMsgBoxScreen* box = Open("4600 185 -1 186");
    ASSERT_NE(box, nullptr);
    CInterface* page = game->GetCurrentInterface();
    auto* text = dynamic_cast<CTxtItem*>(Find(page, "MsgBox_Txt")->m_pItem);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Voulez-vous vraiment quitter la partie ?");
    EXPECT_EQ(text->GetName(), "TXT_MsgBox");
    auto* yes = dynamic_cast<CButtonItem2*>(Find(page, "MsgBox_Button1")->m_pItem);
    auto* no = dynamic_cast<CButtonItem2*>(Find(page, "MsgBox_Button3")->m_pItem);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    ASSERT_NE(yes->m_pText, nullptr);
    EXPECT_EQ(yes->m_pText->GetText(), "Oui");
    EXPECT_EQ(no->m_pText->GetText(), "Non");
    EXPECT_EQ(yes->m_nNormalColour, 0xFF191919u);
    EXPECT_EQ(no->m_nOverColour, 0xFFC4544Bu);
    EXPECT_TRUE(yes->m_pSprite && yes->m_pSprite->HasSprite());
    EXPECT_TRUE(Find(page, "MessageBox")->m_pItem != nullptr);

    // What lies under the box is darkened by half; the popup's cream panel lies around the text.
    Step();
    CDirectDrawSurface& back = GetBackBuffer();
    ASSERT_NE(back.surface, nullptr);
    Clear(back, 0xFFFFFFFFu);
    page->Draw();
    Shot("msgbox");
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(back.PixelAddress(x * int(back.width) / 1024, y * int(back.height) / 768)) &
               0xFFFFFFu;
    };
    EXPECT_EQ(pixel(20, 20), 0x7F7F7Fu);
    EXPECT_EQ(pixel(1000, 700), 0x7F7F7Fu);
    const uint32_t panel = pixel(310, 250);
    EXPECT_GT((panel >> 16) & 0xFF, 0x80u) << std::hex << panel;
    EXPECT_GT((panel >> 8) & 0xFF, 0x80u) << std::hex << panel;
}

TEST_F(MsgBoxScreen, OnlyTheFirstMouseButtonReportsAClickToThePageUnderIt)
{
    CMsgBoxScreen* box = Open("4600 185 -1 186");
    ASSERT_NE(box, nullptr);
    // The buttons' middles: 407 and 650, 441 on the 1024 x 768 screen.
    Click(407, 441, 2); // the right button on the first button
    Click(650, 441, 2);
    EXPECT_EQ(Clics(), "");
    CSoundManagerEx* sounds = box->GetPage()->GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    EXPECT_FALSE(sounds->IsSndPlaying("Choix"));
    Click(650, 441, 1); // the second button
    EXPECT_EQ(Clics(), "MsgBox_Button3:Clic;");
    EXPECT_TRUE(sounds->IsSndPlaying("Choix"));
    Click(407, 441, 1);
    EXPECT_EQ(Clics(), "MsgBox_Button3:Clic;MsgBox_Button1:Clic;");
    Click(500, 300, 1); // the text: nothing
    EXPECT_EQ(Clics(), "MsgBox_Button3:Clic;MsgBox_Button1:Clic;");
    EXPECT_EQ(game->GetOpenPage(), box); // closing is the script's business
}
