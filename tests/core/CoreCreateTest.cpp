// Start-up and shut-down of the core on data folders laid out by datatool, headless.
#include "CoreFixture.h"

#include "core/Entry.h"
#include "core/InputRecorder.h"
#include "display/DirectDrawSurface.h"
#include "display/FontManager.h"
#include "display/Transition.h"
#include "game/inventory/PrintManager.h"
#include "platform/system/Debug.h"
#include "platform/system/Clock.h"
#include "platform/system/CodePage.h"
#include "render3d/direct3d/RenderContext.h"
#include "scene/SprLib.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"

#include <cstdio>
#include <cstring>

using coretest::CoreTest;
using coretest::DataSpec;
using coretest::g_quitCount;

namespace
{
// Runs Create; the save manager of a record that Create did not take is deleted here.
bool CreateCore(CCore* core, const CCoreCreateInfo& info)
{
    // Create takes the record's save manager only when it succeeds in storing it, which shows as
    // GetSaveManager returning the same pointer. On a refusal or a failure the pointers differ, so
    // the record's manager is deleted here. When a case has already nulled m_pSaveManager, the
    // comparison still runs and deleting a null pointer does nothing.
    bool ok = core->Create(info);
    if (core->GetSaveManager() != info.m_pSaveManager)
        delete info.m_pSaveManager;
    return ok;
}

// Reads a key of the [OPTION] section straight from the file with the profile API, not through the
// core, so a test sees what was really written to disk. The 260-byte buffer holds a 259-character
// value plus its terminator. A missing key or file gives the empty default.
std::string Option(const std::string& config, const char* key)
{
    char value[260] = {};
    GetPrivateProfileStringA("OPTION", key, "", value, sizeof value, config.c_str());
    return value;
}
} // namespace

// Both passes run on the same data built once. Each pass must leave no core, display or process
// state behind, or the second Create would not start clean.
TEST_F(CoreTest, CreatesAndDestroysInBothDataModes)
{
    BuildData();
    for (const char* devMode : {"1", "0"})
    {
        SCOPED_TRACE(std::string("DEVMODE=") + devMode);
        // dataset "1" selects quality 2, checked below. LOG "1" makes Create write the report.log
        // banner checked at the end of the pass.
        WriteConfig({{"DEVMODE", devMode}, {"LOG", "1"}, {"LOC", "FR"}, {"dataset", "1"}});
        CCore* core = MakeCore();
        // Clearing the capture first means a failed ASSERT prints only this pass's log lines.
        capture.Clear();
        CCoreCreateInfo info = Record();
        // ASSERT ends the test here, so none of the later expectations run on a core that was
        // never created.
        ASSERT_TRUE(CreateCore(core, info)) << capture.Text();
        EXPECT_TRUE(core->IsCreated());
        EXPECT_EQ(core->IsDevMode(), std::string(devMode) == "1");
        EXPECT_EQ(core->GetMainInterface(), info.m_pInterface);
        EXPECT_EQ(core->GetCurrentInterface(), info.m_pInterface);
        // String 1 comes from the string file that BuildData wrote for the French data.
        EXPECT_EQ(core->GetStringManager()->GetString(1), std::string("Titre"));
        // The page script ran its Initialize, the root script ran before it.
        int kind = 0;
        CScriptValue value{};
        // GetValueWithName fills the kind and the value of a script global. A kind of 1 for both
        // names shows that both the page script and the root script ran and set their flag.
        ASSERT_TRUE(core->GetScriptManager()->GetValueWithName("InterfaceReady", &kind, &value));
        EXPECT_EQ(kind, 1);
        ASSERT_TRUE(core->GetScriptManager()->GetValueWithName("GlobalReady", &kind, &value));
        EXPECT_EQ(kind, 1);
        // The display and what hangs on it.
        EXPECT_TRUE(core->IsActive());
        EXPECT_EQ(core->GetScreenWidth(), 640);
        EXPECT_EQ(core->GetScreenHeight(), 480);
        EXPECT_NE(core->GetWindowHandle(), nullptr);
        EXPECT_NE(core->GetRenderContext(), nullptr);
        EXPECT_NE(core->GetInputRecorder(), nullptr);
        EXPECT_TRUE(core->IsSoundManagerRegistered(core->GetSoundManager()));
        // Create loads 16 cursors, and Destroy below brings the count back to 0.
        EXPECT_EQ(core->GetCursorCount(), 16);
        EXPECT_TRUE(IsSprLibInitialized());
        EXPECT_TRUE(IsDisplayCreated());
        // Create queues the frame task. Later tests drive frames by calling FrameTask with this
        // task by hand.
        EXPECT_TRUE(core->GetFrameTask().IsQueued());
        EXPECT_EQ(core->GetSaveManager()->GetThumbnailWidth(), 160);
        EXPECT_EQ(core->GetSaveManager()->GetThumbnailHeight(), 120);
        EXPECT_EQ(core->GetFileManager()->GetQuality(), 2);
        // rfind with a start position of 0 only matches at the beginning, so a result of 0 means
        // the root path begins with DataPath().
        EXPECT_EQ(core->GetFileManager()->GetRootPath().rfind(DataPath(), 0), 0u);
        EXPECT_FALSE(core->IsHardware());
        // The page camera and the screen camera follow the display.
        EXPECT_FLOAT_EQ(core->GetScreenCamera().m_CenterX, 320.0f);
        EXPECT_FLOAT_EQ(core->GetPageCamera().m_CenterY, 240.0f);
        float rect[4];
        CWarpItem::GetCameraDeadScreen(rect);
        EXPECT_FLOAT_EQ(rect[0], 0.1f);
        EXPECT_FLOAT_EQ(rect[3], 0.9f);
        // Only the installed-data mode reads the file list, which carries the version line, so the
        // version is checked only when DEVMODE is "0".
        if (std::string(devMode) == "0")
        {
            // The file list's version line reached the core.
            EXPECT_EQ(core->GetGameVersion()[0], 1);
            EXPECT_EQ(core->GetGameVersion()[2], 3);
        }
        // The log file beside the program has the banner.
        EXPECT_NE(test::ReadFile(dir / "bin/report.log").find("// Debugging : "), std::string::npos);

        // Destroy must clear every member that Create set. Each check below is one of those
        // members.
        core->Destroy();
        EXPECT_FALSE(core->IsCreated());
        EXPECT_EQ(core->GetMainInterface(), nullptr);
        EXPECT_EQ(core->GetCurrentInterface(), nullptr);
        EXPECT_EQ(core->GetSaveManager(), nullptr);
        EXPECT_EQ(core->GetRenderContext(), nullptr);
        EXPECT_EQ(core->GetSoundManager(), nullptr);
        EXPECT_EQ(core->GetInputRecorder(), nullptr);
        EXPECT_EQ(core->GetCursorCount(), 0);
        EXPECT_EQ(core->GetStringManager()->GetCount(), 0u);
        EXPECT_EQ(core->GetScriptManager()->GetLuaState(), nullptr);
        EXPECT_FALSE(IsSprLibInitialized());
        // Clears the process-wide core pointer, the display and the other process state, so the
        // next pass builds a new core on an empty display.
        CCore::SetCore(nullptr);
        ResetDisplay();
        ResetCoreProcessStateForTest();
    }
}

TEST_F(CoreTest, CreatesOnTheSampleDataFolder)
{
    // The sample data folder comes from the environment. Without it the test fails instead of
    // running on nothing.
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    for (const char* devMode : {"0", "1"})
    {
        SCOPED_TRACE(std::string("DEVMODE=") + devMode);
        WriteConfig({{"DEVMODE", devMode}, {"LOG", "1"}, {"LOC", "FR"}}, std::string(sample) + "/");
        // dataFolder is the folder that Record() puts into the create record. Here it points at
        // the sample data rather than the built data.
        dataFolder = std::string(sample) + "/";
        CCore* core = MakeCore();
        ASSERT_TRUE(CreateCore(core, Record())) << capture.Text();
        EXPECT_STREQ(core->GetStringManager()->GetString(1), "Aldane - exemple");
        // One presented frame and one pass of the frame task run the engine on real data after
        // Create.
        EXPECT_TRUE(core->PresentFrame());
        core->FrameTask(&core->GetFrameTask());
        CCore::SetCore(nullptr);
        ResetDisplay();
        ResetCoreProcessStateForTest();
    }
}

TEST_F(CoreTest, EachFailingStepLogsItsLineAndAnswersFalse)
{
    // Because of the short-circuit &&, the failing step returns false without calling the base.
    // m_nWhich 0 fails PreCreate, 1 fails PostCreate, and any other value defers to CInterface in
    // both steps.
    struct FailingPage : CInterface
    {
        FailingPage(int which) : CInterface(640, 480), m_nWhich(which) {}
        bool PreCreate(const char* file) override { return m_nWhich != 0 && CInterface::PreCreate(file); }
        bool PostCreate(const char* file) override { return m_nWhich != 1 && CInterface::PostCreate(file); }
        int m_nWhich;
    };
    struct Case
    {
        const char* name;
        DataSpec spec;
        bool devMode;
        const char* line;
        // -1 means Record() supplies its own default page.
        int page = -1; // a failing page: 0 pre-create, 1 post-create
        bool noFonts = false;
        bool noSaveManager = false;
    };
    // Each spec starts from the default layout and turns off or breaks one part. noList stays
    // default because its case builds no data at all.
    DataSpec noList, noStrings, noGlobal, noInterface, brokenInterface;
    noStrings.strings = false;
    noGlobal.global = false;
    noInterface.interface = false;
    // The page script is an unclosed table, so it fails when loaded. The expected log line is then
    // the same as for a missing page script.
    brokenInterface.interfaceScript = "INTERFACE = {\n";
    // The log lines must match exactly, accents and trailing newline included. Trailing members
    // left out of a case take the defaults declared in Case.
    const Case cases[] = {
        {"no file list", noList, false, "Erreur( CCore \\ Create ) : Erreur création file manager !\n"},
        {"no string file", noStrings, true, "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n"},
        {"no root script", noGlobal, true, "Erreur( CCore \\ Create ) : Erreur creation script manager. !\n"},
        {"no page script", noInterface, true, "Erreur( CCore \\ Create ) : Erreur allocation interface !\n"},
        {"page script error", brokenInterface, false, "Erreur( CCore \\ Create ) : Erreur allocation interface !\n"},
        {"pre-create", DataSpec(), true, "Erreur( CCore \\ Create ) : Erreur precreate interface !\n", 0},
        {"post-create", DataSpec(), true, "Erreur( CCore \\ Create ) : Erreur postcreate interface !\n", 1},
        {"fonts", DataSpec(), true, "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de font. !\n", -1, true},
        {"save manager", DataSpec(), true, "Erreur( CCore \\ Create ) : Erreur creation sauvegarde !\n", -1, false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only an empty Datas folder is made, so no file list exists for the file manager to read.
        if (std::string(c.name) == "no file list")
            test::MakeDirs(dir / "Datas");
        else
            BuildData(c.spec, "JP");
        // The lower-case "jp" still selects the JP row because the language match ignores case:
        // language 4, character set 128. dataset "2" gives quality 3. These are the values checked
        // after every failure.
        WriteConfig({{"DEVMODE", c.devMode ? "1" : "0"}, {"LOG", "1"}, {"LOC", "jp"}, {"dataset", "2"}});
        // (the data's strings are those of the language chosen)
        CCore* core = MakeCore();
        capture.Clear();
        // Record takes ownership of the page it is given. With nullptr it makes a plain
        // CInterface.
        CCoreCreateInfo info = Record(c.page >= 0 ? new FailingPage(c.page) : nullptr);
        if (c.noFonts)
            info.m_pFonts = nullptr;
        // With the save manager deleted and nulled, CreateCore later compares null with null and
        // deletes nothing more.
        if (c.noSaveManager)
        {
            delete info.m_pSaveManager;
            info.m_pSaveManager = nullptr;
        }
        EXPECT_FALSE(CreateCore(core, info));
        EXPECT_TRUE(Logged(c.line)) << capture.Text();
        EXPECT_FALSE(core->IsCreated());
        // Whatever failed, the log, language and quality were set before.
        EXPECT_TRUE(core->IsLog());
        EXPECT_EQ(core->GetLanguage(), 4);
        EXPECT_EQ(core->GetCharSet(), 128);
        EXPECT_EQ(core->GetFileManager()->GetQuality(), 3);
        CCore::SetCore(nullptr); // Destroy releases what was built
        ResetDisplay();
        ResetCoreProcessStateForTest();
        // Choosing JP switched the process code page to 932. It is put back to 1252 so the next
        // case starts from the same page.
        SetACP(1252);
        // The built data and source folders are removed through the shell so the next case's
        // BuildData, or the empty folder of the first case, starts without leftover files such as
        // an old Install.ins.
        std::system(("rm -rf " + (dir / "Datas") + " " + (dir / "src")).c_str());
    }
}

TEST_F(CoreTest, ADamagedDataFileIsNamedBeforeTheStepThatFails)
{
    struct Case
    {
        const char* name;
        bool devMode;
        std::string problem; // the damaged file's own line
        const char* step;    // the step's line after it, null when the start goes on
    };
    // Each case pairs the damaged file's own log line with the step line that must follow it. The
    // last case expects the start to continue in development mode despite the warning.
    const Case cases[] = {
        {"no file list", false, "Erreur( CFileManager \\ ReadFileList ) : Liste INS\\Install.ins introuvable !\n",
         "Erreur( CCore \\ Create ) : Erreur création file manager !\n"},
        {"a refused list line", false,
         "Erreur( CFileManager \\ ReadFileList ) : Liste INS\\Install.ins, ligne refusee : AddBigFile(\"x.bf\",7,1) !\n",
         "Erreur( CCore \\ Create ) : Erreur création file manager !\n"},
        {"an archive cut in half", false, "loc_JP_cmn.bf illisible : BigFile Error -5110",
         "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n"},
        {"an archive whose last entry is cut", false, "\\cd1\\cmn_cmn.bf illisible : entree coupee !\n",
         "Erreur( CCore \\ Create ) : Erreur allocation interface !\n"},
        {"a string file that lies about its records", true,
         "Erreur( CStringManager \\ Load ) : Fichier Txt\\ZP3.bin tronque : 1000 enregistrements annonces",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The full JP layout is built first and then exactly one file is damaged per case.
        BuildData(DataSpec(), "JP");
        const std::string name = c.name;
        if (name == "no file list")
            std::remove((dir / "Datas/CMN/CMN/INS/Install.ins").c_str());
        else if (name == "a refused list line")
            test::WriteFile(dir / "Datas/CMN/CMN/INS/Install.ins", "AddBigFile(\"x.bf\",7,1)\r\n");
        else if (name == "an archive cut in half")
        {
            // Keeping only the first half of the archive leaves it unreadable as a whole, which
            // the string step then fails on.
            const std::string archive = test::ReadFile(dir / "Datas/cd1/loc_JP_cmn.bf");
            test::WriteFile(dir / "Datas/cd1/loc_JP_cmn.bf", archive.substr(0, archive.size() / 2));
        }
        else if (name == "an archive whose last entry is cut")
        {
            // Its tree is whole; the stream of its last entry, "Scp\Interface.scp", is not.
            const std::string archive = test::ReadFile(dir / "Datas/cd1/cmn_cmn.bf");
            test::WriteFile(dir / "Datas/cd1/cmn_cmn.bf", archive.substr(0, archive.size() - 10));
        }
        else
        {
            // The four bytes at offset 16 of the string file are overwritten with a record count
            // larger than the file holds.
            std::string strings = test::ReadFile(dir / "Datas/LOC/JP/CMN/Txt/ZP3.bin");
            strings.replace(16, 4, std::string("\xE8\x03\0\0", 4)); // 1000 records
            test::WriteFile(dir / "Datas/LOC/JP/CMN/Txt/ZP3.bin", strings);
        }
        WriteConfig({{"DEVMODE", c.devMode ? "1" : "0"}, {"LOG", "1"}, {"LOC", "jp"}});
        CCore* core = MakeCore();
        capture.Clear();
        const bool created = CreateCore(core, Record());
        const std::string log = capture.Text();
        // find gives the position of the damaged file's line. The step's line must come after it,
        // so the log names the cause before the failure it leads to.
        const size_t problem = log.find(c.problem);
        EXPECT_NE(problem, std::string::npos) << log;
        if (c.step)
        {
            EXPECT_FALSE(created);
            EXPECT_LT(problem, log.find(c.step)) << log;
        }
        else
            EXPECT_TRUE(created) << log;
        CCore::SetCore(nullptr);
        ResetDisplay();
        ResetCoreProcessStateForTest();
        SetACP(1252);
        std::system(("rm -rf " + (dir / "Datas") + " " + (dir / "src")).c_str());
    }
}

TEST_F(CoreTest, RefusesASecondCreateAndANullPage)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    CCore* core = MakeCore();
    // Turning the log on by hand lets the null-page refusal be logged, because that refusal
    // happens before Create reads the log option itself.
    core->SetLog(true); // the log option is read by Create itself

    CCoreCreateInfo none = Record();
    // The record's page is deleted and nulled by the test. The record's save manager is not taken
    // on refusal, so CreateCore deletes it.
    delete none.m_pInterface;
    none.m_pInterface = nullptr;
    EXPECT_FALSE(CreateCore(core, none));
    EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : le pointeur sur interface est nul !\n"));
    EXPECT_EQ(core->GetMainInterface(), nullptr);
    // No window handle shows that the null page is refused before the window step.
    EXPECT_EQ(core->GetWindowHandle(), nullptr);

    ASSERT_TRUE(CreateCore(core, Record()));
    CInterface* page = core->GetMainInterface();
    capture.Clear();
    CCoreCreateInfo second = Record();
    // The second Create is refused while the first stays in place. Its page was not taken, so the
    // test deletes it, and the first page is still the main interface.
    EXPECT_FALSE(CreateCore(core, second));
    delete second.m_pInterface;
    EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur l'objet Core ne peut être instancié qu'une fois !\n"));
    EXPECT_EQ(core->GetMainInterface(), page);
    EXPECT_TRUE(core->IsCreated());
}

TEST_F(CoreTest, StopsSilentlyWhenTheGameRefusesTheWindow)
{
    struct NoWindow : CCore
    {
        // Returning false from this hook makes Create stop before the window without writing any
        // CCore error line.
        bool CanCreateWindow() override { return false; }
    };
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    CCore* core = MakeCore<NoWindow>();
    capture.Clear();
    EXPECT_FALSE(CreateCore(core, Record()));
    // npos means no "Erreur( CCore" text appears anywhere in the captured log.
    EXPECT_EQ(capture.Text().find("Erreur( CCore"), std::string::npos) << capture.Text();
    EXPECT_EQ(core->GetWindowHandle(), nullptr);
}

TEST_F(CoreTest, AWindowThatCannotOpenFailsCreate)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    // The driver is listed, but DirectDraw cannot start on it.
    EnumerateDirectDrawDrivers();
    SetDirectDrawAvailableForTest(false);
    CCore* core = MakeCore();
    capture.Clear();
    EXPECT_FALSE(CreateCore(core, Record()));
    EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur creation fenetre !\n")) << capture.Text();
    EXPECT_FALSE(core->IsActive());
    // A quit count of 0 shows that this failure answers false from Create without asking the
    // program to quit.
    EXPECT_EQ(g_quitCount, 0);
}

namespace
{
// Runs in the death-test child. Debug output goes to stderr so that EXPECT_EXIT can match the
// error line in it. The exit code 99 would only show up if CreateWindow returned.
void NoDisplayChild(const std::string& program)
{
    SetDebugOutputToStderr(true);
    SetProgramPath(program);
    SetDirectDrawAvailableForTest(false);
    CCore* core = CCore::GetCore();
    core->SetLog(true);
    core->CreateWindow();
    std::exit(99); // not reached: the failure ends the program
}
} // namespace

TEST_F(CoreTest, NoDisplayEndsTheProgramAsAFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: earlier tests leave threads
    WriteConfig({{"LOG", "1"}});
    // The regular expression escapes the parentheses, the backslash and the dot of the logged
    // line, and expects exit code 1.
    EXPECT_EXIT(NoDisplayChild(dir / "bin/game"), ::testing::ExitedWithCode(1),
                "Erreur\\( CCore \\\\ CreateWindow \\) : Erreur initialisation Direct Draw\\.");
}

namespace
{
void AltF4Child(const std::string& program, bool withAlt)
{
    SetProgramPath(program);
    CCore* core = CCore::GetCore();
    // The key-up listener forwards every key-up to the core's OnKey, which decides whether the
    // program ends.
    CInputListenerLambda keyUp([core](CInputEvent*) { core->OnKey(); });
    SetInputListener(KeyUpListener, &keyUp);
    // Selecting the scan-code tables makes KeyCodes map to scan codes for the key state and the
    // last scan code set below.
    SelectKeyTables(KEY_TABLE_SCANCODE);
    // Only withAlt marks the extra key as held before the key-up arrives.
    if (withAlt)
        KeyState[KeyCodes[122]] = 1;
    LastScanCode = KeyCodes[62];
    // Calling the listener directly simulates the key-up. std::exit(7) is reached only if OnKey
    // returns, so exit code 0 means the core ended the program itself.
    KeyUpListener->Call(nullptr);
    std::exit(7);
}
} // namespace

TEST_F(CoreTest, AltF4EndsTheProgramAndF4AloneDoesNot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: earlier tests leave threads
    WriteConfig({});
    // With the held key the core ends the program with code 0. Without it OnKey returns and the
    // child exits with 7.
    EXPECT_EXIT(AltF4Child(dir / "bin/game", true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AltF4Child(dir / "bin/game", false), ::testing::ExitedWithCode(7), "");
}

TEST_F(CoreTest, EngineTimeStandsStillWhileInactive)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    CCore* core = MakeCore();
    ASSERT_TRUE(CreateCore(core, Record()));
    // The manual clock starts at 500 s and moves only through Advance, so every time step below is
    // exact.
    test::ManualClock clock(500.0);
    // A deactivate and activate pair before measuring puts the core in its active state with the
    // manual clock already installed.
    SetApplicationActive(false);
    SetApplicationActive(true);
    EXPECT_TRUE(core->IsActive());
    clock.Advance(2.0);
    // Trace of the expected times: the core is inactive for 10 s, so its time stays within 1 ms of
    // before. Then 0.25 s is advanced while active, which adds 250 ms to the engine time and to
    // the game time.
    int32_t before = core->ComputeTime();
    const uint32_t gameBefore = core->GetGameTime();
    SetApplicationActive(false);
    EXPECT_FALSE(core->IsActive());
    clock.Advance(10.0);
    SetApplicationActive(true);
    EXPECT_NEAR(core->ComputeTime(), before, 1);
    EXPECT_EQ(core->GetGameTime(), gameBefore); // the game's time follows
    clock.Advance(0.25);
    EXPECT_NEAR(core->ComputeTime(), before + 250, 1);
    EXPECT_EQ(core->GetGameTime(), gameBefore + 250);
}

TEST_F(CoreTest, WindowProcedureSwallowsTheMenuKeyAndPassesTheRest)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    CCore* core = MakeCore();
    ASSERT_TRUE(CreateCore(core, Record()));
    HWND window = core->GetWindowHandle();
    // After Create the window's procedure is CCore::WindowProc, and the previous procedure is kept
    // so that other messages can be passed on.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CCore::WindowProc));
    EXPECT_NE(core->GetOldWindowProc(), nullptr);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_SYSMENU));
    // The system menu key command is consumed and answers 0. WM_ERASEBKGND is not handled by the
    // core and gets its answer of 1 from the kept procedure.
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    // Messages the core does not handle reach the display's own procedure.
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(CoreTest, ALostFullScreenDisplayIsRecreatedByTheNextFrame)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"bFullScreen", "1"}});
    CCore* core = MakeCore();
    ASSERT_TRUE(CreateCore(core, Record()));
    ASSERT_TRUE(IsDisplayCreated());
    // In full screen, deactivation releases the display and queues exactly one recreate command.
    // It is carried out later rather than at once.
    SetApplicationActive(false);
    EXPECT_FALSE(IsDisplayCreated());
    ASSERT_EQ(core->GetCommands().size(), 1u);
    EXPECT_EQ(core->GetCommands()[0].m_nKind, CORE_COMMAND_RECREATE_DISPLAY);
    SetApplicationActive(true);
    // The next frame runs the queued command. This empties the queue and creates the display
    // again.
    core->FrameTask(&core->GetFrameTask());
    EXPECT_TRUE(core->GetCommands().empty());
    EXPECT_TRUE(IsDisplayCreated());
    EXPECT_TRUE(core->IsActive());
}

TEST_F(CoreTest, AWindowedDisplayIsNotRecreatedOnDeactivation)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    CCore* core = MakeCore();
    ASSERT_TRUE(CreateCore(core, Record()));
    // A windowed display survives deactivation, and nothing is queued.
    SetApplicationActive(false);
    EXPECT_TRUE(IsDisplayCreated());
    EXPECT_TRUE(core->GetCommands().empty());
}

TEST_F(CoreTest, SoundManagerRegistry)
{
    CCore* core = MakeCore();
    core->SetLog(true);
    CSoundManagerEx a, b;
    // Registering the same manager twice keeps one entry, so two distinct managers give a size of
    // 2.
    core->RegisterSoundManager(&a);
    core->RegisterSoundManager(&a);
    core->RegisterSoundManager(&b);
    EXPECT_EQ(core->GetSoundManagers().size(), 2u);
    core->SetVolumeVoice(40.0f);
    EXPECT_FLOAT_EQ(CSoundManagerEx::GetVoiceVolume(), 40.0f);
    capture.Clear();
    // An ambient volume of 150 is outside the range. The volume ends at 100 and the sound manager
    // logs an invalid argument.
    core->SetVolumeAmbient(150.0f);
    EXPECT_FLOAT_EQ(CSoundManagerEx::GetAmbientVolume(), 100.0f);
    EXPECT_TRUE(Logged("Erreur( CSoundManagerEx \\ SetAmbientVolume ) : Argument invalide !\n"));
    EXPECT_TRUE(core->UnRegisterSoundManager(&a));
    capture.Clear();
    // A second unregister of the same manager finds nothing, answers false and logs the missing
    // manager.
    EXPECT_FALSE(core->UnRegisterSoundManager(&a));
    EXPECT_TRUE(Logged("Erreur( CCore \\ UnRegisterSoundManager ) : Sound manager introuvable !\n"));
    EXPECT_TRUE(core->IsSoundManagerRegistered(&b));
    EXPECT_TRUE(core->UnRegisterSoundManager(&b));
}

TEST_F(CoreTest, PrintManagerAndTextureBuffers)
{
    CCore* core = MakeCore();
    // A new print manager starts with quality -3. Building again replaces the old one, and
    // DestroyPrintManager leaves a null pointer.
    EXPECT_TRUE(core->BuildPrintManager());
    ASSERT_NE(core->GetPrintManager(), nullptr);
    EXPECT_EQ(core->GetPrintManager()->m_quality, -3);
    EXPECT_TRUE(core->BuildPrintManager()); // replaces the old one
    core->DestroyPrintManager();
    EXPECT_EQ(core->GetPrintManager(), nullptr);

    struct Case
    {
        int size, slot;
    } cases[] = {{16, 4}, {32, 3}, {64, 2}, {128, 1}, {256, 0}, {100, 0}, {0, 0}, {512, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(core->GetTextureBuffer(c.size), &core->GetTextureBuffers()[c.slot].m_Surface) << c.size;
}

TEST_F(CoreTest, APlainCoreAnswersTheBaseContract)
{
    // GetCore gives a core without any Create. These are its base answers and default field
    // values.
    CCore* core = CCore::GetCore();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetWindowTitle(), "");
    EXPECT_EQ(core->GetDiscPromptText(1), "");
    EXPECT_FALSE(core->CreateScreen("Menu"));
    EXPECT_EQ(core->CreateTransition(1), nullptr);
    EXPECT_EQ(core->SendCommand("RestaureCam", ""), nullptr);
    EXPECT_EQ(core->FindDiscDrive(1), 0);
    EXPECT_TRUE(core->CanCreateWindow());
    EXPECT_FALSE(core->IsSkipRequested("", 1));
    EXPECT_FALSE(core->IsCreated());
    EXPECT_FLOAT_EQ(core->GetFrameRate(), 60.0f);
    EXPECT_FLOAT_EQ(core->GetSubTitleBaseTime(), 100.0f);
    EXPECT_TRUE(core->IsDrawCursor());
    EXPECT_TRUE(core->IsAmbianceDuringVideo());
    EXPECT_EQ(core->GetCurCursor(), 8);
    EXPECT_EQ(core->GetForcedCursor(), 14);
    EXPECT_EQ(core->GetFoundDisc(), -1);
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 1);
    EXPECT_EQ(core->GetConfigPath(), dir / "bin/config.ini");
}

// ---------------------------------------------------------------------------------------------
// The data-disc prompt

namespace
{
// A core whose disc appears after a number of searches (never when -1).
struct DiscCore : CCore
{
    // Each search is counted and its disc number recorded. The drive 3 is found once the count
    // passes m_nAppearAfter: with 2, searches 1 and 2 give 0 and search 3 gives 3. With -1 the
    // disc never appears.
    int32_t FindDiscDrive(int32_t disc) override
    {
        ++m_nSearches;
        m_LastDisc = disc;
        return m_nAppearAfter >= 0 && m_nSearches > m_nAppearAfter ? 3 : 0;
    }
    // The prompt's message box shows this text with the window title as its caption.
    std::string GetDiscPromptText(int32_t disc) override { return "Insert disc " + std::to_string(disc); }
    std::string GetWindowTitle() override { return "Sample"; }
    int m_nAppearAfter = -1;
    int m_nSearches = 0;
    int32_t m_LastDisc = 0;
};
} // namespace

TEST_F(CoreTest, DiscPromptInDevelopmentModeAnswersFalseAtOnce)
{
    WriteConfig({{"DEVMODE", "1"}});
    DiscCore* core = MakeCore<DiscCore>();
    int boxes = 0;
    // The handler counts every message box. In development mode it must stay at zero.
    SetMessageBoxHandler([&](const std::string&, const std::string&, unsigned) { return ++boxes, IDOK; });
    // Development mode answers false before any search or box.
    EXPECT_FALSE(CCore::OnDiscRequest(0, core));
    EXPECT_EQ(core->m_nSearches, 0);
    EXPECT_EQ(boxes, 0);
    SetMessageBoxHandler(nullptr);
}

TEST_F(CoreTest, DiscPromptWithoutAWindow)
{
    WriteConfig({});
    DiscCore* core = MakeCore<DiscCore>();
    std::vector<std::string> texts;
    int answer = IDOK;
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned type) {
        texts.push_back(caption + ": " + text);
        EXPECT_EQ(type, MB_OKCANCEL | MB_ICONWARNING);
        return answer;
    });
    // Found at once: no prompt.
    core->m_nAppearAfter = 0;
    EXPECT_TRUE(CCore::OnDiscRequest(1, core));
    // The request's disc index 1 is searched as disc 2. The drive found is recorded in the file
    // manager under index 1.
    EXPECT_EQ(core->m_LastDisc, 2);
    EXPECT_EQ(core->GetFileManager()->GetDiscDrive(1), 3);
    EXPECT_TRUE(texts.empty());

    // Found after two OKs.
    core->m_nSearches = 0;
    core->m_nAppearAfter = 2;
    // Trace: search 1 fails and a box is shown, search 2 fails and a second box is shown, search 3
    // finds the disc. That makes two boxes for disc 1 (request 0).
    EXPECT_TRUE(CCore::OnDiscRequest(0, core));
    EXPECT_EQ(texts, (std::vector<std::string>{"Sample: Insert disc 1", "Sample: Insert disc 1"}));

    // Never found: the asking stops and the disc is refused.
    texts.clear();
    core->m_nSearches = 0;
    core->m_nAppearAfter = -1;
    // A disc that never comes stops after DISC_PROMPT_MAX_ASKS boxes. It answers false and asks
    // for no quit.
    EXPECT_FALSE(CCore::OnDiscRequest(2, core));
    EXPECT_EQ(int(texts.size()), DISC_PROMPT_MAX_ASKS);
    EXPECT_EQ(g_quitCount, 0);

    // Cancel ends the game.
    texts.clear();
    // Cancel ends the prompt after one box and posts WM_QUIT. The loop drains the message queue
    // looking for that message.
    answer = IDCANCEL;
    EXPECT_FALSE(CCore::OnDiscRequest(2, core));
    EXPECT_EQ(texts.size(), 1u);
    MSG msg;
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
    SetMessageBoxHandler(nullptr);
}

TEST_F(CoreTest, DiscPromptWithAWindowRunsFramesUntilTheDiscComes)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    DiscCore* core = MakeCore<DiscCore>();
    ASSERT_TRUE(CreateCore(core, Record()));
    core->SetDevMode(false); // the data stays loose; the prompt is what is tested
    test::ManualClock clock(100.0);
    // Each pause of the prompt lets a minute pass.
    SetSleepHandler([&](uint32_t) { clock.Advance(60.0); });

    core->m_nAppearAfter = 5;
    EXPECT_TRUE(CCore::OnDiscRequest(0, core));
    // With m_nAppearAfter 5, searches 1 to 5 fail and the sixth finds drive 3. Afterwards the
    // prompt flags, the message box and the cursor are back as they were.
    EXPECT_EQ(core->m_nSearches, 6);
    EXPECT_EQ(core->GetFileManager()->GetDiscDrive(0), 3);
    EXPECT_FALSE(core->IsDiscPromptRunning());
    EXPECT_FALSE(core->IsNoActionFlush());
    EXPECT_FALSE(core->GetMainInterface()->IsMessageBoxShown());
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 1);

    // A disc that never comes: the prompt gives up after its time and answers false.
    core->m_nSearches = 0;
    core->m_nAppearAfter = -1;
    double start = clock.Seconds();
    EXPECT_FALSE(CCore::OnDiscRequest(1, core));
    // When the disc never comes, at least DISC_PROMPT_TIMEOUT_MS passes on the manual clock and
    // disc index 1 stays without a drive.
    EXPECT_GE(clock.Seconds() - start, DISC_PROMPT_TIMEOUT_MS / 1000.0);
    EXPECT_EQ(core->GetFileManager()->GetDiscDrive(1), FILE_NO_DRIVE);
    EXPECT_FALSE(core->IsDiscPromptRunning());
    SetSleepHandler(nullptr);
}

TEST_F(CoreTest, ANestedDiscRequestChangesTheAwaitedDiscButHasNoDisc)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    struct NestedCore : DiscCore
    {
        int32_t FindDiscDrive(int32_t disc) override
        {
            ++m_nSearches;
            // A frame of the prompt asks for disc 3, which comes only afterwards.
            if (IsDiscPromptRunning() && !m_bNested)
            {
                m_bNested = true;
                m_bNestedAnswer = CCore::OnDiscRequest(2, this);
                m_bNestedDone = true;
                return 0;
            }
            // After the nested request has ended, only disc 3 is found, at drive 5. The outer
            // request for disc 1 keeps finding nothing.
            return m_bNestedDone && disc == 3 ? 5 : 0;
        }
        bool m_bNested = false;
        bool m_bNestedDone = false;
        bool m_bNestedAnswer = true;
    };
    NestedCore* core = MakeCore<NestedCore>();
    ASSERT_TRUE(CreateCore(core, Record()));
    core->SetDevMode(false);
    test::ManualClock clock(100.0);
    SetSleepHandler([&](uint32_t) { clock.Advance(60.0); });
    // Disc 1 is asked for; a nested request makes disc 3 the awaited one and has no disc
    // itself; disc 3 comes and is recorded, disc 1 is still missing.
    EXPECT_FALSE(CCore::OnDiscRequest(0, core));
    EXPECT_TRUE(core->m_bNested);
    EXPECT_FALSE(core->m_bNestedAnswer);
    EXPECT_EQ(core->GetFileManager()->GetDiscDrive(2), 5);
    EXPECT_EQ(core->GetFileManager()->GetDiscDrive(0), FILE_NO_DRIVE);
    SetSleepHandler(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The display keys

TEST_F(CoreTest, DisplayKeysChooseSizeAndFormat)
{
    struct Case
    {
        const char* resolution;
        int width, height;
        bool high;
    } cases[] = {{"1", 800, 600, true}, {"2", 1024, 768, true}, {"3", 1280, 1024, true},
                 {"0", 640, 480, false}, {"7", 640, 480, false}, {"", 640, 480, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        // bUse32BitsSprites "01" does not turn the option on, as the Is32BitsSprites check shows.
        // bSoftBilinear "1" does.
        WriteConfig({{"bScreenResolution", c.resolution}, {"bSoftBilinear", "1"}, {"bUse32BitsSprites", "01"},
                     {"bUse32BitsScreen", "1"}, {"bFullScreen", "1"}});
        CCore* core = MakeCore();
        ASSERT_TRUE(core->CreateWindow());
        EXPECT_EQ(core->GetScreenWidth(), c.width);
        EXPECT_EQ(core->GetScreenHeight(), c.height);
        EXPECT_EQ(core->IsHighResolution(), c.high);
        EXPECT_TRUE(core->IsSoftBilinear());
        EXPECT_FALSE(core->Is32BitsSprites());
        // Full screen keeps the asked format; the texture formats follow it in software.
        EXPECT_EQ(core->GetScreenFormat().GetId(), uint32_t(PF_X8R8G8B8));
        EXPECT_EQ(core->GetTextureFormat().GetId(), uint32_t(PF_X8R8G8B8));
        // The back buffer is created at the chosen width.
        EXPECT_EQ(GetBackBuffer().width, uint32_t(c.width));
        CCore::SetCore(nullptr);
        ResetDisplay();
    }
}

TEST_F(CoreTest, AWindowRewritesTheScreenDepthFromTheDesktop)
{
    struct Case
    {
        int desktopBits;
        const char* before;
        const char* after;
    } cases[] = {{16, "1", "0"}, {32, "0", "1"}, {16, "", "0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.desktopBits);
        WriteConfig({{"bUse32BitsScreen", c.before}});
        SetVirtualDisplayMode(1024, 768, c.desktopBits);
        CCore* core = MakeCore();
        ASSERT_TRUE(core->CreateWindow());
        EXPECT_EQ(Option(ConfigPath(), "bUse32BitsScreen"), c.after);
        // A window takes the desktop's format.
        EXPECT_EQ(core->GetScreenFormat().bitsPerPixel, uint32_t(c.desktopBits));
        CCore::SetCore(nullptr);
        // A mode of zeros clears the virtual desktop mode so later tests are not affected by it.
        SetVirtualDisplayMode(0, 0, 0);
        ResetDisplay();
    }
}

// ---------------------------------------------------------------------------------------------
// The engine's test entry on the sample data folder

namespace
{
// The hooks receive only an unused void pointer, so the program path and data folder reach them
// through these globals in the child.
std::string g_entryProgram, g_entryData;

// Builds and creates a core from a hand-made record. On failure it prints and exits with 2. On
// success it prints string 1 and asks the game to end, which happens at the first frame.
void EntryStart(void*)
{
    CCore* core = new CCore();
    CCore::SetCore(core);
    CCoreCreateInfo info;
    info.m_DataFolder = g_entryData.c_str();
    info.m_pInterface = new CInterface(640, 480);
    info.m_pSaveManager = new CSaveManager();
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = 2;
    info.m_pFonts = coretest::kFonts;
    if (!core->Create(info))
    {
        std::fprintf(stderr, "create failed\n");
        ExitApplication(2);
    }
    std::fprintf(stderr, "created %s\n", core->GetStringManager()->GetString(1));
    // The game ends at its first frame.
    core->ExitGame();
}

// The end hook clears the core and prints the last line that the expected output requires.
void EntryEnd(void*)
{
    CCore::SetCore(nullptr);
    std::fprintf(stderr, "destroyed\n");
}

void EntryChild()
{
    SetQuitHandler(nullptr); // WM_QUIT ends the program through the end hook
    SetProgramPath(g_entryProgram);
    CAppHookFunction start(&EntryStart), end(&EntryEnd);
    // The expected output, "created" then any lines then "destroyed", requires EngineTestMain to
    // run the start hook before the end hook.
    SetStartHook(&start);
    SetEndHook(&end);
    EngineTestMain();
}
} // namespace

TEST_F(CoreTest, TheTestEntryRunsTheCoreOnTheSampleData)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: earlier tests leave threads
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    for (const char* devMode : {"0", "1"})
    {
        SCOPED_TRACE(devMode);
        WriteConfig({{"DEVMODE", devMode}, {"LOC", "FR"}}, std::string(sample) + "/");
        g_entryProgram = dir / "bin/game";
        g_entryData = std::string(sample) + "/";
        // The pattern allows any number of log lines between the two printed lines, and the exit
        // code must be 0.
        EXPECT_EXIT(EntryChild(), ::testing::ExitedWithCode(0), "created Aldane - exemple\n(.*\n)*destroyed\n");
    }
}

TEST_F(CoreTest, APostedRecreationReopensTheDisplayWithNewKeys)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}});
    CCore* core = MakeCore();
    ASSERT_TRUE(CreateCore(core, Record()));
    ASSERT_EQ(core->GetScreenWidth(), 640);
    // What the script command GfxEngineUpdate does, then the re-creation it asks for.
    core->SetOption("bScreenResolution", "1");
    core->PostRecreateDisplay();
    core->FrameTask(&core->GetFrameTask());
    EXPECT_EQ(core->GetScreenWidth(), 800);
    EXPECT_EQ(core->GetScreenHeight(), 600);
    EXPECT_EQ(GetBackBuffer().width, 800u);
    // The screen camera is recentred on the new width: 800 / 2 = 400. The stored thumbnail keeps
    // its 160-pixel width.
    EXPECT_FLOAT_EQ(core->GetScreenCamera().m_CenterX, 400.0f);
    EXPECT_TRUE(core->IsActive());
    EXPECT_TRUE(core->IsHighResolution());
    EXPECT_EQ(core->GetSaveManager()->GetShownThumbnail()->width, 160u); // the stored size
    // A text laid out without a width reaches the new screen's right edge: a word placed right of
    // the old 640 pixels stays on one line.
    TextRect rect{700, 10, -1, -1};
    ASSERT_TRUE(core->GetFontManager()->GetTextRect(&rect, &GetBackBuffer(), "Ranger", 0, 0, 0, false));
    EXPECT_GT(rect.width, 20);
    EXPECT_LE(rect.x + rect.width, 800);
    TextRect line{700, 10, -1, -1};
    ASSERT_TRUE(core->GetFontManager()->GetTextRect(&line, &GetBackBuffer(), "R", 0, 0, 0, false));
    // The word has the height of a single letter, so it stayed on one line inside the 800 pixels.
    EXPECT_EQ(rect.height, line.height);
    // One more frame runs on the recreated display.
    core->FrameTask(&core->GetFrameTask());
}
