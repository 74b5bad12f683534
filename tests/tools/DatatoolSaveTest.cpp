// datatool sav-dump and sav-build: the listing of save files and the files a listing describes.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
class DatatoolSaveTest : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& arguments) { return test::Datatool(dir, arguments); }
    // Builds a description into a file and answers the run.
    test::ToolRun Build(const std::string& description, const std::string& out)
    {
        test::WriteFile(dir / "desc.txt", description);
        return Run("sav-build " + dir / "desc.txt" + " " + dir / out);
    }
    test::ToolRun Dump(const std::string& name) { return Run("sav-dump " + dir / name); }

    test::TempDir dir;
};

std::string I32(int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char((uint32_t(value) >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Text(const std::string& text) { return I32(int32_t(text.size())) + text; }

std::string Float(uint32_t bits) { return I32(int32_t(bits)); }

// Everything the format holds, with the texts and floats that need escapes and special forms.
const char* const FULL = R"(version 1
count 8
name "Ma \"partie\" \\ \x01\xe9"
date "05/03/2003 14:07:09"
usr -7
thumbnail 2 1 crc32=b246913c
chunk 1 number "x" 1.5
chunk 1 number "big" 3.40282e+38
chunk 2 string "s" ""
chunk 3 boolean "b" 2
chunk 4 item "Cle"
chunk 5 table
  s "k"
  n -0
  t
  n inf
  n -inf
  n nan
chunk 6 journal
  entry 0 12 "a" "b"
  entry 4 -1 "" "\x00"
  entry 9
  page 1 3
chunk 8 bytes=40
  hex 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
  hex 2021222324252627
)";

TEST_F(DatatoolSaveTest, BuildThenDumpGivesTheDescriptionBack)
{
    std::string description = FULL;
    // The pixels split over lines of any even length, the checksum given.
    size_t at = description.find("chunk 1 number \"x\"");
    description.insert(at, "  px 0a0b0c\n  px 0d0e\n  px \n  px 0f1011\n");
    test::ToolRun built = Build(description, "Save.001");
    ASSERT_EQ(built.code, 0) << built.err;
    test::ToolRun dumped = Dump("Save.001");
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    EXPECT_EQ(dumped.out, FULL);
    EXPECT_EQ(dumped.err, "");

    // The bytes themselves: the header, the user marker, the float forms, the journal's count.
    std::string file = test::ReadFile(dir / "Save.001");
    std::string head = "SAV\x01" + I32(8) + Text("Ma \"partie\" \\ \x01\xe9") + Text("05/03/2003 14:07:09") + "USR" +
                       I32(-7) + I32(2) + I32(1) + "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11";
    EXPECT_EQ(file.substr(0, head.size()), head);
    EXPECT_NE(file.find("n" + Float(0x80000000u) + "tn" + Float(0x7F800000u) + "n" + Float(0xFF800000u) + "n" +
                        Float(0x7FC00000u) + "\x06" + I32(3)),
              std::string::npos);
    EXPECT_EQ(file.size(), head.size() + 168u);
}

TEST_F(DatatoolSaveTest, DumpFollowsTheFileName)
{
    // Without a thumbnail (a .tmp name), no user marker, a stream ended by the file, trailing bytes.
    std::string bare = "SAV\x02" + I32(1) + Text("temporaire") + Text("d") + "\x05n" + Float(0x40490FDBu);
    test::WriteFile(dir / "Save.tmp", bare);
    test::ToolRun quick = Dump("Save.tmp");
    ASSERT_EQ(quick.code, 0) << quick.err;
    EXPECT_EQ(quick.out, "version 2\ncount 1\nname \"temporaire\"\ndate \"d\"\nusr none\nthumbnail none\n"
                         "chunk 5 table\n  n 3.14159\n");
    test::WriteFile(dir / "Save012_03.TMP", bare + "\x01\x02");
    test::ToolRun temporary = Dump("Save012_03.TMP");
    ASSERT_EQ(temporary.code, 0) << temporary.err;
    EXPECT_NE(temporary.out.find("  n 3.14159\ntrailing bytes=2\n  hex 0102\n"), std::string::npos) << temporary.out;

    // Every NaN is "nan", whatever its sign and payload; a NaN-looking chunk 1 keeps its name.
    std::string nans = "SAV\x01" + I32(2) + Text("n") + Text("d") + "\x01" + Text("a") + Float(0xFFC00001u) + "\x01" +
                       Text("b") + Float(0x7F800001u);
    test::WriteFile(dir / "Save.002", nans);
    // As a numbered save, the first 8 bytes after the date are the thumbnail's size: 0 x 0 here.
    test::WriteFile(dir / "Save.002", "SAV\x01" + I32(2) + Text("n") + Text("d") + I32(0) + I32(0) + nans.substr(4 + 4 + 5 + 5));
    test::ToolRun numbered = Dump("Save.002");
    ASSERT_EQ(numbered.code, 0) << numbered.err;
    EXPECT_NE(numbered.out.find("thumbnail 0 0 crc32=00000000\nchunk 1 number \"a\" nan\nchunk 1 number \"b\" nan\n"),
              std::string::npos)
        << numbered.out;
}

TEST_F(DatatoolSaveTest, DumpRefusesDamagedFiles)
{
    const std::string header = "SAV\x01";
    const std::string names = Text("n") + Text("d");
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another signature", "SAW\x01" + I32(0) + names},
        {"short header", "SAV\x01\x00\x00"},
        {"name past the end", header + I32(0) + I32(50) + "abc"},
        {"negative name length", header + I32(0) + I32(-1) + Text("d")},
        {"USR without its value", header + I32(0) + names + "USR\x01\x02"},
        {"count beyond the data", header + I32(2) + names + "\x04" + Text("item")},
        {"tag 0", header + I32(1) + names + std::string(1, '\0')},
        {"tag 9 at the end", header + I32(1) + names + "\x09"},
        {"tag 255 followed by bytes", header + I32(1) + names + "\xff\x01\x02"},
        {"negative journal count", header + I32(1) + names + "\x06" + I32(-1) + I32(0) + I32(0)},
        {"journal without its pages", header + I32(1) + names + "\x06" + I32(0) + I32(0)},
        {"stream text past the end", header + I32(1) + names + "\x05s" + I32(9) + "abc"},
        {"stream number cut", header + I32(1) + names + "\x05n\x01\x02"},
        {"number cut", header + I32(1) + names + "\x01" + Text("x") + "\x01"},
    };
    for (const auto& c : cases)
    {
        test::WriteFile(dir / "Save.tmp", c.bytes);
        test::ToolRun run = Dump("Save.tmp");
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_NE(run.err, "") << c.what;
    }
    // Thumbnails: negative sizes, and pixels beyond the end even when W x H x 4 overflows 32 bits.
    for (const std::string& size : {I32(-1) + I32(1), I32(1) + I32(-1), I32(0x40000000) + I32(4), I32(3) + I32(3)})
    {
        test::WriteFile(dir / "Save.001", header + I32(0) + names + size + std::string(16, '\0'));
        EXPECT_EQ(Dump("Save.001").code, 1);
    }
}

TEST_F(DatatoolSaveTest, BuildTakesOnlyACountThatTheLoaderReadsBack)
{
    // The loader reads `count` chunks (none for a negative count) unless a chunk 7 or 8 takes the
    // rest of the file first; what follows them is trailing bytes. A description whose count
    // says otherwise would make a file that reads back differently, or not at all.
    const std::string two = "chunk 4 item \"a\"\nchunk 4 item \"b\"\n";
    const std::string trailing = "trailing bytes=1\n  hex 05\n";
    const std::string rest = "chunk 7 bytes=1\n  hex 00\n";
    const struct
    {
        const char* count;
        std::string entries;
        bool taken;
    } cases[] = {
        {"2", two, true},
        {"3", two, false}, // a third chunk read past the end
        {"1", two, false}, // the second chunk read as trailing bytes
        {"0", "", true},
        {"-1", "", true},
        {"-1", two, false},
        {"2", two + trailing, true},
        {"3", two + trailing, false}, // the trailing byte read as a chunk tag
        {"3", two + rest, true},
        {"9", two + rest, true},      // chunk 7 holds the chunks counted beyond it
        {"2", two + rest, false},     // chunk 7 past the count: trailing bytes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("count ") + c.count + "\n" + c.entries);
        const std::string description = std::string("version 1\ncount ") + c.count +
                                        "\nname \"n\"\ndate \"d\"\nusr none\nthumbnail none\n" + c.entries;
        test::ToolRun built = Build(description, "Save.tmp");
        if (!c.taken)
        {
            EXPECT_EQ(built.code, 1);
            EXPECT_NE(built.err.find("line 2: count " + std::string(c.count) + " does not match the"),
                      std::string::npos)
                << built.err;
            EXPECT_FALSE(test::Exists(dir / "Save.tmp"));
            continue;
        }
        ASSERT_EQ(built.code, 0) << built.err;
        test::ToolRun dumped = Dump("Save.tmp");
        EXPECT_EQ(dumped.code, 0) << dumped.err;
        EXPECT_EQ(dumped.out, description);
        std::remove((dir / "Save.tmp").c_str());
    }
}

TEST_F(DatatoolSaveTest, BuildRefusesBadDescriptionsAndKeepsTheOldFile)
{
    test::WriteFile(dir / "Save.001", "old");
    const std::string head = "version 1\ncount 0\nname \"n\"\ndate \"d\"\nusr none\nthumbnail none\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank line", head + "\nchunk 4 item \"a\"\n"},
        {"blank line at the end", head + "\n"},
        {"missing usr", "version 1\ncount 0\nname \"n\"\ndate \"d\"\nthumbnail none\n"},
        {"version out of range", "version 256\ncount 0\nname \"n\"\ndate \"d\"\nusr none\nthumbnail none\n"},
        {"unquoted name", "version 1\ncount 0\nname n\ndate \"d\"\nusr none\nthumbnail none\n"},
        {"bad escape", "version 1\ncount 0\nname \"\\q\"\ndate \"d\"\nusr none\nthumbnail none\n"},
        {"wrong crc", "version 1\ncount 0\nname \"n\"\ndate \"d\"\nusr none\nthumbnail 1 1 crc32=00000000\n  px 01020304\n"},
        {"too few pixels", "version 1\ncount 0\nname \"n\"\ndate \"d\"\nusr none\nthumbnail 1 1\n  px 010203\n"},
        {"odd hex digits", "version 1\ncount 0\nname \"n\"\ndate \"d\"\nusr none\nthumbnail 1 1\n  px 0102030\n"},
        {"chunk after chunk 7", head + "chunk 7 bytes=0\nchunk 4 item \"a\"\n"},
        {"entry after trailing", head + "trailing bytes=1\n  hex 00\nchunk 4 item \"a\"\n"},
        {"bytes count not met", head + "chunk 8 bytes=2\n  hex 00\n"},
        {"unknown chunk", head + "chunk 9 other\n"},
        {"bad float", head + "chunk 1 number \"x\" 0x10\n"},
        {"journal without page", head + "chunk 6 journal\n  entry 0 1 \"a\" \"b\"\n"},
        {"extra field", head + "chunk 4 item \"a\" \"b\"\n"},
    };
    for (const auto& c : cases)
    {
        test::ToolRun run = Build(c.text, "Save.001");
        EXPECT_GE(run.code, 1) << c.what;
        EXPECT_LE(run.code, 127) << c.what;
        EXPECT_NE(run.err, "") << c.what;
        EXPECT_EQ(test::ReadFile(dir / "Save.001"), "old") << c.what;
    }
    EXPECT_NE(Build(head, "missing/Save.001").code, 0);
    EXPECT_FALSE(test::Exists(dir / "missing"));
    EXPECT_EQ(Run("sav-build " + dir / "desc.txt").code, 2);
    EXPECT_EQ(Run("sav-dump").code, 2);
}
} // namespace
