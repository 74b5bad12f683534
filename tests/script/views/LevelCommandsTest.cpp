// The level, camera, view and video commands that reach the panorama and the current scene, run
// from Lua: the effect and setting commands, the smooth-view time, the level-name table and the
// drag rule of LoadLevel read from the global script's tables, CenterCameraOn and the refusals.
#include "WalkFixture.h"

#include "resources/StringManager.h"
#include "resources/StringTable.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/SceneSprite.h"

#include <cmath>

namespace
{
using namespace walktest;

class LevelCommandsTest : public WalkTest
{
protected:
    std::string Eval(const std::string& expression)
    {
        manager->ExecuteString(("R = " + expression).c_str());
        lua_State* L = manager->GetLuaState();
        lua_getglobal(L, "R");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }

    // A current level named name whose current decor shows the test's scene.
    void MakeCurrent(const char* name)
    {
        level = new CLevel();
        level->Create(name, "lvl\\test.lvl");
        decor = new CDecor();
        decor->Init(level, "Decor");
        level->m_Decors["Decor"] = decor;
        level->m_CurDecor = level->m_Decors.begin();
        level->m_bHasCurDecor = true;
        decor->m_Scenes["Warp_1"] = &scene;
        decor->m_CurScene = decor->m_Scenes.begin();
        decor->m_bHasCurScene = true;
        core->AdoptLevel(name, level);
    }
    // Forgets the level without touching the scene, which the fixture owns.
    void DropCurrent()
    {
        if (!level)
            return;
        decor->m_Scenes.clear();
        decor->m_bHasCurScene = false;
        core->ForgetLevels();
        level->m_Decors.clear();
        level->m_bHasCurDecor = false;
        delete decor;
        delete level;
        level = nullptr;
        decor = nullptr;
    }
    void TearDown() override
    {
        DropCurrent();
        WalkTest::TearDown();
    }

    CLevel* level = nullptr;
    CDecor* decor = nullptr;
};

TEST_F(LevelCommandsTest, SettingsAndEffectsReachThePanoramasSharedState)
{
    EXPECT_EQ(Eval("SetTimeSmoothView(5)"), "0");
    EXPECT_EQ(CWarpItem::GetSmoothViewTime(), 0);
    capture.Clear();
    EXPECT_EQ(Eval("SetTimeSmoothView(0)"), "-1");
    EXPECT_EQ(capture.Text(), "Erreur( CWarpItem \\ SetSmoothViewTime ) : Time invalide( > 0 )  !\n");
    EXPECT_EQ(Eval("SetTimeSmoothView(6000)"), "0");
    EXPECT_EQ(CWarpItem::GetSmoothViewTime(), 1000);

    manager->ExecuteString("SetMouseVelocity(3.5) SetSpeed(2) SetPosPlayer(0.25, 0.75)");
    EXPECT_EQ(Eval("GetMouseVelocity()"), "3.5");
    EXPECT_EQ(CWarpItem::GetSpeed(), 2.0f);
    float x, y;
    CWarpItem::GetPosPlayer(x, y);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);

    // Effects start once: a second start keeps the first parameters; stops without a running
    // effect change nothing.
    manager->ExecuteString("StopShake() StopRool() StartShake(0.1, 200) StartShake(0.3, 10) "
                           "StartRool(0.2, 300) StartSpaceMovement(40) StartSpaceMovement(2)");
    const PanoramaEffects& effects = GetPanoramaEffects();
    EXPECT_TRUE(effects.shakeRunning);
    EXPECT_FLOAT_EQ(effects.shakeAmplitude, 0.1f);
    EXPECT_FLOAT_EQ(effects.shakePeriod, 200.0f);
    EXPECT_TRUE(effects.rollRunning);
    EXPECT_EQ(effects.spaceDivisor, 40);
    manager->ExecuteString("StopShake() StopRool() StopSpaceMovement()");
    EXPECT_FALSE(effects.shakeRunning || effects.rollRunning || effects.spaceRunning);
    CWarpItem::GetPosPlayer(x, y);
    EXPECT_EQ(x, 0.5f);

    manager->ExecuteString("SetCameraDeadScreen(0.2, 0.3, 0.8, 0.7) LockWarp()");
    float rect[4];
    CWarpItem::GetCameraDeadScreen(rect);
    EXPECT_EQ(rect[1], 1.0f);
    manager->ExecuteString("UnlockWarp()");
    CWarpItem::GetCameraDeadScreen(rect);
    EXPECT_EQ(rect[0], 0.2f);
    EXPECT_EQ(rect[1], 0.8f);
    EXPECT_EQ(rect[2], 0.3f);
    EXPECT_EQ(rect[3], 0.7f);

    manager->ExecuteString("SetFocale(90)");
    EXPECT_NEAR(CWarpItem::GetWarpCamera().m_FieldOfView, 3.14159265f / 2, 1e-5f);
    EXPECT_EQ(Eval("DestroyAllLevelIm()"), "-1");
}

TEST_F(LevelCommandsTest, CommandsOnTheCurrentSceneNeedOne)
{
    // No current scene: the camera lock is left alone, the queries log and answer 0 or -1.
    manager->ExecuteString("LockCamera(1)");
    EXPECT_FALSE(CWarpItem::IsCameraLocked());
    EXPECT_EQ(Eval("CenterCameraOn('Bird')"), "-1");
    capture.Clear();
    EXPECT_EQ(Eval("IsSmoothChangingView()"), "0");
    EXPECT_EQ(capture.Text(), "IsSmoothChangingView : bad scene ptr\n");
    // LoadLevel without a page: no dragged item to look at.
    EXPECT_EQ(Eval("LoadLevel('lvl\\\\next.lvl')"), "0");

    AddPanorama();
    Build();
    MakeCurrent("Level1");
    manager->ExecuteString("LockCamera(1)");
    EXPECT_TRUE(CWarpItem::IsCameraLocked());
    manager->ExecuteString("LockCamera(0)");
    EXPECT_EQ(Eval("CenterCameraOn('Pano')"), "-1"); // not a sprite warp
    EXPECT_EQ(Eval("CenterCameraOn('Bird')"), "-1");
}

// A sprite warp placed in the scene's space.
class PlacedSprite : public CItem, public CSceneSpriteWarp
{
public:
    explicit PlacedSprite(const C3DVector& at) : CItem(KIND_SPW)
    {
        Init("Bird", 0, 0, 0, 0);
        m_Frame.SetPosition(RootFrame, at);
    }
    CFrame& GetFrame() override { return m_Frame; }
    bool IsSheet() const override { return false; }
    CFrame m_Frame;
};

TEST_F(LevelCommandsTest, CenterCameraOnTurnsTheViewToTheSpriteWarpAtOnce)
{
    AddPanorama();
    Build();
    MakeCurrent("Level1");
    PlacedSprite bird(C3DVector(10, 0, 0));
    scene.m_SpriteWarps.push_back(&bird);
    EXPECT_EQ(Eval("CenterCameraOn('Bird')"), "0");
    scene.m_SpriteWarps.clear();
    CQuaternion q;
    CWarpItem::GetWarpCamera().m_Frame.GetOrientation(q, RootFrame);
    C3DVector forward;
    RotateVector(forward, q, C3DVector(0, 0, 1));
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(CWarpItem::GetWarpCamera().m_FieldOfView, 76.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_FALSE(Panorama()->m_bSmooth);
}

TEST_F(LevelCommandsTest, TheLevelNameTableComesFromTheGlobalScript)
{
    std::vector<CStringRecord> records = {{4529, "A", "The house", 0}, {4530, "B", "The garden", 0},
                                          {4534, "F", "The end", 0}};
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(BuildStringFile(records, bytes));
    test::MakeDirs(dir / "CMN/CMN/Txt");
    test::WriteFile(dir / "CMN/CMN/Txt/Regions.bin", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(core->GetStringManager()->Load("Txt\\Regions.bin"));

    // Without a level, or without the table, there is no name.
    EXPECT_EQ(Eval("GetLevelName()"), "nil");
    AddPanorama();
    Build();
    MakeCurrent("gArDeN2");
    EXPECT_EQ(Eval("GetLevelName()"), "nil");
    manager->ExecuteString("LevelNameGroups = { {'House', 'Hall'}, {'Garden', 'Garden2'}, {'C'}, {'D'}, {'E'}, "
                           "{'End', 'Credits'}, {'Seventh'} }");
    EXPECT_EQ(Eval("GetCurLevelName()"), "gArDeN2");
    EXPECT_EQ(Eval("LevelNameGroups[2][2]"), "Garden2");
    EXPECT_EQ(Eval("GetLevelName()"), "The garden");
    DropCurrent();
    MakeCurrent("credits");
    EXPECT_EQ(Eval("GetLevelName()"), "The end");
    DropCurrent();
    // A seventh group is beyond the table's six.
    MakeCurrent("Seventh");
    EXPECT_EQ(Eval("GetLevelName()"), "nil");
}
} // namespace
