// datatool combi-dump and combi-run: the built-in table as text, scripts of manager calls with
// their one line each, saved blocks across clock changes, and lines that end a run.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each test gets its own temporary folder in `dir`, and every script and saved block of that test
// is written inside it.
class DatatoolCombiTest : public ::testing::Test
{
protected:
    // Writes the script to `dir/script.txt`, overwriting the previous one, and runs `combi-run` on
    // it. A space follows the options only when there are some, so `--empty` gives `combi-run
    // --empty <dir>/script.txt`.
    test::ToolRun Run(const std::string& script, const std::string& options = "")
    {
        test::WriteFile(dir / "script.txt", script);
        return test::Datatool(dir, "combi-run " + options + (options.empty() ? "" : " ") + dir / "script.txt");
    }

    test::TempDir dir;
};

// Splits on line feeds, and a final line feed adds no empty line, so "a\nb\n" and "a\nb" both give
// {"a", "b"}. Any carriage returns stay inside the lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(DatatoolCombiTest, DumpListsClassesRulesAndBracketedNames)
{
    const test::ToolRun run = test::Datatool(dir, "combi-dump");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 50u + 77u + 17u);
    EXPECT_EQ(lines[0],
              "class @BidonsPleins 10 BidonDAcide BidonDeLumen BidonDePeintureDeKlipso BidonDePeintureSeche "
              "BidonPotasse BidonPotasseEtEntonnoir EssenceDeKlipsagtt1 EssenceDeKlipsagtt2 "
              "EssenceDeKlipsagtt3 EssenceDeKlipsagtt4");
    EXPECT_EQ(lines[7], "class @BustesAvecSel 2 Buste BusteBrise");
    // 4294967295 is 2^32 - 1, the time that rule slots carry, as the Save test's comment says.
    EXPECT_EQ(lines[50], "rule Combi001 key= in=2 SangleCourte/-1/4294967295/0/0 SangleMoyenne/-1/4294967295/0/0 "
                         "out=1 SangleLongue/-1/4294967295/0/0");
    // This rule is the 32nd in the dump. It shows a class name used as an input and an input whose
    // last field is 1, unlike its neighbours.
    EXPECT_EQ(lines[50 + 31], "rule Combi042 key=I_PlantHybride in=3 PlantDeGladiata/-1/4294967295/0/0 "
                              "PlantDeMephitia/-1/4294967295/0/1 @Raphia/-1/4294967295/0/0 out=1 "
                              "NULL/-1/4294967295/0/0");
    EXPECT_EQ(lines[126], "rule Combi210 key=I_OuvreBoiteCasse in=2 OuvreBoiteCasse/-1/4294967295/0/0 "
                          "GluanceDYrshnouff/-1/4294967295/0/1 out=1 OuvreBoite/-1/4294967295/0/0");
    EXPECT_EQ(lines[127], "bracketed BidonPotasseEtEntonnoir");
    EXPECT_EQ(lines[143], "bracketed SangleLongue");
}

// Every call prints exactly one line, and comment or blank lines print nothing. So each expected
// output has as many lines as the script has calls, and an extra or missing line shifts everything
// after it.
TEST_F(DatatoolCombiTest, ScriptsPrintOneLinePerCall)
{
    const struct
    {
        const char* what;
        const char* options;
        const char* script;
        const char* output;
    } cases[] = {
        {"matching and re-picking", "",
         "Clock 1000\n"
         "StartCombination FruitDeGladiata/4 Casserole/-1/900\n"
         "GetRule Combi020\n"
         "AddToCombination 0 FruitDeMephitia\n"
         "GetPending 0\n"
         "GetPendingRuleId 0\n"
         "GetPendingRuleId 5\n",
         "ok\n"
         "1 0 1 0\n"
         "key= in=3 Casserole/-1/4294967295/1/0 FruitDeGladiata/-1/4294967295/1/0 "
         "FruitDeVoracia/-1/4294967295/0/0 out=1 MelangeGladiataVoracia/-1/4294967295/0/0\n"
         "2\n"
         "rule=Combi021 key= in=3 Casserole/-1/900/2/0 FruitDeGladiata/4/1000/2/0 FruitDeMephitia/-1/1000/2/0 "
         "out=1 MelangeGladiataMephitia/-1/4294967295/0/0\n"
         "Combi021\n"
         "\"\"\n"},
        {"the cursor, blanks and comments", "",
         "  # a comment\r\n"
         "\r\n"
         "\tStartCombination  TonneletDePoudre\tFusil \r\n"
         "FirstElement 0\n"
         "NextElement 0\n"
         "NextElement 0\n"
         "NextElement 0\n"
         "FindElement 0 @Leviers\n"
         "FindInputSlot 0 BarreDeFer\n"
         "FindResultSlot 0 Fusil\n"
         "FirstElement 9",
         "1 0 0 1\n"
         "0 TonneletDePoudre/-1/0/2/0\n"
         "0 Fusil/-1/0/2/1\n"
         "1 PoudreAFusil/-1/4294967295/0/0\n"
         "2\n"
         "0 Fusil/-1/0/2/1\n"
         "0\n"
         "0\n"
         "2\n"},
        {"commit, performed walk and dismantling", "",
         "StartCombination BidonDAcide CotonLunaire\n"
         "CommitPending 0\n"
         "GetPerformed 0\n"
         "GetRule Combi015\n"
         "FirstPerformedElement Fulmicoton/0\n"
         "StartDismantling Fulmicoton/0\n"
         "GetPerformed 0\n"
         "StartDismantling Fulmicoton/0\n"
         "StartDismantling Nothing\n"
         "AreAllResultsTaken 0\n"
         "AreAllResultsTaken 77\n",
         "1 0 0 1\n"
         "ok\n"
         "rule=Combi015 key=I_Fulmicoton in=2 BidonDAcide/-1/0/2/0 CotonLunaire/-1/0/2/0 out=2 "
         "Fulmicoton/0/4294967295/2/0 BidonVide/0/4294967295/2/0\n"
         "key=I_Fulmicoton in=2 BidonDAcide/-1/4294967295/1/0 CotonLunaire/-1/4294967295/1/0 out=2 "
         "Fulmicoton/-1/4294967295/1/0 BidonVide/-1/4294967295/1/0\n"
         "0 BidonDAcide/-1/0/2/0\n"
         "1 1\n"
         "null\n"
         "1 2\n"
         "0 -1\n"
         "0\n"
         "1\n"},
        {"neighbours and the counter across managers", "",
         "NewCombiId\n"
         "ClonePending 5\n"
         "ClonePending 5\n"
         "FirstPendingId\n"
         "NextPendingId 1\n"
         "PrevPendingId 5\n"
         "IsFirstPending 1\n"
         "IsLastPending 2\n"
         "RemovePending 1\n"
         "RemovePending 1\n"
         "NewManager\n"
         "FirstPendingId\n"
         "NewCombiId\n",
         "0\n1\n2\n1\n2\n2\n1\n0\n2\n0\nok\n-1\n3\n"},
        {"an empty manager and the grammar", "--empty",
         "GetRule Combi001\n"
         "AddCombi R - a (t) = - [r] -\n"
         "GetRule R\n"
         "IsBracketedResult r\n"
         "CreateRule R2 \"\"\n"
         "AddRuleInput R2 (\n"
         "AddRuleResult R2 \"\"\n"
         "GetRule R2\n"
         "AddRuleInput Missing x\n"
         "AddClass @C\n"
         "AddToClass @C \"\"\n"
         "IsObjectOfClass @C \"\"\n"
         "AddClassToClass @D @C\n"
         "RemoveFromClass @C nothing\n",
         "null\n1\n"
         "key= in=2 a/-1/4294967295/0/0 t/-1/4294967295/0/1 out=1 r/-1/4294967295/0/0\n"
         "1\n1\n1\n1\n"
         "key= in=1 /-1/4294967295/0/1 out=1 /-1/4294967295/0/0\n"
         "0\n1\n1\n1\n0\n1\n"},
    };
    // Each case runs in a fresh `combi-run` process, but all cases share the same folder and
    // script file.
    for (const auto& c : cases)
    {
        const test::ToolRun run = Run(c.script, c.options);
        // A case that fails is named by its `what` text, together with the tool's standard error.
        EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, c.output) << c.what;
    }
}

TEST_F(DatatoolCombiTest, SaveAndLoadKeepAgesAcrossClocks)
{
    // Rule slots hold 4294967295, which at clock 4294967000 is 295 ms in the future. After loading
    // at clock 700 they read 700 + 295 = 995. BidonDAcide's 4294962000 is 5000 older than the
    // clock and comes back as 700 - 5000 mod 2^32 = 4294962996. CotonLunaire took the clock itself
    // and comes back as 700.
    const std::string block = dir / "combi.blk";
    const test::ToolRun run = Run("Clock 4294967000\n"
                                  "StartCombination BidonDAcide/3/4294962000 CotonLunaire\n"
                                  "Save " +
                                  block +
                                  "\n"
                                  "Clock 700\n"
                                  "NewManager\n"
                                  "NewCombiId\n"
                                  "Load " +
                                  block +
                                  "\n"
                                  "GetPending 0\n"
                                  "NewCombiId\n");
    // The second NewCombiId prints 1 again, after the first one also printed 1. Load therefore
    // restores the counter as it was saved, after the single combination had taken id 0.
    ASSERT_EQ(run.code, 0) << run.err;
    // Saved 5000 ms old; loaded after the clock wrapped, still 5000 ms old (rule slots, of time
    // -1, keep their age too); the counter restored.
    EXPECT_EQ(run.out, "ok\n1 0 0 1\nok\nok\nok\n1\nok\n"
                       "rule=Combi015 key=I_Fulmicoton in=2 BidonDAcide/3/4294962996/2/0 CotonLunaire/-1/700/2/0 "
                       "out=2 Fulmicoton/-1/995/0/0 BidonVide/-1/995/0/0\n"
                       "1\n");

    // A damaged block answers error and changes nothing.
    const std::string bytes = test::ReadFile(block);
    // Dropping only the last byte checks that a block cut anywhere is refused, not only one cut at
    // a field boundary.
    test::WriteFile(dir / "cut.blk", bytes.substr(0, bytes.size() - 1));
    test::WriteFile(dir / "negative.blk", std::string("\xff\xff\xff\xff", 4));
    // A combination is started first, so that GetPendingRuleId can show it survived both failed
    // loads.
    const test::ToolRun damaged = Run("StartCombination BidonDAcide CotonLunaire\n"
                                      "Load " +
                                      dir / "cut.blk" +
                                      "\n"
                                      "Load " +
                                      dir / "negative.blk" +
                                      "\n"
                                      "GetPendingRuleId 0\n");
    ASSERT_EQ(damaged.code, 0) << damaged.err;
    EXPECT_EQ(damaged.out, "1 0 0 1\nerror\nerror\nCombi015\n");
}

// Every bad line sits between two NewCombiId calls. Output of only "0\n" proves the first call ran
// and nothing after the bad line did.
TEST_F(DatatoolCombiTest, BadLinesEndTheRun)
{
    const char* const bad[] = {
        "Frobnicate 1",
        "FirstElement",
        "FirstElement 1 2",
        "FirstElement x",
        "FirstElement 2147483648",
        "FirstElement -2147483649",
        "FirstElement 1.5",
        "FirstElement -",
        "Clock -1",
        "Clock 4294967296",
        "AddToCombination 0 a/b",
        "AddToCombination 0 a/1/2/3",
        "AddToCombination 0 a/1/-1",
        "AddCombi R - a b = c -",
        "Load /nonexistent/x.blk",
    };
    // This covers a wrong argument count, non-numbers, values just outside the 32-bit signed
    // range, a clock outside the unsigned range, malformed slots, a bad grammar line and a block
    // that cannot be read.
    for (const std::string line : bad)
    {
        const test::ToolRun run = Run("NewCombiId\n" + line + "\nNewCombiId\n");
        // Any status from 1 to 127 is accepted, which excludes both success and a status that
        // signals death by a signal.
        EXPECT_GE(run.code, 1) << line;
        EXPECT_LE(run.code, 127) << line;
        EXPECT_EQ(run.out, "0\n") << line;
        EXPECT_FALSE(run.err.empty()) << line;
    }
    // A script that cannot be read ends the run with status 1 before any output.
    const test::ToolRun missing = test::Datatool(dir, "combi-run " + dir / "absent.txt");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
}
} // namespace
