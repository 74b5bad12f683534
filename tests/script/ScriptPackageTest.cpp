// The command package: registrations, argument checks and their errors, overload chains, the
// number conversions, the script classes and closing.
#include "ScriptFixture.h"

#include "script/ScriptObjects.h"
#include "script/ScriptPackage.h"

#include <set>

using scripttest::ScriptFixture;

namespace
{
class ScriptPackageTest : public ScriptFixture
{
protected:
    // Runs a chunk and answers the text of the error it raised ("" when it ran).
    std::string ErrorOf(const std::string& chunk)
    {
        capture.Clear();
        if (Run(chunk) == 0)
            return "";
        std::string log = LogText();
        size_t start = log.find("/** LUA ERROR\n");
        return start == std::string::npos ? log : log.substr(start + 14);
    }
};

TEST_F(ScriptPackageTest, EveryCommandIsAGlobalFunction)
{
    int count = 0;
    const char* const* names = GetScriptCommandNames(&count);
    ASSERT_EQ(count, 280);
    std::set<std::string> distinct(names, names + count);
    EXPECT_EQ(distinct.size(), 277u);
    EXPECT_STREQ(names[0], "SendCommand");
    EXPECT_STREQ(names[23], "SaveWarpState");
    EXPECT_STREQ(names[24], "SaveWarpState");
    EXPECT_STREQ(names[200], "SaveWarpState");
    EXPECT_STREQ(names[279], "TriggerSwitchView");
    for (const std::string& name : distinct)
    {
        lua_getglobal(L, name.c_str());
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    for (const char* name : {"SetCurChapter", "SetCurSubChapter", "GetCard"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // The database functions answer -1 alone without a database.
    Run("R = SetCurChapter(0)");
    EXPECT_EQ(Global("R"), "-1");
}

TEST_F(ScriptPackageTest, NumberConversionsReplaceTheLibraryOnes)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"tonumber('12.9')", "12"},   {"tonumber('-3.7')", "-3"},  {"tonumber('abc')", "0"},
        {"tonumber(nil)", "0"},       {"tonumber('  42xyz')", "42"}, {"tonumber(7.9)", "7"},
        {"tostring(2.99)", "2"},      {"tostring(-0.5)", "0"},     {"tostring('15.5')", "15"},
        {"tostring(-12)", "-12"},     {"And(12, 10)", "8"},         {"Or(12, 3)", "15"},
        {"And(1 == 1, 3)", "1"},      {"IsDevMode()", "0"},         {"Random(1) >= 0 and 'ok'", "ok"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Run(std::string("R = ") + c.expression), 0) << c.expression << LogText();
        EXPECT_EQ(Global("R"), c.expected) << c.expression;
    }
    // Only numbers reach tostring: a table, nil or a word are argument errors.
    EXPECT_NE(ErrorOf("R = tostring(nil)").find("error in function 'tostring'."), std::string::npos);
    EXPECT_NE(ErrorOf("R = tostring('word')").find("error in function 'tostring'."), std::string::npos);
}

TEST_F(ScriptPackageTest, ArgumentErrors)
{
    struct Case
    {
        const char* call;
        const char* command;
        const char* detail; // tolua's detail after the command's text
    } cases[] = {
        {"GetTime(1)", "GetTime", "argument #1 is 'number'; '[no object]' expected."},
        {"SendCommand({}, 'x')", "SendCommand", "argument #1 is 'table'; 'string' expected."},
        {"PlaySequence()", "PlaySequence", "argument #1 is '[no object]'; 'string' expected."},
        {"SetCurCamera(1, 0, 0, 0, 1, 0, 0, 0, 1)", "SetCurCamera", "argument #1 is 'number'; 'CScript' expected."},
        {"PlaySnd('x', 'loops')", "PlaySnd", "argument #2 is 'string'; 'number' expected."},
        {"GetItemName('text')", "GetItemName", "'CItem' expected."},
        {"ActivatePage(5, 'page')", "ActivatePage", "argument #1 is 'number'; 'userdata' expected."},
        {"Distance(Vector3D:new(), Quaternion3D:new())", "Distance", "'Vector3D' expected."},
        {"WriteNumber(nil, 'n')", "WriteNumber", "argument #2 is 'string'; 'number' expected."},
        {"SaveWarpState(1)", "SaveWarpState", "argument #1 is 'number'"},
        {"GotoPosition3D('a', 'not a vector', 'b', 'c')", "GotoPosition3D", "argument #2 is 'string'"},
        {"PauseAnim3D('a', 'x')", "PauseAnim3D", "argument #2 is 'string'; 'number' expected."},
    };
    for (const auto& c : cases)
    {
        Run("REACHED = nil");
        std::string error = ErrorOf(std::string(c.call) + " REACHED = 1");
        EXPECT_NE(error.find(std::string("error in function '") + c.command + "'."), std::string::npos)
            << c.call << "\n" << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << c.call << "\n" << error;
        EXPECT_EQ(Global("REACHED"), "nil") << c.call;
    }
}

TEST_F(ScriptPackageTest, AcceptedArgumentKinds)
{
    // Numbers in texts, numbers as texts, nil for strings, user types and any user data.
    const char* calls[] = {
        "R = PlaySnd('x', '3')",
        "R = PlaySnd(12, 3)",
        "R = PlaySnd(nil, 3)",
        "R = SetCurCamera(nil, 0, 0, 0, 1, 0, 0, 0, 1)",
        "R = ActivatePage(nil, 'p')",
        "R = ActivatePage(Vector3D:new(), 'p')",
        "R = SetSpwFPS(300)",
        "R = PauseAnim3D('a', nil)",
        "R = PauseAnim3D('a', 1 == 1)",
        "R = SaveWarpState()",
        "R = SaveWarpState('f', 'l', 'd', 's', nil, nil, 1.5)",
        "R = GotoPosition3D('a', Vector3D:new(), 'b', 'c')",
        "R = GotoPosition3D('a', Vector3D:new(), Quaternion3D:new(), 'b', 'c')",
        "R = GotoPosition3D('a', nil, nil, nil, nil)",
    };
    for (const char* call : calls)
        EXPECT_EQ(ErrorOf(call), "") << call;
    // Commands whose engine parts are not there answer as for a missing target; a level load is
    // queued and no level is current until the next frame.
    Run("A = LoadLevel('x') B = GetCurLevelName() C = GetMenuPtr() D = CreateSprItem('a', 'b', 0, 0, 0, 1)");
    EXPECT_EQ(Global("A"), "0");
    EXPECT_EQ(Global("B"), "nil");
    EXPECT_EQ(Global("C"), "nil");
    EXPECT_EQ(Global("D"), "nil");
}

TEST_F(ScriptPackageTest, InertCommands)
{
    ASSERT_EQ(Run("local p = GetPosition3D('hero') local q = GetRotation3D('hero') local c = GetClic3D()\n"
                  "P = p.x .. p.y .. p.z .. c.x Q = q.x .. q.y .. q.z .. q.w\n"
                  "A = GetAnim3D('hero') B = ComputePathNextPosition3D('hero', 1) C = FinalizeInterpolation3D('h', 1, 2)\n"
                  "D = Distance(p, GetPathEndPosition3D('x')) E = GetAngle3D('h', p) F = GetAnimSpeed3D('h')\n"
                  "G = MoveCharacter('a', 'b') CreateColorFilter(1, 2, 3) DestroyColorFilter() ShowItemGame()\n"
                  "SetPosition3D('h', p) SetRotation3D('h', q) SteerTowardsPosition3D('h', p, 1) TriggerSwitchView('v')"),
              0)
        << LogText();
    EXPECT_EQ(Global("P"), "0000");
    EXPECT_EQ(Global("Q"), "0001");
    EXPECT_EQ(Global("A"), "nil");
    EXPECT_EQ(Global("B"), "nil");
    EXPECT_EQ(Global("C"), "nil");
    EXPECT_EQ(Global("D"), "0");
    EXPECT_EQ(Global("E"), "0");
    EXPECT_EQ(Global("F"), "0");
    EXPECT_EQ(Global("G"), "nil");
}

TEST_F(ScriptPackageTest, VectorAndQuaternionClasses)
{
    ASSERT_EQ(Run("v = Vector3D:new() v.x = 2 v.y = '3' v.z = -1.5 R = v.x .. ',' .. v.y .. ',' .. v.z\n"
                  "q = Quaternion3D:new() q.w = 0.5 W = q.w"),
              0)
        << LogText();
    EXPECT_EQ(Global("R"), "2,3,-1.5");
    EXPECT_EQ(Global("W"), "0.5");

    // 32-bit floats.
    Run("v.x = 0.1 F = v.x");
    EXPECT_EQ(Global("F"), "0.10000000149012");

    EXPECT_NE(ErrorOf("v.x = 'abc'").find("invalid type in variable assignment."), std::string::npos);
    EXPECT_NE(ErrorOf("v.x = {}").find("invalid type in variable assignment."), std::string::npos);
    EXPECT_NE(ErrorOf("x = Vector3D:new(1)").find("error in function 'new'."), std::string::npos);
    EXPECT_NE(ErrorOf("Vector3D.delete(nil)").find("invalid 'self' in function 'delete'"), std::string::npos);
    EXPECT_NE(ErrorOf("v:delete(5)").find("error in function 'delete'."), std::string::npos);
    EXPECT_NE(ErrorOf("Quaternion3D.delete(v)").find("error in function 'delete'."), std::string::npos);

    // A deleted object is no longer usable: reading it is an error, commands see nil.
    EXPECT_EQ(ErrorOf("w = v v:delete()"), "");
    EXPECT_NE(ErrorOf("R = w.x").find("invalid 'self' in accessing variable 'x'"), std::string::npos);
    EXPECT_NE(ErrorOf("w.y = 1").find("invalid 'self' in accessing variable 'y'"), std::string::npos);
    EXPECT_NE(ErrorOf("w:delete()").find("invalid 'self' in function 'delete'"), std::string::npos);
    EXPECT_EQ(ErrorOf("R = Distance(w, w)"), "");

    // Vectors handed back by commands belong to the state; deleting one first is harmless.
    EXPECT_EQ(ErrorOf("for i = 1, 50 do local p = GetPosition3D('a') if i == 3 then p:delete() end end "
                      "collectgarbage() collectgarbage()"),
              "");

    // The user types have tags of their own.
    Run("R = tag(Vector3D:new()) ~= tag(Quaternion3D:new()) and tag(Vector3D:new()) > 5 and 'tagged'");
    EXPECT_EQ(Global("R"), "tagged");
}

TEST_F(ScriptPackageTest, ScriptObjectsAreCheckedAgainstTheLiveScripts)
{
    WriteData("Scp\\Owner.scp", "OWNER = {} function OWNER.Initialize() KEPT = OWNER.this end");
    int handle = GetNewScriptHandle();
    ASSERT_TRUE(manager->CreateScript(nullptr, handle, "Scp\\Owner.scp"));
    ASSERT_TRUE(manager->InitializeScript(handle));
    lua_getglobal(L, "KEPT");
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    void* object = *static_cast<void**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(object, manager->GetScript(handle));
    EXPECT_TRUE(IsScriptObjectLive(object, "CScript"));
    ASSERT_TRUE(manager->DestroyScript(handle));
    EXPECT_FALSE(IsScriptObjectLive(object, "CScript"));
    // The stale user datum reaches the command as nil.
    EXPECT_EQ(ErrorOf("R = SetCurCamera(KEPT, 0, 0, 0, 1, 0, 0, 0, 1)"), "");
    EXPECT_EQ(Global("R"), "-1");
}

TEST_F(ScriptPackageTest, ClosingRemovesEveryCommand)
{
    CloseScriptPackage(L);
    int count = 0;
    const char* const* names = GetScriptCommandNames(&count);
    for (int i = 0; i < count; ++i)
    {
        lua_getglobal(L, names[i]);
        EXPECT_TRUE(lua_isnil(L, -1)) << names[i];
        lua_pop(L, 1);
    }
    for (const char* name : {"tonumber", "tostring", "Vector3D", "Quaternion3D"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isnil(L, -1)) << name;
        lua_pop(L, 1);
    }
}
} // namespace
