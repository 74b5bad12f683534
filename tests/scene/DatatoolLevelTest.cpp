// The level subcommands of datatool, run as the sample build runs them.
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"
#include "scene/Scene.h"
#include "support/TestSupport.h"
#include "views/ItemLoaders.h"
#include "views/SpwItem.h"
#include "views/ZoneItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>

namespace
{
using test::Datatool;
using test::ToolRun;

// The description nests by indentation: a level holds decors, a decor holds scenes and sounds, and
// a scene holds items and sounds. Items can hold anims, and anims hold animsounds and events. A
// quoted name may contain spaces, and type CSomething is an item type the reader does not know.
const char* const g_description = R"(# a comment
level "Two Scenes"
decor Hall db=Hall
  scene Warp_1 type=0 script=scp\Warp_1.scp volume=80
    item Pano type=CWarpItem panorama=pano\Warp_1.jp6
    item Door type=CZoneItem corners=0,1,2,3,4,5,6,7,8,9,10,11 decor=Hall scene=Warp_2 camera=Warp_2 movie=m.avi view=Front
    item Cat type=CSpwItem file=spw\CAT_1.SPW interactive=1 behaviour=8 default=Idle
      anim Idle default=1 loop=0,9 loops=-1 notify=0,1,0
        animsounds volume=70 delay=-2 names=purr.wav,meow.wav
        event Yawn chance=10 delay=5000
    item Raw type=CSomething data=0A0B0C
    sound "Wind 1.wav" volume=60 pan=-5 pitch=1 chance=100 delay=0
  end
  scene Warp_2 type=1 volume=-3
    item Pano type=CWarpItem panorama=pano\Warp_2.jp6
  end
  sound birds.wav chance=25 delay=12
)";
} // namespace

// The dump lowercases the sound name and prints Warp_2's volume of -3 as 0. It also fills
// birds.wav with volume=100 pan=0 pitch=0, because the description left those out.
TEST(DatatoolLevel, BuildThenDump)
{
    test::TempDir dir;
    test::WriteFile(dir / "level.txt", g_description);
    ASSERT_EQ(Datatool(dir, "level-build " + dir / "level.txt" + " " + dir / "level.lvl").status, 0)
        << test::ReadFile(dir / "stderr");
    ToolRun dump = Datatool(dir, "level-dump " + dir / "level.lvl");
    ASSERT_EQ(dump.status, 0) << test::ReadFile(dir / "stderr");
    // The item of an unknown type is skipped by the reader, as the game would.
    EXPECT_EQ(dump.out, "level Two Scenes\n"
                        "  decor Hall db=Hall\n"
                        "    scene Warp_1 type=0 script=scp\\Warp_1.scp volume=80\n"
                        "      item Pano type=CWarpItem size=27\n"
                        "      item Door type=CZoneItem size=103\n"
                        "      item Cat type=CSpwItem size=156\n"
                        "      sound wind 1.wav volume=60 pan=-5 pitch=1 chance=100 delay=0\n"
                        "    scene Warp_2 type=1 script= volume=0\n"
                        "      item Pano type=CWarpItem size=27\n"
                        "    sound birds.wav volume=100 pan=0 pitch=0 chance=25 delay=12\n");
}

TEST(DatatoolLevel, DescribedRecordsReadBackAsWritten)
{
    test::TempDir dir;
    test::WriteFile(dir / "level.txt", g_description);
    ASSERT_EQ(Datatool(dir, "level-build " + dir / "level.txt" + " " + dir / "level.lvl").status, 0);
    ASSERT_TRUE(RegisterItemLoaders());
    std::string name;
    CLevel* raw = nullptr;
    SetHostFiles(true);
    // Host files are switched on only around this Load call.
    bool ok = CLevel::Load((dir / "level.lvl").c_str(), name, raw);
    SetHostFiles(false);
    // The raw pointer is adopted before ASSERT_TRUE, so it is released even when the assertion
    // returns early.
    std::unique_ptr<CLevel> level(raw);
    ASSERT_TRUE(ok);
    const CScene& scene = *level->GetDecors().at("Hall")->GetScenes().at("Warp_1");
    auto it = scene.GetItemRecords().begin();
    // Records follow description order, so this skips Pano and lands on Door.
    ++it;
    auto* zone = static_cast<ZoneItemRecord*>((*it++)->m_pData);
    EXPECT_EQ(zone->m_Staged, 1); // implied by the movie and view
    EXPECT_EQ(zone->m_View, "Front");
    EXPECT_FLOAT_EQ(zone->m_Corners[5], 5.0f);
    auto* cat = static_cast<SpwItemRecord*>((*it++)->m_pData);
    EXPECT_EQ(cat->m_Behaviour, 8);
    const SpwAnimation& idle = cat->m_Animations.at("Idle");
    // loop=0,9 sets only the loop range, not a start or an end.
    EXPECT_TRUE(idle.m_bHasLoop && !idle.m_bHasStart && !idle.m_bHasEnd);
    EXPECT_TRUE(idle.m_bNotifyLoop && !idle.m_bNotifyEnd);
    EXPECT_EQ(idle.m_pSoundSet->m_Volume, 70);
    EXPECT_FALSE(idle.m_pSoundSet->m_bMayLoop);
    EXPECT_EQ(cat->m_Events.front().m_Chance, 10);
}

TEST(DatatoolLevel, Failures)
{
    test::TempDir dir;
    test::WriteFile(dir / "bad.txt", "level L\nscene S\n");
    EXPECT_NE(Datatool(dir, "level-build " + dir / "bad.txt" + " " + dir / "out.lvl").status, 0);
    EXPECT_NE(test::ReadFile(dir / "stderr").find("line 2"), std::string::npos);

    test::WriteFile(dir / "level.txt", g_description);
    ASSERT_EQ(Datatool(dir, "level-build " + dir / "level.txt" + " " + dir / "level.lvl").status, 0);
    std::string bytes = test::ReadFile(dir / "level.lvl");
    // Dropping the last 3 bytes makes the dump fail before it prints anything.
    test::WriteFile(dir / "cut.lvl", bytes.substr(0, bytes.size() - 3));
    ToolRun cut = Datatool(dir, "level-dump " + dir / "cut.lvl");
    EXPECT_NE(cut.status, 0);
    EXPECT_EQ(cut.out, "");
    EXPECT_NE(test::ReadFile(dir / "stderr").find("level-dump"), std::string::npos);
    EXPECT_NE(Datatool(dir, "level-dump " + dir / "missing.lvl").status, 0);
    EXPECT_NE(Datatool(dir, "level-dump").status, 0);

    // A folder is a file that cannot be read: a plain failure with its message, for both commands.
    for (const std::string& args : {"level-build " + dir.Path() + " " + dir / "out.lvl", "level-dump " + dir.Path()})
    {
        SCOPED_TRACE(args);
        int status = Datatool(dir, args).status;
        // The exit must be a normal exit with status 1, not a signal or another code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(test::ReadFile(dir / "stderr").find("cannot read"), std::string::npos);
    }
}
