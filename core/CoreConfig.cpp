// The engine's settings in config.ini beside the program.
#include "core/Core.h"

#include "platform/system/CodePage.h"
#include "platform/system/Ini.h"
#include "platform/system/Process.h"

#include <clocale>
#include <cstdlib>
#include <strings.h>

namespace
{
constexpr uint32_t INI_VALUE_SIZE = 260;

struct LanguageRow
{
    const char* loc;
    const char* locale;
    int32_t charSet;
    unsigned codePage;
    int32_t language;
};

// Compared in this order; the first match wins.
const LanguageRow LANGUAGES[] = {
    {"FR", "French", 0, 1252, 0},      {"UK", "english-uk", 0, 1252, 1}, {"US", "english-us", 0, 1252, 2},
    {"JP", "japanese", 128, 932, 4},   {"RU", "russian", 204, 1251, 3},  {"GE", "german", 0, 1252, 5},
    {"IT", "italian", 0, 1252, 6},     {"SP", "spanish", 0, 1252, 7},    {"HU", "hungarian", 238, 1250, 8},
};

std::string ReadRaw(const char* section, const char* key, const char* defaultValue, const std::string& path)
{
    char buffer[INI_VALUE_SIZE] = {};
    GetPrivateProfileStringA(section, key, defaultValue, buffer, INI_VALUE_SIZE, path.c_str());
    return buffer;
}
} // namespace

bool CCore::ReadIniString(const char* section, const char* key, std::string& value)
{
    value = ReadRaw(section, key, "", m_ConfigPath);
    return !value.empty();
}

bool CCore::WriteIniString(const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, m_ConfigPath.c_str());
    return true;
}

bool CCore::GetOption(const char* key, std::string& value) { return ReadIniString("OPTION", key, value); }

bool CCore::SetOption(const char* key, const char* value) { return WriteIniString("OPTION", key, value); }

void CCore::ReadConfiguration()
{
    m_ConfigPath = GetProgramFolder() + "config.ini";
    m_bDevMode = strcasecmp(ReadRaw("OPTION", "DEVMODE", "0", m_ConfigPath).c_str(), "1") == 0;
    if (m_bDevMode)
        m_InstallPath = GetProgramFolder();
    else
        m_InstallPath = ReadRaw("INSTALL", "PATH", "", m_ConfigPath);
    m_bDebugger = std::atoi(ReadRaw("OPTION", "DEBUGGER", "0", m_ConfigPath).c_str()) != 0;
    m_bFullScreen = std::atoi(ReadRaw("OPTION", "bFullScreen", "", m_ConfigPath).c_str()) != 0;
}

void CCore::ApplyLanguage()
{
    std::string loc;
    GetOption("LOC", loc);
    m_nCharSet = 0;
    m_nLanguage = 0;
    for (const LanguageRow& row : LANGUAGES)
    {
        if (strcasecmp(loc.c_str(), row.loc) != 0)
            continue;
        // Numbers keep the C form: scripts, logs and files write and read them with a dot.
        std::setlocale(LC_ALL, row.locale);
        std::setlocale(LC_NUMERIC, "C");
        SetACP(row.codePage);
        m_nCharSet = row.charSet;
        m_nLanguage = row.language;
        break;
    }
    m_FileManager.SetLanguage(m_nLanguage);
}
