// datatool dx-info and dxinfo-status: the DirectX information library's answers on this platform.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each test gets its own TempDir, and Run runs datatool in it.
class DatatoolDxInfoTest : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& arguments) { return test::Datatool(dir, arguments); }

    test::TempDir dir;
};
} // namespace

TEST_F(DatatoolDxInfoTest, DxInfoPrintsTheLevelAndEveryLibrarysVersion)
{
    // Twenty-eight names, matched to the numbers 100 to 127 by names[number - 100].
    const char* const names[] = {"DDRAW.DLL",    "DDRAW16.DLL",  "DDRAWEX.DLL",  "D3DIM.DLL",    "D3DIM700.DLL",
                                 "D3DREF.DLL",   "D3DRAMP.DLL",  "D3DRM.DLL",    "D3DXOF.DLL",   "D3DPMESH.DLL",
                                 "DPLAYX.DLL",   "DPMODEMX.DLL", "DPWSOCKX.DLL", "DMIME.DLL",    "DSOUND.DLL",
                                 "DSOUND3D.DLL", "DINPUT.DLL",   "DMUSIC.DLL",   "DMUSIC16.DLL", "DMUSIC32.DLL",
                                 "DMBAND.DLL",   "DMCOMPOS.DLL", "DMSYNTH.DLL",  "DMLOADER.DLL", "DMSTYLE.DLL",
                                 "GCDEF.DLL",    "PID.DLL",      "DX7VB.DLL"};
    std::string expected = "level 5\n";
    for (int number = 100; number <= 127; ++number)
    {
        // Only 100 (DDRAW.DLL) and 116 (DSOUND.DLL) report 4.06.02.0436, and 114 (DINPUT.DLL)
        // reports 4.08.01.0881; every other library prints "-".
        std::string text = number == 100 || number == 116 ? "4.06.02.0436" : number == 114 ? "4.08.01.0881" : "-";
        expected += std::to_string(number) + " " + names[number - 100] + " " + text + "\n";
    }
    test::ToolRun run = Run("dx-info");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // dx-info takes no argument; an extra one makes it fail.
    EXPECT_NE(Run("dx-info extra").code, 0);
}

TEST_F(DatatoolDxInfoTest, DxInfoStatusPrintsTheStatusTextInCodePage1252)
{
    struct Case
    {
        const char* status;
        const char* text;
    };
    // -6007 and 2147483647, the largest 32-bit signed value, both fall to the unknown-code text.
    // The texts' accented bytes must arrive as single code page 1252 bytes.
    const Case cases[] = {
        {"-6000", "Le code d'erreur n'a pas encore \xE9t\xE9 initialis\xE9.\n"},
        {"-6001", "La derniere fonction \xE0 reussi.\n"},
        {"-6003", "Le r\xE9pertoire syst\xE9me de windows ne peut \xEAtre d\xE9termin\xE9.\n"},
        {"-6006", "Un des arguments de la fonction est invalide.\n"},
        {"-6007", "Code d'erreur inconnu !\n"},
        {"2147483647", "Code d'erreur inconnu !\n"},
    };
    for (const Case& c : cases)
    {
        test::ToolRun run = Run(std::string("dxinfo-status ") + c.status);
        EXPECT_EQ(run.code, 0) << c.status << run.err;
        EXPECT_EQ(run.out, c.text) << c.status;
    }
    // Refused inputs are an empty argument, a non-number, trailing letters, 2147483648 (one past
    // the largest 32-bit signed value), hex and two codes. Each must exit between 1 and 127, print
    // nothing on stdout and write a message to stderr.
    for (const char* bad : {"", "x", "-6000x", "2147483648", "0x10", "-6000 -6001"})
    {
        test::ToolRun run = Run(std::string("dxinfo-status ") + bad);
        EXPECT_GE(run.code, 1) << bad;
        EXPECT_LE(run.code, 127) << bad;
        EXPECT_EQ(run.out, "") << bad;
        EXPECT_FALSE(run.err.empty()) << bad;
    }
}
