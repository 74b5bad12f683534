/*
 * Implements the Windows profile-string calls over plain text files. Each call reads the whole
 * file into lines and scans them for "[section]" headers and "key=value" lines, comparing names
 * without regard to case. Writes edit that line vector and replace the file whole through
 * ReplaceFile. Nothing is cached between calls. g_iniLock makes every read, and every write's
 * read-edit-replace, run one at a time within this process.
 */
#include "platform/files/Ini.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/HostFile.h"
#include "platform/system/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace
{
std::mutex g_iniLock;

// Only turns '\' into '/'; components are not matched without regard to case as Files.h does. A
// null name gives "".
std::string NativeName(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(std::string text)
{
    std::vector<std::string> lines;
    // A leading UTF-8 byte order mark is dropped so it does not become part of the first line.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    size_t start = 0;
    // A final "\n" yields no empty last line, while "a\n\nb" gives "a", "" and "b". A '\r' before
    // each '\n' is removed, so CRLF and LF files read the same.
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The lines of the file; a missing file has none. False when the file exists but cannot be read
// (a folder, no permission, a read error): it must not be taken for an empty one.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    if (GetHostPathKind(path) == HostPathKind::Missing)
        return true;
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(path, bytes))
        return false;
    lines = SplitLines(std::string(bytes.begin(), bytes.end()));
    return true;
}

// For reading: a file that cannot be read gives the defaults, as a missing one does.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    ReadLines(path, lines);
    return lines;
}

// A line "[name]" (the closing bracket may be missing) names a section.
std::optional<std::string> SectionOf(const std::string& line)
{
    // "  [ Video ] ; x" gives "Video", and "[Audio" gives "Audio".
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    size_t close = t.find(']');
    return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// A line "key=value" inside a section; anything else (comments, malformed lines) is skipped.
bool KeyOf(const std::string& line, std::string& key, std::string& value)
{
    std::string t = Trim(line);
    // Only a leading ';' makes a comment; a ';' after a value stays part of the value.
    if (t.empty() || t[0] == ';')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // Matching outer quotes are stripped, so `Name = "a b"` gives a b, while a value opened with '
    // and closed with " keeps both.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

std::optional<std::string> FindValue(const std::vector<std::string>& lines, const std::string& section,
                                     const std::string& key)
{
    // Membership is reset at every header, so keys under a second "[Video]" block are found too.
    // The first matching key in file order wins.
    bool inSection = false;
    for (const std::string& line : lines)
    {
        if (auto name = SectionOf(line))
        {
            inSection = SameTextNoCase(*name, section);
            continue;
        }
        std::string k, v;
        if (inSection && KeyOf(line, k, v) && SameTextNoCase(k, key))
            return v;
    }
    return std::nullopt;
}

uint32_t CopyOut(const std::string& value, char* out, uint32_t size)
{
    if (!out || size == 0)
        return 0;
    // Cut to size - 1 characters plus the terminator, so "abcdef" with size 4 writes "abc" and
    // returns 3.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return n;
}

// Copies a list of zero-terminated names ending with a second zero, cut to the buffer.
uint32_t CopyList(const std::vector<std::string>& names, char* out, uint32_t size)
{
    if (!out || size == 0)
        return 0;
    if (size == 1)
    {
        out[0] = 0;
        return 0;
    }
    // Each name gets its 0, and the list ends with one more. When a character would not leave room
    // for two zeros, two zeros are written and size - 2 is returned. For {"ab","cd"} and size 5
    // this gives "ab" followed by three zeros, and returns 3.
    uint32_t pos = 0;
    for (const std::string& name : names)
    {
        for (char c : name)
        {
            if (pos + 2 >= size)
            {
                out[pos] = 0;
                out[pos + 1] = 0;
                return size - 2;
            }
            out[pos++] = c;
        }
        if (pos + 2 >= size)
        {
            out[pos] = 0;
            out[pos + 1] = 0;
            return size - 2;
        }
        out[pos++] = 0;
    }
    out[pos] = 0;
    // An empty list still gets two zeros, with a count of 0.
    if (pos == 0 && size >= 2)
        out[1] = 0;
    return pos;
}

// The file replaced whole (platform/files/AtomicFile.h): the old one stays when anything fails.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    // Every line is written with CRLF, whatever line ends the file had.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return ReplaceFile(path, text.data(), text.size());
}

std::vector<std::string> SectionNames(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    for (const std::string& line : lines)
        if (auto name = SectionOf(line))
            names.push_back(*name);
    return names;
}

std::vector<std::string> KeyNames(const std::vector<std::string>& lines, const std::string& section)
{
    std::vector<std::string> names;
    bool inSection = false;
    for (const std::string& line : lines)
    {
        if (auto name = SectionOf(line))
        {
            inSection = SameTextNoCase(*name, section);
            continue;
        }
        std::string k, v;
        if (inSection && KeyOf(line, k, v))
            names.push_back(k);
    }
    return names;
}
} // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                                  uint32_t size, const char* fileName)
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    std::vector<std::string> lines = ReadLines(NativeName(fileName));
    // A null section gives the names of all sections, and a null key the key names of that
    // section, each as a double-zero list.
    if (!section)
        return CopyList(SectionNames(lines), out, size);
    if (!key)
        return CopyList(KeyNames(lines, section), out, size);
    if (auto value = FindValue(lines, section, key))
        return CopyOut(*value, out, size);
    std::string def = defaultValue ? defaultValue : "";
    // Trailing blanks are trimmed from the default only, not from values found in the file.
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.pop_back();
    return CopyOut(def, out, size);
}

uint32_t GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName)
{
    if (!section || !key)
        return static_cast<uint32_t>(defaultValue);
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> guard(g_iniLock);
        // The lock is released before the text is parsed.
        value = FindValue(ReadLines(NativeName(fileName)), section, key);
    }
    if (!value)
        return static_cast<uint32_t>(defaultValue);
    const char* p = value->c_str();
    // Optional sign, then "0x" hex or decimal digits, stopping at the first other character; no
    // digits gives 0. "0x1F" gives 31. "-12abc" gives 0u - 12, which reads as -12 when taken as
    // int.
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    uint32_t result = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
            result = result * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(*p))
                                                              ? *p - '0'
                                                              : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10);
    }
    else
    {
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            result = result * 10 + static_cast<uint32_t>(*p - '0');
    }
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName)
{
    // A null key removes the whole section, and a null value removes the key.
    if (!section || !fileName)
        return false;
    std::lock_guard<std::mutex> guard(g_iniLock);
    std::string path = NativeName(fileName);
    std::vector<std::string> lines;
    // An existing file that cannot be read is left alone rather than rebuilt from nothing.
    if (!ReadLines(path, lines))
        return false;

    // Locate the section: its header line and the line after its last key.
    long header = -1;
    size_t sectionEnd = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (auto name = SectionOf(lines[i]))
        {
            // Only the first section with a matching name is used. sectionEnd is the next header
            // of any name, and later blocks with the same name are untouched.
            if (header >= 0)
            {
                sectionEnd = i;
                break;
            }
            if (SameTextNoCase(*name, section))
                header = static_cast<long>(i);
        }
    }

    if (!key)
    {
        if (header < 0)
            return true;
        // Removes the header and everything up to the next header, comments and blank lines
        // included.
        lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(sectionEnd));
        return WriteLines(path, lines);
    }

    if (header < 0)
    {
        if (!value)
            return true;
        // A blank line separates the new section unless the file is empty or already ends with a
        // blank line.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.push_back("");
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(std::string(key) + "=" + value);
        return WriteLines(path, lines);
    }

    // Starting at the header means a section with no keys gets its new key right after the header.
    // Comments and blank lines after the last key stay after the inserted one.
    size_t lastKey = static_cast<size_t>(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < sectionEnd; ++i)
    {
        std::string k, v;
        if (!KeyOf(lines[i], k, v))
            continue;
        lastKey = i;
        if (SameTextNoCase(k, key))
        {
            // The value it already has: the file stays as it is, its line ends too.
            if (value && v == value)
                return true;
            if (value)
                lines[i] = k + "=" + value;
            else
                lines.erase(lines.begin() + static_cast<long>(i));
            return WriteLines(path, lines);
        }
    }
    if (!value)
        return true;
    lines.insert(lines.begin() + static_cast<long>(lastKey) + 1, std::string(key) + "=" + value);
    return WriteLines(path, lines);
}

std::string GetProfileText(const std::string& section, const std::string& key, const std::string& defaultValue,
                           const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    // Same lookup as GetPrivateProfileStringA, but with no length limit and no trimming of the
    // default.
    if (auto value = FindValue(ReadLines(NativeName(fileName.c_str())), section, key))
        return *value;
    return defaultValue;
}

std::vector<std::string> GetProfileSections(const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    return SectionNames(ReadLines(NativeName(fileName.c_str())));
}

std::vector<std::string> GetProfileKeys(const std::string& section, const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    return KeyNames(ReadLines(NativeName(fileName.c_str())), section);
}
