// The ideogram book's learned table: which of the 22 ideograms the player has learned, in which
// order, and the book's entries that learning adds. The in-game page's commands, the puzzles and
// the book's screen all read it here.
//
// The table holds one order number per ideogram (-1: not learned; 1 for the first learned, then
// one more than the highest held). It is set up on first use with ideogram 21 learned first. The
// book is a list of entries in insertion order: texts (a string-table id) and pictures (a sprite
// file), each possibly ending its page side; the screen lays them out over double pages.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CReader;
namespace save
{
class COutput;
}

constexpr int32_t IDEOGRAM_COUNT = 22;
// The ideogram every player knows from the start; it has no picture in the book.
constexpr int32_t IDEOGRAM_ALWAYS_KNOWN = 21;
// Bytes of the learned table in a saved game: the 22 order numbers.
constexpr uint32_t IDEOGRAM_SAVE_SIZE = IDEOGRAM_COUNT * 4;

enum BookEntryKind : int32_t
{
    BOOK_TEXT = 0,
    BOOK_SPRITE = 1,
};

struct CBookEntry
{
    int32_t m_nKind = BOOK_TEXT;
    int32_t m_nTextId = -1;     // -1 for a sprite
    std::string m_SpriteFile;   // empty for a text
    int32_t m_nBreak = 0;       // its low byte, when not 0, ends the page side after the entry
    bool EndsSide() const { return (m_nBreak & 0xFF) != 0; }
};

// Whether the ideogram (0 to 21) is learned; false outside 0 to 21.
bool IsKnownIdeogram(int32_t index);
// Learns the ideogram (0 to 21) when it is not yet learned and adds it to the book (also when
// it was); false outside 0 to 21.
bool AddKnownIdeogram(int32_t index);
// The ideogram's order number (-1: not learned, or outside 0 to 21).
int32_t GetIdeogramOrder(int32_t index);
// The string-table id of the ideogram's meaning (2077 + index); -1 outside 0 to 21.
int32_t GetIdeogramTextId(int32_t index);
// The ideogram's picture; empty for 21 and outside 0 to 21.
std::string GetIdeogramSpriteFile(int32_t index);
// The ideogram holding that order number, or -1.
int32_t FindIdeogramByOrder(int32_t order);

// Appends the ideogram's picture and meaning unless the book has them; nothing for 21.
void AddIdeogramToBook(int32_t index);
// Appends a text entry unless an entry with that text id exists.
void AddBookText(int32_t textId, int32_t pageBreak);
// Empties the book, pages 1 of 1, then the book's standard introduction texts.
void FillIdeogramBook();
// Back to the start: only ideogram 21 learned, the standard texts, pages 1 of 1.
void ResetIdeogramBook();

// The book's entries and the screen's page numbers, program-wide.
const std::vector<CBookEntry>& GetBookEntries();
int32_t& BookCurrentPage();
int32_t& BookPageCount();

// The book as the player has it: the learned table, the entries in the order they came (the order
// of learning) and the page it is open at. A saved game holds only the table, from which a load
// makes the book again by index; a game put back as it was (a refused load, a re-created display)
// takes the rest from a copy made with it.
struct CIdeogramBookCopy
{
    std::array<int32_t, IDEOGRAM_COUNT> m_Orders{};
    std::vector<CBookEntry> m_Entries;
    int32_t m_nCurrentPage = 1;
    int32_t m_nPageCount = 1;
};
CIdeogramBookCopy CopyIdeogramBook();
void RestoreIdeogramBook(const CIdeogramBookCopy& copy);

// The 22 order numbers, little-endian int32, in index order.
bool SaveIdeogramBook(save::COutput& out);
// Reads the 22 numbers; the table changes only once all are read (a short read fails and
// changes nothing). The book is then made again: its introduction (FillIdeogramBook), then each
// learned one, by index. Orders from the file are taken as they are; a later learning after the
// highest int32 order gets that order.
bool LoadIdeogramBook(CReader& in);
