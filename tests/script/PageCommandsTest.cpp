// The page, item and widget commands run from Lua against a core with a menu object on a
// headless screen: their answers by table, what they change, items of the wrong kind, and user
// data of menus and items that are gone.
#include "support/InterfaceFixture.h"

#include "platform/jpeg/Jpeg.h"
#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/JpegItem.h"
#include "scene/Page.h"
#include "scene/Screen.h"
#include "scene/TgaItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

namespace
{
// Puts a CScreen named "Menu" in as the core's dialog and writes the pictures, sprite sheet,
// strings and page scripts the commands load. Each test runs Lua through scripts->ExecuteString
// and reads globals back as text.
class PageCommandsTest : public pagetest::InterfaceTest
{
protected:
    void SetUp() override
    {
        pagetest::InterfaceTest::SetUp();
        // With logging on and capture cleared, the error lines the tests look for are collected in
        // capture.
        core->SetLog(true);
        OpenLog(nullptr, false, true);
        // With its suffix flag set, ChangeImageItem asks for Pic\Photo2_S.jpg and X_S.jpg, so
        // those names exist; Pic\Photo2.jpg is never written, so the same call without the flag
        // fails.
        for (const char* name : {"Pic\\Back.jpg", "Pic\\Photo.jpg", "Pic\\Photo2_S.jpg", "X_S.jpg"})
            WriteJpeg(name);
        // A 16 by 16 sheet of two frames, used by the button, sprite and slider items.
        WriteSheet("Spr\\Btn.spr", 16, 16, {0xFF00FF00u, 0xFFFF0000u});
        // String id 5 is the text id the text items are created with.
        LoadStrings({{5, "", "Play", 0}});
        // Open.scp counts its Initialize calls in OPENED, so a test can see how many times a page
        // was opened.
        WriteData("Scp\\Open.scp", "OPEN = {}\nfunction OPEN.Initialize() OPENED = (OPENED or 0) + 1 end\n");
        WriteData("Scp\\Menu.scp", "MENU = {}\n");
        // Each notification that reaches MAIN appends "item:action:value;" to ACTIONS; the slider
        // test reads the posted Scroll actions from it.
        WriteData("Scp\\Main.scp", "MAIN = {}\nfunction MAIN.ActionNotify(item, action, data, value) "
                                   "ACTIONS = (ACTIONS or '') .. item .. ':' .. action .. ':' .. value .. ';' end\n");
        menu = new CScreen();
        ASSERT_TRUE(menu->Create("Menu", "Scp\\Menu.scp", "", 100.0f));
        core->SetDialog(menu);
        // Setup's own log lines are dropped, so only the test's calls are matched.
        capture.Clear();
    }
    void TearDown() override
    {
        // Deletes whatever dialog the core holds at the end, which may be a replacement screen,
        // then clears the pointer so the core keeps no pointer to the deleted screen.
        delete core->GetDialog();
        core->SetDialog(nullptr);
        // The items the commands made live in the core's list.
        while (!core->GetItems().empty())
            core->RemoveItem(core->GetItems().back());
        pagetest::InterfaceTest::TearDown();
    }

    // A 32 by 24 picture, all mid-grey (0x80), with rows of 96 bytes, encoded at quality 90 and
    // written under the given data name.
    void WriteJpeg(const std::string& name)
    {
        const int width = 32, height = 24;
        std::vector<unsigned char> rgb(size_t(width) * height * 3, 0x80), jpeg;
        ASSERT_TRUE(JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 90, jpeg));
        WriteData(name, std::string(jpeg.begin(), jpeg.end()));
    }

    // One Lua expression and the text R is expected to hold after it runs.
    struct Case
    {
        const char* call;
        const char* answer;
    };
    // Runs "R = call" for each case, in order, and compares R as text.
    void RunCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // ASSERT stops the remaining cases once a call raises a Lua error, because later cases
            // rely on what earlier ones made. Answers compare as text, so nil reads "nil" and
            // numbers read "0" or "-1".
            ASSERT_EQ(scripts->ExecuteString((std::string("R = ") + c.call).c_str()), 0) << c.call;
            EXPECT_EQ(Global("R"), c.answer) << c.call;
        }
    }

    // Owned by the fixture through the core's dialog pointer; one test replaces it.
    CScreen* menu = nullptr;
    test::DebugCapture capture;
};

TEST_F(PageCommandsTest, MenuPagesByTable)
{
    // M is the menu user datum that every later page command takes.
    ASSERT_EQ(scripts->ExecuteString("M = GetMenuPtr()"), 0);
    // Order matters: Main does not exist before the first CreatePageMenu, and the later calls
    // reach it by name.
    RunCases({
        {"GetScriptPage(M, 'Main')", "-1"},
        {"CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', 'Scp\\\\Main.scp') ~= nil and 1", "1"},
        // A second page of one name is not filed, and the script gets nothing.
        {"CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', '')", "nil"},
        // A script that cannot be loaded.
        {"CreatePageMenu(M, 'Bad', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', 'Scp\\\\None.scp')", "nil"},
        {"CreatePageMenu(M, 'Second', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', '') ~= nil and 1", "1"},
        {"ActivatePage(M, 'Main')", "0"},
        {"ActivatePage(M, 'Nowhere')", "-1"},
        {"ActivatePage(nil, 'Main')", "-1"},
        {"GetScriptPage(M, 'Nowhere')", "-1"},
        {"GetScriptPage(M, 'Second')", "-1"},
        {"ChangeScriptPage(nil, 'Main', 'Scp\\\\Main.scp')", "-1"},
        {"ChangeScriptPage(M, 'Nowhere', 'Scp\\\\Main.scp')", "0"},
        {"PauseSoundMenu('Music')", "0"},
        {"ResumeSoundMenu('Music')", "0"},
        {"SendCommandInterface('Name', 'arguments')", "nil"},
        {"RefreshPage(M, 'Nowhere')", "-1"},
    });
    // Only Main and Second are filed; the duplicate Main and the page whose script failed are not.
    EXPECT_EQ(menu->GetPageCount(), 2u);
    CPage* main = menu->FindPagePtr("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsOpen());
    // Open.scp's Initialize ran once, for the one page that was activated.
    EXPECT_EQ(Global("OPENED"), "1");
    // A null menu starts no transition.
    EXPECT_EQ(core->transitions.size(), 2u);
    // The French messages are matched exactly as logged; each comes from one failing case above.
    const std::string log = capture.Text();
    for (const char* line : {"Erreur( CMenu \\ AddPage ) : Erreur page existant !",
                             "Erreur( CPage \\ Create ) : Erreur creation script !",
                             "Erreur( CMenu \\ ActivePage ) : Erreur page inexistant !",
                             "Erreur( CMenu \\ FindPagePtr ) : Erreur page Nowhere inexistant !"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The page script's handle reaches the script.
    ASSERT_EQ(scripts->ExecuteString("H = GetScriptPage(M, 'Main')"), 0);
    // The handle is a number, so it reaches Lua and compares as its decimal text.
    EXPECT_EQ(Global("H"), std::to_string(main->GetScript()));

    // Without a menu object, the sound commands answer -1.
    core->SetDialog(nullptr);
    RunCases({{"PauseSoundMenu('Music')", "-1"}, {"ResumeSoundMenu('Music')", "-1"}});
    // Put back so TearDown deletes this menu.
    core->SetDialog(menu);
}

TEST_F(PageCommandsTest, ItemsAreMadeAndReachedByTable)
{
    // P holds a page user datum; later cases pass it where a menu is expected.
    ASSERT_EQ(scripts->ExecuteString("M = GetMenuPtr() "
                                     "P = CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', 'Scp\\\\Main.scp') "
                                     "ActivatePage(M, 'Main')"),
              0);
    RunCases({
        // Creation: the new item's name, or nil.
        {"GetItemName(CreateTextItem('Title', 5, 0, 0.1, 0.1, 0.5, 0.1, 255, 128, 1, 'HA_CENTER', 'VA_DEFAULT'))",
         "Title"},
        {"GetItemName(CreateTextItem('Blank', -1, 0, 0.1, 0.3, 0.5, 0.1, 0, 0, 0, 'HA_LEFT', 'VA_TOP'))", "Blank"},
        {"CreateTextItem('Bad', 5, 0, 0.1, 0.1, 0.5, 0.1, 0, 0, 0, 'HA_MIDDLE', 'VA_TOP')", "nil"},
        {"CreateTextItem('Bad', 5, 0, 0.1, 0.1, 0.5, 0.1, 0, 0, 0, 'HA_LEFT', 'va_top')", "nil"},
        {"GetItemName(CreateLinkTextItem('Link', 'see @12[the mill] and _7[here] again', 0, 0.1, 0.5, 0.3, 0.05))",
         "Link"},
        {"GetItemName(CreateJpegItem('Photo', 'Pic\\\\Photo.jpg', 0.5, 0.5, 0, 0.5))", "Photo"},
        {"CreateJpegItem('NoPic', 'Pic\\\\None.jpg', 0.5, 0.5, 0.1, 0.1)", "nil"},
        {"GetItemName(CreateTgaItem('Tga', 'Pic\\\\none.tga', 0.1, 0.1, 1, 2, 3))", "Tga"},
        {"GetItemName(CreateButtonItem('Btn', 'Spr\\\\Btn.spr', 5, 0, 0.01, 0.3, 0.3, 0, 800, 600))", "Btn"},
        {"GetItemName(CreateSprItem('Spr', 'Spr\\\\Btn.spr', 100, 0.2, 0.2, 1))", "Spr"},
        // A sprite item of a name in use is the existing one.
        {"CreateSprItem('Spr', 'Spr\\\\Other.spr', 5, 0.9, 0.9, 0) == CreateSprItem('Spr', '', 0, 0, 0, 0) and 1",
         "1"},
        {"GetItemName(CreateSprItem('Btn', 'Spr\\\\None.spr', 0, 0, 0, 0))", "Btn"},
        // The core has no save manager here.
        {"CreateSaveItem('Save', 0.1, 0.1)", "nil"},

        // Onto the page: a name twice, a missing page, a nil menu; a missing core item.
        {"AddItemMenu(M, 'Main', 'Title')", "0"},
        {"AddItemMenu(M, 'Main', 'Title')", "-1"},
        {"AddItemMenu(M, 'Nowhere', 'Title')", "-1"},
        {"AddItemMenu(nil, 'Main', 'Link')", "-1"},
        {"AddItemMenu(M, 'Main', 'Ghost')", "0"},
        {"AddItemMenu(M, 'Main', 'Link')", "0"},
        {"AddItemMenu(M, 'Main', 'Photo')", "0"},
        {"AddItemMenu(M, 'Main', 'Btn')", "0"},

        // Items of the core's menu pages, by the menu object's name; each of its kind.
        {"SetTxtTxtItem('Menu', 'Main', 'Title', 'Hello')", "0"},
        {"SetTxtTxtItem('Other', 'Main', 'Title', 'Changed')", "-1"},
        {"SetTxtTxtItem('Menu', 'Nowhere', 'Title', 'Changed')", "-1"},
        {"SetTxtTxtItem('Menu', 'Main', 'Nothing', 'Changed')", "-1"},
        {"SetTxtTxtItem('Menu', 'Main', 'Ghost', 'Changed')", "-1"},
        {"SetTxtTxtItem('Menu', 'Main', 'Link', 'Changed')", "-1"},
        {"SetTxtTxtItem('Menu', 'Main', 'Btn', 'Changed')", "-1"},
        {"SetLinkTxtItem('Menu', 'Main', 'Link', 'now @3[a link]')", "0"},
        {"SetLinkTxtItem('Menu', 'Main', 'Title', 'now @3[a link]')", "-1"},
        {"EnableItemMenu('Menu', 'Main', 'Title', 0)", "0"},
        {"EnableItemMenu('Menu', 'Main', 'Nothing', 0)", "-1"},
        {"ShowItemMenu('Menu', 'Main', 'Link', 0)", "0"},
        {"ShowItemMenu('Other', 'Main', 'Link', 1)", "-1"},
        {"ChangeImageItem('Menu', 'Main', 'Photo', 'Pic\\\\Photo.jpg', 0)", "0"},
        {"ChangeImageItem('Menu', 'Main', 'Photo', 'Pic\\\\Photo2.jpg', 1)", "0"},
        // A name shorter than the four characters cut: the suffix is appended.
        {"ChangeImageItem('Menu', 'Main', 'Photo', 'X', 1)", "0"},
        {"ChangeImageItem('Menu', 'Main', 'Title', 'X', 1)", "-1"},
        {"SetLinkTextLevel(M, 'Main', 'Link', 50)", "0"},
        {"SetLinkTextLevel(M, 'Main', 'Title', 50)", "-1"},
        {"SetLinkTextLevel(P, 'Main', 'Link', 50)", "-1"},

        // Item state by name, each of its kind.
        {"SetColorTxtButtonItem('Btn', 1, 2, 3, 4, 5, 6, 7, 8, 9)", "0"},
        {"SetColorTxtButtonItem('Link', 1, 2, 3, 4, 5, 6, 7, 8, 9)", "-1"},
        {"SetColorTxtButtonItem('Nothing', 1, 2, 3, 4, 5, 6, 7, 8, 9)", "-1"},
        {"SetColorLinkTextItem('Link', 10, 20, 30, 40, 50, 60, 70, 80, 90)", "0"},
        {"SetColorLinkTextItem('Title', 10, 20, 30, 40, 50, 60, 70, 80, 90)", "-1"},
        {"SetMemoSelectionLinkTextItem('Link', 1)", "0"},
        {"SetMemoSelectionLinkTextItem('Btn', 1)", "-1"},
        {"SetScriptItem('Title', 77)", "0"},
        {"SetScriptItem('Nothing', 77)", "-1"},
        {"SetNotifyItem('Title', M, 1)", "0"},
        {"SetNotifyItem('Title', nil, 1)", "-1"},
        {"SetNotifyItem('Nothing', M, 1)", "-1"},
        {"SetVisibleItem('Tga', 0)", "0"},
        {"IsVisibleItem('Tga')", "0"},
        {"SetVisibleItemCond('Tga', 5)", "0"},
        {"IsVisibleItem('Tga')", "1"},
        {"IsVisibleItem('Nothing')", "-1"},
        {"EnableItem('Tga', 0)", "0"},
        {"EnableItem('Nothing', 1)", "-1"},
        {"SetItemLocDescr('Tga', 4, 5)", "0"},
        {"GetItemLocDescr('Tga') .. ',' .. GetItemLocLongDescr('Tga')", "4,5"},
        {"SetItemLocDescr2('Tga', 1, 2, 3)", "0"},
        {"GetItemLocDescr('Nothing')", "-1"},
        {"GetItemLocLongDescr('Nothing')", "-1"},
    });

    auto* title = static_cast<CTxtItem*>(core->FindItem("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Hello");
    // Red 255, green 128 and blue 1 pack under a full alpha: FF, FF, 80, 01. HA_CENTER is stored
    // as 2 and VA_DEFAULT as 0.
    EXPECT_EQ(title->m_nColour, 0xFFFF8001u);
    EXPECT_EQ(title->m_nHAlign, 2);
    EXPECT_EQ(title->m_nVAlign, 0);
    EXPECT_FALSE(title->IsEnabled());
    EXPECT_EQ(title->GetScript(), 77);
    EXPECT_TRUE(title->m_bNotify);
    // SetNotifyItem stored the menu behind M as the item's user data.
    EXPECT_EQ(title->m_UserData, reinterpret_cast<uintptr_t>(menu->GetMenu()));
    // String id -1 gives a text of one space.
    EXPECT_EQ(static_cast<CTxtItem*>(core->FindItem("Blank"))->GetText(), " ");
    EXPECT_EQ(core->FindItem("Bad"), nullptr);
    EXPECT_EQ(core->FindItem("NoPic"), nullptr);
    EXPECT_EQ(core->FindItem("Save"), nullptr);
    auto* link = static_cast<CLinkTextItem*>(core->FindItem("Link"));
    EXPECT_FALSE(link->IsVisible());
    // The nine arguments make three colours: 10,20,30 gives 0A141E, 40,50,60 gives 28323C and
    // 70,80,90 gives 46505A, each with alpha FF.
    EXPECT_EQ(link->m_nTextColour, 0xFF0A141Eu);
    EXPECT_EQ(link->m_nLinkColour, 0xFF28323Cu);
    EXPECT_EQ(link->m_nHoverColour, 0xFF46505Au);
    EXPECT_TRUE(link->m_bKeepSelection);
    EXPECT_EQ(link->m_fScrollLevel, 50.0f);
    // The hidden part is the text height less the visible height in 480-row pixels; the Link
    // item's height of 0.05 gives 0.05*480+0.5 = 24.5, truncated to 24. A level of 50 scrolls half
    // of the hidden part, truncated.
    const int32_t hidden = link->m_nTextHeight - int32_t(link->GetHeight() * 480.0f + 0.5f);
    EXPECT_EQ(link->m_nScrollOffset, int32_t(50.0f * float(hidden) * 0.01f));
    auto* photo = static_cast<CJpegItem*>(core->FindItem("Photo"));
    // The last successful change was 'X' with the flag, so the file is X_S.jpg, while the item
    // keeps its name and position.
    EXPECT_EQ(photo->m_File, "X_S.jpg");
    EXPECT_EQ(photo->GetName(), "Photo");
    EXPECT_FLOAT_EQ(photo->GetX(), 0.5f);
    // Key colour 1, 2, 3 packs as 0xFF010203; SetItemLocDescr2's third value became the third
    // description id.
    EXPECT_EQ(static_cast<CTgaItem*>(core->FindItem("Tga"))->m_nKeyColour, 0xFF010203u);
    EXPECT_EQ(core->FindItem("Tga")->m_ThirdDescrId, 3);
    auto* button = static_cast<CButtonItem*>(core->FindItem("Btn"));
    // CreateSprItem('Btn', ...) returned the existing item, so Btn is still a button.
    EXPECT_EQ(button->GetKind(), KIND_BUTTON);

    // A picture that cannot be read: the item stays released and is drawn as nothing.
    RunCases({{"ChangeImageItem('Menu', 'Main', 'Photo', 'Pic\\\\Photo2.jpg', 0)", "-1"}});

    // The page shows its items; closing it deletes them, and their user data read as null.
    menu->Update(10);
    menu->Draw();
    // Temp is put on Main. Kept is made but not put on a page. G gets the existing Tga item,
    // because the name is in use.
    ASSERT_EQ(scripts->ExecuteString("T = CreateTextItem('Temp', 5, 0, 0, 0, 0.1, 0.1, 0, 0, 0, 'HA_LEFT', 'VA_TOP') "
                                     "AddItemMenu(M, 'Main', 'Temp') "
                                     "L = CreateLinkTextItem('Kept', 'plain', 0, 0, 0, 0.1, 0.1) "
                                     "G = CreateSprItem('Tga', '', 0, 0, 0, 0)"),
              0);
    // Activating Second closes Main, and that deletes the items on it.
    ASSERT_EQ(scripts->ExecuteString("CreatePageMenu(M, 'Second', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', '') "
                                     "ActivatePage(M, 'Second')"),
              0);
    EXPECT_EQ(core->FindItem("Title"), nullptr);
    EXPECT_EQ(core->FindItem("Temp"), nullptr);
    // T's datum reads nil once its item is gone, while L's item lives until DestroyItem, which
    // fails the second time. Destroying by name clears G too.
    RunCases({
        {"GetItemName(T)", "nil"},
        {"DestroyItem(T)", "-1"},
        {"GetItemName(L)", "Kept"},
        {"DestroyItem(L)", "0"},
        {"DestroyItem(L)", "-1"},
        {"GetItemName(L)", "nil"},
        {"DestroyItem(nil)", "-1"},
        {"GetItemName(G)", "Tga"},
        {"DestroyItemByName('Tga')", "0"},
        {"DestroyItemByName('Tga')", "-1"},
        {"GetItemName(G)", "nil"},
        {"SetTxtTxtItem('Menu', 'Main', 'Title', 'After')", "-1"},
        // A page refreshed is created again from what it was made with.
        {"RefreshPage(M, 'Main')", "0"},
    });
}

TEST_F(PageCommandsTest, MenuUserDataMustBeALiveMenu)
{
    ASSERT_EQ(scripts->ExecuteString("M = GetMenuPtr() "
                                     "P = CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', '') "
                                     "I = CreateTgaItem('Tga', 'Pic\\\\none.tga', 0, 0, 0, 0, 0)"),
              0);
    // Another user datum in place of the menu: a page, an item.
    RunCases({
        {"ActivatePage(P, 'Main')", "-1"},
        {"ActivatePage(I, 'Main')", "-1"},
        {"CreatePageMenu(I, 'X', 'Pic\\\\Back.jpg', '', '')", "nil"},
        {"GetScriptPage(I, 'Main')", "-1"},
        {"RefreshPage(P, 'Main')", "-1"},
        {"ChangeScriptPage(I, 'Main', '')", "-1"},
        {"SetLinkTextLevel(I, 'Main', 'Tga', 5)", "-1"},
    });
    // The menu object replaced: the old user datum, and the pages it made, read as gone.
    delete menu;
    // The new screen has the same name, yet M still refers to the deleted one, so each call below
    // is refused.
    menu = new CScreen();
    ASSERT_TRUE(menu->Create("Menu", "Scp\\Menu.scp", "", 100.0f));
    core->SetDialog(menu);
    RunCases({
        {"ActivatePage(M, 'Main')", "-1"},
        {"CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', '')", "nil"},
        {"GetScriptPage(M, 'Main')", "-1"},
        {"AddItemMenu(M, 'Main', 'Tga')", "-1"},
        {"SetNotifyItem('Tga', M, 1)", "-1"},
    });
}

TEST_F(PageCommandsTest, WidgetsOfTheCurrentPage)
{
    // With no current interface set, GetWidgetItem answers empty text and SetNotifyWidget answers
    // -1.
    RunCases({{"GetWidgetItem('Slot')", ""}, {"SetNotifyWidget('Slot', 1)", "-1"}});
    // The page lives on the stack; its root group takes the widgets, and the items are attached to
    // them.
    CInterface page(640, 480);
    page.m_pRoot = new CWidgetGroup("Root", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    auto* slot = new CWidget("Slot", 0.1f, 0.1f, 0.2f, 0.2f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    auto* item = new CTgaItem();
    ASSERT_TRUE(item->Create("Carried", "none.tga", nullptr, 0.1f, 0.1f, 0));
    slot->AttachItem(item);
    auto* bare = new CWidget("Bare", 0.4f, 0.1f, 0.2f, 0.2f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    auto* panel = new CWidgetGroup("Panel", 0.5f, 0.5f, 0.4f, 0.4f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    auto* nested = new CWidget("Nested", 0.1f, 0.1f, 0.5f, 0.5f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    auto* nestedItem = new CTgaItem();
    ASSERT_TRUE(nestedItem->Create("Inner", "none.tga", nullptr, 0.1f, 0.1f, 0));
    nested->AttachItem(nestedItem);
    // Nested sits under Panel, one level below the root.
    panel->AddChild(nested, false);
    page.m_pRoot->AddChild(slot, false);
    page.m_pRoot->AddChild(bare, false);
    page.m_pRoot->AddChild(panel, false);
    // Cleared again before the page leaves scope, so the core keeps no pointer to it.
    core->SetCurrentInterface(&page);
    RunCases({
        {"GetWidgetItem('Slot')", "Carried"},
        {"GetWidgetItem('Bare')", ""},
        // Only the root's own widgets.
        {"GetWidgetItem('Nested')", ""},
        {"GetWidgetItem('Nothing')", ""},
        {"SetNotifyWidget('Nested', 0)", "0"},
        {"SetNotifyWidget('Nothing', 0)", "-1"},
    });
    // SetNotifyWidget found Nested, which GetWidgetItem did not, and disabled both the widget and
    // its item.
    EXPECT_FALSE(nested->m_bEnabled);
    EXPECT_FALSE(nestedItem->IsEnabled());
    // The same state again leaves the item alone.
    nestedItem->Enable(true);
    RunCases({{"SetNotifyWidget('Nested', 0)", "0"}});
    EXPECT_TRUE(nestedItem->IsEnabled());
    core->SetCurrentInterface(nullptr);
}
} // namespace

namespace
{
TEST_F(PageCommandsTest, SliderLevelsOfPageItems)
{
    // The slider's script is Main's page script and its notify target is M, so its Scroll actions
    // reach MAIN.ActionNotify. Title is a text item on the same page, there for the wrong-kind
    // cases.
    ASSERT_EQ(scripts->ExecuteString(
                  "M = GetMenuPtr() "
                  "CreatePageMenu(M, 'Main', 'Pic\\\\Back.jpg', 'Scp\\\\Open.scp', 'Scp\\\\Main.scp') "
                  "ActivatePage(M, 'Main') "
                  "CreateVerticalSliderItem('Vol', 'Spr\\\\Btn.spr', 0.8, 0.2, 0.05, 0.5) AddItemMenu(M, 'Main', 'Vol') "
                  "CreateTextItem('Title', 5, 0, 0.1, 0.1, 0.5, 0.1, 0, 0, 0, 'HA_LEFT', 'VA_TOP') "
                  "AddItemMenu(M, 'Main', 'Title') "
                  "SetScriptItem('Vol', GetScriptPage(M, 'Main')) SetNotifyItem('Vol', M, 1)"),
              0);
    // Levels are clamped to 0 to 100: 150 reads back as 100 and -3 as 0.
    RunCases({
        {"SetSliderLevel(M, 'Main', 'Vol', 25.5)", "0"},
        {"GetSliderLevel(M, 'Main', 'Vol')", "25.5"},
        // Above the maximum: the maximum, and "Scroll" still goes.
        {"SetSliderLevel(M, 'Main', 'Vol', 150)", "0"},
        {"GetSliderLevel(M, 'Main', 'Vol')", "100"},
        {"SetSliderLevel(M, 'Main', 'Vol', -3)", "0"},
        {"GetSliderLevel(M, 'Main', 'Vol')", "0"},
        // A nil menu, another kind, a missing page or item.
        {"SetSliderLevel(nil, 'Main', 'Vol', 5)", "-1"},
        {"GetSliderLevel(nil, 'Main', 'Vol')", "-1"},
        {"SetSliderLevel(M, 'Main', 'Title', 5)", "-1"},
        {"GetSliderLevel(M, 'Main', 'Title')", "-1"},
        {"SetSliderLevel(M, 'Nowhere', 'Vol', 5)", "-1"},
        {"GetSliderLevel(M, 'Main', 'Nothing')", "-1"},
    });
    // The posted notifications are delivered here: one Scroll for each of the three successful
    // SetSliderLevel calls, each with value 0.
    scripts->FlushActionNotify();
    EXPECT_EQ(Global("ACTIONS"), "Vol:Scroll:0;Vol:Scroll:0;Vol:Scroll:0;");
}
} // namespace
