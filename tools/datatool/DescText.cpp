/*
 * Turns description text into DescLine records and gives typed, checked access to their fields.
 * ParseDescription walks the text line by line and cuts each kept line into tokens with Piece: the
 * first token is the keyword, and later ones are plain words or KEY=VALUE pairs. The getters look
 * a key up and parse its value with ParseInt, ParseU32 or ParseFloat, and Floats and U32s build on
 * the comma split in Texts. Every failure throws DescError through Fail, prefixed with the line's
 * number.
 */
#include "tools/datatool/DescText.h"

#include "platform/system/Text.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace datatool
{
namespace
{
[[noreturn]] void Fail(int line, const std::string& message)
{
    throw DescError("line " + std::to_string(line) + ": " + message);
}

// Reads a plain or quoted piece starting at i; stops at a blank outside quotes or, when stopAtEquals,
// at the first '=' outside quotes.
std::string Piece(const std::string& s, size_t& i, bool stopAtEquals, int line, bool& sawEquals)
{
    std::string out;
    sawEquals = false;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t')
    {
        char c = s[i];
        if (c == '=' && stopAtEquals)
        {
            sawEquals = true;
            ++i;
            return out;
        }
        // A token can mix plain and quoted parts, so a"b c"d reads as "ab cd", and an '=' inside
        // quotes never ends a key.
        if (c != '"')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        ++i;
        bool closed = false;
        while (i < s.size())
        {
            char q = s[i++];
            if (q == '"')
            {
                closed = true;
                break;
            }
            if (q == '\\' && i < s.size())
            {
                char e = s[i];
                if (e == '"' || e == '\\')
                {
                    out.push_back(e);
                    ++i;
                    continue;
                }
                // \x takes effect only with two hex digits after it. Otherwise the backslash is
                // kept as itself, so "\x4" reads as the three characters \x4.
                if (e == 'x' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0)
                {
                    out.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
                    i += 3;
                    continue;
                }
            }
            out.push_back(q);
        }
        if (!closed)
            Fail(line, "unterminated quote");
    }
    return out;
}
} // namespace

// strtoll with base 0 reads decimal, 0x hex and leading-0 octal, so "08" is refused. Values from
// INT32_MIN to UINT32_MAX pass and keep their 32 bits: "0xFFFFFFFF" and "-1" both give -1, and
// ParseU32 turns either into 4294967295. Empty text is checked because strtoll would consume
// nothing and leave end on the terminator.
int32_t ParseInt(const std::string& text, int line)
{
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || v < INT32_MIN || v > UINT32_MAX)
        Fail(line, "not an integer: '" + text + "'");
    return int32_t(uint32_t(v));
}

uint32_t ParseU32(const std::string& text, int line) { return uint32_t(ParseInt(text, line)); }

float ParseFloat(const std::string& text, int line)
{
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end)
        Fail(line, "not a number: '" + text + "'");
    return v;
}

const std::string& DescLine::Name() const
{
    if (words.empty())
        Error("'" + keyword + "' needs a name");
    return words[0];
}

std::string DescLine::Text(const std::string& key, const std::string& fallback) const
{
    auto it = keys.find(key);
    return it == keys.end() ? fallback : it->second;
}

// The fallback is used only when the key is absent. A present empty value, as in "count=", goes to
// ParseInt and fails.
int32_t DescLine::Int(const std::string& key, int32_t fallback) const
{
    auto it = keys.find(key);
    return it == keys.end() ? fallback : ParseInt(it->second, number);
}

uint32_t DescLine::U32(const std::string& key, uint32_t fallback) const
{
    auto it = keys.find(key);
    return it == keys.end() ? fallback : ParseU32(it->second, number);
}

float DescLine::Float(const std::string& key, float fallback) const
{
    auto it = keys.find(key);
    return it == keys.end() ? fallback : ParseFloat(it->second, number);
}

// An empty or absent value gives no items. getline drops a final empty item, so it is added back:
// "1,2," gives "1", "2" and "".
std::vector<std::string> DescLine::Texts(const std::string& key) const
{
    std::vector<std::string> out;
    auto it = keys.find(key);
    if (it == keys.end() || it->second.empty())
        return out;
    std::stringstream in(it->second);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(item);
    if (it->second.back() == ',')
        out.push_back("");
    return out;
}

std::vector<float> DescLine::Floats(const std::string& key) const
{
    std::vector<float> out;
    for (const std::string& t : Texts(key))
        out.push_back(ParseFloat(t, number));
    return out;
}

std::vector<float> DescLine::Floats(const std::string& key, size_t n, std::vector<float> fallback) const
{
    if (!Has(key))
        return fallback;
    std::vector<float> v = Floats(key);
    if (v.size() != n)
        Error("'" + key + "' needs " + std::to_string(n) + " numbers");
    return v;
}

std::vector<uint32_t> DescLine::U32s(const std::string& key) const
{
    std::vector<uint32_t> out;
    for (const std::string& t : Texts(key))
        out.push_back(ParseU32(t, number));
    return out;
}

void DescLine::Allow(std::initializer_list<const char*> known) const
{
    // Only KEY=VALUE tokens are checked; plain words are not.
    for (const auto& [key, value] : keys)
    {
        bool ok = false;
        for (const char* k : known)
            ok = ok || key == k;
        if (!ok)
            Error("'" + keyword + "' has no field '" + key + "'");
    }
}

void DescLine::Error(const std::string& message) const { Fail(number, message); }

std::vector<DescLine> ParseDescription(const std::string& text)
{
    std::vector<DescLine> lines;
    std::stringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw))
    {
        // Lines are counted before any are skipped, so error numbers match the text's physical
        // lines even after blank and '#' lines.
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        size_t i = raw.find_first_not_of(" \t");
        if (i == std::string::npos || raw[i] == '#')
            continue;
        DescLine line;
        line.number = number;
        bool first = true;
        while (i < raw.size())
        {
            bool sawEquals = false;
            // Only tokens after the keyword split at '=', so a first token "x=y" is the keyword
            // itself. The value is read without stopping at '=', so a=b=c sets a to "b=c". "k= v"
            // sets k to an empty value and makes v a word, and a repeated key keeps its last
            // value.
            std::string piece = Piece(raw, i, !first, number, sawEquals);
            if (sawEquals)
            {
                if (piece.empty())
                    Fail(number, "a field without a name");
                bool unused = false;
                line.keys[piece] = Piece(raw, i, false, number, unused);
            }
            else if (first)
                line.keyword = piece;
            else
                line.words.push_back(piece);
            first = false;
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                ++i;
        }
        lines.push_back(line);
    }
    return lines;
}
} // namespace datatool
