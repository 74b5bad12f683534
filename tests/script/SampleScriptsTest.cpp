// The sample game's scripts, written in Lua 4.0, load and receive their notifications.
#include "ScriptFixture.h"

#include "resources/FileManager.h"
#include "script/Script.h"

#include <cstdlib>


using scripttest::ScriptFixture;

namespace
{
enum class Source
{
    LooseSources,      // the sample's sources, read through the file manager
    DevelopmentMode,   // the sample's sources, run from their development-mode paths
    BuiltDataFolder    // the data folder made by the build, read from its archives
};

class SampleScriptsTest : public ScriptFixture, public ::testing::WithParamInterface<Source>
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        CFileManager* files = core->GetFileManager();
        if (GetParam() == Source::BuiltDataFolder)
        {
            const char* data = std::getenv("ALDANE_DATA_DIR");
            ASSERT_NE(data, nullptr);
            files->SetDevMode(false);
            files->SetDataFolder("datas");
            files->SetDiscCallback([](int, void*) { return false; }, nullptr);
            files->SetRootPath(data);
            ASSERT_TRUE(files->ReadFileList("INS\\Install.ins"));
            return;
        }
        // The sample's data sources are laid out as the data folder.
        files->SetRootPath((std::string(ALDANE_SOURCE_TREE) + "/sample/data").c_str());
        core->SetDevMode(GetParam() == Source::DevelopmentMode);
    }

    int Load(const char* file)
    {
        int handle = GetNewScriptHandle();
        EXPECT_TRUE(manager->CreateScript(nullptr, handle, file)) << file << "\n" << LogText();
        EXPECT_TRUE(manager->InitializeScript(handle)) << file << "\n" << LogText();
        return handle;
    }
};

TEST_P(SampleScriptsTest, LoadAndReceiveTheirNotifications)
{
    ASSERT_TRUE(manager->Create("Scp\\Global.scp")) << LogText();
    L = manager->GetLuaState();
    Run("_ALERT = function(message) end");
    EXPECT_EQ(Global("SAVEARRAYS"), "table");
    Run("R = GLOBAL.TableOf('scp\\\\Level1\\\\Warp_1.scp') .. ' ' .. GLOBAL.Describe({b = 2, a = 'x'})"
        " local s, c = GLOBAL.Heading(90) R = R .. ' ' .. s .. ',' .. c");
    EXPECT_EQ(Global("R"), "WARP_1 a=x;b=2; 100,0");

    int page = Load("Scp\\Interface.scp");
    int hall = Load("scp\\Level1\\Warp_1.scp");
    int room = Load("scp\\Level1\\Warp_2.scp");
    EXPECT_EQ(manager->GetScript(hall)->GetTableName(), "WARP_1");

    // Entering the door zone posts nothing: the zone asks for its own pointer.
    EXPECT_TRUE(manager->ZoneClicNotifyScript(hall, "ToWarp2", true, false));
    ASSERT_EQ(manager->GetPendingActions().size(), 0u);
    // A click on the door lets the zone move; on anything else it does not.
    EXPECT_FALSE(manager->ZoneClicNotifyScript(room, "ToWarp1", true, true));
    EXPECT_TRUE(manager->ZoneClicNotifyScript(hall, "ToWarp2", true, true));
    EXPECT_FALSE(manager->ZoneClicNotifyScript(hall, "Elsewhere", true, true));
    EXPECT_TRUE(manager->ZoneClicNotifyScript(room, "ToWarp1", true, true));
    EXPECT_NE(LogText().find("Warp_1: through the door"), std::string::npos);

    manager->SoundNotifyScript(hall, "Door", false, true, 1);
    manager->SpriteAnimNotifyScript(room, "Bird", "Fly", false, false, true);
    manager->PostActionNotify(page, "dummy", "SetCursor", nullptr, 1);
    manager->PostActionNotify(hall, "Puzzle", "EndPuzzle", nullptr, 0);
    manager->FlushActionNotify();
    manager->WidgetNotifyScript(page, "Slot", "Drop", "Key", "");
    EXPECT_TRUE(manager->ScriptUpdate(hall, 16));
    EXPECT_TRUE(manager->ScriptUpdate(room, 16));
    EXPECT_TRUE(manager->ScriptUpdate(page, 16));

    Run("R = WARP_1.doorSoundEnded .. WARP_2.lastAnimation .. INTERFACE.cursor .. GameState.puzzleSolved"
        " .. WARP_1.elapsed .. INTERFACE.lastEvent .. GLOBAL.Describe(GameState)");
    EXPECT_EQ(Global("R"), "1Bird:Fly1116Slot:DropdoorOpen=1;lastScene=Warp_2;puzzleSolved=1;"
                           "sceneVisits={Warp_1=1;Warp_2=1;};visits=2;");
    EXPECT_NE(LogText().find("Interface: Key dropped on Slot"), std::string::npos);
    EXPECT_EQ(LogText().find("LUA ERROR"), std::string::npos) << LogText();

    // A record goes through a saved game and back; its file is written and read as the save
    // manager does it.
    const std::string path = dir / "state.sav";
    auto saveAndLoad = [&](const char* name, const char* between) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(manager->SaveGlobalArray(file, name));
        std::fclose(file);
        Run(between);
        file = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(manager->LoadGlobalArray(file));
        std::fclose(file);
    };
    // One table, as every saved game holds GameState.
    saveAndLoad("GameState", "GameState = nil");
    Run("R = GLOBAL.Describe(GameState)");
    EXPECT_EQ(Global("R"), "doorOpen=1;lastScene=Warp_2;puzzleSolved=1;sceneVisits={Warp_1=1;Warp_2=1;};visits=2;");

    // The whole story, its tables within tables and their numbered fields: what was saved comes
    // back, and a variable that had no value when the game was saved has none after the load.
    Run("SHOOTER.down.Ca1 = 1 SHOOTER.count = 1 nQI = 12 nAiguilleG = 7 GameState.list = {'a', 'b'}"
        " sObjectInHand = 'Caillou'");
    saveAndLoad("STORY", "GLOBAL.NewStory() nAiguilleD = 4");
    Run("R = GLOBAL.Describe(GameState) .. ' ' .. GLOBAL.Describe(SHOOTER) .. ' ' .. nQI .. ' ' .. nAiguilleG"
        " .. ' ' .. type(nAiguilleD) .. ' ' .. sObjectInHand .. ' ' .. GameState.list[1] .. nEducateurHarmoniqueLevel");
    EXPECT_EQ(Global("R"), "doorOpen=1;lastScene=Warp_2;list={1=a;2=b;};puzzleSolved=1;"
                           "sceneVisits={Warp_1=1;Warp_2=1;};visits=2; count=1;down={Ca1=1;}; 12 7 nil Caillou a0");

    EXPECT_TRUE(manager->DestroyScript(room));
    EXPECT_TRUE(manager->DestroyScript(hall));
    EXPECT_EQ(LogText().find("LUA ERROR"), std::string::npos) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleScriptsTest,
                         ::testing::Values(Source::LooseSources, Source::DevelopmentMode, Source::BuiltDataFolder),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             switch (info.param)
                             {
                             case Source::LooseSources:
                                 return "LooseSources";
                             case Source::DevelopmentMode:
                                 return "DevelopmentMode";
                             default:
                                 return "BuiltDataFolder";
                             }
                         });
} // namespace
