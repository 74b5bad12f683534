// The journal: its page layout by table over entries of known heights (pages completed, page
// count, which entries each column ends with, an entry too tall for any column), then the screen
// on the started sample: opened over the in-game interface on its last page, the entries'
// thumbnails, the page buttons and the page commands, the picture shown full screen and hidden,
// names read back from the thumbnails, and the in-game parts given back when it closes.
#include "GameFixture.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Journal.h"
#include "game/app/Screens.h"
#include "game/hud/GameInterface.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// ---- The layout over fixtures of known heights (fractions of a column).

struct LayoutCase
{
    const char* what;
    std::vector<float> heights; // a negative height: the entry builds nothing
    int32_t currentPage;
    int32_t completed;
    int32_t pageCount;
    std::vector<int> left, right; // the entries the columns end with
};

std::vector<int> Entries(const CWidgetGroup& column)
{
    std::vector<int> out;
    for (const CWidget* child : column.m_Children)
        out.push_back(std::stoi(child->m_Name));
    return out;
}
} // namespace

TEST(JournalLayout, PagesAndColumnsByTable)
{
    // Three entries of 0.3 fit a column with their gaps (3 x (0.3 + 20/768) < 1), a fourth does not.
    const std::vector<float> seven(7, 0.3f);
    const LayoutCase cases[] = {
        {"empty journal", {}, 1000, 0, 1, {}, {}},
        {"three in the left column", {0.3f, 0.3f, 0.3f}, 1000, 0, 1, {0, 1, 2}, {}},
        {"the fourth goes right", {0.3f, 0.3f, 0.3f, 0.3f}, 1000, 0, 1, {0, 1, 2}, {3}},
        {"seven: the last opens page 2", seven, 1000, 1, 2, {6}, {}},
        {"seven seen on page 1", seven, 1, 1, 2, {0, 1, 2}, {3, 4, 5}},
        {"an entry building nothing takes no room", {0.3f, -1.0f, 0.3f, 0.3f, 0.3f}, 1000, 0, 1, {0, 2, 3}, {4}},
        {"too tall alone on the left: kept, cut by the column", {1.5f, 0.3f}, 1000, 0, 1, {0}, {1}},
        {"too tall alone on the right: kept, the next one turns the page", {0.6f, 1.2f, 0.3f}, 1000, 1, 2, {2}, {}},
        {"two too tall in a row", {2.0f, 2.0f, 2.0f}, 1000, 1, 2, {2}, {}},
        {"too tall seen on page 1", {0.6f, 1.2f, 0.3f}, 1, 1, 2, {0}, {1}},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWidgetGroup left("texts1", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
        CWidgetGroup right("texts2", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
        int32_t pageCount = 1;
        int built = 0;
        const int32_t completed = FillJournalColumns(
            &left, &right, c.heights.size(), c.currentPage, pageCount, [&](size_t index, CWidgetGroup* column) {
                ++built;
                if (c.heights[index] < 0.0f)
                    return static_cast<CWidget*>(nullptr);
                auto* widget = new CWidget(std::to_string(index).c_str(), 0.0f, 0.0f, 1.0f, c.heights[index],
                                           ANCHOR_RELATIVE, HINT_NONE, false, false);
                column->AddChild(widget, false);
                return widget;
            });
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(pageCount, c.pageCount);
        EXPECT_EQ(Entries(left), c.left);
        EXPECT_EQ(Entries(right), c.right);
        // However tall the entries, each is tried at most once per column of a page.
        EXPECT_LE(built, int(c.heights.size()) * 2 * (c.pageCount + 1));
    }
}

TEST(JournalLayout, ColumnsAreStackedDownWithTheirGap)
{
    CWidgetGroup left("texts1", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
    CWidgetGroup right("texts2", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
    int32_t pageCount = 1;
    const float heights[] = {0.2f, 0.1f, 0.3f};
    FillJournalColumns(&left, &right, 3, 1, pageCount, [&](size_t index, CWidgetGroup* column) {
        auto* widget = new CWidget(std::to_string(index).c_str(), 0.0f, 0.5f, 1.0f, heights[index], ANCHOR_RELATIVE,
                                   HINT_NONE, false, false);
        column->AddChild(widget, false);
        return widget;
    });
    ASSERT_EQ(left.m_Children.size(), 3u);
    const float gap = 20.0f / 768.0f;
    EXPECT_FLOAT_EQ(left.m_fSpacing, gap);
    EXPECT_FLOAT_EQ(right.m_fSpacing, gap);
    EXPECT_FLOAT_EQ(left.m_Children[0]->m_Y, 0.0f);
    EXPECT_FLOAT_EQ(left.m_Children[1]->m_Y, 0.2f + gap);
    EXPECT_FLOAT_EQ(left.m_Children[2]->m_Y, 0.3f + 2 * gap);
}

// ---- The screen on the started sample.

namespace
{
// The module the screen factory made last.
struct LastScreen : CGameApp
{
    static constexpr auto member = &LastScreen::m_pLastScreen;
};

class JournalScreen : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        ClearJournal();
    }
    void TearDown() override
    {
        ClearJournal();
        gametest::StartedGame::TearDown();
    }

    CJournalInterface* Open()
    {
        previous = game->GetCurrentInterface();
        EXPECT_TRUE(game->CreateScreen("Journal"));
        Step();
        auto* module = dynamic_cast<CJournal*>(game->GetOpenPage());
        if (!module)
            return nullptr;
        EXPECT_EQ(game->GetCurrentInterface(), module->GetPage());
        return module->GetPage();
    }
    void Close()
    {
        game->PostClosePage();
        Step();
    }
    static CWidget* Find(CInterface* page, const char* name) { return page->GetRoot()->FindByName(name); }
    static bool ButtonEnabled(CWidget* widget) { return widget && widget->m_pItem && widget->m_pItem->m_bEnabled; }
    // The four page buttons' items: Start, Previous, Next, End.
    static std::string Buttons(CJournalInterface* page)
    {
        std::string out;
        for (CWidget* w : {page->m_pStart, page->m_pPrevious, page->m_pNext, page->m_pEnd})
            out += ButtonEnabled(w) ? '1' : '0';
        return out;
    }
    // Every entry index the columns hold, by the number in their widget names.
    static std::vector<std::string> Shown(CJournalInterface* page)
    {
        std::vector<std::string> out;
        for (CWidgetGroup* column : {page->m_pLeft, page->m_pRight})
            for (CWidget* child : column->m_Children)
                out.push_back(child->m_Name);
        return out;
    }
    // The widget on the first page that shows it, turning from page 1 on.
    static CWidget* FindOnSomePage(CJournalInterface* page, const char* name)
    {
        page->FirstPage();
        for (int32_t n = 1; n <= GetJournal().pageCount; ++n, page->NextPage())
            if (CWidget* widget = Find(page, name))
                return widget;
        return nullptr;
    }
    void Press(CJournalInterface* page, CWidget* widget, int32_t code = WIDGET_CLIC)
    {
        page->OnEvent(widget, code, 1);
    }

    // Whether the back buffer's pixel at (x, y) of the 1024 x 768 screen is the note's paper.
    static bool Paper(int x, int y)
    {
        CDirectDrawSurface& back = GetBackBuffer();
        if (!back.surface || back.format.bitsPerPixel != 32)
            return false;
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        const uint32_t p = *reinterpret_cast<const uint32_t*>(
            back.PixelAddress(int32_t(x * back.width / 1024), int32_t(y * back.height / 768)));
        return (p >> 16 & 0xFF) > 220 && (p >> 8 & 0xFF) > 210 && (p & 0xFF) > 180;
    }

    CGameInterface* hud = nullptr;
    CInterface* previous = nullptr;
};
} // namespace

TEST_F(JournalScreen, AnEmptyJournalOpensOnPageOneOfOneOverTheInGameParts)
{
    // The in-game parts as they are before: the back-to-game button hidden, the info line shown.
    hud->ShowBackToGame(false);
    hud->DisplayInfoText("Une ligne", 0xFFFFFFFFu);
    ASSERT_TRUE(hud->m_pTxtInfo->m_bVisible);
    const size_t hudChildren = hud->GetRoot()->m_Children.size();

    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetJournal().currentPage, 1);
    EXPECT_EQ(GetJournal().pageCount, 1);
    EXPECT_EQ(Buttons(page), "0000");
    EXPECT_TRUE(Shown(page).empty());
    // The borrowed parts lie in the journal's tree, only the back-to-game button shown.
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, page->GetRoot());
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    EXPECT_FALSE(hud->m_pTxtInfo->m_bVisible);
    // The page's parts in their order, the picture last and hidden.
    for (const char* name : {"FdBtnsZoom", "Start", "Previous", "Next", "End", "WPicture"})
        EXPECT_NE(Find(page, name), nullptr) << name;
    EXPECT_EQ(page->m_pLeft->m_Name, "texts1");
    EXPECT_EQ(page->m_pRight->m_Name, "texts2");
    EXPECT_EQ(page->m_pLeft->m_pParent, page->m_pContent);
    EXPECT_FALSE(page->m_pContent->m_bEnabled);
    EXPECT_EQ(page->GetRoot()->m_Children.back(), page->m_pPicture);
    EXPECT_FALSE(page->m_pPicture->m_bVisible);
    EXPECT_FALSE(page->m_pPicture->m_bEnabled);
    EXPECT_EQ(page->m_pStart->m_nHintId, 52);
    EXPECT_EQ(page->m_pEnd->m_nHintId, 53);

    // The back-to-game button's release closes the journal; the parts come back as they were.
    Press(page, hud->m_pBackToGame, WIDGET_RELEASE);
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), previous);
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, hud->GetRoot());
    EXPECT_FALSE(hud->m_pBackToGame->m_bVisible);
    EXPECT_TRUE(hud->m_pTxtInfo->m_bVisible);
    EXPECT_EQ(hud->GetRoot()->m_Children.size(), hudChildren);
}

TEST_F(JournalScreen, EachKindBuildsItsThumbnail)
{
    AddJournalEntry(JOURNAL_TEXT, 5301, "", "");
    AddJournalEntry(JOURNAL_VIDEO, 20, "Spr\\O_Cle.SPR", "Video\\Intro.qmv");
    AddJournalEntry(JOURNAL_COMICS, 21, "Jpg\\J_Note.jpg", "Planche1");
    AddJournalEntry(JOURNAL_PICTURE, 5300, "Jpg\\J_Note.jpg", "lire");
    AddJournalEntry(JOURNAL_PICTURE, 23, "Jpg\\J_Note.jpg", "--");
    AddJournalSprite("Spr\\O_Cle.SPR");
    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    struct Thumbnail
    {
        const char* widget;
        const char* item;
        ItemKind kind;
        int32_t hint;
        bool enabled;
    };
    for (const Thumbnail& t :
         {Thumbnail{"JournalWTxt0", "JournalTxt0", KIND_TEXT, HINT_NONE, false},
          Thumbnail{"JournalWVid( 1 Video\\Intro.qmv )", "JournalVid(1 Video\\Intro.qmv)", KIND_SPRITE, 20, true},
          Thumbnail{"JournalWCom( 2 Planche1 )", "JournalCom(2 Planche1", KIND_JPEG, 21, true},
          Thumbnail{"JournalWPic( 3 Jpg\\J_Note.jpg )", "JournalPic(3 Jpg\\J_Note.jpg", KIND_JPEG, 5300, true},
          Thumbnail{"JournalWPic( 4 Jpg\\J_Note.jpg )", "JournalPic(4 Jpg\\J_Note.jpg", KIND_JPEG, 23, false},
          Thumbnail{"JournalWSpr( 5 Spr\\O_Cle.SPR )", "JournalSpr(5 Spr\\O_Cle.SPR", KIND_SPRITE, HINT_NONE, true}})
    {
        SCOPED_TRACE(t.widget);
        CWidget* widget = FindOnSomePage(page, t.widget);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->m_pItem, nullptr);
        EXPECT_EQ(widget->m_pItem->GetName(), t.item);
        EXPECT_EQ(widget->m_pItem->GetKind(), t.kind);
        EXPECT_EQ(widget->m_nHintId, t.hint);
        EXPECT_EQ(widget->m_bEnabled, t.enabled);
        EXPECT_TRUE(widget->m_bPlaceItem);
        EXPECT_EQ(widget->m_nItemAnchor, ANCHOR_DEFAULT);
    }
    auto* text = static_cast<CTxtItem*>(FindOnSomePage(page, "JournalWTxt0")->m_pItem);
    EXPECT_NE(text->GetText().find("rendez-vous"), std::string::npos) << text->GetText();
    EXPECT_EQ(text->m_nColour, 0xFFF0F0F0u);
}

TEST_F(JournalScreen, OpensOnTheLastPageAndThePageCommandsTurnIt)
{
    // Every text of the sample's string table fills several pages; an id the table lacks shows
    // nothing.
    AddJournalEntry(JOURNAL_TEXT, 90000, "", "");
    int32_t texts = 0;
    for (int32_t id = 5000; id < 5400; ++id)
    {
        const char* string = game->GetStringManager()->GetString(uint32_t(id));
        if (string && *string && AddJournalEntry(JOURNAL_TEXT, id, "", ""))
            ++texts;
    }
    ASSERT_GT(texts, 30);
    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    const int32_t pages = GetJournal().pageCount;
    // The columns hold entries stacked down inside them.
    for (CWidgetGroup* column : {page->m_pLeft, page->m_pRight})
        for (CWidget* child : column->m_Children)
        {
            EXPECT_GT(child->m_H, 0.0f) << child->m_Name;
            EXPECT_GE(child->m_Y, 0.0f) << child->m_Name;
        }
    ASSERT_GT(pages, 1);
    EXPECT_EQ(GetJournal().currentPage, pages);
    EXPECT_EQ(Buttons(page), "1100");
    std::vector<std::string> last = Shown(page);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "JournalWTxt" + std::to_string(texts));

    struct Turn
    {
        const char* button;
        int32_t page;
        const char* buttons;
    };
    const Turn turns[] = {
        {"Start", 1, "0011"},   {"Previous", 1, "0011"}, {"Next", 2, pages > 2 ? "1111" : "1100"},
        {"End", pages, "1100"}, {"Next", pages, "1100"}, {"Previous", pages - 1, pages > 2 ? "1111" : "0011"}};
    for (const Turn& t : turns)
    {
        SCOPED_TRACE(t.button);
        // A press on a page button sends the game's page command.
        Press(page, Find(page, t.button));
        EXPECT_EQ(GetJournal().currentPage, t.page);
        EXPECT_EQ(GetJournal().pageCount, pages);
        EXPECT_EQ(Buttons(page), t.buttons);
    }
    Press(page, Find(page, "Start"));
    std::vector<std::string> first = Shown(page);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "JournalWTxt1");
    // Page 1 and the last page share no entry.
    for (const std::string& name : first)
        EXPECT_EQ(std::find(last.begin(), last.end(), name), last.end()) << name;
}

TEST_F(JournalScreen, APictureOpensFullScreenAndAClickHidesIt)
{
    // A file with a blank cannot come back whole from the widget's name: it is taken from the list.
    AddJournalEntry(JOURNAL_PICTURE, 5300, "Jpg\\J_Note.jpg", "lire");
    AddJournalEntry(JOURNAL_PICTURE, 31, "Jpg\\Mon billet.jpg", "lire");
    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    struct Case
    {
        const char* thumbnail;
        const char* file;
    };
    for (const Case& c : {Case{"JournalWPic( 0 Jpg\\J_Note.jpg )", "Jpg\\J_Note.jpg"},
                          Case{"JournalWPic( 1 Jpg\\Mon billet.jpg )", "Jpg\\Mon billet.jpg"}})
    {
        SCOPED_TRACE(c.thumbnail);
        CWidget* thumbnail = Find(page, c.thumbnail);
        ASSERT_NE(thumbnail, nullptr);
        Press(page, thumbnail);
        ASSERT_TRUE(page->m_pPicture->m_bVisible);
        EXPECT_TRUE(page->m_pPicture->m_bEnabled);
        auto* picture = dynamic_cast<CJpegItem*>(page->m_pPicture->m_pItem);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->m_File, c.file);
        if (c.file == std::string("Jpg\\J_Note.jpg"))
        {
            // Over the whole screen: the note's paper from its top to its bottom and from its left
            // to its right, over the journal's columns.
            Step();
            for (const auto& [x, y] :
                 {std::pair{512, 60}, std::pair{512, 700}, std::pair{60, 384}, std::pair{964, 384}})
                EXPECT_TRUE(Paper(x, y)) << x << ", " << y;
        }
        Press(page, page->m_pPicture);
        EXPECT_FALSE(page->m_pPicture->m_bVisible);
        EXPECT_FALSE(page->m_pPicture->m_bEnabled);
        EXPECT_EQ(page->m_pPicture->m_pItem, nullptr);
    }
}

TEST_F(JournalScreen, ThumbnailNamesAreReadBackWithinBounds)
{
    AddJournalEntry(JOURNAL_PICTURE, 5300, "Jpg\\J_Note.jpg", "lire");
    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    CWidget* thumbnail = Find(page, "JournalWPic( 0 Jpg\\J_Note.jpg )");
    ASSERT_NE(thumbnail, nullptr);
    struct Case
    {
        std::string name;
        std::string file; // empty: nothing shown
    };
    const std::string longWord(400, 'a');
    Press(page, thumbnail);
    ASSERT_NE(page->m_pPicture->m_pItem, nullptr);
    EXPECT_EQ(page->m_pPicture->m_pItem->GetName(), "JpgPicture");
    Press(page, page->m_pPicture);
    for (const Case& c : {Case{"JournalWPic( 7 Jpg\\Autre.jpg )", "Jpg\\Autre.jpg"},  // index out of range
                          Case{"JournalWPic( 0 Jpg\\Autre.jpg )", "Jpg\\J_Note.jpg"}, // the list's text
                          Case{"JournalWPic( 7 " + longWord + " )", ""},              // longer than any file name
                          Case{"JournalWPic(", ""}, Case{"JournalWPic( x y )", ""}, Case{"JournalWPic( 9 )", ""}})
    {
        SCOPED_TRACE(c.name.substr(0, 40));
        thumbnail->m_Name = c.name;
        Press(page, thumbnail);
        auto* picture = dynamic_cast<CJpegItem*>(page->m_pPicture->m_pItem);
        if (c.file.empty())
        {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->m_File, c.file);
        Press(page, page->m_pPicture);
    }
}

TEST_F(JournalScreen, AComicsThumbnailStartsTheComicsScreenAndAClosedPictureIsInert)
{
    AddJournalEntry(JOURNAL_COMICS, 21, "Jpg\\J_Note.jpg", "Planche1");
    AddJournalEntry(JOURNAL_PICTURE, 23, "Jpg\\J_Note.jpg", "--");
    CJournalInterface* page = Open();
    ASSERT_NE(page, nullptr);
    // The closed picture is disabled: the page's hit test never reaches it.
    CWidget* closed = Find(page, "JournalWPic( 1 Jpg\\J_Note.jpg )");
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->m_bEnabled);
    Press(page, Find(page, "JournalWCom( 0 Planche1 )"));
    auto* comics = dynamic_cast<CComics*>(game->*LastScreen::member);
    ASSERT_NE(comics, nullptr);
    EXPECT_EQ(comics->m_ComicsName, "Planche1");
}
