// datatool puzzle-run: a screen of the game run headless on the sample's data, driven by a script
// of events; what the page tells the scripts and the in-game interface, and the lines that end a
// run.
#include "platform/system/Random.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class DatatoolPuzzleRunTest : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& screen, const std::string& events)
    {
        test::WriteFile(dir / "events.txt", events);
        return test::Datatool(dir, "puzzle-run " + screen + " " + dir / "events.txt");
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The lines without their times.
    static std::vector<std::string> Events(const std::string& text)
    {
        std::vector<std::string> events;
        for (const std::string& line : Lines(text))
            events.push_back(line.substr(line.find(' ') + 1));
        return events;
    }
    static bool Has(const std::vector<std::string>& events, const std::string& event)
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    static size_t IndexOf(const std::vector<std::string>& events, const std::string& event)
    {
        return size_t(std::find(events.begin(), events.end(), event) - events.begin());
    }

    test::TempDir dir;
};

// A digit of the keypad's answer built with its buttons.
std::string Digit(const char* place, int digit)
{
    std::string events = std::string("click ") + place + "\n";
    for (int i = 0; i < digit / 5; ++i)
        events += "click BAR\n";
    for (int i = 0; i < digit % 5; ++i)
        events += "click POINT\n";
    return events;
}
} // namespace

TEST_F(DatatoolPuzzleRunTest, TheKeypadSolvedEndsThePuzzleForTheScene)
{
    // The question of the other variant from the run's first two draws of seed 7: units first.
    CCrtRandom random(7);
    const int units = int(float(random.Next()) * 3.0518509e-05f + 0.5f) + 18;
    const int twenties = int(float(random.Next()) * 3.0518509e-05f * 17.0f + 0.5f);
    const int wantUnits = (units + 2) % 20, wantTwenties = twenties + 2;
    const test::ToolRun run = Run("CLAVIERNUMERIQUE", "seed 7\nopen\nframes 2\n" + Digit("ANSWER(0)", wantTwenties) +
                                                          Digit("ANSWER(1)", wantUnits) +
                                                          "click CANCEL\nwait 1200\nframes 2\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> events = Events(run.out);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(events[0], "opened \"ClavierNumerique\" 1");
    EXPECT_EQ(Lines(run.out)[0].substr(0, 3), "10 ");
    EXPECT_TRUE(Has(events, "cursor 8")) << run.out;
    EXPECT_TRUE(Has(events, "cursor 12")) << run.out;
    EXPECT_TRUE(Has(events, "hud \"P_ButtonClick\" SoundEvent 0 0")) << run.out;
    EXPECT_TRUE(Has(events, "hudcmd DisplayInfo \"2079 255 255 255 0\"")) << run.out;
    const size_t key = IndexOf(events, "hud \"PuzzleClavierNumerique\" ChangeQI 0 0");
    const size_t end = IndexOf(events, "scene \"ClavierNumerique\" EndPuzzle 0 1");
    const size_t stop = IndexOf(events, "stop");
    const size_t closed = IndexOf(events, "closed \"ClavierNumerique\"");
    ASSERT_LT(closed, events.size()) << run.out;
    EXPECT_LT(key, end);
    EXPECT_LT(end, stop);
    EXPECT_LT(stop, closed);
    EXPECT_FALSE(Has(events, "hud \"P_Echec\" SoundEvent 0 0")) << run.out;
}

TEST_F(DatatoolPuzzleRunTest, TheTornLetterPagesAndTheKeypadLeavesWithoutSuccess)
{
    test::ToolRun run = Run("ZoomLettreDechiree", "open\nframes 1\ncommand AddText 2101\ncommand addtext 2102\n"
                                                  "command DisplayText 2101 255 255 255 0\nshow TxtDown\n"
                                                  "click TxtDown\nshow TxtUp\nshow TxtDown\nshow NoSuchThing\n");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> events = Events(run.out);
    EXPECT_EQ(events[0], "opened \"ZP3Zoomer\" 1");
    // The page's own text, then the in-game interface's answer to the command.
    const size_t shown = IndexOf(events, "message 2101");
    ASSERT_LT(shown, events.size()) << run.out;
    EXPECT_EQ(events[shown + 1], "answer \"1\"");
    EXPECT_TRUE(Has(events, "answer null")) << run.out; // AddText: the in-game interface has no answer
    // The arrows: shown, "TxtUp" disabled on the first text; the other way round on the last.
    const size_t down = IndexOf(events, "widget \"TxtDown\" 1 1 item");
    const size_t paged = IndexOf(events, "message 2102");
    ASSERT_LT(paged, events.size()) << run.out;
    EXPECT_LT(down, paged) << run.out;
    EXPECT_EQ(events[paged + 1], "widget \"TxtUp\" 1 1 item");
    EXPECT_EQ(events[paged + 2], "widget \"TxtDown\" 1 0 item");
    EXPECT_TRUE(Has(events, "none \"NoSuchThing\"")) << run.out;

    run = Run("ClavierNumerique", "open\nframes 1\nclick BackToGame\nframes 1\n");
    ASSERT_EQ(run.code, 0) << run.err;
    events = Events(run.out);
    EXPECT_LT(IndexOf(events, "stop"), IndexOf(events, "closed \"ClavierNumerique\"")) << run.out;
    EXPECT_FALSE(Has(events, "scene \"ClavierNumerique\" EndPuzzle 0 1")) << run.out;
}

TEST_F(DatatoolPuzzleRunTest, BadScreensAndLinesEndTheRunWithAStatus)
{
    struct Case
    {
        const char* screen;
        const char* events;
        size_t linesBefore; // printed before the refusal
    };
    const Case cases[] = {
        {"NoSuchScreen", "open\n", 0},
        {"ClavierNumerique", "open\nframes 1\njump\n", 2}, // opened, the first cursor
        {"ClavierNumerique", "frames -1\n", 0},
        {"ClavierNumerique", "frames 100001\n", 0},
        {"ClavierNumerique", "moveto 1024 0\n", 0},
        {"ClavierNumerique", "open\nframes 1\nclick NoSuchWidget\n", 2},
        {"ClavierNumerique", "seed 4294967296\n", 0},
        {"ClavierNumerique", "global x 1e999\n", 0},
        {"ClavierNumerique", "global x nan\n", 0},
        {"ClavierNumerique", "lua this is not lua\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.events);
        const test::ToolRun run = Run(c.screen, c.events);
        EXPECT_GE(run.code, 1) << run.out;
        EXPECT_LE(run.code, 127);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(Lines(run.out).size(), c.linesBefore) << run.out;
    }
    const test::ToolRun missing = test::Datatool(dir, "puzzle-run Robinet " + dir / "missing.txt");
    EXPECT_GE(missing.code, 1);
    EXPECT_LE(missing.code, 127);
}

TEST_F(DatatoolPuzzleRunTest, TheLeverDoorEndsOnItsSequenceAndAWrongFirstPullMovesNothing)
{
    const test::ToolRun run = Run("portenez", "open\nframes 2\nclick Levier1\nclick Levier0\nclick Levier0\n"
                                              "click Levier1\nclick Levier1\nclick Levier0\nclick Levier1\n"
                                              "click Levier1\nwait 3000\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> events = Events(run.out);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(events[0], "opened \"PorteNez\" 1");
    EXPECT_TRUE(Has(events, "cursor 12")) << run.out;
    const size_t locked = IndexOf(events, "hud \"P_Serrure_MarchePas\" SoundEvent 0 0");
    const size_t moved = IndexOf(events, "hud \"P_Serrure_Marche\" SoundEvent 0 0");
    EXPECT_LT(locked, moved) << run.out;
    EXPECT_EQ(std::count(events.begin(), events.end(), "hud \"P_Serrure_Marche\" SoundEvent 0 0"), 7) << run.out;
    const size_t end = IndexOf(events, "scene \"PorteNez\" EndPuzzle 0 1");
    const size_t stop = IndexOf(events, "stop");
    const size_t closed = IndexOf(events, "closed \"PorteNez\"");
    ASSERT_LT(closed, events.size()) << run.out;
    EXPECT_LT(end, stop);
    EXPECT_LT(stop, closed);
}

TEST_F(DatatoolPuzzleRunTest, VoiceLinesTheMessageBoxTheBackSoundAndTheDispatcherArePrinted)
{
    const test::ToolRun run = Run("ZoomLettreDechiree", "open\nframes 1\n"
                                                        "lua PlayDialog(\"Player\", -1, 2026, 255, 255, 255)\n"
                                                        "frames 1\nlua StopDialog()\n"
                                                        "gamecommand MsgBox 674 1 -1 2\nframes 1\n"
                                                        "click MsgBox_Button1\nlua StopPuzzle()\nframes 1\n"
                                                        "click BackToGame\nframes 1\n"
                                                        "gamecommand DistribSetObjectPrice Pomme 20 5 7\n"
                                                        "gamecommand DistribAddObject Pomme\n"
                                                        "gamecommand DistribAddObject Poire\n"
                                                        "gamecommand DistribGetObjectSellPrice Pomme\n"
                                                        "global bDistribObjectSellPrice\n"
                                                        "gamecommand DistribCanSellObject Pomme 9973\n"
                                                        "gamecommand DistribCanSellObject Pomme 9974\n"
                                                        "gamecommand DistribReInit\n"
                                                        "gamecommand DistribGetObjectSellPrice Pomme\n"
                                                        "global bDistribObjectSellPrice\n");
    ASSERT_EQ(run.code, 0) << run.err;
    // The box's answer reaches the script of the page under it; the stocked price is offered
    // while the machine holds a copy, and a sell price plus the number above 9980 is refused.
    const std::vector<std::string> expected = {
        "10 opened \"ZP3Zoomer\" 1",
        "10 dialog \"Player\" 2026",
        "10 pointer off", // the in-game interface holds the mouse while a line plays
        "20 dialogend",
        "20 pointer on",
        "20 msgbox 674 1 -1 2",
        "20 answer \"1\"",
        "30 opened \"MsgBox\" 1",
        "60 page \"MsgBox_Button1\" Clic 0 0",
        "60 stop",
        "70 closed \"MsgBox\"",
        "90 sound \"MI_SndBack\"",
        "100 stop",
        "110 closed \"ZP3Zoomer\"",
        "110 answer \"1\"",
        "110 answer \"1\"",
        "110 answer \"0\"",
        "110 answer \"1\"",
        "110 global \"bDistribObjectSellPrice\" 7",
        "110 answer \"1\"",
        "110 answer \"0\"",
        "110 answer \"1\"",
        "110 answer \"1\"",
        "110 global \"bDistribObjectSellPrice\" 5",
    };
    EXPECT_EQ(Lines(run.out), expected) << run.out;
}

TEST_F(DatatoolPuzzleRunTest, TheControlBoxArrowsAnswerOnlyOnceBothUnlocksAreSet)
{
    // Locked, then half unlocked: the arrows move nothing and the player says why; each line
    // holds the mouse until its end comes back. Unlocked: a needle at its bound shows the pressed
    // arrow and clicks without a report; a move reports both needles to the page's script.
    const test::ToolRun run = Run("BoitierDeCommande", "open\nframes 1\n"
                                                       "click WFlecheD1\nframes 1\ncommand EndOfVoixOff 2076\n"
                                                       "command MiroirOK\nclick WFlecheD1\nframes 1\n"
                                                       "command EndOfVoixOff 1\ncommand EndOfVoixOff 3905\n"
                                                       "command MachineALumenOK\n"
                                                       "move WFlecheG1\npress\nshow SPRFlecheG1\nrelease\n"
                                                       "show SPRFlecheG1\nshow SPRAiguilleG\n"
                                                       "click WFlecheD1\nclick WFlecheD2\nclick WFlecheG2\n"
                                                       "show SPRAiguilleG\nshow SPRAiguilleD\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> expected = {
        "10 opened \"BoitierDeCommande\" 1",
        "10 cursor 8",
        "20 cursor 12",
        "30 dialog \"Player\" 2076",
        "30 pointer off",
        "50 dialogend",
        "50 pointer on",
        "50 answer null",
        "50 answer null",
        "70 dialog \"Player\" 3905",
        "70 pointer off",
        "90 answer null", // another line's end stops nothing
        "90 dialogend",
        "90 pointer on",
        "90 answer null",
        "90 answer null",
        "110 hud \"P_ButtonClick\" SoundEvent 0 0",
        "110 item \"SPRFlecheG1\" 1 sprite \"Spr\\\\SP_FG_01.SPR\" 1 2",
        "120 item \"SPRFlecheG1\" 1 sprite \"Spr\\\\SP_FG_01.SPR\" 0 2",
        "120 item \"SPRAiguilleG\" 1 sprite \"Spr\\\\SP_Ai_G.SPR\" 0 11",
        "140 page \"BoitierDeCommande\" AiguilleG 0 1",
        "140 page \"BoitierDeCommande\" AiguilleD 0 0",
        "140 hud \"P_ButtonClick\" SoundEvent 0 0",
        "170 page \"BoitierDeCommande\" AiguilleG 0 1",
        "170 page \"BoitierDeCommande\" AiguilleD 0 1",
        "170 hud \"P_ButtonClick\" SoundEvent 0 0",
        "200 page \"BoitierDeCommande\" AiguilleG 0 1",
        "200 page \"BoitierDeCommande\" AiguilleD 0 0",
        "200 hud \"P_ButtonClick\" SoundEvent 0 0",
        "210 item \"SPRAiguilleG\" 1 sprite \"Spr\\\\SP_Ai_G.SPR\" 1 11",
        "210 item \"SPRAiguilleD\" 1 sprite \"Spr\\\\SP_Ai_D.SPR\" 0 11",
    };
    EXPECT_EQ(Lines(run.out), expected) << run.out;
}

TEST_F(DatatoolPuzzleRunTest, TheControlBoxBeamFollowsTheNeedlesAndAnyValueIsKeptWithoutItsFrame)
{
    struct Case
    {
        const char* left;
        const char* right;
        const char* beam;       // visible flag and frame
        const char* leftNeedle; // the frame the left needle shows after it
    };
    const Case cases[] = {
        {"0", "0", "0 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "0"},
        {"0", "1", "1 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "0"},
        {"7", "4", "1 sprite \"Spr\\\\SP_LL.SPR\" 1 2", "7"},
        {"10", "4", "1 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "10"},
        // Values the arrows never reach: the needle keeps its picture, the beam counts them.
        {"-3", "0", "1 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "10"},
        {"11", "4", "1 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "10"},
        {"2147483647", "0", "1 sprite \"Spr\\\\SP_LL.SPR\" 0 2", "10"},
        {"7", "4", "1 sprite \"Spr\\\\SP_LL.SPR\" 1 2", "7"},
    };
    std::string events = "open\nframes 1\n";
    for (const Case& c : cases)
        events += std::string("command SetAiguilleG ") + c.left + "\ncommand SetAiguilleD " + c.right +
                  "\nshow SPRMegaLumen\nshow SPRAiguilleG\n";
    // With the beam lit every left click, unlocked or not, on an arrow or not, draws the remark,
    // but one on "BackToGame": its release leaves.
    events += "click ID_Lumen\nframes 1\ncommand EndOfVoixOff 2034\n"
              "move BackToGame\npress\nframes 1\nrelease\nframes 1\n";
    const test::ToolRun run = Run("BoitierDeCommande", events);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Events(run.out);
    std::vector<std::string> shown;
    for (const std::string& line : lines)
        if (line.rfind("item ", 0) == 0)
            shown.push_back(line);
    ASSERT_EQ(shown.size(), 2 * std::size(cases)) << run.out;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].left) + " " + cases[i].right);
        EXPECT_EQ(shown[2 * i], std::string("item \"SPRMegaLumen\" ") + cases[i].beam);
        EXPECT_EQ(shown[2 * i + 1],
                  std::string("item \"SPRAiguilleG\" 1 sprite \"Spr\\\\SP_Ai_G.SPR\" ") + cases[i].leftNeedle + " 11");
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dialog \"Player\" 2034"), 1) << run.out;
    const size_t back = IndexOf(lines, "sound \"MI_SndBack\"");
    const size_t end = IndexOf(lines, "scene \"BoitierDeCommande\" EndPuzzle 0 1");
    ASSERT_LT(end, lines.size()) << run.out;
    EXPECT_LT(back, end);
    EXPECT_EQ(lines[end + 1], "stop");
    EXPECT_EQ(lines.back(), "closed \"BoitierDeCommande\"");
    // The box is left with the needles as they are: no move is reported for it.
    EXPECT_FALSE(Has(lines, "page \"BoitierDeCommande\" AiguilleG 0 7")) << run.out;
}

TEST_F(DatatoolPuzzleRunTest, TheTelescopeCommentsTheFirstLookOnTheSystemClockAndAlwaysEndsThePuzzle)
{
    struct Case
    {
        const char* setup;
        std::vector<std::string> lines; // the voice lines with their times
        const char* figure;             // the figure's item
    };
    const std::string figure = "item \"SPR_Banni\" 1 sprite \"Spr\\\\E_B1E1025040.SPR\" ";
    const Case cases[] = {
        // The figure shows: 2026 just over a second after the first Update (frame 1), then 2025
        // just over two seconds after 2026 started, once 2026 has ended.
        {"lua function LuneIsBanni1SurTerritoire() eBanni1SurTerritoire = 1 end\n",
         {"1020 dialog \"Player\" 2026", "3030 dialog \"Player\" 2025"},
         "4 8"},
        // Not exactly 1: no figure, and only the closing line, just over two seconds after the
        // second Update, where the waiting starts.
        {"lua function LuneIsBanni1SurTerritoire() eBanni1SurTerritoire = 2 end\n",
         {"2030 dialog \"Player\" 2025"},
         "0 8"},
        // No such function in the scripts: its error is logged, the figure stays hidden.
        {"", {"2030 dialog \"Player\" 2025"}, "0 8"},
        // Either first-look global set: no comment at all.
        {"global bQILunetteL 1\n", {}, "0 8"},
        {"global bFirstTimeIn39L 1\n", {}, "0 8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setup);
        const test::ToolRun run = Run("LongueVue", std::string(c.setup) +
                                                       "open\nwait 1500\ncommand EndOfVoixOff 2026\nwait 2500\n"
                                                       "command EndOfVoixOff 2025\nshow SPR_Banni\n"
                                                       "click BackToGame\nframes 1\n");
        ASSERT_EQ(run.code, 0) << run.err;
        std::vector<std::string> spoken;
        for (const std::string& line : Lines(run.out))
            if (line.find(" dialog ") != std::string::npos)
                spoken.push_back(line);
        EXPECT_EQ(spoken, c.lines) << run.out;
        const std::vector<std::string> events = Events(run.out);
        // The figure is animated only while it shows: 66 ms a frame over the run's four seconds.
        EXPECT_TRUE(Has(events, figure + c.figure)) << run.out;
        EXPECT_FALSE(Has(events, "cursor 8")) << run.out;
        const size_t end = IndexOf(events, "scene \"LongueVue\" EndPuzzle 0 1");
        ASSERT_LT(end, events.size()) << run.out;
        EXPECT_EQ(events[end - 1], "sound \"MI_SndBack\"");
        EXPECT_EQ(events[end + 1], "stop");
        EXPECT_EQ(events.back(), "closed \"LongueVue\"");
    }
}

TEST_F(DatatoolPuzzleRunTest, TheTelescopeHoldsItsClosingLineUntilTheFirstHasEnded)
{
    const test::ToolRun run = Run("LongueVue", "lua function LuneIsBanni1SurTerritoire() eBanni1SurTerritoire = 1 end\n"
                                               "global ePorte40L 1\nopen\nframes 1\nshow SPR_Porte\n"
                                               "wait 5000\ncommand EndOfVoixOff 2025\ncommand EndOfVoixOff 2026\n"
                                               "frames 1\n");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "10 item \"SPR_Porte\" 1 sprite \"Spr\\\\E_Porteouverte_w40.SPR\" 0 1")) << run.out;
    const size_t first = IndexOf(lines, "1020 dialog \"Player\" 2026");
    ASSERT_LT(first, lines.size()) << run.out;
    // 2026 still plays five seconds in; the closing line waits for its end, then starts at the
    // next frame, its two seconds long past.
    ASSERT_GE(lines.size(), 6u) << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"5010 answer null", "5010 dialogend", "5010 pointer on", "5010 answer null",
                                        "5020 dialog \"Player\" 2025", "5020 pointer off"}))
        << run.out;
}

// Screens stacked, every screen of the game among them: the run ends through the game's whole
// teardown, which closes every stacked screen once, the bottom one too, before the interfaces
// they own go (three deep as a player stacks them, the same screen three times, all sixteen).
TEST_F(DatatoolPuzzleRunTest, StackedScreensEndTheRunCleanly)
{
    const char* const screens[] = {
        "Robinet",          "Ideogrammes",           "BoitierDeCommande",       "PorteNez",
        "LongueVue",        "Polygones",             "EducateurHarmonique",     "Distributeur",
        "Balance",          "ZoomPortefeuilleHalvard", "ZoomPortefeuilleOstrick", "ZoomLettreDechiree",
        "ZoomLettreChapeau", "ZoomPapierBrule",      "ZoomLivresFormules",
    };
    std::string all = "open\nframes 2\n";
    for (const char* screen : screens)
        all += std::string("lua StartPuzzle(\"") + screen + "\")\nframes 2\n";
    const struct
    {
        std::string events;
        long opened;
    } cases[] = {
        {"open\nframes 2\nlua StartPuzzle(\"Balance\")\nframes 2\nlua StartPuzzle(\"Robinet\")\nframes 2\n", 3},
        {"open\nframes 2\nopen\nframes 2\nopen\nframes 2\n", 3},
        {all, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.events);
        const test::ToolRun run = Run("ClavierNumerique", c.events);
        EXPECT_EQ(run.code, 0) << run.err;
        const std::vector<std::string> lines = Events(run.out);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("opened ", 0) == 0; }),
                  c.opened)
            << run.out;
    }
}

// The run's copy of the data goes however the run ends: at once when a stop signal ends it (a
// failure that says so, the lines printed before it kept), and when it is killed.
TEST_F(DatatoolPuzzleRunTest, TheCopyOfTheDataGoesHoweverTheRunEnds)
{
    test::WriteFile(dir / "events.txt", "open\nframes 2\nframes 100000\nframes 100000\n");
    const std::string tmp = dir / "tmp";
    test::MakeDirs(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keep = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp))
            names.push_back(entry.path().filename().string());
        return names;
    };
    for (int signal : {SIGINT, SIGTERM, SIGKILL})
    {
        SCOPED_TRACE(signal);
        test::Child run;
        ASSERT_TRUE(run.Start({test::ProgramFolder() + "/datatool", "puzzle-run", "Robinet", dir / "events.txt"},
                              dir / "out", dir / "err"));
        // Until the copy is made and the game runs the events.
        bool copied = false;
        for (int i = 0; i < 1200 && !copied; ++i)
        {
            for (const std::string& name : entries())
                copied = copied || test::Exists(tmp + "/" + name + "/Users");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(copied);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run.Kill(signal);
        const int code = run.Wait(120);
        if (signal == SIGKILL)
        {
            EXPECT_EQ(code, -2);
            for (int i = 0; i < 400 && !entries().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        else
        {
            EXPECT_EQ(code, 1);
            const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
            EXPECT_EQ(test::ReadFile(dir / "err"), "datatool puzzle-run: stopped by " + name + " before the events' end\n");
        }
        EXPECT_EQ(entries(), std::vector<std::string>{});
    }
    if (oldTmp)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
