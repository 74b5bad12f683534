// The bonus gallery's list, "Media.ini" in the player's profile folder: one entry a line, as the
// game writes it when it unlocks a picture, a video, a sound or a comics ("MediaView").
//
// A line reads "TYPE FIRST SECOND NUMBER", the words separated by white space (a CR before the
// line feed is white space too). The type word is compared without regard to case: "Picture" 0,
// "Video" 1, "Sound" 2, "Bd" 3, any other word 0. FIRST is what is shown or played (the picture,
// the movie, the sound, the comics' name), SECOND the thumbnail; a missing number is -1.
//
// The file is the player's to edit, so a line is refused (no entry) when it is longer than 254
// characters before its line feed, when a name is longer than 63 characters, or when it holds
// no word at all. A line with fewer words keeps empty names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum MediaType : int32_t
{
    MEDIA_PICTURE = 0,
    MEDIA_VIDEO = 1,
    MEDIA_SOUND = 2,
    MEDIA_COMICS = 3,
};

struct MediaEntry
{
    int32_t m_nType = MEDIA_PICTURE;
    std::string m_First;
    std::string m_Second;
    int32_t m_nNumber = -1;
};

constexpr size_t MAX_MEDIA_LINE = 254; // characters before the line feed
constexpr size_t MAX_MEDIA_NAME = 63;

// One line without its line feed (what the gallery's "AddMedia" command takes); the text stops at
// a NUL byte. False for a refused line.
bool ParseMediaLine(const std::string& line, MediaEntry& entry);

// The lines of the file's bytes that the gallery reads, without their line feeds and in order: the
// lines longer than MAX_MEDIA_LINE are left out whole.
std::vector<std::string> SplitMediaLines(const std::string& content);

// Every entry of the file's bytes, in the order of its lines.
std::vector<MediaEntry> ReadMediaList(const std::string& content);

// The gallery's type of a type word.
int32_t MediaTypeOfWord(const std::string& word);
