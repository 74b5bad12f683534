// Reads the input as a subtitle file in both formats (the brace format when it starts with '{',
// as the reader chooses, and the numbered format always), then asks each list for the texts of a
// few times: nothing may hang, crash or read outside the entries.
#include "movie/SubTitles.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    CSubTitleList brace;
    CSrtSubTitleList numbered;
    numbered.SetBaseTime(size ? float(data[0] % 120) : 100.0f);
    for (CSubTitleList* list : {static_cast<CSubTitleList*>(&brace), static_cast<CSubTitleList*>(&numbered)})
    {
        list->ReadBuffer(text, size);
        for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, 60.0f, 1e6f, 0.25f})
            if (!list->GetText(t))
                __builtin_trap();
        list->Rewind();
        // Lines of a numbered entry are joined by CR LF: a file of LF line ends grows by a byte a line.
        for (const SubTitleEntry& entry : list->GetEntries())
            if (std::strlen(list->GetText(entry.start + (entry.end - entry.start) / 2)) > 2 * size)
                __builtin_trap();
    }
    return 0;
}
