/*
 * Converts text between the process's code page and Unicode, and folds the case of single-byte
 * characters in that page. Each conversion goes through Convert, which runs iconv and replaces
 * each byte that fails. Case tables are built on first use for each page: every high byte is
 * decoded with ToUnicode, passed through UnicodeUpper or UnicodeLower, and encoded back with
 * Convert, and the result is kept only when it comes back as exactly one byte. The current page
 * lives in an atomic that the headers' default arguments read through GetACP. Built tables are
 * cached under a mutex for the life of the process, so the references TablesFor returns stay
 * valid.
 */
#include "platform/system/CodePage.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>

namespace
{
// Read by GetACP. SetACP stores only pages that IconvName knows, so this always names a page that
// iconv can open.
std::atomic<unsigned> g_codePage{1252};

// A null answer marks a page as unknown: SetACP refuses it, and the conversions fall back to
// CP1252 for it.
const char* IconvName(unsigned codePage)
{
    switch (codePage)
    {
    case 1252:
        return "CP1252";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    default:
        return nullptr;
    }
}

// Simple case mapping of the Unicode ranges that the single-byte pages hold.
char32_t UnicodeUpper(char32_t c)
{
    // 0xF7 and 0xD7 are the division and multiplication signs, which are not letters, so both
    // ranges skip them. 0xFF has its capital outside Latin-1, at 0x178.
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    // In these ranges the capitals are the even code points and the small letters the odd ones, so
    // an odd value drops by one (0x101 → 0x100). The next two ranges have odd capitals instead
    // (0x13A → 0x139).
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    if (c >= 0x490 && c <= 0x4BF)
        return (c & 1) ? c - 1 : c;
    return c;
}

// Mirrors UnicodeUpper range by range, so a letter mapped up and then down comes back to itself.
char32_t UnicodeLower(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x490 && c <= 0x4BF)
        return (c & 1) ? c : c + 1;
    return c;
}

// Returns an empty string when iconv_open rejects either name. The output is filled in 1024-byte
// chunks. E2BIG only means the chunk is full, so the loop goes on with an empty buffer. Any other
// failure (an invalid or cut-off sequence) writes one replacement and steps past one input byte.
// toUnicode picks the replacement's form: four bytes of U+FFFD for UTF-32 output, '?' otherwise.
std::string Convert(const std::string& text, const char* to, const char* from, bool toUnicode)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    // iconv advances a non-const char pointer, so the input is copied into a string this function
    // owns.
    std::string in = text;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0)
    {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Whatever iconv converted before it stopped is kept, even on failure, so the replacement
        // lands after the good bytes.
        out.append(buffer, sizeof(buffer) - outLeft);
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // An invalid or incomplete sequence: replace one byte and go on.
            if (toUnicode)
            {
                char32_t bad = 0xFFFD;
                out.append(reinterpret_cast<const char*>(&bad), sizeof(bad));
            }
            else
                out.push_back('?');
            ++inPtr;
            --inLeft;
            // Clears iconv's shift state, so the skipped byte does not affect how the next ones
            // decode.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// Byte-to-byte maps, indexed by the unsigned byte value.
struct CaseTables
{
    std::array<char, 256> upper{};
    std::array<char, 256> lower{};
};

// Per-page tables of the 256 byte values, built once through iconv.
const CaseTables& TablesFor(unsigned codePage)
{
    // Both statics are shared by all callers. Elements of std::map do not move when later pages
    // are added, which keeps the returned references valid.
    static std::mutex lock;
    static std::map<unsigned, CaseTables> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto it = tables.find(codePage);
    if (it != tables.end())
        return it->second;
    // Starts as the identity map, so any byte without a confirmed mapping folds to itself.
    CaseTables t;
    for (int i = 0; i < 256; ++i)
    {
        t.upper[i] = static_cast<char>(i);
        t.lower[i] = static_cast<char>(i);
    }
    const char* name = IconvName(codePage);
    // On double-byte pages a lone high byte is not a character, so those pages, like unknown ones,
    // get ASCII folding only.
    bool dbcs = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    for (int i = 0; i < 256; ++i)
    {
        if (i < 128)
        {
            if (i >= 'a' && i <= 'z')
                t.upper[i] = static_cast<char>(i - 32);
            if (i >= 'A' && i <= 'Z')
                t.lower[i] = static_cast<char>(i + 32);
            continue;
        }
        if (!name || dbcs)
            continue;
        std::string byte(1, static_cast<char>(i));
        std::u32string u = ToUnicode(byte, codePage);
        // Skips bytes the page does not define, which come back as U+FFFD or as no code point at
        // all.
        if (u.size() != 1 || u[0] == 0xFFFD)
            continue;
        // Answers the page's byte for c, or -1 when c does not encode to exactly one byte or came
        // back as '?'. For example, in CP1251 a byte that decodes to U+0430 maps up to U+0410 and
        // then back to that letter's byte.
        auto back = [&](char32_t c) -> int {
            std::string utf32(reinterpret_cast<const char*>(&c), sizeof(c));
            std::string b = Convert(utf32, name, "UTF-32LE", false);
            return (b.size() == 1 && b[0] != '?') ? static_cast<unsigned char>(b[0]) : -1;
        };
        int up = back(UnicodeUpper(u[0]));
        int lo = back(UnicodeLower(u[0]));
        if (up >= 0)
            t.upper[i] = static_cast<char>(up);
        if (lo >= 0)
            t.lower[i] = static_cast<char>(lo);
    }
    // The insert happens while the mutex is still held, so a page's table is only ever built and
    // stored once.
    return tables.emplace(codePage, t).first->second;
}
} // namespace

unsigned GetACP() { return g_codePage.load(); }

bool SetACP(unsigned codePage)
{
    if (!IconvName(codePage))
        return false;
    g_codePage.store(codePage);
    return true;
}

// Lead-byte ranges of each double-byte page. A single-byte or unknown page has no lead bytes.
bool IsDBCSLeadByteEx(unsigned codePage, uint8_t byte)
{
    switch (codePage)
    {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

bool IsDBCSLeadByte(uint8_t byte) { return IsDBCSLeadByteEx(GetACP(), byte); }

// A character counts 2 bytes only when both bytes are in range and the second is not NUL. A lead
// byte at the end of the text, or one followed by NUL, counts 1. For example, "\x82" with
// remaining 1 gives 1.
size_t CharLength(unsigned codePage, const char* text, size_t remaining)
{
    if (remaining == 0)
        return 0;
    if (remaining >= 2 && IsDBCSLeadByteEx(codePage, static_cast<uint8_t>(text[0])) && text[1] != 0)
        return 2;
    return 1;
}

char CharUpperCp(unsigned codePage, char c) { return TablesFor(codePage).upper[static_cast<unsigned char>(c)]; }

char CharLowerCp(unsigned codePage, char c) { return TablesFor(codePage).lower[static_cast<unsigned char>(c)]; }

// Steps through the text one character at a time and leaves two-byte characters untouched. A trail
// byte can fall in the ASCII letter range, and folding it would change the character.
static std::string MapCase(const std::string& text, unsigned codePage, bool upper)
{
    const CaseTables& t = TablesFor(codePage);
    std::string out = text;
    for (size_t i = 0; i < out.size();)
    {
        size_t n = CharLength(codePage, out.data() + i, out.size() - i);
        if (n == 1)
            out[i] = (upper ? t.upper : t.lower)[static_cast<unsigned char>(out[i])];
        i += n;
    }
    return out;
}

std::string UpperCase(const std::string& text, unsigned codePage) { return MapCase(text, codePage, true); }

std::string LowerCase(const std::string& text, unsigned codePage) { return MapCase(text, codePage, false); }

// An unknown page is decoded as CP1252. iconv writes four little-endian bytes per code point, and
// they are put back together here. Integer division drops any incomplete group at the end.
std::u32string ToUnicode(const std::string& text, unsigned codePage)
{
    const char* name = IconvName(codePage);
    if (!name)
        name = "CP1252";
    std::string raw = Convert(text, "UTF-32LE", name, true);
    std::u32string out(raw.size() / 4, 0);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char32_t>(static_cast<unsigned char>(raw[i * 4]) |
                                       (static_cast<unsigned char>(raw[i * 4 + 1]) << 8) |
                                       (static_cast<unsigned char>(raw[i * 4 + 2]) << 16) |
                                       (static_cast<uint32_t>(static_cast<unsigned char>(raw[i * 4 + 3])) << 24));
    return out;
}

// Encodes each code point as UTF-8 by hand. For example, 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9.
std::string ToUtf8(const std::string& text, unsigned codePage)
{
    std::string out;
    for (char32_t c : ToUnicode(text, codePage))
    {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Uses the same CP1252 fallback as ToUnicode. Input that iconv cannot convert turns into '?', one
// per byte skipped.
std::string FromUtf8(const std::string& utf8, unsigned codePage)
{
    const char* name = IconvName(codePage);
    if (!name)
        name = "CP1252";
    return Convert(utf8, name, "UTF-8", false);
}
