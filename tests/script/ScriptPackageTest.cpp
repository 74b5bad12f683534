// The command package: registrations, argument checks and their errors, overload chains, the
// number conversions, the script classes and closing.
#include "ScriptFixture.h"

#include "core/CoreCommand.h"
#include "core/ScriptObjects.h"
#include "resources/FileManager.h"
#include "script/ScriptPackage.h"
#include "views/WarpItem.h"

#include <set>
#include <vector>

using scripttest::ScriptFixture;

namespace
{
// Extends the shared script fixture with one helper that runs a chunk and pulls out just the error
// text, so each test can match tolua messages without the rest of the log.
class ScriptPackageTest : public ScriptFixture
{
protected:
    // Runs a chunk and answers the text of the error it raised ("" when it ran).
    std::string ErrorOf(const std::string& chunk)
    {
        // Clearing the capture first keeps an error logged by an earlier chunk from being mistaken
        // for this chunk's error.
        capture.Clear();
        // Run answers 0 when the chunk ran without error; the tests below rely on that when they
        // assert Run(...) == 0.
        if (Run(chunk) == 0)
            return "";
        std::string log = LogText();
        size_t start = log.find("/** LUA ERROR\n");
        return start == std::string::npos ? log : log.substr(start + 14);
    }
};

// Checks that each registered name is reachable as a C function global, and that names registered
// more than once collapse to one global.
TEST_F(ScriptPackageTest, EveryCommandIsAGlobalFunction)
{
    int count = 0;
    const char* const* names = GetScriptCommandNames(&count);
    // Of the 280 registrations, 277 names are distinct. SaveWarpState appears three times (23, 24
    // and 200), adding two extra entries, and GotoPosition3D appears twice, adding one.
    ASSERT_EQ(count, 280);
    std::set<std::string> distinct(names, names + count);
    EXPECT_EQ(distinct.size(), 277u);
    EXPECT_STREQ(names[0], "SendCommand");
    EXPECT_STREQ(names[23], "SaveWarpState");
    EXPECT_STREQ(names[24], "SaveWarpState");
    EXPECT_STREQ(names[200], "SaveWarpState");
    EXPECT_STREQ(names[279], "TriggerSwitchView");
    // Iterating the set visits each global once; overloads of one name share a single global.
    for (const std::string& name : distinct)
    {
        lua_getglobal(L, name.c_str());
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // These three are not in the package's name list, yet they must still exist as C functions, so
    // they are checked on their own.
    for (const char* name : {"SetCurChapter", "SetCurSubChapter", "GetCard"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // The database functions answer -1 alone without a database.
    Run("R = SetCurChapter(0)");
    // With no database created, SetCurChapter answers the number -1, which Global renders as the
    // text "-1".
    EXPECT_EQ(Global("R"), "-1");
}

// The registrations in their order, each with the argument kinds its wrapper checks and the kind
// of result it hands back: n number, f float, b byte, B the package's boolean, s string, u any
// user datum, or a user type.
TEST_F(ScriptPackageTest, RegistrationsKeepTheirOrderAndArgumentKinds)
{
    // Each entry is a name followed by its signature text. For example,
    // "SaveWarpState(s,s,s,s,CQuaternion,C3DVector,f)n" is the second SaveWarpState overload: four
    // strings, two user types, a float, and a number result. Entries without a result letter hand
    // nothing back.
    const char* const expected[] = {
        "SendCommand(s,s)s", "ExitGame()", "SetMousePos(n,n)n", "Log(s)", "SetPosPlayer(f,f)", "SetSpeed(f)",
        "SetCurCamera(CScript,f,f,f,f,f,f,f,f)n", "Random(n)n", "SeedRandom(n)n", "LockCamera(n)", "LockWarp()",
        "UnlockWarp()", "SetCameraView(s,n)n", "CenterCameraOn(s)n", "SetCameraScreen(f,f,f,f)",
        "SetCameraDeadScreen(f,f,f,f)", "GetCurLevelName()s", "GetLevelName()s", "GetCurLevelFileName()s",
        "GetCurDecorName()s", "GetCurSceneName()s", "GetLastDecorName()s", "GetLastSceneName()s", "SaveWarpState()n",
        "SaveWarpState(s,s,s,s,CQuaternion,C3DVector,f)n", "RestaureWarpState()n", "RestaureOrientation()n",
        "ShowMessageHBox(n,s,n,n,n)n", "ShowMessageTBox(n,s,s,n,n)n", "CloseMessageBox()n", "CreateMask(s)",
        "DestroyMask()", "SetStateTransition(n)n", "SetTimeSmoothView(n)n", "CreateColorFilter(n,n,n)",
        "DestroyColorFilter()", "SetSpwFPS(b)", "SetFPS(CScript,s,b)n", "StartShake(f,f)", "StopShake()",
        "StartRool(f,f)", "StopRool()", "StartMouseDelay(n)", "StopMouseDelay()", "StartMouseEcho(n)",
        "StopMouseEcho()", "StartSpaceMovement(n)", "StopSpaceMovement()", "SetMouseVelocity(f)",
        "GetMouseVelocity()f", "SetFocale(f)", "SetSectionMemoVar(s,s,s)n", "GetSectionMemoVar(s,s)s",
        "SetMemoVar(s,s)n", "GetMemoVar(s)s", "GetTime()n", "BuildCmnPath(s)s", "ReInitGame()n",
        "CreateSnd(s,s,n,n)n", "CreateStream(s,s,n,n)n", "DestroySnd(s)n", "PlaySnd(s,n)n",
        "PlaySnd3dEntity(s,n,s,s)n", "StopSnd(s)n", "PauseSound(s)n", "ResumeSnd(s)n", "FadeInSnd(s,n,n,n,n)n",
        "FadeOutSnd(s,n,n,n)n", "SetVolumeSnd(s,n)n", "SetFrequencySnd(s,n)n", "SetPanSnd(s,n)n",
        "SetVolumeSfx3d(n)n", "SetVolumeSfx(n)n", "SetVolumeVoice(n)n", "SetVolumeAmbient(n)n", "GetVolumeSfx()f",
        "GetVolumeSfx3d()f", "GetVolumeVoice()f", "GetVolumeAmbient()f", "GetVolumeSnd(s)n", "GetPanSnd(s)n",
        "SetCursor(n,s)n", "ReleaseCursor()", "ChangeCursor(n)n", "ShowCursor(n)n", "CenterMouse()n", "CenterView(n)",
        "LoadLevel(s)n", "SetStateLevel(s,s,s,s)n", "DestroyLevel(s)n", "DestroyAllLevel()n", "DestroyAllLevelIm()n",
        "StartVideo(s,s)n", "PlayAnimSprite(CScript,s,s,n)n", "PlayAnimSpriteNoTimeReset(CScript,s,s,n)n",
        "StopAnimSprite(CScript,s)n", "PauseAnimSprite(CScript,s,n)n", "AnimSprite(s,n)n", "AnimPos(s,n)n",
        "GetAnimNbFrames(s)n", "GetEntityCurrentAnim(s)s", "GetEntityCurrentAnimFrame(s)n", "GetMenuPtr()CMenu",
        "GetCurScript()n", "GetPuzzle()s", "DisplayMenu(n)n", "ActivatePage(u,s)n", "SetTxtTxtItem(s,s,s,s)n",
        "SetLinkTextLevel(u,s,s,n)n", "GetSliderLevel(u,s,s)f", "SetSliderLevel(u,s,s,f)n",
        "EnableItemMenu(s,s,s,n)n", "ShowItemMenu(s,s,s,n)n", "ShowItemGame()", "SetLinkTxtItem(s,s,s,s)n",
        "ChangeScriptPage(u,s,s)n", "GetScriptPage(u,s)n", "ChangeImageItem(s,s,s,s,n)n", "PauseSoundMenu(s)n",
        "ResumeSoundMenu(s)n", "AddItemMenu(CMenu,s,s)n", "DestroyItem(CItem)n", "DestroyItemByName(s)n",
        "CreateLstBoxItem(s,s,n,f,f,f,f)CItem", "ClearLstLines(s)n", "GetLstPos(s)n", "AddLstLine(s,s)n",
        "SetLstPos(s,n)n", "CreateButtonItem(s,s,n,n,f,f,f,f,n,n)CItem",
        "CreateTextItem(s,n,n,f,f,f,f,b,b,b,s,s)CItem", "CreateVerticalSliderItem(s,s,f,f,f,f)CItem",
        "CreateSaveItem(s,f,f)CItem", "CreateLinkTextItem(s,s,n,f,f,f,f)CItem", "CreateJpegItem(s,s,f,f,f,f)CItem",
        "CreateTgaItem(s,s,f,f,b,b,b)CItem", "CreateSprItem(s,s,n,f,f,n)CItem",
        "SetColorTxtButtonItem(s,b,b,b,b,b,b,b,b,b)n", "SetScriptItem(s,n)n", "SetNotifyItem(s,CMenu,n)n",
        "SetNotifyZone(s,n)n", "PlayAnimStart(CScript,s,s)n", "PlayAnimLoop(CScript,s,s)n",
        "PlayAnimEnd(CScript,s,s)n", "SetColorLinkTextItem(s,b,b,b,b,b,b,b,b,b)n", "SetVisibleItem(s,n)n",
        "SetVisibleItemCond(s,n)n", "IsVisibleItem(s)n", "EnableItem(s,n)n", "SetMemoSelectionLinkTextItem(s,n)n",
        "SetItemLocDescr(s,n,n)n", "SetItemLocDescr2(s,n,n,n)n", "GetItemLocDescr(s)n", "GetItemLocLongDescr(s)n",
        "CreatePageMenu(u,s,s,s,s)CPage", "RefreshPage(u,s)n", "GetItemName(CItem)s", "StartPuzzle(s)n",
        "StopPuzzle()n", "StopPuzzleIm()n", "PausePuzzle()", "ResumePuzzle()", "CreateDatabase(s)n",
        "DestroyDatabase()n", "AddChapter(n,n)n", "AddSubChapter(n,n,n)n", "AddCard(n,n,n,n,n,s,n,n)n", "SetCard(n)n",
        "GetNextCard()n", "GetPrevCard()n", "ShowBaseDoc(s,n)n", "CloseBaseDoc()n", "GetString(n)s",
        "PlayDialog(s,n,n,b,b,b)n", "PlayMultipleChoiceDialog(s,n,n,n,n,n,b,b,b,b,b,b)n", "StopDialog()n",
        "AddInventoryItem(s)n", "SupInventoryItem(s)n", "IsItemInInventory(s)n", "SetDraggedItem(s)n",
        "RemDraggedItem(s)n", "IsDraggedItem(s)n", "HasDraggedItem()n", "GetDraggedItemName()s", "UndoDrag()",
        "GetWidgetItem(s)s", "SetNotifyWidget(s,n)n", "IsFileExist(s)n", "SaveGameSav(n,s)n",
        "SaveGameSavUserdata(n,s,n)n", "RestaureGameSav(n)n", "RestaureGameSavUserdata(n,n)n", "SelectGameSav(n)n",
        "GetTextSav(n)s", "GetUserdataSav(n)n", "GetSaveTime()s", "UpdateGameSav()n", "AddVariableSav(s)n",
        "UpdateTextSav(s)n", "QuickLoadSav()n", "QuickSaveSav()n", "SaveWarpState()n", "IsEmptySav(n)n",
        "tonumber(s)n", "tostring(f)s", "PrintScreenshot()n", "PrintDatabase(n)n", "PrintChapter(n,n)n",
        "PrintCard(n,n)n", "CreatePrintManager()n", "DestroyPrintManager()n", "SetGreyscale(n)n", "GetGreyscale()n",
        "SetQuality(n)n", "GetQuality()n", "SendCommandInterface(s,s)s", "ClearInputEvent()",
        "GfxEngineUpdate(n,n,n,n,n)n", "ExecuteScript(s)n", "SetNoBehaviour(s)n", "SetExaminable(s)n",
        "SetActionable(s)n", "TalkableBehaviour(s,n)n", "TakableBehaviour(s,n)n", "ExaminableBehaviour(s,n)n",
        "ActionableBehaviour(s,n)n", "SubTitleBaseTime(f)", "EnableAmbianceDuringVideo()",
        "DisableAmbianceDuringVideo()", "IsVideoPlaying()n", "IsTransitionRunning()n", "IsRenderHardware()n",
        "GetAnimPos(s)n", "IsSmoothChangingView()n", "PlaySequence(s)", "IsSequenceRunning()n",
        "SetGameVersion(n,n,n)", "GetGameVersion()s", "IsMouseCollision(s)n", "StartTransition(n)", "SkipFlips(n)",
        "IsDevMode()n", "ResetIgnoredItemsList()", "AddIgnoredItem(s)", "RemoveIgnoredItem(s)", "IsIgnoredItem(s)n",
        "ResetFocus()", "ReadType(u)s", "ReadNumber(u)f", "WriteNumber(u,f)", "ReadString(u)s", "WriteString(u,s)",
        "WriteTableHeader(u)", "And(n,n)n", "Or(n,n)n", "IsSpwInScene(s)n", "MoveCharacter(s,s)",
        "Distance(Vector3D,Vector3D)f", "GetClic3D()Vector3D", "GetPosition3D(s)Vector3D",
        "GetRotation3D(s)Quaternion3D", "GetAngle3D(s,Vector3D)f", "SetPosition3D(s,Vector3D)",
        "SetRotation3D(s,Quaternion3D)", "GotoPosition3D(s,Vector3D,s,s)",
        "GotoPosition3D(s,Vector3D,Quaternion3D,s,s)", "PlayAnim3D(s,s,n)", "StopAnim3D(s)", "SetAnimSpeed3D(s,f)",
        "GetAnimSpeed3D(s)f", "PauseAnim3D(s,B)", "SetAnimEvent3D(s,s)", "SetAnimBehavior3D(s,s)", "GetAnim3D(s)s",
        "ClearPath3D(s)", "ComputePathNextPosition3D(s,f)B", "GetPathNextPosition3D(s)Vector3D",
        "GetPathEndPosition3D(s)Vector3D", "SteerTowardsPosition3D(s,Vector3D,f)", "FinalizeInterpolation3D(s,f,f)B",
        "TriggerSwitchView(s)",
    };
    int count = 0;
    const char* const* names = GetScriptCommandNames(&count);
    // Matching the count first makes a registration that was added or removed fail here, before
    // the loop can index past the end of expected.
    ASSERT_EQ(count, static_cast<int>(sizeof(expected) / sizeof(expected[0])));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(names[i] + GetScriptCommandSignature(i), expected[i]) << "registration " << i;
}

// The package's tonumber and tostring truncate toward zero instead of keeping fractions. '-3.7'
// gives -3, 2.99 gives "2", and -0.5 gives "0". Text that does not start with a number gives 0,
// while leading spaces and trailing letters are tolerated: '  42xyz' gives 42.
TEST_F(ScriptPackageTest, NumberConversionsReplaceTheLibraryOnes)
{
    // Each case is a Lua expression and the text its value must read as once stored in R.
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
    // And and Or are bitwise on numbers. 12 & 10 is 1100 & 1010 = 1000 = 8, and 12 | 3 is 1100 |
    // 0011 = 1111 = 15. A true comparison enters And as 1, so And(1 == 1, 3) gives 1.
    for (const auto& c : cases)
    {
        // ASSERT stops at the first chunk that fails and prints the log, because the later checks
        // of R would be meaningless after it.
        ASSERT_EQ(Run(std::string("R = ") + c.expression), 0) << c.expression << LogText();
        EXPECT_EQ(Global("R"), c.expected) << c.expression;
    }
    // Only numbers reach tostring: a table, nil or a word are argument errors.
    EXPECT_NE(ErrorOf("R = tostring(nil)").find("error in function 'tostring'."), std::string::npos);
    // A non-numeric string is rejected here even though tonumber above accepts the same kind of
    // text.
    EXPECT_NE(ErrorOf("R = tostring('word')").find("error in function 'tostring'."), std::string::npos);
}

// Each rejected call must raise a tolua error naming the command and the faulty argument, and it
// must abort the chunk.
TEST_F(ScriptPackageTest, ArgumentErrors)
{
    struct Case
    {
        const char* call;
        const char* command;
        // For overloaded names and user-type checks, only a fragment is matched, leaving the exact
        // wording of the rest unchecked.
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
        // REACHED is reset so that a stale 1 from an earlier case cannot hide a chunk that kept
        // running.
        Run("REACHED = nil");
        // The trailing assignment runs only if the call did not raise, so REACHED staying nil
        // proves the error stopped the chunk.
        std::string error = ErrorOf(std::string(c.call) + " REACHED = 1");
        EXPECT_NE(error.find(std::string("error in function '") + c.command + "'."), std::string::npos)
            << c.call << "\n" << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << c.call << "\n" << error;
        // Note from the cases above: surplus arguments are errors too, since GetTime(1) complains
        // that argument #1 is a number where no object was expected.
        EXPECT_EQ(Global("REACHED"), "nil") << c.call;
    }
}

// Number slots take numeric text ('3'), string slots take numbers and nil, and user-type slots
// take nil. A 'u' slot takes any user datum, even a Vector3D. The package's boolean slot takes nil
// or a Lua boolean, and a byte slot takes 300 without an error.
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
    // An empty ErrorOf result means each call was accepted and the chunk ran to its end.
    for (const char* call : calls)
        EXPECT_EQ(ErrorOf(call), "") << call;
    // Commands whose engine parts are not there answer as for a missing target; a level load is
    // queued and no level is current until the next frame.
    Run("A = LoadLevel('x') B = GetCurLevelName() C = GetMenuPtr() D = CreateSprItem('a', 'b', 0, 0, 0, 1)");
    // LoadLevel answers 0 at once. The level is not current yet, so GetCurLevelName gives nil in
    // the same chunk.
    EXPECT_EQ(Global("A"), "0");
    EXPECT_EQ(Global("B"), "nil");
    // GetMenuPtr and CreateSprItem hand back nil, as the user-type results do when their target is
    // missing.
    EXPECT_EQ(Global("C"), "nil");
    EXPECT_EQ(Global("D"), "nil");
}

// Core commands on the options file, the data folder, the string table, the display settings
// and the panorama's screen rectangles.
TEST_F(ScriptPackageTest, CoreCommandsOnOptionsPathsAndDisplay)
{
    // SetMemoVar writes into the OPTION section: E reads the same 80 through
    // GetSectionMemoVar('OPTION', 'Volume'). The number 80 is accepted in a string slot and read
    // back as "80". Both setters answer 0.
    ASSERT_EQ(Run("A = SetMemoVar('Volume', 80) B = GetMemoVar('Volume')\n"
                  "C = SetSectionMemoVar('GAME', 'Last', 'Level1') D = GetSectionMemoVar('GAME', 'Last')\n"
                  "E = GetSectionMemoVar('OPTION', 'Volume')"),
              0)
        << LogText();
    EXPECT_EQ(Global("A"), "0");
    EXPECT_EQ(Global("B"), "80");
    EXPECT_EQ(Global("C"), "0");
    EXPECT_EQ(Global("D"), "Level1");
    EXPECT_EQ(Global("E"), "80");
    // A missing or empty value gives nil, after the key and the message.
    capture.Clear();
    // An empty stored value reads back as nil just like a missing key. The log shows the key, a
    // blank line, and then the read error message.
    Run("SetMemoVar('Empty', '') F = GetMemoVar('Empty') G = GetSectionMemoVar('NONE', 'Key')");
    EXPECT_EQ(Global("F"), "nil");
    EXPECT_EQ(Global("G"), "nil");
    EXPECT_NE(LogText().find("Empty\n\nErreur ( CScriptFunction \\ GetMemoVar ) : Erreur lecture variable mémo !\n"),
              std::string::npos)
        << LogText();
    // Values longer than the memo buffer are cut to 63 characters.
    Run("SetMemoVar('Long', strrep('x', 100)) H = strlen(GetMemoVar('Long'))");
    // Of the 100 characters written, only 63 survive the round trip through the memo buffer.
    EXPECT_EQ(Global("H"), "63");

    // The display settings are written as options, then the display is recreated next frame.
    core->ClearCommands();
    // The first four arguments land in the four options below in order (1, 0, 1, 0); the fifth
    // argument, 99, is not among them. IsRenderHardware still answers 0 because the display is
    // rebuilt only when the queued command runs.
    ASSERT_EQ(Run("R = GfxEngineUpdate(1, 0, 1, 0, 99) HW = IsRenderHardware()"), 0) << LogText();
    EXPECT_EQ(Global("R"), "1");
    EXPECT_EQ(Global("HW"), "0");
    std::string value;
    const char* const keys[] = {"bUseHardware", "bUse32BitsSprites", "bUse32BitsScreen", "bScreenResolution"};
    const char* const values[] = {"1", "0", "1", "0"};
    for (int i = 0; i < 4; ++i)
    {
        core->GetOption(keys[i], value);
        EXPECT_EQ(value, values[i]) << keys[i];
    }
    // Exactly one command must be queued. Two would mean the display gets rebuilt twice.
    ASSERT_EQ(core->GetCommands().size(), 1u);
    EXPECT_EQ(core->GetCommands()[0].m_nKind, CORE_COMMAND_RECREATE_DISPLAY);
    // Clearing again keeps this queued command from leaking into later checks that read the
    // command list.
    core->ClearCommands();

    // Paths under the data folder, files on disk, texts of the string table.
    WriteData("Scp\\Here.scp", "x = 1");
    // The C++ text "\\\\" becomes the Lua source "\\", which Lua reads as one backslash.
    // BuildCmnPath therefore receives Scp\Here.scp.
    Run("P = BuildCmnPath('Scp\\\\Here.scp') E1 = IsFileExist('CMN\\\\CMN\\\\Scp\\\\Here.scp') "
        "E2 = IsFileExist('CMN\\\\None.scp') S = GetString(0) .. '|' .. GetString(123456)");
    // BuildCmnPath prefixes the file manager's root and CMN\CMN\. This is also where WriteData put
    // the file, which is why E1 finds it.
    EXPECT_EQ(Global("P"), core->GetFileManager()->GetRootPath() + "CMN\\CMN\\Scp\\Here.scp");
    EXPECT_EQ(Global("E1"), "1");
    EXPECT_EQ(Global("E2"), "0");
    // Both lookups give empty text in this fixture, so the concatenation is only the separator.
    EXPECT_EQ(Global("S"), "|");

    // Rectangles are given left, top, right, bottom; the panorama keeps left, right, top, bottom.
    float screen[4], dead[4], keptScreen[4], keptDead[4];
    // The camera rectangles are static on CWarpItem and shared by every test, so they are saved
    // here.
    CWarpItem::GetCameraScreen(keptScreen);
    CWarpItem::GetCameraDeadScreen(keptDead);
    ASSERT_EQ(Run("SetCameraScreen(0.1, 0.2, 0.9, 0.8) SetCameraDeadScreen(0.4, 0.3, 0.6, 0.7)"), 0) << LogText();
    CWarpItem::GetCameraScreen(screen);
    CWarpItem::GetCameraDeadScreen(dead);
    // They are restored before the EXPECTs, so a failed check cannot leave changed rectangles
    // behind for other tests.
    CWarpItem::SetCameraScreen(keptScreen[0], keptScreen[1], keptScreen[2], keptScreen[3]);
    CWarpItem::SetCameraDeadScreen(keptDead[0], keptDead[1], keptDead[2], keptDead[3]);
    // The script passes left, top, right, bottom: 0.1, 0.2, 0.9, 0.8. The stored order is left,
    // right, top, bottom: 0.1, 0.9, 0.2, 0.8.
    EXPECT_EQ(std::vector<float>(screen, screen + 4), (std::vector<float>{0.1f, 0.9f, 0.2f, 0.8f}));
    EXPECT_EQ(std::vector<float>(dead, dead + 4), (std::vector<float>{0.4f, 0.6f, 0.3f, 0.7f}));
}

// These commands run without error and answer fixed neutral values: zero vectors, an identity
// quaternion, nil for names and flags, and 0 for measures.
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
    // The three position components and the click x each concatenate as "0".
    EXPECT_EQ(Global("P"), "0000");
    // Only w is 1, so the rotation handed back is the identity quaternion.
    EXPECT_EQ(Global("Q"), "0001");
    EXPECT_EQ(Global("A"), "nil");
    EXPECT_EQ(Global("B"), "nil");
    EXPECT_EQ(Global("C"), "nil");
    EXPECT_EQ(Global("D"), "0");
    EXPECT_EQ(Global("E"), "0");
    EXPECT_EQ(Global("F"), "0");
    EXPECT_EQ(Global("G"), "nil");
}

// Fields of the two classes read and write as numbers. Numeric text is converted on assignment, as
// with v.y = '3'.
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
    // The field stores a 32-bit float, so 0.1 comes back as the nearest float, printed as
    // 0.10000000149012.
    EXPECT_EQ(Global("F"), "0.10000000149012");

    // Assigning text that is not a number, or a table, is refused rather than stored as 0.
    EXPECT_NE(ErrorOf("v.x = 'abc'").find("invalid type in variable assignment."), std::string::npos);
    EXPECT_NE(ErrorOf("v.x = {}").find("invalid type in variable assignment."), std::string::npos);
    EXPECT_NE(ErrorOf("x = Vector3D:new(1)").find("error in function 'new'."), std::string::npos);
    EXPECT_NE(ErrorOf("Vector3D.delete(nil)").find("invalid 'self' in function 'delete'"), std::string::npos);
    EXPECT_NE(ErrorOf("v:delete(5)").find("error in function 'delete'."), std::string::npos);
    // delete checks the class of self, so a Vector3D cannot be deleted through Quaternion3D.
    EXPECT_NE(ErrorOf("Quaternion3D.delete(v)").find("error in function 'delete'."), std::string::npos);

    // A deleted object is no longer usable: reading it is an error, commands see nil.
    EXPECT_EQ(ErrorOf("w = v v:delete()"), "");
    EXPECT_NE(ErrorOf("R = w.x").find("invalid 'self' in accessing variable 'x'"), std::string::npos);
    EXPECT_NE(ErrorOf("w.y = 1").find("invalid 'self' in accessing variable 'y'"), std::string::npos);
    EXPECT_NE(ErrorOf("w:delete()").find("invalid 'self' in function 'delete'"), std::string::npos);
    // Commands do not raise on the stale datum; they receive it as nil.
    EXPECT_EQ(ErrorOf("R = Distance(w, w)"), "");

    // Vectors handed back by commands belong to the state; deleting one first is harmless.
    EXPECT_EQ(ErrorOf("for i = 1, 50 do local p = GetPosition3D('a') if i == 3 then p:delete() end end "
                      "collectgarbage() collectgarbage()"),
              "");

    // The user types have tags of their own.
    Run("R = tag(Vector3D:new()) ~= tag(Quaternion3D:new()) and tag(Vector3D:new()) > 5 and 'tagged'");
    // Each class has its own tag, and both are above 5, so the two classes cannot be confused by
    // tag.
    EXPECT_EQ(Global("R"), "tagged");
}

// A script's self object stays valid only while its script lives. After DestroyScript, the same
// user datum is treated as nil.
TEST_F(ScriptPackageTest, ScriptObjectsAreCheckedAgainstTheLiveScripts)
{
    // Initialize stores the script's own object in a global, so the test can keep it past the
    // script's life.
    WriteData("Scp\\Owner.scp", "OWNER = {} function OWNER.Initialize() KEPT = OWNER.this end");
    int handle = GetNewScriptHandle();
    ASSERT_TRUE(manager->CreateScript(nullptr, handle, "Scp\\Owner.scp"));
    ASSERT_TRUE(manager->InitializeScript(handle));
    lua_getglobal(L, "KEPT");
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    // The user datum's block holds the object pointer, which is read through its first slot.
    void* object = *static_cast<void**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // The pointer in the datum is the manager's own script object, so the liveness checks below
    // test the real instance.
    EXPECT_EQ(object, manager->GetScript(handle));
    EXPECT_TRUE(IsScriptObjectLive(object, "CScript"));
    ASSERT_TRUE(manager->DestroyScript(handle));
    EXPECT_FALSE(IsScriptObjectLive(object, "CScript"));
    // The stale user datum reaches the command as nil.
    EXPECT_EQ(ErrorOf("R = SetCurCamera(KEPT, 0, 0, 0, 1, 0, 0, 0, 1)"), "");
    // SetCurCamera treats the stale object as a missing script and answers -1 instead of touching
    // the freed script.
    EXPECT_EQ(Global("R"), "-1");
}

TEST_F(ScriptPackageTest, ClosingRemovesEveryCommand)
{
    // Closing clears every registered global, including overloaded names met twice in the list
    // below.
    CloseScriptPackage(L);
    int count = 0;
    const char* const* names = GetScriptCommandNames(&count);
    for (int i = 0; i < count; ++i)
    {
        lua_getglobal(L, names[i]);
        EXPECT_TRUE(lua_isnil(L, -1)) << names[i];
        lua_pop(L, 1);
    }
    // The package's tonumber and tostring, and both classes, are gone afterwards. The conversions
    // end up nil; the library versions are not put back.
    for (const char* name : {"tonumber", "tostring", "Vector3D", "Quaternion3D"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isnil(L, -1)) << name;
        lua_pop(L, 1);
    }
}
} // namespace
