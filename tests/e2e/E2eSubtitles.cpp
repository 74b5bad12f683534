/*
 * Each Watch samples two sources of subtitles: the movie's subtitle entry at the movie's time,
 * when its text item draws that text, and the in-game page's message while a dialogue voice with
 * loaded voice runs plays. Current keeps one index per source into the shared list, so a line seen
 * over many passes is noted once. When the voice text changes, WatchVoice first checks whether the
 * old line's voice still plays and marks it cut. Lines and Unreadable then report from the list,
 * the latter against test::ReadingSeconds.
 */
#include "E2eSubtitles.h"

#include "E2eGame.h"
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "movie/MovieItem.h"
#include "movie/SubTitles.h"
#include "movie/VmvMovie.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/library/SoundManager.h"
#include "support/Reading.h"

#include <algorithm>
#include <cstdio>

namespace e2e
{
namespace
{
// Asks for the main interface rather than the current one, so the in-game page is found while
// another page is shown over it.
CGameInterface* Hud()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// How long a loaded voice lasts: its runs of syllables and pauses cover all its frames.
double VoiceSeconds(CSound& sound)
{
    const WAVEFORMATEX* format = sound.GetLoadedSound()->desc.lpwfxFormat;
    // A missing format or a zero sample rate gives 0 s rather than dividing by zero.
    if (!format || !format->nSamplesPerSec)
        return 0.0;
    double frames = 0.0;
    for (const VoiceRun& run : sound.GetVoiceRuns())
        frames += double(run.length);
    // Example: runs of 22050 and 44100 frames at 44100 Hz give 66150 / 44100 = 1.5 s.
    return frames / double(format->nSamplesPerSec);
}
} // namespace

SubtitleWatch::Line* SubtitleWatch::Current(bool movie, const std::string& text)
{
    // The same text as the line now up returns that line, so repeated passes update it; other
    // text, or index -1, appends a new line, and a text shown again after a gap counts twice.
    int& index = movie ? m_nMovieLine : m_nVoiceLine;
    if (index >= 0 && m_Lines[size_t(index)].text == text)
        return &m_Lines[size_t(index)];
    Line line;
    line.movie = movie;
    line.text = text;
    m_Lines.push_back(line);
    index = int(m_Lines.size()) - 1;
    return &m_Lines.back();
}

void SubtitleWatch::WatchMovie()
{
    CCore* core = CCore::PeekCore();
    CMovieItem* video = core && core->IsVideoPlaying() ? core->GetVideo() : nullptr;
    CSubTitleList* list = video && video->GetMovie() ? video->GetSubTitles() : nullptr;
    CTxtItem* item = video ? video->GetSubTitleItem() : nullptr;
    if (!list || !item)
    {
        m_nMovieLine = -1;
        return;
    }
    const double t = video->GetMovie()->GetTime();
    const SubTitleEntry* shown = nullptr;
    // The bounds are strict, so at exactly an entry's start or end nothing shows; when entries
    // overlap, the last one wins.
    for (const SubTitleEntry& entry : list->GetEntries())
        if (entry.start < t && t < entry.end)
            shown = &entry;
    // The entry counts only when the item really draws its text.
    if (!shown || item->GetText() != shown->text)
    {
        m_nMovieLine = -1;
        return;
    }
    // The line stays up over its entry's times, as the movie item shows it.
    Line* line = Current(true, shown->text);
    // Example: an entry from 2.0 to 5.5 stays up 3.5 s.
    line->seconds = double(shown->end) - double(shown->start);
}

void SubtitleWatch::WatchVoice()
{
    CGameInterface* hud = Hud();
    const std::string text = hud && hud->IsDialogPlaying() ? PartText(hud->m_pActiveInfoArea) : "";
    CSoundManagerEx* sounds = hud ? hud->VoiceSounds() : nullptr;
    // The line up until now went: when its voice still plays, it was taken down too soon.
    if (m_nVoiceLine >= 0 && m_Lines[size_t(m_nVoiceLine)].text != text)
    {
        Line& gone = m_Lines[size_t(m_nVoiceLine)];
        // The voice is looked up only in the manager that held it; when the manager has changed,
        // the line is not marked cut.
        CSound* voice = sounds && sounds == m_pVoiceSounds && sounds->IsSndExist(gone.sound.c_str())
                            ? sounds->GetNameSnd(gone.sound.c_str())
                            : nullptr;
        gone.cut = voice && voice->GetLibrary() && voice->GetLibrary()->IsSoundPlaying(voice->GetLoadedSound());
        m_nVoiceLine = -1;
    }
    CSound* voice = sounds && !text.empty() && sounds->IsSndExist(hud->m_DialogueSound)
                        ? sounds->GetNameSnd(hud->m_DialogueSound)
                        : nullptr;
    // Voice text without a loaded voice that has voice runs is not noted.
    if (!voice || !voice->IsLoaded() || voice->GetVoiceRuns().empty())
        return;
    Line* line = Current(false, text);
    line->seconds = VoiceSeconds(*voice);
    line->sound = hud->m_DialogueSound;
    m_pVoiceSounds = sounds;
}

void SubtitleWatch::Watch()
{
    WatchMovie();
    WatchVoice();
}

bool SubtitleWatch::Saw(const std::string& text) const
{
    return std::any_of(m_Lines.begin(), m_Lines.end(), [&text](const Line& line) { return line.text == text; });
}

std::string SubtitleWatch::Lines() const
{
    std::string text;
    char seconds[32];
    for (const Line& line : m_Lines)
    {
        std::snprintf(seconds, sizeof seconds, "%.2f s", line.seconds);
        text += std::string(line.movie ? "movie: " : "voice: ") + line.text + ": " + seconds +
                (line.cut ? " (cut)" : "") + "\n";
    }
    return text;
}

std::string SubtitleWatch::Unreadable() const
{
    std::string text;
    char seconds[64];
    for (const Line& line : m_Lines)
    {
        const double up = line.seconds;
        // A line is reported when it stayed up less than its reading time, or was cut.
        if (up >= test::ReadingSeconds(line.text) && !line.cut)
            continue;
        std::snprintf(seconds, sizeof seconds, "%.2f s for %.2f s", up, test::ReadingSeconds(line.text));
        text += std::string(line.movie ? "movie: " : "voice: ") + line.text + ": " + seconds +
                (line.cut ? ", cut" : "") + "\n";
    }
    return text;
}
} // namespace e2e
