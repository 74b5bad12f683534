// datatool puzzle-run on the shapes panel and the harmonic educator: the notes the educator plays
// and its question on leaving, the shapes' judgement and shutter.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class DatatoolShapesRunTest : public ::testing::Test
{
protected:
    // The run's lines without their times.
    std::vector<std::string> Run(const std::string& screen, const std::string& events)
    {
        test::WriteFile(dir / "events.txt", events);
        const test::ToolRun run = test::Datatool(dir, "puzzle-run " + screen + " " + dir / "events.txt");
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> lines;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    test::TempDir dir;
};
} // namespace

TEST_F(DatatoolShapesRunTest, TheEducatorPlaysTheHiddenNoteAndAsksOnLeavingAfterAPair)
{
    // The lunar key's note, heard; the same seed hides the same order in the second run.
    const std::vector<std::string> first = Run("EducateurHarmonique", "open\nframes 2\nclick LUNAIRE(0)\n");
    const auto heard = std::find_if(first.begin(), first.end(), [](const std::string& l) { return l.rfind("sound ", 0) == 0; });
    ASSERT_NE(heard, first.end());
    const std::string note = heard->substr(std::string("sound \"eh").size());
    const std::string key = note.substr(0, note.size() - 1);
    ASSERT_NE(key, "0"); // no lunar key plays its own number's note
    const std::vector<std::string> lines =
        Run("EducateurHarmonique", "open\nframes 2\nclick LUNAIRE(0)\nclick IDEO(" + key + ")\nclick BackToGame\nframes 2\n");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), *heard), 2);
    EXPECT_TRUE(Has(lines, "msgbox 674 675 -1 676"));
    EXPECT_TRUE(Has(lines, "opened \"MsgBox\" 1"));
    EXPECT_FALSE(Has(lines, "stop"));
}

TEST_F(DatatoolShapesRunTest, TheShapesJudgeHalfASecondLaterAndShowTheShutter)
{
    // The first problem drawn with seed 1 is not the shape of slot 0's (8): a wrong answer at level
    // -2 costs nothing.
    const std::vector<std::string> lines = Run("Polygones", "open\nframes 2\ncommand SetLevel -2\n"
                                                            "show SPRNiveau2\nclick WForme10\nwait 600\n"
                                                            "show SPRVoletTerre\n");
    EXPECT_TRUE(Has(lines, "item \"SPRNiveau2\" 0 sprite \"Spr\\\\PT_Diodes_bleues_w04.SPR\" 1 4"));
    EXPECT_TRUE(Has(lines, "hud \"P_PT_Touche\" SoundEvent 0 0"));
    EXPECT_TRUE(Has(lines, "pointer off"));
    EXPECT_TRUE(Has(lines, "pointer on"));
    EXPECT_TRUE(Has(lines, "hud \"P_PT_MauvaiseReponse\" SoundEvent 0 0") ||
                Has(lines, "hud \"P_PT_BonneReponse\" SoundEvent 0 0"));
    const bool right = Has(lines, "hud \"P_PT_BonneReponse\" SoundEvent 0 0");
    EXPECT_TRUE(Has(lines, std::string("item \"SPRVoletTerre\" 1 sprite \"Spr\\\\PT_Volet_terre_w04.SPR\" ") +
                               (right ? "1" : "0") + " 6"));
}
