// A plain core whose main interface is an in-game page that records what the inventory store
// and the dialogues ask of it, with a clock the test drives.
#pragma once
#include "core/Core.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "scene/Interface.h"
#include "scene/SprItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gamestate
{
// A core that keeps the text commands sent to the game.
class CommandCore : public CCore
{
public:
    const char* SendCommand(const char* name, const char* arguments) override
    {
        commands.push_back(std::string(name ? name : "") + " " + (arguments ? arguments : ""));
        return nullptr;
    }
    std::vector<std::string> commands;
};

class RecordingPage : public CInterface, public IInGamePage
{
public:
    RecordingPage() : CInterface(1024, 768) {}
    void ShowSubjects() override { events.push_back("ShowSubjects"); }
    void PlayCurrentRetort() override { events.push_back("PlayCurrentRetort"); }
    void SoundEvent(const char* name, int32_t n) override
    {
        events.push_back(std::string("SoundEvent ") + name + " " + std::to_string(n));
    }
    void StartEffectLegerete() override { events.push_back("StartEffectLegerete"); }
    CCombiManager* GetCombiManager() override { return &combis; }
    void DisplayTimedTextById(int32_t textId, int32_t duration, const uint32_t& colour) override
    {
        events.push_back("DisplayTimedTextById " + std::to_string(textId) + " " + std::to_string(duration) + " " +
                         std::to_string(colour));
    }
    void StopDialog() override
    {
        events.push_back("StopDialog");
        CInterface::StopDialog();
    }

    std::vector<std::string> events;
    CCombiManager combis;
};

class GameStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = new CommandCore();
        CCore::SetCore(core);
        core->SetMainInterface(&page);
        ResetInventory();
    }

    void TearDown() override
    {
        ResetInventory();
        core->SetMainInterface(nullptr);
        CCore::SetCore(nullptr);
    }

    // A sprite item of the core's list (no sheet: it draws nothing but copies as the real ones).
    CSprItem* AddCoreSprite(const char* name, float x = 0.25f, float y = 0.5f)
    {
        CSprItem* item = new CSprItem();
        item->m_Name = name;
        item->m_X = x;
        item->m_Y = y;
        core->AddItem(item);
        return item;
    }

    // Milliseconds of timeGetTime as the clock stands.
    void SetClockMs(uint64_t ms) { clock.Set(double(ms) / 1000.0); }
    void AdvanceMs(uint32_t ms) { clock.Advance(double(ms) / 1000.0); }

    test::ManualClock clock{1000.0};
    RecordingPage page;
    CommandCore* core = nullptr;
};
} // namespace gamestate
