// The sprite-warp, sprite and behaviour commands, run from Lua against a current scene with a
// sprite warp, a plain sprite item in the core's list and a panorama: a table of calls and their
// answers, with the state each leaves and the lines each logs.
#include "SpwSceneFixture.h"

#include "scene/Level.h"
#include "scene/SprItem.h"

namespace
{
using namespace spwtest;

class SpwCommandsTest : public SpwSceneTest
{
protected:
    void SetUp() override
    {
        SpwSceneTest::SetUp();
        WriteSpw("Fan1.spw", test::SpwSquares(12, 0, 0, 8));
        test::MakeDirs(dir / "CMN/CMN/Spr");
        test::WriteFile(dir / "CMN/CMN/Spr/Dot.spr", test::SprSquares(3));
        AddPanorama();
        AddSprite("Fan", "spw\\Fan1.spw",
                  {{"Spin", {0, 1}, {-1, -1}, 0, {-1, -1}, true},
                   {"Loop", {-1, -1}, {2, 5}, -1, {-1, -1}},
                   {"Both", {6, 7}, {8, 9}, -1, {-1, -1}},
                   {"Full", {0, 1}, {2, 3}, 1, {4, 5}}},
                  "Spin", 3, true);
        Build();
        // The scene is the core's current scene.
        level = new CLevel();
        level->Create("Level1", "lvl\\test.lvl");
        decor = new CDecor();
        decor->Init(level, "Decor");
        level->m_Decors["Decor"] = decor;
        level->m_CurDecor = level->m_Decors.begin();
        level->m_bHasCurDecor = true;
        decor->m_Scenes["Warp_1"] = &scene;
        decor->m_CurScene = decor->m_Scenes.begin();
        decor->m_bHasCurScene = true;
        core->AdoptLevel("Level1", level);
        // A plain sprite item of three frames in the core's list.
        auto* dot = new CSprItem();
        ASSERT_TRUE(dot->Create("Dot", "Spr\\Dot.spr", 100, 0.0f, 0.0f, 640, 480, true));
        core->AddItem(dot);
        // The scene's handlers pass their script as WALK.this.
        manager->InitializeScript(script);
    }
    void TearDown() override
    {
        decor->m_Scenes.clear();
        decor->m_bHasCurScene = false;
        core->ForgetLevels();
        level->m_Decors.clear();
        level->m_bHasCurDecor = false;
        delete decor;
        delete level;
        SpwSceneTest::TearDown();
    }

    std::string Eval(const std::string& expression)
    {
        manager->ExecuteString("R = nil");
        manager->ExecuteString(("R = " + expression).c_str());
        lua_State* L = manager->GetLuaState();
        lua_getglobal(L, "R");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }
    CSpwItem* Fan() { return Sprite("Fan"); }
    CSprItem* Dot() { return static_cast<CSprItem*>(core->FindItem("Dot")); }

    CLevel* level = nullptr;
    CDecor* decor = nullptr;
};

struct CommandCase
{
    const char* call;
    const char* answer;
    // Lua giving what the call left ("" for nothing to check), and its value.
    const char* after;
    const char* afterValue;
    // A line the call logs, "" for none.
    const char* log;
};

const CommandCase kCases[] = {
    // Animations of the script's scene.
    {"PlayAnimSprite(WALK.this, 'Fan', 'Loop', -1)", "0", "GetEntityCurrentAnim('Fan')", "Loop", ""},
    {"PlayAnimSprite(WALK.this, 'Fan', 'Loop', 1)", "0", "GetEntityCurrentAnimFrame('Fan')", "1", ""},
    {"PlayAnimSprite(nil, 'Fan', 'Loop', -1)", "-1", "", "", ""},
    {"PlayAnimSprite(WALK.this, 'Nobody', 'Loop', -1)", "-1", "", "",
     "Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (Nobody Loop) !"},
    {"PlayAnimSprite(WALK.this, 'Nobody', 'Loop', 2)", "-1", "", "", ""},
    // Two active phases: the start moves one frame back (2 - 1), outside the start phase 6-7,
    // which then plays from its first frame.
    {"PlayAnimSprite(WALK.this, 'Fan', 'Both', 2)", "0", "GetEntityCurrentAnimFrame('Fan')", "0",
     "Problème dans GetAnimStartIndex() anim : plusieurs sequence actives sur Both"},
    {"PlayAnimSpriteNoTimeReset(WALK.this, 'Fan', 'Loop', 0)", "0", "GetEntityCurrentAnim('Fan')", "Loop", ""},
    {"StopAnimSprite(WALK.this, 'Fan')", "0", "GetEntityCurrentAnim('Fan')", "failed", ""},
    {"StopAnimSprite(WALK.this, 'Nobody')", "-1", "", "", "Erreur( CScene \\ StopAnimSprite ):Erreur Animation introuvable !"},
    {"PauseAnimSprite(WALK.this, 'Fan', 1)", "0", "", "", ""},
    {"PauseAnimSprite(nil, 'Fan', 1)", "-1", "", "", ""},
    {"PlayAnimLoop(WALK.this, 'Fan', 'Full')", "0", "GetEntityCurrentAnimFrame('Fan')", "0", ""},
    {"PlayAnimEnd(WALK.this, 'Fan', 'Nobody')", "0", "GetEntityCurrentAnim('Fan')", "failed", ""},
    {"PlayAnimStart(WALK.this, 'Nobody', 'Full')", "-1", "", "", ""},
    {"GetEntityCurrentAnim('Nobody')", "failed", "", "", ""},
    {"GetEntityCurrentAnimFrame('Nobody')", "-1", "", "", ""},
    // Frame rates: a byte from 1 to 127.
    {"SetFPS(WALK.this, 'Fan', 10)", "0", "", "", ""},
    {"SetFPS(WALK.this, 'Nobody', 10)", "0", "", "", ""},
    {"SetFPS(nil, 'Fan', 10)", "-1", "", "", ""},
    {"SetFPS(WALK.this, 'Fan', 0)", "-1", "", "", ""},
    {"SetFPS(WALK.this, 'Fan', 128)", "-1", "", "", ""},
    {"SetFPS(WALK.this, 'Fan', 256)", "-1", "", "", ""},
    // Plain sprites only: a sprite warp of the same name is no sprite.
    {"AnimSprite('Fan', 1)", "-1", "", "", ""},
    {"AnimPos('Fan', 1)", "-1", "", "", ""},
    {"GetAnimPos('Fan')", "-1", "", "", ""},
    {"GetAnimNbFrames('Fan')", "-1", "", "", ""},
    {"GetAnimNbFrames('Dot')", "3", "", "", ""},
    {"AnimPos('Dot', 2)", "0", "GetAnimPos('Dot')", "2", ""},
    {"AnimPos('Dot', 3)", "0", "GetAnimPos('Dot')", "0", ""},
    {"AnimPos('Dot', -1)", "0", "GetAnimPos('Dot')", "0", ""},
    {"AnimSprite('Dot', 256)", "0", "", "", ""},
    {"AnimSprite('Nobody', 1)", "-1", "", "", ""},
    // The camera turns to a sprite warp by its frame.
    {"CenterCameraOn('Fan')", "0", "", "", ""},
    // The mouse and presence.
    {"IsMouseCollision('Pano')", "0", "", "", ""},
    {"IsMouseCollision('Nobody')", "-1", "", "", ""},
    {"IsSpwInScene('Pano')", "1", "", "", ""},
    {"IsSpwInScene('Nobody')", "0", "", "", ""},
    {"SetNotifyZone('Nobody', 1)", "-1", "", "", ""},
    // Behaviours: the replacing ones, then the single bits over 3.
    {"TakableBehaviour('Fan', 0)", "0", "", "", ""},
    {"TalkableBehaviour('Fan', 1)", "0", "", "", ""},
    {"ExaminableBehaviour('Fan', 0)", "0", "", "", ""},
    {"ActionableBehaviour('Fan', 1)", "0", "", "", ""},
    {"SetExaminable('Fan')", "0", "", "", ""},
    {"SetActionable('Fan')", "0", "", "", ""},
    {"SetNoBehaviour('Fan')", "0", "", "", ""},
    {"SetExaminable('Nobody')", "-1", "", "", "Erreur ( CScriptFunction \\ SetExaminable ) : le sprite est invalide !"},
    {"ActionableBehaviour('Nobody', 1)", "-1", "", "",
     "Erreur ( CScriptFunction \\ TalkableBehaviour ) : le sprite est invalide !"},
};

TEST_F(SpwCommandsTest, AnswersAndEffectsByTable)
{
    for (const CommandCase& c : kCases)
    {
        // Every case starts from the default animation at its first frame, unpaused, behaviour 3.
        Fan()->SetPaused(false);
        Fan()->SetBehaviour(3);
        Fan()->PlayAnim("Spin", -1, true);
        Dot()->m_nCurrentFrame = 0;
        capture.Clear();
        EXPECT_EQ(Eval(c.call), c.answer) << c.call;
        if (*c.after)
        {
            EXPECT_EQ(Eval(c.after), c.afterValue) << c.call << " then " << c.after;
        }
        if (*c.log)
        {
            EXPECT_NE(capture.Text().find(c.log), std::string::npos) << c.call << ": " << capture.Text();
        }
    }
}

TEST_F(SpwCommandsTest, CommandsChangeTheSpriteWarpAsTheyAnswer)
{
    CSpwItem* fan = Fan();
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(Eval("PauseAnimSprite(WALK.this, 'Fan', 1)"), "0");
    EXPECT_TRUE(fan->IsPaused());

    // A rate of 10 gives 100 ms frames; refused rates leave it.
    EXPECT_EQ(Eval("SetFPS(WALK.this, 'Fan', 10)"), "0");
    EXPECT_EQ(fan->GetFrameDuration(), 100);
    for (const char* refused : {"0", "128", "255", "nil"})
    {
        Eval(std::string("SetFPS(WALK.this, 'Fan', ") + refused + ")");
        EXPECT_EQ(fan->GetFrameDuration(), 100) << refused;
    }
    EXPECT_EQ(Eval("SetFPS(nil, 'Fan', 20)"), "-1");
    EXPECT_EQ(fan->GetFrameDuration(), 100);
    Eval("SetSpwFPS(0)");
    EXPECT_EQ(CSpwItem::GetSpwFPS(), 15);

    // Only the asked phase stays, and it plays from its first frame.
    EXPECT_EQ(Eval("PlayAnimEnd(WALK.this, 'Fan', 'Full')"), "0");
    const SpwAnimation& full = fan->GetAnimations()->at("Full");
    EXPECT_FALSE(full.m_bHasStart);
    EXPECT_FALSE(full.m_bHasLoop);
    EXPECT_TRUE(full.m_bHasEnd);
    EXPECT_EQ(full.m_Frame, 4);
    EXPECT_STREQ(fan->GetCurrentAnimName(), "Full");

    // Behaviour bits: single bits keep the rest, the others replace them.
    fan->SetBehaviour(3);
    EXPECT_EQ(Eval("TakableBehaviour('Fan', 0)"), "0");
    EXPECT_EQ(fan->GetBehaviour(), 2);
    EXPECT_EQ(Eval("TalkableBehaviour('Fan', 1)"), "0");
    EXPECT_EQ(fan->GetBehaviour(), 10);
    EXPECT_EQ(Eval("SetActionable('Fan')"), "0");
    EXPECT_EQ(fan->GetBehaviour(), 4);
    EXPECT_EQ(Eval("SetNoBehaviour('Fan')"), "0");
    EXPECT_EQ(fan->GetBehaviour(), 0);

    // Notification and the item's enabling go together.
    EXPECT_EQ(Eval("SetNotifyZone('Fan', 0)"), "0");
    EXPECT_FALSE(fan->IsEnabled());
    EXPECT_FALSE(fan->m_bNotify);
    EXPECT_EQ(Eval("SetNotifyZone('Fan', 1)"), "0");
    EXPECT_TRUE(fan->IsEnabled());

    // The plain sprite steps its frames only when animate's low byte is not 0.
    EXPECT_EQ(Eval("AnimSprite('Dot', 256)"), "0");
    EXPECT_FALSE(Dot()->IsAnimating());
    EXPECT_EQ(Eval("AnimSprite('Dot', 1)"), "0");
    EXPECT_TRUE(Dot()->IsAnimating());

    // The mouse on the sprite warp, then off it.
    fan->PlayAnim("Spin", -1, true);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindPoint(true, x, y));
    MouseX = x, MouseY = y;
    EXPECT_EQ(Eval("IsMouseCollision('Fan')"), "1");
    ASSERT_TRUE(FindPoint(false, x, y));
    MouseX = x, MouseY = y;
    EXPECT_EQ(Eval("IsMouseCollision('Fan')"), "0");
}

TEST_F(SpwCommandsTest, WithoutACurrentSceneTheCommandsRefuse)
{
    decor->m_bHasCurScene = false;
    capture.Clear();
    EXPECT_EQ(Eval("GetEntityCurrentAnim('Fan')"), "failed");
    EXPECT_EQ(Eval("GetEntityCurrentAnimFrame('Fan')"), "-1");
    EXPECT_NE(capture.Text().find("Erreur ( CScriptFunction \\ GetEntityCurrentAnim ) : la scene est invalide !"),
              std::string::npos);
    EXPECT_EQ(Eval("IsMouseCollision('Fan')"), "-1");
    EXPECT_EQ(Eval("IsSpwInScene('Fan')"), "-1");
    capture.Clear();
    EXPECT_EQ(Eval("TakableBehaviour('Fan', 1)"), "-1");
    EXPECT_NE(capture.Text().find("Erreur ( CScriptFunction \\ TakableBehaviour ) : la scene est invalide !"),
              std::string::npos);
    // The script's own scene still answers.
    EXPECT_EQ(Eval("PlayAnimSprite(WALK.this, 'Fan', 'Loop', -1)"), "0");
}
} // namespace
