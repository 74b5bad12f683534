// The sample's cut-scene end to end: a process starts the engine on a copy of the sample data and
// a script starts the cut-scene (StartVideo, as the hall's script does). The movie item opens the
// movie from the data folder, plays it with its sound paced by the wave-out device and with its
// subtitles, ends it, and the core tells the script of the page that started it, with the video's
// name; then the game quits through ExitGame.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/FontManager.h"
#include "movie/MovieItem.h"
#include "movie/SubTitles.h"
#include "movie/VmvMovie.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 40.0;

const FontRecord kFonts[] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

std::string g_dataFolder;

class GameCore : public CCore
{
public:
    void OnFrameEnd(bool completed) override
    {
        frames += completed ? 1 : 0;
        CCore::OnFrameEnd(completed);
    }
    int frames = 0;
};

GameCore* g_core = nullptr;
CTimedTask* g_driver = nullptr;
int g_step = 0;
double g_started = 0.0;
int g_pictures = 0;
int g_lastFrame = -1;
bool g_sawSubtitles = false;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "cut-scene e2e failed at step %d: %s\n", g_step, what);
    if (const char* dump = std::getenv("ALDANE_E2E_LOG"))
        std::fprintf(stderr, "%s\n", test::ReadFile(dump).c_str());
    std::fflush(stderr);
    ExitProcess(2);
}

bool Run(const char* script) { return g_core->GetScriptManager()->ExecuteString(script) == 0; }

void Drive(CTimedTask*)
{
    if (GetClockSeconds() - g_started > DRIVER_LIMIT_SECONDS)
        Fail("time limit");
    switch (g_step)
    {
    case 0:
        if (g_core->frames < 3)
            return;
        // The cut-scene as the hall's script starts it. Scenes do not load their scripts yet, so
        // the script that is told of the end is the one of the page that was current: the
        // in-game interface's.
        if (!Run("StartVideo('Video\\\\Intro.qmv', 'Video\\\\Intro.srt')"))
            Fail("cut-scene script");
        g_step = 2;
        break;
    case 2:
        // The video command runs at the next frame.
        if (!g_core->IsVideoPlaying())
            return;
        if (!g_core->m_pVideo || !g_core->m_pVideo->GetMovie() || !g_core->m_pVideo->GetMovie()->IsOpen())
            Fail("the cut-scene did not open");
        std::fprintf(stderr, "playing %s\n", g_core->m_pVideo->GetName().c_str());
        g_step = 3;
        break;
    case 3:
        if (g_core->IsVideoPlaying())
        {
            if (CMovieItem* video = g_core->m_pVideo)
            {
                const int frame = video->GetMovie() ? video->GetMovie()->GetCurrentFrame() : -1;
                if (frame != g_lastFrame)
                    ++g_pictures, g_lastFrame = frame;
                if (video->GetSubTitles() && !video->GetSubTitles()->GetEntries().empty())
                    g_sawSubtitles = true;
            }
            return;
        }
        // Ended: the script was told, with the video's name.
        if (!Run("if INTERFACE.lastEvent ~= 'VIDEO\\\\INTRO.QMV:End' then error(INTERFACE.lastEvent) end"))
            Fail("the script was not told of the end");
        if (g_pictures < 20)
            Fail("too few pictures were shown");
        std::fprintf(stderr, "ended after %d pictures%s\n", g_pictures, g_sawSubtitles ? " with subtitles" : "");
        if (!Run("ExitGame()"))
            Fail("exit script");
        g_step = 4;
        break;
    default: break;
    }
}

void OnStart(void*)
{
    g_core = new GameCore();
    CCore::SetCore(g_core);
    CCoreCreateInfo info;
    info.m_DataFolder = g_dataFolder.c_str();
    info.m_pInterface = new CInterface(640, 480);
    info.m_pSaveManager = new CSaveManager();
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = 2;
    info.m_pFonts = kFonts;
    if (!g_core->Create(info))
        Fail("core creation");
    g_started = GetClockSeconds();
    g_driver = new CTimedTask();
    CTaskLambda drive(&Drive);
    g_driver->SetTickCallback(&drive);
    g_driver->Start();
}

void OnEnd(void*)
{
    if (g_step != 4)
        Fail("ended before its time");
    std::fflush(stderr);
    g_driver->Stop();
    CCore::SetCore(nullptr);
}

void OnException(const std::exception& e)
{
    std::fprintf(stderr, "exception: %s\n", e.what());
    std::fflush(stderr);
}

[[noreturn]] void RunGame()
{
    CAppHookFunction start(&OnStart), end(&OnEnd);
    CExceptionHookFunction exception(&OnException);
    SetStartHook(&start);
    SetEndHook(&end);
    SetExceptionHook(&exception);
    EngineTestMain();
}
} // namespace

TEST(EndToEnd, AScriptPlaysTheCutSceneToItsEndAndIsTold)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    g_dataFolder = dir / "Datas/";
    test::MakeDirs(dir / "bin");
    test::WriteFile(dir / "bin/config.ini",
                    "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n[INSTALL]\r\nPATH=" + g_dataFolder +
                        "\r\n");
    SetProgramPath(dir / "bin/game");
    setenv("ALDANE_E2E_LOG", (dir / "bin/report.log").c_str(), 1);
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "playing VIDEO\\\\INTRO.QMV\nended after [0-9]+ pictures");
    SetProgramPath("");
}
