// The inventory store: arrivals, lookups and counts over every place an object can be, the
// carried object's ends, the objects that do more when taken, and ageing over time (also across
// the wrap of the millisecond clock, and held while the game is paused).
#include "GameStateFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "game/inventory/AtelierSave.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"
#include "scene/Widget.h"

#include <cstring>

namespace
{
using gamestate::GameStateTest;

class InventoryStoreTest : public GameStateTest
{
protected:
    // A pending combination of the in-game page's manager with one input of that name in state.
    int32_t AddPending(const char* input, int32_t state)
    {
        CPendingCombi pending;
        CCombiElement element;
        element.m_Object = CInventoryObject(input, -1, timeGetTime());
        element.m_nState = state;
        pending.m_Record.m_Inputs.push_back(element);
        CCombiElement result;
        result.m_Object = CInventoryObject(input, -1, timeGetTime());
        result.m_nState = COMBI_PLACED;
        pending.m_Record.m_Results.push_back(result);
        const int32_t id = NewCombiId();
        page.combis.m_Pending[id] = pending;
        return id;
    }
};

// A workshop page that records what the store asks of it.
class RecordingAtelier : public CAtelierInterface
{
public:
    RecordingAtelier() : CAtelierInterface(1024, 768) {}
    void ShowTimedMessage(const char* text, uint32_t time) override
    {
        messages.push_back(std::string(text) + "/" + std::to_string(time));
    }
    void UpdateInfoScroll() override { ++infoScrolls; }
    void StartDrag() override { ++drags; }
    std::vector<std::string> messages;
    int infoScrolls = 0;
    int drags = 0;
};

TEST_F(InventoryStoreTest, ArrivalsEnterAtTheFrontAndLeaveFromIt)
{
    CSprItem* key = AddCoreSprite("Clef");
    SetClockMs(5000);
    EXPECT_EQ(AddObjectToInventory("Clef", -1), key);
    AdvanceMs(10);
    EXPECT_EQ(AddObjectToInventory("Lampe", 7), nullptr); // no core item of that name

    CInventoryStore& store = GetInventory();
    ASSERT_EQ(store.m_Arrivals.size(), 2u);
    EXPECT_EQ(store.m_Arrivals.front(), CInventoryObject("Lampe", 7, 5010));
    EXPECT_EQ(PopArrivedObject(), CInventoryObject("Lampe", 7, 5010));
    EXPECT_EQ(PopArrivedObject(), CInventoryObject("Clef", -1, 5000));
    // An empty queue answers the empty object.
    EXPECT_EQ(PopArrivedObject(), CInventoryObject("", -1, 0xFFFFFFFFu));
}

TEST_F(InventoryStoreTest, LookupsAndCountsVisitEveryPlace)
{
    CInventoryStore& store = GetInventory();
    store.m_Carried = CInventoryObject("Corde", -1, 0);
    AddObjectToInventory("Corde", -1);
    store.Cell(0, 0, 0) = CInventoryObject("Corde", -1, 0);
    store.Cell(11, 5, 2) = CInventoryObject("Corde", -1, 0);
    store.Cell(4, 2, 1) = CInventoryObject("Pince", -1, 0);
    AddPending("Pince", COMBI_PLACED);
    AddPending("Pince", COMBI_NAMED); // shown but not placed: not held
    AddPending("Vis", COMBI_PLACED);

    struct Case
    {
        const char* name;
        bool has;
        bool hasWithPending;
        int32_t count;
    } cases[] = {
        {"Corde", true, true, 4},  // carried, arrival, two cells
        {"Pince", true, true, 2},  // a cell and a placed input (results are not counted)
        {"Vis", false, true, 1},   // only placed in a pending combination
        {"corde", false, false, 0}, // names are compared exactly
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HasObject(c.name, false), c.has) << c.name;
        EXPECT_EQ(HasObject(c.name, true), c.hasWithPending) << c.name;
        EXPECT_EQ(CountObject(c.name), c.count) << c.name;
    }
    // Looking up made every cell of every tab.
    for (const auto& tab : store.m_Tabs)
        EXPECT_EQ(tab.size(), size_t(INVENTORY_COLUMNS * INVENTORY_ROWS));
}

TEST_F(InventoryStoreTest, SomeObjectsDoMoreWhenTaken)
{
    AddObjectToInventory("ChlorureDeSodium", -1);
    PopArrivedObject(); // consumed later: the flag stays
    EXPECT_EQ(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"), 1);
    EXPECT_EQ(GetAtelierFlag("Other"), 0);

    AddObjectToInventory("TableauLumen", -1);
    AddObjectToInventory("TableauTunnel", -1);
    const std::vector<std::string> expected = {
        "AddNewsSpr spr\\I_Journal_TableauLumen.spr", "AddNewsText 2997", "AddNewsText 2998",
        "AddNewsText 2999", "AddNewsText 3000", "AddNewsSpr spr\\I_Journal_TableauTunnel.spr",
        "AddNewsText 2991", "AddNewsText 2992", "AddNewsText 2993",
    };
    EXPECT_EQ(core->commands, expected);

    // A reset forgets the flags and the objects.
    ResetInventory();
    EXPECT_EQ(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"), 0);
    EXPECT_EQ(CountObject("TableauLumen"), 0);
}

TEST_F(InventoryStoreTest, CarriedObjectGoesBackOrIsGone)
{
    CInventoryStore& store = GetInventory();
    auto carry = [&](const char* name) {
        store.m_Carried = CInventoryObject(name, 3, 100);
        store.m_pDragSprite = AddCoreSprite("tmp")->CreateCopy(name, 0, 0);
        core->RemoveItem(core->FindItem("tmp"));
        page.Drag(store.m_pDragSprite);
        core->AttachCursorItem(store.m_pDragSprite->CreateCopy("MouseLink", 0, 0), 0.1f, 0.1f);
    };

    carry("Marteau");
    AddObjectToInventory("Clou", -1);
    ReturnDraggedItem();
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_EQ(page.GetDraggedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
    ASSERT_EQ(store.m_Arrivals.size(), 2u);
    EXPECT_EQ(store.m_Arrivals.front(), CInventoryObject("Marteau", 3, 100));

    carry("Marteau");
    LeaveDraggedItem();
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(page.GetDraggedItem(), nullptr);
    EXPECT_NE(core->GetAttachedItem(), nullptr); // leaving keeps the cursor item
    EXPECT_EQ(CountObject("Marteau"), 1);

    // Discarding with nothing carried still takes the cursor item away.
    DiscardDraggedItem();
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
    carry("Marteau");
    DiscardDraggedItem();
    EXPECT_EQ(CountObject("Marteau"), 1);
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
    // Nothing carried: returning does nothing.
    ReturnDraggedItem();
    EXPECT_EQ(store.m_Arrivals.size(), 2u);
}

TEST_F(InventoryStoreTest, TextIdsComeFromTheInGamePagesItems)
{
    CItem* item = AddCoreSprite("Clef");
    item->m_DescrId = 120;
    item->m_LongDescrId = 121;
    item->m_ThirdDescrId = 122;
    ASSERT_TRUE(page.AddItem(item));
    const CInventoryObject key("Clef", -1, 0);
    EXPECT_EQ(GetObjectTextId(key), 120);
    EXPECT_EQ(GetObjectInfoTextId(key), 121);
    EXPECT_EQ(GetObjectThirdTextId(key), 122);
    const CInventoryObject unknown("Rien", -1, 0);
    EXPECT_EQ(GetObjectTextId(unknown), -1);
    EXPECT_EQ(GetObjectInfoTextId(unknown), -1);
    page.ClearItems();
}

TEST_F(InventoryStoreTest, InfoTextIsCutToItsBuffer)
{
    CInventoryStore& store = GetInventory();
    const std::string longText(3 * INVENTORY_INFO_TEXT_SIZE, 'x');
    store.SetInfoText(longText.c_str());
    EXPECT_EQ(std::strlen(store.GetInfoText()), INVENTORY_INFO_TEXT_SIZE - 1);
    store.SetInfoText("court");
    EXPECT_STREQ(store.GetInfoText(), "court");
    store.SetInfoText(store.GetInfoText() + 1); // its own tail
    EXPECT_STREQ(store.GetInfoText(), "ourt");
    store.SetInfoText(nullptr);
    EXPECT_STREQ(store.GetInfoText(), "");
}

// Ageing, frame by frame, from two clock origins: an ordinary one and one 300 ms before the
// millisecond clock wraps, so that the objects age across the wrap.
TEST_F(InventoryStoreTest, ObjectsAgeByTheClockAlsoAcrossItsWrap)
{
    const uint64_t origins[] = {1000000, (uint64_t(1) << 32) - 300};
    for (uint64_t origin : origins)
    {
        SCOPED_TRACE(origin);
        ResetInventory();
        page.events.clear();
        page.combis.m_Pending.clear();
        CInventoryStore& store = GetInventory();
        SetClockMs(origin);
        const uint32_t start = timeGetTime();

        AddObjectToInventory("Champignon", -1);
        store.Cell(2, 1, 1) = CInventoryObject("Champignon", -1, start);
        store.m_Carried = CInventoryObject("Champignon", -1, start);
        AddObjectToInventory("BidonDePeintureDeKlipso", -1);
        AddPending("Champignon", COMBI_PLACED); // placed in a combination: never ages

        struct Step
        {
            uint32_t at; // ms after the start
            int32_t mushrooms;
            int32_t paint;
            int32_t dried;
            size_t events; // events the in-game page has had so far
        } steps[] = {
            {0, 4, 1, 0, 0},          {7999, 4, 1, 0, 0},       {8000, 4, 1, 0, 0},
            {8001, 1, 1, 0, 1},       {8002, 1, 1, 0, 1},       {180000, 1, 1, 0, 1},
            {180001, 1, 0, 1, 2},     {360001, 1, 0, 1, 2},     {360002, 1, 0, 1, 2},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.at);
            SetClockMs(origin + step.at);
            UpdateAgingObjects(timeGetTime(), nullptr);
            EXPECT_EQ(CountObject("Champignon"), step.mushrooms);
            EXPECT_EQ(CountObject("BidonDePeintureDeKlipso"), step.paint);
            EXPECT_EQ(CountObject("BidonDePeintureSeche"), step.dried);
            EXPECT_EQ(page.events.size(), step.events);
        }
        EXPECT_EQ(page.events, (std::vector<std::string>{"SoundEvent MushroomExplosion 0", "StartEffectLegerete"}));
        EXPECT_TRUE(store.m_Carried.IsEmpty());
        EXPECT_EQ(store.Cell(2, 1, 1), CInventoryObject());
        // The dried can is a new object: a fresh combination id, its time restarted.
        ASSERT_EQ(store.m_Arrivals.size(), 1u);
        const CInventoryObject& dried = store.m_Arrivals.front();
        EXPECT_EQ(dried.m_Name, "BidonDePeintureSeche");
        EXPECT_GT(dried.m_nValue, 0);
        EXPECT_EQ(dried.m_nTimeAcquired, uint32_t(start + 180001u));
    }
}

// The game paused (the menu in place of the level) holds the ageing: a mushroom taken 5 s before
// a pause of 20 s goes 3 s into play after it, not at once. A save made during the pause gives
// it back with those 3 s whenever it is loaded: at once, or after the mushroom had gone.
TEST_F(InventoryStoreTest, NothingAgesWhileTheGameIsPaused)
{
    SetClockMs(100000);
    AddObjectToInventory("Champignon", -1);
    save::COutput saved;
    struct Step
    {
        const char* what;
        uint32_t advance; // ms, before the step's look
        int32_t mushrooms;
    } steps[] = {
        {"play", 5000, 1}, {"pause", 20000, 1}, {"save", 0, 1},    {"load", 0, 1}, {"resume", 2999, 1},
        {"play", 2, 0},    {"load", 1000, 1},   {"play", 3000, 1}, {"play", 1, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        if (what == "pause" || what == "resume")
            core->SetDialogMode(what == "pause");
        AdvanceMs(step.advance);
        if (what == "save")
        {
            ASSERT_TRUE(SaveAtelier(saved));
        }
        if (what == "load")
        {
            CReader in(saved.Data().data(), saved.Size());
            ASSERT_TRUE(LoadAtelier(in));
        }
        UpdateAgingObjects(timeGetTime(), nullptr);
        EXPECT_EQ(CountObject("Champignon"), step.mushrooms);
    }
    EXPECT_EQ(page.events, std::vector<std::string>(2, "SoundEvent MushroomExplosion 0"));
}

TEST_F(InventoryStoreTest, AgedObjectsUpdateTheWorkshopsWidgets)
{
    RecordingAtelier atelier;
    CInventoryStore& store = GetInventory();
    AddCoreSprite("Champignon");
    AddCoreSprite("BidonDePeintureSeche", 0.3f, 0.4f);
    SetClockMs(50000);

    // Tab 1 is the current one: its cells have widgets; tab 0's do not.
    store.m_nCurrentTab = 1;
    CWidget cell("objinv(Champignon 3 2)", 0, 0, 0.1f, 0.1f, ANCHOR_RELATIVE, 10, false, false);
    cell.AttachItem(new CSprItem());
    CWidget paintCell("objinv(BidonDePeintureDeKlipso 0 1)", 0, 0, 0.1f, 0.1f, ANCHOR_RELATIVE, 10, false, false);
    CWidget slot0("objcaph(Champignon 0)", 0, 0, 0.1f, 0.1f, ANCHOR_RELATIVE, 10, false, false);
    CWidget slot1("objcaph(BidonDePeintureDeKlipso 1)", 0, 0, 0.1f, 0.1f, ANCHOR_RELATIVE, 10, false, false);
    store.m_CellMap[InventoryCell(3, 2)] = &cell;
    store.m_CellMap[InventoryCell(0, 1)] = &paintCell;
    store.m_ArrivalSlots[0] = &slot0;
    store.m_ArrivalSlots[1] = &slot1;
    store.Cell(1, 3, 2) = CInventoryObject("Champignon", -1, 50000);
    store.Cell(1, 0, 1) = CInventoryObject("BidonDePeintureDeKlipso", -1, 50000);
    store.Cell(0, 3, 2) = CInventoryObject("Champignon", -1, 50000);
    AddObjectToInventory("BidonDePeintureDeKlipso", -1);
    AddObjectToInventory("Champignon", -1);

    SetClockMs(50000 + 180001);
    EXPECT_TRUE(ReplaceAgedObjects("Champignon", "", 8000, &atelier));
    EXPECT_EQ(cell.m_Name, "voidinv(3 2)");
    EXPECT_EQ(cell.m_nHintId, 75);
    EXPECT_EQ(cell.m_pItem, nullptr);
    EXPECT_EQ(slot0.m_Name, "voidcaph(0)");
    EXPECT_EQ(slot0.m_nHintId, 73);

    EXPECT_TRUE(ReplaceAgedObjects("BidonDePeintureDeKlipso", "BidonDePeintureSeche", 180000, &atelier));
    EXPECT_EQ(paintCell.m_Name, "objinv(BidonDePeintureSeche 0 1)");
    ASSERT_NE(paintCell.m_pItem, nullptr);
    EXPECT_EQ(paintCell.m_pItem->GetName(), "objinv(BidonDePeintureSeche 0 1)");
    // The vanished mushroom left the queue: the can is arrival 0 now, shown in slot 0.
    EXPECT_EQ(slot0.m_Name, "objcaph(BidonDePeintureSeche 0)");
    EXPECT_EQ(slot1.m_Name, "objcaph(BidonDePeintureDeKlipso 1)");
    EXPECT_EQ(store.Cell(1, 0, 1).m_Name, "BidonDePeintureSeche");
    EXPECT_FALSE(ReplaceAgedObjects("BidonDePeintureDeKlipso", "BidonDePeintureSeche", 180000, &atelier));
    slot0.DeleteItem();
    paintCell.DeleteItem();
}

TEST_F(InventoryStoreTest, CarriedObjectsAgeUnderTheCursor)
{
    RecordingAtelier atelier;
    CInventoryStore& store = GetInventory();
    // The objects' core items are not drawn themselves: the copy under the mouse is.
    AddCoreSprite("BidonDePeintureSeche", 0.3f, 0.4f)->SetVisible(false);
    SetClockMs(1000);
    store.m_Carried = CInventoryObject("BidonDePeintureDeKlipso", -1, 1000);
    store.m_pDragSprite = new CSprItem();
    page.Drag(store.m_pDragSprite);
    core->AttachCursorItem(new CSprItem(), 0.0f, 0.0f);

    SetClockMs(1000 + 180001);
    EXPECT_TRUE(ReplaceAgedObjects("BidonDePeintureDeKlipso", "BidonDePeintureSeche", 180000, &atelier));
    EXPECT_EQ(store.m_Carried.m_Name, "BidonDePeintureSeche");
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(store.m_pDragSprite->GetName(), "BidonDePeintureSeche");
    EXPECT_FLOAT_EQ(store.m_pDragSprite->GetX(), 0.3f);
    EXPECT_EQ(page.GetDraggedItem(), store.m_pDragSprite);
    EXPECT_EQ(atelier.infoScrolls, 1);
    ASSERT_NE(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem()->GetName(), "MouseLink");
    EXPECT_TRUE(core->GetAttachedItem()->IsVisible());
    EXPECT_FLOAT_EQ(core->GetAttachedOffsetX(), 50.0f / 1024.0f);
    EXPECT_FLOAT_EQ(core->GetAttachedOffsetY(), 50.0f / 768.0f);

    // A carried mushroom vanishes and the workshop's message is cleared.
    store.m_Carried = CInventoryObject("Champignon", -1, timeGetTime());
    AdvanceMs(8001);
    EXPECT_TRUE(ReplaceAgedObjects("Champignon", "", 8000, &atelier));
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_EQ(atelier.m_nCursorIndex, 8);
    EXPECT_EQ(atelier.messages, std::vector<std::string>{" /4294967295"});
    DiscardDraggedItem();
}

TEST_F(InventoryStoreTest, WorkshopChangesTheCarriedObject)
{
    RecordingAtelier atelier;
    CInventoryStore& store = GetInventory();
    AddCoreSprite("BouteilleVide");
    store.m_Carried = CInventoryObject("BouteillePleine", -1, 0);
    atelier.ChangeDraggedObject("Autre", "BouteilleVide");
    EXPECT_EQ(store.m_Carried.m_Name, "BouteillePleine");
    atelier.ChangeDraggedObject("BouteillePleine", "BouteilleVide");
    EXPECT_EQ(store.m_Carried.m_Name, "BouteilleVide");
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(atelier.drags, 1);
    atelier.ChangeDraggedObject("BouteilleVide", "");
    EXPECT_TRUE(store.m_Carried.IsEmpty());
    EXPECT_EQ(store.m_pDragSprite, nullptr);
    EXPECT_EQ(atelier.m_nCursorIndex, 8);
}

TEST_F(InventoryStoreTest, ObjectsKeepTheirAgeThroughASave)
{
    const CInventoryObject object("Champignon", 12, 0xFFFFFF00u); // taken just before the wrap
    save::COutput out;
    object.Write(out, 0x100u); // 512 ms later, after the wrap
    CInventoryObject read;
    CReader in(out.Data().data(), out.Data().size());
    ASSERT_TRUE(read.Read(in, 0x1000u));
    EXPECT_EQ(read, CInventoryObject("Champignon", 12, 0x1000u - 0x200u));

    // Every shortened copy fails and leaves the object as it was.
    for (size_t size = 0; size < out.Size(); ++size)
    {
        CInventoryObject untouched("Before", 1, 2);
        CReader shortIn(out.Data().data(), size);
        EXPECT_FALSE(untouched.Read(shortIn, 0)) << size;
        EXPECT_EQ(untouched, CInventoryObject("Before", 1, 2));
    }
    // A name longer than names may be is refused.
    save::COutput longName;
    CInventoryObject(std::string(300, 'n'), 1, 0).Write(longName, 0);
    CReader longIn(longName.Data().data(), longName.Size());
    EXPECT_FALSE(read.Read(longIn, 0));
}
} // namespace
