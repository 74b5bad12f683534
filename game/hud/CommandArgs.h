// The argument text of a page command read as the command's fields: numbers ("%d") and words
// ("%s", no blanks) separated by blanks, read in order. A field the text does not supply keeps
// the default the caller put in it, and so does every later one (as a scan that stops at its
// first failure).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CCommandArgs
{
public:
    explicit CCommandArgs(const char* text) : m_pNext(text ? text : "") {}

    // The next field as a number (decimal, optional sign; out-of-range values are clamped to
    // 32 bits); false, with the value unchanged, once the text has no number there.
    bool Int(int32_t& value);
    // The next field as a word; false, with the word unchanged, at the end of the text.
    bool Word(std::string& word);
    // Numbers into values[0..count), each keeping its default when not supplied; the count read.
    int Ints(int32_t* values, int count);

    // A single flag argument: true when its first character is "1".
    static bool Flag(const char* text) { return text && text[0] == '1'; }
    // A single number read as the C library's integer conversion does (0 for a text that is
    // not a number), clamped to 32 bits.
    static int32_t Number(const char* text);
    // 0xAARRGGBB from the four components; one outside 0 to 255 becomes 255.
    static uint32_t Colour(int32_t r, int32_t g, int32_t b, int32_t a);

private:
    const char* m_pNext;
    bool m_bStopped = false;
};

// Room for count words scanned from a text with "%s": each as long as the whole text, so that a
// scan never writes more than the room it has.
struct CScanWords
{
    CScanWords(const char* text, size_t count) : size(std::strlen(text) + 1), buffer(size * count, '\0') {}
    char* operator[](size_t n) { return &buffer[n * size]; }
    size_t size;
    std::vector<char> buffer;
};
