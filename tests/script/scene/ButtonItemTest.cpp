// Buttons: faces, colours, "Focus" and "Clic" over mouse paths, overlapping buttons, the
// tooltip's placement and the two layouts.
#include "support/InterfaceFixture.h"

#include "scene/ButtonItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
class ButtonTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        // Four faces, which the tests below expect as 0 idle, 1 hovered, 2 disabled and 3 pressed.
        WriteSheet("Spr\\Button4.SPR", 64, 32, {0xFF400000u, 0xFF800000u, 0xFF404040u, 0xFFFF0000u});
        // Only faces 0 and 1 exist, so FacesTheSheetLacksAreNotShown can check what happens when
        // the pressed and disabled faces are asked for.
        WriteSheet("Spr\\Button2.SPR", 64, 32, {0xFF400000u, 0xFF800000u});
    }
    // A button of 64 x 32 pixels at (64, 48).
    CButtonItem* Make(const char* name, const char* sheet, const char* text = "Play")
    {
        // The caller owns the returned button; the tests hold it in a unique_ptr or let it leak.
        CButtonItem* button = new CButtonItem();
        // Position 0.1, 0.1 of a 640 x 480 screen is pixel (64, 48), and the sprite is 64 x 32, so
        // (80, 60) is inside and (10, 10) and (300, 300) are outside; the final 3 is the row
        // layout.
        EXPECT_TRUE(button->Create(name, sheet, text, 1, 0.0f, 0.1f, 0.1f, 640, 480, 0.0f, 3));
        button->SetScript(1);
        // With a script and notification set, each event shows up in Actions() as
        // "Name:Event:arg;".
        button->SetNotify(true, 0);
        return button;
    }
};
} // namespace

TEST_F(ButtonTest, FacesColoursAndEventsFollowTheMouse)
{
    std::unique_ptr<CButtonItem> button(Make("Play", "Spr\\Button4.SPR"));
    // One row per frame: the mouse to latch before a single Update, then the face, the text colour
    // and the actions expected from that frame.
    const struct
    {
        const char* what;
        MouseFrame mouse;
        int32_t face;
        uint32_t colour;
        const char* actions;
    } path[] = {
        {"outside", {10, 10}, 0, 0xFFFFFFFFu, ""},
        {"pressed outside", {10, 10, true}, 0, 0xFFFFFFFFu, ""},
        {"moved on while held", {80, 60, true}, 3, 0xFFC4544Bu, "Play:Focus:1;"},
        {"released", {80, 60}, 1, 0xFFC4544Bu, ""},
        {"pressed again", {80, 60, true}, 3, 0xFFC4544Bu, "Play:Clic:0;"},
        {"held", {80, 60, true}, 3, 0xFFC4544Bu, ""},
        {"left", {300, 300}, 0, 0xFFFFFFFFu, "Play:Focus:0;"},
        {"entered and pressed in one frame", {80, 60, true}, 3, 0xFFC4544Bu, "Play:Clic:0;Play:Focus:1;"},
    };
    // Rows depend on the state left by earlier ones: "moved on while held" gives Focus but no Clic
    // because the press began outside, while "pressed again" gives Clic because the press begins
    // on the button.
    for (const auto& step : path)
    {
        Latch(step.mouse);
        button->Update(0);
        EXPECT_EQ(button->m_pSprite->m_nCurrentFrame, step.face) << step.what;
        EXPECT_EQ(button->m_pText->m_nColour, step.colour) << step.what;
        EXPECT_EQ(Actions(), step.actions) << step.what;
    }

    // Disabled: the disabled face and colour, nothing posted.
    button->Enable(false);
    // The mouse hovers, but a disabled button still posts nothing.
    Latch({80, 60});
    button->Update(0);
    EXPECT_EQ(button->m_pSprite->m_nCurrentFrame, 2);
    EXPECT_EQ(button->m_pText->m_nColour, 0xFFC0C0C0u);
    EXPECT_EQ(Actions(), "");
}

TEST_F(ButtonTest, FacesTheSheetLacksAreNotShown)
{
    std::unique_ptr<CButtonItem> button(Make("Two", "Spr\\Button2.SPR"));
    // Pressed inside, the button would want face 3; with only two faces it shows 1.
    Latch({80, 60, true});
    button->Update(0);
    EXPECT_EQ(button->m_pSprite->m_nCurrentFrame, 1); // no pressed face
    button->Enable(false);
    // Face 2 is missing too, so the frame left by the pressed update (1) remains.
    button->Update(0);
    EXPECT_EQ(button->m_pSprite->m_nCurrentFrame, 1); // no disabled face: the frame stays
}

TEST_F(ButtonTest, OfTwoOverlappingButtonsTheFirstUpdatedTakesTheClick)
{
    std::unique_ptr<CButtonItem> first(Make("First", "Spr\\Button4.SPR"));
    std::unique_ptr<CButtonItem> second(Make("Second", "Spr\\Button4.SPR"));
    Latch({80, 60});
    first->Update(0);
    second->Update(0);
    // Discards the Focus events both buttons posted on the hover frame.
    Actions();
    Latch({80, 60, true});
    first->Update(0);
    // Both buttons lie under the press, yet only the one updated first reports the click.
    second->Update(0);
    EXPECT_EQ(Actions(), "First:Clic:0;");
}

TEST_F(ButtonTest, CreationAndTooltips)
{
    // Captures log output, which is only written while SetLog(true).
    test::DebugCapture capture;
    core->SetLog(true);
    CButtonItem none;
    // Neither a sprite file nor a text is given, so Create fails and logs the French message.
    EXPECT_FALSE(none.Create("X", nullptr, nullptr, 1, 0, 0, 0, 640, 480, 0, 3));
    EXPECT_NE(capture.Text().find("sans texte ni sprite"), std::string::npos);
    // A null file and an empty text pass the check and make a button without parts.
    CButtonItem empty;
    EXPECT_TRUE(empty.Create("E", nullptr, "", 1, 0, 0.2f, 0.2f, 640, 480, 0, 3));
    EXPECT_EQ(empty.m_pSprite, nullptr);
    EXPECT_EQ(empty.m_pText, nullptr);
    EXPECT_EQ(empty.GetWidth(), 0.0f);
    CButtonItem aligned;
    // This overload with argument 7 is expected to fail.
    EXPECT_FALSE(aligned.Create("A", "Spr\\Button4.SPR", 7, "x", 1, 0, 0, 0, 0.5f, 0.5f, false));
    core->SetLog(false);

    // Row layout 3: the text right of the sprite; the button spans both.
    std::unique_ptr<CButtonItem> button(Make("Row", "Spr\\Button4.SPR", "Play"));
    // The text starts where the sprite ends: 0.1 (x) + 0.1 (64 / 640 width).
    EXPECT_FLOAT_EQ(button->m_pText->GetX(), 0.1f + 0.1f);
    EXPECT_NEAR(button->GetWidth(), 0.1f + button->m_pText->GetWidth(), 1e-6f);

    // Tooltips stay on the screen: near the right edge they end at 0.95, near the top they
    // start at 0.001.
    EXPECT_TRUE(button->AddTips(nullptr)); // nothing to remove
    ASSERT_TRUE(button->AddTips("A tip"));
    button->SetPos(0.95f, 0.0f);
    Latch({620, 5});
    button->Update(0);
    // Placed again after the hovering Update, so the tooltip's position is checked against the
    // button at the screen's edge.
    button->SetPos(0.95f, 0.0f);
    const float tw = button->m_pTooltip->GetWidth();
    EXPECT_NEAR(button->m_pTooltip->GetX() + tw, 0.95f, 1e-5f);
    EXPECT_NEAR(button->m_pTooltip->GetY(), 0.001f, 1e-6f);
    EXPECT_TRUE(button->AddTips(nullptr));
    // AddTips(nullptr) deletes the tooltip and clears the pointer.
    EXPECT_EQ(button->m_pTooltip, nullptr);
}

TEST_F(ButtonTest, Button2PlacesItsTextAroundACentredSprite)
{
    // Sprite 64 x 32 centred on (320, 240): 0.1 x 0.0667 of the screen.
    struct Case
    {
        int32_t layout;
        float left, top;
    } cases[] = {{0, 0.45f, -1}, {1, -1, -1}, {2, -1, -1}, {3, 0.45f, -1}, {4, -1, -1}};
    for (const Case& c : cases)
    {
        CButtonItem2 button;
        ASSERT_TRUE(button.Create("B2", 0.5f, 0.5f, "Spr\\Button4.SPR", "Go", 1, 0.05f, c.layout, 1, 0.0f, false,
                                  true, true));
        const float sw = button.m_pSprite->GetWidth(), sh = button.m_pSprite->GetHeight();
        const float tw = button.m_pText->GetWidth(), th = button.m_pText->GetHeight();
        const float tx = button.m_pText->GetX(), ty = button.m_pText->GetY();
        // Top-left of the centred sprite: 0.5 - 0.05 = 0.45 and 0.5 - 0.0333 = 0.4667.
        const float x0 = 0.5f - sw / 2, y0 = 0.5f - sh / 2;
        switch (c.layout)
        {
        // Layouts put the text right (0), left (1), above (2), below (3) or horizontally centred
        // (4) relative to the sprite.
        case 0: EXPECT_NEAR(tx, x0 + sw, 1e-6f); break;
        case 1: EXPECT_NEAR(tx, x0 - tw, 1e-6f); break;
        case 2: EXPECT_NEAR(ty, y0 - th, 1e-6f); break;
        case 3: EXPECT_NEAR(ty, y0 + sh, 1e-6f); break;
        case 4: EXPECT_NEAR(tx, x0 + (sw - tw) / 2, 1e-6f); break;
        }
        // The button's corner is the smaller of the sprite's and the text's corners, so for layout
        // 1 GetX equals the text's x.
        EXPECT_NEAR(button.GetX(), std::min(x0, tx), 1e-6f) << c.layout;
        EXPECT_NEAR(button.GetY(), std::min(y0, ty), 1e-6f) << c.layout;
    }
    // The text hides while pressed when asked.
    CButtonItem2 button;
    ASSERT_TRUE(button.Create("B2", 0.5f, 0.5f, "Spr\\Button4.SPR", "Go", 1, 0.05f, 4, 1, 0.0f, false, true, true));
    button.SetScript(1);
    button.SetNotify(true, 0);
    // (320, 240) is the sprite's centre, so entering and pressing happen in one frame.
    Latch({320, 240, true});
    button.Update(0);
    EXPECT_FALSE(button.m_pText->IsVisible());
    Latch({10, 10});
    button.Update(0);
    EXPECT_TRUE(button.m_pText->IsVisible());
    // As with CButtonItem, Clic is posted before Focus when entry and press share a frame.
    EXPECT_EQ(Actions(), "B2:Clic:0;B2:Focus:1;B2:Focus:0;");
}
