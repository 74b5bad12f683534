// The comics screen over a hand-driven clock: opened by "PlayComics" on a comics script that the
// test writes, its panels moving on by time and by click (the story's sound jumping to the end of
// the panel left), the newest panel's fade-in, the lines of each kind through the in-game
// interface, the end that waits for "EndVoixOff", a sheet that cannot be loaded, the "bdi" names
// that keep the interface's parts, and the page's commands.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/app/Comics.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/library/SoundManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
// The sample's sheet of four panels and its story sound (16-bit mono at 22050 Hz).
const char* const SHEET = "Spr\\Comics_Coffre.SPR";
const char* const SOUND = "WAV\\Comics_Coffre.wav";
constexpr uint32_t SOUND_BYTES_PER_SECOND = 44100;

// A name as a Lua string.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted + "'";
}

// A comics script: the sheet, the sound, then the lines of the story given.
std::string Story(const char* lines, const char* sheet = SHEET)
{
    return "SendCommand('SetComicsName', " + Quoted(sheet) + ")\nSendCommand('SetComicsSnd', " + Quoted(SOUND) +
           ")\n" + lines;
}

class ComicsScreen : public gametest::StartedGame
{
protected:
    // The start opens no main menu.
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void PrepareData() override
    {
        const std::filesystem::path spr = dir / "Datas/CMN/CMN/Spr";
        std::filesystem::copy_file(spr / "Comics_Coffre.SPR", spr / "bdi_Planche.SPR");
        // The page records what reaches its script; a line's voice that ends is ended there.
        test::WriteFile(dir / "Datas/CMN/CMN/Scp/Interface/ComicsInterface.scp",
                        "COMICSINTERFACE = {}\nEVENTS = ''\n"
                        "function COMICSINTERFACE.Initialize() return 1 end\n"
                        "function COMICSINTERFACE.UnInitialize() end\n"
                        "function COMICSINTERFACE.ActionNotify(item, action, data, value)\n"
                        "  EVENTS = EVENTS .. 'page:' .. item .. ':' .. action .. ';' return 1 end\n");
    }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        // The presses come frame by frame, a tenth of a second apart: each is heard (the second
        // press of a double click is the double-click tests' matter).
        game->SetDoubleClickIsOneClick(false);
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10); // the start's transition ends
        main = game->GetCurrentInterface();
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        MouseButtons = 0;
        gametest::StartedGame::TearDown();
    }

    // Writes the comics script and opens it as a scene's script does; the first frame runs.
    CComics* Open(const std::string& story, const char* name = "Scp\\Comics\\T.scp")
    {
        test::WriteFile(dir / "Datas/CMN/CMN/Scp/Comics/T.scp", story);
        game->SendCommand("PlayComics", name);
        At(10);
        return dynamic_cast<CComics*>(game->GetOpenPage());
    }
    CComicsInterface* Page()
    {
        auto* comics = dynamic_cast<CComics*>(game->GetOpenPage());
        return comics ? comics->GetPage() : nullptr;
    }
    // One frame ms after the previous one, with the first mouse button down in it when asked.
    void At(int ms, bool click = false)
    {
        MouseButtons = click ? 1 : 0;
        s_Now += uint64_t(ms) * 1000000u;
        Frame();
        MouseButtons = 0;
    }
    // The page's own update alone, ms after the previous one on a clock of its own (from the
    // story's start), with a new click of the first mouse button when asked.
    void Tick(int ms, bool click = false)
    {
        now += ms;
        uint8_t* latches = game->GetClickLatches();
        latches[0] = click ? 1 : 0;
        latches[3] = 0;
        Page()->Update(now);
        latches[0] = 0;
    }
    // Closes the screen if it is still open and lets the closing cross-fade end.
    void Close()
    {
        if (dynamic_cast<CComics*>(game->GetOpenPage()))
            game->PostClosePage();
        Step(10);
    }
    std::string Global(const char* name)
    {
        CScriptValue value{};
        int kind = 0;
        if (game->GetScriptManager()->GetValueWithName(name, &kind, &value) && kind == SCRIPT_VALUE_STRING)
            return value.m_pText;
        return "";
    }
    // The story sound's place in bytes.
    uint32_t SoundPlace()
    {
        CSound* sound = Page()->GetSoundManager()->GetNameSnd(SOUND);
        DWORD place = 0;
        EXPECT_TRUE(sound && sound->GetLibrary()->GetInstancePosition(sound->GetInstance(), &place));
        return place;
    }
    std::string AreaText()
    {
        CWidget* area = hud->m_pActiveInfoArea;
        if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
            return "<hidden>";
        return static_cast<CTxtItem*>(area->m_pItem)->GetText();
    }

    CInterface* main = nullptr;
    CGameInterface* hud = nullptr;
    int32_t now = 0;
};
} // namespace

TEST(ComicsModule, PanelEndTimesAddUpWithoutOverflow)
{
    CComics comics;
    // Out of order: each end time takes the previous panel's end as it is at the call.
    comics.SetFrameTime(1, 500);
    comics.SetFrameTime(0, 1000);
    comics.SetFrameTime(2, INT_MAX);
    comics.SetFrameTime(3, INT_MAX);
    EXPECT_EQ(comics.m_FrameEndTimes,
              (std::map<int32_t, int64_t>{{0, 1000}, {1, 500}, {2, 500ll + INT_MAX}, {3, 500ll + 2ll * INT_MAX}}));
    comics.SetFrameTime(1, -200); // replaced; the later panels keep their sums
    EXPECT_EQ(comics.m_FrameEndTimes.at(1), 800);
    EXPECT_EQ(comics.m_FrameEndTimes.at(2), 500ll + INT_MAX);
}

TEST_F(ComicsScreen, PanelsMoveOnByTimeAndByClickAndTheSoundFollowsTheClicks)
{
    // Panel 0 lasts 1000 ms, panel 1 2000 ms, panel 2 has no time, panel 3 a negative one.
    CComics* comics = Open(Story("SendCommand('SetComicsFrameTime', '0 1000')\n"
                                 "SendCommand('SetComicsFrameTime', '1 2000')\n"
                                 "SendCommand('SetComicsFrameTime', '3 -1')\n"));
    ASSERT_NE(comics, nullptr);
    CComicsInterface* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), page);
    EXPECT_EQ(page->GetFrameCount(), 4);
    // The first frame after the wait shows panel 0 and starts the story's sound.
    EXPECT_EQ(page->m_nPanel, 0);
    EXPECT_TRUE(page->GetSoundManager()->IsSndPlaying(SOUND));

    struct Row
    {
        int ms;
        bool click;
        int panel;
        int soundAtMs; // where a click moved the sound to, -1 when not looked at
    };
    const Row rows[] = {
        {1000, false, 0, -1},  // not beyond its time yet
        {1, false, 1, -1},     // beyond it
        {500, true, 2, 3000},  // a click skips panel 1: the sound goes to its end, 1000 + 2000 ms
        {100000, false, 2, -1}, // no time: waits for a click
        {1, true, 3, -1},
        {100000, false, 3, -1}, // a negative time counts as none
    };
    now = page->m_nPanelStart;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.ms << (row.click ? " click" : "") << " -> " << row.panel);
        Tick(row.ms, row.click);
        EXPECT_EQ(page->m_nPanel, row.panel);
        if (row.soundAtMs >= 0)
        {
            const uint32_t expected = uint32_t(row.soundAtMs) * SOUND_BYTES_PER_SECOND / 1000;
            const uint32_t place = SoundPlace();
            EXPECT_GE(place, expected);
            EXPECT_LT(place, expected + 2 * SOUND_BYTES_PER_SECOND); // played on since, in real time
        }
    }
    EXPECT_EQ(Global("EVENTS"), "");
    // A click past the last panel ends the story: "ComicsEnd" with the comics name, and the
    // screen closes at the next frame. The story's sound has played to its end meanwhile and is
    // gone, as its end makes it go: the click has no sound to move.
    page->GetSoundManager()->DestroySound(SOUND);
    capture.Clear();
    Tick(1, true);
    EXPECT_EQ(capture.Text().find("Son introuvable"), std::string::npos) << capture.Text();
    EXPECT_EQ(Global("EVENTS"), "page:Scp\\Comics\\T.scp:ComicsEnd;");
    At(0);
    EXPECT_EQ(game->GetOpenPage(), nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), main);
    EXPECT_TRUE(game->IsTransitionRunning()); // the cross-fade back
}

TEST_F(ComicsScreen, TheNewestPanelFadesInOverSteps)
{
    ASSERT_NE(Open(Story("")), nullptr);
    CComicsInterface* page = Page();
    now = page->m_nFadeStepTime;
    // The clock adds the interval since the last step at every frame until a step is taken
    // (after more than 62 ms); the level is 32 a second of that clock, at most 31.
    struct Row
    {
        int ms, clock, fade;
    };
    for (const Row& row : {Row{30, 30, 0}, Row{30, 90, 0}, Row{10, 160, 2}, Row{62, 222, 2}, Row{1, 285, 4},
                           Row{2000, 2285, 31}})
    {
        SCOPED_TRACE(row.clock);
        Tick(row.ms);
        EXPECT_EQ(page->m_nFadeClock, row.clock);
        EXPECT_EQ(page->m_nFade, row.fade);
    }
    // The next panel starts its own fade.
    Tick(1, true);
    EXPECT_EQ(page->m_nPanel, 1);
    EXPECT_EQ(page->m_nFade, 0);
    EXPECT_EQ(page->m_nFadeClock, 0);
}

TEST_F(ComicsScreen, LinesOfEachKindGoThroughTheInGameInterface)
{
    struct Case
    {
        const char* line;
        bool subtitles;
        int currentLine;
        const char* voice; // the voice playing in the page's sounds, or null
        const char* area;
    };
    const Case cases[] = {
        // A voice-over of the player shows its subtitle as the option says.
        {"0 5260 off", false, 5260, "5260", "<hidden>"},
        {"0 5260 OFF", true, 5260, "5260", "Le coffre du grenier cachait plus qu'il ne montrait."},
        // A spoken line whose sound name begins with "NV" always shows it.
        {"0 5261 Dial", false, 5261, "5261", "Cette cl\xE9 \xE9tait rang\xE9"
                                              "e dans le coffre. Gardez-la bien."},
        // A caption plays nothing and shows only with subtitles on.
        {"0 5262 text", true, CComicsInterface::CAPTION_SHOWN, nullptr, "Une cl\xE9 de laiton, froide et lourde."},
        {"0 5262 word", false, CComicsInterface::CAPTION_SHOWN, nullptr, "<hidden>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        game->SendCommand("ShowSubtitles", c.subtitles ? "1" : "0");
        ASSERT_NE(Open(Story(("SendCommand('SetComicsColorTxt', '255 220 120')\n"
                              "SendCommand('SetComicsFrameText', '" +
                              std::string(c.line) + "')\n")
                                 .c_str())),
                  nullptr);
        CComicsInterface* page = Page();
        EXPECT_EQ(page->m_nCurrentLine, c.currentLine);
        CSoundManagerEx* sounds = page->GetSoundManager();
        for (const char* voice : {"5260", "5261"})
            EXPECT_EQ(sounds->IsSndExist(voice) && sounds->IsSndPlaying(voice), c.voice && std::string(c.voice) == voice)
                << voice;
        EXPECT_EQ(AreaText(), c.area);
        // Not the sample's story: the low wide area is the one in use.
        EXPECT_EQ(hud->m_nInfoMode, INFO_MODE_WIDE);
        if (c.currentLine == CComicsInterface::CAPTION_SHOWN && c.subtitles)
        {
            EXPECT_EQ(static_cast<CTxtItem*>(hud->m_pActiveInfoArea->m_pItem)->m_nColour, 0xFFFFDC78u);
        }
        // The caption stays until the panel changes; then the message is cleared.
        At(1, true);
        At(0);
        if (c.currentLine == CComicsInterface::CAPTION_SHOWN)
        {
            EXPECT_EQ(page->m_nCurrentLine, CComicsInterface::NO_LINE);
            EXPECT_EQ(AreaText(), "<hidden>");
        }
        // Closed while its line speaks: the line ends with the page's sounds, and the interface
        // keeps no hold on them (the next story's start cuts no voice through them).
        Close();
        EXPECT_FALSE(hud->IsDialogPlaying());
        EXPECT_EQ(hud->m_pVoiceSoundManager, nullptr);
    }
}

TEST_F(ComicsScreen, TheEndWaitsForTheLastLinesEndVoixOff)
{
    struct Case
    {
        const char* lastLine;
        int id; // the line that holds the end, -1 for none
    };
    for (const Case& c : {Case{"3 5261 dial", 5261}, Case{"3 5260 off", 5260}, Case{"3 5262 text", -1}})
    {
        SCOPED_TRACE(c.lastLine);
        game->GetScriptManager()->ExecuteString("EVENTS = ''");
        ASSERT_NE(Open(Story(("SendCommand('SetComicsFrameTime', '3 100')\n"
                              "SendCommand('SetComicsFrameText', '" +
                              std::string(c.lastLine) + "')\n")
                                 .c_str())),
                  nullptr);
        CComicsInterface* page = Page();
        now = page->m_nPanelStart;
        for (int click = 0; click < 3; ++click)
            Tick(1, true);
        ASSERT_EQ(page->m_nPanel, 3);
        Tick(101); // past the last panel's time
        if (c.id == -1)
        {
            EXPECT_EQ(Global("EVENTS"), "page:Scp\\Comics\\T.scp:ComicsEnd;");
            Close();
            continue;
        }
        EXPECT_EQ(page->m_nPanel, 4);
        EXPECT_EQ(Global("EVENTS"), "");
        // Another id ends nothing; every "EndVoixOff" goes on to the in-game interface.
        EXPECT_EQ(page->SendCommand("EndVoixOff", "9999"), nullptr);
        Tick(1);
        EXPECT_EQ(Global("EVENTS"), "");
        EXPECT_TRUE(hud->IsDialogPlaying());
        page->SendCommand("endvoixoff", std::to_string(c.id).c_str());
        EXPECT_EQ(page->m_nCurrentLine, CComicsInterface::NO_LINE);
        EXPECT_FALSE(hud->IsDialogPlaying());
        Tick(1);
        EXPECT_EQ(Global("EVENTS"), "page:Scp\\Comics\\T.scp:ComicsEnd;");
        Close();
    }
}

TEST_F(ComicsScreen, AStoryWithoutPanelsEndsAtOnce)
{
    // A sheet that cannot be loaded, and comics names outside the data folders (their script is
    // not run, so there is no sheet either). The first panel's spoken line does not hold it.
    const std::string lines = "SendCommand('SetComicsFrameText', '0 5261 dial')\n";
    struct Case
    {
        const char* name;
        std::string story;
    };
    const Case cases[] = {
        {"Scp\\Comics\\T.scp", Story(lines.c_str(), "Spr\\Missing.SPR")},
        {"Scp\\Comics\\T.scp", "SendCommand('SetComicsSnd', 'WAV\\\\Comics_Coffre.wav')\n" + lines},
        {"..\\Datas\\CMN\\CMN\\Scp\\Comics\\T.scp", Story(lines.c_str())},
        {"/Scp/Comics/T.scp", Story(lines.c_str())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        game->GetScriptManager()->ExecuteString("EVENTS = ''");
        ASSERT_NE(Open(c.story, c.name), nullptr);
        EXPECT_EQ(Page()->GetFrameCount(), 0);
        EXPECT_EQ(Global("EVENTS"), "page:" + std::string(c.name) + ":ComicsEnd;");
        At(1);
        EXPECT_EQ(game->GetOpenPage(), nullptr);
        EXPECT_EQ(game->GetCurrentInterface(), main);
        Close();
    }
}

TEST_F(ComicsScreen, BdiSheetsKeepTheInterfacePartsOthersHideThem)
{
    struct Case
    {
        const char* sheet;
        bool keeps;
    };
    for (const Case& c : {Case{"Spr\\Comics_Coffre.SPR", false}, Case{"Spr\\bdi_Planche.SPR", true},
                          Case{"SPR\\BDI_PLANCHE.spr", true}, Case{"spr\\Bdi_planche.SPR", true}})
    {
        SCOPED_TRACE(c.sheet);
        hud->ShowBackToGame(true);
        hud->DisplayArgent(true);
        ASSERT_NE(Open(Story("", c.sheet)), nullptr);
        EXPECT_EQ(hud->m_pBackToGame->m_bVisible, c.keeps);
        EXPECT_EQ(hud->m_Argent.m_pPanel->m_bVisible, c.keeps);
        EXPECT_EQ(hud->m_nInfoMode, c.keeps ? INFO_MODE_DIALOGUE : INFO_MODE_WIDE);
        // The parts are the page's while the story plays, and the cursor is hidden.
        EXPECT_EQ(hud->m_pBackToGame->m_pParent, Page()->GetRoot());
        EXPECT_FALSE(game->GetFlags().m_bCursorShown);
        Close();
        EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
        EXPECT_TRUE(hud->m_Argent.m_pPanel->m_bVisible);
        EXPECT_EQ(hud->m_pBackToGame->m_pParent, hud->GetRoot());
        EXPECT_TRUE(game->GetFlags().m_bCursorShown);
    }
}

TEST_F(ComicsScreen, CommandsGoOnToTheInterfaceUnderTheStory)
{
    // A scene under the story hears "ExitPuzzleComics" and the story's end.
    game->GetScriptManager()->ExecuteString("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_2', '')");
    for (int i = 0; i < 20 && !(game->IsCurLevel() && std::string(game->GetCurSceneName()) == "Warp_2"); ++i)
        Step();
    ASSERT_TRUE(game->IsCurLevel());
    Step(10);
    game->GetScriptManager()->ExecuteString(
        "SCENE = '' function WARP_2.ActionNotify(item, action, data, value) "
        "SCENE = SCENE .. item .. ':' .. action .. ';' return 1 end");
    ASSERT_NE(Open(Story("")), nullptr);
    CComicsInterface* page = Page();
    EXPECT_EQ(page->SendCommand("ExitPuzzleComics", ""), nullptr);
    EXPECT_EQ(Global("SCENE"), "ExitPuzzleComics:ExitPuzzleComics;");
    // The in-game interface's commands answer through the page.
    EXPECT_STREQ(page->SendCommand("DisplayText2", "Bonjour"), "1");
    EXPECT_EQ(AreaText(), "Bonjour");
    EXPECT_STREQ(page->SendCommand("IsInQCM", ""), "0");
    EXPECT_EQ(page->SendCommand("NoSuchCommand", ""), nullptr);
    for (int click = 0; click < 4; ++click)
    {
        At(1, true);
        At(0);
    }
    EXPECT_EQ(Global("SCENE"), "ExitPuzzleComics:ExitPuzzleComics;Scp\\Comics\\T.scp:ComicsEnd;");
    EXPECT_EQ(Global("EVENTS"), "page:Scp\\Comics\\T.scp:ComicsEnd;");
}
