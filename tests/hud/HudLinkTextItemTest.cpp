// The in-game interface's link text: an item made without a height takes the height of the text
// that SetTextFit lays out, once; an item with a height of its own keeps it.
#include "support/InterfaceFixture.h"

#include "game/hud/HudLinkTextItem.h"

namespace
{
using HudLinkTextItemTest = pagetest::InterfaceTest;

const char* const kLongText = "Words and words @4[a link to a card] and more words, enough of them to wrap over "
                              "several lines of a narrow item";
} // namespace

TEST_F(HudLinkTextItemTest, AnItemWithoutHeightTakesTheHeightOfItsText)
{
    const float screenHeight = core->GetScreenHeight();
    CHudLinkTextItem oneLine;
    ASSERT_TRUE(oneLine.Create("One", "x", 1, 0.1f, 0.1f, 0.25f, -1.0f));
    ASSERT_TRUE(oneLine.SetTextFit("A few words"));
    EXPECT_GT(oneLine.GetHeight(), 0.0f);
    EXPECT_EQ(oneLine.GetHeight(), float(oneLine.m_nTextHeight) / screenHeight);

    CHudLinkTextItem fitted;
    ASSERT_TRUE(fitted.Create("Doc", "x", 1, 0.1f, 0.1f, 0.25f, -1.0f));
    ASSERT_TRUE(fitted.SetTextFit(kLongText));
    EXPECT_EQ(fitted.GetHeight(), float(fitted.m_nTextHeight) / screenHeight);
    EXPECT_GT(fitted.GetHeight(), 2.0f * oneLine.GetHeight());
    ASSERT_FALSE(fitted.m_Links.empty());
    EXPECT_EQ(fitted.m_Links.front().cardIndex, 4);
    // The height is taken once: a shorter text later keeps it.
    const float height = fitted.GetHeight();
    ASSERT_TRUE(fitted.SetTextFit("A few words"));
    EXPECT_EQ(fitted.GetHeight(), height);

    CHudLinkTextItem sized;
    ASSERT_TRUE(sized.Create("Sized", "x", 1, 0.1f, 0.1f, 0.25f, 0.05f));
    ASSERT_TRUE(sized.SetTextFit(kLongText));
    EXPECT_EQ(sized.GetHeight(), 0.05f);
}
