// The 3D world of a .db file: the maps it fills (and reuses), its two node trees, cameras and
// lights from their templates, the refused meshes, the node lookups and the device transforms.
#include "RenderFixture.h"

#include "core/Log.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"

#include <cmath>
#include <sstream>

using render3dtest::DataFolder;
using render3dtest::RecordingTest;
using render3dtest::RecordingViewport;

namespace
{
std::string DbBytes(const CDbScene& scene)
{
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    return out.str();
}

// Adds or replaces a one-triangle mesh: three vertices, one face over corners 0, 1 and 2, one
// material slot naming material, and every corner normal along +Z. The counts are set to match the
// arrays. A test that changes one array, such as a face index or the vertex list, must keep the
// counts in step or expect the loader to refuse the mesh.
CDbMesh& AddTriangle(CDbScene& scene, const std::string& name, const std::string& material = "Wood")
{
    CDbMesh& d = scene.m_Meshes[name];
    d.m_Name = name;
    d.m_Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    d.m_FaceIndices = {0, 1, 2};
    d.m_VertexCount = 3;
    d.m_FaceCount = 1;
    d.m_CornerCount = 3;
    d.m_FaceMaterials = {0};
    d.m_MaterialNames = {material};
    d.m_CornerNormals.assign(3, C3DVector(0, 0, 1));
    return d;
}

// An empty parent places the node under the world's root; an empty mesh name gives it no mesh.
CDbNode& AddNode(CDbScene& scene, const std::string& name, const std::string& parent, const std::string& mesh = "")
{
    CDbNode& n = scene.m_Nodes[name];
    n.m_Name = name;
    n.m_ParentName = parent;
    n.m_MeshName = mesh;
    return n;
}

class WorldTest : public RecordingTest
{
  protected:
    // The base fixture is set up first; the data folder comes after it, and logging is switched on
    // so that tests using DebugCapture can see the loader's lines.
    void SetUp() override
    {
        RecordingTest::SetUp();
        data = std::make_unique<DataFolder>();
        InitQuietly();
        CCore::GetCore()->SetLog(true);
    }
    // Teardown runs in the reverse order of SetUp: the data folder goes before the base fixture is
    // torn down.
    void TearDown() override
    {
        data.reset();
        RecordingTest::TearDown();
    }

    // Writes the scene as db\NAME.db and loads a world of it.
    std::unique_ptr<CWorld3D> Load(const CDbScene& scene, const std::string& name = "World")
    {
        // The file is stored under a forward-slash path but opened through a backslash path, so
        // every load also goes through the folder's separator handling.
        data->Put("db/" + name + ".db", DbBytes(scene));
        auto world = std::make_unique<CWorld3D>(("db\\" + name + ".db").c_str(), context.get());
        // EXPECT rather than ASSERT, so a failed load still returns the world for the checks that
        // follow.
        EXPECT_TRUE(world->Load());
        return world;
    }

    // Names come out in list order, which is the order in which the world placed the nodes.
    static std::vector<std::string> Names(const std::list<CRenderNode>& nodes)
    {
        std::vector<std::string> out;
        for (const CRenderNode& n : nodes)
            out.push_back(n.m_Name);
        return out;
    }

    std::unique_ptr<DataFolder> data;
};
} // namespace

// The five nodes cover a root node, a child whose position adds to its parent's, a node whose
// parent does not exist, a node whose mesh name has no entry, and a node with no mesh at all.
TEST_F(WorldTest, LoadFillsTheMapsAndPlacesTheNodes)
{
    CDbScene scene;
    AddTriangle(scene, "Box");
    CDbMaterial& wood = scene.m_Materials["Wood"];
    wood.m_Name = "Wood";
    wood.m_TextureName = "wood.tga";
    AddNode(scene, "A", "", "Box").m_Position = C3DVector(10, 0, 0);
    AddNode(scene, "B", "A", "Box").m_Position = C3DVector(1, 0, 0);
    AddNode(scene, "C", "Nowhere", "Box");
    AddNode(scene, "D", "", "NoSuchMesh");
    AddNode(scene, "E", "A");

    auto world = Load(scene);
    ASSERT_EQ(context->m_RenderMeshes.count("Box"), 1u);
    const CRenderMesh& box = context->m_RenderMeshes.at("Box");
    EXPECT_EQ(box.flags, MESH_RENDER_DATA | MESH_LIT);
    ASSERT_EQ(box.m_Materials.size(), 1u);
    EXPECT_EQ(box.m_Materials[0], &context->m_Materials.at("Wood"));
    EXPECT_EQ(context->m_Materials.at("Wood").m_pTexture, &context->m_Textures.at("wood.tga"));
    ASSERT_EQ(context->m_CollisionMeshes.count("Box"), 1u);
    const CCollisionMesh& collision = context->m_CollisionMeshes.at("Box");
    // Only the two low flag bits are checked here.
    EXPECT_EQ(collision.flags & 3u, 3u);
    EXPECT_NE(collision.m_pTree, nullptr);

    // Depth first, children in key order; C names no node and is left out.
    EXPECT_EQ(Names(world->m_RenderNodes), (std::vector<std::string>{"A", "B", "E", "D"}));
    EXPECT_EQ(Names(world->m_CollisionNodes), (std::vector<std::string>{"A", "B", "E", "D"}));
    // B is second in the depth-first list, directly after its parent A.
    const CRenderNode& b = *std::next(world->m_RenderNodes.begin());
    EXPECT_EQ(b.m_Frame.GetParent(), &world->m_RenderNodes.front().m_Frame);
    C3DVector where;
    // GetPosition is not const, hence the cast. Relative to RootFrame the result is in world
    // terms: A's 10 plus B's own 1 gives 11.
    const_cast<CFrame&>(b.m_Frame).GetPosition(where, RootFrame);
    EXPECT_EQ(where, C3DVector(11, 0, 0));
    EXPECT_EQ(world->m_RenderNodes.front().m_Frame.GetParent(), &world->m_RenderRoot);
    EXPECT_EQ(world->m_RenderNodes.back().m_pMesh, nullptr) << "a mesh name without entry gives no mesh";
    EXPECT_EQ(world->m_CollisionNodes.front().m_pMesh, &collision);

    // FindObject finds only nodes that have a mesh, and FindFrameNode only nodes without one. A is
    // found by the first and not the second, and D the other way round.
    EXPECT_EQ(world->FindObject("D"), nullptr) << "D has no mesh";
    EXPECT_EQ(world->FindFrameNode("D"), &world->m_RenderNodes.back());
    EXPECT_EQ(world->FindObject("A"), &world->m_RenderNodes.front());
    EXPECT_EQ(world->FindFrameNode("A"), nullptr);

    // No cameras in the file: the template alone.
    ASSERT_EQ(world->m_Cameras.size(), 1u);
    EXPECT_EQ(world->m_Cameras[0].m_Name, "Default");
    // The template's near and far planes are 5 and 50000, and the file supplies no camera to
    // change them.
    EXPECT_EQ(world->m_Cameras[0].m_Near, 5.0f);
    EXPECT_EQ(world->m_Cameras[0].m_Far, 50000.0f);
    EXPECT_EQ(world->m_CurrentCamera.m_Name, "Default");
}

// Each case checks that the node walk ends and places every node reachable from the root exactly
// once. The empty name is an ordinary node under the root. A node that is its own parent is never
// reached, so only A is placed. A chain 50000 deep must be placed in full in both trees.
TEST_F(WorldTest, NodeWalksEndAndPlaceEachNodeOnce)
{
    struct Case
    {
        const char* what;
        void (*build)(CDbScene&);
        size_t placed;
    };
    const Case cases[] = {
        {"a node of the empty name under the root", [](CDbScene& s) {
             AddNode(s, "", "");
             AddNode(s, "X", "");
         }, 2},
        {"a node that names itself", [](CDbScene& s) {
             AddNode(s, "A", "");
             AddNode(s, "B", "B");
         }, 1},
        {"a chain of 50000 nodes", [](CDbScene& s) {
             AddNode(s, "n0", "");
             for (int i = 1; i < 50000; ++i)
                 AddNode(s, "n" + std::to_string(i), "n" + std::to_string(i - 1));
         }, 50000},
    };
    for (const Case& c : cases)
    {
        CDbScene scene;
        c.build(scene);
        auto world = Load(scene);
        EXPECT_EQ(world->m_RenderNodes.size(), c.placed) << c.what;
        EXPECT_EQ(world->m_CollisionNodes.size(), c.placed) << c.what;
    }
}

// Meshes built by the first world stay in the shared context maps. The second world loads the same
// mesh name, must get the very same CRenderMesh address, and must log no build line.
TEST_F(WorldTest, ASecondWorldReusesTheMapsWithoutBuildingAgain)
{
    CDbScene scene;
    AddTriangle(scene, "Box");
    AddNode(scene, "A", "", "Box");
    test::DebugCapture capture;
    auto first = Load(scene, "First");
    EXPECT_NE(capture.Text().find("Building collision mesh: Box\n"), std::string::npos);
    const CRenderMesh* built = &context->m_RenderMeshes.at("Box");
    // Clearing between the two loads means the second check sees only the second world's log.
    capture.Clear();
    auto second = Load(scene, "Second");
    EXPECT_EQ(capture.Text().find("Building collision mesh"), std::string::npos) << capture.Text();
    EXPECT_EQ(second->m_RenderNodes.front().m_pMesh, built);
}

TEST_F(WorldTest, RefusedMeshesAreAbsentAndTheirNodesHaveNone)
{
    CDbScene scene;
    // Face index 7 lies beyond the three vertices, so the whole mesh is refused. The log names
    // position 2 in the face list, not the bad value.
    AddTriangle(scene, "Bad").m_FaceIndices[2] = 7;
    AddTriangle(scene, "Good");
    AddNode(scene, "A", "", "Bad");
    AddNode(scene, "B", "", "Good");
    test::DebugCapture capture;
    auto world = Load(scene);
    EXPECT_EQ(context->m_RenderMeshes.count("Bad"), 0u);
    EXPECT_EQ(context->m_CollisionMeshes.count("Bad"), 0u);
    EXPECT_EQ(context->m_RenderMeshes.count("Good"), 1u);
    // Node A names the refused mesh, so it is still placed, but with a null mesh in both trees.
    EXPECT_EQ(world->m_RenderNodes.front().m_pMesh, nullptr);
    EXPECT_EQ(world->m_CollisionNodes.front().m_pMesh, nullptr);
    EXPECT_NE(capture.Text().find("Mesh Bad refused: face index 2 names no vertex"), std::string::npos)
        << capture.Text();
}

// Each camera starts from the template and takes a file value only when it is usable. The template
// keeps the last accepted values, so a refused value falls back to the previous camera's. B
// refuses field of view 0 and near 2 against far 1, and keeps A's 1, 2 and 100. C refuses the NaN
// field of view but takes 3 and 300. D has its field of view 4 and its equal near and far refused,
// and keeps 1, 3 and 300.
TEST_F(WorldTest, CamerasStartFromTheTemplateAndKeepItsValuesForUnusableOnes)
{
    CDbScene scene;
    struct Case
    {
        const char* name;
        float fov, nearPlane, farPlane;
        float expectFov, expectNear, expectFar;
    };
    // The template's field of view is compared exactly, so it must be computed here the same way
    // in float.
    const float fov76 = 3.14159265358979f * 0.42222222f;
    const float nan = std::nanf("");
    const Case cases[] = {
        {"A", 1.0f, 2.0f, 100.0f, 1.0f, 2.0f, 100.0f},
        {"B", 0.0f, 2.0f, 1.0f, 1.0f, 2.0f, 100.0f},   // both refused: the previous camera's values stay
        {"C", nan, 3.0f, 300.0f, 1.0f, 3.0f, 300.0f},
        {"D", 4.0f, 10.0f, 10.0f, 1.0f, 3.0f, 300.0f},
    };
    for (const Case& c : cases)
    {
        CDbCamera& camera = scene.m_Cameras[c.name];
        camera.m_Name = c.name;
        camera.m_FieldOfView = c.fov;
        camera.m_Near = c.nearPlane;
        camera.m_Far = c.farPlane;
    }
    test::DebugCapture capture;
    auto world = Load(scene);
    // Five cameras: the template "Default" first, then the file's four in key order A to D.
    ASSERT_EQ(world->m_Cameras.size(), 5u);
    EXPECT_EQ(world->m_Cameras[0].m_Name, "Default");
    EXPECT_EQ(world->m_Cameras[0].m_FieldOfView, fov76);
    EXPECT_EQ(world->m_Cameras[0].m_CenterX, 320.0f);
    EXPECT_EQ(world->m_Cameras[0].m_Viewport.bottom, 479);
    for (size_t i = 0; i < 4; ++i)
    {
        const CCamera& camera = world->m_Cameras[i + 1];
        EXPECT_EQ(camera.m_Name, cases[i].name);
        EXPECT_EQ(camera.m_FieldOfView, cases[i].expectFov) << cases[i].name;
        EXPECT_EQ(camera.m_Near, cases[i].expectNear) << cases[i].name;
        EXPECT_EQ(camera.m_Far, cases[i].expectFar) << cases[i].name;
        // Even with refused inputs, the derived focal and depth values must stay finite.
        EXPECT_TRUE(std::isfinite(camera.m_FocalX) && std::isfinite(camera.m_DepthScale)) << cases[i].name;
    }
    EXPECT_NE(capture.Text().find("Camera B: field of view 0 refused"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("Camera D: near 10 and far 10 refused"), std::string::npos);
    // Loading cameras does not move the current camera away from the template.
    EXPECT_EQ(world->m_CurrentCamera.m_Name, "Default");
}

// Light values follow the same template rule as cameras. L1's range 0 becomes 1, its attenuation
// -1 becomes 0.000001, and its flags 0x8 are kept. L2 sets range 7. L3's range -1 is refused, so
// it keeps the 7 left in the template by L2.
TEST_F(WorldTest, LightsStartFromTheOmniTemplate)
{
    CDbScene scene;
    CDbLight& first = scene.m_Lights["L1"];
    first.m_Name = "L1";
    first.m_Range = 0.0f;
    first.m_Attenuation2 = -1.0f;
    first.m_Flags = 0x8;
    CDbLight& second = scene.m_Lights["L2"];
    second.m_Name = "L2";
    second.m_Range = 7.0f;
    CDbLight& third = scene.m_Lights["L3"];
    third.m_Name = "L3";
    third.m_Range = -1.0f;
    auto world = Load(scene);
    ASSERT_EQ(world->m_Lights.size(), 3u);
    EXPECT_EQ(world->m_Lights[0].m_fRange, 1.0f);
    EXPECT_EQ(world->m_Lights[0].m_fAttenuation2, 0.000001f);
    EXPECT_EQ(world->m_Lights[0].m_nKindFlags, 0x8u);
    EXPECT_EQ(world->m_Lights[1].m_fRange, 7.0f);
    EXPECT_EQ(world->m_Lights[2].m_fRange, 7.0f) << "the previous light's range stays in the template";
    EXPECT_EQ(world->m_Lights[2].m_Name, "L3");

    // SetupDefaultLight fills a light with the template's own starting values, checked here
    // directly.
    CLight omni;
    SetupDefaultLight(omni);
    EXPECT_EQ(omni.m_Name, "Omni");
    EXPECT_EQ(omni.m_nKindFlags, 16u);
    EXPECT_NEAR(omni.m_Ambient.r, 100.0f / 255.0f, 1e-6f);
    EXPECT_EQ(omni.m_Ambient.a, 1.0f);
    EXPECT_EQ(omni.m_Specular.a, 0.0f);
    EXPECT_EQ(omni.m_Specular.g, 1.0f);

    world->AddLights();
    // The count is summed over both mesh renderers, so the check holds whichever of them receives
    // the lights.
    EXPECT_EQ(context->m_MeshRendererSoftware.m_Lights.size() + context->m_MeshRendererDirect3D.m_Lights.size(), 3u);
}

TEST_F(WorldTest, RenderAllSetsTheDeviceTransformsFromTheCamera)
{
    // Hardware mode and a recording viewport make RenderAll issue device calls. The calls made
    // while loading are cleared, so only those of the render are counted.
    CCore::GetCore()->SetHardware(true);
    RecordingViewport viewport;
    SetD3DViewport(&viewport);
    CDbScene scene;
    AddTriangle(scene, "Box");
    AddNode(scene, "A", "", "Box");
    auto world = Load(scene);
    device.ClearCalls();
    world->RenderAll(false);
    ASSERT_EQ(device.Texts(), (std::vector<std::string>{"transform 1", "transform 2", "transform 3"}));
    EXPECT_EQ(viewport.sets, 1);
    EXPECT_EQ(viewport.last.dwWidth, 640u);
    // The third transform call carries the projection matrix.
    const D3DMATRIX& p = device.calls[2].matrix;
    const CCamera& camera = world->m_CurrentCamera;
    // The near plane's corners: the projection maps them to the unit square.
    const float x1 = (639.0f - 320.0f) * camera.m_InvFocalX * 5.0f, x0 = -320.0f * camera.m_InvFocalX * 5.0f;
    // The terms have the form of a perspective matrix with near 5 and far 50000. _11 is
    // 2·near/(x1−x0), which gives 10/(x1−x0). _33 is far/(far−near), that is 50000/49995, and _43
    // is −near times that.
    EXPECT_FLOAT_EQ(p._11, 10.0f / (x1 - x0));
    EXPECT_FLOAT_EQ(p._31, (x1 + x0) / (x1 - x0));
    EXPECT_FLOAT_EQ(p._33, 50000.0f / 49995.0f);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_FLOAT_EQ(p._43, -5.0f * 50000.0f / 49995.0f);
    // The first call's matrix has 1 at both diagonal entries checked.
    EXPECT_EQ(device.calls[0].matrix._11, 1.0f);
    EXPECT_EQ(device.calls[0].matrix._44, 1.0f);

    device.ClearCalls();
    // Making the view transform fail: the call sequence stops at the failing second call, and no
    // projection is set.
    device.failTransform = D3DTRANSFORMSTATE_VIEW;
    world->Render(false);
    EXPECT_EQ(device.Texts(), (std::vector<std::string>{"transform 1", "transform 2"})) << "a failure ends the set-up";
    // The viewport is a local, so it is unset before this test returns.
    SetD3DViewport(nullptr);
}

TEST_F(WorldTest, AnObjectWithoutStorageForItsArraysIsSkippedWithOneLine)
{
    CCore::GetCore()->SetHardware(true);
    CDbScene scene;
    CDbMesh& big = AddTriangle(scene, "Big");
    // The resize keeps the first three vertices and pads with zeros; the vertex count is raised to
    // match.
    big.m_Vertices.resize(60000, C3DVector(0, 0, 0));
    big.m_VertexCount = 60000;
    AddNode(scene, "A", "", "Big");
    auto world = Load(scene);
    ASSERT_NE(world->FindObject("A"), nullptr);
    test::DebugCapture capture;
    {
        // The renderer's position arrays for 60000 positions: 61440 entries of 16 bytes.
        test::AllocationRefusal refuse((61440 + 5) * 16);
        world->RenderAll(false);
    }
    // The render must log exactly one line naming the skipped object, and must leave the Direct3D
    // renderer's diffuse mode at none.
    EXPECT_EQ(capture.Text(), "Object A skipped: no storage for its arrays\n");
    EXPECT_EQ(context->m_MeshRendererDirect3D.diffuseMode, RENDER_MODE_NONE);
}
