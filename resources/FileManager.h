// The data-file resolver: opens game data files by name, wherever they lie.
//
// A data file is named by its path relative to the data folders ("Scp\Interface.scp"). The file
// list "INS\Install.ins" tells for every file whether it lies loose or in a big-file archive and
// where (the hard disk, a data disc or the patch archive); the language and data-quality
// choice picks among the folders "LOC\<language>\<quality>\", "LOC\<language>\CMN\",
// "CMN\<quality>\" and "CMN\CMN\" (in that order) under a base folder, and among the
// archives loc_<LANG>_<quality>.bf, loc_<LANG>_cmn.bf, cmn_<quality>.bf, cmn_cmn.bf. In development mode there is no list: every file is opened loose from the root
// folder's four folders.
//
// Readers get an integer handle (from 1) whose record (GetEntry) holds either the C stream of a
// loose file or a CBigFile with its entry handle; they may read through the manager or through
// the record directly. Handles are used on the main thread; reads through CBigFile may come
// from other threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

class CBigFile;

// Location bytes of the file list.
constexpr unsigned char FILE_LOCATION_DISC1 = 0;
constexpr unsigned char FILE_LOCATION_DISC2 = 1;
constexpr unsigned char FILE_LOCATION_DISC3 = 2;
constexpr unsigned char FILE_LOCATION_PATCH = 254;
constexpr unsigned char FILE_LOCATION_HARD_DISK = 255;
constexpr unsigned char FILE_NO_DRIVE = 255;

// Standard open mode bits of OpenStream, as the Windows C++ library numbers them.
constexpr int FILE_STREAM_IN = 0x01;
constexpr int FILE_STREAM_OUT = 0x02;
constexpr int FILE_STREAM_ATE = 0x04;
constexpr int FILE_STREAM_APP = 0x08;
constexpr int FILE_STREAM_TRUNC = 0x10;
constexpr int FILE_STREAM_BINARY = 0x20;

constexpr size_t FILE_MAX_PATH = 260;

// The record of an open handle: a loose file's stream, or an archive with its entry handle.
struct CFileEntry
{
    CBigFile* m_pBigFile = nullptr;
    int m_nBigFileHandle = -1;
    FILE* m_pFile = nullptr;
    bool m_bDamaged = false;  // a read stopped before the entry's end
    bool m_bReported = false; // the entry's archive was named as damaged
};

// Asked for a data disc (location 0 to 2): answers true once the disc is reachable and its
// drive was recorded with CFileManager::SetDiscDrive, false when the player gives up.
using DiscCallback = bool (*)(int location, void* user);
// Told the data's version (major, minor, build) when the file list gives one.
using GameVersionCallback = void (*)(int major, int minor, int build, void* user);
// Told of a damaged or missing data file as it is met: one line naming the file and the cause.
using DataProblemCallback = void (*)(const char* line, void* user);

// The stream buffer of an archive input stream: no buffer of its own, every operation goes to
// the archive.
class CBigFileStreamBuf : public std::streambuf
{
public:
    explicit CBigFileStreamBuf(CBigFile* bigFile);
    ~CBigFileStreamBuf() override;
    // Opens the entry (mode 0x8000 bytes, 0x4000 text).
    bool Open(const char* name, int mode);
    bool IsOpen() const { return m_bOpen; }
    int GetHandle() const { return m_nHandle; }

protected:
    int_type overflow(int_type c) override;
    int_type pbackfail(int_type c) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streambuf* setbuf(char* s, std::streamsize n) override;
    int sync() override;

private:
    CBigFile* m_pBigFile;
    int m_nHandle = -1;
    bool m_bOpen = false;
};

// An input stream over one archive entry; deleting it closes the entry.
class CBigFileInputStream : public std::istream
{
public:
    explicit CBigFileInputStream(CBigFile* bigFile);
    ~CBigFileInputStream() override;
    bool Open(const char* name, int mode) { return m_Buf.Open(name, mode); }
    CBigFileStreamBuf* GetBuf() { return &m_Buf; }

private:
    CBigFileStreamBuf m_Buf;
};

class CFileManager
{
public:
    // A listed file: loose or in an archive, and its locations in the list's order.
    struct CFileRecord
    {
        unsigned char m_bInArchive = 0;
        std::vector<unsigned char> m_Locations;
    };
    // A listed archive: copied to the hard disk or read from its disc, opened on first use.
    struct CArchiveRecord
    {
        unsigned char m_bCopied = 0;
        CBigFile* m_pBigFile = nullptr;
        bool m_bReported = false; // a failed opening was reported (each archive is named once)
    };

    // The callback (with its user value) that the list reader tells the data's version; without
    // one the version is read and dropped.
    explicit CFileManager(GameVersionCallback onGameVersion = nullptr, void* user = nullptr);
    ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // --- File list and locations

    // Reads the list (once). In development mode (SetDevMode) there is none: answers true at once.
    bool ReadFileList(const char* listName);
    bool AddBigFile(const char* name, unsigned char location, bool copied);
    bool AddFile(const char* name, unsigned char location, bool inArchive);
    void SetRootPath(const char* path);
    void SetDataFolder(const char* name);
    void SetDiscCallback(DiscCallback callback, void* user);
    // Records the drive (0 for A:, 3 for D:, ...) that holds disc 1 to 3; answers the disc number.
    int SetDiscDrive(int disc, int drive);
    // The callback told of each damaged or missing data file met (the file list, an archive, a
    // string file); none by default.
    void SetProblemCallback(DataProblemCallback callback, void* user);
    void ReportProblem(const std::string& line) const;
    // Closes every handle and archive, empties the list, forgets the disc and problem callbacks
    // and the drives.
    void CloseAll();

    void SetLanguage(int index) { m_nLanguage = index; }
    void SetQuality(int index) { m_nQuality = index; }
    void SetDevMode(bool on) { m_bDevMode = on; }
    // Development mode over one flat folder (the tools that run scripts in place): every file
    // lies loose in the root folder itself, without the language and quality folders.
    void SetFlatFolder(bool on) { m_bFlatFolder = on; }
    // The folder of the common files in development mode: the root's "CMN\CMN\", or the root
    // itself over a flat folder.
    std::string GetCommonFolder() const;
    int GetLanguage() const { return m_nLanguage; }
    int GetQuality() const { return m_nQuality; }
    bool IsDevMode() const { return m_bDevMode; }
    const char* GetLanguageFolder() const;
    const char* GetQualityFolder() const;
    static const char* GetLanguageFolder(int index);
    static const char* GetQualityFolder(int index);
    static const char* GetLanguagePart(int index);
    static const char* GetQualityPart(int index);
    const std::string& GetRootPath() const { return m_RootPath; }
    const std::string& GetDataFolder() const { return m_DataFolder; }
    int GetDiscDrive(int location) const;

    // The list's record of a name (any case, '/' or '\'), null when not listed.
    const CFileRecord* FindFile(const char* name) const;
    const CArchiveRecord* FindBigFile(unsigned char location, const char* name) const;
    size_t GetFileCount() const { return m_Files.size(); }
    // The four names of the archives that may hold a file, in the order they are tried.
    std::vector<std::string> GetArchiveNames() const;

    // --- Opening and reading

    // Opens a data file with a C open mode ("rb"). With a name and a mode it always writes a
    // handle number, even when it then fails; Close releases it.
    bool Open(int* handle, const char* name, const char* mode);
    void Close(int handle);
    size_t Read(int handle, void* buffer, size_t count);
    // Bytes written to a loose file; -1 for a handle that is not open, 0 for an archive entry.
    int Write(int handle, const void* data, size_t count);
    bool PutChar(int handle, int character);
    CFileEntry* GetEntry(int handle);
    // Seeking, telling, sizes and the end test through the record (C stream or archive).
    bool Seek(int handle, long offset, int whence);
    long Tell(int handle);
    long GetSize(int handle);
    bool IsEof(int handle);
    // The same reads on a record taken with GetEntry, for a reader that must not look its handle
    // up (the sound library's refill thread); a null record reads nothing, as a closed handle.
    static size_t Read(CFileEntry* entry, void* buffer, size_t count);
    static bool Seek(CFileEntry* entry, long offset, int whence);
    static long Tell(CFileEntry* entry);
    static long GetSize(CFileEntry* entry);
    static bool IsEof(CFileEntry* entry);
    // Reads a whole data file; false when it cannot be opened or read whole.
    bool ReadWholeFile(const char* name, std::vector<unsigned char>& bytes);

    // The full path of a loose file that another component opens itself (at least 260 bytes).
    // The name is looked up upper-cased with its separators as written (the list's are '\').
    bool GetLooseFilePath(char* path, const char* name);
    // An input stream of the file (mode bits as FILE_STREAM_*; the input bit is added), or null.
    std::istream* OpenStream(const char* name, int mode);
    bool CloseStream(std::istream* stream);

private:
    // The four loose folders under a base folder, in the order they are tried.
    std::vector<std::string> LooseFolders(const std::string& base) const;
    std::string DiscFolder(int location) const;
    bool AskForDisc(int location, int exceptHandle);
    void CloseOtherHandles(int exceptHandle);
    int ChooseLocation(const CFileRecord& record, bool skipPatch) const;
    // Opens an archive; a failure is reported (once, when a flag is given) with the cause.
    CBigFile* OpenArchiveFile(const std::string& path, bool* reported = nullptr);
    bool Resolve(const char* name, bool forStream, int exceptHandle,
                 const std::function<bool(const std::string&)>& tryLoose,
                 const std::function<bool(CBigFile*, const std::string&)>& tryArchive);
    int NextHandle();

    GameVersionCallback m_pGameVersionCallback;
    void* m_pGameVersionUser;
    std::string m_RootPath;
    std::string m_DataFolder;
    std::map<std::string, CFileRecord> m_Files;
    std::map<std::string, CArchiveRecord> m_BigFiles[3];
    CBigFile* m_pPatch = nullptr;
    std::map<int, CFileEntry*> m_Handles;
    unsigned char m_Drives[3] = {FILE_NO_DRIVE, FILE_NO_DRIVE, FILE_NO_DRIVE};
    DiscCallback m_pDiscCallback = nullptr;
    void* m_pDiscUser = nullptr;
    DataProblemCallback m_pProblemCallback = nullptr;
    void* m_pProblemUser = nullptr;
    bool m_bPatchReported = false;
    int m_nNextHandle = 1;
    bool m_bDevMode = false;
    bool m_bFlatFolder = false;
    int m_nQuality = 2;
    int m_nLanguage = 0;
};

// True when a data file name stays inside the data folders (no ".." part).
bool IsSafeDataFileName(const char* name);
