// datatool puzzle-run: one puzzle or zoom screen of the game, run headless on a copy of a data
// folder and driven by a script of events and clock steps, printing what the screen tells the
// scripts, the core and the in-game interface, one line per event with the time of its frame.
//
// The copy's scripts are replaced by ones whose handlers only record what reaches them: the
// in-game interface's, the scene's, the global script and the screen's module and page scripts.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/WorkFolder.h"

#include "core/Core.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/puzzles/PuzzlePage.h"
#include "game/puzzles/PuzzleTrace.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "platform/window/Window.h"
#include "scene/Interface.h"
#include "scene/JpegItem.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace datatool
{
namespace
{
namespace fs = std::filesystem;

const char* const kCommand = "puzzle-run";

// The screens, their module and page scripts (folders under "Scp").
struct RunScreen
{
    const char* name;
    const char* module;
    const char* page;
};
const RunScreen kScreens[] = {
    {"Robinet", "Puzzles/Robinet.scp", "Puzzles/RobinetInterface.scp"},
    {"Ideogrammes", "Puzzles/Ideogrammes.scp", "Puzzles/IdeogrammesInterface.scp"},
    {"BoitierDeCommande", "Puzzles/BoitierDeCommande.scp", "Puzzles/BoitierDeCommandeInterface.scp"},
    {"PorteNez", "Puzzles/PorteNez.scp", "Puzzles/PorteNezInterface.scp"},
    {"LongueVue", "Puzzles/LongueVue.scp", "Puzzles/LongueVueInterface.scp"},
    {"Polygones", "Puzzles/Polygones.scp", "Puzzles/PolygonesInterface.scp"},
    {"ClavierNumerique", "Puzzles/ClavierNumerique.scp", "Puzzles/ClavierNumeriqueInterface.scp"},
    {"EducateurHarmonique", "Puzzles/EducateurHarmonique.scp", "Puzzles/EducateurHarmoniqueInterface.scp"},
    {"Distributeur", "Puzzles/Distributeur.scp", "Puzzles/DistributeurInterface.scp"},
    {"Balance", "Puzzles/Balance.scp", "Puzzles/BalanceInterface.scp"},
    {"ZoomPortefeuilleHalvard", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomPortefeuilleHalvard.scp"},
    {"ZoomPortefeuilleOstrick", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomPortefeuilleOstrick.scp"},
    {"ZoomLettreDechiree", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomLettreDechiree.scp"},
    {"ZoomLettreChapeau", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomLettreChapeau.scp"},
    {"ZoomPapierBrule", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomPapierBrule.scp"},
    {"ZoomLivresFormules", "Puzzles/ZP3Zoomer.scp", "SalleLabo/ZoomLivresFormules.scp"},
};

constexpr uint32_t kBaseTime = 100000;
constexpr uint32_t kFrameTime = 10;
constexpr int32_t kWidth = 1024, kHeight = 768;

// The run's level: one decor, one scene, its script under "Scp".
const char* const kLevel = "PuzzleRun";
const char* const kScene = "Scene";
const char* const kSceneScript = "PuzzleRun/Scene.scp";

// The record every replaced script keeps: fields split by \1, lines ended by \2.
const char* const kRecord = "PUZZLE_RUN_RECORD";

std::string TableOf(const std::string& path)
{
    std::string base = path.substr(path.rfind('/') + 1);
    base = base.substr(0, base.rfind('.'));
    for (char& c : base)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

// A script whose every handler does nothing but, for the notifications, record them under its role.
std::string RecordingScript(const std::string& table, const char* role)
{
    const std::string t = table;
    std::string text = t + " = {}\n";
    text += "function " + t + ".Initialize() return 1 end\n";
    text += "function " + t + ".UnInitialize() end\n";
    text += "function " + t + ".Update(ms) return 1 end\n";
    text += "function " + t + ".ZoneClicNotify(zone, inside, click) return 1 end\n";
    text += "function " + t + ".SoundNotify(sound, first, second, number) return 1 end\n";
    text += "function " + t + ".SpriteNotify(sprite, inside, click) return 1 end\n";
    text += "function " + t + ".SpriteAnimNotify(sprite, animation, start, loop, stop) return 1 end\n";
    text += "function " + t + ".WidgetNotify(widget, event, item, argument) return 1 end\n";
    if (role)
        text += "function " + t + ".ActionNotify(item, action, data, value)\n  " + kRecord + " = (" + kRecord +
                " or '') .. '" + role + "\\1' .. (item or '') .. '\\1' .. (action or '') .. '\\1' .. " +
                "format('%d', value or 0) .. '\\2'\n  return 1\nend\n";
    else
        text += "function " + t + ".ActionNotify(item, action, data, value) return 1 end\n";
    return text;
}

// The printing side: every line with the time of the frame, the scripts' records first.
class Printer : public IPuzzleTraceSink
{
public:
    // A page's "pointer" line only marks the moment to look at the core's cursor: it prints
    // when the state changed, whoever changed it (the in-game interface's voice lines too).
    void Line(const std::string& text) override
    {
        Drain();
        CheckPointer();
        if (text.compare(0, 8, "pointer ") != 0)
            Print(text);
    }
    // At a frame's end or after a line of the events: the notifications, then the cursor.
    void Flush()
    {
        Drain();
        CheckPointer();
    }
    void CheckPointer()
    {
        CCore* core = CCore::PeekCore();
        if (!core)
            return;
        const bool shown = core->GetFlags().m_bCursorShown != 0;
        if (shown != m_pointerShown)
            Print(shown ? "pointer on" : "pointer off");
        m_pointerShown = shown;
    }
    void Print(const std::string& text) { std::printf("%u %s\n", m_time, text.c_str()); }

    // The notifications the scripts recorded, in the order they came.
    void Drain()
    {
        CCore* core = CCore::PeekCore();
        CScriptManager* scripts = core ? core->GetScriptManager() : nullptr;
        if (!scripts || m_draining)
            return;
        CScriptValue value{};
        int kind = 0;
        if (!scripts->GetValueWithName(kRecord, &kind, &value) || kind != SCRIPT_VALUE_STRING || !value.m_pText ||
            !*value.m_pText)
            return;
        const std::string record = value.m_pText;
        m_draining = true;
        scripts->ExecuteString((std::string(kRecord) + " = ''").c_str());
        m_draining = false;
        size_t start = 0;
        while (start < record.size())
        {
            size_t end = record.find('\2', start);
            if (end == std::string::npos)
                end = record.size();
            std::vector<std::string> fields;
            std::stringstream line(record.substr(start, end - start));
            std::string field;
            while (std::getline(line, field, '\1'))
                fields.push_back(field);
            start = end + 1;
            if (!fields.empty() && fields[0] == "stop")
            {
                Print("stop");
                continue;
            }
            if (fields.size() < 4)
                continue;
            // The events items post on their own (the in-game buttons' focus and click, the
            // panorama's cursor for the scene) are not notifications of the screens.
            if ((fields[0] == "hud" && (fields[2] == "Focus" || fields[2] == "Clic")) ||
                (fields[0] == "scene" && fields[2] == "SetCursor"))
                continue;
            if (fields[0] == "hud" && fields[2] == "SetCursor")
            {
                if (!m_cursorShown || fields[3] != m_cursor)
                    Print("cursor " + fields[3]);
                m_cursorShown = true;
                m_cursor = fields[3];
                continue;
            }
            Print(fields[0] + " " + QuoteTraceText(fields[1].c_str()) + " " + fields[2] + " 0 " + fields[3]);
        }
    }

    uint32_t m_time = 0;

private:
    bool m_draining = false;
    bool m_pointerShown = true;
    bool m_cursorShown = false;
    std::string m_cursor;
};

struct Failure
{
    int code;
    std::string message;
};

bool ParseInt(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || value < low || value > high || !(std::isdigit(static_cast<unsigned char>(text.back()))))
        return false;
    out = value;
    return true;
}

bool ParseReal(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

class Run
{
public:
    Run(const RunScreen& screen, Printer& printer) : m_screen(screen), m_print(printer) {}

    bool Setup(const std::string& data, std::string& why);
    // One line of the events; false with the reason when the line is refused.
    bool Do(const std::vector<std::string>& words, const std::string& rest, std::string& why);
    void Frames(long long count);
    ~Run();

private:
    void Frame();
    CWidget* FindWidget(const std::string& name);
    void Show(const std::string& name);
    std::string Describe(CItem* item);

    const RunScreen& m_screen;
    Printer& m_print;
    CWorkFolder m_folder;
    std::string m_tmp;
    CGameApp* m_game = nullptr;
    uint32_t m_frame = 0;
};

// A stop signal (SIGINT, SIGTERM, SIGHUP) that came during the run: the run stops at the end of
// the frame or line it is in, tears the game down and fails with it. A second one of the kind
// ends the process at once (its working folder still goes, CWorkFolder).
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal)
{
    std::signal(signal, SIG_DFL);
    g_stopSignal = signal;
}

// The stop signals caught while it lives.
class StopSignals
{
public:
    StopSignals()
    {
        g_stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = &OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < 3; ++i)
            sigaction(kSignals[i], &action, &m_old[i]);
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < 3; ++i)
            sigaction(kSignals[i], &m_old[i], nullptr);
    }
    static std::string Name(int signal)
    {
        return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
    }

private:
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_old[3];
};

std::atomic<uint64_t> g_clockNs{0};
std::atomic<bool> g_realClock{false};

// Both clocks at the millisecond, half a millisecond in, so that the engine's time, computed in
// seconds as a double, truncates to it as timeGetTime does. Sleeping no longer moves the clock.
void SetRunTime(uint32_t ms)
{
    g_clockNs = uint64_t(ms) * 1000000ull + 500000ull;
    SetSleepHandler([](uint32_t) {});
}

// One level of one decor with one scene without items or sounds, whose script records.
bool WriteEmptyLevel(const std::string& path)
{
    LevelScene scene;
    scene.type = 1;
    scene.name = kScene;
    scene.script = std::string("scp\\") + kSceneScript;
    std::replace(scene.script.begin(), scene.script.end(), '/', '\\');
    LevelDecor decor;
    decor.name = kLevel;
    decor.scenes.push_back(scene);
    LevelDescription level;
    level.name = kLevel;
    level.decors.push_back(decor);
    const std::string bytes = WriteLevel(level);
    fs::create_directories(fs::path(path).parent_path());
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

void Run::Frame()
{
    ++m_frame;
    const uint32_t now = kBaseTime + kFrameTime * m_frame;
    SetRunTime(now);
    m_print.m_time = now - kBaseTime;
    m_game->FrameTask(&m_game->GetFrameTask());
    m_print.Flush();
}

void Run::Frames(long long count)
{
    for (long long i = 0; i < count && !g_stopSignal; ++i)
        Frame();
}

bool Run::Setup(const std::string& data, std::string& why)
{
    // The copy goes with the run, however the run ends.
    if (!m_folder.Make("puzzle-run", why))
        return false;
    m_tmp = m_folder.Path();
    std::error_code error;
    fs::copy(data, m_tmp + "/Datas", fs::copy_options::recursive, error);
    if (error)
    {
        why = "cannot copy the data folder " + data + ": " + error.message();
        return false;
    }
    fs::create_directories(m_tmp + "/inst/bin");
    fs::create_directories(m_tmp + "/Users");
    const std::string scp = m_tmp + "/Datas/CMN/CMN/Scp/";
    auto write = [&](const std::string& path, const char* role) {
        fs::create_directories(fs::path(scp + path).parent_path());
        std::ofstream(scp + path, std::ios::binary) << RecordingScript(TableOf(path), role);
    };
    write("Global.scp", nullptr);
    write("Interface.scp", "hud");
    write(kSceneScript, "scene");
    write(m_screen.module, "page");
    write(m_screen.page, "page");
    write("Interface/MsgBox.scp", "page");
    write("Interface/MsgboxInterface.scp", "page");
    if (!WriteEmptyLevel(m_tmp + "/Datas/CMN/CMN/Lvl/" + kLevel + ".lvl"))
    {
        why = "cannot write the run's level";
        return false;
    }
    std::ofstream(m_tmp + "/inst/bin/config.ini", std::ios::binary)
        << "[OPTION]\r\nDEVMODE=1\r\nLOG=0\r\nLOC=FR\r\nbFullScreen=0\r\nbScreenResolution=2\r\n"
           "bUse32BitsScreen=1\r\nsLoadAndSet=Save.001\r\n";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALDANE_USERS_DIR", (m_tmp + "/Users").c_str(), 1);
    SetProgramPath(m_tmp + "/inst/bin/datatool");
    // The clock reads the real time from 0 while the game starts (it measures the processor
    // against it), then moves only with the set-up's steps, the sleeps and the frames.
    const auto origin = std::chrono::steady_clock::now();
    g_clockNs = 0;
    SetClockSource([origin] {
        if (g_realClock)
            g_clockNs = uint64_t(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin).count());
        return g_clockNs.load();
    });
    g_realClock = true;
    const bool started = CGameApp::Startup();
    g_realClock = false;
    SetSleepHandler([](uint32_t ms) { g_clockNs += uint64_t(ms) * 1000000ull; });
    if (!started)
    {
        why = "the game does not start on " + data;
        return false;
    }
    m_game = dynamic_cast<CGameApp*>(CCore::PeekCore());
    if (!m_game)
    {
        why = "the game does not start";
        return false;
    }
    m_game->SetOption("bSubTitles", "0");
    // The events drive the frames press by press, tens of milliseconds apart: each press is heard.
    m_game->SetDoubleClickIsOneClick(false);
    auto step = [this] {
        g_clockNs += 100000000ull;
        m_game->FrameTask(&m_game->GetFrameTask());
    };
    for (int i = 0; i < 10; ++i)
        step();
    m_game->GetScriptManager()->ExecuteString((std::string("LoadLevel('Lvl\\\\") + kLevel + ".lvl') SetStateLevel('" +
                                               kLevel + "', '" + kLevel + "', '" + kScene + "', '')")
                                                  .c_str());
    for (int i = 0; i < 100 && !(m_game->IsCurLevel() && m_game->PeekCurScene()); ++i)
        step();
    for (int i = 0; i < 10; ++i)
        step();
    if (!m_game->PeekCurScene())
    {
        why = "the run's level does not start";
        return false;
    }
    // The engine's time counts from the window's activation: activated again when the clock
    // reads the engine's time, the engine's time and timeGetTime read alike from then on.
    const double engineSeconds =
        double(g_clockNs.load()) / 1e9 - m_game->GetActivationTime() + m_game->GetEngineTimeOffset();
    SetApplicationActive(false);
    g_clockNs = uint64_t(std::llround(engineSeconds * 1e9));
    SetApplicationActive(true);
    for (int i = 0; i < 10; ++i)
        step();
    if (std::fabs(m_game->GetActivationTime() - m_game->GetEngineTimeOffset()) > 1e-6)
    {
        why = "the engine's time does not follow the system clock";
        return false;
    }
    MouseX = MouseY = 0;
    MouseButtons = 0;
    step();
    // The set-up's records are not printed; from here both clocks read the run's time.
    m_game->GetScriptManager()->ExecuteString((std::string(kRecord) + " = ''").c_str());
    SetRunTime(kBaseTime);
    // A script's StopPuzzle is recorded as the pages' is.
    m_game->GetScriptManager()->ExecuteString(
        (std::string("PUZZLE_RUN_STOP = StopPuzzle function StopPuzzle() ") + kRecord + " = (" + kRecord +
         " or '') .. 'stop\\1\\1\\1\\2' return PUZZLE_RUN_STOP() end")
            .c_str());
    SetPuzzleTraceSink(&m_print);
    CrtSrand(1);
    return true;
}

Run::~Run()
{
    SetPuzzleTraceSink(nullptr);
    if (m_game)
        CCore::SetCore(nullptr);
    SetProgramPath("");
    SetClockSource({});
    SetSleepHandler({});
    m_folder.Remove();
}

CWidget* FindIn(CWidgetGroup* group, const std::string& name)
{
    if (!group)
        return nullptr;
    for (CWidget* child : group->m_Children)
    {
        if (child->m_Name == name)
            return child;
        if (auto* inner = dynamic_cast<CWidgetGroup*>(child))
            if (CWidget* found = FindIn(inner, name))
                return found;
    }
    return nullptr;
}

CItem* FindItemIn(CWidget* widget, const std::string& name)
{
    if (!widget)
        return nullptr;
    if (widget->m_pItem && widget->m_pItem->m_Name == name)
        return widget->m_pItem;
    if (auto* group = dynamic_cast<CWidgetGroup*>(widget))
        for (CWidget* child : group->m_Children)
            if (CItem* found = FindItemIn(child, name))
                return found;
    return nullptr;
}

CWidget* Run::FindWidget(const std::string& name)
{
    CInterface* page = m_game->GetCurrentInterface();
    if (!page || !page->GetRoot())
        return nullptr;
    if (page->GetRoot()->m_Name == name)
        return page->GetRoot();
    return FindIn(page->GetRoot(), name);
}

std::string Run::Describe(CItem* item)
{
    if (auto* sprite = dynamic_cast<CSprItem*>(item))
        return "sprite " + QuoteTraceText(sprite->GetFile().c_str()) + " " + std::to_string(sprite->GetCurrentFrame()) +
               " " + std::to_string(sprite->GetFrameCount());
    if (auto* picture = dynamic_cast<CJpegItem*>(item))
        return "picture " + QuoteTraceText(picture->m_File.c_str());
    return "item";
}

void Run::Show(const std::string& name)
{
    m_print.Flush();
    if (CWidget* widget = FindWidget(name))
    {
        std::string text = "widget " + QuoteTraceText(name.c_str()) + (widget->m_bVisible ? " 1" : " 0") +
                           (widget->m_bEnabled ? " 1" : " 0");
        if (widget->m_pItem)
            text += " " + Describe(widget->m_pItem);
        m_print.Print(text);
        return;
    }
    CItem* item = nullptr;
    CInterface* page = m_game->GetCurrentInterface();
    if (auto* puzzle = dynamic_cast<CPuzzlePage*>(page))
        item = puzzle->FindOwnItem(name.c_str());
    if (!item && page)
        item = FindItemIn(page->GetRoot(), name);
    if (item)
        m_print.Print("item " + QuoteTraceText(name.c_str()) + (item->IsVisible() ? " 1 " : " 0 ") + Describe(item));
    else
        m_print.Print("none " + QuoteTraceText(name.c_str()));
}

bool Run::Do(const std::vector<std::string>& words, const std::string& rest, std::string& why)
{
    const std::string& op = words[0];
    const size_t n = words.size();
    long long value = 0;
    auto moveTo = [this](int32_t x, int32_t y) {
        MouseX = x;
        MouseY = y;
        Frame();
    };
    auto moveWidget = [&](const std::string& name) {
        CWidget* widget = FindWidget(name);
        if (!widget)
        {
            why = "no widget " + name + " on the current page";
            return false;
        }
        moveTo(int32_t(std::floor((widget->m_X + widget->m_W / 2) * float(kWidth))),
               int32_t(std::floor((widget->m_Y + widget->m_H / 2) * float(kHeight))));
        return true;
    };
    auto button = [this](uint32_t bit, bool down) {
        MouseButtons = down ? (MouseButtons | bit) : (MouseButtons & ~bit);
        Frame();
    };
    if (op == "seed" && n == 2 && ParseInt(words[1], 0, 4294967295ll, value))
        CrtSrand(unsigned(value));
    else if (op == "global" && n == 3)
    {
        double number = 0;
        if (!ParseReal(words[2], number))
            return why = "bad number " + words[2], false;
        CScriptFunction::SetGlobalNumber(words[1].c_str(), float(number));
    }
    else if (op == "global" && n == 2)
    {
        float number = 0.0f;
        CScriptFunction::GetGlobalNumber(words[1].c_str(), number);
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", double(number));
        m_print.Line("global " + QuoteTraceText(words[1].c_str()) + " " + text);
    }
    else if (op == "lua" && n >= 2)
    {
        if (m_game->GetScriptManager()->ExecuteString(rest.c_str()) != 0)
            return why = "the Lua text fails", false;
        m_print.Flush();
    }
    else if (op == "open" && n == 1)
        CScriptFunction::StartPuzzle(m_screen.name);
    else if ((op == "command" || op == "gamecommand") && n >= 2)
    {
        const std::string argument = n > 2 ? rest.substr(rest.find_first_not_of(" \t", words[1].size())) : "";
        const char* answer = nullptr;
        m_print.m_inToolCommand = true;
        if (op == "command")
        {
            if (CInterface* page = m_game->GetCurrentInterface())
                answer = page->SendCommand(words[1].c_str(), argument.c_str());
        }
        else
            answer = m_game->SendCommand(words[1].c_str(), argument.c_str());
        m_print.m_inToolCommand = false;
        m_print.Line(answer ? "answer " + QuoteTraceText(answer) : std::string("answer null"));
    }
    else if (op == "frames" && n == 2 && ParseInt(words[1], 0, 100000, value))
        Frames(value);
    else if (op == "wait" && n == 2 && ParseInt(words[1], 0, 1000000, value))
        Frames((value + 9) / 10);
    else if (op == "moveto" && n == 3)
    {
        long long y = 0;
        if (!ParseInt(words[1], 0, kWidth - 1, value) || !ParseInt(words[2], 0, kHeight - 1, y))
            return why = "a point outside the screen", false;
        moveTo(int32_t(value), int32_t(y));
    }
    else if ((op == "move" || op == "click" || op == "rclick") && n >= 2)
    {
        if (!moveWidget(rest))
            return false;
        if (op != "move")
        {
            const uint32_t bit = op == "click" ? 1u : 2u;
            button(bit, true);
            button(bit, false);
        }
    }
    else if ((op == "press" || op == "release") && n == 1)
        button(1u, op == "press");
    else if ((op == "rpress" || op == "rrelease") && n == 1)
        button(2u, op == "rpress");
    else if (op == "show" && n >= 2)
        Show(rest);
    else
        return why = "not an event line: " + op, false;
    return true;
}

int PuzzleRun(const std::vector<std::string>& args)
{
    std::string screenName, events, data;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 2)
        return Usage(kCommand);
    const RunScreen* screen = nullptr;
    for (const RunScreen& s : kScreens)
        if (strcasecmp(s.name, positional[0].c_str()) == 0)
            screen = &s;
    if (!screen)
        return Fail(kCommand, "unknown screen " + positional[0]);
    std::vector<unsigned char> text;
    if (!ReadWholeFile(positional[1], text))
        return Fail(kCommand, CannotRead(positional[1]));
    std::istringstream in(std::string(text.begin(), text.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (data.empty())
        data = CGameApp::GetDataFolder();

    StopSignals signals;
    auto stopped = [] {
        std::fflush(stdout);
        return Fail(kCommand, "stopped by " + StopSignals::Name(g_stopSignal) + " before the events' end");
    };
    Printer printer;
    Run run(*screen, printer);
    std::string why;
    if (!run.Setup(data, why))
        return std::fflush(stdout), g_stopSignal ? stopped() : Fail(kCommand, why);
    int status = 0;
    for (size_t number = 0; number < lines.size() && status == 0; ++number)
    {
        if (g_stopSignal)
            return stopped();
        std::string line = lines[number];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const size_t last = line.find_last_not_of(" \t");
        line = line.substr(first, last - first + 1);
        std::vector<std::string> words;
        std::string word;
        std::istringstream split(line);
        while (split >> word)
            words.push_back(word);
        const size_t afterOp = line.find_first_of(" \t");
        const std::string rest = afterOp == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", afterOp));
        if (!run.Do(words, rest, why))
        {
            std::fflush(stdout);
            status = Fail(kCommand, "line " + std::to_string(number + 1) + ": " + why);
        }
    }
    if (status == 0 && g_stopSignal)
        return stopped();
    std::fflush(stdout);
    return status;
}

// Fuzz seeds, four screens each, so that every screen is opened, stacked and closed (its name on
// the first line for the run's own screen): the first screen opened and clicked, the second
// stacked over it and closed, the third and fourth stacked, the first opened again over them,
// and the run ended with four screens stacked.
Seeds PuzzleRunSeeds()
{
    Seeds seeds;
    const size_t count = sizeof kScreens / sizeof kScreens[0];
    for (size_t first = 0; first < count; first += 4)
    {
        auto name = [&](size_t k) { return std::string(kScreens[(first + k) % count].name); };
        const std::string text = "# " + name(0) + "\nseed 3\nopen\nframes 2\nmoveto 512 384\npress\nrelease\n" +
                                 "lua StartPuzzle(\"" + name(1) + "\")\nframes 2\nlua StopPuzzle()\nframes 2\n" +
                                 "lua StartPuzzle(\"" + name(2) + "\")\nframes 2\nlua StartPuzzle(\"" + name(3) +
                                 "\")\nframes 2\nopen\nframes 2\n";
        seeds.emplace_back(name(0) + ".txt", std::vector<unsigned char>(text.begin(), text.end()));
    }
    return seeds;
}

Register puzzleRunCommand("puzzle-run", "SCREEN EVENTS [--data DIR]", PuzzleRun);
RegisterSeeds puzzleRunSeeds("puzzle-run", PuzzleRunSeeds);
} // namespace
} // namespace datatool
