/*
 * Answers the keyboard language id. An id stored through SetKeyboardLanguage wins when it is
 * nonzero. Otherwise the locale environment variables are matched by prefix against a table,
 * falling back to 1033.
 */
#include "platform/system/KeyboardLanguage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
std::atomic<uint16_t> g_language{0};

struct LocaleLanguage
{
    const char* prefix;
    uint16_t language;
};

// The French locales first (by country), then the languages alone.
const LocaleLanguage LOCALES[] = {
    {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132}, {"fr_MC", 6156}, {"fr", 1036},
    {"de", 1031},    {"es", 3082},    {"it", 1040},    {"nl", 1043},    {"en_GB", 2057}, {"en", 1033},
};

// Only the first variable that is set and non-empty is checked. If it matches no prefix the answer
// is 1033, and later variables are not read. The table lists country entries before the bare
// language, so LANG=fr_CA.UTF-8 gives 3084 rather than 1036.
uint16_t FromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        for (const LocaleLanguage& locale : LOCALES)
            if (std::strncmp(value, locale.prefix, std::strlen(locale.prefix)) == 0)
                return locale.language;
        return 1033;
    }
    return 1033;
}
} // namespace

uint16_t GetKeyboardLanguage()
{
    uint16_t language = g_language.load();
    return language ? language : FromEnvironment();
}

void SetKeyboardLanguage(uint16_t language) { g_language.store(language); }

bool IsFrenchLanguage(uint16_t language)
{
    return language == 1036 || language == 2060 || language == 4108 || language == 5132 || language == 6156;
}
