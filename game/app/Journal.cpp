/*
 * Keeps the journal's single entry list with its page numbers, lays the entries out page by page
 * into two stacked columns, and runs the journal screen. AddJournalEntry and AddJournalSprite
 * append entries after a duplicate check. FillJournalColumns rebuilds pages from the first entry
 * and calls back into CJournalInterface::BuildEntry for each widget until the current page sits in
 * the columns. CJournalInterface::Create lays out up to an unreachable page to count the pages,
 * then pins the current page and the count to the last page. Each page turn changes
 * GetJournal().currentPage and refills through ShowPage. CJournal puts the page in as the core's
 * current interface and puts the previous one back on release.
 */
#include "game/app/Journal.h"

#include "core/Core.h"
#include "game/app/GameApp.h"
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
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

// ---------------------------------------------------------------------------------------------
// The list

SJournalState& GetJournal()
{
    // Function-local static, built on first call, so the order of static initialisation never
    // matters; the list functions, the layout and the page all work on this same object.
    static SJournalState journal{{}, 1, 1};
    return journal;
}

int32_t ClearJournal()
{
    SJournalState& journal = GetJournal();
    journal.entries.clear();
    // Pages count from 1, not 0: UpdatePageButtons and the page turns treat 1 as the first page,
    // and an empty journal still has one page.
    journal.currentPage = 1;
    journal.pageCount = 1;
    return 1;
}

bool AddJournalEntry(JournalEntryKind kind, int32_t id, const std::string& text1, const std::string& text2)
{
    SJournalState& journal = GetJournal();
    // Linear scan, so each add costs time in proportion to the list; a refused entry leaves the
    // list and both page numbers untouched.
    for (const CJournalEntry& entry : journal.entries)
        if (entry.id == id)
            return false;
    journal.entries.push_back({kind, id, text1, text2});
    return true;
}

bool AddJournalSprite(const std::string& file)
{
    SJournalState& journal = GetJournal();
    for (const CJournalEntry& entry : journal.entries)
        if (entry.kind == JOURNAL_SPRITE && strcasecmp(entry.text1.c_str(), file.c_str()) == 0)
            return false;
    // Sprites are stored with id -1, so once any sprite is listed a later AddJournalEntry with id
    // -1 is refused by its id check.
    journal.entries.push_back({JOURNAL_SPRITE, -1, file, ""});
    return true;
}

// ---------------------------------------------------------------------------------------------
// The layout

namespace
{
// The gap between two entries of a column: 20 pixels of 768.
constexpr float ENTRY_SPACING = 0.026041668f;

// Always deletes the last child; the loop ends only because a widget's destructor takes it out of
// m_Children, as the comment below says.
void EmptyColumn(CWidgetGroup* column)
{
    while (!column->m_Children.empty())
        delete column->m_Children.back(); // a deleted widget leaves its group
}
} // namespace

int32_t FillJournalColumns(CWidgetGroup* left, CWidgetGroup* right, size_t count, int32_t currentPage,
                           int32_t& pageCount, const JournalWidgetBuilder& build)
{
    // The gap is set before any widget is built, so every CanLayout test below measures with it.
    left->m_fSpacing = ENTRY_SPACING;
    right->m_fSpacing = ENTRY_SPACING;
    size_t next = 0;
    int32_t completed = 0;
    // Each outer pass starts a fresh page at the entry where the last one stopped, with both
    // columns emptied. For example, with currentPage 2: pass one fills page 1 and overflows at
    // entry 5, so completed becomes 1. Pass two lays out entries from 5 onward. If it overflows
    // again, completed becomes 2 and the loop stops with page 2 in the columns. If the entries run
    // out first, completed stays 1. With count 0 no pass runs and the columns are not touched.
    while (next < count && completed < currentPage)
    {
        EmptyColumn(left);
        EmptyColumn(right);
        CWidgetGroup* column = left;
        while (next < count)
        {
            CWidget* widget = build(next, column);
            // A null widget, for an entry that shows nothing, counts as placed and takes no room;
            // the next entry is tried in the same column.
            if (!widget || column->CanLayout(LAYOUT_STACK_DOWN))
            {
                ++next;
                continue;
            }
            // Alone in its column and still too tall: it stays there, cut by the column, rather
            // than push every following entry off one empty page after another.
            if (column->m_Children.size() == 1)
            {
                ++next;
                continue;
            }
            // The overflowing widget is deleted, which removes it from the column, and next stays
            // on it. The same entry is then built again at the top of the right column or of the
            // next page.
            delete widget;
            if (column == left)
            {
                column = right;
                continue;
            }
            // A page is counted only when the right column overflows. A pass that ends because the
            // entries ran out leaves its page uncounted, which is why callers add 1 for the last
            // page.
            ++completed;
            // pageCount can only grow here; a count set earlier is never lowered.
            if (completed >= pageCount)
                pageCount = completed + 1;
            break;
        }
    }
    // Layout is applied once, to the widgets the final pass left, after the last page's contents
    // are settled.
    left->SetLayout(LAYOUT_STACK_DOWN);
    right->SetLayout(LAYOUT_STACK_DOWN);
    return completed;
}

// ---------------------------------------------------------------------------------------------
// The page

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Journal.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\JournalInterface.scp";
constexpr const char* BACKGROUND_FILE = "Jpg\\I_JournalFond.jpg";
constexpr const char* FRAME_FILE = "spr\\I_journal_cadre.SPR";
constexpr float REF_W = 1024.0f;
constexpr float REF_H = 768.0f;
constexpr int32_t REF_SCREEN_W = 1024;
constexpr int32_t REF_SCREEN_H = 768;
// The journal opens past any page it can have, so that the layout runs to the last one.
constexpr int32_t OPEN_PAGE = 1000;
constexpr uint8_t TEXT_FONT = 8;
constexpr uint32_t TEXT_COLOUR = 0xFFF0F0F0u;
// The thumbnails' rectangles in their column: a video's, and every other picture's.
constexpr float VIDEO_X = 0.2775f, VIDEO_W = 0.4375f;
constexpr float PICTURE_X = 0.14204545f, PICTURE_W = 0.71590906f;
// The prefixes the click handler tells the thumbnails by, and how long they are.
constexpr const char* VIDEO_PREFIX = "JournalWVid";
constexpr const char* COMICS_PREFIX = "JournalWCom";
constexpr const char* PICTURE_PREFIX = "JournalWPic";
// Each of the three prefixes is 11 characters long. BuildEntry's widget names follow the prefix
// with "( index text )", and EntryOfWidget starts reading at this offset.
constexpr size_t PREFIX_LENGTH = 11;
// A picture entry whose second text is this (or empty) cannot be opened.
constexpr const char* CLOSED_PICTURE = "--";

// One page button's widget name, rectangle in 1024x768 pixels, hint, button item name, sprite file
// and the script command a click sends. The array order Start, Previous, Next, End matches the
// member array in BuildButtons and the lookup in OnEvent.
struct PageButton
{
    const char* widget;
    float x, y, w, h;
    int32_t hint;
    const char* button;
    const char* sprite;
    const char* command;
};

const PageButton PAGE_BUTTONS[] = {
    {"Start", 433, 682, 28, 27, 52, "BStart", "Spr\\I_journal_debut.SPR", "JournalStart"},
    {"Previous", 475, 682, 28, 27, 51, "BPrev", "Spr\\I_journal_precedent.SPR", "JournalPrev"},
    {"Next", 518, 682, 27, 27, 50, "BNext", "Spr\\I_journal_suivant.SPR", "JournalNext"},
    {"End", 558, 682, 27, 27, 53, "BEnd", "Spr\\I_journal_fin.SPR", "JournalEnd"},
};

struct ColumnRect
{
    const char* name;
    float x, y, w, h;
};
// Column rectangles in reference pixels; BuildEntry also uses their widths to wrap text.
const ColumnRect LEFT_COLUMN{"texts1", 77, 70, 397, 562};
const ColumnRect RIGHT_COLUMN{"texts2", 543, 70, 388, 562};

template <class Widget>
Widget* MakeWidget(const char* name, float x, float y, float w, float h, int32_t hint = HINT_NONE,
                   bool resizable = false)
{
    // Answers null instead of throwing when allocation fails; positions and sizes are screen
    // fractions under ANCHOR_RELATIVE.
    return new (std::nothrow) Widget(name, x, y, w, h, ANCHOR_RELATIVE, hint, resizable, false);
}

template <class Widget>
Widget* MakePixelWidget(const char* name, float x, float y, float w, float h, int32_t hint)
{
    // Converts reference pixels to fractions: the Start button's x of 433 becomes 433/1024, about
    // 0.423.
    return MakeWidget<Widget>(name, x / REF_W, y / REF_H, w / REF_W, h / REF_H, hint);
}

CCore* Core() { return CCore::GetCore(); }

const char* LocalText(int32_t id)
{
    // Negative ids never reach the string table, and a missing string becomes empty; BuildEntry
    // treats an empty string as nothing to show.
    const char* text = id >= 0 ? Core()->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

// Decor and scene ambience behind the page goes on.
void UpdateAmbience()
{
    if (CDecor* decor = Core()->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
}

bool HasPrefix(const CWidget* widget, const char* prefix)
{
    // Case-insensitive and limited to the first 11 characters, so a name only has to start with
    // the prefix; a null widget never matches.
    return widget && strncasecmp(widget->m_Name.c_str(), prefix, PREFIX_LENGTH) == 0;
}
} // namespace

// Calls Release by qualified name so the call doesn't dispatch virtually during destruction;
// m_bBuilt makes the call return at once when Release already ran.
CJournalInterface::~CJournalInterface() { CJournalInterface::Release(); }

bool CJournalInterface::Create(const char* scriptFile)
{
    // Locked before anything is built. Release unlocks it later, but at the early return below
    // m_bBuilt is still false and Release would skip, so that branch unlocks it itself.
    CWarpItem::LockWarp();
    if (!CInterface::Create(scriptFile))
    {
        // Nothing opens: the panorama is free to turn again.
        CWarpItem::UnlockWarp();
        return false;
    }
    // Set before the page is built, so from here on Release undoes the HUD borrowing and the warp
    // lock.
    m_bBuilt = true;
    // Null when the main interface is not a CGameInterface; the later uses of m_pGame are guarded
    // by that.
    m_pGame = dynamic_cast<CGameInterface*>(Core()->GetMainInterface());
    BuildPage();
    if (m_pGame)
    {
        // HideHud records in m_SavedHud what was visible, and Release gives it back to RestoreHud.
        m_pGame->HideHud(m_pRoot, m_SavedHud);
        m_pGame->HideAllParts();
        m_pGame->ShowBackToGame(true);
    }
    // Added to the root hidden and disabled; it only shows once ShowPicture gives it an item.
    if ((m_pPicture = MakeWidget<CWidget>("WPicture", 0.0f, 0.0f, 1.0f, 1.0f)))
    {
        m_pPicture->Enable(false);
        m_pPicture->SetVisible(false);
        m_pRoot->AddChild(m_pPicture, false);
    }
    return PostCreate(scriptFile);
}

void CJournalInterface::BuildPage()
{
    if ((m_pContent = MakeWidget<CWidgetGroup>("", 0.0f, 0.0f, 1.0f, 1.0f)))
        m_pContent->Enable(false);
    LoadBackground();
    BuildButtons();
    m_pLeft = MakePixelWidget<CWidgetGroup>(LEFT_COLUMN.name, LEFT_COLUMN.x, LEFT_COLUMN.y, LEFT_COLUMN.w,
                                            LEFT_COLUMN.h, HINT_NONE);
    m_pRight = MakePixelWidget<CWidgetGroup>(RIGHT_COLUMN.name, RIGHT_COLUMN.x, RIGHT_COLUMN.y, RIGHT_COLUMN.w,
                                             RIGHT_COLUMN.h, HINT_NONE);
    SJournalState& journal = GetJournal();
    journal.currentPage = OPEN_PAGE;
    const int32_t completed = FillPage();
    // FillPage ran with currentPage 1000, so it stopped only when the entries ran out, with the
    // last page in the columns. If the entries fill two pages and part of a third, completed is 2,
    // and the current page and the count both become 3.
    journal.pageCount = journal.currentPage = completed + 1;
    UpdatePageButtons();
    // Without a content group the columns have no parent, so they are deleted and nulled; FillPage
    // then finds them null and lays nothing out.
    if (m_pContent)
    {
        m_pContent->AddChild(m_pLeft, false);
        m_pContent->AddChild(m_pRight, false);
        m_pRoot->AddChild(m_pContent, false);
    }
    else
    {
        delete m_pLeft;
        delete m_pRight;
        m_pLeft = m_pRight = nullptr;
    }
}

void CJournalInterface::BuildButtons()
{
    // The frame sprite is made at the full reference screen size and left where it is
    // (m_bPlaceItem false); the widget is disabled.
    if ((m_pFrame = MakePixelWidget<CWidget>("FdBtnsZoom", 48, 39, 972, 687, HINT_NONE)))
    {
        auto* frame = new (std::nothrow) CSprItem();
        if (frame && frame->Create("SPR_FdBtnsZoom", FRAME_FILE, -1, 0.0f, 0.0f, REF_SCREEN_W, REF_SCREEN_H, false))
            m_pFrame->AttachItem(frame);
        else
            delete frame;
        m_pFrame->m_bPlaceItem = false;
        m_pFrame->Enable(false);
        m_pRoot->AddChild(m_pFrame, false);
    }
    // Pointers to the four members in PAGE_BUTTONS order, so one loop fills them all; a widget
    // that fails to allocate leaves its member null.
    CWidget** widgets[] = {&m_pStart, &m_pPrevious, &m_pNext, &m_pEnd};
    for (size_t i = 0; i < 4; ++i)
    {
        const PageButton& b = PAGE_BUTTONS[i];
        CWidget* widget = MakePixelWidget<CWidget>(b.widget, b.x, b.y, b.w, b.h, b.hint);
        *widgets[i] = widget;
        if (!widget)
            continue;
        auto* button = new (std::nothrow) CButtonItem2();
        if (button &&
            button->Create(b.button, 0.0f, 0.0f, b.sprite, nullptr, 0, -1.0f, 0, 0, 0.0f, false, false, false))
        {
            button->SetScript(m_nScript);
            button->SetNotify(true, reinterpret_cast<uintptr_t>(this));
            widget->AttachItem(button);
        }
        else
            delete button;
        // The widget is enabled and added even when its button item failed; UpdatePageButtons then
        // finds no item on it to toggle.
        widget->m_bPlaceItem = false;
        widget->Enable(true);
        m_pRoot->AddChild(widget, false);
    }
}

void CJournalInterface::LoadBackground()
{
    // The earlier background is dropped first, so at most one is held although this runs at build
    // time, on each page turn and on each Refresh.
    DropBackground();
    m_pBackground = new (std::nothrow) CJpegItem();
    if (!m_pBackground)
        return;
    m_pBackground->Create("JpgJournal", BACKGROUND_FILE, Core()->GetWindow(), 0.0f, 0.0f);
    m_pBackground->SetVisible(true);
}

void CJournalInterface::DropBackground()
{
    if (!m_pBackground)
        return;
    // Released, deleted, then nulled, so Draw and a second drop both see no background.
    m_pBackground->Release();
    delete m_pBackground;
    m_pBackground = nullptr;
}

// Builds one entry's widget at the back of the column. Thumbnail widget names carry the entry
// index after the prefix, such as "JournalWVid( 3 clip )", which EntryOfWidget and ThumbnailText
// read back on a click. Videos and comics put text2 in the name; sprites and pictures put text1.
CWidget* CJournalInterface::BuildEntry(size_t index, CWidgetGroup* column)
{
    const CJournalEntry& entry = GetJournal().entries[index];
    const int n = int(index);
    // snprintf truncates a carried text that would overflow these 600-byte buffers.
    char itemName[600], widgetName[600];
    CItem* item = nullptr;
    float x = 0.0f, w = -1.0f;
    // The hint starts as the entry's id; text and sprite entries set it back to HINT_NONE below.
    int32_t hint = entry.id;
    bool enabled = true;
    switch (entry.kind)
    {
    case JOURNAL_TEXT: {
        std::snprintf(itemName, sizeof itemName, "JournalTxt%d", n);
        std::snprintf(widgetName, sizeof widgetName, "JournalWTxt%d", n);
        // A text the string table lacks is empty: it shows nothing and takes no room.
        const char* string = LocalText(entry.id);
        if (!*string)
            return nullptr;
        auto* text = new (std::nothrow) CTxtItem();
        // The text wraps to its column's width as a screen fraction: the left column's 397 pixels
        // give 397/1024, about 0.388.
        const float width = (column == m_pRight ? RIGHT_COLUMN.w : LEFT_COLUMN.w) / REF_W;
        if (!text ||
            !text->Create(itemName, string, TEXT_FONT, TEXT_COLOUR, 0.0f, 0.0f, ALIGN_JUSTIFIED, 0, width, -1.0f))
        {
            delete text;
            return nullptr;
        }
        item = text;
        hint = HINT_NONE;
        // Text widgets are disabled; comics always stay enabled, and pictures only when they can
        // be opened.
        enabled = false;
        break;
    }
    case JOURNAL_VIDEO:
    case JOURNAL_SPRITE: {
        const bool video = entry.kind == JOURNAL_VIDEO;
        const std::string& carried = video ? entry.text2 : entry.text1;
        std::snprintf(itemName, sizeof itemName, video ? "JournalVid(%d %s)" : "JournalSpr(%d %s", n,
                      carried.c_str());
        std::snprintf(widgetName, sizeof widgetName, video ? "JournalWVid( %d %s )" : "JournalWSpr( %d %s )", n,
                      carried.c_str());
        auto* sprite = new (std::nothrow) CSprItem();
        if (sprite)
            sprite->Create(itemName, entry.text1.c_str(), -1, 0.0f, 0.0f, video ? 800 : REF_SCREEN_W,
                           video ? 600 : REF_SCREEN_H, false);
        item = sprite;
        x = video ? VIDEO_X : PICTURE_X;
        w = video ? VIDEO_W : PICTURE_W;
        if (!video)
            hint = HINT_NONE;
        break;
    }
    case JOURNAL_COMICS:
    case JOURNAL_PICTURE: {
        const bool comics = entry.kind == JOURNAL_COMICS;
        const std::string& carried = comics ? entry.text2 : entry.text1;
        std::snprintf(itemName, sizeof itemName, comics ? "JournalCom(%d %s" : "JournalPic(%d %s", n,
                      carried.c_str());
        std::snprintf(widgetName, sizeof widgetName, comics ? "JournalWCom( %d %s )" : "JournalWPic( %d %s )", n,
                      carried.c_str());
        auto* picture = new (std::nothrow) CJpegItem();
        if (picture)
            picture->Create(itemName, entry.text1.c_str(), Core()->GetWindow(), 0.0f, 0.0f);
        item = picture;
        x = PICTURE_X;
        w = PICTURE_W;
        if (!comics)
            enabled = !(entry.text2.empty() || entry.text2 == CLOSED_PICTURE);
        break;
    }
    default:
        return nullptr;
    }
    // A size of -1 is the item's, in fractions of the column. The widget is resizable: its column
    // scales it to the screen while it draws and tests the mouse.
    float h = -1.0f;
    if (item)
    {
        // Only an item without a set width is measured. A text 0.2 of the screen wide in a column
        // 0.4 wide gets w 0.5; h is measured whenever the column has a height.
        if (w < 0.0f && column->m_W > 0.0f)
            w = item->GetSizeX() / column->m_W;
        if (column->m_H > 0.0f)
            h = item->GetSizeY() / column->m_H;
    }
    CWidget* widget = MakeWidget<CWidget>(widgetName, x, 0.0f, w, h, hint, true);
    if (!widget)
    {
        // The item was never attached to a widget, so it is deleted here.
        delete item;
        return nullptr;
    }
    if (item)
        widget->AttachItem(item);
    widget->m_nItemAnchor = ANCHOR_DEFAULT;
    widget->m_bPlaceItem = true;
    widget->Enable(enabled);
    // Added at the back of the column, where FillJournalColumns's CanLayout and one-child tests
    // look for the newest widget.
    column->AddChild(widget, false);
    return widget;
}

int32_t CJournalInterface::FillPage()
{
    // Without both columns nothing is laid out and 0 pages are reported.
    if (!m_pLeft || !m_pRight)
        return 0;
    SJournalState& journal = GetJournal();
    // The journal's own pageCount goes by reference, so a fill can raise it.
    return FillJournalColumns(m_pLeft, m_pRight, journal.entries.size(), journal.currentPage, journal.pageCount,
                              [this](size_t index, CWidgetGroup* column) { return BuildEntry(index, column); });
}

void CJournalInterface::UpdatePageButtons()
{
    const SJournalState& journal = GetJournal();
    // Toggles the button item, not the widget; a widget without an item is left as it is.
    auto enable = [](CWidget* widget, bool on) {
        if (widget && widget->m_pItem)
            widget->m_pItem->Enable(on);
    };
    enable(m_pStart, journal.currentPage != 1);
    enable(m_pPrevious, journal.currentPage > 1);
    enable(m_pNext, journal.currentPage < journal.pageCount);
    enable(m_pEnd, journal.currentPage < journal.pageCount);
}

void CJournalInterface::ShowPage()
{
    LoadBackground();
    FillPage();
    UpdatePageButtons();
}

void CJournalInterface::PrevPage()
{
    // Page 1 is the first, so there is nothing to go back to.
    if (GetJournal().currentPage < 2)
        return;
    --GetJournal().currentPage;
    ShowPage();
}

void CJournalInterface::NextPage()
{
    if (GetJournal().currentPage >= GetJournal().pageCount)
        return;
    ++GetJournal().currentPage;
    ShowPage();
}

void CJournalInterface::FirstPage()
{
    if (GetJournal().currentPage == 1)
        return;
    GetJournal().currentPage = 1;
    ShowPage();
}

void CJournalInterface::LastPage()
{
    if (GetJournal().currentPage == GetJournal().pageCount)
        return;
    GetJournal().currentPage = GetJournal().pageCount;
    ShowPage();
}

const CJournalEntry* CJournalInterface::EntryOfWidget(const CWidget* widget, JournalEntryKind kind) const
{
    int index = -1;
    // Reads the index just after the prefix: for "JournalWCom( 4 page )", sscanf on "( 4 page )"
    // gives 4. The caller must pass a non-null widget with a name at least 11 characters long;
    // OnEvent checks HasPrefix first.
    if (std::sscanf(widget->m_Name.c_str() + PREFIX_LENGTH, "( %d", &index) != 1)
        return nullptr;
    const SJournalState& journal = GetJournal();
    // The index must be in range and its entry of the expected kind; otherwise the answer is null
    // and ThumbnailText falls back to the name.
    if (index < 0 || size_t(index) >= journal.entries.size() || journal.entries[size_t(index)].kind != kind)
        return nullptr;
    return &journal.entries[size_t(index)];
}

std::string CJournalInterface::ThumbnailText(const CWidget* widget, JournalEntryKind kind) const
{
    if (const CJournalEntry* entry = EntryOfWidget(widget, kind))
        return kind == JOURNAL_PICTURE ? entry->text1 : entry->text2;
    // Otherwise the name itself, when it reads back whole: "( index word )".
    const char* rest = widget->m_Name.c_str() + PREFIX_LENGTH;
    int index = 0, end = 0;
    char word[256] = {};
    // %255s stops at whitespace and %n records where, so the rest must be exactly " )". "( 2 clip
    // )" gives "clip", while "( 2 two words )" leaves " words )" and gives an empty string.
    if (std::sscanf(rest, "( %d %255s%n", &index, word, &end) != 2 || std::strcmp(rest + end, " )") != 0)
        return {};
    return word;
}

void CJournalInterface::ShowPicture(const std::string& file)
{
    // An empty name, which ThumbnailText gives when it reads nothing, shows nothing.
    if (!m_pPicture || file.empty())
        return;
    // The earlier picture goes first, so the widget never holds more than one.
    m_pPicture->DeleteItem();
    auto* picture = new (std::nothrow) CJpegItem();
    if (!picture)
        return;
    picture->Create("JpgPicture", file.c_str(), Core()->GetWindow(), 0.0f, 0.0f);
    // Over the whole screen, as large as it fits: at its own size it would only be a second copy
    // of its thumbnail.
    picture->SetSize(1.0f, 1.0f);
    picture->SetFitToBox(true);
    m_pPicture->AttachItem(picture);
    m_pPicture->m_bPlaceItem = true;
    m_pPicture->SetVisible(true);
    m_pPicture->Enable(true);
}

void CJournalInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Only events whose argument is 1 are handled; any other argument is ignored.
    if (!widget || argument != 1)
        return;
    CWidget* backToGame = m_pGame ? m_pGame->m_pBackToGame : nullptr;
    // Back to game acts on release and stops the puzzle; its click, handled further down, only
    // plays the back sound.
    if (code == WIDGET_RELEASE)
    {
        if (widget == backToGame)
            CScriptFunction::StopPuzzle();
        return;
    }
    if (code != WIDGET_CLIC)
        return;
    // Thumbnails are recognised by name because they are rebuilt on every page turn and the page
    // keeps no pointer to them.
    if (HasPrefix(widget, VIDEO_PREFIX))
    {
        const std::string video = ThumbnailText(widget, JOURNAL_VIDEO);
        if (!video.empty())
            Core()->StartVideo(video.c_str(), -1, -1, 640, 480, nullptr);
        return;
    }
    if (HasPrefix(widget, COMICS_PREFIX))
    {
        const std::string comics = ThumbnailText(widget, JOURNAL_COMICS);
        if (auto* game = dynamic_cast<CGameApp*>(Core()); game && !comics.empty())
            game->StartComics(comics.c_str());
        return;
    }
    if (HasPrefix(widget, PICTURE_PREFIX))
    {
        ShowPicture(ThumbnailText(widget, JOURNAL_PICTURE));
        return;
    }
    CWidget* const buttons[] = {m_pStart, m_pPrevious, m_pNext, m_pEnd};
    for (size_t i = 0; i < 4; ++i)
        if (widget == buttons[i])
        {
            // The page buttons send their script command instead of turning the page here; the
            // shared order of the two arrays makes index i pick the right command.
            CScriptFunction::SendCommand(PAGE_BUTTONS[i].command, "");
            return;
        }
    if (widget == backToGame)
    {
        m_pGame->PlayBackSound();
        return;
    }
    // A click on the full-screen picture hides it, disables it and frees its item.
    if (widget == m_pPicture)
    {
        m_pPicture->SetVisible(false);
        m_pPicture->Enable(false);
        m_pPicture->DeleteItem();
    }
}

void CJournalInterface::Update(int32_t time)
{
    // Base update first, then the borrowed interface's line handling and the ambience, and the
    // page script last.
    CInterface::Update(time);
    if (m_pGame)
        m_pGame->LeaveScreenDuringLine(*this);
    UpdateAmbience();
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
}

void CJournalInterface::Draw()
{
    if (m_pBackground)
        m_pBackground->Draw();
    CInterface::Draw();
}

void CJournalInterface::PreRefresh()
{
    if (m_pGame)
        m_pGame->PreRefresh();
    CInterface::PreRefresh();
    // PreRefresh drops the background and Refresh loads it again, so the JPEG is rebuilt around a
    // display refresh; the borrowed game interface goes through the same pair first.
    DropBackground();
}

void CJournalInterface::Refresh()
{
    if (m_pGame)
        m_pGame->Refresh();
    CInterface::Refresh();
    LoadBackground();
}

void CJournalInterface::Release()
{
    // Runs its body once per Create; the destructor's later call returns here.
    if (!m_bBuilt)
        return;
    m_bBuilt = false;
    if (m_pGame)
        m_pGame->RestoreHud(m_pRoot, m_SavedHud, true);
    m_pGame = nullptr;
    DropBackground();
    CInterface::Release();
    // The widgets were children of the root; the pointers are cleared so nothing later reaches
    // them through this page.
    m_pContent = m_pLeft = m_pRight = nullptr;
    m_pStart = m_pPrevious = m_pNext = m_pEnd = m_pFrame = m_pPicture = nullptr;
    // The mouse and the warp are only touched while a core exists.
    if (CCore::PeekCore())
    {
        CScriptFunction::CenterMouse();
        CWarpItem::UnlockWarp();
    }
}

// ---------------------------------------------------------------------------------------------
// The module

CJournal::~CJournal() { CJournal::Release(); }

bool CJournal::Init()
{
    if (!CScriptObject::Create("Journal", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    // The interface that was current is recorded before the journal page replaces it; Release puts
    // it back.
    m_pPreviousPage = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CJournalInterface(core->GetScreenWidth(), core->GetScreenHeight());
    if (!m_pPage)
        return false;
    // The page becomes current only after its Create succeeds. On failure m_pPreviousPage stays
    // set, and Release leaves the current interface alone because the journal page is not it.
    if (!m_pPage->Create(PAGE_SCRIPT))
    {
        delete m_pPage;
        m_pPage = nullptr;
        return false;
    }
    core->SetCurrentInterface(m_pPage);
    // Success also needs the module's script to exist and to initialize.
    return m_pScriptManager && m_nScript != -1 && m_pScriptManager->InitializeScript(m_nScript);
}

void CJournal::Release()
{
    // Switches back only if the journal page is still current, then deletes the page; its
    // destructor runs CJournalInterface::Release.
    if (m_pPreviousPage)
    {
        CCore* core = CCore::PeekCore();
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPreviousPage);
        delete m_pPage;
        m_pPage = nullptr;
        m_pPreviousPage = nullptr;
    }
    CScriptObject::Release();
}
