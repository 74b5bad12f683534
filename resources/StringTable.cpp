/*
 * Converts between the binary string file that CStringManager loads and an editable tab-separated
 * listing. BuildStringFile writes records into the binary form, and ParseStringFile reads them
 * back, giving every record of an id the one name and text stored for that id. FormatStringListing
 * and ParseStringListing do the same for text lines of id, name, text and an optional value.
 * EscapeListingField and UnescapeListingField keep tabs, line breaks and control bytes out of the
 * raw fields.
 */
#include "resources/StringTable.h"
#include "platform/system/ByteOrder.h"

#include "platform/files/Reader.h"
#include "platform/system/Text.h"
#include "resources/StringManager.h"

#include <cstring>
#include <map>

namespace
{
// Rejects texts the file cannot hold. On reading, a zero byte would end the text early. The stored
// length is size + 1, so 65535 bytes, stored as STRING_MAX_LENGTH, is the most.
bool CheckText(const std::string& text, uint32_t id, const char* what, std::string* error)
{
    if (text.find('\0') != std::string::npos)
    {
        if (error)
            *error = "the " + std::string(what) + " of id " + std::to_string(id) + " holds a zero byte";
        return false;
    }
    if (text.size() >= STRING_MAX_LENGTH)
    {
        if (error)
            *error = "the " + std::string(what) + " of id " + std::to_string(id) + " is longer than 65535 bytes";
        return false;
    }
    return true;
}

// Accepts 1 to 10 decimal digits with no sign or spaces; ten digits fit in 64 bits, so the range
// test below catches values such as 4294967296.
bool ParseU32(const std::string& s, uint32_t& value)
{
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}
} // namespace

bool BuildStringFile(const std::vector<CStringRecord>& records, std::vector<unsigned char>& out, std::string* error,
                     uint32_t header)
{
    out.clear();
    // Maps each id to its last record, whose name and text the body stores, since a loader takes
    // the last record's lengths for an id.
    std::map<uint32_t, const CStringRecord*> last;
    for (const CStringRecord& r : records)
    {
        // Every record is checked before anything is written, so on failure out stays empty.
        if (!CheckText(r.name, r.id, "name", error) || !CheckText(r.text, r.id, "text", error))
            return false;
        last[r.id] = &r;
    }
    out.insert(out.end(), STRING_FILE_SIGNATURE, STRING_FILE_SIGNATURE + STRING_FILE_SIGNATURE_SIZE);
    AppendLE32(out, header);
    // The count covers every record, duplicates included, and each record writes its own lengths;
    // only the last record of an id has to match the body.
    AppendLE32(out, static_cast<uint32_t>(records.size()));
    for (const CStringRecord& r : records)
    {
        AppendLE32(out, r.id);
        AppendLE32(out, static_cast<uint32_t>(r.name.size() + 1));
        AppendLE32(out, static_cast<uint32_t>(r.text.size() + 1));
        AppendLE32(out, r.value);
    }
    // std::map visits ids in ascending order, the order in which readers expect the bodies.
    for (auto& [id, r] : last)
    {
        out.insert(out.end(), r->name.begin(), r->name.end());
        out.push_back(0);
        out.insert(out.end(), r->text.begin(), r->text.end());
        out.push_back(0);
    }
    return true;
}

bool ParseStringFile(const unsigned char* data, size_t size, std::vector<CStringRecord>& records, uint32_t* header,
                     std::string* error)
{
    records.clear();
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        records.clear();
        return false;
    };
    CReader in(data, size);
    char signature[STRING_FILE_SIGNATURE_SIZE];
    if (!in.Read(signature, sizeof signature) || std::memcmp(signature, STRING_FILE_SIGNATURE, sizeof signature) != 0)
        return fail("not a string file (signature \"STRv02.00.00\" missing)");
    uint32_t headerValue = in.U32();
    uint32_t count = in.U32();
    if (!in.Ok())
        return fail("string file cut short in its header");
    // The header value is handed out even when a later check fails.
    if (header)
        *header = headerValue;
    // Checking the size of the whole record table here lets the loop below read its 16-byte
    // records without testing each one.
    if (!in.Fits(count, 16))
        return fail("string file announces " + std::to_string(count) + " records but is too short for them");
    struct Lengths
    {
        uint32_t name, text;
    };
    std::map<uint32_t, Lengths> lengths;
    for (uint32_t i = 0; i < count; ++i)
    {
        CStringRecord r;
        r.id = in.U32();
        // A repeated id overwrites the lengths of its earlier record, matching the single name and
        // text the body holds for each id.
        Lengths& l = lengths[r.id];
        l.name = in.U32();
        l.text = in.U32();
        r.value = in.U32();
        records.push_back(r);
    }
    std::map<uint32_t, std::pair<std::string, std::string>> texts;
    for (auto& [id, len] : lengths)
    {
        std::string parts[2];
        uint32_t sizes[2] = {len.name, len.text};
        for (int k = 0; k < 2; ++k)
        {
            // A name or a text ends at its first zero within its length.
            if (!in.FixedString(parts[k], sizes[k]))
                return fail("string file cut short in the " + std::string(k ? "text" : "name") + " of id " +
                            std::to_string(id));
        }
        texts[id] = {parts[0], parts[1]};
    }
    // Every record of an id, duplicates included, gets that id's single name and text.
    for (CStringRecord& r : records)
    {
        r.name = texts[r.id].first;
        r.text = texts[r.id].second;
    }
    return true;
}

std::string EscapeListingField(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Bytes 0x80 and above pass unchanged. Other control bytes and DEL become a backslash,
            // x and two upper-case hex digits; for example, byte 0x1B gives \x1B.
            if (c < 0x20 || c == 0x7F)
            {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

bool UnescapeListingField(const std::string& field, std::string& text)
{
    text.clear();
    for (size_t i = 0; i < field.size(); ++i)
    {
        char c = field[i];
        if (c != '\\')
        {
            text += c;
            continue;
        }
        // A backslash that ends the field fails, as do an unknown escape and an x escape without
        // two hex digits.
        if (++i >= field.size())
            return false;
        switch (field[i])
        {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 'x':
        {
            int hi = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
            int lo = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            // Any byte can come back here, a zero byte too; CheckText in BuildStringFile then
            // rejects such a text.
            text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

std::string FormatStringListing(const std::vector<CStringRecord>& records)
{
    std::string out;
    // No value column is written, so parsing the listing back leaves each record's value as a new
    // CStringRecord has it.
    for (const CStringRecord& r : records)
    {
        out += std::to_string(r.id);
        out += '\t';
        out += EscapeListingField(r.name);
        out += '\t';
        out += EscapeListingField(r.text);
        out += '\n';
    }
    return out;
}

bool ParseStringListing(const std::string& listing, std::vector<CStringRecord>& records, std::string* error)
{
    records.clear();
    size_t start = 0;
    // Line numbers count from 1 and include skipped blank and comment lines, so errors name the
    // listing's real lines.
    int lineNumber = 0;
    while (start < listing.size())
    {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        // With a trailing newline, start reaches the size here and no empty last line is read.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (;;)
        {
            size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        auto fail = [&](const std::string& message) {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": " + message;
            // Clears the records gathered from earlier lines, so a failed parse answers none.
            records.clear();
            return false;
        };
        // Escaped fields hold no raw tab, so splitting on tabs is exact; a fourth field is the
        // optional value.
        if (fields.size() < 3 || fields.size() > 4)
            return fail("expected ID<TAB>NAME<TAB>TEXT");
        CStringRecord r;
        if (!ParseU32(fields[0], r.id))
            return fail("bad id '" + fields[0] + "'");
        if (!UnescapeListingField(fields[1], r.name) || !UnescapeListingField(fields[2], r.text))
            return fail("bad escape sequence");
        if (fields.size() == 4 && !ParseU32(fields[3], r.value))
            return fail("bad value '" + fields[3] + "'");
        records.push_back(std::move(r));
    }
    return true;
}
