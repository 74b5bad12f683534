// The player's journal: one list of entries for the whole run (texts, video thumbnails, comics
// pages, pictures, sprites) that the scripts add as the story goes, with the current page and
// the page count of its screen. The list is what saved games keep.
//
// The journal screen (module `CJournal`, page `CJournalInterface`) lies over the in-game
// interface, whose parts it borrows except the back-to-game button. It lays the entries out in
// two columns over numbered pages, rebuilding every page from the first entry up to the current
// one at each turn, and opens on the last page. Its thumbnails play a video, start the comics
// screen or show a picture over the whole screen.
#pragma once
#include "core/ScriptObject.h"
#include "game/SaveFile.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CGameInterface;
class CJpegItem;
class CWidget;
class CWidgetGroup;

using CJournalEntry = SJournalEntry;

enum JournalEntryKind : int32_t
{
    JOURNAL_TEXT = 0,
    JOURNAL_VIDEO = 1,
    JOURNAL_COMICS = 2,
    JOURNAL_PICTURE = 3,
    JOURNAL_SPRITE = 4,
};

// The one journal (entries, current page, page count), pages 1 and 1 at program start.
SJournalState& GetJournal();
// Empties the list and sets both page numbers to 1; answers 1.
int32_t ClearJournal();
// Appends a text, video, comics or picture entry unless an entry of any kind has the same id;
// false when it was not added.
bool AddJournalEntry(JournalEntryKind kind, int32_t id, const std::string& text1, const std::string& text2);
// Appends a sprite entry unless a sprite entry has the same file (letter case ignored).
bool AddJournalSprite(const std::string& file);

// Makes the widget of entry `index` at the back of `column`, or answers null when the entry
// shows nothing.
using JournalWidgetBuilder = std::function<CWidget*(size_t index, CWidgetGroup* column)>;

// Lays `count` entries out page after page into the two columns, stacked down with a gap of 20
// pixels of 768, until the current page is reached: the columns end holding that page. A page is
// complete when an entry fits in neither column; `pageCount` rises past each completed page. An
// entry too tall for an empty column stays alone in it and the layout goes on with the next one.
// Answers the number of pages completed.
int32_t FillJournalColumns(CWidgetGroup* left, CWidgetGroup* right, size_t count, int32_t currentPage,
                           int32_t& pageCount, const JournalWidgetBuilder& build);

// The journal's page: the background, the frame, the four page buttons, the two columns and the
// full-screen picture "WPicture".
class CJournalInterface : public CInterface
{
public:
    CJournalInterface(int32_t width, int32_t height) : CInterface(width, height) {}
    ~CJournalInterface() override;

    // Locks the panorama, builds the base page and then this page on its last page, borrows the
    // in-game interface's parts and runs the page script's Initialize. False when the base page
    // cannot be made.
    bool Create(const char* scriptFile) override;
    // Gives the in-game parts back, drops the background, releases the base page, centres the
    // mouse and lets the panorama turn again.
    void Release() override;
    void Update(int32_t time) override;
    // The background, then the widget tree.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void OnFrameEnd(bool) override {}
    // First mouse button: thumbnails, page buttons, the picture shown full screen, back to game.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // One page back, one forward, the first, the last; nothing past either end. Each turn builds
    // the page again.
    void PrevPage();
    void NextPage();
    void FirstPage();
    void LastPage();

    // Shows the current page; answers the number of pages completed before it ends.
    int32_t FillPage();
    // The buttons' items are enabled by where the current page lies between 1 and the count.
    void UpdatePageButtons();

    CWidgetGroup* m_pContent = nullptr;
    CJpegItem* m_pBackground = nullptr; // owned
    CWidget* m_pStart = nullptr;
    CWidget* m_pPrevious = nullptr;
    CWidget* m_pNext = nullptr;
    CWidget* m_pEnd = nullptr;
    CWidget* m_pFrame = nullptr;
    CWidget* m_pPicture = nullptr;
    CWidgetGroup* m_pLeft = nullptr;
    CWidgetGroup* m_pRight = nullptr;
    CGameInterface* m_pGame = nullptr;
    HudVisibility m_SavedHud;

private:
    void BuildPage();
    void BuildButtons();
    void LoadBackground();
    void DropBackground();
    // Reloads the background, fills the page, sets the buttons.
    void ShowPage();
    CWidget* BuildEntry(size_t index, CWidgetGroup* column);
    // The entry whose index the thumbnail's name carries after its prefix, when it is in range
    // and of that kind, else null.
    const CJournalEntry* EntryOfWidget(const CWidget* widget, JournalEntryKind kind) const;
    // The thumbnail's text: the entry's own text when the name's index finds it, else the name
    // read back (a single word) through a bounded read; empty when neither gives one.
    std::string ThumbnailText(const CWidget* widget, JournalEntryKind kind) const;
    void ShowPicture(const std::string& file);

    bool m_bBuilt = false;
};

// The journal screen module: keeps the page that was current and puts the journal's in its place.
class CJournal : public CScriptObject
{
public:
    CJournal() = default;
    ~CJournal() override;

    bool Init() override;
    // Deletes the journal's page and makes the previous page current again.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void PreRefresh() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CJournalInterface* GetPage() const { return m_pPage; }

    CInterface* m_pPreviousPage = nullptr;
    CJournalInterface* m_pPage = nullptr;
};
