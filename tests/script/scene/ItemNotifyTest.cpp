// An item's notifications reach the core's script manager as queued actions.
#include "scene/Item.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "script/ScriptManager.h"

#include <gtest/gtest.h>

// Init must aim the item at the back buffer, and NotifyScript posts nothing until SetNotify is on.
// The queue is compared with its size before the calls rather than with zero, so any actions
// already pending do not count.
TEST(Item, InitTargetsTheBackBufferAndNotificationsArePostedToTheScriptManager)
{
    CItem item(KIND_BUTTON);
    ASSERT_TRUE(item.Init("Door", 0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(item.m_pTarget, &GetBackBuffer());

    CScriptManager* manager = CCore::GetCore()->GetScriptManager();
    const size_t before = manager->GetPendingActions().size();
    item.SetScript(7);
    EXPECT_FALSE(item.NotifyScript("Clic", 5, 0)); // notification off: nothing posted
    EXPECT_EQ(manager->GetPendingActions().size(), before);

    item.SetNotify(true, 42);
    EXPECT_TRUE(item.NotifyScript("Focus", 42, 1));
    ASSERT_EQ(manager->GetPendingActions().size(), before + 1);
    const CPendingAction& action = manager->GetPendingActions().back();
    EXPECT_EQ(action.m_nScript, 7);
    EXPECT_EQ(action.m_Item, "Door");
    EXPECT_EQ(action.m_Action, "Focus");
    // 42 goes both to SetNotify and to NotifyScript, so this check holds whichever of the two
    // supplies the user data; the action's value comes from NotifyScript's last argument.
    EXPECT_EQ(action.m_pUserData, reinterpret_cast<void*>(uintptr_t(42)));
    EXPECT_EQ(action.m_nValue, 1);
}
