// The harmonic educator: the level and QI a success gives, and the page in the game, where the
// player pairs each lunar key with the ideogram key of its hidden note.
#include "PuzzlePlayFixture.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "scene/SprItem.h"
#include "sound/SoundManager.h"
#include "views/SprFile.h"

#include <memory>
#include <set>
#include <string>

namespace
{
using Educator = CEducateurHarmoniqueInterface;

TEST(EducatorAwards, TheLevelAndQIOfASuccessFollowTheLevelAndTheErrors)
{
    struct Case
    {
        int32_t level, errors, newLevel, qi;
    };
    const Case cases[] = {
        {0, 31, 1, 0},  {0, 30, 2, 10}, {0, 18, 2, 10}, {0, 17, 3, 20}, {0, 2, 3, 20}, {0, 1, 4, 40}, {0, 0, 4, 40},
        {1, 18, 2, 10}, {1, 17, 3, 20}, {1, 2, 3, 20},  {1, 1, 4, 30},  {1, 0, 4, 30}, {2, 2, 3, 10}, {2, 1, 4, 30},
        {3, 0, 4, 20},  {4, 0, 4, 0},   {7, 0, 7, 0},   {-2, 5, -2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " with " + std::to_string(c.errors));
        const Educator::Award award = Educator::AwardFor(c.level, c.errors);
        EXPECT_EQ(award.level, c.newLevel);
        EXPECT_EQ(award.qi, c.qi);
    }
}

class EducatorPage : public gametest::PuzzlePlay
{
protected:
    std::vector<std::string> Scripts() const override
    {
        return {"Puzzles/EducateurHarmonique.scp", "Puzzles/EducateurHarmoniqueInterface.scp"};
    }
    Educator* OpenEducator(const std::string& level)
    {
        Lua("nEducateurHarmoniqueLevel = " + level);
        MouseX = MouseY = 1;
        Step();
        return Open<Educator>("EducateurHarmonique");
    }
    void ClickLunar(Educator& page, int32_t k) { Click(page.GetLunarKey(k)); }
    void ClickIdeogram(Educator& page, int32_t k) { Click(page.GetIdeogramKey(k)); }
    // A lunar key paired with a wrong ideogram key; the highlight's 300 ms let pass.
    void MakeError(Educator& page)
    {
        int32_t lunar = 0;
        while (page.GetLunarState(lunar) == Educator::KEY_SOLVED)
            ++lunar;
        int32_t ideogram = 0;
        while (ideogram == page.GetHiddenNote(lunar) || page.GetIdeogramState(ideogram) == Educator::KEY_SOLVED)
            ++ideogram;
        ClickLunar(page, lunar);
        ClickIdeogram(page, ideogram);
        Step(3);
    }
    // Every lunar key paired with the ideogram key of its note, from the first.
    void PairAll(Educator& page, int32_t first = 0)
    {
        for (int32_t k = first; k < Educator::KEYS; ++k)
        {
            ClickLunar(page, k);
            ClickIdeogram(page, page.GetHiddenNote(k));
        }
    }
    bool Playing(Educator& page, int32_t note)
    {
        return page.GetSoundManager()->IsSndPlaying(Educator::NoteName(note));
    }
};
} // namespace

TEST_F(EducatorPage, EachAttemptHidesTheNotesInAnotherOrderWithNoKeyOnItsOwnNote)
{
    Educator* page = OpenEducator("0");
    ASSERT_NE(page, nullptr);
    for (int32_t n = 0; n < Educator::KEYS; ++n)
        EXPECT_TRUE(page->GetSoundManager()->IsSndExist(Educator::NoteName(n)));
    std::set<std::string> orders;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        std::string order;
        std::set<int32_t> notes;
        for (int32_t k = 0; k < Educator::KEYS; ++k)
        {
            EXPECT_NE(page->GetHiddenNote(k), k);
            notes.insert(page->GetHiddenNote(k));
            order += char('a' + page->GetHiddenNote(k));
        }
        EXPECT_EQ(notes.size(), 16u);
        orders.insert(order);
        Click("CANCEL");
    }
    EXPECT_EQ(orders.size(), 5u);
}

TEST_F(EducatorPage, KeysPlayTheirNotesAndLightAsTheyAreClicked)
{
    Educator* page = OpenEducator("0");
    ASSERT_NE(page, nullptr);
    // A lunar key plays its hidden note and lights the white light; clicking it again does nothing.
    ClickLunar(*page, 2);
    EXPECT_TRUE(Playing(*page, page->GetHiddenNote(2)));
    EXPECT_EQ(page->GetLunarState(2), Educator::KEY_LIT);
    EXPECT_EQ(page->GetWhiteDiodeFrame(), 1);
    EXPECT_EQ(page->GetArmedLunarKey(), 2);
    ClickLunar(*page, 2);
    EXPECT_FALSE(page->IsHighlighting());
    // Another lunar key moves the selection and blocks clicks for 300 ms.
    ClickLunar(*page, 5);
    EXPECT_EQ(page->GetLunarState(2), Educator::KEY_IDLE);
    EXPECT_EQ(page->GetArmedLunarKey(), 5);
    EXPECT_TRUE(page->IsHighlighting());
    Step(3);
    EXPECT_FALSE(page->IsHighlighting());
    // An ideogram key with no lunar key armed plays its own note, lights 300 ms, costs nothing.
    ClickIdeogram(*page, page->GetHiddenNote(5));
    EXPECT_EQ(page->GetLunarState(5), Educator::KEY_SOLVED);
    const int32_t lone = page->GetHiddenNote(5) == 9 ? 10 : 9;
    ClickIdeogram(*page, lone);
    EXPECT_TRUE(Playing(*page, lone));
    EXPECT_EQ(page->GetIdeogramState(lone), Educator::KEY_LIT);
    EXPECT_EQ(page->GetErrors(), 0);
    Step(3);
    EXPECT_EQ(page->GetIdeogramState(lone), Educator::KEY_IDLE);
    // Solved keys ignore clicks.
    ClickLunar(*page, 5);
    EXPECT_EQ(page->GetArmedLunarKey(), -1);
    EXPECT_EQ(page->GetPairsFound(), 1);
    // Idle keys take the active cursor, solved ones do not.
    MoveTo(page->GetIdeogramKey(lone));
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_ACTIVE);
    MouseX = MouseY = 1;
    Step();
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_NORMAL);
    MoveTo(page->GetLunarKey(5));
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_NORMAL);
}

TEST_F(EducatorPage, ASuccessRaisesTheLevelAwardsQIAndClosesASecondLater)
{
    struct Case
    {
        const char* level;
        int32_t errors;
        float newLevel;
        const char* qi; // what reaches the in-game interface's script, or null for nothing
        int32_t lights;
    };
    const Case cases[] = {
        {"0", 0, 4, ":AddQI:40;", 0}, {"0", 2, 3, ":AddQI:20;", 0}, {"1", 1, 4, ":AddQI:30;", 1},
        {"1", 18, 2, ":AddQI:10;", 1}, {"2", 2, 3, ":AddQI:10;", 2}, {"3", 0, 4, ":AddQI:20;", 3},
        {"4", 0, 4, nullptr, 4},
        // Levels outside 0 to 4: the page uses the nearest, the global keeps its value.
        // (a level past 32 bits is read as the largest integer).
        {"7", 0, 7, nullptr, 4}, {"-2", 3, -2, nullptr, 0}, {"1e30", 0, 2147483647.0f, nullptr, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        Educator* page = OpenEducator(c.level);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetUsedLevel(), c.lights);
        for (int32_t e = 0; e < c.errors; ++e)
            MakeError(*page);
        ASSERT_EQ(page->GetErrors(), c.errors);
        TakeLog("HUD_LOG");
        TakeLog("SCENE_LOG");
        PairAll(*page);
        // "EndPuzzle" at once, the cursor off for the second that the success light blinks.
        EXPECT_TRUE(page->HasSucceeded());
        EXPECT_NE(TakeLog("SCENE_LOG").find("EducateurHarmonique:EndPuzzle:1;"), std::string::npos);
        EXPECT_FALSE(CursorOn());
        EXPECT_EQ(Global("nEducateurHarmoniqueLevel"), c.newLevel);
        const std::string hudLog = TakeLog("HUD_LOG");
        if (c.qi)
        {
            EXPECT_NE(hudLog.find(c.qi), std::string::npos) << hudLog;
        }
        else
        {
            EXPECT_EQ(hudLog.find("QI"), std::string::npos) << hudLog;
        }
        Step(8);
        EXPECT_EQ(game->GetCurrentInterface(), page);
        Step(2);
        EXPECT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_TRUE(CursorOn());
    }
}

TEST_F(EducatorPage, TooManyErrorsFailTheAttemptForThreeSeconds)
{
    struct Case
    {
        const char* level;
        int32_t allowed;
    };
    for (const Case& c : {Case{"3", 0}, Case{"2", 15}})
    {
        SCOPED_TRACE(c.level);
        Educator* page = OpenEducator(c.level);
        ASSERT_NE(page, nullptr);
        ClickLunar(*page, 0);
        ClickIdeogram(*page, page->GetHiddenNote(0));
        for (int32_t e = 0; e < c.allowed; ++e)
            MakeError(*page);
        EXPECT_FALSE(page->HasFailed());
        TakeLog("HUD_LOG");
        MakeError(*page);
        EXPECT_TRUE(page->HasFailed());
        // During the failure "CANCEL" only shows its released picture.
        std::string order;
        for (int32_t k = 0; k < Educator::KEYS; ++k)
            order += char('a' + page->GetHiddenNote(k));
        Click("CANCEL");
        EXPECT_EQ(CPuzzlePage::SpriteOf(Widget("CANCEL"))->GetCurrentFrame(), 0);
        EXPECT_EQ(page->GetPairsFound(), 1);
        Step(20);
        EXPECT_TRUE(page->HasFailed());
        Step(5);
        EXPECT_FALSE(page->HasFailed());
        EXPECT_EQ(page->GetPairsFound(), 0);
        EXPECT_EQ(page->GetErrors(), 0);
        std::string next;
        for (int32_t k = 0; k < Educator::KEYS; ++k)
            next += char('a' + page->GetHiddenNote(k));
        EXPECT_NE(next, order);
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(EducatorPage, LeavingAsksOnceAPairWasFound)
{
    Educator* page = OpenEducator("0");
    ASSERT_NE(page, nullptr);
    // Before any pair, "BackToGame" closes at once.
    Click("BackToGame");
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);

    page = OpenEducator("0");
    ASSERT_NE(page, nullptr);
    ClickLunar(*page, 0);
    ClickIdeogram(*page, page->GetHiddenNote(0));
    Click("CANCEL"); // a new attempt: the question stays
    Click("BackToGame");
    Step();
    ASSERT_NE(game->GetOpenPage(), nullptr);
    EXPECT_EQ(std::string(game->GetOpenPage()->GetName()), "MsgBox");
    // The scripts' answer to "yes" closes the educator.
    page->SendCommand("StopEducateurHarmoniquePuzzle", "");
    Lua("StopPuzzle()");
    Step(2);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
}

TEST_F(EducatorPage, ClosingDuringTheSuccessWaitGivesTheCursorAndTheGaugeBack)
{
    Educator* page = OpenEducator("1");
    ASSERT_NE(page, nullptr);
    std::shared_ptr<CSprFile> gauge = page->GetGauge()->m_pSprite;
    ASSERT_TRUE(gauge);
    MakeError(*page);
    MakeError(*page);
    // The gauge grows 8 pixels per error at level 1.
    EXPECT_EQ(gauge->m_nClipRight, Educator::GAUGE_LEFT + 16);
    PairAll(*page);
    ASSERT_TRUE(page->HasSucceeded());
    EXPECT_FALSE(CursorOn());
    // A scene script that closes the screen on "EndPuzzle".
    Lua("StopPuzzle()");
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_TRUE(CursorOn());
    EXPECT_EQ(gauge->m_nClipRight, -1); // the sheet's own limit, as loaded
}
