#include "E2eDriver.h"

#include "core/Entry.h"
#include "scene/Interface.h"
#include "platform/system/Process.h"
#include "scene/SaveManager.h"
#include "script/ScriptManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace e2e
{
const FontRecord kFonts[2] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

namespace
{
const char* g_prefix = "e2e failed";
const int* g_failStep = nullptr;
bool g_dumpLog = false;
CCore* g_core = nullptr;
CTimedTask* g_driver = nullptr;
} // namespace

void SetFailureReport(const char* prefix, const int* step, bool dumpLog)
{
    g_prefix = prefix;
    g_failStep = step;
    g_dumpLog = dumpLog;
}

void Fail(const std::string& what)
{
    if (g_failStep)
        std::fprintf(stderr, "%s at step %d: %s\n", g_prefix, *g_failStep, what.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", g_prefix, what.c_str());
    if (g_dumpLog)
        if (const char* dump = std::getenv("ALDANE_E2E_LOG"))
            std::fprintf(stderr, "%s\n", test::ReadFile(dump).c_str());
    std::fflush(stderr);
    ExitProcess(2);
}

bool Run(const char* script)
{
    return g_core->GetScriptManager()->ExecuteString(script) == 0;
}

void CreateCore(CCore* core, const std::string& dataFolder, int width, int height, CSaveManager* saves)
{
    g_core = core;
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
            if (now() - started > limitSeconds)
                Fail("time limit");
            drive(task);
        });
    g_driver->SetTickCallback(&tick);
    g_driver->Start();
}

void StopDriver()
{
    g_driver->Stop();
    CCore::SetCore(nullptr);
}

void OnException(const std::exception& e)
{
    std::fprintf(stderr, "exception: %s\n", e.what());
    std::fflush(stderr);
}

void RunEngine(void (*start)(void*), void (*end)(void*), bool reportExceptions)
{
    CAppHookFunction startHook(start), endHook(end);
    CExceptionHookFunction exception(&OnException);
    SetStartHook(&startHook);
    SetEndHook(&endHook);
    if (reportExceptions)
        SetExceptionHook(&exception);
    EngineTestMain();
}

std::string PrepareRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions)
{
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    const std::string dataFolder = dir / "Datas/";
    test::MakeDirs(dir / "bin");
    test::WriteFile(dir / "bin/config.ini", "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n" +
                                                extraOptions + "[INSTALL]\r\nPATH=" + dataFolder + "\r\n");
    SetProgramPath(dir / "bin/game");
    return dataFolder;
}
} // namespace e2e
