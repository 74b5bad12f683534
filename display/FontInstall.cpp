/*
 * Copies a font file into the per-user font folder, loads the copy with AddFontResourceA and, if
 * asked, records its file name under a value name; uninstalling removes the font, the value and
 * the copy. Both directions derive the installed path the same way, from the last component of the
 * given path, so installing and uninstalling one path name the same file.
 */
#include "display/FontInstall.h"

#include "platform/files/Files.h"
#include "platform/gdi/Gdi.h"

#include <filesystem>
#include <string>

namespace
{
// The installed copy of a font file: its file name and extension in the user's font folder.
// Empty when the path names no file.
std::string Destination(const char* path, std::string& fileName)
{
    // Only the text after the last separator counts: "fonts/Title.ttf" gives "Title.ttf". Empty,
    // "." and ".." are rejected, so the destination never names the folder itself or its parent.
    const std::string native = NativeSeparators(path);
    const size_t slash = native.find_last_of('/');
    fileName = slash == std::string::npos ? native : native.substr(slash + 1);
    // A drive letter without a folder ("C:font.ttf").
    if (fileName.size() > 2 && fileName[1] == ':')
        fileName = fileName.substr(2);
    if (fileName.empty() || fileName == "." || fileName == "..")
        return {};
    return GetUserFontsFolder() + "/" + fileName;
}
} // namespace

bool InstallFont(const char* path, bool registerFont, const char* valueName)
{
    if (!path || (registerFont && !valueName))
        return false;
    std::string fileName;
    const std::string destination = Destination(path, fileName);
    if (destination.empty())
        return false;
    CreateDirectories(GetUserFontsFolder());
    std::error_code error;
    // An existing copy is overwritten, so installing the same file again refreshes it; a failed
    // copy reports through error instead of throwing.
    std::filesystem::copy_file(ResolvePath(path), destination, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        return false;
    FlushPathCache();
    // AddFontResourceA answers how many fonts the file added; zero means the copy gave no usable
    // font.
    if (AddFontResourceA(destination.c_str()) == 0)
        return false;
    if (registerFont)
        SetInstalledFontValue(valueName, fileName.c_str());
    BroadcastFontChange();
    return true;
}

bool UninstallFont(const char* path, const char* valueName)
{
    if (!path)
        return false;
    std::string fileName;
    const std::string destination = Destination(path, fileName);
    if (destination.empty())
        return false;
    // The result is not checked, so the value is still removed and the copy still deleted when the
    // font was not loaded.
    RemoveFontResourceA(destination.c_str());
    if (valueName)
        DeleteInstalledFontValue(valueName);
    BroadcastFontChange();
    const bool deleted = DeleteFileA(destination);
    FlushPathCache();
    return deleted;
}
