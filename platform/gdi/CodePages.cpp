// Code pages of the character sets, read into Unicode through iconv once per page.
#include "platform/gdi/GdiInternal.h"
#include "platform/system/CodePage.h"

#include <iconv.h>

#include <cstdio>
#include <map>
#include <memory>

namespace gdi
{
namespace
{
// Marks the lead bytes of the double-byte pages 932, 936, 949, 950 and 1361. Any other page has no
// lead bytes, so Build treats it as single-byte and leaves its pair table empty.
bool IsLead(unsigned codePage, unsigned b)
{
    switch (codePage)
    {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

// Asks iconv for UTF-32LE output, which lets ConvertOne put a character together from four
// little-endian bytes. Pages 10000 and 1361 get their iconv names. Other pages try "CPn" and then
// "WINDOWS-n". The result is (iconv_t)-1 when both names fail, and Build checks for that.
iconv_t OpenDecoder(unsigned codePage)
{
    char name[32];
    if (codePage == 10000)
        std::snprintf(name, sizeof name, "MACINTOSH");
    else if (codePage == 1361)
        std::snprintf(name, sizeof name, "JOHAB");
    else
        std::snprintf(name, sizeof name, "CP%u", codePage);
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        std::snprintf(name, sizeof name, "WINDOWS-%u", codePage);
        cd = iconv_open("UTF-32LE", name);
    }
    return cd;
}

// One character of bytes; 0 when it does not convert to exactly one character.
char32_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t length)
{
    // Resets the decoder's shift state, so a state left by the previous byte or pair cannot change
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes non-const input, so the bytes are copied into a local buffer. When length is 1,
    // the second slot is filled but never read, because inLeft is 1.
    char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(length > 1 ? bytes[1] : 0)};
    char out[16];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = length;
    size_t outLeft = sizeof out;
    // A failed conversion or input left unread (for example, an incomplete pair) gives 0.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return 0;
    // Exactly four output bytes means exactly one UTF-32 character. More output would mean the
    // bytes stand for several characters.
    if (sizeof out - outLeft != 4)
        return 0;
    const unsigned char* o = reinterpret_cast<const unsigned char*>(out);
    // For example, the output bytes 41 00 00 00 give U+0041.
    return static_cast<char32_t>(o[0] | (o[1] << 8) | (o[2] << 16) | (static_cast<uint32_t>(o[3]) << 24));
}

std::unique_ptr<CodePageTable> Build(unsigned codePage)
{
    auto table = std::make_unique<CodePageTable>();
    table->codePage = codePage;
    for (unsigned b = 0; b < 256; ++b)
    {
        table->lead[b] = IsLead(codePage, b);
        // doubleByte becomes true as soon as one lead byte is seen, and it decides both the
        // fallback below and whether pairs is filled.
        table->doubleByte = table->doubleByte || table->lead[b];
    }
    iconv_t cd = OpenDecoder(codePage);
    const bool haveDecoder = cd != reinterpret_cast<iconv_t>(-1);
    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned char byte = static_cast<unsigned char>(b);
        char32_t c = 0;
        // ASCII bytes that are not lead bytes map to themselves without calling iconv. On a
        // double-byte page with a decoder, a lead byte keeps 0 here, because it only has a meaning
        // as part of a pair.
        if (b < 0x80 && !table->lead[b])
            c = b;
        else if (haveDecoder && !table->lead[b])
            c = ConvertOne(cd, &byte, 1);
        else if (!haveDecoder)
            c = b; // read as Latin-1
        // Bytes that the page leaves undefined keep their own value (as Windows shows them).
        if (c == 0 && !table->doubleByte)
            c = b;
        // Without a decoder, every byte, lead bytes included, is read as its own value.
        table->single[b] = c;
    }
    if (table->doubleByte)
    {
        // There are 65536 slots indexed by lead * 256 + trail, so a code 0xLLTT indexes the table
        // directly. Pairs with trail bytes below 0x40, pairs that don't convert, and every pair
        // when no decoder opened stay 0.
        table->pairs.assign(65536, 0);
        if (haveDecoder)
        {
            for (unsigned lead = 0; lead < 256; ++lead)
            {
                if (!table->lead[lead])
                    continue;
                for (unsigned trail = 0x40; trail < 256; ++trail)
                {
                    unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                    table->pairs[lead * 256 + trail] = ConvertOne(cd, bytes, 2);
                }
            }
        }
    }
    if (haveDecoder)
        iconv_close(cd);
    return table;
}
} // namespace

// Takes a pair only when a second byte exists, so a lead byte at the end of the text is decoded
// alone. On a page whose decoder opened, that gives 0.
char32_t CodePageTable::Decode(const uint8_t* p, size_t remaining, size_t& length) const
{
    if (remaining >= 2 && lead[p[0]])
    {
        length = 2;
        return pairs[p[0] * 256u + p[1]];
    }
    length = 1;
    return single[p[0]];
}

// Codes below 256 are single bytes. A larger code must have a lead byte as its high byte, so on
// page 932 the code 0x8140 reads pairs[0x8140]. A code with a high byte that is not a lead byte
// gives 0.
char32_t CodePageTable::DecodeCode(uint32_t code) const
{
    if (code < 256)
        return single[code];
    if (!doubleByte || code > 0xFFFF || !lead[code >> 8])
        return 0;
    return pairs[code];
}

const CodePageTable& GetCodePageTable(unsigned codePage)
{
    // Never destroyed: text drawn at the very end of the process still finds its table.
    static auto* tables = new std::map<unsigned, std::unique_ptr<CodePageTable>>();
    // The shared recursive lock keeps two threads from building the same page at once. A table is
    // built once and never replaced, so the returned reference stays valid.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // operator[] inserts an empty slot on the first request for a page, and the next line builds
    // it.
    auto& slot = (*tables)[codePage];
    if (!slot)
        slot = Build(codePage);
    return *slot;
}
} // namespace gdi

// Maps a font character set to the code page that Build decodes it with. DEFAULT_CHARSET follows
// GetACP, and unknown sets, like ANSI and SYMBOL, fall back to 1252.
unsigned CharSetCodePage(DWORD charSet)
{
    switch (charSet)
    {
    case ANSI_CHARSET:
        return 1252;
    case DEFAULT_CHARSET:
        return GetACP();
    case SYMBOL_CHARSET:
        return 1252;
    case 77: // MAC_CHARSET
        return 10000;
    case SHIFTJIS_CHARSET:
        return 932;
    case HANGUL_CHARSET:
        return 949;
    case JOHAB_CHARSET:
        return 1361;
    case GB2312_CHARSET:
        return 936;
    case CHINESEBIG5_CHARSET:
        return 950;
    case GREEK_CHARSET:
        return 1253;
    case TURKISH_CHARSET:
        return 1254;
    case VIETNAMESE_CHARSET:
        return 1258;
    case HEBREW_CHARSET:
        return 1255;
    case ARABIC_CHARSET:
        return 1256;
    case BALTIC_CHARSET:
        return 1257;
    case RUSSIAN_CHARSET:
        return 1251;
    case THAI_CHARSET:
        return 874;
    case EASTEUROPE_CHARSET:
        return 1250;
    case OEM_CHARSET:
        return 437;
    default:
        return 1252;
    }
}
