// A game started on a copy of the sample data folder laid out as the program finds it: the data
// in <dir>/Datas, the program and its config.ini in <dir>/inst/bin.
#pragma once
#include "core/Core.h"
#include "game/app/GameApp.h"
#include "platform/files/Ini.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gametest
{
class StartedGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* sample = std::getenv("ALDANE_DATA_DIR");
        ASSERT_NE(sample, nullptr);
        std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
        PrepareData();
        test::MakeDirs(dir / "inst/bin");
        test::WriteFile(dir / "inst/bin/config.ini",
                        "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=" + Language() + "\r\nbFullScreen=0\r\n" + ExtraOptions());
        SetProgramPath(dir / "inst/bin/game");
        ASSERT_TRUE(CGameApp::Startup());
        game = dynamic_cast<CGameApp*>(CCore::PeekCore());
        ASSERT_NE(game, nullptr);
    }
    // Changes to the copy of the data folder before the game starts on it.
    virtual void PrepareData() {}
    // Options added to the program's config.ini.
    virtual std::string ExtraOptions() const { return ""; }
    // The language the game plays in (its "LOC" option).
    virtual std::string Language() const { return "FR"; }
    void TearDown() override
    {
        CCore::SetCore(nullptr);
        SetProgramPath("");
        if (fakeClock)
        {
            SetSleepHandler({});
            SetClockSource({});
        }
    }

    // From here on the clock moves only by Step, and sleeping returns at once.
    void UseFakeClock()
    {
        fakeClock = true;
        s_Now = 1000000000ull;
        SetClockSource([] { return s_Now; });
        SetSleepHandler([](uint32_t) {});
    }
    // Frames a tenth of a second apart on the fake clock.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            s_Now += 100000000ull;
            Frame();
        }
    }

    std::string Key(const std::string& profile, const std::string& key)
    {
        return GetProfileText("OPTIONS", key, "<none>", dir / ("Users/" + profile + "/config.ini"));
    }
    std::string Option(const char* key)
    {
        std::string value;
        game->GetOption(key, value);
        return value;
    }

    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            game->FrameTask(&game->GetFrameTask());
    }

    test::TempDir dir;
    test::DebugCapture capture;
    CGameApp* game = nullptr;
    bool fakeClock = false;
    static inline uint64_t s_Now = 0;
};
} // namespace gametest
