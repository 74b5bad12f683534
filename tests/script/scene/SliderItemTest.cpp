// The scroll bar (arrows held with repeat, the thumb dragged along its track, an empty range) and
// the value slider (dragged by pixels with the cursor off, an empty range), by mouse paths.
#include "support/InterfaceFixture.h"

#include "scene/SliderItem.h"

#include <cmath>

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
class SliderTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        CSliderItem::ResetRepeatClockForTest();
        WriteSheet("Spr\\Up.SPR", 24, 24, {0xFF802020u, 0xFFA04040u, 0xFFC06060u});
        WriteSheet("Spr\\Down.SPR", 24, 24, {0xFF208020u, 0xFF40A040u, 0xFF60C060u});
        WriteSheet("Spr\\Thumb.SPR", 24, 48, {0xFF202080u, 0xFF4040A0u, 0xFF6060C0u});
        WriteSheet("Spr\\Knob.SPR", 24, 48, {0xFFE0E0E0u});
    }
    // A bar at (0.5, 0.1), 0.5 high: arrows 0.04 high (up: pixels 48 to 67, down: 269 to 288),
    // a thumb 0.08 high, the thumb's travel 0.34.
    void MakeBar(CSliderItem& bar)
    {
        ASSERT_TRUE(bar.Create("Bar", 0.5f, 0.1f, 0.03f, 0.5f, "Spr\\Up.SPR", "Spr\\Down.SPR", "Spr\\Thumb.SPR"));
        bar.SetNotify(true, 0);
    }
    void Frame(CItem& item, int32_t time, const MouseFrame& mouse)
    {
        Latch(mouse);
        item.Update(time);
    }
};

float ThumbY(int32_t position, int32_t maximum) { return 0.1f + 0.04f + float(position) / float(maximum) * 0.34f; }
} // namespace

TEST_F(SliderTest, TheThumbSitsAtThePositionsShareOfTheTrack)
{
    CSliderItem bar;
    MakeBar(bar);
    EXPECT_EQ(bar.GetKind(), KIND_SLIDER);
    EXPECT_NEAR(bar.GetUpArrow()->GetY(), 0.1f, 1e-6);
    EXPECT_NEAR(bar.GetDownArrow()->GetY(), 0.56f, 1e-6);
    EXPECT_NEAR(bar.GetThumb()->GetY(), 0.14f, 1e-6);
    bar.SetRange(0, 10);
    struct Case
    {
        int32_t asked, position;
    } cases[] = {{5, 5}, {0, 0}, {10, 10}, {-3, 0}, {14, 10}};
    for (const Case& c : cases)
    {
        bar.SetPosition(c.asked);
        EXPECT_EQ(bar.GetPosition(), c.position) << c.asked;
        EXPECT_NEAR(bar.GetThumb()->GetY(), ThumbY(c.position, 10), 1e-5) << c.asked;
        EXPECT_NEAR(bar.GetRatio(), c.position / 10.0f, 1e-6) << c.asked;
    }
    // A maximum below the minimum is the minimum: an empty range, the thumb left where it was.
    bar.SetRange(0, -4);
    EXPECT_EQ(bar.GetMaximum(), 0);
    EXPECT_EQ(bar.GetRatio(), 0.0f);
    bar.SetPosition(3);
    EXPECT_EQ(bar.GetPosition(), 0);
    EXPECT_NEAR(bar.GetThumb()->GetY(), ThumbY(10, 10), 1e-5);
    // A new size puts the down arrow at the new bottom.
    bar.SetRange(0, 10);
    bar.SetSize(0.03f, 0.6f);
    EXPECT_NEAR(bar.GetDownArrow()->GetY(), 0.66f, 1e-6);
}

TEST_F(SliderTest, HeldArrowsStepAtOnceThenEvery200Ms)
{
    CSliderItem bar;
    MakeBar(bar);
    bar.SetRange(0, 10);
    bar.SetPosition(5);
    struct Step
    {
        int32_t time;
        MouseFrame mouse;
        int32_t position, upFrame, downFrame;
    } steps[] = {
        {0, {330, 278}, 5, 0, 1},          // over the down arrow
        {50, {330, 278, true}, 6, 0, 2},   // pressed: one step at once
        {150, {330, 278, true}, 6, 0, 2},  // held 100 ms
        {260, {330, 278, true}, 7, 0, 2},  // held 210 ms
        {300, {330, 278, true}, 7, 0, 2},
        {470, {330, 278, true}, 8, 0, 2},
        {480, {330, 278}, 8, 0, 1},        // released over it
        {500, {330, 400}, 8, 0, 0},        // away
        {520, {330, 57}, 8, 1, 0},         // over the up arrow
        {540, {330, 57, true}, 7, 2, 0},
        {560, {330, 57}, 7, 1, 0},
        {580, {330, 57, true}, 6, 2, 0},   // released 20 ms before: a new press steps at once
        {600, {330, 130, true}, 6, 0, 0},  // held and moved off the arrow
        {900, {330, 57, true}, 5, 2, 0},   // back on it after the delay
    };
    for (const Step& step : steps)
    {
        Frame(bar, step.time, step.mouse);
        EXPECT_EQ(bar.GetPosition(), step.position) << "at " << step.time;
        EXPECT_EQ(bar.GetUpArrow()->GetCurrentFrame(), step.upFrame) << "at " << step.time;
        EXPECT_EQ(bar.GetDownArrow()->GetCurrentFrame(), step.downFrame) << "at " << step.time;
    }
    EXPECT_NEAR(bar.GetThumb()->GetY(), ThumbY(5, 10), 1e-5);

    // The ends hold.
    bar.SetPosition(0);
    Frame(bar, 1000, {330, 57});
    Frame(bar, 1040, {330, 57, true});
    EXPECT_EQ(bar.GetPosition(), 0);
    bar.SetPosition(10);
    Frame(bar, 1080, {330, 278});
    Frame(bar, 1120, {330, 278, true});
    EXPECT_EQ(bar.GetPosition(), 10);

    // With the cursor off the arrows do nothing.
    Frame(bar, 1160, {330, 57});
    core->EnableCursor(false);
    Frame(bar, 1200, {330, 57, true});
    EXPECT_EQ(bar.GetPosition(), 10);
    core->EnableCursor(true);
}

TEST_F(SliderTest, TheThumbIsDraggedAlongTheTrack)
{
    CSliderItem bar;
    MakeBar(bar);
    bar.SetRange(0, 10);
    struct Step
    {
        MouseFrame mouse;
        int32_t position, thumbFrame;
        bool dragging;
    } steps[] = {
        {{330, 80}, 0, 1, false},         // over the thumb
        {{330, 80, true}, 0, 2, true},    // pressed on it: 13 pixels below its top
        {{330, 181, true}, 5, 2, true},   // half the track down
        {{330, 240, true}, 8, 2, true},
        {{330, 278, true}, 10, 2, true},  // over the down arrow: no step while dragging
        {{330, 470, true}, 10, 2, true},  // past the end
        {{330, 0, true}, 0, 2, true},     // past the top
        {{330, 100, true}, 1, 2, true},
        {{330, 100}, 1, 1, false},        // released on the thumb
        {{400, 100}, 1, 0, false},
    };
    int32_t time = 0;
    for (const Step& step : steps)
    {
        Frame(bar, time += 40, step.mouse);
        EXPECT_EQ(bar.GetPosition(), step.position) << "at " << time;
        EXPECT_EQ(bar.GetThumb()->GetCurrentFrame(), step.thumbFrame) << "at " << time;
        EXPECT_EQ(bar.IsDragging(), step.dragging) << "at " << time;
        EXPECT_EQ(bar.GetDownArrow()->GetCurrentFrame(), 0) << "at " << time;
    }

    // An empty range ends the drag and hides the thumb.
    Frame(bar, time += 40, {330, 80, true});
    bar.SetPosition(0);
    Frame(bar, time += 40, {330, 80});
    Frame(bar, time += 40, {330, 80, true});
    ASSERT_TRUE(bar.IsDragging());
    bar.SetRange(0, 0);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(bar.GetThumb()->GetCurrentFrame(), 0);
    Frame(bar, time += 40, {330, 120, true});
    EXPECT_EQ(bar.GetPosition(), 0);
    Clear(GetBackBuffer(), 0xFF000000u);
    bar.Draw();
    Shot("scrollbar-empty");
    EXPECT_EQ(Pixel(330, 80), 0u);          // no thumb
    EXPECT_EQ(Pixel(330, 55), 0x802020u);   // the up arrow
    EXPECT_EQ(Pixel(330, 280), 0x208020u);  // the down arrow
    bar.SetRange(0, 4);
    Clear(GetBackBuffer(), 0xFF000000u);
    bar.Draw();
    EXPECT_EQ(Pixel(330, 80), 0x202080u);
}

TEST_F(SliderTest, AValueSliderFollowsTheMouseByPixelsWithTheCursorOff)
{
    CVerticalSliderItem slider;
    ASSERT_TRUE(slider.Create("Volume", "Spr\\Knob.SPR", 0.2f, 0.1f, 0.1f, 0.5f));
    EXPECT_EQ(slider.GetKind(), KIND_VERTICAL_SLIDER);
    slider.SetNotify(true, 0);
    EXPECT_NEAR(slider.GetThumb().GetX(), 0.2f + (0.1f - 24.0f / 640.0f) / 2.0f, 1e-6);
    EXPECT_NEAR(slider.GetThumb().GetY(), 0.1f, 1e-6);
    slider.SetValue(50.0f);
    // The thumb, 48 pixels high, from pixel 168 down.
    struct Step
    {
        MouseFrame mouse;
        float value;
        bool dragging, cursor;
        const char* actions;
    } steps[] = {
        {{160, 180}, 50.0f, false, true, ""},
        {{160, 180, true}, 50.0f, true, false, ""},
        {{160, 190, true}, 60.0f, true, false, "Volume:Scroll:0;"},
        {{160, 190, true}, 60.0f, true, false, "Volume:Scroll:0;"}, // every frame of the drag
        {{160, 470, true}, 100.0f, true, false, "Volume:Scroll:0;"},
        {{160, 0, true}, 0.0f, true, false, "Volume:Scroll:0;"},
        {{160, 179, true}, 49.0f, true, false, "Volume:Scroll:0;"},
        {{160, 179}, 49.0f, false, true, ""},
        {{300, 175, true}, 49.0f, false, true, ""}, // a press off the thumb
    };
    int32_t time = 0;
    for (const Step& step : steps)
    {
        Frame(slider, time += 40, step.mouse);
        EXPECT_NEAR(slider.GetValue(), step.value, 1e-3) << "at " << time;
        EXPECT_EQ(slider.IsDragging(), step.dragging) << "at " << time;
        EXPECT_EQ(core->GetFlags().m_bCursorShown != 0, step.cursor) << "at " << time;
        EXPECT_EQ(Actions(), step.actions) << "at " << time;
        EXPECT_NEAR(slider.GetThumb().GetY(), 0.1f + slider.GetValue() / 100.0f * 0.5f, 1e-5) << "at " << time;
    }
    EXPECT_TRUE(slider.IsInside(0.25f, 0.1f + 0.49f * 0.5f + 0.01f));
    EXPECT_FALSE(slider.IsInside(0.21f, 0.3f));
    slider.SetPos(0.3f, 0.2f);
    EXPECT_FLOAT_EQ(slider.GetThumb().GetX(), 0.3f);
    slider.SetValue(-5.0f);
    EXPECT_EQ(slider.GetValue(), 0.0f);
    slider.SetValue(500.0f);
    EXPECT_EQ(slider.GetValue(), 100.0f);
}

TEST_F(SliderTest, AValueSliderThatGoesWhileItsThumbIsHeldGivesTheCursorBack)
{
    auto* slider = new CVerticalSliderItem();
    ASSERT_TRUE(slider->Create("Volume", "Spr\\Knob.SPR", 0.2f, 0.1f, 0.1f, 0.5f));
    slider->SetValue(50.0f);
    Frame(*slider, 40, {160, 180});
    Frame(*slider, 80, {160, 180, true});
    ASSERT_TRUE(slider->IsDragging());
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 0);
    // The page that held it closes with the button still down.
    delete slider;
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 1);
    // A slider that goes without a drag leaves the cursor as it is.
    core->EnableCursor(false);
    auto* idle = new CVerticalSliderItem();
    ASSERT_TRUE(idle->Create("Idle", "Spr\\Knob.SPR", 0.2f, 0.1f, 0.1f, 0.5f));
    delete idle;
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 0);
    core->EnableCursor(true);
}

TEST_F(SliderTest, AValueSliderWithAnEmptyRangeKeepsItsThumbAtTheTop)
{
    CVerticalSliderItem slider;
    ASSERT_TRUE(slider.Create("Volume", "Spr\\Knob.SPR", 0.2f, 0.1f, 0.1f, 0.5f));
    slider.m_fMinimum = slider.m_fMaximum = 50.0f;
    slider.SetValue(80.0f);
    EXPECT_EQ(slider.GetValue(), 50.0f);
    Frame(slider, 40, {0, 0});
    EXPECT_TRUE(std::isfinite(slider.GetThumb().GetY()));
    EXPECT_FLOAT_EQ(slider.GetThumb().GetY(), 0.1f);
    // Dragged, it stays where it is.
    Frame(slider, 80, {160, 60, true});
    ASSERT_TRUE(slider.IsDragging());
    Frame(slider, 120, {160, 200, true});
    EXPECT_EQ(slider.GetValue(), 50.0f);
    EXPECT_FLOAT_EQ(slider.GetThumb().GetY(), 0.1f);
    Frame(slider, 160, {160, 200});
    EXPECT_FALSE(slider.IsDragging());
}

TEST_F(SliderTest, SpritesThatCannotBeLoadedFailTheCreation)
{
    CSliderItem bar;
    EXPECT_FALSE(bar.Create("Bar", 0.5f, 0.1f, 0.03f, 0.5f, "Spr\\Up.SPR", "Spr\\Missing.SPR", "Spr\\Thumb.SPR"));
    EXPECT_EQ(bar.GetThumb(), nullptr);
    bar.Update(0);
    bar.Draw();
    CVerticalSliderItem slider;
    EXPECT_FALSE(slider.Create("Volume", "Spr\\Missing.SPR", 0.2f, 0.1f, 0.1f, 0.5f));
}

TEST_F(SliderTest, ABarWithNoRoomForItsTrackKeepsTheThumbAtTheTop)
{
    // Exactly the two arrows high: the drag has no track to measure against.
    CSliderItem bar;
    ASSERT_TRUE(bar.Create("Bar", 0.5f, 0.0f, 0.03f, 0.08f, "Spr\\Up.SPR", "Spr\\Down.SPR", "Spr\\Thumb.SPR"));
    bar.SetSize(0.03f, 2.0f * bar.GetUpArrow()->GetHeight());
    bar.SetRange(0, 10);
    bar.SetPosition(0);
    const float top = bar.GetThumb()->GetY();
    EXPECT_FLOAT_EQ(top, bar.GetUpArrow()->GetHeight());
    Frame(bar, 0, {330, 30});
    Frame(bar, 40, {330, 30, true});
    ASSERT_TRUE(bar.IsDragging());
    Frame(bar, 80, {330, 300, true});
    EXPECT_EQ(bar.GetPosition(), 0);
    EXPECT_TRUE(std::isfinite(bar.GetThumb()->GetY()));
    EXPECT_FLOAT_EQ(bar.GetThumb()->GetY(), top);
}
