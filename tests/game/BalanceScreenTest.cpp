// The scale puzzle in the running game, on the sample's data and scripts: the light isotope's
// draw, the weighings by a table of pan contents and how long each shows its result, the insect's
// lines, QI and "EndPuzzle", and the question asked when the player leaves after a weighing.
#include "SampleHall.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/PuzzleModules.h"
#include "platform/system/Random.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <string>
#include <vector>

namespace
{
class BalanceScreen : public gametest::SampleHall
{
protected:
    void SetUp() override
    {
        gametest::SampleHall::SetUp();
        // The lines are skipped press after press, a few frames apart: each press is heard (the
        // second press of a double click is the double-click tests' matter).
        if (game)
            game->SetDoubleClickIsOneClick(false);
    }
    // Whether the scene's script heard the scale's "EndPuzzle" since the last look.
    bool Ended() { return TakeLog("SCENE_LOG").find("Balance:EndPuzzle:1;") != std::string::npos; }

    // The scale opened with the light isotope drawn in the given cell.
    CBalanceInterface* Open(int light)
    {
        CrtSrand(gametest::SeedFor(light * 3641 + 100));
        Lua("StartPuzzle('Balance')");
        Step();
        auto* page = dynamic_cast<CBalanceInterface*>(game->GetCurrentInterface());
        if (!page)
            return nullptr;
        EXPECT_EQ(page->GetLightIsotope(), light);
        // The player skips the insect's first words.
        EXPECT_NE(page->GetDialogueLine(), -1);
        SkipLine();
        EXPECT_EQ(page->GetDialogueLine(), -1);
        return page;
    }
    // An isotope carried from its cell and let go on a pan.
    void Put(CBalanceInterface& page, int cell, const char* pan)
    {
        page.OnEvent(page.GetCell(cell), WIDGET_CLIC, 1);
        page.OnEvent(Widget(pan), WIDGET_RELEASE, 1);
    }
    void Weigh(CBalanceInterface& page)
    {
        page.OnEvent(Widget("BUTTON"), WIDGET_CLIC, 1);
        page.OnEvent(Widget("BUTTON"), WIDGET_RELEASE, 1);
    }
    static std::string States(const CBalanceInterface& page)
    {
        std::string out;
        for (int i = 0; i < CBalanceInterface::ISOTOPES; ++i)
            out += char('0' + page.GetIsotope(i).m_state);
        return out;
    }
    static int ScreenFrame(const CBalanceInterface& page)
    {
        CSprItem* screen = CPuzzlePage::SpriteOf(page.GetScreenWidget());
        return screen ? screen->GetCurrentFrame() : -1;
    }
};
} // namespace

TEST(BalanceDraw, TheLightIsotopeStaysWithinTheNineCells)
{
    struct Case
    {
        int rand;
        int cell;
    };
    // 32767 x 3.0518509e-05 is 1 in single precision (cell 9, past the row) but below 1 in double.
    for (const Case& c : {Case{0, 0}, Case{3640, 0}, Case{3641, 1}, Case{16383, 4}, Case{29126, 7}, Case{29127, 8},
                          Case{32766, 8}, Case{32767, 8}})
    {
        SCOPED_TRACE(c.rand);
        EXPECT_EQ(CBalanceInterface::LightIsotopeFor(c.rand), c.cell);
    }
    CrtSrand(gametest::SeedFor(32767));
    EXPECT_EQ(CrtRand(), 32767);
}

TEST_F(BalanceScreen, ARandomStreamAnswering32767MakesTheLastIsotopeLight)
{
    CrtSrand(gametest::SeedFor(32767));
    Lua("StartPuzzle('Balance')");
    Step();
    auto* page = dynamic_cast<CBalanceInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLightIsotope(), 8);
    // The clear button draws again from the same stream.
    CrtSrand(gametest::SeedFor(32767));
    page->OnEvent(Widget("CANCEL"), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetLightIsotope(), 8);
    EXPECT_EQ(States(*page), "000000000");
}

TEST_F(BalanceScreen, WeighingsByPanContents)
{
    struct Case
    {
        const char* name;
        int light;
        std::vector<int> left, right;
        int screen;        // 1 right heavier, 2 left heavier, 3 balanced
        const char* states; // per cell: 0 undecided, 1 found, 2 excluded
        int result;
    };
    const Case cases[] = {
        {"three against three, balanced", 7, {0, 1, 2}, {3, 4, 5}, 3, "222222000", 0},
        {"three against three, the light one on the right", 4, {0, 1, 2}, {3, 4, 5}, 2, "222000222", 0},
        {"three against three, the light one on the left", 1, {0, 1, 2}, {3, 4, 5}, 1, "000222222", 0},
        {"one against one, the light one on the left", 0, {0}, {1}, 1, "122222222", 1},
        {"one against one, the light one on the right", 5, {3}, {5}, 2, "222221222", 1},
        {"four against four, balanced: the ninth is found", 8, {0, 1, 2, 3}, {4, 5, 6, 7}, 3, "222222221", 1},
        {"two against three: nothing excluded", 0, {0, 1}, {2, 3, 4}, 1, "000000000", 0},
        {"three against two", 0, {0, 1, 2}, {3, 4}, 2, "000000000", 0},
        {"empty pans", 3, {}, {}, 3, "000000000", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBalanceInterface* page = Open(c.light);
        ASSERT_NE(page, nullptr);
        for (int cell : c.left)
            Put(*page, cell, "LEFT");
        for (int cell : c.right)
            Put(*page, cell, "RIGHT");
        EXPECT_EQ(page->GetLeftPan().size(), c.left.size());
        EXPECT_EQ(page->GetRightPan().size(), c.right.size());
        Weigh(*page);
        EXPECT_EQ(ScreenFrame(*page), c.screen);
        EXPECT_EQ(States(*page), c.states);
        EXPECT_EQ(page->GetResult(), c.result);
        EXPECT_EQ(page->GetWeighings(), 1);
        // Leave without waiting for the pans; a solved scale is left by its own end.
        Lua("StopPuzzle()");
        Step();
        EXPECT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_TRUE(CursorOn());
        TakeLog("SCENE_LOG");
    }
}

TEST_F(BalanceScreen, PansEmptyOneAfterTheOtherAndAFifthIsotopeIsRefused)
{
    CBalanceInterface* page = Open(7);
    ASSERT_NE(page, nullptr);
    for (int cell : {0, 1, 2, 3, 4})
        Put(*page, cell, "LEFT");
    // The fifth goes back to its cell with the failure sound.
    EXPECT_EQ(page->GetLeftPan().size(), 4u);
    EXPECT_EQ(page->GetHome(4), &page->GetIsotope(4));
    EXPECT_NE(TakeLog("HUD_LOG").find("P_Echec:SoundEvent"), std::string::npos);
    // Clicking a pan with nothing carried brings its isotopes home, the last put on first.
    page->OnEvent(Widget("LEFT"), WIDGET_CLIC, 1);
    EXPECT_TRUE(page->GetLeftPan().empty());
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(page->GetHome(cell), &page->GetIsotope(cell));

    // A drag let go on no pan goes home.
    page->OnEvent(page->GetCell(6), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetHome(6), nullptr);
    page->OnEvent(Widget("SCREEN"), WIDGET_RELEASE, 1);
    EXPECT_EQ(page->GetDragged(), nullptr);
    EXPECT_EQ(page->GetHome(6), &page->GetIsotope(6));
    // A drag let go outside every widget, then another isotope taken: the first is not lost.
    page->OnEvent(page->GetCell(6), WIDGET_CLIC, 1);
    page->OnEvent(page->GetCell(7), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetHome(6), &page->GetIsotope(6));
    EXPECT_EQ(page->GetDragged(), &page->GetIsotope(7));
    page->OnEvent(Widget("RIGHT"), WIDGET_RELEASE, 1);
    EXPECT_EQ(page->GetRightPan().size(), 1u);

    for (int cell : {0, 1, 2})
        Put(*page, cell, "LEFT");
    Put(*page, 3, "RIGHT");
    Put(*page, 4, "RIGHT");
    // Three against three, the light one (7) on the right: the left pan and the cells are
    // excluded, and the cursor goes off while the pans empty, the heavier first, a second apart.
    Weigh(*page);
    EXPECT_EQ(States(*page), "222002202");
    EXPECT_FALSE(CursorOn());
    Step(10);
    EXPECT_EQ(page->GetLeftPan().size(), 3u);
    Step();
    EXPECT_TRUE(page->GetLeftPan().empty());
    EXPECT_EQ(page->GetRightPan().size(), 3u);
    Step(11);
    EXPECT_TRUE(page->GetRightPan().empty());
    EXPECT_FALSE(CursorOn());
    EXPECT_EQ(ScreenFrame(*page), 2);
    Step(11);
    EXPECT_TRUE(CursorOn());
    EXPECT_EQ(ScreenFrame(*page), 0);
    EXPECT_EQ(page->GetHome(7), &page->GetIsotope(7));
}

TEST_F(BalanceScreen, EveryWeighingShowsItsResultForTheSameTime)
{
    // Even pans empty one after the other, a second apart, and the screen goes dark a second
    // later; uneven pans keep their isotopes, and their result stays just as long.
    struct Case
    {
        const char* name;
        std::vector<int> left, right;
        int screen;
    };
    const Case cases[] = {
        {"three against three", {0, 1, 2}, {3, 4, 5}, 3},
        {"two against three", {0, 1}, {2, 3, 4}, 1},
        {"three against two", {0, 1, 2}, {3, 4}, 2},
        {"one against none", {0}, {}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBalanceInterface* page = Open(8);
        ASSERT_NE(page, nullptr);
        for (int cell : c.left)
            Put(*page, cell, "LEFT");
        for (int cell : c.right)
            Put(*page, cell, "RIGHT");
        Weigh(*page);
        Step(30);
        EXPECT_EQ(ScreenFrame(*page), c.screen) << "three seconds after the weighing";
        Step(4);
        EXPECT_EQ(ScreenFrame(*page), 0);
        EXPECT_TRUE(CursorOn());
        Lua("StopPuzzle()");
        Step();
    }
    // The clear button after an uneven weighing: the result goes dark within its second.
    CBalanceInterface* page = Open(8);
    ASSERT_NE(page, nullptr);
    Put(*page, 0, "LEFT");
    Weigh(*page);
    page->OnEvent(Widget("CANCEL"), WIDGET_CLIC, 1);
    Step(12);
    EXPECT_EQ(ScreenFrame(*page), 0);
}

TEST_F(BalanceScreen, SolvedInOneWeighingTheInsectSpeaksQIComesAndTheSceneHearsTheEnd)
{
    CBalanceInterface* page = Open(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Global("bPuzzleBalanceL"), 1.0f);
    EXPECT_NE(TakeLog("HUD_LOG").find("Insecte:StartVoixOffCharacter:3060;"), std::string::npos);
    Put(*page, 2, "LEFT");
    Put(*page, 6, "RIGHT");
    Weigh(*page);
    Step();
    const std::string log = TakeLog("HUD_LOG");
    EXPECT_NE(log.find("Insecte:StartVoixOffCharacter:3836;"), std::string::npos);
    EXPECT_NE(log.find("PuzzleBalance:ChangeQI:0;"), std::string::npos);
    EXPECT_EQ(Global("bPuzzleBalanceL"), 2.0f);
    EXPECT_EQ(page->GetDialogueLine(), 3836);
    EXPECT_FALSE(CursorOn());
    EXPECT_FALSE(Ended());
    // The line's end reports the success and closes the screen.
    SkipLine();
    EXPECT_TRUE(Ended());
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_TRUE(CursorOn());
    EXPECT_FALSE(CWarpItem::IsWarpLocked());
}

TEST_F(BalanceScreen, LinesAndQIByWeighingsAndHistory)
{
    struct Case
    {
        float history;
        int weighings;
        int line; // -1 none
        bool qi;
    };
    for (const Case& c : {Case{1, 1, 3836, true}, Case{1, 2, 3069, true}, Case{1, 3, 3070, false},
                          Case{1, 5, 3070, false}, Case{2, 1, -1, false}, Case{2, 3, -1, false}})
    {
        SCOPED_TRACE(c.weighings);
        CScriptFunction::SetGlobalNumber("bPuzzleBalanceL", c.history);
        CBalanceInterface* page = Open(0);
        ASSERT_NE(page, nullptr);
            // Weighings that decide nothing, then the light one against another.
        for (int i = 1; i < c.weighings; ++i)
        {
            Put(*page, 3, "LEFT");
            Weigh(*page);
            page->OnEvent(Widget("LEFT"), WIDGET_CLIC, 1);
        }
        TakeLog("HUD_LOG");
        Put(*page, 0, "LEFT");
        Put(*page, 1, "RIGHT");
        Weigh(*page);
        Step();
        const std::string log = TakeLog("HUD_LOG");
        EXPECT_EQ(log.find("ChangeQI") != std::string::npos, c.qi);
        EXPECT_EQ(page->GetDialogueLine(), c.line);
        EXPECT_EQ(Global("bPuzzleBalanceL"), c.qi ? 2.0f : c.history);
        if (c.line != -1)
            SkipLine();
        else
        {
            // No line: the end comes three seconds after the result.
            Step(29);
            EXPECT_FALSE(Ended());
            Step(2);
        }
        EXPECT_TRUE(Ended());
        Step();
        EXPECT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_TRUE(CursorOn());
    }
}

TEST_F(BalanceScreen, LeavingAfterAWeighingAsksFirst)
{
    // Before any weighing "BackToGame" closes at once.
    CBalanceInterface* page = Open(4);
    ASSERT_NE(page, nullptr);
    page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);

    page = Open(4);
    ASSERT_NE(page, nullptr);
    Put(*page, 0, "LEFT");
    Weigh(*page);
    page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step();
    CInterface* box = game->GetCurrentInterface();
    ASSERT_NE(box, page);
    EXPECT_EQ(game->GetOpenPage()->GetName(), "MsgBox");
    // "No" closes the box and the scale stays.
    box->OnEvent(Widget("MsgBox_Button3"), WIDGET_RELEASE, 1);
    Step(3);
    EXPECT_EQ(game->GetCurrentInterface(), page);
    // "Yes" closes the box, then the scale ("StopBalancePuzzle"), without success.
    page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step();
    box = game->GetCurrentInterface();
    ASSERT_NE(box, page);
    box->OnEvent(Widget("MsgBox_Button1"), WIDGET_RELEASE, 1);
    Step(3);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(game->GetOpenPage(), nullptr);
    EXPECT_TRUE(CursorOn());
    EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
}
