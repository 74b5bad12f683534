// Host files by native path: kinds, listings, whole-file reads and positional views.
#include "platform/files/HostFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Folder listings come back sorted.
TEST(HostFile, KindsListingsAndWholeReads)
{
    test::TempDir dir;
    test::MakeDirs(dir / "sub");
    test::WriteFile(dir / "b.bin", std::string("b\0b", 3));
    test::WriteFile(dir / "a.txt", "a");
    EXPECT_EQ(GetHostPathKind(dir / "a.txt"), HostPathKind::File);
    EXPECT_EQ(GetHostPathKind(dir / "sub"), HostPathKind::Folder);
    EXPECT_EQ(GetHostPathKind(dir / "none"), HostPathKind::Missing);
    EXPECT_EQ(GetHostPathKind("/dev/null"), HostPathKind::Other);

    // The vector starts with a stale entry, so the test shows that ListHostFolder replaces the
    // contents. On failure it is left empty.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(ListHostFolder(dir.Path(), names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.bin", "sub"}));
    EXPECT_FALSE(ListHostFolder(dir / "none", names));
    EXPECT_TRUE(names.empty());

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadHostFile(dir / "b.bin", bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'b', 0, 'b'}));
    EXPECT_FALSE(ReadHostFile(dir / "sub", bytes)) << "a folder opens but cannot be read";
    // A failed read also leaves the output empty.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadHostFile(dir / "none", bytes));
}

TEST(HostFile, PositionalViewsLeaveTheStreamWhereItIs)
{
    test::TempDir dir;
    test::WriteFile(dir / "f", "0123456789");
    FILE* f = std::fopen((dir / "f").c_str(), "r+b");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fgetc(f), '0');
    char buffer[8] = {};
    // The file has 10 bytes, so a read of 8 from offset 6 returns only the last 4.
    EXPECT_EQ(ReadFileAt(f, 6, buffer, 8), 4) << "short at the end";
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // After the first fgetc the stream stood at 1, and ReadFileAt left it there.
    EXPECT_EQ(std::fgetc(f), '1') << "the stream did not move";

    CFileView view;
    ASSERT_TRUE(view.Open(f));
    // The FILE is closed right after Open, and the view goes on reading and writing.
    std::fclose(f);
    EXPECT_EQ(view.WriteAt(2, "ab", 2), 2);
    EXPECT_EQ(view.ReadAt(1, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "1ab") << "the view outlives the file it was opened on";
    view.Close();
    // A closed view reports -1.
    EXPECT_EQ(view.ReadAt(0, buffer, 1), -1);
    EXPECT_EQ(test::ReadFile(dir / "f"), "01ab456789");
}
