// The workshop page's clicks: routing by widget name, code and button, the bounded reading of
// the names, and carrying an object from the pile to a cell and between cells.
#include "GameStateFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "scene/Widget.h"

#include <cstdio>

namespace
{
using gamestate::GameStateTest;

// A page that records which handler an event reached.
class RoutingAtelier : public CAtelierInterface
{
public:
    RoutingAtelier() : CAtelierInterface(1024, 768) {}
    void OnClickArrival(CWidget*) override { calls.push_back("Arrival"); }
    void OnClickGridObject(CWidget*) override { calls.push_back("GridObject"); }
    void OnClickEmptyCell(CWidget*) override { calls.push_back("EmptyCell"); }
    void RefuseDrop(CWidget*) override { calls.push_back("RefuseDrop"); }
    void QuitWorkshop(CWidget*) override { calls.push_back("Quit"); }
    std::vector<std::string> calls;
};

// A page underneath that may be playing a dialogue.
class DialoguePage : public CInterface
{
public:
    DialoguePage() : CInterface(1024, 768) {}
    bool IsDialogPlaying() const override { return playing; }
    bool playing = false;
};

class AtelierEventsTest : public GameStateTest
{
protected:
    CWidget* AddWidget(CAtelierInterface& atelier, const std::string& name)
    {
        CWidget* widget = new CWidget(name.c_str(), 0.1f, 0.1f, 0.1f, 0.1f, ANCHOR_RELATIVE, -1, true, false);
        atelier.GetRoot()->AddChild(widget, false);
        return widget;
    }
    // What the page's update does once the carrying cursor is gone.
    void DropCursorItem()
    {
        CItem* item = core->GetAttachedItem();
        core->DetachCursorItem();
        delete item;
    }
};

TEST_F(AtelierEventsTest, EventsRouteByNameCodeAndButton)
{
    struct Case
    {
        const char* name;
        int32_t code;
        uintptr_t button;
        const char* call; // "" for none
    };
    const Case cases[] = {
        {"objinv(Pince 1 2)", WIDGET_CLIC, 1, "GridObject"},
        {"OBJINV(Pince 1 2)", WIDGET_CLIC, 1, "GridObject"}, // case does not count
        {"voidinv(1 2)", WIDGET_CLIC, 1, "EmptyCell"},
        {"objcaph(Pince 0)", WIDGET_CLIC, 1, "Arrival"},
        {"voidcaph(0)", WIDGET_CLIC, 1, "RefuseDrop"},
        {"voidca", WIDGET_CLIC, 1, "RefuseDrop"},      // six characters decide
        {"objinv(Pince 1 2)", WIDGET_CLIC, 2, "Quit"}, // the right button anywhere
        {"Avatar", WIDGET_CLIC, 2, "Quit"},
        {"", WIDGET_CLIC, 2, "Quit"},
        {"objinv(Pince 1 2)", WIDGET_CLIC, 3, ""},
        {"objinv(Pince 1 2)", WIDGET_RELEASE, 1, ""},
        {"objinv(Pince 1 2)", WIDGET_ENTER, 1, ""},
        {"objinv(Pince 1 2)", WIDGET_DROP, 1, ""},
        {"objinv(Pince 1 2)", WIDGET_RELEASE, 2, ""},
        {"Avatar", WIDGET_CLIC, 1, ""},
        {"Objectifs", WIDGET_CLIC, 1, ""},
        {"obj", WIDGET_CLIC, 1, ""},
        {"", WIDGET_CLIC, 1, ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.name) + " code " + std::to_string(test.code) + " button " +
                     std::to_string(test.button));
        RoutingAtelier atelier;
        ASSERT_TRUE(atelier.Create(nullptr));
        CWidget* widget = AddWidget(atelier, test.name);
        atelier.OnEvent(widget, test.code, test.button);
        EXPECT_EQ(atelier.calls, *test.call ? std::vector<std::string>{test.call} : std::vector<std::string>{});

        // A page that is not ready takes nothing.
        atelier.calls.clear();
        atelier.m_bReady = false;
        atelier.OnEvent(widget, test.code, test.button);
        EXPECT_TRUE(atelier.calls.empty());
    }
}

TEST_F(AtelierEventsTest, RightClickWaitsForTheDialogueUnderneath)
{
    DialoguePage underneath;
    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.m_pPreviousPage = &underneath;
    CWidget* widget = AddWidget(atelier, "Avatar");
    underneath.playing = true;
    atelier.OnEvent(widget, WIDGET_CLIC, 2);
    EXPECT_TRUE(atelier.calls.empty());
    underneath.playing = false;
    atelier.OnEvent(widget, WIDGET_CLIC, 2);
    EXPECT_EQ(atelier.calls, std::vector<std::string>{"Quit"});
}

TEST_F(AtelierEventsTest, TabClickAndStoreAllReleaseReachTheirOperations)
{
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.BuildTabs();
    atelier.OnEvent(GetAtelierTab(7).widget, WIDGET_CLIC, 1);
    EXPECT_EQ(GetInventory().m_nCurrentTab, 7);

    AddObjectToInventory("Pince", -1);
    atelier.FillTab(7);
    CWidget* storeAll = AddWidget(atelier, "StoreAll");
    atelier.OnEvent(storeAll, WIDGET_CLIC, 1);
    EXPECT_EQ(GetInventory().m_Arrivals.size(), 1u);
    atelier.OnEvent(storeAll, WIDGET_RELEASE, 1);
    EXPECT_TRUE(GetInventory().m_Arrivals.empty());
    EXPECT_EQ(GetInventory().Cell(7, 0, 0).m_Name, "Pince");
}

TEST_F(AtelierEventsTest, NamesThatDoNotFitTheirPatternAreIgnored)
{
    CInventoryStore& store = GetInventory();
    const std::string longName(300, 'x');
    struct Case
    {
        std::string name;
    };
    const Case cases[] = {
        {"objinv(Pince 6 0)"}, {"objinv(Pince 0 3)"},  {"objinv(Pince -1 0)"}, {"objinv(Pince 0)"},
        {"objinv(Pince 0 0"},  {"objinv(Pince 0 0)x"}, {"objinv()"},           {"objinv(" + longName + " 0 0)"},
        {"voidinv(6 0)"},      {"voidinv(0 -1)"},      {"voidinv(0)"},         {"objcaph(Pince 1)"},
        {"objcaph(Pince 3)"},  {"objcaph(Pince -1)"},  {"objcaph(Pince)"},     {"objcaph(" + longName + " 0)"},
        {"objcaph(Pince 0) "},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name.substr(0, 40));
        ResetInventory();
        CAtelierInterface atelier(1024, 768);
        ASSERT_TRUE(atelier.Create(nullptr));
        store.Cell(0, 0, 0) = CInventoryObject("Pince", -1, 0);
        AddObjectToInventory("Pince", -1);
        CWidget* widget = AddWidget(atelier, test.name);
        atelier.OnEvent(widget, WIDGET_CLIC, 1); // with nothing carried
        EXPECT_TRUE(store.m_Carried.IsEmpty());
        EXPECT_EQ(store.m_Arrivals.size(), 1u);
        EXPECT_EQ(store.Cell(0, 0, 0).m_Name, "Pince");

        store.m_Carried = CInventoryObject("Corde", -1, 0); // and while carrying
        atelier.OnEvent(widget, WIDGET_CLIC, 1);
        EXPECT_EQ(store.m_Carried.m_Name, "Corde");
        // Reading a cell never created one out of range.
        for (const auto& cell : store.m_Tabs[0])
        {
            EXPECT_GE(cell.first.first, 0);
            EXPECT_LT(cell.first.first, INVENTORY_COLUMNS);
            EXPECT_GE(cell.first.second, 0);
            EXPECT_LT(cell.first.second, INVENTORY_ROWS);
        }
        store.m_Carried = CInventoryObject();
    }
}

TEST_F(AtelierEventsTest, CarryingMovesAnObjectFromThePileToACellAndOn)
{
    AddCoreSprite("Pince");
    AddCoreSprite("Corde");
    CInventoryStore& store = GetInventory();
    AddObjectToInventory("Corde", -1);
    AddObjectToInventory("Pince", 4);
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.FillTab(0);
    for (int32_t n = 3; n >= 0; --n)
        store.m_ArrivalSlots[n] = AddWidget(atelier, "voidcaph(" + std::to_string(n) + ")");
    atelier.ShowArrivalQueue();

    // The front of the pile goes into the drag; the pile shows the next one.
    CWidget* top = store.m_ArrivalSlots.at(0);
    atelier.OnEvent(top, WIDGET_CLIC, 1);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(store.m_Carried.m_nValue, 4);
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(store.m_pDragSprite->m_Name, "Pince");
    EXPECT_EQ(atelier.m_nCursorIndex, 15);
    ASSERT_NE(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem()->m_Name, "MouseLink");
    EXPECT_EQ(store.m_Arrivals.size(), 1u);

    // An empty arrival slot refuses it with text 102.
    atelier.OnEvent(store.m_ArrivalSlots.at(3), WIDGET_CLIC, 1);
    EXPECT_EQ(page.events.back(), "DisplayTimedTextById 102 2000 16777215");

    // An empty cell takes it.
    CWidget* cell = store.m_CellMap.at(InventoryCell(2, 1));
    atelier.OnEvent(cell, WIDGET_CLIC, 1);
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_EQ(atelier.m_nCursorIndex, 8);
    EXPECT_EQ(store.Cell(0, 2, 1).m_Name, "Pince");
    EXPECT_EQ(store.Cell(0, 2, 1).m_nValue, 4);
    EXPECT_EQ(cell->m_Name, "objinv(Pince 2 1)");
    ASSERT_NE(cell->m_pItem, nullptr);
    DropCursorItem();

    // Taken from the cell, it empties it; put on a cell of another tab, it moves there.
    atelier.OnEvent(cell, WIDGET_CLIC, 1);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(cell->m_Name, "voidinv(2 1)");
    EXPECT_EQ(cell->m_pItem, nullptr);
    EXPECT_EQ(cell->m_nHintId, 75);
    EXPECT_TRUE(store.Cell(0, 2, 1).m_Name.empty());
    atelier.BuildTabs();
    atelier.OnEvent(GetAtelierTab(4).widget, WIDGET_CLIC, 1);
    atelier.OnEvent(store.m_CellMap.at(InventoryCell(5, 2)), WIDGET_CLIC, 1);
    EXPECT_EQ(store.Cell(4, 5, 2).m_Name, "Pince");
    EXPECT_EQ(CountObject("Pince"), 1);
    DropCursorItem();
}
TEST_F(AtelierEventsTest, QuittingWhileCarryingHandsTheObjectToTheGamePage)
{
    AddCoreSprite("Pince");
    CInventoryStore& store = GetInventory();
    AddObjectToInventory("Pince", -1);
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    store.m_ArrivalSlots[0] = AddWidget(atelier, "voidcaph(0)");
    atelier.ShowArrivalQueue();
    atelier.OnEvent(store.m_ArrivalSlots.at(0), WIDGET_CLIC, 1);
    CSprItem* dragged = store.m_pDragSprite;
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(core->GetAttachedItem(), nullptr);

    atelier.OnEvent(store.m_ArrivalSlots.at(0), WIDGET_CLIC, 2);
    EXPECT_EQ(page.GetDraggedItem(), dragged);
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(store.m_pDragSprite, dragged);
    LeaveDraggedItem();
}
} // namespace
