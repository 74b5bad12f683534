// The bonus gallery's list (Media.ini): what one line makes, by table, and the reading of a whole
// file line by line (no line read twice, an overlong line refused whole instead of split).
#include "game/MediaList.h"

#include <gtest/gtest.h>

#include <string>

TEST(MediaList, EachLineMakesItsEntryOrNone)
{
    const std::string name63(63, 'n'), name64(64, 'n');
    struct Case
    {
        std::string line;
        bool kept;
        int32_t type;
        std::string first, second;
        int32_t number;
    };
    const Case cases[] = {
        // The four types, the type word in any case; any other word is a picture.
        {"Picture Pics\\A.jpg Pics\\a.jpg 1", true, MEDIA_PICTURE, "Pics\\A.jpg", "Pics\\a.jpg", 1},
        {"video vid\\Logo.qmv T.jpg 2", true, MEDIA_VIDEO, "vid\\Logo.qmv", "T.jpg", 2},
        {"SOUND WAV\\F.wav T.jpg -3", true, MEDIA_SOUND, "WAV\\F.wav", "T.jpg", -3},
        {"bD Grenier T.jpg 4", true, MEDIA_COMICS, "Grenier", "T.jpg", 4},
        {"Movie x.qmv T.jpg 5", true, MEDIA_PICTURE, "x.qmv", "T.jpg", 5},
        {"Bds x y 5", true, MEDIA_PICTURE, "x", "y", 5},
        // White space of any kind between words, a CR before the line feed among it.
        {"\t Sound  a\tb   6 \r", true, MEDIA_SOUND, "a", "b", 6},
        {"Video a b\r", true, MEDIA_VIDEO, "a", "b", -1},
        // A missing or unreadable number is -1; a number is read as far as its digits go.
        {"Bd a b", true, MEDIA_COMICS, "a", "b", -1},
        {"Bd a b x7", true, MEDIA_COMICS, "a", "b", -1},
        {"Bd a b -", true, MEDIA_COMICS, "a", "b", -1},
        {"Bd a b 12abc", true, MEDIA_COMICS, "a", "b", 12},
        {"Bd a b +8 9", true, MEDIA_COMICS, "a", "b", 8},
        {"Bd a b 99999999999", true, MEDIA_COMICS, "a", "b", 2147483647},
        {"Bd a b -99999999999", true, MEDIA_COMICS, "a", "b", -2147483647 - 1},
        // Fewer words keep empty names.
        {"Sound a", true, MEDIA_SOUND, "a", "", -1},
        {"Sound", true, MEDIA_SOUND, "", "", -1},
        // Names of up to 63 characters; a longer one refuses the line.
        {"Picture " + name63 + " " + name63 + " 1", true, MEDIA_PICTURE, name63, name63, 1},
        {"Picture " + name64 + " b 1", false, 0, "", "", 0},
        {"Picture a " + name64 + " 1", false, 0, "", "", 0},
        // No word at all.
        {"", false, 0, "", "", 0},
        {" \t\r", false, 0, "", "", 0},
        // The text stops at a NUL byte.
        {std::string("Sound a\0b c 1", 13), true, MEDIA_SOUND, "a", "", -1},
        {std::string("\0Sound a b 1", 12), false, 0, "", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        MediaEntry entry;
        ASSERT_EQ(ParseMediaLine(c.line, entry), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(entry.m_nType, c.type);
        EXPECT_EQ(entry.m_First, c.first);
        EXPECT_EQ(entry.m_Second, c.second);
        EXPECT_EQ(entry.m_nNumber, c.number);
    }
}

TEST(MediaList, AFileIsReadLineByLine)
{
    // A line of 254 characters before its line feed is read; one of 255 is refused whole (not
    // split into two entries); the last line needs no line feed and is read once.
    std::string line254 = "Sound a " + std::string(63, 'b') + " ";
    line254 += std::string(254 - line254.size(), '1');
    ASSERT_EQ(line254.size(), 254u);
    std::string line255 = "Video a b " + std::string(245, ' ') + "Picture c d 1";
    ASSERT_GT(line255.size(), 254u);
    const std::string content = "Picture a b 1\n" + line254 + "\n" + line255 + "\n\n \r\nBd x y 4";
    const std::vector<MediaEntry> entries = ReadMediaList(content);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].m_First, "a");
    EXPECT_EQ(entries[1].m_nType, MEDIA_SOUND);
    EXPECT_EQ(entries[1].m_nNumber, 2147483647);
    EXPECT_EQ(entries[2].m_nType, MEDIA_COMICS);
    EXPECT_EQ(entries[2].m_First, "x");

    EXPECT_TRUE(ReadMediaList("").empty());
    EXPECT_EQ(ReadMediaList("Bd x y 4\n").size(), 1u);
    EXPECT_EQ(ReadMediaList("Bd x y 4\r\nBd x y 4\r\n").size(), 2u);
}
