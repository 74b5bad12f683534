// The workshop's part of saved games: the whole store and the pending combinations come back,
// with their ages, and a cut or malformed body changes nothing.
#include "GameStateFixture.h"

#include "game/SaveFile.h"
#include "game/inventory/AtelierSave.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

namespace
{
using gamestate::GameStateTest;

class AtelierSaveTest : public GameStateTest
{
protected:
    void Fill()
    {
        SetClockMs(10000);
        CInventoryStore& store = GetInventory();
        store.Cell(0, 0, 0) = CInventoryObject("Champignon", -1, 9000);
        store.Cell(11, 5, 2) = CInventoryObject("Clef", 4, 2000);
        AddObjectToInventory("Corde", -1);
        AddObjectToInventory("ChlorureDeSodium", -1);
        store.m_Carried = CInventoryObject("BidonDePeintureDeKlipso", -1, 5000);
        store.m_nPendingFormula = 3;
        store.m_nPendingDismantling = -1;
        store.m_PerformedRules = {"Combi003", "Combi010"};
        CPendingCombi pending;
        CCombiElement input;
        input.m_Object = CInventoryObject("Vis", -1, 8000);
        input.m_nState = COMBI_PLACED;
        input.m_bTool = true;
        pending.m_Record.m_Inputs = {input};
        pending.m_Record.m_QIKey = "QI12";
        page.combis.m_Pending[3] = pending;
    }
};

TEST_F(AtelierSaveTest, TheStoreComesBackWithItsAges)
{
    Fill();
    save::COutput out;
    ASSERT_TRUE(SaveAtelier(out));

    ResetInventory();
    page.combis.m_Pending.clear();
    SetClockMs(70000); // loaded a minute later: the objects keep their ages
    CReader in(out.Data().data(), out.Size());
    ASSERT_TRUE(LoadAtelier(in));
    EXPECT_TRUE(in.AtEnd());

    CInventoryStore& store = GetInventory();
    EXPECT_EQ(store.Cell(0, 0, 0), CInventoryObject("Champignon", -1, 69000));
    EXPECT_EQ(store.Cell(11, 5, 2), CInventoryObject("Clef", 4, 62000));
    EXPECT_TRUE(store.Cell(3, 2, 1).IsEmpty()); // empty places stay empty
    EXPECT_EQ(store.Cell(3, 2, 1).m_nValue, -1);
    ASSERT_EQ(store.m_Arrivals.size(), 2u);
    EXPECT_EQ(store.m_Arrivals.front().m_Name, "ChlorureDeSodium");
    EXPECT_EQ(store.m_Carried, CInventoryObject("BidonDePeintureDeKlipso", -1, 65000));
    EXPECT_TRUE(store.m_bReattach);
    EXPECT_EQ(store.m_nPendingFormula, 3);
    EXPECT_EQ(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"), 1);
    EXPECT_EQ(store.m_PerformedRules, (std::set<std::string>{"Combi003", "Combi010"}));
    ASSERT_EQ(page.combis.m_Pending.count(3), 1u);
    const CCombiRecord& record = page.combis.m_Pending[3].m_Record;
    ASSERT_EQ(record.m_Inputs.size(), 1u);
    EXPECT_EQ(record.m_Inputs[0].m_Object, CInventoryObject("Vis", -1, 68000));
    EXPECT_TRUE(record.m_Inputs[0].m_bTool);
    EXPECT_EQ(record.m_QIKey, "QI12");
    // The placed input still counts.
    EXPECT_EQ(CountObject("Vis"), 1);
}

TEST_F(AtelierSaveTest, CutOrMalformedBodiesChangeNothing)
{
    Fill();
    save::COutput out;
    ASSERT_TRUE(SaveAtelier(out));
    ResetInventory();
    page.combis.m_Pending.clear();
    AddObjectToInventory("Temoin", -1);

    // Every cut (a step of 7 bytes keeps the run short while hitting every field kind).
    for (size_t size = 0; size < out.Size(); size += (size < 2600 ? 7 : 1))
    {
        CReader in(out.Data().data(), size);
        EXPECT_FALSE(LoadAtelier(in)) << size;
    }
    // An arrival count far past what the body holds.
    // The cells: 12 bytes each, and the names of the two that are filled.
    const size_t cells = size_t(INVENTORY_TABS * INVENTORY_COLUMNS * INVENTORY_ROWS) * 12 + 10 + 4;
    std::vector<unsigned char> bytes = out.Data();
    bytes[cells + 3] = 0x7F;
    CReader huge(bytes.data(), bytes.size());
    EXPECT_FALSE(LoadAtelier(huge));

    EXPECT_EQ(CountObject("Temoin"), 1);
    EXPECT_EQ(CountObject("Corde"), 0);
    EXPECT_TRUE(page.combis.m_Pending.empty());

    // A name too long for the loader is not saved.
    GetInventory().m_Arrivals.emplace_back(std::string(256, 'x'), -1, 0);
    save::COutput refused;
    EXPECT_FALSE(SaveAtelier(refused));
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
    EXPECT_EQ(CountObject("BidonDePeintureDeKlipso"), 1);
}
} // namespace
