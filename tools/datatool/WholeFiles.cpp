// Whole host files as datatool reads and writes them.
#include "tools/datatool/Datatool.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/HostFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace datatool
{
std::string CannotRead(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return "cannot read " + path + ": no such file";
    if (status.type() == std::filesystem::file_type::directory)
        return "cannot read " + path + ": it is a folder";
    if (status.type() != std::filesystem::file_type::regular)
        return "cannot read " + path + ": not a regular file";
    if (GetHostFileSize(path) > int64_t(UINT32_MAX))
        return "cannot read " + path + ": larger than 4 GB";
    errno = 0;
    if (FILE* file = OpenHostFile(path, "rb"))
        std::fclose(file);
    else if (errno)
        return "cannot read " + path + ": " + std::strerror(errno);
    return "cannot read " + path;
}

namespace
{
// Why the last WriteWholeFile failed ("" after one that succeeded).
std::string& LastWriteError()
{
    static std::string error;
    return error;
}
} // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    // Replaced whole (platform/files/AtomicFile.h): a failure leaves the old file as it was and
    // nothing beside it.
    LastWriteError() = "";
    std::string error;
    if (ReplaceFile(path, data, size, &error))
        return true;
    LastWriteError() = error;
    return false;
}

std::string CannotWrite(const std::string& path)
{
    const std::string& reason = LastWriteError();
    return "cannot write " + path + (reason.empty() ? std::string() : ": " + reason);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // No format of the project holds more than 32-bit sizes: a larger file is refused unread. Only
    // a regular file is read (HostFile.h): a pipe or a device would never end.
    const int64_t size = GetHostFileSize(path);
    if (size > int64_t(UINT32_MAX))
        return false;
    return ReadHostFile(path, bytes);
}
} // namespace datatool
