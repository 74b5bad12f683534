/*
 * Reads the argument text of a command field by field. Int and Word advance one shared cursor, and
 * the first field either cannot read sets a stop flag that makes every later read fail, so Ints
 * fills only a leading run of values. Number and Colour are stateless helpers.
 */
#include "game/hud/CommandArgs.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace
{
bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int32_t Clamp(long long value)
{
    // Clamps to 32 bits, so an out-of-range read lands on the nearest limit; for example
    // 5000000000 becomes INT32_MAX.
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
} // namespace

bool CCommandArgs::Int(int32_t& value)
{
    if (m_bStopped)
        return false;
    char* end = nullptr;
    // strtoll skips leading blanks and takes an optional sign itself, so Int needs no blank loop
    // of its own as Word does. No digit leaves end at m_pNext.
    long long read = std::strtoll(m_pNext, &end, 10);
    if (end == m_pNext)
    {
        m_bStopped = true;
        return false;
    }
    value = Clamp(read);
    m_pNext = end;
    return true;
}

bool CCommandArgs::Word(std::string& word)
{
    if (m_bStopped)
        return false;
    // A text that holds only blanks runs to the terminator here and stops the scan.
    while (IsBlank(*m_pNext))
        ++m_pNext;
    if (!*m_pNext)
    {
        m_bStopped = true;
        return false;
    }
    const char* start = m_pNext;
    while (*m_pNext && !IsBlank(*m_pNext))
        ++m_pNext;
    word.assign(start, m_pNext);
    return true;
}

int CCommandArgs::Ints(int32_t* values, int count)
{
    int read = 0;
    while (read < count && Int(values[read]))
        ++read;
    return read;
}

int32_t CCommandArgs::Number(const char* text)
{
    return text ? Clamp(std::strtoll(text, nullptr, 10)) : 0;
}

uint32_t CCommandArgs::Colour(int32_t r, int32_t g, int32_t b, int32_t a)
{
    // For example, Colour(300, 0, 0, 128) gives 0x80FF0000 because the red value 300 becomes 255.
    auto component = [](int32_t v) { return static_cast<uint32_t>(v < 0 || v > 255 ? 255 : v); };
    return component(a) << 24 | component(r) << 16 | component(g) << 8 | component(b);
}
