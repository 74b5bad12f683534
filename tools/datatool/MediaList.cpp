// datatool media-list: the entries the bonus gallery makes of a "Media.ini" file, one line each,
// and the seeds of the gallery list's fuzz target.
#include "tools/datatool/Datatool.h"
#include "game/MediaList.h"
#include "game/SaveListing.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace datatool;

namespace
{
// The lines the sample's story unlocks, as the game writes them.
const char* const SAMPLE_LINES[] = {
    "Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1",
    "Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2",
    "Sound WAV\\M_Bonus.WAV Pics\\Bonus_Music_Mini.jpg 3",
    "Bd Scp\\Comics\\Coffre.scp Pics\\Bonus_Comics_Mini.jpg 4",
};

// Needs exactly one argument, the Media.ini path. The whole file is read into memory and parsed as
// text by ReadMediaList. Each entry becomes one line of type number, first text, second text and
// number, with both texts passed through save::QuoteText.
int MediaListCommand(const std::vector<std::string>& args)
{
    const std::string command = "media-list";
    if (args.size() != 1)
        return Usage(command);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(command, CannotRead(args[0]));
    // The listing is built whole before any of it is written, so a failing read or parse leaves
    // stdout empty.
    std::string out;
    for (const MediaEntry& entry : ReadMediaList(std::string(bytes.begin(), bytes.end())))
        out += std::to_string(entry.m_nType) + " " + save::QuoteText(entry.m_First) + " " +
               save::QuoteText(entry.m_Second) + " " + std::to_string(entry.m_nNumber) + "\n";
    // fflush is checked as well as fwrite, so an error that only shows when the buffered output is
    // flushed still gives exit code 1.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return Fail(command, "cannot write the listing");
    return 0;
}

// Three fuzz seeds. The first has the four sample lines with LF endings and the second the same
// lines with CRLF endings. The third has odd lines: a lowercase type with one field, an empty
// line, "BD" in capitals with a negative number, a 64-character field, a 300-character line with
// no blanks, and a last line with no number and no line end.
Seeds MediaSeeds()
{
    auto bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
    Seeds seeds;
    std::string all;
    for (const char* line : SAMPLE_LINES)
        all += std::string(line) + "\n";
    seeds.emplace_back("sample.ini", bytes(all));
    std::string crlf;
    for (const char* line : SAMPLE_LINES)
        crlf += std::string(line) + "\r\n";
    seeds.emplace_back("crlf.ini", bytes(crlf));
    seeds.emplace_back("odd.ini", bytes("sound a\n\nBD x y -7\nVideo " + std::string(64, 'v') + " t 1\n" +
                                        std::string(300, 'p') + "\nPicture a b"));
    return seeds;
}

// A static object, so media-list is in the registry before main runs.
Register mediaList("media-list", "FILE   the bonus gallery's entries of a Media.ini file", MediaListCommand);
RegisterSeeds mediaSeeds("media", MediaSeeds);
} // namespace
