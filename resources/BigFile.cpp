/*
 * Reads an archive's header and directory tree into memory and serves reads of its entries through
 * small integer handles, alongside plain disk files. CBigFileTree holds the tree, whose nodes keep
 * their entries sorted by a case-folding name compare, plus a current directory and a stack of
 * saved ones. CBigFile adds the archive FILE, a handle table whose slots are each tagged as
 * archive or plain, progress and log output, and a lock. Open needs the table that Init allocates
 * and the tree that OpenArchive reads; the handle calls then dispatch on the slot's kind. Stored
 * entries are read from the shared archive FILE, whose last position is cached in m_nFilePos, and
 * packed ones through a stream per handle.
 */
#include "resources/BigFile.h"

#include "platform/files/Files.h"
#include "platform/files/Reader.h"
#include "platform/system/CodePage.h"
#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "resources/BigFileStream.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{
const char* const VERSION_TEXT = "Vexo BigFile Library Version 2.07.0";
// Compared with bytes 9 to 14 of an archive's signature; a mismatch only shows a warning.
const char* const FORMAT_VERSION = "2.02.0";
// Shared by every object; each GetErrorText call overwrites the text an earlier caller still
// holds.
char g_errorText[512];

// Holds a critical section for one scope; a null section means no locking, and copying is deleted
// so the section is left exactly once.
class Locked
{
public:
    explicit Locked(CCriticalSection* cs) : m_cs(cs)
    {
        if (m_cs)
            m_cs->Enter();
    }
    ~Locked()
    {
        if (m_cs)
            m_cs->Leave();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CCriticalSection* m_cs;
};

// ASCII letters fold to lower case; other bytes as the process's code page folds them, the way
// the language's locale folds them, so that a name upper-cased for that language finds its entry.
inline int Fold(unsigned char c, unsigned codePage)
{
    // ASCII is folded directly, so 'Q' becomes 'q'; bytes from 0x80 go through the code page.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return static_cast<unsigned char>(CharLowerCp(codePage, static_cast<char>(c)));
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The parts of a path split at every separator; a trailing separator gives no empty last part.
std::vector<std::string> SplitPath(const char* path)
{
    std::vector<std::string> parts;
    // An empty path gives no parts; a leading separator gives an empty first part, which ChangeDir
    // reads as the root: "\a\b" gives "", "a", "b", while "a//b" gives "a", "", "b".
    if (!*path)
        return parts;
    std::string part;
    for (const char* p = path; *p; ++p)
    {
        if (IsSeparator(*p))
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += *p;
    }
    if (!IsSeparator(path[std::strlen(path) - 1]))
        parts.push_back(part);
    return parts;
}
} // namespace

// Orders names like strcmp on folded bytes; the terminator folds to 0, so "ab" sorts before "abc".
// The code page is read on every call.
int BigFileCompareNames(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    const unsigned codePage = GetACP();
    for (;; ++x, ++y)
    {
        if (*x == *y)
        {
            if (*x == 0)
                return 0;
            continue; // equal bytes fold alike: no table needed
        }
        int cx = Fold(*x, codePage), cy = Fold(*y, codePage);
        if (cx != cy)
            return cx - cy;
    }
}

int BigFileCompareNames(const std::string& a, const std::string& b)
{
    return BigFileCompareNames(a.c_str(), b.c_str());
}

// ---------------------------------------------------------------------------------------------
// CBigFileTree

CBigFileTree::CBigFileTree() : m_pCurrent(&m_Root)
{
    // Reset also runs FreeTree, which points the current directory at the root again.
    Reset();
}

CBigFileTree::~CBigFileTree()
{
    // Drops only the lock; CBigFile's destructor frees its own arrays before this runs.
    CBigFileTree::Release();
}

void CBigFileTree::Release()
{
    m_pLock.reset();
}

// Clearing the root's entries drops the nodes and records they hold; the current directory and the
// stack are reset because their pointers would refer to those nodes.
void CBigFileTree::FreeTree()
{
    m_Root.entries.clear();
    m_Root.count = 0;
    m_Root.parent = nullptr;
    m_pCurrent = &m_Root;
    m_nStackDepth = 0;
}

// Leaves the lock alone, so the critical section made by Init survives SetArchivePath.
void CBigFileTree::Reset()
{
    m_pPath.reset();
    m_nFileCount = 0;
    m_nDirCount = 0;
    FreeTree();
    m_pVersion = nullptr;
    m_bOpen = false;
    m_nLastError = 0;
    m_nLastErrorDetail = 0;
}

int CBigFileTree::Init(int callerVersion)
{
    // A caller built against another version gets a warning box only; initialisation goes on.
    if (callerVersion != BIGFILE_VERSION)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      "VEXOBF.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for updated "
                      "library\nat technical direction offices.",
                      BIGFILE_VERSION, callerVersion);
        MessageBoxA(nullptr, text, "WARNING...", MB_OK);
    }
    m_pVersion = VERSION_TEXT;
    // The lock is made once, so repeated Init calls keep the same one.
    if (!m_pLock)
    {
        m_pLock.reset(new (std::nothrow) CCriticalSection());
        if (!m_pLock)
        {
            SetError(BIGFILE_ERROR_LOCK, 0);
            return 0;
        }
    }
    return 1;
}

int CBigFileTree::SetArchivePath(const char* path)
{
    if (!path)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    // Clears the previous tree and counters; the archive is marked open before anything is read,
    // and OpenArchive clears the mark again if the file cannot be opened.
    Reset();
    m_pPath.reset(new (std::nothrow) std::string(path));
    if (!m_pPath)
    {
        SetError(BIGFILE_ERROR_MEMORY, 0);
        return 0;
    }
    m_bOpen = true;
    return 1;
}

int CBigFileTree::CloseArchive()
{
    FreeTree();
    m_pPath.reset();
    m_bOpen = false;
    return 1;
}

// The detail tells which check failed, for example the position of a bad parameter.
void CBigFileTree::SetError(int code, int detail)
{
    m_nLastError = code;
    m_nLastErrorDetail = detail;
}

const char* CBigFileTree::GetErrorText(int code) const
{
    const char* format;
    switch (code)
    {
    // Returns the text already in the shared buffer, without formatting.
    case BIGFILE_ERROR_NONE_TEXT:
        return g_errorText;
    case BIGFILE_ERROR_UNDEFINED:
        format = "%sUndefined error (%x).";
        break;
    case BIGFILE_ERROR_OPEN:
        format = "%sFile cannot be opened.(%x).";
        break;
    case BIGFILE_ERROR_IO:
        format = "%sFile i/o error (%x).";
        break;
    case BIGFILE_ERROR_MEMORY:
        format = "%sMemory allocation error (%x).";
        break;
    case BIGFILE_ERROR_FATAL:
        format = "%sFatal error (%x).";
        break;
    case BIGFILE_ERROR_PARAMETER:
        format = "%sBad parameter (%x).";
        break;
    case BIGFILE_ERROR_STACK_FULL:
        format = "%sDirectory stack is full (%x).";
        break;
    case BIGFILE_ERROR_STACK_EMPTY:
        format = "%sDirectory stack is empty (%x).";
        break;
    case BIGFILE_ERROR_NO_MORE_ENTRIES:
        format = "%sNo more entries in directory (%x).";
        break;
    case BIGFILE_ERROR_SIGNATURE:
        format = "%sSpecified big file error is invalid (%x).";
        break;
    case BIGFILE_ERROR_SEEK:
        format = "%sSeek file error (%x).";
        break;
    case BIGFILE_ERROR_HANDLE:
        format = "%sbad big file handle (%x).";
        break;
    case BIGFILE_ERROR_LOCK:
        format = "%scannot initialize critical section handle (%x).";
        break;
    default:
        format = "%sUndefined error.";
        break;
    }
    char prefix[64];
    // The prefix carries the code; the detail printed after it is the last error's, whatever code
    // is asked for, shown in hex, so a detail of 10 prints as "(a)".
    std::snprintf(prefix, sizeof prefix, "BigFile Error %4d\t", code);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    // Every format takes the prefix first; the default one has no place for the detail, so the
    // extra argument is ignored and its warning silenced.
    std::snprintf(g_errorText, sizeof g_errorText, format, prefix, static_cast<unsigned>(m_nLastErrorDetail));
#pragma GCC diagnostic pop
    return g_errorText;
}

// The stack holds at most BIGFILE_DIRECTORY_STACK saved directories.
int CBigFileTree::PushDir()
{
    if (m_nStackDepth >= BIGFILE_DIRECTORY_STACK)
    {
        SetError(BIGFILE_ERROR_STACK_FULL, 0);
        return 0;
    }
    m_Stack[m_nStackDepth++] = m_pCurrent;
    return 1;
}

int CBigFileTree::PopDir()
{
    if (m_nStackDepth <= 0)
    {
        SetError(BIGFILE_ERROR_STACK_EMPTY, 0);
        return 0;
    }
    m_pCurrent = m_Stack[--m_nStackDepth];
    return 1;
}

// Discards the saved directory but keeps the current one; ChangeDir uses this to keep a successful
// move.
int CBigFileTree::DropDir()
{
    if (m_nStackDepth <= 0)
    {
        SetError(BIGFILE_ERROR_STACK_EMPTY, 0);
        return 0;
    }
    --m_nStackDepth;
    return 1;
}

// Moves one level, into a child of the current directory that has the BIGFILE_DIRECTORY flag; a
// missing name leaves the directory unchanged and sets no error of its own.
int CBigFileTree::EnterDir(const char* name)
{
    if (!name)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    CBigFileNode* node = FindDir(name, BIGFILE_DIRECTORY);
    if (!node)
        return 0;
    m_pCurrent = node;
    return 1;
}

// All or nothing: the current directory is saved first, a failure at any part restores it, and
// success drops the saved copy. An empty path succeeds without moving.
int CBigFileTree::ChangeDir(const char* path)
{
    if (!path)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    if (!PushDir())
        return 0;
    std::vector<std::string> parts = SplitPath(path);
    size_t i = 0;
    if (!parts.empty() && parts[0].empty())
    {
        m_pCurrent = &m_Root;
        i = 1;
    }
    for (; i < parts.size(); ++i)
    {
        if (!EnterDir(parts[i].c_str()))
        {
            PopDir();
            return 0;
        }
    }
    DropDir();
    return 1;
}

// Starts at the first entry of the current directory, so entries come out in sorted name order.
int CBigFileTree::FirstEntry(CBigFileIterator* it)
{
    if (!it)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    it->dir = m_pCurrent;
    it->next = 0;
    it->entry = nullptr;
    it->file = nullptr;
    return NextEntry(it);
}

int CBigFileTree::NextEntry(CBigFileIterator* it)
{
    if (!it || !it->dir)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    if (it->next >= it->dir->entries.size())
    {
        SetError(BIGFILE_ERROR_NO_MORE_ENTRIES, 0);
        return 0;
    }
    CBigFileEntry& e = it->dir->entries[it->next++];
    it->entry = &e;
    // Directories and entries without the openable flag yield a null file.
    it->file = (e.flags & BIGFILE_OPENABLE) ? e.file.get() : nullptr;
    return 1;
}

int CBigFileTree::CheckParam(const void* value)
{
    if (value)
        return 1;
    SetError(BIGFILE_ERROR_PARAMETER, 1);
    return 0;
}

namespace
{
// The run of entries whose name equals the wanted one.
std::pair<size_t, size_t> EqualRun(const CBigFileNode& node, const char* name)
{
    size_t low = 0, high = node.entries.size();
    while (low < high)
    {
        size_t mid = low + (high - low) / 2;
        if (BigFileCompareNames(node.entries[mid].name.c_str(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    size_t end = low;
    while (end < node.entries.size() && BigFileCompareNames(node.entries[end].name.c_str(), name) == 0)
        ++end;
    return {low, end};
}
} // namespace

CBigFileRecord* CBigFileTree::FindFile(const char* name)
{
    auto [begin, end] = EqualRun(*m_pCurrent, name);
    for (size_t i = begin; i < end; ++i)
    {
        CBigFileEntry& e = m_pCurrent->entries[i];
        // A run may hold a file and a directory of the same name, so the entry's kind is checked.
        if ((e.flags & BIGFILE_OPENABLE) && e.file)
            return e.file.get();
    }
    return nullptr;
}

CBigFileNode* CBigFileTree::FindDir(const char* name, uint32_t mask)
{
    auto [begin, end] = EqualRun(*m_pCurrent, name);
    for (size_t i = begin; i < end; ++i)
    {
        CBigFileEntry& e = m_pCurrent->entries[i];
        // Every bit of mask must be set, and the entry must hold a node.
        if ((e.flags & mask) == mask && e.dir)
            return e.dir.get();
    }
    return nullptr;
}

CBigFileEntry* CBigFileTree::AddEntry(const char* name, uint32_t flags, const CBigFileRecord* record)
{
    CBigFileNode& node = *m_pCurrent;
    auto [begin, end] = EqualRun(node, name);
    for (size_t i = begin; i < end; ++i)
    {
        // An equal name already carrying all the new flags is refused; only a duplicate directory
        // records an error, and a duplicate file returns null with none.
        if ((node.entries[i].flags & flags) == flags)
        {
            if (flags & BIGFILE_DIRECTORY)
                SetError(BIGFILE_ERROR_PARAMETER, 0);
            return nullptr;
        }
    }
    CBigFileEntry entry;
    entry.name = name;
    entry.flags = flags;
    if (flags & BIGFILE_DIRECTORY)
    {
        entry.dir.reset(new (std::nothrow) CBigFileNode());
        if (!entry.dir)
        {
            SetError(BIGFILE_ERROR_MEMORY, 0);
            return nullptr;
        }
        entry.dir->parent = m_pCurrent;
    }
    else
    {
        // For a file, record must be non-null; it is copied into the entry.
        entry.file.reset(new (std::nothrow) CBigFileRecord(*record));
        if (!entry.file)
        {
            SetError(BIGFILE_ERROR_MEMORY, 0);
            return nullptr;
        }
    }
    // Inserting at the end of the equal run keeps the node sorted, with equal names in arrival
    // order; the returned pointer stays valid only until the next insert into this node.
    auto it = node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(end), std::move(entry));
    ++node.count;
    if (flags & BIGFILE_DIRECTORY)
        ++m_nDirCount;
    else
        ++m_nFileCount;
    return &*it;
}

// ---------------------------------------------------------------------------------------------
// CBigFile

CBigFile::CBigFile(unsigned capacity) : m_nCapacity(capacity), m_nStartTime(timeGetTime())
{
}

CBigFile::~CBigFile()
{
    // Closes every handle and the archive before freeing the handle arrays they live in.
    if (m_bOpen)
        CloseArchive();
    if (m_pLog)
        std::fclose(m_pLog);
    m_pLog = nullptr;
    CBigFile::Release();
    CBigFileTree::Release();
}

void CBigFile::Release()
{
    delete[] m_pHandles;
    m_pHandles = nullptr;
    delete[] m_pKinds;
    m_pKinds = nullptr;
}

int CBigFile::Init(int callerVersion)
{
    if (!CBigFileTree::Init(callerVersion))
        return 0;
    if (m_pHandles)
        return 1;
    // The table is made once; a second Init keeps the existing handles.
    m_pHandles = new (std::nothrow) void*[m_nCapacity];
    if (!m_pHandles)
    {
        SetError(BIGFILE_ERROR_MEMORY, 0);
        return 0;
    }
    m_pKinds = new (std::nothrow) BigFileHandleKind[m_nCapacity];
    if (!m_pKinds)
    {
        delete[] m_pHandles;
        m_pHandles = nullptr;
        SetError(BIGFILE_ERROR_MEMORY, 1);
        return 0;
    }
    // Archive is the idle kind every slot returns to on close; slot 0 is never handed out, so 0
    // means no handle.
    for (unsigned i = 0; i < m_nCapacity; ++i)
    {
        m_pHandles[i] = nullptr;
        m_pKinds[i] = BIGFILE_HANDLE_ARCHIVE;
    }
    return 1;
}

int CBigFile::CloseArchive()
{
    if (!m_bOpen)
        return 1;
    // Closes plain and archive handles alike, since Close dispatches on the kind.
    if (m_pHandles)
        for (unsigned i = 1; i < m_nCapacity; ++i)
            if (m_pHandles[i])
                Close(static_cast<int>(i));
    if (m_pArchive)
        std::fclose(m_pArchive);
    m_pArchive = nullptr;
    // -1 marks the archive position as unknown, so the next stored read seeks.
    m_nFilePos = -1;
    return CBigFileTree::CloseArchive();
}

int CBigFile::OpenArchive(const char* path, int flags)
{
    if (!path)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    if (m_bOpen)
    {
        // The same path, compared case-insensitively, is kept open without rereading.
        if (m_pPath && strcasecmp(m_pPath->c_str(), path) == 0)
            return 1;
        CloseArchive();
    }
    if (!SetArchivePath(path))
        return 0;
    // Each opened archive starts in archive-first binary mode.
    m_nUseArchive = 1;
    m_nDiskFirst = 0;
    m_nMode = BIGFILE_MODE_BINARY;
    m_nFilePos = -1;
    m_pArchive = OpenFile(path, "rb");
    if (!m_pArchive)
    {
        m_bOpen = false;
        m_pPath.reset();
        SetError(BIGFILE_ERROR_OPEN, 0);
        return 0;
    }
    if (flags & 1)
        std::setvbuf(m_pArchive, nullptr, _IONBF, 0);
    // The header and the tree are read through a reader over the archive file: no read goes
    // past its end, and a name or a count larger than what is left fails before anything is
    // allocated for it.
    CFileSource source(m_pArchive);
    CReader in(source);
    if (!ReadHeader(in))
        return 0;
    // A tree offset past the end leaves the reader failed: the tree's first read reports it.
    in.Seek(m_nTreeOffset);
    // The callback receives -1 before the tree, percentages while it is read, and -2 after.
    m_nProgress = 0;
    if (m_pProgress)
        m_pProgress(-1);
    if (!ReadDirectory(in, &m_Root, 0))
        return 0;
    // The reader has moved the FILE, so the cached position is dropped.
    m_nFilePos = -1;
    if (m_pProgress)
        m_pProgress(-2);
    return 1;
}

int CBigFile::ReadHeader(CReader& in)
{
    // 17 bytes so the 16 read stay terminated and can be printed.
    char signature[17] = {};
    if (!in.Read(signature, 16))
    {
        SetError(BIGFILE_ERROR_IO, 1);
        return 0;
    }
    // The first six letters are compared case-insensitively, and byte 15 must be the end marker.
    if (strncasecmp(signature, "VexoBF", 6) != 0 || static_cast<unsigned char>(signature[15]) != BIGFILE_SIGNATURE_END)
    {
        SetError(BIGFILE_ERROR_SIGNATURE, 0);
        return 0;
    }
    if (strncasecmp(signature + 9, FORMAT_VERSION, 6) != 0)
    {
        char text[256];
        std::snprintf(text, sizeof text, "Current version : \n%15s\nBigfile version : \n%15s", BIGFILE_SIGNATURE,
                      signature);
        MessageBoxA(nullptr, text, "BIGFILE FILE VERSION WARNING...", MB_OK);
    }
    uint32_t dirCount = in.U32();
    uint32_t fileCount = in.U32();
    if (!in.Ok())
    {
        SetError(BIGFILE_ERROR_IO, 1);
        return 0;
    }
    // The header's counts are stored here; the file count becomes the 100% mark for progress.
    m_nDirCount = static_cast<int32_t>(dirCount);
    m_nFileCount = fileCount;
    // The position of a field, then the field, kept only once it was read whole.
    auto field = [&in](uint32_t& position, uint32_t& value) {
        position = static_cast<uint32_t>(in.Tell());
        uint32_t read = in.U32();
        if (in.Ok())
            value = read;
        return in.Ok();
    };
    // Each offset's position in the file is recorded along with its value.
    if (!field(m_nDirOffsetPos, m_nTreeOffset) || !field(m_nDataBasePos, m_nDataBase))
    {
        SetError(BIGFILE_ERROR_IO, 1);
        return 0;
    }
    return 1;
}

// A node is a count followed by entries, each a length, name bytes and flags; a directory's own
// node follows at once, and a file carries size, packed and offset. Entries go into m_pCurrent, so
// the caller must point it at node first. The detail numbers 1 to 5 tell which field failed.
int CBigFile::ReadDirectory(CReader& in, CBigFileNode* node, int depth)
{
    if (!node)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 2);
        return 0;
    }
    uint32_t count = in.U32();
    if (!in.Ok())
    {
        SetError(BIGFILE_ERROR_IO, 1);
        return 0;
    }
    std::string name;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t length = in.U32();
        if (!in.Ok())
        {
            SetError(BIGFILE_ERROR_IO, 2);
            return 0;
        }
        // A name longer than what is left of the archive is refused before it is allocated.
        if (!in.String(name, length))
        {
            SetError(BIGFILE_ERROR_IO, 3);
            return 0;
        }
        uint32_t flags = in.U32();
        if (!in.Ok())
        {
            SetError(BIGFILE_ERROR_IO, 4);
            return 0;
        }
        if (flags & BIGFILE_DIRECTORY)
        {
            // Nesting deeper than the directory stack is refused.
            if (depth + 1 >= BIGFILE_DIRECTORY_STACK)
            {
                SetError(BIGFILE_ERROR_STACK_FULL, 1);
                return 0;
            }
            CBigFileEntry* entry = AddEntry(name.c_str(), flags, nullptr);
            if (!entry)
                return 0;
            m_pCurrent = entry->dir.get();
            if (!ReadDirectory(in, m_pCurrent, depth + 1))
                return 0;
        }
        else
        {
            CBigFileRecord record;
            record.size = in.U32();
            record.packed = in.U32();
            record.offset = in.U32();
            if (!in.Ok())
            {
                SetError(BIGFILE_ERROR_IO, 5);
                return 0;
            }
            if (!AddEntry(name.c_str(), flags, &record))
                return 0;
            ++m_nProgress;
            // With step 10 and 250 files, the 50th file reports 50 * 100 / 250 = 20.
            if (m_pProgress && m_nProgress % static_cast<uint32_t>(m_nProgressStep) == 0)
            {
                // A header count of zero is treated as 1, so the division never divides by zero.
                uint32_t files = m_nFileCount ? m_nFileCount : 1;
                m_pProgress(static_cast<int32_t>(m_nProgress * 100u / files));
            }
        }
    }
    // The root has no parent, so the current directory ends at the root once the whole tree is
    // read.
    if (node->parent)
        m_pCurrent = node->parent;
    return 1;
}

void CBigFile::Trace(const char* format, ...)
{
    // Without a log file this does nothing; each line is stamped with milliseconds since
    // construction, and text past 4095 characters is cut.
    if (!m_pLog)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(m_pLog, "%8d : %s\n", static_cast<int>(timeGetTime() - m_nStartTime), text);
}

int CBigFile::SetProgressCallback(BigFileProgressCallback callback, int step)
{
    // The step is used as a modulus, so it must be at least 1; a null callback turns progress off.
    if (step < 1)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 2);
        return 0;
    }
    m_pProgress = callback;
    m_nProgressStep = step;
    return 1;
}

int CBigFile::SetLogFile(const char* path)
{
    if (m_pLog)
        std::fclose(m_pLog);
    m_pLog = nullptr;
    // A null path only turns logging off; otherwise the file is opened for writing and truncated.
    if (!path)
        return 1;
    m_pLog = OpenFile(path, "wb");
    return m_pLog ? 1 : 0;
}

// Uses the same signature test as ReadHeader, without the version check, on a separate file, and
// leaves the open archive untouched.
int CBigFile::CheckArchiveFile(const char* path)
{
    if (!path)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    FILE* f = OpenFile(path, "rb");
    if (!f)
    {
        SetError(BIGFILE_ERROR_OPEN, 0);
        return 0;
    }
    unsigned char header[BIGFILE_HEADER_SIZE];
    CFileSource source(f);
    CReader in(source);
    bool whole = in.Read(header, sizeof header);
    std::fclose(f);
    if (!whole)
    {
        SetError(BIGFILE_ERROR_IO, 1);
        return 0;
    }
    if (strncasecmp(reinterpret_cast<const char*>(header), "VexoBF", 6) != 0 || header[15] != BIGFILE_SIGNATURE_END)
    {
        SetError(BIGFILE_ERROR_SIGNATURE, 0);
        return 0;
    }
    return 1;
}

// Returns the lowest free slot from 1, or 0 when all are taken or there is no table.
int CBigFile::FreeSlot() const
{
    if (!m_pHandles)
        return 0;
    for (unsigned i = 1; i < m_nCapacity; ++i)
        if (!m_pHandles[i])
            return static_cast<int>(i);
    return 0;
}

// The kind tag decides how the stored pointer is cast; a handle of the other kind gives null, so
// each call tries the plain kind first.
CBigFileHandle* CBigFile::ArchiveHandle(int handle) const
{
    if (!ValidSlot(handle) || m_pKinds[handle] != BIGFILE_HANDLE_ARCHIVE)
        return nullptr;
    return static_cast<CBigFileHandle*>(m_pHandles[handle]);
}

FILE* CBigFile::PlainHandle(int handle) const
{
    if (!ValidSlot(handle) || m_pKinds[handle] != BIGFILE_HANDLE_PLAIN)
        return nullptr;
    return static_cast<FILE*>(m_pHandles[handle]);
}

int CBigFile::OpenPlain(const char* path, int* handle, int mode)
{
    FILE* f = OpenFile(path, mode == BIGFILE_MODE_BINARY ? "rb" : "rt");
    if (!f)
    {
        SetError(BIGFILE_ERROR_OPEN, 0);
        return 0;
    }
    int slot = FreeSlot();
    // With no free slot the file is closed again, and no error is recorded.
    if (!slot)
    {
        std::fclose(f);
        return 0;
    }
    m_pHandles[slot] = f;
    m_pKinds[slot] = BIGFILE_HANDLE_PLAIN;
    *handle = slot;
    return 1;
}

int CBigFile::Open(const char* path, int* handle, int mode)
{
    if (!path)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    if (!handle)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 2);
        return 0;
    }
    if (!m_pHandles)
        return 0;
    // Any mode other than binary is treated as text.
    if (mode != BIGFILE_MODE_BINARY)
        mode = BIGFILE_MODE_TEXT;
    if (!m_nUseArchive)
        return OpenPlain(path, handle, mode);
    // Disk first: a file found on disk wins, while a missing file or a full table falls through to
    // the archive.
    if (m_nDiskFirst)
    {
        if (FILE* f = OpenFile(path, mode == BIGFILE_MODE_BINARY ? "rb" : "rt"))
        {
            int slot = FreeSlot();
            if (slot)
            {
                m_pHandles[slot] = f;
                m_pKinds[slot] = BIGFILE_HANDLE_PLAIN;
                *handle = slot;
                return 1;
            }
            std::fclose(f);
        }
    }

    // Held until return. "C:\data\maps\a.bin" gives folder "\data\maps\" and name "a.bin"; the
    // leading separator makes ChangeDir start at the root, and a path without one is looked up
    // from the current directory.
    Locked lock(m_pLock.get());
    *handle = 0;
    // Folder and file name; a drive is ignored.
    const char* p = path;
    if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':')
        p += 2;
    const char* slash = nullptr;
    for (const char* q = p; *q; ++q)
        if (IsSeparator(*q))
            slash = q;
    std::string folder = slash ? std::string(p, static_cast<size_t>(slash - p + 1)) : std::string();
    const char* name = slash ? slash + 1 : p;

    // ChangeDir moves the current directory, so it is saved here and restored on every exit.
    if (!PushDir())
        return 0;
    CBigFileRecord* record = nullptr;
    int slot = 0;
    CBigFileHandle* h = nullptr;
    // Changing folder, finding the file and getting a slot are tried in order; a failure at any
    // step leaves h null.
    if ((folder.empty() || ChangeDir(folder.c_str())) && (record = FindFile(name)) != nullptr && (slot = FreeSlot()) != 0)
    {
        h = new (std::nothrow) CBigFileHandle();
        if (!h)
            SetError(BIGFILE_ERROR_MEMORY, 0);
    }
    if (!h)
    {
        PopDir();
        return 0;
    }
    h->record = record;
    // position is absolute in the archive, but end is relative to the data base: with base 1000,
    // offset 200 and size 50, position is 1200, end is 250 and the read limit is 1250.
    h->position = static_cast<int64_t>(m_nDataBase) + record->offset;
    h->end = static_cast<int64_t>(record->offset) + record->size;
    h->eof = 0;
    h->mode = mode;
    h->stream = nullptr;
    m_pHandles[slot] = h;
    m_pKinds[slot] = BIGFILE_HANDLE_ARCHIVE;
    *handle = slot;

    if (record->packed)
    {
        // Undoes the slot, the handle and the directory move, and reports failure.
        auto fail = [&](int code) {
            if (code)
                SetError(code, 0);
            if (h->stream)
            {
                h->stream->Close();
                delete h->stream;
            }
            delete h;
            m_pHandles[slot] = nullptr;
            m_pKinds[slot] = BIGFILE_HANDLE_ARCHIVE;
            *handle = 0;
            PopDir();
            return 0;
        };
        if (mode != BIGFILE_MODE_BINARY)
            return fail(BIGFILE_ERROR_TEXT_MODE);
        // The stream moves the shared FILE, so the cached position can no longer be trusted.
        m_nFilePos = -1;
        if (fseeko(m_pArchive, static_cast<off_t>(h->position), SEEK_SET) != 0)
            return fail(BIGFILE_ERROR_SEEK);
        h->dataStart = h->position;
        CBigFileStream* stream = new (std::nothrow) CBigFileStream();
        if (!stream)
            return fail(BIGFILE_ERROR_MEMORY);
        if (!stream->Attach(m_pArchive, 1))
        {
            delete stream;
            return fail(BIGFILE_ERROR_STREAM);
        }
        h->stream = stream;
        h->savedPos = stream->GetFilePosition();
    }
    PopDir();
    Trace("Opening file [%s] in mode %d handle %d\n", path, mode, slot);
    return 1;
}

int CBigFile::ReadStored(CBigFileHandle* h, unsigned char* buffer, size_t count, size_t* read)
{
    m_nMode = h->mode;
    // The FILE is shared by every handle; it is seeked only when it was last left elsewhere, and
    // -1 never matches.
    if (m_nFilePos != h->position)
    {
        if (fseeko(m_pArchive, static_cast<off_t>(h->position), SEEK_SET) != 0)
        {
            m_nFilePos = -1;
            SetError(BIGFILE_ERROR_SEEK, 0);
            return 0;
        }
    }
    int64_t limit = static_cast<int64_t>(m_nDataBase) + h->end;
    // A request past the limit is cut and sets eof: position 1240, limit 1250 and count 20 read
    // 10. A count too large for int64 turns negative and is cut as well.
    if (h->position + static_cast<int64_t>(count) > limit || static_cast<int64_t>(count) < 0)
    {
        h->eof = 1;
        count = limit > h->position ? static_cast<size_t>(limit - h->position) : 0;
    }
    size_t raw = count ? std::fread(buffer, 1, count, m_pArchive) : 0;
    size_t delivered = raw;
    if (raw < count)
        h->eof = 1; // the archive ends inside the entry
    // Lone carriage returns are kept; "a\r\nb" comes out as "a\nb", delivering 3 of the 4 raw
    // bytes.
    if (h->mode == BIGFILE_MODE_TEXT && raw)
    {
        // Carriage return and line feed read as one line feed.
        size_t got = raw, out = 0;
        for (size_t i = 0; i < got; ++i)
        {
            if (buffer[i] == '\r')
            {
                if (i + 1 < got)
                {
                    if (buffer[i + 1] == '\n')
                        continue;
                }
                else if (h->position + static_cast<int64_t>(raw) < limit)
                {
                    int next = std::fgetc(m_pArchive);
                    if (next == '\n')
                    {
                        ++raw;
                        buffer[out++] = '\n';
                        continue;
                    }
                    if (next != EOF)
                        std::ungetc(next, m_pArchive);
                }
            }
            buffer[out++] = buffer[i];
        }
        delivered = out;
    }
    // The position advances by the bytes taken from the file, not by those delivered.
    h->position += static_cast<int64_t>(raw);
    m_nFilePos = h->position;
    *read = delivered;
    if (std::ferror(m_pArchive))
    {
        // The error flag is cleared so later reads are not failed by it, and the position is
        // dropped.
        std::clearerr(m_pArchive);
        m_nFilePos = -1;
        SetError(BIGFILE_ERROR_IO, 0);
        return 0;
    }
    return 1;
}

int CBigFile::Read(int handle, void* buffer, size_t count, size_t* read)
{
    if (!buffer)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 1);
        return 0;
    }
    if (!read)
    {
        SetError(BIGFILE_ERROR_PARAMETER, 2);
        return 0;
    }
    *read = 0;
    if (FILE* f = PlainHandle(handle))
    {
        *read = std::fread(buffer, 1, count, f);
        if (std::ferror(f))
        {
            std::clearerr(f);
            SetError(BIGFILE_ERROR_IO, 1);
            return 0;
        }
        return 1;
    }
    // Checked before the lock only to decide whether to trace, then fetched again under the lock.
    if (!ArchiveHandle(handle))
        return 0;
    Trace("Reading %d bytes of file %d", static_cast<int>(count), handle);
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return 0;
    if (!h->stream)
        return ReadStored(h, static_cast<unsigned char*>(buffer), count, read);

    // Clamped exactly as in ReadStored.
    int64_t limit = static_cast<int64_t>(m_nDataBase) + h->end;
    if (h->position + static_cast<int64_t>(count) > limit || static_cast<int64_t>(count) < 0)
    {
        h->eof = 1;
        count = limit > h->position ? static_cast<size_t>(limit - h->position) : 0;
    }
    m_nFilePos = -1;
    size_t delivered = 0;
    int ok = h->stream->Read(buffer, count, &delivered);
    *read = delivered;
    h->position += static_cast<int64_t>(delivered);
    h->savedPos = h->stream->GetFilePosition();
    if (!ok)
    {
        SetError(BIGFILE_ERROR_STREAM, 0);
        return 0;
    }
    if (delivered < count)
    {
        // The stream ends before the entry: never reported as read whole.
        h->eof = 1;
        SetError(BIGFILE_ERROR_STREAM, 1);
        return 0;
    }
    return 1;
}

int CBigFile::Seek(int handle, long offset, int whence)
{
    if (FILE* f = PlainHandle(handle))
    {
        if (whence < 0 || whence > 2)
            return 0;
        // whence 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; other values fail.
        static const int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return fseeko(f, static_cast<off_t>(offset), origins[whence]) == 0 ? 1 : 0;
    }
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return 0;
    int64_t start = static_cast<int64_t>(m_nDataBase) + h->record->offset;
    int64_t target;
    switch (whence)
    {
    case 0:
        target = start + offset;
        break;
    case 1:
        target = h->position + offset;
        break;
    case 2:
        // From the end the offset counts backwards: size 50 and offset 10 land 40 bytes in.
        target = start + static_cast<int64_t>(h->record->size) - offset;
        break;
    default:
        target = start;
        break;
    }
    // A target outside the entry fails without moving or recording an error.
    if (target < start || target > static_cast<int64_t>(m_nDataBase) + h->end)
        return 0;
    if (h->stream)
    {
        m_nFilePos = -1;
        // The stream seeks relative to the entry's data start; a partial reach leaves the handle
        // where the stream stopped, with eof set.
        int64_t reached = h->stream->Seek(target - start, 0);
        h->savedPos = h->stream->GetFilePosition();
        if (reached < 0)
        {
            SetError(BIGFILE_ERROR_STREAM, 0);
            return 0;
        }
        if (reached != target - start)
        {
            h->position = start + reached;
            h->eof = 1;
            SetError(BIGFILE_ERROR_STREAM, 1);
            return 0;
        }
    }
    else
    {
        if (fseeko(m_pArchive, static_cast<off_t>(target), SEEK_SET) != 0)
        {
            m_nFilePos = -1;
            return 0;
        }
        m_nFilePos = target;
    }
    h->position = target;
    // A successful seek clears eof, even one that lands exactly on the end.
    h->eof = 0;
    return 1;
}

long CBigFile::Tell(int handle)
{
    if (FILE* f = PlainHandle(handle))
        return static_cast<long>(ftello(f));
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return -1;
    // Converts the absolute archive position back to one relative to the entry start.
    return static_cast<long>(h->position - h->record->offset - static_cast<int64_t>(m_nDataBase));
}

long CBigFile::GetSize(int handle)
{
    if (FILE* f = PlainHandle(handle))
    {
        off_t here = ftello(f);
        if (fseeko(f, 0, SEEK_END) != 0)
            return -1;
        off_t size = ftello(f);
        // The previous position is restored after measuring.
        fseeko(f, here, SEEK_SET);
        return static_cast<long>(size);
    }
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return -1;
    return static_cast<long>(h->record->size);
}

int CBigFile::IsEof(int handle)
{
    if (FILE* f = PlainHandle(handle))
        return std::feof(f) ? 1 : 0;
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return 0;
    // Set by reads or seeks that reach past the entry.
    return h->eof ? 1 : 0;
}

int CBigFile::Close(int handle)
{
    if (FILE* f = PlainHandle(handle))
    {
        std::fclose(f);
        m_pHandles[handle] = nullptr;
        m_pKinds[handle] = BIGFILE_HANDLE_ARCHIVE;
        return 1;
    }
    if (!ArchiveHandle(handle))
        return 0;
    Trace("Closing file %d ", handle);
    Locked lock(m_pLock.get());
    CBigFileHandle* h = ArchiveHandle(handle);
    if (!h)
        return 0;
    if (h->stream)
    {
        // Only packed handles own a stream; closing it moved the shared FILE, so the cached
        // position is dropped.
        h->stream->Close();
        delete h->stream;
        m_nFilePos = -1;
    }
    delete h;
    m_pHandles[handle] = nullptr;
    m_pKinds[handle] = BIGFILE_HANDLE_ARCHIVE;
    return 1;
}

int CBigFile::Write(int, const void*, size_t, size_t*)
{
    // Writing is not supported: both write calls report failure.
    return 0;
}

int CBigFile::WriteBlock(int, const void*, size_t, size_t*)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Flat interface

CBigFile* BigFileCreate()
{
    // 256 slots, with slot 0 reserved, leave 255 usable handles; returns null if allocation fails.
    return new (std::nothrow) CBigFile(256);
}

void BigFileDestroy(CBigFile* bf)
{
    delete bf;
}

int BigFileInit(CBigFile* bf, int version)
{
    return bf->Init(version);
}

int BigFileOpenArchive(CBigFile* bf, const char* path, int flags)
{
    return bf->OpenArchive(path, flags);
}

int BigFileCloseArchive(CBigFile* bf)
{
    return bf->CloseArchive();
}

int BigFileCheckArchive(CBigFile* bf, const char* path)
{
    return bf->CheckArchiveFile(path);
}

int BigFileOpenBytes(CBigFile* bf, const char* path, int* handle)
{
    // Entries opened this way may be packed; text-mode opens of packed entries fail.
    return bf->Open(path, handle, BIGFILE_MODE_BINARY);
}

int BigFileOpenText(CBigFile* bf, const char* path, int* handle)
{
    return bf->Open(path, handle, BIGFILE_MODE_TEXT);
}

int BigFileRead(CBigFile* bf, int handle, void* buffer, size_t count, size_t* read)
{
    return bf->Read(handle, buffer, count, read);
}

int BigFileSeek(CBigFile* bf, int handle, long offset, int whence)
{
    // whence 0 counts from the start, 1 from the current position, and 2 back from the end.
    return bf->Seek(handle, offset, whence);
}

long BigFileTell(CBigFile* bf, int handle)
{
    return bf->Tell(handle);
}

long BigFileGetSize(CBigFile* bf, int handle)
{
    return bf->GetSize(handle);
}

int BigFileIsEof(CBigFile* bf, int handle)
{
    return bf->IsEof(handle);
}

int BigFileClose(CBigFile* bf, int handle)
{
    return bf->Close(handle);
}

FILE* BigFileGetArchiveFile(CBigFile* bf)
{
    return bf->GetArchiveFile();
}

int BigFileIsOpen(CBigFile* bf)
{
    return bf->IsOpen();
}

const char* BigFileGetArchivePath(CBigFile* bf)
{
    return bf->GetArchivePath();
}

void BigFileSetUseArchive(CBigFile* bf, int value)
{
    bf->SetUseArchive(value);
}

void BigFileSetDiskFirst(CBigFile* bf, int value)
{
    bf->SetDiskFirst(value);
}

int BigFileSetProgress(CBigFile* bf, BigFileProgressCallback callback, int step)
{
    return bf->SetProgressCallback(callback, step);
}

int BigFileSetLogFile(CBigFile* bf, const char* path)
{
    return bf->SetLogFile(path);
}

int BigFileGetLastError(CBigFile* bf)
{
    return bf->GetLastError();
}

int BigFileGetErrorDetail(CBigFile* bf)
{
    return bf->GetLastErrorDetail();
}

const char* BigFileGetErrorText(CBigFile* bf, int code)
{
    return bf->GetErrorText(code);
}

const char* BigFileGetLastErrorText(CBigFile* bf)
{
    // Formats into the shared buffer, so the text lasts only until the next error-text call.
    return bf->GetLastErrorText();
}

const char* BigFileGetVersionText(CBigFile* bf)
{
    return bf->GetVersionText();
}

int BigFilePushDir(CBigFile* bf)
{
    return bf->PushDir();
}

int BigFilePopDir(CBigFile* bf)
{
    return bf->PopDir();
}

int BigFileDropDir(CBigFile* bf)
{
    return bf->DropDir();
}

int BigFileChangeDir(CBigFile* bf, const char* path)
{
    // Accepts both separators; a leading one starts at the root.
    return bf->ChangeDir(path);
}

int BigFileEnterDir(CBigFile* bf, const char* name)
{
    return bf->EnterDir(name);
}

int BigFileFirstEntry(CBigFile* bf, CBigFileIterator* it)
{
    return bf->FirstEntry(it);
}

int BigFileNextEntry(CBigFile* bf, CBigFileIterator* it)
{
    return bf->NextEntry(it);
}

int BigFileCheckParam(CBigFile* bf, const void* value)
{
    return bf->CheckParam(value);
}
