/*
 * These tests cover the Windows-style path layer. Paths written with backslashes or slashes and in
 * any letter case resolve to the entries' spelling on disk, while components that do not exist are
 * kept as written. Existence checks, opening, making folders, pattern listing, moves and deletes
 * all take such paths. A drive letter registered with SetDriveRoot maps to a folder and reports a
 * volume label and a CD-ROM drive type until ClearDriveRoots.
 */
#include "platform/files/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Files, ResolvesWindowsPathsWithoutRegardToCase)
{
    test::TempDir dir;
    test::WriteFile(dir / "Datas/LOC/FR/Scp/Global.scp", "x");
    std::string expected = dir / "Datas/LOC/FR/Scp/Global.scp";
    // Both separators and any case must give the same on-disk spelling,
    // "Datas/LOC/FR/Scp/Global.scp".
    EXPECT_EQ(ResolvePath(dir.Path() + "\\datas\\loc\\fr\\SCP\\global.SCP"), expected);
    EXPECT_EQ(ResolvePath(dir.Path() + "/DATAS/Loc/fr/scp/GLOBAL.scp"), expected);
    EXPECT_TRUE(FileExists(dir.Path() + "\\DATAS\\loc\\FR\\scp\\global.scp"));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "\\datas\\LOC"));
    // Missing components are kept as written.
    EXPECT_EQ(ResolvePath(dir.Path() + "\\datas\\New\\File.txt"), dir / "Datas/New/File.txt");
    EXPECT_FALSE(FileExists(dir.Path() + "\\datas\\New\\File.txt"));
}

TEST(Files, SeesFilesCreatedAfterAListingWasCached)
{
    test::TempDir dir;
    test::MakeDirs(dir / "A");
    // The first lookup runs while A is still empty. The lookup after the file is written must find
    // it anyway.
    EXPECT_FALSE(FileExists(dir.Path() + "/a/late.TXT"));
    test::WriteFile(dir / "A/Late.txt", "1");
    EXPECT_TRUE(FileExists(dir.Path() + "/a/late.TXT"));
}

TEST(Files, OpenCreateDeleteAndList)
{
    test::TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir.Path() + "\\Users\\Profile1"));
    FILE* f = OpenFile(dir.Path() + "\\users\\profile1\\Save.001", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("SAV", f);
    std::fclose(f);
    EXPECT_EQ(GetFileSize(dir.Path() + "/USERS/PROFILE1/save.001"), 3);
    test::WriteFile(dir / "Users/Profile1/Save.002", "");
    test::WriteFile(dir / "Users/Profile1/config.ini", "");
    // The pattern matches without regard to case and leaves config.ini out. Names come back in
    // their on-disk spelling.
    EXPECT_EQ(ListFolder(dir.Path() + "/users/profile1", "save.*"),
              (std::vector<std::string>{"Save.001", "Save.002"}));
    // The empty Save.002 replaces the 3-byte Save.001, so the size read back is 0.
    EXPECT_TRUE(MoveFileReplace(dir.Path() + "/users/profile1/save.002", dir.Path() + "/users/profile1/Save.001"));
    EXPECT_EQ(GetFileSize(dir.Path() + "/users/profile1/save.001"), 0);
    // Without replacing: refused over a file, both kept; done where nothing stands.
    test::WriteFile(dir / "Users/Save.tmp", "stray");
    EXPECT_FALSE(MoveFileNoReplace(dir.Path() + "/users/save.tmp", dir.Path() + "/users/profile1/Save.001"));
    EXPECT_EQ(GetFileSize(dir.Path() + "/users/profile1/save.001"), 0);
    EXPECT_TRUE(MoveFileNoReplace(dir.Path() + "/users/save.tmp", dir.Path() + "/users/profile1/Save.tmp"));
    EXPECT_FALSE(FileExists(dir.Path() + "/users/save.tmp"));
    EXPECT_EQ(GetFileSize(dir.Path() + "/users/profile1/save.tmp"), 5);
    EXPECT_TRUE(DeleteFileA(dir.Path() + "/users/profile1/SAVE.001"));
    EXPECT_FALSE(FileExists(dir.Path() + "/users/profile1/save.001"));
}

TEST(Files, DriveLettersMapToVolumesByLabel)
{
    test::TempDir dir;
    test::WriteFile(dir / "disc2/Datas/loc_fr_cmn.bf", "BF");
    // The letter is given in lower case, yet "E:\\" and "e:\\" both find the root.
    SetDriveRoot('e', dir / "disc2", "ALDANE_CD2");
    std::string label;
    EXPECT_TRUE(GetVolumeLabel("E:\\", label));
    EXPECT_EQ(label, "ALDANE_CD2");
    EXPECT_EQ(GetDriveTypeA("e:\\"), DRIVE_CDROM);
    // F was never mapped, so it has no root, and files under it are not found.
    EXPECT_EQ(GetDriveTypeA("F:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_TRUE(FileExists("E:\\DATAS\\LOC_FR_CMN.BF"));
    EXPECT_FALSE(FileExists("F:\\DATAS\\LOC_FR_CMN.BF"));
    // Mapped letters come back as an upper-case string.
    EXPECT_EQ(GetMappedDrives(), "E");
    ClearDriveRoots();
    EXPECT_FALSE(GetVolumeLabel("E:\\", label));
}
