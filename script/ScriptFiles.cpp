#include "script/ScriptFiles.h"

#include "platform/files/Files.h"

#include <cstdio>

std::string GetScriptDataFolder() { return std::string(); }

std::string BuildCommonScriptPath(const std::string& name) { return GetScriptDataFolder() + "CMN\\CMN\\" + name; }

bool ReadScriptData(const char* name, std::string& content)
{
    content.clear();
    if (!name)
        return false;
    FILE* file = OpenFile(name, "rb");
    if (!file)
        return false;
    char block[8192];
    size_t got;
    while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
        content.append(block, got);
    std::fclose(file);
    return true;
}
