/*
 * Turns a save file's bytes into a text listing with one line per field, or refuses the file.
 * CListing wraps a CReader over the buffer and reads, in this order, the header, an optional user
 * value, the thumbnail and a counted run of tagged chunks, appending each line to its public text.
 * Every read is followed by a Check, and any failed rule throws Refused, which ListSaveFile
 * catches to clear the listing and fill the error. Byte dumps and the thumbnail checksum read
 * m_Data directly at the reader's position, then move the reader past those bytes.
 */
#include "game/SaveListing.h"

#include "platform/files/Reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <zlib.h>

namespace save
{
namespace
{
// Thrown with the name of the field or rule that failed. It is caught only in ListSaveFile, which
// prefixes "refused: ".
struct Refused
{
    const char* what;
};

class CListing
{
public:
    // m_Data is the same buffer the reader walks, so an offset from m_In.Tell() indexes it
    // directly in Thumbnail and Bytes.
    CListing(const unsigned char* data, size_t size) : m_In(data, size), m_Data(data) {}

    void Run(bool thumbnail)
    {
        char signature[3];
        m_In.Read(signature, 3);
        // A file shorter than three bytes fails here, before the signature bytes are compared.
        Check("signature");
        if (std::memcmp(signature, "SAV", 3) != 0)
            throw Refused{"not a saved game (signature)"};
        uint8_t version = m_In.U8();
        // The count is signed. A negative count runs no chunk, and everything after the thumbnail
        // is then dumped as trailing bytes.
        int32_t count = m_In.I32();
        Check("header");
        Line("version " + std::to_string(version));
        Line("count " + std::to_string(count));
        Line("name " + QuoteText(Text("name")));
        Line("date " + QuoteText(Text("date")));
        User();
        if (thumbnail)
            Thumbnail();
        else
            Line("thumbnail none");
        // Chunk returns false only after tag 7 or 8 has consumed every remaining byte, so the
        // trailing dump below runs only when all counted chunks were ordinary.
        for (int32_t i = 0; i < count; ++i)
            if (!Chunk())
                return; // chunk 7 or 8 took the rest of the file
        if (m_In.Remaining())
            Bytes("trailing", m_In.Remaining());
    }

    // Built up by Line and read by ListSaveFile only after Run has returned without a refusal.
    std::string text;

private:
    void Line(const std::string& line) { text += line + "\n"; }
    void Check(const char* what)
    {
        if (!m_In.Ok())
            throw Refused{what};
    }
    // Reads a signed length and refuses it when it is negative (unless negativeIsEmpty) or larger
    // than the bytes left. For example, a length of 10 with 4 bytes left is refused, and -1 with
    // negativeIsEmpty becomes 0.
    int32_t Length(const char* what, bool negativeIsEmpty = false)
    {
        int32_t length = m_In.I32();
        Check(what);
        if (length < 0 && !negativeIsEmpty)
            throw Refused{what};
        if (length > 0 && uint64_t(length) > m_In.Remaining())
            throw Refused{what};
        return length < 0 ? 0 : length;
    }
    std::string Text(const char* what, bool negativeIsEmpty = false)
    {
        int32_t length = Length(what, negativeIsEmpty);
        std::string value;
        m_In.String(value, uint32_t(length));
        Check(what);
        return value;
    }
    // The "USR" block is optional. When fewer than three bytes remain or the marker differs, the
    // reader seeks back to at, so those bytes are read again as the thumbnail or chunks.
    void User()
    {
        char marker[3];
        if (m_In.Remaining() >= 3)
        {
            uint64_t at = m_In.Tell();
            m_In.Read(marker, 3);
            if (std::memcmp(marker, "USR", 3) == 0)
            {
                int32_t value = m_In.I32();
                Check("user value");
                Line("usr " + std::to_string(value));
                return;
            }
            m_In.Seek(at);
        }
        Line("usr none");
    }
    void Thumbnail()
    {
        int32_t width = m_In.I32();
        int32_t height = m_In.I32();
        Check("thumbnail size");
        if (width < 0 || height < 0)
            throw Refused{"thumbnail size"};
        // The size is computed in 64 bits so that two int32 sizes times 4 bytes per pixel cannot
        // wrap. For example, 160 by 120 gives 76800 bytes.
        uint64_t size = uint64_t(width) * uint64_t(height) * 4;
        if (size > m_In.Remaining())
            throw Refused{"thumbnail pixels"};
        uLong crc = crc32(0L, Z_NULL, 0);
        uint64_t at = m_In.Tell();
        while (size)
        {
            // zlib's crc32 takes a uInt length, so large thumbnails are summed in pieces of at
            // most 2^30 bytes.
            uInt piece = uInt(std::min<uint64_t>(size, 1u << 30));
            crc = crc32(crc, m_Data + at, piece);
            at += piece;
            size -= piece;
        }
        // The checksum does not move the reader, so it is moved past the pixels here.
        m_In.Seek(at);
        char line[96];
        std::snprintf(line, sizeof(line), "thumbnail %d %d crc32=%08lx", width, height, static_cast<unsigned long>(crc));
        Line(line);
    }
    // Dumps count bytes from the current position as hex, 32 per line, then skips them. For
    // example, 70 bytes give lines of 32, 32 and 6 bytes.
    void Bytes(const char* head, uint64_t count)
    {
        Line(std::string(head) + " bytes=" + std::to_string(count));
        uint64_t at = m_In.Tell();
        static const char DIGITS[] = "0123456789abcdef";
        for (uint64_t done = 0; done < count; done += 32)
        {
            std::string line = "  hex ";
            for (uint64_t i = done; i < count && i < done + 32; ++i)
            {
                unsigned char byte = m_Data[at + i];
                line += DIGITS[byte >> 4];
                line += DIGITS[byte & 15];
            }
            Line(line);
        }
        m_In.Skip(count);
    }
    // One chunk; false once a chunk has run to the end of the file.
    bool Chunk()
    {
        uint8_t tag = m_In.U8();
        Check("chunk tag");
        switch (tag)
        {
        case 1: {
            std::string name = Text("chunk name");
            float value = m_In.Float();
            Check("number");
            Line("chunk 1 number " + QuoteText(name) + " " + FloatText(value));
            return true;
        }
        case 2: {
            std::string name = Text("chunk name");
            // A length of zero or below is the empty text, without bytes.
            std::string value = Text("string value", true);
            Line("chunk 2 string " + QuoteText(name) + " " + QuoteText(value));
            return true;
        }
        case 3: {
            std::string name = Text("chunk name");
            uint8_t flag = m_In.U8();
            Check("boolean");
            Line("chunk 3 boolean " + QuoteText(name) + " " + std::to_string(flag));
            return true;
        }
        case 4:
            Line("chunk 4 item " + QuoteText(Text("item name")));
            return true;
        case 5:
            Line("chunk 5 table");
            Stream();
            return true;
        case 6:
            Journal();
            return true;
        // Both tags dump every remaining byte and stop the chunk loop, whatever the header count
        // still says.
        case 7:
        case 8:
            Bytes(tag == 7 ? "chunk 7" : "chunk 8", m_In.Remaining());
            return false;
        default:
            // Any tag outside 1 to 8 refuses the whole file, and no partial listing is returned.
            throw Refused{"unknown chunk tag"};
        }
    }
    // Items are 'n' with a float, 's' with a text, or 't' alone. Any other byte is put back by
    // Seek, so the next chunk reads it as its tag. The stream also ends at the end of the data.
    void Stream()
    {
        while (m_In.Remaining())
        {
            uint64_t at = m_In.Tell();
            uint8_t type = m_In.U8();
            if (type == 'n')
            {
                float value = m_In.Float();
                Check("stream number");
                Line("  n " + FloatText(value));
            }
            else if (type == 's')
                Line("  s " + QuoteText(Text("stream text")));
            else if (type == 't')
                Line("  t");
            else
            {
                m_In.Seek(at);
                return;
            }
        }
    }
    // The count must not be negative. Kinds 0 to 4 carry an id and two texts, while any other kind
    // is listed alone with nothing more read. Two page numbers follow the entries.
    void Journal()
    {
        Line("chunk 6 journal");
        int32_t count = m_In.I32();
        Check("journal count");
        if (count < 0)
            throw Refused{"journal count"};
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t kind = m_In.I32();
            Check("journal entry");
            if (kind < 0 || kind > 4)
            {
                Line("  entry " + std::to_string(kind));
                continue;
            }
            int32_t id = m_In.I32();
            Check("journal entry");
            std::string first = Text("journal text");
            std::string second = Text("journal text");
            Line("  entry " + std::to_string(kind) + " " + std::to_string(id) + " " + QuoteText(first) + " " +
                 QuoteText(second));
        }
        int32_t page = m_In.I32();
        int32_t pages = m_In.I32();
        Check("journal pages");
        Line("  page " + std::to_string(page) + " " + std::to_string(pages));
    }

    CReader m_In;
    const unsigned char* m_Data;
};
} // namespace

// Compares only the name after the last '/' or '\', without regard to case. For example,
// "saves/Quick.TMP" gives false and "a.tmp.sav" gives true.
bool NameHasThumbnail(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return !(base.size() >= 4 && strcasecmp(base.c_str() + base.size() - 4, ".tmp") == 0);
}

// A tab becomes \x09, a quote becomes \" and a backslash becomes \\. Bytes at 0x7F and above are
// also written as hex.
std::string QuoteText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c >= 0x20 && c <= 0x7E)
            out += char(c);
        else
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        }
    }
    return out + "\"";
}

std::string FloatText(float value)
{
    // NaN is handled first so that the sign of a NaN can never print as "-nan".
    if (std::isnan(value))
        return "nan";
    char text[64];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// On a refusal the listing is cleared and error is set. On success the listing is replaced and
// error is left as it was.
bool ListSaveFile(const unsigned char* data, size_t size, bool thumbnail, std::string& listing, std::string& error)
{
    CListing reader(data, size);
    try
    {
        reader.Run(thumbnail);
    }
    catch (const Refused& refused)
    {
        error = std::string("refused: ") + refused.what;
        listing.clear();
        return false;
    }
    listing = reader.text;
    return true;
}
} // namespace save
