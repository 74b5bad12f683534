// Files by Windows path on a case-sensitive file system.
//
// A path may use '\' or '/' as separators; every component is matched against the folder's
// entries without regard to case (folder listings are cached and listed again on a miss).
// A path that begins with a drive letter ("D:\...") names a data disc: the letter maps to a
// mounted volume (see SetDriveRoot; by default the removable volumes found under /media,
// /run/media and /mnt, in order, from D: on). Other paths are native (absolute or relative to
// the working folder).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The native path of an existing file or folder, matching components without regard to case.
// Components that do not exist are kept as written (so the result can be created).
std::string ResolvePath(const std::string& path);
// Separators turned to '/', nothing else resolved.
std::string NativeSeparators(const std::string& path);

// A file by Windows path, with a C open mode; reading opens only a regular file (never a folder
// or a device: OpenHostFile, HostFile.h).
FILE* OpenFile(const std::string& path, const char* mode);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
int64_t GetFileSize(const std::string& path); // -1 when missing
// The time a regular file was last written, in nanoseconds since 1970; -1 when missing.
int64_t GetFileWriteTime(const std::string& path);
bool CreateDirectoryA(const std::string& path);  // one level; true when it exists afterwards
bool CreateDirectories(const std::string& path); // every missing level
bool DeleteFileA(const std::string& path);
bool RemoveDirectoryA(const std::string& path);
// Renames, replacing the destination.
bool MoveFileReplace(const std::string& from, const std::string& to);
// Renames only when nothing stands at the destination (false then, both left as they were).
bool MoveFileNoReplace(const std::string& from, const std::string& to);
// Names of the entries of a folder that match a pattern with '*' and '?' (case-insensitive),
// without "." and "..", sorted byte-wise.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern = "*");
// Whether a name matches a pattern with '*' and '?', without regard to case; '\' and '/' are
// the same character.
bool MatchFilePattern(const char* pattern, const char* name);
// Forgets the cached listings (after changes made behind the resolver's back).
void FlushPathCache();

// Data discs.
constexpr unsigned DRIVE_UNKNOWN = 0;
constexpr unsigned DRIVE_NO_ROOT_DIR = 1;
constexpr unsigned DRIVE_REMOVABLE = 2;
constexpr unsigned DRIVE_FIXED = 3;
constexpr unsigned DRIVE_CDROM = 5;

// Maps a drive letter to a native folder and volume label (an empty root removes it). Once
// called, only mapped letters exist (the automatic discovery is off).
void SetDriveRoot(char letter, const std::string& nativeRoot, const std::string& label);
void ClearDriveRoots();
// "D:\" style roots: DRIVE_CDROM for a mapped volume, DRIVE_NO_ROOT_DIR otherwise.
unsigned GetDriveTypeA(const std::string& root);
// The volume label of a drive root, false when the drive is not mapped.
bool GetVolumeLabel(const std::string& root, std::string& label);
// Letters of the mapped drives, in order.
std::string GetMappedDrives();
