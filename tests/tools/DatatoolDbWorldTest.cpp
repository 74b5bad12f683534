// db-mesh, world-dump and db-compact: the engine's runtime meshes, 3D world and compacted scene
// of .db files built by db-build, against hand-written reports.
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// Each test gets its own TempDir. Q wraps a path inside it in single quotes for the shell command
// line.
class DatatoolDbWorld : public ::testing::Test
{
  protected:
    // db-build of the description into NAME.db.
    void Build(const std::string& name, const std::string& description)
    {
        test::WriteFile(dir / (name + ".txt"), description);
        ASSERT_EQ(Run("db-build " + Q(name + ".txt") + " " + Q(name + ".db")).code, 0);
    }
    test::ToolRun Run(const std::string& args) { return test::Datatool(dir, args); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }

    test::TempDir dir;
};

// Tri is a valid triangle in the plane z = 0. Bad's third face entry, at position 2 of faces, is 5
// while only 3 vertices exist; that position is the "face index 2" in the refusal.
const char* const kMeshes = R"(mesh Tri center=1,1,1 halves=1,2,3 vertices=0,0,0,2,0,0,0,2,0 faces=0,1,2 materials=M facematerials=0 normals=0,0,1,0,0,1,0,0,1 colors=0xFF0000,0,0
mesh Bad vertices=0,0,0,2,0,0,0,2,0 faces=0,1,5 materials=M
)";
} // namespace

TEST_F(DatatoolDbWorld, DbMeshPrintsEachBuiltMeshAndEachRefusal)
{
    Build("m", kMeshes);
    test::ToolRun r = Run("db-mesh " + Q("m.db"));
    ASSERT_EQ(r.code, 0) << r.err;
    // The refused mesh is listed and the rest still print, with exit 0. The plane 0 0 0 1 0 is the
    // normal (0,0,1) at distance 0 for the triangle in z = 0. boxa lines carry the halves 1, 2, 3
    // on the three axes, and boxb 3 is the centre 1,1,1.
    EXPECT_EQ(r.out, "mesh Bad refused: face index 2 names no vertex\n"
                     "mesh Tri\n"
                     "  flags 0x00000022\n"
                     "  counts vertices=3 faces=1 corners=3 rendervertices=3 rendernormals=3 materials=1\n"
                     "  facespermaterial 1\n"
                     "  renderverticespermaterial 3\n"
                     "  vertex 0 0 0 0\n"
                     "  vertex 1 2 0 0\n"
                     "  vertex 2 0 2 0\n"
                     "  face 0 0 1 2\n"
                     "  plane 0 0 0 1 0\n"
                     "  cornerrv 0 0\n"
                     "  cornerrv 1 1\n"
                     "  cornerrv 2 2\n"
                     "  cornernormal 0 0\n"
                     "  cornernormal 1 1\n"
                     "  cornernormal 2 2\n"
                     "  rv 0 0 0 0 0 1\n"
                     "  rv 1 1 1 0 0 1\n"
                     "  rv 2 2 2 0 0 1\n"
                     "  boxa 0 1 1 0 0\n"
                     "  boxa 1 1 0 2 0\n"
                     "  boxa 2 1 0 0 3\n"
                     "  boxb 0 1 0 0\n"
                     "  boxb 1 0 2 0\n"
                     "  boxb 2 0 0 3\n"
                     "  boxb 3 1 1 1\n"
                     "  vblock 0 0 2 0 0 0 0 2 2 0 0 0 0\n"
                     "  vblock 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
                     "  vblock 2 end\n"
                     "  pblock 0 0 0 0 0 0 0 0 0 1 1 1 1 0 3.40282347e+38 3.40282347e+38 3.40282347e+38\n"
                     "  pblock 1 end\n");
    // The refusal also goes to stderr, starting with a capital M.
    EXPECT_EQ(r.err, "Mesh Bad refused: face index 2 names no vertex\n");

    // Collision data and marks.
    test::ToolRun full = Run("db-mesh " + Q("m.db") + " --flags 0x13");
    ASSERT_EQ(full.code, 0) << full.err;
    // The second edge runs from (2,0,0) to (0,2,0); its plane has normal (-0.7071,-0.7071,0) and
    // distance -0.7071*2 = -1.4142, so it holds both ends.
    for (const char* line : {"  flags 0x00000023\n", "  mark 0\n", "  facematerial 0 0\n", "  edgeplane 0 0 0 1 0 0\n",
                             "  edgeplane 0 1 -0.707106769 -0.707106769 0 -1.41421354\n", "  edgeplane 0 2 1 0 -0 0\n"})
        EXPECT_NE(full.out.find(line), std::string::npos) << line;
    // One mark per face: with a single face, no mark 1.
    EXPECT_EQ(full.out.find("  mark 1\n"), std::string::npos);

    // With --flags 1 the render data (facespermaterial, cornerrv) is left out and the flags are
    // printed as given.
    test::ToolRun collision = Run("db-mesh " + Q("m.db") + " --flags 1");
    EXPECT_EQ(collision.out.find("facespermaterial"), std::string::npos);
    EXPECT_EQ(collision.out.find("cornerrv"), std::string::npos);
    EXPECT_NE(collision.out.find("  flags 0x00000001\n"), std::string::npos);

    // A flags value that is not hex is refused with the usage code 2.
    EXPECT_EQ(Run("db-mesh " + Q("m.db") + " --flags 0xZ").code, 2);
}

TEST_F(DatatoolDbWorld, WorldDumpListsMapsNodesCamerasAndLights)
{
    test::MakeDirs(dir / "tga");
    // The 11-byte header plus 6 pixel bytes make 17; the explicit length keeps the zero bytes in
    // the string.
    test::WriteFile(dir / "p.ppm", std::string("P6\n2 1\n255\n\xff\x00\x00\x00\xff\x00", 17));
    // world-dump looks for textures in the tga folder beside the .db, so the picture is converted
    // into that folder.
    ASSERT_EQ(Run("tga-build " + Q("p.ppm") + " " + Q("tga/wood.tga")).code, 0);
    // Several records are broken on purpose. Glass names a texture that does not exist, Tri's
    // second material Other is never defined, Bad's face names vertex 3 of 1, and Lost's parent
    // Nowhere does not exist.
    Build("s", R"(material Wood texture=wood.tga color0=0xFF336699 color1=0x80FF0000 color2=0xFFFFFFFF color3=0x40000000 factora=8 transparency=0.5 flags=0x70000002
material Glass texture=missing.tga
mesh Tri vertices=0,0,0,2,0,0,0,2,0 faces=0,1,2 materials=Wood,Other facespermaterial=1,0 facematerials=0 normals=0,0,1,0,0,1,0,0,1
mesh Bad vertices=0,0,0 faces=0,0,3 materials=Wood
node Chest mesh=Tri position=1,2,3 scale=2
node Lid parent=Chest mesh=Bad position=0,1,0 flags=1
node Lost parent=Nowhere
camera Cam fov=1 near=2 far=100 position=0,0,-5
light Lamp diffuse=0xFFFFFFFF intensity=0.5 range=0 flags=0x608 position=1,1,1
)");
    test::ToolRun r = Run("world-dump " + Q("s.db") + " --size 320x200");
    ASSERT_EQ(r.code, 0) << r.err;
    // The missing texture becomes picture 0 of 32x32. The description's color0, color1, color3 and
    // color2 reappear as color3, color1, color2 and color4, and flags 0x70000002 keep only 0x2.
    // Lid loses its refused mesh. Its world position is Chest's 1,2,3 plus scale 2 times 0,1,0,
    // which gives 1,4,3. Lost is absent. A Default camera is added first and made current. Cam's
    // focal is 160 / tan(0.5) = 292.88. Range 0 becomes 1.
    EXPECT_EQ(r.out,
              "texture missing.tga picture=0 size=32x32\n"
              "texture wood.tga picture=1 size=2x1\n"
              "material Glass name=Glass color1=0,0,0,1 color2=0,0,0,0 color3=0,0,0,0 color4=0,0,0,0 factora=0 "
              "factorb=1 flags=0x00000000 alpha=127 texture=missing.tga\n"
              "material Wood name=Wood color1=1,0,0,0.5 color2=0,0,0,0.250980407 "
              "color3=0.200000018,0.400000036,0.600000024,1 color4=1,1,1,1 factora=8 factorb=1 flags=0x00000002 "
              "alpha=63 texture=wood.tga\n"
              "rendermesh Tri flags=0x00000022 submeshes=2 materials=Wood,-\n"
              "collisionmesh Tri faces=1 leaves=1\n"
              "node 0 Chest parent=- mesh=Tri flags=0x00000000 position=1,2,3 orientation=0,0,0,1 scale=2 world=1,2,3\n"
              "node 1 Lid parent=Chest mesh=- flags=0x00000001 position=0,1,0 orientation=0,0,0,1 scale=1 world=1,4,3\n"
              "collisionnode 0 Chest parent=- mesh=Tri flags=0x00000000 position=1,2,3 orientation=0,0,0,1 scale=2 "
              "world=1,2,3\n"
              "collisionnode 1 Lid parent=Chest mesh=- flags=0x00000001 position=0,1,0 orientation=0,0,0,1 scale=1 "
              "world=1,4,3\n"
              "camera 0 Default fov=1.32645023 near=5 far=50000 focal=204.790649,204.790649 centre=160,100 "
              "position=0,0,0 orientation=0,0,0,1\n"
              "camera 1 Cam fov=1 near=2 far=100 focal=292.878021,292.878021 centre=160,100 position=0,0,-5 "
              "orientation=0,0,0,1\n"
              "current Default\n"
              "light 0 Lamp flags=0x00007008 ambient=0,0,0,0 diffuse=0.5,0.5,0.5,0.5 specular=0,0,0,0 range=1 att1=0 "
              "att2=0 cone=0 cosine=1 exponent=4 position=1,1,1 orientation=0,0,0,1\n");
    EXPECT_NE(r.err.find("Building collision mesh: Tri\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Mesh Bad refused: "), std::string::npos) << r.err;
    // A size with zero width is refused with 2.
    EXPECT_EQ(Run("world-dump " + Q("s.db") + " --size 0x10").code, 2);
}

TEST_F(DatatoolDbWorld, DbCompactWritesVersion11OrLeavesTheOldFile)
{
    // Only Tri is kept, cut before "mesh Bad", so the compaction succeeds; the two pkeys give a
    // position track to compact.
    Build("m", std::string(kMeshes).substr(0, std::string(kMeshes).find("mesh Bad")) +
                   "animation Walk frames=10\n  pkey time=0 position=0,0,0\n  pkey time=10 position=4,0,0\n");
    ASSERT_EQ(Run("db-compact " + Q("m.db") + " " + Q("c.db") + " --plain-keys").code, 0);
    const std::string bytes = test::ReadFile(dir / "c.db");
    CReader in(bytes.data(), bytes.size());
    CDbScene scene;
    scene.Load(in);
    EXPECT_EQ(scene.m_Version, 11u);
    const CDbMesh& tri = scene.m_Meshes.at("Tri");
    // The compacted file drops corner normals, face materials and face planes, keeps corner render
    // vertices and faces per material, and with --plain-keys moves the two position keys into the
    // plain list.
    EXPECT_TRUE(tri.m_CornerNormals.empty() && tri.m_FaceMaterials.empty() && tri.m_FacePlanes.empty());
    EXPECT_EQ(tri.m_CornerRenderVertices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(tri.m_FacesPerMaterial, (std::vector<uint16_t>{1}));
    EXPECT_TRUE(scene.m_Animations.at("Walk").m_PositionKeys.empty());
    EXPECT_EQ(scene.m_Animations.at("Walk").m_PlainPositionKeys.size(), 2u);

    // A mesh naming outside its arrays, and a write that fails: the old file stays.
    Build("bad", kMeshes);
    // "old" is not a .db file; it marks whether the target was touched.
    test::WriteFile(dir / "old.db", "old");
    test::ToolRun refused = Run("db-compact " + Q("bad.db") + " " + Q("old.db"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("mesh Bad: face index 2 names no vertex"), std::string::npos) << refused.err;
    EXPECT_EQ(test::ReadFile(dir / "old.db"), "old");
    // "ulimit -f 0" limits the files written to zero bytes, so writing c.db fails; only a code of
    // at least 1 is checked, and the old content must remain.
    test::ToolRun unwritable = test::Datatool(dir, "db-compact " + Q("m.db") + " " + Q("old.db"), "ulimit -f 0");
    EXPECT_GE(unwritable.code, 1);
    EXPECT_EQ(test::ReadFile(dir / "old.db"), "old");
}

TEST(SampleAttic3D, WorldDumpShowsTheAtticObjectsLightsAndTextures)
{
    // The test needs the built sample data; ALDANE_DATA_DIR must name its folder.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    const std::string cmn = std::string(data) + "/CMN/CMN";
    ASSERT_TRUE(test::Exists(cmn + "/Db/Attic3D.db")) << "the build lays out " << data;
    // world-dump reads the textures beside the file: the game's "tga\" folder is put there.
    test::TempDir dir;
    test::WriteFile(dir / "Attic3D.db", test::ReadFile(cmn + "/Db/Attic3D.db"));
    std::filesystem::create_directory_symlink(cmn + "/Tga", dir / "tga");
    test::ToolRun r = test::Datatool(dir, "world-dump '" + (dir / "Attic3D.db") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // These are prefixes or whole lines searched anywhere in the output, so their order and the
    // rest of each line are not checked.
    const std::string lines[] = {
        "texture chest.tga picture=1 size=64x64\n",
        "texture boards.tga picture=1 size=64x64\n",
        "texture glass.tga picture=1 size=32x32\n",
        "rendermesh ChestBody flags=0x00000122 submeshes=1 materials=ChestWood\n",
        "rendermesh ChestLid flags=0x00000122 submeshes=1 materials=ChestWood\n",
        "rendermesh Floorboards flags=0x00000122 submeshes=1 materials=Boards\n",
        "rendermesh LanternGlass flags=0x00000122 submeshes=1 materials=LanternGlass\n",
        "collisionmesh ChestBody faces=12 leaves=12\n",
        "node 0 Chest parent=- mesh=ChestBody ",
        "node 1 ChestLid parent=Chest mesh=ChestLid ",
        "node 2 Floorboards parent=- mesh=Floorboards ",
        "node 3 Lantern parent=- mesh=LanternGlass ",
        "camera 0 Default fov=1.32645023 near=5 far=50000 ",
        "current Default\n",
        "light 0 AtticAmbient flags=0x00000001 ",
        "light 1 LanternLight flags=0x00000108 ",
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find(" flags=0x00000002 alpha=89 texture=glass.tga\n"), std::string::npos) << "additive glass";
    // The sample has exactly the Default camera and two lights: no camera 1 and no light 2.
    EXPECT_EQ(r.out.find("camera 1 "), std::string::npos);
    EXPECT_EQ(r.out.find("light 2 "), std::string::npos);
    // The floor runs under the viewer and behind him.
    test::ToolRun mesh = test::Datatool(dir, "db-mesh '" + (dir / "Attic3D.db") + "'");
    ASSERT_EQ(mesh.code, 0);
    // Vertex 0 at z = -300 lies behind the default camera at the origin.
    EXPECT_NE(mesh.out.find("  vertex 0 -200 0 -300\n"), std::string::npos);
    EXPECT_EQ(mesh.out.find("refused"), std::string::npos);
}
