/*
 * Maps Windows-style paths onto a case-sensitive native file system. ResolvePath walks a path one
 * component at a time and looks each one up through FindEntry in g_listings, a cache of sorted
 * folder listings. A leading drive letter becomes the root of a volume in g_drives, which
 * SetDriveRoot or ClearDriveRoots fill, or else a single scan of /proc/mounts. Each file operation
 * resolves its path before calling the system, and those that can create, remove or rename an
 * entry call Forget to drop the affected listings. One mutex, g_lock, guards the cache, the drive
 * table and both flags.
 */
#include "platform/files/Files.h"

#include "platform/files/HostFile.h"
#include "platform/system/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A mapped volume: the native folder its letter stands for, and the label that GetVolumeLabel
// reports.
struct Drive
{
    std::string root;
    std::string label;
};

// FindEntry and DiscoverDrives take no lock of their own; each caller holds this one around them.
std::mutex g_lock;
// Key is a resolved native folder, with "." for the working folder; the value is that folder's
// names, sorted by ListHostFolder, which the binary_search in FindEntry relies on. A folder that
// cannot be listed is cached as an empty list.
std::map<std::string, std::vector<std::string>> g_listings;
std::map<char, Drive> g_drives;
// Set by any SetDriveRoot or ClearDriveRoots call, after which DiscoverDrives does nothing.
bool g_drivesSet = false;
// Makes the /proc/mounts scan run at most once per process, even when it finds nothing.
bool g_drivesDiscovered = false;

std::vector<std::string> ReadFolder(const std::string& folder)
{
    std::vector<std::string> names;
    ListHostFolder(folder, names);
    return names;
}

// Finds the entry of folder matching name without regard to case. Caller holds the lock.
bool FindEntry(const std::string& folder, const std::string& name, std::string& found)
{
    // Pass 0 uses the cached listing when there is one. Pass 1 lists the folder again, so a name
    // created since the cache was filled is still found. Each miss therefore costs one fresh
    // listing.
    for (int pass = 0; pass < 2; ++pass)
    {
        auto it = g_listings.find(folder);
        if (it == g_listings.end() || pass == 1)
            it = g_listings.insert_or_assign(folder, ReadFolder(folder)).first;
        const std::vector<std::string>& names = it->second;
        // An exact match wins over a case-insensitive one.
        if (std::binary_search(names.begin(), names.end(), name))
        {
            found = name;
            return true;
        }
        // When only case-insensitive matches exist, the first in byte order wins. For "DATA" among
        // "Data" and "data", "Data" is returned, because uppercase letters sort first.
        for (const std::string& n : names)
            if (SameTextNoCase(n, name))
            {
                found = n;
                return true;
            }
    }
    return false;
}

void DiscoverDrives()
{
    if (g_drivesSet || g_drivesDiscovered)
        return;
    g_drivesDiscovered = true;
    // Each line of /proc/mounts starts with the device and the mount point; getline drops the rest
    // of the line.
    std::ifstream mounts("/proc/mounts");
    std::string device, point, rest;
    char letter = 'D';
    std::vector<std::string> points;
    // Only mount points under /media/, /run/media/ or /mnt/ are kept, in the order the kernel
    // lists them.
    while (mounts >> device >> point && std::getline(mounts, rest))
    {
        if (point.rfind("/media/", 0) == 0 || point.rfind("/run/media/", 0) == 0 || point.rfind("/mnt/", 0) == 0)
            points.push_back(point);
    }
    for (const std::string& p : points)
    {
        // Letters run from D to Z, so at most 23 volumes are mapped and any later ones are left
        // out.
        if (letter > 'Z')
            break;
        // The label is the last component of the mount point, so "/media/cdrom" gives "cdrom".
        std::string label = p.substr(p.find_last_of('/') + 1);
        g_drives[letter++] = Drive{p, label};
    }
}

bool IsDrivePath(const std::string& path)
{
    // Only the first two characters are checked, so "d:" and "D:\x" qualify and "1:" does not.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string ParentOf(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/", and a bare name such as "a" gives "".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Drops the listing of the entry's parent, whose names changed, and the entry's own listing in
// case it was a folder that was made or removed.
void Forget(const std::string& nativePath)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_listings.erase(ParentOf(nativePath));
    g_listings.erase(nativePath);
}

} // namespace

std::string NativeSeparators(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Worked case: "\DATA\Saves\slot1.dat", where /data holds "saves" and no slot1.dat, resolves to
// "/data/saves/slot1.dat". The missing last name is kept as written.
std::string ResolvePath(const std::string& path)
{
    std::string p = NativeSeparators(path);
    std::string current;
    size_t pos = 0;
    if (IsDrivePath(p))
    {
        // This guard ends with the block, so the lock is free again before the walk below takes
        // it.
        std::lock_guard<std::mutex> guard(g_lock);
        DiscoverDrives();
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        auto it = g_drives.find(letter);
        // An unmapped drive resolves to a path that cannot exist.
        current = it != g_drives.end() ? it->second.root : std::string("/nonexistent-drive-") + letter + ":";
        // Skips the "X:" prefix; the separator after it becomes an empty component, which the loop
        // ignores.
        pos = 2;
    }
    else if (!p.empty() && p[0] == '/')
    {
        current = "/";
        pos = 1;
    }

    std::lock_guard<std::mutex> guard(g_lock);
    // Once one component is missing, each later one is appended as written, without listing
    // folders that cannot exist.
    bool exists = true;
    // The "<=" lets the last component through; pos then moves past the end, which ends the loop.
    while (pos <= p.size())
    {
        size_t next = p.find('/', pos);
        if (next == std::string::npos)
            next = p.size();
        // Empty components, from doubled or trailing separators, and "." components vanish. ".."
        // is appended as it stands and left to the system; it does not remove the component before
        // it.
        std::string part = p.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        std::string name = part;
        if (part != ".." && exists)
        {
            std::string found;
            if (FindEntry(current.empty() ? "." : current, part, found))
                name = found;
            else
                exists = false;
        }
        // A relative path starts with its first name; "/" and drive roots that end in '/' take the
        // name without another separator.
        if (current.empty())
            current = name;
        else if (current.back() == '/')
            current += name;
        else
            current += "/" + name;
    }
    // An empty or all-"." relative path resolves to the working folder.
    return current.empty() ? "." : current;
}

FILE* OpenFile(const std::string& path, const char* mode)
{
    std::string native = ResolvePath(path);
    // Read: a regular file only, never a folder or a device (HostFile.h).
    FILE* f = OpenHostFile(native, mode);
    // Write and append modes can create the file, so its folder's listing is dropped.
    if (f && mode && (mode[0] == 'w' || mode[0] == 'a'))
        Forget(native);
    return f;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a regular file counts as a file.
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileSize(const std::string& path)
{
    struct stat st;
    if (stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t GetFileWriteTime(const std::string& path)
{
    struct stat st;
    if (stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Seconds times 10^9 plus the nanosecond part, so 3 s and 250 ns gives 3000000250.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool CreateDirectoryA(const std::string& path)
{
    std::string native = ResolvePath(path);
    // A mkdir that fails because a folder is already there still counts as success; an existing
    // file at the path gives false.
    bool ok = mkdir(native.c_str(), 0777) == 0 || DirectoryExists(native);
    Forget(native);
    return ok;
}

bool CreateDirectories(const std::string& path)
{
    std::string native = ResolvePath(path);
    // Tries each prefix that ends before a '/', then the whole path, so "/a/b/c" tries "/a",
    // "/a/b" and "/a/b/c". mkdir errors are ignored; only the final DirectoryExists decides the
    // result.
    for (size_t i = 1; i <= native.size(); ++i)
    {
        if (i == native.size() || native[i] == '/')
        {
            std::string part = native.substr(0, i);
            mkdir(part.c_str(), 0777);
            Forget(part);
        }
    }
    return DirectoryExists(native);
}

bool DeleteFileA(const std::string& path)
{
    std::string native = ResolvePath(path);
    bool ok = unlink(native.c_str()) == 0;
    Forget(native);
    return ok;
}

bool RemoveDirectoryA(const std::string& path)
{
    std::string native = ResolvePath(path);
    bool ok = rmdir(native.c_str()) == 0;
    Forget(native);
    return ok;
}

bool MoveFileReplace(const std::string& from, const std::string& to)
{
    std::string a = ResolvePath(from), b = ResolvePath(to);
    // std::rename replaces an existing destination on POSIX systems.
    bool ok = std::rename(a.c_str(), b.c_str()) == 0;
    Forget(a);
    Forget(b);
    return ok;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to)
{
    std::string a = ResolvePath(from), b = ResolvePath(to);
    // With RENAME_NOREPLACE the call fails with EEXIST when something already stands at the
    // destination.
    bool ok = renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0;
    // A file system that cannot refuse to replace in the rename itself: a second name, which
    // cannot replace either, then the first one goes.
    if (!ok && (errno == EINVAL || errno == ENOSYS))
        ok = link(a.c_str(), b.c_str()) == 0 && unlink(a.c_str()) == 0;
    Forget(a);
    Forget(b);
    return ok;
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> out;
    // Reads the folder fresh rather than from the cache; filtering keeps the sorted order.
    for (const std::string& name : ReadFolder(ResolvePath(folder)))
        if (MatchFilePattern(pattern.c_str(), name.c_str()))
            out.push_back(name);
    return out;
}

void FlushPathCache()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_listings.clear();
}

void SetDriveRoot(char letter, const std::string& nativeRoot, const std::string& label)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Any call, even one that removes a letter, turns automatic discovery off.
    g_drivesSet = true;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (nativeRoot.empty())
        g_drives.erase(letter);
    else
        g_drives[letter] = Drive{nativeRoot, label};
}

void ClearDriveRoots()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_drivesSet = true;
    g_drives.clear();
}

unsigned GetDriveTypeA(const std::string& root)
{
    if (!IsDrivePath(root))
        return DRIVE_NO_ROOT_DIR;
    std::lock_guard<std::mutex> guard(g_lock);
    DiscoverDrives();
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    // Every mapped letter reports as a CD drive, whatever the volume really is.
    return g_drives.count(letter) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
}

bool GetVolumeLabel(const std::string& root, std::string& label)
{
    if (!IsDrivePath(root))
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    DiscoverDrives();
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    auto it = g_drives.find(letter);
    if (it == g_drives.end())
        return false;
    label = it->second.label;
    return true;
}

std::string GetMappedDrives()
{
    std::lock_guard<std::mutex> guard(g_lock);
    DiscoverDrives();
    std::string letters;
    for (auto& d : g_drives)
        letters.push_back(d.first);
    return letters;
}

bool MatchFilePattern(const char* p, const char* s)
{
    while (*p)
    {
        // A run of stars counts as one star. A trailing star matches the rest of the name;
        // otherwise the rest of the pattern is tried at each later position. "*.ini" against
        // "GAME.INI" fails at G, A, M and E, then matches at ".".
        if (*p == '*')
        {
            while (*p == '*')
                ++p;
            if (!*p)
                return true;
            for (; *s; ++s)
                if (MatchFilePattern(p, s))
                    return true;
            return false;
        }
        if (!*s)
            return false;
        // '?' matches any one character, but not the end of the name, which is checked just above.
        char a = *p == '\\' ? '/' : *p, b = *s == '\\' ? '/' : *s;
        if (a != '?' && std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
        ++p;
        ++s;
    }
    // The name must be used up as well, so "a?" does not match "abc".
    return *s == 0;
}
