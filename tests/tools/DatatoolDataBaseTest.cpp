// datatool strip-links on files, and lua-run driving the database from a script beside its data.
#include "resources/StringTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each case writes its input to in.txt, overwriting the last one, and runs strip-links with the
// options placed before the quoted path. A @N[text] link becomes its text. A 16-digit link number
// fails with 1. Codepage 437 is refused with 2. The same bytes give different expected text under
// codepages 932 and 1252.
TEST(DatatoolStripLinksTest, WritesTheTextWithoutItsMarkup)
{
    test::TempDir dir;
    struct Case
    {
        // Options end in a space so that the concatenation reads "strip-links --codepage N
        // '<path>'"; the empty string leaves "strip-links '<path>'".
        const char* options;
        std::string in;
        int code;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", "@3[A] @14[B]", 0, "A B"},
        {"--codepage 1250 ", "x\r\n@2[y]\r\n", 0, "x\r\ny\r\n"},
        {"--codepage 932 ", "\x83\x40@7[\x83\x5D]", 0, "\x83\x40\x83\x5D"},
        {"--codepage 1252 ", "\x83\x40@7[\x83\x5D]", 0, "\x83\x83"},
        {"", "@1234567890123456[x]", 1, ""},
        {"--codepage 437 ", "a", 2, ""},
    };
    for (const Case& c : cases)
    {
        test::WriteFile(dir / "in.txt", c.in);
        const test::ToolRun run = test::Datatool(dir, std::string("strip-links ") + c.options + "'" + (dir / "in.txt") + "'");
        EXPECT_EQ(run.code, c.code) << c.in << run.err;
        EXPECT_EQ(run.out, c.out) << c.in;
        // Only failing runs are checked for the command's name on stderr; successful runs may
        // still write there.
        if (c.code != 0)
        {
            EXPECT_NE(run.err.find("datatool strip-links"), std::string::npos) << run.err;
        }
    }
    // A missing input file exits with 1, the same code as a bad link number, and not the 2 given
    // to a refused codepage.
    const test::ToolRun missing = test::Datatool(dir, "strip-links '" + (dir / "absent.txt") + "'");
    EXPECT_EQ(missing.code, 1);
}

TEST(DatatoolLuaRunTest, TheDatabaseReadsItsScriptFromTheCurrentFolder)
{
    test::TempDir dir;
    test::MakeDirs(dir / "work");
    std::vector<unsigned char> strings;
    // Each entry pairs a number with its text; the numbers 101, 201 and 301 are the ones base.scp
    // passes to AddChapter, AddSubChapter and AddCard.
    ASSERT_TRUE(BuildStringFile({{101, "", "Sciences"}, {201, "", "Optique"}, {301, "", "Le prisme"}}, strings));
    test::WriteFile(dir / "strings.bin", std::string(strings.begin(), strings.end()));
    // The second AddCard names subchapter 99, which Initialize never adds; that call yields the
    // "chapitre introuvable" message on stderr while the run still exits 0.
    test::WriteFile(dir / "work/base.scp", "BASE = {}\n"
                                           "function BASE.Initialize()\n"
                                           "  AddChapter(7, 101)\n"
                                           "  AddSubChapter(7, 12, 201)\n"
                                           "  AddCard(7, 12, 4, 301, 0, 'p.jpg', 0, 0)\n"
                                           "  AddCard(7, 99, 5, 301, 0, '', 0, 0)\n"
                                           "end\n"
                                           "function BASE.UnInitialize() end\n");
    // CreateDatabase gets the bare name 'base.scp', so it is found only because setup changes into
    // work. The output expects "0" from CreateDatabase, "7 @12[Optique]\r\n" and "12" from
    // SetCurChapter(0), and "0 Le prisme p.jpg" from GetCard(4).
    test::WriteFile(dir / "work/run.lua", "write(CreateDatabase('base.scp'), '\\n')\n"
                                          "local h, links, sub = SetCurChapter(0)\n"
                                          "write(h, ' ', links, sub, '\\n')\n"
                                          "local r, body, title, picture = GetCard(4)\n"
                                          "write(r, ' ', title, ' ', picture, '\\n')\n");
    // The debugger's runs have no client: the link stays unconnected.
    const std::string setup = "export ALDANE_WINDOWS_DIR='" + (dir / "win") + "' SDL_VIDEODRIVER=dummy; cd '" +
                              (dir / "work") + "'";
    const std::string table = "--strings '" + (dir / "strings.bin") + "'";
    // The script runs on the same core, with its folder, strings and log, under the debugger too,
    // whatever the order of the options before the file.
    for (const std::string& options : {table, "--debugger " + table, table + " --debugger"})
    {
        // setup exports the windows folder and a dummy SDL video driver and changes into work, and
        // is handed to Datatool with the command.
        test::ToolRun run = test::Datatool(dir, "lua-run " + options + " run.lua", setup);
        EXPECT_EQ(run.code, 0) << options << run.err;
        EXPECT_EQ(run.out, "0\n7 @12[Optique]\r\n12\n0 Le prisme p.jpg\n") << options;
        EXPECT_NE(run.err.find("Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !\n"), std::string::npos)
            << options << run.err;
    }
    // An option after the file is refused, as is a second mode.
    for (const std::string& args : {"run.lua " + table, "--debugger run.lua " + table, std::string("--debugger --bare run.lua")})
        EXPECT_EQ(test::Datatool(dir, "lua-run " + args, setup).code, 2) << args;

    // Without a string table every text is empty.
    test::ToolRun run = test::Datatool(dir, "lua-run run.lua", setup);
    // Without --strings, the title and link text come out empty, but the picture name p.jpg still
    // appears because the script gives it directly.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "0\n7 @12[]\r\n12\n0  p.jpg\n");

    run = test::Datatool(dir, "lua-run --strings '" + (dir / "absent.bin") + "' run.lua", setup);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("datatool lua-run: cannot read the string table"), std::string::npos) << run.err;
    // A --strings naming a file that does not exist still gives 2, not the 1 of an unreadable
    // table, so --bare with --strings is refused as options.
    EXPECT_EQ(test::Datatool(dir, "lua-run --bare --strings x run.lua", setup).code, 2);
}
} // namespace
