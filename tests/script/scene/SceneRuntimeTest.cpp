// Levels, decors and scenes at run time: what making a decor and a scene current does (sound
// manager, scripts, items, ambiences, the sprite warps' sounds and saved states), the ignored
// items, the lookups and the warp frames. Levels are written by the level writer into a loose data
// folder, with scene scripts that log their notifications and small tones for their sounds.
#include "sound/SoundGameFixture.h"
#include "support/SpwFiles.h"

#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "scene/SprLib.h"
#include "scene3d/DbScene.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/ItemLoaders.h"
#include "views/SpwAnimState.h"
#include "views/SpwItem.h"
#include "views/ViewItem.h"

extern "C" {
#include <lua.h>
}

#include <memory>
#include <sstream>

namespace
{
using soundtest::SoundGameTest;

// What the test items did, in order ("+name" made, "-name" deleted).
std::vector<std::string> g_itemLog;

// Items of two test types: a fixed view (the scene's view item) and a plain item.
class TestItem : public CItem
{
public:
    explicit TestItem(ItemKind kind) : CItem(kind) {}
    ~TestItem() override { g_itemLog.push_back("-" + GetName()); }
};

bool TestLoader(int file, void** data)
{
    auto* name = new std::string;
    *data = name;
    return LevelReadString(file, *name);
}
template <ItemKind Kind> CItem* TestCreater(void* data, CScene*)
{
    auto* item = new TestItem(Kind);
    item->Init(static_cast<std::string*>(data)->c_str(), 0, 0, 0, 0);
    g_itemLog.push_back("+" + item->GetName());
    return item;
}
void TestDestroyer(void* data, CScene*) { delete static_cast<std::string*>(data); }

// The interface page: it records the text commands it receives.
class RecordingPage : public CInterface
{
public:
    RecordingPage() : CInterface(640, 480) {}
    const char* SendCommand(const char* name, const char* arguments) override
    {
        commands.push_back(std::string(name) + " " + arguments);
        return nullptr;
    }
    std::vector<std::string> commands;
};

LevelItem Item(const std::string& name, const std::string& type, const std::string& data)
{
    LevelItem item;
    item.name = name;
    item.typeName = type;
    item.data = data;
    return item;
}
LevelItem TestRecord(const std::string& type, const std::string& name)
{
    CLevelWriter out;
    out.String(name);
    return Item(name, type, out.Bytes());
}
// A sprite warp of the sprite file whose animation "Idle" has the sounds.
LevelItem SpriteWarp(const std::string& name, const std::string& file, const std::vector<std::string>& sounds)
{
    SpwItemData spw;
    spw.name = name;
    spw.spriteFile = file;
    SpwItemData::Animation idle;
    idle.name = "Idle";
    idle.isDefault = 1;
    idle.hasLoop = 1;
    idle.loopLast = 9;
    idle.sounds.delay = -1;
    idle.sounds.names = sounds;
    SpwItemData::Animation walk = idle;
    walk.name = "Walk";
    walk.isDefault = 0;
    walk.loopFirst = 10;
    walk.loopLast = 19;
    walk.sounds.names.clear();
    spw.animations = {idle, walk};
    spw.defaultAnimation = "Idle";
    return Item(name, "CSpwItem", CSpwItem::WriteData(spw));
}

// A scene script that logs its notifications into the global ORDER.
std::string LoggingScript(const std::string& table)
{
    return table + " = {}\n"
                   "function " + table + ".Initialize() ORDER = (ORDER or '') .. '" + table + ".Initialize ' end\n"
                   "function " + table + ".UnInitialize() ORDER = (ORDER or '') .. '" + table + ".UnInitialize ' end\n";
}

class SceneRuntimeTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        ASSERT_TRUE(RegisterItemLoaders());
        if (!CItem::HasLoader("TestView"))
        {
            ASSERT_TRUE(CItem::AddLoader("TestView", TestLoader, TestCreater<KIND_FIXEDVIEW>, TestDestroyer, 4));
            ASSERT_TRUE(CItem::AddLoader("TestThing", TestLoader, TestCreater<KIND_TGA>, TestDestroyer, 4));
        }
        g_itemLog.clear();
        page = new RecordingPage();
        core->SetMainInterface(page);
        core->SetCurrentInterface(page);
        for (const char* name : {"a", "b", "c", "s1", "s2", "s3"})
            WriteData(std::string("Snd\\") + name + ".wav", Wav(Tone(2205)));
        // The sprite warps' file: twenty frames, as their animations use.
        WriteData("Spw\\CA_T.SPW", test::SpwSquares(20));
        ReleaseSprLib();
        InitializeSprLib();
        WriteData("Scp\\SceneA.scp", LoggingScript("SCENEA"));
        WriteData("Scp\\SceneB.scp", LoggingScript("SCENEB"));
        CDbScene db;
        db.m_Nodes["Warp007"].m_Position = {0, 0, 7};
        db.m_Nodes["cat"].m_Position = {1, 2, 3};
        std::ostringstream out(std::ios::binary);
        WriteDbScene(out, db);
        WriteData("db\\D.db", out.str());
    }
    void TearDown() override
    {
        level.reset();
        ReleaseSprLib();
        core->SetMainInterface(nullptr);
        core->SetCurrentInterface(nullptr);
        delete page;
        SoundGameTest::TearDown();
    }

    // Scene A: a view, a plain item, a view item (kind 16), a sprite warp with its sounds,
    // an ambience. Scene B: a view and a sprite warp of the same key with other sounds.
    LevelDescription TwoScenes(const std::vector<std::string>& soundsA = {"snd\\s1.wav", "snd\\s2.wav"},
                               const std::vector<std::string>& soundsB = {"snd\\s2.wav", "snd\\s3.wav"})
    {
        LevelScene a;
        a.name = "Warp_7";
        a.script = "Scp\\SceneA.scp";
        ViewItemRecord front;
        front.m_Name = "Front";
        a.items = {TestRecord("TestView", "View"), TestRecord("TestThing", "Thing"),
                   Item("Front", "CViewItem", CViewItem::WriteData(front)), SpriteWarp("Cat", "spw\\CA_T.SPW", soundsA)};
        a.sounds = {LevelSound{"snd\\b.wav", 50, 0, 0, 100, 0}};
        LevelScene b;
        b.name = "B";
        b.script = "Scp\\SceneB.scp";
        b.items = {TestRecord("TestView", "View"), SpriteWarp("Cat", "spw\\CA_T.SPW", soundsB)};
        b.sounds = {LevelSound{"snd\\c.wav", 50, 0, 0, 100, 0}};
        LevelDecor decor;
        decor.name = "D";
        decor.dbName = "D";
        decor.scenes = {a, b};
        decor.sounds = {LevelSound{"snd\\a.wav", 30, 0, 0, 100, 0}};
        LevelDescription desc;
        desc.name = "L";
        desc.decors = {decor};
        return desc;
    }

    bool Load(const LevelDescription& desc)
    {
        WriteData("Lvl\\level.lvl", WriteLevel(desc));
        std::string name;
        CLevel* raw = nullptr;
        bool ok = CLevel::Load("Lvl\\level.lvl", name, raw);
        level.reset(raw);
        return ok && level;
    }
    CDecor& Decor() { return *level->GetDecors().at("D"); }
    CScene& SceneNamed(const char* name) { return *Decor().GetScenes().at(name); }

    std::string Global(const char* name)
    {
        lua_State* L = core->GetScriptManager()->GetLuaState();
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }
    std::vector<std::string> Sounds(CSoundManagerEx* manager)
    {
        std::vector<std::string> names;
        for (const auto& [name, sound] : manager->GetSounds())
            names.push_back(name);
        return names;
    }

    RecordingPage* page = nullptr;
    std::unique_ptr<CLevel> level;
};

TEST_F(SceneRuntimeTest, DecorAndSceneActivationInOrder)
{
    ASSERT_TRUE(Load(TwoScenes()));
    ASSERT_TRUE(level->SetCurDecor("D"));
    CSoundManagerEx* manager = Decor().GetSoundManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(core->IsSoundManagerRegistered(manager));
    EXPECT_EQ(page->GetDecorSoundLink(), &Decor().m_pSoundManager);
    // Making the current decor current again does nothing.
    ASSERT_TRUE(level->SetCurDecor("D"));
    EXPECT_EQ(Decor().GetSoundManager(), manager);
    EXPECT_FALSE(level->SetCurDecor("Nowhere"));

    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    CScene& a = SceneNamed("Warp_7");
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(Global("ORDER"), "SCENEA.Initialize ");
    EXPECT_EQ(manager->GetNotifyScript(), a.GetScript());
    // The items were built in file order between the progress commands.
    EXPECT_EQ(g_itemLog, (std::vector<std::string>{"+View", "+Thing"}));
    EXPECT_EQ(page->commands,
              (std::vector<std::string>{"SetProgressBarRange 4", "UpdateProgressBar 1", "UpdateProgressBar 1",
                                        "UpdateProgressBar 1", "UpdateProgressBar 1", "CloseProgressBar 4"}));
    // Lookups: sprite warps, then the view item, then the others; view items (kind 16) never.
    ASSERT_NE(a.GetWarpItem(), nullptr);
    EXPECT_EQ(a.FindItem("View"), a.GetWarpItem());
    EXPECT_EQ(a.FindItem("Thing")->GetKind(), KIND_TGA);
    EXPECT_EQ(a.FindItem("Cat")->GetKind(), KIND_SPW);
    EXPECT_EQ(a.FindItem("Front"), nullptr);
    EXPECT_EQ(a.GetViews().count("Front"), 1u);
    EXPECT_EQ(a.FindItem("thing"), nullptr);
    // The decor's ambience, the scene's and the sprite warp's sounds are in the decor's manager.
    EXPECT_EQ(Sounds(manager), (std::vector<std::string>{"snd\\a.wav", "snd\\b.wav", "snd\\s1.wav", "snd\\s2.wav"}));
    EXPECT_TRUE(Decor().m_bAmbiencePlaying);
    EXPECT_TRUE(a.GetAmbience().Drives("snd\\b.wav"));
    EXPECT_TRUE(Decor().GetAmbience().Drives("snd\\a.wav"));
    a.UpdateSound();
    Decor().UpdateSound();
    EXPECT_TRUE(manager->IsSndPlaying("snd\\a.wav"));
    EXPECT_TRUE(manager->IsSndPlaying("snd\\b.wav"));
    // The scene's update steps its sprite warp, whose animation plays one of its sounds.
    EXPECT_FALSE(manager->IsSndPlaying("snd\\s1.wav") || manager->IsSndPlaying("snd\\s2.wav"));
    a.Update(1000);
    EXPECT_TRUE(manager->IsSndPlaying("snd\\s1.wav") || manager->IsSndPlaying("snd\\s2.wav"));

    // Setting the same scene again deactivates and activates it: its items are built anew.
    g_itemLog.clear();
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    EXPECT_EQ(Global("ORDER"), "SCENEA.Initialize SCENEA.UnInitialize SCENEA.Initialize ");
    EXPECT_EQ(g_itemLog, (std::vector<std::string>{"-View", "-Thing", "+View", "+Thing"}));

    // Another scene: the first one's ambience goes, the decor's stays.
    ASSERT_TRUE(level->SetCurScene("B"));
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(Global("ORDER"), "SCENEA.Initialize SCENEA.UnInitialize SCENEA.Initialize SCENEA.UnInitialize "
                               "SCENEB.Initialize ");
    EXPECT_EQ(Sounds(manager), (std::vector<std::string>{"snd\\a.wav", "snd\\c.wav", "snd\\s2.wav", "snd\\s3.wav"}));
    EXPECT_FALSE(level->SetCurScene("Nowhere"));

    // The decor stops: the scene's UnInitialize, every sound, the manager and its links go; the
    // current scene stays recorded.
    ASSERT_TRUE(level->UnActivate());
    EXPECT_EQ(Decor().GetSoundManager(), nullptr);
    EXPECT_FALSE(core->IsSoundManagerRegistered(manager));
    EXPECT_EQ(page->GetDecorSoundLink(), nullptr);
    EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 0u);
    EXPECT_EQ(Decor().PeekCurScene(), &SceneNamed("B"));
    EXPECT_FALSE(SceneNamed("B").IsActive());
    std::string order = Global("ORDER");
    EXPECT_EQ(order.substr(order.rfind("SCENE")), "SCENEB.UnInitialize ");

    // The decor comes back and its recorded scene, no longer active, is not told twice.
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    order = Global("ORDER");
    EXPECT_EQ(order.substr(order.rfind("SCENEB")), "SCENEB.UnInitialize SCENEA.Initialize ");
    EXPECT_EQ(order.find("SCENEB.UnInitialize"), order.rfind("SCENEB.UnInitialize"));
}

TEST_F(SceneRuntimeTest, SpriteWarpSoundsSharedByTwoScenesSurvive)
{
    ASSERT_TRUE(Load(TwoScenes()));
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    CSoundManagerEx* manager = Decor().GetSoundManager();
    EXPECT_EQ(Decor().m_DecorSoundNames.size(), 2u);
    // A playing shared sound goes on across the change; the other is destroyed.
    ASSERT_TRUE(manager->PlaySound("snd\\s2.wav", -1, false));
    CSound* kept = manager->GetNameSnd("snd\\s2.wav");
    ASSERT_TRUE(level->SetCurScene("B"));
    EXPECT_FALSE(manager->IsSndExist("snd\\s1.wav"));
    EXPECT_EQ(manager->GetNameSnd("snd\\s2.wav"), kept);
    EXPECT_TRUE(manager->IsSndPlaying("snd\\s2.wav"));
    EXPECT_TRUE(manager->IsSndExist("snd\\s3.wav"));
    std::vector<std::string> names;
    for (const auto& [name, same] : Decor().m_DecorSoundNames)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"snd\\s2.wav", "snd\\s3.wav"}));
}

TEST_F(SceneRuntimeTest, SpriteStatesFollowTheKeyFromSceneToScene)
{
    ASSERT_TRUE(Load(TwoScenes()));
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    auto* cat = static_cast<CSpwItem*>(SceneNamed("Warp_7").FindItem("Cat"));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->GetFullKey(), "CAT");
    ASSERT_TRUE(cat->PlayAnim("Walk", 13, true));
    // Scene B's sprite warp has the same key: it takes the animation up where it was.
    ASSERT_TRUE(level->SetCurScene("B"));
    ASSERT_EQ(Decor().GetSpriteStates().count("CAT"), 1u);
    EXPECT_EQ(Decor().GetSpriteStates().at("CAT").m_Animation, "Walk");
    auto* other = static_cast<CSpwItem*>(SceneNamed("B").FindItem("Cat"));
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetCurrentAnimName(), "Walk");
    EXPECT_EQ(other->GetCurrentAnimFrame(), 3);

    // A scene without a sprite warp of that key drops the state.
    LevelDescription desc = TwoScenes();
    desc.decors[0].scenes[1].items.pop_back();
    ASSERT_TRUE(Load(desc));
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    ASSERT_TRUE(level->SetCurScene("B"));
    EXPECT_TRUE(Decor().GetSpriteStates().empty());
}

TEST_F(SceneRuntimeTest, SpriteWarpQueriesByKey)
{
    ASSERT_TRUE(Load(TwoScenes()));
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    CScene& a = SceneNamed("Warp_7");
    // The sprite warp stands on the decor's frame of its key, found without regard to case.
    C3DVector position = a.GetSpwPosition("CAT");
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(a.GetSpwPositionByShortKey("CA").y, 2.0f);
    EXPECT_FLOAT_EQ(a.GetSpwPosition("CA").x, 0.0f) << "the full key is needed";
    EXPECT_FLOAT_EQ(a.GetSpwPosition("cat").x, 0.0f) << "keys are compared byte for byte";
    EXPECT_NE(a.FindSpwEntry("CAT", "Idle"), nullptr);
    EXPECT_EQ(a.FindSpwEntry("CAT", "Run"), nullptr);
    EXPECT_EQ(a.FindSpwEntry("DOG", "Idle"), nullptr);
    CFrame moved;
    moved.SetPosition(RootFrame, C3DVector(9, 8, 7));
    a.SetSpwMatrix("CAT", moved);
    C3DVector got;
    a.GetSpwMatrix("CAT").GetPosition(got, RootFrame);
    EXPECT_FLOAT_EQ(got.x, 9.0f);
    a.GetSpwMatrix("DOG").GetPosition(got, RootFrame);
    EXPECT_FLOAT_EQ(got.x, 0.0f);

    // Animation commands find sprite warps by item name, and log the ones they miss.
    EXPECT_TRUE(a.PlayAnimSprite("Cat", "Walk", -1));
    EXPECT_TRUE(a.PauseAnimSprite("Cat", true));
    capture.Clear();
    EXPECT_FALSE(a.PlayAnimSprite("Dog", "Walk", 0));
    EXPECT_EQ(a.StopAnimSprite("Dog"), -1);
    EXPECT_FALSE(a.PauseAnimSprite("Dog", true));
    EXPECT_EQ(capture.Text(), "Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (Dog Walk) !\n"
                              "Erreur( CScene \\ StopAnimSprite ):Erreur Animation introuvable !\n"
                              "Erreur( CScene \\ PauseAnimSprite ):Erreur Animation introuvable !\n");
}

TEST_F(SceneRuntimeTest, IgnoredItemsAreDeletedAndDroppedFromEveryPlace)
{
    ASSERT_TRUE(Load(TwoScenes()));
    ASSERT_TRUE(level->SetCurDecor("D"));
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    CScene& a = SceneNamed("Warp_7");
    g_itemLog.clear();
    page->commands.clear();
    core->AddIgnoredItem("Thing");
    core->AddIgnoredItem("View");
    core->AddIgnoredItem("Front");
    ASSERT_TRUE(a.BuildItems());
    EXPECT_EQ(g_itemLog, (std::vector<std::string>{"-View", "-Thing"}));
    EXPECT_EQ(page->commands.size(), 6u) << "progress commands for every record";
    // Nothing points at a deleted item.
    EXPECT_EQ(a.GetWarpItem(), nullptr);
    EXPECT_EQ(a.GetViews().count("Front"), 0u);
    EXPECT_EQ(a.FindItem("Thing"), nullptr);
    EXPECT_EQ(a.GetOtherItems().size(), 0u);
    EXPECT_EQ(a.GetSpriteWarps().size(), 1u);
    // Items whose names left the set come back at the next build; the others stay as they are.
    core->RemoveIgnoredItem("Thing");
    g_itemLog.clear();
    ASSERT_TRUE(a.BuildItems());
    EXPECT_EQ(g_itemLog, (std::vector<std::string>{"+Thing"}));
    core->ResetIgnoredItems();
    // Items ignored before the activation are never built.
    core->AddIgnoredItem("Thing");
    g_itemLog.clear();
    ASSERT_TRUE(level->SetCurScene("Warp_7"));
    EXPECT_EQ(g_itemLog, (std::vector<std::string>{"-Thing", "+View"}));
    core->ResetIgnoredItems();
}

TEST_F(SceneRuntimeTest, SceneWithoutItsDecorsSoundManagerStaysInactive)
{
    ASSERT_TRUE(Load(TwoScenes()));
    // The decor is not active: no manager, so the scene is not activated at all.
    capture.Clear();
    EXPECT_TRUE(Decor().SetCurScene("Warp_7"));
    EXPECT_EQ(capture.Text(), "Erreur( CScene \\ Activate ):Erreur pointeur de sound-manager invalide !\n");
    EXPECT_FALSE(SceneNamed("Warp_7").IsActive());
    EXPECT_EQ(Global("ORDER"), "nil");
    EXPECT_TRUE(g_itemLog.empty());

    // Without a current scene the decor's scene operations log and fail.
    ASSERT_TRUE(Load(TwoScenes()));
    capture.Clear();
    EXPECT_FALSE(Decor().ActiveCurScene());
    EXPECT_FALSE(Decor().UnActiveCurScene());
    EXPECT_EQ(Decor().GetCurScenePtr(), nullptr);
    Decor().Update(0);
    EXPECT_EQ(capture.Text(), "Erreur( CDecor \\ ActiveCurScene ) : Erreur iterateur de scene invalide !\n"
                              "Erreur( CDecor \\ UnActiveCurScene ) : Erreur iterateur de scene invalide !\n"
                              "Erreur( CDecor \\ GetCurScenePtr ) : Erreur iterateur de scene invalide !\n"
                              "Erreur( CDecor \\ Update ) : Erreur iterateur de scene invalide !\n");
    EXPECT_FALSE(level->SetCurScene("Warp_7")) << "no decor is current";
}

TEST_F(SceneRuntimeTest, WarpFramesAndCameras)
{
    ASSERT_TRUE(Load(TwoScenes()));
    struct Case
    {
        const char* scene;
        bool found;
        float z;
    } cases[] = {{"Warp_7", true, 7.0f}, {"Warp_07", true, 7.0f}, {"Warp_8", false, 0.0f}, {"B", false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        CFrame frame;
        EXPECT_EQ(Decor().FindWarpFrame(c.scene, frame), c.found);
        C3DVector position;
        frame.GetPosition(position, RootFrame);
        EXPECT_FLOAT_EQ(position.z, c.z);
    }
    // The scene's camera is looked up once, by the scene's name.
    EXPECT_EQ(SceneNamed("Warp_7").GetCamera(), nullptr);
}
} // namespace
