/*
 * Builds and runs the combination history screen: a panel of five row groups, each holding picture
 * widgets elt_0 to elt_4 and sign widgets ope_0 to ope_3, plus four page buttons. Create builds
 * these once, sets the page count from the history size and opens on the last page. FillRows fills
 * the rows from GetCombiHistory for the current page, and TurnTo, reached through OnEvent and the
 * page methods, refills them and updates the buttons. The page numbers live in file globals, so
 * they outlast each interface. CCombiHistory is the module that creates this page, makes it
 * current and restores the previous interface on Release.
 */
#include "game/app/CombiHistoryScreen.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/Inventory.h"
#include "scene/ButtonItem.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\CombiHistory.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\CombiHistoryInterface.scp";
constexpr const char* BACKGROUND_FILE = "jpg\\I_BricolageFond.jpg";
constexpr const char* FRAME_FILE = "Spr\\I_bricolage_cadre.SPR";
constexpr const char* SIGN_FILE = "Spr\\I_Formule.SPR";
// These convert pixels of a 1024 by 768 layout into fractions of the screen.
constexpr float PX_X = 1.0f / 1024.0f;
constexpr float PX_Y = 1.0f / 768.0f;

struct SRect
{
    float x, y, w, h;
};
// The panel in screen pixels. Rows are laid out in fractions of its width and height.
constexpr SRect PANEL = {205, 65, 677, 563};
// Rows in panel pixels (row n at y + n * ROW_STEP), pictures and signs in row pixels.
constexpr SRect ROW = {10, 10, 608, 82};
// Row 4 starts at 10 + 4 * 114 = 466 and ends at 548, inside the panel's 563 pixels.
constexpr float ROW_STEP = 114;
constexpr SRect ELEMENT = {0, 0, 78, 78};
constexpr SRect SIGN = {88, 24.5f, 29, 29};
// Picture i starts at 127 * i and sign i at 88 + 127 * i. So sign 0 spans 88 to 117, between
// picture 0 (0 to 78) and picture 1 (from 127).
constexpr float ELEMENT_STEP = 127;

struct SButton
{
    const char* widget;
    const char* item;
    const char* sprite;
    SRect rect;
    int32_t hint;
};
// The order must match the slots in BuildButtons: Start, Previous, Next, End.
constexpr SButton BUTTONS[] = {
    {"Start", "BStart", "Spr\\I_bricolage_debut.SPR", {433, 682, 28, 27}, 52},
    {"Previous", "BPrev", "Spr\\I_bricolage_precedent.SPR", {475, 682, 28, 27}, 51},
    {"Next", "BNext", "Spr\\I_bricolage_suivant.SPR", {518, 682, 27, 27}, 50},
    {"End", "BEnd", "Spr\\I_bricolage_fin.SPR", {558, 682, 27, 27}, 53},
};

// Both page numbers start at 1 and are overwritten by each Create.
int32_t g_CurrentPage = 1;
int32_t g_PageCount = 1;

// A widget of the rectangle given in pixels of its parent's size.
template <class Widget> Widget* MakeChild(const char* name, const SRect& r, float parentW, float parentH)
{
    // Positions are divided by the parent's size. For example, the panel's x of 205 becomes 205 /
    // 1024, about 0.2. With nothrow the result may be null.
    return new (std::nothrow)
        Widget(name, r.x / parentW, r.y / parentH, r.w / parentW, r.h / parentH, ANCHOR_RELATIVE, HINT_NONE, true, false);
}

std::string Indexed(const char* prefix, int32_t i) { return prefix + std::to_string(i); }

// Puts a copy of the core's picture of the object into the element; false when the core has none.
bool ShowObject(CWidget* element, const CInventoryObject& object)
{
    CCore* core = CCore::GetCore();
    auto* found = dynamic_cast<CSprItem*>(core->FindItem(object.m_Name.c_str()));
    if (!element || !found)
        return false;
    CSprItem* copy = found->CreateCopy("", found->m_X, found->m_Y);
    if (!copy)
        return false;
    element->AttachItem(copy);
    element->m_nItemAnchor = ANCHOR_DEFAULT;
    element->m_bPlaceItem = true;
    element->SetHint(GetObjectTextId(object));
    element->SetVisible(true);
    element->Enable(true);
    return true;
}
} // namespace

// For example, with 2 inputs and 1 result, 3 pictures are shown. Sign 0 is plus, sign 1 is equals
// (it follows the last input), and signs 2 and 3 are hidden because they have no picture on their
// right. A negative result count counts as zero, and the total is capped at five pictures.
std::array<int32_t, HISTORY_SIGNS> HistoryRowSigns(int32_t inputsShown, int32_t results)
{
    std::array<int32_t, HISTORY_SIGNS> signs;
    const int32_t shown = std::min(inputsShown + std::max(results, 0), HISTORY_ELEMENTS);
    for (int32_t i = 0; i < HISTORY_SIGNS; ++i)
    {
        if (i + 1 >= shown)
            signs[size_t(i)] = SIGN_HIDDEN;
        else
            signs[size_t(i)] = i == inputsShown - 1 ? SIGN_EQUALS : SIGN_PLUS;
    }
    return signs;
}

// These return references so that Create and TurnTo assign through them.
int32_t& HistoryCurrentPage() { return g_CurrentPage; }
int32_t& HistoryPageCount() { return g_PageCount; }

// ---------------------------------------------------------------------------------------------
// The page

CCombiHistoryInterface::CCombiHistoryInterface(int32_t width, int32_t height) : CInterface(width, height) {}

CCombiHistoryInterface::~CCombiHistoryInterface() { CCombiHistoryInterface::Release(); }

bool CCombiHistoryInterface::Create(const char* scriptFile)
{
    // The flag is set at once, so Release unlocks the warp even when creation fails below.
    CWarpItem::LockWarp();
    m_bWarpLocked = true;
    if (!CInterface::Create(scriptFile))
        return false;
    CCore* core = CCore::GetCore();
    m_pBackground = new (std::nothrow) CJpegItem();
    if (m_pBackground)
        m_pBackground->Create("JPGBackground", BACKGROUND_FILE, core->GetWindow(), 0.0f, 0.0f);
    m_pGameInterface = dynamic_cast<CGameInterface*>(core->GetMainInterface());
    if (m_pGameInterface)
    {
        // m_HudVisibility is handed to HideHud here and to RestoreHud in Release.
        m_pGameInterface->HideHud(m_pRoot, m_HudVisibility);
        m_pGameInterface->HideAllParts();
        m_pGameInterface->ShowBackToGame(true);
    }

    if ((m_pPanel = MakeChild<CWidgetGroup>("", PANEL, 1024.0f, 768.0f)))
    {
        m_pPanel->Enable(false);
        m_pRoot->AddChild(m_pPanel, false);
    }
    m_pFrame = new (std::nothrow) CSprItem();
    if (m_pFrame)
    {
        // The frame is not a widget, so Update, Draw and the refresh methods call it themselves.
        m_pFrame->Create("CadreBricolage", FRAME_FILE, -1, 0.0f, 0.0f, core->GetScreenWidth(), core->GetScreenHeight(),
                         false);
        m_pFrame->m_bVisible = true;
    }
    BuildButtons();
    // The rows need m_pPanel, so a failed panel leaves the screen without rows.
    BuildRows();

    // The count is capped so that records + HISTORY_ROWS - 1 cannot overflow. For example, 12
    // records give (12 + 4) / 5 = 3 pages, and no records still give 1 page.
    const int32_t records = int32_t(std::min<size_t>(GetCombiHistory().size(), size_t(INT32_MAX - 4)));
    HistoryPageCount() = std::max(1, (records + HISTORY_ROWS - 1) / HISTORY_ROWS);
    HistoryCurrentPage() = HistoryPageCount();
    FillRows();
    UpdateButtons();
    return PostCreate(scriptFile);
}

// A widget that cannot be made leaves its slot null. A button whose item fails is still added,
// without an item, and UpdateButtons skips it.
void CCombiHistoryInterface::BuildButtons()
{
    CWidget** slots[] = {&m_pStart, &m_pPrevious, &m_pNext, &m_pEnd};
    for (size_t i = 0; i < 4; ++i)
    {
        const SButton& b = BUTTONS[i];
        auto* widget = new (std::nothrow) CWidget(b.widget, b.rect.x * PX_X, b.rect.y * PX_Y, b.rect.w * PX_X,
                                                  b.rect.h * PX_Y, ANCHOR_RELATIVE, b.hint, true, false);
        if (!widget)
            continue;
        auto* button = new (std::nothrow) CButtonItem2();
        if (button && button->Create(b.item, 0.0f, 0.0f, b.sprite, nullptr, 0, -1.0f, 0, 0, 0.0f, false, false, false))
        {
            button->SetScript(m_nScript);
            // The notify value is this page's address.
            button->SetNotify(true, reinterpret_cast<uintptr_t>(this));
            widget->AttachItem(button);
        }
        else
            delete button;
        widget->m_nItemAnchor = ANCHOR_DEFAULT;
        widget->m_bPlaceItem = false;
        m_pRoot->AddChild(widget, false);
        *slots[i] = widget;
    }
}

// FillRows and ClearRows find children by the names elt_i and ope_i, so those names must stay in
// step. Positions inside a row are divided by ROW's size.
void CCombiHistoryInterface::BuildRows()
{
    if (!m_pPanel)
        return;
    CCore* core = CCore::GetCore();
    for (int32_t n = 0; n < HISTORY_ROWS; ++n)
    {
        SRect rect = ROW;
        rect.y += ROW_STEP * float(n);
        auto* row = MakeChild<CWidgetGroup>(Indexed("wbrico_", n).c_str(), rect, PANEL.w, PANEL.h);
        if (!row)
            continue;
        for (int32_t i = 0; i < HISTORY_ELEMENTS; ++i)
        {
            SRect place = ELEMENT;
            place.x += ELEMENT_STEP * float(i);
            row->AddChild(MakeChild<CWidget>(Indexed("elt_", i).c_str(), place, ROW.w, ROW.h), false);
        }
        for (int32_t i = 0; i < HISTORY_SIGNS; ++i)
        {
            SRect place = SIGN;
            place.x += ELEMENT_STEP * float(i);
            const std::string name = Indexed("ope_", i);
            auto* sign = MakeChild<CWidget>(name.c_str(), place, ROW.w, ROW.h);
            if (!sign)
                continue;
            auto* sprite = new (std::nothrow) CSprItem();
            if (sprite)
            {
                // Every sign has its own sprite. FillRows later picks its frame.
                sprite->Create(name.c_str(), SIGN_FILE, -1, 0.0f, 0.0f, core->GetScreenWidth(), core->GetScreenHeight(),
                               false);
                sprite->m_bVisible = true;
                sign->AttachItem(sprite);
            }
            sign->m_nItemAnchor = ANCHOR_DEFAULT;
            sign->m_bPlaceItem = true;
            sign->SetVisible(false);
            row->AddChild(sign, false);
        }
        row->Enable(false);
        m_pPanel->AddChild(row, false);
        // m_pRows[n] holds row n, which FillRows reaches as record index modulo HISTORY_ROWS.
        m_pRows[n] = row;
    }
}

// Pictures are deleted, but signs are only hidden, so their sprites stay for the next fill.
void CCombiHistoryInterface::ClearRows()
{
    for (CWidgetGroup* row : m_pRows)
    {
        if (!row)
            continue;
        for (int32_t i = 0; i < HISTORY_ELEMENTS; ++i)
            if (CWidget* element = row->FindByName(Indexed("elt_", i).c_str()))
                element->DeleteItem();
        for (int32_t i = 0; i < HISTORY_SIGNS; ++i)
            if (CWidget* sign = row->FindByName(Indexed("ope_", i).c_str()))
                sign->SetVisible(false);
    }
}

void CCombiHistoryInterface::FillRows()
{
    ClearRows();
    const std::vector<CCombiRecord>& records = GetCombiHistory();
    // For example, page 3 shows records 10 to 14, and record 10 goes to row 0. Any page below 1 is
    // read as page 1.
    const size_t first = size_t(std::max(HistoryCurrentPage() - 1, 0)) * HISTORY_ROWS;
    for (size_t k = first; k < records.size() && k < first + HISTORY_ROWS; ++k)
    {
        CWidgetGroup* row = m_pRows[k % HISTORY_ROWS];
        if (!row)
            continue;
        const CCombiRecord& record = records[k];
        int32_t slot = 0;
        auto element = [&](int32_t i) { return row->FindByName(Indexed("elt_", i).c_str()); };
        // Only inputs with a picture take a place; every result takes one, shown or not.
        int32_t inputsShown = 0;
        for (const CCombiElement& input : record.m_Inputs)
            if (slot < HISTORY_ELEMENTS && ShowObject(element(slot), input.m_Object))
            {
                ++slot;
                ++inputsShown;
            }
        // A result whose picture is missing still takes its place, leaving a blank picture so that
        // the signs still line up.
        for (const CCombiElement& result : record.m_Results)
        {
            if (slot >= HISTORY_ELEMENTS)
                break;
            ShowObject(element(slot), result.m_Object);
            ++slot;
        }
        const std::array<int32_t, HISTORY_SIGNS> signs =
            HistoryRowSigns(inputsShown, int32_t(std::min<size_t>(record.m_Results.size(), HISTORY_ELEMENTS)));
        for (int32_t i = 0; i < HISTORY_SIGNS; ++i)
        {
            CWidget* sign = row->FindByName(Indexed("ope_", i).c_str());
            if (!sign || signs[size_t(i)] == SIGN_HIDDEN)
                continue;
            sign->SetVisible(true);
            auto* sprite = dynamic_cast<CSprItem*>(sign->m_pItem);
            // The frame is set only when the sign sprite has it. Otherwise the sprite keeps its
            // current frame.
            if (sprite && signs[size_t(i)] < sprite->GetFrameCount())
                sprite->m_nCurrentFrame = signs[size_t(i)];
        }
    }
}

void CCombiHistoryInterface::UpdateButtons()
{
    const int32_t page = HistoryCurrentPage();
    const int32_t count = HistoryPageCount();
    const struct
    {
        CWidget* widget;
        bool enabled;
    } states[] = {{m_pStart, page != 1}, {m_pPrevious, page > 1}, {m_pNext, page < count}, {m_pEnd, page < count}};
    for (const auto& state : states)
        if (state.widget && state.widget->m_pItem)
            state.widget->m_pItem->Enable(state.enabled);
}

// There is no range check here. PrevPage and NextPage check their bounds, and pages 1 and
// HistoryPageCount() always exist.
void CCombiHistoryInterface::TurnTo(int32_t page)
{
    if (page == HistoryCurrentPage())
        return;
    HistoryCurrentPage() = page;
    FillRows();
    UpdateButtons();
}

void CCombiHistoryInterface::FirstPage() { TurnTo(1); }

void CCombiHistoryInterface::PrevPage()
{
    if (HistoryCurrentPage() >= 2)
        TurnTo(HistoryCurrentPage() - 1);
}

void CCombiHistoryInterface::NextPage()
{
    if (HistoryCurrentPage() < HistoryPageCount())
        TurnTo(HistoryCurrentPage() + 1);
}

void CCombiHistoryInterface::LastPage() { TurnTo(HistoryPageCount()); }

void CCombiHistoryInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Only events with argument 1 are handled. The header describes these as the first button.
    if (!widget || argument != 1)
        return;
    if (code == WIDGET_CLIC)
    {
        if (widget == m_pStart)
            FirstPage();
        else if (widget == m_pPrevious)
            PrevPage();
        else if (widget == m_pNext)
            NextPage();
        else if (widget == m_pEnd)
            LastPage();
    }
    else if (code == WIDGET_RELEASE && m_pGameInterface && widget == m_pGameInterface->m_pBackToGame)
        CScriptFunction::StopPuzzle();
}

void CCombiHistoryInterface::Update(int32_t time)
{
    CInterface::Update(time);
    if (m_pGameInterface)
        m_pGameInterface->LeaveScreenDuringLine(*this);
    if (m_pFrame)
        m_pFrame->Update(time);
}

void CCombiHistoryInterface::Draw()
{
    if (m_pBackground)
        m_pBackground->Draw();
    if (m_pFrame)
        m_pFrame->Draw();
    CInterface::Draw();
}

void CCombiHistoryInterface::PreRefresh()
{
    CInterface::PreRefresh();
    if (m_pBackground)
        m_pBackground->PreRefresh();
    if (m_pFrame)
        m_pFrame->PreRefresh();
}

void CCombiHistoryInterface::Refresh()
{
    CInterface::Refresh();
    if (m_pBackground)
        m_pBackground->Refresh();
    if (m_pFrame)
        m_pFrame->Refresh();
}

// Whether the screen was built is recorded before anything is released, so the mouse is centred
// only then. A second call skips the HUD restore, the deletes and the warp unlock, because those
// pointers and the flag are already cleared.
void CCombiHistoryInterface::Release()
{
    const bool wasBuilt = m_pRoot != nullptr;
    if (m_pGameInterface && m_pRoot)
        m_pGameInterface->RestoreHud(m_pRoot, m_HudVisibility, true);
    m_pGameInterface = nullptr;
    // The row pictures are deleted before the base release. The widget pointers below are only
    // nulled, never deleted here.
    ClearRows();
    if (m_pBackground)
    {
        m_pBackground->Release();
        delete m_pBackground;
        m_pBackground = nullptr;
    }
    delete m_pFrame;
    m_pFrame = nullptr;
    CInterface::Release();
    m_pPanel = nullptr;
    std::fill(std::begin(m_pRows), std::end(m_pRows), nullptr);
    m_pStart = m_pPrevious = m_pNext = m_pEnd = nullptr;
    if (wasBuilt)
        CScriptFunction::CenterMouse();
    if (m_bWarpLocked)
        CWarpItem::UnlockWarp();
    m_bWarpLocked = false;
}

// ---------------------------------------------------------------------------------------------
// The module

CCombiHistory::~CCombiHistory() { CCombiHistory::Release(); }

// The previous interface is saved before the page is made current. The page is current before its
// Create, so a failure leaves it current until Release puts the previous one back.
bool CCombiHistory::Init()
{
    if (!CScriptObject::Create("CombiHistory", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CCombiHistoryInterface(1024, 768);
    if (!m_pPage)
        return false;
    core->SetCurrentInterface(m_pPage);
    if (!m_pPage->Create(PAGE_SCRIPT))
        return false;
    // The module script is initialised only when there is a script manager and a script. Without
    // either, Init succeeds.
    return !m_pScriptManager || m_nScript == -1 || m_pScriptManager->InitializeScript(m_nScript);
}

// The previous interface is restored only while this page is still current. The core may already
// be gone.
void CCombiHistory::Release()
{
    if (m_pPage)
    {
        CCore* core = CCore::PeekCore();
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPrevious);
        delete m_pPage;
        m_pPage = nullptr;
    }
    m_pPrevious = nullptr;
    CScriptObject::Release();
}
