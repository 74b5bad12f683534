// Reads every section and key of an arbitrary file, then rewrites a key and removes a section.
#include "FuzzTemp.h"
#include "platform/files/Ini.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    folder.Write("config.ini", data, size);
    const std::string file = folder.Path() + "/config.ini";
    char buffer[64];
    // Each key's value is read into a 64-byte buffer, so longer values come back cut; a null key
    // asks for the section's key list instead.
    for (const std::string& section : GetProfileSections(file))
    {
        for (const std::string& key : GetProfileKeys(section, file))
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer, file.c_str());
        GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer, sizeof buffer, file.c_str());
    }
    // A null section asks for the list of all section names.
    GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
    GetPrivateProfileIntA("OPTION", "LOG", 0, file.c_str());
    // Writes OPTION/LOG, then a null key and value delete the INSTALL section, and the last call
    // reads LOG back from the file both writes left.
    WritePrivateProfileStringA("OPTION", "LOG", "1", file.c_str());
    WritePrivateProfileStringA("INSTALL", nullptr, nullptr, file.c_str());
    GetPrivateProfileStringA("OPTION", "LOG", "", buffer, sizeof buffer, file.c_str());
    return 0;
}
