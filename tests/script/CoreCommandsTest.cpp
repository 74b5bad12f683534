// Core commands run from Lua against a fresh core: their answers, what they change in the core,
// and the texts they hand back or log kept whole and in bounds.
#include "ScriptFixture.h"

#include "display/Input.h"
#include "scene/Interface.h"

namespace
{
using scripttest::ScriptFixture;

class CoreCommandsTest : public ScriptFixture
{
};

TEST_F(CoreCommandsTest, AnswersAndEffectsOnTheCore)
{
    struct Case
    {
        const char* call;
        const char* answer;
    } cases[] = {
        {"SendCommand('Name', 'arguments')", "nil"},
        {"ShowMessageHBox(-1, 'text', 1, 1, 1)", "-1"},
        {"ShowMessageTBox(-1, 'text', 'more', 0, 0)", "-1"},
        {"CloseMessageBox()", "-1"},
        {"ChangeCursor(3)", "-1"},
        {"GetCurScript()", "-1"},
        {"ReInitGame()", "-1"},
        {"IsIgnoredItem('Door')", "0"},
        {"SetMousePos(5000, -20)", "0"},
        {"CenterMouse()", "0"},
        {"DisplayMenu(1)", "0"},
        {"IsSequenceRunning()", "0"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Run(std::string("R = ") + c.call), 0) << c.call << LogText();
        EXPECT_EQ(Global("R"), c.answer) << c.call;
    }
    EXPECT_TRUE(core->IsDialogMode());

    // The mouse stays on the display: a position past it is held at its edges.
    ASSERT_EQ(Run("SetMousePos(5000, -20)"), 0);
    EXPECT_EQ(MouseX, core->GetScreenWidth() - 1);
    EXPECT_EQ(MouseY, 0);
    ASSERT_EQ(Run("CenterMouse()"), 0);
    EXPECT_EQ(MouseX, core->GetScreenWidth() / 2);
    EXPECT_EQ(MouseY, core->GetScreenHeight() / 2);

    // The ignored-items set, the focus reset and the frame's click.
    ASSERT_EQ(Run("AddIgnoredItem('Door') AddIgnoredItem('Door') AddIgnoredItem('Cat') A = IsIgnoredItem('Door') "
                  "RemoveIgnoredItem('Door') RemoveIgnoredItem('Nobody') B = IsIgnoredItem('Door') C = IsIgnoredItem('Cat') "
                  "ResetIgnoredItemsList() D = IsIgnoredItem('Cat')"),
              0);
    EXPECT_EQ(Global("A") + Global("B") + Global("C") + Global("D"), "1010");
    core->GetClickLatches()[0] = 1;
    ASSERT_EQ(Run("ResetFocus() ClearInputEvent()"), 0);
    EXPECT_TRUE(core->IsResetFocus());
    EXPECT_EQ(core->GetClickLatches()[0], 0);

    // A seed gives the same draws again; -1 seeds with the time and hands it back.
    ASSERT_EQ(Run("SeedRandom(5) A = Random(100) .. ',' .. Random(100000) SeedRandom(5) "
                  "B = Random(100) .. ',' .. Random(100000) S = SeedRandom(-1)"),
              0);
    EXPECT_EQ(Global("A"), Global("B"));
    EXPECT_NE(Global("S"), "-1");

    // A cursor slot at or past the number of slots fails with the core's message.
    capture.Clear();
    ASSERT_EQ(Run("R = SetCursor(1000, 'spr\\\\none.spr')"), 0);
    EXPECT_EQ(Global("R"), "-1");
    EXPECT_NE(LogText().find("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n"), std::string::npos)
        << LogText();
}

TEST_F(CoreCommandsTest, ChangeCursorIsQueuedForTheInterfacePage)
{
    CInterface page(640, 480);
    page.m_nScript = 42;
    core->SetMainInterface(&page);
    core->SetCurrentInterface(&page);
    ASSERT_EQ(Run("R = ChangeCursor(3)"), 0);
    EXPECT_EQ(Global("R"), "0");
    EXPECT_TRUE(core->commands.empty()) << "nothing happens before the frame's actions are delivered";
    manager->FlushActionNotify();
    core->SetMainInterface(nullptr);
    core->SetCurrentInterface(nullptr);
    ASSERT_EQ(core->commands.size(), 1u);
    EXPECT_EQ(core->commands[0].script, 42);
    EXPECT_EQ(core->commands[0].item, "dummy");
    EXPECT_EQ(core->commands[0].action, "SetCursor");
    EXPECT_EQ(core->commands[0].value, 3);
}

TEST_F(CoreCommandsTest, TextsAreKeptWholeAndInBounds)
{
    // A script's text is logged as it stands: its percent signs read no arguments.
    capture.Clear();
    ASSERT_EQ(Run("Log('100%s %d %n done')"), 0);
    EXPECT_NE(LogText().find("100%s %d %n done"), std::string::npos) << LogText();

    // Long versions and display values are written whole.
    ASSERT_EQ(Run("SetGameVersion(12, 345, -6) V = GetGameVersion() "
                  "R = GfxEngineUpdate(123456789, -2147483647, 1, 0, 99)"),
              0);
    EXPECT_EQ(Global("V"), "12.345.-6");
    EXPECT_EQ(Global("R"), "1");
    std::string value;
    ASSERT_TRUE(core->GetOption("bUseHardware", value));
    EXPECT_EQ(value, "123456789");
    ASSERT_TRUE(core->GetOption("bUse32BitsSprites", value));
    EXPECT_EQ(value, "-2147483647");
    EXPECT_NE(test::ReadFile(dir / "config.ini").find("bUseHardware=123456789"), std::string::npos)
        << "the options are written to the test's own config.ini";

    // A path longer than 31 characters is handed back whole.
    std::string file(200, 'p');
    ASSERT_EQ(Run("P = BuildCmnPath('" + file + "')"), 0);
    EXPECT_EQ(Global("P"), core->GetFileManager()->GetRootPath() + "CMN\\CMN\\" + file);
    // tostring shares the buffer: the last writer's text is what it holds.
    ASSERT_EQ(Run("P = BuildCmnPath('x') T = tostring(-123456.7)"), 0);
    EXPECT_EQ(Global("T"), "-123456");
}
} // namespace
