// The game widgets: the taken-object frame's three seconds, the held frame, the clamped frame,
// the growing text and the dialogue area's backdrop.
#include "HudFixture.h"

#include "platform/jpeg/Jpeg.h"
#include "resources/StringTable.h"
#include "scene/JpegItem.h"

#include <string>

using hudtest::FrameColour;
using hudtest::HudTest;

namespace
{
constexpr uint32_t OBJECT_COLOUR = 0xFF20A0E0u;

class GameWidgetsTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        WriteFrames("Spr\\Object5.SPR", 40, 40, 5, OBJECT_COLOUR);
        WriteFrames("Spr\\Object2.SPR", 40, 40, 2, OBJECT_COLOUR);
        WriteFrames("Spr\\Object10.SPR", 40, 40, 10, OBJECT_COLOUR);
    }
    // A 100 x 100 frame at (400, 300) of the reference screen.
    std::unique_ptr<CHeldObjectWidget> Frame(const char* name)
    {
        return std::make_unique<CHeldObjectWidget>(name, 400.0f / W, 300.0f / H, 100.0f / W, 100.0f / H,
                                                   ANCHOR_RELATIVE, HINT_NONE, true, false);
    }
    // The colour drawn at the frame's centre.
    uint32_t CentrePixel() { return Pixel(450, 350); }
};

TEST_F(GameWidgetsTest, ATakenObjectFadesInShowsAndFadesOutOverThreeSeconds)
{
    auto object = Sprite("Key", "Spr\\Object5.SPR");
    auto frame = Frame("Taken");
    frame->SetObject(object.get(), ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, false);
    // Updates every 100 ms from t0; each update takes the transparency from the time left before
    // it, then counts the step down.
    struct Row
    {
        int32_t step;
        int32_t transparency;
        bool hasObject;
    };
    const Row rows[] = {
        {0, 0, true},   {1, 0, true},   {2, 3, true},   {6, 15, true},  {10, 27, true}, {11, 31, true},
        {21, 31, true}, {22, 27, true}, {26, 15, true}, {30, 3, true},  {31, 0, false}, {45, 0, false},
    };
    const uint32_t t0 = 50000;
    int32_t step = 0;
    for (const Row& row : rows)
    {
        for (; step <= row.step; ++step)
            frame->Update(t0 + uint32_t(step) * 100u);
        EXPECT_EQ(frame->m_nTransparency, row.transparency) << "step " << row.step;
        EXPECT_EQ(frame->GetObject() != nullptr, row.hasObject) << "step " << row.step;
    }
    // An emptied frame stays empty and still until it is filled again; filled after a pause in its
    // updates (a page over the in-game one), it shows the object its whole three seconds from then.
    EXPECT_TRUE(frame->m_bEmptied);
    EXPECT_EQ(frame->m_nRemaining, 0);
    frame->SetObject(object.get(), ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, false);
    for (uint32_t t = 10000; t <= 12900; t += 100)
    {
        frame->Update(t0 + t);
        ASSERT_EQ(frame->GetObject(), object.get()) << t;
    }
    frame->Update(t0 + 13000);
    frame->Update(t0 + 13100);
    EXPECT_EQ(frame->GetObject(), nullptr);
}

TEST_F(GameWidgetsTest, AHeldObjectIsOpaqueAndNeverTimesOut)
{
    auto object = Sprite("Key", "Spr\\Object5.SPR");
    auto frame = Frame("InHand");
    frame->SetObject(object.get(), ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, true);
    for (uint32_t t = 1000; t <= 60000; t += 500)
        frame->Update(t);
    EXPECT_EQ(frame->GetObject(), object.get());
    EXPECT_EQ(frame->m_nTransparency, CHeldObjectWidget::OPAQUE);
    // Drawn at its own frame, opaque.
    object->m_nCurrentFrame = 4;
    ASSERT_TRUE(frame->Draw());
    EXPECT_EQ(CentrePixel(), FrameColour(OBJECT_COLOUR, 4) & 0xFFFFFF);
    EXPECT_EQ(object->m_nCurrentFrame, 4);
}

TEST_F(GameWidgetsTest, ATakenObjectIsDrawnAtItsThirdFrameWhenItHasMoreThanTwo)
{
    struct Case
    {
        const char* file;
        int32_t current;
        int32_t drawn;
    };
    for (const Case& c : {Case{"Spr\\Object5.SPR", 0, 2}, Case{"Spr\\Object2.SPR", 1, 1}})
    {
        auto object = Sprite("Key", c.file);
        object->m_nCurrentFrame = c.current;
        auto frame = Frame("Taken");
        frame->SetObject(object.get(), ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, false);
        frame->m_nTransparency = CHeldObjectWidget::OPAQUE;
        Clear(GetBackBuffer(), 0xFF000000u);
        ASSERT_TRUE(frame->Draw());
        EXPECT_EQ(CentrePixel(), FrameColour(OBJECT_COLOUR, c.drawn) & 0xFFFFFF) << c.file;
        // The object keeps its own frame and transparency once drawn.
        EXPECT_EQ(object->m_nCurrentFrame, c.current);
        EXPECT_EQ(object->m_pSprite->GetTransparency(), 31);
    }
}

TEST_F(GameWidgetsTest, TheFrameLetsItsObjectGoAndRemovesItsBackgrounds)
{
    auto object = Sprite("Key", "Spr\\Object5.SPR");
    {
        auto frame = Frame("Taken");
        EXPECT_NE(core->FindItem("TakenFondHold"), nullptr);
        EXPECT_NE(core->FindItem("TakenFondTake"), nullptr);
        frame->SetObject(object.get(), ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, true);
    }
    // The object survives the frame (it is its owner's), the backgrounds do not.
    EXPECT_EQ(object->GetName(), "Key");
    EXPECT_EQ(core->FindItem("TakenFondHold"), nullptr);
    EXPECT_EQ(core->FindItem("TakenFondTake"), nullptr);
}

TEST_F(GameWidgetsTest, AClampedFrameShowsItsFourthPictureAndDoesNotAnimate)
{
    auto object = Sprite("Clock", "Spr\\Object10.SPR");
    object->m_nFrameTime = 10;
    object->StartAnim();
    {
        CFrameClampWidget frame("Clamp", 400.0f / W, 300.0f / H, 100.0f / W, 100.0f / H, ANCHOR_RELATIVE, HINT_NONE,
                                true, false);
        frame.AttachItem(object.get());
        for (uint32_t t = 1000; t <= 3000; t += 100)
            frame.Update(t);
        EXPECT_EQ(object->m_nCurrentFrame, 0);
        ASSERT_TRUE(frame.Draw());
        EXPECT_EQ(CentrePixel(), FrameColour(OBJECT_COLOUR, 3) & 0xFFFFFF);
        EXPECT_EQ(object->m_nCurrentFrame, 0);
        // Animated, the frame steps through its pictures.
        frame.m_bAnimate = true;
        for (uint32_t t = 3000; t <= 3100; t += 10)
            frame.Update(t);
        EXPECT_NE(object->m_nCurrentFrame, 0);
    }
    // The widget let the item go: it is still the caller's.
    EXPECT_EQ(object->GetName(), "Clock");
}

TEST_F(GameWidgetsTest, TheGameTextGrowsByLinesAndParagraphsWithinItsBuffer)
{
    LoadStrings({{1, "", "Ligne %s %n %d"}, {2, "", std::string(600, 'x')}, {3, "", "Fin"}});
    CGameTextWidget text("Text", 0.1f, 0.1f, 0.5f, 0.5f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    ASSERT_NE(text.GetTextItem(), nullptr);
    // A localised text is shown as it is, never read as a format.
    ASSERT_TRUE(text.AddText(1, false));
    EXPECT_EQ(text.GetText(), "Ligne %s %n %d\r\n");
    ASSERT_TRUE(text.AddText(3, true));
    EXPECT_EQ(text.GetText(), "Ligne %s %n %d\r\n\r\nFin\r\n");
    EXPECT_EQ(text.GetTextItem()->GetText(), text.GetText());
    // What passes the 512-byte buffer is cut off.
    ASSERT_TRUE(text.AddText(2, false));
    EXPECT_EQ(text.GetText().size(), CGameTextWidget::TEXT_CAPACITY - 1);
    EXPECT_EQ(text.GetText().substr(0, 24), "Ligne %s %n %d\r\n\r\nFin\r\nx");
    ASSERT_TRUE(text.AddText(3, true));
    EXPECT_EQ(text.GetText().size(), CGameTextWidget::TEXT_CAPACITY - 1);
    text.ClearText();
    EXPECT_EQ(text.GetText(), "");
}

TEST_F(GameWidgetsTest, APictureAndItsTextAreLaidOutSideBySide)
{
    std::vector<unsigned char> rgb(size_t(128) * 96 * 3, 0x80), jpeg;
    ASSERT_TRUE(JpegEncode(rgb.data(), 128, 96, 128 * 3, JPEG_COLOR_RGB, 90, jpeg));
    WriteData("Pic\\Photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    CPictureTextWidget widget("Photo", 0.1f, 0.1f, 0.8f, 0.3f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    ASSERT_NE(widget.m_pText, nullptr);
    ASSERT_NE(widget.m_pPicture, nullptr);
    EXPECT_EQ(widget.m_Children.size(), 2u);
    EXPECT_EQ(widget.m_pText->m_Name, "WText");
    EXPECT_EQ(widget.m_pPicture->m_Name, "WPicture");
    ASSERT_TRUE(widget.SetPicture("Pic\\Photo.jpg"));
    ASSERT_NE(widget.m_pPicture->m_pItem, nullptr);
    EXPECT_EQ(widget.m_pPicture->m_pItem->GetName(), "Picture");
    // The picture's child is twice the picture's width; the two are spread across the group.
    EXPECT_FLOAT_EQ(widget.m_pPicture->m_W, 2.0f * 128.0f / W);
    EXPECT_LT(widget.m_pText->m_X, widget.m_pPicture->m_X);
    EXPECT_LE(widget.m_pPicture->m_X + widget.m_pPicture->m_W, 1.0f);
    EXPECT_EQ(widget.m_pText->GetTextItem()->m_nHAlign, ALIGN_READING);
    EXPECT_EQ(widget.m_pText->GetTextItem()->m_nVAlign, VALIGN_CENTRE);
    // A picture that cannot be read still leaves an item to draw.
    EXPECT_FALSE(widget.SetPicture("Pic\\Missing.jpg"));
    EXPECT_NE(widget.m_pPicture->m_pItem, nullptr);
}

TEST_F(GameWidgetsTest, ADialogueAreaDrawsTheBackdropOfTheActiveAreaBehindItsText)
{
    BuildPage();
    Clear(GetBackBuffer(), 0xFFFFFFFFu);
    CWidget* area = Part("Dialogue1");
    ASSERT_NE(area, nullptr);
    area->SetVisible(true);
    ASSERT_TRUE(area->Draw());
    // Inside the rectangle (131, 598) - (902, 756): halved towards black; outside untouched.
    EXPECT_LT(Pixel(135, 752) & 0xFF, 0xC0u);
    EXPECT_LT(Pixel(895, 602) & 0xFF, 0xC0u);
    EXPECT_EQ(Pixel(125, 752), 0xFFFFFFu);
    EXPECT_EQ(Pixel(135, 590), 0xFFFFFFu);
    // A hidden area draws nothing.
    Clear(GetBackBuffer(), 0xFFFFFFFFu);
    area->SetVisible(false);
    EXPECT_FALSE(area->Draw());
    EXPECT_EQ(Pixel(135, 752), 0xFFFFFFu);
}
} // namespace
