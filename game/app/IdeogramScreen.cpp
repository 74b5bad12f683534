/*
 * Shows the ideogram book as two page sides over the in-game interface and runs the module that
 * opens it. FillBookPages lays entries out through IBookSides, which CIdeogrammeInterface
 * implements on its two widget groups. Every page change sets the book's current page, reloads the
 * background, lays the entries out again from the first entry, and re-enables the buttons. Create
 * locks warping and hides the in-game HUD; Release restores the HUD and unlocks warping.
 * CIdeogramme makes the page the current interface in Init and gives the slot back in Release.
 */
#include "game/app/IdeogramScreen.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "game/hud/GameInterface.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/JpegItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "views/WarpItem.h"

#include <cstdio>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Ideogramme.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\IdeogrammeInterface.scp";
constexpr const char* BACKGROUND_FILE = "jpg\\I_livre_fond.jpg";
constexpr const char* PAGE_SOUND = "N_Page";
// Opening lays every page out up to this one, which no book reaches, and then shows the last.
constexpr int32_t OPENING_PAGE = 1000;
constexpr float SIDE_SPACING = 0.026041668f;
constexpr float PX_X = 0.0009765625f;  // 1 / 1024
constexpr float PX_Y = 0.0013020834f;  // 1 / 768

// Entry widgets: the text's font, colour and width; the picture's place on its side.
constexpr uint8_t TEXT_FONT = 8;
constexpr uint32_t TEXT_COLOUR = 0xFF000000u;
constexpr float TEXT_WIDTH = 0.34375f;
constexpr int32_t ALIGN_CENTRED = 2;
constexpr float SPRITE_X = 0.14204545f;
constexpr float SPRITE_W = 0.71590906f;
constexpr float SPRITE_H = -0.0017921147f; // negative: the picture's own height

struct SRect
{
    float x, y, w, h;
};
constexpr SRect LEFT_SIDE = {78, 92, 387, 558};
constexpr SRect RIGHT_SIDE = {559, 86, 387, 558};

struct SButton
{
    const char* widget;
    const char* item;
    const char* sprite;
    SRect rect;
    int32_t hint;
};
constexpr SButton BUTTONS[] = {
    {"Start", "BStart", "Spr\\I_livre_debut.SPR", {235, 666, 28, 27}, 52},
    {"Previous", "BPrev", "Spr\\I_livre_precedent.SPR", {277, 666, 27, 27}, 51},
    {"Next", "BNext", "Spr\\I_livre_suivant.SPR", {719, 666, 28, 27}, 50},
    {"End", "BEnd", "Spr\\I_livre_fin.SPR", {759, 666, 27, 27}, 53},
};

// Positions counted from 1 at which a page side ends whatever its room: 11, 17, 23 ...
bool IsSixthPosition(size_t p) { return p > 5 && (p - 5) % 6 == 0; }

// Returns an empty string, never null, when there is no core or no text for the id.
const char* Text(int32_t id)
{
    CCore* core = CCore::PeekCore();
    const char* text = core ? core->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

CWidgetGroup* MakeGroup(const char* name, const SRect& r)
{
    // Rectangles are given in 1024x768 pixels and turned into fractions: LEFT_SIDE's x of 78
    // becomes 78/1024 ≈ 0.0762 and its y of 92 becomes 92/768 ≈ 0.1198.
    return new (std::nothrow)
        CWidgetGroup(name, r.x * PX_X, r.y * PX_Y, r.w * PX_X, r.h * PX_Y, ANCHOR_RELATIVE, HINT_NONE, true, false);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Page layout

void FillBookPages(const std::vector<CBookEntry>& entries, int32_t currentPage, int32_t& pageCount,
                   IBookSides& sides)
{
    // n restarts at 0 on every call, so each page is found by laying out every page before it
    // again.
    size_t n = 0;
    int32_t completed = 0;
    // completed counts finished double pages, and pageCount is raised to one past it but never
    // lowered: with completed at 3 and pageCount at 2, pageCount becomes 4.
    auto completePage = [&] {
        ++completed;
        if (completed >= pageCount)
            pageCount = completed + 1;
    };
    // Each pass lays out one double page. The loop stops once completed reaches currentPage, so
    // that page stays on the sides; if the entries run out first, the last partial page stays
    // there instead.
    while (n < entries.size() && completed < currentPage)
    {
        // The sides are emptied at the start of each page, so only the page laid out last remains.
        sides.ClearSides();
        int32_t side = 0;
        bool pageDone = false;
        while (n < entries.size() && !pageDone)
        {
            const size_t p = n + 1;
            // With every entry fitting and none ending a side, page 1 gets entries 1 to 11 on the
            // left (position 11 ends it) and 12 to 17 on the right (position 17 ends it).
            const bool sixth = IsSixthPosition(p);
            // Count is compared with this value afterwards, so a Place that added nothing (an
            // unknown kind or a failed allocation) is not removed again.
            const size_t before = sides.Count(side);
            sides.Place(side, n);
            bool endSide = entries[n].EndsSide() || sixth;
            if (!sixth && !sides.Fits(side))
            {
                // The entry does not fit but the side already holds others: n is not advanced, so
                // the same entry is tried again on the right side or on the next page's empty left
                // side.
                if (before > 0)
                {
                    // The entry goes to the next side, or opens the next page.
                    if (sides.Count(side) > before)
                        sides.RemoveLast(side);
                    if (side == 0)
                        side = 1;
                    else
                    {
                        // The right side is full, so the page is complete and the entry that did
                        // not fit opens the next page.
                        completePage();
                        pageDone = true;
                    }
                    continue;
                }
                // Too tall for an empty side: it stands there alone, cut by the side.
                endSide = true;
            }
            if (endSide)
            {
                if (side == 0)
                    side = 1;
                else
                {
                    side = 0;
                    // An entry that ends the right side as the very last entry completes no page,
                    // so no empty trailing page is counted.
                    if (n + 1 < entries.size())
                    {
                        completePage();
                        pageDone = true;
                    }
                }
            }
            ++n;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The page

CIdeogrammeInterface::CIdeogrammeInterface(int32_t width, int32_t height) : CInterface(width, height) {}

// The qualified call runs this class's Release.
CIdeogrammeInterface::~CIdeogrammeInterface() { CIdeogrammeInterface::Release(); }

bool CIdeogrammeInterface::Create(const char* scriptFile)
{
    CWarpItem::LockWarp();
    // The flag records the lock before the base Create can fail, so Release unlocks it even after
    // an early return.
    m_bWarpLocked = true;
    if (!CInterface::Create(scriptFile))
        return false;
    CCore* core = CCore::GetCore();
    m_pBackground = new (std::nothrow) CJpegItem();
    if (m_pBackground)
        m_pBackground->Create("JPGBackground", BACKGROUND_FILE, core->GetWindow(), 0.0f, 0.0f);

    // Null when the main interface is not a CGameInterface; every use of the borrowed parts checks
    // it.
    m_pGameInterface = dynamic_cast<CGameInterface*>(core->GetMainInterface());
    if (m_pGameInterface)
    {
        // m_HudVisibility is the same object Release later hands to RestoreHud.
        m_pGameInterface->HideHud(m_pRoot, m_HudVisibility);
        m_pGameInterface->HideAllParts();
        m_pGameInterface->ShowBackToGame(true);
    }

    m_pContent = new (std::nothrow) CWidgetGroup("", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    if (m_pContent)
    {
        m_pContent->Enable(false);
        m_pPages[0] = MakeGroup("Page1", LEFT_SIDE);
        m_pPages[1] = MakeGroup("Page2", RIGHT_SIDE);
        for (CWidgetGroup* page : m_pPages)
            m_pContent->AddChild(page, false);
        m_pRoot->AddChild(m_pContent, false);
    }
    BuildButtons();

    ReloadBackground();
    // A current page beyond any book makes FillBookPages lay out every page and count them all.
    // The count then becomes the current page, with no second fill.
    BookCurrentPage() = OPENING_PAGE;
    FillPages();
    BookCurrentPage() = BookPageCount();
    UpdateButtons();
    return PostCreate(scriptFile);
}

void CIdeogrammeInterface::BuildButtons()
{
    // The slots are in the same order as BUTTONS: Start, Previous, Next, End.
    CWidget** slots[] = {&m_pStart, &m_pPrevious, &m_pNext, &m_pEnd};
    for (size_t i = 0; i < 4; ++i)
    {
        const SButton& b = BUTTONS[i];
        auto* widget = new (std::nothrow) CWidget(b.widget, b.rect.x * PX_X, b.rect.y * PX_Y, b.rect.w * PX_X,
                                                  b.rect.h * PX_Y, ANCHOR_RELATIVE, b.hint, true, false);
        if (!widget)
            continue;
        auto* button = new (std::nothrow) CButtonItem2();
        // A button that fails to create is deleted, and its widget is still added without an item,
        // which UpdateButtons then skips.
        if (button && button->Create(b.item, 0.0f, 0.0f, b.sprite, nullptr, 0, -1.0f, 0, 0, 0.0f, false, false, false))
        {
            button->SetScript(m_nScript);
            button->SetNotify(true, reinterpret_cast<uintptr_t>(this));
            widget->AttachItem(button);
        }
        else
            delete button;
        widget->m_bPlaceItem = false;
        m_pRoot->AddChild(widget, false);
        *slots[i] = widget;
    }
}

void CIdeogrammeInterface::ReloadBackground()
{
    if (m_pBackground)
        m_pBackground->LoadPicture(BACKGROUND_FILE);
}

void CIdeogrammeInterface::FillPages()
{
    for (CWidgetGroup* page : m_pPages)
        if (page)
            page->m_fSpacing = SIDE_SPACING;
    FillBookPages(GetBookEntries(), BookCurrentPage(), BookPageCount(), *this);
    for (CWidgetGroup* page : m_pPages)
        if (page)
            page->SetLayout(LAYOUT_STACK_DOWN);
}

void CIdeogrammeInterface::UpdateButtons()
{
    const int32_t page = BookCurrentPage();
    const int32_t count = BookPageCount();
    const struct
    {
        CWidget* widget;
        bool enabled;
    } states[] = {{m_pStart, page != 1}, {m_pPrevious, page > 1}, {m_pNext, page < count}, {m_pEnd, page < count}};
    for (const auto& state : states)
        if (state.widget && state.widget->m_pItem)
            state.widget->m_pItem->Enable(state.enabled);
}

// Sound first, then a full relayout from the first entry up to the new page.
void CIdeogrammeInterface::TurnTo(int32_t page)
{
    if (m_pGameInterface)
        m_pGameInterface->SoundEvent(PAGE_SOUND, 0);
    BookCurrentPage() = page;
    ReloadBackground();
    FillPages();
    UpdateButtons();
}

void CIdeogrammeInterface::PrevPage()
{
    if (BookCurrentPage() > 1)
        TurnTo(BookCurrentPage() - 1);
}

void CIdeogrammeInterface::NextPage()
{
    if (BookCurrentPage() < BookPageCount())
        TurnTo(BookCurrentPage() + 1);
}

void CIdeogrammeInterface::FirstPage()
{
    if (BookCurrentPage() != 1)
        TurnTo(1);
}

void CIdeogrammeInterface::LastPage()
{
    if (BookCurrentPage() != BookPageCount())
        TurnTo(BookPageCount());
}

const char* CIdeogrammeInterface::SendCommand(const char* name, const char*)
{
    if (name && strcasecmp(name, "FirstPage") == 0)
    {
        // Like TurnTo(1) but silent, and it runs even when the book is already on page 1.
        BookCurrentPage() = 1;
        ReloadBackground();
        FillPages();
        UpdateButtons();
    }
    return nullptr;
}

void CIdeogrammeInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Events whose argument is not 1 are ignored.
    if (!widget || argument != 1)
        return;
    // The back-to-game button belongs to the borrowed in-game interface; it is null when no such
    // interface exists.
    CWidget* back = m_pGameInterface ? m_pGameInterface->m_pBackToGame : nullptr;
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
        else if (widget == back)
            m_pGameInterface->PlayBackSound();
    }
    else if (code == WIDGET_RELEASE && widget == back)
        CScriptFunction::StopPuzzle();
}

void CIdeogrammeInterface::ClearSides()
{
    // Empties each side through RemoveLast, picking the side's index by comparing the group with
    // m_pPages[0].
    for (CWidgetGroup* page : m_pPages)
        while (page && !page->m_Children.empty())
            RemoveLast(page == m_pPages[0] ? 0 : 1);
}

void CIdeogrammeInterface::Place(int32_t side, size_t entry)
{
    CWidgetGroup* page = m_pPages[side ? 1 : 0];
    const std::vector<CBookEntry>& entries = GetBookEntries();
    if (!page || entry >= entries.size())
        return;
    const CBookEntry& e = entries[entry];
    char name[300];
    char widgetName[300];
    CItem* item = nullptr;
    CWidget* widget = nullptr;
    if (e.m_nKind == BOOK_TEXT)
    {
        // The entry's index in the names makes each widget's name unique within the book.
        std::snprintf(name, sizeof(name), "BookTxt%zu", entry);
        std::snprintf(widgetName, sizeof(widgetName), "BookWTxt%zu", entry);
        auto* text = new (std::nothrow) CTxtItem();
        const uint32_t colour = TEXT_COLOUR;
        if (text && text->Create(name, Text(e.m_nTextId), TEXT_FONT, colour, 0.0f, 0.0f, ALIGN_CENTRED, 0, TEXT_WIDTH,
                                 -1.0f))
            item = text;
        else
            delete text;
        widget = new (std::nothrow)
            CWidget(widgetName, 0.0f, 0.0f, 1.0f, -1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    }
    else if (e.m_nKind == BOOK_SPRITE)
    {
        std::snprintf(name, sizeof(name), "BookSpr(%zu %s", entry, e.m_SpriteFile.c_str());
        std::snprintf(widgetName, sizeof(widgetName), "BookWSpr( %zu %s )", entry, e.m_SpriteFile.c_str());
        auto* sprite = new (std::nothrow) CSprItem();
        if (sprite)
        {
            // A picture that cannot be loaded keeps an empty sheet: its place stays in the book.
            sprite->Create(name, e.m_SpriteFile.c_str(), -1, 0.0f, 0.0f, 1024, 768, false);
            item = sprite;
        }
        widget = new (std::nothrow)
            CWidget(widgetName, SPRITE_X, 0.0f, SPRITE_W, SPRITE_H, ANCHOR_RELATIVE, HINT_NONE, true, false);
    }
    else
        return;
    // Without a widget the item is deleted, and Count does not grow, so FillBookPages removes
    // nothing.
    if (!widget)
    {
        delete item;
        return;
    }
    if (item)
        widget->AttachItem(item);
    widget->m_nItemAnchor = ANCHOR_DEFAULT;
    widget->m_bPlaceItem = true;
    widget->Enable(false);
    page->AddChild(widget, false);
}

bool CIdeogrammeInterface::Fits(int32_t side)
{
    CWidgetGroup* page = m_pPages[side ? 1 : 0];
    // A missing side counts as fitting, so the layout never stalls on it.
    return !page || page->CanLayout(LAYOUT_STACK_DOWN);
}

size_t CIdeogrammeInterface::Count(int32_t side)
{
    CWidgetGroup* page = m_pPages[side ? 1 : 0];
    return page ? page->m_Children.size() : 0;
}

void CIdeogrammeInterface::RemoveLast(int32_t side)
{
    CWidgetGroup* page = m_pPages[side ? 1 : 0];
    if (!page || page->m_Children.empty())
        return;
    // The widget is detached from the group before being deleted.
    CWidget* last = page->m_Children.back();
    page->RemoveChild(last);
    delete last;
}

void CIdeogrammeInterface::Update(int32_t time)
{
    CInterface::Update(time);
    if (m_pGameInterface)
        m_pGameInterface->LeaveScreenDuringLine(*this);
    CCore* core = CCore::GetCore();
    if (CDecor* decor = core->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
    // The page script is updated only when one was loaded.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
}

void CIdeogrammeInterface::Draw()
{
    // The background is drawn first so the page's widgets appear over it.
    if (m_pBackground)
        m_pBackground->Draw();
    CInterface::Draw();
}

void CIdeogrammeInterface::PreRefresh()
{
    if (m_pGameInterface)
        m_pGameInterface->PreRefresh();
    CInterface::PreRefresh();
    if (m_pBackground)
        m_pBackground->PreRefresh();
}

void CIdeogrammeInterface::Refresh()
{
    if (m_pGameInterface)
        m_pGameInterface->Refresh();
    CInterface::Refresh();
    if (m_pBackground)
        m_pBackground->Refresh();
}

void CIdeogrammeInterface::Release()
{
    // Recorded before the base Release runs; the mouse is centred only when the page had been
    // built.
    const bool wasBuilt = m_pRoot != nullptr;
    if (m_pGameInterface && m_pRoot)
        m_pGameInterface->RestoreHud(m_pRoot, m_HudVisibility, true);
    m_pGameInterface = nullptr;
    if (m_pBackground)
    {
        m_pBackground->Release();
        delete m_pBackground;
        m_pBackground = nullptr;
    }
    CInterface::Release();
    m_pContent = nullptr;
    // The sides and buttons hang under m_pRoot; their pointers are nulled after the base Release
    // so none is used again.
    m_pPages[0] = m_pPages[1] = nullptr;
    m_pStart = m_pPrevious = m_pNext = m_pEnd = nullptr;
    if (wasBuilt)
        CScriptFunction::CenterMouse();
    if (m_bWarpLocked)
        CWarpItem::UnlockWarp();
    // Reset so a second Release (the destructor after an explicit call) does not unlock twice.
    m_bWarpLocked = false;
}

// ---------------------------------------------------------------------------------------------
// The module

// Any question to the learned table sets it up.
CIdeogramme::CIdeogramme(int32_t fromScene) : m_nFromScene(fromScene) { IsKnownIdeogram(IDEOGRAM_ALWAYS_KNOWN); }

CIdeogramme::~CIdeogramme() { CIdeogramme::Release(); }

bool CIdeogramme::Init()
{
    if (!CScriptObject::Create("Ideogramme", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    // The interface that was current is kept before the page replaces it.
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CIdeogrammeInterface(1024, 768);
    if (!m_pPage)
        return false;
    // The page becomes current before Create; if Create fails, Release still sees it as current
    // and gives the slot back.
    core->SetCurrentInterface(m_pPage);
    if (!m_pPage->Create(PAGE_SCRIPT))
        return false;
    // Without a module script, Init succeeds.
    return !m_pScriptManager || m_nScript == -1 || m_pScriptManager->InitializeScript(m_nScript);
}

void CIdeogramme::Release()
{
    if (m_pPage)
    {
        CCore* core = CCore::PeekCore();
        // The previous interface is restored only if the page is still current, so an interface
        // set in the meantime is kept.
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPrevious);
        delete m_pPage;
        m_pPage = nullptr;
    }
    m_pPrevious = nullptr;
    CScriptObject::Release();
}
