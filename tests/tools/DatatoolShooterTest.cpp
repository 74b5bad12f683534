// datatool shooter-run: descriptions of stand-in scenes, commands, script reactions and updates
// with the lines they print, and descriptions that end a run with a message and the lines already
// printed kept.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Fixture that gives each test its own temporary folder; every description is written into that
// folder before the tool reads it.
class DatatoolShooterTest : public ::testing::Test
{
protected:
    // Each call overwrites desc.txt, so one case never sees another's description. It returns the
    // whole run, so the caller can check the exit code, stdout and stderr itself.
    test::ToolRun Run(const std::string& description)
    {
        test::WriteFile(dir / "desc.txt", description);
        return test::Datatool(dir, "shooter-run " + dir / "desc.txt");
    }

    test::TempDir dir;
};

// A target of 1.0 x 0.6 straight ahead at z = 10, and a bullet "B" launched at the viewpoint.
const std::string TARGET_AHEAD = "spw T 0 0 10 0 0 0 1\n"
                                 "spw B 0 0 0 0 0 0 1\n"
                                 "command ShooterAddTarget T 50 30 x\n"
                                 "command ShooterAddBullet B\n";

TEST_F(DatatoolShooterTest, DescriptionsPrintTheEventsOfEachUpdate)
{
    // Each case pairs a label shown on failure with a full description and the exact stdout
    // expected. The number at the start of each printed line counts the "update" lines. In the
    // first case the hits show as 2 because the bullet is first moved after the first update, so
    // they come from the second one.
    const struct
    {
        const char* what;
        std::string description;
        std::string out;
    } cases[] = {
        {"a bullet through a target, tested from its second update",
         TARGET_AHEAD + "update\nspw B 0 0 -20 0 0 0 1\nupdate\n",
         "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T\" ShooterTargetHit 0 0\n"},
        {"a miss beside it, a move beyond it, then a hit from behind",
         TARGET_AHEAD + "update\nspw B -2 0 -20 0 0 0 1\nupdate\nspw B 0 0 -20 0 0 0 1\nupdate\n"
                        "spw B 0 0 0 0 0 0 1\nupdate\n",
         "4 scene \"B\" ShooterBulletHit 0 0\n4 scene \"T\" ShooterTargetHit 0 0\n"},
        {"comments, blank lines, CR LF ends and blanks around lines",
         "# a comment\r\n\r\n \t spw T 0 0 10 0 0 0 1 \t\r\n\tcommand shooteraddtarget T 50 30\r\n"
         "command ShooterAddBullet B\r\nupdate\r\n\r\nspw B 0 0 -20 0 0 0 1\nupdate",
         "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T\" ShooterTargetHit 0 0\n"},
        // A bullet without a sprite warp sits at the viewpoint: moving the camera flies it. Its name
        // is the whole argument, quoted with its escapes.
        {"the camera carries a bullet without sprite warp; names quoted",
         "spw T 0 0 10 0 0 0 1\ncommand ShooterAddTarget T 50 30\ncommand ShooterAddBullet a \"b\\\x01\n"
         "update\ncamera 0 0 20 0 0 0 1 76\nupdate\n",
         "2 scene \"a \\\"b\\\\\\x01\" ShooterBulletHit 0 0\n2 scene \"T\" ShooterTargetHit 0 0\n"},
        {"reactions: the explosion follows its point until its animation ends",
         TARGET_AHEAD + "item Boom\non ShooterTargetHit T ShooterAddExplosion T boom\n"
                        "on ShooterBulletHit B ShooterRemoveBullet B\nupdate\nspw B 0 0 -20 0 0 0 1\nupdate\n"
                        "camera 0 0 5 0 0 0 1 90\nspw T 1 0 10 0 0 0 1\nupdate\nitem-end Boom\nupdate\nupdate\n",
         "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T\" ShooterTargetHit 0 0\n"
         "2 explosion \"boom\" 0.500000 0.500000\n"
         "3 explosion \"boom\" 0.500000 0.500000\n"
         "4 hidden \"boom\"\n"},
        {"the screen size and field of view place the explosion",
         "screen 640 480\ncamera 0 0 0 0 0 0 1 90\nspw S 1 0.5 10 0 0 0 1\nitem Puff\n"
         "command ShooterAddExplosion S Puff\nupdate\n",
         "1 explosion \"Puff\" 0.550000 0.533333\n"},
        {"behind the camera plane the explosion keeps its place",
         "spw S 0 0 10 0 0 0 1\nitem Puff\ncommand ShooterAddExplosion S Puff\nupdate\n"
         "camera 0 0 0 0 1 0 0 76\nupdate\ncamera 0 0 10 0 0 0 1 76\nupdate\nitem-end Puff\nupdate\n",
         "1 explosion \"Puff\" 0.500000 0.500000\n4 hidden \"Puff\"\n"},
        {"an item that leaves the scene is dropped",
         "spw S 0 0 10 0 0 0 1\nitem Puff\ncommand ShooterAddExplosion S PUFF\nitem-gone puff\nupdate\nupdate\n",
         "1 dropped \"PUFF\"\n"},
        {"no current scene: updates wait",
         TARGET_AHEAD + "update\nscene 0\nspw B 0 0 -20 0 0 0 1\nupdate\nscene 1\nupdate\n",
         "3 scene \"B\" ShooterBulletHit 0 0\n3 scene \"T\" ShooterTargetHit 0 0\n"},
        {"a reset from a hit event acts at the end of the update",
         "spw T1 0 0 10 0 0 0 1\nspw T2 0 0 15 0 0 0 1\ncommand ShooterAddTarget T1 50 30\n"
         "command ShooterAddTarget T2 50 30\ncommand ShooterAddBullet B\non ShooterBulletHit B ShooterReset\n"
         "update\nspw B 0 0 -20 0 0 0 1\nupdate\nspw B 0 0 0 0 0 0 1\nupdate\n",
         "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T1\" ShooterTargetHit 0 0\n"
         "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T2\" ShooterTargetHit 0 0\n"},
        {"other commands of the game find nothing here", "command PlayAmbientMusic 80 x\nupdate\n", ""},
    };
    // The cases run one after another in the same folder. Expected output is matched exactly, so
    // any extra line, such as a second hit, fails the case.
    for (const auto& c : cases)
    {
        const test::ToolRun run = Run(c.description);
        // The label and stderr go with a failing exit code, so it is clear which description broke
        // and why.
        EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

// Each bad line is appended after a prefix that has already printed its hits. The run must stop
// there with an error, keep the earlier lines and print nothing more.
TEST_F(DatatoolShooterTest, BadLinesEndTheRunKeepingWhatWasPrinted)
{
    const std::string printed = TARGET_AHEAD + "update\nspw B 0 0 -20 0 0 0 1\nupdate\n";
    const std::string out = "2 scene \"B\" ShooterBulletHit 0 0\n2 scene \"T\" ShooterTargetHit 0 0\n";
    // The list covers unknown words, sizes out of range, missing or extra fields, infinite, NaN,
    // hex, malformed or overflowing numbers, a scene out of range, and "Update" written in a
    // different case. "shooteraddtarget" is accepted in the valid cases, so command names ignore
    // case while the description's own keywords do not.
    for (const char* bad : {"jump", "screen 0 480", "screen 640 4097", "screen 640", "screen 640 480 1",
                            "screen 640 x", "screen 99999999999999999999999 1", "camera 0 0 0 0 0 0 1 180",
                            "camera 0 0 0 0 0 0 1 0", "camera 0 0 0 0 0 0 1", "camera 0 0 0 0 0 0 0 76",
                            "spw S inf 0 0 0 0 0 1", "spw S nan 0 0 0 0 0 1", "spw S 0x10 0 0 0 0 0 1",
                            "spw S 1e 0 0 0 0 0 1", "spw S 1e99 0 0 0 0 0 1", "spw S . 0 0 0 0 0 1",
                            "spw S 1,5 0 0 0 0 0 1", "item", "item A B", "scene 2", "scene", "update now",
                            "command", "on ShooterBulletHit B", "Update"})
    {
        const test::ToolRun run = Run(printed + bad + "\nupdate\n");
        // The code must be a failure, not 0, and must stay at or below 127, above the range the
        // two checks allow.
        EXPECT_GE(run.code, 1) << bad;
        EXPECT_LE(run.code, 127) << bad;
        EXPECT_EQ(run.out, out) << bad;
        // The message must name the offending line, here 8. The bad line is shown on failure
        // together with stderr.
        EXPECT_NE(run.err.find("line 8"), std::string::npos) << bad << ": " << run.err;
    }
    // A description file that does not exist also fails, and nothing reaches stdout.
    const test::ToolRun missing = test::Datatool(dir, "shooter-run " + dir / "none.txt");
    EXPECT_GE(missing.code, 1);
    EXPECT_LE(missing.code, 127);
    EXPECT_EQ(missing.out, "");
}
} // namespace
