// Loads the input as a string file, through the engine's loader and the tools' strict reader.
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "resources/StringTable.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    folder.Write("CMN/CMN/Txt/ZP3.bin", data, size);
    CFileManager fm;
    fm.SetDevMode(true);
    fm.SetRootPath(folder.Path().c_str());
    fm.ReadFileList(nullptr);
    CStringManager strings(&fm);
    if (strings.Load("Txt\\ZP3.bin"))
    {
        size_t total = 0;
        for (auto& [id, entry] : strings.GetTable())
            total += std::string(strings.GetString(id)).size() + entry.m_Name.size();
        (void)total;
    }
    // A file the strict reader accepts is written back to the same listing.
    std::vector<CStringRecord> records;
    if (ParseStringFile(data, size, records))
    {
        std::vector<unsigned char> rebuilt;
        if (BuildStringFile(records, rebuilt))
        {
            std::vector<CStringRecord> again;
            if (!ParseStringFile(rebuilt.data(), rebuilt.size(), again) ||
                FormatStringListing(again) != FormatStringListing(records))
                std::abort();
        }
        std::vector<CStringRecord> listed;
        if (!ParseStringListing(FormatStringListing(records), listed) ||
            FormatStringListing(listed) != FormatStringListing(records))
            std::abort();
    }
    return 0;
}
