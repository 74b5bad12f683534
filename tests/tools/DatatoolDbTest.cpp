// The .db subcommands of datatool.
#include "platform/files/Reader.h"
#include "scene3d/DbBytes.h"
#include "scene3d/DbScene.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/wait.h>

namespace
{
// One record per line, with the indented rkey and event lines belonging to the animation above
// them. Every section that db-dump prints has at least one record. halves=3,4,12 gives the radius
// of 13 checked below.
const char* const g_description = R"(# every record kind
env Author "some one"
mesh Tri center=0,0,1 halves=3,4,12 materials=Stone vertices=0,0,0,1,0,0,0,1,0 faces=0,1,2 colors=0xFF0000,0,0 uv1=0,0,1,0,0,1
node Root mesh=Tri
node Lid parent=Root position=0,1,0 flags=1 second=top
material Stone texture=stone.tga flags=0x19 transparency=0.5
animation Open frames=20
  rkey time=0 rotation=0,0,0,1
  rkey time=20 rotation=0,0.7071068,0,0.7071068 word=3 params=0,0,0,1,1
  event time=10 text=Creak
camera Warp_1 orientation=0,1,0,0 position=0,0,400 fov=1.3264502 near=1 far=32000
light Lamp ambient=0x80FF4020 diffuse=0xFF102030 range=100
)";

// The string must outlive the CReader while Load runs, which holds here because both live until
// the scene is returned by value.
CDbScene LoadFile(const std::string& path)
{
    std::string bytes = test::ReadFile(path);
    CReader in(bytes.data(), bytes.size());
    CDbScene scene;
    scene.Load(in);
    return scene;
}
} // namespace

TEST(DatatoolDb, BuildThenDump)
{
    test::TempDir dir;
    test::WriteFile(dir / "scene.txt", g_description);
    ASSERT_EQ(test::Datatool(dir, "db-build " + dir / "scene.txt" + " " + dir / "scene.db").status, 0)
        << test::ReadFile(dir / "stderr");
    test::ToolRun dump = test::Datatool(dir, "db-dump " + dir / "scene.db");
    ASSERT_EQ(dump.status, 0) << test::ReadFile(dir / "stderr");
    // Each dump section starts with a line of 80 dashes between newlines.
    const std::string sep = "\n" + std::string(80, '-') + "\n";
    // The light's ambient 0x80FF4020 is printed as 255 64 32 128, so the top byte comes last.
    // transparency=0.5 reappears as "opacity 0.5", and the version printed is 11.
    EXPECT_EQ(dump.out, sep + "Environnement :\n\n.db version : 11\n\nAuthor : some one\n" + sep +
                            "Materials :\n\nStone : stone.tga tile clamp opacity 0.5\n" + sep +
                            "Meshes :\n\nTri : 3 vertices, 1 faces\n\n3 vertices, 1 faces\n" + sep +
                            "Hierarchy :\n\nRoot : Tri :  \n  Lid :  (s)  : top \n" + sep +
                            "Animations :\n\nOpen : 20 frames, 2 r, 0 p, 0 s, 0 m\n" + sep +
                            "Cameras :\n\nWarp_1\n" + sep +
                            "Lights :\n\nLamp - a : 255 64 32 128 - d : 16 32 48 255 - s : 64\n");
}

TEST(DatatoolDb, DescribedFieldsReadBackAndTheFileRoundTrips)
{
    test::TempDir dir;
    test::WriteFile(dir / "scene.txt", g_description);
    ASSERT_EQ(test::Datatool(dir, "db-build " + dir / "scene.txt" + " " + dir / "scene.db").status, 0);
    CDbScene scene = LoadFile(dir / "scene.db");
    const CDbMesh& tri = scene.m_Meshes.at("Tri");
    EXPECT_EQ(tri.m_Name, "Tri");
    EXPECT_EQ(tri.m_VertexCount, 3u);
    EXPECT_EQ(tri.m_FaceCount, 1u);
    EXPECT_EQ(tri.m_CornerCount, 3u);
    // The radius follows from the halves: sqrt(3*3 + 4*4 + 12*12) = sqrt(169) = 13.
    EXPECT_FLOAT_EQ(tri.m_Box.m_Radius, 13.0f);
    EXPECT_EQ(tri.m_CornerColors[0], 0xFF0000u);
    // Lid's description gives no scale, so 1 is what db-build writes when none is given.
    EXPECT_FLOAT_EQ(scene.m_Nodes.at("Lid").m_Scale, 1.0f);
    EXPECT_EQ(scene.m_Nodes.at("Lid").m_ParentName, "Root");
    const CDbAnimation& open = scene.m_Animations.at("Open");
    EXPECT_EQ(open.m_RotationKeys.at(1).m_Word, 3u);
    EXPECT_FLOAT_EQ(open.m_RotationKeys.at(1).m_Rotation.w, 0.7071068f);
    EXPECT_EQ(open.m_EventKeys.at(0).m_Text, "Creak");
    const CDbCamera& camera = scene.m_Cameras.at("Warp_1");
    EXPECT_FLOAT_EQ(camera.m_FieldOfView, 1.3264502f);
    // The description gives the camera no word; the 1 read back comes from db-build.
    EXPECT_EQ(camera.m_Word, 1u);
    EXPECT_FLOAT_EQ(camera.m_Position.z, 400.0f);

    // The stream is binary, so WriteDbScene's bytes reach str() unchanged; equality with the built
    // file shows that loading and writing lose nothing.
    std::ostringstream again(std::ios::binary);
    WriteDbScene(again, scene);
    EXPECT_EQ(again.str(), test::ReadFile(dir / "scene.db"));
}

TEST(DatatoolDb, Failures)
{
    test::TempDir dir;
    DbBytes twelve;
    // The header claims version 12, one past the 11 that db-build writes, and the load refuses it
    // before anything is printed.
    twelve.U32(0xFF).U32(12).Empty(7);
    test::WriteFile(dir / "v12.db", twelve.data);
    test::ToolRun run = test::Datatool(dir, "db-dump " + dir / "v12.db");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(test::ReadFile(dir / "stderr").find("Load, invalid .db file"), std::string::npos);

    // The explicit length of 12 keeps the zero bytes; this header claims version 0x0B (11), but
    // the file ends right after it.
    test::WriteFile(dir / "short.db", std::string("\xFF\0\0\0\x0B\0\0\0\1\0\0\0", 12));
    EXPECT_NE(test::Datatool(dir, "db-dump " + dir / "short.db").status, 0);
    EXPECT_NE(test::Datatool(dir, "db-dump " + dir / "missing.db").status, 0);

    // A value that is not a number makes db-build fail, and the message names the line.
    test::WriteFile(dir / "bad.txt", "node N scale=big\n");
    EXPECT_NE(test::Datatool(dir, "db-build " + dir / "bad.txt" + " " + dir / "out.db").status, 0);
    EXPECT_NE(test::ReadFile(dir / "stderr").find("line 1"), std::string::npos);
    // An unknown key fails too.
    test::WriteFile(dir / "bad.txt", "node N colour=1\n");
    EXPECT_NE(test::Datatool(dir, "db-build " + dir / "bad.txt" + " " + dir / "out.db").status, 0);

    // A folder cannot be read: a plain failure with a message, for both commands.
    for (const std::string& args : {"db-build " + dir.Path() + " " + dir / "out.db", "db-dump " + dir.Path()})
    {
        SCOPED_TRACE(args);
        int status = test::Datatool(dir, args).status;
        // A folder must make the tool exit normally with 1, not end by a signal, and stderr must
        // name the folder's path.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(test::ReadFile(dir / "stderr").find(dir.Path()), std::string::npos);
    }
}
