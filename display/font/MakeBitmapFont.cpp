// Build-time converter: turns a console font (PSF version 1 or 2, gzip-compressed or not, 8
// pixels wide, 16 rows) into the built-in 256-glyph table of the bitmap font, in code page 437
// order. Glyphs are found through the font's Unicode table when it has one, else by position.
// Codes 0x00, 0x20 and 0xFF stay blank.
//
// Usage: MakeBitmapFont <font.psf[.gz]> <output.cpp>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The Unicode character of each code of code page 437 (0 for the blank codes).
const uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0000, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x0000,
};

bool ReadAll(const char* path, std::vector<uint8_t>& out)
{
    gzFile f = gzopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    gzclose(f);
    return n == 0;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// Decodes one UTF-8 sequence at d[i]; advances i. Returns 0xFFFFFFFF on a bad byte.
uint32_t Utf8(const std::vector<uint8_t>& d, size_t& i, size_t end)
{
    uint8_t b = d[i++];
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0)
        return 0xFFFFFFFF;
    uint32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 0; k < more; ++k)
    {
        if (i >= end)
            return 0xFFFFFFFF;
        c = c << 6 | (d[i++] & 0x3F);
    }
    return c;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s font.psf[.gz] output.cpp\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> d;
    if (!ReadAll(argv[1], d))
    {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }

    size_t glyphStart = 0, glyphCount = 0, charSize = 0, height = 0, width = 0;
    std::map<uint32_t, size_t> byChar; // Unicode character -> glyph
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04)
    {
        const uint8_t mode = d[2];
        glyphStart = 4;
        glyphCount = (mode & 1) ? 512 : 256;
        charSize = height = d[3];
        width = 8;
        const size_t tableAt = glyphStart + glyphCount * charSize;
        if ((mode & 6) && tableAt <= d.size())
        {
            // Little-endian 16-bit entries per glyph, sequences after 0xFFFE, glyph ends 0xFFFF.
            size_t glyph = 0;
            bool inSequence = false;
            for (size_t i = tableAt; i + 1 < d.size() && glyph < glyphCount; i += 2)
            {
                const uint16_t u = uint16_t(d[i] | d[i + 1] << 8);
                if (u == 0xFFFF)
                {
                    ++glyph;
                    inSequence = false;
                }
                else if (u == 0xFFFE)
                    inSequence = true;
                else if (!inSequence)
                    byChar.emplace(u, glyph);
            }
        }
    }
    else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572)
    {
        const uint32_t headerSize = Le32(d, 8), flags = Le32(d, 12);
        glyphStart = headerSize;
        glyphCount = Le32(d, 16);
        charSize = Le32(d, 20);
        height = Le32(d, 24);
        width = Le32(d, 28);
        const size_t tableAt = glyphStart + glyphCount * charSize;
        if ((flags & 1) && tableAt <= d.size())
        {
            size_t glyph = 0;
            bool inSequence = false;
            for (size_t i = tableAt; i < d.size() && glyph < glyphCount;)
            {
                if (d[i] == 0xFF)
                {
                    ++i;
                    ++glyph;
                    inSequence = false;
                }
                else if (d[i] == 0xFE)
                {
                    ++i;
                    inSequence = true;
                }
                else
                {
                    const uint32_t c = Utf8(d, i, d.size());
                    if (!inSequence && c != 0xFFFFFFFF)
                        byChar.emplace(c, glyph);
                }
            }
        }
    }
    else
    {
        std::fprintf(stderr, "%s: %s is not a console font\n", argv[0], argv[1]);
        return 1;
    }

    if (width != 8 || height != 16 || charSize != 16 || glyphCount < 256 ||
        glyphStart + glyphCount * charSize > d.size())
    {
        std::fprintf(stderr, "%s: %s is not an 8 x 16 font of 256 glyphs or more\n", argv[0], argv[1]);
        return 1;
    }

    uint8_t table[4096] = {};
    int missing = 0;
    for (int code = 0; code < 256; ++code)
    {
        if (code == 0x00 || code == 0x20 || code == 0xFF)
            continue;
        size_t glyph = size_t(code);
        if (!byChar.empty())
        {
            auto it = byChar.find(kCp437[code]);
            if (it == byChar.end())
            {
                ++missing;
                continue; // left blank
            }
            glyph = it->second;
        }
        std::memcpy(table + code * 16, &d[glyphStart + glyph * charSize], 16);
    }
    if (missing)
        std::fprintf(stderr, "%s: %d characters of code page 437 have no glyph in %s (left blank)\n", argv[0],
                     missing, argv[1]);

    std::string out = "// Generated at build time from a console font; do not edit.\n#include <cstdint>\n\n"
                      "extern const uint8_t kBuiltInBitmapFont[4096];\nconst uint8_t kBuiltInBitmapFont[4096] = {\n";
    char item[16];
    for (int i = 0; i < 4096; ++i)
    {
        std::snprintf(item, sizeof item, "0x%02X,%s", table[i], (i % 16) == 15 ? "\n" : " ");
        out += item;
    }
    out += "};\n";
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size())
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        if (f)
            std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
