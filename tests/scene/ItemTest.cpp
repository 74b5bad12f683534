/*
 * Tests CItem's plain behaviour: hit testing against its rectangle, the time Update measures
 * between calls, how SetPos and SetSize move the bounds and what Release resets, the size getters
 * going through virtual overrides, defaults and kind names. The last test runs item creation with
 * no loader in a child process through EXPECT_EXIT, because loaders stay registered for the whole
 * process. The parent then compares what the child prints on stderr.
 */
#include "scene/Item.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Item, IsInsideBoundsAreInclusiveAndNeedVisibleAndEnabled)
{
    CItem item(KIND_SPRITE);
    item.Init("a", 0.25f, 0.1f, 0.5f, 0.2f);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // Init gives left/top plus width/height, here x 0.25..0.75 and y 0.1..0.3. Both edges count as
    // inside, and a hair past any edge does not.
    for (Case c : {Case{0.25f, 0.1f, true}, Case{0.75f, 0.3f, true}, Case{0.7501f, 0.2f, false},
                   Case{0.2499f, 0.2f, false}, Case{0.5f, 0.3001f, false}})
        EXPECT_EQ(item.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;

    item.SetVisible(false);
    EXPECT_FALSE(item.IsInside(0.5f, 0.2f));
    item.SetVisible(true);
    item.Enable(false);
    EXPECT_FALSE(item.IsInside(0.5f, 0.2f));
}

TEST(Item, UpdateMeasuresTheTimeBetweenUpdates)
{
    CItem item(KIND_TEXT);
    // The first update only stores the time, so nothing has elapsed yet. A second update at the
    // same time also gives 0, and 5040 after 5000 gives 40.
    item.Update(5000);
    EXPECT_EQ(item.m_Elapsed, 0);
    item.Update(5000);
    EXPECT_EQ(item.m_Elapsed, 0);
    item.Update(5040);
    EXPECT_EQ(item.m_Elapsed, 40);
    EXPECT_EQ(item.m_LastUpdate, 5040);
}

TEST(Item, SizeAndPositionKeepTheBoundsInStepButReleaseDoesNot)
{
    CItem item(KIND_TGA);
    item.Init("t", 0.0f, 0.0f, 0.1f, 0.1f);
    // SetSize keeps left/top from SetPos and recomputes right = 0.5 + 0.2 = 0.7 and bottom = 0.5 +
    // 0.3 = 0.8.
    item.SetPos(0.5f, 0.5f);
    item.SetSize(0.2f, 0.3f);
    EXPECT_FLOAT_EQ(item.m_Left, 0.5f);
    EXPECT_FLOAT_EQ(item.m_Top, 0.5f);
    EXPECT_FLOAT_EQ(item.m_Right, 0.7f);
    EXPECT_FLOAT_EQ(item.m_Bottom, 0.8f);

    item.Update(10);
    // Release zeroes position and size and puts the last update back to -1, but leaves
    // m_Left..m_Bottom as they were, so IsInside still answers from that rectangle.
    item.Release();
    EXPECT_EQ(item.GetX(), 0.0f);
    EXPECT_EQ(item.GetWidth(), 0.0f);
    EXPECT_EQ(item.m_LastUpdate, -1);
    EXPECT_TRUE(item.IsInside(0.6f, 0.6f)); // the old rectangle
}

TEST(Item, SizeGettersFollowOverriddenWidthAndHeight)
{
    struct Wide : CItem
    {
        Wide() : CItem(KIND_BUTTON) {}
        // GetSizeX reaches the overriding GetWidth and gives 2, while the height is not overridden
        // and stays 0.
        float GetWidth() override { return 2.0f; }
    } item;
    EXPECT_EQ(item.GetSizeX(), 2.0f);
    EXPECT_EQ(item.GetSizeY(), 0.0f);
}

TEST(Item, DefaultsAndNotification)
{
    CItem item(KIND_ZONE);
    EXPECT_TRUE(item.IsVisible());
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(item.GetScript(), -1);
    EXPECT_EQ(item.m_DescrId, -1);
    EXPECT_EQ(item.GetKind(), KIND_ZONE);
    EXPECT_FALSE(item.NotifyScript("Clic", 0, 0));
}

TEST(Item, NameOfKind)
{
    EXPECT_STREQ(CItem::NameOfKind(0), "Button");
    EXPECT_STREQ(CItem::NameOfKind(4), "Keyboard Receiver");
    EXPECT_STREQ(CItem::NameOfKind(11), "Spw");
    EXPECT_STREQ(CItem::NameOfKind(14), "Vertical Slider");
    EXPECT_STREQ(CItem::NameOfKind(19), "FixedView");
    EXPECT_STREQ(CItem::NameOfKind(20), "3D");
    // Kinds 0 to 20 have names, and an index above or below that range gives the fallback text.
    EXPECT_STREQ(CItem::NameOfKind(21), "Unknown kind");
    EXPECT_STREQ(CItem::NameOfKind(-1), "Unknown kind");
}

#include "scene/LevelFile.h"

#include <cstdio>
#include <unistd.h>

namespace
{
// Creates an item from a file while no loader is registered, and tells on stderr what came of it.
[[noreturn]] void CreateWithoutAnyLoader()
{
    // Taken before any file work, so the report shows whether the registry was empty when the
    // child began.
    const bool none = !CItem::HasLoaders();
    bool created = true;
    int64_t at = -1;
    std::string name = "?", logged;
    {
        test::TempDir dir;
        test::WriteFile(dir / "item", std::string("\4\0\0\0name\4\0\0\0type\0\0\0\0", 20));
        SetHostFiles(true);
        // LevelOpen returns 0 on failure; then the defaults above stay in place and the report
        // cannot match the expected text.
        if (int file = LevelOpen((dir / "item").c_str()))
        {
            CCore::GetCore()->SetLog(true);
            test::DebugCapture capture;
            ITEM item;
            created = CItem::Create(file, &item);
            CCore::GetCore()->SetLog(false);
            at = LevelTell(file);
            name = item.m_Name;
            logged = capture.Text();
            LevelClose(file);
        }
        SetHostFiles(false);
    }
    std::fprintf(stderr, "loaders %s, created %s, at %lld, name [%s], log [%s]", none ? "none" : "some",
                 created ? "yes" : "no", static_cast<long long>(at), name.c_str(), logged.c_str());
    std::fflush(stderr);
    // _exit ends the child at once, without static destructors or gtest teardown, so the exit code
    // and the stderr text are all the parent sees.
    _exit(0);
}
} // namespace

// Loaders stay registered for the rest of a process once a test registered them: the check runs in
// a new run of this program that runs this test alone.
TEST(ItemRegistry, CreateWithoutAnyLoaderReadsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text says there are no loaders, Create fails, the file position stays at 0, the
    // ITEM's name is empty, and exactly one error line is logged.
    EXPECT_EXIT(CreateWithoutAnyLoader(), ::testing::ExitedWithCode(0),
                "^loaders none, created no, at 0, name \\[\\], "
                "log \\[Erreur\\( CItem \\\\ Create \\) : Aucun loader de disponible !\n\\]$");
}
