// The list box and value-slider commands, called from a script: list boxes made with their
// background and scroll bar, their lines and selection by name (a name that is not a list box
// answers -1), and failed creations that leave nothing behind.
#include "support/InterfaceFixture.h"

#include "scene/KeyboardInput.h"
#include "scene/LstBoxItem.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"

#include <cstdio>
#include <cstdlib>

using pagetest::InterfaceTest;

namespace
{
class ListCommandsTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        // CreateLstBoxItem takes its scroll bar's arrows and thumb from these three Test_ sheets,
        // as the first test checks; the failure test deletes Test_Slider.spr to make creation
        // fail.
        WriteSheet("Spr\\Test_ButtonUp.spr", 24, 24, {0xFF802020u, 0xFFA04040u, 0xFFC06060u});
        WriteSheet("Spr\\Test_ButtonDown.spr", 24, 24, {0xFF208020u, 0xFF40A040u, 0xFF60C060u});
        WriteSheet("Spr\\Test_Slider.spr", 24, 48, {0xFF202080u, 0xFF4040A0u, 0xFF6060C0u});
        WriteSheet("Spr\\ListBack.spr", 320, 300, {0xFF506070u});
        WriteSheet("Spr\\Knob.spr", 24, 48, {0xFFE0E0E0u});
    }
    void TearDown() override
    {
        // Every item the scripts registered is deleted here, and then the core's list is emptied
        // so it keeps no pointers to deleted items when the base fixture tears down.
        for (CItem* item : core->GetItems())
            delete item;
        core->ForgetItems();
        InterfaceTest::TearDown();
    }
    void Run(const std::string& text) { scripts->ExecuteString(text.c_str()); }
    std::string Type(const char* global)
    {
        // The global is pushed, its type name read, and the value popped again so the Lua stack is
        // left as it was; a created item reads "userdata" and a failed creation "nil".
        lua_State* L = scripts->GetLuaState();
        lua_getglobal(L, global);
        std::string name = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return name;
    }
};
} // namespace

TEST_F(ListCommandsTest, CreateLstBoxItemDressesTheListWithItsBackgroundAndScrollBar)
{
    Run("L = CreateLstBoxItem('Names', 'Spr\\\\ListBack.spr', 1, 0.2, 0.15, 0.3, 0.3)");
    EXPECT_EQ(Type("L"), "userdata");
    auto* list = dynamic_cast<CLstBoxItem*>(core->FindItem("Names"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_nFont, 1);
    // The call passes no line height and no colours, so these are the values the command supplies
    // itself.
    EXPECT_FLOAT_EQ(list->m_fLineHeight, 0.0333f);
    EXPECT_EQ(list->m_SelectedColour, 0xFFFFFFFFu);
    EXPECT_EQ(list->m_NormalColour, 0xFF000000u);
    EXPECT_EQ(list->m_DisabledColour, 0xFF323232u);
    EXPECT_EQ(list->m_HoverColour, 0xFFFFFFFFu);
    EXPECT_EQ(list->m_nMaximumLines, -1);
    // The background, at the list's corner, gives the list its size (the part of the 640 x 480
    // screen that its 320 x 300 pixels cover); the text area is inset.
    ASSERT_NE(list->GetBackground(), nullptr);
    EXPECT_EQ(list->GetBackground()->GetName(), "lstspr");
    EXPECT_FLOAT_EQ(list->GetBackground()->GetX(), 0.2f);
    EXPECT_FLOAT_EQ(list->GetBackground()->GetY(), 0.15f);
    // The 0.3 x 0.3 size in the call is overridden by the background's pixels: 320 / 640 = 0.5 and
    // 300 / 480 = 0.625.
    EXPECT_FLOAT_EQ(list->GetWidth(), 0.5f);
    EXPECT_FLOAT_EQ(list->GetHeight(), 0.625f);
    EXPECT_FLOAT_EQ(list->m_fTextLeft, 0.2f + 0.03754693f);
    EXPECT_FLOAT_EQ(list->m_fTextBottom, 0.15f + 0.625f - 0.03338898f);
    // The lines fit between the top and bottom margins: (0.625 - 0.0668) / 0.0333 = 16.76,
    // truncated to 16 lines.
    EXPECT_EQ(list->GetVisibleLines(), int32_t((0.625f - 2 * 0.03338898f) / 0.0333f));
    CSliderItem* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "ScrollBar");
    // The bar sits at x 0.1, left of the list's own x of 0.2.
    EXPECT_FLOAT_EQ(bar->GetX(), 0.1f);
    EXPECT_FLOAT_EQ(bar->GetY(), 0.1582638f);
    EXPECT_EQ(bar->GetUpArrow()->GetFile(), "Spr\\Test_ButtonUp.spr");
    EXPECT_EQ(bar->GetDownArrow()->GetFile(), "Spr\\Test_ButtonDown.spr");
    EXPECT_EQ(bar->GetThumb()->GetFile(), "Spr\\Test_Slider.spr");
    // Only the list is registered with the core; its background and scroll bar are not counted as
    // separate items.
    EXPECT_EQ(core->GetItems().size(), 1u);
}

// The background is drawn at its own size in pixels: on every screen the lines the list shows,
// and the clicks it takes, stay inside it.
TEST_F(ListCommandsTest, TheListStaysInsideItsBackgroundOnEveryScreen)
{
    const struct
    {
        int width, height;
    } screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& screen : screens)
    {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        // The screen size is set before each creation, so the list's size fractions are computed
        // for that screen.
        core->SetScreenWidth(screen.width);
        core->SetScreenHeight(screen.height);
        Run("L = CreateLstBoxItem('Names', 'Spr\\\\ListBack.spr', 0, 0.1, 0.1, 0.4, 0.5)");
        auto* list = dynamic_cast<CLstBoxItem*>(core->FindItem("Names"));
        ASSERT_NE(list, nullptr);
        const float top = 0.1f * float(screen.height), left = 0.1f * float(screen.width);
        // On 1024 x 768, for example, the height fraction must be 300 / 768 = 0.390625 for the
        // list to cover exactly the background's 300 pixels.
        EXPECT_NEAR(list->GetHeight() * float(screen.height), 300.0f, 0.01f);
        EXPECT_NEAR(list->GetWidth() * float(screen.width), 320.0f, 0.01f);
        // The last line's band and the text area's right edge, in pixels.
        const int32_t lineHeight = int32_t(float(screen.height) * list->m_fLineHeight);
        // This is the text area's top in pixels plus the visible lines times the truncated line
        // height; the last band must end at or above the background's bottom, at top + 300.
        const int32_t lastLineBottom =
            int32_t(float(screen.height) * list->m_fTextTop) + list->GetVisibleLines() * lineHeight;
        EXPECT_GT(list->GetVisibleLines(), 3);
        EXPECT_LE(lastLineBottom, int32_t(top) + 300);
        EXPECT_LE(list->m_fTextRight * float(screen.width), left + 320.0f);
        // Removing the list leaves no item named Names, so the next screen's creation starts
        // fresh.
        core->RemoveItem(list); // deletes it
    }
}

TEST_F(ListCommandsTest, ListCommandsByTable)
{
    Run("L = CreateLstBoxItem('Names', 'Spr\\\\ListBack.spr', 0, 0.1, 0.1, 0.4, 0.5)");
    ASSERT_NE(core->FindItem("Names"), nullptr);
    // A keyboard receiver that is no list box, and an item of another kind.
    auto* receiver = new CKeyboardReceiverItem();
    ASSERT_TRUE(receiver->Init("Entry", 0, 0, 0.1f, 0.1f));
    core->AddItem(receiver);
    auto* sprite = new CSprItem();
    ASSERT_TRUE(sprite->Create("Knob", "Spr\\Knob.spr", 0, 0, 0, 640, 480, true));
    core->AddItem(sprite);

    // The cases share one list and run in order. AddLstLine answers the new count and SetLstPos
    // answers 0; a position past the end is clamped to the last line (40 becomes 2 with three
    // lines), a negative one leaves -1, and after ClearLstLines the position reads 0. A keyboard
    // receiver that is not a list box, a sprite, and a name with no item all answer -1.
    struct Case
    {
        const char* call;
        const char* answer;
    } cases[] = {
        {"AddLstLine('Names', 'Alice')", "1"},
        {"AddLstLine('Names', 'Bernard')", "2"},
        {"AddLstLine('Names', 'Chloe')", "3"},
        {"GetLstPos('Names')", "0"},
        {"SetLstPos('Names', 2)", "0"},
        {"GetLstPos('Names')", "2"},
        {"SetLstPos('Names', 40)", "0"},
        {"GetLstPos('Names')", "2"},
        {"SetLstPos('Names', -3)", "0"},
        {"GetLstPos('Names')", "-1"},
        {"ClearLstLines('Names')", "0"},
        {"GetLstPos('Names')", "0"},
        {"AddLstLine('Names', 'David')", "1"},
        {"AddLstLine('Entry', 'x')", "-1"},
        {"ClearLstLines('Entry')", "-1"},
        {"GetLstPos('Entry')", "-1"},
        {"SetLstPos('Entry', 0)", "-1"},
        {"AddLstLine('Knob', 'x')", "-1"},
        {"GetLstPos('Knob')", "-1"},
        {"AddLstLine('Nobody', 'x')", "-1"},
        {"SetLstPos('Nobody', 1)", "-1"},
        {"ClearLstLines('Nobody')", "-1"},
    };
    for (const Case& c : cases)
    {
        // Assigning the result to R lets Global read the command's answer back as text.
        Run(std::string("R = ") + c.call);
        EXPECT_EQ(Global("R"), c.answer) << c.call;
    }
    auto* list = dynamic_cast<CLstBoxItem*>(core->FindItem("Names"));
    ASSERT_NE(list, nullptr);
    // Only David is left, so the clear worked and the calls on other names did not touch this
    // list.
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetLine(0), "David");
}

TEST_F(ListCommandsTest, FailedCreationsDeleteTheItemAndGiveNil)
{
    struct Case
    {
        const char* call;
        const char* name;
    } cases[] = {
        {"CreateLstBoxItem('Names', 'Spr\\\\Missing.spr', 0, 0.1, 0.1, 0.4, 0.5)", "Names"},
        {"CreateVerticalSliderItem('Volume', 'Spr\\\\Missing.spr', 0.2, 0.1, 0.1, 0.5)", "Volume"},
    };
    for (const Case& c : cases)
    {
        // A failed creation must give nil and leave no item under the name it was given.
        Run(std::string("R = ") + c.call);
        EXPECT_EQ(Type("R"), "nil") << c.call;
        EXPECT_EQ(core->FindItem(c.name), nullptr) << c.call;
    }
    // Without the scroll bar's sprites the list is not made either.
    std::remove((dir.Path() + "/CMN/CMN/Spr/Test_Slider.spr").c_str());
    Run("R = CreateLstBoxItem('Names', 'Spr\\\\ListBack.spr', 0, 0.1, 0.1, 0.4, 0.5)");
    EXPECT_EQ(Type("R"), "nil");
    EXPECT_TRUE(core->GetItems().empty());
    // Nor is a keyboard receiver left behind holding the keyboard.
    EXPECT_EQ(CKeyboardInput::Peek(), nullptr);
    EXPECT_EQ(CKeyboardReceiverItem::GetReceiverCount(), 0);
}

TEST_F(ListCommandsTest, CreateVerticalSliderItemAddsAValueSlider)
{
    Run("S = CreateVerticalSliderItem('Volume', 'Spr\\\\Knob.spr', 0.2, 0.1, 0.1, 0.5)");
    EXPECT_EQ(Type("S"), "userdata");
    auto* slider = dynamic_cast<CVerticalSliderItem*>(core->FindItem("Volume"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetKind(), KIND_VERTICAL_SLIDER);
    // A new slider starts at the value 100.
    EXPECT_FLOAT_EQ(slider->GetValue(), 100.0f);
    // The 24-pixel knob is 24 / 640 = 0.0375 of the screen wide and is centred in the 0.1-wide
    // slider: 0.2 + 0.03125 = 0.23125.
    EXPECT_FLOAT_EQ(slider->GetThumb().GetX(), 0.2f + (0.1f - 24.0f / 640.0f) / 2.0f);
    Run("R = AddLstLine('Volume', 'x')");
    // A slider is not a list box, so the line command answers -1.
    EXPECT_EQ(Global("R"), "-1");
}

TEST_F(ListCommandsTest, TheSampleListBoxDrawsWithItsScrollBar)
{
    // This test needs the sample data folder named by ALDANE_DATA_DIR and fails at once without
    // it.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    CFileManager* files = core->GetFileManager();
    files->SetDataFolder("datas");
    files->SetRootPath(data);
    ASSERT_TRUE(files->ReadFileList(nullptr));
    Run("L = CreateLstBoxItem('Names', 'Spr\\\\ListBack.spr', 0, 0.1, 0.125, 0.4, 0.6)");
    ASSERT_EQ(Type("L"), "userdata");
    auto* list = dynamic_cast<CLstBoxItem*>(core->FindItem("Names"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 40; ++i)
        Run("AddLstLine('Names', 'Profil " + std::to_string(i + 1) + "')");
    Run("SetLstPos('Names', 35)");
    // The update runs before the drawing so that the list and its scroll bar agree on the position
    // when they are drawn.
    list->Update(0);
    Clear(GetBackBuffer(), 0xFF102030u);
    list->Draw();
    Shot("sample-listbox");
    // The panel, the scroll bar's up arrow in the gutter at the list's left, the thumb below it.
    EXPECT_EQ(Pixel(200, 66), 0xC8D0DCu);
    CSliderItem* bar = list->GetScrollBar();
    EXPECT_GT(bar->GetMaximum(), 0);
    // The list's left edge at 0.1 is x 64 on a 640-wide screen; the arrow is sought 11 pixels in
    // and 2 below the bar's top.
    EXPECT_EQ(Pixel(64 + 11, int(480 * 0.1582638f) + 2), 0xB0C0D8u); // the arrow's bevel
    EXPECT_EQ(list->GetFirstVisible(), 35 - list->GetVisibleLines() + 1);
    EXPECT_EQ(bar->GetPosition(), list->GetFirstVisible());
}
