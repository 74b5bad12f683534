// datatool's data-file subcommands, run as the program, and the sample data folder it builds.
#include "platform/files/HostFile.h"
#include "resources/FileManager.h"
#include "resources/LzCodec.h"
#include "resources/LzTestData.h"
#include "resources/StringManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <sys/wait.h>

namespace
{
// Fixture with a per-test folder. Its paths are single-quoted, so each one is a single argument
// for datatool.
class DatatoolTest : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& arguments) { return test::Datatool(dir, arguments); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }
    // "stored.bf" and "packed.bf" of a tree holding a text in a folder and then the entry last.
    void PackTwoEntries(const std::string& last, std::string& stored, std::string& packed)
    {
        test::MakeDirs(dir / "tree/a");
        std::vector<unsigned char> text = lztest::Text(5000, 8);
        test::WriteFile(dir / "tree/a/x.txt", std::string(text.begin(), text.end()));
        test::WriteFile(dir / ("tree/" + last), "the last entry");
        ASSERT_EQ(Run("bf-pack " + Q("stored.bf") + " " + Q("tree")).code, 0);
        ASSERT_EQ(Run("bf-pack --lz " + Q("packed.bf") + " " + Q("tree")).code, 0);
        stored = test::ReadFile(dir / "stored.bf");
        packed = test::ReadFile(dir / "packed.bf");
    }

    test::TempDir dir;
};
} // namespace

TEST_F(DatatoolTest, LzEncodeAndDecode)
{
    test::WriteFile(dir / "abc", "abc");
    ASSERT_EQ(Run("lz-encode " + Q("abc") + " " + Q("abc.lz")).code, 0);
    // The default form of the 3-byte input must match these 12 bytes exactly.
    EXPECT_EQ(test::ReadFile(dir / "abc.lz"), std::string("\x03\0\0\0\x60\xAC\xD8\xB0\0\0\0\0", 12));
    ASSERT_EQ(Run("lz-encode --stream " + Q("abc") + " " + Q("abc.stored")).code, 0);
    // --stream writes a 4-byte header followed by the input unchanged: 4 + 3 = 7 bytes.
    EXPECT_EQ(test::ReadFile(dir / "abc.stored"), std::string("\xFD\xFF\xFF\xFF" "abc", 7));

    std::vector<unsigned char> text = lztest::Text(100000, 3);
    test::WriteFile(dir / "text", std::string(text.begin(), text.end()));
    ASSERT_EQ(Run("lz-encode " + Q("text") + " " + Q("text.lz")).code, 0);
    std::string lz = test::ReadFile(dir / "text.lz");
    // The tool's output for 100000 bytes of text must equal, byte for byte, what CLzCodec::Encode
    // gives in this process.
    EXPECT_EQ(lz, std::string(reinterpret_cast<const char*>(CLzCodec::Encode(text.data(), text.size()).data()), lz.size()));
    // Decoding works for both forms, and each result must equal its original: the long text or
    // "abc".
    for (const char* stream : {"text.lz", "abc.stored"})
    {
        ASSERT_EQ(Run(std::string("lz-decode ") + Q(stream) + " " + Q("back")).code, 0) << stream;
        EXPECT_EQ(test::ReadFile(dir / "back"), test::ReadFile(dir / (std::string(stream) == "text.lz" ? "text" : "abc")));
    }

    // Half of a valid stream fails, and the message must begin with the subcommand, the quoted
    // path and "stream cut short". rfind at position 0 checks only that prefix.
    test::WriteFile(dir / "cut.lz", lz.substr(0, lz.size() / 2));
    test::ToolRun r = Run("lz-decode " + Q("cut.lz") + " " + Q("back"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("datatool lz-decode: '" + dir / "cut.lz" + "': stream cut short", 0), 0u) << r.err;
    // A 2-byte file and a missing file are file errors, while a single argument is a usage error.
    test::WriteFile(dir / "tiny.lz", "ab");
    EXPECT_EQ(Run("lz-decode " + Q("tiny.lz") + " " + Q("back")).code, 1);
    EXPECT_EQ(Run("lz-decode " + Q("missing") + " " + Q("back")).code, 1);
    EXPECT_EQ(Run("lz-encode onlyone").code, 2);
}

TEST_F(DatatoolTest, AFolderGivenAsAFileIsRefusedWithAMessage)
{
    test::MakeDirs(dir / "folder");
    // Each command gets a folder where a file is expected. str-dump and bf-list take only an
    // input, so the others are also given an output path. Each must fail, with a message starting
    // with its own name.
    for (const char* command : {"lz-encode", "lz-decode", "str-dump", "str-build", "bf-list", "bf-cat"})
    {
        SCOPED_TRACE(command);
        std::string arguments = std::string(command) + " " + Q("folder");
        if (std::string(command) != "str-dump" && std::string(command) != "bf-list")
            arguments += " " + Q("out");
        test::ToolRun r = Run(arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(std::string("datatool ") + command + ": "), std::string::npos) << r.err;
    }
}

TEST_F(DatatoolTest, PackListAndCatArchives)
{
    test::MakeDirs(dir / "tree/Scp/Levels");
    test::MakeDirs(dir / "tree/Txt");
    test::MakeDirs(dir / "tree/empty");
    test::WriteFile(dir / "tree/Scp/Interface.scp", "-- interface\n");
    std::vector<unsigned char> text = lztest::Text(5000, 8);
    test::WriteFile(dir / "tree/Scp/Levels/Town.scp", std::string(text.begin(), text.end()));
    test::WriteFile(dir / "tree/Txt/ZP3.bin", std::string("\0\1\2", 3));
    test::WriteFile(dir / "tree/_first", "");
    test::WriteFile(dir / "tree/b.txt", "b");

    ASSERT_EQ(Run("bf-pack " + Q("stored.bf") + " " + Q("tree")).code, 0);
    test::ToolRun list = Run("bf-list " + Q("stored.bf"));
    ASSERT_EQ(list.code, 0) << list.err;
    // Each line gives the name with backslashes, the size, and a flag that is 0 when the entry is
    // stored. Files at the root come before the entries in folders.
    EXPECT_EQ(list.out, "_first\t0\t0\n"
                        "b.txt\t1\t0\n"
                        "Scp\\Interface.scp\t13\t0\n"
                        "Scp\\Levels\\Town.scp\t5000\t0\n"
                        "Txt\\ZP3.bin\t3\t0\n");

    ASSERT_EQ(Run("bf-pack --lz " + Q("packed.bf") + " " + Q("tree")).code, 0);
    list = Run("bf-list " + Q("packed.bf"));
    // With --lz, the 5000-byte script is flagged 1, and the whole archive comes out smaller than
    // the stored one.
    EXPECT_NE(list.out.find("Scp\\Levels\\Town.scp\t5000\t1\n"), std::string::npos) << list.out;
    EXPECT_LT(test::ReadFile(dir / "packed.bf").size(), test::ReadFile(dir / "stored.bf").size());

    for (const char* archive : {"stored.bf", "packed.bf"})
    {
        SCOPED_TRACE(archive);
        // Lookup ignores case and accepts "/" or "\" as separators. An empty entry gives empty
        // output, and an unknown name fails, with the name quoted in the message.
        test::ToolRun cat = Run(std::string("bf-cat ") + Q(archive) + " 'scp/levels/TOWN.SCP'");
        ASSERT_EQ(cat.code, 0) << cat.err;
        EXPECT_EQ(cat.out, std::string(text.begin(), text.end()));
        cat = Run(std::string("bf-cat ") + Q(archive) + " 'Txt\\ZP3.bin'");
        EXPECT_EQ(cat.out, std::string("\0\1\2", 3));
        EXPECT_EQ(Run(std::string("bf-cat ") + Q(archive) + " _first").out, "");
        cat = Run(std::string("bf-cat ") + Q(archive) + " Scp/Nothing");
        EXPECT_EQ(cat.code, 1);
        EXPECT_NE(cat.err.find("no entry 'Scp/Nothing'"), std::string::npos);
    }

    // Names that only differ in case cannot share a folder of an archive.
    test::WriteFile(dir / "tree/B.TXT", "B");
    // B.TXT now sits beside b.txt. Packing must fail, because names in one folder may not differ
    // only in case.
    test::ToolRun clash = Run("bf-pack " + Q("clash.bf") + " " + Q("tree"));
    EXPECT_EQ(clash.code, 1);
    EXPECT_NE(clash.err.find("without regard to case"), std::string::npos) << clash.err;

    std::string whole = test::ReadFile(dir / "packed.bf");
    // A 60-byte prefix of the archive fails to list, with a message carrying that BigFile error
    // number.
    test::WriteFile(dir / "cut.bf", whole.substr(0, 60));
    test::ToolRun bad = Run("bf-list " + Q("cut.bf"));
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("BigFile Error -5110"), std::string::npos) << bad.err;
    // Cutting the last 100 bytes must make the read of Txt/ZP3.bin fail.
    test::WriteFile(dir / "cut.bf", whole.substr(0, whole.size() - 100));
    bad = Run("bf-cat " + Q("cut.bf") + " Txt/ZP3.bin");
    EXPECT_EQ(bad.code, 1) << "the last entry's data is gone";
    EXPECT_EQ(Run("bf-list " + Q("missing.bf")).code, 1);
    EXPECT_EQ(Run("bf-pack " + Q("x.bf") + " " + Q("no-such-folder")).code, 1);
}

TEST_F(DatatoolTest, DamagedArchivesAreReported)
{
    std::string stored, packed;
    ASSERT_NO_FATAL_FAILURE(PackTwoEntries("b.txt", stored, packed));
    struct Case
    {
        const char* name;
        std::string bytes;
        // A null catError would skip the bf-cat check; each case here gives one.
        const char* listError; // what bf-list says
        const char* catError;  // what bf-cat of the last entry says
    } cases[] = {
        {"stored, cut in half", stored.substr(0, stored.size() / 2), "truncated archive", "truncated archive"},
        {"packed, cut in half", packed.substr(0, packed.size() / 2), "truncated archive", "truncated archive"},
        {"packed, last stream cut short", packed.substr(0, packed.size() - 10), "entry 'b.txt' cannot be read",
         "corrupt LZ stream"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / "bad.bf", c.bytes);
        test::ToolRun list = Run("bf-list " + Q("bad.bf"));
        EXPECT_EQ(list.code, 1);
        // A damaged archive makes bf-list print nothing at all, not a partial listing.
        EXPECT_EQ(list.out, "");
        EXPECT_NE(list.err.find(c.listError), std::string::npos) << list.err;
        if (!c.catError)
            continue;
        test::ToolRun cat = Run("bf-cat " + Q("bad.bf") + " b.txt");
        EXPECT_EQ(cat.code, 1);
        EXPECT_NE(cat.err.find(c.catError), std::string::npos) << cat.err;
        // The reported cause must come from the archive itself, never as "Undefined error".
        EXPECT_EQ(cat.err.find("Undefined error"), std::string::npos) << cat.err;
    }
}

// An entry's name is the archive's bytes: in an error line its control bytes (and bytes above
// 0x7E) stand as \xHH, so that a damaged name cannot break the line or reach the terminal raw.
TEST_F(DatatoolTest, ADamagedEntrysNameIsEscapedInTheErrorLine)
{
    std::string stored, packed;
    // The name holds an escape sequence, a 0x01 byte and a byte above 0x7E, so both escape ranges
    // are tested.
    ASSERT_NO_FATAL_FAILURE(PackTwoEntries("b\x1B[31m\x01\xE9.txt", stored, packed));
    const struct
    {
        std::string bytes;
        const char* says;
    } cases[] = {
        {stored.substr(0, stored.size() - 5), "truncated archive: the bytes of 'b\\x1B[31m\\x01\\xE9.txt' end past"},
        {packed.substr(0, packed.size() - 10), "entry 'b\\x1B[31m\\x01\\xE9.txt' cannot be read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.says);
        test::WriteFile(dir / "bad.bf", c.bytes);
        const test::ToolRun list = Run("bf-list " + Q("bad.bf"));
        EXPECT_EQ(list.code, 1);
        EXPECT_NE(list.err.find(c.says), std::string::npos) << list.err;
        // None of the three raw bytes may appear anywhere in stderr.
        for (const char raw : {'\x1B', '\x01', '\xE9'})
            EXPECT_EQ(list.err.find(raw), std::string::npos) << list.err;
    }
}

// The header's file and folder counts do not bind the reader (it adds the entries it reads), so
// an archive whose counts differ from its tree is listed whole, with a note.
TEST_F(DatatoolTest, HeaderCountsThatDifferFromTheTreeAreANoteOnly)
{
    test::MakeDirs(dir / "tree/a");
    test::WriteFile(dir / "tree/a/x.txt", "inside");
    test::WriteFile(dir / "tree/b.txt", "the last entry");
    ASSERT_EQ(Run("bf-pack " + Q("stored.bf") + " " + Q("tree")).code, 0);
    const std::string stored = test::ReadFile(dir / "stored.bf");
    const test::ToolRun good = Run("bf-list " + Q("stored.bf"));
    ASSERT_EQ(good.code, 0) << good.err;
    // An archive that is consistent gives no note at all.
    EXPECT_EQ(good.err, "");
    // Writes the folder count at bytes 16 to 19 and the file count at bytes 20 to 23, low byte
    // first. The note then gives files before folders, and the tree holds 2 files and 1 folder,
    // "a".
    auto withCounts = [&](uint32_t folders, uint32_t files) {
        std::string bytes = stored;
        for (int i = 0; i < 4; ++i)
        {
            bytes[16 + i] = static_cast<char>(folders >> (8 * i));
            bytes[20 + i] = static_cast<char>(files >> (8 * i));
        }
        return bytes;
    };
    struct Case
    {
        uint32_t folders, files;
        const char* note;
    } cases[] = {
        {0, 0, "the header announces 0 files and 0 folders, the tree holds 2 and 1"},
        {1, 0xFFFFFFFF, "the header announces 4294967295 files and 1 folders, the tree holds 2 and 1"},
        {7, 2, "the header announces 2 files and 7 folders, the tree holds 2 and 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        test::WriteFile(dir / "counts.bf", withCounts(c.folders, c.files));
        test::ToolRun list = Run("bf-list " + Q("counts.bf"));
        EXPECT_EQ(list.code, 0);
        // With counts that are wrong, the listing still matches the good one and the exit code
        // stays 0. The last entry can still be read.
        EXPECT_EQ(list.out, good.out);
        EXPECT_NE(list.err.find(c.note), std::string::npos) << list.err;
        test::ToolRun cat = Run("bf-cat " + Q("counts.bf") + " b.txt");
        EXPECT_EQ(cat.code, 0) << cat.err;
        EXPECT_EQ(cat.out, "the last entry");
    }
}

namespace
{
// The shell lets datatool write no more than 4 KB to a file, as a full disk would. The signal a
// process gets for writing past it is left as the system has it: datatool ignores it itself, so
// the write fails and is reported instead of killing it part-way.
const char* const kFullDisk = "ulimit -f 8";
} // namespace

TEST_F(DatatoolTest, AnOutputThatCannotBeWrittenWholeLeavesTheOldFile)
{
    std::vector<unsigned char> text = lztest::Text(100000, 3);
    test::MakeDirs(dir / "tree");
    test::WriteFile(dir / "tree/big.txt", std::string(text.begin(), text.end()));
    test::WriteFile(dir / "big.txt", std::string(text.begin(), text.end()));
    ASSERT_EQ(Run("lz-encode " + Q("big.txt") + " " + Q("big.lz")).code, 0);
    test::MakeDirs(dir / "out");
    // Each command writes far more than 4 KB: 100000 decoded bytes, a packed tree, or the stream
    // form. Under the limit, each must fail with the system's "File too large" text, keep "old"
    // unchanged and leave no other file in out.
    for (const std::string& command : {"lz-decode " + Q("big.lz"), "bf-pack " + Q("out/old") + " " + Q("tree"),
                                      "lz-encode --stream " + Q("big.txt")})
    {
        SCOPED_TRACE(command);
        test::WriteFile(dir / "out/old", "old");
        // bf-pack takes its output path before the tree, so its command is already complete. The
        // other two get out/old appended.
        const std::string arguments = command.compare(0, 7, "bf-pack") == 0 ? command : command + " " + Q("out/old");
        test::ToolRun r = test::Datatool(dir, arguments, kFullDisk);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(test::ReadFile(dir / "out/old"), "old");
        std::vector<std::string> names;
        ASSERT_TRUE(ListHostFolder(dir / "out", names));
        EXPECT_EQ(names, std::vector<std::string>{"old"}) << "nothing left beside";
    }
    // No folder to write in, or a folder in the way.
    test::WriteFile(dir / "small", "abc");
    // An output whose folder is missing reports the system's "No such file or directory". An
    // output that is a folder reports "Is a directory".
    test::ToolRun r = Run("lz-encode " + Q("small") + " " + Q("missing/out.lz"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    r = Run("lz-encode " + Q("small") + " " + Q("out"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
}

TEST_F(DatatoolTest, AnInputTooLargeIsRefusedBeforeItIsRead)
{
    // A sparse file of 3 GB: refused at once, without 3 GB being read into memory.
    {
        std::FILE* f = std::fopen((dir / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // 3 << 30 is 3221225472 bytes. ftruncate sets that size without writing data, so the file
        // costs almost no disk.
        ASSERT_EQ(ftruncate(fileno(f), off_t(3) << 30), 0);
        std::fclose(f);
    }
    test::ToolRun r = Run("lz-encode " + Q("huge") + " " + Q("huge.lz"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("too large for an LZ stream"), std::string::npos) << r.err;
    // The refusal happens before any output is created.
    EXPECT_FALSE(test::Exists(dir / "huge.lz"));
}

TEST_F(DatatoolTest, StringFilesDumpAndBuild)
{
    // Lines are id, name and text separated by tabs. "#" lines are skipped, the name may be empty,
    // and a fourth field, like the "12" here, is dropped. The text's escapes include \t, \n and
    // \xHH.
    std::string listing = "# comment\n"
                          "7\tSEVEN\tSept\n"
                          "3\tTHREE\tTrois\\tet\\nlignes\n"
                          "4294967295\t\tcaf\\xE9\t12\n";
    test::WriteFile(dir / "list.txt", listing);
    test::ToolRun r = Run("str-build " + Q("list.txt") + " " + Q("ZP3.bin"));
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run("str-dump " + Q("ZP3.bin"));
    ASSERT_EQ(r.code, 0) << r.err;
    // The dump keeps the file's order, 7 before 3. It writes \t and \n back as escapes but \xE9 as
    // the raw byte, and that dump must rebuild into the same dump.
    EXPECT_EQ(r.out, "7\tSEVEN\tSept\n"
                     "3\tTHREE\tTrois\\tet\\nlignes\n"
                     "4294967295\t\tcaf\xE9\n");
    test::WriteFile(dir / "dump.txt", r.out);
    ASSERT_EQ(Run("str-build " + Q("dump.txt") + " " + Q("again.bin")).code, 0);
    EXPECT_EQ(Run("str-dump " + Q("again.bin")).out, r.out);

    test::WriteFile(dir / "bad.txt", "12\tonly two fields\n");
    r = Run("str-build " + Q("bad.txt") + " " + Q("x.bin"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    test::WriteFile(dir / "twice.txt", "12\tA\tUn\n13\tB\tDeux\n12\tC\tTrois\n");
    r = Run("str-build " + Q("twice.txt") + " " + Q("x.bin"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the id 12 is given twice"), std::string::npos) << r.err;
    std::string file = test::ReadFile(dir / "ZP3.bin");
    // Dropping 3 bytes from a valid file makes the dump fail as cut short.
    test::WriteFile(dir / "cut.bin", file.substr(0, file.size() - 3));
    r = Run("str-dump " + Q("cut.bin"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    // Swapping the first 12 bytes for a different header tag makes the file unreadable.
    test::WriteFile(dir / "other.bin", "STRv02.00.01" + file.substr(12));
    EXPECT_EQ(Run("str-dump " + Q("other.bin")).code, 1);
}

TEST_F(DatatoolTest, DataBuildLaysOutArchivesLooseFilesAndTheList)
{
    test::MakeDirs(dir / "src/LOC/FR/MED/Scp");
    test::MakeDirs(dir / "src/CMN/CMN/Video");
    test::MakeDirs(dir / "gen/LOC/UK/CMN/Txt");
    test::WriteFile(dir / "src/LOC/FR/MED/Scp/A.scp", "-- a");
    test::WriteFile(dir / "src/CMN/CMN/Video/Intro.vmv", "movie");
    test::WriteFile(dir / "gen/LOC/UK/CMN/Txt/ZP3.bin", "strings");
    // The manifest gives the version, the compression, the disc number used for the archives'
    // folder (out/cd2) and a pattern for files left loose, with a trailing comment.
    test::WriteFile(dir / "manifest", "version 2.5.1\ncompress stored\ndisc 2\nloose Video/*  # movies\n");
    // A source folder that is not there is an error, and nothing is written.
    test::ToolRun r = Run("data-build " + Q("manifest") + " " + Q("out") + " " + Q("src") + " " + Q("none"));
    // A missing source folder fails before anything is written, so out is never created.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("source folder '" + (dir / "none") + "' does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(test::Exists(dir / "out"));
    r = Run("data-build " + Q("manifest") + " " + Q("out") + " " + Q("src") + " " + Q("gen"));
    ASSERT_EQ(r.code, 0) << r.err;
    // Each folder under LOC becomes an archive named from its language and quality. Archived files
    // are listed with 1,1 and loose files with 255,0. Every line ends in CRLF.
    EXPECT_EQ(test::ReadFile(dir / "out/CMN/CMN/INS/Install.ins"),
              "SetGameVersion(2.5.1)\r\n"
              "AddBigFile(\"loc_FR_med.bf\",1,1)\r\n"
              "AddBigFile(\"loc_UK_cmn.bf\",1,1)\r\n"
              "AddFile(\"Scp\\A.scp\",1,1)\r\n"
              "AddFile(\"Txt\\ZP3.bin\",1,1)\r\n"
              "AddFile(\"Video\\Intro.vmv\",255,0)\r\n");
    EXPECT_EQ(Run("bf-list " + Q("out/cd2/loc_FR_med.bf")).out, "Scp\\A.scp\t4\t0\n");
    EXPECT_EQ(test::ReadFile(dir / "out/CMN/CMN/Video/Intro.vmv"), "movie");
    // Files that go into an archive are not also copied loose.
    EXPECT_FALSE(test::Exists(dir / "out/LOC/FR/MED/Scp/A.scp")) << "no development copy asked for";

    // The game reads the result.
    int minor = 0;
    // The callback receives the version's minor part, 5 from 2.5.1, through the user pointer.
    CFileManager fm([](int, int minorVersion, int, void* user) { *static_cast<int*>(user) = minorVersion; }, &minor);
    fm.SetRootPath((dir / "out").c_str());
    fm.SetLanguage(0);
    fm.SetQuality(2);
    // The callback answers false to every disc request, so the test never waits on one.
    fm.SetDiscCallback([](int, void*) { return false; }, nullptr);
    ASSERT_TRUE(fm.ReadFileList("INS\\Install.ins"));
    EXPECT_EQ(minor, 5);
    std::vector<unsigned char> bytes;
    // The script is read with a lower-case name, so the game's lookup also ignores case.
    ASSERT_TRUE(fm.ReadWholeFile("scp/a.scp", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-- a");
    char path[FILE_MAX_PATH];
    ASSERT_TRUE(fm.GetLooseFilePath(path, "Video\\Intro.vmv"));

    // A second run without a source removes what the first one wrote for it.
    std::system(("rm -r '" + (dir / "gen") + "'").c_str());
    // Rebuilding without gen removes its archive, loc_UK_cmn.bf, and keeps the one built from src.
    ASSERT_EQ(Run("data-build " + Q("manifest") + " " + Q("out") + " " + Q("src")).code, 0);
    EXPECT_FALSE(test::Exists(dir / "out/cd2/loc_UK_cmn.bf"));
    EXPECT_TRUE(test::Exists(dir / "out/cd2/loc_FR_med.bf"));

    test::MakeDirs(dir / "src/Other");
    test::WriteFile(dir / "src/Other/x", "x");
    // A source file outside the expected layout fails, and the message names its relative path.
    r = Run("data-build " + Q("manifest") + " " + Q("out") + " " + Q("src"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("'Other/x' is not under"), std::string::npos) << r.err;
    // An unknown compression in the manifest makes the build fail.
    test::WriteFile(dir / "bad.manifest", "compress zip\n");
    EXPECT_EQ(Run("data-build " + Q("bad.manifest") + " " + Q("out") + " " + Q("src")).code, 1);
}

TEST(SampleData, TheBuildMakesADataFolderTheGameReads)
{
    // The folder built by the project comes from this variable; the test fails without it.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(test::Exists(std::string(data) + "/CMN/CMN/INS/Install.ins")) << "the build lays out " << data;
    struct Case
    {
        bool devMode;
        int language;
        int quality;
        const char* hello;
        const char* quality_text;
    } cases[] = {
        {false, 0, 2, "Bonjour !", "med\n"},
        {false, 1, 3, "Hello!", "hig\n"},
        {true, 0, 1, "Bonjour !", "low\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hello);
        CFileManager fm;
        fm.SetDevMode(c.devMode);
        fm.SetLanguage(c.language);
        fm.SetQuality(c.quality);
        fm.SetDataFolder("datas");
        fm.SetDiscCallback([](int, void*) { return false; }, nullptr);
        fm.SetRootPath(data);
        ASSERT_TRUE(fm.ReadFileList(c.devMode ? nullptr : "INS\\Install.ins"));
        CStringManager strings(&fm);
        ASSERT_TRUE(strings.Load("Txt\\ZP3.bin"));
        EXPECT_STREQ(strings.GetString(3), c.hello);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(fm.ReadWholeFile("Data\\Quality.txt", bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.quality_text);
        if (!c.devMode)
        {
            int h = 0;
            ASSERT_TRUE(fm.Open(&h, "Data\\Sample.txt", "rb"));
            // Outside dev mode, an entry opened this way must come from an archive, shown by
            // m_pBigFile being set.
            EXPECT_NE(fm.GetEntry(h)->m_pBigFile, nullptr) << "read from an archive";
            fm.Close(h);
        }
    }
}

TEST(SampleData, TheClimbsMovieShowsTheStairs)
{
    // The movie the hall's stairs play on the way up: a picture of the steps climbing ahead, not a
    // plain box. Its first frame, down its middle column, crosses the lit treads of the steps.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    test::TempDir dir;
    // vmv-frame writes frame 0 of the movie as a binary PPM.
    const test::ToolRun run =
        test::Datatool(dir, "vmv-frame " + std::string(data) + "/CMN/CMN/Video/Stairs.qmv 0 " + dir / "stairs.ppm");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string ppm = test::ReadFile(dir / "stairs.ppm");
    int width = 0, height = 0, maxValue = 0, header = 0;
    // %n stores how many characters the header took up to the maximum value. The standard's single
    // whitespace byte after it is added at the next line.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &header), 3);
    const size_t pixels = size_t(header) + 1;
    // The file must be exactly header plus 3 bytes per pixel. For 640 x 480 that is header + 1 +
    // 921600 bytes.
    ASSERT_EQ(ppm.size(), pixels + size_t(width) * size_t(height) * 3);
    EXPECT_GE(width, 640);
    EXPECT_GE(height, 480);
    // A tread's lower edge: the lit tread over its darker riser, row after row.
    auto lightness = [&](int y) {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(ppm.data()) + pixels + (size_t(y) * size_t(width) + size_t(width / 2)) * 3;
        return int(p[0]) + int(p[1]) + int(p[2]);
    };
    int treads = 0;
    for (int y = 0; y + 1 < height; ++y)
        treads += lightness(y) - lightness(y + 1) >= 75;
    EXPECT_GE(treads, 6) << "lit treads down the middle of the stairs' picture";
}
