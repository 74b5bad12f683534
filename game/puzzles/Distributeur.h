// The vending machine: the goods of the registry that are in stock, in its key order, laid out in
// up to twelve tabs of six columns and three rows; the price of the good under the mouse in three
// base-20 digits; the money counter. Clicking a good the player can afford and may still take
// (fewer than three copies held) asks in the message box (text 2718); the scripts answer "yes"
// with "BuyObject": the good joins the inventory, its price leaves the page's money, the machine
// holds one copy less and the page script hears "RemArgent" with the price. Leaving always
// reports "EndPuzzle": the machine has no failure.
#pragma once
#include "game/inventory/InventoryObject.h"
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CDistributeurInterface : public CPuzzlePage
{
public:
    static constexpr int32_t TABS = 12;
    static constexpr int32_t COLUMNS = 6;
    static constexpr int32_t ROWS = 3;
    static constexpr int32_t MAX_COPIES = 3;
    // Cursor shapes over a good that can be bought, and over one that cannot.
    static constexpr int32_t CURSOR_CAN_BUY = 10;
    static constexpr int32_t CURSOR_CANNOT_BUY = 11;

    // A cell: (column 0 to 5, row 0 to 2); ordered column first, then row.
    using Cell = std::pair<int32_t, int32_t>;
    using Grid = std::map<Cell, CInventoryObject>;

    // The three base-20 digits of a price (400s, 20s, 1s) and whether each is shown; a price
    // that three digits cannot write (negative, 8000 and more) shows none.
    struct PriceDigits
    {
        int32_t digit[3];
        bool shown[3];
    };
    static PriceDigits DigitsOf(int32_t price);

    CDistributeurInterface();
    ~CDistributeurInterface() override;

    // The base page, then the in-game parts the machine shows: the money, the held and taken
    // objects, the text arrows shown but not clickable.
    bool Create(const char* scriptFile) override;
    void Release() override;
    // The cells are rebuilt first when a command asked for it.
    void Update(int32_t time) override;
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    void StopDialog() override;
    // Leaving by "BackToGame" reports "EndPuzzle".
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // The goods of the registry in stock, in key order, from tab 0 row 0 column 0 on.
    void FillGrids();
    // The digits of a price; -1 hides them.
    void ShowPrice(int32_t price);

    const Grid& GetGrid(int32_t tab) const { return m_tabGrids[tab]; }
    int32_t GetCurrentTab() const { return m_currentTab; }
    int32_t GetMoney() const { return m_money; }
    bool IsNumberingKnown() const { return m_numberingKnown; }
    const std::string& GetSelectedName() const { return m_selectedName; }
    bool HasSelection() const { return m_hasSelection; }
    int32_t GetDialogueLine() const { return m_dialogueLine; }
    CWidget* GetCellWidget(int32_t column, int32_t row) const;
    CWidget* GetPriceWidget(int32_t n) const { return n >= 0 && n < 3 ? m_priceDigits[n] : nullptr; }
    CWidget* GetTabWidget(int32_t n) const { return n >= 0 && n < TABS ? m_tabWidgets[n] : nullptr; }

protected:
    const char* BackgroundFile() override { return "jpg\\I_Distributeur.jpg"; }
    void Build() override;
    void UpdateRules(int32_t time) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    void OnCommand(const char* name, const char* arguments) override;

private:
    void ClearCells();
    void ShowCells();
    void Hover(CWidget* widget);
    void LeaveCell(CWidget* widget);
    void SelectTab(CWidget* widget);
    void Purchase(CWidget* widget);
    void BuyObject();
    // The good of a cell widget, found from the cell it stands for (its name is not parsed back).
    const CInventoryObject* GoodOf(const CWidget* widget, Cell* cell = nullptr) const;
    bool IsPriceWidget(const CWidget* widget) const;
    bool IsDragging() const;
    void Message(int32_t textId);
    void ClearMessage();
    std::string HintOf(const CInventoryObject& good, int32_t price) const;

    int32_t m_dialogueLine = -1;
    Grid m_tabGrids[TABS];
    int32_t m_currentTab = 0;
    std::map<Cell, CWidget*> m_cellWidgets;
    CWidget* m_tabWidgets[TABS] = {};
    std::string m_selectedName;
    int32_t m_selectedColumn = 0;
    int32_t m_selectedRow = 0;
    // The purchase step asked about the selection and no "BuyObject" has taken it yet.
    bool m_hasSelection = false;
    int32_t m_money = 0;
    bool m_numberingKnown = false;
    CWidget* m_priceDigits[3] = {};
    CWidget* m_moneyWidget = nullptr;
    bool m_refreshCells = false;
};
