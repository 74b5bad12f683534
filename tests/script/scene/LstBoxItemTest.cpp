// The list box: lines and their limit, clicks on the lines' bands, the keyboard codes with the
// selection callback, scrolling the selection into view, the scroll bar kept in step, and the
// lines drawn in their colours over a background.
#include "support/InterfaceFixture.h"

#include "scene/KeyboardInput.h"
#include "scene/LstBoxItem.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"

#include <functional>
#include <memory>
#include <vector>

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
constexpr uint32_t kSelected = 0xFFFFFFFFu, kNormal = 0xFF000000u, kDisabled = 0xFF323232u, kHover = 0xFFFFFF00u;

class LstBoxTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        CKeyboardInput::ResetRepeatClockForTest();
        CSliderItem::ResetRepeatClockForTest();
        WriteSheet("Spr\\Up.SPR", 24, 24, {0xFF802020u, 0xFFA04040u, 0xFFC06060u});
        WriteSheet("Spr\\Down.SPR", 24, 24, {0xFF208020u, 0xFF40A040u, 0xFF60C060u});
        WriteSheet("Spr\\Thumb.SPR", 24, 48, {0xFF202080u, 0xFF4040A0u, 0xFF6060C0u});
        WriteSheet("Spr\\Back.SPR", 320, 300, {0xFF506070u});
    }

    // A list over (0.1, 0.1)-(0.5, 0.6) of the screen: lines 30 pixels high, 8 of them shown.
    std::unique_ptr<CLstBoxItem> MakeList(int32_t lines, int32_t maximum = -1, uint8_t font = 0)
    {
        auto list = std::make_unique<CLstBoxItem>();
        EXPECT_TRUE(list->Create("List", 0.1f, 0.1f, 0.4f, 0.5f, font, 0.0625f, kSelected, kNormal, kDisabled, maximum,
                                 kHover));
        for (int32_t i = 0; i < lines; ++i)
            list->AddLine(("line " + std::to_string(i)).c_str());
        list->SetNotify(true, 0);
        return list;
    }
    CSliderItem* MakeBar()
    {
        auto* bar = new CSliderItem();
        EXPECT_TRUE(bar->Create("ScrollBar", 0.55f, 0.1f, 0.03f, 0.5f, "Spr\\Up.SPR", "Spr\\Down.SPR",
                                "Spr\\Thumb.SPR"));
        return bar;
    }
    void Frame(CItem& item, const MouseFrame& mouse)
    {
        Latch(mouse);
        item.Update(time);
        time += 40;
    }
    static void PushCodes(const std::vector<int32_t>& codes)
    {
        for (int32_t code : codes)
            CKeyboardInput::Get()->Push(code);
    }
    // Pixels of exactly that colour in the rows [top, top + height) between x0 and x1.
    int CountColour(uint32_t colour, int x0, int x1, int top, int height)
    {
        int count = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = x0; x < x1; ++x)
                count += Pixel(x, y) == (colour & 0xFFFFFF);
        return count;
    }
    int32_t time = 1000;
};
} // namespace

TEST_F(LstBoxTest, LinesAreAddedUpToTheMaximumAndClearedWithTheWindow)
{
    auto list = MakeList(0, 4);
    EXPECT_EQ(list->GetKind(), KIND_KEYBOARD_RECEIVER);
    EXPECT_EQ(list->GetVisibleLines(), 8);
    EXPECT_EQ(list->AddLine("a"), 1);
    EXPECT_EQ(list->AddLineFirst("b"), 2);
    EXPECT_EQ(list->InsertLine(1, "c"), 3);
    EXPECT_EQ(list->InsertLine(-5, nullptr), 4);
    EXPECT_EQ(list->AddLine("refused"), 4);
    EXPECT_EQ(list->InsertLine(0, "refused"), 4);
    const char* order[] = {"", "b", "c", "a"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(list->GetLine(i), order[i]) << i;
    EXPECT_STREQ(list->GetLine(4), "");
    EXPECT_STREQ(list->GetLine(-1), "");
    EXPECT_EQ(list->FindLine("c"), 2);
    EXPECT_EQ(list->FindLine("C"), -1);
    EXPECT_EQ(list->FindLine("a "), -1);

    list->ClearLines();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetLstPos(), 0);
    EXPECT_STREQ(list->GetSelectedLine(), "");
    // Each text goes first in turn; the limit stops the rest.
    const char* texts[] = {"x", "y", "z", "w", "v"};
    EXPECT_EQ(list->AddLines(5, texts), 4);
    EXPECT_STREQ(list->GetLine(0), "w");
    EXPECT_STREQ(list->GetLine(3), "x");
    EXPECT_EQ(list->InsertLine(99, "refused"), 4);

    auto open = MakeList(0);
    EXPECT_EQ(open->InsertLine(99, "end"), 1);
    EXPECT_EQ(open->InsertLine(1, "after"), 2);
    EXPECT_STREQ(open->GetLine(1), "after");
}

TEST_F(LstBoxTest, AClickSelectsTheLineWhoseBandHoldsIt)
{
    struct Case
    {
        const char* name;
        int32_t lines, first;
        std::vector<MouseFrame> frames; // the last frame is the one looked at
        int32_t selected;
        std::string actions;
    } cases[] = {
        {"top of the first band", 12, 0, {{100, 48, true}}, 0, "List:Clic:0;"},
        {"inside the first band", 12, 0, {{100, 62, true}}, 0, "List:Clic:0;"},
        {"second band", 12, 0, {{100, 93, true}}, 1, "List:Clic:0;"},
        {"last band shown", 12, 0, {{300, 275, true}}, 7, "List:Clic:0;"},
        {"bands start at the first visible line", 12, 5, {{100, 93, true}}, 6, "List:Clic:0;"},
        {"past the visible lines: none, still a click", 12, 0, {{100, 288, true}}, -1, "List:Clic:0;"},
        {"past the last line: none, still a click", 3, 0, {{100, 200, true}}, -1, "List:Clic:0;"},
        {"left of the text area", 12, 0, {{60, 93, true}}, 3, ""},
        {"below the text area", 12, 0, {{100, 300, true}}, 3, ""},
        {"a held button is no click", 12, 0, {{100, 93, true}, {100, 150, true}}, 1, "List:Clic:0;"},
        {"the right button is no click", 12, 0, {{100, 93, false, true}}, 3, ""},
    };
    for (const Case& c : cases)
    {
        auto list = MakeList(c.lines);
        list->SetFirstVisible(c.first);
        list->SetLstPos(3);
        list->SetFirstVisible(c.first);
        previous[0] = previous[1] = 0;
        Actions();
        for (const MouseFrame& frame : c.frames)
            Frame(*list, frame);
        EXPECT_EQ(list->GetLstPos(), c.selected) << c.name;
        EXPECT_EQ(Actions(), c.actions) << c.name;
    }

    // With the cursor off the list takes no click.
    auto list = MakeList(12);
    previous[0] = 0;
    core->EnableCursor(false);
    Frame(*list, {100, 93, true});
    EXPECT_EQ(list->GetLstPos(), 0);
    EXPECT_EQ(Actions(), "");
    core->EnableCursor(true);
}

TEST_F(LstBoxTest, AClickFocusesTheListAndEmptiesTheKeyboardQueue)
{
    auto list = MakeList(12);
    auto other = MakeList(12); // initialised last: it has the focus
    EXPECT_FALSE(list->HasFocus());
    PushCodes({EDIT_DOWN, EDIT_DOWN});
    Frame(*list, {100, 153, true});
    EXPECT_TRUE(list->HasFocus());
    EXPECT_FALSE(other->HasFocus());
    EXPECT_EQ(list->GetLstPos(), 3); // the codes typed before the click are gone
    PushCodes({EDIT_DOWN});
    Frame(*list, {100, 153, false});
    EXPECT_EQ(list->GetLstPos(), 4);
}

TEST_F(LstBoxTest, KeyboardCodesMoveTheSelectionAndScrollItIntoView)
{
    struct Case
    {
        const char* name;
        int32_t lines, selected, first;
        std::vector<int32_t> codes;
        int32_t wantSelected, wantFirst;
        int clics;
    } cases[] = {
        {"home", 20, 10, 5, {EDIT_HOME}, 0, 0, 1},
        {"home on the first line", 20, 0, 0, {EDIT_HOME}, 0, 0, 0},
        {"end", 20, 3, 0, {EDIT_END}, 19, 12, 1},
        {"end on the last line", 20, 19, 12, {EDIT_END}, 19, 12, 0},
        {"up inside the window", 20, 8, 5, {EDIT_UP}, 7, 5, 1},
        {"up past the window's top", 20, 5, 5, {EDIT_UP}, 4, 4, 1},
        {"up on the first line", 20, 0, 0, {EDIT_UP}, 0, 0, 0},
        {"down past the window's bottom", 20, 12, 5, {EDIT_DOWN}, 13, 6, 1},
        {"down on the last line", 20, 19, 12, {EDIT_DOWN}, 19, 12, 0},
        {"down with nothing selected", 20, -1, 0, {EDIT_DOWN}, 0, 0, 1},
        {"page up", 20, 10, 5, {EDIT_PAGE_UP}, 3, 0, 1},
        {"page up on the first line", 20, 0, 0, {EDIT_PAGE_UP}, 0, 0, 0},
        {"page down", 20, 2, 0, {EDIT_PAGE_DOWN}, 9, 9, 1},
        {"page down near the end", 20, 17, 10, {EDIT_PAGE_DOWN}, 19, 13, 1},
        {"page down on the last line", 20, 19, 12, {EDIT_PAGE_DOWN}, 19, 13, 0},
        {"several codes in one frame", 20, 0, 0, {EDIT_DOWN, EDIT_DOWN, EDIT_DOWN}, 3, 0, 3},
        {"other codes are ignored", 20, 4, 0, {EDIT_LEFT, EDIT_TAB, 'a', EDIT_ESCAPE}, 4, 0, 0},
        {"an empty list ignores the moves",
         0,
         0,
         0,
         {EDIT_HOME, EDIT_END, EDIT_UP, EDIT_DOWN, EDIT_PAGE_UP, EDIT_PAGE_DOWN},
         0,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        auto list = MakeList(c.lines);
        list->m_nSelected = c.selected;
        list->SetFirstVisible(c.first);
        Actions();
        PushCodes(c.codes);
        Frame(*list, {0, 0});
        EXPECT_EQ(list->GetLstPos(), c.wantSelected) << c.name;
        EXPECT_EQ(list->GetFirstVisible(), c.wantFirst) << c.name;
        std::string clics;
        for (int i = 0; i < c.clics; ++i)
            clics += "List:Clic:0;";
        EXPECT_EQ(Actions(), clics) << c.name;
    }
}

TEST_F(LstBoxTest, EnterCallsTheCallbackAndEndsTheFrameRead)
{
    auto list = MakeList(10);
    std::vector<std::pair<int32_t, std::string>> calls;
    list->SetSelectCallback([&calls](int32_t index, const char* text) { calls.emplace_back(index, text); });
    list->SetLstPos(4);
    Actions();
    PushCodes({EDIT_ENTER, EDIT_DOWN});
    Frame(*list, {0, 0});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(4, std::string("line 4")));
    EXPECT_EQ(list->GetLstPos(), 4); // the code after Enter waits for the next frame
    EXPECT_EQ(Actions(), "List:Clic:0;");
    Frame(*list, {0, 0});
    EXPECT_EQ(list->GetLstPos(), 5);

    // Nothing selected: -1 and the empty text; the numpad's Enter does the same.
    previous[0] = 0;
    Frame(*list, {100, 288, true});
    ASSERT_EQ(list->GetLstPos(), -1);
    PushCodes({EDIT_NUMPAD_ENTER});
    Frame(*list, {100, 288, false});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(-1, std::string()));

    // A callback may destroy the list it was called from.
    CLstBoxItem* doomed = MakeList(3).release();
    doomed->SetSelectCallback([&doomed](int32_t, const char*) {
        delete doomed;
        doomed = nullptr;
    });
    PushCodes({EDIT_ENTER, EDIT_DOWN});
    Frame(*doomed, {0, 0});
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(CKeyboardInput::Peek()->Pop(), EDIT_DOWN);
}

TEST_F(LstBoxTest, SetLstPosClampsAndScrollsTheLineIntoView)
{
    struct Case
    {
        int32_t lines, first, index;
        int32_t selected, wantFirst;
    } cases[] = {
        {20, 5, 2, 2, 2},     // above the window: shown first
        {20, 5, 17, 17, 10},  // below it: shown last
        {20, 5, 8, 8, 5},     // inside it: the window stays
        {20, 5, 12, 12, 5},   // the window's last line
        {20, 5, -4, 0, 0},    // clamped to the first line
        {20, 5, 99, 19, 12},  // clamped to the last line
        {0, 0, 3, 0, 0},      // an empty list
    };
    for (const Case& c : cases)
    {
        auto list = MakeList(c.lines);
        list->SetFirstVisible(c.first);
        list->SetLstPos(c.index);
        EXPECT_EQ(list->GetLstPos(), c.selected) << c.index;
        EXPECT_EQ(list->GetFirstVisible(), c.wantFirst) << c.index;
    }
    // The first visible line goes at most one past the last full window.
    auto list = MakeList(20);
    list->SetFirstVisible(50);
    EXPECT_EQ(list->GetFirstVisible(), 13);
    list->SetFirstVisible(-3);
    EXPECT_EQ(list->GetFirstVisible(), 0);
}

// A page that fills its list again in place (a save found damaged on its line, a save added) keeps
// the player's place in it: the lines added before the next update show from the line first shown
// before, as far as they reach; the lines filled after an update, or after a plain clear, start
// at the top.
TEST_F(LstBoxTest, AListFilledAgainInPlaceKeepsItsPlace)
{
    struct Case
    {
        const char* what;
        int32_t first, lines;
        bool updated;
        int32_t wantFirst;
    } cases[] = {
        {"the same lines", 5, 20, false, 5},
        {"fewer lines", 10, 12, false, 4},
        {"no window's worth", 5, 6, false, 0},
        {"filled after an update", 5, 20, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto list = MakeList(20);
        list->SetScrollBar(MakeBar());
        list->SetFirstVisible(c.first);
        list->RefillLines();
        EXPECT_EQ(list->GetCount(), 0);
        if (c.updated)
            Frame(*list, MouseFrame{});
        for (int32_t i = 0; i < c.lines; ++i)
            list->AddLine(("again " + std::to_string(i)).c_str());
        // The list and its scroll bar agree at the next update.
        Frame(*list, MouseFrame{});
        EXPECT_EQ(list->GetFirstVisible(), c.wantFirst);
        // The line picked on screen stays where it was.
        list->SetLstPos(c.wantFirst + 2);
        EXPECT_EQ(list->GetFirstVisible(), c.wantFirst);
    }
    auto list = MakeList(20);
    list->SetFirstVisible(5);
    list->ClearLines();
    list->AddLine("a");
    EXPECT_EQ(list->GetFirstVisible(), 0);
}

TEST_F(LstBoxTest, TheScrollBarFollowsTheListAndScrollsIt)
{
    auto list = MakeList(0);
    CSliderItem* bar = MakeBar();
    list->SetScrollBar(bar);
    for (int32_t i = 0; i < 20; ++i)
        list->AddLine("line");
    EXPECT_EQ(bar->GetMaximum(), 12);
    list->SetLstPos(15);
    EXPECT_EQ(bar->GetPosition(), 8);

    // The down arrow (its bottom at 0.6 of the screen) steps the bar; the list follows.
    previous[0] = 0;
    Frame(*list, {360, 280, true});
    EXPECT_EQ(bar->GetPosition(), 9);
    EXPECT_EQ(list->GetFirstVisible(), 9);
    Frame(*list, {360, 280, false});

    // Moving the list moves its bar and background by the same offset.
    auto* back = new CSprItem();
    ASSERT_TRUE(back->Create("lstspr", "Spr\\Back.SPR", 1, 0.1f, 0.1f, 800, 600, true));
    list->SetBackground(back);
    EXPECT_FLOAT_EQ(back->GetX(), 0.1f);
    list->SetPos(0.2f, 0.15f);
    EXPECT_FLOAT_EQ(back->GetX(), 0.2f);
    EXPECT_FLOAT_EQ(back->GetY(), 0.15f);
    EXPECT_FLOAT_EQ(bar->GetX(), 0.65f);
    EXPECT_FLOAT_EQ(bar->GetUpArrow()->GetY(), 0.15f);
    EXPECT_FLOAT_EQ(list->m_fTextTop, 0.15f);

    list->ClearLines();
    EXPECT_EQ(bar->GetMaximum(), 0);
    EXPECT_EQ(bar->GetPosition(), 0);
    // A second background replaces the first (which goes with its owner's change).
    auto* second = new CSprItem();
    ASSERT_TRUE(second->Create("lstspr", "Spr\\Back.SPR", 1, 0.1f, 0.1f, 800, 600, true));
    list->SetBackground(second);
    EXPECT_EQ(list->GetBackground(), second);
}

TEST_F(LstBoxTest, DrawsTheLinesInTheirColoursOverTheBackground)
{
    auto list = MakeList(0, -1, 1); // the larger, bold font
    auto* back = new CSprItem();
    ASSERT_TRUE(back->Create("lstspr", "Spr\\Back.SPR", 1, 0.1f, 0.1f, 800, 600, true));
    list->SetBackground(back);
    list->FitToBackground();
    list->SetMargins(0.03754693f, 0.03338898f, 0.06883604f, 0.03338898f);
    list->SetScrollBar(MakeBar());
    for (const char* line : {"Alice", "Bernard", "Chlo\xE9", "David", "Eva", "Fabrice", "Gaston", "H\xE9l\xE8ne", "Igor",
                             "Jules", "Karim", "Louise"})
        list->AddLine(line);
    list->SetLstPos(1);
    list->SetShadow(true);
    // The mouse over the third line's box, as the list's update saw it.
    const int left = int(640 * list->m_fTextLeft), top = int(480 * list->m_fTextTop);
    const int right = int(640 * list->m_fTextRight);
    Frame(*list, {left + 10, top + 2 * 30 + 5});
    Clear(GetBackBuffer(), 0xFF102030u);
    list->Draw();
    Shot("listbox");

    EXPECT_GT(CountColour(kSelected, left, right, top + 30, 30), 20); // "Bernard" selected
    EXPECT_GT(CountColour(kHover, left, right, top + 60, 30), 20);    // the third line, under the mouse
    EXPECT_EQ(CountColour(kHover, left, right, top + 90, 30), 0);
    EXPECT_GT(CountColour(kNormal, left, right, top + 90, 30), 20);   // "David"
    EXPECT_EQ(CountColour(kNormal, left, right, top + 30 * list->GetVisibleLines(), 30), 0);
    EXPECT_EQ(Pixel(64 + 5, 48 + 5), 0x506070u); // the background
    EXPECT_NE(Pixel(int(640 * 0.55f) + 5, 48 + 5), 0x102030u); // the bar's up arrow

    // The shadow shows beside the strokes: without it the first line's pixels differ.
    std::vector<uint32_t> shadowed;
    for (int y = top; y < top + 30; ++y)
        for (int x = left; x <= right; ++x)
            shadowed.push_back(Pixel(x, y));
    list->SetShadow(false);
    Clear(GetBackBuffer(), 0xFF102030u);
    list->Draw();
    int differing = 0;
    size_t i = 0;
    for (int y = top; y < top + 30; ++y)
        for (int x = left; x <= right; ++x)
            differing += Pixel(x, y) != shadowed[i++];
    EXPECT_GT(differing, 20);

    // Disabled, every line takes the disabled colour.
    list->Enable(false);
    Clear(GetBackBuffer(), 0xFF102030u);
    list->Draw();
    EXPECT_EQ(CountColour(kSelected, left, right, top + 30, 30), 0);
    EXPECT_GT(CountColour(kDisabled, left, right, top + 30, 30), 20);
}

// A list that its page no longer updates (a message box over the page has the mouse, another
// page lies over it) lights no line under the pointer; nor does one whose update found the
// pointer hidden or elsewhere.
TEST_F(LstBoxTest, TheLineUnderThePointerLightsOnlyInAListItsPageUpdates)
{
    auto list = MakeList(12, -1, 1); // the larger, bold font
    const int left = int(640 * list->m_fTextLeft), top = int(480 * list->m_fTextTop);
    const int right = int(640 * list->m_fTextRight);
    const MouseFrame overThird{left + 10, top + 2 * 30 + 5};
    struct Case
    {
        const char* name;
        std::function<void()> before;
        bool lit;
    } cases[] = {
        {"updated, then drawn", [&] { Frame(*list, overThird); }, true},
        {"drawn again without its update",
         [&] {
             Frame(*list, overThird);
             list->Draw();
         },
         false},
        {"updated with the pointer elsewhere, drawn with it over the line",
         [&] {
             Frame(*list, {5, 5});
             MouseX = overThird.x, MouseY = overThird.y;
         },
         false},
        {"updated with the cursor hidden",
         [&] {
             core->EnableCursor(false);
             Frame(*list, overThird);
             core->EnableCursor(true);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frame(*list, {5, 5});
        list->Draw();
        c.before();
        Clear(GetBackBuffer(), 0xFF102030u);
        list->Draw();
        EXPECT_EQ(CountColour(kHover, left, right, top + 60, 30) > 20, c.lit);
        EXPECT_GT(CountColour(c.lit ? kHover : kNormal, left, right, top + 60, 30), 20);
    }
}

// The wheel, turned over the list or its bar, scrolls a line a notch (away from the player: up),
// within the list's ends; a turn elsewhere, or made while the page did not update the list,
// scrolls nothing.
TEST_F(LstBoxTest, TheWheelScrollsTheLinesUnderThePointer)
{
    auto list = MakeList(0);
    list->SetScrollBar(MakeBar());
    for (int32_t i = 0; i < 20; ++i)
        list->AddLine("line");
    const MouseFrame overList{200, 200}, overBar{int(640 * 0.565f), 200}, beside{600, 200};
    struct Case
    {
        const char* name;
        int32_t firstBefore;
        MouseFrame mouse;
        std::vector<int32_t> turns; // the wheel's turn before each frame
        bool missedUpdate;          // the list drawn twice between the turn's frames
        int32_t firstAfter;
    } cases[] = {
        {"a notch down", 0, overList, {-120}, false, 1},
        {"two notches up", 5, overList, {240}, false, 3},
        {"notch by notch over frames", 5, overList, {-120, -120, 120}, false, 6},
        {"half notches add up", 5, overList, {-60, -60}, false, 6},
        {"over the scroll bar", 5, overBar, {-120}, false, 6},
        {"up past the first line", 1, overList, {360}, false, 0},
        {"down past the last window", 11, overList, {-360}, false, 12},
        {"beside the list", 5, beside, {-120}, false, 5},
        {"while the page did not update it", 5, overList, {-120}, true, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list->SetFirstVisible(c.firstBefore);
        Frame(*list, c.mouse);
        list->Draw();
        for (int32_t turn : c.turns)
        {
            if (c.missedUpdate)
                list->Draw();
            MouseWheel += turn;
            Frame(*list, c.mouse);
            list->Draw();
        }
        EXPECT_EQ(list->GetFirstVisible(), c.firstAfter);
        EXPECT_EQ(list->GetScrollBar()->GetPosition(), c.firstAfter);
        EXPECT_EQ(list->GetLstPos(), 0); // the wheel selects nothing
    }
}

TEST_F(LstBoxTest, AListWithoutRoomForALineShowsNone)
{
    struct Case
    {
        const char* name;
        float lineHeight, marginTop, marginBottom;
    } cases[] = {
        {"no line height", 0.0f, 0.0f, 0.0f},
        {"margins taller than the list", 0.0625f, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        CLstBoxItem list;
        ASSERT_TRUE(list.Create("List", 0.1f, 0.1f, 0.4f, 0.5f, 0, c.lineHeight, kSelected, kNormal, kDisabled, -1,
                                kHover));
        list.SetMargins(0.0f, c.marginTop, 0.0f, c.marginBottom);
        list.SetNotify(true, 0);
        for (int i = 0; i < 5; ++i)
            list.AddLine("line");
        EXPECT_EQ(list.GetVisibleLines(), 0) << c.name;
        Clear(GetBackBuffer(), 0xFF102030u);
        list.Draw();
        EXPECT_EQ(CountColour(kNormal, 0, 640, 0, 480), 0) << c.name;
        previous[0] = 0;
        Frame(list, {100, 200, true});
        EXPECT_EQ(list.GetLstPos(), c.marginTop > 0.0f ? 0 : -1) << c.name;
    }
}
