/*
 * Keeps the program-wide ideogram book in one static built on first use: an order number per
 * ideogram, an ordered list of text and sprite entries, and the screen's page numbers. Every
 * public function except the text-id, sprite-file and page-number accessors first calls
 * EnsureInitialised, which fills the table with -1 and learns ideogram 21. Learning goes through
 * Learn for the order number and AddIdeogramToBook for the entries, and each step skips what is
 * already there. Copy and Restore move the whole state, while Save writes only the orders and Load
 * rebuilds the entries from them in index order.
 */
#include "game/inventory/IdeogramBook.h"

#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
constexpr int32_t NOT_LEARNED = -1;
constexpr int32_t FIRST_TEXT_ID = 2077;

// The book's introduction: a title page side, then four texts ending on a side of their own.
struct SStandardText
{
    int32_t textId;
    int32_t pageBreak;
};
// FillIdeogramBook feeds these to AddBookText in this order, so a repeated id here would appear
// only once.
constexpr SStandardText STANDARD_TEXTS[] = {{2129, 1}, {1853, 0}, {1854, 0}, {1855, 0}, {1856, 1}};

// Covers ideograms 0 to 20 only (IDEOGRAM_COUNT - 1 rows), and GetIdeogramSpriteFile reads it only
// below IDEOGRAM_ALWAYS_KNOWN.
const char* const SPRITE_FILES[IDEOGRAM_COUNT - 1] = {
    "SPR\\I_alphabet_nourriture.SPR", "SPR\\I_alphabet_vie.SPR",      "SPR\\I_alphabet_aller.SPR",
    "SPR\\I_alphabet_eau.SPR",        "SPR\\I_alphabet_vaincre.SPR",  "SPR\\I_alphabet_mort.SPR",
    "SPR\\I_alphabet_air.SPR",        "SPR\\I_alphabet_vide.SPR",     "SPR\\I_alphabet_lumiere.SPR",
    "SPR\\I_alphabet_tenebres.SPR",   "SPR\\I_alphabet_faim.SPR",     "SPR\\I_alphabet_terre.SPR",
    "SPR\\I_alphabet_grandlunaire.SPR", "SPR\\I_alphabet_voir.SPR",   "SPR\\I_alphabet_argent.SPR",
    "SPR\\I_alphabet_feu.SPR",        "SPR\\I_alphabet_dard.SPR",     "SPR\\I_alphabet_carnivore.SPR",
    "SPR\\I_alphabet_epee.SPR",       "SPR\\I_alphabet_liane.SPR",    "SPR\\I_alphabet_spores.SPR",
};

// Book() holds the only instance; initialised stays false until EnsureInitialised runs, and
// ResetIdeogramBook clears it to start over.
struct SBook
{
    bool initialised = false;
    std::array<int32_t, IDEOGRAM_COUNT> orders{};
    std::vector<CBookEntry> entries;
    int32_t currentPage = 1;
    int32_t pageCount = 1;
};

SBook& Book()
{
    // A function-local static, so it is built on the first call whatever the static-initialisation
    // order of other files.
    static SBook book;
    return book;
}

bool InRange(int32_t index) { return index >= 0 && index < IDEOGRAM_COUNT; }

// The index must already have passed InRange; an ideogram that is already learned keeps its order.
void Learn(int32_t index)
{
    SBook& book = Book();
    if (book.orders[size_t(index)] != NOT_LEARNED)
        return;
    // With 21 at order 1 and 5 at order 2, the highest is 2, so the next ideogram learned gets 3.
    // With nothing learned the highest is -1, next is 0, and std::max raises it to 1.
    const int32_t highest = *std::max_element(book.orders.begin(), book.orders.end());
    // Orders read from a file may be as high as an int32 goes: the next one stays there.
    const int32_t next = highest == std::numeric_limits<int32_t>::max() ? highest : highest + 1;
    book.orders[size_t(index)] = std::max(1, next);
}

// Every operation finds the table set up: nothing learned but the ideogram every player knows.
void EnsureInitialised()
{
    SBook& book = Book();
    if (book.initialised)
        return;
    book.orders.fill(NOT_LEARNED);
    // Set before AddKnownIdeogram, which calls EnsureInitialised again; in the other order that
    // call would recurse without end.
    book.initialised = true;
    // Learns 21 with order 1, since every order is -1 at this point; AddIdeogramToBook then adds
    // no entries for 21.
    AddKnownIdeogram(IDEOGRAM_ALWAYS_KNOWN);
}

bool HasText(int32_t textId)
{
    const std::vector<CBookEntry>& entries = Book().entries;
    // Matches any entry kind by id, and sprite entries hold -1, so only real text ids are meant
    // here.
    return std::any_of(entries.begin(), entries.end(), [&](const CBookEntry& e) { return e.m_nTextId == textId; });
}

void AppendText(int32_t textId, int32_t pageBreak)
{
    CBookEntry entry;
    entry.m_nKind = BOOK_TEXT;
    entry.m_nTextId = textId;
    entry.m_nBreak = pageBreak;
    Book().entries.push_back(entry);
}
} // namespace

bool IsKnownIdeogram(int32_t index)
{
    EnsureInitialised();
    return InRange(index) && Book().orders[size_t(index)] != NOT_LEARNED;
}

bool AddKnownIdeogram(int32_t index)
{
    EnsureInitialised();
    if (!InRange(index))
        return false;
    // Learn does nothing for a known ideogram, but AddIdeogramToBook still runs and re-adds any of
    // its entries that the book lacks.
    Learn(index);
    AddIdeogramToBook(index);
    return true;
}

int32_t GetIdeogramOrder(int32_t index)
{
    EnsureInitialised();
    return InRange(index) ? Book().orders[size_t(index)] : NOT_LEARNED;
}

int32_t GetIdeogramTextId(int32_t index) { return InRange(index) ? FIRST_TEXT_ID + index : -1; }

std::string GetIdeogramSpriteFile(int32_t index)
{
    // Indexes 21 and out-of-range both give an empty string, and that empty name is what
    // AddIdeogramToBook would compare.
    return index >= 0 && index < IDEOGRAM_ALWAYS_KNOWN ? SPRITE_FILES[index] : "";
}

int32_t FindIdeogramByOrder(int32_t order)
{
    EnsureInitialised();
    const std::array<int32_t, IDEOGRAM_COUNT>& orders = Book().orders;
    // Returns the lowest index holding the order, so order -1 finds the first unlearned ideogram
    // rather than meaning not found.
    for (int32_t i = 0; i < IDEOGRAM_COUNT; ++i)
        if (orders[size_t(i)] == order)
            return i;
    return -1;
}

void AddIdeogramToBook(int32_t index)
{
    EnsureInitialised();
    if (!InRange(index) || index == IDEOGRAM_ALWAYS_KNOWN)
        return;
    std::vector<CBookEntry>& entries = Book().entries;
    const std::string file = GetIdeogramSpriteFile(index);
    // The picture and the text are checked separately, so a book holding only one of them gets
    // just the missing one, picture before text.
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const CBookEntry& e) { return e.m_nKind == BOOK_SPRITE && e.m_SpriteFile == file; }))
    {
        CBookEntry picture;
        picture.m_nKind = BOOK_SPRITE;
        picture.m_SpriteFile = file;
        entries.push_back(picture);
    }
    const int32_t textId = GetIdeogramTextId(index);
    if (!HasText(textId))
        AppendText(textId, 0);
}

void AddBookText(int32_t textId, int32_t pageBreak)
{
    EnsureInitialised();
    if (!HasText(textId))
        AppendText(textId, pageBreak);
}

void FillIdeogramBook()
{
    EnsureInitialised();
    SBook& book = Book();
    // Clears only the entries and page numbers; the learned orders stay, so learned ideograms lose
    // their entries until they are added again.
    book.entries.clear();
    book.currentPage = 1;
    book.pageCount = 1;
    for (const SStandardText& text : STANDARD_TEXTS)
        AddBookText(text.textId, text.pageBreak);
}

void ResetIdeogramBook()
{
    // Clearing the flag makes EnsureInitialised refill the orders with -1 and learn 21 again
    // before the entries are rebuilt.
    Book().initialised = false;
    EnsureInitialised();
    FillIdeogramBook();
}

const std::vector<CBookEntry>& GetBookEntries()
{
    EnsureInitialised();
    return Book().entries;
}

// These return references into the static so the screen can write the page numbers, and they skip
// EnsureInitialised.
int32_t& BookCurrentPage() { return Book().currentPage; }
int32_t& BookPageCount() { return Book().pageCount; }

CIdeogramBookCopy CopyIdeogramBook()
{
    EnsureInitialised();
    const SBook& book = Book();
    CIdeogramBookCopy copy;
    copy.m_Orders = book.orders;
    copy.m_Entries = book.entries;
    copy.m_nCurrentPage = book.currentPage;
    copy.m_nPageCount = book.pageCount;
    return copy;
}

void RestoreIdeogramBook(const CIdeogramBookCopy& copy)
{
    EnsureInitialised();
    SBook& book = Book();
    book.orders = copy.m_Orders;
    // The entries are replaced wholesale, and their order is the learning order, which a load
    // cannot rebuild.
    book.entries = copy.m_Entries;
    book.currentPage = copy.m_nCurrentPage;
    book.pageCount = copy.m_nPageCount;
}

bool SaveIdeogramBook(save::COutput& out)
{
    EnsureInitialised();
    // One int32 per ideogram, in index order; the function always returns true.
    for (int32_t order : Book().orders)
        out.I32(order);
    return true;
}

bool LoadIdeogramBook(CReader& in)
{
    EnsureInitialised();
    // The numbers are read into a local array so that a failed read leaves the book untouched.
    std::array<int32_t, IDEOGRAM_COUNT> orders{};
    for (int32_t& order : orders)
        order = in.I32();
    if (!in.Ok())
        return false;
    // The book as a game loaded at the program's start has it: its introduction, then the signs
    // the saved game had learned. A sign learned in the game played before the load is not kept.
    FillIdeogramBook();
    // The orders are installed before the loop, so each entry that follows comes in index order,
    // not in learning order.
    Book().orders = orders;
    for (int32_t i = 0; i < IDEOGRAM_COUNT; ++i)
        if (orders[size_t(i)] != NOT_LEARNED)
            AddIdeogramToBook(i);
    return true;
}
