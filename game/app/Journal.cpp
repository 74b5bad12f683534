#include "game/app/Journal.h"

#include <strings.h>

SJournalState& GetJournal()
{
    static SJournalState journal{{}, 1, 1};
    return journal;
}

int32_t ClearJournal()
{
    SJournalState& journal = GetJournal();
    journal.entries.clear();
    journal.currentPage = 1;
    journal.pageCount = 1;
    return 1;
}

bool AddJournalEntry(JournalEntryKind kind, int32_t id, const std::string& text1, const std::string& text2)
{
    SJournalState& journal = GetJournal();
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
    journal.entries.push_back({JOURNAL_SPRITE, -1, file, ""});
    return true;
}

void CJournalInterface::PrevPage()
{
    if (GetJournal().currentPage >= 2)
        --GetJournal().currentPage;
}

void CJournalInterface::NextPage()
{
    if (GetJournal().currentPage < GetJournal().pageCount)
        ++GetJournal().currentPage;
}

void CJournalInterface::FirstPage() { GetJournal().currentPage = 1; }

void CJournalInterface::LastPage() { GetJournal().currentPage = GetJournal().pageCount; }
