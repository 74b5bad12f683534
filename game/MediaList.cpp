/*
 * Turns the bytes of the gallery's media list into entries. SplitMediaLines cuts the bytes at line
 * feeds and drops overlong lines. ParseMediaLine reads the words and number of each kept line, and
 * ReadMediaList keeps the lines that parse, in order. No state is shared between calls.
 */
#include "game/MediaList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <strings.h>

namespace
{
// The cast keeps bytes above 127 from reaching isspace as negative values.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next word of the text from pos on; empty at the end.
std::string NextWord(const std::string& text, size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// A signed decimal at pos, as "%d" reads one: blanks, a sign, digits (what follows them is left).
// Values beyond 32 bits stop at the nearest bound. False without a digit.
bool ReadNumber(const std::string& text, size_t pos, int32_t& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    int64_t magnitude = 0;
    // The limit is 2^31, so "-2147483648" reads exactly, and clamping each step keeps long digit
    // runs from overflowing int64. For example, "99999999999" gives 2147483647, and its negative
    // gives -2147483648.
    const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[pos] - '0'), limit);
    int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > std::numeric_limits<int32_t>::max())
        signed_value = std::numeric_limits<int32_t>::max();
    value = int32_t(signed_value);
    return true;
}
} // namespace

int32_t MediaTypeOfWord(const std::string& word)
{
    static const char* const WORDS[] = {"Picture", "Video", "Sound", "Bd"};
    // A word's index in WORDS is its type, so "VIDEO" gives 1.
    for (int32_t type = 0; type < 4; ++type)
        if (strcasecmp(word.c_str(), WORDS[type]) == 0)
            return type;
    return MEDIA_PICTURE;
}

bool ParseMediaLine(const std::string& line, MediaEntry& entry)
{
    // Cuts the text at the first NUL byte, so "Sound a\0b" reads as "Sound a".
    const std::string text = line.substr(0, std::strlen(line.c_str()));
    size_t pos = 0;
    const std::string type = NextWord(text, pos);
    if (type.empty())
        return false;
    const std::string first = NextWord(text, pos);
    const std::string second = NextWord(text, pos);
    // A name of exactly 63 characters passes, and one of 64 refuses the line.
    if (first.size() > MAX_MEDIA_NAME || second.size() > MAX_MEDIA_NAME)
        return false;
    int32_t number = -1;
    // ReadNumber takes pos by value and reads after SECOND. Without a second word, or without a
    // digit there, the number stays -1.
    if (!second.empty() && !ReadNumber(text, pos, number))
        number = -1;
    entry.m_nType = MediaTypeOfWord(type);
    entry.m_First = first;
    entry.m_Second = second;
    entry.m_nNumber = number;
    return true;
}

std::vector<std::string> SplitMediaLines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size())
    {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        // The length counts a CR before the line feed, so 254 characters plus a CR make 255 and
        // are dropped.
        if (end - start <= MAX_MEDIA_LINE)
            lines.push_back(content.substr(start, end - start));
        // A final line feed ends the loop without adding an empty line. Empty lines in between are
        // kept, and ParseMediaLine refuses them.
        start = end + 1;
    }
    return lines;
}

std::vector<MediaEntry> ReadMediaList(const std::string& content)
{
    std::vector<MediaEntry> entries;
    for (const std::string& line : SplitMediaLines(content))
    {
        MediaEntry entry;
        if (ParseMediaLine(line, entry))
            entries.push_back(entry);
    }
    return entries;
}
