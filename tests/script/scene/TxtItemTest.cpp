// Text items and link texts: the markup by table, sizes of texts laid out to their extent, the
// page surface of a link text with its states under the mouse, and the "Goto" of a click.
#include "support/InterfaceFixture.h"

#include "scene/TxtItem.h"

using pagetest::InterfaceTest;
using pagetest::MouseFrame;

TEST(LinkMarkup, ParsesLinksAndDropsTheirSigns)
{
    struct Link
    {
        int32_t card;
        bool plain;
        std::string shown;
    };
    struct Case
    {
        const char* markup;
        LinkMarkupResult result;
        const char* plain;
        std::vector<Link> links;
    } cases[] = {
        {"See @12[the old mill] by the river, _7[here].", MARKUP_OK, "See the old mill by the river, here.",
         {{12, false, "the old mill"}, {7, true, "here"}}},
        {"No links [at] all ]", MARKUP_OK, "No links at all ", {}},
        {"A @5@[double] sign", MARKUP_OK, "A double sign", {{5, false, "double"}}},
        {"Digits 42 and @3[room 9]", MARKUP_OK, "Digits 42 and room 9", {{3, false, "room 9"}}},
        {"Open @8[never closed", MARKUP_OK, "Open never closed", {}},
        {"@000000000000012[ok]", MARKUP_OK, "ok", {{12, false, "ok"}}},
        {"@2147483647[max]", MARKUP_OK, "max", {{2147483647, false, "max"}}},
        {"@0000000000000001[too long]", MARKUP_TOO_MANY_DIGITS, "", {}},
        {"@123456789012345[too big]", MARKUP_INDEX_TOO_LARGE, "", {}},
        {"@2147483648[just over]", MARKUP_INDEX_TOO_LARGE, "", {}},
        {"", MARKUP_OK, "", {}},
    };
    for (const Case& c : cases)
    {
        std::string plain;
        std::vector<LinkMarkupLink> links;
        EXPECT_EQ(ParseLinkMarkup(c.markup, plain, links), c.result) << c.markup;
        if (c.result != MARKUP_OK)
            continue;
        EXPECT_EQ(plain, c.plain) << c.markup;
        ASSERT_EQ(links.size(), c.links.size()) << c.markup;
        for (size_t i = 0; i < links.size(); ++i)
        {
            EXPECT_EQ(links[i].cardIndex, c.links[i].card) << c.markup;
            EXPECT_EQ(links[i].plain, c.links[i].plain) << c.markup;
            EXPECT_EQ(plain.substr(links[i].start, links[i].length), c.links[i].shown) << c.markup;
        }
    }
    // A shown text keeps at most 255 characters.
    std::string plain;
    std::vector<LinkMarkupLink> links;
    ParseLinkMarkup(("@1[" + std::string(300, 'a') + "]").c_str(), plain, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].length, 255u);
    EXPECT_EQ(plain.size(), 300u);
}

namespace
{
class TxtItemTest : public InterfaceTest
{
};
} // namespace

TEST_F(TxtItemTest, TextsSizeThemselvesAndPaintWithShadowAndBackdrop)
{
    CTxtItem text;
    ASSERT_TRUE(text.Create("Label", "Hello there", 1, 0xFFFFFFFFu, 0.1f, 0.1f, ALIGN_LEFT, VALIGN_TOP, -1.0f, -1.0f));
    EXPECT_GT(text.GetWidth(), 0.05f);
    EXPECT_LT(text.GetWidth(), 0.5f);
    EXPECT_GT(text.GetHeight(), 0.02f);
    // An empty text is one space.
    ASSERT_TRUE(text.SetText(""));
    EXPECT_EQ(text.GetText(), " ");
    EXPECT_FALSE(text.Create("Label", nullptr, 1, 0xFFFFFFFFu, 0, 0, 0, 0, -1, -1));

    CTxtItem shadowed;
    ASSERT_TRUE(shadowed.Create("S", "IIII", 1, 0xFFFFFFFFu, 0.5f, 0.5f, ALIGN_LEFT, VALIGN_TOP, 0.2f, 0.1f));
    shadowed.m_bShadow = true;
    shadowed.m_nShadowColour = 0xFFFF0000u;
    shadowed.Draw();
    int white = 0, red = 0;
    for (int y = 240; y < 290; ++y)
        for (int x = 320; x < 450; ++x)
        {
            const uint32_t p = Pixel(x, y);
            white += p == 0xFFFFFFu;
            red += (p >> 16) > 0x80 && (p & 0xFFFF) < 0x4040;
        }
    EXPECT_GT(white, 10);
    EXPECT_GT(red, 4); // the shadow shows one pixel to the right of the strokes
}

TEST_F(TxtItemTest, LinksLightUpUnderTheMouseAndAClickPostsOneGoto)
{
    CLinkTextItem links;
    ASSERT_TRUE(links.Create("Doc", "Go to @12[the old mill] or _7[there] now", 1, 0.0f, 0.0f, 0.9f, 0.2f));
    links.SetScript(3);
    links.SetNotify(true, 0);
    ASSERT_FALSE(links.m_Links.empty());
    EXPECT_EQ(links.m_Links.front().cardIndex, 12);
    EXPECT_EQ(links.m_Links.front().normalState, LINK_NORMAL);
    EXPECT_EQ(links.m_Links.back().cardIndex, 7);
    EXPECT_EQ(links.m_Links.back().normalState, LINK_PLAIN);
    const LinkRecord first = links.m_Links.front();
    const int32_t mx = (first.left + first.right) / 2, my = (first.top + first.bottom) / 2;

    // Hover, click, hold, leave.
    const struct
    {
        MouseFrame mouse;
        int32_t state;
        const char* actions;
    } steps[] = {
        {{mx, my}, LINK_HOVER, ""},
        {{mx, my, true}, LINK_SELECTED, "Doc:Goto:12;"},
        {{mx, my, true}, LINK_HOVER, ""},
        {{600, 470}, LINK_NORMAL, ""},
    };
    for (const auto& step : steps)
    {
        Latch(step.mouse);
        links.Update(0);
        EXPECT_EQ(links.m_Links.front().state, step.state);
        EXPECT_EQ(links.m_Links.back().state, LINK_PLAIN);
        EXPECT_EQ(Actions(), step.actions);
    }

    // With the selection kept, a clicked link stays selected and survives a rebuild.
    links.SetMemoSelection(true);
    Latch({mx, my, true});
    links.Update(0);
    Actions();
    Latch({600, 470});
    links.Update(0);
    EXPECT_EQ(links.m_Links.front().state, LINK_SELECTED);
    links.PreRefresh();
    links.Refresh();
    EXPECT_EQ(links.m_Links.front().state, LINK_SELECTED);
    // A new text starts without selection.
    ASSERT_TRUE(links.SetText("Go to @12[the old mill] or _7[there] now", ALIGN_JUSTIFIED, VALIGN_TOP));
    EXPECT_EQ(links.m_Links.front().state, LINK_NORMAL);

    // The page surface is drawn onto the back buffer: the link in its colour, the rest keyed.
    links.SetMemoSelection(false);
    links.m_Links.front().state = LINK_NORMAL;
    links.Draw();
    int green = 0;
    for (int y = first.top; y <= first.bottom; ++y)
        for (int x = first.left; x <= first.right; ++x)
            green += Pixel(x, y) == 0x00FF00u;
    EXPECT_GT(green, 10);
    EXPECT_EQ(Pixel(630, 475), 0u);
}

TEST_F(TxtItemTest, AWrappedLinkLightsUpOnEveryLine)
{
    CLinkTextItem links;
    ASSERT_TRUE(links.Create("Doc", "Words words words @4[a rather long link that wraps] end", 1, 0.0f, 0.0f, 0.25f,
                             0.1f));
    ASSERT_GE(links.m_Links.size(), 2u);
    // Whichever line the mouse is on, every piece lights up; a click on the last line posts
    // one "Goto".
    links.SetScript(3);
    links.SetNotify(true, 0);
    for (size_t piece : {size_t(0), links.m_Links.size() - 1})
    {
        const LinkRecord r = links.m_Links[piece];
        EXPECT_EQ(r.cardIndex, 4);
        Latch({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        links.Update(0);
        for (const LinkRecord& each : links.m_Links)
            EXPECT_EQ(each.state, LINK_HOVER) << piece;
        Latch({(r.left + r.right) / 2, (r.top + r.bottom) / 2, true});
        links.Update(0);
        EXPECT_EQ(Actions(), "Doc:Goto:4;") << piece;
        Latch({600, 470});
        links.Update(0);
        for (const LinkRecord& each : links.m_Links)
            EXPECT_EQ(each.state, LINK_NORMAL) << piece;
    }
}

TEST_F(TxtItemTest, ALinkLaidOutPastThePageSurfaceIsDrawnWithinIt)
{
    // A text replaced by a longer one can lay a link out to the item's right edge, one column
    // past the page surface: drawing the item clears only the part of it on the surface.
    CLinkTextItem links;
    ASSERT_TRUE(links.Create("Doc", "@1[Imprimer la fiche]    @2[Imprimer l'ecran]    @3[Impression en gris]    @4[Retour]",
                             1, 0.05f, 0.84f, 0.9f, 0.1f));
    links.SetVisible(true);
    EXPECT_NO_THROW(links.Draw());
    ASSERT_TRUE(links.SetText("@1[Imprimer la fiche]    @2[Imprimer l'ecran]    @3[Impression en couleurs]    @4[Retour]",
                              ALIGN_JUSTIFIED, VALIGN_TOP));
    bool past = false;
    for (const LinkRecord& r : links.m_Links)
        past = past || r.right >= links.m_nSurfaceWidth || r.bottom >= links.m_nSurfaceHeight;
    EXPECT_TRUE(past);
    EXPECT_NO_THROW(links.Draw());
}

TEST_F(TxtItemTest, MarkupFailuresAreLogged)
{
    test::DebugCapture capture;
    core->SetLog(true);
    CLinkTextItem links;
    EXPECT_FALSE(links.Create("Doc", "@1234567890123456[x]", 1, 0.0f, 0.0f, 0.5f, 0.2f));
    EXPECT_FALSE(links.Create("Doc", "@99999999999[x]", 1, 0.0f, 0.0f, 0.5f, 0.2f));
    core->SetLog(false);
    EXPECT_NE(capture.Text().find("Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur parsing card index de fiche > 16 "
                                  "chiffres !"),
              std::string::npos);
    EXPECT_TRUE(links.m_Links.empty());
}
