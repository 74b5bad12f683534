// The vending machine's page in the running game, on the sample's data and scripts: the price's
// base-20 digits, the goods laid out from the registry, what the player can buy, the purchase
// through the message box and what it changes.
#include "SampleHall.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/DistribRegistry.h"
#include "game/puzzles/Distributeur.h"
#include "scene/SprItem.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Digits = CDistributeurInterface::PriceDigits;

// The machine holds exactly these copies (every other good of the registry none).
void Stock(const std::vector<std::pair<const char*, int>>& stocks)
{
    DistribReInit();
    for (const auto& [name, count] : stocks)
        DistribSetObjectStock(name, count);
}

class VendingScreen : public gametest::SampleHall
{
protected:
    void SetUp() override
    {
        gametest::SampleHall::SetUp();
        // The registry lives as long as the program: the goods a case declares go with it, so
        // that the cases run after it in the same program save and load the sample's own.
        m_Registry = DistribRegistry();
        // The sample declares its three goods at start: rope 25, lamp 45, lens 130.
        ASSERT_EQ(DistribGetObjectBuyPrice("Corde"), 25);
        ASSERT_EQ(DistribGetObjectBuyPrice("Lampe"), 45);
        ASSERT_EQ(DistribGetObjectBuyPrice("Loupe"), 130);
    }
    void TearDown() override
    {
        DistribRegistry() = m_Registry;
        gametest::SampleHall::TearDown();
    }

    CDistributeurInterface* Open(int money)
    {
        Lua("GameState.money = " + std::to_string(money));
        Lua("StartPuzzle('Distributeur')");
        Step();
        auto* page = dynamic_cast<CDistributeurInterface*>(game->GetCurrentInterface());
        if (page)
        {
            EXPECT_EQ(page->GetMoney(), money);
        }
        return page;
    }
    static int Frame(CWidget* widget)
    {
        CSprItem* sprite = CPuzzlePage::SpriteOf(widget);
        return sprite ? sprite->GetCurrentFrame() : -1;
    }

    DistribMap m_Registry;
};
} // namespace

TEST(VendingPrice, ThreeBase20DigitsAndWhichShow)
{
    struct Case
    {
        int price;
        int d1, d2, d3;
        bool s1, s2, s3;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, false, true},      {19, 0, 0, 19, false, false, true},
        {20, 0, 1, 0, false, true, true},      {399, 0, 19, 19, false, true, true},
        {400, 1, 0, 0, true, true, true},      {420, 1, 1, 0, true, true, true},
        {7999, 19, 19, 19, true, true, true},
        // Three digits cannot write these: nothing shows, no frame past the digits.
        {8000, 0, 0, 0, false, false, false},  {10000, 0, 0, 0, false, false, false},
        {-20, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.price);
        const Digits d = CDistributeurInterface::DigitsOf(c.price);
        EXPECT_EQ(d.shown[0], c.s1);
        EXPECT_EQ(d.shown[1], c.s2);
        EXPECT_EQ(d.shown[2], c.s3);
        if (c.s3)
        {
            EXPECT_EQ(d.digit[0], c.d1);
            EXPECT_EQ(d.digit[1], c.d2);
            EXPECT_EQ(d.digit[2], c.d3);
        }
    }
}

TEST_F(VendingScreen, ThePriceWidgetsShowTheDigitsAndHideForAPriceTooLarge)
{
    Stock({});
    CDistributeurInterface* page = Open(0);
    ASSERT_NE(page, nullptr);
    auto shown = [&](int n) {
        CSprItem* sprite = CPuzzlePage::SpriteOf(page->GetPriceWidget(n));
        return sprite && sprite->IsVisible();
    };
    page->ShowPrice(420);
    EXPECT_EQ(Frame(page->GetPriceWidget(0)), 1);
    EXPECT_EQ(Frame(page->GetPriceWidget(1)), 1);
    EXPECT_EQ(Frame(page->GetPriceWidget(2)), 0);
    EXPECT_TRUE(shown(0) && shown(1) && shown(2));
    page->ShowPrice(19);
    EXPECT_FALSE(shown(0) || shown(1));
    EXPECT_TRUE(shown(2));
    EXPECT_EQ(Frame(page->GetPriceWidget(2)), 19);
    page->ShowPrice(10000);
    EXPECT_FALSE(shown(0) || shown(1) || shown(2));
    EXPECT_EQ(Frame(page->GetPriceWidget(2)), 19);
    page->ShowPrice(-1);
    EXPECT_FALSE(shown(2));
}

TEST_F(VendingScreen, GoodsInStockFillTheCellsInKeyOrder)
{
    struct Case
    {
        int goods;
        int lastTab, lastColumn, lastRow; // where the last good shown stands
        int shown;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 1}, {6, 0, 5, 0, 6}, {7, 0, 0, 1, 7}, {18, 0, 5, 2, 18},
        {20, 1, 1, 0, 20}, {21, 1, 2, 0, 21}, {216, 11, 5, 2, 216}, {230, 11, 5, 2, 216},
    };
    char name[16];
    for (int i = 0; i < 230; ++i)
    {
        std::snprintf(name, sizeof name, "Good%03d", i);
        DistribSetObjectPrice(name, 10, 5, 5);
    }
    Stock({});
    CDistributeurInterface* page = Open(0);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goods);
        DistribReInit();
        for (int i = 0; i < c.goods; ++i)
        {
            std::snprintf(name, sizeof name, "Good%03d", i);
            DistribAddObject(name);
        }
        page->FillGrids();
        int shown = 0;
        std::string last;
        for (int tab = 0; tab < CDistributeurInterface::TABS; ++tab)
            for (const auto& [cell, good] : page->GetGrid(tab))
                if (!good.IsEmpty())
                {
                    ++shown;
                    if (good.m_Name > last)
                        last = good.m_Name;
                }
        EXPECT_EQ(shown, c.shown);
        const auto& grid = page->GetGrid(c.lastTab);
        auto found = grid.find({c.lastColumn, c.lastRow});
        ASSERT_NE(found, grid.end());
        EXPECT_EQ(found->second.m_Name, last);
    }
    // A good out of stock leaves no hole: the goods after it move up by one cell.
    Stock({{"Good000", 1}, {"Good001", 0}, {"Good002", 1}});
    page->FillGrids();
    EXPECT_EQ(page->GetGrid(0).at({1, 0}).m_Name, "Good002");
}

TEST_F(VendingScreen, WhatThePlayerCanBuyShowsInTheCellAndTheCursor)
{
    Stock({{"Corde", 2}, {"Lampe", 1}, {"Loupe", 1}});
    // Three ropes held already.
    for (int i = 0; i < 3; ++i)
        AddObjectToInventory("Corde", -1);
    CDistributeurInterface* page = Open(45);
    ASSERT_NE(page, nullptr);
    Step();
    struct Case
    {
        int column;
        const char* good;
        int frame;   // 0 on sale, 1 greyed
        int cursor;  // over it
        int hover;   // its frame under the mouse
    };
    // Key order: rope, lamp, lens. The lamp costs the money exactly; the lens costs more.
    for (const Case& c : {Case{0, "Corde", 1, 11, 1}, Case{1, "Lampe", 0, 10, 2}, Case{2, "Loupe", 1, 11, 1}})
    {
        SCOPED_TRACE(c.good);
        CWidget* cell = page->GetCellWidget(c.column, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->m_Name, std::string("objdistrib(") + c.good + " " + std::to_string(c.column) + " 0)");
        EXPECT_EQ(Frame(cell), c.frame);
        page->OnEvent(cell, WIDGET_ENTER, 0);
        EXPECT_EQ(page->GetCursorShape(), c.cursor);
        EXPECT_EQ(Frame(cell), c.hover);
        page->OnEvent(cell, WIDGET_LEAVE, 0);
        EXPECT_EQ(page->GetCursorShape(), 8);
        EXPECT_EQ(Frame(cell), c.frame);
        // A click on a good that cannot be bought asks nothing.
        page->OnEvent(cell, WIDGET_CLIC, 1);
        Step();
        EXPECT_EQ(game->GetCurrentInterface() == page, c.cursor == 11);
        if (game->GetCurrentInterface() != page)
        {
            Lua("StopPuzzle()");
            Step();
        }
    }
    // The rest of the cells are empty.
    EXPECT_EQ(page->GetCellWidget(3, 0)->m_Name, "voiddistrib(3 0)");
    EXPECT_EQ(page->GetCellWidget(5, 2)->m_Name, "voiddistrib(5 2)");
}

TEST_F(VendingScreen, AGoodWithoutAPictureShowsAnEmptyCellThatCannotBeBought)
{
    DistribSetObjectPrice("Fantome", 1, 1, 1);
    Stock({{"Corde", 1}, {"Fantome", 1}});
    CDistributeurInterface* page = Open(100);
    ASSERT_NE(page, nullptr);
    Step();
    EXPECT_EQ(page->GetGrid(0).at({1, 0}).m_Name, "Fantome");
    CWidget* cell = page->GetCellWidget(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_Name, "voiddistrib(1 0)");
    EXPECT_EQ(cell->m_pItem, nullptr);
    page->OnEvent(cell, WIDGET_CLIC, 1);
    page->SendCommand("BuyObject", "");
    EXPECT_EQ(DistribGetObjectStock("Fantome"), 1);
    EXPECT_EQ(page->GetMoney(), 100);
}

TEST_F(VendingScreen, NamesTheWidgetCannotCarryAreFoundFromTheirCell)
{
    // A name with a blank and a parenthesis, and one longer than the 256 bytes of the original's
    // buffer: both are bought whole.
    const std::string odd = "Corde) x";
    const std::string longName = std::string(300, 'Z');
    for (const std::string& name : {odd, longName})
    {
        SCOPED_TRACE(name.size());
        Lua("CreateSprItem('" + name + "', 'Spr\\\\O_Corde.SPR', -1, 0, 0, 0)");
        DistribSetObjectPrice(name, 5, 1, 1);
        Stock({{name.c_str(), 1}});
        CDistributeurInterface* page = Open(10);
        ASSERT_NE(page, nullptr);
        Step();
        CWidget* cell = page->GetCellWidget(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->m_Name, "objdistrib(" + name + " 0 0)");
        page->OnEvent(cell, WIDGET_CLIC, 1);
        EXPECT_EQ(page->GetSelectedName(), name);
        Step();
        Lua("StopPuzzle()");
        Step();
        ASSERT_EQ(game->GetCurrentInterface(), page);
        page->SendCommand("BuyObject", "");
        EXPECT_EQ(DistribGetObjectStock(name), 0);
        EXPECT_EQ(page->GetMoney(), 5);
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(VendingScreen, BuyingThroughTheMessageBox)
{
    Stock({{"Corde", 1}, {"Lampe", 2}, {"Loupe", 1}});
    CDistributeurInterface* page = Open(200);
    ASSERT_NE(page, nullptr);
    Step();
    Lua("PAGE_LOG = '' OLD_PAGE_NOTIFY = DISTRIBUTEURINTERFACE.ActionNotify "
        "function DISTRIBUTEURINTERFACE.ActionNotify(i, a, d, v) PAGE_LOG = PAGE_LOG .. a .. ':' .. v .. ';' "
        "return OLD_PAGE_NOTIFY(i, a, d, v) end");
    // "BuyObject" without a question asked buys nothing.
    page->SendCommand("BuyObject", "");
    EXPECT_EQ(page->GetMoney(), 200);
    EXPECT_EQ(TakeLog("PAGE_LOG"), "");

    // The rope: the question, then "yes".
    page->OnEvent(page->GetCellWidget(0, 0), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetSelectedName(), "Corde");
    Step();
    CInterface* box = game->GetCurrentInterface();
    ASSERT_NE(box, page);
    EXPECT_EQ(game->GetOpenPage()->GetName(), "MsgBox");
    box->OnEvent(Widget("MsgBox_Button1"), WIDGET_RELEASE, 1);
    Step(3);
    ASSERT_EQ(game->GetCurrentInterface(), page);
    EXPECT_EQ(CountObject("Corde"), 1);
    EXPECT_EQ(DistribGetObjectStock("Corde"), 0);
    EXPECT_EQ(page->GetMoney(), 175);
    EXPECT_EQ(TakeLog("PAGE_LOG"), "Clic:0;RemArgent:25;");
    EXPECT_EQ(Lua("assert(GameState.money == 175)"), 0);
    // The last rope gone, the lamp and the lens move up by a cell.
    EXPECT_EQ(page->GetCellWidget(0, 0)->m_Name, "objdistrib(Lampe 0 0)");
    EXPECT_EQ(page->GetCellWidget(1, 0)->m_Name, "objdistrib(Loupe 1 0)");
    EXPECT_EQ(page->GetCellWidget(2, 0)->m_Name, "voiddistrib(2 0)");
    // A second "BuyObject" for the same question buys nothing more.
    page->SendCommand("BuyObject", "");
    EXPECT_EQ(page->GetMoney(), 175);
    EXPECT_EQ(CountObject("Corde"), 1);

    // The lamp: "no" buys nothing.
    page->OnEvent(page->GetCellWidget(0, 0), WIDGET_CLIC, 1);
    Step();
    box = game->GetCurrentInterface();
    ASSERT_NE(box, page);
    box->OnEvent(Widget("MsgBox_Button3"), WIDGET_RELEASE, 1);
    Step(3);
    ASSERT_EQ(game->GetCurrentInterface(), page);
    EXPECT_EQ(DistribGetObjectStock("Lampe"), 2);
    EXPECT_EQ(page->GetMoney(), 175);
}

TEST_F(VendingScreen, TabsNumberingAndLeaving)
{
    char name[16];
    for (int i = 0; i < 20; ++i)
    {
        std::snprintf(name, sizeof name, "Good%03d", i);
        DistribSetObjectPrice(name, 30, 5, 5);
        Lua(std::string("CreateSprItem('") + name + "', 'Spr\\\\O_Lampe.SPR', -1, 0, 0, 0)");
    }
    Stock({});
    for (int i = 0; i < 20; ++i)
    {
        std::snprintf(name, sizeof name, "Good%03d", i);
        DistribAddObject(name);
    }
    CDistributeurInterface* page = Open(50);
    ASSERT_NE(page, nullptr);
    Step();
    EXPECT_EQ(Frame(page->GetTabWidget(0)), 0);
    EXPECT_EQ(Frame(page->GetTabWidget(1)), 3);
    // The tab already shown changes nothing; another rebuilds the cells at once.
    CWidget* first = page->GetCellWidget(0, 0);
    page->OnEvent(page->GetTabWidget(0), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetCellWidget(0, 0), first);
    page->OnEvent(page->GetTabWidget(1), WIDGET_CLIC, 1);
    EXPECT_EQ(page->GetCurrentTab(), 1);
    EXPECT_EQ(Frame(page->GetTabWidget(0)), 1);
    EXPECT_EQ(Frame(page->GetTabWidget(1)), 2);
    EXPECT_EQ(page->GetCellWidget(0, 0)->m_Name, "objdistrib(Good018 0 0)");
    EXPECT_EQ(page->GetCellWidget(1, 0)->m_Name, "objdistrib(Good019 1 0)");
    EXPECT_EQ(page->GetCellWidget(2, 0)->m_Name, "voiddistrib(2 0)");

    // Once the player reads numbers the hint gives the price in digits.
    page->SendCommand("NumerotationOK", "");
    Step();
    EXPECT_TRUE(page->IsNumberingKnown());
    const std::string hint = page->GetCellWidget(0, 0)->m_HintText;
    EXPECT_EQ(hint.substr(hint.size() - 7), "pour 30");

    // "EndOfVoixOff" of another line leaves the line playing.
    page->PlayDialog("Insecte", -1, 3060, 0xFFFFFFFF, page->GetSoundManager());
    page->SendCommand("EndOfVoixOff", "3061");
    EXPECT_EQ(page->GetDialogueLine(), 3060);
    page->SendCommand("EndOfVoixOff", "3060");
    EXPECT_EQ(page->GetDialogueLine(), -1);

    // Leaving always reports "EndPuzzle", and the money counter goes.
    page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    EXPECT_NE(TakeLog("SCENE_LOG").find("Distributeur:EndPuzzle:1;"), std::string::npos);
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_TRUE(CursorOn());
}
