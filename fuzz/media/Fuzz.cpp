// Reads the input as a gallery list: every entry kept has names that fit the gallery's records
// and a known type, and no entry comes from nothing.
#include "game/MediaList.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::vector<MediaEntry> entries = ReadMediaList(content);
    if (entries.size() > size)
        __builtin_trap();
    for (const MediaEntry& entry : entries)
        if (entry.m_First.size() > MAX_MEDIA_NAME || entry.m_Second.size() > MAX_MEDIA_NAME || entry.m_nType < 0 ||
            entry.m_nType > MEDIA_COMICS)
            __builtin_trap();
    return 0;
}
