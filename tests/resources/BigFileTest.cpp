/*
 * Exercises the archive reader CBigFile on archives built by CBigFileWriter and, for layouts the
 * writer will not produce, on hand-laid bytes from RawArchive. The fixture writes one archive with
 * stored and compressed entries in nested directories and opens it. The tests then drive the
 * handle calls: Open yields a handle, Read, Seek, Tell and IsEof act on it, and Close frees it.
 * Calls return 1 on success and 0 on failure, with GetLastError holding the reason. Standalone
 * tests cover header checks, error texts, malformed and cut archives, progress and tracing, two
 * threads reading at once, and CBigFileStream writing and reading a compressed stream inside an
 * open file.
 */
#include "LzTestData.h"
#include "resources/BigFile.h"
#include "resources/BigFileStream.h"
#include "resources/BigFileWriter.h"
#include "resources/LzCodec.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using lztest::Bytes;

namespace
{
std::string Str(const std::vector<unsigned char>& v)
{
    return std::string(v.begin(), v.end());
}

void Save(const std::string& path, const std::vector<unsigned char>& bytes)
{
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Hand-made archive bytes for trees the writer would refuse to make.
struct RawArchive
{
    // tree holds the directory-tree bytes placed after the header; data holds the file contents
    // placed after the tree.
    std::vector<unsigned char> tree;
    std::vector<unsigned char> data;
    // Appends v to the tree as four little-endian bytes.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            tree.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    // A name is its byte length as a 32-bit word, followed by its characters with no terminator.
    void Name(const std::string& name)
    {
        U32(static_cast<uint32_t>(name.size()));
        tree.insert(tree.end(), name.begin(), name.end());
    }
    // A file entry is its name, flags, byte size, a zero word, and its offset. The offset is
    // data's current length, that is, where its bytes start within the data area.
    void File(const std::string& name, const std::string& bytes, uint32_t flags = BIGFILE_OPENABLE)
    {
        Name(name);
        U32(flags);
        U32(static_cast<uint32_t>(bytes.size()));
        U32(0);
        U32(static_cast<uint32_t>(data.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // A directory entry is its name, the directory flag and its child count. The caller must write
    // that many entries next. The tree itself begins with the root's entry count.
    void Dir(const std::string& name, uint32_t count)
    {
        Name(name);
        U32(BIGFILE_DIRECTORY);
        U32(count);
    }
    // The header is the first 15 signature characters, a 0x1A byte, two zero words, the tree
    // offset and the data offset. That adds up to 32 bytes, so the tree starts at 32 and the data
    // at 32 plus the tree's size.
    std::vector<unsigned char> Build(const char* signature = "VexoBF - 2.02.0") const
    {
        std::vector<unsigned char> out(signature, signature + 15);
        out.push_back(0x1A);
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        put(0);
        put(0);
        put(32);
        put(static_cast<uint32_t>(32 + tree.size()));
        out.insert(out.end(), tree.begin(), tree.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

class BigFileTest : public ::testing::Test
{
protected:
    // The archive mixes both separators, holds the same noise once stored (ZP3) and once
    // compressed (Packed), and has an empty compressed entry. Init must come before OpenArchive.
    void SetUp() override
    {
        text = lztest::Text(20000, 9);
        noise = lztest::Noise(3000, 4);
        CBigFileWriter w;
        ASSERT_TRUE(w.AddFile("Scp\\Interface.scp", Bytes("-- interface script\r\nline two\r\n"), false));
        ASSERT_TRUE(w.AddFile("Scp/Levels/Town.scp", text, true));
        ASSERT_TRUE(w.AddFile("Txt\\ZP3.bin", noise, false));
        ASSERT_TRUE(w.AddFile("Txt\\Packed.bin", noise, true));
        ASSERT_TRUE(w.AddFile("readme.txt", Bytes("top level"), false));
        ASSERT_TRUE(w.AddFile("empty.dat", {}, true));
        path = dir / "test.bf";
        ASSERT_TRUE(w.Write(path));
        ASSERT_EQ(bf.Init(BIGFILE_VERSION), 1);
        ASSERT_EQ(bf.OpenArchive(path.c_str(), 0), 1) << bf.GetLastErrorText();
    }

    // Reads in pieces of the given size, checking that each Read succeeds.
    std::string ReadAll(int handle, size_t piece)
    {
        std::string out;
        std::vector<char> buf(piece);
        for (;;)
        {
            size_t got = 0;
            EXPECT_EQ(bf.Read(handle, buf.data(), piece, &got), 1);
            out.append(buf.data(), got);
            // A short read ends the loop. An entry whose length is a whole number of pieces takes
            // one more, zero-length read, which also sets end of file.
            if (got < piece || bf.IsEof(handle))
                break;
        }
        return out;
    }

    test::TempDir dir;
    std::string path;
    std::vector<unsigned char> text, noise;
    CBigFile bf;
};
} // namespace

// Lookup ignores case and takes either separator. A leading separator starts at the root, and a
// drive prefix is passed over. Each pass gets handle 1 because the previous handle was closed.
TEST_F(BigFileTest, EntriesAreFoundWhateverTheCaseAndSeparator)
{
    for (const char* name : {"Scp\\Interface.scp", "SCP\\INTERFACE.SCP", "scp/interface.scp", "\\Scp\\Interface.scp",
                             "C:\\scp\\Interface.scp"})
    {
        SCOPED_TRACE(name);
        int h = 0;
        ASSERT_EQ(bf.Open(name, &h, BIGFILE_MODE_BINARY), 1);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(ReadAll(h, 4096), "-- interface script\r\nline two\r\n");
        EXPECT_EQ(bf.Close(h), 1);
    }
    int h = 0;
    // A doubled separator, a missing file, a missing directory and a directory name all fail to
    // open, yet none of them sets an error.
    EXPECT_EQ(bf.Open("Scp\\\\Interface.scp", &h, BIGFILE_MODE_BINARY), 0); // two separators in a row
    EXPECT_EQ(bf.Open("Scp\\Missing.scp", &h, BIGFILE_MODE_BINARY), 0);
    EXPECT_EQ(bf.Open("Nowhere\\Interface.scp", &h, BIGFILE_MODE_BINARY), 0);
    EXPECT_EQ(bf.Open("Scp", &h, BIGFILE_MODE_BINARY), 0); // a directory is not a file
    EXPECT_EQ(bf.GetLastError(), 0) << "a missing entry sets no error";
}

// Sizes and final positions must equal the original length, for stored and compressed entries
// alike, in pieces from 1 byte up to larger than the entry.
TEST_F(BigFileTest, StoredAndCompressedEntriesReadTheSameInAnyPieces)
{
    struct Case
    {
        const char* name;
        const std::vector<unsigned char>& bytes;
    } cases[] = {{"Scp\\Levels\\Town.scp", text}, {"Txt\\ZP3.bin", noise}, {"Txt\\Packed.bin", noise}};
    for (const Case& c : cases)
        for (size_t piece : {size_t(1), size_t(3), size_t(4096), size_t(100000)})
        {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            int h = 0;
            ASSERT_EQ(bf.Open(c.name, &h, BIGFILE_MODE_BINARY), 1);
            EXPECT_EQ(bf.GetSize(h), static_cast<long>(c.bytes.size()));
            EXPECT_EQ(ReadAll(h, piece), Str(c.bytes));
            EXPECT_EQ(bf.Tell(h), static_cast<long>(c.bytes.size()));
            bf.Close(h);
        }
    int h = 0;
    ASSERT_EQ(bf.Open("empty.dat", &h, BIGFILE_MODE_BINARY), 1);
    char c;
    // got starts at 9, so the check proves that Read wrote 0 for the empty entry.
    size_t got = 9;
    EXPECT_EQ(bf.Read(h, &c, 1, &got), 1);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(bf.IsEof(h), 1);
}

// As with C stdio, reading exactly to the end leaves end of file clear. The next read returns 0
// bytes and sets it.
TEST_F(BigFileTest, ReadingExactlyToTheEndSetsEndOfFileOnlyOnTheNextRead)
{
    for (const char* name : {"Txt\\ZP3.bin", "Txt\\Packed.bin"})
    {
        SCOPED_TRACE(name);
        int h = 0;
        ASSERT_EQ(bf.Open(name, &h, BIGFILE_MODE_BINARY), 1);
        std::vector<char> buf(noise.size());
        size_t got = 0;
        EXPECT_EQ(bf.Read(h, buf.data(), buf.size(), &got), 1);
        EXPECT_EQ(got, noise.size());
        EXPECT_EQ(bf.IsEof(h), 0);
        EXPECT_EQ(bf.Read(h, buf.data(), 10, &got), 1);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(bf.IsEof(h), 1);
        bf.Close(h);
    }
}

// Whence 0 counts from the start, 1 from the current position, and 2 back from the end by a
// positive offset, so Seek(10, 2) lands at size−10. Offsets outside 0..size are refused. This is
// checked on a compressed entry as well.
TEST_F(BigFileTest, SeekAndTellWithinAnEntry)
{
    for (const char* name : {"Txt\\ZP3.bin", "Txt\\Packed.bin"})
    {
        SCOPED_TRACE(name);
        int h = 0;
        ASSERT_EQ(bf.Open(name, &h, BIGFILE_MODE_BINARY), 1);
        long size = bf.GetSize(h);
        EXPECT_EQ(bf.Seek(h, 0, 2), 1);
        EXPECT_EQ(bf.Tell(h), size);
        EXPECT_EQ(bf.Seek(h, 10, 2), 1);
        EXPECT_EQ(bf.Tell(h), size - 10);
        unsigned char b[4];
        size_t got = 0;
        EXPECT_EQ(bf.Read(h, b, 4, &got), 1);
        EXPECT_EQ(got, 4u);
        EXPECT_EQ(std::memcmp(b, noise.data() + size - 10, 4), 0);
        EXPECT_EQ(bf.Seek(h, -4, 1), 1);
        EXPECT_EQ(bf.Tell(h), size - 10);
        EXPECT_EQ(bf.Seek(h, -1, 0), 0);
        EXPECT_EQ(bf.Seek(h, size + 1, 0), 0);
        EXPECT_EQ(bf.Tell(h), size - 10) << "a refused seek leaves the position";
        EXPECT_EQ(bf.Seek(h, 123, 7), 1) << "any other whence goes to the start";
        EXPECT_EQ(bf.Tell(h), 0);
        EXPECT_EQ(bf.Seek(h, 100, 0), 1);
        EXPECT_EQ(bf.Read(h, b, 4, &got), 1);
        EXPECT_EQ(std::memcmp(b, noise.data() + 100, 4), 0);
        bf.Close(h);
    }
}

// Three handles are read in turn, two of them on the same entry, and each keeps its own position.
TEST_F(BigFileTest, TwoHandlesOnOneEntryKeepTheirOwnPositions)
{
    for (const char* name : {"Txt\\ZP3.bin", "Txt\\Packed.bin"})
    {
        SCOPED_TRACE(name);
        int a = 0, b = 0, other = 0;
        ASSERT_EQ(bf.Open(name, &a, BIGFILE_MODE_BINARY), 1);
        ASSERT_EQ(bf.Open(name, &b, BIGFILE_MODE_BINARY), 1);
        ASSERT_EQ(bf.Open("Scp\\Levels\\Town.scp", &other, BIGFILE_MODE_BINARY), 1);
        ASSERT_EQ(bf.Seek(b, 1000, 0), 1);
        std::string ra, rb, ro;
        for (int i = 0; i < 20; ++i)
        {
            char buf[37];
            size_t got;
            bf.Read(a, buf, sizeof buf, &got);
            ra.append(buf, got);
            bf.Read(other, buf, 11, &got);
            ro.append(buf, got);
            bf.Read(b, buf, sizeof buf, &got);
            rb.append(buf, got);
            if (i == 10)
                bf.Seek(other, 0, 0);
        }
        EXPECT_EQ(ra, Str(noise).substr(0, ra.size()));
        EXPECT_EQ(rb, Str(noise).substr(1000, rb.size()));
        // other reads 11 bytes in each of passes 0 to 10, which is 121, then seeks to 0 and reads
        // 9 more times, which is 99.
        EXPECT_EQ(ro, Str(text).substr(0, 121) + Str(text).substr(0, 99));
        bf.Close(a);
        bf.Close(b);
        bf.Close(other);
    }
}

TEST_F(BigFileTest, TextModeTranslatesLineEndsAndRefusesCompressedEntries)
{
    int h = 0;
    // Text mode turns CR LF into LF, also when the CR and the LF arrive in separate one-byte
    // reads.
    ASSERT_EQ(BigFileOpenText(&bf, "Scp\\Interface.scp", &h), 1);
    EXPECT_EQ(ReadAll(h, 4096), "-- interface script\nline two\n");
    bf.Close(h);
    // A line end split between two reads.
    ASSERT_EQ(BigFileOpenText(&bf, "Scp\\Interface.scp", &h), 1);
    EXPECT_EQ(ReadAll(h, 1), "-- interface script\nline two\n");
    bf.Close(h);

    // A compressed entry is refused in text mode, h stays 0, and no handle is used up, so the next
    // open gets 1.
    EXPECT_EQ(BigFileOpenText(&bf, "Txt\\Packed.bin", &h), 0);
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_TEXT_MODE);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 1);
    EXPECT_EQ(h, 1) << "the refused open took no handle";
}

// 255 opens succeed and the 256th fails. Handles start at 1, and 0 and 256 are both refused by
// Read.
TEST_F(BigFileTest, HandleTableHoldsCapacityMinusOne)
{
    std::vector<int> handles;
    for (int i = 0; i < 255; ++i)
    {
        int h = 0;
        ASSERT_EQ(bf.Open(i % 2 ? "Txt\\Packed.bin" : "readme.txt", &h, BIGFILE_MODE_BINARY), 1) << i;
        handles.push_back(h);
    }
    int h = 0;
    EXPECT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 0);
    bf.Close(handles[40]);
    EXPECT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 1);
    EXPECT_EQ(h, handles[40]) << "the lowest free handle is given again";
    // Out-of-range and empty handles touch nothing.
    char c;
    size_t got;
    EXPECT_EQ(bf.Read(0, &c, 1, &got), 0);
    EXPECT_EQ(bf.Read(256, &c, 1, &got), 0);
    EXPECT_EQ(bf.Close(-3), 0);
    EXPECT_EQ(bf.CloseArchive(), 1);
    EXPECT_EQ(bf.Read(handles[0], &c, 1, &got), 0) << "closing the archive closes its handles";
}

// The iterator's file is null for directory entries, which adds the trailing slash. Once the last
// entry is passed, NextEntry returns 0 and sets NO_MORE_ENTRIES.
TEST_F(BigFileTest, EnumerationAndDirectoryStack)
{
    std::vector<std::string> names;
    CBigFileIterator it;
    ASSERT_EQ(bf.FirstEntry(&it), 1);
    do
        names.push_back(it.entry->name + (it.file ? "" : "/"));
    while (bf.NextEntry(&it));
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_NO_MORE_ENTRIES);
    EXPECT_EQ(names, (std::vector<std::string>{"empty.dat", "readme.txt", "Scp/", "Txt/"}));

    // ChangeDir takes / separators, relative opens resolve from the current directory, and "\\"
    // goes back to the root, where Town.scp is no longer found.
    EXPECT_EQ(bf.ChangeDir("Scp/Levels"), 1);
    ASSERT_EQ(bf.FirstEntry(&it), 1);
    EXPECT_EQ(it.entry->name, "Town.scp");
    int h = 0;
    EXPECT_EQ(bf.Open("Town.scp", &h, BIGFILE_MODE_BINARY), 1) << "relative to the current directory";
    EXPECT_EQ(bf.Open("\\readme.txt", &h, BIGFILE_MODE_BINARY), 1) << "a leading separator starts at the root";
    EXPECT_EQ(bf.ChangeDir("Nowhere"), 0);
    EXPECT_EQ(bf.Open("Town.scp", &h, BIGFILE_MODE_BINARY), 1) << "a failed change keeps the directory";
    EXPECT_EQ(bf.ChangeDir("\\"), 1);
    EXPECT_EQ(bf.Open("Town.scp", &h, BIGFILE_MODE_BINARY), 0);

    // Popping an empty stack fails. Exactly BIGFILE_DIRECTORY_STACK pushes fit. While the stack is
    // full, even a plain open fails, and DropDir frees a slot by discarding the top entry.
    EXPECT_EQ(bf.PopDir(), 0);
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_STACK_EMPTY);
    for (int i = 0; i < BIGFILE_DIRECTORY_STACK; ++i)
        ASSERT_EQ(bf.PushDir(), 1);
    EXPECT_EQ(bf.PushDir(), 0);
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_STACK_FULL);
    EXPECT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 0) << "no room to save the directory";
    EXPECT_EQ(bf.DropDir(), 1);
    EXPECT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 1);
}

TEST_F(BigFileTest, ReopeningTheSameArchiveDoesNotReload)
{
    int h = 0;
    ASSERT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 1);
    std::string upper = path;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The same path in upper case counts as the archive already open, so it is not reloaded and
    // the open handle keeps reading from its start.
    ASSERT_EQ(bf.OpenArchive(upper.c_str(), 0), 1);
    EXPECT_EQ(bf.IsEof(h), 0);
    size_t got;
    char buf[9];
    EXPECT_EQ(bf.Read(h, buf, 9, &got), 1) << "the handle survived";
    EXPECT_EQ(std::string(buf, got), "top level");
}

TEST_F(BigFileTest, PlainFilesThroughTheSameHandles)
{
    std::string plain = dir / "plain.txt";
    test::WriteFile(plain, "plain bytes");
    // With disk first, a real file path goes through the same handle calls. Unlike archive
    // entries, a plain file refuses an unknown whence.
    bf.SetDiskFirst(1);
    int h = 0;
    ASSERT_EQ(bf.Open(plain.c_str(), &h, BIGFILE_MODE_BINARY), 1);
    EXPECT_EQ(bf.GetSize(h), 11);
    EXPECT_EQ(bf.Seek(h, 6, 0), 1);
    EXPECT_EQ(bf.Tell(h), 6);
    EXPECT_EQ(bf.Seek(h, 0, 7), 0) << "other whence values fail on a plain file";
    char buf[16];
    size_t got;
    // Reading 16 from position 6 of an 11-byte file gives the 5 remaining bytes, and the short
    // read sets end of file at once.
    EXPECT_EQ(bf.Read(h, buf, sizeof buf, &got), 1);
    EXPECT_EQ(std::string(buf, got), "bytes");
    EXPECT_EQ(bf.IsEof(h), 1);
    EXPECT_EQ(bf.Close(h), 1);
    // Disk first falls back on the archive.
    EXPECT_EQ(bf.Open("readme.txt", &h, BIGFILE_MODE_BINARY), 1);
    // With the archive switched off, a name that exists only in the archive fails with
    // BIGFILE_ERROR_OPEN. Writing to the earlier archive handle also fails.
    bf.SetUseArchive(0);
    int h2 = 0;
    EXPECT_EQ(bf.Open("Txt\\ZP3.bin", &h2, BIGFILE_MODE_BINARY), 0);
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_OPEN);
    size_t written = 1;
    EXPECT_EQ(bf.Write(h, "x", 1, &written), 0);
}

// The signature check ignores case and the three characters after the name. A different minor
// version part opens with a warning. A wrong final byte or a different letter in the name fails
// with BIGFILE_ERROR_SIGNATURE, and CheckArchiveFile agrees with OpenArchive in every case.
TEST(BigFile, SignatureAndVersionChecks)
{
    test::TempDir dir;
    RawArchive raw;
    raw.U32(1);
    raw.File("a.txt", "A");
    struct Case
    {
        const char* signature;
        unsigned char last;
        int opens;
        bool warns;
    } cases[] = {
        {"VexoBF - 2.02.0", 0x1A, 1, false},
        {"VEXOBF - 2.02.0", 0x1A, 1, false},
        {"vexobfXYZ2.02.0", 0x1A, 1, false},
        {"VexoBF - 2.01.0", 0x1A, 1, true},
        {"VexoBF - 2.02.0", 0x1B, 0, false},
        {"VexaBF - 2.02.0", 0x1A, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signature);
        std::vector<unsigned char> bytes = raw.Build(c.signature);
        // Byte 15 is the one right after the 15 signature characters.
        bytes[15] = c.last;
        std::string path = dir / "sig.bf";
        Save(path, bytes);
        test::DebugCapture capture;
        CBigFile bf;
        bf.Init(BIGFILE_VERSION);
        EXPECT_EQ(bf.CheckArchiveFile(path.c_str()), c.opens);
        EXPECT_EQ(bf.OpenArchive(path.c_str(), 0), c.opens);
        if (!c.opens)
        {
            EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_SIGNATURE);
        }
        EXPECT_EQ(capture.Text().find("BIGFILE FILE VERSION WARNING...") != std::string::npos, c.warns);
    }
    test::DebugCapture capture;
    CBigFile bf;
    // Init with a mismatched library version still returns 1, but logs both versions.
    EXPECT_EQ(bf.Init(2060), 1);
    EXPECT_NE(capture.Text().find("VEXOBF.H reports to be at version 2070\nand LIBRARY indicates version 2060."),
              std::string::npos);
    EXPECT_STREQ(bf.GetVersionText(), "Vexo BigFile Library Version 2.07.0");
    EXPECT_EQ(bf.OpenArchive((dir / "missing.bf").c_str(), 0), 0);
    EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_OPEN);
    EXPECT_EQ(bf.IsOpen(), 0);
}

TEST(BigFile, ErrorTexts)
{
    CBigFile bf;
    // The stored detail 0x1f is printed in hex in parentheses. GetErrorText for another code with
    // a message reuses the same detail, while codes without a message print "Undefined error."
    // with no detail. Codes are padded to five characters, so 42 shows as "   42".
    bf.SetError(BIGFILE_ERROR_IO, 0x1f);
    EXPECT_STREQ(bf.GetLastErrorText(), "BigFile Error -5110\tFile i/o error (1f).");
    EXPECT_STREQ(bf.GetErrorText(BIGFILE_ERROR_SIGNATURE), "BigFile Error -5530\tSpecified big file error is invalid (1f).");
    EXPECT_STREQ(bf.GetErrorText(BIGFILE_ERROR_STREAM), "BigFile Error -5570\tUndefined error.");
    EXPECT_STREQ(bf.GetErrorText(42), "BigFile Error   42\tUndefined error.");
    EXPECT_STREQ(bf.GetErrorText(BIGFILE_ERROR_NONE_TEXT), "BigFile Error   42\tUndefined error.")
        << "-5000 leaves the text as it was";
}

// Each malformed archive must fail under a 1 MiB allocation limit with nothing refused, which
// shows no allocation was sized from the file's bad numbers. CloseArchive still returns 1 after
// the failed open.
TEST(BigFile, MalformedTreesFailCleanly)
{
    test::TempDir dir;
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int error;
    };
    std::vector<Case> cases;
    {
        RawArchive r;
        r.U32(1);
        r.U32(0xFFFFFFFFu); // name length
        cases.push_back({"huge name length", r.Build(), BIGFILE_ERROR_IO});
    }
    {
        RawArchive r;
        r.U32(0x7FFFFFFF); // far more entries than the file holds
        r.File("a", "x");
        cases.push_back({"huge entry count", r.Build(), BIGFILE_ERROR_IO});
    }
    {
        RawArchive r;
        for (int i = 0; i < 300; ++i)
        {
            r.U32(1);
            r.Name("d");
            r.U32(BIGFILE_DIRECTORY);
        }
        // The innermost directory's zero count ends the 300 nested levels, which is more than the
        // directory stack holds.
        r.U32(0);
        cases.push_back({"nested deeper than the stack", r.Build(), BIGFILE_ERROR_STACK_FULL});
    }
    {
        RawArchive r;
        r.U32(2);
        r.Dir("same", 0);
        // Names that differ only in case count as duplicates.
        r.Dir("SAME", 0);
        cases.push_back({"duplicate directory", r.Build(), BIGFILE_ERROR_PARAMETER});
    }
    {
        std::vector<unsigned char> whole = RawArchive().Build();
        whole.resize(20);
        cases.push_back({"short header", whole, BIGFILE_ERROR_IO});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = dir / "bad.bf";
        Save(path, c.bytes);
        CBigFile bf;
        bf.Init(BIGFILE_VERSION);
        {
            // Sizes and counts from the file are checked before anything is allocated for them.
            test::AllocationLimit limit(1 << 20);
            EXPECT_EQ(bf.OpenArchive(path.c_str(), 0), 0);
            EXPECT_EQ(limit.LargestRefused(), 0u);
        }
        EXPECT_EQ(bf.GetLastError(), c.error);
        EXPECT_EQ(bf.CloseArchive(), 1);
    }

    // An archive cut at every length either fails to load or loads what is there.
    CBigFileWriter w;
    w.AddFile("a\\b\\c.txt", Bytes("cccc"), false);
    w.AddFile("a\\d.txt", Bytes("dddd"), true);
    std::vector<unsigned char> good = w.Build();
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        std::vector<unsigned char> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        std::string path = dir / "cut.bf";
        Save(path, part);
        CBigFile bf;
        bf.Init(BIGFILE_VERSION);
        if (bf.OpenArchive(path.c_str(), 0))
        {
            int h = 0;
            char buf[8];
            size_t got = 0;
            if (bf.Open("a\\d.txt", &h, BIGFILE_MODE_BINARY))
            {
                int ok = bf.Read(h, buf, 8, &got);
                EXPECT_TRUE(ok == 0 || got == 4) << cut;
            }
        }
    }
}

TEST(BigFile, CutCompressedEntryIsNotReportedAsRead)
{
    test::TempDir dir;
    std::vector<unsigned char> data = lztest::Text(10000, 2);
    CBigFileWriter w;
    w.AddFile("big.txt", data, true);
    w.AddFile("small.txt", Bytes("small"), false);
    std::vector<unsigned char> whole = w.Build();
    // The compressed entry's data is the last thing in the file: cut half of it off.
    std::vector<unsigned char> stream = CLzCodec::Encode(data.data(), data.size());
    ASSERT_GT(whole.size(), stream.size());
    // Dropping half of the stream, 40 bytes, or all but 8 bytes of it. Opening still succeeds. A
    // full read then fails with BIGFILE_ERROR_STREAM and sets end of file, and the bytes it did
    // return must be a correct prefix. A seek to the last byte is refused.
    for (size_t drop : {stream.size() / 2, size_t(40), stream.size() - 8})
    {
        SCOPED_TRACE(drop);
        std::vector<unsigned char> cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(drop));
        std::string path = dir / "cut.bf";
        Save(path, cut);
        CBigFile bf;
        bf.Init(BIGFILE_VERSION);
        ASSERT_EQ(bf.OpenArchive(path.c_str(), 0), 1);
        int h = 0;
        ASSERT_EQ(bf.Open("big.txt", &h, BIGFILE_MODE_BINARY), 1);
        std::vector<char> buf(data.size());
        size_t got = 0;
        EXPECT_EQ(bf.Read(h, buf.data(), buf.size(), &got), 0);
        EXPECT_LT(got, data.size());
        EXPECT_EQ(bf.GetLastError(), BIGFILE_ERROR_STREAM);
        EXPECT_EQ(bf.IsEof(h), 1);
        EXPECT_EQ(std::memcmp(buf.data(), data.data(), got), 0) << "what came out is right";
        EXPECT_EQ(bf.Seek(h, static_cast<long>(data.size()) - 1, 0), 0);
    }
}

TEST(BigFile, StoredEntryPastTheArchiveEndEndsReading)
{
    test::TempDir dir;
    RawArchive r;
    r.U32(1);
    r.File("x.bin", "0123456789");
    std::vector<unsigned char> bytes = r.Build();
    // The entry claims 10 bytes but only 4 remain. Reading in 3-byte pieces gives "0123" and sets
    // end of file; the 100-pass bound keeps the loop finite otherwise.
    bytes.resize(bytes.size() - 6);
    std::string path = dir / "short.bf";
    Save(path, bytes);
    CBigFile bf;
    bf.Init(BIGFILE_VERSION);
    ASSERT_EQ(bf.OpenArchive(path.c_str(), 0), 1);
    int h = 0;
    ASSERT_EQ(bf.Open("x.bin", &h, BIGFILE_MODE_BINARY), 1);
    std::string all;
    for (int i = 0; i < 100 && !bf.IsEof(h); ++i)
    {
        char buf[3];
        size_t got = 0;
        bf.Read(h, buf, sizeof buf, &got);
        all.append(buf, got);
    }
    EXPECT_EQ(all, "0123");
    EXPECT_EQ(bf.IsEof(h), 1) << "a reader looping until the end stops";
}

TEST(BigFile, ProgressReportsAndTrace)
{
    test::TempDir dir;
    CBigFileWriter w;
    for (int i = 0; i < 10; ++i)
        w.AddFile("f" + std::to_string(i), Bytes("x"), false);
    std::string path = dir / "p.bf";
    ASSERT_TRUE(w.Write(path));
    // The lambdas must convert to plain function pointers, so they cannot capture; reports is
    // static for that reason.
    static std::vector<int32_t> reports;
    reports.clear();
    CBigFile bf;
    bf.Init(BIGFILE_VERSION);
    // A step of 0 is refused, and a step of 4 is accepted.
    EXPECT_EQ(bf.SetProgressCallback([](int32_t v) { reports.push_back(v); }, 0), 0);
    ASSERT_EQ(bf.SetProgressCallback([](int32_t v) { reports.push_back(v); }, 4), 1);
    ASSERT_EQ(bf.SetLogFile((dir / "trace.log").c_str()), 1);
    ASSERT_EQ(bf.OpenArchive(path.c_str(), 0), 1);
    // The file count starts at the header's 10 and grows with every file read.
    EXPECT_EQ(reports, (std::vector<int32_t>{-1, 4 * 100 / 14, 8 * 100 / 18, -2}));
    int h = 0;
    ASSERT_EQ(bf.Open("f3", &h, BIGFILE_MODE_BINARY), 1);
    bf.Close(h);
    // Closing the log before reading it back, so the trace is all on disk.
    bf.SetLogFile(nullptr);
    std::string trace = test::ReadFile(dir / "trace.log");
    EXPECT_NE(trace.find(" : Opening file [f3] in mode 32768 handle 1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" : Closing file 1 \n"), std::string::npos) << trace;
}

TEST(BigFile, ConcurrentReadersOfOneArchive)
{
    test::TempDir dir;
    std::vector<unsigned char> a = lztest::Text(50000, 1), b = lztest::Noise(50000, 2);
    CBigFileWriter w;
    w.AddFile("a", a, true);
    w.AddFile("b", b, false);
    std::string path = dir / "c.bf";
    ASSERT_TRUE(w.Write(path));
    CBigFile bf;
    bf.Init(BIGFILE_VERSION);
    ASSERT_EQ(bf.OpenArchive(path.c_str(), 0), 1);
    int ha = 0, hb = 0;
    ASSERT_EQ(bf.Open("a", &ha, BIGFILE_MODE_BINARY), 1);
    ASSERT_EQ(bf.Open("b", &hb, BIGFILE_MODE_BINARY), 1);
    // Each thread reads its own handle until a short read; the results must match the inputs
    // exactly.
    auto reader = [&bf](int h, std::string* out) {
        char buf[333];
        size_t got = 0;
        do
        {
            bf.Read(h, buf, sizeof buf, &got);
            out->append(buf, got);
        } while (got == sizeof buf);
    };
    std::string ra, rb;
    std::thread t1(reader, ha, &ra), t2(reader, hb, &rb);
    t1.join();
    t2.join();
    EXPECT_EQ(ra, Str(a));
    EXPECT_EQ(rb, Str(b));
}

TEST(BigFileStream, WritesAStreamInPlaceAndReadsItBack)
{
    test::TempDir dir;
    std::string path = dir / "entries.bin";
    // "w+b" lets the same FILE be read back after the stream is written.
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite("HEAD", 1, 4, f);
    std::vector<unsigned char> data = lztest::Text(40000, 6);
    CBigFileStream writer;
    // Mode 0 writes, starting at the file's current position, just after "HEAD".
    ASSERT_EQ(writer.Attach(f, 0), 1);
    for (size_t at = 0; at < data.size(); at += 1000)
        ASSERT_EQ(writer.Write(data.data() + at, std::min<size_t>(1000, data.size() - at)), 1);
    // Close returns the compressed size, which must equal encoding the whole input at once, and
    // leaves the file positioned just after the stream.
    int64_t size = writer.Close();
    std::vector<unsigned char> expected = CLzCodec::Encode(data.data(), data.size());
    EXPECT_EQ(size, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ftello(f), 4 + size) << "the archive stands after the stream";
    std::fwrite("TAIL", 1, 4, f);
    // Flushing so the separate ReadFile sees every byte.
    std::fflush(f);
    std::string whole = test::ReadFile(path);
    EXPECT_EQ(whole.substr(0, 4), "HEAD");
    EXPECT_EQ(whole.substr(4, expected.size()), Str(expected)) << "the header landed at the stream's start";
    EXPECT_EQ(whole.substr(4 + expected.size()), "TAIL");

    fseeko(f, 4, SEEK_SET);
    CBigFileStream reader;
    // Mode 1 reads from offset 4, and GetTotal reports the uncompressed length.
    ASSERT_EQ(reader.Attach(f, 1), 1);
    EXPECT_EQ(reader.GetTotal(), static_cast<int64_t>(data.size()));
    std::vector<unsigned char> back(data.size());
    size_t got = 0;
    EXPECT_EQ(reader.Read(back.data(), back.size(), &got), 1);
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(back, data);
    EXPECT_EQ(reader.Tell(), static_cast<int64_t>(data.size()));
    // Seek returns the new position, and mode 7 is refused by Attach.
    EXPECT_EQ(reader.Seek(100, 0), 100);
    EXPECT_EQ(reader.Read(back.data(), 10, &got), 1);
    EXPECT_EQ(std::memcmp(back.data(), data.data() + 100, 10), 0);
    EXPECT_EQ(reader.Close(), 0);
    // After Close, Tell reports LZ_ERROR_NOT_OPEN.
    EXPECT_EQ(reader.Tell(), LZ_ERROR_NOT_OPEN);
    EXPECT_EQ(reader.Attach(f, 7), 0);
    std::fclose(f);
}
