// The sample as a newcomer meets it, in French and in English, on the sample's own scripts: the
// hall's first arrival tells the mouse's controls and the first object taken recalls the right
// click; every puzzle screen says in the text area what it asks, from the language's string
// table; the signs its clues name read as unknown under the pointer until the uncle's notebook
// teaches them, then as learned, with their meaning; the harmonic educator names the note each
// key played, so that its pairs are found without hearing them; every sign the sample teaches has
// its picture and its meaning in the ideogram book; the stuck attic door names what pulls it; and
// a saved game's name gives its day before its month, as French and British English write a date.
#include "PuzzlePlayFixture.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/Robinet.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "sound/SoundManager.h"
#include "support/WidgetText.h"

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{
class SampleClues : public gametest::PuzzlePlay, public ::testing::WithParamInterface<const char*>
{
protected:
    // The sample's own scripts, none emptied.
    std::vector<std::string> Scripts() const override { return {}; }
    std::string Language() const override { return GetParam(); }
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
    void Close()
    {
        Lua("StopPuzzle()");
        Step(3);
    }
};

TEST_P(SampleClues, TheHallTellsTheControlsAndTheFirstObjectTakenRecallsTheRightClick)
{
    // The hall is the first scene of the game: once on screen it tells the controls.
    ASSERT_FALSE(String(7430).empty());
    EXPECT_EQ(TextArea(), String(7430));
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
        int32_t text;
    } puzzles[] = {
        {"nPuzzleRobinetL = 25 StartPuzzle('Robinet')", 7400},
        {"StartPuzzle('Ideogrammes')", 7401},
        {"StartPuzzle('PorteNez')", 7402},
        {"StartPuzzle('Polygones')", 7403},
        {"StartPuzzle('EducateurHarmonique')", 7404},
        {"StartPuzzle('BoitierDeCommande')", 7405},
        {"nPuzzle6SC = 6 StartPuzzle('ClavierNumerique')", 7406},
    };
    for (const auto& p : puzzles)
    {
        SCOPED_TRACE(p.open);
        Lua(p.open);
        Step(2);
        ASSERT_NE(game->GetOpenPage(), nullptr);
        EXPECT_FALSE(String(p.text).empty());
        EXPECT_EQ(TextArea(), String(p.text));
        Close();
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
    auto scene = [this] {
        const char* name = game->IsCurLevel() ? game->GetCurSceneName() : nullptr;
        return std::string(name ? name : "");
    };
    Lua("SetStateLevel('Level1', 'Level1', 'Warp_3', 'Front')");
    for (int i = 0; i < 50 && scene() != "Warp_3"; ++i)
        Step();
    ASSERT_EQ(scene(), "Warp_3");
    Step(10);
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
