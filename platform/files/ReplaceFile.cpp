#include "platform/files/ReplaceFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"

#include <atomic>

namespace
{
std::atomic<int64_t> g_failAfter{-1};
} // namespace

void SetReplaceFileFailureAfter(int64_t bytes) { g_failAfter.store(bytes); }

bool ReplaceFileContents(const std::string& path, const void* data, size_t size)
{
    const std::string target = ResolvePath(path);
    const int64_t failAfter = g_failAfter.load();
    bool ok;
    if (failAfter >= 0 && uint64_t(failAfter) < size)
    {
        // The disc fills up part-way: what was written is abandoned, the target stays.
        CAtomicFile file;
        if (file.Open(target))
            file.Write(data, size_t(failAfter));
        file.Abandon();
        ok = false;
    }
    else
        ok = ReplaceFile(target, data, size);
    FlushPathCache();
    return ok;
}
