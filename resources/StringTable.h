// Writing string files, and reading them strictly for tools; the listing text form of datatool.
//
// Listing: one record per line, "ID<TAB>NAME<TAB>TEXT" (an optional fourth field holds the
// record's value, 0 when absent). In NAME and TEXT a backslash, tab, line feed and carriage
// return are written "\\", "\t", "\n", "\r", other bytes below 0x20 and 0x7F as "\xHH"; bytes
// from 0x80 stand as they are (texts are in the language's code page). Empty lines and lines
// beginning with '#' are skipped when a listing is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CStringRecord
{
    uint32_t id = 0;
    std::string name;
    std::string text;
    uint32_t value = 0;
};

// The string file of the records: records in the given order; names and texts once per id, in
// ascending id order, those of the id's last record. False (with a message) for a name or
// text holding a zero byte or longer than 65,535 bytes.
bool BuildStringFile(const std::vector<CStringRecord>& records, std::vector<unsigned char>& out,
                     std::string* error = nullptr, uint32_t header = 0);
// Reads a whole string file: the records in file order, each with the name and text of its id.
// False with a message for a bad signature or a file shorter than it announces.
bool ParseStringFile(const unsigned char* data, size_t size, std::vector<CStringRecord>& records,
                     uint32_t* header = nullptr, std::string* error = nullptr);

std::string EscapeListingField(const std::string& text);
bool UnescapeListingField(const std::string& field, std::string& text);
std::string FormatStringListing(const std::vector<CStringRecord>& records);
bool ParseStringListing(const std::string& listing, std::vector<CStringRecord>& records, std::string* error = nullptr);
