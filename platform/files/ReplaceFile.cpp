/*
 * Replaces a file's whole contents at the path ResolvePath gives, then flushes the path cache,
 * whatever the outcome.
 */
#include "platform/files/ReplaceFile.h"

#include "platform/files/Files.h"

bool ReplaceFileContents(const std::string& path, const void* data, size_t size, ReplaceMode mode)
{
    const bool ok = ReplaceFile(ResolvePath(path), data, size, nullptr, mode);
    FlushPathCache();
    return ok;
}
