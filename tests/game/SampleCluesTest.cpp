// The sample as a newcomer meets it, in French and in English, on the sample's own scripts: the
// hall's first arrival tells the mouse's controls, which go as the player leaves the hall, and the
// first object taken recalls the right click; every puzzle screen says in the text area what it asks, from the language's string
// table, and the whole of it fits there; every document shows all it says at once, with nothing
// behind the text area's arrow; the signs its clues name read as unknown under the pointer until
// the uncle's notebook teaches them, then as learned, with their meaning; the books on the
// workshop's shelf have titles of their own, none the word of a sign; the harmonic educator names
// the note each key played, so that its pairs are found without hearing them; every sign the
// sample teaches has its picture and its meaning in the ideogram book; the stuck attic door names
// what pulls it; each pointer of the scenes has a shape of its own, and the hall's things that are
// used show the "use" one; the vending machine says what it gave; the shelf of cans stops inviting
// a throw once the three are down; the texts say what the game does and read as the language is
// written; and a saved game's name gives its day before its month, as French and British English
// write a date.
#include "PuzzlePlayFixture.h"
#include "display/FontManager.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/Distributeur.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/Robinet.h"
#include "game/puzzles/ZoomPages.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "sound/SoundManager.h"
#include "support/WidgetText.h"
#include "views/SprFile.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

namespace
{
// The signs the sample teaches: the guardian's, the five of the uncle's notebook, the keypad's.
constexpr int32_t kTaughtSigns[] = {0, 8, 3, 15, 11, 13, 5, 7};

class SampleClues : public gametest::PuzzlePlay, public ::testing::WithParamInterface<const char*>
{
protected:
    // The sample's own scripts, none emptied.
    std::vector<std::string> Scripts() const override { return {}; }
    std::string Language() const override { return GetParam(); }
    // At the screen size the sample plays at, so that the texts wrap as the player reads them.
    std::string ExtraOptions() const override { return PuzzlePlay::ExtraOptions() + "bScreenResolution=2\r\n"; }
    void SetUp() override
    {
        ResetIdeogramBook();
        PuzzlePlay::SetUp();
    }

    // The language's text of the id; empty when the string table lacks it.
    std::string String(int32_t id)
    {
        const char* text = game->GetStringManager()->GetString(uint32_t(id));
        return text ? text : "";
    }
    // The text area at the bottom, where timed messages and the puzzles' texts show.
    std::string TextArea() { return test::ShownText(hud->m_pActiveInfoArea); }
    // The information line at the top right, where the pointer reads a sign.
    std::string InfoLine() { return test::ShownText(hud->m_pTxtInfo); }
    // What the information line says of a sign that the player knows.
    std::string Learned(int32_t meaning) { return String(3834) + " " + String(meaning); }
    // The rows of pixels that the text area's text needs, and those its area has.
    int32_t TextAreaNeeds()
    {
        auto* item = dynamic_cast<CTxtItem*>(hud->m_pActiveInfoArea->m_pItem);
        if (!item || !item->m_pFontManager || !item->m_pText)
            return -1;
        return item->m_pFontManager->MeasureText(int(item->m_Width * float(game->GetScreenWidth())), &GetBackBuffer(),
                                                 item->m_pText, item->m_nFont, item->m_nHAlign, item->m_nVAlign,
                                                 false, nullptr);
    }
    int32_t TextAreaHas() { return int32_t(hud->m_pActiveInfoArea->m_H * float(game->GetScreenHeight())); }
    bool Shown(const CWidget* widget) { return widget && widget->m_bVisible && widget->m_bEnabled; }
    // Goes to a scene of the level and waits until it is current.
    void GoTo(const char* scene, const char* camera)
    {
        Lua(std::string("SetStateLevel('Level1', 'Level1', '") + scene + "', '" + camera + "')");
        for (int i = 0; i < 50 && SceneName() != scene; ++i)
            Step();
        ASSERT_EQ(SceneName(), scene);
        Step(10);
    }
    std::string SceneName()
    {
        const char* name = game->IsCurLevel() ? game->GetCurSceneName() : nullptr;
        return name ? name : "";
    }
    void Close()
    {
        Lua("StopPuzzle()");
        Step(3);
    }
};

TEST_P(SampleClues, TheHallTellsTheControlsAndTheFirstObjectTakenRecallsTheRightClick)
{
    // The hall is the first scene of the game: once on screen it tells the controls, until the
    // player walks out of it.
    ASSERT_FALSE(String(7430).empty());
    EXPECT_EQ(TextArea(), String(7430));
    GoTo("Warp_2", "Front");
    EXPECT_EQ(TextArea(), "") << "the hall's words in the workshop";
    Lua("INTERFACE.TakeObject('Key')");
    Step();
    ASSERT_FALSE(String(7431).empty());
    EXPECT_EQ(TextArea(), String(7431));
    // Once is enough.
    Lua("SendCommandInterface('ClearText', '') INTERFACE.TakeObject('Note')");
    Step();
    EXPECT_EQ(TextArea(), "");
}

TEST_P(SampleClues, EveryPuzzleSaysWhatItAsks)
{
    const struct
    {
        const char* open;
        const char* then; // played once the page is open
        int32_t text;
    } puzzles[] = {
        {"nPuzzleRobinetL = 25 StartPuzzle('Robinet')", "", 7400},
        {"StartPuzzle('Ideogrammes')", "", 7401},
        {"StartPuzzle('PorteNez')", "", 7402},
        {"StartPuzzle('Polygones')", "", 7403},
        // Its fourth level, where many shapes light up, says in what order their signs are read.
        {"StartPuzzle('Polygones')", "POLYGONESINTERFACE.progress = 3 POLYGONESINTERFACE.Answered(1)", 7408},
        {"StartPuzzle('EducateurHarmonique')", "", 7404},
        {"StartPuzzle('BoitierDeCommande')", "", 7405},
        {"nPuzzle6SC = 6 StartPuzzle('ClavierNumerique')", "", 7406},
    };
    for (const auto& p : puzzles)
    {
        SCOPED_TRACE(p.open);
        Lua(p.open);
        Step(2);
        ASSERT_NE(game->GetOpenPage(), nullptr);
        Lua(p.then);
        Step(2);
        EXPECT_FALSE(String(p.text).empty());
        EXPECT_EQ(TextArea(), String(p.text));
        // All of it can be read: it fits in the text area.
        EXPECT_LE(TextAreaNeeds(), TextAreaHas());
        Close();
    }
}

TEST_P(SampleClues, EveryDocumentShowsAllItSaysAtOnce)
{
    // The burnt paper's decisive line, the torn letter's second half and the bookcase's hint were
    // once second texts, reached only by the text area's small down arrow.
    for (const char* screen : {"ZoomPapierBrule", "ZoomLettreDechiree", "ZoomLivresFormules"})
    {
        SCOPED_TRACE(screen);
        auto* page = Open<CZoomerInterface>(screen);
        ASSERT_NE(page, nullptr);
        Step(2);
        ASSERT_EQ(page->GetTexts().size(), 1u);
        EXPECT_EQ(TextArea(), String(page->GetTexts()[0]));
        EXPECT_FALSE(Shown(hud->m_pTxtDown));
        EXPECT_GT(TextAreaNeeds(), 0);
        EXPECT_LE(TextAreaNeeds(), TextAreaHas());
        Close();
    }
}

TEST_P(SampleClues, TheShelfsBooksHaveTitlesOfTheirOwn)
{
    // No title under the pointer is the word of a sign that the player learns.
    std::set<std::string> meanings;
    for (int32_t sign : kTaughtSigns)
        meanings.insert(String(GetIdeogramTextId(sign)));
    GoTo("Warp_2", "Front");
    Lua("WARP_2.ZoneClicNotify('Shelf', 1, 1)");
    Step();
    auto* page = dynamic_cast<CZoomLivresFormulesInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->GetHintCount(), 0);
    for (int32_t row = 0; row < page->GetHintCount(); ++row)
    {
        const std::string title = String(std::atoi(page->GetHintTable()[row].textId));
        EXPECT_FALSE(title.empty()) << row;
        EXPECT_EQ(meanings.count(title), 0u) << row << ": " << title;
    }
}

TEST_P(SampleClues, TheNotebookTeachesTheSignsThatTheTapsAndTheGridAsk)
{
    // The grid's three signs (see, earth, death on cells 14, 7 and 8) and the taps' water, whose
    // meanings the string table holds at their ideograms' ids.
    const struct
    {
        const char* widget;
        int32_t meaning;
    } grid[] = {{"IDEOGRAM(14)", 2090}, {"IDEOGRAM(7)", 2088}, {"IDEOGRAM(8)", 2082}};
    ASSERT_NE(Open<CIdeogrammesInterface>("Ideogrammes"), nullptr);
    for (const auto& cell : grid)
    {
        MoveTo(Widget(cell.widget));
        EXPECT_EQ(InfoLine(), String(2099)) << cell.widget;
    }
    Close();

    // The bookcase's first text is the notebook's.
    ASSERT_NE(Open<CInterface>("ZoomLivresFormules"), nullptr);
    EXPECT_EQ(TextArea(), String(7440));
    Close();

    ASSERT_NE(Open<CIdeogrammesInterface>("Ideogrammes"), nullptr);
    for (const auto& cell : grid)
    {
        ASSERT_FALSE(String(cell.meaning).empty()) << cell.widget;
        MoveTo(Widget(cell.widget));
        EXPECT_EQ(InfoLine(), Learned(cell.meaning)) << cell.widget;
    }
    Close();

    Lua("nPuzzleRobinetL = 25");
    ASSERT_NE(Open<CRobinetInterface>("Robinet"), nullptr);
    for (const char* tap : {"CASEROBINET(1)", "CASEROBINET(3)", "CASEROBINET(6)", "CASEROBINET(8)", "CASEROBINET(15)"})
    {
        MoveTo(Widget(tap));
        EXPECT_EQ(InfoLine(), Learned(2080)) << tap;
    }
}

TEST_P(SampleClues, TheEducatorNamesTheNoteEachKeyPlayed)
{
    auto* page = Open<CEducateurHarmoniqueInterface>("EducateurHarmonique");
    ASSERT_NE(page, nullptr);
    // A moon key plays its hidden note; when the note ends its rank shows.
    Click(page->GetLunarKey(0));
    const int32_t note = page->GetHiddenNote(0);
    ASSERT_TRUE(page->GetSoundManager()->StopSound(CEducateurHarmoniqueInterface::NoteName(note)));
    Step();
    EXPECT_FALSE(String(7410 + note).empty());
    EXPECT_EQ(TextArea(), String(7410 + note));
    // The sign key that the text points to plays the same note: the pair is found.
    Click(page->GetIdeogramKey(note));
    EXPECT_EQ(page->GetPairsFound(), 1);
}

TEST_P(SampleClues, EverySignTaughtHasItsPictureAndMeaningInTheBook)
{
    // The guardian's sign, the uncle's notebook and the attic keypad's clear button.
    Lua("INTERFACE.TeachIdeogram()");
    Step(2);
    Close();
    ASSERT_NE(Open<CInterface>("ZoomLivresFormules"), nullptr);
    Close();
    ASSERT_NE(Open<CClavierNumeriqueInterface>("ClavierNumerique"), nullptr);
    Click("POINT");
    Click("ENTER");
    Close();
    for (int32_t sign : {0, 8, 3, 15, 11, 13, 5, 7})
        EXPECT_TRUE(IsKnownIdeogram(sign)) << sign;

    int pictures = 0;
    for (const CBookEntry& entry : GetBookEntries())
        if (entry.m_nKind == BOOK_SPRITE)
        {
            ++pictures;
            auto sprite = std::make_unique<CSprItem>();
            EXPECT_TRUE(sprite->Create("sign", entry.m_SpriteFile.c_str(), -1, 0.0f, 0.0f, 1024, 768, false))
                << entry.m_SpriteFile;
            EXPECT_GT(sprite->GetFrameCount(), 0) << entry.m_SpriteFile;
        }
        else
            EXPECT_FALSE(String(entry.m_nTextId).empty()) << entry.m_nTextId;
    EXPECT_EQ(pictures, 8);
}

TEST_P(SampleClues, TheStuckAtticDoorNamesWhatPullsIt)
{
    GoTo("Warp_3", "Front");
    // With the key found on the desk, and with nothing in hand, the door says that the long strap
    // (the workshop's name for it) would pull it.
    const std::string strap = String(5702);
    ASSERT_FALSE(strap.empty());
    for (const char* hand : {"INTERFACE.TakeObject('Key')", "RemDraggedItem('')"})
    {
        Lua(std::string("StopDialog() ") + hand + " WARP_3.ZoneClicNotify('AtticDoor', 1, 1)");
        Step();
        EXPECT_NE(TextArea().find(strap), std::string::npos) << hand << ": " << TextArea();
    }
}

TEST_P(SampleClues, EachPointerHasAShapeOfItsOwn)
{
    // The shape of a cursor slot's picture: the pixels it covers around its hot spot.
    auto shape = [this](int32_t slot) {
        std::string mask;
        CSprFile sheet;
        if (slot >= game->GetCursorCount() || !sheet.Load(game->GetCursors()[slot].m_File.c_str()))
            return mask;
        for (int32_t y = -24; y < 24; ++y)
            for (int32_t x = -24; x < 24; ++x)
                mask += sheet.Collision(x, y, 0, 0, 0) ? '#' : '.';
        return mask;
    };
    const struct
    {
        int32_t slot;
        const char* what;
    } pointers[] = {{8, "look"}, {9, "go"}, {10, "take"}, {12, "use"}};
    for (const auto& a : pointers)
    {
        ASSERT_FALSE(shape(a.slot).empty()) << a.what;
        for (const auto& b : pointers)
        {
            if (a.slot < b.slot)
            {
                EXPECT_NE(shape(a.slot), shape(b.slot)) << a.what << " and " << b.what;
            }
        }
    }

}

TEST_P(SampleClues, TheVendingMachineSaysWhatItGave)
{
    Lua("StockVendingMachine()");
    auto* machine = Open<CDistributeurInterface>("Distributeur");
    ASSERT_NE(machine, nullptr);
    Step(2);
    CWidget* lamp = nullptr;
    for (int32_t column = 0; column < CDistributeurInterface::COLUMNS && !lamp; ++column)
        if (CWidget* cell = machine->GetCellWidget(column, 0); cell && cell->m_Name.find("Lampe") != std::string::npos)
            lamp = cell;
    ASSERT_NE(lamp, nullptr);
    Click(lamp);
    Step(2);
    ASSERT_NE(Widget("MsgBox_Button1"), nullptr);
    Click("MsgBox_Button1");
    for (int i = 0; i < 20 && CountObject("Lampe") == 0; ++i)
        Step();
    ASSERT_EQ(CountObject("Lampe"), 1);
    // Two and a half seconds on, the lamp still shows in the frame of objects taken, named on the
    // information line.
    Step(25);
    const std::string name = String(5135);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(InfoLine().find(name), std::string::npos) << InfoLine();
    EXPECT_TRUE(hud->m_pTaken->m_bVisible && hud->m_pTaken->GetObject());
}

TEST_P(SampleClues, TheShelfOfCansStopsInvitingAThrowOnceTheCansAreDown)
{
    // The pointer on the zone under the shelf, where the ball rests, with one can standing.
    Lua("SHOOTER.down = { Ca1 = 1, Cb1 = 1 } SHOOTER.count = 2 WARP_1.ZoneClicNotify('Throw', 1, 0)");
    Step();
    EXPECT_EQ(InfoLine(), String(7407));
    // The last can falls while the pointer rests there: nothing invites a throw any more.
    Lua("WARP_1.CanHit('Cc1')");
    Step();
    EXPECT_EQ(InfoLine(), "");
    // Nor when the pointer comes back, and a click there throws nothing.
    Lua("WARP_1.ZoneClicNotify('Throw', 0, 0) WARP_1.ZoneClicNotify('Throw', 1, 0)");
    Step();
    EXPECT_EQ(InfoLine(), "");
    Lua("WARP_1.ZoneClicNotify('Throw', 1, 1) THROWN = WARP_1.ballFlying or 0");
    EXPECT_EQ(Global("THROWN"), 0.0f);
}

TEST_P(SampleClues, TheTextsSayWhatTheGameDoesAndReadAsTheLanguageIsWritten)
{
    const bool english = GetParam() == std::string("UK");
    // What a text must say (each word, in the letter case of the table) and must not say.
    const struct
    {
        int32_t id;
        std::vector<const char*> french, english, notFrench, notEnglish;
    } texts[] = {
        // The magnifying glass is sold by the hall's machine; none lies on the desk.
        {6159, {"distributeur"}, {"vending machine"}, {"bureau"}, {"desk"}},
        // The old key opens nothing that the game opens with it: the chest opens without it.
        {6161, {}, {}, {"clef du coffre", "cl\xE9 du coffre"}, {"key to the chest", "key to this chest"}},
        {5261, {}, {}, {"cl\xE9 de ce coffre"}, {"key to this chest"}},
        // The keypad teaches how its signs make a number, carrying over included.
        {7406, {"vingtaines", "retenue", "six"}, {"twenties", "carry", "six"}, {}, {"asks for the question"}},
        {2084, {"Effacer"}, {"Clear"}, {"Vide "}, {"Empty"}},
        {5301, {"rendez-vous"}, {"arranges a meeting"}, {}, {"sets a meeting"}},
        {2977, {"poudre"}, {"gunpowder"}, {}, {"gave way"}},
        // The shapes' fourth level says in what order its signs are read.
        {7408, {"ordre", "+, puis", "\xD7, puis"}, {"order", "+, then", "\xD7, then"}, {}, {}},
    };
    for (const auto& t : texts)
    {
        const std::string text = String(t.id);
        ASSERT_FALSE(text.empty()) << t.id;
        for (const char* word : english ? t.english : t.french)
            EXPECT_NE(text.find(word), std::string::npos) << t.id << " lacks \"" << word << "\": " << text;
        for (const char* word : english ? t.notEnglish : t.notFrench)
            EXPECT_EQ(text.find(word), std::string::npos) << t.id << " says \"" << word << "\": " << text;
    }
    // English puts no space before a colon, semicolon, question or exclamation mark, and has no
    // French quotation marks; the workshop's report joins its objects as the language does.
    if (english)
        for (const auto& [id, entry] : game->GetStringManager()->GetTable())
        {
            const std::string text = String(int32_t(id));
            for (const char* french : {" :", " ;", " ?", " !", "\xAB", "\xBB"})
                EXPECT_EQ(text.find(french), std::string::npos) << id << ": " << text;
        }
    EXPECT_EQ(String(7620), english ? ", " : " ; ");
    // French spells each word one way throughout: the key is a "cl\xE9", never a "clef".
    if (!english)
        for (const auto& [id, entry] : game->GetStringManager()->GetTable())
        {
            const std::string text = String(int32_t(id));
            for (const char* variant : {"clef", "Clef"})
                EXPECT_EQ(text.find(variant), std::string::npos) << id << ": " << text;
        }
}

TEST_P(SampleClues, ASavedGamesNameGivesTheDayBeforeTheMonth)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char dayFirst[16];
    std::snprintf(dayFirst, sizeof dayFirst, "%02d/%02d", local.tm_mday, local.tm_mon + 1);
    Lua("GameState.lastScene = 'Warp_1' SAVE_NAME = SLOTS.Name()");
    // The place, then the date and the time ("14/12 22:26" on the 14th of December).
    const std::string place = String(5230);
    ASSERT_FALSE(place.empty());
    EXPECT_EQ(Text("SAVE_NAME").substr(0, place.size() + 6), place + " " + dayFirst) << Text("SAVE_NAME");
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleClues, ::testing::Values("FR", "UK"));
} // namespace
