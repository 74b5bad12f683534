#include "display/LineBreak.h"
#include "display/TextManager.h"
#include "platform/system/CodePage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class CodePageScope
{
public:
    explicit CodePageScope(unsigned cp) : m_old(GetACP()) { SetACP(cp); }
    ~CodePageScope() { SetACP(m_old); }

private:
    unsigned m_old;
};

struct BreakCase
{
    const char* name;
    std::string text;
    size_t overflow; // just after the first character that does not fit
    long expected;   // offset of the next line's first character
    int blanks;
    int skip;
};

template <typename Breaker> void RunCases(const std::vector<BreakCase>& cases)
{
    CTextFont font; // blank 0x20, second blank tab, end character 0
    Breaker breaker(&font);
    for (const BreakCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string paragraph = c.text; // the copy ends with the end character
        int blanks = -1;
        int skip = -1;
        const char* result = breaker.FindBreak(paragraph.c_str(), paragraph.c_str() + c.overflow, blanks, skip);
        EXPECT_EQ(c.expected, result - paragraph.c_str());
        EXPECT_EQ(c.blanks, blanks);
        EXPECT_EQ(c.skip, skip);
    }
}
} // namespace

TEST(LineBreak, WesternBreaksAtBlanksAndKeepsTheBlankBeforeFrenchMarks)
{
    RunCases<CWesternLineBreaker>({
        // The third word overflows: the line ends before the blank that precedes it.
        {"three words", "one two three", 10, 7, 1, 1},
        // The "!" does not fit: the blank in front of it is no break point.
        {"exclamation", "word word2 !", 12, 4, 2, 1},
        {"question after blanks", "Est-ce vrai  ?", 14, 6, 3, 1},
        {"colon", "Il dit : oui", 8, 2, 2, 1},
        // Only the first run met is protected: an earlier one still breaks.
        {"mark overflowing over the blank", "mot ?", 4, 0, 1, 0},
        {"run of blanks", "ab   cd", 6, 2, 3, 3},
        {"tab run counts only to skip", "ab\tcd", 4, 2, 0, 1},
        {"blank then tab", "ab \tcd", 5, 2, 0, 2},
        // No break point: the result is the paragraph start.
        {"first word overflows", "overlongword", 5, 0, 0, 0},
        {"nothing before the overflow", "abc", 0, 0, 0, 0},
        {"leading blanks only", "   abc", 5, 0, 3, 3},
    });
}

TEST(LineBreak, JapaneseHangingCannotEndAndCannotStartSets)
{
    CodePageScope cp(932);
    // a i u e = 82A0 82A2 82A4 82A6; ideographic full stop 8142; brackets 8175 8176; small ya 82E1.
    RunCases<CJapaneseLineBreaker>({
        {"plain characters break anywhere", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 8, 6, 0, 0},
        {"full stop hangs", "\x82\xA0\x82\xA2\x82\xA4\x81\x42", 8, 8, 0, 0},
        {"ascii comma hangs", "\x82\xA0\x82\xA2,", 5, 5, 0, 0},
        {"opening bracket never ends a line", "\x82\xA0\x82\xA2\x81\x75\x82\xA4", 8, 4, 0, 0},
        {"closing bracket never starts a line", "\x82\xA0\x82\xA2\x82\xA4\x81\x76", 8, 4, 0, 0},
        {"small kana never starts a line", "\x82\xA0\x82\xA2\x82\xAB\x82\xE1", 8, 4, 0, 0},
        {"bracket pair reaches the start", "\x81\x76\x81\x76", 4, 0, 0, 0},
        // A half-width katakana full stop (A1, single byte) hangs too.
        {"half-width stop", "\x82\xA0\xA1", 3, 3, 0, 0},
        {"exclamation cannot start", "ab !", 4, 2, 0, 0},
    });
}

TEST(LineBreak, ChineseAndKoreanSets)
{
    RunCases<CKoreanLineBreaker>({
        // No hanging in Korean: the parenthesis goes to the next line with the letter before it.
        {"closing parenthesis", "ab)", 3, 1, 0, 0},
        {"opening parenthesis cannot end", "ab(c", 4, 2, 0, 0},
        {"percent cannot start", "ab%", 3, 1, 0, 0},
    });
    RunCases<CSimplifiedChineseLineBreaker>({
        {"closing parenthesis hangs", "ab)", 3, 3, 0, 0},
        {"opening bracket cannot end", "ab[c", 4, 2, 0, 0},
    });
    RunCases<CTraditionalChineseLineBreaker>({
        {"opening parenthesis cannot end", "ab(c", 4, 2, 0, 0},
        {"full stop hangs", "ab.", 3, 3, 0, 0},
    });
    // Two-byte entries compare both bytes.
    EXPECT_TRUE(CKoreanLineBreaker::CannotStart.Contains("\xA1\xAF"));
    EXPECT_FALSE(CKoreanLineBreaker::CannotStart.Contains("\xA1\xB0"));
    EXPECT_TRUE(CKoreanLineBreaker::CannotEnd.Contains("\xA1\xB0"));
    EXPECT_TRUE(CSimplifiedChineseLineBreaker::CannotStart.Contains("\xA1\xA2"));
    EXPECT_TRUE(CSimplifiedChineseLineBreaker::CannotEnd.Contains("\xA3\xFB"));
    EXPECT_TRUE(CTraditionalChineseLineBreaker::CannotEnd.Contains("\xA1\x5D"));
    EXPECT_FALSE(CTraditionalChineseLineBreaker::CannotEnd.Contains("\xA1\x5E"));
}

TEST(LineBreak, SetsMatchTheirTableSizes)
{
    // The sets are data: a wrong count would silently drop or misread entries.
    EXPECT_EQ(8u, CJapaneseLineBreaker::Hanging.count);
    EXPECT_EQ(20u, CJapaneseLineBreaker::CannotEnd.count);
    EXPECT_EQ(81u, CJapaneseLineBreaker::CannotStart.count);
    EXPECT_EQ(9u, CSimplifiedChineseLineBreaker::Hanging.count);
    EXPECT_EQ(26u, CSimplifiedChineseLineBreaker::CannotEnd.count);
    EXPECT_EQ(44u, CSimplifiedChineseLineBreaker::CannotStart.count);
    EXPECT_EQ(9u, CTraditionalChineseLineBreaker::Hanging.count);
    EXPECT_EQ(26u, CTraditionalChineseLineBreaker::CannotEnd.count);
    EXPECT_EQ(60u, CTraditionalChineseLineBreaker::CannotStart.count);
    EXPECT_EQ(17u, CKoreanLineBreaker::CannotEnd.count);
    EXPECT_EQ(35u, CKoreanLineBreaker::CannotStart.count);
    // Last entries, as a check on the ends of the tables.
    EXPECT_TRUE(CJapaneseLineBreaker::CannotStart.Contains("\x83\x96"));
    EXPECT_TRUE(CTraditionalChineseLineBreaker::CannotStart.Contains("\xA1\xAC"));
    EXPECT_FALSE(CJapaneseLineBreaker::CannotStart.Contains("\x82\xA0"));
    // A two-byte entry does not match a lone lead byte at the end of a text.
    EXPECT_FALSE(CJapaneseLineBreaker::CannotStart.Contains("\x83"));
}

TEST(LineBreak, StepsThroughDoubleByteTextByTheProcessCodePage)
{
    CodePageScope cp(932);
    // Lead bytes that are also trail bytes: 81 81 | 81 followed by the end.
    const char text[] = "\x81\x81\x81";
    EXPECT_EQ(text + 2, TextChars::Next(text, 0));
    EXPECT_EQ(text + 3, TextChars::Next(text + 2, 0)); // a lone lead byte is one character
    EXPECT_EQ(text + 2, TextChars::Prev(text, text + 3));
    EXPECT_EQ(text, TextChars::Prev(text, text + 2));
    EXPECT_EQ(nullptr, TextChars::Prev(text, text));
    const char mixed[] = "a\x82\xA0" "b";
    EXPECT_EQ(mixed + 1, TextChars::Prev(mixed, mixed + 3));
    EXPECT_EQ(mixed + 3, TextChars::Prev(mixed, mixed + 4));
    // A Japanese paragraph ending in a lone lead byte breaks without reading past its end.
    CTextFont font;
    CJapaneseLineBreaker breaker(&font);
    std::string paragraph = "\x82\xA0\x82\xA2\x82";
    int blanks = 0, skip = 0;
    const char* r = breaker.FindBreak(paragraph.c_str(), paragraph.c_str() + 5, blanks, skip);
    EXPECT_EQ(4, r - paragraph.c_str());
    // Under a single-byte code page every byte is a character.
    SetACP(1252);
    EXPECT_EQ(text + 1, TextChars::Next(text, 0));
    EXPECT_EQ(text + 2, TextChars::Prev(text, text + 3));
}
