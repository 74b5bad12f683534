// How long a subtitle must stay up for a player to read it: 1.5 s at least, and a second for
// every 15 characters of its text (the breaks between its lines not counted).
#pragma once
#include <algorithm>
#include <string>

namespace test
{
constexpr double SHORTEST_SUBTITLE_SECONDS = 1.5;
constexpr double READ_CHARACTERS_PER_SECOND = 15.0;

inline double ReadingSeconds(const std::string& text)
{
    const auto shown = std::count_if(text.begin(), text.end(), [](char c) { return c != '\r' && c != '\n'; });
    return std::max(SHORTEST_SUBTITLE_SECONDS, double(shown) / READ_CHARACTERS_PER_SECOND);
}
} // namespace test
