// What the core answers the display's screen effects: its own screen, and its script manager
// for their notifications.
#include "CoreFixture.h"

#include "display/DirectDrawSurface.h"
#include "display/ScreenHooks.h"
#include "display/Transition.h"
#include "script/ScriptManager.h"

using coretest::CoreTest;

TEST_F(CoreTest, TheDisplayEffectsSeeTheCoresScreen)
{
    CCore* core = MakeCore();
    core->SetScreenWidth(4);
    core->SetScreenHeight(2);
    core->SetScreenFormat(CPixelFormat::FromId(PF_R5G6B5));
    core->SetHardware(true);
    CScreenInfo screen;
    // GetEngineScreen copies the core's width, height and pixel format, and the hardware switch
    // shows as direct3D.
    ASSERT_TRUE(GetEngineScreen(screen));
    EXPECT_EQ(screen.width, 4u);
    EXPECT_EQ(screen.height, 2u);
    EXPECT_EQ(screen.format.GetId(), uint32_t(PF_R5G6B5));
    EXPECT_TRUE(screen.direct3D);
}

TEST_F(CoreTest, AFadeToBlackTellsItsScriptThroughTheCore)
{
    CCore* core = MakeCore();
    core->SetScreenWidth(4);
    core->SetScreenHeight(2);
    core->SetScreenFormat(CPixelFormat::FromId(PF_X8R8G8B8));
    auto driver = EnumerateDirectDrawDrivers();
    ASSERT_NE(driver, GetDriverListEnd());
    // A driver and a 4 by 2 back buffer in the screen's format are set up, and the script manager
    // is created, before the fade is made.
    CDirectDraw::Driver(*driver);
    GetBackBuffer().Initialize(4, 2, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
    ASSERT_TRUE(core->GetScriptManager()->Create(nullptr));
    {
        CFadeToBlack fade;
        EXPECT_EQ(fade.m_Source.width, 4u);
        int32_t params[2] = {700, 7};
        // The second parameter comes back as the script number of the notification.
        fade.SetParams(params);
        fade.Start();
        fade.Update(0);
        EXPECT_FALSE(fade.Draw());
        // While the fade is still running, Draw answers false and nothing is queued for the
        // script.
        EXPECT_TRUE(core->GetScriptManager()->GetPendingActions().empty());
        fade.Update(800);
        EXPECT_TRUE(fade.Draw());
    }
    const auto& actions = core->GetScriptManager()->GetPendingActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].m_nScript, 7);
    EXPECT_EQ(actions[0].m_Item, "Fader");
    EXPECT_EQ(actions[0].m_Action, "Black");
    EXPECT_EQ(actions[0].m_nValue, 0);
    // The one action is flushed and the back buffer released, so later tests start without them.
    core->GetScriptManager()->FlushActionNotify();
    GetBackBuffer().Release();
}
