/*
 * Runs the engine inside a test process and drives it from a timed task. The engine's clock is
 * replaced by either a paced clock, whose time advances at most a bounded step per driver pass, or
 * a hand clock the test moves itself. RunEngineRun stores the run in globals, and RunEngine
 * installs the hooks and the paced clock before the engine's main loop. The start hook creates the
 * core and starts the driver, which paces the clock, checks the time limit, counts a pass and
 * calls the test's drive function. Failures print and exit with code 2; the remaining helpers read
 * pixels, filter log lines, prepare the data folder and find widgets and their click points.
 */
#include "E2eDriver.h"

#include "core/Entry.h"
#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/SaveManager.h"
#include "script/ScriptManager.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace e2e
{
// Two fonts, matching the font count given at core creation.
const FontRecord kFonts[2] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

namespace
{
const char* g_prefix = "e2e failed";
// Points at the caller's step counter; it is read only when a failure is reported.
const int* g_failStep = nullptr;
bool g_dumpLog = false;
CCore* g_core = nullptr;
CTimedTask* g_driver = nullptr;
// The hand clock starts at 100 s in nanoseconds and gains its step on every reading.
std::atomic<uint64_t> g_handClockNs{100'000'000'000ull};
std::atomic<uint64_t> g_handClockStepNs{1};
// Counts driver passes, so that Mark can demand whole frames as well as time.
uint64_t g_passes = 0;

// The paced clock: the engine's time when the driver's last pass began, the real time then, and
// the last reading (readings never go back), under the mutex (the clock is read on every thread).
bool g_handClock = false;
std::mutex g_pacedMutex;
uint64_t g_pacedNs = 0, g_pacedRealNs = 0, g_pacedLastNs = 0;

uint64_t RealNs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Until the driver's first pass (the core's creation measures the processor by spinning on the
// clock) the real time; then the real time since the pass up to the step, and beyond it an eighth
// of it, so that the clock never stands still for what waits on it within a frame.
bool g_paced = false;

uint64_t PacedNsLocked()
{
    const uint64_t real = RealNs();
    const uint64_t since = real > g_pacedRealNs ? real - g_pacedRealNs : 0;
    // With real time since the pass past the step limit, only an eighth of the excess counts: the
    // limit plus 800 ms real gives the limit plus 100 ms. A real clock reading behind the base
    // gives 0.
    const uint64_t step = !g_paced || since <= kMaxFrameStepNs ? since : kMaxFrameStepNs + (since - kMaxFrameStepNs) / 8;
    // Keeps readings from going back, even across a rebase in PaceClock.
    g_pacedLastNs = std::max(g_pacedLastNs, g_pacedNs + step);
    return g_pacedLastNs;
}

uint64_t PacedNs()
{
    std::lock_guard<std::mutex> lock(g_pacedMutex);
    return PacedNsLocked();
}

// At each pass of the driver: the time the last frame reached is the new start.
void PaceClock()
{
    if (g_handClock)
        return;
    std::lock_guard<std::mutex> lock(g_pacedMutex);
    // Rebases on the last reading, so each pass gets a fresh allowance starting from the time
    // already shown.
    g_pacedNs = PacedNsLocked();
    g_pacedRealNs = RealNs();
    g_paced = true;
}
} // namespace

void UsePacedClock()
{
    // Once the hand clock is chosen, this does nothing; so UseHandClock must come before RunEngine
    // to stay in force.
    if (g_handClock)
        return;
    {
        std::lock_guard<std::mutex> lock(g_pacedMutex);
        // Engine time starts equal to the steady clock.
        g_pacedNs = g_pacedRealNs = g_pacedLastNs = RealNs();
    }
    SetClockSource(&PacedNs);
}

void SkipPacedClock(double seconds)
{
    std::lock_guard<std::mutex> lock(g_pacedMutex);
    // The next reading jumps forward by this amount: 2.5 s adds 2,500,000,000 ns.
    g_pacedNs += uint64_t(seconds * 1e9);
}

void SetFailureReport(const char* prefix, const int* step, bool dumpLog)
{
    g_prefix = prefix;
    g_failStep = step;
    g_dumpLog = dumpLog;
}

void Fail(const std::string& what)
{
    // Prints the step the run had reached at the moment of failure.
    if (g_failStep)
        std::fprintf(stderr, "%s at step %d: %s\n", g_prefix, *g_failStep, what.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", g_prefix, what.c_str());
    if (g_dumpLog)
        if (const char* dump = std::getenv("ALDANE_E2E_LOG"))
            std::fprintf(stderr, "%s\n", test::ReadFile(dump).c_str());
    // Flushed before the exit, so the message reaches the test that watches stderr.
    std::fflush(stderr);
    ExitProcess(2);
}

bool Run(const char* script)
{
    // True when the script runs with status 0; relies on the core recorded by CreateCore.
    return g_core->GetScriptManager()->ExecuteString(script) == 0;
}

void CreateCore(CCore* core, const std::string& dataFolder, int width, int height, CSaveManager* saves)
{
    g_core = core;
    // The core is made current before its Create runs.
    CCore::SetCore(core);
    CCoreCreateInfo info;
    info.m_DataFolder = dataFolder.c_str();
    info.m_pInterface = new CInterface(width, height);
    info.m_pSaveManager = saves;
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = 2;
    info.m_pFonts = kFonts;
    if (!core->Create(info))
        Fail("core creation");
}

void UseHandClock(uint64_t startupStepNs)
{
    g_handClock = true;
    // Until StartHandClock, each reading moves time by the start-up step (1,000,000 ns gives 1 ms
    // per reading); after it, time moves by 1 ns per reading plus whatever AdvanceHandClock adds.
    g_handClockStepNs = startupStepNs;
    SetClockSource([] { return g_handClockNs += g_handClockStepNs; });
}

void StartHandClock() { g_handClockStepNs = 1; }

void AdvanceHandClock(double seconds) { g_handClockNs += uint64_t(seconds * 1e9); }

bool ShowsColour(const std::vector<uint32_t>& pixels, uint32_t width, int x, int y, uint32_t colour, int tolerance)
{
    const size_t at = size_t(y) * width + size_t(x);
    // Out of range gives false, and the index is used only after this check.
    if (x < 0 || y < 0 || uint32_t(x) >= width || at >= pixels.size())
        return false;
    // Blue, green and red bytes each within the tolerance: with a tolerance of 8, 0x86 against
    // 0x80 passes.
    for (int shift : {0, 8, 16})
        if (std::abs(int((pixels[at] >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::vector<uint32_t> ReadBackBuffer()
{
    CDirectDrawSurface& back = GetBackBuffer();
    // Only 32-bit back buffers are read; any other format fails the run.
    if (!back.surface || back.format.bitsPerPixel != 32)
        Fail("back buffer");
    std::vector<uint32_t> pixels(size_t(back.width) * back.height);
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    for (uint32_t y = 0; y < back.height; ++y)
        for (uint32_t x = 0; x < back.width; ++x)
        {
            uint32_t p = 0;
            std::memcpy(&p, back.PixelAddress(int32_t(x), int32_t(y)), 4);
            // The top byte is dropped, so pixels compare as plain RGB.
            pixels[size_t(y) * back.width + x] = p & 0xFFFFFFu;
        }
    return pixels;
}

void WritePicture(const std::string& name, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    const char* folder = std::getenv("ALDANE_E2E_PICTURES");
    // Written only when the pictures folder is set and enough pixels are given.
    if (!folder || pixels.size() < size_t(width) * height)
        return;
    // Binary PPM: the header, then red, green and blue bytes for each pixel.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i < size_t(width) * height; ++i)
        bytes += {char((pixels[i] >> 16) & 0xFF), char((pixels[i] >> 8) & 0xFF), char(pixels[i] & 0xFF)};
    test::WriteFile(std::string(folder) + "/" + name + ".ppm", bytes);
}

void WriteShot(const std::string& name, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    const char* folder = std::getenv("ALDANE_E2E_SHOTS");
    if (!folder || pixels.size() < size_t(width) * height)
        return;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        rgb.insert(rgb.end(), {uint8_t(pixels[i] >> 16), uint8_t(pixels[i] >> 8), uint8_t(pixels[i])});
    // libpng's simplified write; a row stride of 0 means tightly packed rows.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    const std::string path = std::string(folder) + "/" + name + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        Fail("screenshot " + path + ": " + image.message);
}

std::vector<std::string> LogLines(const std::string& log, bool (*keep)(const std::string& line))
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size())
    {
        // A last line without a newline is still kept.
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(at, end - at);
        // One trailing carriage return is stripped, so CRLF logs filter like LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (keep(line))
            lines.push_back(line);
        // Stepping past the final newline ends the loop.
        at = end + 1;
    }
    return lines;
}

double RealSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void StartDriver(void (*drive)(CTimedTask*), double limitSeconds, double (*now)())
{
    const double started = now();
    g_driver = new CTimedTask();
    CTaskLambda tick(
        [=](CTimedTask* task)
        {
            // The clock is rebased before anything in the pass reads it.
            PaceClock();
            // The limit is measured with the given time source from the moment StartDriver was
            // called.
            if (now() - started > limitSeconds)
                Fail("time limit");
            ++g_passes;
            drive(task);
        });
    g_driver->SetTickCallback(&tick);
    g_driver->Start();
}

uint64_t DriverPasses() { return g_passes; }

void Mark::Set()
{
    seconds = GetClockSeconds();
    passes = g_passes;
}

// Both the time and at least three driver passes must have gone by: Waited(300) after 0.31 s but
// only two passes is still false.
bool Mark::Waited(uint32_t ms) const { return GetClockSeconds() - seconds >= ms / 1000.0 && g_passes - passes >= 3; }

void StopDriver()
{
    g_driver->Stop();
    // Clears the current core after the driver stops.
    CCore::SetCore(nullptr);
}

void OnException(const std::exception& e)
{
    // Reports the exception without ending the run.
    std::fprintf(stderr, "exception: %s\n", e.what());
    std::fflush(stderr);
}

void RunEngine(void (*start)(void*), void (*end)(void*), bool reportExceptions)
{
    // The hooks live on this frame for as long as the engine's main runs.
    CAppHookFunction startHook(start), endHook(end);
    CExceptionHookFunction exception(&OnException);
    SetStartHook(&startHook);
    SetEndHook(&endHook);
    if (reportExceptions)
        SetExceptionHook(&exception);
    // Installed last, right before the engine's main loop.
    UsePacedClock();
    EngineTestMain();
}

namespace
{
EngineRun g_engineRun{};
std::string g_engineRunData;
CountingCore* g_engineRunCore = nullptr;

void OnEngineRunStart(void*)
{
    g_engineRunCore = g_engineRun.makeCore();
    // The core is always 640 by 480, with a new save manager.
    CreateCore(g_engineRunCore, g_engineRunData, 640, 480, new CSaveManager());
    StartDriver(g_engineRun.drive, g_engineRun.limitSeconds);
}

void OnEngineRunEnd(void*)
{
    // The engine ending before the step counter reaches doneStep fails the run.
    if (*g_engineRun.step != g_engineRun.doneStep)
        Fail("ended before its time");
    if (g_engineRun.reportFrames)
        std::fprintf(stderr, "end hook ran after %d frames\n", g_engineRunCore->frames);
    std::fflush(stderr);
    StopDriver();
}
} // namespace

void RunEngineRun(const EngineRun& run, const std::string& dataFolder)
{
    // The hooks are plain functions with no state, so the run and the data folder go through
    // globals.
    g_engineRun = run;
    g_engineRunData = dataFolder;
    SetFailureReport(run.failurePrefix, run.step, run.dumpLog);
    RunEngine(&OnEngineRunStart, &OnEngineRunEnd);
}

std::string PrepareRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions)
{
    // The sample is copied recursively, so the run's saves and changes stay in the temporary
    // folder.
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    const std::string dataFolder = dir / "Datas/";
    test::MakeDirs(dir / "bin");
    // The extra options go inside the [OPTION] section, before [INSTALL]; PATH points at the copy
    // and ends with a slash.
    test::WriteFile(dir / "bin/config.ini", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n" +
                                                extraOptions + "[INSTALL]\r\nPATH=" + dataFolder + "\r\n");
    SetProgramPath(dir / "bin/game");
    return dataFolder;
}
CWidget* FindWidget(CWidgetGroup* group, const std::string& name)
{
    // Depth first: a child is checked before its descendants, and an earlier sibling's whole
    // subtree before later siblings; the first match wins.
    for (CWidget* child : group->m_Children)
    {
        if (child->m_Name == name)
            return child;
        if (auto* inner = dynamic_cast<CWidgetGroup*>(child))
            if (CWidget* found = FindWidget(inner, name))
                return found;
    }
    return nullptr;
}

CWidget* PageWidget(const std::string& name)
{
    CCore* core = CCore::PeekCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    return page && page->GetRoot() ? FindWidget(page->GetRoot(), name) : nullptr;
}

// A relative move computed from the current pointer position.
void MoveMouseTo(int x, int y) { InjectMouseMotion(x - MouseX, y - MouseY); }

bool PictureRect(CItem* item, RECT& rect)
{
    CSprItem* sprite = nullptr;
    // A sprite gives its own picture; a button gives its sprite; any other kind has no picture.
    if (item && item->GetKind() == KIND_SPRITE)
        sprite = static_cast<CSprItem*>(item);
    else if (item && (item->GetKind() == KIND_BUTTON || item->GetKind() == KIND_BUTTON2))
        sprite = static_cast<CButtonBase*>(item)->m_pSprite;
    SprZone zone{};
    if (!sprite || !sprite->m_bVisible || !sprite->GetZone(zone) || zone.width <= 0 || zone.height <= 0)
        return false;
    // Right and bottom are the left or top edge plus the size.
    rect = RECT{zone.x, zone.y, zone.x + zone.width, zone.y + zone.height};
    return true;
}

namespace
{
// The widget's rectangle in screen fractions (x, y, w, h): a child placed in its group's
// rectangle as the group places it, a sizable child scaled by the group's size.
void ScreenRect(const CWidget* widget, float rect[4])
{
    const CWidgetGroup* parent = widget->m_pParent;
    if (!parent)
    {
        rect[0] = widget->m_X, rect[1] = widget->m_Y, rect[2] = widget->m_W, rect[3] = widget->m_H;
        return;
    }
    float outer[4];
    ScreenRect(parent, outer);
    // A temporary group with the parent's screen rectangle places the child by the engine's own
    // rules, writing the placed position on the real widget.
    CWidgetGroup placer("", outer[0], outer[1], outer[2], outer[3], 0, -1, true, false);
    CWidget* child = const_cast<CWidget*>(widget);
    placer.PlaceChild(child);
    // Scale answers false, changing nothing, for a widget that keeps its own size.
    const bool sizable = child->Scale(1.0f, 1.0f);
    rect[0] = child->m_fPlacedX, rect[1] = child->m_fPlacedY;
    // A sizable child is scaled by its parent: a width of 0.2 in a parent 0.5 wide gives 0.1 of
    // the screen.
    rect[2] = sizable ? child->m_W * outer[2] : child->m_W;
    rect[3] = sizable ? child->m_H * outer[3] : child->m_H;
}

} // namespace

void ClickPoint(CWidget* widget, int& x, int& y)
{
    RECT rect{};
    // A widget with a picture is clicked at the picture's middle in pixels.
    if (PictureRect(widget->m_pItem, rect))
    {
        x = int(rect.left + rect.right) / 2;
        y = int(rect.top + rect.bottom) / 2;
        return;
    }
    CCore* core = CCore::PeekCore();
    float place[4];
    ScreenRect(widget, place);
    // Otherwise at the middle of its screen rectangle: x 0.25 and width 0.5 on 1024 pixels give
    // 512.
    x = int((place[0] + place[2] / 2) * float(core->GetScreenWidth()));
    y = int((place[1] + place[3] / 2) * float(core->GetScreenHeight()));
}

namespace
{
// A picture meant for its widget has its middle in the middle half of the widget: a click on
// it lands there and it does not lie over its neighbours.
void FindMisplaced(CWidgetGroup* root, CWidgetGroup* group, float width, float height, std::string& out)
{
    for (CWidget* child : group->m_Children)
    {
        // Inner groups are searched first, and a group with its own picture is then checked like
        // any child.
        if (auto* inner = dynamic_cast<CWidgetGroup*>(child))
            FindMisplaced(root, inner, width, height, out);
        RECT rect{};
        if (!child->m_bVisible || !child->m_bEnabled || !PictureRect(child->m_pItem, rect))
            continue;
        float place[4];
        ScreenRect(child, place);
        // A widget too small to click is a place for a picture, not a button.
        if (place[2] * width < 2.0f || place[3] * height < 2.0f)
            continue;
        std::string what;
        const float x = float(rect.left + rect.right) * 0.5f / width, y = float(rect.top + rect.bottom) * 0.5f / height;
        // A picture of odd size centred on its widget may lose half a pixel at the edge.
        if (rect.left < -1 || rect.top < -1 || rect.right > LONG(width) + 1 || rect.bottom > LONG(height) + 1)
            what = child->m_Name + " cut off";
        else if (CWidget* hit = root->HitTest(x, y); hit != child)
            what = child->m_Name + " lands on " + (hit ? hit->m_Name : std::string("nothing"));
        else if (std::fabs(x - (place[0] + place[2] * 0.5f)) > place[2] * 0.25f ||
                 std::fabs(y - (place[1] + place[3] * 0.5f)) > place[3] * 0.25f)
            what = child->m_Name + " off its middle";
        if (!what.empty())
            out += (out.empty() ? "" : "; ") + what;
    }
}
} // namespace

std::string MisplacedPictures(CInterface* page)
{
    CCore* core = CCore::PeekCore();
    if (!page || !page->GetRoot() || !core)
        Fail("no page to look at");
    std::string out;
    FindMisplaced(page->GetRoot(), page->GetRoot(), float(core->GetScreenWidth()), float(core->GetScreenHeight()), out);
    // "none" when every picture passes.
    return out.empty() ? "none" : out;
}

bool ClickQueuedWidgets(std::deque<std::string>& widgets, int& phase, Mark& mark, uint32_t waitMs)
{
    // True only once the queue is empty; every other call returns false.
    if (widgets.empty())
        return true;
    if (!mark.Waited(waitMs))
        return false;
    // One action per call, each waitMs (and three passes) after the last: move to the front
    // widget, press, release and drop it. Two widgets take six actions.
    switch (phase)
    {
    case 0:
    {
        CWidget* widget = PageWidget(widgets.front());
        if (!widget)
            Fail("no widget " + widgets.front());
        int x, y;
        ClickPoint(widget, x, y);
        MoveMouseTo(x, y);
        phase = 1;
        break;
    }
    case 1:
        InjectMouseButton(0, true);
        phase = 2;
        break;
    default:
        InjectMouseButton(0, false);
        phase = 0;
        widgets.pop_front();
        break;
    }
    mark.Set();
    return false;
}
} // namespace e2e
