// The database commands and the three database functions run from Lua, on a database filled by a
// script through "CreateDatabase".
#include "ScriptFixture.h"

#include "resources/StringManager.h"
#include "resources/StringTable.h"

namespace
{
using scripttest::ScriptFixture;

// Chapter 7 (with sub-chapters 12 and 13) and chapter 3; cards 4, 9, 2 in sub-chapter 12, card 5
// in 13.
const char* const BASE_SCRIPT = R"lua(
BASE = {}
function BASE.Initialize()
    AddChapter(7, 101)
    AddChapter(3, 102)
    AddSubChapter(7, 12, 201)
    AddSubChapter(7, 13, 202)
    AddCard(7, 12, 4, 301, 401, "Img\\prisme.jpg", 501, 601)
    AddCard(7, 12, 9, 302, 0, "", 0, 0)
    AddCard(7, 12, 2, 303, 403, "", 0, 0)
    AddCard(7, 13, 5, 301, 401, "", 0, 0)
    FILLED = AddCard(7, 99, 6, 301, 401, "", 0, 0)
end
)lua";

// Loads a string table holding every title and text id the base script uses, then writes the
// script where CreateDatabase can read it; each test starts from this state.
class DatabaseCommandsTest : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        std::vector<unsigned char> bytes;
        // Each entry is an id, an empty field and a text; the accented letters are single Latin-1
        // bytes such as \xE9.
        ASSERT_TRUE(BuildStringFile({{101, "", "Sciences"},
                                     {102, "", "Histoire"},
                                     {201, "", "Optique"},
                                     {202, "", "Lentilles"},
                                     {301, "", "Le prisme"},
                                     {302, "", "La loupe"},
                                     {303, "", "Le miroir"},
                                     {401, "", "Un prisme d\xE9" "vie la lumi\xE8re."},
                                     {403, "", "Un miroir."},
                                     {501, "", "Prisme de verre"},
                                     {601, "", "Collection du mus\xE9" "e"}},
                                    bytes));
        WriteData("Txt\\Strings.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core->GetStringManager()->Load("Txt\\Strings.bin"));
        WriteData("Scp\\Base.scp", BASE_SCRIPT);
    }

    // Runs the call and answers its results joined by "|".
    std::string Results(const std::string& call)
    {
        // Up to six results go into A to F; nil ones drop out of the table, so each present value
        // adds one '|' and a lone failure reads "|-1".
        EXPECT_EQ(Run("A, B, C, D, E, F = " + call + "\n"
                      "R = ''\n"
                      "for i, v in {A, B, C, D, E, F} do R = R .. '|' .. v end"),
                  0)
            << call << LogText();
        return Global("R");
    }
};

TEST_F(DatabaseCommandsTest, TheScriptFillsTheDatabaseAndTheFunctionsReadIt)
{
    // The C++ literal holds two backslashes in the Lua source, which Lua reads as one.
    ASSERT_EQ(Run("R = CreateDatabase('Scp\\\\Base.scp')"), 0);
    EXPECT_EQ(Global("R"), "0") << LogText();
    // AddCard into the unknown sub-chapter 99 answers -1 and logs, but CreateDatabase still
    // answers 0.
    EXPECT_EQ(Global("FILLED"), "-1"); // an unknown sub-chapter
    EXPECT_NE(LogText().find("Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !"), std::string::npos);

    struct Case
    {
        const char* call;
        const char* results;
    };
    // SetCurChapter takes a position, not an id: 0 is chapter 7, 1 is chapter 3, and 2 is past the
    // end; it answers the id, the sub-chapters as @id[title] lines and the first sub-chapter id,
    // or 0 when there is none. After SetCard(2) the neighbours fit the order 4, 9, 2 wrapping
    // around: next 4, previous 9. Adding chapter 7 again leaves positions 0 and 2 both answering
    // chapter 7 with no sub-chapters.
    const std::vector<Case> cases = {
        {"SetCurChapter(0)", "|7|@12[Optique]\r\n@13[Lentilles]\r\n|12"},
        {"SetCurChapter(1)", "|3||0"},
        {"SetCurChapter(2)", "|-1"},
        {"SetCurChapter(0)", "|7|@12[Optique]\r\n@13[Lentilles]\r\n|12"},
        {"SetCurSubChapter(7, 12)", "|0|@4[Le prisme]\r\n@9[La loupe]\r\n@2[Le miroir]\r\n"},
        {"SetCurSubChapter(3, 13)", "|0|@5[Le prisme]\r\n"}, // inside the current chapter
        {"SetCurSubChapter(7, 99)", "|-1"},
        {"GetCard(4)", "|0|Un prisme d\xE9" "vie la lumi\xE8re.|Le prisme|Img\\prisme.jpg|Prisme de verre|Collection du "
                       "mus\xE9" "e"},
        {"GetCard(9)", "|0||La loupe|||"},
        {"GetCard(8)", "|-1"},
        {"GetNextCard()", "|-1"}, // no card made current yet
        {"SetCard(2)", "|0"},
        {"GetNextCard()", "|4"},
        {"GetPrevCard()", "|9"},
        {"SetCard(8)", "|-1"},
        {"SetCard(5)", "|0"},
        {"GetNextCard()", "|5"},
        {"AddChapter(7, 102)", "|0"}, // the chapter again: its sub-chapters go
        {"SetCurChapter(0)", "|7||0"},
        {"SetCurChapter(2)", "|7||0"},
        {"AddSubChapter(8, 1, 1)", "|-1"},
        {"DestroyDatabase()", "|0"},
        {"SetCurChapter(0)", "|-1"},
        {"GetCard(4)", "|-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Results(c.call), c.results) << c.call;
}

TEST_F(DatabaseCommandsTest, ASecondCreateStartsFromAnEmptyDatabase)
{
    ASSERT_EQ(Run("CreateDatabase('Scp\\\\Base.scp')"), 0);
    // The second script adds only chapter 1, so position 1 and card 4 from the first script must
    // be gone; a missing script then answers -1 and logs.
    WriteData("Scp\\Small.scp", "SMALL = {}\nfunction SMALL.Initialize() AddChapter(1, 102) end\n");
    EXPECT_EQ(Results("CreateDatabase('Scp\\\\Small.scp')"), "|0");
    EXPECT_EQ(Results("SetCurChapter(0)"), "|1||0");
    EXPECT_EQ(Results("SetCurChapter(1)"), "|-1");
    EXPECT_EQ(Results("GetCard(4)"), "|-1");
    EXPECT_EQ(Results("CreateDatabase('Scp\\\\Absent.scp')"), "|-1");
    EXPECT_NE(LogText().find("Erreur ( CDataBase \\ Create ) : Erreur création script !"), std::string::npos);
}
} // namespace
