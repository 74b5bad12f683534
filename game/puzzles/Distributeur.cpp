/*
 * A vending-machine page. Build lays out the tabs, three price digits and a money area, and
 * FillGrids spreads the registry's stocked goods over the tabs' grids in key order. Cell widgets
 * are rebuilt lazily: commands and purchases set m_refreshCells, and Update recreates the cells
 * before the base update runs. Hovering a good shows its price in base-20 digits, along with a
 * message saying whether it can be bought. A click sends a MsgBox question, and the BuyObject
 * command completes the sale: it charges the money, gives the object to the inventory and lowers
 * the registry stock.
 */
#include "game/puzzles/Distributeur.h"

#include "core/Core.h"
#include "game/inventory/CombiManager.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* SCREEN = "Distributeur";
constexpr const char* OBJECT_PREFIX = "objdistrib";
constexpr const char* TAB_PREFIX = "WOnglet";
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr int32_t HINT_PRICE = 2712;
constexpr int32_t TEXT_PRICE = 2713;
constexpr int32_t TEXT_PRICE_WORD = 2714;
constexpr int32_t TEXT_HELD_ENOUGH = 2715;
constexpr int32_t TEXT_TOO_DEAR = 2716;
constexpr int32_t TEXT_CAN_BUY = 2717;
constexpr int32_t TEXT_DRAGGING = 2719;
// Purchase passes this unchanged as the arguments of the core's MsgBox command.
constexpr const char* QUESTION = "2718 675 -1 676";
constexpr int32_t DIGIT_BASE = 20;
// 20 * 20 * 20 - 1 = 7999, the largest price that three base-20 digits can show.
constexpr int32_t LARGEST_PRICE = DIGIT_BASE * DIGIT_BASE * DIGIT_BASE - 1;

// The tabs' places on the 1024 x 768 reference; the step is 57 pixels, 58 between tabs 5 and 6.
constexpr int32_t TAB_X[CDistributeurInterface::TABS] = {173, 230, 287, 344, 401, 458, 516, 573, 630, 687, 744, 801};
// These pixel sizes are turned into screen fractions by X and Y in Build.
constexpr int32_t TAB_Y = 10, TAB_W = 55, TAB_H = 38;
// The information line's column while the machine shows: right of the machine, under the Taken
// frame (902, 72; 100 x 100), its text ending where the line's usually does.
constexpr float INFO_COLUMN_LEFT = 885.0f, INFO_COLUMN_TOP = 180.0f, INFO_COLUMN_RIGHT = 1009.0f;

// Cells, in screen fractions.
constexpr float CELL_X = 0.166015625f, CELL_STEP_X = 0.099609375f + 0.0146484375f;
// Each step is a cell plus a gap. Horizontally that is 102 px plus 15 px, starting at 170 px;
// vertically it is 102 px plus 14 px, starting at 64 px.
constexpr float CELL_Y = 0.083333336f, CELL_STEP_Y = 0.1328125f + 0.018229166f;
constexpr float CELL_W = 0.099609375f, CELL_H = 0.1328125f;

// Converts pixels on the 1024 x 768 reference into screen fractions; for example, X(512) = 0.5.
constexpr float X(float pixels) { return pixels / 1024.0f; }
constexpr float Y(float pixels) { return pixels / 768.0f; }

// The compare is 0 only when the text's first strlen(prefix) bytes equal the prefix. A text
// shorter than the prefix compares unequal.
bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

// A copy of the core's sprite item of that name at that item's place; null without one.
CSprItem* CopyCoreSprite(const std::string& itemName, const std::string& copyName)
{
    CCore* core = CCore::PeekCore();
    CSprItem* source = core ? dynamic_cast<CSprItem*>(core->FindItem(itemName.c_str())) : nullptr;
    return source ? source->CreateCopy(copyName.c_str(), source->GetX(), source->GetY()) : nullptr;
}

std::string Text(int32_t id)
{
    CCore* core = CCore::PeekCore();
    CStringManager* strings = core ? core->GetStringManager() : nullptr;
    // A negative id or a missing string gives "", so HintOf still builds its line.
    const char* text = strings && id >= 0 ? strings->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

void SetShown(CWidget* widget, bool on)
{
    // A widget without a sprite is left as it is.
    if (CSprItem* sprite = CPuzzlePage::SpriteOf(widget))
        sprite->SetVisible(on);
}
} // namespace

CDistributeurInterface::CDistributeurInterface() : CPuzzlePage(1024, 768) { m_scriptOnClock = true; }

// The qualified call runs this class's Release, which drops the cell map before the base page
// releases its tree.
CDistributeurInterface::~CDistributeurInterface() { CDistributeurInterface::Release(); }

CDistributeurInterface::PriceDigits CDistributeurInterface::DigitsOf(int32_t price)
{
    // A price outside 0..LARGEST_PRICE leaves every digit 0 and hidden.
    PriceDigits out = {{0, 0, 0}, {false, false, false}};
    if (price < 0 || price > LARGEST_PRICE)
        return out;
    // For example, 845 = 2*400 + 2*20 + 5 shows 2, 2 and 5. A price of 405 shows 1, 0 and 5,
    // because the middle zero is shown once the price reaches 400. A price of 5 shows only its
    // last digit.
    out.digit[0] = price / (DIGIT_BASE * DIGIT_BASE);
    out.digit[1] = price % (DIGIT_BASE * DIGIT_BASE) / DIGIT_BASE;
    out.digit[2] = price % DIGIT_BASE;
    out.shown[0] = out.digit[0] != 0;
    out.shown[1] = !(out.digit[1] == 0 && price < DIGIT_BASE * DIGIT_BASE);
    out.shown[2] = true;
    return out;
}

bool CDistributeurInterface::Create(const char* scriptFile)
{
    // The base Create's result is returned unchanged; the hud setup below runs only when the page
    // has a hud.
    const bool created = CPuzzlePage::Create(scriptFile);
    if (!m_hud)
        return created;
    m_hud->SetInfoMode(0);
    // The machine's tabs lie where the information line ends: the line goes to the column on the
    // right, under the Taken frame, where its text wraps.
    m_hud->SetInfoLineColumn(INFO_COLUMN_LEFT / 1024.0f, INFO_COLUMN_TOP / 768.0f, INFO_COLUMN_RIGHT / 1024.0f);
    // A blank timed message empties the information line.
    m_hud->DisplayTimedMessage(" ", WHITE, 2);
    HudCommand("DisplayArgent", "1");
    // The casts give both list elements one pointer type, which the braced list needs.
    for (CWidget* part : {static_cast<CWidget*>(m_hud->m_pInHand), static_cast<CWidget*>(m_hud->m_pTaken)})
        if (part)
            part->SetVisible(true);
    m_hud->ShowBackToGame(true);
    for (CWidget* arrow : {m_hud->m_pTxtUp, m_hud->m_pTxtDown})
        if (arrow)
        {
            arrow->SetVisible(true);
            // The scroll arrows are shown but do not respond.
            arrow->Enable(false);
        }
    return created;
}

void CDistributeurInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    m_currentTab = 0;
    for (Grid& grid : m_tabGrids)
        grid.clear();
    char name[32], sprite[32];
    for (int32_t i = 0; i < TABS; ++i)
    {
        std::snprintf(name, sizeof name, "WOnglet%d", i);
        std::snprintf(sprite, sizeof sprite, "Spr_Onglet%d", i);
        m_tabWidgets[i] = AddControl(name, X(float(TAB_X[i])), Y(TAB_Y), X(TAB_W), Y(TAB_H), sprite,
                                     "spr\\I_distributeur_Onglets.SPR");
        // The tab strip holds two frames per tab: 2*i when tab i is selected and 2*i+1 otherwise.
        // For example, tab 3 uses frame 6 while selected and frame 7 otherwise.
        SetFrame(m_tabWidgets[i], i == m_currentTab ? 2 * i : 2 * i + 1);
    }
    // No cells are created here; setting m_refreshCells makes the next Update create them.
    FillGrids();
    m_refreshCells = true;
    const float priceX[3] = {353, 473, 589};
    for (int32_t i = 0; i < 3; ++i)
    {
        std::snprintf(name, sizeof name, "Price%d", i + 1);
        std::snprintf(sprite, sizeof sprite, "SPR_Price%d", i + 1);
        m_priceDigits[i] =
            AddControl(name, X(priceX[i]), Y(446), X(81), Y(57), sprite, "Spr\\SC_points_barre.SPR", true);
        if (m_priceDigits[i])
            m_priceDigits[i]->SetHint(HINT_PRICE);
        // The digits stay hidden until a good is hovered.
        SetFrame(m_priceDigits[i], 0);
        SetShown(m_priceDigits[i], false);
    }
    // This area has no sprite; it only receives enter and leave events, which show and hide the
    // money ideogram.
    m_moneyWidget = AddControl("ID_Argent", X(481), Y(515), X(63), Y(63), nullptr, nullptr);
}

void CDistributeurInterface::FillGrids()
{
    for (Grid& grid : m_tabGrids)
        grid.clear();
    int32_t tab = 0, column = 0, row = 0;
    const uint32_t now = timeGetTime();
    for (const auto& [name, entry] : DistribRegistry())
    {
        // A good out of stock gets no cell, so the goods after it move up one place.
        if (entry.m_stock <= 0)
            continue;
        m_tabGrids[tab][Cell(column, row)] = CInventoryObject(name, NewCombiId(), now);
        // The goods fill the columns first, then the rows, then the tabs. The n-th stocked good
        // lands in column n % COLUMNS, row n / COLUMNS % ROWS, tab n / (COLUMNS*ROWS). Goods
        // beyond TABS*COLUMNS*ROWS are not shown.
        if (++column == COLUMNS)
        {
            column = 0;
            if (++row == ROWS)
            {
                row = 0;
                if (++tab == TABS)
                    break;
            }
        }
    }
}

void CDistributeurInterface::ClearCells()
{
    // The widget under the mouse may be one of the cells: the page forgets it before it goes.
    if (!m_cellWidgets.empty())
        ForgetHoveredWidget();
    // Each widget is removed from the root before it is deleted, so the tree keeps no pointer to
    // freed widgets.
    for (auto& [cell, widget] : m_cellWidgets)
    {
        if (m_pRoot)
            m_pRoot->RemoveChild(widget);
        delete widget;
    }
    m_cellWidgets.clear();
}

std::string CDistributeurInterface::HintOf(const CInventoryObject& good, int32_t price) const
{
    // Joins the object's text, the price word and the price written in decimal digits.
    return Text(GetObjectTextId(good)) + " " + Text(TEXT_PRICE_WORD) + " " + std::to_string(price);
}

void CDistributeurInterface::ShowCells()
{
    if (!m_pRoot)
        return;
    for (int32_t column = 0; column < COLUMNS; ++column)
        for (int32_t row = 0; row < ROWS; ++row)
        {
            const float x = CELL_X + float(column) * CELL_STEP_X, y = CELL_Y + float(row) * CELL_STEP_Y;
            const CInventoryObject& good = m_tabGrids[m_currentTab][Cell(column, row)];
            // The name starts with OBJECT_PREFIX, so GoodOf accepts the widget; the column and row
            // make the name unique for each cell.
            const std::string objectName = "objdistrib(" + good.m_Name + " " + std::to_string(column) + " " +
                                           std::to_string(row) + ")";
            // A good whose picture is missing from the core's items shows as an empty cell, which
            // nothing can buy.
            CSprItem* picture = good.IsEmpty() ? nullptr : CopyCoreSprite(good.m_Name, objectName);
            CWidget* widget = nullptr;
            if (!picture)
            {
                char name[48];
                // Names starting "voiddistrib" lack the object prefix, so GoodOf ignores these
                // cells.
                std::snprintf(name, sizeof name, "voiddistrib(%d %d)", column, row);
                widget = new (std::nothrow) CWidget(name, x, y, CELL_W, CELL_H, ANCHOR_RELATIVE, HINT_NONE, false, false);
            }
            else
            {
                widget = new (std::nothrow)
                    CWidget(objectName.c_str(), x, y, CELL_W, CELL_H, ANCHOR_RELATIVE, HINT_NONE, false, false);
                if (!widget)
                {
                    // The picture is not attached yet, so it is freed here when its widget could
                    // not be made.
                    delete picture;
                    continue;
                }
                picture->SetScript(m_nScript);
                picture->SetNotify(true, reinterpret_cast<uintptr_t>(this));
                const int32_t price = DistribGetObjectBuyPrice(good.m_Name);
                // Frame 1 marks a good the player cannot buy, because MAX_COPIES copies are
                // already held or the price exceeds the money. If SetFrame(picture, 1) returns
                // false, frame 0 is set instead.
                const bool unavailable = CountObject(good.m_Name.c_str()) >= MAX_COPIES || price > m_money;
                if (!(unavailable && SetFrame(picture, 1)))
                    SetFrame(picture, 0);
                widget->AttachItem(picture);
                // Before NumerotationOK, the hint is the object's text id; afterwards, it is the
                // name with the price.
                if (m_numberingKnown)
                    widget->SetHintText(HintOf(good, price).c_str());
                else
                    widget->SetHint(GetObjectTextId(good));
            }
            if (!widget)
                continue;
            widget->SetVisible(true);
            widget->Enable(true);
            m_cellWidgets[Cell(column, row)] = widget;
            // The root now holds the widget; ClearCells or the base page's release removes it.
            m_pRoot->AddChild(widget, false);
        }
}

CWidget* CDistributeurInterface::GetCellWidget(int32_t column, int32_t row) const
{
    auto found = m_cellWidgets.find(Cell(column, row));
    return found == m_cellWidgets.end() ? nullptr : found->second;
}

const CInventoryObject* CDistributeurInterface::GoodOf(const CWidget* widget, Cell* where) const
{
    // The cheap name test rejects tabs and empty cells before the linear search through the shown
    // cells.
    if (!widget || !StartsWith(widget->m_Name, OBJECT_PREFIX))
        return nullptr;
    for (const auto& [cell, shown] : m_cellWidgets)
    {
        if (shown != widget)
            continue;
        auto good = m_tabGrids[m_currentTab].find(cell);
        // An empty good gives null, so hovering over it or clicking it does nothing.
        if (good == m_tabGrids[m_currentTab].end() || good->second.IsEmpty())
            return nullptr;
        if (where)
            *where = cell;
        return &good->second;
    }
    return nullptr;
}

void CDistributeurInterface::ShowPrice(int32_t price)
{
    // A price of -1 hides every digit; ShowPrice(-1) is how LeaveCell and Purchase clear the
    // display.
    if (price == -1)
    {
        for (CWidget* digit : m_priceDigits)
            SetShown(digit, false);
        return;
    }
    const PriceDigits digits = DigitsOf(price);
    for (int32_t i = 0; i < 3; ++i)
    {
        // A hidden digit keeps its old frame.
        if (digits.shown[i])
            SetFrame(m_priceDigits[i], digits.digit[i]);
        SetShown(m_priceDigits[i], digits.shown[i]);
    }
}

bool CDistributeurInterface::IsPriceWidget(const CWidget* widget) const
{
    return widget && (widget == m_priceDigits[0] || widget == m_priceDigits[1] || widget == m_priceDigits[2]);
}

bool CDistributeurInterface::IsDragging() const { return m_hud && m_hud->GetDraggedItem(); }

void CDistributeurInterface::Message(int32_t textId)
{
    if (m_hud)
        m_hud->DisplayTimedMessageById(textId, WHITE, 2);
}

void CDistributeurInterface::ClearMessage()
{
    if (m_hud)
        m_hud->DisplayTimedMessage(" ", WHITE, 2);
}

void CDistributeurInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // A release of the hud's BackToGame part with argument 1 closes the machine through Succeed.
    if (widget && code == WIDGET_RELEASE && argument == 1 && IsHudPart(widget, "BackToGame"))
    {
        Succeed(SCREEN);
        return;
    }
    CPuzzlePage::OnEvent(widget, code, argument);
}

void CDistributeurInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    switch (code)
    {
    case WIDGET_ENTER:
        if (widget == m_moneyWidget)
            HudCommand("DisplayIdeogram", "14 255 255 255 0");
        else if (IsPriceWidget(widget))
            Message(TEXT_PRICE);
        else if (GoodOf(widget))
            Hover(widget);
        break;
    case WIDGET_LEAVE:
        if (widget == m_moneyWidget)
            HudCommand("DisplayIdeogram", "-1 255 255 255 0");
        else if (IsPriceWidget(widget))
            ClearMessage();
        else if (GoodOf(widget))
            LeaveCell(widget);
        break;
    case WIDGET_CLIC:
        // Only clicks with argument 1 act; any other argument is ignored.
        if (argument != 1)
            break;
        if (StartsWith(widget->m_Name, TAB_PREFIX))
            SelectTab(widget);
        else if (GoodOf(widget))
            Purchase(widget);
        break;
    default:
        break;
    }
}

void CDistributeurInterface::Hover(CWidget* widget)
{
    // OnControl calls Hover only for widgets that GoodOf accepts, so good is not null here.
    const CInventoryObject* good = GoodOf(widget);
    const int32_t price = DistribGetObjectBuyPrice(good->m_Name);
    // The order of the tests decides the message. For example, a good priced 50, with 40 money and
    // fewer than MAX_COPIES held, gives TEXT_TOO_DEAR.
    if (IsDragging())
    {
        m_cursorShape = CURSOR_CANNOT_BUY;
        Message(TEXT_DRAGGING);
    }
    else if (CountObject(good->m_Name.c_str()) >= MAX_COPIES)
    {
        m_cursorShape = CURSOR_CANNOT_BUY;
        Message(TEXT_HELD_ENOUGH);
    }
    else if (price > m_money)
    {
        m_cursorShape = CURSOR_CANNOT_BUY;
        Message(TEXT_TOO_DEAR);
    }
    else
    {
        m_cursorShape = CURSOR_CAN_BUY;
        CSprItem* picture = SpriteOf(widget);
        // Frame 2 highlights a buyable good when its sprite has that frame. LeaveCell resets only
        // frame 2, so the frame 1 of an unavailable good stays.
        if (picture && picture->GetFrameCount() > 2)
            SetFrame(picture, 2);
        Message(TEXT_CAN_BUY);
    }
    ShowPrice(price);
}

void CDistributeurInterface::LeaveCell(CWidget* widget)
{
    ClearMessage();
    m_cursorShape = PUZZLE_CURSOR_NORMAL;
    CSprItem* picture = SpriteOf(widget);
    if (picture && picture->GetCurrentFrame() == 2)
        SetFrame(picture, 0);
    ShowPrice(-1);
}

void CDistributeurInterface::SelectTab(CWidget* widget)
{
    for (int32_t i = 0; i < TABS; ++i)
    {
        // Clicking the tab that is already selected changes nothing.
        if (m_tabWidgets[i] != widget || i == m_currentTab)
            continue;
        SetFrame(m_tabWidgets[m_currentTab], 2 * m_currentTab + 1);
        SetFrame(m_tabWidgets[i], 2 * i);
        m_currentTab = i;
        // The cells are rebuilt at once rather than through m_refreshCells.
        ClearCells();
        ShowCells();
        return;
    }
}

void CDistributeurInterface::Purchase(CWidget* widget)
{
    if (IsDragging())
        return;
    Cell cell;
    const CInventoryObject* good = GoodOf(widget, &cell);
    if (!good)
        return;
    m_selectedName = good->m_Name;
    m_selectedColumn = cell.first;
    m_selectedRow = cell.second;
    // The clicked good is recorded even when it is refused, but m_hasSelection stays false, so
    // BuyObject ignores it.
    m_hasSelection = false;
    if (CountObject(good->m_Name.c_str()) >= MAX_COPIES || DistribGetObjectBuyPrice(good->m_Name) > m_money)
        return;
    m_hasSelection = true;
    m_cursorShape = PUZZLE_CURSOR_NORMAL;
    CCore::GetCore()->SendCommand("MsgBox", QUESTION);
    // The price and the message are cleared while the question is shown.
    ShowPrice(-1);
    ClearMessage();
}

void CDistributeurInterface::BuyObject()
{
    // Only what the question was about, once, and only while the machine still holds a copy.
    if (!m_hasSelection || DistribGetObjectStock(m_selectedName) <= 0)
        return;
    // The flag is cleared first, so a repeated BuyObject command buys only once.
    m_hasSelection = false;
    HudCommand("AddItemToInventory", m_selectedName.c_str());
    HudCommand("DisplayTakenObject", "");
    const int32_t price = DistribGetObjectBuyPrice(m_selectedName);
    // Both the page's money and the script's counter drop: RemArgent passes the same price to the
    // script.
    m_money -= price;
    DistribRemoveObject(m_selectedName);
    if (CScriptManager* scripts = CCore::GetCore()->GetScriptManager())
        scripts->ActionNotifyScript(m_nScript, "", "RemArgent", nullptr, price);
    // A good that reaches stock 0 loses its cell, so the grids are rebuilt and the goods after it
    // move up.
    FillGrids();
    m_refreshCells = true;
}

void CDistributeurInterface::OnCommand(const char* name, const char* arguments)
{
    const char* argument = arguments ? arguments : "";
    if (strcasecmp(name, "EndOfVoixOff") == 0)
    {
        int line = 0;
        // An argument that cannot be parsed leaves line at 0. A dialogue is stopped only when the
        // line matches the one this page started.
        std::sscanf(argument, "%d", &line);
        if (line == m_dialogueLine)
            StopDialog();
    }
    else if (strcasecmp(name, "BuyObject") == 0)
        BuyObject();
    else if (strcasecmp(name, "SetArgent") == 0)
    {
        int money = 0;
        std::sscanf(argument, "%d", &money);
        // A cell's frame depends on the money, so the cells are redrawn.
        m_money = money;
        m_refreshCells = true;
    }
    else if (strcasecmp(name, "NumerotationOK") == 0)
    {
        // From now on, cell hints show the name with the price.
        m_numberingKnown = true;
        m_refreshCells = true;
    }
}

void CDistributeurInterface::Update(int32_t time)
{
    if (m_refreshCells)
    {
        // The flag is cleared before the rebuild, so one request leads to one rebuild.
        m_refreshCells = false;
        ClearCells();
        ShowCells();
    }
    CPuzzlePage::Update(time);
}

void CDistributeurInterface::UpdateRules(int32_t time)
{
    if (!m_hud)
        return;
    m_hud->UpdateTimedInfo(time);
    m_hud->UpdateMoneyCounter(time);
    m_hud->UpdateQICounter(time);
}

bool CDistributeurInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                        CSoundManagerEx* sounds)
{
    // The line is remembered so that EndOfVoixOff for this line can stop the dialogue.
    m_dialogueLine = lineId;
    if (!m_hud)
        return CInterface::PlayDialog(speaker, display, lineId, colour, sounds);
    // The text background is shown only when the hud says a subtitle is shown.
    if (m_hud->MustShowSubtitle(speaker, lineId) && m_hud->m_pFondDuTexte)
        m_hud->m_pFondDuTexte->SetVisible(true);
    return m_hud->PlayDialog(speaker, display, lineId, colour, sounds);
}

void CDistributeurInterface::StopDialog()
{
    // -1 marks that no dialogue is playing.
    m_dialogueLine = -1;
    if (!m_hud)
    {
        CInterface::StopDialog();
        return;
    }
    m_hud->StopDialog();
    if (m_hud->m_pFondDuTexte)
        m_hud->m_pFondDuTexte->SetVisible(false);
}

void CDistributeurInterface::Release()
{
    if (m_hud)
    {
        // Hides the money counter that Create showed and gives the information line back its usual
        // place.
        HudCommand("DisplayArgent", "0");
        m_hud->ClearInfoLineColumn();
    }
    // The cells belong to the widget tree, which the base page deletes.
    m_cellWidgets.clear();
    CPuzzlePage::Release();
}
