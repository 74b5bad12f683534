#include "platform/files/ReplaceFile.h"

#include "platform/files/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
std::atomic<int64_t> g_failAfter{-1};

// Writes everything, honouring the injected failure.
bool WriteAll(int file, const unsigned char* data, size_t size)
{
    int64_t failAfter = g_failAfter.load();
    size_t done = 0;
    while (done < size)
    {
        size_t chunk = size - done;
        if (failAfter >= 0)
        {
            if (int64_t(done) >= failAfter)
            {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min<size_t>(chunk, size_t(failAfter - int64_t(done)));
        }
        ssize_t written = ::write(file, data + done, chunk);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}
} // namespace

void SetReplaceFileFailureAfter(int64_t bytes) { g_failAfter.store(bytes); }

bool ReplaceFileContents(const std::string& path, const void* data, size_t size)
{
    const std::string target = ResolvePath(path);
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary name starts with '~' so that no pattern of the target's own kind matches it.
    const std::string temporary = folder + "~" + base + "." + std::to_string(getpid()) + ".part";
    int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    bool ok = WriteAll(file, static_cast<const unsigned char*>(data), size);
    ok = ok && ::fsync(file) == 0;
    ok = ::close(file) == 0 && ok;
    if (ok)
        ok = MoveFileReplace(temporary, target);
    if (!ok)
        ::unlink(temporary.c_str());
    FlushPathCache();
    return ok;
}
