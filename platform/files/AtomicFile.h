// Files replaced whole. Everything the program and its tools write (settings, recordings, tool
// outputs, archives) goes through here, so that a file on disk is always either the old one or
// the complete new one:
// - the bytes go to a temporary file beside the target (same folder, so the rename stays on one
//   file system), named after the target with ".tmp" and a number, created exclusively;
// - every write and the close are checked; the file's data is flushed to disk before it is
//   renamed over the target, and the folder is flushed after the rename;
// - any failure removes the temporary file, leaves the target as it was, and is reported;
// - by default a target that is a symbolic link keeps its link (the file it leads to is
//   replaced) and an existing target keeps its permission bits, a new file getting the process's
//   default ones; a file of the program's own (ReplaceMode::OwnFile) replaces whatever entry
//   stands at the path, a link included, with a file its owner can read and write;
// - temporary files that a writer killed before its end left in a folder (their process is gone)
//   are removed when the folder is first written in a run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a replacement makes of what stands at the path.
enum class ReplaceMode
{
    // A link keeps its link and the file it leads to is replaced; an existing file keeps its
    // permission bits (settings a user may have linked elsewhere or locked down).
    KeepLinkAndBits,
    // The entry at the path itself is replaced, a link too (the file it led to is never
    // written), by a file of the process's default bits (its umask applies to 0666) that its
    // owner can always read and write, whatever bits the old file had: the player's saved games,
    // whose folders may hold what another program or an earlier version left there.
    OwnFile,
};

class CAtomicFile
{
public:
    CAtomicFile() = default;
    // Abandons a file that was not committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Starts the replacement of the file at a native path. False when the temporary file cannot
    // be made (the folder is missing or not writable, the link cannot be followed, a folder
    // stands at the path).
    bool Open(const std::string& path, ReplaceMode mode = ReplaceMode::KeepLinkAndBits);
    // Appends bytes. After a failure every later write and the commit fail too.
    bool Write(const void* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes, closes and renames the file over its target; false when any step (or an earlier
    // write) failed, the target then untouched and the temporary file gone.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return m_nFile >= 0; }
    // What failed first, with the system's reason ("" while nothing failed).
    const std::string& GetError() const { return m_Error; }

private:
    bool Flush();
    bool Fail(const std::string& what, int error);

    int m_nFile = -1;
    std::string m_Target;    // the file that is replaced (a followed link's destination)
    std::string m_Temporary; // the file written
    std::vector<unsigned char> m_Buffer;
    uint64_t m_nWritten = 0; // bytes handed to Write since Open
    std::string m_Error;
};

// Replaces the file at a native path with the bytes, as CAtomicFile does; the reason of a failure
// goes to error when given.
bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr,
                 ReplaceMode mode = ReplaceMode::KeepLinkAndBits);

// For tests: every file written from now on fails once this many bytes of it have been written,
// as on a full disc (ENOSPC); the old file stays. A negative count turns the failure off.
void SetReplaceFileFailureAfter(int64_t bytes);
