// The workshop page's tab strip, grid, arrival pile, storing every arrival at once and the marks.
#include "GameStateFixture.h"

#include "resources/FileManager.h"
#include "game/atelier/AtelierInterface.h"
#include "scene/SprLib.h"
#include "scene/Widget.h"
#include "support/SpwFiles.h"

#include <cstdio>

namespace
{
using gamestate::GameStateTest;

// Each test gets a fresh 1024x768 workshop page whose file manager, in dev mode, reads loose files
// from the temporary folder `dir`, so a sheet written by WriteSheet is found when the page later
// builds its tabs or marks.
class AtelierTabsTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first because it provides `core`; the file root is then set before
        // the sprite library starts and before the page is created.
        GameStateTest::SetUp();
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(dir.Path().c_str());
        InitializeSprLib();
        atelier = std::make_unique<CAtelierInterface>(1024, 768);
        // The `CInterface::` qualifier calls the base class's Create directly, so any override in
        // CAtelierInterface is skipped; the page gets no parent.
        ASSERT_TRUE(atelier->CInterface::Create(nullptr));
    }
    void TearDown() override
    {
        // The page is destroyed before the sprite library is released; destroying it also clears
        // the tab table's widget pointers, as the first test checks.
        atelier.reset();
        ReleaseSprLib();
        GameStateTest::TearDown();
    }

    // Writes a sheet of that many frames under the common loose folder.
    void WriteSheet(const std::string& name, int32_t frames)
    {
        // The game's names use backslashes; they become slashes so the host can make the folders,
        // e.g. "spr\\I_atelier_onglets.spr" ends as dir + "/CMN/CMN/spr/I_atelier_onglets.spr".
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        // Only the folder part is created, everything before the last slash.
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, test::SprSquares(frames));
    }

    // The four arrival slots, as the page makes them, in the store's arrival map.
    void MakeArrivalSlots()
    {
        // Each slot is stored under its number 0 to 3 and starts as "voidcaph(n)" with hint 73,
        // the same state the tests expect a slot to return to once it is emptied.
        for (int32_t n = 3; n >= 0; --n)
        {
            char name[32];
            std::snprintf(name, sizeof name, "voidcaph(%d)", n);
            CWidget* slot = new CWidget(name, 0.88f, 0.1f, 0.1f, 0.14f, ANCHOR_RELATIVE, 73, true, false);
            GetInventory().m_ArrivalSlots[n] = slot;
            atelier->GetRoot()->AddChild(slot, false);
        }
    }

    int32_t FrameOf(CWidget* widget)
    {
        // The result is -1 when there is no widget or when its item is not a sprite (the
        // dynamic_cast fails), so a missing picture can be told apart from frame 0.
        CSprItem* sprite = widget ? dynamic_cast<CSprItem*>(widget->m_pItem) : nullptr;
        return sprite ? sprite->GetCurrentFrame() : -1;
    }

    std::vector<std::string> TimedTexts() const
    {
        std::vector<std::string> texts;
        // `rfind(..., 0) == 0` is a prefix test, so only the timed-text events are kept, in the
        // order they were logged.
        for (const std::string& event : page.events)
            if (event.rfind("DisplayTimedTextById", 0) == 0)
                texts.push_back(event);
        return texts;
    }

    test::TempDir dir;
    std::unique_ptr<CAtelierInterface> atelier;
};

TEST_F(AtelierTabsTest, TabStripFollowsTheTableOncePerPage)
{
    WriteSheet("spr\\I_atelier_onglets.spr", 24);
    GetInventory().m_nCurrentTab = 3;
    // Building twice still yields one widget per tab, so a second build replaces the strip rather
    // than adding to it.
    atelier->BuildTabs();
    atelier->BuildTabs();

    // The pixel x positions step by 57, except for one step of 58 between 458 and 516; each is
    // divided by the page width of 1024.
    const int32_t xs[ATELIER_TAB_COUNT] = {173, 230, 287, 344, 401, 458, 516, 573, 630, 687, 744, 801};
    ASSERT_EQ(atelier->GetRoot()->m_Children.size(), size_t(ATELIER_TAB_COUNT));
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        CWidget* widget = atelier->GetRoot()->m_Children[size_t(i)];
        EXPECT_EQ(GetAtelierTab(i).widget, widget);
        EXPECT_EQ(widget->m_Name, "WOnglet" + std::to_string(i));
        EXPECT_FLOAT_EQ(widget->m_X, float(xs[i]) / 1024.0f);
        EXPECT_FLOAT_EQ(widget->m_Y, 10.0f / 768.0f);
        EXPECT_FLOAT_EQ(widget->m_W, 55.0f / 1024.0f);
        EXPECT_FLOAT_EQ(widget->m_H, 38.0f / 768.0f);
        EXPECT_EQ(widget->m_nHintId, 75);
        ASSERT_NE(widget->m_pItem, nullptr);
        EXPECT_EQ(widget->m_pItem->m_Name, "Spr_Onglet" + std::to_string(i));
        // A tab shows frame 2i+1, but the current tab shows frame 2i: tab 3 shows 6 instead of 7.
        EXPECT_EQ(FrameOf(widget), i == 3 ? 6 : 2 * i + 1);
    }

    // The table keeps the widgets only while their page lives.
    atelier.reset();
    // Destroying the page leaves every tab entry pointing at no widget.
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
        EXPECT_EQ(GetAtelierTab(i).widget, nullptr);
}

TEST_F(AtelierTabsTest, ShortTabSheetLeavesTheLaterFramesAlone)
{
    // The current tab is 0 here, so tab 0 wants frame 0, tab 1 wants frame 3, and tab 2 wants
    // frame 5, which a five-frame sheet (frames 0 to 4) lacks, so that sprite stays at 0.
    WriteSheet("spr\\I_atelier_onglets.spr", 5);
    atelier->BuildTabs();
    EXPECT_EQ(FrameOf(GetAtelierTab(0).widget), 0);
    EXPECT_EQ(FrameOf(GetAtelierTab(1).widget), 3);
    EXPECT_EQ(FrameOf(GetAtelierTab(2).widget), 0); // frame 5 is past the sheet
}

TEST_F(AtelierTabsTest, SelectingATabRebuildsItsGrid)
{
    WriteSheet("spr\\I_atelier_onglets.spr", 24);
    AddCoreSprite("Pince");
    CInventoryStore& store = GetInventory();
    // The object sits in tab 2, cell (4,1), so it only shows once tab 2's grid is built.
    store.Cell(2, 4, 1) = CInventoryObject("Pince", -1, 0);
    atelier->BuildTabs();
    atelier->FillTab(0);
    // After FillTab, an empty cell's widget is named "voidinv(r c)" and carries hint 75.
    CWidget* before = store.m_CellMap.at(InventoryCell(0, 0));
    EXPECT_EQ(before->m_Name, "voidinv(0 0)");
    EXPECT_EQ(before->m_nHintId, 75);

    // The shown tab and a widget of no tab change nothing.
    atelier->SelectTab(GetAtelierTab(0).widget);
    atelier->SelectTab(before);
    // The same widget pointer in the map proves that neither call rebuilt the grid.
    EXPECT_EQ(store.m_CellMap.at(InventoryCell(0, 0)), before);
    EXPECT_EQ(store.m_nCurrentTab, 0);

    atelier->SelectTab(GetAtelierTab(2).widget);
    EXPECT_EQ(store.m_nCurrentTab, 2);
    // The frames swap with the selection: tab 0 goes from 0 to 2*0+1 = 1, and tab 2 from 5 to 2*2
    // = 4.
    EXPECT_EQ(FrameOf(GetAtelierTab(0).widget), 1);
    EXPECT_EQ(FrameOf(GetAtelierTab(2).widget), 4);
    ASSERT_EQ(store.m_CellMap.size(), 18u);
    // That is 12 tabs plus 18 cells: the grid of tab 0 was removed before the grid of tab 2 was
    // added.
    EXPECT_EQ(atelier->GetRoot()->m_Children.size(), size_t(ATELIER_TAB_COUNT + 18));
    CWidget* held = store.m_CellMap.at(InventoryCell(4, 1));
    EXPECT_EQ(held->m_Name, "objinv(Pince 4 1)");
    ASSERT_NE(held->m_pItem, nullptr);
    EXPECT_EQ(held->m_pItem->m_Name, "objinv(Pince 4 1)");
    // The cell sits at 170 + 117 * 4 = 638 pixels across and 64 + 116 = 180 down, out of 1024 by
    // 768.
    EXPECT_FLOAT_EQ(held->m_X, (170.0f + 117.0f * 4) / 1024.0f);
    EXPECT_FLOAT_EQ(held->m_Y, (64.0f + 116.0f * 1) / 768.0f);

    // An object without a core item shows an empty picture.
    store.Cell(1, 0, 0) = CInventoryObject("Inconnu", -1, 0);
    // The object is placed before the tab is selected; selecting rebuilds the grid from the store,
    // so it appears without its own refresh.
    atelier->SelectTab(GetAtelierTab(1).widget);
    EXPECT_EQ(store.m_CellMap.at(InventoryCell(0, 0))->m_Name, "objinv(Inconnu 0 0)");
    EXPECT_EQ(store.m_CellMap.at(InventoryCell(0, 0))->m_pItem, nullptr);
}

TEST_F(AtelierTabsTest, StoreAllFillsFreeCellsDownTheColumns)
{
    struct Case
    {
        const char* what;
        std::vector<InventoryCell> taken;
        std::vector<std::string> queue; // front first
        std::vector<std::pair<InventoryCell, std::string>> placed;
        size_t left;
        bool full;
    };
    // This collects every cell of the tab except (5,2), in the order StoreAll fills them: down a
    // column, then on to the next. That makes (5,2) the last free cell.
    std::vector<InventoryCell> allButLast;
    for (int32_t c = 0; c < INVENTORY_ROWS; ++c)
        for (int32_t r = 0; r < INVENTORY_COLUMNS; ++r)
            if (r != 5 || c != 2)
                allButLast.push_back({r, c});
    std::vector<InventoryCell> all = allButLast;
    all.push_back({5, 2});
    const Case cases[] = {
        {"queue in order past taken cells",
         {{0, 0}, {1, 0}},
         {"A", "B", "C"},
         {{{2, 0}, "A"}, {{3, 0}, "B"}, {{4, 0}, "C"}},
         0,
         false},
        {"column ends, next column",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
         {"A", "B"},
         {{{5, 0}, "A"}, {{0, 1}, "B"}},
         0,
         false},
        {"last free cell, two queued", allButLast, {"A", "B"}, {{{5, 2}, "A"}}, 1, true},
        {"last free cell, one queued", allButLast, {"A"}, {{{5, 2}, "A"}}, 0, true},
        {"full tab", all, {"A"}, {}, 1, true},
        {"empty queue", {}, {}, {}, 0, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        ResetInventory();
        page.events.clear();
        // The page is recreated after the store is reset, so each case starts from a fresh grid
        // and an empty event log.
        atelier = std::make_unique<CAtelierInterface>(1024, 768);
        ASSERT_TRUE(atelier->CInterface::Create(nullptr));
        CInventoryStore& store = GetInventory();
        store.m_nCurrentTab = 5;
        for (const InventoryCell& cell : test.taken)
            store.Cell(5, cell.first, cell.second) = CInventoryObject("Pris", -1, 0);
        // The names are added in reverse because each new arrival goes to the front of the queue,
        // as the arrival-slot test shows; afterwards test.queue[0] is at the front.
        for (auto name = test.queue.rbegin(); name != test.queue.rend(); ++name)
            AddObjectToInventory(name->c_str(), -1);
        atelier->FillTab(5);
        MakeArrivalSlots();
        atelier->ShowArrivalQueue();

        atelier->StoreAll();

        for (const auto& placed : test.placed)
        {
            const InventoryCell& cell = placed.first;
            EXPECT_EQ(store.Cell(5, cell.first, cell.second).m_Name, placed.second);
            char name[64];
            std::snprintf(name, sizeof name, "objinv(%s %d %d)", placed.second.c_str(), cell.first, cell.second);
            EXPECT_EQ(store.m_CellMap.at(cell)->m_Name, name);
        }
        EXPECT_EQ(store.m_Arrivals.size(), test.left);
        // Slot 0 shows the first object that was not stored, e.g. two queued and one left gives
        // test.queue[1], "B".
        EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_Name,
                  test.left ? "objcaph(" + test.queue[test.queue.size() - test.left] + " 0)" : "voidcaph(0)");
        // The single timed text appears whenever the tab ends with no free cell, whether the last
        // cell was just filled or none was free to begin with.
        if (test.full)
            EXPECT_EQ(TimedTexts(), std::vector<std::string>{"DisplayTimedTextById 1299 4000 4294967295"});
        else
            EXPECT_TRUE(TimedTexts().empty());
        // StoreAll writes only into the current tab 5.
        for (int32_t other = 0; other < INVENTORY_TABS; ++other)
        {
            if (other == 5)
                continue;
            EXPECT_TRUE(store.m_Tabs[other].empty());
        }
    }
}

TEST_F(AtelierTabsTest, StoreAllMovesTheArrivalIconIntoTheCell)
{
    CSprItem* model = AddCoreSprite("Pince");
    CInventoryStore& store = GetInventory();
    AddObjectToInventory("Pince", -1);
    atelier->FillTab(0);
    MakeArrivalSlots();
    atelier->ShowArrivalQueue();
    CItem* icon = store.m_ArrivalSlots.at(0)->m_pItem;
    ASSERT_NE(icon, nullptr);
    // The slot's icon is a separate item from the core sprite it was made from.
    EXPECT_NE(icon, model);

    atelier->StoreAll();
    // The cell takes over the very item the arrival slot showed, and the slot falls back to its
    // empty hint of 73.
    EXPECT_EQ(store.m_CellMap.at(InventoryCell(0, 0))->m_pItem, icon);
    EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_pItem, nullptr);
    EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_nHintId, 73);
}

TEST_F(AtelierTabsTest, ArrivalSlotsShowTheFrontOfTheQueue)
{
    AddCoreSprite("Pince");
    // Corde is added last, so it ends at the front of the queue and appears in slot 0.
    for (const char* name : {"Clef", "Pince", "Corde"})
        AddObjectToInventory(name, -1);
    MakeArrivalSlots();
    atelier->ShowArrivalQueue();
    const CInventoryStore& store = GetInventory();
    EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_Name, "objcaph(Corde 0)");
    EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_pItem, nullptr); // no core item of that name
    EXPECT_EQ(store.m_ArrivalSlots.at(1)->m_Name, "objcaph(Pince 1)");
    ASSERT_NE(store.m_ArrivalSlots.at(1)->m_pItem, nullptr);
    // Only Pince has a core sprite, so only its slot gets an item, and its hint changes from 73 to
    // -1.
    EXPECT_EQ(store.m_ArrivalSlots.at(1)->m_nHintId, -1);
    EXPECT_EQ(store.m_ArrivalSlots.at(2)->m_Name, "objcaph(Clef 2)");
    EXPECT_EQ(store.m_ArrivalSlots.at(3)->m_Name, "voidcaph(3)");
    EXPECT_EQ(store.m_ArrivalSlots.at(3)->m_nHintId, 73);
}

TEST_F(AtelierTabsTest, MarksShowTheLevelSprite)
{
    const char* files[] = {"crane",    "conque",  "flute",           "ivresse",
                           "legerete", "vitesse", "vision_violette", "vision_verte"};
    int32_t frames = 1;
    // The sheets get 1 to 8 frames in list order, so a sprite's frame count identifies the file it
    // came from: 4 means "ivresse" and 7 means "vision_violette".
    for (const char* file : files)
        WriteSheet(std::string("Spr\\I_atelier_") + file + ".SPR", frames++);
    CWidget* mark = new CWidget("WMark1", 0.0f, 0.0f, 0.1f, 0.1f, ANCHOR_RELATIVE, -1, true, false);
    atelier->GetRoot()->AddChild(mark, false);

    struct Case
    {
        int32_t level;
        const char* name;   // null: no sprite
        int32_t frameCount; // which file was loaded
    };
    const Case cases[] = {
        {1, "SPR_Mark1", 1}, {4, "SPR_Mark4", 4}, {7, "SPR_Mark7", 4}, {8, "SPR_Mark8", 7},
        {9, "SPR_Mark9", 8}, {0, nullptr, 0},     {10, nullptr, 0},    {-3, nullptr, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.level);
        // Setting level 2 first means every case starts with a sprite in place; a level of 0, 10
        // or -3 must then remove it, not just leave it there.
        atelier->SetMarks(mark, 2); // an earlier sprite is always replaced
        atelier->SetMarks(mark, test.level);
        if (!test.name)
        {
            EXPECT_EQ(mark->m_pItem, nullptr);
            continue;
        }
        CSprItem* sprite = dynamic_cast<CSprItem*>(mark->m_pItem);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->m_Name, test.name);
        EXPECT_EQ(sprite->GetFrameCount(), test.frameCount);
    }
}
} // namespace
