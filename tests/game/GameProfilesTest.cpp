// Player profiles on a started game: folders under "Users" beside the data folder, their
// options, names that cannot leave "Users", and the text commands that read and write keys.
#include "GameFixture.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Ini.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "script/ScriptManager.h"
#include "sound/SoundStartup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using GameProfiles = gametest::StartedGame;
} // namespace

TEST_F(GameProfiles, StartUpMakesAndSelectsTheFirstProfileAndLaterOnesCountOn)
{
    // The first start made "Users/Profile1" beside the data folder and selected it.
    EXPECT_EQ(game->GetProfileName(), "Profile1");
    EXPECT_STREQ(game->SendCommand("GetProfile", ""), "Profile1");
    EXPECT_EQ(game->SendCommand("getprofile", ""), nullptr);
    EXPECT_EQ(Key("Profile1", "sName"), "Joueur 1");
    EXPECT_EQ(Key("Profile1", "nWarpSpeed"), "2");
    EXPECT_EQ(Key("Profile1", "nVolume"), "100");
    EXPECT_EQ(Option("nProfiles"), "1");

    EXPECT_TRUE(game->CreateProfile("Marie"));
    EXPECT_EQ(Key("Marie", "sName"), "Joueur 2");
    EXPECT_EQ(Option("nProfiles"), "2");
    // An existing profile is left as it is.
    EXPECT_FALSE(game->CreateProfile("Profile1"));
    EXPECT_EQ(Option("nProfiles"), "2");
    EXPECT_EQ(Key("Profile1", "sName"), "Joueur 1");
}

TEST_F(GameProfiles, NamesCannotLeaveTheUsersFolder)
{
    for (const char* name : {"", ".", "..", "../Datas", "a/b", "a\\b", "..\\x", "x\ty", "line\nbreak", "C:"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CGameApp::IsValidProfileName(name));
        EXPECT_FALSE(game->CreateProfile(name));
        std::string value = "kept";
        EXPECT_FALSE(game->ReadProfileKey(name, "sName", value));
        EXPECT_EQ(value, "kept");
        EXPECT_FALSE(game->WriteProfileKey(name, "sName", "x"));
    }
    EXPECT_EQ(Option("nProfiles"), "1");
    // Nothing was made beside "Users" or the data folder, and "Users" holds the one profile.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        entries += entry.path().filename() != "stdout" && entry.path().filename() != "stderr";
    EXPECT_EQ(entries, 3u); // Datas, inst, Users
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "Users"), {}), 1);
    for (const char* name : {"Profile1", "Jean-Luc", "joueur 2", "É"})
        EXPECT_TRUE(CGameApp::IsValidProfileName(name)) << name;
}

TEST_F(GameProfiles, ANameIsAtMostAFoldersNameLong)
{
    // The longest name a folder can have makes a profile; one byte more is refused as a name,
    // not met later as a file that cannot be written.
    const std::string longest(255, 'a'), longer(256, 'a');
    EXPECT_TRUE(CGameApp::IsValidProfileName(longest));
    EXPECT_TRUE(game->CreateProfile(longest));
    EXPECT_EQ(Key(longest, "nVolume"), "100");
    EXPECT_FALSE(CGameApp::IsValidProfileName(longer));
    EXPECT_FALSE(game->CreateProfile(longer));
    capture.Clear();
    EXPECT_FALSE(game->WriteProfileKey(longer, "sName", "x"));
    EXPECT_NE(capture.Text().find("Erreur( CGameApp \\ WriteProfileKey ) : nom de profil invalide !\n"), std::string::npos)
        << capture.Text();
}

TEST_F(GameProfiles, ProfileVariablesThroughTheTextCommands)
{
    // The value is the first word after the key; a key alone writes nothing.
    EXPECT_EQ(game->SendCommand("SetProfileVar", "nAvatar 3 and more"), nullptr);
    EXPECT_EQ(Key("Profile1", "nAvatar"), "3");
    game->SendCommand("setprofilevar", "sNote");
    EXPECT_EQ(Key("Profile1", "sNote"), "<none>");
    EXPECT_STREQ(game->SendCommand("GetProfileVar", "nAvatar"), "3");
    // An absent key answers the previous result.
    EXPECT_STREQ(game->SendCommand("GetProfileVar", "sAbsent"), "3");
    // Long keys and values are whole, far past the old fixed buffers, up to the options file's
    // line limit.
    const std::string key(100, 'k'), value(200, 'v');
    game->SendCommand("SetProfileVar", (key + " " + value).c_str());
    EXPECT_EQ(std::string(game->SendCommand("GetProfileVar", key.c_str())), value);
    // A setting that cannot be kept (a full disc) answers "0": the page tells the player.
    SetReplaceFileFailureAfter(0);
    EXPECT_STREQ(game->SendCommand("SetProfileVar", "nAvatar 4"), "0");
    SetReplaceFileFailureAfter(-1);
    EXPECT_EQ(Key("Profile1", "nAvatar"), "3");
}

// A setting that cannot be written (a full disc, a read-only folder) holds for the rest of the
// run, the profile's and the program's alike: read back (the key in any case), applied, and left
// to the file again once a write works; the files keep what they had.
TEST_F(GameProfiles, ASettingThatCannotBeWrittenHoldsForTheRestOfTheRun)
{
    const std::string profile = dir / "Users/Profile1/config.ini", options = dir / "inst/bin/config.ini";
    ASSERT_NE(Key("Profile1", "nResolution"), "2");
    const std::string profileText = test::ReadFile(profile), optionsText = test::ReadFile(options);
    SetReplaceFileFailureAfter(0);
    EXPECT_STREQ(game->SendCommand("SetProfileVar", "nResolution 2"), "0");
    EXPECT_STREQ(game->SendCommand("GetProfileVar", "NRESOLUTION"), "2");
    // Applying the profile sets the program's option, which cannot be written either.
    game->SendCommand("SetProfile", "Profile1");
    EXPECT_EQ(Option("bscreenresolution"), "2");
    EXPECT_FALSE(game->SetOption("nWarpSpeed", "4"));
    EXPECT_EQ(Option("NWARPSPEED"), "4");
    SetReplaceFileFailureAfter(-1);
    EXPECT_EQ(test::ReadFile(profile), profileText);
    EXPECT_EQ(test::ReadFile(options), optionsText);

    EXPECT_EQ(game->SendCommand("SetProfileVar", "nResolution 1"), nullptr);
    EXPECT_EQ(Key("Profile1", "nResolution"), "1");
    EXPECT_STREQ(game->SendCommand("GetProfileVar", "nResolution"), "1");
    EXPECT_TRUE(game->SetOption("nWarpSpeed", "3"));
    EXPECT_EQ(Option("nWarpSpeed"), "3");
    EXPECT_EQ(GetProfileText("OPTION", "nWarpSpeed", "<none>", options), "3");
}

namespace
{
// The program's options count a profile made before, in another users folder.
class FreshUsersFolder : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "nProfiles=1\r\n"; }
};
} // namespace

TEST_F(FreshUsersFolder, TheFirstProfileIsTheFirstPlayerAndKeepsTheDisplayAsItIs)
{
    EXPECT_EQ(Key("Profile1", "sName"), "Joueur 1");
    EXPECT_EQ(Option("nProfiles"), "1");
    // The program's options leave the hardware switch out: the profile has it off, not empty.
    EXPECT_EQ(Key("Profile1", "bUseHardware"), "0");
    // Applying the profile again sets every option to the value it has: the program's own file
    // is left as it is (not rewritten, its line ends kept).
    const std::string config = dir / "inst/bin/config.ini";
    const std::string text = test::ReadFile(config);
    struct stat before, after;
    ASSERT_EQ(stat(config.c_str(), &before), 0);
    game->SendCommand("SetProfile", "Profile1");
    ASSERT_EQ(stat(config.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::ReadFile(config), text);
}

TEST_F(GameProfiles, ApplyingAProfileSetsTheEngineOptionsAndVolume)
{
    ASSERT_TRUE(game->CreateProfile("Marie"));
    ASSERT_TRUE(game->WriteProfileKey("Marie", "nVolume", "50"));
    ASSERT_TRUE(game->WriteProfileKey("Marie", "bUse32", "1"));
    ASSERT_TRUE(game->WriteProfileKey("Marie", "nResolution", "2"));
    game->SendCommand("SetProfile", "Marie");
    EXPECT_EQ(game->GetProfileName(), "Marie");
    EXPECT_EQ(Option("bUse32BitsScreen"), "1");
    EXPECT_EQ(Option("bUse32BitsSprites"), "1");
    EXPECT_EQ(Option("bScreenResolution"), "2");
    float volume = -1.0f;
    if (CSystemMixer::Get().GetWaveVolume(&volume))
    {
        EXPECT_NEAR(volume, 0.5f, 0.01f);
    }
    // A profile without the display keys keeps the engine's settings.
    ASSERT_TRUE(game->CreateProfile("Bare"));
    for (const char* key : {"bUse32", "nResolution", "bUseHardware"})
        ASSERT_TRUE(game->WriteProfileKey("Bare", key, nullptr));
    game->SendCommand("SetProfile", "Bare");
    EXPECT_EQ(Option("bUse32BitsScreen"), "1");
    EXPECT_EQ(Option("bScreenResolution"), "2");
}

TEST_F(GameProfiles, ApplyingAProfileSetsTheSubtitlesSwitch)
{
    // The first profile, made and applied at start-up, shows subtitles.
    CInterface* page = game->GetMainInterface();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_bSubTitles);

    ASSERT_TRUE(game->CreateProfile("Marie"));
    struct Case
    {
        const char* value;
        bool before, after;
    };
    for (const Case& c : {Case{"0", true, false}, Case{"1", false, true}, Case{"yes", true, true},
                          Case{"yes", false, false}, Case{nullptr, true, true}})
    {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        page->m_bSubTitles = c.before;
        ASSERT_TRUE(game->WriteProfileKey("Marie", "bSubtitle", c.value));
        game->SendCommand("SetProfile", "Marie");
        EXPECT_EQ(page->m_bSubTitles, c.after);
    }
}

TEST_F(GameProfiles, WriteFailuresAreReported)
{
    // The options file of "Locked" is a folder: no write can replace it.
    test::MakeDirs(dir / "Users/Locked/config.ini");
    capture.Clear();
    EXPECT_FALSE(game->WriteProfileKey("Locked", "nAvatar", "2"));
    EXPECT_NE(capture.Text().find("Erreur( CGameApp \\ WriteProfileKey )"), std::string::npos) << capture.Text();
}

TEST_F(GameProfiles, TheSearchListsEveryEntryOfUsersWithoutItsExtension)
{
    std::string name = "kept";
    // No search started: nothing to give.
    EXPECT_FALSE(game->FindNextProfile(name));
    ASSERT_TRUE(game->CreateProfile("Marie"));
    test::WriteFile(dir / "Users/notes.txt", "");
    test::MakeDirs(dir / "Users/old.save.d");
    std::vector<std::string> found;
    for (bool more = game->FindFirstProfile(name); more; more = game->FindNextProfile(name))
        found.push_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"Marie", "Profile1", "notes", "old.save"}));
    EXPECT_FALSE(game->FindNextProfile(name));
    // A search starts again from the first entry; without "Users" it finds nothing.
    ASSERT_TRUE(game->FindFirstProfile(name));
    EXPECT_EQ(name, "Marie");
    std::filesystem::remove_all(dir / "Users");
    name = "kept";
    EXPECT_FALSE(game->FindFirstProfile(name));
    EXPECT_FALSE(game->FindNextProfile(name));
    EXPECT_EQ(name, "kept");
}

// The quick save an earlier version left in the users folder itself, met by the game's own start:
// the profile it selects takes it at its first quick load when it has no quick save of its own,
// and keeps its own (the stray staying where it is) when it has one, even an older one.
TEST_F(GameProfiles, AtStartTheProfileTakesAStrayQuickSaveOnlyWithoutOneOfItsOwn)
{
    namespace fs = std::filesystem;
    auto lua = [this](const std::string& code) { return game->GetScriptManager()->ExecuteString(code.c_str()); };
    auto text = [this](const char* name) {
        CScriptValue value{};
        int kind = 0;
        const bool found = game->GetScriptManager()->GetValueWithName(name, &kind, &value);
        return found && kind == SCRIPT_VALUE_STRING ? std::string(value.m_pText) : std::string("<none>");
    };
    const std::string own = dir / "Users/Profile1/Save.tmp";
    const std::string stray = dir / "Users/Save.tmp";
    // Two games of the sample's story, quick saved by the game's own command.
    auto quickSave = [&](const char* marker) {
        lua(std::string("GLOBAL.NewStory() SLOTS.Register() GameState.marker = '") + marker +
            "' answer = tostring(QuickSaveSav())");
        EXPECT_EQ(text("answer"), "0");
        return test::ReadFile(own);
    };
    const std::string strayBytes = quickSave("stray");
    const std::string ownBytes = quickSave("own");
    ASSERT_NE(strayBytes, ownBytes);

    for (bool hasOwn : {false, true})
    {
        SCOPED_TRACE(hasOwn ? "an older quick save in the profile" : "none in the profile");
        fs::remove(own);
        const auto now = fs::file_time_type::clock::now();
        if (hasOwn)
        {
            test::WriteFile(own, ownBytes);
            fs::last_write_time(own, now - std::chrono::hours(1));
        }
        test::WriteFile(stray, strayBytes);
        fs::last_write_time(stray, now - std::chrono::seconds(10));
        // The game starts again on the same folders and selects its profile.
        CCore::SetCore(nullptr);
        capture.Clear();
        ASSERT_TRUE(CGameApp::Startup());
        game = dynamic_cast<CGameApp*>(CCore::PeekCore());
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->GetProfileName(), "Profile1");

        lua("GLOBAL.NewStory() answer = tostring(SLOTS.LoadStory(QuickLoadSav)) marker = GameState.marker");
        EXPECT_EQ(text("answer"), "0") << capture.Text();
        EXPECT_EQ(text("marker"), hasOwn ? "own" : "stray");
        EXPECT_EQ(test::ReadFile(own), hasOwn ? ownBytes : strayBytes);
        EXPECT_EQ(test::Exists(stray), hasOwn);
        EXPECT_NE(capture.Text().find(hasOwn ? "laissée en place : le profil a la sienne" : "reprise dans"),
                  std::string::npos)
            << capture.Text();
    }
}
