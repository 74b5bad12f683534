// The workshop's part of a saved game end to end: the game application runs the sample; in the
// second scene two objects arrive through the in-game commands ("ChlorureDeSodium" also sets its
// workshop flag), the key is carried under the mouse (the in-game page drags its sprite) and an
// objective is set; the game is saved there, the workshop emptied as a new game empties it, the
// player goes back to the first scene and loads: the arrivals, the flag, the objective and the
// carried key come back, the key drawn under the mouse again (screenshot). A copy of the save cut
// inside the workshop chunk then fails to load and leaves the workshop as it was. After the run,
// sav-dump shows the chunk and atelier-dump lists what it holds.
#include "core/Core.h"
#include "game/SaveFile.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/SprItem.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
// Time given to a scene's first frames (its fade) before a picture is taken.
constexpr uint32_t SETTLE_MS = 1500;
// Where the mouse stands while the key is carried.
constexpr int MOUSE_X = 320;
constexpr int MOUSE_Y = 240;

int g_step = 0;
e2e::Mark g_mark;
std::string g_usersFolder;
std::vector<uint32_t> g_before;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Page()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

void Run(const char* script) { e2e::RunOrFail(script); }

std::string Global(const char* expression) { return e2e::Evaluate(expression); }

bool InScene(const char* name)
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name;
}

// The workshop as the store holds it, in one line.
std::string Workshop()
{
    const CInventoryStore& store = GetInventory();
    std::string text = "arrivals";
    for (const CInventoryObject& arrival : store.m_Arrivals)
        text += " " + arrival.m_Name;
    CGameInterface* page = Page();
    const bool dragged = store.m_pDragSprite && page && page->GetDraggedItem() == store.m_pDragSprite;
    text += "; carried " + (store.m_Carried.IsEmpty() ? std::string("nothing") : store.m_Carried.m_Name) +
            (dragged ? " dragged" : "") + (store.m_bReattach ? " for the workshop" : "");
    text += "; flag " + std::to_string(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned"));
    text += "; objective " + std::to_string(GetObjective());
    return text;
}

// Keeps the back buffer as a picture; with a picture to compare with, answers how many pixels of
// the upper left ninth of the screen, where the in-game page's held-object frame is, differ from it.
int ShootAndCountKey(const char* name, const std::vector<uint32_t>* before)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const int width = int(GetBackBuffer().width), height = int(GetBackBuffer().height);
    e2e::WritePicture(name, pixels, uint32_t(width), uint32_t(height));
    if (!before)
        return 0;
    int count = 0;
    for (int y = 0; y < height / 3; ++y)
        for (int x = 0; x < width / 3; ++x)
            count += pixels[size_t(y) * size_t(width) + size_t(x)] != (*before)[size_t(y) * size_t(width) + size_t(x)];
    return count;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    const std::string text = test::ReadFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* page = Page();
    if (!core || !page)
        return;
    CInventoryStore& store = GetInventory();
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')");
        g_step = 1;
        break;
    case 1:
        if (!InScene("Warp_1"))
            return;
        Run("SetStateLevel('Level1', 'Level1', 'Warp_2', '')");
        g_step = 2;
        break;
    case 2:
    {
        if (!InScene("Warp_2"))
            return;
        Run("SendCommandInterface('AddItemToInventory', 'Note') "
            "SendCommandInterface('AddItemToInventory', 'ChlorureDeSodium') "
            "SendCommandInterface('SetObjective', '120')");
        // The key in the hand: the in-game page drags a copy of its sprite.
        auto* key = dynamic_cast<CSprItem*>(core->FindItem("Key"));
        if (!key)
            Fail("no Key item");
        page->Drag(nullptr);
        store.m_Carried = CInventoryObject("Key", -1, timeGetTime());
        store.m_pDragSprite = key->CreateCopy("Key", key->GetX(), key->GetY());
        page->Drag(store.m_pDragSprite);
        e2e::MoveMouseTo(MOUSE_X, MOUSE_Y);
        g_mark.Set();
        g_step = 21;
        break;
    }
    case 21:
    {
        if (!g_mark.Waited(SETTLE_MS))
            return;
        ShootAndCountKey("atelier-carried", nullptr);
        std::fprintf(stderr, "before the save: %s\n", Workshop().c_str());
        Run("UpdateTextSav('Ada') R = SaveGameSav(1, 'Atelier')");
        if (Global("R") != "0")
            Fail("the save answered " + Global("R"));
        // A new game empties the workshop; the player goes back to the first scene.
        LeaveDraggedItem();
        ResetInventory();
        Run("SendCommandInterface('SetObjective', '-120') SetStateLevel('Level1', 'Level1', 'Warp_1', '')");
        std::fprintf(stderr, "after a new game: %s\n", Workshop().c_str());
        g_step = 3;
        break;
    }
    case 3:
        if (!InScene("Warp_1"))
            return;
        g_mark.Set();
        g_step = 4;
        break;
    case 4:
        // The first scene drawn without the key: the picture the load is compared with.
        if (!g_mark.Waited(SETTLE_MS))
            return;
        g_before = e2e::ReadBackBuffer();
        e2e::WritePicture("atelier-before-load", g_before, GetBackBuffer().width, GetBackBuffer().height);
        Run("UpdateTextSav('Ada') R = RestaureGameSav(1)");
        if (Global("R") != "0")
            Fail("the load answered " + Global("R"));
        std::fprintf(stderr, "after the load: %s\n", Workshop().c_str());
        g_mark.Set();
        g_step = 5;
        break;
    case 5:
    {
        if (!g_mark.Waited(SETTLE_MS))
            return;
        std::fprintf(stderr, "key in the hand's frame: %s\n",
                     ShootAndCountKey("atelier-after-load", &g_before) > 200 ? "shown" : "missing");

        // A copy cut inside the workshop chunk, as save 2.
        const std::vector<unsigned char> bytes = FileBytes(g_usersFolder + "/Ada/Save.001");
        size_t chunk7 = 0;
        for (size_t i = 0; i + 9 < bytes.size() && !chunk7; ++i)
            if (bytes[i] == 7 && std::memcmp(&bytes[i + 1], "\x0c\0\0\0\0\0\0\0", 8) == 0)
                chunk7 = i;
        if (!chunk7)
            Fail("no workshop chunk in the save");
        test::WriteFile(g_usersFolder + "/Ada/Save.002",
                        std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(chunk7 + 120)));
        Run("UpdateTextSav('Ada') R = RestaureGameSav(2)");
        std::fprintf(stderr, "cut save answered %s: %s\n", Global("R").c_str(), Workshop().c_str());
        Run("ExitGame()");
        g_step = 6;
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"atelier save e2e failed", &g_step, 6, &Drive, DRIVER_LIMIT_SECONDS}}); }

// The bytes of the hex lines that follow the line beginning with head in a sav-dump listing.
std::string HexAfter(const std::string& listing, const std::string& head)
{
    size_t at = listing.find(head);
    std::string bytes;
    if (at == std::string::npos)
        return bytes;
    at = listing.find('\n', at + 1);
    while (at != std::string::npos && listing.compare(at + 1, 6, "  hex ") == 0)
    {
        const size_t end = listing.find('\n', at + 1);
        for (size_t i = at + 7; i + 1 < end; i += 2)
            bytes += char(std::stoi(listing.substr(i, 2), nullptr, 16));
        at = end;
    }
    return bytes;
}
} // namespace

TEST(EndToEnd, TheWorkshopComesBackWithASavedGame)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    g_usersFolder = dir / "Users";

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "before the save: arrivals ChlorureDeSodium Note; carried Key dragged; flag 1; objective 120\n"
                "after a new game: arrivals; carried nothing; flag 0; objective -1\n"
                "after the load: arrivals ChlorureDeSodium Note; carried Key dragged for the workshop; flag 1; "
                "objective 120\n"
                "key in the hand's frame: shown\n"
                "cut save answered -1: arrivals ChlorureDeSodium Note; carried Key dragged for the workshop; flag 1; "
                "objective 120\n"
                "ended");
    SetProgramPath("");

    // sav-dump shows the workshop chunk (with chunk 8 after it); atelier-dump lists it.
    test::ToolRun dump = test::Datatool(dir, "sav-dump " + dir / "Users/Ada/Save.001");
    ASSERT_EQ(dump.code, 0) << dump.err;
    ASSERT_NE(dump.out.find("\nchunk 7 bytes="), std::string::npos) << dump.out;
    test::WriteFile(dir / "chunk7", HexAfter(dump.out, "\nchunk 7 bytes="));
    test::ToolRun atelier = test::Datatool(dir, "atelier-dump " + dir / "chunk7");
    ASSERT_EQ(atelier.code, 0) << atelier.err;
    for (const char* line : {"\narrivals 2\n  arrival \"ChlorureDeSodium\" -1 ", "\n  arrival \"Note\" -1 ",
                             "\ndrag \"Key\" -1 ", " \"Spr\\\\O_Cle.SPR\"\nstate -1 -1 0 120 -1\n",
                             "\nflags 1\n  flag \"ChlorureDeSodiumAlreadyOwned\" 1\n", "\ntrailing bytes="})
        EXPECT_NE(atelier.out.find(line), std::string::npos) << line << "\n" << atelier.out;
}
