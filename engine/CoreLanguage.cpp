// The language chosen by option "LOC": the C library's locale, the code page, the fonts'
// character set and the file manager's language folder.
#include "core/Core.h"

#include "platform/system/CodePage.h"
#include "resources/FileManager.h"

#include <clocale>
#include <string>
#include <strings.h>

namespace
{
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
} // namespace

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
