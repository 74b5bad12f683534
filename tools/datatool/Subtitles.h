// Subtitle files as the tools write them: the numbered-block format that the movie item reads
// (CRLF line ends, times in the base time's units), from "subtitle" and "subtitles" lines of a
// description (DescText.h):
//   subtitles [base=100]                  the base time the file is written for
//   subtitle start=S end=E text=TEXT      seconds of movie time; '|' breaks the line
#pragma once
#include "tools/datatool/DescText.h"

#include <string>
#include <vector>

namespace datatool
{
struct SubtitleLine
{
    float start, end;
    std::string text;
};

struct SubtitleSet
{
    std::vector<SubtitleLine> lines;
    float base = 100.0f;
};

// Takes a "subtitle" or "subtitles" line into the set (throwing DescError for a bad one); false
// for a line of another keyword.
bool ReadSubtitleLine(const DescLine& line, SubtitleSet& set);

// The file's text.
std::string NumberedSubtitles(const SubtitleSet& set);
} // namespace datatool
