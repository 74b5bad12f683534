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

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 30.0;

const FontRecord kFonts[] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

std::string g_dataFolder;
std::string g_usersFolder;

class GameCore : public CCore
{
public:
    void OnFrameEnd(bool completed) override
    {
        frames += completed ? 1 : 0;
        CCore::OnFrameEnd(completed);
    }
    int frames = 0;
};

GameCore* g_core = nullptr;
CTimedTask* g_driver = nullptr;
int g_step = 0;
double g_started = 0.0;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "save run failed at step %d: %s\n", g_step, what);
    std::fflush(stderr);
    ExitProcess(2);
}

bool Run(const char* script) { return g_core->GetScriptManager()->ExecuteString(script) == 0; }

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
    if (GetClockSeconds() - g_started > DRIVER_LIMIT_SECONDS)
        Fail("time limit");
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
    g_core = new GameCore();
    CCore::SetCore(g_core);
    CCoreCreateInfo info;
    info.m_DataFolder = g_dataFolder.c_str();
    info.m_pInterface = new CInterface(640, 480);
    auto* saves = new CGameSaveManager();
    saves->SetUsersFolder(g_usersFolder);
    info.m_pSaveManager = saves;
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = 2;
    info.m_pFonts = kFonts;
    if (!g_core->Create(info))
        Fail("core creation");
    g_started = GetClockSeconds();
    g_driver = new CTimedTask();
    CTaskLambda drive(&Drive);
    g_driver->SetTickCallback(&drive);
    g_driver->Start();
}

void OnEnd(void*)
{
    if (g_step != 5)
        Fail("ended before its time");
    std::fflush(stderr);
    g_driver->Stop();
    CCore::SetCore(nullptr);
}

[[noreturn]] void RunGame()
{
    CAppHookFunction start(&OnStart), end(&OnEnd);
    SetStartHook(&start);
    SetEndHook(&end);
    EngineTestMain();
}
} // namespace

TEST(EndToEnd, SavesInTheSecondSceneAndLoadsBackThere)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    g_dataFolder = dir / "Datas/";
    g_usersFolder = dir / "Users";
    test::MakeDirs(dir / "bin");
    test::WriteFile(dir / "bin/config.ini",
                    "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n[INSTALL]\r\nPATH=" + g_dataFolder +
                        "\r\n");
    SetProgramPath(dir / "bin/game");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "saved in Warp_2\ninterrupted save refused\nback in Warp_2 with 7");
    SetProgramPath("");
    // The good save stayed in its place.
    EXPECT_TRUE(test::Exists(dir / "Users/Ada/Save.001"));
}
