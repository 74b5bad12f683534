/*
 * These tests cover the ini functions. Reading matches sections and keys without regard to case,
 * trims blanks and quotes, and falls back to the default for a missing file, section or key. A
 * read truncates the value to the buffer. Writing keeps other lines, writes CRLF, leaves the file
 * untouched when the value is unchanged, and leaves it whole when a write fails through
 * SetReplaceFileFailureAfter. Two cases run in a forked child through EXPECT_EXIT and report by
 * exit code and stderr: the full-disk write and the unreadable file.
 */
#include "platform/files/AtomicFile.h"
#include "platform/files/HostFile.h"
#include "platform/files/Ini.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The default "dflt" lets a test tell a missing key from an empty value: DEVMODE= reads as "".
std::string Get(const std::string& section, const std::string& key, const std::string& file,
                const char* def = "dflt")
{
    char buffer[256];
    GetPrivateProfileStringA(section.c_str(), key.c_str(), def, buffer, sizeof(buffer), file.c_str());
    return buffer;
}
} // namespace

TEST(Ini, ReadsWithWindowsRules)
{
    test::TempDir dir;
    std::string file = dir / "config.ini";
    // The text mixes CRLF lines with LF lines, and has blanks around a key, a quoted value, a line
    // without '=', a line with an empty key, and a value ending in a backslash.
    test::WriteFile(file, "; comment\r\n[OPTION]\r\n  LOG = 1  \r\nbFullScreen=\"0\"\r\nmalformed line\r\n"
                          "=nokey\r\nDEVMODE=\r\n[Install]\nPATH=C:\\Game\\\n");
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"OPTION", "LOG", "1"},          {"option", "log", "1"},           {"OPTION", "bFullScreen", "0"},
        {"OPTION", "DEVMODE", ""},       {"OPTION", "missing", "dflt"},    {"INSTALL", "PATH", "C:\\Game\\"},
        {"NOSECTION", "LOG", "dflt"},    {"OPTION", "malformed line", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key, file), c.expected) << c.section << "/" << c.key;
    // The integer read parses the value, or returns the default when the key is missing.
    EXPECT_EQ(GetPrivateProfileIntA("OPTION", "LOG", 7, file.c_str()), 1u);
    EXPECT_EQ(GetPrivateProfileIntA("OPTION", "none", 7, file.c_str()), 7u);
}

TEST(Ini, MissingFileOrFolderGivesDefaults)
{
    EXPECT_EQ(Get("OPTION", "LOG", "/nonexistent/folder/config.ini"), "dflt");
    // The default -3 comes back as an unsigned value, so it is compared with the same cast.
    EXPECT_EQ(GetPrivateProfileIntA("OPTION", "LOG", -3, "/nonexistent/config.ini"), static_cast<uint32_t>(-3));
    // The default loses trailing blanks.
    EXPECT_EQ(Get("OPTION", "LOG", "/nonexistent/config.ini", "abc  "), "abc");
}

TEST(Ini, TruncatesToBuffer)
{
    test::TempDir dir;
    std::string file = dir / "a.ini";
    test::WriteFile(file, "[S]\r\nK=abcdefgh\r\n");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // A 4-byte buffer holds 3 characters and the terminator, so "abcdefgh" gives "abc" and a count
    // of 3.
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buffer, sizeof(buffer), file.c_str()), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(Ini, WritingKeepsOtherLinesAndUsesCrlf)
{
    test::TempDir dir;
    std::string file = dir / "config.ini";
    test::WriteFile(file, "; keep me\n[OPTION]\nLOG=0\nOther=x\n\n[INSTALL]\nPATH=p\n");
    ASSERT_TRUE(WritePrivateProfileStringA("option", "log", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "New", "v", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("FRESH", "K", "w", file.c_str()));
    // A null value removes the key. The [INSTALL] header and the blank line written after it stay.
    ASSERT_TRUE(WritePrivateProfileStringA("INSTALL", "PATH", nullptr, file.c_str()));
    EXPECT_EQ(test::ReadFile(file),
              "; keep me\r\n[OPTION]\r\nLOG=1\r\nOther=x\r\nNew=v\r\n\r\n[INSTALL]\r\n\r\n[FRESH]\r\nK=w\r\n");
    // A null key removes the whole section; other sections stay.
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Get("OPTION", "Other", file), "dflt");
    EXPECT_EQ(Get("FRESH", "K", file), "w");
}

// A value written again as it stands leaves the file alone (the program sets its options at every
// start); a changed one rewrites it. On a full disc the write fails and the file stays.
TEST(Ini, WritingTheValueItHasLeavesTheFileAlone)
{
    test::TempDir dir;
    const std::string file = dir / "config.ini";
    const std::string text = "[OPTION]\nLOG=1\nbUse32BitsScreen = \"1\"\n";
    test::WriteFile(file, text);
    struct stat before, after;
    // An unchanged inode shows the file was not replaced. The file holds the second value as `"1"`
    // with blanks around '=', and writing 1 counts as the same value.
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("option", "LOG", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "bUse32BitsScreen", "1", file.c_str()));
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(test::ReadFile(file), text);

    // The write fails after 4 bytes, so the change is refused and the old text stays.
    SetReplaceFileFailureAfter(4);
    EXPECT_FALSE(WritePrivateProfileStringA("OPTION", "LOG", "0", file.c_str()));
    SetReplaceFileFailureAfter(-1);
    EXPECT_EQ(test::ReadFile(file), text);
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "LOG", "0", file.c_str()));
    // Once the file is rewritten, every line ends in CRLF, and the untouched line keeps its blanks
    // and quotes.
    EXPECT_EQ(test::ReadFile(file), "[OPTION]\r\nLOG=0\r\nbUse32BitsScreen = \"1\"\r\n");
}

TEST(Ini, WriteToUnwritableFolderFails)
{
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "/nonexistent/folder/x.ini"));
}

namespace
{
// Writes a key to a file that this process may not read. The super-user reads anything, so it
// gives up its rights first. Ends the process with 0 when the write failed.
[[noreturn]] void WriteUnreadable(const std::string& file)
{
    // The group is changed before the user, because after setuid the process may no longer change
    // its group. Exit code 2 sets a failed drop apart from the 0 and 1 results.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(2);
    bool written = WritePrivateProfileStringA("OPTION", "bUse32BitsScreen", "1", file.c_str());
    std::fprintf(stderr, "%s\n", written ? "written" : "refused");
    _exit(written ? 1 : 0);
}
} // namespace

TEST(Ini, AFileThatCannotBeReadIsNeverRewritten)
{
    test::TempDir dir;
    // The test folder is opened to all users, so the child, after giving up its rights, can still
    // work in it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const std::string file = dir / "config.ini";
    const std::string text = "[OPTION]\r\nLOG=1\r\nDEVMODE=1\r\n";
    test::WriteFile(file, text);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_EXIT(WriteUnreadable(file), ::testing::ExitedWithCode(0), "refused");
    // Read permission is restored so the parent can check that the text is unchanged.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(test::ReadFile(file), text);

    // A folder in the file's place cannot be read either.
    test::MakeDirs(dir / "folder.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("OPTION", "LOG", "1", (dir / "folder.ini").c_str()));
    EXPECT_EQ(Get("OPTION", "LOG", dir / "folder.ini"), "dflt");
}

TEST(Ini, WritingKeepsALinkAndThePermissions)
{
    test::TempDir dir;
    test::MakeDirs(dir / "settings");
    const std::string real = dir / "settings/game.ini";
    test::WriteFile(real, "[OPTION]\r\nLOG=1\r\n");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(symlink("settings/game.ini", (dir / "config.ini").c_str()), 0);

    // The write goes through the link, so the real file is rewritten in place of the link. The
    // link stays a link, and the file keeps its 0600 bits.
    ASSERT_TRUE(WritePrivateProfileStringA("OPTION", "DEVMODE", "1", (dir / "config.ini").c_str()));
    struct stat st;
    ASSERT_EQ(lstat((dir / "config.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(test::ReadFile(real), "[OPTION]\r\nLOG=1\r\nDEVMODE=1\r\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    ASSERT_TRUE(ListHostFolder(dir / "settings", names));
    EXPECT_EQ(names, std::vector<std::string>{"game.ini"}) << "nothing left beside";
}

TEST(Ini, ListsSectionsAndKeys)
{
    test::TempDir dir;
    std::string file = dir / "a.ini";
    test::WriteFile(file, "[One]\nA=1\nB=2\n[Two]\n");
    char buffer[64];
    // With a null section, every section name is written followed by a NUL. The count includes
    // those NULs: 8 for "One" and "Two".
    uint32_t n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof(buffer), file.c_str());
    EXPECT_EQ(std::string(buffer, n), std::string("One\0Two\0", 8));
    // The section name matches without regard to case, and its keys are listed the same way.
    // buffer[n] is one more NUL after the list.
    n = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof(buffer), file.c_str());
    EXPECT_EQ(std::string(buffer, n), std::string("A\0B\0", 4));
    EXPECT_EQ(buffer[n], 0);
}
