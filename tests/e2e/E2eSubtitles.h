// The subtitles of a run as the player sees them: a watch called at every pass of the driver
// notes each line that shows, under a movie (the entry of the movie's subtitle list at the movie's
// time, drawn by its text item) or over a voice (the in-game page's message area while a voice
// plays), and how long it stays up. Times are the game's own, so that a loaded machine does not
// change them: a movie line stays up over its entry's times in movie time; a voice line as long as
// its voice lasts, unless it is taken down while its voice still plays (it is then cut).
#pragma once
#include <string>
#include <vector>

class CSoundManagerEx;

namespace e2e
{
class SubtitleWatch
{
public:
    // Looks at the screen's subtitles once; call it at every pass.
    void Watch();

    // Every line seen, in order, one a line: "movie|voice: TEXT: SECONDS s", with " (cut)" for a
    // voice line taken down while its voice still played.
    std::string Lines() const;
    // "" when every line seen stayed up long enough to be read and was not cut; else the lines
    // that did not, one a line.
    std::string Unreadable() const;
    // Whether the line was seen.
    bool Saw(const std::string& text) const;

private:
    struct Line
    {
        bool movie = false;
        std::string text;
        double seconds = 0.0; // how long it stays up
        std::string sound;    // a voice line's sound
        bool cut = false;
    };
    void WatchMovie();
    void WatchVoice();
    Line* Current(bool movie, const std::string& text);

    std::vector<Line> m_Lines;
    CSoundManagerEx* m_pVoiceSounds = nullptr; // the manager of the voice line now up
    int m_nMovieLine = -1, m_nVoiceLine = -1;  // indexes of the lines now up
};
} // namespace e2e
