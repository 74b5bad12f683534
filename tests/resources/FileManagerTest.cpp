/*
 * Tests the data file manager against a temporary tree: a "Datas" root with language and quality
 * folders, plus two disc folders mapped to drives D and E. Each test writes loose files or
 * archives built with CBigFileWriter, then either reads a file list or turns on development mode.
 * It opens names through handles, streams, loose paths or CDataFileSource and checks the bytes.
 * The fixture's callbacks record the version the list reports and every disc location the manager
 * asks for, so tests can check when a disc request happens and how many there were.
 */
#include "LzTestData.h"
#include "platform/files/Files.h"
#include "resources/BigFile.h"
#include "resources/BigFileWriter.h"
#include "resources/DataFileSource.h"
#include "resources/FileManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using lztest::Bytes;

namespace
{
class FileManagerTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test starts with language 0, quality 2, data folder "datas"
    // and the two disc roots; tests then pick development mode or a file list themselves.
    void SetUp() override
    {
        root = dir / "Datas";
        test::MakeDirs(root);
        test::MakeDirs(dir / "disc1/datas");
        test::MakeDirs(dir / "disc2/datas");
        // Clearing first drops any drive mapping left by another fixture before the two discs are
        // set; TearDown clears them again.
        ClearDriveRoots();
        SetDriveRoot('D', dir / "disc1", "DISC1");
        SetDriveRoot('E', dir / "disc2", "DISC2");
        fm.SetLanguage(0);  // FR
        fm.SetQuality(2);   // MED
        fm.SetDataFolder("datas");
        fm.SetRootPath(root.c_str());
    }
    void TearDown() override { ClearDriveRoots(); }

    // Disc location L lies in drive D + L.
    static bool OnDisc(int location, void* user)
    {
        auto* self = static_cast<FileManagerTest*>(user);
        self->asked.push_back(location);
        // When the disc is refused, no drive is recorded, so the manager sees the request fail;
        // the location has already been logged above.
        if (!self->discThere)
            return false;
        // Records disc number location + 1 on drive 3 + location, so location 1 puts disc 2 on
        // drive 4, which is the E root set in SetUp.
        self->fm.SetDiscDrive(location + 1, 3 + location);
        return true;
    }
    void InstallCallback() { fm.SetDiscCallback(OnDisc, this); }

    // Writes under the root with '/' separators, creating the parent folders first.
    void Put(const std::string& relative, const std::string& bytes)
    {
        std::string path = root + "/" + relative;
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }
    // Writes under the disc folder's "datas" subfolder, the data folder name given in SetUp, so
    // the file sits where a disc's data would be looked for.
    void PutDisc(int disc, const std::string& relative, const std::string& bytes)
    {
        std::string path = dir / ("disc" + std::to_string(disc) + "/datas/" + relative);
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }
    // Writes the list into the common folder and reads it by its backslash name; the result is
    // ReadFileList's own.
    bool List(const std::string& text)
    {
        Put("CMN/CMN/INS/Install.ins", text);
        return fm.ReadFileList("INS\\Install.ins");
    }
    // Reads in 256-byte chunks until Read returns 0. Close runs even when Open fails, because a
    // failed open can still take a handle number.
    std::string OpenAndRead(const char* name, bool* opened = nullptr)
    {
        int h = 0;
        bool ok = fm.Open(&h, name, "rb");
        if (opened)
            *opened = ok;
        std::string out;
        if (ok)
        {
            char buf[256];
            size_t n;
            while ((n = fm.Read(h, buf, sizeof buf)) > 0)
                out.append(buf, n);
        }
        fm.Close(h);
        return out;
    }

    test::TempDir dir;
    std::string root;
    // The data's version as the file list gives it.
    int version[3] = {0, 0, 0};
    // The version callback gets the fixture's version array as its user pointer and fills it from
    // the list's version line.
    CFileManager fm{[](int major, int minor, int build, void* user)
                    {
                        int* v = static_cast<int*>(user);
                        v[0] = major, v[1] = minor, v[2] = build;
                    },
                    version};
    std::vector<int> asked;
    bool discThere = true;
};

// Every entry goes into one in-memory archive, and the compress flag applies to all of them; a
// refused entry fails the test.
std::vector<unsigned char> Archive(std::initializer_list<std::pair<const char*, const char*>> files, bool compress = false)
{
    CBigFileWriter w;
    for (auto& [name, bytes] : files)
        EXPECT_TRUE(w.AddFile(name, Bytes(bytes), compress));
    return w.Build();
}
} // namespace

TEST_F(FileManagerTest, DevelopmentModeSearchesTheFourFoldersInOrder)
{
    // With development mode on and a null list name, no list is needed and any name is looked up
    // in the folders.
    fm.SetDevMode(true);
    ASSERT_TRUE(fm.ReadFileList(nullptr));
    EXPECT_TRUE(fm.IsDevMode());
    Put("CMN/CMN/Scp/a.scp", "common");
    EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "common");
    // Each Put adds a more specific folder, which then wins: common/common, common/medium,
    // French/common, then French/medium.
    Put("CMN/MED/Scp/a.scp", "common medium");
    EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "common medium");
    Put("LOC/FR/CMN/Scp/a.scp", "french");
    // Mixed case and forward slashes still find the file.
    EXPECT_EQ(OpenAndRead("scp/A.SCP"), "french");
    Put("LOC/FR/MED/Scp/a.scp", "french medium");
    EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "french medium");
    Put("LOC/UK/MED/Scp/a.scp", "english");
    // Language 1 uses the UK folders; only UK medium holds the file here.
    fm.SetLanguage(1);
    EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "english");
    fm.SetQuality(3);
    EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "common") << "no HIG folder, no UK\\CMN: the common folder";
    bool opened = true;
    OpenAndRead("Scp\\missing.scp", &opened);
    EXPECT_FALSE(opened);

    // The loose path follows the current language and quality, which now fall through to the
    // common folder.
    char path[FILE_MAX_PATH];
    ASSERT_TRUE(fm.GetLooseFilePath(path, "Scp\\a.scp"));
    EXPECT_EQ(test::ReadFile(path), "common");
    std::istream* s = fm.OpenStream("Scp\\a.scp", 0x21);
    ASSERT_NE(s, nullptr);
    std::string word;
    *s >> word;
    EXPECT_EQ(word, "common");
    EXPECT_TRUE(fm.CloseStream(s));
    // Closing a null stream reports failure.
    EXPECT_FALSE(fm.CloseStream(nullptr));
}

TEST_F(FileManagerTest, FileListSections)
{
    // The numbers after a name are location, then flag; a line that leaves one out takes it from
    // the line before.
    ASSERT_TRUE(List("SetGameVersion(1.2.3)\n"
                     "AddBigFile(\"loc_FR_med.bf\",0,1)\n"
                     "AddBigFile(\"cmn_cmn.bf\",1)\n" // the flag of the line before
                     "AddFile(\"Scp\\Interface.scp\",0,1)\n"
                     "AddFile(\"Video\\Intro.vmv\",255,0)\n"
                     "AddFile(\"Scp\\Next.scp\")\n" // location and flag of the line before
                     "AddBigFile(\"late.bf\",2,0)\n"
                     "AddFile(\"Scp\\Ignored.scp\",0,1)\n"));
    // SetGameVersion(1.2.3) reaches the callback as 1, 2, 3.
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 2);
    EXPECT_EQ(version[2], 3);
    ASSERT_NE(fm.FindBigFile(0, "loc_FR_med.bf"), nullptr);
    EXPECT_EQ(fm.FindBigFile(0, "loc_FR_med.bf")->m_bCopied, 1);
    ASSERT_NE(fm.FindBigFile(1, "cmn_cmn.bf"), nullptr);
    EXPECT_EQ(fm.FindBigFile(1, "cmn_cmn.bf")->m_bCopied, 1);
    EXPECT_EQ(fm.FindBigFile(0, "LOC_FR_MED.BF"), nullptr) << "archive names compare with case";
    // Once an AddFile line has been read, an AddBigFile line ends the list, so the file line after
    // it is ignored too.
    EXPECT_EQ(fm.FindBigFile(2, "late.bf"), nullptr) << "an archive line after the files ends the list";
    EXPECT_EQ(fm.FindFile("Scp\\Ignored.scp"), nullptr);
    // File lookup ignores case and separator direction, unlike archive lookup.
    ASSERT_NE(fm.FindFile("scp/interface.SCP"), nullptr);
    EXPECT_EQ(fm.FindFile("Scp\\Interface.scp")->m_bInArchive, 1);
    ASSERT_NE(fm.FindFile("Video\\Intro.vmv"), nullptr);
    EXPECT_EQ(fm.FindFile("Video\\Intro.vmv")->m_Locations, (std::vector<unsigned char>{255}));
    ASSERT_NE(fm.FindFile("Scp\\Next.scp"), nullptr);
    EXPECT_EQ(fm.FindFile("Scp\\Next.scp")->m_Locations, (std::vector<unsigned char>{255}));
    EXPECT_EQ(fm.FindFile("Scp\\Next.scp")->m_bInArchive, 0);
    // A second ReadFileList fails until CloseAll resets the manager.
    EXPECT_FALSE(fm.ReadFileList("INS\\Install.ins")) << "the list is read once";
}

TEST_F(FileManagerTest, FileListEdgeCases)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool result;
        size_t files;
        // Each case gives the list text, ReadFileList's result, how many files it keeps and
        // whether archive "a.bf" at location 0 is registered.
        bool archive;
    } cases[] = {
        {"no version line", "AddBigFile(\"a.bf\",0,0)\nAddFile(\"X\",0,1)\n", true, 1, true},
        {"files only", "AddFile(\"X\",0,1)\nAddFile(\"Y\",255,0)\n", true, 2, false},
        {"last line without a line end", "AddFile(\"X\",0,1)\nAddFile(\"Y\",255,0)", true, 1, false},
        {"refused archive location", "AddBigFile(\"a.bf\",3,0)\n", false, 0, false},
        {"first archive line without numbers", "AddBigFile(\"a.bf\")\n", false, 0, false},
        {"refused file after names", "AddFile(\"X\",0,1)\nAddFile(\"Y\",3,0)\nAddFile(\"Z\",0,0)\n", false, 1, false},
        {"empty name ends the list", "AddFile(\"\",0,1)\nAddFile(\"X\",0,1)\n", true, 0, false},
        {"empty file", "", true, 0, false},
        {"location's low byte", "AddFile(\"X\",256,1)\n", true, 1, false},
        {"carriage returns", "SetGameVersion(2)\r\nAddFile(\"X\",0,1)\r\n", true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // CloseAll resets the manager so that the next case's list can be read.
        fm.CloseAll();
        EXPECT_EQ(List(c.text), c.result);
        EXPECT_EQ(fm.GetFileCount(), c.files);
        EXPECT_EQ(fm.FindBigFile(0, "a.bf") != nullptr, c.archive);
    }
    // The last case with a version line, "SetGameVersion(2)", left 2 and then 0 for the missing
    // minor number.
    EXPECT_EQ(version[0], 2);
    EXPECT_EQ(version[1], 0) << "missing numbers count 0";
    fm.CloseAll();
    List("AddFile(\"X\",256,1)\n");
    EXPECT_EQ(fm.FindFile("X")->m_Locations, (std::vector<unsigned char>{0}));
    fm.CloseAll();
    // A list that is not there, and outside development mode a null list name, both fail.
    EXPECT_FALSE(fm.ReadFileList("INS\\Other.ins"));
    EXPECT_FALSE(fm.ReadFileList(nullptr));
    // The list is found in the language folders before the common ones.
    Put("LOC/FR/MED/INS/Install.ins", "AddFile(\"FromFrench\",255,0)\n");
    ASSERT_TRUE(List("AddFile(\"FromCommon\",255,0)\n"));
    EXPECT_NE(fm.FindFile("FromFrench"), nullptr);
    EXPECT_EQ(fm.FindFile("FromCommon"), nullptr);
}

TEST_F(FileManagerTest, LocationListsFollowTheAddRules)
{
    struct Case
    {
        std::vector<unsigned char> adds;
        std::vector<unsigned char> list;
    } cases[] = {
        {{0, 255}, {255}},
        {{255, 0}, {255, 0}},
        {{254, 255}, {254}},
        {{0, 1}, {0, 1}},
        {{0, 254}, {254}},
        {{1, 254, 2}, {254, 2}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        std::string name = "File" + std::to_string(n++);
        for (unsigned char l : c.adds)
            EXPECT_TRUE(fm.AddFile(name.c_str(), l, true));
        EXPECT_EQ(fm.FindFile(name.c_str())->m_Locations, c.list) << name;
    }
    // Adding a name again keeps its first archive flag, checked here with a different case.
    EXPECT_TRUE(fm.AddFile("Loose", 0, false));
    EXPECT_TRUE(fm.AddFile("Loose", 1, true));
    EXPECT_EQ(fm.FindFile("LOOSE")->m_bInArchive, 0) << "the first flag stays";
    // Location 254 marks the file archived whatever flag is given.
    EXPECT_TRUE(fm.AddFile("Patched", 254, false));
    EXPECT_EQ(fm.FindFile("Patched")->m_bInArchive, 1);
    // Location 3 and a null name are refused, for files and archives alike.
    EXPECT_FALSE(fm.AddFile("Bad", 3, false));
    EXPECT_FALSE(fm.AddFile(nullptr, 0, false));
    EXPECT_FALSE(fm.AddBigFile("bad.bf", 3, false));
    EXPECT_FALSE(fm.AddBigFile(nullptr, 0, false));
    EXPECT_TRUE(fm.AddBigFile("a.bf", 2, false));
    // Registering an archive again with flag 1 turns its copied flag on.
    EXPECT_TRUE(fm.AddBigFile("a.bf", 2, true));
    EXPECT_EQ(fm.FindBigFile(2, "a.bf")->m_bCopied, 1);
}

TEST_F(FileManagerTest, DiscDrivesAndFolderNames)
{
    // Two discs may share one drive; disc 0 gets none.
    fm.SetDiscDrive(1, 3);
    fm.SetDiscDrive(2, 3);
    EXPECT_EQ(fm.GetDiscDrive(0), FILE_NO_DRIVE);
    EXPECT_EQ(fm.GetDiscDrive(1), 3);
    // An out-of-range disc number is returned as is and changes no mapping.
    EXPECT_EQ(fm.SetDiscDrive(7, 3), 7);
    EXPECT_EQ(fm.GetDiscDrive(1), 3);

    EXPECT_STREQ(fm.GetLanguageFolder(), "FR\\");
    EXPECT_STREQ(fm.GetQualityFolder(), "MED\\");
    // An unknown quality falls back to the common folder.
    fm.SetQuality(9);
    EXPECT_STREQ(fm.GetQualityFolder(), "CMN\\");
    fm.SetLanguage(8);
    fm.SetQuality(3);
    // Archive names are tried in this order: language with quality, language common, common with
    // quality, then common common.
    EXPECT_EQ(fm.GetArchiveNames(),
              (std::vector<std::string>{"loc_HU_hig.bf", "loc_HU_cmn.bf", "cmn_hig.bf", "cmn_cmn.bf"}));
    // The root path gets a trailing backslash; a null root leaves the old one.
    fm.SetRootPath("C:\\Game");
    EXPECT_EQ(fm.GetRootPath(), "C:\\Game\\");
    fm.SetRootPath(nullptr);
    EXPECT_EQ(fm.GetRootPath(), "C:\\Game\\");
    EXPECT_EQ(fm.GetDataFolder(), "datas\\");
}

TEST_F(FileManagerTest, LooseFilesOnTheHardDiskAndOnDiscs)
{
    InstallCallback();
    // "Both.wav" is listed at 255 and then at disc location 0, so both places are tried.
    ASSERT_TRUE(List("AddFile(\"Snd\\Hd.wav\",255,0)\n"
                     "AddFile(\"Snd\\Both.wav\",255,0)\n"
                     "AddFile(\"Snd\\Both.wav\",0,0)\n"
                     "AddFile(\"Snd\\Disc.wav\",0,0)\n"));
    Put("CMN/CMN/Snd/Hd.wav", "hard disk");
    Put("CMN/CMN/Snd/Both.wav", "both on hard disk");
    PutDisc(1, "LOC/FR/MED/Snd/Both.wav", "both on disc 1");
    PutDisc(1, "CMN/CMN/Snd/Disc.wav", "only on disc 1");

    EXPECT_EQ(OpenAndRead("snd/hd.wav"), "hard disk");
    // Disc 1 has no drive yet, so no disc is asked for and the hard-disk copy is read.
    EXPECT_EQ(OpenAndRead("Snd\\Both.wav"), "both on hard disk") << "disc 1 has no drive yet";
    EXPECT_TRUE(asked.empty());
    // The only location is disc 0, so the callback is asked for location 0 and maps disc 1 to D.
    EXPECT_EQ(OpenAndRead("Snd\\Disc.wav"), "only on disc 1");
    EXPECT_EQ(asked, std::vector<int>{0});
    // With disc 1 mapped, the disc's French medium copy is found before the hard disk's.
    EXPECT_EQ(OpenAndRead("Snd\\Both.wav"), "both on disc 1") << "now that disc 1 is in D:";
    EXPECT_EQ(asked.size(), 1u);

    char path[FILE_MAX_PATH];
    ASSERT_TRUE(fm.GetLooseFilePath(path, "Snd\\Hd.wav"));
    EXPECT_EQ(test::ReadFile(path), "hard disk");
    ASSERT_TRUE(fm.GetLooseFilePath(path, "snd\\both.wav"));
    EXPECT_EQ(test::ReadFile(path), "both on disc 1");
    // The loose path is looked up by the name as listed, so forward slashes miss the entry.
    EXPECT_FALSE(fm.GetLooseFilePath(path, "Snd/Both.wav")) << "the list's key keeps the separators";
    EXPECT_FALSE(fm.GetLooseFilePath(path, "Snd\\Unlisted.wav"));
}

TEST_F(FileManagerTest, RefusedDiscFailsButKeepsTheHandle)
{
    discThere = false;
    InstallCallback();
    ASSERT_TRUE(List("AddFile(\"Disc.wav\",0,0)\nAddFile(\"Hd.wav\",255,0)\n"));
    Put("CMN/CMN/Hd.wav", "hd");
    int keep = 0;
    // Opens a hard-disk file first, so a later handle can be checked against it.
    ASSERT_TRUE(fm.Open(&keep, "Hd.wav", "rb"));
    int h = 0;
    EXPECT_FALSE(fm.Open(&h, "Disc.wav", "rb"));
    // The failed open takes the next handle number, one past the open file's.
    EXPECT_EQ(h, keep + 1) << "a failed open still gets a number";
    EXPECT_NE(fm.GetEntry(h), nullptr);
    fm.Close(h);
    EXPECT_EQ(fm.GetEntry(h), nullptr);
    fm.Close(h); // harmless
    // The disc request closed the other handle's file: it reads nothing now.
    char c;
    EXPECT_EQ(fm.Read(keep, &c, 1), 0u);
    ASSERT_NE(fm.GetEntry(keep), nullptr);
    EXPECT_EQ(fm.GetEntry(keep)->m_pFile, nullptr);
    char path[FILE_MAX_PATH];
    fm.SetDiscDrive(1, 3);
    EXPECT_FALSE(fm.GetLooseFilePath(path, "Disc.wav")) << "the player keeps refusing";
    // Open asked once, so the three other requests came from GetLooseFilePath, even with disc 1
    // now mapped.
    EXPECT_EQ(asked.size(), 4u) << "one request from Open, then a bounded number of retries";
}

TEST_F(FileManagerTest, NoDiscCallbackNoListedFiles)
{
    // Without a disc callback, even a file listed on the hard disk does not open.
    ASSERT_TRUE(List("AddFile(\"Hd.wav\",255,0)\n"));
    Put("CMN/CMN/Hd.wav", "hd");
    bool opened = true;
    OpenAndRead("Hd.wav", &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(fm.OpenStream("Hd.wav", 0x21), nullptr);
}

TEST_F(FileManagerTest, ArchivedFilesCopiedOrOnDisc)
{
    InstallCallback();
    // Archives with flag 1 are read from the root's "cd1" folder; "loc_FR_cmn.bf" has flag 0 at
    // location 1, so it is read from disc 2.
    ASSERT_TRUE(List("AddBigFile(\"loc_FR_med.bf\",0,1)\n"
                     "AddBigFile(\"cmn_cmn.bf\",0,1)\n"
                     "AddBigFile(\"loc_FR_cmn.bf\",1,0)\n"
                     "AddFile(\"Scp\\Interface.scp\",0,1)\n"
                     "AddFile(\"Scp\\Common.scp\",0,1)\n"
                     "AddFile(\"Txt\\ZP3.bin\",1,1)\n"
                     "AddFile(\"Scp\\HardDisk.scp\",255,1)\n"));
    test::MakeDirs(root + "/cd1");
    std::vector<unsigned char> med = Archive({{"Scp\\Interface.scp", "-- french medium"}}, true);
    test::WriteFile(root + "/cd1/loc_FR_med.bf", std::string(med.begin(), med.end()));
    std::vector<unsigned char> cmn = Archive({{"Scp\\Common.scp", "-- common"}, {"Scp\\Interface.scp", "-- other"}});
    test::WriteFile(root + "/cd1/cmn_cmn.bf", std::string(cmn.begin(), cmn.end()));
    std::vector<unsigned char> disc2 = Archive({{"Txt\\ZP3.bin", "strings"}});
    PutDisc(2, "loc_FR_cmn.bf", std::string(disc2.begin(), disc2.end()));

    // Both copied archives hold "Interface.scp"; the French medium one comes first in name order.
    EXPECT_EQ(OpenAndRead("scp/interface.scp"), "-- french medium");
    EXPECT_EQ(OpenAndRead("Scp\\Common.scp"), "-- common") << "the next archive name is tried";
    EXPECT_TRUE(asked.empty()) << "copied archives need no disc";
    // The file sits in the location-1 archive, so disc location 1 is requested and disc 2 is
    // mapped to E.
    EXPECT_EQ(OpenAndRead("Txt\\ZP3.bin"), "strings");
    EXPECT_EQ(asked, std::vector<int>{1});
    bool opened = true;
    OpenAndRead("Scp\\HardDisk.scp", &opened);
    EXPECT_FALSE(opened) << "an archived file on the hard disk cannot be opened";

    int h = 0;
    ASSERT_TRUE(fm.Open(&h, "Scp\\Interface.scp", "rb"));
    CFileEntry* e = fm.GetEntry(h);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->m_pBigFile, nullptr);
    EXPECT_EQ(e->m_pFile, nullptr);
    // "-- french medium" has 16 bytes.
    EXPECT_EQ(fm.GetSize(h), 16);
    EXPECT_TRUE(fm.Seek(h, 3, 0));
    EXPECT_EQ(fm.Tell(h), 3);
    // Writing to an archive entry writes 0 bytes, while an unknown handle gives -1.
    EXPECT_EQ(fm.Write(h, "x", 1), 0) << "archive entries are not written";
    EXPECT_FALSE(fm.PutChar(h, 'x'));
    EXPECT_EQ(fm.Write(9999, "x", 1), -1);
    fm.Close(h);

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(fm.ReadWholeFile("Scp\\Common.scp", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-- common");
    char path[FILE_MAX_PATH];
    EXPECT_FALSE(fm.GetLooseFilePath(path, "Scp\\Common.scp")) << "archived files have no loose path";

    std::istream* s = fm.OpenStream("Scp\\Interface.scp", 0x21);
    ASSERT_NE(s, nullptr);
    char buf[10];
    s->read(buf, 10);
    // The first 10 bytes are "-- french ", so after seeking to 10 only "medium" is left.
    EXPECT_EQ(s->gcount(), 10);
    s->seekg(10, std::ios::beg);
    s->read(buf, 10);
    EXPECT_EQ(s->gcount(), 6) << "the bytes that remain";
    EXPECT_TRUE(s->eof());
    EXPECT_EQ(std::string(buf, 6), "medium");
    fm.CloseStream(s);
}

// A loose file and a compressed archive entry read through the manager's handle operations, the
// same operations on the handle's record, and the checked reader's source over the handle.
TEST_F(FileManagerTest, HandlesRecordsAndReadSourcesReadTheSameBytes)
{
    InstallCallback();
    // Both files hold "0123456789": one loose, one compressed in a copied archive.
    ASSERT_TRUE(List("AddBigFile(\"cmn_cmn.bf\",0,1)\n"
                     "AddFile(\"Txt\\Loose.txt\",255,0)\n"
                     "AddFile(\"Txt\\Packed.txt\",0,1)\n"));
    Put("CMN/CMN/Txt/Loose.txt", "0123456789");
    test::MakeDirs(root + "/cd1");
    std::vector<unsigned char> cmn = Archive({{"Txt\\Packed.txt", "0123456789"}}, true);
    test::WriteFile(root + "/cd1/cmn_cmn.bf", std::string(cmn.begin(), cmn.end()));

    for (const char* name : {"Txt\\Loose.txt", "Txt\\Packed.txt"})
    {
        SCOPED_TRACE(name);
        int h = 0;
        ASSERT_TRUE(fm.Open(&h, name, "rb"));
        CFileEntry* entry = fm.GetEntry(h);
        ASSERT_NE(entry, nullptr);
        // The static calls on the record act on the same position that the handle's calls see.
        EXPECT_EQ(CFileManager::GetSize(entry), 10);
        EXPECT_TRUE(CFileManager::Seek(entry, 4, 0));
        EXPECT_EQ(fm.Tell(h), 4) << "the record and the handle are one file";
        char two[2] = {};
        EXPECT_EQ(CFileManager::Read(entry, two, 2), 2u);
        EXPECT_EQ(std::string(two, 2), "45");
        EXPECT_EQ(CFileManager::Tell(entry), 6);
        EXPECT_FALSE(CFileManager::IsEof(entry));

        CDataFileSource source(&fm, h);
        EXPECT_EQ(source.Size(), 10u);
        struct Read
        {
            uint64_t position;
            size_t size;
            bool ok;
            const char* bytes;
        } reads[] = {
            {6, 3, true, "678"},  // where the handle stands
            {1, 2, true, "12"},   // behind it
            {8, 2, true, "89"},   // up to the end
            {9, 2, false, ""},    // past it
            {10, 0, true, ""},    // nothing, at the end
            {11, 0, false, ""},   // nothing, past the end
        };
        for (const Read& r : reads)
        {
            char bytes[4] = {};
            EXPECT_EQ(source.ReadAt(r.position, bytes, r.size), r.ok) << r.position;
            EXPECT_EQ(std::string(bytes, r.ok ? r.size : 0), r.bytes) << r.position;
        }
        // Another reader of the handle moves it; the source's reads stay at their positions.
        fm.Seek(h, 0, 2);
        char one = 0;
        EXPECT_TRUE(source.ReadAt(3, &one, 1));
        EXPECT_EQ(one, '3');
        fm.Close(h);
    }

    // No record: nothing read, as through a handle that is not open.
    char byte = 0;
    // A null record acts like a closed handle: 0 bytes read, -1 for position and size, and end of
    // file reported.
    EXPECT_EQ(CFileManager::Read(nullptr, &byte, 1), 0u);
    EXPECT_FALSE(CFileManager::Seek(nullptr, 0, 0));
    EXPECT_EQ(CFileManager::Tell(nullptr), -1);
    EXPECT_EQ(CFileManager::GetSize(nullptr), -1);
    EXPECT_TRUE(CFileManager::IsEof(nullptr));
    // A source over a closed handle or no manager is empty.
    for (CDataFileSource empty : {CDataFileSource(&fm, 9999), CDataFileSource(nullptr, 1)})
    {
        EXPECT_EQ(empty.Size(), 0u);
        EXPECT_FALSE(empty.ReadAt(0, &byte, 1));
    }
}

// The manager upper-cases names with the language's code page before it asks the archive; the
// archive must fold accented letters the same way to find the entry stored in lower case.
TEST_F(FileManagerTest, ArchivedNamesWithAccentedLettersOpen)
{
    InstallCallback();
    // The list and archive use the same lower-case accented name.
    ASSERT_TRUE(List("AddBigFile(\"cmn_cmn.bf\",0,1)\n"
                     "AddFile(\"Txt\\\xE9t\xE9.txt\",0,1)\n"));
    test::MakeDirs(root + "/cd1");
    std::vector<unsigned char> cmn = Archive({{"Txt\\\xE9t\xE9.txt", "summer"}});
    test::WriteFile(root + "/cd1/cmn_cmn.bf", std::string(cmn.begin(), cmn.end()));
    EXPECT_EQ(OpenAndRead("Txt\\\xE9t\xE9.txt"), "summer");
    // Upper-case letters, accented ones included, and forward slashes still find the stored entry.
    EXPECT_EQ(OpenAndRead("TXT/\xC9T\xC9.TXT"), "summer");
}

TEST_F(FileManagerTest, PatchArchive)
{
    InstallCallback();
    // The list gives 0, then 254, then 255; 254 replaces the 0 and the 255 is ignored.
    ASSERT_TRUE(List("AddFile(\"Scp\\Fixed.scp\",0,1)\nAddFile(\"Scp\\Fixed.scp\",254,1)\n"
                     "AddFile(\"Scp\\Fixed.scp\",255,1)\n"));
    EXPECT_EQ(fm.FindFile("Scp\\Fixed.scp")->m_Locations, (std::vector<unsigned char>{254}));
    std::vector<unsigned char> patch = Archive({{"Scp\\Fixed.scp", "-- patched"}});
    // The patch archive lives in the language folder directly under the root.
    Put("LOC/FR/patch.bf", std::string(patch.begin(), patch.end()));
    EXPECT_EQ(OpenAndRead("Scp/Fixed.scp"), "-- patched");
    EXPECT_EQ(fm.OpenStream("Scp\\Fixed.scp", 0x21), nullptr) << "streams never come from the patch";
}

TEST_F(FileManagerTest, NamesThatLeaveTheDataFolderAreRefused)
{
    fm.SetDevMode(true);
    fm.ReadFileList(nullptr);
    test::WriteFile(dir / "secret.txt", "secret");
    Put("CMN/CMN/ok.txt", "ok");
    bool opened = true;
    // Names with a ".." part are refused whether they use backslashes or forward slashes.
    OpenAndRead("..\\..\\..\\secret.txt", &opened);
    EXPECT_FALSE(opened);
    OpenAndRead("Scp/../../../../secret.txt", &opened);
    EXPECT_FALSE(opened);
    // The path would resolve to "ok.txt", yet the ".." part alone refuses it.
    EXPECT_EQ(OpenAndRead("..ok\\..\\ok.txt"), "") << "a '..' part anywhere is refused";
    EXPECT_EQ(fm.OpenStream("../../../secret.txt", 0x21), nullptr);
    char path[FILE_MAX_PATH];
    EXPECT_FALSE(fm.GetLooseFilePath(path, "..\\..\\..\\secret.txt"));
    EXPECT_EQ(OpenAndRead("ok.txt"), "ok");
    // Only a part that is exactly ".." is refused; dots inside a part are allowed.
    EXPECT_TRUE(IsSafeDataFileName("a..b\\c.."));
    EXPECT_FALSE(IsSafeDataFileName(".."));
}

// Only a regular file is a data file: a folder (the four folders themselves for an empty name),
// a pipe or a device never opens, as a handle, a stream or a loose path, and nothing waits on
// one. A pipe left waiting for a writer is given one after a few seconds, so that a wait fails
// the test instead of holding it.
TEST_F(FileManagerTest, OnlyRegularFilesAreDataFiles)
{
    Put("CMN/CMN/Scp/a.scp", "script");
    // The names cover a fifo, a link to a device and a link to the root folder, beside a regular
    // script.
    const std::string pipe = root + "/CMN/CMN/Scp/pipe.scp";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (root + "/CMN/CMN/Scp/zero.scp").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), (root + "/CMN/CMN/Scp/up.scp").c_str()), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> waited{false};
    // Waits up to 500 times 10 ms, then opens the fifo for writing so that a reader blocked on it
    // is released, and records that this was needed.
    std::thread writer([&] {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done)
            return;
        waited = true;
        // O_NONBLOCK makes this open fail at once if no reader is there, so the writer never
        // blocks either.
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    });
    const char* const names[] = {"", "Scp", "Scp\\", "Scp\\pipe.scp", "Scp\\zero.scp", "Scp\\up.scp"};
    for (bool devMode : {true, false})
    {
        // CloseAll lets the list be read again for the second mode.
        fm.CloseAll();
        InstallCallback();
        fm.SetDevMode(devMode);
        if (!devMode)
        {
            std::string list = "AddFile(\"Scp\\a.scp\",255,0)\n";
            for (const char* name : names)
                if (*name) // an empty name would end the list
                    list += std::string("AddFile(\"") + name + "\",255,0)\n";
            ASSERT_TRUE(List(list)) << list;
        }
        else
            ASSERT_TRUE(fm.ReadFileList(nullptr));
        for (const char* name : names)
        {
            SCOPED_TRACE(std::string(devMode ? "development mode: '" : "file list: '") + name + "'");
            bool opened = true;
            EXPECT_EQ(OpenAndRead(name, &opened), "");
            EXPECT_FALSE(opened);
            std::istream* stream = fm.OpenStream(name, 0x21);
            EXPECT_EQ(stream, nullptr);
            fm.CloseStream(stream);
            char path[FILE_MAX_PATH];
            EXPECT_FALSE(fm.GetLooseFilePath(path, name));
        }
        // The regular file still opens after the refusals.
        EXPECT_EQ(OpenAndRead("Scp\\a.scp"), "script");
    }
    // Stops the writer before five seconds if every open returned without waiting.
    done = true;
    writer.join();
    EXPECT_FALSE(waited) << "an open waited on the pipe";
}

TEST_F(FileManagerTest, LoosePathsLongerThanTheBufferAreNotFound)
{
    fm.SetDevMode(true);
    fm.ReadFileList(nullptr);
    std::string deep(150, 'd');
    // Two 150-letter folders make a name longer than the loose-path buffer.
    std::string name = deep + "\\" + deep + "\\file.txt";
    Put("CMN/CMN/" + deep + "/" + deep + "/file.txt", "deep");
    char path[FILE_MAX_PATH + 16];
    // Filling the buffer and 16 extra bytes with 'z' shows any write past FILE_MAX_PATH.
    std::memset(path, 'z', sizeof path);
    EXPECT_FALSE(fm.GetLooseFilePath(path, name.c_str()));
    EXPECT_EQ(path[FILE_MAX_PATH], 'z') << "nothing written past the buffer";
    // Open is not bound by that buffer and still reads the deep file.
    EXPECT_EQ(OpenAndRead(name.c_str()), "deep");
}

TEST_F(FileManagerTest, HandleNumbersCountUpAndRestartAfterCloseAll)
{
    fm.SetDevMode(true);
    fm.ReadFileList(nullptr);
    Put("CMN/CMN/a", "a");
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(fm.Open(&a, "a", "rb"));
    // The failed open still takes number 2, so the next open gets 3.
    EXPECT_FALSE(fm.Open(&b, "missing", "rb"));
    EXPECT_TRUE(fm.Open(&c, "a", "rb"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    int untouched = 77;
    // A null name or mode fails before the out parameter is written.
    EXPECT_FALSE(fm.Open(&untouched, nullptr, "rb"));
    EXPECT_FALSE(fm.Open(&untouched, "a", nullptr));
    EXPECT_EQ(untouched, 77);
    // CloseAll frees every handle and numbering restarts at 1.
    fm.CloseAll();
    EXPECT_EQ(fm.GetEntry(a), nullptr);
    EXPECT_TRUE(fm.Open(&a, "a", "rb"));
    EXPECT_EQ(a, 1);
}

TEST_F(FileManagerTest, WritingLooseFiles)
{
    fm.SetDevMode(true);
    fm.ReadFileList(nullptr);
    // The folder for language FR and quality MED must exist; a file opened for writing goes there.
    test::MakeDirs(root + "/LOC/FR/MED");
    int h = 0;
    ASSERT_TRUE(fm.Open(&h, "out.bin", "wb"));
    EXPECT_EQ(fm.Write(h, "abc", 3), 3);
    // Zero bytes or a null buffer write nothing and return 0.
    EXPECT_EQ(fm.Write(h, "abc", 0), 0);
    EXPECT_EQ(fm.Write(h, nullptr, 3), 0);
    EXPECT_TRUE(fm.PutChar(h, 'd'));
    fm.Close(h);
    EXPECT_EQ(test::ReadFile(root + "/LOC/FR/MED/out.bin"), "abcd");
}
