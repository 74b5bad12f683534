// The whole frame: the game application itself on a copy of the sample data, at 1024 x 768, its
// hall (Warp_1) shown and the view turning a little every frame, so that every frame draws the
// panorama anew, composes the screen and presents it. The measure is the process's CPU time from
// one frame to the next (the engine runs its frames back to back, so that this is the frame's whole
// cost, threads included), for the six configurations of the display: windowed (at the desktop's
// depth) and full screen in 16 and 32 bits, each on the software path and on Direct3D.
//
// Each configuration runs the game in a process of its own (the engine's entry does not return):
// the benchmark starts this program again with "--frame-run", which plays the game and writes one
// line per measured frame. The goal holds for every frame, so the counters give the CPU time per
// frame in ms as its median, its 90th percentile and its worst frame ("cpu_ms", "cpu_p90_ms",
// "cpu_max_ms", with the minimum), the median and worst real time, the back buffer's depth, and
// each of the three over the goal of 2 ms ("x_2ms", "x_2ms_p90", "x_2ms_max"). The row's time is
// the median.
//
// The still frame: the same hall at 1024 x 768, windowed on the software path, with nothing
// moving but what the hall's own sprite warps do, once with every panorama frame drawn whole (the
// baseline) and once drawing only what changed, the two runs in the same benchmark; with one
// thread and with the default threads. The row's time is the median CPU time of the still frame;
// the counters give both runs' medians in ms and their ratio.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/DirectDrawSurface.h"
#include "game/app/GameApp.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/d3d/Direct3D.h"
#include "platform/system/Process.h"
#include "platform/system/ThreadPool.h"
#include "script/ScriptManager.h"
#include "views/WarpCache.h"
#include "views/WarpItem.h"

#include "bench/PairedTiming.h"
#include "bench/peer/GlPeer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef ALDANE_DATA_DIR
#define ALDANE_DATA_DIR "Datas"
#endif

namespace
{
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 240;
constexpr double kTimeLimitSeconds = 180.0;
constexpr float kPi = 3.14159265358979f;
constexpr float kYawStepDegrees = 0.75f;

struct Configuration
{
    const char* name;
    bool fullScreen, direct3D, bits32;
};
const Configuration kConfigurations[] = {
    {"windowed/software", false, false, true},        {"windowed/direct3d", false, true, true},
    {"fullscreen/software/16", true, false, false}, {"fullscreen/software/32", true, false, true},
    {"fullscreen/direct3d/16", true, true, false},  {"fullscreen/direct3d/32", true, true, true},
};

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ---- The game's side (the child process).

struct Run
{
    std::string output, picture;
    bool still = false; // the view does not turn
    int step = 0;
    int frames = 0;
    double started = 0;
    double lastCpu = 0, lastWall = 0;
    float yaw = 0;
    std::vector<double> cpu, wall;
    CTimedTask* driver = nullptr;
};
Run g_run;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "frame run failed at step %d: %s\n", g_run.step, what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// Turns the view to the yaw, level, the camera following at once (as the steering leaves it).
void Look(float yaw)
{
    CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
    CWarpItem::TurnView(yaw * kPi / 180.0f, 0.0f);
    CQuaternion q;
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, q);
}

// The back buffer as a binary PPM.
void WritePicture(CDirectDrawSurface& back, const std::string& path)
{
    const uint32_t bits = back.format.bitsPerPixel;
    if (!back.surface || (bits != 16 && bits != 32))
        Fail("no back buffer to show");
    std::vector<uint32_t> pixels(size_t(back.width) * back.height);
    {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                const uint8_t* p = back.PixelAddress(int32_t(x), int32_t(y));
                pixels[size_t(y) * back.width + x] =
                    bits == 32 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                               : bench::Rgb565ToRgb(uint32_t(p[0]) | uint32_t(p[1]) << 8);
            }
    }
    if (!bench::WritePpm(path, pixels, back.width, back.height))
        Fail("cannot write " + path);
}

void WriteResults()
{
    std::ofstream out(g_run.output);
    CDirectDrawSurface& back = GetBackBuffer();
    const CCore* core = CCore::PeekCore();
    out << back.width << " " << back.height << " " << back.format.bitsPerPixel << " " << core->IsHardware() << " "
        << core->IsFullScreen() << "\n";
    if (const char* folder = std::getenv("ALDANE_BENCH_PICTURES"))
        WritePicture(back, std::string(folder) + "/" + g_run.picture + ".ppm");
    for (size_t i = 0; i < g_run.cpu.size(); ++i)
        out << g_run.cpu[i] << " " << g_run.wall[i] << "\n";
    if (!out)
        Fail("cannot write " + g_run.output);
}

// Called once a frame, between two frames of the engine.
void Drive()
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    if (Seconds(CLOCK_MONOTONIC) - g_run.started > kTimeLimitSeconds)
        Fail("time limit");
    switch (g_run.step)
    {
    case 0:
        if (core->GetScriptManager()->ExecuteString(
                "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')") != 0)
            Fail("the script that shows the hall");
        g_run.step = 1;
        break;
    case 1:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1")
            return;
        // A still run looks straight ahead, and the mouse, wherever it is, does not turn the view.
        if (g_run.still)
        {
            Look(0.0f);
            CWarpItem::LockCamera(true);
        }
        g_run.step = 2;
        break;
    }
    case 2:
    {
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall = Seconds(CLOCK_MONOTONIC);
        if (g_run.frames >= kWarmUpFrames)
        {
            g_run.cpu.push_back(cpu - g_run.lastCpu);
            g_run.wall.push_back(wall - g_run.lastWall);
        }
        g_run.lastCpu = cpu;
        g_run.lastWall = wall;
        if (++g_run.frames > kWarmUpFrames + kMeasuredFrames)
        {
            WriteResults();
            if (core->GetScriptManager()->ExecuteString("ExitGame()") != 0)
                Fail("ExitGame");
            g_run.step = 3;
            break;
        }
        if (!g_run.still)
        {
            g_run.yaw += kYawStepDegrees;
            Look(g_run.yaw);
        }
        break;
    }
    default: break;
    }
}

void OnStart(void* argument)
{
    CGameApp::OnStart(argument);
    g_run.started = Seconds(CLOCK_MONOTONIC);
    g_run.driver = new CTimedTask();
    CTaskLambda tick([](CTimedTask*) { Drive(); });
    g_run.driver->SetTickCallback(&tick);
    g_run.driver->Start();
}

void OnEnd(void* argument)
{
    if (g_run.step != 3)
        Fail("the game ended before its time");
    g_run.driver->Stop();
    CGameApp::OnEnd(argument);
}

void OnException(const std::exception& e) { Fail(std::string("exception: ") + e.what()); }

// The game's folders: <dir>/Datas (the sample data) and <dir>/inst/bin/config.ini.
[[noreturn]] void PlayGame(const std::string& dir, const std::string& output, const std::string& picture,
                           const char* still = nullptr)
{
    g_run.output = output;
    g_run.picture = picture;
    // "still" keeps the view; "still-whole" also draws every panorama frame whole.
    g_run.still = still != nullptr;
    if (still && std::strcmp(still, "still-whole") == 0)
        CWarpCache::SetWholeFrames(true);
    // DirectDraw offers the CPU Direct3D device as "Direct3D HAL", as the program's entry does.
    InstallDirect3DDevice();
    SetProgramPath(dir + "/inst/bin/game");
    CAppHookFunction start(&OnStart), end(&OnEnd);
    CExceptionHookFunction exception(&OnException);
    SetStartHook(&start);
    SetEndHook(&end);
    SetExceptionHook(&exception);
    EngineTestMain();
}

// ---- The benchmark's side.

// A copy of the sample data beside a program folder, made once and removed at exit.
struct GameFolder
{
    std::string dir;
    GameFolder()
    {
        char name[] = "/tmp/aldane-frame-XXXXXX";
        if (!mkdtemp(name))
            return;
        std::error_code error;
        std::filesystem::copy(ALDANE_DATA_DIR, std::string(name) + "/Datas", std::filesystem::copy_options::recursive,
                              error);
        std::filesystem::create_directories(std::string(name) + "/inst/bin", error);
        if (!error)
            dir = name;
        else
            std::filesystem::remove_all(name, error);
    }
    ~GameFolder()
    {
        std::error_code error;
        if (!dir.empty())
            std::filesystem::remove_all(dir, error);
    }
};

bool WriteConfig(const std::string& dir, const Configuration& c)
{
    std::ofstream out(dir + "/inst/bin/config.ini", std::ios::binary | std::ios::trunc);
    out << "[OPTION]\r\nDEVMODE=1\r\nLOC=FR\r\nsLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"
        << "bFullScreen=" << (c.fullScreen ? 1 : 0) << "\r\nbUseHardware=" << (c.direct3D ? 1 : 0)
        << "\r\nbUse32BitsScreen=" << (c.bits32 ? 1 : 0) << "\r\n";
    return bool(out);
}

// Runs this program with "--frame-run" (and the still mode when given, with the thread count when
// not 0); true when it ended well.
bool RunChild(const std::string& dir, const std::string& output, const std::string& picture,
              const char* still = nullptr, uint32_t threads = 0)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (threads)
            setenv("ALDANE_THREADS", std::to_string(threads).c_str(), 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        execl(self.c_str(), self.c_str(), "--frame-run", dir.c_str(), output.c_str(), picture.c_str(), still,
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WholeFrame(benchmark::State& state, Configuration configuration)
{
    // A folder of its own for each run: the game keeps its first profile's display options.
    GameFolder folder;
    if (folder.dir.empty())
    {
        state.SkipWithError("cannot copy the sample data folder " ALDANE_DATA_DIR);
        return;
    }
    std::string picture = std::string("frame_") + configuration.name;
    std::replace(picture.begin(), picture.end(), '/', '_');
    const std::string output = folder.dir + "/frames.txt";
    if (!WriteConfig(folder.dir, configuration) || !RunChild(folder.dir, output, picture))
    {
        state.SkipWithError("the game's run failed");
        return;
    }
    std::ifstream in(output);
    int width = 0, height = 0, bits = 0, hardware = 0, fullScreen = 0;
    in >> width >> height >> bits >> hardware >> fullScreen;
    if (width != 1024 || height != 768 || bool(hardware) != configuration.direct3D ||
        bool(fullScreen) != configuration.fullScreen || (configuration.fullScreen && (bits == 32) != configuration.bits32))
    {
        const std::string what = "the game ran " + std::to_string(width) + " x " + std::to_string(height) + " in " +
                                 std::to_string(bits) + " bits" + (hardware ? ", Direct3D" : ", software") +
                                 (fullScreen ? ", full screen" : ", windowed");
        state.SkipWithError(what.c_str());
        return;
    }
    std::vector<double> cpu, wall;
    double c = 0, w = 0;
    while (in >> c >> w)
    {
        cpu.push_back(c);
        wall.push_back(w);
    }
    if (cpu.empty())
    {
        state.SkipWithError("no frame was measured");
        return;
    }
    const double median = bench::Median(cpu), p90 = bench::Percentile(cpu, 90.0),
                 worst = bench::Percentile(cpu, 100.0);
    for (auto _ : state)
        state.SetIterationTime(median);
    state.counters["cpu_ms"] = median * 1e3;
    state.counters["cpu_p90_ms"] = p90 * 1e3;
    state.counters["cpu_max_ms"] = worst * 1e3;
    state.counters["cpu_min_ms"] = *std::min_element(cpu.begin(), cpu.end()) * 1e3;
    state.counters["wall_ms"] = bench::Median(wall) * 1e3;
    state.counters["wall_max_ms"] = bench::Percentile(wall, 100.0) * 1e3;
    state.counters["bits"] = bits;
    state.counters["frames"] = double(cpu.size());
    state.counters["x_2ms"] = median / 2e-3;
    state.counters["x_2ms_p90"] = p90 / 2e-3;
    state.counters["x_2ms_max"] = worst / 2e-3;
}
// The CPU times per frame of a still run of the hall, windowed, software, 1024 x 768; empty when
// the run failed.
std::vector<double> StillRun(const char* mode, uint32_t threads)
{
    GameFolder folder;
    const Configuration windowed{"windowed/software", false, false, true};
    const std::string output = folder.dir + "/frames.txt";
    if (folder.dir.empty() || !WriteConfig(folder.dir, windowed) ||
        !RunChild(folder.dir, output, std::string("frame_") + mode, mode, threads))
        return {};
    std::ifstream in(output);
    int width = 0, height = 0, bits = 0, hardware = 0, fullScreen = 0;
    in >> width >> height >> bits >> hardware >> fullScreen;
    std::vector<double> cpu;
    double c = 0, w = 0;
    while (in >> c >> w)
        cpu.push_back(c);
    if (width != 1024 || height != 768 || hardware)
        return {};
    return cpu;
}

// threads 0: the default.
void StillFrame(benchmark::State& state, uint32_t threads)
{
    const std::vector<double> whole = StillRun("still-whole", threads), kept = StillRun("still", threads);
    if (whole.empty() || kept.empty())
    {
        state.SkipWithError("the game's run failed");
        return;
    }
    const double k = bench::Median(kept), b = bench::Median(whole);
    for (auto _ : state)
        state.SetIterationTime(k);
    state.counters["cpu_ms"] = k * 1e3;
    state.counters["whole_cpu_ms"] = b * 1e3;
    state.counters["x_whole"] = b > 0 ? k / b : 0;
    state.counters["threads"] = threads ? threads : CThreadPool::ProcessorCount();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--frame-run") == 0)
        PlayGame(argv[2], argv[3], argv[4]);
    if (argc == 6 && std::strcmp(argv[1], "--frame-run") == 0)
        PlayGame(argv[2], argv[3], argv[4], argv[5]);
    for (const Configuration& c : kConfigurations)
        benchmark::RegisterBenchmark((std::string("WholeFrame/") + c.name).c_str(), WholeFrame, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (uint32_t threads : {1u, 0u})
        benchmark::RegisterBenchmark(threads ? "StillFrame/1thread" : "StillFrame/default_threads", StillFrame, threads)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
