// Comparison of ASCII names without regard to case (section and key names, path components).
#pragma once
#include <string>
#include <strings.h>

inline bool SameTextNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
