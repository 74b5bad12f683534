// Saved games: "sav-dump FILE" lists a save file as the game's loader reads it; "sav-build DESC
// OUT" writes the save file that a description in the same text format describes.
#include "tools/datatool/Datatool.h"

#include "game/SaveFile.h"
#include "game/SaveListing.h"
#include "platform/system/Text.h"
#include "scene/SaveFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace datatool
{
namespace
{
struct BuildError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One line of the description, read token by token; single spaces separate the tokens.
class CLine
{
public:
    // The line is held by reference, so the string must outlive this reader; CBuilder passes
    // elements of m_Lines, which stay unchanged while it builds.
    CLine(const std::string& text, int number) : m_Text(text), m_Number(number) {}

    [[noreturn]] void Error(const std::string& what) const
    {
        throw BuildError("line " + std::to_string(m_Number) + ": " + what);
    }
    bool AtEnd() const { return m_Position >= m_Text.size(); }
    void End() const
    {
        // A line counts as complete only when the position has reached its end; any text left over
        // after the last field is rejected.
        if (!AtEnd())
            Error("unexpected text after the line's fields");
    }
    // The literal (a keyword with its spaces) must come next.
    bool Take(const char* literal)
    {
        size_t length = std::strlen(literal);
        // Nothing is consumed on a mismatch, so a caller can try several literals in turn from the
        // same position, as Chunk does with "7 bytes=" and "8 bytes=".
        if (m_Text.compare(m_Position, length, literal) != 0)
            return false;
        m_Position += length;
        return true;
    }
    void Expect(const char* literal)
    {
        if (!Take(literal))
            Error(std::string("expected \"") + literal + "\"");
    }
    void Space() { Expect(" "); }
    // A token up to the next space or the end.
    std::string Word()
    {
        // Only one space may separate tokens: with two spaces, the second call starts on a space,
        // gets an empty word and fails with "missing field".
        size_t end = m_Text.find(' ', m_Position);
        if (end == std::string::npos)
            end = m_Text.size();
        std::string word = m_Text.substr(m_Position, end - m_Position);
        m_Position = end;
        if (word.empty())
            Error("missing field");
        return word;
    }
    int64_t Integer(int64_t low, int64_t high)
    {
        std::string word = Word();
        // Word never returns an empty token, so reading word[0] is in bounds; a lone "-" fails
        // because nothing follows the sign.
        size_t i = word[0] == '-' ? 1 : 0;
        // At most 12 characters means at most 12 digits, below 10^12, so strtoll cannot overflow
        // before the range check.
        if (i == word.size() || word.size() > 12)
            Error("bad number \"" + word + "\"");
        for (size_t k = i; k < word.size(); ++k)
            if (word[k] < '0' || word[k] > '9')
                Error("bad number \"" + word + "\"");
        int64_t value = std::strtoll(word.c_str(), nullptr, 10);
        if (value < low || value > high)
            Error("number out of range \"" + word + "\"");
        return value;
    }
    int32_t I32() { return int32_t(Integer(INT32_MIN, INT32_MAX)); }
    float Float()
    {
        std::string word = Word();
        if (word == "nan")
        {
            // "nan" always gives this one 32-bit pattern, so the bytes written do not depend on
            // how strtof would parse it.
            uint32_t bits = 0x7FC00000u;
            float value;
            std::memcpy(&value, &bits, 4);
            return value;
        }
        if (word == "inf")
            return std::numeric_limits<float>::infinity();
        if (word == "-inf")
            return -std::numeric_limits<float>::infinity();
        // A decimal number: sign, digits with an optional point, an optional exponent.
        size_t i = 0;
        // Word never returns an empty token, so word[0] is in bounds. Text such as ".5" passes,
        // because digits after the point count too, but "." or "e5" alone has no digits and fails.
        if (word[i] == '+' || word[i] == '-')
            ++i;
        size_t digits = 0;
        while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
            ++i, ++digits;
        if (i < word.size() && word[i] == '.')
        {
            ++i;
            while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
                ++i, ++digits;
        }
        if (digits == 0)
            Error("bad number \"" + word + "\"");
        if (i < word.size() && (word[i] == 'e' || word[i] == 'E'))
        {
            ++i;
            if (i < word.size() && (word[i] == '+' || word[i] == '-'))
                ++i;
            size_t exponent = 0;
            while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
                ++i, ++exponent;
            if (exponent == 0)
                Error("bad number \"" + word + "\"");
        }
        if (i != word.size())
            Error("bad number \"" + word + "\"");
        errno = 0;
        return std::strtof(word.c_str(), nullptr); // rounded to the nearest float; overflow gives inf
    }
    std::string Quoted()
    {
        if (!Take("\""))
            Error("expected a quoted text");
        std::string text;
        for (;;)
        {
            if (AtEnd())
                Error("unterminated text");
            unsigned char c = static_cast<unsigned char>(m_Text[m_Position++]);
            if (c == '"')
                return text;
            if (c < 0x20 || c > 0x7E)
                Error("a byte outside 0x20-0x7e in a text must be written \\xhh");
            if (c != '\\')
            {
                text += char(c);
                continue;
            }
            if (AtEnd())
                Error("bad escape");
            char e = m_Text[m_Position++];
            if (e == '"' || e == '\\')
                text += e;
            else if (e == 'x' && m_Position + 2 <= m_Text.size() && HexValue(m_Text[m_Position]) >= 0 &&
                     HexValue(m_Text[m_Position + 1]) >= 0)
            {
                // Both digits were checked, so "\x41" adds one byte, 4*16+1 = 65.
                text += char(HexValue(m_Text[m_Position]) * 16 + HexValue(m_Text[m_Position + 1]));
                m_Position += 2;
            }
            else
                Error("bad escape");
        }
    }
    // Hex digit pairs to the end of the line (none is allowed).
    void HexBytes(std::vector<unsigned char>& out)
    {
        // The rest of the line is consumed whole, so every character must be a hex digit; for
        // example "0a1f" appends bytes 10 and 31.
        std::string rest = m_Text.substr(m_Position);
        m_Position = m_Text.size();
        if (rest.size() % 2)
            Error("odd number of hex digits");
        for (size_t i = 0; i < rest.size(); i += 2)
        {
            int high = HexValue(rest[i]), low = HexValue(rest[i + 1]);
            if (high < 0 || low < 0)
                Error("bad hex digit");
            out.push_back(static_cast<unsigned char>(high * 16 + low));
        }
    }

private:
    const std::string& m_Text;
    size_t m_Number;
    size_t m_Position = 0;
};

// Turns the description text into the save file's bytes. The header lines come first, then chunk
// entries, each of which may be followed by sub-lines indented two spaces, and an optional
// trailing entry at the end.
class CBuilder
{
public:
    explicit CBuilder(const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            // A final newline adds no empty line, because the loop stops when start reaches the
            // size; an empty line in the middle is kept and then refused by Next. A CR before the
            // LF stays in the line.
            m_Lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    // Builds the whole file in one pass; any problem throws BuildError, so no partial output
    // reaches the caller.
    std::vector<unsigned char> Build()
    {
        Header();
        int64_t chunks = 0;
        bool takesTheRest = false;
        while (m_Next < m_Lines.size())
        {
            CLine line = Next();
            // A trailing entry writes raw bytes after the chunks and must be the last line. It
            // does not count as a chunk.
            if (line.Take("trailing bytes="))
            {
                Bytes(line);
                if (m_Next < m_Lines.size())
                    Next().Error("\"trailing\" must be the last entry");
                break;
            }
            line.Expect("chunk ");
            ++chunks;
            if (Chunk(line))
            {
                if (m_Next < m_Lines.size())
                    Next().Error("a chunk 7 or 8 must be the last entry");
                takesTheRest = true;
                break;
            }
        }
        // The loader reads `count` chunks (none when it is negative), or fewer when a chunk 7 or 8
        // takes the rest of the file: any other count makes a file that reads otherwise.
        const int64_t read = std::max<int64_t>(m_Count, 0);
        // For example, count 3 with two chunks where the last is a chunk 7 passes, since 3 ≥ 2.
        // Count -1 reads as 0 and therefore fits only a description with no chunks.
        if (takesTheRest ? read < chunks : read != chunks)
            CLine(m_Lines[m_CountLine], int(m_CountLine) + 1)
                .Error("count " + std::to_string(m_Count) + " does not match the " + std::to_string(chunks) +
                       " chunks described");
        return m_Out.Data();
    }

private:
    CLine Next()
    {
        if (m_Next >= m_Lines.size())
            throw BuildError("the description ends too early");
        int number = int(m_Next) + 1;
        const std::string& text = m_Lines[m_Next++];
        CLine line(text, number);
        // Blank lines are errors rather than skipped, so each description line maps to exactly one
        // entry or sub-line.
        if (text.empty())
            line.Error("blank line");
        return line;
    }
    // Whether the next line is a sub-line beginning with that text (after the two spaces).
    bool NextIs(const char* head) const
    {
        // compare copes with a line shorter than the prefix and returns a mismatch.
        return m_Next < m_Lines.size() && m_Lines[m_Next].compare(0, 2 + std::strlen(head), std::string("  ") + head) == 0;
    }

    // Writes "SAV", the version byte, the count, the name and the date in that order. It then
    // writes an optional "USR" block and an optional thumbnail; "none" writes nothing for either.
    void Header()
    {
        CLine version = Next();
        version.Expect("version ");
        m_Out.Bytes("SAV", 3);
        m_Out.U8(uint8_t(version.Integer(0, 255)));
        version.End();
        // This records the count line's index before Next advances past it, so Build can later
        // report the count mismatch on that line.
        m_CountLine = m_Next;
        CLine count = Next();
        count.Expect("count ");
        m_Count = count.I32();
        m_Out.I32(m_Count);
        count.End();
        CLine name = Next();
        name.Expect("name ");
        m_Out.String(name.Quoted());
        name.End();
        CLine date = Next();
        date.Expect("date ");
        m_Out.String(date.Quoted());
        date.End();
        CLine user = Next();
        user.Expect("usr ");
        if (!user.Take("none"))
        {
            m_Out.Bytes("USR", 3);
            m_Out.I32(user.I32());
        }
        user.End();
        CLine thumbnail = Next();
        thumbnail.Expect("thumbnail ");
        if (thumbnail.Take("none"))
        {
            thumbnail.End();
            return;
        }
        int32_t width = int32_t(thumbnail.Integer(0, INT32_MAX));
        thumbnail.Space();
        int32_t height = int32_t(thumbnail.Integer(0, INT32_MAX));
        bool hasCrc = false;
        unsigned long expected = 0;
        // The crc32 is only a check of the pixel sub-lines and is never written to the output.
        if (!thumbnail.AtEnd())
        {
            thumbnail.Expect(" crc32=");
            std::string digits = thumbnail.Word();
            if (digits.size() != 8)
                thumbnail.Error("crc32 takes 8 hex digits");
            for (char c : digits)
            {
                if (HexValue(c) < 0)
                    thumbnail.Error("bad crc32");
                expected = expected * 16 + unsigned(HexValue(c));
            }
            hasCrc = true;
        }
        thumbnail.End();
        // Each side is at most INT32_MAX, so the product, times 4, is below 2^64 and cannot wrap
        // in uint64.
        const uint64_t size = uint64_t(width) * uint64_t(height) * 4;
        if (size > save::MAX_FILE_SIZE)
            thumbnail.Error("thumbnail too large");
        std::vector<unsigned char> pixels;
        // The pixel sub-line must be exactly "  px" or "  px" followed by a space, so a line such
        // as "  pxy" ends the pixel data instead.
        while (NextIs("px") && (m_Lines[m_Next].size() == 4 || m_Lines[m_Next][4] == ' '))
        {
            CLine px = Next();
            px.Expect("  px");
            if (!px.AtEnd())
            {
                px.Space();
                px.HexBytes(pixels);
            }
            if (pixels.size() > size)
                px.Error("more pixel bytes than the thumbnail holds");
        }
        if (pixels.size() != size)
            thumbnail.Error("the pixels do not make " + std::to_string(size) + " bytes");
        // A zero-size thumbnail keeps the initial crc32 value, which is 0, so "crc32=00000000"
        // matches a 0 x 0 thumbnail.
        uLong crc = crc32(0L, Z_NULL, 0);
        if (size)
            crc = crc32(crc, pixels.data(), uInt(size));
        if (hasCrc && crc != expected)
            thumbnail.Error("crc32 does not match the pixels");
        m_Out.I32(width);
        m_Out.I32(height);
        m_Out.Bytes(pixels.data(), pixels.size());
    }

    // One chunk entry; true for a chunk 7 or 8 (the last).
    bool Chunk(CLine& line)
    {
        // Each chunk writes its type byte first and then its fields. Types 1 to 3 pair a quoted
        // name with a value; type 4 has only the name.
        if (line.Take("1 number "))
        {
            m_Out.U8(1);
            m_Out.String(line.Quoted());
            line.Space();
            m_Out.Float(line.Float());
        }
        else if (line.Take("2 string "))
        {
            m_Out.U8(2);
            m_Out.String(line.Quoted());
            line.Space();
            m_Out.String(line.Quoted());
        }
        else if (line.Take("3 boolean "))
        {
            m_Out.U8(3);
            m_Out.String(line.Quoted());
            line.Space();
            m_Out.U8(uint8_t(line.Integer(0, 255)));
        }
        else if (line.Take("4 item "))
        {
            m_Out.U8(4);
            m_Out.String(line.Quoted());
        }
        else if (line.Take("5 table"))
        {
            // Table and journal heads have nothing after the keyword; their contents follow on
            // sub-lines.
            line.End();
            m_Out.U8(5);
            Stream();
        }
        else if (line.Take("6 journal"))
        {
            line.End();
            m_Out.U8(6);
            Journal(line);
        }
        else if (line.Take("7 bytes=") || line.Take("8 bytes="))
        {
            // Take has just matched, and m_Next - 1 is this line; in "chunk 7 bytes=..." the
            // character at index 6 is the digit, right after "chunk ".
            m_Out.U8(m_Lines[m_Next - 1][6] == '7' ? 7 : 8);
            Bytes(line);
            return true;
        }
        else
            line.Error("unknown chunk");
        line.End();
        return false;
    }

    // Reads table values until the first line that is not "  n ", "  s " or exactly "  t". That
    // line is left for Build to read as the next entry.
    void Stream()
    {
        while (NextIs("n ") || NextIs("s ") || (m_Next < m_Lines.size() && m_Lines[m_Next] == "  t"))
        {
            CLine value = Next();
            if (value.Take("  n "))
            {
                m_Out.U8('n');
                m_Out.Float(value.Float());
            }
            else if (value.Take("  s "))
            {
                m_Out.U8('s');
                m_Out.String(value.Quoted());
            }
            else
            {
                value.Expect("  t");
                m_Out.U8('t');
            }
            value.End();
        }
    }

    void Journal(CLine& head)
    {
        // Entries are buffered because the entry count has to be written before them and is known
        // only after all the sub-lines have been read.
        save::COutput body;
        int32_t count = 0;
        while (NextIs("entry "))
        {
            CLine entry = Next();
            entry.Expect("  entry ");
            int32_t kind = entry.I32();
            body.I32(kind);
            // Only kinds 0 to 4 carry a number and two texts; any other kind writes just its
            // 32-bit value.
            if (kind >= 0 && kind <= 4)
            {
                entry.Space();
                body.I32(entry.I32());
                entry.Space();
                body.String(entry.Quoted());
                entry.Space();
                body.String(entry.Quoted());
            }
            entry.End();
            if (count == INT32_MAX)
                entry.Error("too many entries");
            ++count;
        }
        // The error is reported on the "chunk 6 journal" line, which is why the head is passed in.
        if (!NextIs("page "))
            head.Error("the journal ends with a \"page\" line");
        CLine page = Next();
        page.Expect("  page ");
        body.I32(page.I32());
        page.Space();
        body.I32(page.I32());
        page.End();
        m_Out.I32(count);
        m_Out.Bytes(body.Data().data(), body.Size());
    }

    // "bytes=N" (already taken up to '='), then hex lines holding N bytes.
    void Bytes(CLine& line)
    {
        // The stated size is limited to save::MAX_FILE_SIZE before any hex line is read.
        int64_t count = line.Integer(0, int64_t(save::MAX_FILE_SIZE));
        line.End();
        std::vector<unsigned char> bytes;
        while (NextIs("hex") && (m_Lines[m_Next].size() == 5 || m_Lines[m_Next][5] == ' '))
        {
            CLine hex = Next();
            hex.Expect("  hex");
            if (!hex.AtEnd())
            {
                hex.Space();
                hex.HexBytes(bytes);
            }
            // Checking after each line stops at the first hex line that overshoots, and names that
            // line.
            if (int64_t(bytes.size()) > count)
                hex.Error("more bytes than bytes=");
        }
        if (int64_t(bytes.size()) != count)
            line.Error("the hex lines do not hold bytes=" + std::to_string(count));
        m_Out.Bytes(bytes.data(), bytes.size());
    }

    // m_Next is the index of the next unread description line. m_Count keeps the count as written,
    // which may be negative, for the final check.
    std::vector<std::string> m_Lines;
    size_t m_Next = 0;
    size_t m_CountLine = 0;
    int32_t m_Count = 0;
    save::COutput m_Out;
};

int SavDump(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("sav-dump");
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail("sav-dump", CannotRead(args[0]));
    std::string listing, error;
    // The file name, passed through save::NameHasThumbnail, decides the thumbnail flag given to
    // the lister; the listing and any error text come back through the output strings.
    if (!save::ListSaveFile(bytes.data(), bytes.size(), save::NameHasThumbnail(args[0]), listing, error))
        return Fail("sav-dump", args[0] + ": " + error);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    // The exit status is 0 only when flushing the listing succeeds.
    return std::fflush(stdout) == 0 ? 0 : Fail("sav-dump", "cannot write the listing");
}

int SavBuild(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("sav-build");
    std::vector<unsigned char> text;
    if (!ReadWholeFile(args[0], text))
        return Fail("sav-build", CannotRead(args[0]));
    std::vector<unsigned char> bytes;
    try
    {
        // The file's bytes are taken as the description text unchanged, with no decoding.
        CBuilder builder(std::string(text.begin(), text.end()));
        bytes = builder.Build();
    }
    catch (const BuildError& error)
    {
        // Description errors are prefixed with the description's path; other exceptions, such as
        // allocation failures, are reported without it.
        return Fail("sav-build", args[0] + ": " + error.what());
    }
    catch (const std::exception& error)
    {
        return Fail("sav-build", error.what());
    }
    // The output file is written only after the whole build has succeeded.
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail("sav-build", CannotWrite(args[1]));
    return 0;
}

// Turns any exception from reading or listing into a failure message and status. SavBuild already
// catches its own exceptions, so it is registered directly.
int SavDumpSafe(const std::vector<std::string>& args)
{
    try
    {
        return SavDump(args);
    }
    catch (const std::exception& error)
    {
        return Fail("sav-dump", error.what());
    }
}

Register dumpCommand("sav-dump", "FILE", SavDumpSafe);
Register buildCommand("sav-build", "DESCRIPTION.txt OUT", SavBuild);
} // namespace
} // namespace datatool
