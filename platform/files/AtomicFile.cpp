#include "platform/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Small writes are gathered up to this size before they reach the system.
constexpr size_t BUFFER_SIZE = 1 << 16;
// The links followed before a chain counts as a loop (the system's own limit).
constexpr int MAX_LINK_HOPS = 40;
// Temporary names tried before giving up, when earlier ones are taken.
constexpr int MAX_NAME_TRIES = 100;

std::atomic<unsigned> g_nameCounter{0};
// The size past which every file fails as on a full disc; negative: never.
std::atomic<int64_t> g_failAfter{-1};

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path leads to through its symbolic links: the path itself when it is no link.
// False (with the reason) for a link that cannot be read or a chain that does not end.
bool FollowLinks(const std::string& path, std::string& target, int& error)
{
    target = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop)
    {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char text[PATH_MAX];
        ssize_t length = readlink(target.c_str(), text, sizeof text);
        if (length < 0 || static_cast<size_t>(length) >= sizeof text)
        {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string destination(text, static_cast<size_t>(length));
        target = !destination.empty() && destination[0] == '/' ? destination : FolderOf(target) + "/" + destination;
    }
    error = ELOOP;
    return false;
}

bool WriteAll(int file, const unsigned char* data, size_t size, int& error)
{
    while (size > 0)
    {
        ssize_t written = write(file, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Flushes a folder's entries (a rename in it) to disk. File systems that cannot flush a folder
// say so with EINVAL: that is no failure.
bool SyncFolder(const std::string& folder, int& error)
{
    int file = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0)
    {
        error = errno;
        return false;
    }
    bool ok = fsync(file) == 0 || errno == EINVAL;
    error = errno;
    close(file);
    return ok;
}
// The process id in a temporary file's name ("NAME.tmpPID-N"), or 0 when the name is not one.
pid_t WriterOf(const char* name)
{
    const char* tmp = std::strstr(name, ".tmp");
    while (tmp)
    {
        const char* p = tmp + 4;
        long long pid = 0;
        const char* digits = p;
        while (*p >= '0' && *p <= '9' && pid < INT_MAX)
            pid = pid * 10 + (*p++ - '0');
        if (p > digits && *p == '-' && p[1] >= '0' && p[1] <= '9')
        {
            const char* q = p + 1;
            while (*q >= '0' && *q <= '9')
                ++q;
            if (*q == 0 && pid > 0 && pid < INT_MAX)
                return static_cast<pid_t>(pid);
        }
        tmp = std::strstr(tmp + 1, ".tmp");
    }
    return 0;
}

// Removes the temporary files that writers killed before their end left in a folder (their
// process is gone); each folder once per run.
void RemoveLeftovers(const std::string& folder)
{
    static std::mutex lock;
    static std::set<std::string> cleaned;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!cleaned.insert(folder).second)
            return;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir))
    {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(path.c_str());
    }
    closedir(dir);
}
} // namespace

CAtomicFile::~CAtomicFile() { Abandon(); }

bool CAtomicFile::Fail(const std::string& what, int error)
{
    if (m_Error.empty())
        m_Error = what + ": " + std::strerror(error);
    return false;
}

bool CAtomicFile::Open(const std::string& path, ReplaceMode mode)
{
    Abandon();
    m_Error.clear();
    m_nWritten = 0;
    int error = 0;
    const bool own = mode == ReplaceMode::OwnFile;
    if (own)
        m_Target = path;
    else if (!FollowLinks(path, m_Target, error))
        return Fail("cannot follow the link '" + path + "'", error);
    struct stat st;
    const bool exists = (own ? lstat(m_Target.c_str(), &st) : stat(m_Target.c_str(), &st)) == 0;
    if (exists && !S_ISREG(st.st_mode) && !(own && S_ISLNK(st.st_mode)))
        return Fail("cannot replace '" + m_Target + "'", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    // An existing file's bits are set before any byte is written; a new file (and every file of
    // the program's own) gets the default bits of the process (its umask applies to 0666).
    const bool keepBits = exists && !own;
    RemoveLeftovers(FolderOf(m_Target));
    for (int attempt = 0; attempt < MAX_NAME_TRIES && m_nFile < 0; ++attempt)
    {
        m_Temporary = m_Target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(g_nameCounter++);
        m_nFile = open(m_Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepBits ? 0600 : 0666);
        if (m_nFile < 0 && errno != EEXIST)
            break;
    }
    if (m_nFile < 0)
    {
        error = errno;
        m_Temporary.clear();
        return Fail("cannot create a file beside '" + m_Target + "'", error);
    }
    if (keepBits && fchmod(m_nFile, st.st_mode & 07777) != 0)
    {
        error = errno;
        Abandon();
        return Fail("cannot give '" + m_Temporary + "' the permissions of '" + m_Target + "'", error);
    }
    // A umask that takes the owner's own rights away would make a file the program cannot read
    // back.
    const mode_t ownerBits = S_IRUSR | S_IWUSR;
    struct stat made;
    if (own && (fstat(m_nFile, &made) != 0 || ((made.st_mode & ownerBits) != ownerBits &&
                                               fchmod(m_nFile, (made.st_mode & 07777) | ownerBits) != 0)))
    {
        error = errno;
        Abandon();
        return Fail("cannot make '" + m_Temporary + "' readable and writable by its owner", error);
    }
    m_Buffer.reserve(BUFFER_SIZE);
    return true;
}

bool CAtomicFile::Flush()
{
    int error = 0;
    if (!m_Buffer.empty() && !WriteAll(m_nFile, m_Buffer.data(), m_Buffer.size(), error))
    {
        m_Buffer.clear();
        return Fail("cannot write '" + m_Temporary + "'", error);
    }
    m_Buffer.clear();
    return true;
}

void SetReplaceFileFailureAfter(int64_t bytes) { g_failAfter.store(bytes); }

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_nFile < 0)
        return Fail("cannot write", EBADF);
    if (!m_Error.empty())
        return false;
    const int64_t failAfter = g_failAfter.load();
    if (failAfter >= 0 && m_nWritten + size > uint64_t(failAfter))
        return Fail("cannot write '" + m_Temporary + "'", ENOSPC);
    m_nWritten += size;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (m_Buffer.size() + size <= BUFFER_SIZE)
    {
        m_Buffer.insert(m_Buffer.end(), bytes, bytes + size);
        return true;
    }
    if (!Flush())
        return false;
    if (size < BUFFER_SIZE)
    {
        m_Buffer.insert(m_Buffer.end(), bytes, bytes + size);
        return true;
    }
    int error = 0;
    if (!WriteAll(m_nFile, bytes, size, error))
        return Fail("cannot write '" + m_Temporary + "'", error);
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_nFile < 0)
        return Fail("cannot commit", EBADF);
    bool ok = m_Error.empty() && Flush();
    if (ok && fsync(m_nFile) != 0)
        ok = Fail("cannot flush '" + m_Temporary + "' to disk", errno);
    const int closed = close(m_nFile);
    const int closeError = errno;
    m_nFile = -1;
    if (ok && closed != 0)
        ok = Fail("cannot close '" + m_Temporary + "'", closeError);
    if (ok && rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
        ok = Fail("cannot rename '" + m_Temporary + "' to '" + m_Target + "'", errno);
    if (!ok)
    {
        Abandon();
        return false;
    }
    m_Temporary.clear();
    // The new file is in place; its folder entry reaches the disk.
    int error = 0;
    if (!SyncFolder(FolderOf(m_Target), error))
        return Fail("cannot flush the folder of '" + m_Target + "' to disk", error);
    return true;
}

void CAtomicFile::Abandon()
{
    if (m_nFile >= 0)
        close(m_nFile);
    m_nFile = -1;
    if (!m_Temporary.empty())
        unlink(m_Temporary.c_str());
    m_Temporary.clear();
    m_Buffer.clear();
}

bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string* error, ReplaceMode mode)
{
    CAtomicFile file;
    bool ok = file.Open(path, mode) && file.Write(data, size) && file.Commit();
    if (!ok && error)
        *error = file.GetError();
    return ok;
}
