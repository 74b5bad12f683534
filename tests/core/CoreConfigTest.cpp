// config.ini beside the program: the keys the core reads and writes.
#include "CoreFixture.h"

#include "platform/files/HostFile.h"
#include "platform/system/CodePage.h"

using coretest::CoreTest;

namespace
{
// Create on a folder without a file list: it stops right after the log, language and quality.
void CreateUpToTheFileList(CCore* core)
{
    CCoreCreateInfo info;
    info.m_pInterface = new CInterface(640, 480);
    EXPECT_FALSE(core->Create(info));
}
} // namespace

TEST_F(CoreTest, OptionsRoundTripThroughConfigIni)
{
    test::WriteFile(ConfigPath(), "; kept\r\n[OPTION]\r\nLOC=FR\r\n[Other]\r\nx=1\r\n");
    CCore* core = MakeCore();
    EXPECT_EQ(core->GetConfigPath(), dir / "bin/config.ini");

    std::string value;
    EXPECT_TRUE(core->GetOption("loc", value)); // keys and sections without regard to case
    EXPECT_EQ(value, "FR");
    EXPECT_FALSE(core->GetOption("sLoadAndSet", value));
    EXPECT_EQ(value, "");

    EXPECT_TRUE(core->SetOption("sLoadAndSet", "Save.001"));
    EXPECT_TRUE(core->WriteIniString("INSTALL", "PATH", "C:\\Games"));
    EXPECT_TRUE(core->GetOption("sLoadAndSet", value));
    EXPECT_EQ(value, "Save.001");
    EXPECT_TRUE(core->ReadIniString("install", "path", value));
    EXPECT_EQ(value, "C:\\Games");
    // The other lines stay.
    std::string text = test::ReadFile(ConfigPath());
    EXPECT_NE(text.find("; kept"), std::string::npos);
    EXPECT_NE(text.find("x=1"), std::string::npos);

    // A value is at most 259 characters.
    EXPECT_TRUE(core->SetOption("nProfiles", std::string(400, '7').c_str()));
    EXPECT_TRUE(core->GetOption("nProfiles", value));
    EXPECT_EQ(value, std::string(259, '7'));

    // A write that cannot be done answers false: no folder for the file, or a file that cannot
    // be read (here a folder in its place), which is never rewritten as if it were empty. The
    // value holds for the rest of the run all the same (at most 259 characters, as read).
    core->SetConfigPath(dir / "missing-folder/config.ini");
    EXPECT_FALSE(core->GetOption("LOC", value));
    EXPECT_FALSE(core->SetOption("LOC", "UK"));
    EXPECT_TRUE(core->GetOption("loc", value));
    EXPECT_EQ(value, "UK");
    EXPECT_FALSE(test::Exists(dir / "missing-folder"));
    EXPECT_FALSE(core->SetOption("nProfiles", std::string(400, '7').c_str()));
    EXPECT_TRUE(core->GetOption("nProfiles", value));
    EXPECT_EQ(value, std::string(259, '7'));
    test::MakeDirs(dir / "bin/folder.ini");
    core->SetConfigPath(dir / "bin/folder.ini");
    EXPECT_FALSE(core->WriteIniString("OPTION", "LOC", "UK"));
    EXPECT_EQ(GetHostPathKind(dir / "bin/folder.ini"), HostPathKind::Folder);
}

TEST_F(CoreTest, ConstructorKeys)
{
    struct Case
    {
        const char* devMode;
        const char* debugger;
        const char* fullScreen;
        bool dev, debug, full;
    } cases[] = {
        {"1", "1", "1", true, true, true},   {"01", "0", "2", false, false, true},
        {"\" 1\"", "7", "yes", false, true, false}, {nullptr, nullptr, nullptr, false, false, false},
        {"0", "-1", "0", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.devMode ? c.devMode : "(missing)");
        std::map<std::string, std::string> options;
        if (c.devMode)
            options = {{"DEVMODE", c.devMode}, {"DEBUGGER", c.debugger}, {"bFullScreen", c.fullScreen}};
        WriteConfig(options, "/games/aldane/");
        CCore* core = MakeCore();
        EXPECT_EQ(core->IsDevMode(), c.dev);
        EXPECT_EQ(core->IsDebugger(), c.debug);
        EXPECT_EQ(core->IsFullScreen(), c.full);
        // Development mode reads its data beside the program; otherwise where it was installed.
        EXPECT_EQ(core->GetInstallPath(), c.dev ? dir / "bin/" : std::string("/games/aldane/"));
    }
    // No file at all: every key takes its default.
    std::remove(ConfigPath().c_str());
    CCore* core = MakeCore();
    EXPECT_FALSE(core->IsDevMode());
    EXPECT_FALSE(core->IsFullScreen());
    EXPECT_EQ(core->GetInstallPath(), "");
}

TEST_F(CoreTest, LogNeedsExactlyOne)
{
    for (const char* log : {"1", "01", "\" 1\"", "", "yes"})
    {
        SCOPED_TRACE(log);
        WriteConfig({{"LOG", log}});
        CCore* core = MakeCore();
        CreateUpToTheFileList(core);
        EXPECT_EQ(core->IsLog(), std::string(log) == "1");
    }
}

TEST_F(CoreTest, LanguageTable)
{
    struct Case
    {
        const char* loc;
        int language, charSet;
        unsigned codePage;
    } cases[] = {
        {"FR", 0, 0, 1252},   {"UK", 1, 0, 1252},    {"US", 2, 0, 1252}, {"JP", 4, 128, 932},
        {"RU", 3, 204, 1251}, {"GE", 5, 0, 1252},    {"IT", 6, 0, 1252}, {"SP", 7, 0, 1252},
        {"HU", 8, 238, 1250}, {"jp", 4, 128, 932},   {"hU", 8, 238, 1250},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loc);
        SetACP(1252);
        WriteConfig({{"LOC", c.loc}});
        CCore* core = MakeCore();
        CreateUpToTheFileList(core);
        EXPECT_EQ(core->GetLanguage(), c.language);
        EXPECT_EQ(core->GetFileManager()->GetLanguage(), c.language);
        EXPECT_EQ(core->GetCharSet(), c.charSet);
        EXPECT_EQ(GetACP(), c.codePage);
    }
    // No match: the code page stays as it is, language 0, character set 0.
    for (const char* loc : {"XX", ""})
    {
        SCOPED_TRACE(loc);
        SetACP(1251);
        WriteConfig({{"LOC", loc}});
        CCore* core = MakeCore();
        CreateUpToTheFileList(core);
        EXPECT_EQ(core->GetLanguage(), 0);
        EXPECT_EQ(core->GetCharSet(), 0);
        EXPECT_EQ(GetACP(), 1251u);
    }
    SetACP(1252);
    // Numbers keep their C form whatever the language.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(CoreTest, DatasetChoosesTheQuality)
{
    struct Case
    {
        const char* dataset;
        int quality;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"1", 2}, {"2", 3}, {"3", 1}, {"-1", 1}, {"abc", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dataset ? c.dataset : "(missing)");
        std::map<std::string, std::string> options;
        if (c.dataset)
            options["dataset"] = c.dataset;
        WriteConfig(options);
        CCore* core = MakeCore();
        CreateUpToTheFileList(core);
        EXPECT_EQ(core->GetFileManager()->GetQuality(), c.quality);
    }
}
