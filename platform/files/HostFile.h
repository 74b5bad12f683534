// Host files by native path (nothing resolved, unlike Files.h): what a path names, folder
// listings, whole-file reads, and positional reads and writes of an open file that leave its
// stream position alone. The tools and the archive code use these instead of the system calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a native path names.
enum class HostPathKind
{
    Missing,
    File, // a regular file
    Folder,
    Other, // a device, a socket, ...
    Link,  // a symbolic link (GetHostEntryKind only)
};
// What a native path leads to, its links followed.
HostPathKind GetHostPathKind(const std::string& path);
// The entry a native path names itself: a symbolic link is a Link, wherever it leads.
HostPathKind GetHostEntryKind(const std::string& path);

// The entries of a native folder, without "." and "..", sorted byte-wise; false (and no names)
// when the folder cannot be listed.
bool ListHostFolder(const std::string& folder, std::vector<std::string>& names);

// Opens a native file with a C open mode. A mode that reads ("r", "rb", "r+" ...) opens only a
// regular file: a folder, a pipe, a socket or a device is refused (null, errno EISDIR for a folder
// and EINVAL otherwise) before anything waits on it or reads from it. Other modes are fopen's.
FILE* OpenHostFile(const std::string& path, const char* mode);

// Reads an open file from where it stands to its end; false on a read error (a folder, a device),
// the bytes then empty. The file stays open.
bool ReadFileToEnd(FILE* file, std::vector<unsigned char>& bytes);
// Reads a whole native file; false when it cannot be opened (it is not a regular file, see
// OpenHostFile) or read, the bytes then empty.
bool ReadHostFile(const std::string& path, std::vector<unsigned char>& bytes);

// Makes the folders of a native path that do not exist yet, the last component included; false
// (with the system's reason in error, when given) when one cannot be made or something other
// than a folder is in the way.
bool MakeHostFolders(const std::string& path, std::string* error = nullptr);
// Removes a file (never a folder); a missing file counts as removed. False with the reason
// otherwise.
bool RemoveHostFile(const std::string& path, std::string* error = nullptr);
// The size of a regular file, -1 when the path names no regular file.
int64_t GetHostFileSize(const std::string& path);

// Positional reads and writes of an open file: the count of bytes moved, -1 on an error. A read
// delivers fewer bytes than asked at the end of the file, or when an error cuts it after some.
int64_t ReadFileAt(FILE* file, uint64_t position, void* buffer, size_t size);
int64_t WriteFileAt(FILE* file, uint64_t position, const void* data, size_t size);

// A view of an open file for positional reads and writes through a descriptor of its own: it never
// moves the file's position and stays usable until it is closed, even after the file is.
class CFileView
{
public:
    CFileView() = default;
    ~CFileView() { Close(); }
    CFileView(const CFileView&) = delete;
    CFileView& operator=(const CFileView&) = delete;

    // False when the file is null or its descriptor cannot be duplicated.
    bool Open(FILE* file);
    void Close();
    bool IsOpen() const { return m_nFile >= 0; }
    // As ReadFileAt and WriteFileAt.
    int64_t ReadAt(uint64_t position, void* buffer, size_t size);
    int64_t WriteAt(uint64_t position, const void* data, size_t size);

private:
    int m_nFile = -1;
};
