// Line-oriented text descriptions read by the *-build subcommands.
//
// Each line is a keyword followed by tokens separated by blanks; blank lines and lines whose first
// character other than a blank is '#' are ignored. A token is either a plain word or KEY=VALUE.
// A word or a value may be written between double quotes to hold blanks; inside quotes \" is a
// quote, \\ a backslash and \xHH the byte HH, and any other backslash stands for itself (so Windows
// paths need no doubling). Lists are values with items separated by commas ("1,2,3"; an empty
// value is an empty list).
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace datatool
{
struct DescError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct DescLine
{
    int number = 0;
    std::string keyword;
    std::vector<std::string> words;           // plain tokens after the keyword
    std::map<std::string, std::string> keys;  // KEY=VALUE tokens

    // The first plain word (the name of the record), or throws.
    const std::string& Name() const;
    bool Has(const std::string& key) const { return keys.count(key) != 0; }
    std::string Text(const std::string& key, const std::string& fallback = "") const;
    int32_t Int(const std::string& key, int32_t fallback = 0) const;
    uint32_t U32(const std::string& key, uint32_t fallback = 0) const;
    float Float(const std::string& key, float fallback = 0.0f) const;
    std::vector<float> Floats(const std::string& key) const;
    // A list of exactly n floats, or the fallback when the key is absent.
    std::vector<float> Floats(const std::string& key, size_t n, std::vector<float> fallback) const;
    std::vector<uint32_t> U32s(const std::string& key) const;
    std::vector<std::string> Texts(const std::string& key) const;
    // Throws for a key that the keyword does not know.
    void Allow(std::initializer_list<const char*> known) const;
    [[noreturn]] void Error(const std::string& message) const;
};

// Splits a description into lines; throws DescError for a malformed token.
std::vector<DescLine> ParseDescription(const std::string& text);

int32_t ParseInt(const std::string& text, int line);
uint32_t ParseU32(const std::string& text, int line);
float ParseFloat(const std::string& text, int line);
} // namespace datatool
