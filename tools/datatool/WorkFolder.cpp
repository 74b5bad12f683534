#include "tools/datatool/WorkFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace datatool
{
namespace
{
namespace fs = std::filesystem;

// Removes a file or a folder with everything in it, by system calls alone: the keeper is a
// forked copy of a process that may have run threads, where nothing that allocates is safe.
// Entries are removed as they are listed; a folder is listed again until a pass removes nothing.
void RemoveTree(int parent, const char* name)
{
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return;
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    for (bool removed = true; removed;)
    {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        alignas(8) char entries[4096];
        for (long size; (size = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;)
            for (long at = 0; at < size;)
            {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* entryName = entry->d_name;
                if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
                    continue;
                RemoveTree(folder, entryName);
                removed = true;
            }
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The keeper: waits for the pipe to close, then removes the folder. Its own copy of the writing
// end goes first: only the command's process may hold it.
[[noreturn]] void Keep(int pipe, int writing, const char* folder)
{
    close(writing);
    setsid();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaction(signal, &ignore, nullptr);
    // Nothing of the command's stays open here: a reader of the command's output sees its end
    // when the command ends.
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        if (null >= 0)
            dup2(null, fd);
    dup2(pipe, 3);
    syscall(SYS_close_range, 4u, ~0u, 0u);
    for (char byte;;)
    {
        const ssize_t n = read(3, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    RemoveTree(AT_FDCWD, folder);
    _exit(0);
}
} // namespace

bool CWorkFolder::Make(const std::string& name, std::string& why)
{
    Remove();
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
    {
        why = "cannot make a working folder in " + base.string() + ": " + std::strerror(errno);
        return false;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        why = std::string("cannot watch the working folder: ") + std::strerror(errno);
        fs::remove_all(pattern, error);
        return false;
    }
    // The keeper is a grandchild whose parent ends at once: no longer a descendant of the command,
    // it outlives a kill of the command's whole process tree (a test runner's time limit).
    const pid_t child = fork();
    if (child == 0)
    {
        if (fork() == 0)
            Keep(ends[0], ends[1], pattern.c_str());
        _exit(0);
    }
    close(ends[0]);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR)
        ;
    if (child < 0 || !WIFEXITED(status))
    {
        why = std::string("cannot watch the working folder: ") + std::strerror(errno);
        close(ends[1]);
        fs::remove_all(pattern, error);
        return false;
    }
    m_Path = pattern;
    m_Pipe = ends[1];
    return true;
}

void CWorkFolder::Remove()
{
    if (!m_Path.empty())
    {
        std::error_code error;
        fs::remove_all(m_Path, error);
        m_Path.clear();
    }
    // The keeper wakes, finds nothing left and ends.
    if (m_Pipe >= 0)
        close(m_Pipe);
    m_Pipe = -1;
}
} // namespace datatool
