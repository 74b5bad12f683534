// The workshop's bench in the game itself: the game starts in a process of its own on a copy of
// the sample data and shows the bench, where each object lies in the middle of a lighter patch of
// the boards (six at the back, five in front, 160 pixels apart on the 1024 x 768 picture). The
// pointer resting on an object names it in the information line ("Prendre : " and its name, as
// the inventory names it); a player clicks an object where he sees it, in the middle of its
// patch: each such click takes the object into the inventory, and the patch is left empty.
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/Inventory.h"
#include "resources/StringManager.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"
#include "support/WidgetText.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;

using e2e::Point;

e2e::StepList g_run;
std::string g_taken;
std::string g_unnamed;

// The information line, and what it says of an object under the pointer.
std::string InfoLine()
{
    CCore* core = CCore::PeekCore();
    auto* hud = core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
    return hud ? test::ShownText(hud->m_pTxtInfo) : "";
}
std::string TakeLine(const char* object)
{
    CStringManager* strings = CCore::PeekCore()->GetStringManager();
    const char* take = strings->GetString(2151);
    const char* name = strings->GetString(uint32_t(GetObjectTextId(CInventoryObject(object, -1, 0))));
    return std::string(take ? take : "") + " " + (name ? name : "");
}

// The objects in the order of their patches, from the back row's left.
const char* const kObjects[] = {"SangleCourte", "SangleMoyenne", "Casserole",        "FruitDeGladiata",
                                "FruitDeVoracia", "BidonDAcide",  "CotonLunaire",     "TonneletDePoudre",
                                "BarreDeFer",     "Plume",        "Caillou"};
constexpr int kObjectCount = int(sizeof kObjects / sizeof kObjects[0]);

// The middle of the patch: the bench's picture is drawn over the whole screen.
e2e::StepList::Where Patch(int index)
{
    return [index](Point& point) {
        const int row = index < 6 ? 0 : 1, column = index < 6 ? index : index - 6;
        point = {(112 + 160 * column) * e2e::ScreenWidth() / 1024, (180 + 240 * row) * e2e::ScreenHeight() / 768};
        return true;
    };
}

void Script()
{
    g_run.Do([] { e2e::RunOrFail("bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Bench', '')"); });
    g_run.Until("the bench", [] { return e2e::InPlayerScene("Bench"); });
    g_run.Wait(600);
    for (int i = 0; i < kObjectCount; ++i)
    {
        g_run.MoveTo(kObjects[i], Patch(i));
        g_run.Wait(400);
        g_run.Do([i] {
            if (InfoLine() != TakeLine(kObjects[i]))
                g_unnamed += std::string(g_unnamed.empty() ? "" : ", ") + kObjects[i] + " shows \"" + InfoLine() + "\"";
        });
        g_run.Click(kObjects[i], Patch(i));
        g_run.Wait(400);
        g_run.Do([i] {
            if (!HasObject(kObjects[i], true))
                g_taken += std::string(g_taken.empty() ? "" : ", ") + kObjects[i] + " missed";
        });
    }
    g_run.Do([] {
        std::fprintf(stderr, "under the pointer: %s\n", g_unnamed.empty() ? "every object named" : g_unnamed.c_str());
        std::fprintf(stderr, "clicks in the patches: %s\n", g_taken.empty() ? "every object taken" : g_taken.c_str());
    });
    g_run.EndGame();
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "bench e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, EachObjectOfTheBenchIsTakenByAClickInTheMiddleOfItsPatch)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "under the pointer: every object named\nclicks in the patches: every object taken\nended");
    SetProgramPath("");
}
