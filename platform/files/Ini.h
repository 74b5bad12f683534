// Private-profile (INI) files with the Windows rules: sections and keys are matched without
// regard to case, values are trimmed and lose one pair of enclosing quotes, a missing file,
// section or key gives the default, and writing keeps every other line. Files are written
// with CRLF line ends and replaced whole (platform/files/AtomicFile.h: a symbolic link and the
// file's permissions are kept). A file that exists but cannot be read reads as missing and is
// never written: a write to it fails and leaves it as it is.
// File names may use '\' or '/'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Copies the value (or the default) into out, cut to size - 1 characters and zero-terminated;
// answers the number of characters copied. A null section lists the section names, a null
// key lists the keys of the section, each zero-terminated, the list ending with a second zero.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                                  uint32_t size, const char* fileName);
// The value read as a decimal integer (leading digits, optional sign), or the default.
uint32_t GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
// Sets the key; a null value removes the key, a null key removes the section.
// Answers false when the file cannot be read or written; it is then unchanged.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

// Convenience forms of the same rules.
std::string GetProfileText(const std::string& section, const std::string& key, const std::string& defaultValue,
                           const std::string& fileName);
std::vector<std::string> GetProfileSections(const std::string& fileName);
std::vector<std::string> GetProfileKeys(const std::string& section, const std::string& fileName);
