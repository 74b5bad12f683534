// How many times a part occurs in a text: the lines a log repeats.
#pragma once
#include <cstddef>
#include <string>

namespace test
{
// Overlapping occurrences count; an empty part occurs nowhere.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace test
