/*
 * Finds and reads script files through the core's file manager, falling back to defaults when
 * there is no core.
 */
#include "script/ScriptFiles.h"

#include "core/Core.h"
#include "resources/FileManager.h"

#include <vector>

// Empty without a core.
std::string GetScriptDataFolder()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetFileManager()->GetRootPath() : std::string();
}

bool BuildCommonScriptPath(const std::string& name, std::string& path)
{
    CCore* core = CCore::GetCore();
    // Without a core the folder falls back to "CMN\\CMN\\". The name is appended directly, and
    // path is set even when the name fails the check.
    path = (core ? core->GetFileManager()->GetCommonFolder() : std::string("CMN\\CMN\\")) + name;
    return IsSafeDataFileName(name.c_str());
}

bool ReadScriptData(const char* name, std::string& content)
{
    // Cleared first, so every failure leaves the content empty.
    content.clear();
    CCore* core = CCore::GetCore();
    if (!name || !core)
        return false;
    std::vector<unsigned char> bytes;
    if (!core->GetFileManager()->ReadWholeFile(name, bytes))
        return false;
    // Bytes are copied unchanged, zero bytes included; the buffer is later run with its explicit
    // size.
    content.assign(bytes.begin(), bytes.end());
    return true;
}
