// The scenes without the scripts and the game, as this test program links them: the core has no
// script host, no database and no print manager, its start-up stops where the script manager
// would be made, and the items' notifications go nowhere.
#include "core/CoreFixture.h"

#include "core/GameParts.h"
#include "core/ScriptHost.h"
#include "scene/Item.h"

using coretest::CoreTest;

TEST_F(CoreTest, WithoutTheScriptsStartUpFailsAtTheScriptManagerAndNoPrintManagerIsMade)
{
    EXPECT_EQ(GetScriptHostMaker(), nullptr);
    EXPECT_EQ(GetGameParts(), nullptr);
    BuildData();
    WriteConfig({{"DEVMODE", "1"}, {"LOG", "1"}});
    CCore* core = MakeCore();
    EXPECT_EQ(core->GetScriptHost(), nullptr);
    EXPECT_EQ(core->GetDataBase(), nullptr);

    capture.Clear();
    CCoreCreateInfo info = Record();
    EXPECT_FALSE(core->Create(info));
    if (core->GetSaveManager() != info.m_pSaveManager)
        delete info.m_pSaveManager;
    EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur creation script manager. !\n")) << capture.Text();
    EXPECT_FALSE(core->IsCreated());

    EXPECT_FALSE(core->BuildPrintManager());
    EXPECT_TRUE(Logged("Erreur( CCore \\ BuildPrintManager ) : Erreur allocation gestionaire d'impression !\n"));
    EXPECT_EQ(core->GetPrintManager(), nullptr);
    core->DestroyPrintManager();
}

TEST(ScriptlessItem, ANotifyingItemPostsNothingWithoutScripts)
{
    ASSERT_NE(CCore::GetCore(), nullptr);
    CItem item(KIND_BUTTON);
    item.SetScript(7);
    item.SetNotify(true, 42);
    EXPECT_FALSE(item.NotifyScript("Focus", 42, 1));
}
