// The sprite item: frame catch-up over time steps, loop and reverse, sizes, the pixel-exact hit,
// the per-frame SpriteNotify and copies sharing a sheet.
#include "support/InterfaceFixture.h"

#include "scene/SprItem.h"

#include <memory>

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

namespace
{
class SprItemTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        WriteSheet("Spr\\Four.SPR", 32, 24, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
        WriteSheet("Spr\\One.SPR", 32, 24, {0xFFFF0000u});
        WriteSheet("Spr\\Holed.SPR", 32, 24, {0xFFFF0000u}, true);
    }
};
} // namespace

TEST_F(SprItemTest, FramesCatchUpOverTimeSteps)
{
    struct Case
    {
        const char* name;
        bool loop, reverse;
        std::vector<int32_t> times; // engine times of the updates
        int32_t frame, timer;
    } cases[] = {
        {"first update arms the timer", true, false, {1000}, 0, 100},
        {"250 ms spans two frames", true, false, {1000, 1250}, 2, 50},
        {"small steps add up", true, false, {0, 40, 80, 120, 160, 200}, 2, 100},
        {"exactly one frame", true, false, {0, 100}, 1, 100},
        {"loops round", true, false, {0, 450}, 0, 50},
        {"stays on the last frame", false, false, {0, 1000}, 3, 100},
        {"reverse loops to the last", true, true, {0, 100}, 3, 100},
        {"reverse stops on frame 0", false, true, {0, 1000}, 0, 100},
        {"a long pause is counted, not stepped through", true, false, {0, 2000000001}, 0, 99},
    };
    for (const Case& c : cases)
    {
        CSprItem item;
        ASSERT_TRUE(item.Create("Bird", "Spr\\Four.SPR", 100, 0.1f, 0.1f, 640, 480, true));
        item.m_bLoop = c.loop;
        item.m_bReverse = c.reverse;
        for (int32_t t : c.times)
            item.Update(t);
        EXPECT_EQ(item.m_nCurrentFrame, c.frame) << c.name;
        EXPECT_EQ(item.m_nFrameTimer, c.timer) << c.name;
    }
    // A single frame never animates, whatever the frame time; nor does a frame time of 0.
    CSprItem one;
    ASSERT_TRUE(one.Create("One", "Spr\\One.SPR", 100, 0, 0, 640, 480, true));
    EXPECT_FALSE(one.IsAnimating());
    CSprItem still;
    ASSERT_TRUE(still.Create("Still", "Spr\\Four.SPR", 0, 0, 0, 640, 480, true));
    still.Update(0);
    still.Update(500);
    EXPECT_EQ(still.m_nCurrentFrame, 0);
    still.Animate(true);
    EXPECT_FALSE(still.IsAnimating());
}

TEST_F(SprItemTest, SizesComeFromTheFramesAndAFrameOutsideTheSheetHasNone)
{
    CSprItem item;
    ASSERT_TRUE(item.Create("Bird", "Spr\\Four.SPR", 0, 0.5f, 0.5f, 640, 480, true));
    EXPECT_FLOAT_EQ(item.GetWidth(), 32.0f / 640.0f);
    EXPECT_FLOAT_EQ(item.GetSizeY(), 24.0f / 480.0f);
    for (int32_t frame : {4, -1, INT32_MIN})
    {
        item.m_nCurrentFrame = frame;
        EXPECT_EQ(item.GetWidth(), 0.0f) << frame;
        EXPECT_EQ(item.GetHeight(), 0.0f) << frame;
    }
    CSprItem missing;
    test::DebugCapture capture;
    core->SetLog(true);
    EXPECT_FALSE(missing.Create("Gone", "Spr\\Gone.SPR", 0, 0, 0, 640, 480, true));
    core->SetLog(false);
    EXPECT_NE(capture.Text().find("Erreur( CSprItem \\ Create ) : Erreur creation sprite !"), std::string::npos);
    EXPECT_EQ(missing.GetWidth(), 0.0f);
    missing.Draw(); // draws nothing
}

// After the line of its failure, the log names the sheet and why on a line of its own.
TEST_F(SprItemTest, ASheetThatCannotBeLoadedIsNamedWithItsCause)
{
    const std::string sheet = test::ReadFile(dir / "CMN/CMN/Spr/Four.SPR");
    WriteData("Spr\\Cut.SPR", sheet.substr(0, sheet.size() / 2));
    WriteData("Spr\\Text.SPR", "not a sheet at all, only words");
    WriteData("Spr\\Empty.SPR", "");
    const struct
    {
        const char* file;
        const char* line;
    } cases[] = {
        {"Spr\\Gone.SPR", "Fichier Spr\\Gone.SPR introuvable !"},
        {"Spr\\Empty.SPR", "Fichier Spr\\Empty.SPR vide !"},
        {"Spr\\Text.SPR", "Fichier Spr\\Text.SPR endommage ou d'un autre format !"},
        {"Spr\\Cut.SPR", "Fichier Spr\\Cut.SPR tronque !"},
        {"", "Fichier sans nom !"},
    };
    for (const auto& c : cases)
    {
        CSprItem item;
        test::DebugCapture capture;
        core->SetLog(true);
        EXPECT_FALSE(item.Create("Bad", c.file, 0, 0, 0, 640, 480, true)) << c.file;
        core->SetLog(false);
        EXPECT_NE(capture.Text().find("Erreur( CSprItem \\ Create ) : Erreur creation sprite !\n"
                                      "Erreur( CSprItem \\ Create ) : " +
                                      std::string(c.line) + "\n"),
                  std::string::npos)
            << capture.Text();
    }
}

TEST_F(SprItemTest, NotifiesEveryFrameTheMouseIsOnItAndOnceWhenItLeaves)
{
    const int32_t script = LoadRecorder("SPRITES_PAGE");
    CSprItem item;
    ASSERT_TRUE(item.Create("Bird", "Spr\\Holed.SPR", 0, 0.25f, 0.25f, 640, 480, true));
    item.SetScript(script);
    item.SetNotify(true, 0);
    // The frame covers (160, 120) to (191, 143); its left half is transparent.
    const MouseFrame path[] = {{10, 10}, {170, 130}, {170, 130}, {170, 130, true}, {170, 130, true}, {10, 10}, {10, 10}};
    for (const MouseFrame& f : path)
    {
        Latch(f);
        item.Update(0);
    }
    EXPECT_EQ(Global("SPRITES"), "Bird:1:0;Bird:1:0;Bird:1:1;Bird:1:0;Bird:0:0;");
    // A held button is taken too: no item updated later in the frame sees it.
    Latch({170, 130, true});
    item.Update(0);
    EXPECT_EQ(core->GetClickLatches()[0], 0);
    Latch({10, 10});
    item.Update(0);

    // With the pixel-exact hit the transparent half is not on the sprite.
    ClearEvents();
    item.m_bPixelHit = true;
    Latch({165, 130});
    item.Update(0);
    Latch({185, 130});
    item.Update(0);
    EXPECT_EQ(Global("SPRITES"), "Bird:1:0;");
}

TEST_F(SprItemTest, ACopySharesTheSheetAndKeepsItWhenTheOwnerGoesFirst)
{
    auto owner = std::make_unique<CSprItem>();
    ASSERT_TRUE(owner->Create("Bird", "Spr\\Four.SPR", 100, 0.1f, 0.1f, 640, 480, true));
    owner->Update(0);
    owner->Update(150);
    std::unique_ptr<CSprItem> copy(owner->CreateCopy("Bird2", 0.5f, 0.5f));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pSprite, owner->m_pSprite);
    EXPECT_EQ(copy->m_nCurrentFrame, 1);
    EXPECT_EQ(copy->m_nFrameTimer, 50);
    EXPECT_EQ(copy->GetName(), "Bird2");
    EXPECT_EQ(copy->GetX(), 0.5f);
    owner.reset();
    // The sheet lives on with the copy, which still draws and answers its sizes.
    ASSERT_TRUE(copy->HasSprite());
    EXPECT_FLOAT_EQ(copy->GetWidth(), 32.0f / 640.0f);
    copy->Draw();
    EXPECT_EQ(Pixel(330, 250), 0x00FF00u);

    // Across a display re-creation every item ends with a sheet of its own.
    copy->PreRefresh();
    EXPECT_FALSE(copy->HasSprite());
    copy->Refresh();
    EXPECT_TRUE(copy->HasSprite());
    EXPECT_EQ(copy->m_pSprite.use_count(), 1);
}
