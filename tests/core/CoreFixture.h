// A clean, headless process state for each core test: the program placed in a fresh folder
// (so that config.ini and report.log are the test's own), no window, no DirectDraw, no input
// devices, a processor without a time-stamp counter (no speed measurement), and the quit
// message recorded instead of ending the process. Data folders are laid out by datatool.
#pragma once
#include "core/Core.h"
#include "core/Log.h"
#include "engine/CoreParts.h"
#include "display/DeviceSelection.h"
#include "display/DirectInput.h"
#include "display/DirectXLists.h"
#include "display/DisplayReset.h"
#include "display/Input.h"
#include "display/Window.h"
#include "platform/cpu/Cpuid.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/files/Ini.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "resources/StringTable.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace coretest
{
inline int g_quitCount = 0;
inline void RecordQuit(int) { ++g_quitCount; }

inline const FontRecord kFonts[] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

// What goes into a test data folder.
struct DataSpec
{
    bool global = true;
    bool interface = true;
    bool strings = true;
    std::string interfaceScript = "INTERFACE = {}\n"
                                  "function INTERFACE:Initialize() InterfaceReady = 1 end\n"
                                  "function INTERFACE:UnInitialize() InterfaceReady = nil end\n";
};

class CoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDisplay();
        SetDesktopSizeForTest(1024, 768);
        SetQuitHandler(&RecordQuit);
        g_quitCount = 0;
        CpuOverride cpu;
        cpu.vendor = "GenuineIntel";
        cpu.signature = 0x6F6;
        cpu.features = 0; // no time-stamp counter: no speed measurement
        SetCpuOverride(&cpu);
        test::MakeDirs(dir / "bin");
        SetProgramPath(dir / "bin/game");
        ResetCoreProcessStateForTest();
    }

    void TearDown() override
    {
        CCore::SetCore(nullptr);
        ResetDisplay();
        SetQuitHandler(nullptr);
        SetDesktopSizeForTest(0, 0);
        SetCpuOverride(nullptr);
        SetProgramPath("");
        ResetCoreProcessStateForTest();
    }

    static void ResetDisplay() { test::ResetDisplayForTest(); }

    std::string ConfigPath() const { return dir / "bin/config.ini"; }
    std::string DataPath() const { return dir / "Datas/"; }

    // config.ini beside the program, section OPTION, plus the install path.
    void WriteConfig(const std::map<std::string, std::string>& options, const std::string& installPath = "")
    {
        std::string text = "[OPTION]\r\n";
        for (const auto& [key, value] : options)
            text += key + "=" + value + "\r\n";
        text += "[INSTALL]\r\nPATH=" + (installPath.empty() ? DataPath() : installPath) + "\r\n";
        test::WriteFile(ConfigPath(), text);
    }

    // Lays out a data folder from a source tree with datatool: archives copied to the hard
    // disk, "INS\Install.ins", and every file also loose for development mode.
    void BuildData(const DataSpec& spec = DataSpec(), const std::string& language = "FR")
    {
        const std::string src = dir / "src";
        test::MakeDirs(src + "/CMN/CMN/Scp");
        test::MakeDirs(src + "/CMN/CMN/Data");
        test::WriteFile(src + "/CMN/CMN/Data/Readme.txt", "data\n");
        if (spec.global)
            test::WriteFile(src + "/CMN/CMN/Scp/Global.scp", "GLOBAL = {}\nGlobalReady = 1\n");
        if (spec.interface)
            test::WriteFile(src + "/CMN/CMN/Scp/Interface.scp", spec.interfaceScript);
        if (spec.strings)
        {
            std::vector<CStringRecord> records = {{1, "TITLE", "Titre", 0}, {2, "DISC", "Disque %d", 0}};
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(BuildStringFile(records, bytes));
            test::MakeDirs(src + "/LOC/" + language + "/CMN/Txt");
            test::WriteFile(src + "/LOC/" + language + "/CMN/Txt/ZP3.bin", std::string(bytes.begin(), bytes.end()));
        }
        test::WriteFile(dir / "data.manifest", "version 1.2.3\ncompress lz\ndisc 1\ndevcopy 1\n");
        test::ToolRun run = test::Datatool(dir, "data-build " + (dir / "data.manifest") + " " + (dir / "Datas") + " " + src);
        ASSERT_EQ(run.code, 0) << run.err;
    }

    // The creation record the game gives, with a new page and save manager (owned by the core
    // once given).
    CCoreCreateInfo Record(CInterface* page = nullptr)
    {
        CCoreCreateInfo info;
        info.m_DataFolder = dataFolder.c_str();
        info.m_pInterface = page ? page : new CInterface(640, 480);
        info.m_pSaveManager = new CSaveManager();
        info.m_StringFile = "Txt\\ZP3.bin";
        info.m_nFontCount = 2;
        info.m_pFonts = kFonts;
        return info;
    }

    // A core of the given type installed as the singleton; its log goes to the capture.
    template <class Core = CCore> Core* MakeCore()
    {
        Core* core = new Core();
        CCore::SetCore(core);
        return core;
    }

    bool Logged(const std::string& line) const { return capture.Text().find(line) != std::string::npos; }

    test::TempDir dir;
    test::DebugCapture capture;
    std::string dataFolder = dir / "Datas/";
};
} // namespace coretest
