// The workshop's combining area: dropping objects on one another, the formula's slots and signs,
// the combining and dismantling machines over a clock driven by hand, the flights, the per-rule
// effects and the reports. The page runs over a core whose main page is the in-game interface,
// whose script records the actions it receives.
#include "support/InterfaceFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Objects of the tests with the text id of their names.
struct ObjectSpec
{
    // Looked up with FindItem and used as the item name of the sprite made in SetUp, as the name
    // in CInventoryObject and in the slot names the tests read, such as "objcmb(Fruit1 1)".
    const char* name;
    // Loaded as a string id and set as the sprite's m_DescrId, so a slot showing the object
    // carries this id as its hint; SangleLongue's slot reads 502.
    int32_t textId;
    // The name the page writes into its texts, such as "combinaison\r\nsangle courte\r\nsangle
    // moyenne" or "Trop de sangle longue".
    const char* text;
};
// SetUp turns each entry into both a string record and a sprite item registered with the core and
// the interface, so every object the rules below name has a name text and a picture, except those
// the tests add on purpose without one.
const ObjectSpec kObjects[] = {
    {"SangleCourte", 500, "sangle courte"},
    {"SangleMoyenne", 501, "sangle moyenne"},
    {"SangleLongue", 502, "sangle longue"},
    {"Casserole", 503, "casserole"},
    {"Fruit1", 504, "fruit un"},
    {"Fruit2", 505, "fruit deux"},
    {"Soupe", 506, "soupe"},
    {"Barre", 507, "barre"},
    {"Tonnelet", 508, "tonnelet"},
    {"Poudre", 509, "poudre"},
    {"Caillou", 510, "caillou"},
    {"Flute", 511, "flute"},
    {"Roseau", 512, "roseau"},
    {"ConqueDeBelbaab", 513, "conque"},
};

// Builds a game interface whose combining manager holds only the rules added here, one sprite item
// per object, the workshop page with every widget its formula, pile and buttons need, and a clock
// that moves only when a test advances it.
class AtelierCombiningTest : public pagetest::InterfaceTest
{
protected:
    // The order matters: strings and scripts first, then the interface and its rules, then the
    // models and object sprites the page draws from, then the page, and last the widgets BuildArea
    // fills in around what the page's script made.
    void SetUp() override
    {
        InterfaceTest::SetUp();
        // The interface script's ActionNotify appends "item:action:value;" to the global ACTIONS
        // and returns 1, so a test reads which notifications reached it by string, as in
        // "CleQI:ChangeQI:0;".
        WriteData("Scp\\Interface.scp",
                  "INTERFACE = {}\n"
                  "function INTERFACE.ActionNotify(item, action, data, value)\n"
                  "  ACTIONS = (ACTIONS or '') .. item .. ':' .. action .. ':' .. value .. ';'\n"
                  "  return 1\n"
                  "end\n");
        // The page's script records its notifications the same way in ATELIER; tests compare it
        // with "nil" when nothing came, since the global is then never set.
        WriteData("Scp\\AtelierInterface.scp",
                  "ATELIERINTERFACE = {}\n"
                  "AtelierInterface = ATELIERINTERFACE\n"
                  "function ATELIERINTERFACE.ActionNotify(item, action, data, value)\n"
                  "  ATELIER = (ATELIER or '') .. item .. ':' .. action .. ':' .. value .. ';'\n"
                  "  return 1\n"
                  "end\n");
        // The page's fixed texts: 91 for a refused drop, 93 for an object the formula will not
        // take, 94 to 101 for the report labels, 2157 for the excess message and 3790 for a result
        // of nothing.
        std::vector<CStringRecord> strings = {
            {91, "", "pas de combinaison"}, {92, "", "combinaison"}, {93, "", "ne va pas"}, {94, "", "Rapport"},
            {95, "", "Obtenu :"},           {97, "", "Outils :"},    {98, "", "Utilise :"}, {100, "", "Pieces :"},
            {101, "", "Demonte :"},         {2157, "", "Trop de"},   {3790, "", "rien"},
        };
        // Object names share the same table, so hint ids and report names resolve through the same
        // lookup as the labels.
        for (const ObjectSpec& object : kObjects)
            strings.push_back({uint32_t(object.textId), "", object.text});
        LoadStrings(strings);

        hud = std::make_unique<CGameInterface>();
        core->SetMainInterface(hud.get());
        ASSERT_TRUE(hud->Create("Scp\\Interface.scp"));
        // The manager the interface holds after Create is deleted and replaced by an empty one, so
        // the tests see only the rules added below and nothing loaded from data.
        delete hud->m_pCombiManager;
        hud->m_pCombiManager = new CCombiManager(CCombiManager::SEmpty{});
        combis = hud->m_pCombiManager;
        // Names after "=" are results. Combi015 has the extra name CleQI, which the
        // second-performance test expects to be notified once with ChangeQI; Combi070's "(Barre)"
        // is the input that comes back with the result and is reported under the tools label.
        combis->AddCombi("Combi001", nullptr, "SangleCourte", "SangleMoyenne", "=", "SangleLongue", nullptr, nullptr);
        combis->AddCombi("Combi015", "CleQI", "Caillou", "Poudre", "=", "Tonnelet", "Barre", nullptr);
        combis->AddCombi("Combi020", nullptr, "Casserole", "Fruit1", "Fruit2", "=", "Soupe", nullptr);
        combis->AddCombi("Combi070", nullptr, "Tonnelet", "(Barre)", "=", "Poudre", nullptr, nullptr);
        combis->AddCombi("Combi090", nullptr, "Roseau", "Caillou", "=", "Flute", nullptr, nullptr);
        // Inventory and history are global to the program, so each test starts from an empty store
        // and an empty history, and TearDown resets them again.
        ResetInventory();
        ClearCombiHistory();

        // The shared models of the combining area: the question mark and the two signs.
        WriteSheet("Spr\\I_Interrogation.spr", 8, 8, {0xFF0000FFu});
        // The sign sheet has two frames; SignFrame reads which one a sign shows, 0 or 1, and -1
        // when the sign has no sprite.
        WriteSheet("Spr\\I_Formule.spr", 8, 8, {0xFF00FF00u, 0xFFFF0000u});
        // AddModel skips a name already registered, so models that an earlier step made are not
        // added twice.
        AddModel("SPR_Unknown", "Spr\\I_Interrogation.spr");
        AddModel("SPR_Punct", "Spr\\I_Formule.spr");
        WriteSheet("Spr\\Objet.spr", 8, 8, {0xFFFFFFFFu});
        for (const ObjectSpec& object : kObjects)
        {
            CSprItem* item = new CSprItem();
            // Each sprite is made from the same one-frame sheet; what the tests check is its name
            // and the description id set next.
            ASSERT_TRUE(item->Create(object.name, "Spr\\Objet.spr", -1, 0.5f, 0.5f, 1024, 768, true));
            item->m_DescrId = object.textId;
            core->AddItem(item);
            hud->AddItem(item);
        }
        // Flights are stepped at 60 frames a second here; the flight test also runs them at 0 to
        // check they still land.
        core->SetFrameRate(60.0f);

        // Made at 1024 by 768, the size Ensure divides pixel rectangles by.
        page = std::make_unique<CAtelierInterface>(1024, 768);
        ASSERT_TRUE(page->Create("Scp\\AtelierInterface.scp"));
        // Called after Create so any widget the page's script already made is kept and only the
        // missing ones are added.
        BuildArea();
    }

    void TearDown() override
    {
        // A test may end with an object still under the cursor; detaching and deleting it here
        // leaves the core with no attached item, and deleting a null cursor does nothing.
        CItem* cursor = core->GetAttachedItem();
        core->DetachCursorItem();
        delete cursor;
        // Drops whatever the store still carries, so a refused drop or a taken-back input does not
        // leak into the next test.
        LeaveDraggedItem();
        // The page is destroyed before the inventory is reset, so anything it leaves in the store
        // is cleared with the rest.
        page.reset();
        ResetInventory();
        ClearCombiHistory();
        // The core's main interface is cleared before the interface is destroyed, so the core
        // never points at a freed object.
        core->SetMainInterface(nullptr);
        hud.reset();
        InterfaceTest::TearDown();
    }

    void AddModel(const char* name, const char* file)
    {
        // Returning early keeps one model per name when SetUp runs again in the same process.
        if (core->FindItem(name))
            return;
        CSprItem* model = new CSprItem();
        // ASSERT_TRUE in a void helper returns only from this helper; SetUp carries on after a
        // failed model.
        ASSERT_TRUE(model->Create(name, file, -1, 0.0f, 0.0f, 1024, 768, true));
        core->AddItem(model);
    }

    // The widget of that name in the page's root, made at the pixel rectangle when the page has
    // none.
    CWidget* Ensure(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // A widget the page's own script made under this name wins over the fallback rectangle.
        if (CWidget* found = page->GetRoot()->FindByName(name.c_str()))
            return found;
        // Pixels become fractions of the 1024 by 768 page: slot voidcmb(1) at x 368 starts at 368
        // / 1024 = 0.359375.
        CWidget* widget = new CWidget(name.c_str(), float(x) / 1024.0f, float(y) / 768.0f, float(w) / 1024.0f,
                                      float(h) / 768.0f, ANCHOR_RELATIVE, -1, true, false);
        page->GetRoot()->AddChild(widget, false);
        return widget;
    }

    // The slots, signs, arrival slots, buttons and the grid, where the page has not made them.
    void BuildArea()
    {
        CInventoryStore& store = GetInventory();
        for (int32_t i = 0; i < 5; ++i)
        {
            // Slot i starts at x 240 + 128 i and is 93 wide, so its right edge is 333 + 128 i,
            // where sign i starts; a sign is 35 wide, ending at 368 + 128 i, the left edge of slot
            // i + 1.
            if (!store.m_SlotMap.count(i))
                store.m_SlotMap[i] = Ensure("voidcmb(" + std::to_string(i) + ")", 240 + 128 * i, 460, 93, 95);
            // Only four signs exist: one between each pair of the five slots.
            if (i < 4 && !store.m_SignMap.count(i))
                store.m_SignMap[i] = Ensure("punc(" + std::to_string(i) + ")", 333 + 128 * i, 490, 35, 35);
        }
        // Arrival slots are made from the last to the first, each 15 pixels lower than the one
        // before, so the front slot voidcaph(0) sits at y 72 and the back one at y 117.
        for (int32_t n = 3; n >= 0; --n)
            if (!store.m_ArrivalSlots.count(n))
                store.m_ArrivalSlots[n] = Ensure("voidcaph(" + std::to_string(n) + ")", 902, 72 + 15 * n, 105, 105);
        // The page reads the front slot through its own pointer, which must name the same widget
        // as the store's map.
        page->m_pFirstArrivalSlot = store.m_ArrivalSlots.at(0);
        Ensure("Avatar", 22, 250, 100, 202);
        Ensure("Up", 855, 463, 28, 28);
        Ensure("Down", 855, 527, 28, 28);
        // Starts disabled; the first-performance test expects it enabled after a rule is
        // performed.
        Ensure("Bricolage", 18, 101, 106, 38)->Enable(false);
        // The grid is filled only when the page has not already filled it, so cell widgets are not
        // made twice.
        if (store.m_CellMap.empty())
            page->FillTab(store.m_nCurrentTab);
    }

    // The object in a cell of the shown tab, and its widget redrawn.
    CWidget* PutInCell(const char* name, int32_t x, int32_t y, int32_t value = -1)
    {
        CInventoryStore& store = GetInventory();
        // Writes straight into the store on the tab shown; the value defaults to -1 and the last
        // field is 0.
        store.Cell(store.m_nCurrentTab, x, y) = CInventoryObject(name, value, 0);
        // Clearing and refilling rebuilds every cell widget, so the widget for this cell is new
        // and any pointer taken to the old one is stale.
        page->ClearTab();
        page->FillTab(store.m_nCurrentTab);
        // at() throws when the fill made no widget for this cell.
        return store.m_CellMap.at(InventoryCell(x, y));
    }

    // The object carried under the cursor, as a click on an arrival gives it.
    void Carry(const char* name, int32_t value = -1)
    {
        CInventoryStore& store = GetInventory();
        // The object is added to the arrival queue, which the tests show puts it in front, so the
        // click on the front arrival slot below picks up exactly this object.
        AddObjectToInventory(name, value);
        page->ShowArrivalQueue();
        page->OnClickArrival(store.m_ArrivalSlots.at(0));
        // A failed pickup stops the helper here, leaving the cursor in place for TearDown.
        ASSERT_EQ(store.m_Carried.m_Name, name);
        // The store keeps m_Carried and the drag sprite; only the cursor item goes, as the
        // refused-drop test shows by finding m_pDragSprite still set.
        ForgetCursor();
    }
    // What the page's update does once the carrying cursor is gone.
    void ForgetCursor()
    {
        // The cursor item is deleted by the test, as TearDown does, since detaching alone does not
        // free it.
        CItem* cursor = core->GetAttachedItem();
        core->DetachCursorItem();
        delete cursor;
    }

    // One frame of the area, 16 ms after the last.
    void Frame()
    {
        // Every frame moves the clock exactly 16 ms, so waits are counted in frames: the 3000 ms
        // wait of state 1 needs about 188 frames with no extra advance.
        AdvanceMs(16);
        // Flights are stepped before the combination machine, in the same order each frame.
        page->UpdateFlyingObjects();
        page->UpdateCombination();
    }
    // Frames until the state is reached; false when it is not within the count.
    bool RunUntilState(int32_t state, int32_t frames = 400)
    {
        // When the page is already in the state no frame runs and the result is true, so
        // RunUntilState(0, 1) only confirms the state still holds.
        for (int32_t i = 0; i < frames && page->m_nCombiState != state; ++i)
            Frame();
        return page->m_nCombiState == state;
    }

    std::string ShownText()
    {
        CTxtItem* text = hud->m_pActiveInfoArea ? dynamic_cast<CTxtItem*>(hud->m_pActiveInfoArea->m_pItem) : nullptr;
        return text ? text->GetText() : "<none>";
    }
    // A slot's name tells its content: voidcmb(i) empty, objcmb(Name i) placed, unknowncmb(Name i)
    // awaited and not yet found, knowncmb(Name i) taken back; the dismantling machine uses
    // voiddecmb and objdecmb.
    std::string Slot(int32_t i) { return GetInventory().m_SlotMap.at(i)->m_Name; }
    int32_t SignFrame(int32_t i)
    {
        CWidget* sign = GetInventory().m_SignMap.at(i);
        CSprItem* sprite = dynamic_cast<CSprItem*>(sign->m_pItem);
        // -1 means the sign has no sprite, which is how an unused sign shows.
        return sprite ? sprite->GetCurrentFrame() : -1;
    }
    std::vector<std::string> Arrivals()
    {
        std::vector<std::string> names;
        for (const CInventoryObject& object : GetInventory().m_Arrivals)
            names.push_back(object.m_Name);
        return names;
    }

    // The manual clock counts seconds, so milliseconds are divided by 1000; it starts at 1000 s,
    // well clear of zero.
    void SetClockMs(uint64_t ms) { clock.Set(double(ms) / 1000.0); }
    void AdvanceMs(uint32_t ms) { clock.Advance(double(ms) / 1000.0); }

    // Every time the page reads comes from this clock, which moves only through SetClockMs and
    // AdvanceMs.
    test::ManualClock clock{1000.0};
    std::unique_ptr<CGameInterface> hud;
    std::unique_ptr<CAtelierInterface> page;
    CCombiManager* combis = nullptr;
};

TEST_F(AtelierCombiningTest, ExcessResultsAndRealNames)
{
    // Only the exact upper-case "NULL" marks no object; a lower-case "null" and the empty string
    // both count as real names.
    EXPECT_FALSE(IsRealObjectName("NULL"));
    EXPECT_TRUE(IsRealObjectName("null"));
    EXPECT_TRUE(IsRealObjectName(""));

    CInventoryStore& store = GetInventory();
    int32_t id = -1, a = -1, b = -1;
    // Caillou and Poudre start Combi015, whose results are Tonnelet then Barre; a and b receive
    // values the test does not check.
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Caillou", -1, 0), CInventoryObject("Poudre", -1, 0), id, a, b));
    struct Case
    {
        int32_t tonnelets, barres;
        const char* answer;
    };
    // The first result held more than twice, results in order.
    const Case cases[] = {{0, 0, ""}, {2, 2, ""}, {3, 0, "Tonnelet"}, {0, 3, "Barre"}, {4, 3, "Tonnelet"}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.tonnelets) + " " + std::to_string(test.barres));
        // Each case starts with empty arrivals, and the cells it filled are emptied after it, so
        // counts never carry between cases.
        store.m_Arrivals.clear();
        for (int32_t k = 0; k < test.tonnelets; ++k)
            store.m_Arrivals.push_back(CInventoryObject("Tonnelet", -1, 0));
        for (int32_t k = 0; k < test.barres; ++k)
            store.Cell(3, k, 0) = CInventoryObject("Barre", -1, 0);
        EXPECT_EQ(FindExcessResult(id), test.answer);
        for (int32_t k = 0; k < 3; ++k)
            store.Cell(3, k, 0) = CInventoryObject();
    }

    // Not every input placed: no answer, however many copies.
    int32_t partial = -1;
    ASSERT_TRUE(combis->StartCombination(CInventoryObject("Casserole", -1, 0), CInventoryObject("Fruit1", -1, 0),
                                         partial, a, b));
    // Casserole and Fruit1 leave Combi020 waiting for Fruit2, so three Soupe held still give no
    // answer; an unknown id gives none either.
    store.m_Arrivals.assign(3, CInventoryObject("Soupe", -1, 0));
    EXPECT_EQ(FindExcessResult(partial), "");
    EXPECT_EQ(FindExcessResult(12345), "");
}

TEST_F(AtelierCombiningTest, RefusedDropsLeaveBothObjectsWhereTheyWere)
{
    CInventoryStore& store = GetInventory();
    struct Case
    {
        const char* carried;
        const char* target;
        int32_t heldResults; // copies of the rule's result already held
        std::string text;
    };
    const Case cases[] = {
        {"SangleCourte", "Casserole", 0, "pas de combinaison"},
        {"SangleCourte", "SangleCourte", 0, "pas de combinaison"},
        {"SangleCourte", "SangleMoyenne", 3, "Trop de sangle longue"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.carried) + " on " + test.target);
        store.m_Arrivals.clear();
        // The copies sit in tab 1 while the drop happens on tab 0, so the count covers tabs other
        // than the one shown.
        for (int32_t k = 0; k < test.heldResults; ++k)
            store.Cell(1, k, 0) = CInventoryObject("SangleLongue", -1, 0);
        // The target keeps the value 7 so the check below shows the refused drop left the cell's
        // object exactly as it was.
        CWidget* cell = PutInCell(test.target, 2, 1, 7);
        Carry(test.carried);
        // A click with an object carried tries to combine it with the cell's object.
        page->OnClickGridObject(cell);
        // The third case shows text 2157 followed by the result's name, since three copies of
        // SangleLongue are already held.
        EXPECT_EQ(ShownText(), test.text);
        EXPECT_EQ(store.m_Carried.m_Name, test.carried);
        ASSERT_NE(store.m_pDragSprite, nullptr);
        EXPECT_EQ(store.Cell(0, 2, 1), CInventoryObject(test.target, 7, 0));
        EXPECT_NE(cell->m_pItem, nullptr);
        // A refused drop makes no pending combination and no flight and leaves the machine idle
        // and ready.
        EXPECT_TRUE(combis->m_Pending.empty());
        EXPECT_EQ(store.m_nPendingFormula, -1);
        EXPECT_TRUE(page->m_FlyingObjects.empty());
        EXPECT_TRUE(page->m_bReady);
        EXPECT_EQ(page->m_nCombiState, 0);
        LeaveDraggedItem();
        for (int32_t k = 0; k < 3; ++k)
            store.Cell(1, k, 0) = CInventoryObject();
    }
}

TEST_F(AtelierCombiningTest, ATwoInputRuleFliesInPerformsAndSendsItsResultToThePile)
{
    CInventoryStore& store = GetInventory();
    CWidget* cell = PutInCell("SangleMoyenne", 4, 2);
    Carry("SangleCourte", 3);

    // The target object, its cell widget and the name the emptied cell takes; a true return means
    // a combination started.
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 4, 2), cell, "voidinv(4 2)"));
    // Text 92 followed by the carried object's name, then the target's.
    EXPECT_EQ(ShownText(), "combinaison\r\nsangle courte\r\nsangle moyenne");
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_TRUE(store.Cell(0, 4, 2).IsEmpty());
    EXPECT_EQ(cell->m_Name, "voidinv(4 2)");
    EXPECT_EQ(cell->m_pItem, nullptr);
    // The emptied cell has no item and the hint id -1.
    EXPECT_EQ(cell->m_nHintId, -1);
    EXPECT_FALSE(page->m_bReady);
    // State 7 waits for the objects flying into the formula; m_bReady stays false while the
    // machine runs.
    EXPECT_EQ(page->m_nCombiState, 7);
    ASSERT_EQ(page->m_FlyingObjects.size(), 2u);
    // The carried object flies to slot 0 and the target to slot 1.
    EXPECT_EQ(page->m_FlyingObjects[0].destination, store.m_SlotMap.at(0));
    EXPECT_EQ(page->m_FlyingObjects[1].destination, store.m_SlotMap.at(1));
    const int32_t id = store.m_nPendingFormula;
    ASSERT_NE(combis->GetPending(id), nullptr);
    // The first object still counts once while the combination holds it, and none remain once the
    // result has come back.
    EXPECT_EQ(CountObject("SangleCourte"), 1); // held by the combination

    // State 7 waits for both flights, then performs at once: no effect for this rule.
    Frame();
    EXPECT_EQ(page->m_nCombiState, 7);
    // Reaching state 4 shows the performance: the history has one record and the rule joins
    // m_PerformedRules.
    ASSERT_TRUE(RunUntilState(4));
    EXPECT_TRUE(page->m_FlyingObjects.empty());
    EXPECT_FALSE(page->m_bReady);
    EXPECT_EQ(Slot(0), "objcmb(SangleCourte 0)");
    EXPECT_EQ(Slot(1), "objcmb(SangleMoyenne 1)");
    // The result slot was drawn before the performance, so it still reads unknowncmb until the
    // redraw in state 0.
    EXPECT_EQ(Slot(2), "unknowncmb(SangleLongue 2)"); // drawn before the performance
    ASSERT_EQ(GetCombiHistory().size(), 1u);
    EXPECT_EQ(store.m_PerformedRules, std::set<std::string>{"Combi001"});
    // The Bricolage button, disabled in BuildArea, is enabled once a rule has been performed.
    EXPECT_TRUE(page->GetRoot()->FindByName("Bricolage")->m_bEnabled);

    // 4, 5, 6, then 0 and 1: the results wait in their slots up to 3000 ms.
    Frame();
    Frame();
    Frame();
    // Three frames take 4 to 5 to 6 to 0; in state 0 the page is still busy, and the next frame
    // enters the 3000 ms wait of state 1 with the result drawn.
    EXPECT_EQ(page->m_nCombiState, 0);
    EXPECT_TRUE(page->IsBusy());
    Frame();
    EXPECT_EQ(page->m_nCombiState, 1);
    EXPECT_EQ(Slot(2), "objcmb(SangleLongue 2)");
    EXPECT_EQ(store.m_SlotMap.at(2)->m_nHintId, 502);
    // Sign 0 between the two inputs shows frame 0, sign 1 before the result shows frame 1, and
    // sign 2 has no sprite.
    EXPECT_EQ(SignFrame(0), 0);
    EXPECT_EQ(SignFrame(1), 1);
    EXPECT_EQ(SignFrame(2), -1);
    // 2900 ms plus 16 is short of 3000, so the wait holds; 200 more ends it.
    AdvanceMs(2900);
    Frame();
    EXPECT_EQ(page->m_nCombiState, 1);
    AdvanceMs(200);
    Frame();
    EXPECT_EQ(page->m_nCombiState, 2);
    Frame();
    EXPECT_EQ(page->m_nCombiState, 3);
    // The report follows the labels: text 94, then text 95 with the result, then text 98 with the
    // inputs joined by " ; ".
    EXPECT_EQ(ShownText(),
              "Rapport\r\nObtenu :sangle longue\r\nUtilise :sangle courte ; sangle moyenne\r\n");
    ASSERT_EQ(page->m_FlyingObjects.size(), 1u);
    // The result flies to the front arrival slot while every slot and sign is cleared.
    EXPECT_EQ(page->m_FlyingObjects[0].destination, store.m_ArrivalSlots.at(0));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(i), "voidcmb(" + std::to_string(i) + ")");
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(store.m_SignMap.at(i)->m_pItem, nullptr);

    ASSERT_TRUE(RunUntilState(0));
    EXPECT_TRUE(page->m_bReady);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(store.m_nPendingFormula, -1);
    EXPECT_TRUE(combis->m_Pending.empty());
    ASSERT_EQ(Arrivals(), std::vector<std::string>{"SangleLongue"});
    // The result enters the arrivals carrying the combination's id as its value.
    EXPECT_EQ(store.m_Arrivals.front().m_nValue, id);
    EXPECT_EQ(CountObject("SangleCourte"), 0);
    EXPECT_EQ(CountObject("SangleMoyenne"), 0);
}

TEST_F(AtelierCombiningTest, TheSecondPerformanceAddsNoHistoryAndNoQI)
{
    CInventoryStore& store = GetInventory();
    for (int32_t round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        CWidget* cell = PutInCell("Poudre", 0, 0);
        Carry("Caillou");
        ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 0, 0), cell, "voidinv(0 0)"));
        ASSERT_TRUE(RunUntilState(4));
        // A click ends the wait of state 1 at once.
        ASSERT_TRUE(RunUntilState(1));
        core->GetClickLatches()[0] = 1;
        Frame();
        core->GetClickLatches()[0] = 0;
        EXPECT_EQ(page->m_nCombiState, 2);
        ASSERT_TRUE(RunUntilState(0, 400));
        // With the page already idle this runs no frame and only confirms state 0.
        ASSERT_TRUE(RunUntilState(0, 1));
        EXPECT_TRUE(page->m_bReady);
        store.m_Arrivals.clear();
    }
    // Two performances of Combi015 leave one history record and one ChangeQI notification through
    // CleQI.
    EXPECT_EQ(GetCombiHistory().size(), 1u);
    EXPECT_EQ(Global("ACTIONS"), "CleQI:ChangeQI:0;");
}

// The results leave their slots when the wait ends: the conch and the flute fly to the avatar,
// tell the page and never enter the inventory; any other result flies to the pile and enters it.
TEST_F(AtelierCombiningTest, ResultsForTheAvatarLeaveTheInventoryAlone)
{
    CInventoryStore& store = GetInventory();
    // Combi095 is added so the conch has a rule that makes it.
    combis->AddCombi("Combi095", nullptr, "Poudre", "Barre", "=", "ConqueDeBelbaab", nullptr, nullptr);
    CWidget* avatar = page->GetRoot()->FindByName("Avatar");
    const struct
    {
        const char* target;
        const char* carried;
        const char* result;
        bool toAvatar;
    } cases[] = {
        {"Caillou", "Roseau", "Flute", true},
        {"Barre", "Poudre", "ConqueDeBelbaab", true},
        {"SangleMoyenne", "SangleCourte", "SangleLongue", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        CWidget* cell = PutInCell(c.target, 1, 1);
        Carry(c.carried);
        ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 1, 1), cell, "voidinv(1 1)"));
        // State 3 is where the result leaves its slot; it is the only flight then.
        ASSERT_TRUE(RunUntilState(3));
        ASSERT_EQ(page->m_FlyingObjects.size(), 1u);
        EXPECT_EQ(page->m_FlyingObjects[0].object.m_Name, c.result);
        EXPECT_EQ(page->m_FlyingObjects[0].destination, c.toAvatar ? avatar : store.m_ArrivalSlots.at(0));
        // The flight's store flag says whether landing adds the object to the arrivals; it is
        // false for the avatar.
        EXPECT_EQ(page->m_FlyingObjects[0].store, !c.toAvatar);
        ASSERT_TRUE(RunUntilState(0));
        // An avatar flight notifies the page's script with "Name:AvatarUpdate:0;"; a pile flight
        // notifies nothing.
        EXPECT_EQ(Global("ATELIER"), c.toAvatar ? std::string(c.result) + ":AvatarUpdate:0;" : "nil");
        EXPECT_EQ(Arrivals(), c.toAvatar ? std::vector<std::string>{} : std::vector<std::string>{c.result});
        EXPECT_EQ(CountObject(c.result), c.toAvatar ? 0 : 1);
        // The page's record is cleared between cases so each case reads only its own notification.
        scripts->ExecuteString("ATELIER = nil");
        store.m_Arrivals.clear();
    }
}

TEST_F(AtelierCombiningTest, AThreeInputRuleShowsItsUnknownSlotAndCompletesOnTheSlotClick)
{
    CInventoryStore& store = GetInventory();
    CWidget* cell = PutInCell("Fruit1", 1, 1);
    Carry("Casserole");
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 1, 1), cell, "voidinv(1 1)"));
    // After the two objects fly in, a rule still missing an input returns to state 0 and the page
    // is ready again.
    ASSERT_TRUE(RunUntilState(0));
    EXPECT_TRUE(page->m_bReady);
    const int32_t id = store.m_nPendingFormula;
    ASSERT_NE(id, -1);
    // This frame redraws the formula, so every slot below reflects the pending combination.
    Frame();
    EXPECT_EQ(Slot(0), "objcmb(Casserole 0)");
    EXPECT_EQ(Slot(1), "objcmb(Fruit1 1)");
    EXPECT_EQ(Slot(2), "unknowncmb(Fruit2 2)");
    // An awaited input slot takes hint 83 and an awaited result slot hint 82, while a placed input
    // takes its object's own description id, as Fruit1 does with 504.
    EXPECT_EQ(store.m_SlotMap.at(2)->m_nHintId, 83);
    EXPECT_EQ(Slot(3), "unknowncmb(Soupe 3)");
    EXPECT_EQ(store.m_SlotMap.at(3)->m_nHintId, 82);
    EXPECT_EQ(Slot(4), "voidcmb(4)");
    ASSERT_NE(store.m_SlotMap.at(2)->m_pItem, nullptr);
    EXPECT_EQ(store.m_SlotMap.at(1)->m_nHintId, 504);
    // With three inputs, signs 0 and 1 show frame 0 and sign 2, before the result, shows frame 1.
    EXPECT_EQ(SignFrame(0), 0);
    EXPECT_EQ(SignFrame(1), 0);
    EXPECT_EQ(SignFrame(2), 1);
    EXPECT_EQ(SignFrame(3), -1);

    // A carried object that the combination does not take: text 93, nothing changes.
    Carry("Barre");
    // Barre is not an input of Combi020, so text 93 is shown and the carried object, the record
    // and the slots stay as they were.
    page->OnClickFormulaSlot(store.m_SlotMap.at(2));
    EXPECT_EQ(ShownText(), "ne va pas");
    EXPECT_EQ(store.m_Carried.m_Name, "Barre");
    EXPECT_EQ(combis->m_Pending.size(), 1u);
    LeaveDraggedItem();

    // The last input, clicked into any slot, is placed at once and performs the rule.
    Carry("Fruit2");
    // Clicked into slot 4, though the missing input belongs in slot 2: the object is placed
    // without flying and the rule performs at once in state 4.
    page->OnClickFormulaSlot(store.m_SlotMap.at(4));
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_TRUE(page->m_FlyingObjects.empty());
    EXPECT_TRUE(combis->AreAllInputsFilled(id));
    EXPECT_EQ(page->m_nCombiState, 4);
    EXPECT_FALSE(page->m_bReady);
    EXPECT_EQ(combis->m_Pending.size(), 1u); // the copy is gone
    // Up to 1000 frames are allowed because the 3000 ms wait of state 1 alone takes about 188.
    ASSERT_TRUE(RunUntilState(3, 1000));
    ASSERT_TRUE(RunUntilState(0));
    EXPECT_EQ(Arrivals(), std::vector<std::string>{"Soupe"});
}

TEST_F(AtelierCombiningTest, TakingTheLastPlacedInputBackDropsTheCombination)
{
    CInventoryStore& store = GetInventory();
    int32_t other = -1, a = -1, b = -1;
    // Another pending combination, shown after this one is dropped.
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Roseau", -1, 0), CInventoryObject("Caillou", -1, 0), other, a, b));
    CWidget* cell = PutInCell("Fruit1", 1, 1);
    Carry("Casserole");
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 1, 1), cell, "voidinv(1 1)"));
    ASSERT_TRUE(RunUntilState(0));
    Frame();
    const int32_t id = store.m_nPendingFormula;
    EXPECT_GT(id, other);

    // Taken back: the slot becomes known, the object carried.
    page->OnClickFormulaSlot(store.m_SlotMap.at(1));
    EXPECT_EQ(store.m_Carried.m_Name, "Fruit1");
    EXPECT_EQ(Slot(1), "knowncmb(Fruit1 1)");
    EXPECT_EQ(store.m_SlotMap.at(1)->m_nHintId, 81);
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(store.m_pDragSprite->m_Name, "Fruit1");
    EXPECT_EQ(store.m_nPendingFormula, id);
    ForgetCursor();
    // The taken-back object is put into a free cell before the carry is dropped, so it is not lost
    // from the inventory.
    store.Cell(0, 5, 2) = store.m_Carried;
    LeaveDraggedItem();
    Frame();
    EXPECT_EQ(Slot(1), "knowncmb(Fruit1 1)");

    // With no object carried, only a placed slot answers.
    for (int32_t i : {1, 2, 3, 4})
    {
        page->OnClickFormulaSlot(store.m_SlotMap.at(i));
        EXPECT_TRUE(store.m_Carried.IsEmpty());
    }

    // The last placed input: the combination is dropped, the previous one is shown.
    page->OnClickFormulaSlot(store.m_SlotMap.at(0));
    EXPECT_EQ(store.m_Carried.m_Name, "Casserole");
    EXPECT_EQ(combis->GetPending(id), nullptr);
    EXPECT_EQ(store.m_nPendingFormula, other);
}

TEST_F(AtelierCombiningTest, TheEffectsTable)
{
    struct Case
    {
        const char* rule;
        bool flagSet;
        // Set as a script global before each case; only Combi085's line depends on it.
        float global; // "bDejaVenuEn2L"
        // 9 means a voice line was set and the machine waits in state 9; 4 means the machine
        // continues straight to state 4.
        int32_t answer;
        int32_t voice;
        const char* speaker;
        const char* comic;
        const char* actions;
        // A line spoken once sets the rule's flag after playing; a line spoken at every
        // performance, such as Combi070's, leaves the flag at 0.
        int32_t flagAfter;
    };
    const Case cases[] = {
        {"Combi042", false, 0, 9, 2188, "Player", "", "", 1},
        {"Combi049", false, 0, 9, 2188, "Player", "", "", 1},
        {"Combi042", true, 0, 4, -1, "", "", "", 1},
        {"Combi063", false, 0, 9, 2190, "Player", "", "MushroomLowExplosion:SoundEvent:0;", 1},
        {"Combi063", true, 0, 4, -1, "", "", "MushroomLowExplosion:SoundEvent:0;", 1},
        {"Combi016", false, 0, 9, 2192, "Insecte", "", "", 1},
        {"Combi085", false, 1.0f, 9, 2193, "Insecte", "", "", 1},
        {"Combi085", false, 0.0f, 4, -1, "", "", "", 0},
        {"Combi085", true, 1.0f, 4, -1, "", "", "", 1},
        {"Combi130", false, 0, 9, 2194, "Insecte", "", "", 1},
        {"Combi133", false, 0, 4, -1, "", "scp/bds/BD_33.scp", "", 0},
        {"Combi112", false, 0, 9, 2199, "Insecte", "", "", 1},
        {"Combi114", false, 0, 9, 2200, "Insecte", "", "", 1},
        {"Combi116", false, 0, 9, 2202, "Insecte", "", "", 1},
        {"Combi118", false, 0, 9, 2201, "Insecte", "", "", 1},
        {"Combi120", false, 0, 9, 2198, "Insecte", "", "", 1},
        {"Combi201", true, 0, 9, 2976, "Player", "", "DestructionBuste:SoundEvent:0;", 1},
        {"Combi202", false, 0, 4, -1, "", "", "DestructionBuste:SoundEvent:0;", 0},
        {"Combi203", true, 0, 9, 3158, "Player", "", "", 1},
        {"Combi204", false, 0, 9, 3158, "Player", "", "", 0},
        {"Combi070", false, 0, 9, 2977, "Player", "", "", 0},
        {"Combi001", false, 0, 4, -1, "", "", "", 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.rule) + (test.flagSet ? " flagged" : ""));
        // The flags live in the store, so each case starts with none set unless flagSet sets one.
        ResetInventory();
        scripts->ExecuteString("ACTIONS = nil");
        ASSERT_TRUE(CScriptFunction::SetGlobalNumber("bDejaVenuEn2L", test.global));
        if (test.flagSet)
            SetAtelierFlag(test.rule, 1);
        // The voice, speaker and comic fields are cleared by hand because ApplyCombinationEffects
        // only writes them when the rule has an effect.
        page->m_nVoiceTextId = -1;
        page->m_sVoiceSpeaker.clear();
        page->m_sPendingComic.clear();
        EXPECT_EQ(page->ApplyCombinationEffects(test.rule), test.answer);
        EXPECT_EQ(page->m_nVoiceTextId, test.voice);
        EXPECT_EQ(page->m_sVoiceSpeaker, test.speaker);
        EXPECT_EQ(page->m_sPendingComic, test.comic);
        // Sound events reach the interface's script as notifications; with none the global stays
        // nil.
        EXPECT_EQ(Global("ACTIONS"), *test.actions ? test.actions : "nil");
        EXPECT_EQ(GetAtelierFlag(test.rule), test.flagAfter);
    }
}

TEST_F(AtelierCombiningTest, AVoiceOverHoldsTheMachineInStates9And8)
{
    CInventoryStore& store = GetInventory();
    CWidget* cell = PutInCell("Barre", 0, 0);
    Carry("Tonnelet");
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 0, 0), cell, "voidinv(0 0)"));
    // Combi070 has a line spoken at every performance, so the machine stops in state 9 with voice
    // 2977.
    ASSERT_TRUE(RunUntilState(9));
    EXPECT_EQ(page->m_nVoiceTextId, 2977);
    EXPECT_EQ(page->m_sVoiceSpeaker, "Player");
    // Ten frames change nothing: state 9 waits for the end of the line, not for time.
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(page->m_nCombiState, 9);
    EXPECT_FALSE(page->m_bReady);

    // "EndVoixOff" in state 9 leads to state 4: the rest of the course follows.
    page->m_nCombiState = 4;
    Frame();
    EXPECT_EQ(page->m_nCombiState, 5);
    ASSERT_TRUE(RunUntilState(3, 1000));
    ASSERT_TRUE(RunUntilState(0));
    // The tool comes back with the result; the last to land, from the farther slot, is in front.
    EXPECT_EQ(Arrivals(), (std::vector<std::string>{"Barre", "Poudre"}));
    EXPECT_TRUE(page->m_bReady);

    // State 8: a scripted line plays; nothing runs until "EndVoixOff" (ready, state 0).
    page->m_bReady = false;
    page->m_nCombiState = 8;
    // The renamed slot shows whether a frame touches the formula while state 8 holds.
    store.m_SlotMap.at(0)->m_Name = "marked";
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(page->m_nCombiState, 8);
    EXPECT_EQ(Slot(0), "marked");
    page->m_bReady = true;
    // Back in state 0 and ready, the next frame redraws the formula and restores the slot's name.
    page->m_nCombiState = 0;
    Frame();
    EXPECT_EQ(Slot(0), "voidcmb(0)");
}

// The workshop left as the last object flies into the formula performs the combination without
// its line. A line spoken once only has then not been heard: its flag stays unset, and the rule's
// next performance speaks it. A line cut short once begun has been heard; a line spoken at every
// performance has no flag.
TEST_F(AtelierCombiningTest, ALineDroppedBeforeItBeganIsSpokenAtTheNextPerformance)
{
    CInventoryStore& store = GetInventory();
    combis->AddCombi("Combi016", nullptr, "Fruit1", "Barre", "=", "Soupe", nullptr, nullptr);
    combis->AddCombi("Combi085", nullptr, "Fruit2", "Barre", "=", "Soupe", nullptr, nullptr);
    // Set to 1 so Combi085 has a line to speak.
    ASSERT_TRUE(CScriptFunction::SetGlobalNumber("bDejaVenuEn2L", 1.0f));
    const struct
    {
        const char* carried;
        const char* rule;
        int32_t voice;
        bool begun; // the line had begun when the workshop was left
        int32_t flagAfter;
    } cases[] = {
        {"Fruit1", "Combi016", 2192, false, 0},
        {"Fruit2", "Combi085", 2193, false, 0},
        {"Fruit1", "Combi016", 2192, true, 1},
        {"Tonnelet", "Combi070", 2977, false, 0},
    };
    // The carried object dropped on the bar: the machine's state once both have landed.
    auto combine = [&](const char* carried) {
        CWidget* cell = PutInCell("Barre", 0, 0);
        Carry(carried);
        EXPECT_TRUE(page->CombineDraggedWith(store.Cell(0, 0, 0), cell, "voidinv(0 0)"));
        EXPECT_EQ(page->m_nCombiState, 7);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.rule) + (c.begun ? " during the line" : " as the objects fly"));
        // The rule's flag and the arrivals are cleared before each case, so each case starts as a
        // rule never heard.
        store.m_Flags.erase(c.rule);
        store.m_Arrivals.clear();
        combine(c.carried);
        if (c.begun)
        {
            ASSERT_TRUE(RunUntilState(9));
            // The page's update has begun the line by now; clearing the voice id lets the check
            // below see whether finishing sets it again.
            page->m_nVoiceTextId = -1; // the page's update started the line
        }
        else
        {
            Frame();
            // One frame after the drop the two flights are still in the air, so finishing here
            // leaves before any line begins.
            ASSERT_EQ(page->m_nCombiState, 7) << "the objects have landed already";
        }
        // FinishCombination stands for leaving the workshop: it completes the rule, returns to
        // state 0 and sets no voice.
        page->FinishCombination();
        EXPECT_EQ(page->m_nCombiState, 0);
        EXPECT_FALSE(page->IsBusy());
        EXPECT_EQ(page->m_nVoiceTextId, -1) << "the line is still to be spoken";
        EXPECT_EQ(store.m_Flags.count(c.rule), size_t(c.flagAfter));
        EXPECT_EQ(GetAtelierFlag(c.rule), c.flagAfter);

        // The rule performed again: its line, unless it was heard.
        store.m_Arrivals.clear();
        combine(c.carried);
        // The next drop waits only while the objects fly; a rule whose flag was set then goes to
        // state 4, any other to state 9 with its line.
        for (int32_t i = 0; i < 400 && page->m_nCombiState == 7; ++i)
            Frame();
        EXPECT_EQ(page->m_nCombiState, c.flagAfter ? 4 : 9);
        EXPECT_EQ(page->m_nVoiceTextId, c.flagAfter ? -1 : c.voice);
        page->m_nVoiceTextId = -1;
        page->FinishCombination();
        ASSERT_EQ(page->m_nCombiState, 0);
    }
}

TEST_F(AtelierCombiningTest, TheWaitHoldsAcrossTheClocksHighBitAndWrap)
{
    // The results' wait starts at a time past 2^31 ms and ends across the wrap of the clock.
    CInventoryStore& store = GetInventory();
    // 0x80000000 + 100 ms sets the top bit of a 32-bit count of milliseconds; 0xFFFFFF00 ms is 256
    // ms short of 2^32, so the 3000 ms wait crosses the wrap.
    for (uint64_t start : {uint64_t(0x80000000u) + 100, uint64_t(0xFFFFFF00u)})
    {
        SCOPED_TRACE(start);
        SetClockMs(start);
        CWidget* cell = PutInCell("SangleMoyenne", 0, 0);
        Carry("SangleCourte");
        ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 0, 0), cell, "voidinv(0 0)"));
        ASSERT_TRUE(RunUntilState(6));
        Frame();
        // The wait's start time is set by the frame after state 6.
        ASSERT_TRUE(page->m_CombiTime.has_value());
        EXPECT_TRUE(page->IsBusy());
        Frame();
        EXPECT_EQ(page->m_nCombiState, 1);
        // About 2000 ms into the wait the page is still in state 1 and busy; 1000 ms more ends it.
        AdvanceMs(2000);
        Frame();
        EXPECT_EQ(page->m_nCombiState, 1);
        EXPECT_TRUE(page->IsBusy());
        AdvanceMs(1000);
        Frame();
        EXPECT_EQ(page->m_nCombiState, 2);
        // A single frame then shows the report state, before the result flies to the pile.
        ASSERT_TRUE(RunUntilState(3, 1));
        ASSERT_TRUE(RunUntilState(0));
        EXPECT_FALSE(page->IsBusy());
        EXPECT_EQ(Arrivals(), std::vector<std::string>{"SangleLongue"});
        store.m_Arrivals.clear();
    }
}

TEST_F(AtelierCombiningTest, FlightsLandAtAnyFrameRateAndStoreWhatTheyCarry)
{
    CInventoryStore& store = GetInventory();
    CWidget* avatar = page->GetRoot()->FindByName("Avatar");
    CWidget* top = store.m_ArrivalSlots.at(0);
    // At a frame rate of 0 the flights must still land within the 200 steps allowed below.
    for (float rate : {60.0f, 0.0f})
    {
        SCOPED_TRACE(rate);
        core->SetFrameRate(rate);
        page->LaunchObject(CInventoryObject("Flute", 4, 0), nullptr, 0.5f, 0.5f, avatar, false);
        // Barre starts at x 0.5 bound for the front arrival slot, whose left edge is at 902 /
        // 1024, about 0.88, so after 100 ms its x is past 0.5.
        page->LaunchObject(CInventoryObject("Barre", 6, 0), nullptr, 0.5f, 0.15f, top, true);
        page->LaunchObject(CInventoryObject("Caillou", 8, 0), nullptr, 0.1f, 0.1f, top, true);
        page->UpdateFlyingObjects();
        AdvanceMs(100);
        page->UpdateFlyingObjects();
        // Index 1 is Barre, the second flight launched.
        EXPECT_GT(page->m_FlyingObjects[1].item->GetX(), 0.5f);
        for (int32_t i = 0; i < 200 && !page->m_FlyingObjects.empty(); ++i)
        {
            AdvanceMs(16);
            page->UpdateFlyingObjects();
        }
        EXPECT_TRUE(page->m_FlyingObjects.empty());
        // The flute reached the avatar only; the others entered the pile, the last landed in front.
        EXPECT_EQ(Global("ATELIER"), "Flute:AvatarUpdate:0;");
        // Caillou, launched last from the corner, landed last and is in front, still carrying its
        // value 8; the flute entered the pile neither time.
        ASSERT_EQ(Arrivals(), (std::vector<std::string>{"Caillou", "Barre"}));
        EXPECT_EQ(store.m_Arrivals[0].m_nValue, 8);
        scripts->ExecuteString("ATELIER = nil");
        store.m_Arrivals.clear();
    }

    // A page that goes away with objects in flight stores those bound for the pile.
    page->LaunchObject(CInventoryObject("Flute", 4, 0), nullptr, 0.5f, 0.5f, avatar, false);
    page->LaunchObject(CInventoryObject("Barre", 6, 0), nullptr, 0.9f, 0.9f, top, true);
    // Bound for a formula slot without storing, so it must not reach the arrivals when the page
    // goes away.
    page->LaunchObject(CInventoryObject("Soupe", 2, 0), nullptr, 0.5f, 0.5f, store.m_SlotMap.at(0), false);
    // Only the flight bound for the pile is stored; the other two are dropped with the page.
    page->Release();
    EXPECT_EQ(Arrivals(), std::vector<std::string>{"Barre"});
    EXPECT_TRUE(page->m_FlyingObjects.empty());
}

TEST_F(AtelierCombiningTest, TheReportsNameEachPartAndStopAtItsSize)
{
    CInventoryStore& store = GetInventory();
    int32_t id = -1, a = -1, b = -1;
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Tonnelet", -1, 0), CInventoryObject("Barre", -1, 0), id, a, b));
    store.m_nPendingFormula = id;
    // Combi070's tool Barre is listed under text 97 between the result and the inputs it used.
    EXPECT_EQ(page->BuildCombinationReport(), "Rapport\r\nObtenu :poudre\r\nOutils :barre\r\nUtilise :tonnelet\r\n");

    // A rule whose only result is nothing reports text 3790; no tool came back, so the report
    // has no line of tools.
    combis->AddCombi("Combi099", nullptr, "Caillou", "Roseau", "Barre", "=", "NULL", nullptr);
    int32_t nothing = -1;
    combis->m_Rules.erase("Combi090");
    ASSERT_TRUE(combis->StartCombination(CInventoryObject("Caillou", -1, 0), CInventoryObject("Roseau", -1, 0),
                                         nothing, a, b));
    store.m_nPendingFormula = nothing;
    // The result of nothing shows as text 3790, and the line of tools is left out.
    EXPECT_EQ(page->BuildCombinationReport(), "Rapport\r\nObtenu :rien\r\nUtilise :caillou ; roseau ; barre\r\n");

    // The dismantling report: results, then inputs.
    store.m_nPendingDismantling = id;
    // The dismantling report lists the results under text 100 and every input, the tool included,
    // under text 101.
    EXPECT_EQ(page->BuildDismantlingReport(), "Pieces :poudre\r\nDemonte :tonnelet ; barre\r\n");

    // The language's string table gives the separator of its lists.
    store.m_nPendingFormula = nothing;
    // Text 7620, when present, replaces " ; " as the separator between names in a list.
    LoadStrings({{94, "", "Done"}, {95, "", "Made: "}, {98, "", "Used: "}, {3790, "", "nothing"}, {7620, "", ", "},
                 {510, "", "pebble"}, {512, "", "reed"}, {507, "", "bar"}});
    EXPECT_EQ(page->BuildCombinationReport(), "Done\r\nMade: nothing\r\nUsed: pebble, reed, bar\r\n");

    // Each part stops at its 1024-byte buffer, the others still whole.
    LoadStrings({{94, "", "Rapport"},
                 {95, "", "Obtenu :"},
                 {97, "", "Outils :"},
                 {98, "", std::string(1500, 'u')},
                 {507, "", std::string(1500, 'b')},
                 {508, "", "tonnelet"},
                 {509, "", "poudre"}});
    store.m_nPendingFormula = id;
    const std::string report = page->BuildCombinationReport();
    // The tools part is the 8-character label "Outils :" plus 1015 b's, 1023 characters with the
    // terminator in 1024 bytes; the 1500-character label of the used part is cut to 1023 and the
    // name after it never appears.
    EXPECT_EQ(report, "Rapport\r\nObtenu :poudre\r\nOutils :" + std::string(1023 - 8, 'b') + "\r\n" +
                          std::string(1023, 'u') + "\r\n");
}

TEST_F(AtelierCombiningTest, TheDismantlingMachineGivesTheInputsBack)
{
    CInventoryStore& store = GetInventory();
    int32_t id = -1, a = -1, b = -1;
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Caillou", -1, 0), CInventoryObject("Poudre", -1, 0), id, a, b));
    // Naming a pending id as the dismantling one is enough for the next frame to draw the
    // dismantling formula.
    store.m_nPendingDismantling = id;
    Frame();
    EXPECT_EQ(page->m_nDecombiState, 0);
    // Inputs are shown placed as objdecmb while result slots stay voiddecmb, and sign 1 shows
    // frame 1 before the results.
    EXPECT_EQ(Slot(0), "objdecmb(Caillou 0)");
    EXPECT_EQ(Slot(2), "voiddecmb(2)");
    EXPECT_EQ(SignFrame(1), 1);

    // Starting the timer makes the page busy and not ready; the next frame shows the results in
    // their slots.
    page->StartDismantlingTimer();
    EXPECT_FALSE(page->m_bReady);
    EXPECT_TRUE(page->IsBusy());
    Frame();
    EXPECT_EQ(page->m_nDecombiState, 1);
    EXPECT_EQ(Slot(2), "objdecmb(Tonnelet 2)");
    // 3100 ms is past the 3000 ms wait, so the frame after it leaves state 1.
    AdvanceMs(3100);
    Frame();
    EXPECT_EQ(page->m_nDecombiState, 2);
    Frame();
    EXPECT_EQ(page->m_nDecombiState, 3);
    // The dismantling report reads results then inputs, using the labels loaded in SetUp.
    EXPECT_EQ(ShownText(), "Pieces :tonnelet ; barre\r\nDemonte :caillou ; poudre\r\n");
    // The two inputs fly back to the pile and every slot is emptied.
    EXPECT_EQ(page->m_FlyingObjects.size(), 2u);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(i), "voiddecmb(" + std::to_string(i) + ")");
    for (int32_t i = 0; i < 400 && page->m_nDecombiState != 0; ++i)
        Frame();
    EXPECT_EQ(page->m_nDecombiState, 0);
    EXPECT_TRUE(page->m_bReady);
    EXPECT_EQ(store.m_nPendingDismantling, -1);
    EXPECT_EQ(combis->GetPending(id), nullptr);
    // The inputs come back in the order of the rule, Caillou in front; the pending combination is
    // removed and the combining machine never ran.
    EXPECT_EQ(Arrivals(), (std::vector<std::string>{"Caillou", "Poudre"}));
    EXPECT_EQ(page->m_nCombiState, 0);
}

TEST_F(AtelierCombiningTest, AnIdThatNamesNoPendingCombinationCountsAsNone)
{
    CInventoryStore& store = GetInventory();
    int32_t other = -1, a = -1, b = -1;
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Roseau", -1, 0), CInventoryObject("Caillou", -1, 0), other, a, b));
    // A saved id naming nothing pending: a click with an object is refused without making a record.
    store.m_nPendingFormula = other + 7;
    Carry("Casserole");
    // Clicking with an object carried is refused; no new record is made and the saved id is reset
    // to -1.
    page->OnClickFormulaSlot(store.m_SlotMap.at(0));
    EXPECT_EQ(store.m_Carried.m_Name, "Casserole");
    EXPECT_EQ(combis->m_Pending.size(), 1u);
    EXPECT_EQ(store.m_nPendingFormula, -1);
    LeaveDraggedItem();

    // State 3 with the shown id gone: none is shown after it (never the manager's 0).
    combis->RemovePending(other);
    store.m_nPendingFormula = 0;
    // State 3 with a shown id that no longer exists ends in state 0, shows no combination, and
    // sets the page ready.
    page->m_nCombiState = 3;
    page->m_bReady = false;
    Frame();
    EXPECT_EQ(page->m_nCombiState, 0);
    EXPECT_EQ(store.m_nPendingFormula, -1);
    EXPECT_TRUE(page->m_bReady);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(i), "voidcmb(" + std::to_string(i) + ")");

    // A dismantling id naming nothing pending: the combining machine runs.
    store.m_nPendingDismantling = 42;
    page->m_nCombiState = 7;
    Frame();
    EXPECT_EQ(store.m_nPendingDismantling, -1);
    EXPECT_EQ(page->m_nCombiState, 0);
}

TEST_F(AtelierCombiningTest, CycleButtonsFollowTheShownCombinationsPlace)
{
    CInventoryStore& store = GetInventory();
    CWidget* up = page->GetRoot()->FindByName("Up");
    CWidget* down = page->GetRoot()->FindByName("Down");
    // With nothing pending both buttons are disabled.
    page->UpdateCycleButtons();
    EXPECT_FALSE(up->m_bEnabled);
    EXPECT_FALSE(down->m_bEnabled);
    int32_t ids[3];
    int32_t a = -1, b = -1;
    // Three starts of the same pair give three pending combinations, in the order of their ids.
    for (int32_t& id : ids)
        ASSERT_TRUE(combis->StartCombination(CInventoryObject("Roseau", -1, 0), CInventoryObject("Caillou", -1, 0),
                                             id, a, b));
    // The first shown enables only Down, the middle one both, the last only Up.
    const bool expected[3][2] = {{false, true}, {true, true}, {true, false}};
    for (int32_t k = 0; k < 3; ++k)
    {
        store.m_nPendingFormula = ids[k];
        page->UpdateCycleButtons();
        EXPECT_EQ(up->m_bEnabled, expected[k][0]) << k;
        EXPECT_EQ(down->m_bEnabled, expected[k][1]) << k;
    }
}

TEST_F(AtelierCombiningTest, ACombinationShownIsExtendedByTwoMoreObjectsOrLeftPending)
{
    CInventoryStore& store = GetInventory();
    // A shown Casserole + Fruit1 takes Fruit2 only with one more object: a new combination starts.
    int32_t shown = -1, a = -1, b = -1;
    // Casserole with Fruit1 waits for Fruit2 alone, so two more objects cannot both go into it.
    ASSERT_TRUE(combis->StartCombination(CInventoryObject("Casserole", -1, 0), CInventoryObject("Fruit1", -1, 0),
                                         shown, a, b));
    store.m_nPendingFormula = shown;
    CWidget* cell = PutInCell("SangleMoyenne", 3, 0);
    Carry("SangleCourte");
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 3, 0), cell, "voidinv(3 0)"));
    // A new combination is started and shown, while the earlier one stays pending.
    EXPECT_NE(store.m_nPendingFormula, shown);
    EXPECT_NE(combis->GetPending(shown), nullptr);
    EXPECT_EQ(combis->m_Pending.size(), 2u);
    ASSERT_TRUE(RunUntilState(0, 1000));
    ASSERT_TRUE(RunUntilState(1));
    ASSERT_TRUE(RunUntilState(0, 1000));
    // After the new rule is performed and its result has come back, only the earlier combination
    // remains pending.
    EXPECT_EQ(combis->m_Pending.size(), 1u);
    store.m_Arrivals.clear();

    // A shown combination that takes both objects is extended by them, into the slots it answers.
    combis->AddCombi("Combi030", nullptr, "Roseau", "Barre", "Caillou", "Tonnelet", "=", "Soupe");
    int32_t four = -1;
    ASSERT_TRUE(
        combis->StartCombination(CInventoryObject("Roseau", -1, 0), CInventoryObject("Barre", -1, 0), four, a, b));
    ASSERT_EQ(combis->GetPendingRuleId(four), "Combi030");
    store.m_nPendingFormula = four;

    // Two stones: the copy takes one only, and no rule pairs them: refused, the shown one kept.
    cell = PutInCell("Caillou", 3, 0);
    Carry("Caillou");
    EXPECT_FALSE(page->CombineDraggedWith(store.Cell(0, 3, 0), cell, "voidinv(3 0)"));
    EXPECT_EQ(ShownText(), "pas de combinaison");
    EXPECT_EQ(store.m_nPendingFormula, four);
    EXPECT_EQ(combis->m_Pending.size(), 2u);
    LeaveDraggedItem();

    cell = PutInCell("Tonnelet", 3, 0);
    Carry("Caillou");
    const size_t pending = combis->m_Pending.size();
    // Caillou and Tonnelet are both still awaited by Combi030, so they extend the shown
    // combination instead of starting a new one.
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 3, 0), cell, "voidinv(3 0)"));
    EXPECT_EQ(store.m_nPendingFormula, four);
    EXPECT_EQ(combis->m_Pending.size(), pending);
    ASSERT_EQ(page->m_FlyingObjects.size(), 2u);
    // The carried object flies to slot 2 and the target to slot 3, the slots this combination
    // leaves empty after its first two inputs.
    EXPECT_EQ(page->m_FlyingObjects[0].destination, store.m_SlotMap.at(2));
    EXPECT_EQ(page->m_FlyingObjects[1].destination, store.m_SlotMap.at(3));
    EXPECT_TRUE(combis->AreAllInputsFilled(four));
    ASSERT_TRUE(RunUntilState(4));
    ASSERT_TRUE(RunUntilState(1));
    ASSERT_TRUE(RunUntilState(0, 1000));
    EXPECT_EQ(Arrivals(), std::vector<std::string>{"Soupe"});
}

TEST_F(AtelierCombiningTest, ObjectsWithoutAPictureCombineAndFlyShowingNothing)
{
    CInventoryStore& store = GetInventory();
    // Fantome and Esprit have no sprite item, only a rule that names them.
    combis->AddCombi("Combi095", nullptr, "Fantome", "Caillou", "=", "Esprit", nullptr, nullptr);
    CWidget* cell = PutInCell("Caillou", 2, 2);
    Carry("Fantome");
    ASSERT_TRUE(page->CombineDraggedWith(store.Cell(0, 2, 2), cell, "voidinv(2 2)"));
    ASSERT_TRUE(RunUntilState(1));
    EXPECT_EQ(Slot(0), "objcmb(Fantome 0)");
    // A placed or shown object with no picture leaves its slot with the right name and no item.
    EXPECT_EQ(store.m_SlotMap.at(0)->m_pItem, nullptr);
    EXPECT_EQ(Slot(2), "objcmb(Esprit 2)");
    EXPECT_EQ(store.m_SlotMap.at(2)->m_pItem, nullptr);
    ASSERT_TRUE(RunUntilState(3, 1000));
    ASSERT_EQ(page->m_FlyingObjects.size(), 1u);
    // The result's flight still has an item, so a flight never lacks one even when the object has
    // no picture.
    ASSERT_NE(page->m_FlyingObjects[0].item, nullptr);
    ASSERT_TRUE(RunUntilState(0));
    EXPECT_EQ(Arrivals(), std::vector<std::string>{"Esprit"});
}

TEST_F(AtelierCombiningTest, ClicksWhileCarryingCombineWithTheCellOrTheTopOfThePile)
{
    CInventoryStore& store = GetInventory();
    // On a cell: the cell's object is the target, the cell becomes empty.
    CWidget* cell = PutInCell("SangleMoyenne", 5, 0);
    Carry("SangleCourte");
    page->OnClickGridObject(cell);
    EXPECT_EQ(page->m_nCombiState, 7);
    EXPECT_TRUE(store.Cell(0, 5, 0).IsEmpty());
    EXPECT_EQ(cell->m_Name, "voidinv(5 0)");
    ASSERT_EQ(page->m_FlyingObjects.size(), 2u);
    // The carried object leaves from the mouse, the target from the centre of its cell.
    EXPECT_FLOAT_EQ(page->m_FlyingObjects[1].item->GetX(), (170.0f + 5 * 117.0f) / 1024.0f + 0.0908203125f * 0.5f);
    EXPECT_FLOAT_EQ(page->m_FlyingObjects[1].item->GetY(), 64.0f / 768.0f + 0.1236979f * 0.5f);
    ASSERT_TRUE(RunUntilState(1));
    ASSERT_TRUE(RunUntilState(0, 1000));
    store.m_Arrivals.clear();

    // On the top of the pile: the front arrival is the target and leaves the queue.
    page->OnClickGridObject(PutInCell("SangleCourte", 1, 0));
    ForgetCursor();
    AddObjectToInventory("Casserole", -1);
    // The object added last sits in front of the queue and keeps its value 9.
    AddObjectToInventory("SangleMoyenne", 9);
    page->ShowArrivalQueue();
    // With an object carried, the front arrival becomes the target: it leaves the queue and its
    // slot turns into voidcaph(0).
    page->OnClickArrival(store.m_ArrivalSlots.at(0));
    EXPECT_EQ(page->m_nCombiState, 7);
    EXPECT_EQ(Arrivals(), std::vector<std::string>{"Casserole"});
    ASSERT_EQ(page->m_FlyingObjects.size(), 2u);
    EXPECT_EQ(page->m_FlyingObjects[1].object,
              CInventoryObject("SangleMoyenne", 9, page->m_FlyingObjects[1].object.m_nTimeAcquired));
    EXPECT_EQ(store.m_ArrivalSlots.at(0)->m_Name, "voidcaph(0)");
}

TEST_F(AtelierCombiningTest, TheHatsLetterRuleHandsOverToItsZoom)
{
    page->m_bReady = false;
    // Combi004 leaves the page not ready, while Combi003 sets it ready.
    page->CheckZoomRule("Combi004");
    EXPECT_FALSE(page->m_bReady);
    page->CheckZoomRule("Combi003");
    EXPECT_TRUE(page->m_bReady);
}

TEST_F(AtelierCombiningTest, FlyingObjectsAreDrawnWhereTheyAre)
{
    CSprItem* source = dynamic_cast<CSprItem*>(core->FindItem("Caillou"));
    ASSERT_NE(source, nullptr);
    // A copy named "vol", hidden before launch; the drawing below still shows it.
    CSprItem* item = source->CreateCopy("vol", 0.0f, 0.0f);
    item->SetVisible(false);
    page->LaunchObject(CInventoryObject("Caillou", -1, 0), item, 0.5f, 0.25f, GetInventory().m_SlotMap.at(0), false);
    // The probed pixel is empty until the flights are drawn, and the lower pixel stays empty
    // because the flight is drawn only where it is.
    EXPECT_EQ(Pixel(322, 122), 0u);
    page->DrawFlyingObjects();
    EXPECT_EQ(Pixel(322, 122), 0xFFFFFFu);
    EXPECT_EQ(Pixel(322, 362), 0u);
}
} // namespace
