// The sample game's scripts, written in Lua 4.0, load and receive their notifications.
#include "ScriptFixture.h"

#include "resources/FileManager.h"
#include "script/Script.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>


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
    // back. A load starts from a new game's story (SLOTS.LoadStory): a variable that had no value
    // when the game was saved has none after the load, and one the record does not hold (added to
    // the story since the game was saved, as SHOOTER is here) has a new game's value.
    const std::vector<std::pair<const char*, const char*>> stories = {
        {"", "count=1;down={Ca1=1;};"},
        {"tremove(STORY, 2)", "count=0;down={};"},
    };
    for (const auto& [before, shooter] : stories)
    {
        Run("SHOOTER.down.Ca1 = 1 SHOOTER.count = 1 nQI = 12 nAiguilleG = 7 GameState.list = {'a', 'b'}"
            " sObjectInHand = 'Caillou' nAiguilleD = nil");
        Run(before);
        saveAndLoad("STORY", "if STORY[2] ~= 'SHOOTER' then tinsert(STORY, 2, 'SHOOTER') end GLOBAL.NewStory()");
        Run("R = GLOBAL.Describe(GameState) .. ' ' .. GLOBAL.Describe(SHOOTER) .. ' ' .. nQI .. ' ' .. nAiguilleG"
            " .. ' ' .. type(nAiguilleD) .. ' ' .. sObjectInHand .. ' ' .. GameState.list[1] .. nEducateurHarmoniqueLevel");
        EXPECT_EQ(Global("R"), std::string("doorOpen=1;lastScene=Warp_2;list={1=a;2=b;};puzzleSolved=1;"
                                           "sceneVisits={Warp_1=1;Warp_2=1;};visits=2; ") +
                                   shooter + " 12 7 nil Caillou a0")
            << before;
    }

    EXPECT_TRUE(manager->DestroyScript(room));
    EXPECT_TRUE(manager->DestroyScript(hall));
    EXPECT_EQ(LogText().find("LUA ERROR"), std::string::npos) << LogText();
}

// The story's variables: what STORY (Global.scp) lists, which a new game makes anew and every saved
// game carries. A global that a script of the sample sets is one of them, a script's own table, or
// one of the few that belong to the program rather than to a game: a variable added to the story
// cannot miss the saved games without this failing.
class SampleStoryTest : public ScriptFixture
{
protected:
    // What belongs to the program, not to a game: whether a game runs, the screen size the menu set
    // and told about, the question of a new game asked from over the workshop, and the constant
    // tables and flags the scripts declare.
    const std::set<std::string> kProgramsOwn = {"bInGame",         "bScreenSizeNotKept", "nScreenSizeSet",
                                                "bNewGameAsked",   "bAvatarSelenite",    "VendingGoods",
                                                "LevelNameGroups", "DragUndoItems",      "PuzzleMsgBoxCommands",
                                                "STORY"};

    // A line without its comment and with its strings emptied (their quotes kept).
    static std::string Code(const std::string& line)
    {
        std::string code;
        char quote = 0;
        for (size_t i = 0; i < line.size(); ++i)
        {
            const char c = line[i];
            if (quote)
            {
                if (c == '\\')
                    ++i;
                else if (c == quote)
                {
                    code += c;
                    quote = 0;
                }
                continue;
            }
            if (c == '-' && i + 1 < line.size() && line[i + 1] == '-')
                break;
            if (c == '"' || c == '\'')
                quote = c;
            code += c;
        }
        return code;
    }

    // The globals a script file sets: the names assigned at the start of a statement outside a
    // table's braces, and those given to setglobal, less the file's locals, parameters and loop
    // variables.
    static std::set<std::string> GlobalsSet(const std::string& path)
    {
        static const std::regex assigned(R"(^\s*([A-Za-z_]\w*)\s*(,\s*([A-Za-z_]\w*)\s*)?=[^=])");
        static const std::regex setglobal(R"re(setglobal\(\s*"(\w+)")re");
        static const std::regex local(R"(\blocal\s+(function\s+)?([\w\s,]+))");
        static const std::regex parameters(R"(\bfunction\b[^(]*\(([^)]*)\))");
        static const std::regex loop(R"(\bfor\s+([\w\s,]+?)\s*(=|\bin\b))");
        static const std::regex name(R"([A-Za-z_]\w*)");
        std::set<std::string> set, locals;
        auto names = [](const std::string& list, std::set<std::string>& into) {
            for (std::sregex_iterator it(list.begin(), list.end(), name), end; it != end; ++it)
                into.insert(it->str());
        };
        int depth = 0;
        std::istringstream lines(test::ReadFile(path));
        for (std::string line; std::getline(lines, line);)
        {
            const std::string code = Code(line);
            std::smatch match;
            for (std::sregex_iterator it(code.begin(), code.end(), local), end; it != end; ++it)
                names((*it)[2].str(), locals);
            for (std::sregex_iterator it(code.begin(), code.end(), parameters), end; it != end; ++it)
                names((*it)[1].str(), locals);
            for (std::sregex_iterator it(code.begin(), code.end(), loop), end; it != end; ++it)
                names((*it)[1].str(), locals);
            if (depth == 0 && std::regex_search(code, match, assigned) && code.find("local") == std::string::npos)
            {
                set.insert(match[1].str());
                if (match[3].matched)
                    set.insert(match[3].str());
            }
            for (std::sregex_iterator it(code.begin(), code.end(), setglobal), end; it != end; ++it)
                set.insert((*it)[1].str());
            for (char c : code)
                depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        }
        for (const std::string& own : locals)
            set.erase(own);
        return set;
    }
};

TEST_F(SampleStoryTest, EveryGlobalTheScriptsSetIsTheStorysOrTheProgramsOwn)
{
    const std::string data = std::string(ALDANE_SOURCE_TREE) + "/sample/data";
    core->GetFileManager()->SetRootPath(data.c_str());
    ASSERT_TRUE(manager->Create("Scp\\Global.scp")) << LogText();
    // The scripts run in a state of their own, made again with the file.
    L = manager->GetLuaState();
    Run("E2E = '' for i = 1, getn(STORY) do E2E = E2E .. STORY[i] .. ' ' end");
    std::set<std::string> story;
    std::istringstream listed(Global("E2E"));
    for (std::string name; listed >> name;)
        story.insert(name);
    ASSERT_GT(story.size(), 10u);

    std::set<std::string> tables;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().extension() == ".scp")
        {
            files.push_back(entry.path());
            std::string table = entry.path().stem();
            for (char& c : table)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            tables.insert(table);
        }
    std::string strays;
    for (const std::string& file : files)
        for (const std::string& global : GlobalsSet(file))
            if (!story.count(global) && !tables.count(global) && !kProgramsOwn.count(global))
                strays += global + " (" + std::filesystem::path(file).filename().string() + ") ";
    EXPECT_EQ(strays, "") << "set by the scripts, neither in STORY nor the program's own";
}

// The story check at a load (AcceptLoadedGame, GLOBAL.IsStoryWhole) looks at every variable the
// story lists: a saved story in which any one of them, the last too, has a value of another kind
// than its own (GLOBAL.STORY_KINDS) is refused, through the save stream and back as a load reads
// it. Each variable has a kind to be checked against.
TEST_F(SampleStoryTest, ASavedStoryWithAnyVariableOfTheWrongKindIsRefused)
{
    const std::string data = std::string(ALDANE_SOURCE_TREE) + "/sample/data";
    core->GetFileManager()->SetRootPath(data.c_str());
    ASSERT_TRUE(manager->Create("Scp\\Global.scp")) << LogText();
    L = manager->GetLuaState();
    Run("E2E = '' for i = 1, getn(STORY) do E2E = E2E .. STORY[i] .. ' ' end");
    std::vector<std::string> story;
    std::istringstream listed(Global("E2E"));
    for (std::string name; listed >> name;)
        story.push_back(name);
    ASSERT_GT(story.size(), 10u);

    // The story changed as told, saved, a new game's story read back from it (as the loads start),
    // then the check's answer; the story as it was is put back for the next case.
    const std::string path = dir / "story.sav";
    auto loadAnswer = [&](const std::string& change) {
        Run("E2E_KEPT = GLOBAL.KeepStory() " + change);
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool saved = file && manager->SaveGlobalArray(file, "STORY");
        if (file)
            std::fclose(file);
        Run("GLOBAL.NewStory()");
        file = saved ? std::fopen(path.c_str(), "rb") : nullptr;
        const bool loaded = file && manager->LoadGlobalArray(file);
        if (file)
            std::fclose(file);
        Run("E2E = AcceptLoadedGame() and 'taken' or 'refused' GLOBAL.PutStory(E2E_KEPT)");
        return saved && loaded ? Global("E2E") : "not saved and loaded";
    };
    ASSERT_EQ(loadAnswer("GameState.lastScene = 'Warp_2' nQI = 3"), "taken") << LogText();

    std::string taken;
    for (const std::string& name : story)
    {
        Run("E2E = GLOBAL.STORY_KINDS['" + name + "'] or 'none'");
        const std::string kind = Global("E2E");
        // A text where a number belongs, a number where a text or a table does.
        const char* wrong = kind == "number" ? "'beaucoup'" : kind == "string" || kind == "table" ? "12" : nullptr;
        if (!wrong)
            taken += name + " (kind " + kind + ") ";
        else if (loadAnswer(name + " = " + wrong) != "refused")
            taken += name + " ";
    }
    EXPECT_EQ(taken, "") << "taken with a value of the wrong kind";
    EXPECT_EQ(LogText().find("LUA ERROR"), std::string::npos) << LogText();
}

// A saved game whose place is not one of the house's is refused as damaged (GLOBAL.IsStoryWhole):
// every scene of the sample's level is a place a save names, so that none of the player's saves is
// refused for where it was made.
TEST_F(SampleStoryTest, EverySceneOfTheLevelIsAPlaceASaveCanBeIn)
{
    const std::string data = std::string(ALDANE_SOURCE_TREE) + "/sample/data";
    core->GetFileManager()->SetRootPath(data.c_str());
    ASSERT_TRUE(manager->Create("Scp\\Global.scp")) << LogText();
    L = manager->GetLuaState();
    static const std::regex scene(R"(^\s*scene\s+(\w+)\s)");
    std::istringstream lines(test::ReadFile(std::string(ALDANE_SOURCE_TREE) + "/sample/levels/Level1.txt"));
    std::string missing;
    int scenes = 0;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (!std::regex_search(line, match, scene))
            continue;
        ++scenes;
        Run(("E2E = SLOTS.PLACES['" + match[1].str() + "'] and 1 or 0").c_str());
        if (Global("E2E") != "1")
            missing += match[1].str() + " ";
    }
    EXPECT_GE(scenes, 7);
    EXPECT_EQ(missing, "");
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
