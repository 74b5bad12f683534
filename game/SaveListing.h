// The text listing of a save file (datatool sav-dump): the header, the thumbnail's size and
// checksum, and each chunk as the game's loader reads it. The bodies of chunks 7 and 8 belong to
// other subsystems and are shown as bytes: the first of them runs to the end of the file.
#pragma once
#include <cstddef>
#include <string>

namespace save
{
// Whether a save of that file name carries a thumbnail: every name but those ending in ".tmp".
bool NameHasThumbnail(const std::string& path);
// The listing, or false with a message for a file the loader refuses.
bool ListSaveFile(const unsigned char* data, size_t size, bool thumbnail, std::string& listing, std::string& error);
// A quoted text: printable bytes as they are, '"' and '\' escaped, others as \xhh.
std::string QuoteText(const std::string& text);
// printf("%g") of a float, NaN written "nan".
std::string FloatText(float value);
} // namespace save
