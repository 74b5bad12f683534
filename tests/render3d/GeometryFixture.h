// Small worlds for the geometry stage: meshes described in code, written as a .db file, loaded by
// the world loader, and a renderer and a camera (the world template's: 640 x 480, at the origin
// looking along +z, near 5, far 50000) to put them through.
#pragma once
#include "RenderFixture.h"
#include "support/Raster.h"

#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"

#include <sstream>
#include <string>
#include <vector>

namespace render3dtest
{
struct MeshDesc
{
    std::vector<C3DVector> vertices;
    std::vector<uint16_t> faces;
    std::vector<C3DVector> cornerNormals; // one per corner; empty: (0, 0, -1) everywhere
    C3DVector centre;                      // the box: axis-aligned around the centre
    C3DVector halves{1000.0f, 1000.0f, 1000.0f};
    std::vector<CDbPair> texCoords; // one per corner, or none
};

// A cube of side 2h around c, its faces wound so that their planes face outwards.
inline MeshDesc Cube(const C3DVector& c, float h)
{
    MeshDesc d;
    for (int i = 0; i < 8; ++i)
        d.vertices.push_back(C3DVector(c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)));
    d.faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    d.centre = c;
    d.halves = C3DVector(h, h, h);
    return d;
}

class GeometryTest : public RecordingTest
{
  protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        // The reference form of the geometry passes unless a test presents another processor.
        features = std::make_unique<test::ScopedCpuFeatures>(CPU_FEATURE_FPU);
        data = std::make_unique<DataFolder>();
        InitQuietly();
        SetupDefaultCamera(camera, 640, 480);
    }
    void TearDown() override
    {
        worlds.clear();
        data.reset();
        features.reset();
        RecordingTest::TearDown();
    }

    void AddMesh(const std::string& name, const MeshDesc& d, const C3DVector& position = C3DVector(),
                 const std::string& parent = "")
    {
        CDbMesh& m = scene.m_Meshes[name];
        m.m_Name = name;
        m.m_Vertices = d.vertices;
        m.m_VertexCount = uint32_t(d.vertices.size());
        m.m_FaceIndices = d.faces;
        m.m_FaceCount = uint32_t(d.faces.size() / 3);
        m.m_CornerCount = uint32_t(d.faces.size());
        m.m_FaceMaterials.assign(m.m_FaceCount, 0);
        m.m_MaterialNames = {"Paint"};
        m.m_CornerNormals = d.cornerNormals.empty() ? std::vector<C3DVector>(d.faces.size(), C3DVector(0, 0, -1))
                                                    : d.cornerNormals;
        m.m_TexCoords1 = d.texCoords;
        m.m_Box.m_Center = d.centre;
        m.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
        m.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
        m.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
        m.m_Box.m_HalfLength[0] = d.halves.x;
        m.m_Box.m_HalfLength[1] = d.halves.y;
        m.m_Box.m_HalfLength[2] = d.halves.z;
        m.m_Box.m_Radius = std::sqrt(d.halves.SquaredLength());
        CDbNode& n = scene.m_Nodes[name];
        n.m_Name = name;
        n.m_ParentName = parent;
        n.m_MeshName = name;
        n.m_Position = position;
    }

    // Writes the scene, loads it as a world and answers it.
    CWorld3D& Load()
    {
        std::ostringstream out(std::ios::binary);
        WriteDbScene(out, scene);
        const std::string name = "World" + std::to_string(worlds.size());
        data->Put("db/" + name + ".db", out.str());
        worlds.push_back(std::make_unique<CWorld3D>(("db\\" + name + ".db").c_str(), context.get()));
        EXPECT_TRUE(worlds.back()->Load());
        return *worlds.back();
    }

    static CRenderNode& Node(CWorld3D& world, const std::string& name)
    {
        CRenderNode* node = world.FindObject(name.c_str());
        EXPECT_NE(node, nullptr) << name;
        return *node;
    }

    std::unique_ptr<test::ScopedCpuFeatures> features;
    std::unique_ptr<DataFolder> data;
    CDbScene scene;
    std::vector<std::unique_ptr<CWorld3D>> worlds;
    CCamera camera;
};
} // namespace render3dtest
