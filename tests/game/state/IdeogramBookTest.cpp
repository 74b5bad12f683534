// The ideogram book's learned table and entries: the start state, learning orders and the
// entries learning adds, by table; its part of a saved game coming back whole (the book made
// again from it), short parts refused with the table as it was, and orders from a file that
// reach the end of the int32 range.
#include "game/inventory/IdeogramBook.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
class IdeogramBook : public ::testing::Test
{
protected:
    void SetUp() override { ResetIdeogramBook(); }
    void TearDown() override { ResetIdeogramBook(); }

    static std::vector<int32_t> Orders()
    {
        std::vector<int32_t> orders;
        for (int32_t i = 0; i < IDEOGRAM_COUNT; ++i)
            orders.push_back(GetIdeogramOrder(i));
        return orders;
    }
    // "T2129/1" for a text with its break, "S<file>" for a picture.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (const CBookEntry& e : GetBookEntries())
            out.push_back(e.m_nKind == BOOK_TEXT ? "T" + std::to_string(e.m_nTextId) + "/" + std::to_string(e.m_nBreak)
                                                 : "S" + e.m_SpriteFile);
        return out;
    }
    static std::vector<unsigned char> OrdersBytes(const std::vector<int32_t>& orders)
    {
        save::COutput out;
        for (int32_t order : orders)
            out.I32(order);
        return out.Data();
    }
};

const std::vector<std::string> STANDARD = {"T2129/1", "T1853/0", "T1854/0", "T1855/0", "T1856/1"};
} // namespace

TEST_F(IdeogramBook, StartsWithOnlyTheLastIdeogramAndTheIntroduction)
{
    for (int32_t i = -1; i <= IDEOGRAM_COUNT; ++i)
        EXPECT_EQ(IsKnownIdeogram(i), i == IDEOGRAM_ALWAYS_KNOWN) << i;
    EXPECT_EQ(GetIdeogramOrder(IDEOGRAM_ALWAYS_KNOWN), 1);
    EXPECT_EQ(FindIdeogramByOrder(1), IDEOGRAM_ALWAYS_KNOWN);
    EXPECT_EQ(FindIdeogramByOrder(2), -1);
    EXPECT_EQ(Entries(), STANDARD);
    EXPECT_EQ(BookCurrentPage(), 1);
    EXPECT_EQ(BookPageCount(), 1);
}

TEST_F(IdeogramBook, TableOfIdsAndPictures)
{
    struct Case
    {
        int32_t index;
        int32_t textId;
        const char* sprite;
    };
    for (const Case& c : {Case{0, 2077, "SPR\\I_alphabet_nourriture.SPR"}, Case{8, 2085, "SPR\\I_alphabet_lumiere.SPR"},
                          Case{12, 2089, "SPR\\I_alphabet_grandlunaire.SPR"},
                          Case{20, 2097, "SPR\\I_alphabet_spores.SPR"}, Case{21, 2098, ""}, Case{22, -1, ""},
                          Case{-1, -1, ""}})
    {
        EXPECT_EQ(GetIdeogramTextId(c.index), c.textId) << c.index;
        EXPECT_EQ(GetIdeogramSpriteFile(c.index), c.sprite) << c.index;
    }
}

TEST_F(IdeogramBook, LearningOrdersAndTheEntriesTheyAdd)
{
    struct Step
    {
        int32_t index;
        bool answer;
        int32_t order; // of the index afterwards (-1 for an index outside the table)
        size_t entries;
    };
    const Step steps[] = {
        {5, true, 2, 7},   // the first learned among 0 to 20 comes after 21
        {0, true, 3, 9},
        {5, true, 2, 9},   // learned again: first order kept, no second picture or text
        {21, true, 1, 9},  // known from the start; it has no place in the book
        {22, false, -1, 9},
        {-1, false, -1, 9},
        {20, true, 4, 11},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(AddKnownIdeogram(s.index), s.answer) << s.index;
        EXPECT_EQ(GetIdeogramOrder(s.index), s.order) << s.index;
        EXPECT_EQ(GetBookEntries().size(), s.entries) << s.index;
    }
    std::vector<std::string> expected = STANDARD;
    for (const char* entry : {"SSPR\\I_alphabet_mort.SPR", "T2082/0", "SSPR\\I_alphabet_nourriture.SPR", "T2077/0",
                              "SSPR\\I_alphabet_spores.SPR", "T2097/0"})
        expected.push_back(entry);
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(FindIdeogramByOrder(3), 0);

    // A text already in the book is not added again, whatever its break.
    AddBookText(2077, 1);
    AddBookText(1853, 1);
    EXPECT_EQ(Entries(), expected);
    // Filling starts the book again from the introduction; the learned table stays.
    BookPageCount() = 4;
    FillIdeogramBook();
    EXPECT_EQ(Entries(), STANDARD);
    EXPECT_EQ(BookPageCount(), 1);
    EXPECT_TRUE(IsKnownIdeogram(5));
    ResetIdeogramBook();
    EXPECT_FALSE(IsKnownIdeogram(5));
    EXPECT_EQ(Entries(), STANDARD);
}

TEST_F(IdeogramBook, SavedPartComesBackAndMakesTheBookAgain)
{
    AddKnownIdeogram(8);
    AddKnownIdeogram(3);
    save::COutput out;
    ASSERT_TRUE(SaveIdeogramBook(out));
    ASSERT_EQ(out.Size(), size_t(IDEOGRAM_SAVE_SIZE));
    const std::vector<int32_t> saved = Orders();

    // The game played before the load learned another sign and turned the book's pages: the book
    // is the saved game's, as a load at the program's start makes it (the signs by index).
    ResetIdeogramBook();
    AddKnownIdeogram(3); // already in the book before the load: not added twice
    AddKnownIdeogram(20);
    BookCurrentPage() = 3;
    BookPageCount() = 4;
    CReader in(out.Data().data(), out.Size());
    ASSERT_TRUE(LoadIdeogramBook(in));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Orders(), saved);
    std::vector<std::string> expected = STANDARD;
    for (const char* entry : {"SSPR\\I_alphabet_eau.SPR", "T2080/0", "SSPR\\I_alphabet_lumiere.SPR", "T2085/0"})
        expected.push_back(entry);
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(BookCurrentPage(), 1);
    EXPECT_EQ(BookPageCount(), 1);
}

TEST_F(IdeogramBook, ShortPartFailsAndLeavesTheTableAsItWas)
{
    AddKnownIdeogram(8);
    const std::vector<int32_t> before = Orders();
    const size_t entries = GetBookEntries().size();
    std::vector<int32_t> everyLearned(IDEOGRAM_COUNT);
    for (int32_t i = 0; i < IDEOGRAM_COUNT; ++i)
        everyLearned[size_t(i)] = i + 1;
    const std::vector<unsigned char> bytes = OrdersBytes(everyLearned);
    for (size_t size : {size_t(0), size_t(3), size_t(4), size_t(40), size_t(IDEOGRAM_SAVE_SIZE - 1)})
    {
        CReader in(bytes.data(), size);
        EXPECT_FALSE(LoadIdeogramBook(in)) << size;
        EXPECT_EQ(Orders(), before) << size;
        EXPECT_EQ(GetBookEntries().size(), entries) << size;
    }
}

TEST_F(IdeogramBook, OrdersFromAFileAtTheTopOfTheRangeStayThere)
{
    std::vector<int32_t> orders(IDEOGRAM_COUNT, -1);
    orders[0] = INT_MAX;
    orders[IDEOGRAM_ALWAYS_KNOWN] = 1;
    const std::vector<unsigned char> bytes = OrdersBytes(orders);
    CReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(LoadIdeogramBook(in));
    EXPECT_TRUE(AddKnownIdeogram(4));
    EXPECT_EQ(GetIdeogramOrder(4), INT_MAX);
    // Any order other than -1 reads as learned.
    orders.assign(IDEOGRAM_COUNT, INT_MIN);
    const std::vector<unsigned char> low = OrdersBytes(orders);
    CReader again(low.data(), low.size());
    ResetIdeogramBook();
    ASSERT_TRUE(LoadIdeogramBook(again));
    EXPECT_TRUE(IsKnownIdeogram(7));
}
