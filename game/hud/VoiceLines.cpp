/*
 * Helpers for voiced lines. They map a sound name to its file, sort speakers into two name lists
 * or neither, and decide whether a subtitle is shown or scrambled. They also scramble text into
 * signs, put a price into the first integer conversion of a text, and append "@id[text]" lines to
 * a bounded link list. GetSpeakerKind's result is what MustScramble takes.
 */
#include "game/hud/VoiceLines.h"

#include "core/Core.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace voice
{
namespace
{
// Names are matched without regard to case by IsOneOf. A name in neither list is
// SpeakerKind::Other.
const char* const SELENITE_SPEAKERS[] = {"Insomniaque", "Insecte", "EruditSelenite", "GrandLunaire", "Technicien"};
const char* const CONQUE_SPEAKERS[] = {"Banni", "Voracia", "Sagittaria", "Mephitia", "Strangulica", "Gladiata", "Coq"};

// The signs that stand in for the letters of a scrambled text, in the order of the draw.
const unsigned char SCRAMBLE_SIGNS[8] = {'&', '~', '#', '@', '$', '%', 0xB0, '*'};

template <size_t N>
bool IsOneOf(const char* name, const char* const (&names)[N])
{
    for (const char* candidate : names)
        if (strcasecmp(name, candidate) == 0)
            return true;
    return false;
}
} // namespace

std::string GetVoiceFile(const std::string& soundName)
{
    // Matched without regard to case. Any other name becomes a path, e.g. "Intro" gives
    // OGG\Intro.ogg.
    if (strcasecmp(soundName.c_str(), "BLABLA.WAV") == 0)
        return FALLBACK_VOICE_FILE;
    return "OGG\\" + soundName + ".ogg";
}

SpeakerKind GetSpeakerKind(const char* speaker)
{
    // A null speaker is treated as Other.
    if (!speaker)
        return SpeakerKind::Other;
    if (IsOneOf(speaker, SELENITE_SPEAKERS))
        return SpeakerKind::Selenite;
    if (IsOneOf(speaker, CONQUE_SPEAKERS))
        return SpeakerKind::Conque;
    return SpeakerKind::Other;
}

bool MustShowSubtitle(const char* speaker, const std::string& soundName, bool subtitlesOn)
{
    const char* name = speaker ? speaker : "";
    // A null speaker counts as "", which matches none of the names below and so always shows.
    // "Player" shows when the sound name starts with "NV" in any case, or when subtitles are on.
    if (strcasecmp(name, "Player") == 0)
        return strncasecmp(soundName.c_str(), "NV", 2) == 0 || subtitlesOn;
    if (strcasecmp(name, "Off") == 0 || strcasecmp(name, "Erudit") == 0)
        return subtitlesOn;
    return true;
}

bool MustScramble(SpeakerKind kind, int32_t avatarSelenite, int32_t avatarConque)
{
    switch (kind)
    {
    case SpeakerKind::Selenite:
        // Selenite speech is scrambled only when both avatar values are zero. Conque speech is
        // scrambled when the Conque value alone is zero.
        return avatarSelenite == 0 && avatarConque == 0;
    case SpeakerKind::Conque:
        return avatarConque == 0;
    case SpeakerKind::Other:
        break;
    }
    return false;
}

bool IsKeptByScramble(unsigned char c)
{
    // Tabs, line breaks, the two listed high bytes and the punctuation in the string are kept. The
    // c != 0 test keeps strchr from matching the terminating zero.
    return c == '\t' || c == '\n' || c == '\r' || c == 0xA1 || c == 0xBF || (c != 0 && std::strchr(" !\"'(),-.:;?", c));
}

std::string ScrambleText(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (!IsKeptByScramble(static_cast<unsigned char>(c)))
            c = static_cast<char>(SCRAMBLE_SIGNS[GetRandom(8) & 7]);
    return out;
}

std::string FormatPrice(const std::string& text, int32_t price)
{
    std::string out;
    bool priced = false;
    // Only the first valid %d, %i or %u receives the price. "%%" becomes "%". Any other '%' is
    // copied as it stands, and the characters after it are copied on later passes.
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] != '%')
        {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%')
        {
            out += '%';
            i += 2;
            continue;
        }
        // A conversion: flags, width, precision and length, then its letter.
        size_t end = i + 1;
        while (end < text.size() && std::strchr("-+ #0", text[end]))
            ++end;
        size_t widthStart = end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // Width and precision are each limited to three digits, so a field is at most 999 wide and
        // fits the 2048-byte buffer.
        bool tooWide = end - widthStart > 3;
        if (end < text.size() && text[end] == '.')
        {
            size_t precisionStart = ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            tooWide = tooWide || end - precisionStart > 3;
        }
        while (end < text.size() && (text[end] == 'l' || text[end] == 'h'))
            ++end;
        // Example: "Costs %5ld gold" with 42 rebuilds the field as "%5d" and gives "Costs    42
        // gold".
        if (!priced && !tooWide && end < text.size() && std::strchr("diu", text[end]))
        {
            // The field is rebuilt from its checked characters with the length letters left
            // out, so that it formats exactly one int.
            std::string field;
            for (size_t k = i; k < end; ++k)
                if (text[k] != 'l' && text[k] != 'h')
                    field += text[k];
            // %i is rewritten as %d. For int both format the same.
            field += text[end] == 'u' ? 'u' : 'd';
            char number[2048];
            if (text[end] == 'u')
                std::snprintf(number, sizeof number, field.c_str(), static_cast<unsigned>(price));
            else
                std::snprintf(number, sizeof number, field.c_str(), static_cast<int>(price));
            out += number;
            priced = true;
            i = end + 1;
            continue;
        }
        out += text[i++];
    }
    return out;
}

bool CLinkList::Append(int32_t id, const char* text)
{
    // Once full, the list refuses every later line, even a short one.
    if (m_bFull)
        return false;
    std::string line = "@" + std::to_string(id) + "[" + (text ? text : "") + "]\r\n";
    // A line that would bring the size to CAPACITY or beyond is refused and marks the list full,
    // so the stored text stays below CAPACITY.
    if (m_Text.size() + line.size() >= CAPACITY)
    {
        m_bFull = true;
        return false;
    }
    m_Text += line;
    return true;
}
} // namespace voice
