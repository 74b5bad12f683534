// The collision code on the meshes of arbitrary .db files: each mesh's collision tree is built over its
// faces, its faces are tried by the contact tests, and boxes and a hull are fitted to its vertices. Face
// indices, face counts and plane arrays come straight from the file and must be checked before use.
#include "display/DirectXException.h"
#include "math3d/BoundingVolumes.h"
#include "math3d/CollisionTree.h"
#include "math3d/Contact.h"
#include "math3d/ConvexHull.h"
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"

#include <algorithm>
#include <cstdint>
#include <list>

namespace
{
std::vector<CPlane> Planes(const std::vector<CDbPlane>& planes)
{
    std::vector<CPlane> out;
    for (const CDbPlane& p : planes)
        out.emplace_back(C3DVector(p.x, p.y, p.z), p.d);
    return out;
}

void TryMesh(const CDbMesh& mesh)
{
    const std::vector<CPlane> facePlanes = Planes(mesh.m_FacePlanes), edgePlanes = Planes(mesh.m_EdgePlanes);
    CMeshGeometry g;
    g.m_pVertices = mesh.m_Vertices.data();
    g.m_VertexCount = mesh.m_Vertices.size();
    g.m_pFaceIndices = mesh.m_FaceIndices.data();
    g.m_IndexCount = mesh.m_FaceIndices.size();
    g.m_FaceCount = mesh.m_FaceCount;
    g.m_pFacePlanes = facePlanes.data();
    g.m_FacePlaneCount = facePlanes.size();
    g.m_pEdgePlanes = edgePlanes.data();
    g.m_EdgePlaneCount = edgePlanes.size();
    // Any 16-bit array of the file will do as vertex-group counts.
    g.m_pGroupCounts = mesh.m_ArrayD.data();
    g.m_GroupCount = mesh.m_ArrayD.size();

    CCollisionNode* root = nullptr;
    BuildCollisionTree(g, root, 1);
    std::vector<uint16_t> faces;
    if (root)
        FindLeafElements(root, root->m_Box, faces);
    // Every face the file claims, and a few beyond, through every face test.
    const uint32_t last = std::min<uint32_t>(mesh.m_FaceCount + 2, 512);
    const C3DVector a(0.5f, 0.5f, 10.0f), b(0.5f, 0.5f, -10.0f);
    for (uint32_t f = 0; f < last; ++f)
    {
        CContactPoint point;
        CContactPair pair;
        IntersectSegmentMeshFace(point, a, b, g, uint16_t(f), 3);
        SphereMeshFaceContact(point, C3DVector(0.2f, 0.1f, 0.3f), 1.0f, g, uint16_t(f), 15, 0.01f);
        SweepSphereMeshFace(pair, a, b, 0.5f, g, uint16_t(f));
    }
    delete root;

    std::vector<C3DVector> points(mesh.m_Vertices.begin(),
                                  mesh.m_Vertices.begin() + std::min<size_t>(mesh.m_Vertices.size(), 300));
    COrientedBox box;
    FitOrientedBox(box, points);
    std::list<CFrame> groups(std::min<size_t>(mesh.m_ArrayD.size(), 8));
    CFrame space;
    FitMeshBoxInFrame(box, space, groups, g);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader in(data, size);
    CDbScene scene;
    try
    {
        scene.Load(in);
    }
    catch (const Aldane::CException&)
    {
        return 0;
    }
    for (const auto& [name, mesh] : scene.m_Meshes)
        TryMesh(mesh);
    return 0;
}
