/*
 * Tests the string manager, which loads files of id-to-text records through a file manager, and
 * the builder, parser and tab-separated listing functions that produce and read those files. Each
 * fixture test builds a file with BuildStringFile, saves it under the temporary root's CMN/CMN/Txt
 * folder and loads it as "Txt\\name". It then queries texts, names and values by id. The cases
 * cover: loads that add to earlier ones, files that are refused and leave the table as it was,
 * damaged files that load in part and report a problem through the file manager's callback, and a
 * file read from an archive.
 */
#include "resources/BigFileWriter.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "resources/StringTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class StringManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dev mode and the root path are set before ReadFileList so that the manager reads files
        // from the temporary directory. The Txt folder is created so that Save has somewhere to
        // write.
        fm.SetDevMode(true);
        fm.SetRootPath(dir.Path().c_str());
        fm.ReadFileList(nullptr);
        test::MakeDirs(dir / "CMN/CMN/Txt");
    }
    // The default name matches the "Txt\\ZP3.bin" path that most tests load.
    void Save(const std::vector<unsigned char>& bytes, const char* name = "ZP3.bin")
    {
        test::WriteFile(dir / (std::string("CMN/CMN/Txt/") + name), std::string(bytes.begin(), bytes.end()));
    }
    // A build failure is only an EXPECT, so the test carries on with whatever bytes came back,
    // possibly none.
    std::vector<unsigned char> Build(const std::vector<CStringRecord>& records)
    {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(BuildStringFile(records, bytes, &error)) << error;
        return bytes;
    }

    test::TempDir dir;
    CFileManager fm;
    // This member takes &fm, so it must stay declared after fm: members are constructed in
    // declaration order.
    CStringManager strings{&fm};
};

// Overwrites four bytes in place, least significant first; the caller must keep at + 4 within the
// vector.
void PutU32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

TEST_F(StringManagerTest, LoadsTextsAndNamesById)
{
    // Ids are out of order and include 0, a value near the 32-bit limit, an empty name and an
    // empty text.
    Save(Build({{7, "seven", "Sept", 70}, {3, "three", "Trois", 30}, {5, "", "Cinq", 0}, {0, "zero", "Zéro", 0},
                {0xFFFFFFF0u, "big", "Grand", 1}, {9, "nine", "", 0}}));
    ASSERT_TRUE(strings.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(strings.GetString(3), "Trois");
    EXPECT_STREQ(strings.GetString(7), "Sept");
    EXPECT_STREQ(strings.GetString(0xFFFFFFF0u), "Grand");
    EXPECT_STREQ(strings.GetString(0), "") << "id 0 is always the empty text";
    EXPECT_STREQ(strings.GetString(4), "");
    EXPECT_STREQ(strings.GetString(9), "") << "a text stored as one zero byte";
    std::string text = "unchanged", name = "unchanged";
    // An unknown id returns false and leaves both outputs as they were.
    EXPECT_FALSE(strings.GetEntry(4, text, name));
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(strings.GetEntry(0, text, name));
    EXPECT_EQ(name, "zero");
    EXPECT_TRUE(strings.HasName(7));
    // An empty name (id 5) counts as no name, the same as an absent id.
    EXPECT_FALSE(strings.HasName(5));
    EXPECT_FALSE(strings.HasName(4));
    EXPECT_EQ(strings.GetTable().at(7).m_nValue, 70u);
    // "seven" has five letters, plus its terminating zero, giving 6.
    EXPECT_EQ(strings.GetTable().at(7).m_nNameLength, 6u);
    strings.Clear();
    EXPECT_STREQ(strings.GetString(3), "");
}

TEST_F(StringManagerTest, BytesFollowAscendingIdsWhateverTheRecordOrder)
{
    // Records 7, 3, 5: the name and text bytes are stored for 3, then 5, then 7.
    std::vector<unsigned char> bytes = Build({{7, "g", "seven"}, {3, "c", "three"}, {5, "e", "five"}});
    // 23 bytes is 2 + 6 for c and three, 2 + 5 for e and five, and 2 + 6 for g and seven, each
    // with its terminating zero.
    std::string tail(bytes.end() - 23, bytes.end());
    EXPECT_EQ(tail, std::string("c\0three\0e\0five\0g\0seven\0", 23));
    Save(bytes);
    ASSERT_TRUE(strings.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(strings.GetString(5), "five");
}

TEST_F(StringManagerTest, LoadingAddsAndTheLastRecordOfAnIdWins)
{
    Save(Build({{1, "a", "first"}, {2, "b", "second"}}), "A.bin");
    // B.bin holds id 2 twice; the later record in the file is the one kept. Loading it after A.bin
    // replaces id 2, adds id 3 and keeps id 1.
    Save(Build({{2, "b", "other"}, {2, "b2", "last of two"}, {3, "c", "third"}}), "B.bin");
    ASSERT_TRUE(strings.Load("Txt\\A.bin"));
    ASSERT_TRUE(strings.Load("Txt\\B.bin"));
    EXPECT_STREQ(strings.GetString(1), "first");
    EXPECT_STREQ(strings.GetString(2), "last of two");
    EXPECT_STREQ(strings.GetString(3), "third");
}

TEST_F(StringManagerTest, RefusedFilesLeaveTheTableUnchanged)
{
    Save(Build({{1, "a", "kept"}}));
    ASSERT_TRUE(strings.Load("Txt\\ZP3.bin"));
    std::vector<unsigned char> bytes = Build({{1, "a", "replaced"}});
    // Altering the first header byte is enough for Load to refuse the file.
    bytes[0] = 's'; // "sTRv02.00.00"
    Save(bytes);
    EXPECT_FALSE(strings.Load("Txt\\ZP3.bin"));
    EXPECT_FALSE(strings.Load("Txt\\Missing.bin"));
    EXPECT_FALSE(strings.Load(""));
    EXPECT_FALSE(strings.Load(nullptr));
    // Five bytes are refused outright, while the 18-byte file further down loads and only reports
    // a problem.
    Save(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5));
    EXPECT_FALSE(strings.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(strings.GetString(1), "kept");
    CStringManager unbound;
    // A manager built without a file manager cannot load anything.
    EXPECT_FALSE(unbound.Load("Txt\\ZP3.bin"));
}

TEST_F(StringManagerTest, ShortAndLyingFilesGiveEmptyOrPartialTexts)
{
    // Each damaged file is reported, through the file manager, by name.
    std::vector<std::string> problems;
    // The capture-less lambda converts to a plain function pointer; the problems vector travels as
    // the user pointer.
    fm.SetProblemCallback([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                          &problems);
    std::vector<unsigned char> good = Build({{1, "one", "first text"}, {2, "two", "second text"}});
    Save(good);
    // A throwaway manager checks that an intact file reports nothing, and leaves strings empty for
    // the cut file.
    ASSERT_TRUE(CStringManager(&fm).Load("Txt\\ZP3.bin"));
    EXPECT_TRUE(problems.empty());
    // Cut inside the second id's text.
    Save(std::vector<unsigned char>(good.begin(), good.end() - 7));
    // "second text" takes 12 bytes with its zero; cutting 7 leaves "secon" without a terminator.
    // Load still succeeds.
    ASSERT_TRUE(strings.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(strings.GetString(1), "first text");
    EXPECT_STREQ(strings.GetString(2), "secon");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Erreur( CStringManager \\ Load ) : Fichier Txt\\ZP3.bin tronque : des textes s'arretent a la "
                           "fin du fichier !");
    // 18 bytes is short of the 20-byte header that precedes the 16-byte records.
    Save(std::vector<unsigned char>(good.begin(), good.begin() + 18));
    EXPECT_TRUE(CStringManager(&fm).Load("Txt\\ZP3.bin"));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[1].find("tronque : en-tete incomplet"), std::string::npos) << problems[1];

    // A record count far beyond the file, and lengths beyond the buffer and the file.
    std::vector<unsigned char> lying = good;
    // Offset 16 holds the record count.
    PutU32(lying, 16, 0x7FFFFFFF);
    Save(lying);
    CStringManager s2(&fm);
    EXPECT_TRUE(s2.Load("Txt\\ZP3.bin"));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[2].find("tronque : 2147483647 enregistrements annonces"), std::string::npos) << problems[2];
    std::vector<unsigned char> huge = good;
    // Offset 24 is the first record's name length. With this length, id 2 comes out empty.
    PutU32(huge, 24, 0xFFFFFFFFu); // name length of id 1
    Save(huge);
    CStringManager s3(&fm);
    EXPECT_TRUE(s3.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(s3.GetString(2), "");

    // A text longer than the buffer keeps its first 65,536 bytes (up to a zero) and the next
    // entry still starts at its own bytes.
    std::string longText(70000, 'L');
    std::vector<unsigned char> big;
    std::vector<CStringRecord> records = {{1, "a", "x"}, {2, "b", "after"}};
    ASSERT_TRUE(BuildStringFile(records, big));
    // Keeps the 20-byte header and both 16-byte records, then appends hand-made name and text
    // bytes.
    std::vector<unsigned char> crafted(big.begin(), big.begin() + 20 + 32);
    // Offset 28 is the first record's text length, set here to 70001 (70000 letters plus the
    // zero).
    PutU32(crafted, 20 + 8, static_cast<uint32_t>(longText.size() + 1));
    crafted.insert(crafted.end(), {'a', 0});
    crafted.insert(crafted.end(), longText.begin(), longText.end());
    crafted.push_back(0);
    crafted.insert(crafted.end(), {'b', 0, 'a', 'f', 't', 'e', 'r', 0});
    Save(crafted);
    CStringManager s4(&fm);
    ASSERT_TRUE(s4.Load("Txt\\ZP3.bin"));
    // Only 65,536 of the 70,000 bytes are kept. Id 2 still reads "after" because the reader moves
    // on by the declared length.
    EXPECT_EQ(std::string(s4.GetString(1)), longText.substr(0, 65536));
    EXPECT_STREQ(s4.GetString(2), "after");
}

TEST_F(StringManagerTest, LoadsFromAnArchive)
{
    CFileManager archived;
    archived.SetRootPath(dir.Path().c_str());
    // The disc callback returns false for every request.
    archived.SetDiscCallback([](int, void*) { return false; }, nullptr);
    test::MakeDirs(dir / "CMN/CMN/INS");
    test::MakeDirs(dir / "cd1");
    // The list names the archive and the file, so the file is looked up inside cd1/cmn_cmn.bf.
    test::WriteFile(dir / "CMN/CMN/INS/Install.ins", "AddBigFile(\"cmn_cmn.bf\",0,1)\nAddFile(\"Txt\\ZP3.bin\",0,1)\n");
    ASSERT_TRUE(archived.ReadFileList("INS\\Install.ins"));
    CBigFileWriter w;
    ASSERT_TRUE(w.AddFile("Txt\\ZP3.bin", Build({{12, "name", "Bonjour"}}), true));
    ASSERT_TRUE(w.Write(dir / "cd1/cmn_cmn.bf"));
    CStringManager s(&archived);
    ASSERT_TRUE(s.Load("Txt\\ZP3.bin"));
    EXPECT_STREQ(s.GetString(12), "Bonjour");
}

TEST(StringTable, ListingRoundTrip)
{
    // The texts carry a tab, a backslash, line breaks, control bytes and byte 0xE9, and the last
    // record uses the largest 32-bit id.
    std::vector<CStringRecord> records = {
        {42, "TITLE", "Le titre\tavec \\ tab", 0},
        {7, "", "Ligne 1\nLigne 2\r\n\x01\x7F caf\xE9", 0},
        {4294967295u, "max", "", 0},
    };
    std::string listing = FormatStringListing(records);
    // Fields are separated by tabs, so a tab in a text is written as \t and a backslash is
    // doubled.
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "42\tTITLE\tLe titre\\tavec \\\\ tab\n");
    // Control bytes 0x01 and 0x7F become \x escapes, while 0xE9 is written as a raw byte.
    EXPECT_NE(listing.find("\\x01\\x7F caf\xE9"), std::string::npos);
    std::vector<CStringRecord> back;
    std::string error;
    // Comment lines, blank lines and CRLF endings are accepted, and an optional fourth field sets
    // the value.
    ASSERT_TRUE(ParseStringListing("# comment\r\n\r\n" + listing + "5\tn\tt\t99\r\n", back, &error)) << error;
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back[i].id, records[i].id);
        EXPECT_EQ(back[i].name, records[i].name);
        EXPECT_EQ(back[i].text, records[i].text);
    }
    EXPECT_EQ(back[3].value, 99u);

    std::vector<unsigned char> file;
    ASSERT_TRUE(BuildStringFile(back, file));
    std::vector<CStringRecord> parsed;
    // Preset to 1 so the test shows that ParseStringFile writes the header value it reads.
    uint32_t header = 1;
    ASSERT_TRUE(ParseStringFile(file.data(), file.size(), parsed, &header, &error)) << error;
    EXPECT_EQ(header, 0u);
    EXPECT_EQ(FormatStringListing(parsed), FormatStringListing(back));

    // These lines have a non-numeric id, a missing text, an unknown escape, a short \x escape, an
    // id beyond 32 bits and too many fields.
    for (const char* bad : {"x\ta\tb\n", "1\ta\n", "1\ta\\q\tb\n", "1\ta\tb\\x4\n", "99999999999\ta\tb\n", "1\ta\tb\tc\td\n"})
        EXPECT_FALSE(ParseStringListing(bad, back, &error)) << bad;
    // A name with an embedded zero is refused. Texts are limited to 65,535 bytes, so one of 65,536
    // is refused.
    EXPECT_FALSE(BuildStringFile({{1, std::string("a\0b", 3), "t", 0}}, file, &error));
    EXPECT_FALSE(BuildStringFile({{1, "a", std::string(65536, 'x'), 0}}, file, &error));
    EXPECT_TRUE(BuildStringFile({{1, "a", std::string(65535, 'x'), 0}}, file, &error));
    // ParseStringFile refuses every shorter prefix, unlike the manager's Load, which keeps what it
    // can.
    for (size_t cut = 0; cut + 1 < file.size(); cut += 4099)
        EXPECT_FALSE(ParseStringFile(file.data(), cut, parsed, nullptr, &error)) << cut;
}
