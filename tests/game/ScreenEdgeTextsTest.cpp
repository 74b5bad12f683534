// Texts the sample's pages show near the screen's edges, in French and in English: the hints of
// buttons at the right edge (the in-game page's menu button, the workshop's "store" button) stay
// a few pixels inside the screen, and the information line ("You take: ...") leaves the vending
// machine's tabs clear while the machine shows, and goes back to the top right after it; the
// machine's money counter keeps a border from the screen's right edge.
#include "SampleHall.h"
#include "game/puzzles/Distributeur.h"
#include "game/hud/GameWidgets.h"
#include "resources/StringManager.h"
#include "scene/TxtItem.h"

#include <string>

namespace
{
struct PixelRect
{
    float left, top, right, bottom;
    bool Meets(const PixelRect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// A widget of the root where it stands, in pixels of the sample's 1024 x 768 screen.
PixelRect Pixels(const CWidget* widget)
{
    return {widget->m_X * 1024.0f, widget->m_Y * 768.0f, (widget->m_X + widget->m_W) * 1024.0f,
            (widget->m_Y + widget->m_H) * 768.0f};
}

class ScreenEdgeTexts : public gametest::SampleHall, public ::testing::WithParamInterface<const char*>
{
protected:
    std::string Language() const override { return GetParam(); }
    // The sample's own screen, 1024 x 768.
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"; }

    std::string Text(int32_t id)
    {
        const char* text = game->GetStringManager()->GetString(uint32_t(id));
        return text ? text : "";
    }

    // Rests the pointer on the middle of the page's widget until its hint is due; the hint widget
    // the page then shows.
    CWidget* HintOver(const char* name)
    {
        CInterface* page = game->GetCurrentInterface();
        CWidget* widget = page ? page->GetRoot()->FindByName(name) : nullptr;
        if (!widget)
            return nullptr;
        MouseX = int32_t((widget->m_X + widget->m_W * 0.5f) * 1024.0f);
        MouseY = int32_t((widget->m_Y + widget->m_H * 0.5f) * 768.0f);
        Step(15);
        if (!page->m_bHintDue)
            return nullptr;
        page->UpdateHint();
        return page->GetHintWidget();
    }
};
} // namespace

TEST_P(ScreenEdgeTexts, HintsOfButtonsAtTheRightEdgeStayInsideTheScreen)
{
    struct Case
    {
        const char* widget;
        int32_t hint;
        bool inWorkshop;
    } cases[] = {
        {"BackToGame", 33, false}, // "Menu du jeu", "Game menu"
        {"StoreAll", 1294, true},  // "Ranger les objets arriv\xE9s", "Store the new objects"
    };
    // A game is played: the page shows its menu button.
    Lua("bInGame = 1");
    Step(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.widget);
        if (c.inWorkshop)
        {
            MouseX = 512, MouseY = 384;
            Step();
            MouseButtons = 2;
            Step();
            MouseButtons = 0;
            Step(3);
        }
        CWidget* hint = HintOver(c.widget);
        ASSERT_NE(hint, nullptr);
        ASSERT_NE(hint->m_pItem, nullptr);
        EXPECT_EQ(static_cast<CTxtItem*>(hint->m_pItem)->GetText(), Text(c.hint));
        const PixelRect shown = Pixels(hint);
        EXPECT_GE(shown.left, 4.0f);
        EXPECT_LE(shown.right, 1024.0f - 4.0f) << "the hint ends at " << shown.right;
    }
}

TEST_P(ScreenEdgeTexts, TheInformationLineLeavesTheVendingMachinesTabsClear)
{
    ASSERT_EQ(Lua("StockVendingMachine() StartPuzzle('Distributeur')"), 0);
    Step(5);
    auto* machine = dynamic_cast<CDistributeurInterface*>(game->GetCurrentInterface());
    ASSERT_NE(machine, nullptr);
    // What the game says when the machine hands over its oil lamp.
    const std::string taken = Text(742) + " " + Text(5135);
    hud->DisplayInfoText(taken.c_str(), 0xFFFFFFFFu);
    ASSERT_TRUE(hud->m_pTxtInfo->m_bVisible);
    const PixelRect line = Pixels(hud->m_pTxtInfo);
    EXPECT_GE(line.left, 0.0f);
    EXPECT_LE(line.right, 1024.0f);
    EXPECT_LE(line.bottom, 768.0f);
    for (int tab = 0; tab < CDistributeurInterface::TABS; ++tab)
    {
        CWidget* widget = machine->GetRoot()->FindByName(("WOnglet" + std::to_string(tab)).c_str());
        ASSERT_NE(widget, nullptr) << tab;
        EXPECT_FALSE(line.Meets(Pixels(widget))) << "the line covers tab " << tab + 1;
    }
    // Nor does it cover the Taken frame that shows the object, nor the money.
    EXPECT_FALSE(line.Meets(Pixels(hud->m_pTaken)));
    EXPECT_FALSE(line.Meets({920.0f, 445.0f, 1024.0f, 580.0f}));

    // Back in the hall, the line stands at the top right again, ending at 1009 of 1024.
    Lua("StopPuzzle()");
    Step(3);
    hud->DisplayInfoText(taken.c_str(), 0xFFFFFFFFu);
    const PixelRect back = Pixels(hud->m_pTxtInfo);
    EXPECT_NEAR(back.top, 5.0f, 0.5f);
    EXPECT_NEAR(back.right, 1019.0f, 1.0f);
}

// The money counter that the vending machine shows at the right of the screen keeps a border from
// the screen's edge, and its frame holds its four digits closely.
TEST_P(ScreenEdgeTexts, TheVendingMachinesMoneyCounterKeepsABorderFromTheScreensEdge)
{
    ASSERT_EQ(Lua("StockVendingMachine() GameState.money = 200 StartPuzzle('Distributeur')"), 0);
    Step(5);
    ASSERT_NE(dynamic_cast<CDistributeurInterface*>(game->GetCurrentInterface()), nullptr);
    CWidget* counter = hud->m_Argent.m_pPanel;
    ASSERT_TRUE(counter && counter->m_bVisible);
    const PixelRect panel = Pixels(counter);
    EXPECT_LE(panel.right, 1024.0f - 4.0f) << "the counter ends at " << panel.right;
    for (CWidget* digit : hud->m_Argent.m_pDigits)
    {
        ASSERT_NE(digit, nullptr);
        // (A panel's children stand at fractions of the panel.)
        const float w = panel.right - panel.left, h = panel.bottom - panel.top;
        const PixelRect place = {panel.left + digit->m_X * w, panel.top + digit->m_Y * h,
                                 panel.left + (digit->m_X + digit->m_W) * w, panel.top + (digit->m_Y + digit->m_H) * h};
        EXPECT_GE(place.left, panel.left);
        EXPECT_LE(place.right, panel.right);
        EXPECT_GE(place.top, panel.top);
        // No tall empty panel under the digits.
        EXPECT_GE(place.bottom, panel.bottom - 12.0f) << "the counter runs on below its digits";
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenEdgeTexts, ::testing::Values("FR", "UK"));
