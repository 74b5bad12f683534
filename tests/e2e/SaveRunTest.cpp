// Saved games end to end: the engine runs the sample, goes to the second scene of its level, saves
// there through the script commands (the scene's name, a number and the sample's GameState table),
// goes back to the first scene, tries a save that fails part-way (a full disc injected in the
// file layer), loads the good save and goes where it says: the second scene, with the variables
// as they were saved.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/FontManager.h"
#include "game/SaveFile.h"
#include "platform/files/ReplaceFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 30.0;

std::string g_dataFolder;
std::string g_usersFolder;

e2e::CountingCore* g_core = nullptr;
int g_step = 0;

using e2e::Fail;
using e2e::Run;

float Number(const char* name)
{
    float value = -1.0f;
    CScriptFunction::GetGlobalNumber(name, value);
    return value;
}

std::string Text(const char* name)
{
    std::string value;
    CScriptFunction::GetGlobalString(name, value);
    return value;
}

// Whether the current scene is that one of Level1.
bool InScene(const char* name)
{
    const char* scene = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name;
}

void Drive(CTimedTask*)
{
    switch (g_step)
    {
    case 0:
        if (g_core->frames < 3)
            return;
        if (!Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"))
            Fail("level script");
        g_step = 1;
        break;
    case 1:
        if (!InScene("Warp_1"))
            return;
        if (!Run("SetStateLevel('Level1', 'Level1', 'Warp_2', '')"))
            Fail("to the second scene");
        g_step = 2;
        break;
    case 2:
        if (!InScene("Warp_2"))
            return;
        if (!Run("Where = 'Warp_2' Score = 7 GameState.doorOpen = 1 "
                 "R = AddVariableSav('Where') + AddVariableSav('Score') + AddVariableSav('GameState') "
                 "UpdateTextSav('Ada') R = R + SaveGameSav(1, 'Seconde scene')") ||
            Number("R") != 0)
            Fail("save in the second scene");
        std::fprintf(stderr, "saved in %s\n", g_core->GetCurSceneName());
        if (!Run("Where = 'Warp_1' Score = 0 GameState.doorOpen = 0 SetStateLevel('Level1', 'Level1', 'Warp_1', '')"))
            Fail("back to the first scene");
        g_step = 3;
        break;
    case 3:
        if (!InScene("Warp_1"))
            return;
        // A save over the same slot that fails part-way leaves the good one in place.
        SetReplaceFileFailureAfter(40);
        if (!Run("Score = 9 UpdateTextSav('Ada') R = SaveGameSav(1, 'Interrompue')") || Number("R") != -1)
            Fail("the interrupted save answered success");
        SetReplaceFileFailureAfter(-1);
        std::fprintf(stderr, "interrupted save refused\n");
        if (!Run("UpdateTextSav('Ada') T = GetTextSav(1) R = RestaureGameSav(1) "
                 "SetStateLevel('Level1', 'Level1', Where, '')") ||
            Number("R") != 0)
            Fail("load");
        if (Text("T") != "Seconde scene" || Number("Score") != 7.0f)
            Fail("loaded variables");
        if (!Run("D = GameState.doorOpen") || Number("D") != 1.0f)
            Fail("loaded table");
        g_step = 4;
        break;
    case 4:
        if (!InScene("Warp_2"))
            return;
        std::fprintf(stderr, "back in %s with %g\n", g_core->GetCurSceneName(), double(Number("Score")));
        if (!Run("ExitGame()"))
            Fail("exit script");
        g_step = 5;
        break;
    default: break;
    }
}

void OnStart(void*)
{
    g_core = new e2e::CountingCore();
    auto* saves = new CGameSaveManager();
    saves->SetUsersFolder(g_usersFolder);
    e2e::CreateCore(g_core, g_dataFolder, 640, 480, saves);
    e2e::StartDriver(&Drive, DRIVER_LIMIT_SECONDS);
}

void OnEnd(void*)
{
    if (g_step != 5)
        Fail("ended before its time");
    std::fflush(stderr);
    e2e::StopDriver();
}

[[noreturn]] void RunGame()
{
    e2e::SetFailureReport("save run failed", &g_step);
    e2e::RunEngine(&OnStart, &OnEnd, false);
}
} // namespace

TEST(EndToEnd, SavesInTheSecondSceneAndLoadsBackThere)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    g_dataFolder = e2e::PrepareRun(dir, sample);
    g_usersFolder = dir / "Users";
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "saved in Warp_2\ninterrupted save refused\nback in Warp_2 with 7");
    SetProgramPath("");
    // The good save stayed in its place.
    EXPECT_TRUE(test::Exists(dir / "Users/Ada/Save.001"));
}
