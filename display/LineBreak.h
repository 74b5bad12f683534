// Line-break rules of the text library: where a line that overflows its band must end.
//
// Western (and Hebrew, Arabic, Thai and every other script) breaks at runs of blanks and
// keeps a blank in front of "?", "!" and ":" (French typography). Japanese, Chinese and
// Korean break between any two characters, except that a character of the cannot-end set
// never ends a line, one of the cannot-start set never starts one, and (except in Korean)
// some punctuation may hang past the end of the line.
#pragma once
#include <cstddef>
#include <cstdint>

class CTextFont;

// Stepping through texts with the process's multibyte rules.
namespace TextChars
{
// The character after p: two bytes on when p holds a lead byte followed by a byte that is
// neither 0 nor the end character, else one.
const char* Next(const char* p, char endChar);
// The character before p, or null when p is at (or before) start.
const char* Prev(const char* start, const char* p);
// Byte length of the character at p (1 or 2).
size_t Length(const char* p, char endChar);
} // namespace TextChars

// A set of characters written as their bytes in the font's code page: values below 0x100 are
// one byte, larger ones a lead byte (high) and a trail byte (low).
struct TextCharSet
{
    const uint16_t* entries;
    size_t count;
    // Whether the character at p is in the set (the bytes at p equal an entry's bytes).
    bool Contains(const char* p) const;
};

class CTextLineBreaker
{
public:
    explicit CTextLineBreaker(CTextFont* font) : m_pFont(font) {}
    virtual ~CTextLineBreaker() = default;
    CTextLineBreaker(const CTextLineBreaker&) = delete;
    CTextLineBreaker& operator=(const CTextLineBreaker&) = delete;

    // paragraph: start of the paragraph copy (ended by the font's end character); overflow:
    // just after the first character that does not fit. Answers the first character of the
    // next line (not after the line's start: the line holds no break point), the number of
    // blanks at the break and the number of characters to pass over at the start of the
    // next line.
    virtual const char* FindBreak(const char* paragraph, const char* overflow, int& blanks, int& skip) = 0;

protected:
    CTextFont* m_pFont;
};

class CWesternLineBreaker : public CTextLineBreaker
{
public:
    using CTextLineBreaker::CTextLineBreaker;
    const char* FindBreak(const char* paragraph, const char* overflow, int& blanks, int& skip) override;
};

// The rule shared by the Asian scripts, given its sets (no hanging set: nothing hangs).
class CAsianLineBreaker : public CTextLineBreaker
{
public:
    CAsianLineBreaker(CTextFont* font, const TextCharSet* hanging, const TextCharSet& cannotEnd,
                      const TextCharSet& cannotStart)
        : CTextLineBreaker(font), m_pHanging(hanging), m_CannotEnd(cannotEnd), m_CannotStart(cannotStart)
    {
    }
    const char* FindBreak(const char* paragraph, const char* overflow, int& blanks, int& skip) override;

private:
    const TextCharSet* m_pHanging;
    TextCharSet m_CannotEnd;
    TextCharSet m_CannotStart;
};

class CJapaneseLineBreaker : public CAsianLineBreaker
{
public:
    explicit CJapaneseLineBreaker(CTextFont* font);
    static const TextCharSet Hanging, CannotEnd, CannotStart;
};

class CSimplifiedChineseLineBreaker : public CAsianLineBreaker
{
public:
    explicit CSimplifiedChineseLineBreaker(CTextFont* font);
    static const TextCharSet Hanging, CannotEnd, CannotStart;
};

class CTraditionalChineseLineBreaker : public CAsianLineBreaker
{
public:
    explicit CTraditionalChineseLineBreaker(CTextFont* font);
    static const TextCharSet Hanging, CannotEnd, CannotStart;
};

class CKoreanLineBreaker : public CAsianLineBreaker
{
public:
    explicit CKoreanLineBreaker(CTextFont* font);
    static const TextCharSet CannotEnd, CannotStart;
};
