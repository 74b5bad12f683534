// Player profiles: one folder per player under "Users" beside the data folder, holding the
// player's options in "config.ini" (section "OPTIONS"), and the text commands that reach them.
#include "game/app/GameApp.h"

#include "core/Log.h"
#include "platform/files/Files.h"
#include "platform/files/Ini.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "scene/SaveManager.h"
#include "scene/Interface.h"
#include "script/ScriptFunction.h"
#include "sound/SoundStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
constexpr const char* OPTIONS_SECTION = "OPTIONS";
constexpr uint32_t INI_VALUE_SIZE = 260;
// The first profile's display name; the next ones take the following texts.
constexpr uint32_t TEXT_PROFILE_NAME = 187;
// A profile name is a folder's name: at most 255 bytes.
constexpr size_t MAX_PROFILE_NAME = 255;

// Where a key that could not be written is kept: the profile's name, then the key, which matches
// without regard to case as in the file.
std::string UnwrittenKey(const std::string& name, const char* key)
{
    std::string entry = name + '\n' + key;
    for (size_t i = name.size() + 1; i < entry.size(); ++i)
        if (entry[i] >= 'A' && entry[i] <= 'Z')
            entry[i] = char(entry[i] - 'A' + 'a');
    return entry;
}
} // namespace

bool CGameApp::IsValidProfileName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_PROFILE_NAME || name == "." || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

std::string CGameApp::GetUsersFolder()
{
    // "Users" lies beside the data folder, the file manager's root.
    std::string root = GetFileManager()->GetRootPath();
    for (char& c : root)
        if (c == '\\')
            c = '/';
    if (!root.empty() && root.back() != '/')
        root += '/';
    return std::filesystem::path(root + "../Users/").lexically_normal().string();
}

std::string CGameApp::GetProfileFolder(const std::string& name) { return GetUsersFolder() + name + "/"; }

int32_t CGameApp::GetProfileCount()
{
    std::string value;
    GetOption("nProfiles", value);
    return std::atoi(value.c_str());
}

bool CGameApp::ReadProfileKey(const std::string& name, const char* key, std::string& value)
{
    if (!IsValidProfileName(name) || !key)
        return false;
    const auto unwritten = m_UnwrittenProfileKeys.find(UnwrittenKey(name, key));
    if (unwritten != m_UnwrittenProfileKeys.end())
    {
        if (unwritten->second.empty())
            return false;
        value = unwritten->second;
        return true;
    }
    char buffer[INI_VALUE_SIZE] = {};
    const std::string file = GetProfileFolder(name) + "config.ini";
    GetPrivateProfileStringA(OPTIONS_SECTION, key, "", buffer, INI_VALUE_SIZE, file.c_str());
    if (!buffer[0])
        return false;
    value = buffer;
    return true;
}

bool CGameApp::WriteProfileKey(const std::string& name, const char* key, const char* value)
{
    if (!IsValidProfileName(name))
    {
        LogPrintf("Erreur( CGameApp \\ WriteProfileKey ) : nom de profil invalide !\n");
        return false;
    }
    const std::string file = GetProfileFolder(name) + "config.ini";
    if (WritePrivateProfileStringA(OPTIONS_SECTION, key, value, file.c_str()))
    {
        if (key)
            m_UnwrittenProfileKeys.erase(UnwrittenKey(name, key));
        return true;
    }
    LogPrintf("Erreur( CGameApp \\ WriteProfileKey ) : écriture de %s impossible !\n", file.c_str());
    // The setting holds for this run; a key that could not be removed reads as absent.
    if (key)
        m_UnwrittenProfileKeys[UnwrittenKey(name, key)] =
            std::string(value ? value : "").substr(0, INI_VALUE_SIZE - 1);
    return false;
}

bool CGameApp::CreateProfile(const std::string& name)
{
    if (!IsValidProfileName(name))
        return false;
    const std::string folder = GetProfileFolder(name);
    std::error_code error;
    std::filesystem::create_directory(GetUsersFolder(), error);
    // The profiles made so far are counted by the program's options; a users folder that holds
    // fewer (a new one beside a program that had another) numbers its first profile from 1.
    const int32_t count = std::min(GetProfileCount(), CountProfileFolders());
    // An existing profile folder is no new profile.
    if (!std::filesystem::create_directory(folder, error))
        return false;

    std::string use32, hardware, resolution;
    GetOption("bUse32BitsScreen", use32);
    GetOption("bUseHardware", hardware);
    GetOption("bScreenResolution", resolution);
    // A switch the program's options leave out is off, as the display reads it.
    for (std::string* flag : {&use32, &hardware})
        if (*flag != "1")
            *flag = "0";
    const char* text = GetStringManager()->GetString(TEXT_PROFILE_NAME + static_cast<uint32_t>(count));
    const struct
    {
        const char* key;
        std::string value;
    } defaults[] = {
        {"sName", text ? text : ""}, {"bSubtitle", "1"},          {"bContextualHelp", "1"},
        {"bUseHardware", hardware},  {"bUse32", use32},           {"nWarpSpeed", "2"},
        {"nResolution", resolution}, {"nVolume", "100"},          {"nAvatar", "1"},
    };
    for (const auto& entry : defaults)
        if (!WriteProfileKey(name, entry.key, entry.value.c_str()))
            return false;
    SetOption("nProfiles", std::to_string(count + 1).c_str());
    return true;
}

int32_t CGameApp::CountProfileFolders()
{
    int32_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(GetUsersFolder(), error), end; !error && entry != end;
         entry.increment(error))
        count += entry->is_directory(error) ? 1 : 0;
    return count;
}

void CGameApp::ApplyProfile(const std::string& name)
{
    m_ProfileName = name;
    // The saves are the profile's from now on, the quick save first of all, whether or not a page
    // has listed them yet.
    if (CSaveManager* saves = GetSaveManager())
        saves->SetProfile(name.c_str());
    // Each option keeps the engine's setting when the profile has no value for it.
    std::string use32, hardware, resolution;
    GetOption("bUse32BitsScreen", use32);
    GetOption("bUseHardware", hardware);
    GetOption("bScreenResolution", resolution);
    ReadProfileKey(name, "bUse32", use32);
    ReadProfileKey(name, "bUseHardware", hardware);
    ReadProfileKey(name, "nResolution", resolution);
    SetOption("bUse32BitsScreen", use32.c_str());
    SetOption("bScreenResolution", resolution.c_str());
    SetOption("bUseHardware", hardware.c_str());
    CScriptFunction::GfxEngineUpdate(std::atoi(hardware.c_str()), std::atoi(use32.c_str()), std::atoi(use32.c_str()),
                                     std::atoi(resolution.c_str()), 0);

    std::string value;
    if (ReadProfileKey(name, "nWarpSpeed", value))
        ApplySpeed(value.c_str());
    if (ReadProfileKey(name, "nVolume", value))
        CSystemMixer::Get().SetWaveVolume(static_cast<float>(std::atoi(value.c_str())) * 0.01f);
    // "bSubtitle" is the in-game interface page's subtitles switch, which the videos the core
    // starts and the voice-overs read: "0" clears it, "1" sets it, another value leaves it.
    if (ReadProfileKey(name, "bSubtitle", value) && (value[0] == '0' || value[0] == '1'))
    {
        if (CInterface* page = GetMainInterface())
            page->m_bSubTitles = value[0] == '1';
    }
}

bool CGameApp::FindFirstProfile(std::string& name)
{
    m_ProfileSearch.clear();
    m_nProfileSearch = 0;
    const std::string users = GetUsersFolder();
    if (!DirectoryExists(users))
        return false;
    m_ProfileSearch = ListFolder(users);
    return FindNextProfile(name);
}

bool CGameApp::FindNextProfile(std::string& name)
{
    if (m_nProfileSearch >= m_ProfileSearch.size())
        return false;
    const std::string& entry = m_ProfileSearch[m_nProfileSearch++];
    // The extension is what follows the last '.'.
    name = entry.substr(0, entry.rfind('.'));
    return true;
}
