// The workshop page's clicks: routing by widget name, code and button, the bounded reading of
// the names, and carrying an object from the pile to a cell and between cells.
#include "GameStateFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "scene/Widget.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
using gamestate::GameStateTest;

// A page that records which handler an event reached, the hints it showed and the sounds it
// played.
class RoutingAtelier : public CAtelierInterface
{
public:
    // Every page in these tests is built at 1024 x 768, the size the fixture pages use.
    RoutingAtelier() : CAtelierInterface(1024, 768) {}
    // Each override only appends a label to calls, so a case can see which handler OnEvent
    // reached, and in what order, without the real handler running.
    void OnClickArrival(CWidget*) override { calls.push_back("Arrival"); }
    void OnClickGridObject(CWidget*) override { calls.push_back("GridObject"); }
    void OnClickEmptyCell(CWidget*) override { calls.push_back("EmptyCell"); }
    void RefuseDrop(CWidget*) override { calls.push_back("RefuseDrop"); }
    void QuitWorkshop(CWidget*) override { calls.push_back("Quit"); }
    void OnClickFormulaSlot(CWidget*) override { calls.push_back("FormulaSlot"); }
    void EmptyContainer() override { calls.push_back("EmptyContainer"); }
    // The widget's name is recorded because Up and Down share this handler, as do TxtUp and
    // TxtDown for the scroll handler.
    void CycleCombination(CWidget* widget) override { calls.push_back("Cycle " + widget->m_Name); }
    void ScrollHudText(CWidget* widget) override { calls.push_back("Scroll " + widget->m_Name); }
    void GoToMenus(CWidget*) override { calls.push_back("Menus"); }
    void GoToJournal(CWidget*) override { calls.push_back("Journal"); }
    void GoToCombiHistory(CWidget*) override { calls.push_back("CombiHistory"); }
    void GoToIdeograms(CWidget*) override { calls.push_back("Ideograms"); }
    void GoToInvestigation(CWidget*) override { calls.push_back("Investigation"); }
    // Sounds are recorded in the same list as the handlers, so a case can check that the sound
    // comes before the screen change.
    void PlayPageSound(const char* name) override { calls.push_back(std::string("sound ") + name); }
    void ShowTimedMessage(const char* text, uint32_t colour) override
    {
        // The text is quoted, so a blank hint shows as "hint ' '" and cannot be confused with a
        // text id.
        calls.push_back(std::string("hint '") + text + "'" + Colour(colour));
    }
    void ShowTimedMessageById(int32_t textId, uint32_t colour) override
    {
        // An id hint records the number as given, so a missing text shows as "hint -1".
        calls.push_back("hint " + std::to_string(textId) + Colour(colour));
    }
    // Hints are white unless said.
    static std::string Colour(uint32_t colour)
    {
        // The buffer fits a space, eight hex digits and the terminator, which is ten bytes.
        char text[16];
        std::snprintf(text, sizeof text, " %08X", colour);
        // White gives an empty suffix, so most expectations carry no colour. Red 0xFFFF0000 gives
        // " FFFF0000", as the dismantling test expects.
        return colour == 0xFFFFFFFFu ? "" : text;
    }
    // This list is cleared by the tests themselves between passes. The page never clears it.
    std::vector<std::string> calls;
};

// A page underneath that may be playing a dialogue.
class DialoguePage : public CInterface
{
public:
    DialoguePage() : CInterface(1024, 768) {}
    // The routing test turns playing on and off to see whether quit requests wait for the dialogue
    // underneath.
    bool IsDialogPlaying() const override { return playing; }
    bool playing = false;
};

class AtelierEventsTest : public GameStateTest
{
protected:
    // Each call adds a new child to the page root, and the name is the only thing the cases vary.
    // Loops that reuse one page therefore pile up widgets.
    CWidget* AddWidget(CAtelierInterface& atelier, const std::string& name)
    {
        CWidget* widget = new CWidget(name.c_str(), 0.1f, 0.1f, 0.1f, 0.1f, ANCHOR_RELATIVE, -1, true, false);
        atelier.GetRoot()->AddChild(widget, false);
        return widget;
    }
    // What the page's update does once the carrying cursor is gone.
    void DropCursorItem()
    {
        // The pointer is read before detaching, because after DetachCursorItem the core no longer
        // reports it.
        CItem* item = core->GetAttachedItem();
        core->DetachCursorItem();
        delete item;
    }
};

TEST_F(AtelierEventsTest, EventsRouteByNameCodeAndButton)
{
    // These are short names for the event codes, so that each table row fits on one line.
    const int32_t E = WIDGET_ENTER, L = WIDGET_LEAVE, C = WIDGET_CLIC, R = WIDGET_RELEASE;
    // No handler uses 99, so a case expecting untouched proves that the event left the cursor
    // alone. The values 8, 10, 11 and 15 are the ones the page itself sets.
    const int32_t untouched = 99; // the cursor index before each event
    // Object names longer than 255 characters do not fit the names' patterns.
    const std::string longObject(300, 'x');
    // Each long name is wrapped in an otherwise valid pattern, so its length is the only reason it
    // fails to match.
    const std::string longFormula = "objcmb(" + longObject + " 1)";
    const std::string longKnown = "knowncmb(" + longObject + " 1)";
    const std::string longDismantling = "knowndecmb(" + longObject + " 1)";
    // Each case holds a widget name, the event code, the mouse button, the recorded calls in
    // order, and the cursor index expected afterwards.
    struct Case
    {
        const char* name;
        int32_t code;
        uintptr_t button;
        std::vector<std::string> calls;
        int32_t cursor;
    };
    const Case cases[] = {
        // Hovers: cursor, hint and nothing else, whatever the button.
        {"objinv(Pince 1 2)", E, 0, {}, 10},
        {"objinv(Pince 1 2)", L, 0, {}, 8},
        {"voidinv(1 2)", E, 0, {}, untouched},
        {"voidinv(1 2)", L, 0, {}, untouched},
        {"WOnglet3", E, 0, {"hint 76"}, untouched},
        {"wonglet3", L, 0, {"hint ' '"}, untouched},
        {"objcmb(Pince 2)", E, 0, {"hint 80"}, 10},
        {"objcmb(Pince 2)", L, 0, {"hint ' '"}, 8},
        {"knowncmb(Pince 4)", E, 0, {"hint 80"}, 8},
        {"unknowncmb(Pince 0)", E, 0, {"hint 80"}, 8},
        {"unknowncmb(Pince 0)", L, 0, {"hint ' '"}, 8},
        {"objcmb(Pince 5)", E, 0, {}, untouched}, // no sixth slot
        {"knowncmb(Pince)", E, 0, {}, untouched},
        {longFormula.c_str(), E, 0, {}, untouched},
        {longKnown.c_str(), E, 0, {}, untouched},
        {"objdecmb(Pince 1)", E, 0, {"hint -1"}, untouched}, // no item: no text id
        {"objdecmb(Pince 5)", E, 0, {}, untouched},
        {longDismantling.c_str(), E, 0, {}, untouched},
        {"objdecmb(Pince 1)", L, 0, {"hint ' '"}, untouched},
        {"Unmount", E, 0, {"hint 87"}, untouched},
        {"Unmount", L, 0, {"hint ' '"}, untouched},
        {"Up", E, 0, {"hint 85"}, untouched},
        {"Down", L, 0, {"hint ' '"}, untouched},
        {"TxtUp", E, 0, {}, untouched},
        {"TxtDown", L, 0, {}, untouched},
        {"StoreAll", E, 0, {"hint 1295"}, untouched},
        {"Journal", E, 0, {"hint 1292"}, untouched},
        {"Bricolage", E, 0, {"hint 2967"}, untouched},
        {"Ideogramme", E, 0, {"hint 2965"}, untouched},
        {"Enquete", L, 0, {"hint ' '"}, untouched},
        {"Enquete", E, 0, {"hint 2966"}, untouched},
        {"Avatar", E, 0, {"hint 2964"}, 11},
        {"Avatar", L, 0, {"hint ' '"}, 8},
        {"WMark1", E, 0, {"hint 2318"}, untouched}, // levels 1, 9, 0, 12
        {"WMark2", E, 0, {"hint 2326"}, untouched},
        {"WMark3", E, 0, {}, untouched},
        {"WMark4", E, 0, {}, untouched},
        {"WMark4", L, 0, {"hint ' '"}, untouched},
        {"Objectifs", E, 0, {"hint 3781"}, untouched},
        {"QI", E, 0, {"hint 2968"}, untouched},
        {"Bidon", L, 0, {"hint ' '"}, untouched},
        {"Bidon", E, 0, {"hint 2969"}, untouched},
        {"Menu", E, 0, {}, untouched},
        {"unmount", E, 0, {}, untouched}, // whole names count case
        // Left clicks by name prefix; the first matching row wins.
        {"objinv(Pince 1 2)", C, 1, {"GridObject"}, untouched},
        {"OBJINV(Pince 1 2)", C, 1, {"GridObject"}, untouched},
        {"voidinv(1 2)", C, 1, {"EmptyCell"}, untouched},
        {"voidcmb(0)", C, 1, {"FormulaSlot"}, untouched},
        {"objcmb(Pince 1)", C, 1, {"FormulaSlot"}, untouched},
        {"knowncmb(Pince 1)", C, 1, {"FormulaSlot"}, untouched},
        {"unknowncmb(Pince 1)", C, 1, {"FormulaSlot"}, untouched},
        {"knowncm(Pince 1)", C, 1, {}, untouched}, // eight characters decide
        {"objcaph(Pince 0)", C, 1, {"Arrival"}, untouched},
        {"voidcaph(0)", C, 1, {"RefuseDrop"}, untouched},
        {"voidca", C, 1, {"RefuseDrop"}, untouched}, // six characters decide
        {"Unmount", C, 1, {"EmptyContainer"}, untouched},
        {"Avatar", C, 1, {}, untouched},
        {"Objectifs", C, 1, {}, untouched},
        {"Menu", C, 1, {}, untouched},
        {"obj", C, 1, {}, untouched},
        {"", C, 1, {}, untouched},
        // The right button closes the workshop from any widget; other buttons do nothing.
        {"objinv(Pince 1 2)", C, 2, {"Quit"}, untouched},
        {"Avatar", C, 2, {"Quit"}, untouched},
        {"", C, 2, {"Quit"}, untouched},
        {"objinv(Pince 1 2)", C, 3, {}, untouched},
        // Left releases by name.
        {"BackToGame", R, 1, {"Quit"}, untouched},
        {"Up", R, 1, {"Cycle Up"}, untouched},
        {"Down", R, 1, {"Cycle Down"}, untouched},
        {"TxtUp", R, 1, {"Scroll TxtUp"}, untouched},
        {"TxtDown", R, 1, {"Scroll TxtDown"}, untouched},
        {"StoreAll", R, 1, {"sound AT_ClickMenu"}, untouched},
        {"Menu", R, 1, {"sound AT_ClickMenu", "Menus"}, untouched},
        {"Journal", R, 1, {"sound AT_ClickMenu", "Journal"}, untouched},
        {"Bricolage", R, 1, {"sound AT_ClickMenu", "CombiHistory"}, untouched},
        {"Ideogramme", R, 1, {"sound AT_ClickMenu", "Ideograms"}, untouched},
        {"Enquete", R, 1, {"sound AT_ClickMenu", "Investigation"}, untouched},
        {"Menu", R, 2, {}, untouched},
        {"BackToGame", R, 2, {}, untouched},
        {"objinv(Pince 1 2)", R, 1, {}, untouched},
        {"Unmount", R, 1, {}, untouched},
        // Drop and unknown codes are ignored.
        {"objinv(Pince 1 2)", WIDGET_DROP, 1, {}, untouched},
        {"Menu", 5, 1, {}, untouched},
    };
    // Each case gets a fresh page, so calls and the cursor start empty and at the sentinel.
    for (const Case& test : cases)
    {
        // The trace names the case, because several rows share a widget name and differ only by
        // code or button.
        SCOPED_TRACE(std::string(test.name) + " code " + std::to_string(test.code) + " button " +
                     std::to_string(test.button));
        RoutingAtelier atelier;
        ASSERT_TRUE(atelier.Create(nullptr));
        // With levels 1, 9, 0 and 12, WMark1 and WMark2 hint 2318 and 2326, which is 2317 plus the
        // level. WMark3 (level 0) and WMark4 (level 12) show no hint on entering.
        const int32_t levels[4] = {1, 9, 0, 12};
        std::copy(levels, levels + 4, atelier.m_nMarkLevels);
        CWidget* widget = AddWidget(atelier, test.name);
        // The cursor index is set to the sentinel only after Create, so any value that Create left
        // behind does not count.
        atelier.m_nCursorIndex = untouched;
        atelier.OnEvent(widget, test.code, test.button);
        EXPECT_EQ(atelier.calls, test.calls);
        EXPECT_EQ(atelier.m_nCursorIndex, test.cursor);

        // A page that is not ready takes nothing.
        atelier.calls.clear();
        atelier.m_nCursorIndex = untouched;
        atelier.m_bReady = false;
        atelier.OnEvent(widget, test.code, test.button);
        EXPECT_TRUE(atelier.calls.empty());
        EXPECT_EQ(atelier.m_nCursorIndex, untouched);
    }
}

TEST_F(AtelierEventsTest, TheTopOfThePileHoversByItsWidget)
{
    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    CWidget* top = AddWidget(atelier, "voidcaph(0)");
    CWidget* second = AddWidget(atelier, "voidcaph(1)");
    // Only the widget stored as m_pFirstArrivalSlot counts as the top of the pile. The second slot
    // has the same prefix but is not registered.
    atelier.m_pFirstArrivalSlot = top;

    // An empty pile has nothing to take: the hint without the cursor.
    atelier.OnEvent(top, WIDGET_ENTER, 0);
    atelier.OnEvent(second, WIDGET_ENTER, 0);
    EXPECT_EQ(atelier.calls, std::vector<std::string>{"hint 74"});
    EXPECT_EQ(atelier.m_nCursorIndex, 8);

    // Once the pile holds an object, entering the top slot switches to cursor 10 instead.
    AddObjectToInventory("Pince", -1);
    atelier.OnEvent(top, WIDGET_ENTER, 0);
    EXPECT_EQ(atelier.m_nCursorIndex, 10);
    atelier.OnEvent(top, WIDGET_LEAVE, 0);
    EXPECT_EQ(atelier.calls.back(), "hint ' '");
    EXPECT_EQ(atelier.m_nCursorIndex, 8);
}

TEST_F(AtelierEventsTest, HoveringWhileCarryingKeepsTheCarryingCursor)
{
    CInventoryStore& store = GetInventory();
    CSprItem dragSprite;
    // A drag sprite in the store is what marks an object as carried. It lives on the stack here,
    // so it is cleared at the end before the store could keep a pointer to it.
    store.m_pDragSprite = &dragSprite;
    AddObjectToInventory("Pince", -1);
    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.m_pFirstArrivalSlot = AddWidget(atelier, "objcaph(Pince 0)");
    std::vector<CWidget*> widgets = {atelier.m_pFirstArrivalSlot};
    for (const char* name : {"objinv(Pince 1 2)", "objcmb(Pince 2)", "knowncmb(Pince 4)", "Avatar"})
        widgets.push_back(AddWidget(atelier, name));
    // The carrying cursor is 15. Entering or leaving any of these widgets must leave it at 15.
    atelier.m_nCursorIndex = 15;
    for (CWidget* widget : widgets)
        for (int32_t code : {WIDGET_ENTER, WIDGET_LEAVE})
        {
            atelier.OnEvent(widget, code, 0);
            EXPECT_EQ(atelier.m_nCursorIndex, 15) << widget->m_Name << " code " << code;
        }
    store.m_pDragSprite = nullptr;
}

TEST_F(AtelierEventsTest, HoveringShowsTheFramesOfObjectsAndKey)
{
    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    struct Case
    {
        const char* name;
        int32_t frames;
        int32_t entered, left; // the frame shown after enter, then after leave
    };
    // A sprite starts at frame 1. Entering shows frame 2 only when the sheet has three frames,
    // otherwise the frame stays at 1. Leaving goes back to frame 0. Unmount keeps frame 1 on
    // entering with both one and two frames.
    const Case cases[] = {
        {"objinv(Pince 1 2)", 3, 2, 0},
        {"objinv(Pince 1 2)", 2, 1, 0}, // no frame 2: it stays
        {"Unmount", 2, 1, 0},
        {"Unmount", 1, 1, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.name) + " frames " + std::to_string(test.frames));
        // Each case adds a new widget with its own sprite to the same page, so earlier cases stay
        // on the root.
        CWidget* widget = AddWidget(atelier, test.name);
        CSprItem* sprite = new CSprItem();
        sprite->m_nFrameCount = test.frames;
        sprite->m_nCurrentFrame = 1;
        widget->AttachItem(sprite);
        atelier.OnEvent(widget, WIDGET_ENTER, 0);
        EXPECT_EQ(sprite->m_nCurrentFrame, test.entered);
        atelier.OnEvent(widget, WIDGET_LEAVE, 0);
        EXPECT_EQ(sprite->m_nCurrentFrame, test.left);
    }
}

TEST_F(AtelierEventsTest, DismantlingSlotsShowTheObjectsNameRedForAResult)
{
    // The objects' items in the in-game page's list give their texts.
    std::vector<std::unique_ptr<CSprItem>> items;
    // The page list holds raw pointers to these items, while the unique_ptrs keep them alive until
    // the test ends. Their DescrId values, 501 to 503, are the text ids the hints report.
    for (const auto& object : {std::make_pair("SangleCourte", 501), std::make_pair("SangleLongue", 502),
                               std::make_pair("Pince", 503)})
    {
        items.push_back(std::make_unique<CSprItem>());
        items.back()->m_Name = object.first;
        items.back()->m_DescrId = object.second;
        ASSERT_TRUE(page.AddItem(items.back().get()));
    }
    CCombiManager& combis = page.combis;
    // The rule combines SangleCourte with Pince to give SangleLongue.
    ASSERT_TRUE(combis.AddCombi("Combi900", nullptr, "SangleCourte", "Pince", "=", "SangleLongue", nullptr, nullptr));
    int32_t id = -1, a = -1, b = -1;
    // Starting the combination writes the pending formula's id into id. Storing it as
    // m_nPendingFormula makes SangleLongue the current result.
    ASSERT_TRUE(combis.StartCombination(CInventoryObject("SangleCourte", -1, 0), CInventoryObject("Pince", -1, 0), id,
                                        a, b));
    GetInventory().m_nPendingFormula = id;

    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    // For knowndecmb slots the hint is looked up by name. The pending result shows in red, an
    // ingredient in white, and an unknown name gives -1. An objdecmb slot gives its id without
    // that lookup.
    const struct
    {
        const char* name;
        const char* hint;
    } cases[] = {
        {"knowndecmb(SangleLongue 2)", "hint 502 FFFF0000"},
        {"knowndecmb(SangleCourte 0)", "hint 501"},
        {"knowndecmb(Corde 0)", "hint -1"},        // found nowhere
        {"objdecmb(SangleLongue 2)", "hint 502"}, // placed: no lookup
    };
    for (const auto& test : cases)
    {
        atelier.calls.clear();
        atelier.OnEvent(AddWidget(atelier, test.name), WIDGET_ENTER, 0);
        EXPECT_EQ(atelier.calls, std::vector<std::string>{test.hint}) << test.name;
    }
}

TEST_F(AtelierEventsTest, RightClickAndBackToGameWaitForTheDialogueUnderneath)
{
    DialoguePage underneath;
    RoutingAtelier atelier;
    ASSERT_TRUE(atelier.Create(nullptr));
    // The dialogue is asked through m_pPreviousPage, so the page underneath must be set before any
    // event.
    atelier.m_pPreviousPage = &underneath;
    CWidget* widget = AddWidget(atelier, "Avatar");
    CWidget* back = AddWidget(atelier, "BackToGame");
    // While the dialogue plays, both the right click and the BackToGame release are dropped
    // entirely and record nothing. Once it stops, each records one Quit.
    underneath.playing = true;
    atelier.OnEvent(widget, WIDGET_CLIC, 2);
    atelier.OnEvent(back, WIDGET_RELEASE, 1);
    EXPECT_TRUE(atelier.calls.empty());
    underneath.playing = false;
    atelier.OnEvent(widget, WIDGET_CLIC, 2);
    atelier.OnEvent(back, WIDGET_RELEASE, 1);
    EXPECT_EQ(atelier.calls, (std::vector<std::string>{"Quit", "Quit"}));
}

TEST_F(AtelierEventsTest, TabClickAndStoreAllReleaseReachTheirOperations)
{
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.BuildTabs();
    // A left click on a tab's widget makes that tab current in the store.
    atelier.OnEvent(GetAtelierTab(7).widget, WIDGET_CLIC, 1);
    EXPECT_EQ(GetInventory().m_nCurrentTab, 7);

    AddObjectToInventory("Pince", -1);
    atelier.FillTab(7);
    CWidget* storeAll = AddWidget(atelier, "StoreAll");
    // The click on StoreAll stores nothing, and the pile still holds its object. Only the release
    // empties the pile, putting Pince in cell (0, 0) of the current tab 7.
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
    // The rejected names cover these cases: a column of 6 or a row of 3, a negative index, a
    // missing or extra number, a missing closing parenthesis, trailing characters, an empty
    // object, a 300-character object, and pile indices other than 0.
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
        // Each case starts from a reset store. Cell (0, 0) of tab 0 holds Pince and the pile holds
        // one Pince, and a rejected click must leave all three as they are.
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

        // With Corde carried, the click must neither drop it nor swap it for something else.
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
        // The carried object is cleared, since store is the same object in every case.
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
    // The slots are added from 3 down to 0 so that slot 0 goes on last, the bottom-first order the
    // page itself uses.
    for (int32_t n = 3; n >= 0; --n)
        store.m_ArrivalSlots[n] = AddWidget(atelier, "voidcaph(" + std::to_string(n) + ")");
    atelier.ShowArrivalQueue();

    // The front of the pile goes into the drag; the pile shows the next one.
    CWidget* top = store.m_ArrivalSlots.at(0);
    // Corde was added first and Pince, with value 4, second, yet the click carries Pince and
    // leaves Corde in the pile.
    atelier.OnEvent(top, WIDGET_CLIC, 1);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(store.m_Carried.m_nValue, 4);
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(store.m_pDragSprite->m_Name, "Pince");
    // While an object is carried, the cursor is 15 and the core has a MouseLink item attached.
    EXPECT_EQ(atelier.m_nCursorIndex, 15);
    ASSERT_NE(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem()->m_Name, "MouseLink");
    EXPECT_TRUE(core->GetAttachedItem()->IsVisible()) << "the carried object shows under the mouse";
    EXPECT_FALSE(store.m_pDragSprite->IsVisible()) << "the drag sprite itself is not drawn";
    EXPECT_EQ(store.m_Arrivals.size(), 1u);

    // An empty arrival slot refuses it with text 102.
    atelier.OnEvent(store.m_ArrivalSlots.at(3), WIDGET_CLIC, 1);
    EXPECT_EQ(page.events.back(), "DisplayTimedTextById 102 2000 16777215");

    // An empty cell takes it.
    CWidget* cell = store.m_CellMap.at(InventoryCell(2, 1));
    // Dropping on cell (2, 1) empties the hand and resets the cursor to 8. The cell keeps the
    // value 4 and is renamed objinv(Pince 2 1), with a picture attached.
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
    // After switching to tab 4, a click on the cell at (5, 2) places the object on that tab. The
    // count of 1 shows the object was moved, not copied.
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

    // A right click while carrying hands the same drag sprite to the game page and detaches it
    // from the mouse. The object stays carried, and the store still points at that same sprite.
    atelier.OnEvent(store.m_ArrivalSlots.at(0), WIDGET_CLIC, 2);
    EXPECT_EQ(page.GetDraggedItem(), dragged);
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(store.m_pDragSprite, dragged);
    // The fixture's helper puts the dragged item down, so the next test starts with nothing in
    // hand.
    LeaveDraggedItem();
}
} // namespace
