// Version resources of the system libraries this layer stands in for.
#include "platform/system/VersionInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
// The layout of a resource as this layer makes it.
struct VersionBlock
{
    // The seven letters and their terminating zero fill all eight bytes; VerQueryValueA compares
    // all eight before it accepts a block.
    char magic[8];      // "ALDVER1"
    WORD translation[2]; // language, code page
    char fileVersion[64];
};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Guards the version map for both Find and SetFileVersionText.
std::mutex g_Lock;
// The built-in answers: the libraries this layer stands in for.
std::map<std::string, std::string> DefaultVersions()
{
    return {
        {"dsound.dll", "4.08.01.0881"},
        // The DirectX 6 subset of DirectDraw that the display layer implements.
        {"ddraw.dll", "4.06.02.0436"},
        {"dinput.dll", "4.06.02.0436"},
    };
}
// Built from the defaults on first use and changed afterwards only by SetFileVersionText; its keys
// are lowercase file names.
std::map<std::string, std::string>& Versions()
{
    static std::map<std::string, std::string> versions = DefaultVersions();
    return versions;
}

// Looks up the lowercased last part of the path, so "C:\Dir\DSOUND.DLL" and "dsound.dll" reach the
// same entry. An entry whose text is empty counts as absent, which is how an empty text removes a
// resource.
bool Find(const char* file, std::string& text)
{
    if (!file)
        return false;
    std::string name = Lower(file);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    std::lock_guard<std::mutex> lock(g_Lock);
    auto it = Versions().find(name);
    if (it == Versions().end() || it->second.empty())
        return false;
    text = it->second;
    return true;
}
} // namespace

DWORD GetFileVersionInfoSizeA(const char* file, DWORD* handle)
{
    if (handle)
        *handle = 0;
    std::string text;
    // Every known file has a resource of the same fixed size, the whole block.
    return Find(file, text) ? sizeof(VersionBlock) : 0;
}

bool GetFileVersionInfoA(const char* file, DWORD, DWORD size, void* data)
{
    std::string text;
    // The buffer must hold the whole block; the handle argument is not used.
    if (!data || size < sizeof(VersionBlock) || !Find(file, text))
        return false;
    VersionBlock block{};
    std::memcpy(block.magic, "ALDVER1", 8);
    block.translation[0] = 0x0409;
    block.translation[1] = 0x04B0;
    // The block was zero-filled, so at most 63 characters are copied and the last byte stays a
    // terminator.
    std::strncpy(block.fileVersion, text.c_str(), sizeof block.fileVersion - 1);
    std::memcpy(data, &block, sizeof block);
    return true;
}

bool VerQueryValueA(const void* data, const char* subBlock, void** value, UINT* length)
{
    if (!data || !subBlock || !value)
        return false;
    auto* block = static_cast<VersionBlock*>(const_cast<void*>(data));
    if (std::memcmp(block->magic, "ALDVER1", 8) != 0)
        return false;
    // Queries match without regard to case, and only these two paths are known.
    std::string query = Lower(subBlock);
    if (query == "\\varfileinfo\\translation")
    {
        *value = block->translation;
        if (length)
            *length = sizeof block->translation;
        return true;
    }
    if (query == "\\stringfileinfo\\040904b0\\fileversion")
    {
        *value = block->fileVersion;
        if (length)
            *length = static_cast<UINT>(std::strlen(block->fileVersion) + 1);
        return true;
    }
    return false;
}

// Keys are lowercased so that Find matches them, but the path is not cut to its last part here. A
// null text puts back the built-in entry, or erases the key when there is none.
void SetFileVersionText(const std::string& file, const char* text)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    std::map<std::string, std::string> defaults = DefaultVersions();
    if (text)
        Versions()[Lower(file)] = text;
    else if (defaults.count(Lower(file)))
        Versions()[Lower(file)] = defaults[Lower(file)];
    else
        Versions().erase(Lower(file));
}
