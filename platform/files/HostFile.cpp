/*
 * Thin wrappers over POSIX calls for native paths, with no case resolution. Positional reads and
 * writes use pread and pwrite on a descriptor, so they leave a FILE's stream position untouched.
 * CFileView makes the same calls through a duplicated descriptor of its own. OpenHostFile lets
 * only regular files be opened for reading, and ReadHostFile builds on it and ReadFileToEnd.
 * Folder creation and file removal report failures as text built from strerror.
 */
#include "platform/files/HostFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Loops because pread may return fewer bytes than asked, and retries on EINTR. End of file, or an
// error after some bytes, ends the loop with the count so far. The result is -1 only for an error
// before any byte was read.
int64_t ReadDescriptorAt(int fd, uint64_t position, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0)
            return -1;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Any error, or a write of zero bytes, gives -1 even after part of the data was written, so the
// caller cannot learn how much arrived.
int64_t WriteDescriptorAt(int fd, uint64_t position, const void* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n =
            pwrite(fd, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}
} // namespace

namespace
{
// Link can only come from an lstat result, since stat follows links.
HostPathKind KindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return HostPathKind::File;
    if (S_ISDIR(st.st_mode))
        return HostPathKind::Folder;
    if (S_ISLNK(st.st_mode))
        return HostPathKind::Link;
    return HostPathKind::Other;
}
} // namespace

HostPathKind GetHostPathKind(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link that leads nowhere counts as Missing.
    return stat(path.c_str(), &st) == 0 ? KindOf(st) : HostPathKind::Missing;
}

HostPathKind GetHostEntryKind(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? KindOf(st) : HostPathKind::Missing;
}

bool ListHostFolder(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    // An empty folder name lists the working folder.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    while (dirent* e = readdir(dir))
    {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // Sorted byte-wise so callers can binary-search the names.
    std::sort(names.begin(), names.end());
    return true;
}

bool MakeHostFolders(const std::string& path, std::string* error)
{
    // Each prefix that ends before a separator, then the whole path.
    for (size_t end = 1; end <= path.size(); ++end)
    {
        if (end < path.size() && path[end] != '/')
            continue;
        const std::string folder = path.substr(0, end);
        // EEXIST counts as success only when a folder stands there afterwards, and stat lets a
        // link to a folder pass. For "x/y" this tries "x" and then "x/y".
        if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        {
            if (GetHostPathKind(folder) == HostPathKind::Folder)
                continue;
            if (error)
                *error = "'" + folder + "' is not a folder";
            return false;
        }
        if (error)
            *error = "cannot make folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RemoveHostFile(const std::string& path, std::string* error)
{
    struct stat st;
    const char* reason = nullptr;
    // lstat means a link itself is removed, never the file it leads to. An ENOENT from unlink,
    // after lstat found the entry, also counts as removed.
    if (lstat(path.c_str(), &st) != 0)
    {
        if (errno == ENOENT)
            return true;
        reason = std::strerror(errno);
    }
    else if (S_ISDIR(st.st_mode))
        reason = "it is a folder";
    else if (unlink(path.c_str()) != 0 && errno != ENOENT)
        reason = std::strerror(errno);
    if (!reason)
        return true;
    if (error)
        *error = "cannot remove '" + path + "': " + reason;
    return false;
}

int64_t GetHostFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

FILE* OpenHostFile(const std::string& path, const char* mode)
{
    if (!mode || mode[0] != 'r')
        return mode ? std::fopen(path.c_str(), mode) : nullptr;
    // Opened without waiting (a pipe with no writer would hold the open), then looked at through
    // the descriptor itself, so that what is read is what was looked at.
    const bool update = std::strchr(mode, '+') != nullptr;
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st = {};
    const bool looked = fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode))
    {
        // The reason is chosen before close and set after it, because close may change errno.
        const int reason = looked && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = reason;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode is cleared once the file is known to be regular, so the stream gets an
    // ordinary descriptor.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return nullptr;
    }
    // fdopen uses the caller's mode. On success the FILE owns the descriptor and fclose closes it;
    // on failure it is closed here.
    FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

bool ReadFileToEnd(FILE* file, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (!file)
        return false;
    unsigned char buffer[0x10000];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error, and ferror tells the two apart.
    if (std::ferror(file))
    {
        bytes.clear();
        return false;
    }
    return true;
}

bool ReadHostFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    FILE* file = OpenHostFile(path, "rb");
    if (!file)
        return false;
    bool ok = ReadFileToEnd(file, bytes);
    std::fclose(file);
    return ok;
}

int64_t ReadFileAt(FILE* file, uint64_t position, void* buffer, size_t size)
{
    // Reads through the descriptor, below the stream's buffer, so bytes buffered by fwrite but not
    // yet flushed are not seen.
    return file ? ReadDescriptorAt(fileno(file), position, buffer, size) : -1;
}

int64_t WriteFileAt(FILE* file, uint64_t position, const void* data, size_t size)
{
    return file ? WriteDescriptorAt(fileno(file), position, data, size) : -1;
}

bool CFileView::Open(FILE* file)
{
    Close();
    if (!file)
        return false;
    // dup gives a second descriptor on the same open file. pread and pwrite ignore the shared
    // offset, and closing the FILE later leaves this descriptor open.
    m_nFile = dup(fileno(file));
    return m_nFile >= 0;
}

void CFileView::Close()
{
    if (m_nFile >= 0)
        close(m_nFile);
    m_nFile = -1;
}

int64_t CFileView::ReadAt(uint64_t position, void* buffer, size_t size)
{
    return m_nFile >= 0 ? ReadDescriptorAt(m_nFile, position, buffer, size) : -1;
}

int64_t CFileView::WriteAt(uint64_t position, const void* data, size_t size)
{
    return m_nFile >= 0 ? WriteDescriptorAt(m_nFile, position, data, size) : -1;
}
