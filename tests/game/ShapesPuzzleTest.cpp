// The shapes puzzle: its forty problems, the diodes each lights, and the page in the game, where
// a released shape is judged half a second later and the progress moves the shutter.
#include "PuzzlePlayFixture.h"
#include "game/puzzles/Polygones.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"

#include <string>

namespace
{
struct ProblemCase
{
    int32_t level;
    int32_t index;
    int32_t result;
    int32_t slot;
};
// Every problem's result and the slot of the shape that answers it.
const ProblemCase kProblems[] = {
    {1, 0, 9, 5},  {1, 1, 10, 3}, {1, 2, 8, 0},  {1, 3, 12, 9}, {1, 4, 9, 5},  {1, 5, 12, 9}, {1, 6, 11, 6},
    {1, 7, 7, 2},  {1, 8, 11, 6}, {1, 9, 10, 3}, {2, 0, 11, 6}, {2, 1, 3, 1},  {2, 2, 4, 8},  {2, 3, 7, 2},
    {2, 4, 3, 1},  {2, 5, 4, 8},  {2, 6, 3, 1},  {2, 7, 4, 8},  {2, 8, 4, 8},  {2, 9, 3, 1},  {3, 0, 11, 6},
    {3, 1, 4, 8},  {3, 2, 12, 9}, {3, 3, 10, 3}, {3, 4, 6, 4},  {3, 5, 12, 9}, {3, 6, 6, 4},  {3, 7, 9, 5},
    {3, 8, 3, 1},  {3, 9, 3, 1},  {4, 0, 7, 2},  {4, 1, 3, 1},  {4, 2, 10, 3}, {4, 3, 11, 6}, {4, 4, 6, 4},
    {4, 5, 4, 8},  {4, 6, 6, 4},  {4, 7, 5, 7},  {4, 8, 6, 4},  {4, 9, 7, 2},
};

// The operations of a problem, slot by slot, as digits ("0100100000": plus on slots 1 and 4).
std::string Ops(const CShapeProblem& p)
{
    std::string out;
    for (int32_t op : p.ops)
        out += char('0' + op);
    return out;
}
} // namespace

TEST(ShapesProblems, TheFortyProblemsGiveTheirResultsAndAnswerSlots)
{
    CPolygonesInterface page;
    for (int32_t level = 1; level <= 4; ++level)
        EXPECT_EQ(page.ProblemsFor(level).size(), 10u);
    for (const ProblemCase& c : kProblems)
    {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.index));
        const CShapeProblem& p = page.ProblemsFor(c.level)[size_t(c.index)];
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(CPolygonesInterface::NumberToSlot(p.result), c.slot);
    }
    // Each number's slot carries its sign: +3 +6 on slots 1 and 4; *12 *3 /6 starts its product
    // from 1; the longest lights all ten.
    EXPECT_EQ(Ops(page.ProblemsFor(1)[0]), "0100100000");
    EXPECT_EQ(Ops(page.ProblemsFor(3)[4]), "0300400003");
    EXPECT_EQ(Ops(page.ProblemsFor(4)[3]), "1221211122");
    // Levels outside 2 to 4 use the first list.
    EXPECT_EQ(&page.ProblemsFor(0), &page.ProblemsFor(1));
    EXPECT_EQ(&page.ProblemsFor(7), &page.ProblemsFor(1));
}

TEST(ShapesProblems, AddProblemReadsEachTextAndRefusesWhatItCannotCompute)
{
    CPolygonesInterface page;
    struct Case
    {
        std::initializer_list<const char*> texts;
        bool added;
        int32_t result;
        const char* ops;
    };
    const Case cases[] = {
        {{"+5", "-7"}, true, -2, "0020000100"},
        {{"/4"}, true, 0, "0000000040"},           // 1 / 4
        {{"?8", "+3", "x9", "+4"}, true, 7, "0100000010"}, // unknown signs skipped
        {{"+3", "", "+4"}, true, 3, "0100000000"},  // the empty text ends the list
        {{"+20"}, true, 20, "1000000000"},          // a number without a shape counts on slot 0
        {{"+6", "/0"}, false, 0, ""},               // no division by zero
        {{"*5", "/-0"}, false, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*c.texts.begin());
        const size_t before = page.ProblemsFor(2).size();
        EXPECT_EQ(page.AddProblem(2, c.texts), c.added);
        ASSERT_EQ(page.ProblemsFor(2).size(), before + (c.added ? 1 : 0));
        if (c.added)
        {
            EXPECT_EQ(page.ProblemsFor(2).back().result, c.result);
            EXPECT_EQ(Ops(page.ProblemsFor(2).back()), c.ops);
        }
    }
    // Only levels 1 to 4 have lists.
    for (int32_t level : {0, 5, -1})
        EXPECT_FALSE(page.AddProblem(level, {"+3"}));
    EXPECT_EQ(page.ProblemsFor(1).size(), 10u);
}

namespace
{
class ShapesPage : public gametest::PuzzlePlay
{
protected:
    std::vector<std::string> Scripts() const override
    {
        return {"Puzzles/Polygones.scp", "Puzzles/PolygonesInterface.scp"};
    }
    CPolygonesInterface* OpenShapes()
    {
        MouseX = MouseY = 1;
        Step();
        return Open<CPolygonesInterface>("Polygones");
    }
    // Releases the shape of a slot and waits for the judgement (the wait starts in the update of
    // the release and lasts 500 ms, the cursor off).
    void Answer(CPolygonesInterface& page, int32_t slot)
    {
        Click(page.GetShape(slot));
        EXPECT_TRUE(page.IsAnswerPending());
        EXPECT_FALSE(CursorOn());
        Step(4);
        EXPECT_TRUE(page.IsAnswerPending());
        Step();
        EXPECT_FALSE(page.IsAnswerPending());
        EXPECT_TRUE(CursorOn());
    }
    void AnswerRight(CPolygonesInterface& page)
    {
        ASSERT_NE(page.GetProblem(), nullptr);
        Answer(page, CPolygonesInterface::NumberToSlot(page.GetProblem()->result));
    }
    void AnswerWrong(CPolygonesInterface& page)
    {
        ASSERT_NE(page.GetProblem(), nullptr);
        Answer(page, (CPolygonesInterface::NumberToSlot(page.GetProblem()->result) + 1) % 10);
    }
};
} // namespace

TEST_F(ShapesPage, OpensWithItsItemsAndAProblemOtherThanTheFirst)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLevel(), 1);
    EXPECT_EQ(page->GetProgress(), 0);
    EXPECT_NE(page->GetProblemIndex(), 0);
    ASSERT_NE(page->GetShutter(), nullptr);
    EXPECT_EQ(page->GetShutter()->GetFrameCount(), 6);
    EXPECT_EQ(page->GetShutter()->GetCurrentFrame(), 0);
    for (int32_t n = 0; n < 4; ++n)
    {
        ASSERT_NE(page->GetLevelDiode(n), nullptr);
        EXPECT_TRUE(page->GetLevelDiode(n)->IsVisible());
        EXPECT_EQ(page->GetLevelDiode(n)->GetCurrentFrame(), n);
    }
    // The diodes show the problem's signs; plain shapes answer, numbered ones are hidden.
    const CShapeProblem& problem = *page->GetProblem();
    const int32_t signFrame[5] = {-1, 1, 0, 2, 3};
    for (int32_t slot = 0; slot < 10; ++slot)
    {
        SCOPED_TRACE(slot);
        CSprItem* diode = page->GetOpDiode(slot);
        ASSERT_NE(diode, nullptr);
        EXPECT_EQ(diode->IsVisible(), problem.ops[slot] != 0);
        if (problem.ops[slot])
        {
            EXPECT_EQ(diode->GetCurrentFrame(), 4 * slot + signFrame[problem.ops[slot]]);
        }
        CWidget* shape = page->GetShape(slot);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->m_Name, "WForme1" + std::to_string(slot));
        EXPECT_TRUE(shape->m_bVisible && shape->m_bEnabled);
        CWidget* numbered = Widget(("WForme2" + std::to_string(slot)).c_str());
        ASSERT_NE(numbered, nullptr);
        EXPECT_FALSE(numbered->m_bVisible || numbered->m_bEnabled);
    }
    // The in-game interface's parts were borrowed before the shapes were added.
    auto& children = page->GetRoot()->m_Children;
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back()->m_Name, "WForme29");
}

TEST_F(ShapesPage, APressedShapeLeftWithoutReleaseGivesNoAnswer)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    CWidget* shape = page->GetShape(3);
    MoveTo(shape);
    MouseButtons = 1;
    Step();
    EXPECT_EQ(CPuzzlePage::SpriteOf(shape)->GetCurrentFrame(), 7);
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_ACTIVE);
    EXPECT_NE(TakeLog("HUD_LOG").find("P_PT_Touche:SoundEvent:0;"), std::string::npos);
    MouseX = MouseY = 1;
    Step();
    MouseButtons = 0;
    Step(8);
    EXPECT_EQ(CPuzzlePage::SpriteOf(shape)->GetCurrentFrame(), 6);
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_NORMAL);
    EXPECT_FALSE(page->IsAnswerPending());
    EXPECT_EQ(page->GetProgress(), 0);
}

TEST_F(ShapesPage, RightAnswersRaiseTheShutterAndTheFifthEndsThePuzzle)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    for (int32_t progress = 1; progress <= 5; ++progress)
    {
        SCOPED_TRACE(progress);
        const int32_t before = page->GetProblemIndex();
        AnswerRight(*page);
        EXPECT_EQ(page->GetProgress(), progress);
        EXPECT_EQ(page->GetShutter()->GetCurrentFrame(), progress);
        EXPECT_NE(TakeLog("HUD_LOG").find("P_PT_BonneReponse:SoundEvent:0;"), std::string::npos);
        if (progress < 5)
            EXPECT_NE(page->GetProblemIndex(), before);
        else
            EXPECT_EQ(page->GetProblemIndex(), before); // the last problem stays shown
    }
    // A second with the cursor off, then "EndPuzzle" for the scene and the screen closes.
    Step();
    EXPECT_FALSE(CursorOn());
    Step(9);
    EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
    Step();
    EXPECT_NE(TakeLog("SCENE_LOG").find("Polygones:EndPuzzle:1;"), std::string::npos);
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_TRUE(CursorOn());
}

TEST_F(ShapesPage, AWrongAnswerCostsTheLevelWithinZeroToFive)
{
    struct Case
    {
        const char* level;
        int32_t rightFirst;
        int32_t after;
        int32_t levelLights; // how many level lights show
    };
    const Case cases[] = {
        {"1", 2, 1, 1}, {"3", 2, 0, 3}, {"2", 3, 1, 2}, {"0", 2, 2, 1}, {"7", 4, 0, 4},
        {"-2", 2, 2, 1}, // a level below 0 costs nothing: the progress never passes 5
        {"-2147483648", 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        CPolygonesInterface* page = OpenShapes();
        ASSERT_NE(page, nullptr);
        for (int32_t i = 0; i < c.rightFirst; ++i)
            AnswerRight(*page);
        const int32_t before = page->GetProblemIndex();
        page->SendCommand("SetLevel", c.level);
        EXPECT_NE(page->GetProblemIndex(), before);
        int32_t lights = 0;
        for (int32_t n = 0; n < 4; ++n)
            lights += page->GetLevelDiode(n)->IsVisible() ? 1 : 0;
        EXPECT_EQ(lights, c.levelLights);
        TakeLog("HUD_LOG");
        AnswerWrong(*page);
        EXPECT_EQ(page->GetProgress(), c.after);
        EXPECT_EQ(page->GetShutter()->GetCurrentFrame(), c.after);
        EXPECT_NE(TakeLog("HUD_LOG").find("P_PT_MauvaiseReponse:SoundEvent:0;"), std::string::npos);
        Lua("StopPuzzle()");
        Step();
        ASSERT_EQ(game->GetCurrentInterface(), hud);
    }
}

TEST_F(ShapesPage, NumberedShapesAnswerInPlaceOfThePlainOnes)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    page->SendCommand("DisplayNumbers", "1");
    page->SetProblem(1); // level 1: +6 +4 = 10, slot 3
    CWidget* numbered = Widget("WForme23");
    CWidget* plain = Widget("WForme13");
    ASSERT_NE(numbered, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(page->GetShape(3), numbered);
    EXPECT_TRUE(numbered->m_bVisible && numbered->m_bEnabled);
    EXPECT_FALSE(plain->m_bVisible || plain->m_bEnabled);
    Answer(*page, 3);
    EXPECT_EQ(page->GetProgress(), 1);
    // Any other argument gives the plain shapes back.
    page->SendCommand("DisplayNumbers", "0");
    EXPECT_EQ(page->GetShape(3), plain);
    EXPECT_FALSE(numbered->m_bVisible);
}

TEST_F(ShapesPage, TheRedrawOfAShortListEnds)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    // A list of one problem has no other to draw: the page keeps a valid index and goes on.
    page->EditProblems(2).resize(1);
    page->SendCommand("SetLevel", "2");
    EXPECT_EQ(page->GetProblemIndex(), 0);
    ASSERT_NE(page->GetProblem(), nullptr);
    page->EditProblems(3).clear();
    page->SendCommand("SetLevel", "3");
    EXPECT_EQ(page->GetProblem(), nullptr);
    // With no problem, any answer is wrong.
    Answer(*page, 0);
    EXPECT_EQ(page->GetProgress(), 0);
    EXPECT_NE(TakeLog("HUD_LOG").find("P_PT_MauvaiseReponse:SoundEvent:0;"), std::string::npos);
}

TEST_F(ShapesPage, ThePageFindsTheItemsItOwnsByName)
{
    CPolygonesInterface* page = OpenShapes();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FindOwnItem("SPRVoletTerre"), page->GetShutter());
    EXPECT_EQ(page->FindOwnItem("SPRNiveau3"), page->GetLevelDiode(2));
    EXPECT_EQ(page->FindOwnItem("SPRVoyant9"), page->GetOpDiode(9));
    EXPECT_EQ(page->FindOwnItem("JPGBackground"), static_cast<CItem*>(page->GetBackground()));
    EXPECT_EQ(page->FindOwnItem("SPRForme13"), nullptr); // a widget's item, not the page's own
}
