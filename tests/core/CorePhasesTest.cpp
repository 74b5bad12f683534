// The frame phases: page, dialogue and level frames, the hand-over to pending changes, the
// cursor phase, the frame rate display, flip skipping, the end-of-frame tidying, the
// translucent and filled rectangles, and the input recorder's development keys.
#include "CoreFrameFixture.h"

#include "core/InputRecorder.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectInput.h"
#include "display/Input.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/Scene.h"
#include "scene/Screen.h"
#include "scene/SprItem.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <cstring>

using namespace coretest;

namespace
{
CCore* g_core = nullptr;
void AskForACameraPose() { g_core->SetCameraPose(CQuaternion(), C3DVector(), 1.0f); }

uint32_t Pixel32(const CSurface& s, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, s.PixelAddress(x, y), 4);
    return v & 0x00FFFFFF;
}

uint16_t Pixel16(const CSurface& s, int x, int y)
{
    uint16_t v;
    std::memcpy(&v, s.PixelAddress(x, y), 2);
    return v;
}

int CountBackBufferPixels(uint32_t rgb, int width, int height)
{
    CDirectDrawSurface& back = GetBackBuffer();
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += Pixel32(back, x, y) == rgb;
    return count;
}

void Press(int index, bool down) { KeyState[KeyCodes[index]] = down ? 1 : 0; }
} // namespace

TEST_F(FrameTest, APageFrameHandsOverToAPendingChange)
{
    FrameCore* core = MakeSampleCore();
    g_core = core;
    auto* page = new FakePage("A");
    core->PostOpenPage(page);
    Frame(core);
    EXPECT_EQ(page->updates, 1);
    EXPECT_EQ(page->draws, 1);
    EXPECT_EQ(core->frameEnds, std::vector<bool>{true});

    // A change asked for while the page runs: transition 10, and the old picture is not drawn.
    page->onUpdate = &AskForACameraPose;
    Frame(core);
    EXPECT_EQ(core->transitions, std::vector<int32_t>{10});
    EXPECT_EQ(core->frameEnds.back(), false);
}

TEST_F(FrameTest, ALevelHiddenByASuspendedPageIsKeptAndBroughtBack)
{
    FrameCore* core = MakeSampleCore();
    EnterSampleLevel(core, "Warp_1");
    core->PostOpenPage(new FakePage("A"));
    Frame(core);
    core->SuspendPage();
    Frame(core);
    // The place was kept in the script globals and the levels let go.
    EXPECT_TRUE(core->IsLevelStateSaved());
    EXPECT_TRUE(core->GetLevels().empty());
    std::string file, scene;
    CScriptFunction::GetGlobalString("CurLevelFile", file);
    CScriptFunction::GetGlobalString("CurScene", scene);
    EXPECT_EQ(file, "Lvl\\Level1.lvl");
    EXPECT_EQ(scene, "Warp_1");
    // Closing the page restores it: the level is loaded and selected again.
    core->PostClosePage();
    Frame(core, 3);
    EXPECT_FALSE(core->IsLevelStateSaved());
    ASSERT_TRUE(core->IsCurLevel()) << capture.Text();
    EXPECT_STREQ(core->GetCurSceneName(), "Warp_1");
}

TEST_F(FrameTest, TheDialogueFrameReplacesTheLevelFrame)
{
    FrameCore* core = MakeSampleCore();
    core->SetDialogMode(true);
    Frame(core); // no dialogue: the frame ends
    EXPECT_EQ(core->frameEnds, std::vector<bool>{false});
    core->SetDialog(new CScreen());
    Frame(core);
    EXPECT_EQ(core->frameEnds.back(), true);

    // A dialogue whose close was asked for goes at the end of the frame, with transition 15.
    core->CloseMenu();
    Frame(core);
    EXPECT_EQ(core->GetDialog(), nullptr);
    EXPECT_EQ(core->transitions, std::vector<int32_t>{15});

    // The sample's menu script builds the menu object with its options page.
    core->transitions.clear();
    ASSERT_TRUE(core->BuildMenu());
    ASSERT_NE(core->GetDialog(), nullptr);
    EXPECT_NE(core->GetDialog()->FindPagePtr("Options"), nullptr);
    EXPECT_EQ(core->transitions, std::vector<int32_t>{25});
}

TEST_F(FrameTest, WithoutItsScriptTheMenuIsNotBuilt)
{
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    FrameCore* core = MakeCore<FrameCore>();
    ASSERT_TRUE(core->Create(Record())) << capture.Text();
    EXPECT_FALSE(core->BuildMenu());
    EXPECT_EQ(core->GetDialog(), nullptr);
    EXPECT_EQ(core->transitions, std::vector<int32_t>{25});
}

TEST_F(FrameTest, BuildMenuRunsTheMenuScript)
{
    test::MakeDirs(dir / "src/CMN/CMN/Scp");
    test::WriteFile(dir / "src/CMN/CMN/Scp/BUILDMENU.scp", "BUILDMENU = {}\nfunction BUILDMENU.Initialize() MenuUp = 1 end\n");
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    FrameCore* core = MakeCore<FrameCore>();
    ASSERT_TRUE(core->Create(Record())) << capture.Text();
    ASSERT_TRUE(core->BuildMenu()) << capture.Text();
    ASSERT_NE(core->GetDialog(), nullptr);
    EXPECT_EQ(core->GetDialog()->GetName(), "Menu");
    int kind = 0;
    CScriptValue value{};
    ASSERT_TRUE(core->GetScriptManager()->GetValueWithName("MenuUp", &kind, &value));
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(core->IsSoundManagerRegistered(core->GetDialog()->GetSoundManager()));
}

TEST_F(FrameTest, SkippedFlipsAreNotPresented)
{
    FrameCore* core = MakeSampleCore();
    core->SetSkipFlips(2);
    int presents = GetDirectDrawPresentCount();
    Frame(core);
    Frame(core);
    EXPECT_EQ(GetDirectDrawPresentCount(), presents);
    Frame(core);
    EXPECT_EQ(GetDirectDrawPresentCount(), presents + 1);
    EXPECT_EQ(core->GetSkipFlips(), 0);
}

TEST_F(FrameTest, TheCursorPhase)
{
    FrameCore* core = MakeSampleCore();
    MouseX = 160;
    MouseY = 360;
    // Drawing off: the position is still computed and stored.
    core->SetDrawCursor(false);
    Frame(core);
    EXPECT_FLOAT_EQ(core->GetCursorX(), 0.25f);
    EXPECT_FLOAT_EQ(core->GetCursorY(), 0.75f);

    // The current slot's sprite goes to the cursor, with the carried item at its offsets, with
    // the painting switch on and off (it only chooses whether the cursor is kept on screen).
    auto* arrow = new CCursorItem();
    core->AddItem(arrow);
    core->GetCursors()[8].m_pSprite = arrow;
    CItem carried(KIND_JPEG);
    core->AttachCursorItem(&carried, 0.1f, 0.05f);
    for (bool painting : {false, true})
    {
        core->SetDrawCursor(painting);
        arrow->SetPos(0.0f, 0.0f);
        carried.SetPos(0.0f, 0.0f);
        Frame(core);
        EXPECT_FLOAT_EQ(arrow->GetX(), 0.25f) << painting;
        EXPECT_FLOAT_EQ(carried.GetX(), 0.35f) << painting;
        EXPECT_FLOAT_EQ(carried.GetY(), 0.8f) << painting;
    }
    core->DetachCursorItem();

    // A zone lock (a page's dialogue) lasts over ordinary frames, forced cursor or not.
    CZoneItem::EnableZones(false);
    CSpwItem::EnableSprites(false);
    for (bool forced : {true, false})
    {
        core->EnableForcedCursor(forced);
        Frame(core);
        EXPECT_FALSE(CZoneItem::IsZonesEnabled()) << forced;
        EXPECT_FALSE(CSpwItem::IsSpritesEnabled()) << forced;
    }
    // The end of a frame in which the cursor came back on switches them on again, but only
    // while no page is current.
    CInterface* page = core->GetCurrentInterface();
    ASSERT_NE(page, nullptr);
    core->EnableCursor(true);
    Frame(core);
    EXPECT_FALSE(CZoneItem::IsZonesEnabled());
    core->SetCurrentInterface(nullptr);
    core->EnableCursor(true);
    Frame(core);
    EXPECT_TRUE(CZoneItem::IsZonesEnabled());
    EXPECT_TRUE(CSpwItem::IsSpritesEnabled());
    core->SetCurrentInterface(page);

    // Centre-mouse mode holds the cursor at the centre while a scene is active.
    EnterSampleLevel(core, "Warp_1");
    core->SetCenterMouseOption(true);
    core->SetCenterMouse(true);
    Frame(core);
    EXPECT_FLOAT_EQ(core->GetCursorX(), 0.5f);
    EXPECT_TRUE(CWarpItem::IsMouseCentred());
    core->SetCenterMouse(false);
    Frame(core);
    EXPECT_FALSE(CWarpItem::IsMouseCentred());
}

TEST_F(FrameTest, TheFrameRateShowsWhileSIsHeldInDevelopmentMode)
{
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}, {"bUse32BitsScreen", "1"}}, std::string(std::getenv("ALDANE_DATA_DIR")) + "/");
    dataFolder = std::string(std::getenv("ALDANE_DATA_DIR")) + "/";
    FrameCore* core = MakeCore<FrameCore>();
    ASSERT_TRUE(core->Create(Record())) << capture.Text();
    ASSERT_EQ(GetBackBuffer().format.bitsPerPixel, 32u);
    core->GetFlags().Set(false); // the sample's white cursor would show in the same corner
    Frame(core);
    EXPECT_EQ(CountBackBufferPixels(0xFFFFFF, 120, 30), 0);
    Press(31, true);
    Frame(core);
    // White text over its black shadow in the top-left corner.
    EXPECT_GT(CountBackBufferPixels(0xFFFFFF, 120, 30), 20);
    Press(31, false);
}

TEST_F(FrameTest, DevelopmentKeysRecordSaveAndReplayASequence)
{
    test::ManualClock clock; // every record at time 0
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    FrameCore* core = MakeCore<FrameCore>();
    ASSERT_TRUE(core->Create(Record())) << capture.Text();
    CInputRecorder* recorder = core->GetInputRecorder();
    Press(122, true);
    Press(68, true); // Alt+F10
    Frame(core);
    Press(68, false);
    EXPECT_TRUE(recorder->IsRecording());
    MouseDeltaX = 4;
    Frame(core);
    MouseDeltaX = 0;
    Press(84, true); // Alt+F11
    Frame(core);
    Press(84, false);
    EXPECT_FALSE(recorder->IsRecording());
    // The release of F10 and the mouse move, then the end record.
    const std::string saved = dir / "Datas/CMN/CMN/Scp/sequence.rec";
    ASSERT_TRUE(test::Exists(saved));
    EXPECT_EQ(test::ReadFile(saved).size(), 48u);
    // Alt+F12 replays it through the file manager; the end record (time 0) closes the replay
    // once the records before it are due.
    Press(85, true);
    Frame(core);
    Press(85, false);
    Press(122, false);
    EXPECT_EQ(MouseDeltaX, 4);
    EXPECT_FALSE(recorder->IsReplaying());
    // Without Alt the keys do nothing.
    recorder->Save(nullptr);
    Press(68, true);
    Frame(core);
    Press(68, false);
    EXPECT_FALSE(recorder->IsRecording());
}

TEST(AlphaRect, HalvesTheRectangleTowardsTheColourInSoftware)
{
    CCore core;
    struct Case
    {
        uint32_t format;
    } cases[] = {{PF_X8R8G8B8}, {PF_R5G6B5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        CMemorySurface surface(5, 4, CPixelFormat::FromId(c.format));
        {
            CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                {
                    if (c.format == PF_X8R8G8B8)
                    {
                        uint32_t v = 0x00204080;
                        std::memcpy(surface.PixelAddress(x, y), &v, 4);
                    }
                    else
                    {
                        uint16_t v = 0x8410; // r 16, g 32, b 16
                        std::memcpy(surface.PixelAddress(x, y), &v, 2);
                    }
                }
        }
        core.DrawAlphaRect(surface, RECT{1, 1, 3, 3}, 0xFFFFFFFFu);
        // Zero width and a rectangle beyond the surface: nothing, or only what lies inside.
        core.DrawAlphaRect(surface, RECT{4, 0, 4, 4}, 0xFFFFFFFFu);
        core.DrawAlphaRect(surface, RECT{4, 3, 50, 90}, 0xFF000000u);
        CSurfaceLock lock(surface, SURFACE_LOCK_READ);
        if (c.format == PF_X8R8G8B8)
        {
            // 0x7F7F7F + 0x102040
            EXPECT_EQ(Pixel32(surface, 1, 1), 0x8F9FBFu);
            EXPECT_EQ(Pixel32(surface, 2, 2), 0x8F9FBFu);
            EXPECT_EQ(Pixel32(surface, 3, 1), 0x204080u); // right column excluded
            EXPECT_EQ(Pixel32(surface, 1, 3), 0x204080u); // bottom row excluded
            EXPECT_EQ(Pixel32(surface, 4, 0), 0x204080u);
            EXPECT_EQ(Pixel32(surface, 4, 3), 0x102040u);
        }
        else
        {
            // (0xFFFF >> 1 & 0x7BEF) + (0x8410 >> 1 & 0x7BEF)
            EXPECT_EQ(Pixel16(surface, 1, 1), uint16_t(0x7BEF + 0x4208));
            EXPECT_EQ(Pixel16(surface, 3, 2), 0x8410);
            EXPECT_EQ(Pixel16(surface, 4, 3), 0x4208);
        }
    }
}

TEST_F(FrameTest, FillScreenRectKeepsToTheDisplay)
{
    WriteConfig({{"DEVMODE", "1"}, {"bUse32BitsScreen", "1"}}, std::string(std::getenv("ALDANE_DATA_DIR")) + "/");
    dataFolder = std::string(std::getenv("ALDANE_DATA_DIR")) + "/";
    FrameCore* core = MakeCore<FrameCore>();
    ASSERT_TRUE(core->Create(Record())) << capture.Text();
    CDirectDrawSurface& back = GetBackBuffer();
    Clear(back, 0xFF000000u);
    core->FillScreenRect(CScreenRect(-50, 470, 5000, 9000), 0xFF00FF00u, back, false);
    {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        EXPECT_EQ(Pixel32(back, 0, 479), 0x00FF00u);
        EXPECT_EQ(Pixel32(back, 639, 470), 0x00FF00u);
        EXPECT_EQ(Pixel32(back, 639, 469), 0u);
    }
    // A caller's lock is ended around the fill and taken again.
    back.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    core->FillScreenRect(CScreenRect(0, 0, 1, 1), 0xFFFF0000u, back, true);
    EXPECT_TRUE(back.IsLocked());
    EXPECT_EQ(Pixel32(back, 1, 1), 0xFF0000u);
    back.flags &= SURFACE_UNLOCK_MASK;
    back.Unlock();
}
