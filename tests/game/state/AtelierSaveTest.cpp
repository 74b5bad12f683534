// The workshop's part of saved games: the chunk's bytes as laid out, the store coming back with
// its ages, a saved drag carried again (or arriving when its sprite cannot be made), and damaged
// bodies refused with the store and the manager as they were.
#include "GameStateFixture.h"

#include "game/SaveFile.h"
#include "game/inventory/AtelierSave.h"
#include "game/inventory/Objectives.h"
#include "platform/files/Reader.h"
#include "platform/spr/SprWriter.h"
#include "platform/system/Clock.h"
#include "resources/FileManager.h"
#include "scene/SaveFormat.h"
#include "scene/SprLib.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using gamestate::GameStateTest;

// A witness of the state before a load: an arrival, a carried object, a flag and a pending
// combination.
constexpr int32_t WITNESS_PENDING = 41;

// Fixture that puts both objectives back to -1 at the start and end of each test, so ExpectWitness
// can check GetObjective() against -1. It also remembers whether UseDataFolder started the sprite
// library, so teardown releases the library only in that case.
class AtelierSaveTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        // Every test starts from objective -1 and priority objective -1. These are also the values
        // an empty workshop writes in its state block.
        RestoreObjectives(-1, -1);
    }

    void TearDown() override
    {
        RestoreObjectives(-1, -1);
        GameStateTest::TearDown();
        // The sprite library is released after the base teardown, and only when UseDataFolder
        // initialized it.
        if (m_bSprites)
            ReleaseSprLib();
    }

    // The core's file manager over a loose data folder holding a one-frame sheet "Spr\Cle.SPR".
    void UseDataFolder()
    {
        CFileManager* files = core->GetFileManager();
        // Dev mode with a root path lets the manager read loose files from the temporary folder.
        // The drag tests resolve relative paths such as "Spr\\Cle.SPR" under its CMN/CMN folder.
        files->SetDevMode(true);
        files->SetRootPath(dir.Path().c_str());
        InitializeSprLib();
        m_bSprites = true;
        // One 4 by 4 frame of a single colour (sixteen pixels) is enough for CSprItem::Create and
        // HasSprite to succeed.
        std::vector<spr::SheetFrameSource> frames(1);
        frames[0].picture = {4, 4, std::vector<uint32_t>(16, 0xFF00FF00u)};
        const std::vector<uint8_t> bytes = spr::WriteSheet(frames);
        test::MakeDirs(dir / "CMN/CMN/Spr");
        test::WriteFile(dir / "CMN/CMN/Spr/Cle.SPR", std::string(bytes.begin(), bytes.end()));
    }

    void Fill()
    {
        // The third CInventoryObject argument is a clock stamp, and an object's age is the clock
        // minus that stamp. At 10000 ms, stamps 9000 and 2000 give ages 1000 and 8000, and the
        // objects added next get age 0.
        SetClockMs(10000);
        CInventoryStore& store = GetInventory();
        // Cell takes tab, row, column. The two cells sit at opposite corners: tab 0 row 0 column
        // 0, and tab 11 row 5 column 2. The patch test refuses row 6 and column 3.
        store.Cell(0, 0, 0) = CInventoryObject("Champignon", -1, 9000);
        store.Cell(11, 5, 2) = CInventoryObject("Clef", 4, 2000);
        AddObjectToInventory("Corde", -1);
        AddObjectToInventory("ChlorureDeSodium", -1);
        // This carried object has no drag sprite, so there is no file to rebuild one from. After a
        // load it becomes the first arrival rather than being carried.
        store.m_Carried = CInventoryObject("BidonDePeintureDeKlipso", -1, 5000);
        // These fields make up the state block, together with the objective and priority objective
        // set below. They are written in the order formula, dismantling, tab, objective, priority.
        store.m_nPendingFormula = 3;
        store.m_nPendingDismantling = -1;
        store.m_nCurrentTab = 7;
        store.m_PerformedRules = {"Combi003", "Combi010"};
        SetObjective(120);
        SetPriorityObjective(121);
    }

    // Gives the store and the page's combination manager some content that any successful load
    // would replace. A refused load must leave all of it in place. The pending combination is
    // keyed by WITNESS_PENDING.
    void AddWitness()
    {
        AddObjectToInventory("Temoin", -1);
        SetAtelierFlag("FlagTemoin", 5);
        CPendingCombi pending;
        CCombiElement input;
        input.m_Object = CInventoryObject("Vis", -1, 8000);
        input.m_nState = COMBI_PLACED;
        pending.m_Record.m_Inputs = {input};
        page.combis.m_Pending[WITNESS_PENDING] = pending;
    }

    void ExpectWitness(const std::string& what)
    {
        // Each check covers one part of the witness: an arrival, a flag, the single pending
        // combination under its key, and the objective still at -1.
        EXPECT_EQ(CountObject("Temoin"), 1) << what;
        EXPECT_EQ(GetAtelierFlag("FlagTemoin"), 5) << what;
        EXPECT_EQ(page.combis.m_Pending.size(), 1u) << what;
        EXPECT_EQ(page.combis.m_Pending.count(WITNESS_PENDING), 1u) << what;
        EXPECT_EQ(GetObjective(), -1) << what;
    }

    test::TempDir dir;
    bool m_bSprites = false;
};

// Returns the bytes as vectors, so gtest can print both sides when a layout comparison fails.
std::vector<unsigned char> Bytes(const save::COutput& out) { return out.Data(); }

// A workshop body ends with the combination manager's own save. The layout tests append these
// bytes instead of spelling them out.
std::vector<unsigned char> ManagerBlock(const CCombiManager& combis)
{
    save::COutput out;
    EXPECT_TRUE(combis.Save(out));
    return out.Data();
}

// Writes an object record as the layout has it: name, age, value.
void Object(save::COutput& out, const char* name, uint32_t age, int32_t value)
{
    out.String(name);
    // The unsigned age is written as a 32-bit bit pattern through the cast.
    out.I32(int32_t(age));
    out.I32(value);
}

// The empty layout is a tab count of 12, then twelve pairs of tab index and cell count 0. After
// that come an arrival count, a drag flag, five state values, a flag count and a rule count. That
// totals 4 + 96 + 4 + 4 + 20 + 4 + 4 = 136 bytes.
TEST_F(AtelierSaveTest, AnEmptyWorkshopIs136BytesBeforeTheManagersBlock)
{
    save::COutput out;
    ASSERT_TRUE(SaveAtelier(out));

    save::COutput expected;
    expected.I32(12);
    for (int32_t tab = 0; tab < 12; ++tab)
    {
        expected.I32(tab);
        expected.I32(0);
    }
    expected.I32(0); // arrivals
    expected.I32(0); // no drag
    for (int32_t value : {-1, -1, 0, -1, -1})
        expected.I32(value);
    expected.I32(0); // flags
    expected.I32(0); // performed rules
    // Checks the hand-built expectation itself before it is compared with what SaveAtelier wrote.
    ASSERT_EQ(expected.Size(), 136u);
    const std::vector<unsigned char> block = ManagerBlock(page.combis);
    expected.Bytes(block.data(), block.size());
    EXPECT_EQ(Bytes(out), Bytes(expected));
}

TEST_F(AtelierSaveTest, TheBodyIsLaidOutCellByCellAndEntryByEntry)
{
    UseDataFolder();
    SetClockMs(50000);
    CInventoryStore& store = GetInventory();
    // Row-major: (0, 2) comes before (1, 0); a looked-up empty cell is not written.
    store.Cell(3, 1, 0) = CInventoryObject("B", 2, 49000);
    store.Cell(3, 0, 2) = CInventoryObject("A", 1, 49900);
    // Only looks the cell up. The tab still reports two cells, so a cell that stays empty is not
    // written.
    store.Cell(3, 4, 1);
    store.m_Arrivals = {CInventoryObject("Front", -1, 40000), CInventoryObject("Back", 9, 50000)};
    store.m_Carried = CInventoryObject("Cle", 6, 45000);
    store.m_pDragSprite = new CSprItem();
    ASSERT_TRUE(store.m_pDragSprite->Create("Cle", "Spr\\Cle.SPR", -1, 0, 0, 800, 600, false));
    store.m_nPendingFormula = 4;
    store.m_nPendingDismantling = 5;
    store.m_nCurrentTab = 3;
    SetObjective(200);
    store.m_Flags = {{"Zed", 1}, {"Alpha", -2}};
    store.m_PerformedRules = {"Combi130", "Combi001"};

    save::COutput out;
    ASSERT_TRUE(SaveAtelier(out));

    save::COutput expected;
    expected.I32(12);
    for (int32_t tab = 0; tab < 12; ++tab)
    {
        expected.I32(tab);
        // Only tab 3 holds cells. Each cell entry is row, column, then the object record.
        expected.I32(tab == 3 ? 2 : 0);
        if (tab != 3)
            continue;
        expected.I32(0);
        expected.I32(2);
        // At 50000 ms, "A" stamped 49900 has age 100 and "B" stamped 49000 has age 1000. Row 0
        // column 2 is written before row 1 column 0.
        Object(expected, "A", 100, 1);
        expected.I32(1);
        expected.I32(0);
        Object(expected, "B", 1000, 2);
    }
    expected.I32(2);
    // Arrivals keep their order. "Front" is 50000 - 40000 = 10000 old, and "Back", stamped at the
    // save time, is 0 old.
    Object(expected, "Front", 10000, -1);
    Object(expected, "Back", 0, 9);
    // A drag flag of 1 is followed by the carried object ("Cle", age 5000) and then the file its
    // sprite was created from.
    expected.I32(1);
    Object(expected, "Cle", 5000, 6);
    expected.String("Spr\\Cle.SPR");
    // The state block: pending formula 4, dismantling 5, tab 3, objective 200, priority -1.
    for (int32_t value : {4, 5, 3, 200, -1})
        expected.I32(value);
    // Flags and performed rules come out in name order, "Alpha" before "Zed" and "Combi001" before
    // "Combi130", whatever order they were set in.
    expected.I32(2);
    expected.String("Alpha");
    expected.I32(-2);
    expected.String("Zed");
    expected.I32(1);
    expected.I32(2);
    expected.String("Combi001");
    expected.String("Combi130");
    const std::vector<unsigned char> block = ManagerBlock(page.combis);
    expected.Bytes(block.data(), block.size());
    EXPECT_EQ(Bytes(out), Bytes(expected));
    LeaveDraggedItem();
}

// The same body is loaded at 70000 ms and at 2^32 + 1500 ms. The 32-bit clock then reads 1500, so
// the rebuilt stamps must wrap while ages stay the same.
TEST_F(AtelierSaveTest, TheStoreComesBackWithItsAgesAcrossClocks)
{
    // Saved at 10 s, loaded a minute later, and loaded again after the clock wrapped.
    for (uint64_t loadMs : {uint64_t(70000), (uint64_t(1) << 32) + 1500})
    {
        ResetInventory();
        Fill();
        // Equals 10000, the clock Fill set.
        const uint32_t saved = timeGetTime();
        save::COutput out;
        ASSERT_TRUE(SaveAtelier(out));

        ResetInventory();
        RestoreObjectives(-1, -1);
        SetAtelierFlag("AlreadySet", 3); // a flag the file does not name goes
        SetClockMs(loadMs);
        const uint32_t now = timeGetTime();
        CReader in(out.Data().data(), out.Size());
        ASSERT_TRUE(LoadAtelier(in)) << loadMs;
        // The load must use up the whole body, including the manager's trailing block.
        EXPECT_TRUE(in.AtEnd());

        CInventoryStore& store = GetInventory();
        // Stamps are rebuilt as the load clock minus the saved age. With now = 1500, Clef's stamp
        // is 1500 - 8000, which wraps in uint32. GetAge(now) still gives 8000 through unsigned
        // subtraction.
        EXPECT_EQ(store.Cell(0, 0, 0), CInventoryObject("Champignon", -1, now - (saved - 9000)));
        EXPECT_EQ(store.Cell(11, 5, 2), CInventoryObject("Clef", 4, now - (saved - 2000)));
        EXPECT_EQ(store.Cell(0, 0, 0).GetAge(now), 1000u);
        EXPECT_TRUE(store.Cell(3, 2, 1).IsEmpty());
        // The carried object had no sprite, so no file to make one of: it arrives first instead of
        // being carried without a sprite.
        ASSERT_EQ(store.m_Arrivals.size(), 3u);
        EXPECT_EQ(store.m_Arrivals[0], CInventoryObject("BidonDePeintureDeKlipso", -1, now - (saved - 5000)));
        EXPECT_EQ(store.m_Arrivals[1].m_Name, "ChlorureDeSodium");
        EXPECT_EQ(store.m_Arrivals[2].m_Name, "Corde");
        // Corde was added at the save clock, so it was saved with age 0 and still reads 0 after
        // the load.
        EXPECT_EQ(store.m_Arrivals[2].GetAge(now), 0u);
        EXPECT_EQ(store.m_nPendingFormula, 3);
        EXPECT_EQ(store.m_nPendingDismantling, -1);
        EXPECT_EQ(store.m_nCurrentTab, 7);
        EXPECT_EQ(GetObjective(), 120);
        EXPECT_EQ(GetPriorityObjective(), 121);
        EXPECT_EQ(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"), 1);
        // A flag that is not in the store reads as 0. The store holds exactly the one flag from
        // the file.
        EXPECT_EQ(GetAtelierFlag("AlreadySet"), 0);
        EXPECT_EQ(store.m_Flags.size(), 1u);
        EXPECT_EQ(store.m_PerformedRules, (std::set<std::string>{"Combi003", "Combi010"}));
        EXPECT_TRUE(store.m_Carried.IsEmpty());
        // Reattach stays off because no drag was restored.
        EXPECT_FALSE(store.m_bReattach);
    }
}

// A load in a game under way keeps nothing of it: the objects of a tab the body does not hold
// (a body may hold fewer than twelve tab blocks), the flags it does not name (the workshop's
// first-opening help, a combination's once-only reward).
TEST_F(AtelierSaveTest, ALoadKeepsNoTabOrFlagOfTheGameBefore)
{
    // The whole body holds all twelve tabs. The second body holds a single block for tab 11, with
    // Clef at row 5 column 2, followed by empty arrivals, no drag, the default state, no flags, no
    // rules and a fresh manager's block.
    save::COutput whole;
    Fill();
    ASSERT_TRUE(SaveAtelier(whole));
    save::COutput oneTab;
    oneTab.I32(1);
    oneTab.I32(11);
    oneTab.I32(1);
    oneTab.I32(5);
    oneTab.I32(2);
    Object(oneTab, "Clef", 0, 4);
    for (int32_t value : {0, 0, -1, -1, 0, -1, -1, 0, 0}) // no arrival, no drag, the state, no flag or rule
        oneTab.I32(value);
    CCombiManager fresh;
    ASSERT_TRUE(fresh.Save(oneTab));

    for (const save::COutput* body : {&whole, &oneTab})
    {
        ResetInventory();
        CInventoryStore& store = GetInventory();
        // Tab 4 appears in neither body. Cell (0, 0, 0) is written only by the whole body, so in
        // the one-tab case it must be emptied even though its tab block is absent.
        store.Cell(4, 1, 1) = CInventoryObject("SangleLongue", 7, 0);
        store.Cell(0, 0, 0) = CInventoryObject("Plume", 8, 0);
        SetAtelierFlag("HelpMessage3784", 1);
        SetAtelierFlag("Combi130", 1);
        CReader in(body->Data().data(), body->Size());
        ASSERT_TRUE(LoadAtelier(in));
        const bool isWhole = body == &whole;
        EXPECT_TRUE(store.Cell(4, 1, 1).IsEmpty()) << isWhole;
        EXPECT_EQ(store.Cell(0, 0, 0).m_Name, isWhole ? "Champignon" : "") << isWhole;
        EXPECT_EQ(store.Cell(11, 5, 2).m_Name, "Clef") << isWhole;
        EXPECT_EQ(GetAtelierFlag("HelpMessage3784"), 0) << isWhole;
        EXPECT_EQ(GetAtelierFlag("Combi130"), 0) << isWhole;
        EXPECT_EQ(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"), isWhole ? 1 : 0) << isWhole;
    }
}

TEST_F(AtelierSaveTest, ASavedDragIsCarriedAgainUnderTheMouse)
{
    UseDataFolder();
    SetClockMs(20000);
    CInventoryStore& store = GetInventory();
    // At 20000 ms the stamp 15000 gives age 5000. Loaded at 90000 ms, the stamp comes back as
    // 90000 - 5000 = 85000.
    store.m_Carried = CInventoryObject("Cle", 6, 15000);
    store.m_pDragSprite = new CSprItem();
    ASSERT_TRUE(store.m_pDragSprite->Create("Cle", "Spr\\Cle.SPR", -1, 0, 0, 800, 600, false));
    save::COutput out;
    ASSERT_TRUE(SaveAtelier(out));

    // Another object carried at the time of the load is replaced.
    LeaveDraggedItem();
    // A different object, whose sprite is the page's current drag. The load drops it without
    // turning it into an arrival, as the CountObject check shows.
    store.m_Carried = CInventoryObject("Autre", -1, 0);
    store.m_pDragSprite = new CSprItem();
    page.Drag(store.m_pDragSprite);
    SetClockMs(90000);
    CReader in(out.Data().data(), out.Size());
    ASSERT_TRUE(LoadAtelier(in));
    EXPECT_EQ(store.m_Carried, CInventoryObject("Cle", 6, 85000));
    ASSERT_NE(store.m_pDragSprite, nullptr);
    EXPECT_EQ(store.m_pDragSprite->m_Name, "Cle");
    EXPECT_EQ(store.m_pDragSprite->GetFile(), "Spr\\Cle.SPR");
    EXPECT_TRUE(store.m_pDragSprite->HasSprite());
    EXPECT_EQ(page.GetDraggedItem(), store.m_pDragSprite);
    EXPECT_TRUE(store.m_bReattach);
    EXPECT_TRUE(store.m_Arrivals.empty());
    EXPECT_EQ(CountObject("Autre"), 0);
    LeaveDraggedItem();

    // The page dragging an item of its own (nothing carried) drags the restored sprite instead.
    CSprItem own;
    page.Drag(&own);
    CReader again(out.Data().data(), out.Size());
    ASSERT_TRUE(LoadAtelier(again));
    EXPECT_EQ(page.GetDraggedItem(), store.m_pDragSprite);
    LeaveDraggedItem();
}

// Writes the body of a workshop with only a carried object, whose sprite file is given.
save::COutput DragBody(const std::string& file, int32_t flag = 1)
{
    save::COutput out;
    out.I32(12);
    for (int32_t tab = 0; tab < 12; ++tab)
    {
        out.I32(tab);
        out.I32(0);
    }
    out.I32(1);
    Object(out, "Arrivee", 0, -1);
    out.I32(flag);
    if (flag)
    {
        Object(out, "Cle", 700, 6);
        out.String(file);
    }
    for (int32_t value : {-1, -1, 0, -1, -1, 0, 0})
        out.I32(value);
    CCombiManager fresh;
    EXPECT_TRUE(fresh.Save(out));
    return out;
}

TEST_F(AtelierSaveTest, ADragWithoutASpriteArrivesInsteadAndNoDragDropsTheCarriedObject)
{
    UseDataFolder();
    // The file exists, so the "..\\..\\" case is refused for leaving the data folders, not for
    // being absent.
    test::WriteFile(dir / "outside.SPR", "");
    struct Case
    {
        const char* what;
        std::string file;
        int32_t flag;
        bool carried;
    };
    // Only relative paths under the data root that name an existing sheet keep the drag. A flag of
    // 7 counts like 1, and a lowercase name with forward slashes still resolves. Absolute paths,
    // drives, empty names and missing files all fall back to an arrival.
    const Case cases[] = {
        {"a data file", "Spr\\Cle.SPR", 1, true},
        {"any flag but 0", "Spr/cle.spr", 7, true},
        {"a missing file", "Spr\\Absent.SPR", 1, false},
        {"a file leaving the data folders", "..\\..\\outside.SPR", 1, false},
        {"an absolute path", dir / "CMN/CMN/Spr/Cle.SPR", 1, false},
        {"a drive", "C:\\Spr\\Cle.SPR", 1, false},
        {"no file", "", 1, false},
        {"no drag", "", 0, false},
    };
    CInventoryStore& store = GetInventory();
    for (const Case& c : cases)
    {
        ResetInventory();
        // Each case starts with another object carried and dragged by the page. Every case must
        // drop that object.
        store.m_Carried = CInventoryObject("Avant", -1, 0);
        store.m_pDragSprite = new CSprItem();
        page.Drag(store.m_pDragSprite);
        const save::COutput body = DragBody(c.file, c.flag);
        CReader in(body.Data().data(), body.Size());
        ASSERT_TRUE(LoadAtelier(in)) << c.what;
        EXPECT_EQ(CountObject("Avant"), 0) << c.what;
        EXPECT_EQ(store.m_Carried.m_Name, c.carried ? "Cle" : "") << c.what;
        EXPECT_EQ(store.m_pDragSprite != nullptr, c.carried) << c.what;
        EXPECT_EQ(page.GetDraggedItem(), store.m_pDragSprite) << c.what;
        EXPECT_EQ(store.m_bReattach, c.carried) << c.what;
        // Nothing is lost: without a sprite the saved drag is the first arrival.
        const bool arrives = !c.carried && c.flag != 0;
        ASSERT_EQ(store.m_Arrivals.size(), arrives ? 2u : 1u) << c.what;
        EXPECT_EQ(store.m_Arrivals.front().m_Name, arrives ? "Cle" : "Arrivee") << c.what;
        // CountObject finds Cle once whenever the body held a drag, whether it is carried or
        // queued as an arrival.
        EXPECT_EQ(CountObject("Cle"), c.flag ? 1 : 0) << c.what;
        LeaveDraggedItem();
    }
}

TEST_F(AtelierSaveTest, TextsAreCutAtAZeroByteAndLoadWholeUpTo255Bytes)
{
    // A string is written as a 32-bit length and then its bytes. 255 is the longest length a load
    // accepts, and 256 is refused.
    const std::string longest(255, 'n');
    save::COutput body;
    // One block for tab 2 with a cell at row 5 column 2. Then one arrival whose name has a zero
    // byte at index 3.
    body.I32(1); // one tab block is enough
    body.I32(2);
    body.I32(1);
    body.I32(5);
    body.I32(2);
    Object(body, longest.c_str(), 0, 1);
    body.I32(1);
    body.String(std::string("Cor\0de", 6));
    body.I32(0);
    body.I32(-1);
    for (int32_t value : {0, -1, -1, 0, -1, -1}) // no drag, then the state block
        body.I32(value);
    body.I32(1);
    // The flag name also contains a zero byte. Only "Fl" is kept, and its value is 9.
    body.String(std::string("Fl\0ag", 5));
    body.I32(9);
    body.I32(1);
    body.String(longest);
    CCombiManager fresh;
    ASSERT_TRUE(fresh.Save(body));

    CReader in(body.Data().data(), body.Size());
    ASSERT_TRUE(LoadAtelier(in));
    CInventoryStore& store = GetInventory();
    EXPECT_EQ(store.Cell(2, 5, 2).m_Name, longest);
    ASSERT_EQ(store.m_Arrivals.size(), 1u);
    EXPECT_EQ(store.m_Arrivals.front().m_Name, "Cor");
    EXPECT_EQ(GetAtelierFlag("Fl"), 9);
    EXPECT_EQ(store.m_PerformedRules, (std::set<std::string>{longest}));
}

// A body with one object of each kind, and where its fields begin.
struct MarkedBody
{
    save::COutput out;
    std::map<std::string, size_t> at;
    // Records the offset where the next write starts, so a test can overwrite exactly that field.
    void Mark(const char* field) { at[field] = out.Size(); }
};

MarkedBody MakeMarkedBody()
{
    MarkedBody b;
    b.Mark("tab blocks");
    b.out.I32(12);
    for (int32_t tab = 0; tab < 12; ++tab)
    {
        if (tab == 0)
            b.Mark("tab index");
        b.out.I32(tab);
        if (tab == 0)
            b.Mark("cell count");
        b.out.I32(tab == 0 ? 1 : 0);
        if (tab != 0)
            continue;
        b.Mark("row");
        b.out.I32(1);
        b.Mark("column");
        b.out.I32(2);
        b.Mark("cell name");
        Object(b.out, "Clef", 0, -1);
    }
    b.Mark("arrivals");
    b.out.I32(1);
    b.Mark("arrival name");
    Object(b.out, "Corde", 0, -1);
    b.Mark("drag");
    b.out.I32(0);
    // The state block sets the objective to 3, which the first load in the refusal test checks
    // for.
    for (int32_t value : {-1, -1, 0, 3, -1})
        b.out.I32(value);
    b.Mark("flags");
    b.out.I32(1);
    b.Mark("flag name");
    b.out.String("Drapeau");
    b.out.I32(1);
    b.Mark("performed");
    b.out.I32(1);
    b.Mark("rule");
    b.out.String("Combi001");
    b.Mark("manager");
    CCombiManager fresh;
    EXPECT_TRUE(fresh.Save(b.out));
    return b;
}

TEST_F(AtelierSaveTest, DamagedBodiesAreRefusedWithNothingChanged)
{
    const MarkedBody good = MakeMarkedBody();
    AddWitness();
    {
        // The body as made loads (and is then loaded over by the witness again).
        CReader in(good.out.Data().data(), good.out.Size());
        ASSERT_TRUE(LoadAtelier(in));
        EXPECT_EQ(GetInventory().Cell(0, 1, 2).m_Name, "Clef");
        EXPECT_EQ(GetObjective(), 3);
        ResetInventory();
        RestoreObjectives(-1, -1);
        page.combis.m_Pending.clear();
        AddWitness();
    }

    // Every cut of the body.
    for (size_t size = 0; size < good.out.Size(); ++size)
    {
        CReader in(good.out.Data().data(), size);
        EXPECT_FALSE(LoadAtelier(in)) << size;
    }
    ExpectWitness("cut");

    struct Patch
    {
        const char* field;
        int32_t value;
    };
    // Each value is out of range for its field: more than twelve tab blocks, tab 12, row 6, column
    // 3, negative counts, counts far beyond the bytes that follow, and name lengths of 256 or
    // more.
    const Patch patches[] = {
        {"tab blocks", 13},        {"tab blocks", -1},     {"tab index", 12},       {"tab index", -1},
        {"row", 6},                {"row", -1},            {"column", 3},           {"column", -1},
        {"cell count", -1},        {"cell count", 100000}, {"cell name", 256},      {"cell name", -1},
        {"arrivals", -1},          {"arrivals", 0x7FFFFFFF}, {"arrival name", 1000}, {"flags", -5},
        {"flags", 0x10000000},     {"flag name", 256},     {"performed", -1},       {"performed", 50},
        {"rule", 0x7FFFFFFF},      {"manager", -1},        {"manager", 0x7FFFFFFF},
    };
    for (const Patch& p : patches)
    {
        std::vector<unsigned char> bytes = good.out.Data();
        const uint32_t value = uint32_t(p.value);
        // Writes the 32-bit value little-endian over the four bytes at the marked offset. For
        // example, -1 becomes FF FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes[good.at.at(p.field) + size_t(i)] = uint8_t(value >> (8 * i));
        CReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(LoadAtelier(in)) << p.field << " " << p.value;
        ExpectWitness(std::string(p.field) + " " + std::to_string(p.value));
    }
}

TEST_F(AtelierSaveTest, NamesTheLoaderWouldRefuseMakeTheSaveFail)
{
    // Saving rejects names the loader would refuse: 256 bytes fails for each kind of entry and 255
    // passes.
    const std::string tooLong(256, 'x');
    CInventoryStore& store = GetInventory();
    const std::vector<std::pair<const char*, void (*)(CInventoryStore&, const std::string&)>> cases = {
        {"cell", [](CInventoryStore& s, const std::string& n) { s.Cell(4, 2, 1) = CInventoryObject(n, -1, 0); }},
        {"arrival", [](CInventoryStore& s, const std::string& n) { s.m_Arrivals.emplace_back(n, -1, 0); }},
        {"carried", [](CInventoryStore& s, const std::string& n) { s.m_Carried = CInventoryObject(n, -1, 0); }},
        {"flag", [](CInventoryStore& s, const std::string& n) { s.m_Flags[n] = 1; }},
        {"rule", [](CInventoryStore& s, const std::string& n) { s.m_PerformedRules.insert(n); }},
    };
    for (const auto& c : cases)
    {
        ResetInventory();
        c.second(store, tooLong);
        save::COutput out;
        EXPECT_FALSE(SaveAtelier(out)) << c.first;
        ResetInventory();
        c.second(store, std::string(255, 'x'));
        save::COutput fits;
        EXPECT_TRUE(SaveAtelier(fits)) << c.first;
    }
    // The drag sprite's file name.
    ResetInventory();
    store.m_Carried = CInventoryObject("Cle", -1, 0);
    for (size_t length : {255, 256})
    {
        save::COutput out;
        // WriteAtelier takes the sprite file name directly, so its length limit can be tested
        // without creating a sprite. Since something is carried, the name is written.
        EXPECT_EQ(WriteAtelier(out, store, std::string(length, 'f'), page.combis, 0), length == 255) << length;
    }
}

TEST_F(AtelierSaveTest, GameSavesCarryTheStore)
{
    Fill();
    CGameSaveManager saves;
    save::COutput file;
    ASSERT_TRUE(saves.BuildBytes("Partie", 0, false, file));
    ResetInventory();
    ASSERT_TRUE(saves.LoadBytes(file.Data().data(), file.Size(), false));
    EXPECT_EQ(CountObject("Clef"), 1);
    EXPECT_EQ(GetObjective(), 120);

    // A save whose workshop chunk is cut short fails to load and leaves the store as it was.
    ResetInventory();
    RestoreObjectives(-1, -1);
    AddWitness();
    save::COutput cut;
    cut.Bytes(file.Data().data(), file.Size());
    const std::vector<unsigned char>& bytes = cut.Data();
    size_t chunk7 = 0;
    // Looks for a byte 7 followed by the little-endian 12 and 0 that open a workshop body, namely
    // the tab count and the first tab index.
    for (size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 7 && std::memcmp(&bytes[i + 1], "\x0c\0\0\0\0\0\0\0", 8) == 0)
        {
            chunk7 = i;
            break;
        }
    ASSERT_NE(chunk7, 0u);
    // Cutting 100 bytes past that point stops inside the tab blocks. The tab count and twelve tab
    // headers alone take 100 bytes, and Fill adds cells. The game load must fail and leave the
    // witness untouched.
    ASSERT_FALSE(saves.LoadBytes(bytes.data(), chunk7 + 100, false));
    ExpectWitness("cut save");
}
} // namespace
