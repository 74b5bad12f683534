// Files replaced whole: the old file or the complete new one, never a mix, never a leftover.
#include "platform/files/AtomicFile.h"
#include "platform/files/HostFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
unsigned ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names of a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    ListHostFolder(folder, names);
    return names;
}

// Writes more than the process may write to a file: every write past the limit fails as on a
// full disk. Ends the process with 0 when the target kept its old bytes and nothing was left
// beside it.
[[noreturn]] void ReplaceBeyondTheFileSizeLimit(const std::string& folder, const std::string& target)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(10000, 'n');
    std::string error;
    bool replaced = ReplaceFile(target, big.data(), big.size(), &error);
    // A small file fails at its flush, not at its first write.
    CAtomicFile file;
    bool streamed = file.Open(target) && file.Write(big.substr(0, 3000)) && file.Write(big.substr(0, 3000)) &&
                    file.Commit();
    // A writer that goes on after a write failed past its buffer, and commits all the same.
    CAtomicFile careless;
    const bool opened = careless.Open(target);
    for (int i = 0; i < 8; ++i)
        careless.Write(big);
    const bool committed = careless.Commit();
    bool intact = test::ReadFile(target) == "old" && Names(folder) == std::vector<std::string>{"out.bin"};
    std::fprintf(stderr, "%s|%s|%s|%s|%s\n", replaced ? "replaced" : "refused", streamed ? "streamed" : "refused",
                 committed ? "committed" : "refused", intact ? "intact" : "damaged", error.c_str());
    std::fflush(stderr);
    _exit(!replaced && !streamed && opened && !committed && intact ? 0 : 1);
}
} // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    test::TempDir dir;
    const std::string path = dir / "out.bin";
    ASSERT_TRUE(ReplaceFile(path, "first", 5));
    EXPECT_EQ(test::ReadFile(path), "first");

    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    // Small pieces gather, a large one goes straight through; the old file stays until the commit.
    const std::string large(200000, 'x');
    ASSERT_TRUE(file.Write("ab", 2));
    ASSERT_TRUE(file.Write(large));
    ASSERT_TRUE(file.Write("cd", 2));
    EXPECT_EQ(test::ReadFile(path), "first");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadFile(path), "ab" + large + "cd");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});

    // Abandoned (or dropped uncommitted): the old file stays, the temporary file goes.
    {
        CAtomicFile dropped;
        ASSERT_TRUE(dropped.Open(path));
        ASSERT_TRUE(dropped.Write("zz", 2));
    }
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write("zz", 2));
    file.Abandon();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(test::ReadFile(path), "ab" + large + "cd");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFile, KeepsALinkAndThePermissions)
{
    test::TempDir dir;
    test::MakeDirs(dir / "real");
    const std::string target = dir / "real/settings.ini";
    test::WriteFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // A chain of two links, the second one relative.
    ASSERT_EQ(symlink("real/settings.ini", (dir / "middle.ini").c_str()), 0);
    ASSERT_EQ(symlink((dir / "middle.ini").c_str(), (dir / "config.ini").c_str()), 0);

    ASSERT_TRUE(ReplaceFile(dir / "config.ini", "new", 3));
    EXPECT_TRUE(IsLink(dir / "config.ini"));
    EXPECT_TRUE(IsLink(dir / "middle.ini"));
    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"settings.ini"});

    // A new file gets the process's default bits.
    const mode_t mask = umask(022);
    ASSERT_TRUE(ReplaceFile(dir / "fresh.bin", "x", 1));
    umask(mask);
    EXPECT_EQ(ModeOf(dir / "fresh.bin"), 0644u);
    // A link to a file that does not exist yet makes that file.
    ASSERT_EQ(symlink("real/later.ini", (dir / "later.ini").c_str()), 0);
    ASSERT_TRUE(ReplaceFile(dir / "later.ini", "made", 4));
    EXPECT_TRUE(IsLink(dir / "later.ini"));
    EXPECT_EQ(test::ReadFile(dir / "real/later.ini"), "made");
}

// A file of the program's own replaces whatever entry stands at its path and is always its
// owner's to read and write.
TEST(AtomicFile, AnOwnFileReplacesALinkAndIsReadableAndWritableByItsOwner)
{
    test::TempDir dir;
    test::MakeDirs(dir / "outside");
    const std::string outside = dir / "outside/notes.txt";
    test::WriteFile(outside, "notes");
    ASSERT_EQ(symlink(outside.c_str(), (dir / "Save.tmp").c_str()), 0);
    EXPECT_EQ(GetHostEntryKind(dir / "Save.tmp"), HostPathKind::Link);
    ASSERT_TRUE(ReplaceFile(dir / "Save.tmp", "save", 4, nullptr, ReplaceMode::OwnFile));
    EXPECT_EQ(GetHostEntryKind(dir / "Save.tmp"), HostPathKind::File);
    EXPECT_EQ(test::ReadFile(dir / "Save.tmp"), "save");
    EXPECT_EQ(test::ReadFile(outside), "notes");
    EXPECT_EQ(Names(dir / "outside"), std::vector<std::string>{"notes.txt"});

    // The old file's bits are not kept; the umask applies, but never takes the owner's rights.
    struct Case
    {
        unsigned oldBits, mask, bits;
    } cases[] = {{0, 022, 0644}, {0755, 077, 0600}, {0600, 0277, 0600}, {0644, 0777, 0600}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        ASSERT_EQ(chmod((dir / "Save.tmp").c_str(), c.oldBits), 0);
        const mode_t mask = umask(c.mask);
        const bool replaced = ReplaceFile(dir / "Save.tmp", "again", 5, nullptr, ReplaceMode::OwnFile);
        umask(mask);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(ModeOf(dir / "Save.tmp"), c.bits);
    }
    // A folder in its place stays.
    test::MakeDirs(dir / "folder");
    EXPECT_FALSE(ReplaceFile(dir / "folder", "x", 1, nullptr, ReplaceMode::OwnFile));
    EXPECT_EQ(GetHostEntryKind(dir / "folder"), HostPathKind::Folder);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Save.tmp", "folder", "outside"}));
}

TEST(AtomicFile, FailuresAreReportedAndLeaveTheTargetAlone)
{
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(ReplaceFile(dir / "missing/out.bin", "x", 1, &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    test::MakeDirs(dir / "folder");
    EXPECT_FALSE(ReplaceFile(dir / "folder", "x", 1, &error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;

    ASSERT_EQ(symlink("loop.b", (dir / "loop.a").c_str()), 0);
    ASSERT_EQ(symlink("loop.a", (dir / "loop.b").c_str()), 0);
    EXPECT_FALSE(ReplaceFile(dir / "loop.a", "x", 1, &error));
    EXPECT_NE(error.find("cannot follow the link"), std::string::npos) << error;
    EXPECT_TRUE(IsLink(dir / "loop.a"));

    CAtomicFile file;
    EXPECT_FALSE(file.Write("x", 1)) << "nothing is open";
    EXPECT_FALSE(file.Commit());
}

TEST(AtomicFile, AFullDiskLeavesTheOldFile)
{
    test::TempDir dir;
    test::MakeDirs(dir / "out");
    test::WriteFile(dir / "out/out.bin", "old");
    EXPECT_EXIT(ReplaceBeyondTheFileSizeLimit(dir / "out", dir / "out/out.bin"), ::testing::ExitedWithCode(0),
                "refused\\|refused\\|refused\\|intact\\|cannot write .*File too large");
}

// A write that failed (a full disk) fails the commit too, whatever the writer does after it: a
// later write that would fit is refused, and the commit leaves the old file and nothing beside it.
TEST(AtomicFile, ACommitAfterAFailedWriteIsRefused)
{
    test::TempDir dir;
    const std::string path = dir / "out.bin";
    struct Case
    {
        const char* what;
        int64_t room; // bytes written before the disk is full
        std::vector<size_t> writes;
    } cases[] = {
        {"the first write", 0, {10}},
        {"a write in the buffer, then one that would fit", 4, {3, 3, 1}},
        {"a write past the buffer", 100000, {70000, 70000, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::WriteFile(path, "old");
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path));
        SetReplaceFileFailureAfter(c.room);
        bool failed = false;
        for (size_t size : c.writes)
        {
            const bool wrote = file.Write(std::string(size, 'n'));
            EXPECT_TRUE(!failed || !wrote) << "a write after a failed one";
            failed = failed || !wrote;
        }
        EXPECT_TRUE(failed);
        EXPECT_FALSE(file.Commit());
        SetReplaceFileFailureAfter(-1);
        EXPECT_NE(file.GetError().find("No space left on device"), std::string::npos) << file.GetError();
        EXPECT_EQ(test::ReadFile(path), "old");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});
    }
}

// A writer killed before its end leaves its temporary file; the next write into the folder
// removes the files of writers that are gone, and only those.
TEST(AtomicFile, RemovesWhatKilledWritersLeftInTheFolder)
{
    test::TempDir dir;
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".tmp" + std::to_string(gone) + "-3";
    const std::string alive = ".tmp" + std::to_string(getppid()) + "-0";
    for (const std::string& name : std::vector<std::string>{"Save.001" + dead, "config.ini" + dead, "config.ini" + alive, "notes.tmp",
                                    "Save.002.tmp" + std::to_string(gone), "Save.003"})
        test::WriteFile(dir / name, "x");
    test::MakeDirs(dir / ("folder" + dead));
    ASSERT_TRUE(ReplaceFile(dir / "config.ini", "new", 3));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Save.002.tmp" + std::to_string(gone), "Save.003", "config.ini",
                                                     "config.ini" + alive, "folder" + dead, "notes.tmp"}));
}

TEST(HostFile, MakesFoldersAndRemovesFiles)
{
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(MakeHostFolders(dir / "a/b/c", &error)) << error;
    EXPECT_EQ(GetHostPathKind(dir / "a/b/c"), HostPathKind::Folder);
    EXPECT_TRUE(MakeHostFolders(dir / "a/b", &error)) << "folders already there";
    test::WriteFile(dir / "a/file", "x");
    EXPECT_FALSE(MakeHostFolders(dir / "a/file/d", &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_EQ(GetHostFileSize(dir / "a/file"), 1);
    EXPECT_EQ(GetHostFileSize(dir / "a/b"), -1);

    EXPECT_TRUE(RemoveHostFile(dir / "a/file", &error));
    EXPECT_FALSE(test::Exists(dir / "a/file"));
    EXPECT_TRUE(RemoveHostFile(dir / "a/file", &error)) << "a missing file counts as removed";
    EXPECT_FALSE(RemoveHostFile(dir / "a/b", &error));
    EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
    EXPECT_EQ(GetHostPathKind(dir / "a/b"), HostPathKind::Folder);
}
