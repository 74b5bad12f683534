// The subtitle lists: both formats read from files' bytes, the base time, malformed files, and
// the forward-only cursor of GetText.
#include "movie/SubTitles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A plain copy of an entry's times and text, so results can be compared apart from SubTitleEntry.
struct Expected
{
    float start, end;
    std::string text;
};

// The list is fed the file's bytes through ReadBuffer, not a path, and each parsed entry is copied
// out.
std::vector<Expected> Entries(CSubTitleList& list, const std::string& file)
{
    list.ReadBuffer(file.data(), file.size());
    std::vector<Expected> out;
    for (const SubTitleEntry& e : list.GetEntries())
        out.push_back({e.start, e.end, e.text});
    return out;
}

void ExpectEntries(const std::vector<Expected>& got, const std::vector<Expected>& expected)
{
    // ASSERT stops the helper on a size mismatch, before the loop can index past the shorter
    // vector.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Float times are compared within 1e-3.
        EXPECT_NEAR(got[i].start, expected[i].start, 1e-3) << i;
        EXPECT_NEAR(got[i].end, expected[i].end, 1e-3) << i;
        EXPECT_EQ(got[i].text, expected[i].text) << i;
    }
}
} // namespace

TEST(SubTitles, TheNumberedFormatByTableOfFilesAndBaseTimes)
{
    // A well-formed numbered block: index line, time line, text line, then a blank line.
    const std::string block = "1\r\n00:01:02,500 --> 00:01:04,000\r\nHello\r\n\r\n";
    struct Case
    {
        const char* name;
        std::string file;
        float base;
        std::vector<Expected> entries;
    } cases[] = {
        {"base 60 gives seconds", block, 60.0f, {{62.5f, 64.0f, "Hello"}}},
        {"base 100 by default", block, 100.0f, {{102.5f, 104.0f, "Hello"}}},
        {"hours", "7\r\n01:00:00,000 --> 01:00:01,250\r\nH\r\n\r\n", 60.0f, {{3600.0f, 3601.25f, "H"}}},
        {"two lines joined by CRLF",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nTwo\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nThree\r\n\r\n",
         100.0f,
         {{1.0f, 2.0f, "One\r\nTwo"}, {3.0f, 4.0f, "Three"}}},
        {"LF line ends keep their last character", "1\n00:00:01,000 --> 00:00:02,000\nOne\nTwo\n\n", 100.0f,
         {{1.0f, 2.0f, "One\r\nTwo"}}},
        {"no empty line at the end", "1\r\n00:00:01,000 --> 00:00:02,000\r\nLast", 100.0f, {{1.0f, 2.0f, "Last"}}},
        {"lines after the last block", block + "\r\n\r\n\r\n", 60.0f, {{62.5f, 64.0f, "Hello"}}},
        {"empty file", "", 100.0f, {}},
        {"garbage", "no subtitles here\r\nat all", 100.0f, {}},
        {"a time line cut short", "1\r\n00:00:01,0", 100.0f, {}},
        {"nothing but line ends", "\n\n\n\n", 100.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSrtSubTitleList list;
        // The base time multiplies minutes, and hours by its square. 00:01:02,500 gives 62.5 with
        // base 60 and 102.5 with base 100; 01:00:00 with base 60 gives 3600.
        list.SetBaseTime(c.base);
        ExpectEntries(Entries(list, c.file), c.entries);
    }
}

TEST(SubTitles, TheBraceFormatByTableOfFiles)
{
    struct Case
    {
        const char* name;
        std::string file;
        // In this format '|' separates lines and becomes "\n", whereas numbered files join their
        // lines with "\r\n".
        std::vector<Expected> entries;
    } cases[] = {
        {"one line", "{1.5}{3.25}Hello|world\n", {{1.5f, 3.25f, "Hello\nworld"}}},
        {"two lines", "{1}{2}a\n{3}{4}b\n", {{1, 2, "a"}, {3, 4, "b"}}},
        {"no line end at the end", "{1}{2}a", {{1, 2, "a"}}},
        {"an empty line after", "{1}{2}a\n\n", {{1, 2, "a"}}},
        {"a broken second entry", "{1}{2}a\n{x}{y}b\n", {{1, 2, "a"}}},
        {"only a brace", "{", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSubTitleList list;
        list.SetBaseTime(60.0f); // not used by this format
        ExpectEntries(Entries(list, c.file), c.entries);
    }
}

TEST(SubTitles, TheCursorMovesForwardAndShowsTheEntryItReachesFromTheNextCallOn)
{
    CSubTitleList list;
    // Three entries with gaps between them, read in the brace format.
    const std::string file = "{1}{2}one\n{3}{4}two\n{5}{6}three\n";
    list.ReadBuffer(file.data(), file.size());
    struct Step
    {
        float t;
        const char* text;
    } steps[] = {
        {0.5f, ""}, {1.0f, ""},      // at the start time exactly: nothing
        {1.5f, "one"}, {2.0f, ""},   // at the end time exactly: nothing
        {3.5f, ""},                  // after a gap the cursor moves on to "two" and shows nothing yet
        {3.6f, "two"},               // the next call shows it
        {5.5f, ""},                  // past "two" without seeing its end: "three" from the next call
        {5.6f, "three"},
        {2.5f, ""},                  // the cursor never goes back
        {7.0f, ""}, {5.5f, ""},      // all used up
    };
    // Each GetText call can move the cursor, so the steps must run in table order for the expected
    // texts to hold.
    for (const Step& s : steps)
        EXPECT_STREQ(list.GetText(s.t), s.text) << s.t;
    // Rewind sends the cursor back to the first entry, so a time inside "one" shows it on the very
    // first call.
    list.Rewind();
    EXPECT_STREQ(list.GetText(1.5f), "one");
    list.Clear();
    // After Clear the list returns an empty string, not a null pointer.
    EXPECT_STREQ(list.GetText(1.5f), "");
}
