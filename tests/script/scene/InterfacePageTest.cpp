// Interface pages over mouse paths: widget events to the scripts, drag and drop, the hint after
// its delay, the item list, the message box relay and dialogue lines.
#include "support/InterfaceFixture.h"

#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/MsgBox.h"
#include "scene/Scene.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"

#include <memory>

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
class NamedItem : public CItem
{
public:
    NamedItem(const char* name, float w = 0.1f, float h = 0.1f) : CItem(KIND_TGA) { Init(name, 0, 0, w, h); }
};

CWidget* AddWidget(CInterface& page, const char* name, float x, float y, float w, float h, CItem* item = nullptr)
{
    CWidget* widget = new CWidget(name, x, y, w, h, ANCHOR_RELATIVE, HINT_NONE, true, false);
    if (item)
        widget->AttachItem(item);
    page.GetRoot()->AddChild(widget, false);
    return widget;
}

struct EndCall
{
    int32_t box, button;
    void* user;
};
std::vector<EndCall> g_ends;
void RecordEnd(int32_t box, int32_t button, void* user) { g_ends.push_back({box, button, user}); }

class PageTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        WriteRecorder("PAGE");
        page = std::make_unique<CInterface>(640, 480);
        ASSERT_TRUE(page->Create("Scp\\PAGE.scp"));
        ASSERT_NE(page->GetScript(), -1);
        g_ends.clear();
    }
    void TearDown() override
    {
        page.reset();
        InterfaceTest::TearDown();
    }
    // Runs frames at 20 ms steps from the time given; pixels of a 640 x 480 screen.
    void Frames(std::initializer_list<MouseFrame> frames)
    {
        for (const MouseFrame& f : frames)
        {
            Latch(f);
            page->Update(time);
            time += 20;
        }
    }

    std::unique_ptr<CInterface> page;
    int32_t time = 100;
};
} // namespace

TEST_F(PageTest, MousePathsBecomeWidgetEventsInOrder)
{
    AddWidget(*page, "A", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Apple"));
    AddWidget(*page, "B", 0.5f, 0.0f, 0.5f, 0.5f);
    const struct
    {
        const char* what;
        std::vector<MouseFrame> frames;
        const char* events;
    } paths[] = {
        {"enter, click and release",
         {{100, 400}, {100, 100}, {100, 100, true}, {100, 100}},
         "PAGE:Root:Enter::0;PAGE:Root:Leave::0;PAGE:A:Enter:Apple:0;PAGE:A:Clic:Apple:1;PAGE:A:Release:Apple:1;"},
        {"from A to B in one frame: leave before enter", {{100, 100}, {400, 100}}, "PAGE:A:Leave:Apple:0;PAGE:B:Enter::0;"},
        {"right button", {{400, 100, false, true}, {400, 100}}, "PAGE:B:Clic::2;PAGE:B:Release::2;"},
        {"a press held while moving on clicks nothing", {{400, 400, true}, {100, 100, true}, {100, 100}},
         "PAGE:B:Leave::0;PAGE:Root:Enter::0;PAGE:Root:Clic::1;PAGE:Root:Leave::0;PAGE:A:Enter:Apple:0;"
         "PAGE:A:Release:Apple:1;"},
        {"leaving to the root", {{100, 400}}, "PAGE:A:Leave:Apple:0;PAGE:Root:Enter::0;"},
    };
    for (const auto& path : paths)
    {
        ClearEvents();
        for (const MouseFrame& f : path.frames)
            Frames({f});
        EXPECT_EQ(Global("EVENTS"), path.events) << path.what;
    }
}

// While a scene is current, widget events go to the scene's script first and then to the page's;
// a scene sharing the page's script gets each event once.
TEST_F(PageTest, WidgetEventsReachTheCurrentScenesScriptBeforeThePages)
{
    const int32_t sceneScript = LoadRecorder("SCENE");
    ASSERT_NE(sceneScript, -1);
    CWidget* slot = AddWidget(*page, "Slot", 0.0f, 0.0f, 0.25f, 0.25f, new NamedItem("Key"));
    slot->m_bDraggable = true;
    slot->m_bGivesItemAway = false;
    AddWidget(*page, "Lock", 0.5f, 0.5f, 0.25f, 0.25f, new NamedItem("Padlock"));

    // A current level whose current decor shows the scene, all unhooked before they go.
    CScene scene;
    CDecor decor;
    CLevel level;
    struct Current
    {
        CCore* core;
        CScene* scene;
        CDecor* decor;
        CLevel* level;
        Current(CCore* c, CScene* s, CDecor* d, CLevel* l) : core(c), scene(s), decor(d), level(l)
        {
            decor->m_Scenes["Warp_1"] = scene;
            decor->m_CurScene = decor->m_Scenes.begin();
            decor->m_bHasCurScene = true;
            level->m_Decors["D"] = decor;
            level->m_CurDecor = level->m_Decors.begin();
            level->m_bHasCurDecor = true;
            core->AdoptLevel("L", level);
        }
        ~Current()
        {
            core->ForgetLevels();
            level->m_bHasCurDecor = false;
            level->m_Decors.clear();
            decor->m_bHasCurScene = false;
            decor->m_Scenes.clear();
            scene->m_nScript = -1;
        }
    } current(core, &scene, &decor, &level);
    ASSERT_EQ(core->PeekCurScene(), &scene);

    // Pick the key up, carry it onto the lock and drop it there, right-click the lock, then undo
    // the drag (the slot keeps its item, so the scripts are asked).
    const std::vector<MouseFrame> path = {{50, 50, true}, {50, 50},  {400, 300}, {400, 300, true},
                                          {400, 300},     {400, 300, false, true}, {400, 300}};
    const char* const events[] = {"Slot:Clic:Key:1;",    "Slot:Release:Key:1;",     "Slot:Leave:Key:0;",
                                  "Lock:Enter:Padlock:0;", "Lock:Drop:Key:Padlock;",  "Lock:Release:Padlock:1;",
                                  "Lock:Clic:Padlock:2;",  "Lock:Release:Padlock:2;", ":UndoDrag:Key:1;"};
    const struct
    {
        const char* what;
        int32_t script;
        std::vector<std::string> tables; // who hears each event, in order
    } cases[] = {
        {"a scene with its own script", sceneScript, {"SCENE", "PAGE"}},
        {"a scene sharing the page's script", page->GetScript(), {"PAGE"}},
        // The missing script is only logged; the page's script still hears everything.
        {"a scene without script", -1, {"PAGE"}},
    };
    for (const auto& c : cases)
    {
        scene.m_nScript = c.script;
        Frames({{50, 50}});
        ClearEvents();
        for (const MouseFrame& f : path)
            Frames({f});
        page->UndoDrag();
        std::string expected;
        for (const char* event : events)
            for (const std::string& table : c.tables)
                expected += table + ":" + event;
        EXPECT_EQ(Global("EVENTS"), expected) << c.what;
        page->Drag(nullptr);
        ASSERT_EQ(page->GetDraggedItem(), nullptr);
    }
}

TEST_F(PageTest, DragAndDropCarryAnItemBetweenWidgets)
{
    NamedItem* key = new NamedItem("Key");
    CWidget* slot = AddWidget(*page, "Slot", 0.0f, 0.0f, 0.25f, 0.25f, key);
    slot->m_bDraggable = true;
    AddWidget(*page, "Lock", 0.5f, 0.5f, 0.25f, 0.25f, new NamedItem("Padlock"));
    Frames({{50, 50}, {50, 50, true}, {50, 50}});
    EXPECT_EQ(page->GetDraggedItem(), key);
    EXPECT_EQ(slot->m_pItem, nullptr); // the slot gave its item away
    ClearEvents();
    Frames({{400, 300}, {400, 300, true}, {400, 300}});
    EXPECT_EQ(Global("EVENTS"), "PAGE:Slot:Leave::0;PAGE:Lock:Enter:Padlock:0;PAGE:Lock:Drop:Key:Padlock;"
                                "PAGE:Lock:Release:Padlock:1;");
    // Undone: the item goes back to the widget it came from.
    page->UndoDrag();
    EXPECT_EQ(page->GetDraggedItem(), nullptr);
    EXPECT_EQ(slot->m_pItem, key);

    // A widget that keeps its item: undoing asks the scripts, and the drag ends by Drag(null).
    slot->m_bGivesItemAway = false;
    Frames({{50, 50}, {50, 50, true}, {50, 50}});
    EXPECT_EQ(page->GetDraggedItem(), key);
    EXPECT_EQ(slot->m_pItem, key);
    ClearEvents();
    page->UndoDrag();
    EXPECT_EQ(Global("EVENTS"), "PAGE::UndoDrag:Key:1;");
    page->Drag(nullptr);
    EXPECT_EQ(page->GetDraggedItem(), nullptr);
    EXPECT_EQ(slot->m_pItem, key); // the item survives the end of the drag
}

TEST_F(PageTest, TheHintShowsOnlyAfterTheMouseRestedLongEnough)
{
    CWidget* widget = AddWidget(*page, "Map", 0.5f, 0.5f, 0.5f, 0.5f, new NamedItem("MapPicture"));
    widget->SetHintText("The old map");
    AddWidget(*page, "Bare", 0.0f, 0.0f, 0.2f, 0.2f)->SetHintText("Nothing here");
    Latch({630, 470});
    const struct
    {
        int32_t time;
        bool due;
    } steps[] = {{100, false}, {200, false}, {1100, false}, {1101, true}};
    for (const auto& step : steps)
    {
        page->Update(step.time);
        EXPECT_EQ(page->m_bHintDue, step.due) << step.time;
    }
    page->UpdateHint();
    CWidget* hint = page->GetHintWidget();
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(hint->m_pItem, nullptr);
    EXPECT_EQ(static_cast<CTxtItem*>(hint->m_pItem)->GetText(), "The old map");
    // Near the bottom-right corner it is moved left and up to fit.
    EXPECT_LE(hint->m_X + hint->m_W, 1.0f + 1e-6f);
    EXPECT_LE(hint->m_Y + hint->m_H, 1.0f + 1e-6f);

    // Moving on starts the wait again; a widget without item shows no hint unless asked.
    Latch({10, 10});
    page->Update(1200);
    page->Update(2300);
    EXPECT_TRUE(page->m_bHintDue);
    delete page->m_pHintWidget;
    page->m_pHintWidget = nullptr;
    page->UpdateHint();
    EXPECT_EQ(page->GetHintWidget(), nullptr);
    page->m_bHintsWithoutItem = true;
    page->UpdateHint();
    ASSERT_NE(page->GetHintWidget(), nullptr);
}

// Away from the edges the hint sits below the mouse, or, with hint above, three text heights
// above it.
TEST_F(PageTest, TheHintGoesBelowTheMouseOrThreeLinesAboveIt)
{
    AddWidget(*page, "Map", 0.25f, 0.25f, 0.5f, 0.5f, new NamedItem("MapPicture"))->SetHintText("The old map");
    for (bool above : {false, true})
    {
        SCOPED_TRACE(above ? "above" : "below");
        page->m_bHintAbove = above;
        Latch({320, 240});
        page->Update(5000);
        page->Update(6100);
        ASSERT_TRUE(page->m_bHintDue);
        page->UpdateHint();
        CWidget* hint = page->GetHintWidget();
        ASSERT_NE(hint, nullptr);
        EXPECT_NEAR(hint->m_X, 0.5f, 1e-4f);
        EXPECT_NEAR(hint->m_Y, above ? 0.5f - 3.0f * hint->m_H : 0.5f, 1e-4f);
        EXPECT_GT(hint->m_H, 0.0f);
        Latch({10, 10});
        page->Update(7000);
    }
}

TEST_F(PageTest, TheItemListKeepsEightUniqueNames)
{
    std::vector<std::unique_ptr<NamedItem>> items;
    for (int i = 0; i < 9; ++i)
        items.push_back(std::make_unique<NamedItem>(("Item" + std::to_string(i)).c_str()));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(page->AddItem(items[size_t(i)].get()));
    EXPECT_FALSE(page->AddItem(items[8].get()));
    EXPECT_FALSE(page->AddItem(nullptr));
    EXPECT_TRUE(page->SupItem("Item3"));
    EXPECT_FALSE(page->SupItem("Item3"));
    NamedItem twin("Item0");
    EXPECT_FALSE(page->AddItem(&twin));
    EXPECT_TRUE(page->HasItem(items[0].get()));
    EXPECT_FALSE(page->HasItem(&twin));
    EXPECT_STREQ(page->GetNextItemName(true), "Item0");
    EXPECT_STREQ(page->GetNextItemName(false), "Item1");
    EXPECT_STREQ(page->GetNextItemName(false), "Item2");
    EXPECT_STREQ(page->GetNextItemName(false), "Item4"); // order kept
    page->ClearItems();
    EXPECT_EQ(page->GetNextItemName(true), nullptr);
}

TEST_F(PageTest, TheMessageBoxTakesTheMouseAndItsButtonsCallTheEndFunction)
{
    WriteSheet("Spr\\MsgBg.SPR", 400, 200, {0xFF303030u});
    WriteSheet("Spr\\MsgButton.SPR", 80, 30, {0xFF606060u, 0xFF808080u});
    LoadStrings({{10, "", "Yes", 0}, {11, "", "No", 0}, {12, "", "Maybe", 0}, {13, "", "Really?", 0}});
    CMsgBox::SetBackground("Spr\\MsgBg.SPR", "");
    for (MsgBoxSlot slot : {MSGBOX_SLOT_A, MSGBOX_SLOT_B, MSGBOX_SLOT_C, MSGBOX_SLOT_D})
        CMsgBox::SetButton(slot, 10 + slot % 3, "Spr\\MsgButton.SPR");
    AddWidget(*page, "Under", 0.0f, 0.0f, 1.0f, 1.0f);

    // Buttons by layout: the literal box of layout 0 has none, the string-table one has one, in
    // the middle.
    auto anchors = [] {
        std::vector<int32_t> v;
        for (const char* name : {"MsgBox_Button1", "MsgBox_Button2", "MsgBox_Button3"})
            if (CWidget* w = CMsgBox::GetBox()->FindByName(name))
                v.push_back(w->m_nAnchor);
        return v;
    };
    page->ShowMessageBoxText(1, 0, "Hello", 0, 0, &RecordEnd, nullptr, -1);
    EXPECT_TRUE(anchors().empty());
    page->ShowMessageBox(1, 0, 13, 0, 0, &RecordEnd, nullptr, -1);
    EXPECT_EQ(anchors(), (std::vector<int32_t>{ANCHOR_BOTTOM_CENTRE}));
    EXPECT_EQ(page->m_MessageText, "Really?");
    page->ShowMessageBoxText(1, 2, "Two", 0, 0, &RecordEnd, nullptr, -1);
    EXPECT_EQ(anchors(), (std::vector<int32_t>{ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_RIGHT}));
    int user = 0;
    core->SetCurrentInterface(page.get());
    page->ShowMessageBoxText(7, 3, "Three", 0, 0, &RecordEnd, &user, 0);
    core->SetCurrentInterface(nullptr);
    EXPECT_EQ(anchors(), (std::vector<int32_t>{ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_CENTRE, ANCHOR_BOTTOM_RIGHT}));
    // A handle of 0 makes the buttons notify the current page's script.
    EXPECT_EQ(CMsgBox::GetScript(), page->GetScript());

    // Shown: the box is centred, holds the mouse, and the widget under it gets nothing.
    CWidgetGroup* box = CMsgBox::GetBox();
    ASSERT_NE(box, nullptr);
    // Its pictures are measured against the screen they are drawn on.
    EXPECT_NEAR(box->m_X, (1.0f - 400.0f / float(core->GetScreenWidth())) * 0.5f, 1e-6f);
    EXPECT_NEAR(box->m_W, 400.0f / float(core->GetScreenWidth()), 1e-6f);
    EXPECT_TRUE(page->IsMessageBoxShown());
    ClearEvents();
    Frames({{5, 5}, {5, 5, true}, {5, 5}});
    EXPECT_EQ(Global("EVENTS"), "nil");
    Frames({{320, 240}});
    EXPECT_EQ(Global("EVENTS"), "PAGE:MessageBox:Enter:MsgBox_Bg:0;");

    // A release on the second button calls the end function; one on the text calls nothing.
    page->OnEvent(box->FindByName("MsgBox_Button2"), WIDGET_RELEASE, 1);
    page->OnEvent(box->FindByName("MsgBox_Txt"), WIDGET_RELEASE, 1);
    page->OnEvent(box->FindByName("MsgBox_Button2"), WIDGET_CLIC, 1);
    ASSERT_EQ(g_ends.size(), 1u);
    EXPECT_EQ(g_ends[0].box, 7);
    EXPECT_EQ(g_ends[0].button, 2);
    EXPECT_EQ(g_ends[0].user, &user);

    // Closed: the box stays built but the page's widgets take the mouse again.
    page->CloseMessageBox();
    EXPECT_FALSE(page->IsMessageBoxShown());
    EXPECT_NE(CMsgBox::GetBox(), nullptr);
    ClearEvents();
    Frames({{5, 5}});
    EXPECT_EQ(Global("EVENTS"), "PAGE:MessageBox:Leave:MsgBox_Bg:0;PAGE:Under:Enter::0;");
    // A new box while the old one is hovered leaves nothing dangling.
    page->ShowMessageBoxText(1, 1, "Again", 0, 0, nullptr, nullptr, -1);
    Frames({{320, 240}, {5, 5}});
    page->ShowMessageBoxText(1, 1, "Once more", 0, 0, nullptr, nullptr, -1);
    Frames({{5, 5}});
    // Destroyed while shown, the box leaves the tree first.
    CMsgBox::Destroy();
    EXPECT_EQ(page->GetRoot()->FindByName("MsgBox_Txt"), nullptr);
    page->CloseMessageBox();
    Frames({{5, 5}});
}

// A click belongs whole to the box or whole to the page: the release of a press that the box
// took, which closed it, reaches nothing under it; the release of a press made on the page before
// the box came does not answer the box; the right button and every click of a frame with the box
// shown go no further than the page.
TEST_F(PageTest, AClickBelongsWholeToTheBoxOrToThePage)
{
    WriteSheet("Spr\\MsgBg.SPR", 400, 200, {0xFF303030u});
    WriteSheet("Spr\\MsgButton.SPR", 80, 30, {0xFF606060u, 0xFF808080u});
    LoadStrings({{10, "", "Yes", 0}, {11, "", "No", 0}});
    CMsgBox::SetBackground("Spr\\MsgBg.SPR", "");
    for (MsgBoxSlot slot : {MSGBOX_SLOT_C, MSGBOX_SLOT_D})
        CMsgBox::SetButton(slot, 10 + slot % 2, "Spr\\MsgButton.SPR");
    // The page's button lies under the whole box.
    AddWidget(*page, "Under", 0.0f, 0.0f, 1.0f, 1.0f);
    auto show = [&] { page->ShowMessageBox(1, 1, 10, 0, 0, &RecordEnd, nullptr, -1); };

    // Pressed on the box, which closes before the release.
    show();
    Frames({{320, 240}, {320, 240, true}});
    page->CloseMessageBox();
    ClearEvents();
    Frames({{320, 240}, {320, 240}});
    EXPECT_EQ(Global("EVENTS"), "PAGE:MessageBox:Leave:MsgBox_Bg:0;PAGE:Under:Enter::0;");

    // Pressed on the page, and the box comes before the release: its button is not answered.
    Frames({{320, 240, true}});
    show();
    CWidget* yes = CMsgBox::GetBox()->FindByName("MsgBox_Button1");
    ASSERT_NE(yes, nullptr);
    const int x = int((CMsgBox::GetBox()->m_X + 0.01f) * 640.0f);
    const int y = int((CMsgBox::GetBox()->m_Y + CMsgBox::GetBox()->m_H - 0.01f) * 480.0f);
    Frames({{x, y, true}, {x, y}});
    EXPECT_TRUE(g_ends.empty());
    // A whole click there answers it.
    Frames({{x, y, true}, {x, y}});
    ASSERT_EQ(g_ends.size(), 1u);
    EXPECT_EQ(g_ends[0].button, 1);

    // The right button reaches nothing, and no click of a frame with the box shown goes further.
    ClearEvents();
    Frames({{x, y, false, true}, {x, y}, {5, 5, false, true}, {5, 5}});
    EXPECT_EQ(Global("EVENTS").find("Clic"), std::string::npos) << Global("EVENTS");
    EXPECT_EQ(Global("EVENTS").find("Release"), std::string::npos) << Global("EVENTS");
    // What is updated after the page sees the button held, not pressed.
    auto pressed = [&] { return core->GetClickLatches()[0] && !core->GetClickLatches()[3]; };
    Frames({{5, 5, true}});
    EXPECT_FALSE(pressed());
    EXPECT_TRUE(core->GetClickLatches()[0]);
    page->CloseMessageBox();
    Frames({{5, 5}, {5, 5, true}});
    EXPECT_TRUE(pressed());
    Frames({{5, 5}});
}

// The box is the program's one: a box built for another page, or another page's release, takes
// it from a page that showed it. That page forgets it and has the mouse again.
TEST_F(PageTest, APageWhoseBoxWentElsewhereForgetsIt)
{
    WriteSheet("Spr\\MsgBg.SPR", 400, 200, {0xFF303030u});
    CMsgBox::SetBackground("Spr\\MsgBg.SPR", "");
    AddWidget(*page, "Under", 0.0f, 0.0f, 1.0f, 1.0f);
    for (bool released : {true, false})
    {
        page->ShowMessageBoxText(1, 0, "Hello", 0, 0, nullptr, nullptr, -1);
        Frames({{320, 240}});
        {
            CInterface other(640, 480);
            ASSERT_TRUE(other.Create("Scp\\PAGE.scp"));
            if (!released)
                other.ShowMessageBoxText(1, 0, "Elsewhere", 0, 0, nullptr, nullptr, -1);
            other.Release();
        }
        ClearEvents();
        Frames({{320, 240}, {320, 240, true}, {320, 240}});
        EXPECT_FALSE(page->IsMessageBoxShown()) << released;
        EXPECT_EQ(Global("EVENTS"), "PAGE:Under:Enter::0;PAGE:Under:Clic::1;PAGE:Under:Release::1;") << released;
        Frames({{5, 5}});
    }
}

TEST_F(PageTest, DialogueLinesPlayTheirSoundAndFichtestHasItsOwnFile)
{
    LoadStrings({{5, "Fichtest", "A test line", 0}, {6, "wav\\line6.wav", "Line six", 0}});
    CSoundManagerEx sounds;
    test::DebugCapture capture;
    core->SetLog(true);
    EXPECT_FALSE(page->PlayDialog("Narrator", 0, 5, 0xFFFFFFFFu, &sounds));
    EXPECT_TRUE(page->IsDialogPlaying());
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 0);
    EXPECT_STREQ(page->m_DialogueSound, "5");
    EXPECT_FALSE(page->PlayDialog("Narrator", 0, 99, 0xFFFFFFFFu, &sounds));
    EXPECT_FALSE(page->PlayDialog("Narrator", 0, 6, 0xFFFFFFFFu, nullptr));
    core->SetLog(false);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("Erreur ( CInterface \\ PlayDialog ) : Erreur création son wav\\Fichtest.wav pour réplique 5 !"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error ( CInterface \\ PlayDialog ) : Invalide handle (99) !"), std::string::npos);
    EXPECT_NE(log.find("Erreur ( CInterface \\ PlayDialog ) : Erreur soundmanager de 6 invalide !"), std::string::npos);
    page->StopDialog();
    EXPECT_FALSE(page->IsDialogPlaying());
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 1);
}
