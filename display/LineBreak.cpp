/*
 * Finds where an overflowing line of multibyte text must end. TextChars steps forward and backward
 * through double-byte text with the lead-byte test, and TextCharSet matches the character at a
 * pointer against a table of one- or two-byte codes. The Western breaker walks back from the first
 * character that does not fit to the nearest run of blanks or tabs. The Asian breaker breaks at
 * that character and then moves the point with its hanging, cannot-end and cannot-start sets. Each
 * language subclass only hands its static tables to the shared Asian rule.
 */
#include "display/LineBreak.h"

#include "display/TextManager.h"
#include "platform/system/CodePage.h"

namespace
{
// Reads the byte as unsigned, so lead-byte tests and comparisons with table values above 0x7F work
// where char is signed.
inline uint8_t Byte(const char* p) { return static_cast<uint8_t>(*p); }

// Japanese (Shift-JIS).
const uint16_t kJapaneseHanging[] = {0x2C, 0x2E, 0xA1, 0xA4, 0x8141, 0x8142, 0x8143, 0x8144};
const uint16_t kJapaneseCannotEnd[] = {0x24,   0x28,   0x5B,   0x5C,   0x7B,   0xA2,   0x8165,
                                       0x8167, 0x8169, 0x816B, 0x816D, 0x816F, 0x8171, 0x8173,
                                       0x8175, 0x8177, 0x8179, 0x818F, 0x8190, 0x8192};
const uint16_t kJapaneseCannotStart[] = {
    0x21,   0x25,   0x29,   0x2C,   0x2E,   0x3F,   0x5D,   0x7D,   0xA1,   0xA3,   0xA4,   0xA5,   0xA7,   0xA8,
    0xA9,   0xAA,   0xAB,   0xAC,   0xAD,   0xAE,   0xAF,   0xB0,   0xDE,   0xDF,   0x8141, 0x8142, 0x8143, 0x8144,
    0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166,
    0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x818B, 0x818C, 0x818D, 0x818E,
    0x8191, 0x8193, 0x81F1, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340,
    0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396};

// Simplified Chinese (GB2312).
const uint16_t kSimplifiedHanging[] = {0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D};
const uint16_t kSimplifiedCannotEnd[] = {0x28,   0x5B,   0x7B,   0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8,
                                         0xA1BA, 0xA1BC, 0xA1BE, 0xA3A8, 0xA3AE, 0xA3B0, 0xA3B1, 0xA3B2, 0xA3B3,
                                         0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3DB, 0xA3FB};
const uint16_t kSimplifiedCannotStart[] = {
    0x21,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA1A2, 0xA1A3,
    0xA1A4, 0xA1A5, 0xA1A6, 0xA1A7, 0xA1A8, 0xA1A9, 0xA1AA, 0xA1AB, 0xA1AC, 0xA1AD, 0xA1AF,
    0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF, 0xA1C3, 0xA3A1, 0xA3A2,
    0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD};

// Traditional Chinese (Big5).
const uint16_t kTraditionalHanging[] = {0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D};
const uint16_t kTraditionalCannotEnd[] = {0x28,   0x5B,   0x7B,   0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165, 0xA167,
                                          0xA169, 0xA16B, 0xA16D, 0xA16F, 0xA171, 0xA173, 0xA175, 0xA177, 0xA179,
                                          0xA17B, 0xA17D, 0xA1A1, 0xA1A3, 0xA1A5, 0xA1A7, 0xA1A9, 0xA1AB};
const uint16_t kTraditionalCannotStart[] = {
    0x21,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA141, 0xA142, 0xA143,
    0xA144, 0xA145, 0xA146, 0xA147, 0xA148, 0xA149, 0xA14A, 0xA14B, 0xA14C, 0xA14D, 0xA14E, 0xA14F,
    0xA150, 0xA151, 0xA152, 0xA153, 0xA154, 0xA155, 0xA156, 0xA157, 0xA158, 0xA159, 0xA15A, 0xA15B,
    0xA15C, 0xA15E, 0xA160, 0xA162, 0xA164, 0xA166, 0xA168, 0xA16A, 0xA16C, 0xA16E, 0xA170, 0xA172,
    0xA174, 0xA176, 0xA178, 0xA17A, 0xA17C, 0xA17E, 0xA1A2, 0xA1A4, 0xA1A6, 0xA1A8, 0xA1AA, 0xA1AC};

// Korean.
const uint16_t kKoreanCannotEnd[] = {0x28,   0x5B,   0x5C,   0x7B,   0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6,
                                     0xA1B8, 0xA1BA, 0xA1BC, 0xA3A4, 0xA3A8, 0xA3DB, 0xA3DC, 0xA3FB};
const uint16_t kKoreanCannotStart[] = {0x21,   0x25,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,
                                       0x7D,   0xA1A2, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB,
                                       0xA1BD, 0xA1C6, 0xA1C7, 0xA1C8, 0xA1C9, 0xA1CB, 0xA3A1, 0xA3A5, 0xA3A9,
                                       0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DC, 0xA3DD, 0xA3FD};

// Takes the count from the array's type, so a set can never disagree with the length of its table.
template <size_t N> constexpr TextCharSet Set(const uint16_t (&entries)[N]) { return TextCharSet{entries, N}; }

// Upper-cases only the bytes a to z; every other byte comes back unchanged.
inline uint8_t Fold(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }
} // namespace

namespace TextChars
{
// A lead byte followed by 0 or the end character counts as a one-byte character, so stepping never
// passes over the terminator of a cut-off pair.
const char* Next(const char* p, char endChar)
{
    if (IsDBCSLeadByte(Byte(p)) && p[1] != 0 && p[1] != endChar)
        return p + 2;
    return p + 1;
}

size_t Length(const char* p, char endChar) { return static_cast<size_t>(Next(p, endChar) - p); }

const char* Prev(const char* start, const char* p)
{
    // Null stands for "no character before" and is what both breakers test to stop at the
    // paragraph start.
    if (!start || !p || p <= start)
        return nullptr;
    const char* q = p - 1;
    // q ends a character. When the bytes just before it are lead bytes, count them: the run
    // begins a character (the byte before it cannot be a lead byte), so the bytes pair up from
    // its first one, and q is a trail byte exactly when the run is odd.
    size_t leads = 0;
    // With bytes L1 L2 T, both lead bytes, and q at T, the run L1 L2 counts 2, so L1 L2 is a pair
    // and T stands alone; with only L T the count is 1 and the answer is L.
    for (const char* r = q; r > start && IsDBCSLeadByte(Byte(r - 1)); --r)
        ++leads;
    return (leads & 1) ? q - 1 : q;
}
} // namespace TextChars

bool TextCharSet::Contains(const char* p) const
{
    // Letter case is ignored for single-byte characters only; a two-byte character compares
    // its bytes as they are.
    const uint8_t b0 = Fold(Byte(p));
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t e = entries[i];
        // An entry below 0x100 is one byte and is compared with the folded first byte at p only;
        // the byte after p is not looked at.
        if (e < 0x100)
        {
            if (b0 == Fold(static_cast<uint8_t>(e)))
                return true;
        }
        else if (Byte(p) == (e >> 8) && Byte(p + 1) == (e & 0xFF))
        {
            return true;
        }
    }
    return false;
}

// Walks back from the first character that does not fit to the nearest run of break characters or
// tabs and answers the run's first character, with skip holding the run's length so the caller can
// pass over it. blanks counts the break characters of every run walked, tab runs excepted,
// including a run kept because a mark follows it; skip counts only the chosen run.
const char* CWesternLineBreaker::FindBreak(const char* paragraph, const char* overflow, int& blanks, int& skip)
{
    blanks = 0;
    skip = 0;
    const char breakChar = static_cast<char>(m_pFont->GetBreakChar());
    const char tab = static_cast<char>(m_pFont->GetSecondBlank());
    const char endChar = static_cast<char>(m_pFont->GetEndChar());
    const char* r = TextChars::Prev(paragraph, overflow);
    // Null means the overflow is at the paragraph start, so not even one character fits.
    if (!r)
        return paragraph;

    // A blank in front of "?", "!" or ":" never ends a line.
    const char* q = r;
    // Looks forward past the overflowing character and any blanks after it; when the first other
    // character is one of the marks, the first run found going backward must not break.
    while (*q == breakChar && *q != endChar && *q != 0)
        q = TextChars::Next(q, endChar);
    // With "a b ?" and the overflow at "?", pending is set and the blank before "?" is passed
    // over. The break lands on the blank after "a": the answer points there, skip is 1 and blanks
    // is 2.
    bool pending = *q == '?' || *q == '!' || *q == ':';

    const char* p = r;
    while (p)
    {
        if (*p == breakChar || *p == tab)
        {
            const bool tabRun = *p == tab;
            const char* c = p;
            // Takes in the whole run, blanks and tabs mixed, so c ends on the character before it,
            // or on null when the run reaches the paragraph start.
            while (c && (*c == breakChar || *c == tab))
            {
                if (!tabRun)
                    ++blanks;
                if (!pending)
                    ++skip;
                c = TextChars::Prev(paragraph, c);
            }
            // Next(c) is the run's first character: the run opens the next line, and skip covers
            // it.
            if (!pending)
                return c ? TextChars::Next(c, endChar) : paragraph;
            pending = false;
            if (!c)
                return paragraph;
            // c is already known not to be a blank or tab, so the step below moves past it without
            // checking it again.
            p = c;
        }
        p = TextChars::Prev(paragraph, p);
    }
    return paragraph;
}

// Breaks just before the first character that does not fit, then moves the point. A hanging
// character stays at the line end, characters that cannot end a line are pushed to the next line,
// and while the next line would start with a character that cannot start one, the point moves
// back. Only break characters pulled back in that last step are counted in blanks; skip stays 0.
const char* CAsianLineBreaker::FindBreak(const char* paragraph, const char* overflow, int& blanks, int& skip)
{
    blanks = 0;
    skip = 0;
    const char breakChar = static_cast<char>(m_pFont->GetBreakChar());
    const char endChar = static_cast<char>(m_pFont->GetEndChar());
    const char* r = TextChars::Prev(paragraph, overflow);
    if (!r)
        return paragraph;
    // A hanging mark stays at the end of the line even though it passes the band.
    if (m_pHanging && m_pHanging->Contains(r))
        return TextChars::Next(r, endChar);
    // A character that cannot end a line moves to the next line.
    for (const char* before = TextChars::Prev(paragraph, r); before && m_CannotEnd.Contains(before);
         before = TextChars::Prev(paragraph, r))
        r = before;
    // A character that cannot start a line stays on this one, with the one before it.
    while (m_CannotStart.Contains(r))
    {
        if (*r == breakChar)
            ++blanks;
        // For characters X Y Z with r at Z, where Z cannot start a line: r moves to Y, so Y and Z
        // begin the next line and X ends this one. If Y cannot start a line either, X moves as
        // well.
        r = TextChars::Prev(paragraph, r);
        // Every character back to the paragraph start was barred from starting a line.
        if (!r)
            return paragraph;
    }
    return r;
}

// Set is constexpr and its arguments are constant, so these sets are filled before any dynamic
// initialization that could build a breaker.
const TextCharSet CJapaneseLineBreaker::Hanging = Set(kJapaneseHanging);
const TextCharSet CJapaneseLineBreaker::CannotEnd = Set(kJapaneseCannotEnd);
const TextCharSet CJapaneseLineBreaker::CannotStart = Set(kJapaneseCannotStart);
const TextCharSet CSimplifiedChineseLineBreaker::Hanging = Set(kSimplifiedHanging);
const TextCharSet CSimplifiedChineseLineBreaker::CannotEnd = Set(kSimplifiedCannotEnd);
const TextCharSet CSimplifiedChineseLineBreaker::CannotStart = Set(kSimplifiedCannotStart);
const TextCharSet CTraditionalChineseLineBreaker::Hanging = Set(kTraditionalHanging);
const TextCharSet CTraditionalChineseLineBreaker::CannotEnd = Set(kTraditionalCannotEnd);
const TextCharSet CTraditionalChineseLineBreaker::CannotStart = Set(kTraditionalCannotStart);
const TextCharSet CKoreanLineBreaker::CannotEnd = Set(kKoreanCannotEnd);
const TextCharSet CKoreanLineBreaker::CannotStart = Set(kKoreanCannotStart);

// Hanging is kept by address while the other two sets are copied into the breaker; all three are
// static, so the address stays valid.
CJapaneseLineBreaker::CJapaneseLineBreaker(CTextFont* font) : CAsianLineBreaker(font, &Hanging, CannotEnd, CannotStart)
{
}

CSimplifiedChineseLineBreaker::CSimplifiedChineseLineBreaker(CTextFont* font)
    : CAsianLineBreaker(font, &Hanging, CannotEnd, CannotStart)
{
}

CTraditionalChineseLineBreaker::CTraditionalChineseLineBreaker(CTextFont* font)
    : CAsianLineBreaker(font, &Hanging, CannotEnd, CannotStart)
{
}

// Korean passes no hanging set, so FindBreak skips the hanging step.
CKoreanLineBreaker::CKoreanLineBreaker(CTextFont* font) : CAsianLineBreaker(font, nullptr, CannotEnd, CannotStart) {}
