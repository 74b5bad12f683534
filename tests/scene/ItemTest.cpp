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
    item.SetPos(0.5f, 0.5f);
    item.SetSize(0.2f, 0.3f);
    EXPECT_FLOAT_EQ(item.m_Left, 0.5f);
    EXPECT_FLOAT_EQ(item.m_Top, 0.5f);
    EXPECT_FLOAT_EQ(item.m_Right, 0.7f);
    EXPECT_FLOAT_EQ(item.m_Bottom, 0.8f);

    item.Update(10);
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
    EXPECT_STREQ(CItem::NameOfKind(21), "Unknown kind");
    EXPECT_STREQ(CItem::NameOfKind(-1), "Unknown kind");
}

#include "scene/LevelFile.h"

TEST(ItemRegistry, CreateWithoutAnyLoaderReadsNothing)
{
    // Meaningful only in a process where nothing registered loaders yet (ctest runs each case alone).
    if (CItem::HasLoaders())
        GTEST_SKIP() << "loaders already registered in this process";
    test::TempDir dir;
    test::WriteFile(dir / "item", std::string("\4\0\0\0name\4\0\0\0type\0\0\0\0", 20));
    SetHostFiles(true);
    int file = LevelOpen((dir / "item").c_str());
    ASSERT_NE(file, 0);
    CCore::GetCore()->SetLog(true);
    test::DebugCapture capture;
    ITEM item;
    EXPECT_FALSE(CItem::Create(file, &item));
    CCore::GetCore()->SetLog(false);
    EXPECT_EQ(LevelTell(file), 0);
    EXPECT_EQ(item.m_Name, "");
    EXPECT_EQ(capture.Text(), "Erreur( CItem \\ Create ) : Aucun loader de disponible !\n");
    LevelClose(file);
    SetHostFiles(false);
}
