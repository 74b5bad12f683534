// The sample's cut-scene end to end: a process starts the engine on a copy of the sample data and
// a script starts the cut-scene (StartVideo, as the hall's script does). The movie item opens the
// movie from the data folder, plays it with its sound paced by the wave-out device and with its
// subtitles in the game's language (the file manager finds them in the language's folder), ends
// it, and the core tells the script of the page that started it, with the video's name; then the
// game quits through ExitGame. The run is made in French and in English.
//
// The sound output is offline: the driver hears the movie's sound one picture's slice at a time,
// each once the game has shown the picture before it, so that every picture is shown however
// slowly the machine runs the frames.
#include "core/Core.h"
#include "core/Scheduler.h"
#include "display/FontManager.h"
#include "movie/MovieItem.h"
#include "movie/SubTitles.h"
#include "movie/VmvMovie.h"
#include "movie/player/VmvPlayer.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 40.0;

std::string g_dataFolder;

e2e::CountingCore* g_core = nullptr;
int g_step = 0;
int g_pictures = 0;
int g_lastFrame = -1;
int g_frameCount = 0;
bool g_sawSubtitles = false;
std::string g_firstSubtitle;
// Output frames of the movie's sound heard so far, and its slices.
uint64_t g_heard = 0;
int g_slices = 0;

using e2e::Fail;
using e2e::Run;

// Hears the next slice of the movie's sound: the wave-out block it fills comes back done and the
// player decodes the next picture.
void HearNextSlice(CVmvPlayer& player)
{
    int32_t stereo = 0, rate = 0;
    if (!player.GetSoundFormat(&stereo, &rate) || rate <= 0)
        Fail("the cut-scene has no sound");
    const uint64_t samples = player.GetPcmBytesPerFrame() / (stereo ? 4u : 2u);
    ++g_slices;
    // Whole output frames up to the end of this slice, however the rates divide.
    const uint64_t until = (uint64_t(g_slices) * samples * MIX_RATE + uint64_t(rate) - 1) / uint64_t(rate);
    std::vector<int16_t> out(size_t(until - g_heard) * 2);
    PullSoundFrames(out.data(), uint32_t(until - g_heard));
    g_heard = until;
}

void Drive(CTimedTask*)
{
    switch (g_step)
    {
    case 0:
        if (g_core->frames < 3)
            return;
        // The cut-scene as the hall's script starts it. Scenes do not load their scripts yet, so
        // the script that is told of the end is the one of the page that was current: the
        // in-game interface's. Its subtitles option is on, as the player's options have it.
        g_core->GetMainInterface()->m_bSubTitles = true;
        if (!Run("StartVideo('Video\\\\Intro.qmv', 'Video\\\\Intro.srt')"))
            Fail("cut-scene script");
        g_step = 2;
        break;
    case 2:
        // The video command runs at the next frame.
        if (!g_core->IsVideoPlaying())
            return;
        if (!g_core->GetVideo() || !g_core->GetVideo()->GetMovie() || !g_core->GetVideo()->GetMovie()->IsOpen())
            Fail("the cut-scene did not open");
        std::fprintf(stderr, "playing %s\n", g_core->GetVideo()->GetName().c_str());
        g_frameCount = g_core->GetVideo()->GetMovie()->GetFrameCount();
        g_step = 3;
        break;
    case 3:
        if (g_core->IsVideoPlaying())
        {
            if (CMovieItem* video = g_core->GetVideo())
            {
                CVmvMovie* movie = video->GetMovie();
                const int frame = movie ? movie->GetCurrentFrame() : -1;
                // A new picture shown: the sound goes on to the next one.
                if (frame != g_lastFrame && frame > 0)
                {
                    ++g_pictures, g_lastFrame = frame;
                    if (movie->GetPlayer())
                        HearNextSlice(*movie->GetPlayer());
                }
                if (video->GetSubTitles() && !video->GetSubTitles()->GetEntries().empty())
                {
                    g_sawSubtitles = true;
                    g_firstSubtitle = video->GetSubTitles()->GetEntries().front().text;
                }
            }
            return;
        }
        // Ended: the script was told, with the video's name.
        if (!Run("if INTERFACE.lastEvent ~= 'VIDEO\\\\INTRO.QMV:End' then error(INTERFACE.lastEvent) end"))
            Fail("the script was not told of the end");
        if (g_pictures < g_frameCount)
            Fail("too few pictures were shown: " + std::to_string(g_pictures) + " of " + std::to_string(g_frameCount));
        std::fprintf(stderr, "ended after %d of %d pictures%s\n", g_pictures, g_frameCount,
                     g_sawSubtitles ? " with subtitles" : "");
        std::fprintf(stderr, "first subtitle: %s\n", g_firstSubtitle.c_str());
        if (!Run("ExitGame()"))
            Fail("exit script");
        g_step = 4;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame()
{
    SetSoundOutputOffline(true);
    e2e::EngineRun run{{"cut-scene e2e failed", &g_step, 4, &Drive, DRIVER_LIMIT_SECONDS},
                       [] { return g_core = new e2e::CountingCore(); }};
    run.dumpLog = true;
    e2e::RunEngineRun(run, g_dataFolder);
}
} // namespace

TEST(EndToEnd, AScriptPlaysTheCutSceneToItsEndAndIsTold)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    // The first subtitle in each language (code page 1252).
    const struct
    {
        const char* language;
        const char* subtitle;
    } languages[] = {{"FR", "Personne n'a v\xE9"
                            "cu ici depuis des ann\xE9"
                            "es."},
                     {"UK", "Nobody has lived here for years."}};
    for (const auto& l : languages)
    {
        SCOPED_TRACE(l.language);
        test::TempDir dir;
        g_dataFolder = e2e::PrepareRun(dir, sample);
        // The run's language.
        std::string config = test::ReadFile(dir / "bin/config.ini");
        config.replace(config.find("LOC=FR"), 6, std::string("LOC=") + l.language);
        test::WriteFile(dir / "bin/config.ini", config);
        setenv("ALDANE_E2E_LOG", (dir / "bin/report.log").c_str(), 1);
        EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                    "playing VIDEO\\\\INTRO.QMV\nended after [0-9]+ of [0-9]+ pictures with subtitles\n"
                    "first subtitle: " + std::string(l.subtitle) + "\n");
        SetProgramPath("");
    }
}
