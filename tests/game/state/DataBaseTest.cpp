// The in-game database: adding entries, selection, stepping, link texts, look-ups, card flags and
// their log lines, on a plain core whose string table the test writes.
#include "core/Core.h"
#include "game/inventory/DataBase.h"
#include "platform/files/Reader.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "resources/StringTable.h"
#include "scene/SaveFormat.h"
#include "script/ScriptManager.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class DataBaseTest : public ::testing::Test
{
protected:
    // Each test runs on a new core that is registered globally, reads files from its own temporary
    // directory in dev mode, and has seven string ids loaded. The root path must be set before
    // LoadStrings, since the string file is written under it and then loaded from it.
    void SetUp() override
    {
        core = new CCore();
        CCore::SetCore(core);
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath(dir.Path().c_str());
        LoadStrings({{101, "", "Sciences"}, {102, "", "Histoire"}, {201, "", "Optique"}, {202, "", "Lentilles"},
                     {301, "", "Le prisme"}, {302, "", "La loupe"}, {303, "", "Le miroir"}});
    }
    // Unregisters the core so that no later test reaches it through the global.
    void TearDown() override { CCore::SetCore(nullptr); }

    // Turns a game-style path into a file under the temporary root. For example,
    // "Txt\\Strings.bin" becomes dir + "/CMN/CMN/Txt/Strings.bin". Its folder dir/CMN/CMN/Txt is
    // created before the bytes are written.
    void WriteData(const std::string& name, const std::string& bytes)
    {
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        // Backslashes are replaced first so that find_last_of('/') finds the real parent folder.
        for (char& c : path)
            if (c == '\\')
                c = '/';
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }
    // Builds a binary string table from the records, writes it to the file that the string manager
    // then loads. An ASSERT failing here returns from this helper only, and the test then goes on
    // with whatever table is loaded.
    void LoadStrings(const std::vector<CStringRecord>& records)
    {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(BuildStringFile(records, bytes, nullptr));
        WriteData("Txt\\Strings.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core->GetStringManager()->Load("Txt\\Strings.bin"));
    }

    // Builds a card for the given chapter and sub-chapter handles. The text id is always the title
    // plus 1000, so title 301 gives 1301, which has no string in the table. m_flag keeps its
    // default; in the tests below, such cards are listed as links.
    static CDataBaseCard Card(int32_t chapter, int32_t subChapter, int32_t title, std::string file = "")
    {
        CDataBaseCard card;
        card.m_chapter = chapter;
        card.m_subChapter = subChapter;
        card.m_titleId = title;
        card.m_textId = title + 1000;
        card.m_fileName = std::move(file);
        return card;
    }
    // Chapter 1 (Sciences) with sub-chapters 12 (Optique) and 13 (Lentilles); cards 4, 9, 2 in
    // sub-chapter 12, card 7 in 13.
    void Fill()
    {
        base.AddChapter(1, 101);
        base.AddSubChapter(1, 12, 201);
        base.AddSubChapter(1, 13, 202);
        // Cards 4, 9 and 2 are added in that order, and that order is the order in which they are
        // listed and stepped through.
        for (auto [handle, title] : {std::pair{4, 301}, {9, 302}, {2, 303}})
        {
            CDataBaseCard card = Card(1, 12, title);
            ASSERT_TRUE(base.AddCard(handle, &card));
        }
        // Card 7 reuses title 301, so two cards show "Le prisme".
        CDataBaseCard card = Card(1, 13, 301);
        ASSERT_TRUE(base.AddCard(7, &card));
    }
    // A null text shows as "<null>", so a test can tell a failed build apart from an empty,
    // successful one.
    static std::string Text(const CLinkText& text) { return text ? text.get() : "<null>"; }

    // What the operation wrote to the log while it ran.
    template <typename F>
    std::string Logged(F&& operation)
    {
        // The capture exists before logging is switched on and is read after logging is switched
        // off, so it holds only what the operation wrote.
        test::DebugCapture capture;
        core->SetLog(true);
        operation();
        core->SetLog(false);
        return capture.Text();
    }

    // The members are built before SetUp runs, so base is constructed before any core is
    // registered.
    test::TempDir dir;
    CCore* core = nullptr;
    CDataBase base;
};

TEST_F(DataBaseTest, ChaptersAreListedInTheOrderAddedAndTheFirstIsCurrent)
{
    // Chapters are listed in the order added (7, 3, 5), not by handle, and the first one added
    // becomes current.
    base.AddChapter(7, 101);
    base.AddChapter(3, 102);
    base.AddChapter(5, 101);
    EXPECT_EQ(base.GetCurChapterHandle(), 7);
    // SetCurChapterByIndex answers the handle it selected; after the next line, chapter 5 is
    // current.
    EXPECT_EQ(base.SetCurChapterByIndex(0), 7);
    EXPECT_EQ(base.SetCurChapterByIndex(2), 5);
    EXPECT_EQ(base.GetChapterIndex(3), 1);
    EXPECT_EQ(base.GetChapterIndex(4), -1);
    // Sub-chapters also keep the order added: 30, 12, 20. Index 1 in the next call is chapter 3.
    base.AddSubChapter(3, 30, 202);
    base.AddSubChapter(3, 12, 201);
    base.AddSubChapter(3, 20, 201);
    CLinkText text;
    ASSERT_TRUE(base.BuildSubChapterLinkText(1, text));
    // Each sub-chapter becomes one line "@handle[title]\r\n", with the title looked up from the
    // string table.
    EXPECT_EQ(Text(text), "@30[Lentilles]\r\n@12[Optique]\r\n@20[Optique]\r\n");
    ASSERT_TRUE(base.BuildSubChapterLinkTextByHandle(3, text));
    EXPECT_EQ(Text(text), "@30[Lentilles]\r\n@12[Optique]\r\n@20[Optique]\r\n");
    // Both numbers are indices: chapter index 1 is handle 3, and its sub-chapter index 2 is handle
    // 20.
    EXPECT_EQ(base.GetSubChapterHandle(1, 2), 20);
    EXPECT_EQ(base.GetSubChapterIndex(3, 12), 1);
    EXPECT_EQ(base.GetSubChapterIndex(3, 99), -1);
    // The first sub-chapter added is the chapter's current one.
    base.SetCurChapterByHandle(3);
    EXPECT_EQ(base.GetCurSubChapterHandle(), 30);
    // An empty chapter gives the empty text.
    ASSERT_TRUE(base.BuildSubChapterLinkText(0, text));
    EXPECT_EQ(Text(text), "");
}

TEST_F(DataBaseTest, CardLinkTextListsFlaggedCardsAsLinksAndOthersAsPlainLines)
{
    Fill();
    // Clearing card 9's flag turns its line into the bare title, without "@9[...]".
    base.SetCardFlag(9, 0);
    CDataBaseCard zero = Card(1, 12, 302);
    ASSERT_TRUE(base.AddCard(0, &zero)); // stored, listed nowhere
    EXPECT_NE(base.GetCardByHandle(0), nullptr);
    CLinkText text;
    // The handle-0 card sits in sub-chapter 12 but does not appear, so only the three cards of
    // Fill are listed.
    ASSERT_TRUE(base.BuildCardLinkText(1, 12, text));
    EXPECT_EQ(Text(text), "@4[Le prisme]\r\nLa loupe\r\n@2[Le miroir]\r\n");
    EXPECT_FALSE(base.IsCardFlagSet(9));
    base.SetAllCardFlags(1);
    ASSERT_TRUE(base.BuildCardLinkText(1, 12, text));
    EXPECT_EQ(Text(text), "@4[Le prisme]\r\n@9[La loupe]\r\n@2[Le miroir]\r\n");
}

TEST_F(DataBaseTest, LongTextsAreCutToTheLineLengthAndUnknownIdsAreEmpty)
{
    // The single 600-character title is used to show where a line is cut.
    LoadStrings({{500, "", std::string(600, 'x')}});
    base.AddChapter(1, 101);
    base.AddSubChapter(1, 123456, 500);
    base.AddSubChapter(1, 2, 999); // no such text
    CLinkText text;
    ASSERT_TRUE(base.BuildSubChapterLinkText(0, text));
    // A link line is capped at 511 characters in all. The 8 characters of "@123456[" and the 3 of
    // "]\r\n" leave 511 - 8 - 3 = 500 of the 600 x's.
    const std::string link = "@123456[" + std::string(511 - 8 - 3, 'x') + "]\r\n";
    EXPECT_EQ(link.size(), 511u);
    EXPECT_EQ(Text(text), link + "@2[]\r\n");

    CDataBaseCard card = Card(1, 123456, 500);
    // With its flag cleared, the card is a plain line. Its cap is also 511: 509 x's plus "\r\n".
    card.m_flag = 0;
    base.AddCard(3, &card);
    ASSERT_TRUE(base.BuildCardLinkText(1, 123456, text));
    EXPECT_EQ(Text(text), std::string(509, 'x') + "\r\n");
}

TEST_F(DataBaseTest, SteppingWrapsInsideTheCurrentSubChapter)
{
    Fill();
    // With no current card, stepping answers -1 and logs nothing.
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetNextCardByHandle(), -1); }), ""); // no current card yet
    ASSERT_TRUE(base.SetCurCardByHandle(2));
    // Stepping reads the neighbour without moving. From card 2, the last of 4, 9, 2, next wraps to
    // 4 and previous is 9, while card 2 stays current.
    EXPECT_EQ(base.GetNextCardByHandle(), 4);
    EXPECT_EQ(base.GetPrevCardByHandle(), 9);
    EXPECT_EQ(base.GetCurCard(), 2);
    ASSERT_TRUE(base.SetCurCardByHandle(4));
    EXPECT_EQ(base.GetPrevCardByHandle(), 2);
    // The only card of its sub-chapter steps to itself.
    ASSERT_TRUE(base.SetCurCardByHandle(7));
    EXPECT_EQ(base.GetCurSubChapterHandle(), 13);
    EXPECT_EQ(base.GetNextCardByHandle(), 7);
    // The current card outside the current sub-chapter.
    ASSERT_TRUE(base.SetCurSubChapterByHandle(1, 12));
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetNextCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetNextCardByHandle ) : Erreur sous-chapitre suivant introuvable !\n");
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetPrevCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetPrevCardByHandle ) : Erreur sous-chapitre suivant introuvable !\n");
}

TEST_F(DataBaseTest, SubChapterSelectionLooksInTheCurrentChapterOnly)
{
    Fill();
    base.AddChapter(2, 102);
    base.AddSubChapter(2, 40, 201);
    // Chapter 1 is current: the handle 2 given is not used.
    EXPECT_TRUE(base.SetCurSubChapterByHandle(2, 13));
    EXPECT_EQ(base.GetCurSubChapterHandle(), 13);
    // Sub-chapter 40 exists, but in chapter 2, so the search in chapter 1 fails. Adding chapter 2
    // did not change the current chapter.
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.SetCurSubChapterByHandle(2, 40)); }),
              "Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur sous-chapitre invalide !\n");
}

TEST_F(DataBaseTest, FailuresLogTheirLineAndAnswerTheirValue)
{
    Fill();
    base.AddChapter(3, 102); // no sub-chapter
    CLinkText text;
    CDataBaseCard unknownSub = Card(1, 99, 301);
    CDataBaseCard unknownChapter = Card(9, 12, 301);
    // Each case pairs one failing call with the single log line that it must write.
    struct Case
    {
        const char* name;
        std::function<bool()> run; // true when the answer is the failure's
        const char* line;
    };
    // The cases run in this order and share base. "GetCurSubChapterHandle no sub" makes chapter 3
    // current, then the failed SetCurChapterByHandle(8) leaves no current chapter, and the last
    // two cases depend on that.
    const std::vector<Case> cases = {
        {"AddSubChapter", [&] { return !base.AddSubChapter(8, 1, 1); },
         "Erreur ( CDataBase \\ AddSubChapter ) : Erreur chapitre introuvable !"},
        {"AddCard null", [&] { return !base.AddCard(5, nullptr); },
         "Erreur ( CDataBase \\ AddCard ) : Erreur pointeur de fiche invalide !"},
        {"AddCard sub", [&] { return !base.AddCard(5, &unknownSub); },
         "Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !"},
        {"AddCard chapter", [&] { return !base.AddCard(5, &unknownChapter); },
         "Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !"},
        {"SetCurChapterByIndex", [&] { return base.SetCurChapterByIndex(-1) == -1; },
         "Erreur ( CDataBase \\ SetCurChapterByIndex ) : Erreur chapitre introuvable !"},
        {"SetCurChapterByIndex end", [&] { return base.SetCurChapterByIndex(2) == -1; },
         "Erreur ( CDataBase \\ SetCurChapterByIndex ) : Erreur chapitre introuvable !"},
        {"SetCurCardByHandle", [&] { return !base.SetCurCardByHandle(5); },
         "Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur Card introuvable !"},
        {"BuildSubChapterLinkText", [&] { return !base.BuildSubChapterLinkText(5, text) && !text; },
         "Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur chapitre introuvable !"},
        {"BuildSubChapterLinkTextByHandle", [&] { return !base.BuildSubChapterLinkTextByHandle(42, text); },
         "Erreur ( CDataBase \\ BuildSubChapterLinkTextByHandle ) : Le chapitre 42 n'existe pas !"},
        {"BuildCardLinkText chapter", [&] { return !base.BuildCardLinkText(8, 12, text); },
         "Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur chapitre introuvable !"},
        {"BuildCardLinkText sub", [&] { return !base.BuildCardLinkText(1, 99, text); },
         "Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur sous-chapitre introuvable !"},
        {"GetChapterByHandle absent", [&] { return !base.GetChapterByHandle(8); },
         "Erreur ( CDataBase \\ GetChapterByHandle ) : Erreur chapitre introuvable !"},
        {"GetChapterByHandle empty", [&] { return !base.GetChapterByHandle(3); },
         "Erreur ( CDataBase \\ GetChapterByHandle ) : Erreur chapitre introuvable !"},
        {"GetCardByHandle", [&] { return !base.GetCardByHandle(5); },
         "Erreur ( CDataBase \\ GetCardByHandle ) : Erreur card introuvable !"},
        {"GetChapterName", [&] { return !base.GetChapterName(8); },
         "Erreur ( CDataBase \\ GetChapterName ) : Erreur chapitre introuvable !"},
        {"GetSubChapterName chapter", [&] { return !base.GetSubChapterName(8, 12); },
         "Erreur ( CDataBase \\ GetSubChapterName ) : Erreur chapitre introuvable !"},
        {"GetSubChapterName sub", [&] { return !base.GetSubChapterName(1, 99); },
         "Erreur ( CDataBase \\ GetSubChapterName ) : Erreur sous-chapitre introuvable !"},
        {"GetSubChapterHandle chapter", [&] { return base.GetSubChapterHandle(4, 0) == -1; },
         "Erreur ( CDataBase \\ GetSubChapterHandle ) : Erreur chapitre introuvable !"},
        {"GetSubChapterHandle sub", [&] { return base.GetSubChapterHandle(0, 2) == -1; },
         "Erreur ( CDataBase \\ GetSubChapterHandle ) : Erreur sous-chapitre introuvable !"},
        {"SetCardFlag", [&] { base.SetCardFlag(5, 0); return true; },
         "Erreur ( CDataBase \\ GetCardByHandle ) : Erreur card introuvable !"},
        {"IsCardFlagSet", [&] { return !base.IsCardFlagSet(5); },
         "Erreur ( CDataBase \\ GetCardByHandle ) : Erreur card introuvable !"},
        {"SetCurSubChapterByHandle", [&] { return !base.SetCurSubChapterByHandle(1, 99); },
         "Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur sous-chapitre invalide !"},
        {"GetCurSubChapterHandle no sub", [&] { base.SetCurChapterByHandle(3); return base.GetCurSubChapterHandle() == 0; },
         "Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !"},
        {"SetCurChapterByHandle", [&] { return !base.SetCurChapterByHandle(8) && !base.HasCurChapter(); },
         "Erreur ( CDataBase \\ SetCurChapterByHandle ) : Erreur chapitre introuvable !"},
        {"GetCurSubChapterHandle no chapter", [&] { return base.GetCurSubChapterHandle() == 0; },
         "Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur iterateur de chapitre invalide !"},
        {"SetCurSubChapterByHandle no chapter", [&] { return !base.SetCurSubChapterByHandle(1, 12); },
         "Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur iterateur de chapitre invalide !"},
    };
    // Each case gets its own capture, and its name marks which case failed.
    for (const Case& c : cases)
    {
        bool failed = false;
        EXPECT_EQ(Logged([&] { failed = c.run(); }), std::string(c.line) + "\n") << c.name;
        EXPECT_TRUE(failed) << c.name;
    }
    // None of the failures removed anything: both names still resolve.
    EXPECT_STREQ(base.GetChapterName(1), "Sciences");
    EXPECT_STREQ(base.GetSubChapterName(1, 13), "Lentilles");
}

TEST_F(DataBaseTest, StepsWithoutACurrentChapterOrSubChapterLogTheirLines)
{
    Fill();
    base.AddChapter(3, 102);
    // Setting card 4 makes chapter 1 and sub-chapter 12 current. Switching to chapter 3, which has
    // no sub-chapters, leaves the card current without a valid sub-chapter.
    ASSERT_TRUE(base.SetCurCardByHandle(4));
    base.SetCurChapterByHandle(3);
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetNextCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetNextCardByHandle ) : Erreur sous-chapitre invalide !\n");
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetPrevCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetPrevCardByHandle ) : Erreur sous-chapitre invalide !\n");
    // The failed selection leaves no current chapter, which is reported with a line of its own.
    base.SetCurChapterByHandle(8);
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetNextCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetNextCardByHandle ) : Erreur iterateur de chapitre invalide !\n");
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetPrevCardByHandle(), -1); }),
              "Erreur ( CDataBase \\ GetPrevCardByHandle ) : Erreur iterateur de chapitre invalide !\n");
}

TEST_F(DataBaseTest, AFailedSetCardHasAlreadySetTheCurrentCard)
{
    Fill();
    // AddCard does not check the chapter for handle 0, so chapter 8 is accepted.
    CDataBaseCard zero = Card(8, 1, 301); // handle 0 needs no chapter
    ASSERT_TRUE(base.AddCard(0, &zero));
    // The card is made current before its chapter is looked up. After the failure, card 0 is
    // current and no chapter is.
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.SetCurCardByHandle(0)); }),
              "Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur chapitre introuvable !\n");
    EXPECT_EQ(base.GetCurCard(), 0);
    EXPECT_FALSE(base.HasCurChapter());
    CDataBaseCard lost = Card(1, 77, 301);
    // Adding handle 0 again replaces its card, since the lookup now finds chapter 1. Chapter 1 is
    // made current before sub-chapter 77 fails.
    ASSERT_TRUE(base.AddCard(0, &lost));
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.SetCurCardByHandle(0)); }),
              "Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur souschapitre introuvable !\n");
    EXPECT_EQ(base.GetCurChapterHandle(), 1);
}

TEST_F(DataBaseTest, ReAddedEntriesAreResetAndCardsAddedTwiceAreListedTwice)
{
    Fill();
    ASSERT_TRUE(base.SetCurSubChapterByHandle(1, 13));
    CDataBaseCard again = Card(1, 13, 303);
    // The stored card for handle 7 is replaced, and handle 7 is listed once more. Both lines
    // therefore show the new title 303, including the first entry, which had title 301.
    ASSERT_TRUE(base.AddCard(7, &again));
    CLinkText text;
    ASSERT_TRUE(base.BuildCardLinkText(1, 13, text));
    EXPECT_EQ(Text(text), "@7[Le miroir]\r\n@7[Le miroir]\r\n");
    // A sub-chapter added again loses its cards.
    base.AddSubChapter(1, 13, 201);
    ASSERT_TRUE(base.BuildCardLinkText(1, 13, text));
    EXPECT_EQ(Text(text), "");
    // A chapter added again loses its sub-chapters and its current one, and is listed twice.
    base.AddChapter(1, 102);
    EXPECT_EQ(Logged([&] { EXPECT_EQ(base.GetCurSubChapterHandle(), 0); }),
              "Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !\n");
    ASSERT_TRUE(base.BuildSubChapterLinkText(1, text));
    EXPECT_EQ(Text(text), "");
    EXPECT_STREQ(base.GetChapterName(1), "Histoire");
    // Index 0 resolves to the reset chapter, whose first new sub-chapter becomes current again.
    base.AddSubChapter(1, 30, 202);
    ASSERT_TRUE(base.BuildSubChapterLinkText(0, text));
    EXPECT_EQ(Text(text), "@30[Lentilles]\r\n");
    EXPECT_EQ(base.GetCurSubChapterHandle(), 30);
}

TEST_F(DataBaseTest, DestroyEmptiesEverythingButTheCurrentCard)
{
    Fill();
    ASSERT_TRUE(base.SetCurCardByHandle(9));
    // Chapters, listing order, cards and the current chapter are cleared, but the current card
    // handle is kept.
    base.Destroy();
    EXPECT_FALSE(base.HasCurChapter());
    EXPECT_TRUE(base.GetChapterOrder().empty());
    EXPECT_TRUE(base.GetCards().empty());
    EXPECT_EQ(base.GetCurCard(), 9);
    // Filled again, nothing refers to what was there before.
    Fill();
    CLinkText text;
    ASSERT_TRUE(base.BuildSubChapterLinkText(0, text));
    EXPECT_EQ(Text(text), "@12[Optique]\r\n@13[Lentilles]\r\n");
    // Only the new chapter is listed; no entry from before Destroy remains.
    EXPECT_EQ(base.GetChapterOrder().size(), 1u);
}

TEST_F(DataBaseTest, ALinkTextThatCannotBeAllocatedIsLoggedAndNull)
{
    Fill();
    CLinkText text;
    const std::string expected = "@12[Optique]\r\n@13[Lentilles]\r\n";
    {
        // The refusal is sized to the whole text plus one byte, so the failure comes from the
        // single buffer the text needs.
        test::AllocationRefusal refusal(expected.size() + 1);
        EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.BuildSubChapterLinkText(0, text)); }),
                  "Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur allocation liste texte !\n");
        // The build by handle logs BuildSubChapterLinkText's line, as it builds through it.
        EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.BuildSubChapterLinkTextByHandle(1, text)); }),
                  "Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur allocation liste texte !\n");
    }
    EXPECT_FALSE(text);
    const std::string cards = "@4[Le prisme]\r\n@9[La loupe]\r\n@2[Le miroir]\r\n";
    // This refusal lasts to the end of the test.
    test::AllocationRefusal refusal(cards.size() + 1);
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(base.BuildCardLinkText(1, 12, text)); }),
              "Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur allocation liste texte !\n");
}

TEST_F(DataBaseTest, CardFlagsSaveTheFlaggedCardsAndLoadOnlyKnownOnes)
{
    Fill();
    base.SetCardFlag(9, 0);
    save::COutput out;
    // Only flagged cards are saved, so card 9 is left out. The result is an int32 count, then for
    // each card an int32 handle and one flag byte: 4 + 3 * 5 = 19 bytes.
    EXPECT_TRUE(base.SaveCardFlags(out));
    // Count 3, then cards 2, 4, 7 with flag 1.
    ASSERT_EQ(out.Size(), 4u + 3 * 5);
    CReader first(out.Data().data(), out.Size());
    EXPECT_EQ(first.I32(), 3);
    // Handle 2 comes first although it was added last, so the entries are in handle order.
    EXPECT_EQ(first.I32(), 2);

    CDataBase other;
    CDataBaseCard card = Card(1, 12, 301);
    other.AddChapter(1, 101);
    other.AddSubChapter(1, 12, 201);
    // The same card is added under two handles, and both flags are cleared next.
    other.AddCard(2, &card);
    other.AddCard(9, &card);
    other.SetAllCardFlags(0);
    CReader in(out.Data().data(), out.Size());
    // Loading sets only the cards that this database already has. Card 9 is not in the block, so
    // it stays cleared.
    EXPECT_TRUE(other.LoadCardFlags(in));
    EXPECT_TRUE(other.IsCardFlagSet(2));
    EXPECT_FALSE(other.IsCardFlagSet(9));
    // Handles 4 and 7 were skipped, never made.
    EXPECT_EQ(other.GetCards().size(), 2u);
}

TEST_F(DataBaseTest, DamagedCardFlagBlocksChangeNothing)
{
    Fill();
    // All flags start cleared, so any entry that a damaged block applied would show as card 4
    // being set.
    base.SetAllCardFlags(0);
    struct Case
    {
        const char* name;
        std::vector<int32_t> words; // each written as an int32
        bool shortLast;             // the last entry lacks its flag byte
    };
    const std::vector<Case> cases = {
        {"negative count", {-1}, false},
        {"count past the bytes", {1000000, 4}, false},
        {"short entry", {1, 4}, true},
        {"no count", {}, false},
    };
    for (const Case& c : cases)
    {
        save::COutput out;
        for (int32_t word : c.words)
            out.I32(word);
        CReader in(out.Data().data(), out.Size());
        test::AllocationLimit limit(1 << 20);
        EXPECT_FALSE(base.LoadCardFlags(in)) << c.name;
        // After every damaged block, card 4 is still cleared, so nothing was applied.
        EXPECT_FALSE(base.IsCardFlagSet(4)) << c.name;
    }
}

TEST_F(DataBaseTest, CreateStartsFromAnEmptyDatabase)
{
    CScriptManager* scripts = core->GetScriptManager();
    // A script manager is needed for Create to run a script. _ALERT is defined as a function that
    // does nothing.
    ASSERT_TRUE(scripts->Create(nullptr));
    scripts->ExecuteString("_ALERT = function(message) end");
    Fill();
    base.SetAllCardFlags(0);
    // Other lines may be logged as well, so only this one is searched for.
    EXPECT_NE(Logged([&] { EXPECT_FALSE(base.Create("Scp\\Absent.scp")); })
                  .find("Erreur ( CDataBase \\ Create ) : Erreur création script !\n"),
              std::string::npos);
    // Create empties the database before running the script, so even a failed Create leaves no
    // cards.
    EXPECT_TRUE(base.GetCards().empty()); // emptied first
    // The script fills the core's database; this one is filled by hand.
    WriteData("Scp\\Base.scp", "BASE = {}\nfunction BASE.Initialize() AddChapter(1, 101) end\n");
    Fill();
    base.SetAllCardFlags(0);
    // The script fills the core's database, so this one ends empty after a successful Create.
    EXPECT_TRUE(base.Create("Scp\\Base.scp"));
    EXPECT_TRUE(base.GetCards().empty());
    EXPECT_TRUE(base.GetChapterOrder().empty());
    // The script manager is torn down before TearDown unregisters the core.
    scripts->Destroy();
}
} // namespace
