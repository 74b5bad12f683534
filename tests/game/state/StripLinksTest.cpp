// Removing link markup from the database's texts, by table, in single- and double-byte code pages.
#include "game/inventory/DataBase.h"
#include "game/inventory/StripLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(StripLinksTest, MarkupGoesAndTheRestStays)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"@3[A] @14[B]", "A B"},
        {"@12[X]", "X"},
        {"Plain 42 text", "Plain 42 text"},
        {"[a] b]", "a b"},                 // brackets of plain text are dropped
        {"@ 12x[y]", " xy"},               // the number's other characters are copied
        {"@1@2]3[z]", "z"},                // "@" and "]" inside a number are dropped
        {"@5[a@b[c 99]d", "abc 99d"},      // the link's text keeps its digits
        {"@7", ""},                        // an unfinished link
        {"@123456789012345[ok]", "ok"},    // fifteen digits
        {"", ""},
        {"line\r\n@2[two]\r\n", "line\r\ntwo\r\n"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.in;
        EXPECT_TRUE(StripLinks(text, 1252)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(StripLinksTest, ASixteenthDigitFailsAndLeavesTheText)
{
    for (const char* in : {"@1234567890123456[x]", "ok @1 then @0000000000000000"})
    {
        std::string text = in;
        EXPECT_FALSE(StripLinks(text, 1252)) << in;
        EXPECT_EQ(text, in);
    }
    // Digits count again from each link.
    std::string text = "@123456789012345[a]@123456789012345[b]";
    EXPECT_TRUE(StripLinks(text, 1252));
    EXPECT_EQ(text, "ab");
}

TEST(StripLinksTest, DoubleByteCharactersAreCopiedWhole)
{
    // Shift-JIS characters whose second byte is '@', '[' or ']'.
    const std::string at = "\x83\x40", open = "\x83\x5B", close = "\x83\x5D";
    std::string text = at + "@7[" + open + close + "]" + close;
    EXPECT_TRUE(StripLinks(text, 932));
    EXPECT_EQ(text, at + open + close + close);
    // The same bytes in a single-byte page are markup.
    text = at + "@7[" + open + "]";
    EXPECT_TRUE(StripLinks(text, 1252));
    EXPECT_EQ(text, "\x83\x83");
}

TEST(StripLinksTest, LinkTextsReadBackAsTheirTexts)
{
    std::string links;
    AppendLinkLine(links, true, 12, "Optique");
    AppendLinkLine(links, false, 0, "La loupe 3");
    AppendLinkLine(links, true, -4, "Le prisme");
    EXPECT_EQ(links, "@12[Optique]\r\nLa loupe 3\r\n@-4[Le prisme]\r\n");
    EXPECT_TRUE(StripLinks(links, 1252));
    EXPECT_EQ(links, "Optique\r\nLa loupe 3\r\n-Le prisme\r\n");
}
} // namespace
