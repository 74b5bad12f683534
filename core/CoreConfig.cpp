// The engine's settings in config.ini beside the program.
#include "core/Core.h"

#include "platform/files/Ini.h"
#include "platform/system/Process.h"

#include <cstdlib>
#include <strings.h>

namespace
{
constexpr uint32_t INI_VALUE_SIZE = 260;

// The key of a value in the values kept for the run: section and key names match without regard
// to case, as in the file.
std::string UnwrittenKey(const char* section, const char* key)
{
    std::string name = std::string(section ? section : "") + '\n' + (key ? key : "");
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

std::string ReadRaw(const char* section, const char* key, const char* defaultValue, const std::string& path)
{
    char buffer[INI_VALUE_SIZE] = {};
    GetPrivateProfileStringA(section, key, defaultValue, buffer, INI_VALUE_SIZE, path.c_str());
    return buffer;
}
} // namespace

bool CCore::ReadIniString(const char* section, const char* key, std::string& value)
{
    const auto unwritten = m_UnwrittenConfig.find(UnwrittenKey(section, key));
    value = unwritten != m_UnwrittenConfig.end() ? unwritten->second : ReadRaw(section, key, "", m_ConfigPath);
    return !value.empty();
}

bool CCore::WriteIniString(const char* section, const char* key, const char* value)
{
    const bool written = WritePrivateProfileStringA(section, key, value, m_ConfigPath.c_str());
    // A key that could not be removed (null value) reads as absent, as if it had been.
    if (written)
        m_UnwrittenConfig.erase(UnwrittenKey(section, key));
    else if (key)
        m_UnwrittenConfig[UnwrittenKey(section, key)] = std::string(value ? value : "").substr(0, INI_VALUE_SIZE - 1);
    return written;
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
