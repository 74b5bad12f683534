// The player's journal: one list of entries for the whole run (texts, video thumbnails, comics
// pages, pictures, sprites) that the scripts add as the story goes, with the current page and
// the page count of its screen. The list is what saved games keep; the journal screen lays it
// out over numbered pages.
//
// The journal screen itself is not in the program yet: its page class carries only the page
// turns that the text commands call, which move between 1 and the page count.
#pragma once
#include "game/SaveFile.h"
#include "scene/Interface.h"

#include <cstdint>
#include <string>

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

class CJournalInterface : public CInterface
{
public:
    CJournalInterface(int32_t width, int32_t height) : CInterface(width, height) {}

    // One page back, one forward, the first, the last; nothing past either end.
    void PrevPage();
    void NextPage();
    void FirstPage();
    void LastPage();
};
