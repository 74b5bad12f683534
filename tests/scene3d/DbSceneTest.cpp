/*
 * Tests reading, writing and dumping .db scenes, plus turning an animation record into a runtime
 * animation. Write serializes a scene to a string with WriteDbScene. Read loads it back from
 * memory. ReadInvalid expects the bad-file exception and still returns the scene as far as it was
 * filled. FullScene fills every record kind with distinct values for round trips and for the text
 * dump. Hand-made files start with Head (0xFF, then the version), continue through DbBytes, and
 * pin down which sections each file version and which fields each record version carry.
 */
#include "scene3d/DbScene.h"

#include "display/DirectXException.h"
#include "platform/files/Reader.h"
#include "scene3d/DbBytes.h"
#include "support/AllocationLimit.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
CQuaternion Q(float x, float y, float z, float w) { return CQuaternion().Set(x, y, z, w); }

std::string Write(const CDbScene& scene)
{
    std::ostringstream out(std::ios::binary);
    // The tests expect the written head to say version 11 whatever the scene held. An OldMesh
    // scene read at version 5 is written back as version 11.
    WriteDbScene(out, scene);
    return out.str();
}

CDbScene Read(const std::string& bytes)
{
    CReader in(bytes.data(), bytes.size());
    CDbScene scene;
    scene.Load(in);
    return scene;
}

// Expects the load to throw the bad-file exception and answers the scene as it was left.
CDbScene ReadInvalid(const std::string& bytes)
{
    CReader in(bytes.data(), bytes.size());
    CDbScene scene;
    try
    {
        scene.Load(in);
        // Reaching this line means Load accepted the bytes, which these tests count as a failure.
        ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
    }
    catch (const Aldane::CException& e)
    {
        EXPECT_STREQ(e.what(), "Load, invalid .db file");
    }
    // The scene is returned even after a throw, so a test can inspect what was read before the
    // refusal, such as the version.
    return scene;
}

// A scene that fills every field of every record kind with distinct values.
CDbScene FullScene()
{
    CDbScene s;
    s.m_Version = 11;
    s.m_Environment["Author"] = "someone";
    // An empty value checks that a zero-length string survives the round trip. The dump prints it
    // as "Empty : ".
    s.m_Environment["Empty"] = "";

    CDbMesh& m = s.m_Meshes["Box"];
    m.m_Name = "Box";
    m.m_String2 = "second";
    m.m_Box.m_Center = {1, 2, 3};
    m.m_Box.m_Axis[0] = {1, 0, 0};
    m.m_Box.m_Axis[1] = {0, 1, 0};
    m.m_Box.m_Axis[2] = {0, 0, 1};
    m.m_Box.m_HalfLength[0] = 3;
    m.m_Box.m_HalfLength[1] = 4;
    m.m_Box.m_HalfLength[2] = 12;
    m.m_Box.m_Radius = 13;
    m.m_VertexCount = 3;
    m.m_FaceCount = 1;
    m.m_CornerCount = 3;
    // The second material name is empty, so an empty string inside a name list is covered too.
    m.m_MaterialNames = {"Stone", ""};
    m.m_Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.m_ArrayA = {7, 8};
    m.m_FaceMaterials = {1};
    m.m_ArrayB = {0xDEADBEEF};
    m.m_FaceIndices = {0, 1, 2};
    m.m_CornerColors = {0xFF0000, 0xFFFFFFFF, 0x80102030};
    m.m_CornerNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}};
    m.m_TexCoords1 = {{0, 0}, {1, 0}, {0, 1}};
    m.m_TexCoords2 = {{0.5f, 0.25f}};
    m.m_TexCoords3 = {{-1, 2}};
    m.m_ArrayC = {1, 2, 3};
    m.m_ArrayD = {9};
    m.m_FacesPerMaterial = {0, 1};
    m.m_FrameNames = {"Root", "Arm"};
    // Slot 1 appears twice, so the slots need not be distinct.
    m.m_FrameSlots = {0, 1, 1};
    m.m_CornerRenderVertices = {0, 1, 2};
    m.m_RenderVerticesPerMaterial = {0, 3};
    m.m_RenderVertexPositions = {0, 1, 2};
    m.m_RenderVertexNormals = {0, 0, 1};
    m.m_NormalTable = {{0, 0, 1}, {0, 0, -1}};
    m.m_FacePlanes = {{0, 0, 1, 0}};
    // Three edge planes for three corners. The round trip test checks this count.
    m.m_EdgePlanes = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.7f, 0.7f, 0, 1}};

    CDbNode& n = s.m_Nodes["Arm"];
    n.m_Name = "Arm";
    n.m_String2 = "joint";
    n.m_MeshName = "Box";
    // Body gets its own entry below, so the dump places Arm under Body.
    n.m_ParentName = "Body";
    n.m_Rotation = Q(0, 0.7071f, 0, 0.7071f);
    n.m_Position = {1, 2, 3};
    n.m_Scale = 2;
    n.m_Flags = 1;
    n.m_U32List = {4, 5};
    n.m_PairList = {{1, 2}};
    n.m_NameList = {"a", "b"};
    n.m_U16List = {6};
    s.m_Nodes["Body"].m_Name = "Body";

    CDbMaterial& mat = s.m_Materials["Stone"];
    mat.m_Name = "Stone";
    mat.m_String1 = "s1";
    mat.m_TextureName = "stone.tga";
    mat.m_Strings[0] = "s3";
    // Strings 1 and 2 and colours 1 and 2 stay at their defaults, so unfilled slots must
    // round-trip as well.
    mat.m_Strings[3] = "s6";
    mat.m_Colors[0] = 0xFF112233;
    mat.m_Colors[3] = 0x01020304;
    mat.m_FactorA = 0.5f;
    mat.m_Transparency = 0.25f;
    // The dump turns the flag bits into words ("tile", "mipmap", and so on).
    mat.m_Flags = DBMAT_TILE | DBMAT_MIPMAP;
    mat.m_FactorB = 3.5f;

    CDbAnimation& a = s.m_Animations["Walk"];
    a.m_Name = "Walk";
    a.m_String2 = "cycle";
    a.m_FrameCount = 30;
    CDbRotationKey rk;
    rk.m_Time = 10;
    rk.m_Rotation = Q(0, 0, 0, 1);
    rk.m_InTangent = Q(1, 2, 3, 4);
    rk.m_OutTangent = Q(5, 6, 7, 8);
    rk.m_Word = 99;
    // The fifth of the five params is m_EaseFrom, as the round trip check of 0.5 shows.
    rk.m_Params = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    // Two identical keys. The round trip reads the second one to check it is not lost.
    a.m_RotationKeys = {rk, rk};
    CDbScaleKey sk;
    sk.m_Time = 3;
    sk.m_Scale = {2, 2, 2};
    a.m_ScaleKeys = {sk};
    CDbPositionKey pk;
    pk.m_Time = 4;
    pk.m_Position = {1, 1, 1};
    pk.m_InTangent = {2, 2, 2};
    pk.m_OutTangent = {3, 3, 3};
    pk.m_Params.m_EaseFrom = 1;
    a.m_PositionKeys = {pk, pk, pk};
    CDbMorphKey mk;
    mk.m_Target = "Box";
    mk.m_Time = 5;
    mk.m_Positions = {{1, 2, 3}, {4, 5, 6}};
    a.m_MorphKeys = {mk};
    a.m_EventKeys = {{12, "Step"}, {24, ""}};
    a.m_PlainRotationKeys = {{1, Q(0, 0, 1, 0)}};
    a.m_PlainScaleKeys = {{2, {1, 1, 1}}};
    a.m_PlainPositionKeys = {{3, {7, 8, 9}}, {4, {1, 1, 1}}};

    CDbCamera& c = s.m_Cameras["warp001"];
    c.m_Name = "warp001";
    c.m_TargetName = "target";
    c.m_Orientation = Q(0, 1, 0, 0);
    c.m_Position = {10, 20, 30};
    c.m_FieldOfView = 1.2f;
    c.m_Near = 1;
    c.m_Far = 1000;
    c.m_Word = 7;

    CDbLight& l = s.m_Lights["Sun"];
    l.m_Name = "Sun";
    l.m_TargetName = "Box";
    l.m_Orientation = Q(0, 0, 0, 1);
    l.m_Position = {0, 100, 0};
    // The dump prints this as "255 64 32 128": the three low bytes from high to low, then the top
    // byte.
    l.m_Ambient = 0x80FF4020;
    l.m_Diffuse = 0xFFFFFFFF;
    l.m_Specular = 0x01010101;
    l.m_Range = 500;
    l.m_Attenuation1 = 0.1f;
    l.m_Attenuation2 = 0.01f;
    l.m_ConeAngle = 0.5f;
    l.m_Intensity = 2;
    l.m_Flags = 3;
    return s;
}

// The fixed head of a hand-made file.
DbBytes Head(uint32_t version)
{
    DbBytes b;
    // 0xFF comes first, then the file version, eight bytes before any section count.
    b.U32(0xFF).U32(version);
    return b;
}
} // namespace

TEST(DbWriter, EmptySceneIsThirtySixBytes)
{
    std::string bytes = Write(CDbScene());
    DbBytes expected;
    // An 8-byte head plus seven empty section counts of 4 bytes each is 36 bytes.
    expected.U32(0xFF).U32(11).Empty(7);
    EXPECT_EQ(bytes, expected.data);
}

TEST(DbWriter, RoundTripIsByteIdenticalAndKeepsEveryField)
{
    std::string first = Write(FullScene());
    CDbScene read = Read(first);
    // Writing what was read must give the same bytes, so no field is dropped or reordered by a
    // load and save.
    EXPECT_EQ(Write(read), first);

    EXPECT_EQ(read.m_Version, 11u);
    EXPECT_EQ(read.m_Environment.at("Author"), "someone");
    const CDbMesh& m = read.m_Meshes.at("Box");
    EXPECT_FLOAT_EQ(m.m_Box.m_Radius, 13.0f);
    EXPECT_EQ(m.m_CornerColors[2], 0x80102030u);
    EXPECT_EQ(m.m_EdgePlanes.size(), 3u);
    const CDbNode& n = read.m_Nodes.at("Arm");
    EXPECT_EQ(n.m_ParentName, "Body");
    EXPECT_EQ(n.m_NameList, (std::vector<std::string>{"a", "b"}));
    EXPECT_FLOAT_EQ(read.m_Materials.at("Stone").m_FactorB, 3.5f);
    const CDbAnimation& a = read.m_Animations.at("Walk");
    ASSERT_EQ(a.m_RotationKeys.size(), 2u);
    EXPECT_EQ(a.m_RotationKeys[1].m_Word, 99u);
    EXPECT_FLOAT_EQ(a.m_RotationKeys[1].m_Params.m_EaseFrom, 0.5f);
    EXPECT_EQ(a.m_MorphKeys[0].m_Positions.size(), 2u);
    EXPECT_EQ(a.m_EventKeys[0].m_Text, "Step");
    EXPECT_FLOAT_EQ(a.m_PlainPositionKeys[0].m_Value.z, 9.0f);
    EXPECT_EQ(read.m_Cameras.at("warp001").m_Word, 7u);
    EXPECT_EQ(read.m_Lights.at("Sun").m_Flags, 3u);
}

TEST(DbWriter, CountsComeFromTheFieldsNotTheArrays)
{
    CDbScene s;
    CDbMesh& m = s.m_Meshes["M"];
    // The counts are set while every array stays empty. The writer stores the count fields as they
    // are, and the reader keeps them without arrays behind them.
    m.m_VertexCount = 100;
    m.m_FaceCount = 50;
    m.m_CornerCount = 150;
    CDbScene read = Read(Write(s));
    EXPECT_EQ(read.m_Meshes.at("M").m_VertexCount, 100u);
    EXPECT_EQ(read.m_Meshes.at("M").m_FaceCount, 50u);
    EXPECT_TRUE(read.m_Meshes.at("M").m_Vertices.empty());
}

TEST(DbReader, VersionZeroIsAnEmptySceneAndVersionTwelveIsRefused)
{
    // A version 0 file is only the head. No section is read and the scene stays empty.
    CDbScene zero = Read(Head(0).data);
    EXPECT_EQ(zero.m_Version, 0u);
    EXPECT_TRUE(zero.m_Meshes.empty());

    // Version 12 is recorded before the refusal, which is why the returned scene reports 12.
    std::string twelve = Head(12).Empty(7).data;
    CDbScene refused = ReadInvalid(twelve);
    EXPECT_EQ(refused.m_Version, 12u);

    CDbScene empty11 = Read(Head(11).Empty(7).data);
    EXPECT_EQ(empty11.m_Version, 11u);
}

TEST(DbReader, LoadClearsThePreviousContentButKeepsTheVersionUntilRead)
{
    CDbScene scene = FullScene();
    // Clear empties every map but leaves m_Version alone, so the version changes only when a
    // file's head is read.
    scene.Clear();
    EXPECT_TRUE(scene.m_Nodes.empty() && scene.m_Cameras.empty() && scene.m_Environment.empty());
    EXPECT_EQ(scene.m_Version, 11u);
}

TEST(DbReader, SectionsPresentByFileVersion)
{
    // Camera and light entries, and an obsolete section entry, appended as each version asks.
    auto camera = [](DbBytes& b) {
        // A camera entry holds the key and name "cam", an empty target, then ten floats
        // (orientation 4, position 3, field of view, near, far) and a word. The far value of 100
        // is what the test checks.
        b.U32(1).Str("cam").Str("cam").Str("").Floats({0, 0, 0, 1, 1, 2, 3, 0.5f, 1, 100}).U32(1);
    };
    auto light = [](DbBytes& b) {
        // A light entry holds the key, name and target, orientation and position. It continues
        // with ambient, diffuse and specular colours, five floats and a flags word.
        b.U32(1).Str("lamp").Str("lamp").Str("").Floats({0, 0, 0, 1, 0, 0, 0});
        b.U32(0xFF000000).U32(0).U32(0).Floats({1, 0, 0, 0, 1}).U32(0);
    };
    struct Case
    {
        uint32_t version;
        bool camerasAndLights;
        bool obsolete;
    };
    // Cameras and lights are present from version 2. The obsolete section is present only in the
    // range that includes 5 and 8 but not 9.
    for (Case c : {Case{1, false, false}, Case{2, true, false}, Case{5, true, true}, Case{8, true, true},
                   Case{9, true, false}, Case{10, true, false}})
    {
        SCOPED_TRACE(c.version);
        DbBytes b = Head(c.version);
        // Five empty counts cover environment, meshes, nodes, materials and animations, in that
        // order.
        b.Empty(5);
        if (c.camerasAndLights)
        {
            camera(b);
            light(b);
        }
        if (c.obsolete)
            b.U32(2).Str("old1").U32(2).U32(1).U32(2).Str("old2").U32(0);
        CDbScene scene = Read(b.data);
        EXPECT_EQ(scene.m_Cameras.size(), c.camerasAndLights ? 1u : 0u);
        EXPECT_EQ(scene.m_Lights.size(), c.camerasAndLights ? 1u : 0u);
        if (c.camerasAndLights)
        {
            EXPECT_FLOAT_EQ(scene.m_Cameras.at("cam").m_Far, 100.0f);
            EXPECT_EQ(scene.m_Lights.at("lamp").m_Ambient, 0xFF000000u);
        }
    }
    // A version 5 file without its obsolete section is short.
    DbBytes missing = Head(5);
    missing.Empty(7);
    ReadInvalid(missing.data);
}

TEST(DbReader, Strings)
{
    struct Case
    {
        std::string raw; // length field and bytes of the environment value
        std::string text;
    };
    // A zero length gives an empty string, and so does a length of 1 holding only the terminator.
    // A length of 6 is read whole but the text ends at the first zero, leaving "ab". A length of 3
    // with no zero keeps all three bytes.
    const Case cases[] = {
        {std::string("\0\0\0\0", 4), ""},
        {std::string("\1\0\0\0\0", 5), ""},
        {std::string("\6\0\0\0ab\0cd\0", 10), "ab"},
        {std::string("\3\0\0\0xyz", 7), "xyz"}, // no terminator at all
    };
    for (const Case& c : cases)
    {
        DbBytes b = Head(1);
        // One environment entry under "key", then four empty counts. A version 1 file has no
        // camera or light counts.
        b.U32(1).Str("key").Raw(c.raw).Empty(4);
        CDbScene scene = Read(b.data);
        EXPECT_EQ(scene.m_Environment.at("key"), c.text);
    }
}

TEST(DbReader, MeshOfRecordVersionZeroIsFresh)
{
    DbBytes b = Head(11);
    // One mesh under key "m" with record version 0 and nothing after it. The entry is a default
    // mesh, so its name is empty rather than the key.
    b.U32(0).U32(1).Str("m").U32(0).Empty(5);
    CDbScene scene = Read(b.data);
    const CDbMesh& m = scene.m_Meshes.at("m");
    EXPECT_EQ(m.m_Name, "");
    EXPECT_EQ(m.m_FaceCount, 0u);
    EXPECT_TRUE(m.m_FacePlanes.empty());
}

namespace
{
// A mesh record of version 5 with one face whose first vertex is (1, 2, 3) and normal (0, 0, 1).
DbBytes OldMesh(uint32_t faceCount, uint32_t normalCount, uint16_t firstIndex)
{
    // The head is version 5, then an empty environment, one mesh keyed "tri", and that mesh's
    // record version 5 with its name and an empty second string.
    DbBytes b = Head(5);
    b.U32(0).U32(1).Str("tri");
    b.U32(5).Str("tri").Str("");
    b.Floats({0, 0, 0, 1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 12}); // oriented box
    // Three vertices, faceCount faces and three corners per face.
    b.U32(3).U32(faceCount).U32(3 * faceCount);
    b.U32(0);                                                 // material names
    b.U32(3).Floats({1, 2, 3, 4, 5, 6, 7, 8, 9});             // vertices
    b.U32(0);                                                 // u32 array A
    b.U32(1).U16(77);                                         // old u16 array (rv < 8)
    b.U32(1).U8(0);                                           // face materials
    b.U32(normalCount);                                       // old face normals
    for (uint32_t i = 0; i < normalCount; ++i)
        b.Floats({0, 0, 1});
    b.U32(0);                                   // u32 array B
    b.U32(3).U16(firstIndex).U16(1).U16(2);     // face indices
    b.Empty(6);                                 // colours, normals, three uv arrays, array C
    b.U32(1).Floats({9, 9, 9});                 // old vectors (rv < 6)
    b.Empty(2);                                 // array D, faces per material
    b.U32(2).U32(1).U32(2);                     // old u32 list (rv 4 and 5)
    b.Empty(7);                                 // frame names ... normal table
    b.U32(1).U16(5);                            // old u16 array (rv 5)
    b.Empty(4);                                 // the other sections
    b.Empty(3);                                 // cameras, lights, obsolete
    return b;
}
} // namespace

TEST(DbReader, OldMeshGetsFacePlanesFromItsNormals)
{
    // The plane's d is expected to be 3: the normal (0, 0, 1) dotted with the first vertex (1, 2,
    // 3).
    CDbScene scene = Read(OldMesh(1, 1, 0).data);
    const CDbMesh& m = scene.m_Meshes.at("tri");
    ASSERT_EQ(m.m_FacePlanes.size(), 1u);
    EXPECT_FLOAT_EQ(m.m_FacePlanes[0].z, 1.0f);
    EXPECT_FLOAT_EQ(m.m_FacePlanes[0].d, 3.0f);
    EXPECT_TRUE(m.m_EdgePlanes.empty());
    EXPECT_FLOAT_EQ(m.m_Box.m_Radius, 13.0f);
    EXPECT_EQ(m.m_FaceIndices.size(), 3u);

    // Written again at version 11, the computed planes are carried as values.
    CDbScene again = Read(Write(scene));
    EXPECT_FLOAT_EQ(again.m_Meshes.at("tri").m_FacePlanes[0].d, 3.0f);
}

TEST(DbReader, OldMeshFacesWithoutUsableDataKeepTheDefaultPlane)
{
    // No normal for the face: default plane.
    CDbScene noNormal = Read(OldMesh(1, 0, 0).data);
    // The default plane is normal (0, 0, 1) with d 0.
    EXPECT_FLOAT_EQ(noNormal.m_Meshes.at("tri").m_FacePlanes.at(0).z, 1.0f);
    EXPECT_FLOAT_EQ(noNormal.m_Meshes.at("tri").m_FacePlanes.at(0).d, 0.0f);
    // A vertex index beyond the vertices: default plane.
    CDbScene badIndex = Read(OldMesh(1, 1, 40000).data);
    EXPECT_FLOAT_EQ(badIndex.m_Meshes.at("tri").m_FacePlanes.at(0).d, 0.0f);
    // More faces than normals and indices: the faces past them keep the default plane.
    CDbScene moreFaces = Read(OldMesh(3, 1, 0).data);
    ASSERT_EQ(moreFaces.m_Meshes.at("tri").m_FacePlanes.size(), 3u);
    EXPECT_FLOAT_EQ(moreFaces.m_Meshes.at("tri").m_FacePlanes[0].d, 3.0f);
    EXPECT_FLOAT_EQ(moreFaces.m_Meshes.at("tri").m_FacePlanes[2].z, 1.0f);
    EXPECT_FLOAT_EQ(moreFaces.m_Meshes.at("tri").m_FacePlanes[2].d, 0.0f);
    // A face count larger than the whole file is refused rather than allocated.
    ReadInvalid(OldMesh(0xFFFFFFFF, 1, 0).data);
}

TEST(DbReader, AVersionZeroMeshOverAnEarlierOneOfTheSameNameLoads)
{
    // The earlier record names 50 faces and stores no normals or indices; the record of version
    // 0 reads nothing and computes the planes for those 50 faces.
    CDbScene earlier;
    earlier.m_Meshes["M"].m_FaceCount = 50;
    const std::string file = Write(earlier);
    // Skipping 16 bytes passes the head and the environment and mesh counts. Dropping 20 from the
    // end removes the five trailing section counts, leaving just the mesh entry.
    const std::string entry = file.substr(16, file.size() - 16 - 5 * 4);
    DbBytes b = Head(11);
    // Two mesh entries: the written one keyed "M", then "M" again with record version 0. The
    // second reuses the first's face count of 50.
    b.U32(0).U32(2).Raw(entry).Str("M").U32(0).Empty(5);
    CDbScene read = Read(b.data);
    const CDbMesh& m = read.m_Meshes.at("M");
    EXPECT_EQ(m.m_FaceCount, 50u);
    ASSERT_EQ(m.m_FacePlanes.size(), 50u);
    // No normals exist, so even the last of the 50 planes has the default z of 1.
    EXPECT_FLOAT_EQ(m.m_FacePlanes[49].z, 1.0f);
}

TEST(DbReader, RepeatedNameKeepsOneEntryWithTheLaterRecord)
{
    CDbScene s;
    s.m_Meshes["A"].m_VertexCount = 1;
    CDbScene t;
    t.m_Meshes["A"].m_VertexCount = 2;
    t.m_Meshes["A"].m_Name = "later";
    // The mesh entry of each file lies between the two leading counts and the five trailing ones.
    auto meshEntry = [](const std::string& file) { return file.substr(16, file.size() - 16 - 5 * 4); };
    std::string entry = meshEntry(Write(s));
    std::string secondEntry = meshEntry(Write(t));
    DbBytes b = Head(11);
    // Both entries use the key "A". The later record replaces the earlier one instead of adding a
    // second entry.
    b.U32(0).U32(2).Raw(entry).Raw(secondEntry).Empty(5);
    CDbScene read = Read(b.data);
    ASSERT_EQ(read.m_Meshes.size(), 1u);
    EXPECT_EQ(read.m_Meshes.at("A").m_VertexCount, 2u);
    EXPECT_EQ(read.m_Meshes.at("A").m_Name, "later");
}

TEST(DbReader, NodeFieldsByRecordVersion)
{
    struct Case
    {
        uint32_t rv;
        bool flags, u32List, lists;
    };
    // The flags word appears from record version 7, the u32 list from 9, and the pair, name and
    // u16 lists from 10.
    for (Case c : {Case{6, false, false, false}, Case{7, true, false, false}, Case{9, true, true, false},
                   Case{10, true, true, true}, Case{11, true, true, true}, Case{12, true, true, true}})
    {
        SCOPED_TRACE(c.rv);
        DbBytes b = Head(11);
        b.Empty(2).U32(1).Str("n");
        // After the record version come four strings (name, second string, mesh, parent), then a
        // rotation of 4 floats, a position of 3 and the scale 2.
        b.U32(c.rv).Str("n").Str("s").Str("mesh").Str("").Floats({0, 0, 0, 1, 4, 5, 6, 2});
        if (c.flags)
            b.U32(1);
        if (c.u32List)
            b.U32(1).U32(42);
        if (c.lists)
            b.U32(1).Floats({1, 2}).U32(1).Str("x").U32(1).U16(3);
        // Four empty counts for materials, animations, cameras and lights.
        b.Empty(4);
        CDbScene scene = Read(b.data);
        const CDbNode& n = scene.m_Nodes.at("n");
        EXPECT_EQ(n.m_MeshName, "mesh");
        EXPECT_FLOAT_EQ(n.m_Scale, 2.0f);
        EXPECT_EQ(n.m_Flags, c.flags ? 1u : 0u);
        EXPECT_EQ(n.m_U32List.size(), c.u32List ? 1u : 0u);
        EXPECT_EQ(n.m_NameList.size(), c.lists ? 1u : 0u);
    }
}

TEST(DbReader, MaterialFactorBByRecordVersion)
{
    for (uint32_t rv : {3u, 4u})
    {
        DbBytes b = Head(11);
        // Three empty counts before the materials, then one material with seven strings. The third
        // string is the texture name.
        b.Empty(3).U32(1).Str("m").U32(rv);
        for (int i = 0; i < 7; ++i)
            b.Str(i == 2 ? "tex" : "");
        // Four colours, FactorA and transparency, then the flags word. FactorB follows only from
        // record version 4 on, and otherwise defaults to 1.
        b.U32(1).U32(2).U32(3).U32(4).Floats({0.5f, 0.25f}).U32(0x3F);
        if (rv >= 4)
            b.F32(7);
        b.Empty(3);
        CDbScene scene = Read(b.data);
        const CDbMaterial& m = scene.m_Materials.at("m");
        EXPECT_EQ(m.m_TextureName, "tex");
        EXPECT_EQ(m.m_Colors[3], 4u);
        EXPECT_FLOAT_EQ(m.m_FactorB, rv >= 4 ? 7.0f : 1.0f);
    }
}

TEST(DbReader, AnimationKeysByRecordVersion)
{
    // Before record version 9 every rotation, scale and position key carries one more old value
    // (a rotation key is 92 bytes instead of 76); events come with version 4, plain keys with 11.
    for (uint32_t rv : {3u, 8u, 9u, 11u})
    {
        SCOPED_TRACE(rv);
        struct
        {
            uint32_t rv;
        } c{rv};
        DbBytes b = Head(11);
        b.Empty(4).U32(1).Str("a");
        // Name "a", an empty second string and a frame count of 20.
        b.U32(c.rv).Str("a").Str("").U32(20);
        // One rotation key at time 5, rotation (0, 0, 0, 1). Older records then carry four more
        // floats, which are read and skipped.
        b.U32(1).U32(5).Floats({0, 0, 0, 1});
        if (c.rv < 9)
            b.Floats({9, 9, 9, 9});
        // In and out tangents, word 6, then five params. The last param is the ease value checked
        // as 5.
        b.Floats({1, 1, 1, 1, 2, 2, 2, 2}).U32(6).Floats({1, 2, 3, 4, 5});
        // One scale key at time 6, scale (2, 2, 2). Older records then carry three more floats.
        b.U32(1).U32(6).Floats({2, 2, 2});
        if (c.rv < 9)
            b.Floats({9, 9, 9});
        b.Floats({0, 0, 0, 0, 0});
        b.U32(0); // position keys
        // One morph key: target, time 7, one position and five params.
        b.U32(1).Str("target").U32(7).U32(1).Floats({1, 1, 1}).Floats({0, 0, 0, 0, 0});
        if (c.rv >= 4)
            b.U32(1).U32(8).Str("event");
        if (c.rv >= 11)
        {
            // One plain rotation key, two plain scale keys, and an empty plain position list.
            b.U32(1).U32(1).Floats({0, 0, 0, 1});
            b.U32(2).U32(1).Floats({1, 1, 1}).U32(2).Floats({4, 5, 6});
            b.U32(0);
        }
        // The counts for cameras and lights, which a version 11 file carries.
        b.Empty(2);
        CDbScene scene = Read(b.data);
        const CDbAnimation& a = scene.m_Animations.at("a");
        ASSERT_EQ(a.m_RotationKeys.size(), 1u);
        EXPECT_EQ(a.m_RotationKeys[0].m_Word, 6u);
        EXPECT_FLOAT_EQ(a.m_RotationKeys[0].m_OutTangent.w, 2.0f);
        EXPECT_FLOAT_EQ(a.m_RotationKeys[0].m_Params.m_EaseFrom, 5.0f);
        EXPECT_FLOAT_EQ(a.m_ScaleKeys.at(0).m_Scale.x, 2.0f);
        EXPECT_EQ(a.m_MorphKeys.at(0).m_Target, "target");
        EXPECT_EQ(a.m_EventKeys.size(), c.rv >= 4 ? 1u : 0u);
        EXPECT_EQ(a.m_PlainScaleKeys.size(), c.rv >= 11 ? 2u : 0u);
    }
}

TEST(DbReader, TruncatedFilesAreRefusedAtEveryLength)
{
    std::string bytes = Write(FullScene());
    // Every prefix shorter than the full file has to throw, however far into a record it stops.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CReader in(bytes.data(), n);
        CDbScene scene;
        EXPECT_THROW(scene.Load(in), Aldane::CException) << n;
    }
}

TEST(DbReader, HugeCountsAreRefusedWithoutAllocatingThem)
{
    // In the mesh files, the 60 zero bytes fill the oriented box's fifteen floats. The three zero
    // counts after them are vertex, face and corner counts.
    const std::string countAll = "\xFF\xFF\xFF\xFF";
    // Each of these puts 0xFFFFFFFF where a count or length is read, with nearly nothing behind.
    const std::vector<std::string> files = {
        Head(11).Raw(countAll).data,                                // environment entries
        Head(11).U32(1).Raw(countAll).data,                         // a string's length
        Head(11).U32(0).U32(1).Str("m").U32(11).Str("m").Str("").Raw(std::string(60, '\0')).U32(0).U32(0).U32(0)
            .Raw(countAll).data,                                    // material names
        Head(11).U32(0).U32(1).Str("m").U32(11).Str("m").Str("").Raw(std::string(60, '\0')).U32(0).U32(0).U32(0)
            .U32(0).Raw(countAll).data,                             // vertices
        Head(11).Empty(4).U32(1).Str("a").U32(11).Str("a").Str("").U32(1).Raw(countAll).data, // keys
    };
    for (const std::string& f : files)
    {
        // A refused size of 0 means no allocation above 1 MiB was attempted, so each count was
        // checked against the remaining data first.
        test::AllocationLimit limit(1 << 20);
        ReadInvalid(f);
        EXPECT_EQ(limit.LargestRefused(), 0u);
    }
}

TEST(DbDump, EmptySceneReport)
{
    CDbScene scene;
    scene.m_Version = 7;
    std::ostringstream out;
    DumpDbScene(out, scene);
    // Only the environment heading appears. Every other heading is left out when its section is
    // empty.
    EXPECT_EQ(out.str(), "\n" + std::string(80, '-') + "\nEnvironnement :\n\n.db version : 7\n\n");
}

TEST(DbDump, FullReport)
{
    CDbScene s = FullScene();
    // Flags 0x3F plus mipmap print six words and "mipmap", followed by the transparency 0.25.
    s.m_Materials["Stone"].m_Flags = 0x3F | DBMAT_MIPMAP;
    // Hierarchy: Body is a root, Arm under Body, Hand under Arm, Lost under a missing parent.
    s.m_Nodes["Body"].m_MeshName = "Torso";
    s.m_Nodes["Hand"].m_ParentName = "Arm";
    s.m_Nodes["Lost"].m_ParentName = "Nowhere";
    // Alpha has an empty parent, so it is printed as a root with empty mesh and string fields.
    s.m_Nodes["Alpha"].m_MeshName = "";
    // Plain keys only.
    CDbAnimation& plain = s.m_Animations["Idle"];
    plain.m_FrameCount = 5;
    plain.m_PlainRotationKeys.resize(4);
    plain.m_PlainPositionKeys.resize(3);
    plain.m_PlainScaleKeys.resize(2);
    // One rich rotation key only: the rich counts are used, plain ones ignored.
    CDbAnimation& mixed = s.m_Animations["Turn"];
    mixed.m_RotationKeys.resize(1);
    mixed.m_PlainPositionKeys.resize(9);
    s.m_Meshes["Cone"].m_VertexCount = 10;
    s.m_Meshes["Cone"].m_FaceCount = 4;

    std::ostringstream out;
    DumpDbScene(out, s);
    const std::string sep = "\n" + std::string(80, '-') + "\n";
    // The mesh totals sum the entries: 3 + 10 vertices and 1 + 4 faces. Lost, whose parent is
    // missing, is not printed. Idle has no rich keys, so its plain counts are shown. Turn has one
    // rich key, so its nine plain position keys are ignored.
    std::string expected = sep + "Environnement :\n\n.db version : 11\n\n"
                                 "Author : someone\n"
                                 "Empty : \n" +
                           sep + "Materials :\n\n"
                                 "Stone : stone.tga tile clamp mirror opacity additive substractive mipmap 0.25\n" +
                           sep + "Meshes :\n\n"
                                 "Box : 3 vertices, 1 faces\n"
                                 "Cone : 10 vertices, 4 faces\n"
                                 "\n"
                                 "13 vertices, 5 faces\n" +
                           sep + "Hierarchy :\n\n"
                                 "Alpha :  :  \n"
                                 "Body : Torso :  \n"
                                 "  Arm : Box (s)  : joint \n"
                                 "    Hand :  :  \n" +
                           sep + "Animations :\n\n"
                                 "Idle : 5 frames, 4 r, 3 p, 2 s, 0 m\n"
                                 "Turn : 0 frames, 1 r, 0 p, 0 s, 0 m\n"
                                 "Walk : 30 frames, 2 r, 3 p, 1 s, 1 m\n" +
                           sep + "Cameras :\n\nwarp001\n" + sep +
                           "Lights :\n\nSun - a : 255 64 32 128 - d : 255 255 255 255 - s : 64\n";
    EXPECT_EQ(out.str(), expected);
}

TEST(DbDump, NodesNamedLikeTheRootOrTheirAncestorsPrintOnce)
{
    CDbScene s;
    // A node named "" whose parent is "" would count as a child of the root and be printed again.
    s.m_Nodes[""].m_ParentName = "";     // its children would be the roots again
    s.m_Nodes["A"].m_ParentName = "";
    s.m_Nodes["B"].m_ParentName = "A";
    std::ostringstream out;
    DumpDbScene(out, s);
    std::string text = out.str();
    std::string tree = text.substr(text.find("Hierarchy :\n\n") + 13);
    // The empty-named node prints once at the top, A once, and B indented under A.
    EXPECT_EQ(tree, " :  :  \nA :  :  \n  B :  :  \n");
}

#include "math3d/Animation.h"

TEST(DbRecords, AnAnimationRecordBecomesARuntimeAnimation)
{
    // The first animation of a sprite warp's file is turned into key tracks: from the plain keys
    // when the rich arrays are empty, from the rich ones otherwise.
    CDbAnimation plain;
    plain.m_Name = "Walk";
    plain.m_FrameCount = 12;
    plain.m_PlainPositionKeys = {{0, {0, 0, 0}}, {10, {1, 2, 3}}};
    plain.m_PlainScaleKeys = {{0, {0, 5, 5}}};
    plain.m_EventKeys = {{5, "Step"}};
    CAnimation fromPlain;
    // Plain has no rich keys, so the tracks come from the plain keys: two positions and one scale,
    // plus the event.
    CAnimation::Create(plain, fromPlain);
    EXPECT_EQ(fromPlain.m_Name, "Walk");
    EXPECT_EQ(fromPlain.m_PositionTrack.size(), 2u);
    EXPECT_EQ(fromPlain.m_ScaleTrack.size(), 1u);
    EXPECT_EQ(fromPlain.m_Events.size(), 1u);

    CDbAnimation rich = plain;
    rich.m_RotationKeys.resize(3);
    CAnimation fromRich;
    CAnimation::Create(rich, fromRich);
    EXPECT_EQ(fromRich.m_RotationTrack.size(), 3u);
    // Once any rich array is filled the plain keys are ignored, so the three rich rotations fill
    // the rotation track and the position track stays empty.
    EXPECT_TRUE(fromRich.m_PositionTrack.empty());
}
