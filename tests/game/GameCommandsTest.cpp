// The text commands of the game: names in any letter case, the colour filter's colour from
// its argument, unknown names, the music commands reaching the music manager, and the commands
// of the view, the scripts, the gallery, the shooter, the comics screen and the journal.
#include "GameFixture.h"
#include "game/app/Journal.h"
#include "game/app/MusicManager.h"
#include "game/app/Screens.h"
#include "scene/Interface.h"
#include "script/ScriptManager.h"
#include "views/ZoneItem.h"

#include <filesystem>
#include <fstream>

namespace
{
using GameCommands = gametest::StartedGame;
} // namespace

// Command names match in any letter case, the enable and disable commands answer null, and
// "IsColorFilterEnabled" answers the text "0" or "1" rather than a number.
TEST_F(GameCommands, ColourFilterAndUnknownNames)
{
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "0");
    EXPECT_EQ(game->SendCommand("enablecolorfilter", ""), nullptr);
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "1");
    struct Case
    {
        const char* argument;
        uint32_t colour;
    };
    // The colour packs as A<<24 | R<<16 | G<<8 | B. A component above 255 or below 0 reads as 255,
    // so "R=300 G=-5 B=10" gives 0x00FFFF0A. A missing component is 0, so "R=12" gives 0x000C0000,
    // and alpha only comes from "A=".
    for (const Case& c : {Case{"R=300 G=-5 B=10", 0x00FFFF0Au}, Case{"R=1 G=2 B=3 A=128", 0x80010203u},
                          Case{"", 0x00000000u}, Case{"R=12", 0x000C0000u}})
    {
        game->SendCommand("setcolorfilter", c.argument);
        EXPECT_EQ(game->GetColorFilterColor(), c.colour) << c.argument;
    }
    // The frame runs with the filter still enabled and the last colour, 0x000C0000, so the tint
    // drawing path is exercised before the filter is disabled.
    game->FrameTask(&game->GetFrameTask()); // a completed frame draws the tint
    game->SendCommand("DisableColorFilter", "");
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "0");
    // The whole name must match: "SetColorFilterX" only begins with a real command name and still
    // answers null, as the empty name does.
    for (const char* unknown : {"", "NoSuchCommand", "SetColorFilterX"})
        EXPECT_EQ(game->SendCommand(unknown, "R=1"), nullptr) << unknown;
    // A null name and a null argument are accepted together and give no answer.
    EXPECT_EQ(game->SendCommand(nullptr, nullptr), nullptr);
}

TEST_F(GameCommands, MusicCommandsDriveTheMusicManager)
{
    CMusicManager* music = game->GetMusicManager();
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(game->SendCommand("IsMusicPlaying", ""), "0");
    // A missing file word plays nothing.
    game->SendCommand("PlayAmbientMusic", "80");
    EXPECT_EQ(music->GetFile(0), "");
    // A loop delay of 0 shows in the manager as a loop count of -1.
    game->SendCommand("SetMusicLoopDelay", "0");
    EXPECT_EQ(music->GetLoopCount(), -1);
    // The file is the word after the first one and is stored with its backslashes as given. The
    // file plays on channel 0.
    game->SendCommand("playambientmusic", "80 Snd\\music.wav");
    EXPECT_EQ(music->GetFile(0), "Snd\\music.wav");
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    game->SendCommand("StopAmbientMusic", "");
    EXPECT_EQ(music->GetLoopCount(), 0); // the loop delay went back to "once"
}

// ---- The commands of the view, the scripts, the gallery and the screens.


namespace
{
// Looks up a script global by name. It returns false when the lookup fails or the value is nil. A
// string is copied, and a number is truncated to int before it becomes text, so 3.7 gives "3".
bool Global(CGameApp* game, const char* name, std::string& text)
{
    CScriptValue value{};
    int kind = 0;
    if (!game->GetScriptManager()->GetValueWithName(name, &kind, &value) || kind == SCRIPT_VALUE_NIL)
        return false;
    text = kind == SCRIPT_VALUE_STRING ? value.m_pText : std::to_string(int(value.m_fNumber));
    return true;
}

// The file is read in binary so the "\n" line ends compare exactly as written. A missing file
// makes the stream fail, and the result is an empty string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(GameCommands, SubtitlesCameraAndIsolatedZones)
{
    CInterface* page = game->GetMainInterface();
    ASSERT_NE(page, nullptr);
    struct Case
    {
        const char* argument;
        bool on;
    };
    // The argument reads as its leading integer, and any nonzero value turns the flag on. "1
    // extra" ignores the trailing word, while "" and "yes" read as 0. "10" counts as on, and both
    // commands parse the same way.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"1 extra", true}, Case{"", false},
                          Case{"yes", false}, Case{"10", true}})
    {
        EXPECT_EQ(game->SendCommand("showsubtitles", c.argument), nullptr);
        EXPECT_EQ(page->m_bSubTitles, c.on) << c.argument;
        EXPECT_EQ(game->SendCommand("SetHandleIsolatedZone", c.argument), nullptr);
        EXPECT_EQ(CZoneItem::IsHandleIsolatedZone(), c.on) << c.argument;
    }
    // The flag is cleared first, so a true result can only come from "RestaureCam".
    game->SetRestoreOrientation(false);
    EXPECT_EQ(game->SendCommand("RestaureCam", ""), nullptr);
    EXPECT_TRUE(game->IsRestoreOrientation());
}

TEST_F(GameCommands, IncludeRunsOnlyScriptsOfTheDataFolder)
{
    // Include names resolve against Datas/CMN/CMN, so "Scp\\Inc.scp" means this folder's Inc.scp.
    const std::filesystem::path scp = dir / "Datas/CMN/CMN/Scp";
    // Each script appends its own marker to RAN, so the resulting text shows exactly which files
    // ran; an empty text means none did.
    test::WriteFile(scp / "Inc.scp", "RAN = (RAN or '') .. 'in;'\n");
    test::WriteFile(dir / "Datas/Outside.scp", "RAN = (RAN or '') .. 'datas;'\n");
    test::WriteFile(dir / "Outside.scp", "RAN = (RAN or '') .. 'outside;'\n");
    const std::string absolute = dir / "Outside.scp";
    struct Case
    {
        const char* name;
        const char* ran;
    };
    // Names are matched in any case and with either slash. Any ".." part is refused, even one that
    // leads back inside the folder ("Scp\\..\\Scp\\Inc.scp"). Absolute paths, a leading backslash
    // and a drive letter are refused, and a missing file runs nothing.
    const Case cases[] = {
        {"Scp\\Inc.scp", "in;"},
        {"scp/inc.SCP", "in;"},
        {"Scp\\Missing.scp", ""},
        {"", ""},
        {"..\\..\\Outside.scp", ""},
        {"..\\..\\..\\Outside.scp", ""},
        {"Scp/../../../Outside.scp", ""},
        {"Scp\\..\\Scp\\Inc.scp", ""},
        {"..", ""},
        {absolute.c_str(), ""},
        {"\\Outside.scp", ""},
        {"C:\\Outside.scp", ""},
    };
    // The same refusals must hold whether the game runs in development mode or as installed.
    for (bool devMode : {true, false})
    {
        game->SetDevMode(devMode);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (devMode ? " (development)" : " (installed)"));
            // RAN is reset before each include so one case's marker cannot carry into the next.
            game->GetScriptManager()->ExecuteString("RAN = ''");
            EXPECT_EQ(game->SendCommand("include", c.name), nullptr);
            std::string ran;
            // "RAN" stays defined because it was set to '', so a false result here means the
            // lookup itself failed.
            ASSERT_TRUE(Global(game, "RAN", ran));
            EXPECT_EQ(ran, c.ran);
        }
    }
    // Development mode is put back to match DEVMODE=1 in the fixture's config.ini.
    game->SetDevMode(true);
}

TEST_F(GameCommands, MediaViewAddsEachLineOnceToTheProfilesMediaIni)
{
    const std::filesystem::path media = dir / "Users/Profile1/Media.ini";
    // Removing the file lets the first command create Media.ini from nothing.
    std::filesystem::remove(media);
    struct Case
    {
        const char* line;
        const char* file;
    };
    // An exact duplicate line is not added again. The comparison is case-sensitive, so "PIC ..."
    // is a new line, and a shorter line that prefixes an existing one is also new. Each call
    // answers "1".
    const Case cases[] = {
        {"pic Jpg\\A.jpg Jpg\\A_s.jpg 1", "pic Jpg\\A.jpg Jpg\\A_s.jpg 1\n"},
        {"pic Jpg\\A.jpg Jpg\\A_s.jpg 1", "pic Jpg\\A.jpg Jpg\\A_s.jpg 1\n"},
        {"PIC Jpg\\A.jpg Jpg\\A_s.jpg 1", "pic Jpg\\A.jpg Jpg\\A_s.jpg 1\nPIC Jpg\\A.jpg Jpg\\A_s.jpg 1\n"},
        {"pic Jpg\\A.jpg", "pic Jpg\\A.jpg Jpg\\A_s.jpg 1\nPIC Jpg\\A.jpg Jpg\\A_s.jpg 1\npic Jpg\\A.jpg\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(game->SendCommand("mediaview", c.line), "1");
        EXPECT_EQ(ReadAll(media), c.file) << c.line;
    }
    // A file without its last line end keeps its last line whole.
    test::WriteFile(media, "vid a b 2");
    game->SendCommand("MediaView", "snd c d 3");
    EXPECT_EQ(ReadAll(media), "vid a b 2\nsnd c d 3\n");
    // An entry holding a line end would be two lines of the file: it is refused and logged.
    for (const char* line : {"pic a\npic b", "pic c\n", "\n"})
    {
        SCOPED_TRACE(line);
        // The capture is cleared so the log check sees only this command's output.
        capture.Clear();
        EXPECT_STREQ(game->SendCommand("MediaView", line), "1");
        EXPECT_EQ(ReadAll(media), "vid a b 2\nsnd c d 3\n");
        EXPECT_NE(capture.Text().find("Erreur( CGameApp \\ AddMediaLine ) : fin de ligne"), std::string::npos)
            << capture.Text();
    }
    // A Media.ini that cannot be read is left alone.
    std::filesystem::remove(media);
    // A directory in place of Media.ini makes reading fail. The "keep" entry inside it proves the
    // directory was not removed or overwritten.
    std::filesystem::create_directories(media / "keep");
    capture.Clear();
    EXPECT_STREQ(game->SendCommand("MediaView", "pic x y 1"), "1");
    EXPECT_TRUE(std::filesystem::is_directory(media / "keep"));
    EXPECT_NE(capture.Text().find("Media.ini"), std::string::npos) << capture.Text();
}

TEST_F(GameCommands, ShooterCommandsFillItsTables)
{
    CShooter& shooter = game->GetShooter();
    struct Case
    {
        const char* name;
        const char* argument;
    };
    // Target sizes are divided by 100, so 50 gives 0.5 and extra trailing words are ignored. The
    // Ex form takes a sprite name second and takes its offset from the sixth field, where 100
    // gives 1.0. A bare name gives zero sizes, and an empty argument adds no target, which leaves
    // three.
    for (const Case& c : {Case{"ShooterAddTarget", "T1 50 30 ignored"}, Case{"ShooterAddTargetEx", "T2 S1 50 30 0 100 x"},
                          Case{"shooteraddtarget", "T3"}, Case{"ShooterAddTarget", ""}, Case{"ShooterAddBullet", "B 1"},
                          Case{"ShooterAddBullet", "a1"}, Case{"ShooterAddExplosion", "S1 Boom"}})
        EXPECT_EQ(game->SendCommand(c.name, c.argument), nullptr) << c.name;
    ASSERT_EQ(shooter.m_targets.size(), 3u);
    const CShooterTarget& t1 = shooter.m_targets["T1"];
    EXPECT_EQ(t1.m_sprite, "T1");
    EXPECT_FLOAT_EQ(t1.m_halfWidth, 0.5f);
    EXPECT_FLOAT_EQ(t1.m_halfHeight, 0.3f);
    EXPECT_EQ(t1.m_offsetY, 0.0f);
    const CShooterTarget& t2 = shooter.m_targets["T2"];
    EXPECT_EQ(t2.m_sprite, "S1");
    EXPECT_FLOAT_EQ(t2.m_offsetY, 1.0f);
    EXPECT_EQ(shooter.m_targets["T3"].m_halfWidth, 0.0f);
    // The whole argument names a bullet; no scene shows an explosion.
    ASSERT_EQ(shooter.m_bullets.count("B 1"), 1u);
    EXPECT_EQ(shooter.m_bullets["B 1"].m_fresh, 1);
    EXPECT_TRUE(shooter.m_explosions.empty());

    // Removals wait for an update with a scene; unknown names queue nothing.
    game->SendCommand("ShooterRemoveBullet", "B 1");
    game->SendCommand("ShooterRemoveTarget", "T1");
    game->SendCommand("ShooterRemoveTarget", "Nobody");
    // Only T1 is queued; the unknown "Nobody" adds nothing to the queue.
    EXPECT_EQ(shooter.m_targetsToRemove.size(), 1u);
    // The game has no scene loaded, so two frames leave both the bullet and the target in place.
    Frame(2);
    EXPECT_EQ(shooter.m_bullets.count("B 1"), 1u);
    EXPECT_EQ(shooter.m_targets.count("T1"), 1u);
    // Reset empties the bullets, the targets and the pending-removal queue together.
    game->SendCommand("ShooterReset", "");
    EXPECT_TRUE(shooter.m_bullets.empty());
    EXPECT_TRUE(shooter.m_targets.empty());
    EXPECT_TRUE(shooter.m_targetsToRemove.empty());
}

TEST_F(GameCommands, ComicsFieldsOnlyWhileTheComicsScreenIsCurrent)
{
    // Another module (or none) is current: the commands change nothing and answer null.
    for (const char* name : {"SetComicsName", "SetComicsFrameTime", "SetComicsFrameText", "SetComicsSnd",
                             "SetComicsClear", "SetComicsColorTxt"})
        EXPECT_EQ(game->SendCommand(name, "1 2 3"), nullptr) << name;
    // A page of another type is open, so the comics command is still refused.
    CRobinet other;
    game->SetOpenPage(&other);
    EXPECT_EQ(game->SendCommand("SetComicsName", "bdi01.spr"), nullptr);

    CComics comics;
    game->SetOpenPage(&comics);
    struct Case
    {
        const char* name;
        const char* argument;
    };
    // Only the first word of the name is kept. A frame time without its second number is not
    // stored ("9"). A text field "DIAL" maps to 1, "Off" maps to 0 and any other word maps to 2. A
    // text entry without a word ("5 8") is not stored.
    for (const Case& c : {Case{"SetComicsName", "Spr\\Bdi01.SPR extra"}, Case{"SetComicsFrameTime", "0 1000"},
                          Case{"setcomicsframetime", "1 500"}, Case{"SetComicsFrameTime", "3 200"},
                          Case{"SetComicsFrameTime", "9"}, Case{"SetComicsFrameText", "1 4600 DIAL"},
                          Case{"SetComicsFrameText", "2 5 Off"}, Case{"SetComicsFrameText", "3 6 text"},
                          Case{"SetComicsFrameText", "4 7 other"}, Case{"SetComicsFrameText", "5 8"},
                          Case{"SetComicsSnd", "Snd\\Story.wav"}, Case{"SetComicsClear", "0"},
                          Case{"SetComicsColorTxt", "300 -5 10"}})
        EXPECT_EQ(game->SendCommand(c.name, c.argument), nullptr) << c.name;
    EXPECT_EQ(comics.m_SpriteName, "Spr\\Bdi01.SPR");
    // Each end time is the previous panel's end plus the panel's own time: panel 0 ends at 1000,
    // and panel 1 ends at 1000 + 500 = 1500.
    EXPECT_EQ(comics.m_FrameTimes, (std::map<int32_t, int32_t>{{0, 1000}, {1, 500}, {3, 200}}));
    // Panel 3 found no end time of panel 2.
    EXPECT_EQ(comics.m_FrameEndTimes, (std::map<int32_t, int64_t>{{0, 1000}, {1, 1500}, {3, 200}}));
    using Line = std::pair<int32_t, int32_t>;
    EXPECT_EQ(comics.m_FrameTexts,
              (std::map<int32_t, Line>{{1, {4600, 1}}, {2, {5, 0}}, {3, {6, 2}}, {4, {7, 2}}}));
    EXPECT_EQ(comics.m_SoundName, "Snd\\Story.wav");
    EXPECT_FALSE(comics.m_bClear);
    // "300 -5 10" clamps both out-of-range components to 255, and the caption alpha is 0xFF.
    EXPECT_EQ(comics.m_nCaptionColour, 0xFFFFFF0Au);
    game->SendCommand("SetComicsClear", "1");
    EXPECT_TRUE(comics.m_bClear);
    // Only exactly 1 sets clear, so 2 reads as false.
    game->SendCommand("SetComicsClear", "2");
    EXPECT_FALSE(comics.m_bClear);
    // The open page is reset because the local comics object goes out of scope at the end of the
    // test.
    game->SetOpenPage(nullptr);
}

TEST_F(GameCommands, JournalEntriesAndPagesOnTheJournalPageOnly)
{
    ClearJournal();
    struct Case
    {
        const char* name;
        const char* argument;
    };
    // Ids are unique across the kinds: the video with id 5 is dropped because a text entry already
    // holds id 5, and a repeated text is dropped too. A picture without its third word is not
    // added. Sprite entries take id -1 and are compared in any case, so "spr\\s.SPR" repeats
    // "Spr\\S.spr". Empty arguments add nothing.
    for (const Case& c : {Case{"AddNewsText", "5"}, Case{"addnewstext", "5"}, Case{"AddNewsVideo", "5 v.spr v.qmv"},
                          Case{"AddNewsVideo", "6 Spr\\V.spr Vid\\V.qmv"}, Case{"AddNewsComics", "7 C.jpg Planche1"},
                          Case{"AddNewsPicture", "8 P.jpg --"}, Case{"AddNewsPicture", "9 P.jpg"},
                          Case{"AddNewsSpr", "Spr\\S.spr"}, Case{"AddNewsSpr", "spr\\s.SPR"},
                          Case{"AddNewsSpr", "Spr\\V.spr"}, Case{"AddNewsText", ""}, Case{"AddNewsSpr", ""}})
        EXPECT_EQ(game->SendCommand(c.name, c.argument), nullptr) << c.name;
    // Kinds are numbered in this order: 0 for text, 1 for video, 2 for comics, 3 for picture and 4
    // for sprite.
    const std::vector<CJournalEntry> expected = {
        {0, 5, "", ""},         {1, 6, "Spr\\V.spr", "Vid\\V.qmv"}, {2, 7, "C.jpg", "Planche1"},
        {3, 8, "P.jpg", "--"},  {4, -1, "Spr\\S.spr", ""},          {4, -1, "Spr\\V.spr", ""},
    };
    const SJournalState& journal = GetJournal();
    ASSERT_EQ(journal.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(journal.entries[i].kind, expected[i].kind) << i;
        EXPECT_EQ(journal.entries[i].id, expected[i].id) << i;
        EXPECT_EQ(journal.entries[i].text1, expected[i].text1) << i;
        EXPECT_EQ(journal.entries[i].text2, expected[i].text2) << i;
    }
    // The journal is what a saved game keeps.
    EXPECT_EQ(&static_cast<CGameSaveManager*>(game->GetSaveManager())->GetJournal(), &GetJournal());

    // The page turns need the journal page; on another page they do nothing.
    GetJournal().pageCount = 3;
    GetJournal().currentPage = 2;
    // The current interface is not the journal page here, so these turns must leave page 2
    // unchanged.
    for (const char* turn : {"JournalPrev", "JournalNext", "JournalStart", "JournalEnd"})
        EXPECT_EQ(game->SendCommand(turn, ""), nullptr);
    EXPECT_EQ(GetJournal().currentPage, 2);
    CJournalInterface page(1024, 768);
    CInterface* previous = game->GetCurrentInterface();
    game->SetCurrentInterface(&page);
    struct Turn
    {
        const char* name;
        int32_t page;
    };
    // Turns stay within 1 to pageCount. Next from 2 goes to 3 and stays at 3, and Prev at page 1
    // stays at 1.
    for (const Turn& t : {Turn{"JournalNext", 3}, Turn{"JournalNext", 3}, Turn{"journalprev", 2}, Turn{"JournalStart", 1},
                          Turn{"JournalPrev", 1}, Turn{"JournalEnd", 3}})
    {
        game->SendCommand(t.name, "");
        EXPECT_EQ(GetJournal().currentPage, t.page) << t.name;
    }
    // The previous interface is restored before the local journal page is destroyed.
    game->SetCurrentInterface(previous);
    // "FillJournal" starts the journal over, with no entries and page 1 of 1.
    EXPECT_EQ(game->SendCommand("FillJournal", ""), nullptr);
    EXPECT_TRUE(GetJournal().entries.empty());
    EXPECT_EQ(GetJournal().currentPage, 1);
    EXPECT_EQ(GetJournal().pageCount, 1);
}

// The text is changed in place, and each '$' becomes exactly one blank, so "$$" gives two blanks.
TEST(GameCommandArguments, UnescapeArgsTurnsEveryDollarIntoABlank)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"Play$the$$song", "Play the  song"}, {"$", " "}, {"none", "none"}, {"", ""}};
    for (const auto& c : cases)
    {
        std::string text = c.in;
        CGameApp::UnescapeArgs(text.data());
        EXPECT_EQ(text, c.out) << c.in;
    }
    // A null pointer is accepted and changes nothing.
    CGameApp::UnescapeArgs(nullptr);
}
