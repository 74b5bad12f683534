// A whole page on the back buffer: a button, a text, a link text, an animated sprite, a
// draggable item and a message box, driven over frames by the mouse. The button's faces and the
// texts are checked in the pixels; ALDANE_E2E_PICTURES=<folder> also writes the frames there as
// PPM pictures to look at.
#include "support/InterfaceFixture.h"

#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/MsgBox.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <cstdlib>
#include <memory>

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
class ScreenTest : public InterfaceTest
{
protected:
    void Frame(CInterface& page, const MouseFrame& mouse)
    {
        Latch(mouse);
        Clear(GetBackBuffer(), 0xFF102030u);
        page.Update(time);
        CMsgBox::Update(time);
        page.Draw();
        page.UpdateHint();
        time += 40;
    }
    int32_t time = 40;
};

CWidget* Hang(CInterface& page, const char* name, float x, float y, float w, float h, CItem* item)
{
    CWidget* widget = new CWidget(name, x, y, w, h, ANCHOR_RELATIVE, HINT_NONE, true, false);
    widget->AttachItem(item);
    page.GetRoot()->AddChild(widget, false);
    return widget;
}

// Pixels whose strongest channel is the one asked (0 blue, 8 green, 16 red), by a margin.
int CountDominant(const std::vector<uint32_t>& pixels, int shift)
{
    int n = 0;
    for (uint32_t p : pixels)
    {
        const int c = int(p >> shift & 255);
        bool dominant = c > 0x80;
        for (int other : {0, 8, 16})
            if (other != shift && int(p >> other & 255) + 0x40 > c)
                dominant = false;
        n += dominant;
    }
    return n;
}
} // namespace

TEST_F(ScreenTest, ThePageDrawsItsItemsAndAnswersTheMouse)
{
    WriteSheet("Spr\\Play.SPR", 96, 32, {0xFF2060C0u, 0xFF40A0FFu, 0xFF808080u, 0xFFFFC040u});
    WriteSheet("Spr\\Bird.SPR", 24, 24, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    WriteSheet("Spr\\Key.SPR", 32, 16, {0xFFE0E000u});
    WriteSheet("Spr\\Box.SPR", 320, 160, {0xFFC0C0C0u}, false, true);
    WriteSheet("Spr\\Ok.SPR", 64, 24, {0xFF206020u, 0xFF40C040u});
    WriteRecorder("SCREEN");
    CInterface page(640, 480);
    ASSERT_TRUE(page.Create("Scp\\SCREEN.scp"));

    // The button's widget is as big as the button: the face is drawn around the widget's centre.
    auto* button = new CButtonItem();
    ASSERT_TRUE(button->Create("Play", "Spr\\Play.SPR", "Play", 1, 0.01f, 0.0f, 0.0f, 640, 480, 0.0f, 3));
    button->SetScript(page.GetScript());
    button->SetNotify(true, 0);
    CWidget* buttonWidget = Hang(page, "PlayButton", 0.1f, 0.1f, button->GetWidth(), button->GetHeight(), button);
    buttonWidget->SetHintText("Starts the game");

    auto* text = new CTxtItem();
    ASSERT_TRUE(text->Create("Title", "Aldane", 1, 0xFFFFFFFFu, 0, 0, ALIGN_LEFT, VALIGN_TOP, -1.0f, -1.0f));
    Hang(page, "Title", 0.6f, 0.05f, text->GetWidth(), text->GetHeight(), text);

    auto* links = new CLinkTextItem();
    ASSERT_TRUE(links->Create("Doc", "Read about @3[the mill] here.", 0, 0, 0, 0.5f, 0.1f));
    links->SetScript(page.GetScript());
    links->SetNotify(true, 0);
    Hang(page, "Doc", 0.1f, 0.5f, 0.5f, 0.1f, links);

    auto* bird = new CSprItem();
    ASSERT_TRUE(bird->Create("Bird", "Spr\\Bird.SPR", 80, 0, 0, 640, 480, true));
    Hang(page, "Bird", 0.8f, 0.5f, bird->GetWidth(), bird->GetHeight(), bird);

    auto* key = new CSprItem();
    ASSERT_TRUE(key->Create("Key", "Spr\\Key.SPR", 0, 0, 0, 640, 480, true));
    CWidget* slot = Hang(page, "Slot", 0.1f, 0.8f, 0.1f, 0.1f, key);
    slot->m_bDraggable = true;
    Hang(page, "Chest", 0.6f, 0.8f, 0.1f, 0.1f, nullptr);

    // Idle, over and pressed faces of the button. Its widget covers (64, 48) and the button's
    // size: the update places the button on the widget's corner, where the mouse finds it, and
    // the drawing from the widget's centre, as buttons and sprites are drawn around their point.
    const MouseFrame idle{400, 300}, over{70, 52}, pressed{70, 52, true};
    const uint32_t faces[] = {0x2060C0u, 0x40A0FFu, 0xFFC040u};
    const MouseFrame moves[] = {idle, over, pressed};
    for (int i = 0; i < 3; ++i)
    {
        Frame(page, moves[i]);
        Frame(page, moves[i]);
        Shot("button" + std::to_string(i));
        const int32_t fx = int32_t(button->m_pSprite->GetX() * 640.0f + 0.5f) + 4;
        const int32_t fy = int32_t(button->m_pSprite->GetY() * 480.0f + 0.5f) + 4;
        EXPECT_EQ(Pixel(fx, fy), faces[i]) << i;
    }
    Frame(page, over);
    EXPECT_NE(Global("EVENTS").find("SCREEN:PlayButton:Enter:Play:0;SCREEN:PlayButton:Clic:Play:1;"),
              std::string::npos)
        << Global("EVENTS");
    EXPECT_EQ(Actions(), "Play:Focus:1;Play:Clic:0;");

    // The title is white on the background; the link shows in green.
    std::vector<uint32_t> title, link;
    for (int y = 24; y < 48; ++y)
        for (int x = 384; x < 480; ++x)
            title.push_back(Pixel(x, y));
    for (int y = 240; y < 288; ++y)
        for (int x = 64; x < 384; ++x)
            link.push_back(Pixel(x, y));
    int white = 0;
    for (uint32_t p : title)
        white += p == 0xFFFFFFu;
    EXPECT_GT(white, 20);
    EXPECT_GT(CountDominant(link, 8), 10);

    // The hint after a second on the button.
    for (int i = 0; i < 30; ++i)
        Frame(page, over);
    ASSERT_NE(page.GetHintWidget(), nullptr);
    Shot("hint");

    // Follow the link.
    const LinkRecord target = links->m_Links.front();
    const MouseFrame onLink{64 + (target.left + target.right) / 2, 240 + (target.top + target.bottom) / 2};
    Frame(page, onLink);
    Frame(page, {onLink.x, onLink.y, true});
    EXPECT_EQ(Actions(), "Play:Focus:0;Doc:Goto:3;");

    // The bird animates.
    const int32_t frameBefore = bird->m_nCurrentFrame;
    Frame(page, idle);
    Frame(page, idle);
    EXPECT_NE(bird->m_nCurrentFrame, frameBefore);

    // Drag the key onto the chest.
    ClearEvents();
    Frame(page, {80, 400});
    Frame(page, {80, 400, true});
    Frame(page, {80, 400});
    Frame(page, {400, 400});
    Shot("drag");
    Frame(page, {400, 400, true});
    EXPECT_NE(Global("EVENTS").find("SCREEN:Chest:Drop:Key:;"), std::string::npos) << Global("EVENTS");
    page.Drag(nullptr);
    delete key; // the key left its slot and was not dropped anywhere: its owner is the test now

    // The message box: shown over the page, closed by its button's end function.
    CMsgBox::SetBackground("Spr\\Box.SPR", "");
    CMsgBox::SetButton(MSGBOX_SLOT_D, 1, "Spr\\Ok.SPR");
    LoadStrings({{1, "", "OK", 0}});
    static CInterface* shown = nullptr;
    shown = &page;
    page.ShowMessageBoxText(1, 1, "Leave the mill?", 0, 0, [](int32_t, int32_t, void*) { shown->CloseMessageBox(); },
                            nullptr, page.GetScript());
    Frame(page, idle);
    Shot("msgbox");
    // The box's background sheet is drawn around its point: centred on the screen.
    EXPECT_EQ(Pixel(170, 170), 0xC0C0C0u);
    EXPECT_EQ(Pixel(470, 310), 0xC0C0C0u);
    // The box's only button.
    CWidget* ok = CMsgBox::GetBox()->FindByName("MsgBox_Button1");
    ASSERT_NE(ok, nullptr);
    page.OnEvent(ok, WIDGET_RELEASE, 1);
    EXPECT_FALSE(page.IsMessageBoxShown());
    Frame(page, idle);
    EXPECT_EQ(Pixel(170, 170), 0x102030u);
    CMsgBox::Destroy();
}
