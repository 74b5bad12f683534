// The script manager, the script objects and their notifications, the action queue and the
// save stream.
#include "ScriptFixture.h"

#include "script/Script.h"
#include "script/ScriptFunction.h"

#include <cstdio>

using scripttest::ScriptFixture;

namespace
{
// A scene script that records every notification it receives in the global LAST.
const char* const RECORDER = R"lua(
RECORDER = {}
function RECORDER.Initialize() INIT = (INIT or 0) + 1 THIS = RECORDER.this end
function RECORDER.UnInitialize() UNINIT = (UNINIT or 0) + 1 end
function RECORDER.Update(ms) LAST = "Update " .. ms return UPDATE_ANSWER end
function RECORDER.ZoneClicNotify(zone, inside, click)
    LAST = format("Zone %s %s %s", zone, inside, click)
    return ZONE_ANSWER
end
function RECORDER.SoundNotify(sound, first, second, number)
    LAST = format("Sound %s %s %s %s", sound, first, second, number)
end
function RECORDER.SpriteAnimNotify(sprite, anim, start, loop, ending)
    LAST = format("Anim %s %s %s %s %s", sprite, anim, start, loop, ending)
end
function RECORDER.SpriteNotify(sprite, inside, click)
    LAST = format("Sprite %s %s %s", sprite, inside, click)
end
function RECORDER.ActionNotify(item, action, data, value)
    LAST = format("Action %s %s %s %.0f", item, action, type(data), value)
    ACTIONS = (ACTIONS or "") .. item .. ":" .. action .. ";"
    if action == "Chain" then PostFromScript() end
    return ACTION_ANSWER
end
function RECORDER.WidgetNotify(widget, event, item, argument)
    LAST = format("Widget %s %s [%s] %s", widget, event, item, argument or "nil")
end
)lua";

// Adds Load on top of the fixture, so each test can put a script under Scp and get back the handle
// it was created with.
class ScriptManagerTest : public ScriptFixture
{
protected:
    // Writes the text to CMN/CMN/Scp/<name> and creates the script from the backslash path under a
    // new handle. The handle is returned even if creation failed: the failure is only a non-fatal
    // expectation, with the log attached to its message, so the test goes on.
    int Load(const char* name, const char* text)
    {
        // CreateScript receives the backslash form; WriteData turns the separators into slashes
        // only for the file it puts on disk.
        std::string file = std::string("Scp\\") + name;
        WriteData(file, text);
        // A fresh handle is needed every time, because CreateScript refuses a handle that already
        // holds a script (see CreateScriptFailures).
        int handle = GetNewScriptHandle();
        EXPECT_TRUE(manager->CreateScript(nullptr, handle, file.c_str())) << LogText();
        return handle;
    }
};

// The table name is the file's base name in upper case, without its folder and without its last
// extension only. For example, "Scp\\my.level.scp" keeps the inner dot and gives "MY.LEVEL", while
// "Scp\\abc" has no extension and gives "ABC".
TEST_F(ScriptManagerTest, TableIsNamedAfterTheFile)
{
    struct Case
    {
        const char* file;
        const char* table;
    } cases[] = {{"Scp\\Interface.scp", "INTERFACE"}, {"Scp\\abc", "ABC"}, {"Scp\\my.level.scp", "MY.LEVEL"},
                 {"noFolder.scp", "NOFOLDER"}};
    for (const Case& c : cases)
    {
        // "X = 1" defines no table named after the file, yet creation succeeds: the table is first
        // needed at InitializeScript, as ScriptWithoutItsTable shows.
        WriteData(c.file, "X = 1");
        int handle = GetNewScriptHandle();
        ASSERT_TRUE(manager->CreateScript(nullptr, handle, c.file)) << c.file;
        ASSERT_NE(manager->GetScript(handle), nullptr);
        EXPECT_EQ(manager->GetScript(handle)->GetTableName(), c.table);
        // GetPath keeps the whole path as it was given, folder and backslash included, but in
        // upper case; "Scp\\abc" is expected as "SCP\\ABC". The lambda builds that upper-case
        // copy.
        EXPECT_EQ(manager->GetScript(handle)->GetPath(), std::string(c.file).size() ? [&] {
            std::string upper = c.file;
            for (char& ch : upper)
                ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            return upper;
        }()
                                                                                         : "");
    }
}

// The handle counter survives Destroy and Create. Two handles were taken before the restart, so
// the next one after it is first + 2.
TEST_F(ScriptManagerTest, HandlesCountUpAndAreNeverReused)
{
    int32_t first = GetNewScriptHandle();
    EXPECT_EQ(GetNewScriptHandle(), first + 1);
    manager->Destroy();
    ASSERT_TRUE(manager->Create(nullptr));
    EXPECT_EQ(GetNewScriptHandle(), first + 2);
}

// Each failure below has its own log message, and a refused call leaves scripts that already exist
// untouched.
TEST_F(ScriptManagerTest, CreateScriptFailures)
{
    WriteData("Scp\\Keep.scp", "KEEP = {} function KEEP.Initialize() KEPT = 1 end");
    WriteData("Scp\\Other.scp", "OTHER = {} OTHERLOADED = 1");
    int handle = GetNewScriptHandle();
    ASSERT_TRUE(manager->CreateScript(nullptr, handle, "Scp\\Keep.scp"));

    capture.Clear();
    // The reused handle is refused before Other.scp runs: OTHERLOADED stays nil, and the handle
    // still holds KEEP with its Initialize.
    EXPECT_FALSE(manager->CreateScript(nullptr, handle, "Scp\\Other.scp"));
    EXPECT_NE(LogText().find("Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !"),
              std::string::npos);
    EXPECT_EQ(Global("OTHERLOADED"), "nil");
    EXPECT_EQ(manager->GetScript(handle)->GetTableName(), "KEEP");
    EXPECT_TRUE(manager->InitializeScript(handle));
    EXPECT_EQ(Global("KEPT"), "1");

    // A null path is refused as an invalid argument, before any file lookup.
    EXPECT_FALSE(manager->CreateScript(nullptr, GetNewScriptHandle(), nullptr));
    EXPECT_NE(LogText().find("Erreur ( CScriptManager \\ CreateScript ) : Argument invalide !"), std::string::npos);

    capture.Clear();
    // The missing file's path appears in the message exactly as it was given, backslash included.
    EXPECT_FALSE(manager->CreateScript(nullptr, GetNewScriptHandle(), "Scp\\Missing.scp"));
    EXPECT_NE(LogText().find("Erreur ( CScriptManager \\ CreateScript ) : Erreur de chargement du script "
                             "'Scp\\Missing.scp' !"),
              std::string::npos);

    // The unclosed brace is a Lua syntax error, so creation fails and the log carries the Lua
    // error banner.
    WriteData("Scp\\Broken.scp", "BROKEN = {\n");
    capture.Clear();
    EXPECT_FALSE(manager->CreateScript(nullptr, GetNewScriptHandle(), "Scp\\Broken.scp"));
    EXPECT_NE(LogText().find("/** LUA ERROR"), std::string::npos);

    manager->Destroy();
    capture.Clear();
    // With the state closed by Destroy, creation is refused. The earlier handle is gone as well,
    // so InitializeScript fails on it.
    EXPECT_FALSE(manager->CreateScript(nullptr, GetNewScriptHandle(), "Scp\\Keep.scp"));
    EXPECT_NE(LogText().find("Erreur ( CScriptManager \\ CreateScript ) : Erreur objet LUA non ouvert !"),
              std::string::npos);
    EXPECT_FALSE(manager->InitializeScript(handle));
}

TEST_F(ScriptManagerTest, MissingHandlesAreLoggedPerEntryPoint)
{
    // No Load in this test created this handle, so every entry point below misses it.
    const int missing = -7;
    capture.Clear();
    EXPECT_FALSE(manager->DestroyScript(missing));
    EXPECT_FALSE(manager->InitializeScript(missing));
    EXPECT_FALSE(manager->UnInitializeScript(missing));
    EXPECT_FALSE(manager->ScriptUpdate(missing, 1));
    EXPECT_FALSE(manager->ZoneClicNotifyScript(missing, "z", true, true));
    // The sound, sprite and widget notifiers return nothing; their only trace is the log line
    // naming each one.
    manager->SoundNotifyScript(missing, "s", false, true, 1);
    manager->SpriteAnimNotifyScript(missing, "s", "a", true, false, false);
    manager->SpriteNotifyScript(missing, "s", true, false);
    EXPECT_FALSE(manager->ActionNotifyScript(missing, "i", "a", nullptr, 0));
    manager->WidgetNotifyScript(missing, "w", "Clic", nullptr, "");
    for (const char* operation :
         {"DestroyScript", "InitializeScript", "UnInitializeScript", "ScriptUpdate", "ZoneClicNotifyScript",
          "SoundNotifyScript", "SpriteAnimNotifyScript", "SpriteNotifyScript", "ActionNotifyScript",
          "WidgetNotifyScript"})
        EXPECT_NE(LogText().find(std::string("Erreur ( CScriptManager \\ ") + operation + " ) : Script introuvable !"),
                  std::string::npos)
            << operation;
}

// Shows how C++ arguments look once they reach Lua handlers. Booleans arrive as 1 and 0, a null
// data pointer still arrives as a userdata, and a null widget item becomes an empty string, while
// a null argument becomes nil.
TEST_F(ScriptManagerTest, NotificationsCarryTheirArguments)
{
    int handle = Load("Recorder.scp", RECORDER);
    ASSERT_TRUE(manager->InitializeScript(handle));
    EXPECT_EQ(Global("INIT"), "1");
    // Initialize can already read RECORDER.this as a userdata, so the field is set on the table
    // before the handler runs.
    EXPECT_EQ(Global("THIS"), "userdata");

    manager->ZoneClicNotifyScript(handle, "Door", true, false);
    EXPECT_EQ(Global("LAST"), "Zone Door 1 0");
    manager->SoundNotifyScript(handle, "Bell", false, true, 200);
    EXPECT_EQ(Global("LAST"), "Sound Bell 0 1 200");
    manager->SpriteAnimNotifyScript(handle, "Bird", "Fly", true, false, true);
    EXPECT_EQ(Global("LAST"), "Anim Bird Fly 1 0 1");
    manager->SpriteNotifyScript(handle, "Bird", false, true);
    EXPECT_EQ(Global("LAST"), "Sprite Bird 0 1");
    manager->ActionNotifyScript(handle, "Fader", "Black", nullptr, -1);
    // The value -1 is formatted as 4294967295, that is 2^32 - 1, so it reaches Lua as an unsigned
    // 32-bit number.
    EXPECT_EQ(Global("LAST"), "Action Fader Black userdata 4294967295");
    manager->WidgetNotifyScript(handle, "Slot1", "Drop", "Key", "arg");
    EXPECT_EQ(Global("LAST"), "Widget Slot1 Drop [Key] arg");
    manager->WidgetNotifyScript(handle, "Slot1", "Leave", nullptr, nullptr);
    EXPECT_EQ(Global("LAST"), "Widget Slot1 Leave [] nil");
    // 4000000000 is larger than the int32 maximum yet prints whole, so the update time also
    // travels as an unsigned value.
    manager->ScriptUpdate(handle, 4000000000u);
    EXPECT_EQ(Global("LAST"), "Update 4000000000");
}

// Zone and update answers are true only for a value that reads as a nonzero number: 1, 2 and '1'
// qualify, while nil, 0, 'text' and {} do not. An action answer is false only for 0; nil, text and
// tables all count as accepted.
TEST_F(ScriptManagerTest, AnswersOfZoneActionAndUpdate)
{
    int handle = Load("Recorder.scp", RECORDER);
    struct Case
    {
        const char* answer; // Lua expression returned by the handlers
        bool zone;
        bool action;
        bool update;
    } cases[] = {
        {"nil", false, true, false},    {"0", false, false, false},  {"1", true, true, true},
        {"'text'", false, true, false}, {"'1'", true, true, true},   {"{}", false, true, false},
        {"__true", false, true, false}, {"2", true, true, true},
    };
    for (const Case& c : cases)
    {
        // One expression feeds all three answers, so each row compares the three readings of the
        // same value. __true is an unset global, so it behaves as nil.
        Run(std::string("ZONE_ANSWER = ") + c.answer + " ACTION_ANSWER = ZONE_ANSWER UPDATE_ANSWER = ZONE_ANSWER");
        EXPECT_EQ(manager->ZoneClicNotifyScript(handle, "z", true, true), c.zone) << c.answer;
        EXPECT_EQ(manager->ActionNotifyScript(handle, "i", "a", nullptr, 0), c.action) << c.answer;
        EXPECT_EQ(manager->ScriptUpdate(handle, 16), c.update) << c.answer;
    }
    // Truth values of Lua 5.1 count as 1 (true) and nil (false).
    Run("RECORDER.ZoneClicNotify = function() return 1 == 1 end RECORDER.ActionNotify = function() return 1 == 2 end");
    // true is read as 1, so the zone counts as handled.
    EXPECT_TRUE(manager->ZoneClicNotifyScript(handle, "z", true, true));
    // false is read as nil, and the nil row above shows that ActionNotify accepts nil, so the
    // result is still true.
    EXPECT_TRUE(manager->ActionNotifyScript(handle, "i", "a", nullptr, 0));
}

TEST_F(ScriptManagerTest, MissingHandlers)
{
    // ActionNotify and WidgetNotify are present but not callable, and every other handler is
    // absent.
    int handle = Load("Bare.scp", "BARE = { ActionNotify = 5, WidgetNotify = 'not a function' }");
    // A table without handlers: zones move, updates go on, widgets and sounds are ignored.
    EXPECT_TRUE(manager->ZoneClicNotifyScript(handle, "z", true, true));
    // An absent zone or update handler answers true, so the game carries on.
    EXPECT_TRUE(manager->ScriptUpdate(handle, 1));
    // A handler value that is not a function: refused action, logged widget.
    EXPECT_FALSE(manager->ActionNotifyScript(handle, "i", "a", nullptr, 0));
    capture.Clear();
    manager->WidgetNotifyScript(handle, "w", "Clic", nullptr, "");
    // The message names the script's table, not its file.
    EXPECT_NE(LogText().find("Erreur dans CScript::WidgetNotify() : script BARE, fonction introuvable !"),
              std::string::npos);

    // Handlers are recorded when the file is loaded: one added later is never called.
    Run("function BARE.SpriteNotify() CALLED = 1 end function BARE.Update() return 0 end");
    // SpriteNotify was added after loading, so it is never called and CALLED stays nil.
    manager->SpriteNotifyScript(handle, "s", true, true);
    EXPECT_EQ(Global("CALLED"), "nil");
    EXPECT_FALSE(manager->ScriptUpdate(handle, 1)); // Update is looked up at every call
}

TEST_F(ScriptManagerTest, ScriptWithoutItsTable)
{
    // The file defines no LONELY table, although the script is named after it.
    int handle = Load("Lonely.scp", "SOMETHING_ELSE = {}");
    capture.Clear();
    // Initialize fails with a Lua error because the LONELY table does not exist.
    EXPECT_FALSE(manager->InitializeScript(handle));
    EXPECT_NE(LogText().find("/** LUA ERROR"), std::string::npos);
    capture.Clear();
    // Replaces the error hook so that every message it receives is appended to seen, each one in
    // brackets.
    Run("seen = '' _ERRORMESSAGE = function(m) seen = seen .. '[' .. m .. ']' end");
    // Unlike an Update that raises an error (see AnErrorInAHandlerLeavesTheGameRunning), the
    // missing table still gives true here, while the error is logged.
    EXPECT_TRUE(manager->ScriptUpdate(handle, 1));
    EXPECT_NE(LogText().find("Erreur dans CScript::Update() : l'exécution d'une fonction du script LONELY a "
                             "rencontré une erreur !"),
              std::string::npos)
        << LogText();
    // The error cannot return to a script: _ERRORMESSAGE hears of it, then of the unrecoverable end.
    std::string seen = Global("seen");
    // "][" shows that at least two messages reached the hook, the later one being the
    // unrecoverable-end text.
    EXPECT_NE(seen.find("][\nthrow ( LUA \\ luaD_breakrun \\ ldo ) : Unable to recover !]"), std::string::npos)
        << seen;
    // The zone call on the same broken script still answers true.
    EXPECT_TRUE(manager->ZoneClicNotifyScript(handle, "z", true, true));
}

TEST_F(ScriptManagerTest, AnErrorInAHandlerLeavesTheGameRunning)
{
    int handle = Load("Faulty.scp", R"lua(
FAULTY = {}
function FAULTY.ZoneClicNotify(zone) if zone == "bad" then SendCommand({}) end STEPS = (STEPS or 0) + 1 return 1 end
function FAULTY.ActionNotify(item) if item == "bad" then local t = nil return t.x end return 0 end
function FAULTY.Update() error("update failed") end
)lua");
    // Counts every error that reaches the script-side hook.
    Run("errors = 0 _ERRORMESSAGE = function(m) errors = errors + 1 end");
    capture.Clear();
    // A command called with a wrong argument stops the handler: the rest is skipped.
    EXPECT_FALSE(manager->ZoneClicNotifyScript(handle, "bad", true, true));
    // SendCommand({}) fails on its argument and stops the handler before STEPS is set, so
    // ZoneClicNotify returns false.
    EXPECT_EQ(Global("STEPS"), "nil");
    EXPECT_NE(LogText().find("error in function 'SendCommand'."), std::string::npos) << LogText();
    // Indexing nil raises an error, but the action result is still true, as for any answer other
    // than 0.
    EXPECT_TRUE(manager->ActionNotifyScript(handle, "bad", "a", nullptr, 0));
    // An Update that raises an error gives false.
    EXPECT_FALSE(manager->ScriptUpdate(handle, 1));
    // Each of the three failing handlers reached _ERRORMESSAGE exactly once.
    EXPECT_EQ(Global("errors"), "3");
    // Everything still answers afterwards.
    EXPECT_TRUE(manager->ZoneClicNotifyScript(handle, "good", true, true));
    // The normal path now runs to its end for the first time.
    EXPECT_EQ(Global("STEPS"), "1");
    // The handler returns 0 for a good item, and 0 is the only answer that refuses an action.
    EXPECT_FALSE(manager->ActionNotifyScript(handle, "good", "a", nullptr, 0));
}

TEST_F(ScriptManagerTest, UnInitializeRunsWhenScriptsGo)
{
    int first = Load("Recorder.scp", RECORDER);
    // UnInitialize runs once here and again inside DestroyScript.
    EXPECT_TRUE(manager->UnInitializeScript(first));
    EXPECT_TRUE(manager->DestroyScript(first));
    EXPECT_EQ(Global("UNINIT"), "2"); // once asked, once on deletion
    EXPECT_EQ(manager->GetScript(first), nullptr);
    // After its deletion the handle is unknown, so a second destroy fails.
    EXPECT_FALSE(manager->DestroyScript(first));

    // Destroying the manager deletes the scripts while the state is still open.
    Load("Goodbye.scp", "GOODBYE = {} function GOODBYE.UnInitialize() Log('goodbye ran') end");
    // Manager Destroy calls GOODBYE.UnInitialize before it closes the state, so the Log call
    // inside it still works; afterwards the state is null.
    capture.Clear();
    manager->Destroy();
    EXPECT_NE(LogText().find("goodbye ran"), std::string::npos);
    EXPECT_EQ(manager->GetLuaState(), nullptr);
}

TEST_F(ScriptManagerTest, QueuedActions)
{
    int handle = Load("Recorder.scp", RECORDER);
    // A handler that posts while the queue is flushed: delivered in the same flush, last.
    lua_pushlightuserdata(L, manager);
    // The manager and the handle become upvalues 1 and 2 of a C closure. RECORDER.ActionNotify
    // calls it as PostFromScript when the action is "Chain", so a new action is queued while the
    // queue is being flushed.
    lua_pushnumber(L, handle);
    // The lambda captures nothing, so it converts to the plain function pointer that
    // lua_pushcclosure needs.
    lua_pushcclosure(
        L,
        [](lua_State* state) -> int {
            auto* owner = static_cast<CScriptManager*>(lua_touserdata(state, lua_upvalueindex(1)));
            int target = static_cast<int>(lua_tonumber(state, lua_upvalueindex(2)));
            owner->PostActionNotify(target, "Posted", "During", nullptr, 3);
            return 0;
        },
        2);
    lua_setglobal(L, "PostFromScript");

    int data = 0;
    // The address of a local is queued as user data, so the test can check that the same pointer
    // reaches the core hook.
    manager->PostActionNotify(handle, "Item", "Chain", &data, 1);
    // Handle -1 belongs to no script: this action reaches only the core hook, and "dummy" never
    // appears in ACTIONS.
    manager->PostActionNotify(-1, "dummy", "SetCursor", nullptr, 3);
    manager->PostActionNotify(handle, "Video", "End", nullptr, -1);
    EXPECT_EQ(Global("ACTIONS"), "nil"); // nothing runs at once
    manager->FlushActionNotify();

    // Actions run in the order they were posted, and the one posted during the flush runs last in
    // the same flush.
    EXPECT_EQ(Global("ACTIONS"), "Item:Chain;Video:End;Posted:During;");
    EXPECT_EQ(Global("LAST"), "Action Posted During userdata 3");
    EXPECT_TRUE(manager->GetPendingActions().empty());
    // The core hook sees all four actions in that same order, including the one for handle -1,
    // with their values and data unchanged.
    ASSERT_EQ(core->commands.size(), 4u);
    EXPECT_EQ(core->commands[0].action, "Chain");
    EXPECT_EQ(core->commands[0].userData, &data);
    EXPECT_EQ(core->commands[1].script, -1);
    EXPECT_EQ(core->commands[1].action, "SetCursor");
    EXPECT_EQ(core->commands[1].value, 3);
    EXPECT_EQ(core->commands[2].value, -1);
    EXPECT_EQ(core->commands[3].item, "Posted");

    // Actions still queued when the manager goes are dropped.
    manager->PostActionNotify(handle, "Lost", "Never", nullptr, 0);
    // An action queued but never flushed is dropped by Destroy, not delivered.
    manager->Destroy();
    EXPECT_TRUE(manager->GetPendingActions().empty());
}

TEST_F(ScriptManagerTest, RootScript)
{
    // Development mode: the root script lies under CMN\CMN of the data folder.
    core->SetDevMode(true);
    // In development mode the root script is read from the loose CMN/CMN folder that WriteData
    // fills.
    WriteData("Scp\\Global.scp", "GLOBAL = {} ROOTRUNS = (ROOTRUNS or 0) + 1\nLASTBYTE = 12");
    // Create with a root script opens a new state, so L must be fetched again after it.
    ASSERT_TRUE(manager->Create("Scp\\Global.scp"));
    L = manager->GetLuaState();
    EXPECT_EQ(Global("ROOTRUNS"), "1");
    // ReInit runs the root script again on the same state: ROOTRUNS reaches 2 because the globals
    // were kept.
    ASSERT_TRUE(manager->ReInit());
    EXPECT_EQ(Global("ROOTRUNS"), "2");
    EXPECT_EQ(Global("LASTBYTE"), "12");

    // Read through the file manager: running it again leaves out the last byte.
    core->SetDevMode(false);
    // Outside development mode, the first run reads the whole file (LASTBYTE is 12) and ReInit
    // reads it without its final byte, leaving "LASTBYTE = 1".
    ASSERT_TRUE(manager->Create("Scp\\Global.scp"));
    L = manager->GetLuaState();
    EXPECT_EQ(Global("LASTBYTE"), "12");
    ASSERT_TRUE(manager->ReInit());
    EXPECT_EQ(Global("LASTBYTE"), "1");

    // A missing root script fails without a message; a faulty one logs its name.
    capture.Clear();
    // A root script that does not exist makes Create fail without writing anything to the log.
    EXPECT_FALSE(manager->Create("Scp\\Nothing.scp"));
    EXPECT_EQ(LogText(), "");
    WriteData("Scp\\Bad.scp", "x = = 2");
    // A syntax error logs the Lua banner, the file name and the manager's own Create message, each
    // on its own line.
    EXPECT_FALSE(manager->Create("Scp\\Bad.scp"));
    std::string log = LogText();
    EXPECT_NE(log.find("/** LUA ERROR"), std::string::npos);
    EXPECT_NE(log.find("Scp\\Bad.scp"), std::string::npos);
    EXPECT_NE(log.find("\nErreur ( CScriptManager \\ Create ) : Création de table de script impossible !\n"),
              std::string::npos);

    // ReInit of a faulty root script.
    core->SetDevMode(true);
    // Create just failed on Bad.scp, and ReInit in development mode fails with its own message.
    capture.Clear();
    EXPECT_FALSE(manager->ReInit());
    EXPECT_NE(LogText().find("CScriptManager::ReInit() : erreur lors de l'exécution de "), std::string::npos);

    // A name that would leave the data folders is not run.
    EXPECT_FALSE(manager->Create("..\\..\\Elsewhere.scp"));
}

TEST_F(ScriptManagerTest, NotifyGetAndSetValues)
{
    int handle = Load("Calc.scp", "CALC = {} function CALC.Sum(a, b, c, s) SUM = a + b + c .. s return a end\n"
                                  "function Twice(x) return x * 2 end function Fails() error('no') end");
    // The format "dfis" gives the kind of each argument. The sum is 1.5 + 2.5 + 3 = 7, and
    // concatenation binds after addition, so SUM becomes "7!". Notify is true because Sum returns
    // a, here 1.5.
    EXPECT_TRUE(manager->Notify(handle, "Sum", "dfis", 1.5, 2.5f, 3, "!"));
    EXPECT_EQ(Global("SUM"), "7!");
    // The same call with a = 0 returns 0, and a zero answer makes Notify false.
    EXPECT_FALSE(manager->Notify(handle, "Sum", "dfis", 0.0, 2.5f, 3, "!"));
    EXPECT_FALSE(manager->Notify(handle, "Nothing", ""));
    // Without a handle, Notify calls a global function: Twice(4) returns 8, which gives true,
    // while Twice(0) returns 0, which gives false.
    EXPECT_TRUE(manager->Notify("Twice", "i", 4));
    EXPECT_FALSE(manager->Notify("Twice", "i", 0));
    EXPECT_FALSE(manager->Notify("Fails", ""));
    // An unknown handle, a missing function and a function that raises an error all give false.
    EXPECT_FALSE(manager->Notify(-3, "Sum", ""));

    Run("NUM = 2.5 TXT = 'hello' TAB = {}");
    int kind = -1;
    CScriptValue value;
    // Kind 1 is a number (stored as a float), kind 2 is a string and kind 0 is nil; an unset name
    // still succeeds, with kind 0.
    ASSERT_TRUE(manager->GetValueWithName("NUM", &kind, &value));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value.m_fNumber, 2.5f);
    ASSERT_TRUE(manager->GetValueWithName("TXT", &kind, &value));
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(value.m_pText, "hello");
    ASSERT_TRUE(manager->GetValueWithName("NOTHING", &kind, &value));
    EXPECT_EQ(kind, 0);
    kind = 9;
    capture.Clear();
    // A table succeeds but leaves kind untouched (it stays 9) and only logs that its type is
    // unsupported.
    EXPECT_TRUE(manager->GetValueWithName("TAB", &kind, &value));
    EXPECT_EQ(kind, 9);
    EXPECT_NE(LogText().find("Type non supporté par cette fonction !"), std::string::npos);
    EXPECT_FALSE(manager->GetValueWithName(nullptr, &kind, &value));
    EXPECT_NE(LogText().find("Erreur ( CScriptManager \\ GetValueWithName ) : Argument 1 invalide !"),
              std::string::npos);

    float number = 4.25f;
    // The kinds match those of GetValueWithName: 1 takes a float pointer, 2 a string, and 0 sets
    // the global to nil.
    EXPECT_TRUE(manager->SetValueWithName("SETN", 1, &number));
    EXPECT_TRUE(manager->SetValueWithName("SETS", 2, "text"));
    EXPECT_TRUE(manager->SetValueWithName("NUM", 0, nullptr));
    EXPECT_EQ(Global("SETN"), "4.25");
    EXPECT_EQ(Global("SETS"), "text");
    EXPECT_EQ(Global("NUM"), "nil");
    // Kind 1 with a null pointer is refused.
    EXPECT_FALSE(manager->SetValueWithName("SETN", 1, nullptr));
    capture.Clear();
    // An unknown kind still returns true, with only a log line.
    EXPECT_TRUE(manager->SetValueWithName("SETN", 7, &number));
    EXPECT_NE(LogText().find("Type 7 non supporté par cette fonction !"), std::string::npos);

    // Success gives 0, and a runtime error and a syntax error give the distinct codes 1 and 3.
    EXPECT_EQ(manager->ExecuteString("OK = 1"), 0);
    EXPECT_EQ(manager->ExecuteString("error('x')"), 1);
    EXPECT_EQ(manager->ExecuteString("OK = ="), 3);
}

// Truth values that scripts leave behind are read as Lua 4.0 had them: true as 1, false as nil.
TEST_F(ScriptManagerTest, TruthValuesReadAsOneOrNil)
{
    // Yes returns true, which reads as 1, so Notify is true; No returns false, which reads as nil,
    // so Notify is false.
    int handle = Load("Truth.scp", "TRUTH = {} function TRUTH.Yes() return 1 == 1 end\n"
                                   "function TRUTH.No() return 1 == 2 end");
    EXPECT_TRUE(manager->Notify(handle, "Yes", ""));
    EXPECT_FALSE(manager->Notify(handle, "No", ""));
    Run("function GlobalYes() return 2 > 1 end");
    EXPECT_TRUE(manager->Notify("GlobalYes", ""));

    Run("T = 1 == 1 F = 1 == 2");
    int kind = -1;
    CScriptValue value{};
    capture.Clear();
    // T reads as the number 1 and F as nil, and neither logs an unsupported type.
    ASSERT_TRUE(manager->GetValueWithName("T", &kind, &value));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value.m_fNumber, 1.0f);
    ASSERT_TRUE(manager->GetValueWithName("F", &kind, &value));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(LogText().find("Type non supporté"), std::string::npos) << LogText();
}

// Every test keeps its save file in its own temporary folder.
class SaveStreamTest : public ScriptManagerTest
{
protected:
    std::string path = dir / "save.bin";
};

TEST_F(SaveStreamTest, RoundTripThroughTheScriptFunctions)
{
    // The manager's SaveGlobalArray and LoadGlobalArray call the global Lua functions of the same
    // name with a stream userdata. Each Read call in the loader is preceded by ReadType, which
    // consumes the tag in front of the value.
    Load("Arrays.scp", R"lua(
ARRAYS = {}
function SaveGlobalArray(stream, name)
    WriteString(stream, name)
    WriteTableHeader(stream)
    for k, v in getglobal(name) do
        WriteString(stream, k)
        if type(v) == "number" then WriteNumber(stream, v) else WriteString(stream, v) end
    end
    WriteString(stream, "")
end
function LoadGlobalArray(stream)
    local t = ReadType(stream)
    local name = ReadString(stream)
    local table = {}
    ReadType(stream)
    while 1 do
        ReadType(stream)
        local key = ReadString(stream)
        if key == "" then break end
        local kind = ReadType(stream)
        if kind == "n" then table[key] = ReadNumber(stream) else table[key] = ReadString(stream) end
    end
    setglobal(name .. "_LOADED", table)
end
Inventory = { gold = 12.5, key = "iron" }
)lua");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(manager->SaveGlobalArray(file, "Inventory"));
    std::fclose(file);

    // Every value is tagged: "s" + length + characters, "n" + float, "t" alone.
    std::string bytes = test::ReadFile(path);
    // 1 tag byte, 4 length bytes and 9 characters make 14; the "t" tag of the table header makes
    // 15.
    std::string head("s\x09\x00\x00\x00Inventoryt", 15);
    EXPECT_EQ(bytes.substr(0, 15), head);
    // The key takes 1 + 4 + 4 bytes, then comes an "n" tag and a 4-byte float, 14 bytes in all.
    std::string gold = std::string("s\x04\x00\x00\x00goldn", 10) + std::string("\x00\x00\x48\x41", 4);
    std::string key = std::string("s\x03\x00\x00\x00keys\x04\x00\x00\x00iron", 17);
    // Table traversal order is not fixed, so each entry is searched for rather than expected at a
    // set position.
    EXPECT_NE(bytes.find(gold), std::string::npos);
    EXPECT_NE(bytes.find(key), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("s\x00\x00\x00\x00", 5));
    // Header 15, gold 14, key 17 (1 + 4 + 3 + 1 + 4 + 4) and the empty terminating string 5 give
    // the total size.
    EXPECT_EQ(bytes.size(), 15u + 14u + 17u + 5u);

    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(manager->LoadGlobalArray(file));
    std::fclose(file);
    // The loader rebuilds the table as Inventory_LOADED, so the original Inventory is not
    // overwritten.
    Run("R = Inventory_LOADED.gold .. Inventory_LOADED.key");
    EXPECT_EQ(Global("R"), "12.5iron");
}

TEST_F(SaveStreamTest, LongStringsAndEndOfStream)
{
    // A text longer than any buffer reads back whole, and the number after it is where it was
    // written; past the end a type is empty, a number 0, a text empty. A length longer than what
    // is left (a damaged file) reads what is left.
    Load("Long.scp", R"lua(
LONG = {}
function SaveGlobalArray(stream, name)
    WriteString(stream, strrep("a", 4095) .. "bcdefg" .. strrep("z", 9000))
    WriteNumber(stream, 7)
    WriteString(stream, "")
end
function LoadGlobalArray(stream)
    FIRST = ReadType(stream)
    WHOLE = ReadString(stream)
    NEXT = ReadType(stream)
    SEVEN = ReadNumber(stream)
    ReadType(stream)
    EMPTY = ReadString(stream)
    AFTER = ReadType(stream)
    NUMBER = ReadNumber(stream)
    REST = ReadString(stream)
end
)lua");
    FILE* file = std::fopen(path.c_str(), "wb");
    // The loader ignores the name, so "x" has no effect.
    ASSERT_TRUE(manager->SaveGlobalArray(file, "x"));
    std::fclose(file);
    file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(manager->LoadGlobalArray(file));
    std::fclose(file);
    // After the 7 and the empty string, the stream is exhausted, so the reads that follow return
    // an empty type, 0 and an empty text.
    EXPECT_EQ(Global("FIRST"), "s");
    EXPECT_EQ(Global("WHOLE"), std::string(4095, 'a') + "bcdefg" + std::string(9000, 'z'));
    EXPECT_EQ(Global("NEXT"), "n");
    EXPECT_EQ(Global("SEVEN"), "7");
    EXPECT_EQ(Global("EMPTY"), "");
    EXPECT_EQ(Global("AFTER"), "");
    EXPECT_EQ(Global("NUMBER"), "0");
    EXPECT_EQ(Global("REST"), "");

    // The length field claims far more bytes than the nine characters that follow.
    const std::string cut = std::string("s\x10\x27\x00\x00", 5) + "only this";
    test::WriteFile(path, cut);
    // Cut.scp defines the global LoadGlobalArray again, replacing the one from Long.scp.
    Load("Cut.scp", R"lua(
CUT = {}
function LoadGlobalArray(stream)
    ReadType(stream)
    LEFT = ReadString(stream)
end
)lua");
    file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(manager->LoadGlobalArray(file));
    std::fclose(file);
    EXPECT_EQ(Global("LEFT"), "only this");
}

TEST_F(SaveStreamTest, StreamIsOnlyUsableDuringTheCall)
{
    Load("Keep.scp", R"lua(
KEEP = {}
function SaveGlobalArray(stream, name) KEPT = stream WriteNumber(stream, 1) end
)lua");
    FILE* file = std::fopen(path.c_str(), "wb");
    // The script keeps the stream userdata in the global KEPT, beyond the end of the call.
    ASSERT_TRUE(manager->SaveGlobalArray(file, "x"));
    // Afterwards the kept user datum no longer names a live stream: the commands do nothing.
    EXPECT_EQ(Run("WriteNumber(KEPT, 2) WriteTableHeader(KEPT) R = ReadType(KEPT)"), 0);
    // Used after the call, the stream raises no error (the chunk returned 0), but ReadType returns
    // nothing, so R is nil.
    EXPECT_EQ(Global("R"), "nil");
    std::fclose(file);
    // Only the write made during the call reached the file: an "n" tag plus a 4-byte number, 5
    // bytes.
    EXPECT_EQ(test::ReadFile(path).size(), 5u);

    // Without the script function, or with a failing one, the record fails.
    Run("SaveGlobalArray = nil LoadGlobalArray = function() error('bad record') end");
    // SaveGlobalArray is now nil and LoadGlobalArray raises an error, so both records fail, and
    // only the load is logged.
    file = std::fopen(path.c_str(), "rb");
    EXPECT_FALSE(manager->SaveGlobalArray(file, "x"));
    capture.Clear();
    EXPECT_FALSE(manager->LoadGlobalArray(file));
    EXPECT_NE(LogText().find("Erreur lors de l'execution de LoadGlobalArray"), std::string::npos);
    std::fclose(file);
}

TEST_F(ScriptManagerTest, ExecuteScriptAndGlobalAccessors)
{
    WriteData("Scp\\Extra.scp", "EXTRA = {} function EXTRA.Initialize() EXTRA_INIT = 1 end");
    // In the C++ source, "\\\\" becomes "\\" in the Lua text, which Lua reads as a single
    // backslash. ExecuteScript gives 0 for a file it ran and -1 for a missing one.
    EXPECT_EQ(Run("R = ExecuteScript('Scp\\\\Extra.scp') R2 = ExecuteScript('Scp\\\\None.scp')"), 0);
    EXPECT_EQ(Global("R"), "0");
    EXPECT_EQ(Global("R2"), "-1");
    // The loaded script's table was also initialized, so EXTRA_INIT is set.
    EXPECT_EQ(Global("EXTRA_INIT"), "1");

    EXPECT_TRUE(CScriptFunction::SetGlobalBool("B", true));
    EXPECT_TRUE(CScriptFunction::SetGlobalNumber("N", 1.5f));
    EXPECT_TRUE(CScriptFunction::SetGlobalString("S", "str"));
    bool flag = false;
    float number = 0;
    std::string text = "x";
    CScriptFunction::GetGlobalBool("B", flag);
    CScriptFunction::GetGlobalNumber("N", number);
    CScriptFunction::GetGlobalString("S", text);
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 1.5f);
    EXPECT_EQ(text, "str");
    // An unset global reads as an empty string, which replaces the earlier "str".
    CScriptFunction::GetGlobalString("UNSET", text);
    EXPECT_EQ(text, "");
    Run("B = 2");
    // The number 2 reads as false, so GetGlobalBool does not count every non-nil value as true.
    CScriptFunction::GetGlobalBool("B", flag);
    EXPECT_FALSE(flag);
    // Truth values left by a script: true reads as 1, false as nil.
    Run("B = 1 == 1 F = 1 == 2");
    // true reads as 1 in all three getters: true, 1.0 and "1".
    CScriptFunction::GetGlobalBool("B", flag);
    CScriptFunction::GetGlobalNumber("B", number);
    CScriptFunction::GetGlobalString("B", text);
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 1.0f);
    EXPECT_EQ(text, "1");
    // false reads as nil, so the number becomes 0 and the text becomes empty.
    CScriptFunction::GetGlobalNumber("F", number);
    CScriptFunction::GetGlobalString("F", text);
    EXPECT_EQ(number, 0.0f);
    EXPECT_EQ(text, "");
}
} // namespace
