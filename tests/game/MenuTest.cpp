// The main menu: the module over the previous page, the page's states over driven time (intro,
// waiting, opening, displayed), the widget events, the volume knob and its profile key, the
// muted ambience, the depth button, and the page's text commands with their word counts.
#include "GameFixture.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/system/Clock.h"
#include "game/app/Credits.h"
#include "game/app/MediaViewer.h"
#include "game/app/Menus.h"
#include "game/hud/GameInterface.h"
#include "game/app/MusicManager.h"
#include "platform/files/AtomicFile.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Item.h"
#include "scene/JpegItem.h"
#include "scene/LstBoxItem.h"
#include "scene/SaveSlotItem.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "sound/SoundStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A page script that builds nothing, and a button sheet of ten frames (the sample's).
const char* const EMPTY_PAGE = "scp\\Interface\\MenuTestPage.scp";

class MenuPage : public gametest::StartedGame
{
protected:
    void PrepareData() override
    {
        test::WriteFile(dir / "Datas/CMN/CMN/Scp/Interface/MenuTestPage.scp",
                        "MENUTESTPAGE = {}\nfunction MENUTESTPAGE.Initialize() return 1 end\n"
                        "function MENUTESTPAGE.ActionNotify(item, action, data, value)\n"
                        "  LastAction = item .. ':' .. action return 1 end\n");
    }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        // The logo movies are over unless a test says otherwise.
        game->SetIntroCounter(-1);
        page = std::make_unique<CMenuInterface>(game->GetScreenWidth(), game->GetScreenHeight());
        ASSERT_TRUE(page->Create(EMPTY_PAGE));
        game->SetCurrentInterface(page.get());
    }
    void TearDown() override
    {
        if (game)
            game->SetCurrentInterface(game->GetMainInterface());
        page.reset();
        gametest::StartedGame::TearDown();
    }

    const char* Command(const char* name, const std::string& arguments)
    {
        return page->SendCommand(name, arguments.c_str());
    }
    CWidget* Child(const char* name) { return page->FindMenuChild(name); }
    size_t ChildCount() { return page->GetMenuGroup()->m_Children.size(); }

    // Runs the page to its displayed state: the transition ends, then 501 ms of opening.
    void Open(int32_t start = 1000)
    {
        page->Update(start);
        game->EndTransition();
        page->Update(start);
        page->Update(start + 501);
        ASSERT_TRUE(page->IsDisplayed());
    }
    std::string Global(const char* name)
    {
        int kind = SCRIPT_VALUE_NIL;
        CScriptValue value{};
        game->GetScriptManager()->GetValueWithName(name, &kind, &value);
        if (kind == SCRIPT_VALUE_NUMBER)
            return std::to_string(int(value.m_fNumber));
        return kind == SCRIPT_VALUE_STRING ? value.m_pText : "nil";
    }

    std::unique_ptr<CMenuInterface> page;
};

const std::string BUTTON = "Spr\\M_Button.SPR";
// The size of the sample's button pictures.
constexpr float BUTTON_W = 300.0f, BUTTON_H = 56.0f;
const std::string AVATAR = "Spr\\M_Avatar1.SPR";

// A string id the sample's table has, and one it has not.
constexpr int TEXT = 5001;
constexpr int NO_TEXT = 4999;
} // namespace

TEST_F(MenuPage, ArgumentsSplitAtBlanksAndEachCommandRunsOnlyWithItsWordCount)
{
    const std::string bouton = "B " + BUTTON + " " + std::to_string(TEXT) + " 100 200 0 10 640 480 5 -1";
    struct Case
    {
        const char* what;
        std::string arguments;
        bool builds;
    };
    const Case cases[] = {
        {"eleven words", bouton, true},
        {"ten words", "B " + BUTTON + " 5001 100 200 0 10 640 480 5", false},
        {"twelve words", bouton + " 7", false},
        {"a trailing blank adds an empty twelfth word", bouton + " ", false},
        {"several trailing blanks add one word", bouton + "   ", false},
        {"a leading blank makes word 0 empty", " " + bouton, false},
        {"runs of blanks separate like one", "B  " + BUTTON + "   5001 100 200 0 10 640 480 5 -1", true},
        {"a tab is no separator", "B\t" + BUTTON + " 5001 100 200 0 10 640 480 5 -1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = ChildCount();
        EXPECT_EQ(Command("AddBouton", c.arguments), nullptr);
        EXPECT_EQ(ChildCount(), before + (c.builds ? 1 : 0));
    }
    // Names compare without regard to case; unknown names answer null and do nothing.
    const size_t before = ChildCount();
    EXPECT_EQ(Command("addbouton", "Low " + BUTTON + " 5001 100 200 0 10 640 480 5 -1"), nullptr);
    EXPECT_NE(Child("Low"), nullptr);
    EXPECT_EQ(Command("AddButton", "X " + BUTTON + " 5001 100 200 0 10 640 480 5 -1"), nullptr);
    EXPECT_EQ(page->SendCommand(nullptr, "x"), nullptr);
    EXPECT_EQ(ChildCount(), before + 1);
    // "IsMenuReady" takes any argument; an empty argument string is one empty word.
    EXPECT_STREQ(Command("IsMenuReady", ""), "0");
    EXPECT_STREQ(Command("ismenuready", "a b c d e"), "0");
    EXPECT_STREQ(page->SendCommand("IsMenuReady", nullptr), "0");
}

TEST_F(MenuPage, TheArgumentCopyKeepsAtMost255Characters)
{
    ASSERT_EQ(Command("AddText", "T 5001 0 10 10 255 255 255 HA_LEFT VA_TOP 1"), nullptr);
    auto* text = dynamic_cast<CTxtItem*>(Child("T")->m_pItem);
    ASSERT_NE(text, nullptr);
    // "T " and 300 letters: the copy keeps 255 characters, so the word keeps 253 letters.
    Command("ChgString", "T " + std::string(300, 'a'));
    EXPECT_EQ(text->GetText(), std::string(253, 'a'));
    Command("ChgString", "T short");
    EXPECT_EQ(text->GetText(), "short");
    // Seventeen words: the sixteenth keeps the rest, blanks included, so the count is 16.
    std::string many = "T";
    for (int i = 1; i < 17; ++i)
        many += " w" + std::to_string(i);
    Command("ChgString", many);
    EXPECT_EQ(text->GetText(), "short");
}

TEST_F(MenuPage, ButtonCommandsBuildTheirItemsAndWidgets)
{
    const float W = float(game->GetScreenWidth()), H = float(game->GetScreenHeight());
    Command("AddBouton", "B1 " + BUTTON + " 5001 100 200 0 10 640 480 5 -1");
    CWidget* b1 = Child("B1");
    ASSERT_NE(b1, nullptr);
    auto* button = dynamic_cast<CButtonItem*>(b1->m_pItem);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), "BT_B1");
    EXPECT_FLOAT_EQ(b1->m_X, 0.1f);
    EXPECT_FLOAT_EQ(b1->m_Y, 0.2f);
    EXPECT_TRUE(b1->m_bEnabled);
    EXPECT_NE(dynamic_cast<CMenuWidget*>(b1), nullptr);

    // AddBouton2: pixels, the three text colours, enabled only for 1, "Retour" at rest on frame 4.
    struct Case
    {
        const char* name;
        const char* enabled;
        bool expectEnabled;
        int32_t frame;
    };
    for (const Case& c : {Case{"Play", "1", true, 0}, Case{"Off", "0", false, 0}, Case{"Two", "2", false, 0},
                          Case{"Retour", "1", true, 4}})
    {
        SCOPED_TRACE(c.name);
        Command("AddBouton2", std::string(c.name) + " " + BUTTON + " 5001 64 96 0 " + c.enabled + " -1 10 20");
        CWidget* widget = Child(c.name);
        ASSERT_NE(widget, nullptr);
        auto* b2 = dynamic_cast<CButtonItem2*>(widget->m_pItem);
        ASSERT_NE(b2, nullptr);
        EXPECT_EQ(b2->GetName(), std::string("BT_") + c.name);
        EXPECT_FLOAT_EQ(widget->m_X, 64.0f / W);
        EXPECT_FLOAT_EQ(widget->m_Y, 96.0f / H);
        EXPECT_EQ(widget->m_bEnabled, c.expectEnabled);
        EXPECT_EQ(b2->IsEnabled(), c.expectEnabled);
        EXPECT_EQ(b2->m_nNormalColour, 0xff191919u);
        EXPECT_EQ(b2->m_nOverColour, 0xffc4544bu);
        EXPECT_EQ(b2->m_nDisabledColour, 0xff808080u);
        ASSERT_NE(b2->m_pSprite, nullptr);
        ASSERT_NE(b2->m_pText, nullptr);
        EXPECT_EQ(b2->m_pSprite->GetCurrentFrame(), c.frame);
        EXPECT_FLOAT_EQ(b2->m_pText->GetWidth(), b2->m_pSprite->GetWidth());
        // The widget's rectangle is the sprite's: where the button is clicked.
        EXPECT_FLOAT_EQ(widget->m_W, BUTTON_W / W);
        EXPECT_FLOAT_EQ(widget->m_H, BUTTON_H / H);
    }

    // AddBouton3: the widget's own rectangle, no auto-placement, not sizable, the fixed text size.
    Command("AddBouton3", "Three " + BUTTON + " 100 100 220 44 5001 -1 1x 64 48 320 96");
    CWidget* three = Child("Three");
    ASSERT_NE(three, nullptr);
    EXPECT_FALSE(three->m_bPlaceItem);
    EXPECT_TRUE(three->m_bEnabled);
    EXPECT_FALSE(three->SetSize(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(three->m_W, 320.0f / W);
    auto* b3 = dynamic_cast<CButtonItem2*>(three->m_pItem);
    ASSERT_TRUE(b3 && b3->m_pText);
    EXPECT_FLOAT_EQ(b3->m_pText->GetWidth(), 0.2099609375f);

    // A button without sprite or text is refused: no widget.
    const size_t before = ChildCount();
    Command("AddBouton2", "Nothing Spr\\None.SPR -1 0 0 0 1 -1 0 0");
    // A missing sheet still makes a button; only a button with neither part fails.
    EXPECT_EQ(ChildCount(), before + 1);
}

TEST_F(MenuPage, TextCommandsBuildAndChangeTexts)
{
    // Colour components outside 0..255 count as 255; every alignment word maps to its code.
    Command("AddText", "Red 5001 0 10 10 300 0 -5 HA_CENTER VA_BOTTOM 1");
    auto* red = dynamic_cast<CTxtItem*>(Child("Red")->m_pItem);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetName(), "TXT_Red");
    EXPECT_EQ(red->m_nColour, 0xffff00ffu);
    EXPECT_EQ(red->m_nHAlign, ALIGN_CENTRE);
    EXPECT_EQ(red->m_nVAlign, VALIGN_BOTTOM);
    EXPECT_TRUE(red->m_bShadow);
    EXPECT_EQ(red->m_nShadowColour, 0xff808080u);
    Command("AddText", "Black 5001 0 10 10 0 0 0 HA_DEFAULT VA_DEFAULT 0");
    auto* black = dynamic_cast<CTxtItem*>(Child("Black")->m_pItem);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->m_nColour, 0xff000000u);
    EXPECT_EQ(black->m_nHAlign, ALIGN_READING);
    EXPECT_EQ(black->m_nVAlign, VALIGN_TOP);
    EXPECT_FALSE(Child("Black")->m_bEnabled);
    const size_t before = ChildCount();
    Command("AddText", "Odd 5001 0 10 10 0 0 0 HA_MIDDLE VA_TOP 1");
    Command("AddText", "Odd 5001 0 10 10 0 0 0 HA_LEFT va_top 1");
    EXPECT_EQ(ChildCount(), before);

    // ChgText: the string of the id; an id without a string logs and changes nothing; the widget
    // name is compared with its case.
    const std::string first = black->GetText();
    Command("ChgText", "Black 5003");
    EXPECT_EQ(black->GetText(), game->GetStringManager()->GetString(5003));
    capture.Clear();
    Command("ChgText", "Black " + std::to_string(NO_TEXT));
    EXPECT_NE(capture.Text().find("Erreur ( CMenuInterface \\ ChgText ) : Creation TxtItem (handle : 4999) "
                                  "impossible.\n"),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(black->GetText(), game->GetStringManager()->GetString(5003));
    Command("ChgText", "black 5001");
    EXPECT_EQ(black->GetText(), game->GetStringManager()->GetString(5003));

    Command("AddBouton2", "Retour " + BUTTON + " 5001 64 96 0 1 -1 0 0");
    auto* back = dynamic_cast<CButtonItem2*>(Child("Retour")->m_pItem);
    Command("ChgTextButton", "retour 5003");
    EXPECT_EQ(back->m_pText->GetText(), game->GetStringManager()->GetString(5001));
    Command("ChgTextButton", "Retour 5003");
    EXPECT_EQ(back->m_pText->GetText(), game->GetStringManager()->GetString(5003));
    EXPECT_FLOAT_EQ(back->m_pText->GetWidth(), 0.2099609375f);
    (void)first;
}

// A picture added by AddImage is drawn in a fixed column, whatever its widget's x: 0.076 of the
// screen for "TVolume", the left edge for any other; its row follows the widget as usual.
TEST_F(MenuPage, AddedPicturesAreDrawnInTheirFixedColumn)
{
    struct Case
    {
        const char* name;
        float x;
    } cases[] = {{"TVolume", 0.076f}, {"TVolumeBis", 0.0f}, {"Picture", 0.0f}};
    for (const Case& c : cases)
    {
        Command("AddImage", std::string(c.name) + " Pics\\M_Volume.jpg 420 130");
        CWidget* widget = Child(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        ASSERT_NE(widget->m_pItem, nullptr) << c.name;
        EXPECT_GT(widget->m_X, 0.5f) << c.name;
        widget->Draw();
        EXPECT_FLOAT_EQ(widget->m_pItem->GetX(), c.x) << c.name;
        const float dy = std::max(0.0f, (widget->m_H - widget->m_pItem->GetHeight()) * 0.5f);
        EXPECT_FLOAT_EQ(widget->m_pItem->GetY(), dy + widget->m_Y) << c.name;
    }
}

TEST_F(MenuPage, PictureSaveAndSpriteCommands)
{
    const float W = float(game->GetScreenWidth()), H = float(game->GetScreenHeight());
    Command("AddImage", "TVolume Pics\\M_Volume.jpg 420 130");
    CWidget* image = Child("TVolume");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_pItem->GetKind(), KIND_JPEG);
    EXPECT_EQ(image->m_pItem->GetName(), "JPG_TVolume");
    EXPECT_FALSE(image->m_bEnabled);
    EXPECT_TRUE(dynamic_cast<CMenuWidget*>(image)->HasFixedPlacement());
    // A missing picture still gets its widget.
    Command("AddImage", "Gone Pics\\Missing.jpg 0 0");
    EXPECT_NE(Child("Gone"), nullptr);

    Command("SaveItem", "Slot 10 20");
    CWidget* slot = Child("Slot");
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(dynamic_cast<CSaveItem*>(slot->m_pItem), nullptr);
    EXPECT_EQ(slot->m_pItem->GetName(), "SAV_Slot");
    EXPECT_FALSE(slot->m_bEnabled);
    EXPECT_TRUE(slot->m_bVisible);

    Command("SetBackGround", "Pics\\M_Fond.jpg");
    ASSERT_NE(page->GetMenuGroup()->m_pItem, nullptr);
    EXPECT_EQ(page->GetMenuGroup()->m_pItem->GetName(), "FondUsers");

    Command("AddSprite", "Fan Spr\\A_Fan.SPR 80 300 180 640 480 0 -1");
    CSprItem* fan = dynamic_cast<CSprItem*>(Child("Fan")->m_pItem);
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->GetName(), "SPR_Fan");
    EXPECT_EQ(fan->m_nFrameTime, 80);
    EXPECT_FALSE(Child("Fan")->m_bEnabled);
    EXPECT_TRUE(Child("Fan")->m_bPlaceItem);

    Command("AddSpritePlaced", "Zone Spr\\A_Fan.SPR 80 300 180 640 480 1 -1");
    CWidget* zone = Child("Zone");
    ASSERT_NE(zone, nullptr);
    EXPECT_FALSE(zone->m_bPlaceItem);
    EXPECT_FLOAT_EQ(zone->m_W, 640.0f / W);
    EXPECT_FLOAT_EQ(zone->m_H, 480.0f / H);

    // The knob: half as wide as its sprite, at the profile's volume on its track.
    Command("AddSprite", "VolumeBT Spr\\M_Knob.SPR 0 420 128 640 480 1 -1");
    CWidget* knob = Child("VolumeBT");
    ASSERT_NE(knob, nullptr);
    EXPECT_FLOAT_EQ(knob->m_W, knob->m_pItem->GetWidth() * 0.5f);
    EXPECT_FLOAT_EQ(page->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(knob->m_X, 620.0f / W);
    EXPECT_FLOAT_EQ(knob->m_Y, 128.0f / H);
}

TEST_F(MenuPage, ListBoxesJoinTheCoresItemsUntilThePageGoes)
{
    const float W = float(game->GetScreenWidth()), H = float(game->GetScreenHeight());
    Command("AddList", "Liste Spr\\ListBack.spr 0 100 50 320 240");
    Command("AddList2", "Saves 1 64 96 320 240");
    // Wrong counts build nothing.
    Command("AddList", "Short Spr\\ListBack.spr 0 100 50 320");
    Command("AddList2", "Long 1 64 96 320 240 9");
    EXPECT_EQ(Child("Short"), nullptr);
    EXPECT_EQ(Child("Long"), nullptr);

    auto* first = dynamic_cast<CLstBoxItem*>(Child("Liste")->m_pItem);
    auto* second = dynamic_cast<CLstBoxItem*>(Child("Saves")->m_pItem);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(game->FindItem("LST_Liste"), first);
    EXPECT_EQ(game->FindItem("LST_Saves"), second);
    // The first form: its sprite behind, its margins, its colours; both with a scroll bar.
    ASSERT_NE(first->GetBackground(), nullptr);
    EXPECT_EQ(first->GetBackground()->GetName(), "lstspr");
    EXPECT_FLOAT_EQ(first->m_fMarginLeft, 0.107421875f);
    EXPECT_EQ(first->m_NormalColour, 0xff191919u);
    EXPECT_EQ(second->GetBackground(), nullptr);
    EXPECT_FLOAT_EQ(second->m_fMarginTop, 0.013020833f);
    EXPECT_EQ(second->m_HoverColour, 0xffb4b4b4u);
    ASSERT_NE(first->GetScrollBar(), nullptr);
    ASSERT_NE(second->GetScrollBar(), nullptr);
    EXPECT_EQ(second->GetScrollBar()->GetName(), "ScrollBar");
    EXPECT_EQ(first->GetScript(), page->GetScript());
    EXPECT_TRUE(first->m_bNotify);
    // The second form's widget has the given rectangle.
    EXPECT_FLOAT_EQ(Child("Saves")->m_W, 320.0f / W);
    EXPECT_FLOAT_EQ(Child("Saves")->m_H, 240.0f / H);
    EXPECT_FLOAT_EQ(second->GetX(), 64.0f / W);

    // Going, the page takes both out of the core's list, whatever their names.
    page->Release();
    EXPECT_EQ(game->FindItem("LST_Liste"), nullptr);
    EXPECT_EQ(game->FindItem("LST_Saves"), nullptr);
}

TEST_F(MenuPage, AnimatedSpritesPlayStopAndAnswerWhetherTheyPlay)
{
    Command("AddAnimSprite", "Spin Spr\\A_Fan.SPR 10 20 0");
    CWidget* spin = Child("Spin");
    ASSERT_NE(spin, nullptr);
    auto* sprite = dynamic_cast<CSprItem*>(spin->m_pItem);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_nFrameTime, 60);
    EXPECT_FALSE(sprite->m_bLoop);
    EXPECT_FALSE(spin->m_bEnabled);
    ASSERT_EQ(sprite->GetFrameCount(), 8);

    Command("StopAnimSprite", "Spin");
    EXPECT_FALSE(spin->m_bVisible);
    EXPECT_FALSE(sprite->IsAnimating());
    Command("PlayAnimSprite", "Spin");
    EXPECT_TRUE(spin->m_bVisible);
    EXPECT_TRUE(sprite->IsAnimating());
    // Frame 0 right after the start, then playing, then resting on the last frame.
    EXPECT_STREQ(Command("IsAnimSpritePlaying", "Spin"), "0");
    sprite->Update(1000);
    sprite->Update(1130);
    EXPECT_STREQ(Command("IsAnimSpritePlaying", "Spin"), "1");
    sprite->Update(5000);
    EXPECT_EQ(sprite->GetCurrentFrame(), 7);
    EXPECT_STREQ(Command("IsAnimSpritePlaying", "Spin"), "0");
    // Unknown names do nothing and answer "0".
    EXPECT_EQ(Command("PlayAnimSprite", "Nobody"), nullptr);
    EXPECT_STREQ(Command("IsAnimSpritePlaying", "Nobody"), "0");
}

TEST_F(MenuPage, AvatarsAreHighlightedBlockedAndSelected)
{
    for (int i = 1; i <= 5; ++i)
        Command("AddSprite", "Avatar" + std::to_string(i) + " Spr\\M_Avatar" + std::to_string(i) +
                                 ".SPR 0 " + std::to_string(100 + i * 70) + " 360 640 480 1 -1");
    Command("AddSprite", "AvatarZoom Spr\\M_AvatarZoom.SPR 0 190 300 640 480 0 -1");
    auto frame = [&](const char* name) { return dynamic_cast<CSprItem*>(Child(name)->m_pItem)->GetCurrentFrame(); };

    Command("HighlightAvatar", "Avatar3");
    EXPECT_EQ(frame("Avatar1"), 2);
    EXPECT_EQ(frame("Avatar3"), 0);
    EXPECT_EQ(frame("AvatarZoom"), 2);
    EXPECT_TRUE(Child("Avatar2")->m_bEnabled);
    Command("HighlightAvatarBlockOthers", "Avatar5");
    EXPECT_EQ(frame("Avatar1"), 3);
    EXPECT_FALSE(Child("Avatar1")->m_bEnabled);
    EXPECT_EQ(frame("Avatar5"), 0);
    EXPECT_TRUE(Child("Avatar5")->m_bEnabled);
    EXPECT_EQ(frame("AvatarZoom"), 4);

    // Another widget's name is no avatar: the others keep what the loop gave them, nothing is chosen.
    Command("AddBouton2", "Play " + BUTTON + " 5001 64 96 0 0 -1 0 0");
    Command("HighlightAvatar", "Play");
    EXPECT_FALSE(Child("Play")->m_bEnabled);
    EXPECT_EQ(frame("Avatar5"), 2);
    EXPECT_EQ(frame("AvatarZoom"), 4);

    EXPECT_EQ(page->GetSelectedAvatar(), -1);
    Command("SelectAvatar", "avatar2");
    EXPECT_EQ(page->GetSelectedAvatar(), -1);
    Command("SelectAvatar", "Avatar2");
    EXPECT_EQ(page->GetSelectedAvatar(), 2);

    // Hovering shows frame 1 and leaving frame 2, except on the selected avatar (frame 0).
    Command("HighlightAvatar", "Avatar3");
    Open();
    CWidget* one = Child("Avatar1");
    page->OnEvent(one, WIDGET_ENTER, 0);
    EXPECT_EQ(frame("Avatar1"), 1);
    page->OnEvent(one, WIDGET_LEAVE, 0);
    EXPECT_EQ(frame("Avatar1"), 2);
    page->OnEvent(Child("Avatar3"), WIDGET_ENTER, 0);
    EXPECT_EQ(frame("Avatar3"), 0);
}

TEST_F(MenuPage, GoesFromIntroThroughWaitingAndOpeningToDisplayed)
{
    Command("AddBouton2", "Play " + BUTTON + " 5001 64 96 0 1 -1 0 0");
    Command("AddBouton2", "Off " + BUTTON + " 5001 64 160 0 0 -1 0 0");
    Command("AddSprite", "VolumeBT Spr\\M_Knob.SPR 0 420 128 640 480 1 -1");
    auto* play = dynamic_cast<CButtonItem2*>(Child("Play")->m_pItem);
    auto* off = dynamic_cast<CButtonItem2*>(Child("Off")->m_pItem);
    CItem* knob = Child("VolumeBT")->m_pItem;
    auto videos = [&]() {
        std::string names;
        for (const CCoreCommand& command : game->GetCommands())
            if (command.m_nKind == CORE_COMMAND_PLAY_VIDEO)
                names += command.m_Arguments[0] + ";";
        return names;
    };
    game->ClearCommands();
    EXPECT_TRUE(game->IsForcedCursorEnabled());
    EXPECT_EQ(game->GetForcedCursor(), 14);
    EXPECT_EQ(game->GetFlags().m_bCursorShown, 0);

    // Intro: one logo movie per update, then the counter runs out; the page draws nothing yet.
    game->SetIntroCounter(2);
    page->Update(100);
    EXPECT_EQ(videos(), "vid\\qov.qmv;");
    page->Update(200);
    EXPECT_EQ(videos(), "vid\\qov.qmv;vid\\tavrel.qmv;");
    EXPECT_FALSE(page->IsMusicStarted());
    page->Update(300);
    EXPECT_EQ(game->GetIntroCounter(), -1);
    EXPECT_EQ(videos(), "vid\\qov.qmv;vid\\tavrel.qmv;");
    // The menu music starts once the intro is over.
    EXPECT_TRUE(page->IsMusicStarted());
    CMusicManager* music = game->GetMusicManager();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetFile(music->GetCurrentChannel()), "WAV\\M_interface.WAV");

    // Waiting: the opening cross-fade holds the remaining time.
    ASSERT_TRUE(game->IsTransitionRunning());
    page->Update(1000);
    page->Update(5000);
    EXPECT_EQ(page->GetRemainingTime(), 500);
    EXPECT_FALSE(page->GetSoundManager()->IsSndPlaying("Ouverture"));
    game->EndTransition();

    // Opening: 500 ms of animation, the sound once, the knob hidden, the text hidden.
    page->Update(5000);
    EXPECT_TRUE(page->GetSoundManager()->IsSndPlaying("Ouverture"));
    page->Update(5250);
    EXPECT_EQ(page->GetRemainingTime(), 250);
    // Frames 4 to 9 over 500 ms: half way is 3 frames on.
    EXPECT_EQ(play->m_pSprite->GetCurrentFrame(), 7);
    EXPECT_FALSE(play->m_pText->IsVisible());
    EXPECT_EQ(off->m_pSprite->GetCurrentFrame(), 2);
    EXPECT_FALSE(knob->IsVisible());
    EXPECT_STREQ(Command("IsMenuReady", ""), "0");
    EXPECT_EQ(Global("bTempMenuDisplayed"), "nil");
    page->Update(5450);
    EXPECT_EQ(play->m_pSprite->GetCurrentFrame(), 9);
    page->Update(5500);
    EXPECT_FALSE(page->IsDisplayed());

    // Displayed: the cursor, the global, the buttons at rest with their text, the knob.
    page->Update(5501);
    EXPECT_TRUE(page->IsDisplayed());
    EXPECT_STREQ(Command("IsMenuReady", ""), "1");
    EXPECT_EQ(Global("bTempMenuDisplayed"), "1");
    EXPECT_EQ(game->GetFlags().m_bCursorShown, 1);
    EXPECT_EQ(play->m_pSprite->GetCurrentFrame(), 0);
    EXPECT_TRUE(play->m_pText->IsVisible());
    EXPECT_FALSE(off->m_pText->IsVisible());
    EXPECT_TRUE(knob->IsVisible());
}

TEST_F(MenuPage, EventsWaitForTheOpeningAndReleasesPostClic)
{
    Command("AddBouton2", "Play " + BUTTON + " 5001 64 96 0 1 -1 0 0");
    CWidget* play = Child("Play");
    // Before the page is displayed, nothing reaches the script.
    page->OnEvent(play, WIDGET_RELEASE, 1);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "nil");
    Open();
    page->OnEvent(play, WIDGET_CLIC, 1);
    EXPECT_TRUE(page->GetSoundManager()->IsSndPlaying("Choix"));
    page->OnEvent(play, WIDGET_RELEASE, 2);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "nil");
    page->OnEvent(play, WIDGET_RELEASE, 1);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "Play:Clic");
    // The menu group itself gets nothing.
    page->OnEvent(page->GetMenuGroup(), WIDGET_RELEASE, 1);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "Play:Clic");
    // Nor does a page that is not the current one.
    game->SetCurrentInterface(game->GetMainInterface());
    page->OnEvent(play, WIDGET_RELEASE, 1);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "Play:Clic");
}

// A press on a button while the buttons open opens them at once and counts, though the pointer is
// off until they have opened: the button is lit, its release posts "Clic". Under the logo movies
// or the opening cross-fade a press is nothing.
TEST_F(MenuPage, APressWhileTheButtonsOpenOpensThemAndCounts)
{
    Command("AddBouton2", "Play " + BUTTON + " 5001 64 96 0 1 -1 0 0");
    CWidget* play = Child("Play");
    auto* button = dynamic_cast<CButtonItem2*>(play->m_pItem);
    ASSERT_NE(button, nullptr);
    const struct
    {
        const char* when;
        int32_t introCounter;
        bool crossFade;
        bool counts;
    } cases[] = {
        {"under the logo movies", 0, false, false},
        {"under the cross-fade", -1, true, false},
        {"while the buttons open", -1, false, true},
    };
    uint8_t* latches = game->GetClickLatches();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.when);
        // The buttons a tenth of a second into their opening, the pointer off, then the case's
        // moment.
        game->EndTransition();
        page->Update(1000);
        page->Update(1100);
        ASSERT_FALSE(page->IsDisplayed());
        ASSERT_EQ(game->GetFlags().m_bCursorShown, 0);
        game->SetIntroCounter(c.introCounter);
        if (c.crossFade)
            game->StartTransition(25);
        // A press on the button, then its release, as the game's latches show them.
        MouseX = int((play->m_X + play->m_W * 0.5f) * float(game->GetScreenWidth()));
        MouseY = int((play->m_Y + play->m_H * 0.5f) * float(game->GetScreenHeight()));
        latches[0] = 1, latches[3] = 0;
        page->Update(1150);
        latches[0] = 0, latches[3] = 1;
        page->Update(1200);
        latches[3] = 0;
        game->GetScriptManager()->FlushActionNotify();
        EXPECT_EQ(page->IsDisplayed(), c.counts);
        EXPECT_EQ(Global("LastAction"), c.counts ? "Play:Clic" : "nil");
        EXPECT_EQ(button->m_pText->IsVisible(), c.counts);
        EXPECT_EQ(page->GetSoundManager()->IsSndPlaying("Choix"), c.counts);
        game->EndTransition();
    }
}

TEST_F(MenuPage, TheVolumeKnobFollowsTheMouseOnItsTrackAndKindThreeStoresIt)
{
    const float W = float(game->GetScreenWidth());
    Command("AddSprite", "VolumeBT Spr\\M_Knob.SPR 0 420 128 640 480 1 -1");
    CWidget* knob = Child("VolumeBT");
    Open();
    MouseX = 600, MouseY = 140;
    page->OnEvent(knob, WIDGET_CLIC, 1);
    ASSERT_TRUE(page->IsDragging());
    struct Case
    {
        int32_t mouseX;
        float volume;
        int32_t heldX;
    };
    for (const Case& c : {Case{100, 0.0f, 420}, Case{419, 0.0f, 420}, Case{520, 0.5f, 520}, Case{700, 1.0f, 620},
                          Case{470, 0.25f, 470}})
    {
        SCOPED_TRACE(c.mouseX);
        MouseX = c.mouseX;
        MouseY = 300;
        page->Update(3000);
        EXPECT_EQ(MouseX, c.heldX);
        EXPECT_EQ(MouseY, 140);
        EXPECT_NEAR(page->GetVolume(), c.volume, 1e-5f);
        float wave = -1.0f;
        CSystemMixer::Get().GetWaveVolume(&wave);
        // The mixer keeps 256 steps.
        EXPECT_NEAR(wave, c.volume, 1.0f / 255.0f);
        EXPECT_NEAR(knob->m_X, (200.0f * c.volume + 420.0f) / W, 1e-5f);
    }
    // Kind 1: the release stores nothing; kind 3: the rounded percent.
    page->OnEvent(knob, WIDGET_RELEASE, 1);
    EXPECT_FALSE(page->IsDragging());
    EXPECT_EQ(Key("Profile1", "nVolume"), "100");
    Command("SetMenu", "3");
    EXPECT_EQ(page->GetMenuKind(), 3);
    // A release anywhere (here the root, with the right button) writes it.
    page->OnEvent(page->GetRoot(), WIDGET_RELEASE, 2);
    EXPECT_EQ(Key("Profile1", "nVolume"), "25");
    // A new page reads it back.
    CMenuInterface again(game->GetScreenWidth(), game->GetScreenHeight());
    ASSERT_TRUE(again.Create(EMPTY_PAGE));
    EXPECT_FLOAT_EQ(again.GetVolume(), 0.25f);
}

// A volume the profile cannot keep (a full disc) is told to the page's script, which tells the
// player; it holds for the rest of the run all the same.
TEST_F(MenuPage, AVolumeTheProfileCannotKeepIsToldAndHoldsForTheRun)
{
    Command("AddSprite", "VolumeBT Spr\\M_Knob.SPR 0 420 128 640 480 1 -1");
    CWidget* knob = Child("VolumeBT");
    Open();
    MouseX = 600, MouseY = 140;
    page->OnEvent(knob, WIDGET_CLIC, 1);
    MouseX = 470;
    page->Update(3000);
    Command("SetMenu", "3");
    SetReplaceFileFailureAfter(0);
    page->OnEvent(page->GetRoot(), WIDGET_RELEASE, 2);
    SetReplaceFileFailureAfter(-1);
    game->GetScriptManager()->FlushActionNotify();
    EXPECT_EQ(Global("LastAction"), "VolumeBT:NotKept");
    EXPECT_EQ(Key("Profile1", "nVolume"), "100");
    CMenuInterface again(game->GetScreenWidth(), game->GetScreenHeight());
    ASSERT_TRUE(again.Create(EMPTY_PAGE));
    EXPECT_FLOAT_EQ(again.GetVolume(), 0.25f);
}

TEST_F(MenuPage, TheDepthButtonClosesAndOpensOverHalfASecond)
{
    Command("AddBouton2", "B3DDepth " + BUTTON + " 5001 64 96 0 1 -1 0 0");
    auto* depth = dynamic_cast<CButtonItem2*>(Child("B3DDepth")->m_pItem);
    Open(1000);
    ASSERT_TRUE(depth->m_pText->IsVisible());
    // The engine time stands still, so that EnableItem's start time is known.
    SetClockSource([] { return uint64_t(7'000'000'000); });
    struct RealClock
    {
        ~RealClock() { SetClockSource({}); }
    } realClock;
    const int32_t now = game->ComputeTime();
    // Close: the frames run backwards, then the text stays hidden.
    Command("EnableItem", "B3DDepth 0");
    EXPECT_EQ(page->GetDepthRequest(), CMenuInterface::DEPTH_CLOSE);
    EXPECT_FALSE(Child("B3DDepth")->m_bEnabled);
    page->Update(now + 100);
    EXPECT_EQ(depth->m_pSprite->GetCurrentFrame(), 10 - (100 * 6 / 500) - 5 + 4);
    EXPECT_FALSE(depth->m_pText->IsVisible());
    page->Update(now + 501);
    EXPECT_EQ(page->GetDepthRequest(), CMenuInterface::DEPTH_NONE);
    EXPECT_FALSE(depth->m_pText->IsVisible());
    // Open: forwards, then the text shows.
    const int32_t later = now;
    Command("EnableItem", "B3DDepth 1");
    EXPECT_EQ(page->GetDepthRequest(), CMenuInterface::DEPTH_OPEN);
    page->Update(later + 400);
    EXPECT_EQ(depth->m_pSprite->GetCurrentFrame(), 4 + 400 * 6 / 500);
    page->Update(later + 501);
    EXPECT_TRUE(depth->m_pText->IsVisible());
}

TEST_F(MenuPage, OutsideTheGameTheAmbienceIsMutedUntilRelease)
{
    // Started outside the game ("bInGame" nil reads 0): muted.
    EXPECT_TRUE(page->IsMuted());
    EXPECT_EQ(CSoundManagerEx::GetAmbientVolume(), 0.0f);
    EXPECT_EQ(CSoundManagerEx::GetSfx3dVolume(), 0.0f);
    page->Release();
    EXPECT_EQ(CSoundManagerEx::GetAmbientVolume(), 100.0f);
    EXPECT_EQ(CSoundManagerEx::GetSfx3dVolume(), 100.0f);
    EXPECT_FALSE(game->IsForcedCursorEnabled());
    EXPECT_EQ(page->GetMenuGroup(), nullptr);

    game->GetScriptManager()->ExecuteString("bInGame = 1");
    CMenuInterface inGame(game->GetScreenWidth(), game->GetScreenHeight());
    ASSERT_TRUE(inGame.Create(EMPTY_PAGE));
    EXPECT_FALSE(inGame.IsMuted());
    EXPECT_EQ(CSoundManagerEx::GetAmbientVolume(), 100.0f);
}

// The sample's menu is laid out for the screen it is drawn for, 1024 x 768.
class SampleMenu : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "bScreenResolution=2\r\n"; }
};

TEST_F(SampleMenu, TheModuleShowsItsPageOverThePreviousOneAndGivesItBack)
{
    game->SetIntroCounter(-1);
    CInterface* previous = game->GetCurrentInterface();
    auto* menus = new CMenus();
    ASSERT_TRUE(menus->Init());
    EXPECT_EQ(menus->GetPreviousPage(), previous);
    ASSERT_NE(menus->GetPage(), nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), menus->GetPage());
    EXPECT_EQ(menus->GetName(), "Menus");
    // The sample's page built its menu.
    for (const char* name : {"NewGame", "Load", "About", "Quit", "Fan", "VolumeBT", "TVolume", "Avatar1", "AvatarZoom"})
        EXPECT_NE(menus->GetPage()->FindMenuChild(name), nullptr) << name;
    delete menus;
    EXPECT_EQ(game->GetCurrentInterface(), previous);
}

TEST_F(SampleMenu, ItsMusicFadesOutWhenTheMenuClosesIntoTheGame)
{
    // The start-up's menu, past its logos: its music fades in over 3 s.
    game->SetIntroCounter(-1);
    UseFakeClock();
    Step(40);
    CMusicManager* music = game->GetMusicManager();
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->IsMusicPlaying());
    ASSERT_NE(dynamic_cast<CMenuInterface*>(game->GetCurrentInterface()), nullptr);
    // Closed as a new game closes it: the piece is gone once the menu's fade-out (2 s) is over.
    ASSERT_EQ(game->GetScriptManager()->ExecuteString("StopPuzzle()"), 0);
    Step(25);
    EXPECT_EQ(dynamic_cast<CMenuInterface*>(game->GetCurrentInterface()), nullptr);
    EXPECT_FALSE(music->IsMusicPlaying()) << "the menu music plays on";
}

// The main menu comes back after the credits and after the gallery, closed by a click elsewhere
// than its buttons. A click on one of its buttons at any moment once the menu is there (as it
// fades in, while its buttons open with the pointer off, once they are open), the pointer moved
// there in the frame of the press, is taken: the credits open. Frames of 40 ms, and of a tenth of
// a second as on a loaded machine.
TEST_F(SampleMenu, AClickOnAButtonOfTheMenuThatComesBackIsTaken)
{
    game->SetIntroCounter(-1);
    UseFakeClock();
    MouseButtons = 0;
    uint64_t frameNs = 100000000ull;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            s_Now += frameNs;
            Frame();
        }
    };
    auto until = [&](const std::function<bool()>& what) {
        for (int i = 0; i < 200 && !what(); ++i)
            frames(1);
        return what();
    };
    auto menu = [&] { return dynamic_cast<CMenuInterface*>(game->GetCurrentInterface()); };
    auto open = [&] { return menu() && menu()->IsDisplayed() && !game->IsTransitionRunning(); };
    auto credits = [&] { return dynamic_cast<CCreditsInterface*>(game->GetCurrentInterface()) != nullptr; };
    auto gallery = [&] { return dynamic_cast<CMediaViewerInterface*>(game->GetCurrentInterface()); };
    // A press and its release a frame later, the pointer put there in the frame of the press.
    auto click = [&](CWidget* widget) {
        ASSERT_NE(widget, nullptr);
        MouseX = int((widget->m_X + widget->m_W * 0.5f) * 1024.0f);
        MouseY = int((widget->m_Y + widget->m_H * 0.5f) * 768.0f);
        MouseButtons = 1;
        frames(1);
        MouseButtons = 0;
        frames(1);
    };
    ASSERT_TRUE(until(open));
    for (const uint64_t ms : {100ull, 40ull})
        for (const char* from : {"Credits", "Bonus"})
            for (int wait = 0; wait <= int(1500 / ms); wait += ms == 100 ? 1 : 3)
            {
                SCOPED_TRACE(std::string(from) + ", frames of " + std::to_string(ms) + " ms, pressed " +
                             std::to_string(wait) + " frames after the menu came");
                frameNs = ms * 1000000ull;
                ASSERT_TRUE(until(open));
                click(menu()->FindMenuChild(from));
                if (std::string(from) == "Credits")
                {
                    ASSERT_TRUE(until([&] { return credits() && !game->IsTransitionRunning(); }));
                    frames(10);
                    // Anywhere but the menu's buttons closes the credits.
                    MouseX = 512, MouseY = 200;
                    MouseButtons = 1;
                    frames(1);
                    MouseButtons = 0;
                    frames(1);
                }
                else
                {
                    ASSERT_TRUE(until([&] { return gallery() && !game->IsTransitionRunning(); }));
                    frames(10);
                    // Its way back: the game's page's button, which the gallery shows.
                    auto* hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
                    ASSERT_NE(hud, nullptr);
                    click(hud->m_pBackToGame);
                }
                ASSERT_TRUE(until([&] { return menu() != nullptr; }));
                frames(wait);
                ASSERT_NE(menu(), nullptr);
                click(menu()->FindMenuChild("Credits"));
                EXPECT_TRUE(until(credits)) << "the press was dropped";
                // Back to the menu for the next try.
                if (credits())
                    game->GetScriptManager()->ExecuteString("StopPuzzle()");
            }
}

TEST_F(SampleMenu, DrawsTheSampleMenu)
{
    game->SetIntroCounter(-1);
    auto* menus = new CMenus();
    ASSERT_TRUE(menus->Init());
    CMenuInterface* page = menus->GetPage();
    game->SetGameVersion(1, 2, 3);
    page->Update(1000);
    game->EndTransition();
    page->Update(1000);
    page->Update(1600);
    ASSERT_TRUE(page->IsDisplayed());
    CDirectDrawSurface& back = GetBackBuffer();
    ASSERT_NE(back.surface, nullptr);
    menus->Draw();
    page->Update(1700);
    page->Draw();
    // Read the picture back as 0xRRGGBB.
    const uint32_t W = back.width, H = back.height;
    std::vector<uint32_t> rgb(size_t(W) * H);
    {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
            {
                const uint8_t* p = back.PixelAddress(int32_t(x), int32_t(y));
                uint32_t c;
                if (back.format.bitsPerPixel == 32)
                    c = (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
                else
                {
                    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                    c = ((v >> 11) & 31) * 255 / 31 << 16 | ((v >> 5) & 63) * 255 / 63 << 8 | (v & 31) * 255 / 31;
                }
                rgb[size_t(y) * W + x] = c;
            }
    }
    if (const char* folder = std::getenv("ALDANE_E2E_PICTURES"))
    {
        std::string bytes = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
        for (uint32_t c : rgb)
            bytes += char(c >> 16), bytes += char(c >> 8), bytes += char(c);
        test::WriteFile(std::string(folder) + "/menu.ppm", bytes);
    }
    auto at = [&](int x, int y) { return rgb[size_t(y) * W + size_t(x)]; };
    // The new-game button's face (warm, more red than green) where its widget is, left of its
    // text; the version in grey at the bottom left.
    CWidget* button = page->GetMenuGroup()->FindByName("NewGame");
    ASSERT_NE(button, nullptr);
    const uint32_t face = at(int(button->m_X * float(W)) + 20, int((button->m_Y + button->m_H * 0.5f) * float(H)));
    EXPECT_GT((face >> 16) & 255, (face >> 8) & 255) << std::hex << face;
    bool grey = false;
    for (int y = int(H) - 15; y < int(H); ++y)
        for (int x = 0; x < 60; ++x)
        {
            const uint32_t c = at(x, y);
            auto near = [](uint32_t v) { return v >= 0x78 && v <= 0x88; };
            grey = grey || (near(c >> 16 & 255) && near(c >> 8 & 255) && near(c & 255));
        }
    EXPECT_TRUE(grey);
    delete menus;
}

// The hint of the new-game button shows below and right of the cursor wherever the mouse rests
// on the button; it must leave the turning fan beside the buttons clear.
TEST_F(SampleMenu, TheNewGameHintLeavesTheFanClear)
{
    game->SetIntroCounter(-1);
    auto* menus = new CMenus();
    ASSERT_TRUE(menus->Init());
    CMenuInterface* page = menus->GetPage();
    page->Update(1000);
    game->EndTransition();
    page->Update(1000);
    page->Update(1600);
    ASSERT_TRUE(page->IsDisplayed());
    const float W = float(game->GetScreenWidth()), H = float(game->GetScreenHeight());

    // The hint's rectangle in pixels with the mouse resting near the corners and at the middle of
    // the button's picture.
    struct Rect
    {
        int mouseX, mouseY;
        float left, top, right, bottom;
    };
    std::vector<Rect> hints;
    auto* button = dynamic_cast<CButtonItem2*>(page->FindMenuChild("NewGame")->m_pItem);
    ASSERT_NE(button, nullptr);
    SprZone face{};
    ASSERT_TRUE(button->m_pSprite->GetZone(face));
    const int left = face.x + 4, top = face.y + 4, right = face.x + face.width - 4, bottom = face.y + face.height - 4;
    int32_t now = 2000;
    for (const auto& [x, y] : {std::pair{left, top}, {(left + right) / 2, (top + bottom) / 2}, {right, top},
                               {right, bottom}, {left, bottom}})
    {
        MouseX = x;
        MouseY = y;
        page->Update(now);
        page->Update(now + 1100);
        now += 2000;
        page->UpdateHint();
        CWidget* hint = page->GetHintWidget();
        ASSERT_NE(hint, nullptr) << x << "," << y;
        hints.push_back({x, y, hint->m_X * W, hint->m_Y * H, (hint->m_X + hint->m_W) * W, (hint->m_Y + hint->m_H) * H});
    }

    // The fan where the page draws it.
    menus->Draw();
    page->Draw();
    CWidget* fan = page->FindMenuChild("Fan");
    ASSERT_NE(fan, nullptr);
    auto* fanSprite = dynamic_cast<CSprItem*>(fan->m_pItem);
    ASSERT_NE(fanSprite, nullptr);
    SprZone zone{};
    ASSERT_TRUE(fanSprite->GetZone(zone));
    for (const Rect& hint : hints)
    {
        const bool apart = hint.right <= zone.x || hint.left >= zone.x + zone.width || hint.bottom <= zone.y ||
                           hint.top >= zone.y + zone.height;
        EXPECT_TRUE(apart) << "the hint at (" << hint.left << ", " << hint.top << ") - (" << hint.right << ", "
                           << hint.bottom << ") covers the fan at (" << zone.x << ", " << zone.y << ") "
                           << zone.width << " x " << zone.height << " (mouse " << hint.mouseX << ", " << hint.mouseY
                           << ")";
    }
    delete menus;
}
