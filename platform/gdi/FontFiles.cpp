// Font files: the per-user font folder, fonts added to this process, the list of installed fonts.
#include "platform/gdi/GdiInternal.h"
#include "platform/files/Files.h"
#include "platform/files/Ini.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <set>

using namespace gdi;

namespace
{
// Section of the ini file under which SetInstalledFontValue, DeleteInstalledFontValue and
// GetInstalledFontValue keep their values.
const char* kInstalledFontsSection = "Fonts";

// Answers the variable when it is set and non-empty, else $HOME (or "." when HOME is unset or
// empty) followed by the fallback: with XDG_CONFIG_HOME unset and HOME=/home/u, "/.config" gives
// "/home/u/.config".
std::string HomeFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value)
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + fallback;
}

// The list of installed fonts lives beside the user's configuration.
std::string InstalledFontsFile()
{
    return HomeFolder("XDG_CONFIG_HOME", "/.config") + "/aldane/fonts.ini";
}

// Paths that AddFontResourceA registered; RemoveFontResourceA re-adds the rest from it after
// clearing fontconfig. A path added twice is kept once, so one removal forgets it.
std::set<std::string>& AddedFiles()
{
    static auto* files = new std::set<std::string>(); // never destroyed: the core's teardown at exit uses it
    return *files;
}
} // namespace

std::string GetUserFontsFolder() { return HomeFolder("XDG_DATA_HOME", "/.local/share") + "/fonts"; }

int AddFontResourceA(const char* fileName)
{
    // Before taking the lock, an empty or null name answers 0.
    if (!fileName || !*fileName)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FcInit();
    int faces = 0;
    // The scan counts the faces in the file before anything is registered, so a file that
    // fontconfig cannot read answers 0 and is never added; a collection can count more than one
    // face.
    FcFontSet* set = FcFontSetCreate();
    FcStrSet* dirs = FcStrSetCreate();
    if (FcFileScan(set, dirs, nullptr, nullptr, reinterpret_cast<const FcChar8*>(fileName), FcTrue))
        faces = set->nfont;
    FcStrSetDestroy(dirs);
    FcFontSetDestroy(set);
    if (faces <= 0)
        return 0;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(fileName)))
        return 0;
    // Cached resolutions may now pick another face, so the cache is dropped after each successful
    // add.
    AddedFiles().insert(fileName);
    FlushFaceCache();
    return faces;
}

BOOL RemoveFontResourceA(const char* fileName)
{
    if (!fileName)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // An unknown path answers FALSE and leaves fontconfig's application fonts untouched.
    if (AddedFiles().erase(fileName) == 0)
        return FALSE;
    // fontconfig forgets application fonts all at once: add back the others.
    FcConfigAppFontClear(nullptr);
    for (const std::string& file : AddedFiles())
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
    FlushFaceCache();
    return TRUE;
}

void BroadcastFontChange()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // Rescans the configuration if it changed on disk; the cached matches are then dropped so the
    // next font creation sees the change.
    FcInitBringUptoDate();
    FlushFaceCache();
}

BOOL SetInstalledFontValue(const char* valueName, const char* fileName)
{
    if (!valueName || !*valueName || !fileName)
        return FALSE;
    const std::string file = InstalledFontsFile();
    // Creates the folder that will hold the ini file (everything before the last '/').
    CreateDirectories(file.substr(0, file.find_last_of('/')));
    return WritePrivateProfileStringA(kInstalledFontsSection, valueName, fileName, file.c_str());
}

BOOL DeleteInstalledFontValue(const char* valueName)
{
    if (!valueName || !*valueName)
        return FALSE;
    // Deleting a value that is absent, or stored as an empty string, answers FALSE.
    if (GetInstalledFontValue(valueName).empty())
        return FALSE;
    return WritePrivateProfileStringA(kInstalledFontsSection, valueName, nullptr, InstalledFontsFile().c_str());
}

std::string GetInstalledFontValue(const char* valueName)
{
    if (!valueName || !*valueName)
        return {};
    return GetProfileText(kInstalledFontsSection, valueName, "", InstalledFontsFile());
}
