// The workshop in the started sample game: a right click in the game opens it over the in-game
// page, whose parts it borrows; the journal's button hands over to the journal and the workshop's
// look comes back when the journal closes; a right click closes it and gives the parts back.
#include "GameFixture.h"

#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/Inventory.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C"
{
#include <lua.h>
}

namespace
{
class AtelierScreen : public gametest::StartedGame
{
protected:
    // The start loads straight into the game, without the main menu.
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    // Data without the workshop's scripts gets empty ones, so that the screen opens.
    void PrepareData() override
    {
        const std::filesystem::path folder = dir / "Datas/CMN/CMN/Scp/Interface";
        if (!std::filesystem::exists(folder / "Atelier.scp"))
            test::WriteFile(folder / "Atelier.scp",
                            "ATELIER = {}\nfunction ATELIER.Initialize() end\nfunction ATELIER.Update() end\n");
        if (!std::filesystem::exists(folder / "AtelierInterface.scp"))
            test::WriteFile(folder / "AtelierInterface.scp", "ATELIERINTERFACE = {}\n"
                                                             "function ATELIERINTERFACE.Initialize() end\n"
                                                             "function ATELIERINTERFACE.Update() end\n"
                                                             "function ATELIERINTERFACE.WidgetNotify() end\n");
    }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        // The presses come frame by frame, a tenth of a second apart: each is heard (the second
        // press of a double click is the double-click tests' matter).
        game->SetDoubleClickIsOneClick(false);
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        // The player stands in the hall.
        game->GetScriptManager()->ExecuteString(
            "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')");
        for (int i = 0; i < 50 && !(game->IsCurLevel() && game->PeekCurScene()); ++i)
            Step();
        ASSERT_NE(game->PeekCurScene(), nullptr);
        Step(10);
    }

    // A right click in the middle of the screen.
    void RightClick()
    {
        MouseX = game->GetScreenWidth() / 2;
        MouseY = game->GetScreenHeight() / 2;
        Step();
        MouseButtons = 2;
        Step();
        MouseButtons = 0;
        Step(3);
    }
    CAtelierInterface* Workshop() const { return dynamic_cast<CAtelierInterface*>(game->GetCurrentInterface()); }

    // Writes the back buffer as a PPM picture when ALDANE_SHOT_DIR names a folder.
    void Shot(const char* name)
    {
        const char* folder = std::getenv("ALDANE_SHOT_DIR");
        CDirectDrawSurface& back = GetBackBuffer();
        if (!folder || !back.surface || back.format.bitsPerPixel != 32)
            return;
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << back.width << " " << back.height << "\n255\n";
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                const uint32_t p = *reinterpret_cast<const uint32_t*>(back.PixelAddress(int32_t(x), int32_t(y)));
                const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
                out.write(rgb, 3);
            }
    }

    // The current scene's script records the objects of the "ObjectInHandChanged" it receives
    // in the global CHANGED.
    void RecordObjectInHandChanged()
    {
        std::string table = game->GetCurSceneName() ? game->GetCurSceneName() : "";
        ASSERT_FALSE(table.empty());
        std::transform(table.begin(), table.end(), table.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        const std::string code =
            "OLD_ACTION_NOTIFY = " + table + ".ActionNotify\n" + "function " + table +
            ".ActionNotify(item, action, data, value)\n"
            "  if action == 'ObjectInHandChanged' then CHANGED = (CHANGED or '') .. item .. ';' end\n"
            "  if OLD_ACTION_NOTIFY then return OLD_ACTION_NOTIFY(item, action, data, value) end\n"
            "end\n";
        game->GetScriptManager()->ExecuteString(code.c_str());
    }
    std::string Changed()
    {
        lua_State* L = game->GetScriptManager()->GetLuaState();
        lua_getglobal(L, "CHANGED");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    CGameInterface* hud = nullptr;
};

TEST_F(AtelierScreen, ARightClickOpensTheWorkshopOverTheGameAndAnotherClosesIt)
{
    RightClick();
    CAtelierInterface* workshop = Workshop();
    ASSERT_NE(workshop, nullptr);
    EXPECT_EQ(workshop->m_pPreviousPage, hud);
    EXPECT_EQ(hud->m_pTxtUp->m_pParent, workshop->GetRoot());
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    EXPECT_EQ(GetInventory().m_CellMap.size(), 18u);
    Shot("atelier");

    RightClick();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(hud->m_pTxtUp->m_pParent, hud->GetRoot());
    EXPECT_FALSE(hud->m_pBackToGame->m_bVisible);
    EXPECT_TRUE(GetInventory().m_CellMap.empty());
}

TEST_F(AtelierScreen, TheJournalHandsTheWorkshopBackWithItsLook)
{
    RightClick();
    CAtelierInterface* workshop = Workshop();
    ASSERT_NE(workshop, nullptr);
    workshop->GoToJournal(workshop->m_pJournal);
    Step(2);
    ASSERT_NE(game->GetCurrentInterface(), workshop);
    ASSERT_NE(game->GetCurrentInterface(), hud);

    game->PostClosePage();
    Step();
    ASSERT_EQ(game->GetCurrentInterface(), workshop);
    Step(2);
    EXPECT_EQ(hud->m_pTxtUp->m_pParent, workshop->GetRoot());
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    EXPECT_EQ(workshop->m_nReturnCountdown, 0);
    EXPECT_TRUE(workshop->m_bReady);
}
TEST_F(AtelierScreen, AnObjectTakenInTheWorkshopStaysCarriedAndTheSceneHearsOfIt)
{
    RecordObjectInHandChanged();
    RightClick();
    CAtelierInterface* workshop = Workshop();
    ASSERT_NE(workshop, nullptr);
    AddObjectToInventory("Pince", -1);
    Step();
    CInventoryStore& store = GetInventory();
    workshop->OnClickArrival(store.m_ArrivalSlots.at(0));
    ASSERT_EQ(store.m_Carried.m_Name, "Pince");

    RightClick();
    ASSERT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(store.m_Carried.m_Name, "Pince");
    EXPECT_EQ(hud->GetDraggedItem(), static_cast<CItem*>(store.m_pDragSprite));
    EXPECT_EQ(Changed(), "Pince;");

    // Closed again with the object it was opened with: the scene hears nothing new.
    RightClick();
    ASSERT_NE(Workshop(), nullptr);
    EXPECT_EQ(store.m_InHandAtOpening, "Pince");
    RightClick();
    ASSERT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(Changed(), "Pince;");
}

// The workshop opens on the object in the hand. The note carried out of the workshop is in the
// hand; a scene's script may since have put another object there (the key, just taken) or emptied
// the hand: the workshop then carries the hand's object, taken out of the pile, and an object the
// hand let go of stays in the inventory, at the front of the pile. Closed again, the hand holds
// what the workshop carried.
TEST_F(AtelierScreen, TheWorkshopOpensOnTheObjectInTheHand)
{
    CInventoryStore& store = GetInventory();
    RightClick();
    CAtelierInterface* workshop = Workshop();
    ASSERT_NE(workshop, nullptr);
    AddObjectToInventory("Note", -1);
    Step();
    workshop->OnClickArrival(store.m_ArrivalSlots.at(0));
    RightClick();
    ASSERT_EQ(game->GetCurrentInterface(), hud);
    ASSERT_EQ(store.m_Carried.m_Name, "Note");

    const struct
    {
        const char* what;
        const char* script;
        const char* carried; // also what the hand shows before the workshop opens
        std::vector<std::string> pile;
    } steps[] = {
        {"the key taken in the scene", "INTERFACE.TakeObject('Key')", "Key", {"Note"}},
        {"nothing done in the scene", "", "Key", {"Note"}},
        {"the hand emptied by a script", "RemDraggedItem('')", "", {"Key", "Note"}},
        {"the feather taken, nothing in the hand", "INTERFACE.TakeObject('Plume')", "Plume", {"Key", "Note"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(game->GetCurrentInterface(), hud);
        game->GetScriptManager()->ExecuteString(step.script);
        Step();
        ASSERT_EQ(hud->m_pHeldObject ? hud->m_pHeldObject->GetName() : std::string(), step.carried);

        RightClick();
        ASSERT_NE(Workshop(), nullptr);
        EXPECT_EQ(store.m_Carried.m_Name, step.carried);
        std::vector<std::string> pile;
        for (const CInventoryObject& arrival : store.m_Arrivals)
            pile.push_back(arrival.m_Name);
        EXPECT_EQ(pile, step.pile);
        if (*step.carried)
        {
            EXPECT_EQ(CountObject(step.carried), 1);
            ASSERT_NE(store.m_pDragSprite, nullptr);
            EXPECT_EQ(store.m_pDragSprite->GetName(), step.carried);
            EXPECT_NE(game->GetAttachedItem(), nullptr) << "nothing under the mouse";
        }
        else
            EXPECT_EQ(store.m_pDragSprite, nullptr);

        RightClick();
        ASSERT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_EQ(hud->GetDraggedItem(), static_cast<CItem*>(store.m_pDragSprite));
    }
}
} // namespace
