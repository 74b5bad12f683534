// The engine end to end: a process starts through the engine's entry with hooks bound as the
// game binds them, creates the core on a copy of the sample data folder, runs frames through the
// scheduler, loads and selects the sample's level from a script, replays a recorded input
// sequence, hears the scenes' ambiences change with the scene, drives sounds and the core through
// script commands, and quits through the script command ExitGame: the quit message reaches the
// message pump, which runs the end hook and ends the process with code 0.
#include "core/Core.h"
#include "core/InputRecorder.h"
#include "core/Scheduler.h"
#include "display/DirectInput.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Engine key index of "a".
constexpr int KEY_A = 30;
// The driver gives up (and the process fails) after this long.
constexpr double DRIVER_LIMIT_SECONDS = 30.0;

std::string g_dataFolder;

e2e::CountingCore* g_core = nullptr;
int g_step = 0;

using e2e::Fail;
using e2e::Run;

// A global of the script state as text ("nil" when it is not a number or string).
std::string Global(const char* name)
{
    lua_State* L = g_core->GetScriptManager()->GetLuaState();
    lua_getglobal(L, name);
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return text;
}

// The decor's sound manager: which of the sample's ambiences play in it.
std::string Ambiences()
{
    CDecor* decor = g_core->GetCurDecorPtr();
    CSoundManagerEx* sounds = decor ? decor->GetSoundManager() : nullptr;
    std::string text;
    for (const char* name : {"house", "hall", "workshop", "attic"})
    {
        std::string file = std::string("snd\\amb\\") + name + ".apc";
        if (sounds && sounds->IsSndExist(file.c_str()) && sounds->IsSndPlaying(file.c_str()))
            text += text.empty() ? name : std::string("+") + name;
    }
    return text;
}

// One pass of the scheduler: the next step once the previous one has taken effect.
void Drive(CTimedTask*)
{
    switch (g_step)
    {
    case 0:
        // Frames run: the game asks for its level.
        if (g_core->frames < 3)
            return;
        if (!Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"))
            Fail("level script");
        g_step = 1;
        break;
    case 1:
    {
        const char* scene = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
        if (!scene)
            return;
        if (std::string(scene) != "Warp_1" || std::string(g_core->GetCurDecorName()) != "Level1")
            Fail("wrong place");
        std::fprintf(stderr, "scene %s of %s\n", scene, g_core->GetCurLevelName());
        if (!Run("PlaySequence('Scp\\\\e2e.rec') Running = IsSequenceRunning()"))
            Fail("sequence script");
        g_step = 2;
        break;
    }
    case 2:
        if (g_core->GetInputRecorder()->IsReplaying())
            return;
        // The recorded mouse ran past the display's corner and stayed on it; the key stays down.
        if (MouseX != g_core->GetScreenWidth() - 1 || MouseY != g_core->GetScreenHeight() - 1)
            Fail("replayed mouse position");
        if (!IsKeyDown(KEY_A))
            Fail("replayed key");
        std::fprintf(stderr, "replayed to %d %d\n", MouseX, MouseY);
        g_step = 3;
        break;
    case 3:
    {
        // The decor's and the hall's ambiences play; the hall's script made its door sound.
        std::string playing = Ambiences();
        if (playing != "house+hall")
            Fail(("ambiences " + playing).c_str());
        std::fprintf(stderr, "ambience %s\n", playing.c_str());
        CSoundManagerEx* own = g_core->GetSoundManager();
        if (!Run("PLAYED = PlaySnd('Door', -1)") || Global("PLAYED") != "0" || !own->IsSndPlaying("Door"))
            Fail("door sound played");
        if (!Run("STOPPED = StopSnd('Door')") || Global("STOPPED") != "0" || own->IsSndPlaying("Door"))
            Fail("door sound stopped");
        std::fprintf(stderr, "door played and stopped\n");
        // Core commands: the same seed draws the same numbers; option variables; cursors.
        if (!Run("SeedRandom(5) A = Random(100) .. ',' .. Random(1000) SeedRandom(5) "
                 "B = Random(100) .. ',' .. Random(1000) M = SetMemoVar('E2E', 'yes') V = GetMemoVar('E2E') "
                 "D = GetMemoVar('DEVMODE') C1 = SetCursor(99, 'spr\\\\none.spr') C2 = ChangeCursor(3) "
                 "T = GetTime()"))
            Fail("core command script");
        if (Global("A") != Global("B") || Global("M") != "0" || Global("V") != "yes" || Global("D") != "1" ||
            Global("C1") != "-1" || Global("C2") != "0" || Global("T") == "nil")
            Fail("core command answers");
        std::fprintf(stderr, "core commands answered\n");
        if (!Run("SetStateLevel('Level1', 'Level1', 'Warp_2', '')"))
            Fail("scene change script");
        g_step = 4;
        break;
    }
    case 4:
    {
        // Next scene: the hall's ambience went with its scene, the workshop's took its place.
        const char* scene = g_core->GetCurSceneName();
        if (!scene || std::string(scene) != "Warp_2" || Ambiences() != "house+workshop")
            return;
        std::fprintf(stderr, "ambience %s\n", Ambiences().c_str());
        if (!Run("ExitGame()"))
            Fail("exit script");
        g_step = 5;
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame()
{
    e2e::EngineRun run{{"e2e failed", &g_step, 5, &Drive, DRIVER_LIMIT_SECONDS},
                       [] { return g_core = new e2e::CountingCore(); }};
    run.reportFrames = true;
    e2e::RunEngineRun(run, g_dataFolder);
}
} // namespace

TEST(EndToEnd, PlaysTheSampleLevelReplaysInputAndQuits)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // A copy of the sample data folder beside the program's folder and its config.ini (development
    // mode reads the loose files), with the recorded sequence among the loose files.
    g_dataFolder = e2e::PrepareRun(dir, sample);
    const std::vector<InputRecord> records = {
        {INPUT_RECORD_MOUSE, 0, 0, 100, 50, 0},
        {INPUT_RECORD_KEY, KEY_A, 0, 1, 0, 10},
        {INPUT_RECORD_MOUSE, 1, 0, 5000, 5000, 30},
        {INPUT_RECORD_END, 0, 0, 0, 0, 40},
    };
    const std::vector<uint8_t> bytes = EncodeInputRecording(records);
    test::WriteFile(dir / "Datas/CMN/CMN/Scp/e2e.rec", std::string(bytes.begin(), bytes.end()));

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "scene Warp_1 of Level1\nreplayed to 639 479\nambience house\\+hall\ndoor played and stopped\n"
                "core commands answered\nambience house\\+workshop\nend hook ran after [0-9]+ frames");
    SetProgramPath("");
    // The run left its log beside the program, with what the scene scripts logged in their order.
    std::string log = test::ReadFile(dir / "bin/report.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    EXPECT_NE(log.find("// Debugging : "), std::string::npos);
    size_t at = 0;
    for (const char* line : {"Warp_1: Initialize\n", "Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n",
                             "Warp_1: UnInitialize\n", "Warp_2: Initialize\n", "Warp_2: UnInitialize\n"})
    {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at == std::string::npos)
            break;
    }
}
