// Big-file archives: one file holding a tree of directories and entries, each stored plain or
// as an LZ stream. CBigFile loads the tree of one archive and hands out small integer handles
// through which an entry (or a plain file on disk) is read like a file.
//
// Archive layout (32-bit little-endian integers):
//   0   16  signature "VexoBF - 2.02.0" and the byte 0x1A
//   16  4   directory count        20  4  file count
//   24  4   directory tree offset  28  4  data base (entry offsets count from it)
// A directory block is an entry count and its entries: name length, name bytes, flags; a
// directory (flags bit 0) is followed by its own block, a file by size, packed and offset.
#pragma once
#include "platform/system/Sync.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CBigFileStream;
class CReader;

// The version of the library that callers are built against.
constexpr int BIGFILE_VERSION = 2070;
constexpr const char* BIGFILE_SIGNATURE = "VexoBF - 2.02.0";
constexpr unsigned char BIGFILE_SIGNATURE_END = 0x1A;
constexpr int BIGFILE_HEADER_SIZE = 32;
constexpr int BIGFILE_DIRECTORY_STACK = 256;

// Entry flags.
constexpr uint32_t BIGFILE_DIRECTORY = 1; // a directory: its block follows
constexpr uint32_t BIGFILE_OPENABLE = 2;  // a file that can be opened and is enumerated with its record

// What a handle slot holds: a plain file opened from the disk, or an archive entry (free slots
// count as archive slots).
enum BigFileHandleKind : uint32_t
{
    BIGFILE_HANDLE_PLAIN = 0,
    BIGFILE_HANDLE_ARCHIVE = 1,
};

// Handle modes.
constexpr int BIGFILE_MODE_BINARY = 0x8000;
constexpr int BIGFILE_MODE_TEXT = 0x4000;

// Last error codes.
constexpr int BIGFILE_ERROR_NONE_TEXT = -5000;
constexpr int BIGFILE_ERROR_UNDEFINED = -5050;
constexpr int BIGFILE_ERROR_OPEN = -5100;
constexpr int BIGFILE_ERROR_IO = -5110;
constexpr int BIGFILE_ERROR_MEMORY = -5120;
constexpr int BIGFILE_ERROR_FATAL = -5130;
constexpr int BIGFILE_ERROR_PARAMETER = -5360;
constexpr int BIGFILE_ERROR_STACK_FULL = -5500;
constexpr int BIGFILE_ERROR_STACK_EMPTY = -5510;
constexpr int BIGFILE_ERROR_NO_MORE_ENTRIES = -5520;
constexpr int BIGFILE_ERROR_SIGNATURE = -5530;
constexpr int BIGFILE_ERROR_SEEK = -5540;
constexpr int BIGFILE_ERROR_HANDLE = -5550;
constexpr int BIGFILE_ERROR_LOCK = -5560;
constexpr int BIGFILE_ERROR_STREAM = -5570;
constexpr int BIGFILE_ERROR_TEXT_MODE = -5580;

// Compares entry names as the archive sorts them: bytes folded to lower case (ASCII letters always,
// other bytes by the process's code page), compared as unsigned bytes.
int BigFileCompareNames(const char* a, const char* b);
int BigFileCompareNames(const std::string& a, const std::string& b);

// The 12-byte file record of an entry.
struct CBigFileRecord
{
    uint32_t size;   // expanded length
    uint32_t packed; // 0 stored, other values LZ-compressed
    uint32_t offset; // from the data base
};

struct CBigFileNode;

struct CBigFileEntry
{
    std::string name;
    uint32_t flags = 0;
    std::unique_ptr<CBigFileNode> dir;     // a directory's node
    std::unique_ptr<CBigFileRecord> file;  // a file's record
};

struct CBigFileNode
{
    uint32_t count = 0;
    std::vector<CBigFileEntry> entries;
    CBigFileNode* parent = nullptr;
};

// Enumeration state.
struct CBigFileIterator
{
    uint32_t next = 0;
    CBigFileNode* dir = nullptr;
    CBigFileEntry* entry = nullptr;
    CBigFileRecord* file = nullptr; // null for a directory or an entry that cannot be opened
};

using BigFileProgressCallback = void (*)(int32_t value);

// The archive's tree and error state.
class CBigFileTree
{
public:
    CBigFileTree();
    virtual ~CBigFileTree();
    CBigFileTree(const CBigFileTree&) = delete;
    CBigFileTree& operator=(const CBigFileTree&) = delete;

    virtual void Release();
    virtual void Reset();
    virtual int Init(int callerVersion);
    virtual int SetArchivePath(const char* path);
    virtual int CloseArchive();

    int GetLastError() const { return m_nLastError; }
    int GetLastErrorDetail() const { return m_nLastErrorDetail; }
    void SetError(int code, int detail);
    // The message of a code with the last detail, in a buffer shared by the library.
    const char* GetErrorText(int code) const;
    const char* GetLastErrorText() const { return GetErrorText(m_nLastError); }
    const char* GetVersionText() const { return m_pVersion; }
    int IsOpen() const { return m_bOpen ? 1 : 0; }
    const char* GetArchivePath() const { return m_pPath ? m_pPath->c_str() : nullptr; }

    // Directory operations.
    int PushDir();
    int PopDir();
    int DropDir();
    int ChangeDir(const char* path);
    int EnterDir(const char* name);
    int FirstEntry(CBigFileIterator* it);
    int NextEntry(CBigFileIterator* it);
    int CheckParam(const void* value);

    CBigFileNode* GetRoot() { return &m_Root; }
    CBigFileNode* GetCurrentDir() { return m_pCurrent; }
    uint32_t GetFileCount() const { return m_nFileCount; }
    int32_t GetDirCount() const { return m_nDirCount; }
    uint32_t GetDataBase() const { return m_nDataBase; }
    uint32_t GetTreeOffset() const { return m_nTreeOffset; }

protected:
    // Lookups in the current directory.
    CBigFileRecord* FindFile(const char* name);
    CBigFileNode* FindDir(const char* name, uint32_t mask);
    // Adds an entry to the current directory; answers it, or null when the load must fail.
    CBigFileEntry* AddEntry(const char* name, uint32_t flags, const CBigFileRecord* record);
    void FreeTree();

    std::unique_ptr<std::string> m_pPath;
    CBigFileNode m_Root;
    CBigFileNode* m_pCurrent;
    uint32_t m_nFileCount = 0;
    int32_t m_nDirCount = 0;
    uint32_t m_nDirOffsetPos = 0;
    uint32_t m_nDataBasePos = 0;
    uint32_t m_nDataBase = 0;
    uint32_t m_nTreeOffset = 0;
    int64_t m_nFilePos = -1; // remembered archive position, -1 when forgotten
    CBigFileNode* m_Stack[BIGFILE_DIRECTORY_STACK] = {};
    int m_nStackDepth = 0;
    const char* m_pVersion = nullptr;
    bool m_bOpen = false;
    int m_nLastError = 0;
    int m_nLastErrorDetail = 0;
    std::unique_ptr<CCriticalSection> m_pLock;
};

// An open entry.
struct CBigFileHandle
{
    const CBigFileRecord* record = nullptr;
    int64_t position = 0; // absolute (stored) or data start + expanded bytes read (compressed)
    int64_t end = 0;      // offset + size, from the data base
    int eof = 0;
    int mode = BIGFILE_MODE_BINARY;
    CBigFileStream* stream = nullptr;
    int64_t dataStart = 0;
    int64_t savedPos = 0;
};

class CBigFile : public CBigFileTree
{
public:
    explicit CBigFile(unsigned capacity = 256);
    ~CBigFile() override;

    void Release() override;
    int Init(int callerVersion) override;
    int CloseArchive() override;
    // Loads the archive's header and tree (flags bit 0: the archive stream is unbuffered).
    virtual int OpenArchive(const char* path, int flags);

    int Open(const char* path, int* handle, int mode);
    int Read(int handle, void* buffer, size_t count, size_t* read);
    int Seek(int handle, long offset, int whence);
    long Tell(int handle);
    long GetSize(int handle);
    int IsEof(int handle);
    int Close(int handle);
    // Writing is not offered: both answer 0.
    int Write(int handle, const void* data, size_t count, size_t* written);
    int WriteBlock(int handle, const void* data, size_t count, size_t* written);

    FILE* GetArchiveFile() const { return m_pArchive; }
    void SetUseArchive(int value) { m_nUseArchive = value; }
    void SetDiskFirst(int value) { m_nDiskFirst = value; }
    int SetProgressCallback(BigFileProgressCallback callback, int step);
    int SetLogFile(const char* path);
    int CheckArchiveFile(const char* path);
    unsigned GetCapacity() const { return m_nCapacity; }

private:
    int ReadHeader(CReader& in);
    int ReadDirectory(CReader& in, CBigFileNode* node, int depth);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int OpenPlain(const char* path, int* handle, int mode);
    int FreeSlot() const;
    CBigFileHandle* ArchiveHandle(int handle) const;
    FILE* PlainHandle(int handle) const;
    bool ValidSlot(int handle) const { return handle >= 1 && static_cast<unsigned>(handle) < m_nCapacity && m_pHandles; }
    int ReadStored(CBigFileHandle* h, unsigned char* buffer, size_t count, size_t* read);

    FILE* m_pArchive = nullptr;
    void** m_pHandles = nullptr;
    BigFileHandleKind* m_pKinds = nullptr;
    unsigned m_nCapacity;
    int m_nMode = BIGFILE_MODE_BINARY;
    int m_nUseArchive = 1;
    int m_nDiskFirst = 0;
    uint32_t m_nProgress = 0;
    int m_nProgressStep = 1;
    BigFileProgressCallback m_pProgress = nullptr;
    FILE* m_pLog = nullptr;
    uint32_t m_nStartTime;
};

// Flat interface for tools.
CBigFile* BigFileCreate();
void BigFileDestroy(CBigFile* bf);
int BigFileInit(CBigFile* bf, int version);
int BigFileOpenArchive(CBigFile* bf, const char* path, int flags);
int BigFileCloseArchive(CBigFile* bf);
int BigFileCheckArchive(CBigFile* bf, const char* path);
int BigFileOpenBytes(CBigFile* bf, const char* path, int* handle);
int BigFileOpenText(CBigFile* bf, const char* path, int* handle);
int BigFileRead(CBigFile* bf, int handle, void* buffer, size_t count, size_t* read);
int BigFileSeek(CBigFile* bf, int handle, long offset, int whence);
long BigFileTell(CBigFile* bf, int handle);
long BigFileGetSize(CBigFile* bf, int handle);
int BigFileIsEof(CBigFile* bf, int handle);
int BigFileClose(CBigFile* bf, int handle);
FILE* BigFileGetArchiveFile(CBigFile* bf);
int BigFileIsOpen(CBigFile* bf);
const char* BigFileGetArchivePath(CBigFile* bf);
void BigFileSetUseArchive(CBigFile* bf, int value);
void BigFileSetDiskFirst(CBigFile* bf, int value);
int BigFileSetProgress(CBigFile* bf, BigFileProgressCallback callback, int step);
int BigFileSetLogFile(CBigFile* bf, const char* path);
int BigFileGetLastError(CBigFile* bf);
int BigFileGetErrorDetail(CBigFile* bf);
const char* BigFileGetErrorText(CBigFile* bf, int code);
const char* BigFileGetLastErrorText(CBigFile* bf);
const char* BigFileGetVersionText(CBigFile* bf);
int BigFilePushDir(CBigFile* bf);
int BigFilePopDir(CBigFile* bf);
int BigFileDropDir(CBigFile* bf);
int BigFileChangeDir(CBigFile* bf, const char* path);
int BigFileEnterDir(CBigFile* bf, const char* name);
int BigFileFirstEntry(CBigFile* bf, CBigFileIterator* it);
int BigFileNextEntry(CBigFile* bf, CBigFileIterator* it);
int BigFileCheckParam(CBigFile* bf, const void* value);
