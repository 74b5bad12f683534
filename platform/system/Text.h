// Small pieces of ASCII text handling: names compared without regard to case (section and key
// names, path components) and hexadecimal digits.
#pragma once
#include <string>
#include <strings.h>

inline bool SameTextNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
