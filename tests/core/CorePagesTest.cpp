// Pages and the page stack, message boxes, the quit request, the Escape key, the cursor table, the
// core's items, ignored items, the mask and GetRandom.
#include "CoreFrameFixture.h"

#include "platform/system/Random.h"
#include "scene/Interface.h"
#include "scene/MsgBox.h"
#include "scene/Page.h"
#include "scene/Scene.h"
#include "scene/Screen.h"
#include "scene/SprItem.h"
#include "scene/TgaItem.h"
#include "script/ScriptFunction.h"

#include <set>

using namespace coretest;

TEST_F(FrameTest, APageOpenedOverAnotherGivesItBackWhenItCloses)
{
    FrameCore* core = MakeSampleCore();
    core->SetCenterMouseOption(true);
    CInterface* mainPage = core->GetCurrentInterface();
    auto* a = new FakePage("A");
    core->PostOpenPage(a);
    Frame(core);
    EXPECT_EQ(core->GetOpenPage(), a);
    EXPECT_TRUE(core->IsPageShown());

    // B over A, with centring on when B is pushed; B's module makes its own interface current.
    core->SetCenterMouse(true);
    auto* b = new FakePage("B");
    core->SetDialogMode(true);
    core->PostOpenPage(b);
    Frame(core);
    EXPECT_EQ(core->GetOpenPage(), b);
    EXPECT_FALSE(core->IsDialogMode());
    EXPECT_FALSE(core->IsCenterMouse());
    EXPECT_EQ(core->GetPageStack(), (std::vector<CScriptObject*>{a, mainPage}));
    CInterface modulePage(640, 480);
    core->SetCurrentInterface(&modulePage);
    core->GetClickLatches()[0] = 1;

    core->PostClosePage();
    EXPECT_TRUE(b->IsCloseRequested());
    Frame(core);
    EXPECT_EQ(core->GetOpenPage(), a);
    EXPECT_EQ(core->GetCurrentInterface(), mainPage);
    EXPECT_TRUE(core->GetPageStack().empty());
    EXPECT_TRUE(core->IsCenterMouse()); // B's recorded mode
    EXPECT_EQ(core->GetClickLatches()[0], 0);
    const std::vector<std::string> ends = {"B deleted"};
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "B deleted"), g_events.end());
    EXPECT_EQ(std::find(g_events.begin(), g_events.end(), "A deleted"), g_events.end());

    core->PostClosePage();
    Frame(core);
    EXPECT_EQ(core->GetOpenPage(), nullptr);
    EXPECT_FALSE(core->IsPageShown());
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "A deleted"), g_events.end());
}

// The game's time stands still while the menu dialogue is shown in place of the level, from the
// scripts' DisplayMenu(1) until DisplayMenu(0) or a page opened from the menu; the engine time
// goes on meanwhile, as the menu's own sounds and pictures need.
TEST_F(FrameTest, TheGamesTimeStandsStillWhileTheMenuIsShown)
{
    FrameCore* core = MakeSampleCore();
    test::ManualClock clock(100.0);
    const uint32_t start = core->GetGameTime();
    const int32_t engineStart = core->ComputeTime();
    clock.Advance(2.0);
    EXPECT_EQ(core->GetGameTime(), start + 2000);

    core->SetDialogMode(true);
    clock.Advance(10.0);
    EXPECT_EQ(core->GetGameTime(), start + 2000);
    EXPECT_NEAR(core->ComputeTime(), engineStart + 12000, 1);
    core->SetDialogMode(true); // already paused: the pause keeps its start
    clock.Advance(1.0);
    core->SetDialogMode(false);
    EXPECT_EQ(core->GetGameTime(), start + 2000);
    clock.Advance(0.25);
    EXPECT_EQ(core->GetGameTime(), start + 2250);

    core->SetDialogMode(true);
    clock.Advance(3.0);
    core->PostOpenPage(new FakePage("A"));
    Frame(core);
    EXPECT_FALSE(core->IsDialogMode());
    clock.Advance(0.5);
    EXPECT_EQ(core->GetGameTime(), start + 2750);
}

namespace
{
// A page that, as a screen module does, makes an interface of its own current while it is open
// and deletes it when it goes, giving back the interface it found.
class OwningPage : public FakePage
{
public:
    using FakePage::FakePage;
    ~OwningPage() override
    {
        delete m_pOwn;
        if (CCore* core = CCore::PeekCore())
            core->SetCurrentInterface(m_pPrevious);
    }
    bool Init() override
    {
        CCore* core = CCore::GetCore();
        m_pPrevious = core->GetCurrentInterface();
        m_pOwn = new CInterface(640, 480);
        core->SetCurrentInterface(m_pOwn);
        return FakePage::Init();
    }

private:
    CInterface* m_pOwn = nullptr;
    CInterface* m_pPrevious = nullptr;
};
} // namespace

// The shut-down closes every page of the stack, the bottom one included, top first, before the
// interfaces go: no interface a page still owns is deleted under it, and nothing twice.
TEST_F(FrameTest, ShutDownClosesEveryStackedPageOnceBeforeTheInterfacesGo)
{
    for (int depth = 1; depth <= 5; ++depth)
    {
        SCOPED_TRACE("pages stacked: " + std::to_string(depth));
        FrameCore* core = MakeSampleCore();
        CInterface* mainPage = core->GetCurrentInterface();
        std::vector<std::string> expected;
        for (int i = 0; i < depth; ++i)
        {
            const std::string tag(1, char('A' + i));
            core->PostOpenPage(new OwningPage(tag));
            Frame(core);
            expected.insert(expected.begin(), tag + " deleted");
        }
        ASSERT_EQ(core->GetPageStack().size(), size_t(2 * (depth - 1)));
        ASSERT_NE(core->GetCurrentInterface(), mainPage);
        g_events.clear();

        core->Destroy();
        EXPECT_EQ(core->GetOpenPage(), nullptr);
        EXPECT_TRUE(core->GetPageStack().empty());
        EXPECT_EQ(g_events, expected);
        CCore::SetCore(nullptr); // runs Destroy again: nothing is left to delete
        EXPECT_EQ(g_events, expected);
    }
}

TEST_F(FrameTest, APageThatWasPostedButNeverOpenedGoesWithTheCore)
{
    FrameCore* core = MakeSampleCore();
    core->PostOpenPage(new FakePage("A"));
    CCore::SetCore(nullptr);
    EXPECT_EQ(g_events, std::vector<std::string>{"A deleted"});
}

TEST_F(FrameTest, MessageBoxesAndTheQuitRequest)
{
    FrameCore* core = MakeSampleCore();
    CInterface* page = core->GetCurrentInterface();
    EXPECT_TRUE(core->ShowMessageHBox("Disque", 1, 1, 1, 7));
    EXPECT_EQ(CMsgBox::GetContextName(), "Disque");
    EXPECT_TRUE(page->IsMessageBoxShown());
    EXPECT_EQ(page->m_MessageText, "Aldane - exemple");
    core->CloseMessageBox();
    EXPECT_FALSE(page->IsMessageBoxShown());
    EXPECT_TRUE(core->ShowMessageTBox(nullptr, "Bonjour", 0, 1, -1));
    EXPECT_EQ(page->m_MessageText, "Bonjour");
    EXPECT_EQ(CMsgBox::GetContextName(), "Disque"); // no context: the old one stays
    // The script command refuses the handle -1.
    EXPECT_EQ(CScriptFunction::ShowMessageHBox(-1, "x", 1, 0, 0), -1);
    EXPECT_EQ(CScriptFunction::CloseMessageBox(), 0);
    EXPECT_FALSE(page->IsMessageBoxShown());

    // ExitGame posts the quit message: the pump's next pass ends the program.
    CScriptFunction::ExitGame();
    EXPECT_EQ(g_quitCount, 0);
    DXDispatch();
    EXPECT_EQ(g_quitCount, 1);
}

namespace
{
constexpr uint8_t SC_ESCAPE = 0x01;

// Escape pressed and let go again before the pump reads the keyboard (a quick tap), then a frame.
void TapEscape(CCore* core)
{
    InjectKeyboardKey(SC_ESCAPE, true);
    InjectKeyboardKey(SC_ESCAPE, false);
    DXDispatch();
    core->FrameTask(&core->GetFrameTask());
}
} // namespace

TEST_F(FrameTest, EscapeReachesTheScriptOfThePageThePlayerLooksAt)
{
    FrameCore* core = MakeSampleCore();
    ASSERT_TRUE(core->BuildMenu());
    CScreen* menu = core->GetDialog();
    ASSERT_TRUE(menu->ActivePage("Save"));
    CInterface* gamePage = core->GetMainInterface();
    const int32_t menuPage = menu->GetCurrentPage()->GetScript();
    // A module's page (a close-up, a puzzle, the main menu) with a script of its own.
    struct ModulePage : CInterface
    {
        ModulePage() : CInterface(640, 480) { m_nScript = 4242; }
    } modulePage;
    ASSERT_NE(gamePage->GetScript(), -1);
    ASSERT_NE(menuPage, -1);
    ASSERT_NE(gamePage->GetScript(), menuPage);
    struct Case
    {
        const char* name;
        bool module, moduleSuspended, menuShown, boxShown;
        std::vector<int32_t> heard;
    };
    const Case cases[] = {
        {"the game's page", false, false, false, false, {gamePage->GetScript()}},
        {"the menu over it", false, false, true, false, {menuPage}},
        {"a message box over the game's page", false, false, false, true, {}},
        {"a message box over the menu", false, false, true, true, {}},
        {"a module's page", true, false, false, false, {4242}},
        {"a module's page shown while the menu is on", true, false, true, false, {4242}},
        {"the menu over a module's page held under it", true, true, true, false, {menuPage}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.module)
        {
            core->PostOpenPage(new FakePage("Module"));
            Frame(core);
            ASSERT_TRUE(core->IsPageShown());
            core->SetCurrentInterface(&modulePage);
            if (c.moduleSuspended)
                core->SuspendPage();
        }
        if (c.boxShown)
            core->ShowMessageHBox(nullptr, 1, 0, 0, 0);
        // Set last: opening a module's page takes the menu down.
        core->SetDialogMode(c.menuShown);
        core->escapes.clear();
        TapEscape(core);
        EXPECT_EQ(core->escapes, c.heard);
        // The menu stays on the page it showed, whatever the page's script did with the key.
        ASSERT_TRUE(menu->ActivePage("Save"));
        core->CloseMessageBox();
        if (c.module)
        {
            core->SetDialogMode(false);
            core->ResumePage();
            core->SetCurrentInterface(gamePage);
            core->PostClosePage();
            Frame(core);
        }
    }
}

TEST_F(FrameTest, EscapeActsOncePerPressAndNotForAMovie)
{
    SetMovieItemFactory(&FakeMovie::Make);
    FrameCore* core = MakeSampleCore();
    const int32_t gamePage = core->GetMainInterface()->GetScript();
    ASSERT_NE(gamePage, -1);

    // A tap shorter than a read of the keyboard acts, once.
    TapEscape(core);
    Frame(core, 2);
    EXPECT_EQ(core->escapes, std::vector<int32_t>{gamePage});

    // Held over many frames it acts once; let go and pressed again, once more.
    core->escapes.clear();
    InjectKeyboardKey(SC_ESCAPE, true);
    for (int i = 0; i < 5; ++i)
    {
        DXDispatch();
        Frame(core);
    }
    InjectKeyboardKey(SC_ESCAPE, false);
    DXDispatch();
    Frame(core);
    TapEscape(core);
    EXPECT_EQ(core->escapes, (std::vector<int32_t>{gamePage, gamePage}));

    // A replayed key is the key table alone: down for a few frames, it acts once.
    core->escapes.clear();
    KeyState[KeyCodes[1]] = 1;
    Frame(core, 3);
    KeyState[KeyCodes[1]] = 0;
    Frame(core);
    EXPECT_EQ(core->escapes, std::vector<int32_t>{gamePage});

    // Escape does not skip a movie, and a press made while it plays is not kept for afterwards.
    core->escapes.clear();
    core->StartVideo("intro.vmv", 0, 0, -1, -1, "");
    Frame(core);
    ASSERT_TRUE(core->IsVideoPlaying());
    TapEscape(core);
    EXPECT_TRUE(core->IsVideoPlaying());
    FakeMovie::state = MOVIE_ENDED;
    Frame(core, 3);
    ASSERT_FALSE(core->IsVideoPlaying());
    EXPECT_TRUE(core->escapes.empty());
}

namespace
{
// A plain core installed as the singleton, its log to the capture.
class PlainCoreTest : public ::testing::Test
{
protected:
    PlainCoreTest() : core(*new CCore()) { CCore::SetCore(&core); }
    void SetUp() override
    {
        core.SetLog(true);
        OpenLog(nullptr, false, true);
        capture.Clear();
    }
    void TearDown() override { CCore::SetCore(nullptr); }

    CCore& core;
    test::DebugCapture capture;
};
} // namespace

TEST_F(PlainCoreTest, CursorSlotsLockAndItems)
{
    ASSERT_TRUE(core.AllocTabCursor());
    // No sprite library yet: a cursor file cannot be loaded.
    EXPECT_FALSE(core.Cursor(3, "spr\\C_Arrow.SPR"));
    // A bad slot, negative too, is refused with its line.
    for (int32_t slot : {16, -1, -2147483647 - 1})
    {
        capture.Clear();
        EXPECT_FALSE(core.Cursor(slot, "spr\\C_Arrow.SPR"));
        EXPECT_NE(capture.Text().find("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n"),
                  std::string::npos);
    }
    EXPECT_EQ(CScriptFunction::SetCursor(-5, "x"), -1);

    // A sprite in the core item list is found without regard to case and shared by slots.
    auto* arrow = new CCursorItem();
    arrow->Init("SPR\\C_ARROW.SPR", 0, 0, 0, 0);
    core.AddItem(arrow);
    ASSERT_TRUE(core.Cursor(3, "spr\\C_Arrow.SPR"));
    ASSERT_TRUE(core.Cursor(8, "spr\\c_arrow.spr"));
    EXPECT_EQ(core.GetCursors()[3].m_pSprite, arrow);
    EXPECT_EQ(core.GetCursors()[8].m_pSprite, arrow);
    EXPECT_EQ(core.FindCursorItem("spr\\C_Arrow.SPR"), arrow);
    EXPECT_EQ(core.FindCursorItem("SPR\\C_ARROW.SPR"), nullptr); // the file name exactly
    EXPECT_EQ(core.GetItems().size(), 1u);
    auto* zoom = new CCursorItem();
    zoom->Init("spr\\C_ExitZoom.SPR", 0, 0, 0, 0);
    core.AddItem(zoom);
    ASSERT_TRUE(core.Cursor(5, "SPR\\c_exitzoom.spr"));
    EXPECT_FALSE(zoom->m_bCenteredHotspot);
    EXPECT_TRUE(arrow->m_bCenteredHotspot);

    // Selecting slots: the current one, an empty one or one past the table are refused.
    EXPECT_EQ(core.GetCurCursor(), 8);
    EXPECT_FALSE(core.SetCurCursor(8));
    EXPECT_FALSE(core.SetCurCursor(4));
    EXPECT_FALSE(core.SetCurCursor(16));
    EXPECT_FALSE(core.SetCurCursor(-1));
    EXPECT_TRUE(core.SetCurCursor(3));
    core.OnCommand(-1, "dummy", "SetCursor", nullptr, 5);
    EXPECT_EQ(core.GetCurCursor(), 5);
    EXPECT_EQ(core.GetCurCursorItem(), zoom);

    // The locked cursor holds until the lock is opened.
    core.SetLockedCursor(arrow);
    EXPECT_EQ(core.GetCurCursor(), 15);
    EXPECT_FALSE(core.SetCurCursor(3));
    EXPECT_FALSE(core.SetCurCursor(5));
    core.LockCursor();
    EXPECT_TRUE(core.SetCurCursor(3));
    core.SetLockedCursor(nullptr);
    EXPECT_EQ(core.GetCurCursor(), 8);

    // The forced cursor is the forced slot's.
    core.EnableForcedCursor(true);
    core.GetCursors()[14].m_pSprite = zoom;
    EXPECT_EQ(core.GetCurCursorItem(), zoom);
    core.EnableForcedCursor(false);

    // An item that goes leaves no cursor slot pointing at it.
    EXPECT_TRUE(core.RemoveItem(zoom));
    EXPECT_EQ(core.GetCursors()[5].m_pSprite, nullptr);
    EXPECT_EQ(core.GetCursors()[14].m_pSprite, nullptr);
    EXPECT_FALSE(core.RemoveItem(zoom));
}

TEST_F(PlainCoreTest, ItemsFoundDestroyedAndIgnored)
{
    auto* item = new CItem(KIND_TEXT);
    item->Init("Title", 0, 0, 0, 0);
    core.AddItem(item);
    EXPECT_EQ(core.FindItem("tITLE"), item);
    EXPECT_EQ(core.FindItemAnywhere("TITLE"), item);
    EXPECT_EQ(core.FindItem("Other"), nullptr);
    EXPECT_FALSE(core.DestroyItemByName("TITLE")); // exactly
    EXPECT_TRUE(core.DestroyItemByName("Title"));
    EXPECT_TRUE(core.GetItems().empty());
    EXPECT_FALSE(core.DestroyItemByName(nullptr));

    core.AddIgnoredItem("Key");
    core.AddIgnoredItem("Key");
    EXPECT_TRUE(core.IsIgnoredItem("Key"));
    EXPECT_FALSE(core.IsIgnoredItem("key"));
    EXPECT_EQ(CScriptFunction::IsIgnoredItem("Key"), 1);
    core.RemoveIgnoredItem("Key");
    EXPECT_FALSE(core.IsIgnoredItem("Key"));
    core.AddIgnoredItem("A");
    core.ResetIgnoredItems();
    EXPECT_FALSE(core.IsIgnoredItem("A"));
    EXPECT_FALSE(core.IsRebuildSceneItems()); // no scene
}

TEST_F(FrameTest, IgnoredItemsRebuildTheScene)
{
    FrameCore* core = MakeSampleCore();
    EnterSampleLevel(core, "Warp_1");
    CScene* scene = core->PeekCurScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->m_Views.count("Back"), 1u);
    // A name the scene lacks: nothing to rebuild when it is added, a rebuild when it goes.
    core->AddIgnoredItem("Nothing");
    EXPECT_FALSE(core->IsRebuildSceneItems());
    core->RemoveIgnoredItem("Nothing");
    EXPECT_TRUE(core->IsRebuildSceneItems());
    // The scene's next draw leaves the ignored item out.
    core->AddIgnoredItem("Back");
    core->SetRebuildSceneItems(true);
    Frame(core);
    EXPECT_FALSE(core->IsRebuildSceneItems());
    EXPECT_EQ(scene->m_Views.count("Back"), 0u);
    EXPECT_EQ(scene->m_Views.count("Front"), 1u);
}

TEST_F(PlainCoreTest, TheMaskIsATgaItemNamedMask)
{
    ASSERT_TRUE(core.CreateMask("pic\\mask.tga"));
    ASSERT_NE(core.GetMask(), nullptr);
    EXPECT_EQ(core.GetMask()->GetName(), "Mask");
    EXPECT_EQ(core.GetMask()->m_nKeyColour, 0xFFFF00FFu);
    EXPECT_EQ(core.GetMask()->m_File, "pic\\mask.tga");
    ASSERT_TRUE(core.CreateMask("pic\\other.tga"));
    EXPECT_EQ(core.GetMask()->m_File, "pic\\other.tga");
    core.DestroyMask();
    EXPECT_EQ(core.GetMask(), nullptr);
}

TEST(CoreRandom, DrawsBelowN)
{
    CrtSrand(12345);
    std::set<int32_t> seen;
    bool sawTop = false;
    for (int i = 0; i < 200000; ++i)
    {
        // The generator's top value gives n - 1, never n.
        CrtSrand(unsigned(i) * 2654435761u);
        const int32_t before = CrtRand();
        CrtSrand(unsigned(i) * 2654435761u);
        const int32_t value = GetRandom(10);
        sawTop |= before == 32767;
        if (before == 32767)
        {
            EXPECT_EQ(value, 9);
        }
        seen.insert(value);
    }
    EXPECT_TRUE(sawTop);
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(GetRandom(1), 0);
        EXPECT_EQ(GetRandom(0), 0);
    }
    // The script command seeds the same generator.
    EXPECT_EQ(CScriptFunction::SeedRandom(5), 5);
    const unsigned first = CScriptFunction::Random(100);
    CScriptFunction::SeedRandom(5);
    EXPECT_EQ(CScriptFunction::Random(100), first);
}
