// The investigation screen on the started sample: the board as it opens, the clue commands by
// table (numbers outside 1 to 16 included), the 200 ms fade over a hand-driven clock and its end
// cut short by a dialogue's end, the covers' hover texts, and the in-game parts and subtitle flag
// given back when it closes.
#include "GameFixture.h"
#include "game/app/Enquete.h"
#include "game/hud/GameInterface.h"
#include "display/Input.h"
#include "game/hud/GameWidgets.h"
#include "scene/ButtonItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "views/SprFile.h"

#include <cstdio>
#include <string>

namespace
{
// The fixture opens the investigation screen in SetUp, so every test starts with it current;
// `page` is reached through the CEnquete module that the game reports as its open page, and
// `previous` records what was current before, which closing must give back.
class EnqueteScreen : public gametest::StartedGame
{
protected:
    // On the 1024 x 768 screen the sample plays on, for which the board's pictures are drawn.
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"; }
    // The fake clock and the zeroed mouse come before the ten steps so the loaded game settles
    // with no hover or click; the hud is fetched before the screen opens, while it is still the
    // main interface.
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        // A fatal failure in the base setup leaves no usable game, so the rest is skipped instead
        // of using it.
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        // Captured before CreateScreen, so it names the interface that the close in
        // ClosingGivesTheInGamePartsAndSubtitleFlagBack must restore.
        previous = game->GetCurrentInterface();
        EXPECT_TRUE(game->CreateScreen("Enquete"));
        Step();
        auto* module = dynamic_cast<CEnquete*>(game->GetOpenPage());
        ASSERT_NE(module, nullptr);
        page = module->GetPage();
        ASSERT_NE(page, nullptr);
        // The current interface is the page inside the module, not the module itself.
        ASSERT_EQ(game->GetCurrentInterface(), page);
    }
    void TearDown() override
    {
        // MouseButtons is a shared global; clearing it keeps a test that stops mid-press from
        // handing a held button to the next one.
        MouseButtons = 0;
        gametest::StartedGame::TearDown();
    }

    std::string Send(const char* name, const char* arguments)
    {
        // SendCommand gives null for a command with no answer; turning that into "null" lets the
        // tables compare plain strings and keeps it apart from the "0" of a refused number.
        const char* answer = page->SendCommand(name, arguments);
        return answer ? answer : "null";
    }
    static int32_t Level(CSprItem* sprite)
    {
        // -1 stands for a missing item or sprite, so it can't pass for level 0 of a clue that
        // exists but has not faded in yet.
        return sprite && sprite->m_pSprite ? sprite->m_pSprite->GetTransparency() : -1;
    }
    std::string Message() const
    {
        CWidget* area = hud->m_pActiveInfoArea;
        if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
            return "<none>";
        return static_cast<CTxtItem*>(area->m_pItem)->GetText();
    }
    // Moves the mouse to a point of the 1024 x 768 layout and lets two frames see it.
    void MoveTo(float x, float y)
    {
        // Scales layout points to screen pixels: on the 1024 x 768 screen set above, (222, 82)
        // stays (222, 82); the cast truncates any fraction.
        MouseX = int32_t(x * float(game->GetScreenWidth()) / 1024.0f);
        MouseY = int32_t(y * float(game->GetScreenHeight()) / 768.0f);
        Step(2);
    }

    CGameInterface* hud = nullptr;
    CInterface* previous = nullptr;
    CEnqueteInterface* page = nullptr;
};
} // namespace

TEST_F(EnqueteScreen, OpensWithNoClueEveryCoverDisabledAndEveryQuestionMarkShown)
{
    for (int32_t i = 0; i < ENQUETE_CLUE_COUNT; ++i)
    {
        SCOPED_TRACE(i + 1);
        // Commands number clues from 1, so cell i answers to i + 1.
        EXPECT_EQ(Send("IsIndiceDisplayed", std::to_string(i + 1).c_str()), "0");
        EXPECT_EQ(page->m_pClues[i], nullptr);
        ASSERT_NE(page->m_pCoverWidgets[i], nullptr);
        EXPECT_FALSE(page->m_pCoverWidgets[i]->m_bEnabled);
        EXPECT_EQ(page->m_pCoverWidgets[i]->m_pParent, page->GetRoot());
        ASSERT_NE(page->m_pQuestionMarks[i], nullptr);
        EXPECT_TRUE(page->m_pQuestionMarks[i]->m_bVisible);
        // Each question mark shows the frame of its own cell index.
        EXPECT_EQ(page->m_pQuestionMarks[i]->GetCurrentFrame(), i);
    }
    EXPECT_EQ(page->m_pCoverWidgets[4]->m_Name, "WCacheVignette_05");
    EXPECT_EQ(page->m_pCovers[4]->GetName(), "CacheVignette_05");
    // Cover positions are fractions of the 1024 x 768 layout: 172 pixels across is 0.168.
    EXPECT_FLOAT_EQ(page->m_pCoverWidgets[5]->m_X, 172.0f / 1024.0f);
    EXPECT_FLOAT_EQ(page->m_pCoverWidgets[5]->m_Y, 165.0f / 768.0f);
    // A cover takes its sprite's size.
    EXPECT_GT(page->m_pCoverWidgets[5]->m_W, 0.0f);
    EXPECT_FLOAT_EQ(page->m_pCoverWidgets[5]->m_W, page->m_pCovers[5]->GetSizeX());
    EXPECT_FLOAT_EQ(page->m_pCoverWidgets[5]->m_H, page->m_pCovers[5]->GetSizeY());
    EXPECT_FALSE(page->m_pTxtUp->m_bEnabled);
    EXPECT_FALSE(page->m_pTxtDown->m_bEnabled);
    // "DisplayIndices", with a trailing s, gets no answer and so comes back as "null", unlike the
    // "0" of a known command given a bad number.
    EXPECT_EQ(Send("DisplayIndices", "1"), "null");
}

TEST_F(EnqueteScreen, DisplayIndiceRevealsAClueOnItsCellOnce)
{
    struct Case
    {
        const char* arguments;
        const char* answer;
    };
    // The whole argument is read as a number; outside 1 to 16 nothing changes.
    for (const Case& c : {Case{"0", "0"}, Case{"17", "0"}, Case{"-3", "0"}, Case{"", "0"}, Case{"abc", "0"},
                          Case{"5", "1"}, Case{"5", "1"}, Case{"16 2", "1"}})
        EXPECT_EQ(Send("displayindice", c.arguments), c.answer) << c.arguments;
    // Only indices 4 and 15 hold clues: "5" twice and "16 2" revealed cells 5 and 16, and the
    // lowercase command name acted like "DisplayIndice".
    for (int32_t i = 0; i < ENQUETE_CLUE_COUNT; ++i)
        EXPECT_EQ(page->m_pClues[i] != nullptr, i == 4 || i == 15) << i + 1;

    CSprItem* clue = page->m_pClues[4];
    ASSERT_NE(clue, nullptr);
    EXPECT_EQ(clue->GetName(), "Indice5");
    // The clue's frame equals its cell index, 4 for clue 5.
    EXPECT_EQ(clue->GetCurrentFrame(), 4);
    // Clue 5 lies at (94.5, 229.8) pixels of the screen.
    EXPECT_FLOAT_EQ(clue->GetX(), 94.5f / float(game->GetScreenWidth()));
    // Clue positions are fractions of the actual screen size, not of the layout.
    EXPECT_FLOAT_EQ(clue->GetY(), 229.8f / float(game->GetScreenHeight()));
    // Revealing enables the cover, so it starts taking hover and click events.
    EXPECT_TRUE(page->m_pCoverWidgets[4]->m_bEnabled);
    EXPECT_TRUE(page->m_pCovers[4]->m_bEnabled);
    EXPECT_FALSE(page->m_pQuestionMarks[4]->m_bVisible);
    // A neighbouring cell keeps its question mark.
    EXPECT_TRUE(page->m_pQuestionMarks[3]->m_bVisible);
    // A second call builds nothing.
    EXPECT_EQ(Send("DisplayIndice", "5"), "1");
    // The same pointer shows that no second sprite was built.
    EXPECT_EQ(page->m_pClues[4], clue);
}

TEST_F(EnqueteScreen, IsIndiceDisplayedAnswersZeroOutsideTheBoard)
{
    Send("DisplayIndice", "1");
    Send("DisplayIndice", "16");
    struct Case
    {
        const char* arguments;
        const char* answer;
    };
    // Past 16, negative, the smallest integer and non-numeric text all answer "0".
    for (const Case& c :
         {Case{"1", "1"}, Case{"16", "1"}, Case{"2", "0"}, Case{"0", "0"}, Case{"17", "0"}, Case{"18", "0"},
          Case{"-1", "0"}, Case{"100000", "0"}, Case{"-2147483648", "0"}, Case{"", "0"}, Case{"un", "0"}})
        EXPECT_EQ(Send("IsIndiceDisplayed", c.arguments), c.answer) << c.arguments;
}

TEST_F(EnqueteScreen, DisplayNewIndiceFadesTheClueInOver200Milliseconds)
{
    // An out-of-range number answers "0" and makes no large picture; a valid one gives no answer
    // at all.
    EXPECT_EQ(Send("DisplayNewIndice", "17"), "0");
    EXPECT_EQ(page->m_pMainClue, nullptr);
    EXPECT_EQ(Send("DisplayNewIndice", "16"), "null");
    CSprItem* thumbnail = page->m_pClues[15];
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(page->m_pMainClue, nullptr);
    EXPECT_EQ(page->m_pMainClue->GetName(), "IndiceMain");
    EXPECT_EQ(page->m_pMainClue->GetCurrentFrame(), 15);
    EXPECT_FLOAT_EQ(page->m_pMainClue->GetX(), 784.0f / float(game->GetScreenWidth()));
    // The thumbnail and the large picture both start at level 0, before any update.
    EXPECT_EQ(Level(thumbnail), 0);
    EXPECT_EQ(Level(page->m_pMainClue), 0);
    // The page's updates by hand: the first one starts the clock; the level is taken from the
    // time remaining before each step: (200 - remaining) x 0.155.
    struct Tick
    {
        int32_t ms;
        int32_t level;
        bool active;
    };
    // Traced: 5000 only starts the clock (level 0); before 5050, 200 ms remain (0); before 5100,
    // 150 remain, 50 x 0.155 = 7.75, so 7; before 5130, 100 remain, 15; before 5190, 70 remain,
    // 20; before 5210, 10 remain, 29; at 5220 the time is spent, so the full 31 and the fade
    // stops.
    for (const Tick& t : {Tick{5000, 0, true}, Tick{5050, 0, true}, Tick{5100, 7, true}, Tick{5130, 15, true},
                          Tick{5190, 20, true}, Tick{5210, 29, true}, Tick{5220, 31, false}, Tick{5300, 31, false}})
    {
        SCOPED_TRACE(t.ms);
        // Times are absolute milliseconds passed straight to Update.
        page->Update(t.ms);
        EXPECT_EQ(Level(thumbnail), t.level);
        EXPECT_EQ(Level(page->m_pMainClue), t.level);
        EXPECT_EQ(page->m_Fade.m_bActive != 0, t.active);
    }
}

TEST_F(EnqueteScreen, TheEndOfADialogueEndsTheFade)
{
    EXPECT_EQ(Send("DisplayNewIndice", "3"), "null");
    // The first update starts the clock and the second leaves 150 ms of fade, so it is still
    // running.
    page->Update(100);
    page->Update(150);
    ASSERT_EQ(page->m_Fade.m_bActive, 1);
    // Ending the dialogue sets both sprites to the full 31 at once and hides the text background.
    page->StopDialog();
    EXPECT_EQ(page->m_Fade.m_bActive, 0);
    EXPECT_EQ(Level(page->m_pClues[2]), 31);
    EXPECT_EQ(Level(page->m_pMainClue), 31);
    EXPECT_FALSE(hud->m_pFondDuTexte->m_bVisible);
}

TEST_F(EnqueteScreen, OnlyADisplayedClueShowsItsHintAndOpensLarge)
{
    // Only clue 1 is revealed, so only cover 1 is enabled.
    Send("DisplayIndice", "1");
    // Cover 2's clue is not shown: its cover takes no event.
    MoveTo(172 + 50, 32 + 50);
    EXPECT_EQ(Message(), "<none>");
    EXPECT_EQ(page->m_pCovers[1]->GetCurrentFrame(), 0);
    // Cover 1: its frame under the mouse and the text 1770.
    MoveTo(49 + 50, 32 + 50);
    EXPECT_EQ(page->m_pCovers[0]->GetCurrentFrame(), 1);
    EXPECT_EQ(Message(), "La cl\xE9 trouv\xE9"
                         "e sur le bureau de l'atelier");
    EXPECT_EQ(page->m_pMainClue, nullptr);
    // A press then a release over cover 1 opens its clue large, on frame 0 to match clue 1.
    MouseButtons = 1;
    Step();
    MouseButtons = 0;
    Step();
    ASSERT_NE(page->m_pMainClue, nullptr);
    EXPECT_EQ(page->m_pMainClue->GetCurrentFrame(), 0);
    // Moving off puts the cover back on frame 0 and clears the message.
    MoveTo(700, 600);
    EXPECT_EQ(page->m_pCovers[0]->GetCurrentFrame(), 0);
    EXPECT_EQ(Message(), "<none>");
}

TEST_F(EnqueteScreen, ClosingGivesTheInGamePartsAndSubtitleFlagBack)
{
    EXPECT_TRUE(hud->m_bSubTitles);
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, page->GetRoot());
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    // Read before closing, since the close sets the hud's flag back to this saved value.
    const bool before = page->m_bSavedSubTitles != 0;
    // The screen handles the release of the hud's back-to-game button, which lies on its root
    // while it is open.
    page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), previous);
    EXPECT_EQ(hud->m_bSubTitles, before);
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, hud->GetRoot());
    // Opened again, the board starts empty.
    EXPECT_TRUE(game->CreateScreen("EnqueteViaInventaire"));
    Step();
    auto* module = dynamic_cast<CEnquete*>(game->GetOpenPage());
    ASSERT_NE(module, nullptr);
    // Opened again through the inventory, with m_nFromScene 0, the board keeps none of the earlier
    // reveals.
    EXPECT_EQ(module->m_nFromScene, 0);
    EXPECT_EQ(module->GetPage()->SendCommand("IsIndiceDisplayed", "1"), std::string("0"));
}
