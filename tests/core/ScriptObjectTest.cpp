// The base of script-owning objects.
#include "CoreFixture.h"

#include "core/ScriptObject.h"
#include "script/ScriptManager.h"

using coretest::CoreTest;

namespace
{
// Gives the abstract CScriptObject no-op overrides so that its own members can be tested.
struct Page : CScriptObject
{
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }
};

class ScriptObjectTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        core = MakeCore();
        core->SetLog(true);
        core->SetDevMode(true);
        core->GetFileManager()->SetDevMode(true);
        // The file manager's root is the temporary directory, and Thing.scp is written under it
        // before the script manager is created.
        core->GetFileManager()->SetRootPath(dir.Path().c_str());
        test::MakeDirs(dir / "CMN/CMN/Scp");
        test::WriteFile(dir / "CMN/CMN/Scp/Thing.scp", "THING = {}\nfunction THING:UnInitialize() end\n");
        ASSERT_TRUE(core->GetScriptManager()->Create(nullptr));
    }
    CCore* core = nullptr;
};
} // namespace

TEST_F(ScriptObjectTest, DefaultsAndScreenSize)
{
    Page page;
    EXPECT_EQ(page.GetScript(), -1);
    EXPECT_FLOAT_EQ(page.GetValue(), 100.0f);
    // Before Create the object has no handle, value 100, a 640 by 480 screen and no script
    // manager.
    EXPECT_EQ(page.GetScreenWidth(), 640);
    EXPECT_EQ(page.GetScreenHeight(), 480);
    EXPECT_EQ(page.GetScriptManager(), nullptr);
    EXPECT_FALSE(page.Init());
    EXPECT_FALSE(page.PlayAnimSpriteNoTimeReset("a", "b", 0));

    core->SetScreenWidth(1024);
    core->SetScreenHeight(768);
    // An empty script file name lets Create succeed without a script, and the screen size is now
    // read from the core.
    EXPECT_TRUE(page.Create("Page", "", 5.0f));
    EXPECT_EQ(page.GetScript(), -1);
    EXPECT_EQ(page.GetName(), "Page");
    EXPECT_FLOAT_EQ(page.GetValue(), 5.0f);
    EXPECT_EQ(page.GetScreenWidth(), 1024);
    EXPECT_EQ(page.GetScreenHeight(), 768);
    EXPECT_EQ(page.GetScriptManager(), core->GetScriptHost());
}

TEST_F(ScriptObjectTest, ScriptLifecycle)
{
    Page page;
    ASSERT_TRUE(page.Create("Page", "Scp\\Thing.scp", 1.0f));
    int32_t handle = page.GetScript();
    EXPECT_GE(handle, 0);
    EXPECT_NE(core->GetScriptManager()->GetScript(handle), nullptr);

    // No script file given: the previous one stays and is loaded again under a new handle.
    page.Release();
    // Release drops the script from the manager and clears the object's manager.
    EXPECT_EQ(core->GetScriptManager()->GetScript(handle), nullptr);
    EXPECT_EQ(page.GetScriptManager(), nullptr);
    ASSERT_TRUE(page.Create("Again", nullptr, 1.0f));
    EXPECT_EQ(page.GetScriptFile(), "Scp\\Thing.scp");
    // The reload gets a larger handle than the released one.
    EXPECT_GT(page.GetScript(), handle);

    page.RequestClose();
    EXPECT_TRUE(page.IsCloseRequested());
    // Release also clears the close request.
    page.Release();
    EXPECT_FALSE(page.IsCloseRequested());
    capture.Clear();
    // A second release (the destructor's) finds no manager and does nothing.
    page.Release();
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(ScriptObjectTest, ReleaseWithoutAScriptOnlyClearsTheCloseRequest)
{
    Page page;
    EXPECT_TRUE(page.Create("Page", "", 2.0f));
    page.RequestClose();
    page.Release();
    EXPECT_FALSE(page.IsCloseRequested());
    EXPECT_EQ(page.GetScript(), -1);
    // Without a script, Release keeps the manager and the name.
    EXPECT_EQ(page.GetScriptManager(), core->GetScriptHost());
    EXPECT_EQ(page.GetName(), "Page");
}

TEST_F(ScriptObjectTest, AMissingScriptFailsAndKeepsTheNewHandle)
{
    Page page;
    // Create answers false for a missing file, yet it keeps the name, the file and a handle under
    // which the manager holds no script.
    EXPECT_FALSE(page.Create("Page", "Scp\\Missing.scp", 3.0f));
    EXPECT_EQ(page.GetName(), "Page");
    EXPECT_EQ(page.GetScriptFile(), "Scp\\Missing.scp");
    EXPECT_GE(page.GetScript(), 0);
    EXPECT_EQ(core->GetScriptManager()->GetScript(page.GetScript()), nullptr);
}
