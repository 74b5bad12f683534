// The ideogram book's and the combination history's screens: the book's page layout by table
// over sides of known heights (its introduction on one page, four ideograms over two pages, an
// entry too tall for any side), the history's signs by table, and both screens opened in the
// started sample game over its in-game page: the book on its last page with its buttons and page
// turns, the history with its rows, pictures, signs and paging, and the in-game parts given back.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/app/CombiHistoryScreen.h"
#include "game/app/IdeogramScreen.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <array>
#include <string>
#include <vector>

namespace
{
// Two sides one unit high; each entry has a height, and entries stack with a spacing.
class FakeSides : public IBookSides
{
public:
    FakeSides(std::vector<float> heights, float spacing) : m_Heights(std::move(heights)), m_fSpacing(spacing) {}
    void ClearSides() override
    {
        sides[0].clear();
        sides[1].clear();
        ++clears;
    }
    void Place(int32_t side, size_t entry) override { sides[side].push_back(entry); }
    bool Fits(int32_t side) override
    {
        float total = 0.0f;
        for (size_t i = 0; i < sides[side].size(); ++i)
            total += m_Heights[sides[side][i]] + (i ? m_fSpacing : 0.0f);
        return total <= 1.0f;
    }
    size_t Count(int32_t side) override { return sides[side].size(); }
    void RemoveLast(int32_t side) override { sides[side].pop_back(); }

    std::vector<size_t> sides[2];
    int clears = 0;

private:
    std::vector<float> m_Heights;
    float m_fSpacing;
};

CBookEntry Text(int32_t id, int32_t pageBreak = 0)
{
    CBookEntry e;
    e.m_nKind = BOOK_TEXT;
    e.m_nTextId = id;
    e.m_nBreak = pageBreak;
    return e;
}

CBookEntry Picture(const char* file)
{
    CBookEntry e;
    e.m_nKind = BOOK_SPRITE;
    e.m_SpriteFile = file;
    return e;
}

// The book's introduction, then n ideograms (picture and meaning).
std::vector<CBookEntry> Book(int ideograms)
{
    std::vector<CBookEntry> entries = {Text(2129, 1), Text(1853), Text(1854), Text(1855), Text(1856, 1)};
    for (int i = 0; i < ideograms; ++i)
    {
        entries.push_back(Picture("SPR\\I_alphabet_vie.SPR"));
        entries.push_back(Text(2078 + i));
    }
    return entries;
}
} // namespace

TEST(BookLayout, PagesBySidesOfKnownHeights)
{
    struct Case
    {
        const char* what;
        std::vector<CBookEntry> entries;
        std::vector<float> heights;
        int32_t currentPage;
        int32_t pageCount; // afterwards, from 1
        std::vector<size_t> left, right;
    };
    const std::vector<float> small(40, 0.1f);
    // A picture 0.3 high and its meaning 0.05: three ideograms fill a side (1.05 with spacing).
    std::vector<float> ideograms(5, 0.1f);
    for (int i = 0; i < 8; ++i)
    {
        ideograms.push_back(0.25f);
        ideograms.push_back(0.05f);
    }
    const Case cases[] = {
        {"the introduction on one page", Book(0), small, 1, 1, {0}, {1, 2, 3, 4}},
        {"four ideograms: the last page", Book(4), ideograms, 1000, 2, {5, 6, 7, 8, 9, 10}, {11, 12}},
        {"four ideograms: the first page", Book(4), ideograms, 1, 2, {0}, {1, 2, 3, 4}},
        {"eight ideograms: the sixth positions end the sides", Book(8), small, 1000, 3, {17, 18, 19, 20}, {}},
        // Without breaks, a side ends where the next entry no longer fits.
        {"full sides", {Text(1), Text(2), Text(3), Text(4), Text(5)}, {0.5f, 0.4f, 0.5f, 0.6f, 0.2f}, 1, 2, {0, 1},
         {2}},
        {"full sides: the next page", {Text(1), Text(2), Text(3), Text(4), Text(5)}, {0.5f, 0.4f, 0.5f, 0.6f, 0.2f},
         1000, 2, {3, 4}, {}},
    };
    for (const Case& c : cases)
    {
        FakeSides sides(c.heights, 0.026041668f);
        int32_t pageCount = 1;
        FillBookPages(c.entries, c.currentPage, pageCount, sides);
        EXPECT_EQ(pageCount, c.pageCount) << c.what;
        EXPECT_EQ(sides.sides[0], c.left) << c.what;
        EXPECT_EQ(sides.sides[1], c.right) << c.what;
    }
}

// An entry taller than a side stands alone on its side and the next one goes on: the layout
// neither runs through empty pages up to the page asked for nor loses what follows.
TEST(BookLayout, AnEntryTallerThanASideStandsAlone)
{
    const std::vector<CBookEntry> entries = {Text(1), Text(2), Text(3), Text(4), Text(5)};
    FakeSides sides({0.2f, 1.5f, 0.2f, 2.0f, 0.2f}, 0.0f);
    int32_t pageCount = 1;
    FillBookPages(entries, 1000, pageCount, sides);
    EXPECT_EQ(pageCount, 3);
    EXPECT_EQ(sides.clears, 3);
    EXPECT_EQ(sides.sides[0], std::vector<size_t>{4});
    EXPECT_TRUE(sides.sides[1].empty());

    FakeSides first({0.2f, 1.5f, 0.2f, 2.0f, 0.2f}, 0.0f);
    pageCount = 1;
    FillBookPages(entries, 1, pageCount, first);
    EXPECT_EQ(first.sides[0], std::vector<size_t>{0});
    EXPECT_EQ(first.sides[1], std::vector<size_t>{1});
}

TEST(HistorySigns, SignsLieBetweenShownPictures)
{
    using Signs = std::array<int32_t, HISTORY_SIGNS>;
    constexpr int32_t P = SIGN_PLUS, E = SIGN_EQUALS, H = SIGN_HIDDEN;
    struct Case
    {
        int32_t inputs, results;
        Signs signs;
    };
    for (const Case& c : {Case{2, 1, {P, E, H, H}}, Case{3, 2, {P, P, E, P}}, Case{2, 3, {P, E, P, P}},
                          Case{1, 1, {E, H, H, H}}, Case{4, 1, {P, P, P, E}},
                          // More than five pictures: the first five are shown and only their signs.
                          Case{4, 3, {P, P, P, E}}, Case{5, 1, {P, P, P, P}}, Case{3, 4, {P, P, E, P}},
                          // Inputs without a picture: the results alone, no sign before them.
                          Case{0, 2, {P, H, H, H}}, Case{0, 1, {H, H, H, H}}, Case{0, 0, {H, H, H, H}},
                          Case{2, 0, {P, H, H, H}}})
        EXPECT_EQ(HistoryRowSigns(c.inputs, c.results), c.signs) << c.inputs << " inputs, " << c.results << " results";
}

namespace
{
class DocumentScreens : public gametest::StartedGame
{
protected:
    // The start loads straight into the game, without the main menu.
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
        ResetIdeogramBook();
        ClearCombiHistory();
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        ResetIdeogramBook();
        ClearCombiHistory();
        gametest::StartedGame::TearDown();
    }
    template <class Page> Page* Open(const char* screen)
    {
        EXPECT_TRUE(game->CreateScreen(screen));
        Step();
        return dynamic_cast<Page*>(game->GetCurrentInterface());
    }
    void Close()
    {
        game->PostClosePage();
        Step(2);
    }
    static bool Enabled(CWidget* widget) { return widget && widget->m_pItem && widget->m_pItem->IsEnabled(); }
    static std::vector<std::string> Names(CWidgetGroup* side)
    {
        std::vector<std::string> names;
        for (CWidget* child : side->m_Children)
            names.push_back(child->m_Name);
        return names;
    }
    // "1100" for Start, Previous, Next and End enabled or not.
    template <class Page> static std::string Buttons(Page* page)
    {
        std::string out;
        for (CWidget* w : {page->m_pStart, page->m_pPrevious, page->m_pNext, page->m_pEnd})
            out += Enabled(w) ? "1" : "0";
        return out;
    }

    std::string LastHudEvent()
    {
        CScriptValue value{};
        int kind = 0;
        game->GetScriptManager()->ExecuteString("DOCUMENTS_EVENT = INTERFACE.lastEvent");
        if (game->GetScriptManager()->GetValueWithName("DOCUMENTS_EVENT", &kind, &value) &&
            kind == SCRIPT_VALUE_STRING)
            return value.m_pText;
        return "<none>";
    }

    CGameInterface* hud = nullptr;
};

CCombiElement Element(const char* name)
{
    CCombiElement element;
    element.m_Object = CInventoryObject(name, -1, 0);
    element.m_nState = COMBI_PLACED;
    return element;
}

CCombiRecord Record(std::vector<const char*> inputs, std::vector<const char*> results)
{
    CCombiRecord record;
    for (const char* name : inputs)
        record.m_Inputs.push_back(Element(name));
    for (const char* name : results)
        record.m_Results.push_back(Element(name));
    return record;
}
} // namespace

TEST_F(DocumentScreens, TheBookOpensOnItsLastPageAndTurnsItsPages)
{
    CIdeogrammeInterface* book = Open<CIdeogrammeInterface>("IdeogrammeViaInventaire");
    ASSERT_NE(book, nullptr);
    // The introduction alone: one page, the title on the left and four texts on the right.
    EXPECT_EQ(Names(book->m_pPages[0]), std::vector<std::string>{"BookWTxt0"});
    EXPECT_EQ(Names(book->m_pPages[1]), (std::vector<std::string>{"BookWTxt1", "BookWTxt2", "BookWTxt3", "BookWTxt4"}));
    EXPECT_EQ(Buttons(book), "0000");
    // The in-game parts lie on the book's root, only the back-to-game button shown.
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, book->GetRoot());
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    EXPECT_FALSE(hud->m_pTxtInfo->m_bVisible);
    Close();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_EQ(hud->m_pBackToGame->m_pParent, hud->GetRoot());

    for (int32_t ideogram : {8, 0, 3, 5})
        AddKnownIdeogram(ideogram);
    book = Open<CIdeogrammeInterface>("Ideogramme");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(BookPageCount(), 2);
    EXPECT_EQ(BookCurrentPage(), 2);
    EXPECT_EQ(Names(book->m_pPages[0]),
              (std::vector<std::string>{"BookWSpr( 5 SPR\\I_alphabet_lumiere.SPR )", "BookWTxt6",
                                        "BookWSpr( 7 SPR\\I_alphabet_nourriture.SPR )", "BookWTxt8",
                                        "BookWSpr( 9 SPR\\I_alphabet_eau.SPR )", "BookWTxt10"}));
    EXPECT_EQ(Names(book->m_pPages[1]),
              (std::vector<std::string>{"BookWSpr( 11 SPR\\I_alphabet_mort.SPR )", "BookWTxt12"}));
    auto* meaning = dynamic_cast<CTxtItem*>(book->m_pPages[0]->m_Children[1]->m_pItem);
    ASSERT_NE(meaning, nullptr);
    EXPECT_EQ(meaning->GetText(), game->GetStringManager()->GetString(2085) + std::string());
    auto* picture = dynamic_cast<CSprItem*>(book->m_pPages[0]->m_Children[0]->m_pItem);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasSprite()); // the sample draws the taught ideogram
    EXPECT_EQ(Buttons(book), "1100");

    // "FirstPage" turns without the page sound; the buttons do with it (the in-game page's script
    // keeps the last event it was told of).
    game->GetScriptManager()->ExecuteString("INTERFACE.lastEvent = ''");
    EXPECT_EQ(book->SendCommand("firstpage", ""), nullptr);
    EXPECT_EQ(BookCurrentPage(), 1);
    EXPECT_EQ(LastHudEvent(), "");
    EXPECT_EQ(Buttons(book), "0011");
    EXPECT_EQ(Names(book->m_pPages[0]), std::vector<std::string>{"BookWTxt0"});
    book->OnEvent(book->m_pNext, WIDGET_CLIC, 2); // other buttons do nothing
    EXPECT_EQ(BookCurrentPage(), 1);
    book->OnEvent(book->m_pEnd, WIDGET_CLIC, 1);
    EXPECT_EQ(BookCurrentPage(), 2);
    EXPECT_EQ(LastHudEvent(), "N_Page:SoundEvent");
    book->OnEvent(book->m_pNext, WIDGET_CLIC, 1);
    EXPECT_EQ(BookCurrentPage(), 2);
    book->OnEvent(book->m_pPrevious, WIDGET_CLIC, 1);
    EXPECT_EQ(BookCurrentPage(), 1);

    // The back-to-game button closes the book.
    book->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step(2);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
}

TEST_F(DocumentScreens, TheHistoryShowsFiveRowsAPageWithTheirSigns)
{
    CCombiHistoryInterface* history = Open<CCombiHistoryInterface>("CombiHistory");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(HistoryPageCount(), 1);
    EXPECT_EQ(Buttons(history), "0000");
    Close();

    // Seven records: the screen opens on page 2 with the sixth and the seventh.
    AddCombiHistory(Record({"Key", "Note", "Champignon"}, {"Note", "Key"}));
    for (int i = 0; i < 4; ++i)
        AddCombiHistory(Record({"Key", "Note"}, {"Champignon"}));
    AddCombiHistory(Record({"Missing", "Key"}, {"Note", "Missing"}));
    AddCombiHistory(Record({"Key", "Note", "Champignon", "Key"}, {"Note", "Key", "Champignon"}));
    history = Open<CCombiHistoryInterface>("CombiHistory");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(HistoryPageCount(), 2);
    EXPECT_EQ(HistoryCurrentPage(), 2);
    EXPECT_EQ(Buttons(history), "1100");
    auto row = [&](int n) {
        // "P" for a picture, "." for none; then the signs, "+", "=" or ".".
        std::string out;
        for (int i = 0; i < HISTORY_ELEMENTS; ++i)
        {
            CWidget* e = history->m_pRows[n]->FindByName(("elt_" + std::to_string(i)).c_str());
            out += e && e->m_pItem ? "P" : ".";
        }
        out += " ";
        for (int i = 0; i < HISTORY_SIGNS; ++i)
        {
            CWidget* s = history->m_pRows[n]->FindByName(("ope_" + std::to_string(i)).c_str());
            auto* sprite = s ? dynamic_cast<CSprItem*>(s->m_pItem) : nullptr;
            out += !s || !s->m_bVisible ? "." : sprite && sprite->m_nCurrentFrame == SIGN_EQUALS ? "=" : "+";
        }
        return out;
    };
    // The input without a picture takes no place; the result without one keeps its place.
    EXPECT_EQ(row(0), "PP... =+..");
    // Seven pictures: the first five and the signs between them.
    EXPECT_EQ(row(1), "PPPPP +++=");
    EXPECT_EQ(row(2), "..... ....");
    history->OnEvent(history->m_pStart, WIDGET_CLIC, 1);
    EXPECT_EQ(HistoryCurrentPage(), 1);
    EXPECT_EQ(Buttons(history), "0011");
    EXPECT_EQ(row(0), "PPPPP ++=+");
    EXPECT_EQ(row(4), "PPP.. +=..");
    history->OnEvent(history->m_pNext, WIDGET_CLIC, 1);
    EXPECT_EQ(HistoryCurrentPage(), 2);
    history->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
    Step(2);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
}

// A new game forgets the learned ideograms and the performed combinations and starts the book
// again from its introduction.
TEST_F(DocumentScreens, TheResetForgetsTheIdeogramsAndTheHistory)
{
    AddKnownIdeogram(8);
    AddCombiHistory(Record({"Key", "Note"}, {"Champignon"}));
    BookPageCount() = BookCurrentPage() = 3;
    game->ResetGame();
    EXPECT_FALSE(IsKnownIdeogram(8));
    EXPECT_TRUE(IsKnownIdeogram(IDEOGRAM_ALWAYS_KNOWN));
    EXPECT_EQ(GetBookEntries().size(), 5u);
    EXPECT_EQ(BookPageCount(), 1);
    EXPECT_EQ(BookCurrentPage(), 1);
    EXPECT_TRUE(GetCombiHistory().empty());
}
