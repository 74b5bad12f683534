// A 3D world built from one .db file, created and owned by the render context.
//
// Loading enters the file's textures, materials and meshes into the render context's name maps
// (an entry already there stays as it is), builds two trees of frame nodes from the hierarchy (one
// over the render meshes, one over the collision meshes), and turns the cameras and lights into
// runtime cameras and lights, each starting from a template. The world then hands its objects to
// the Direct3D or the software mesh renderer.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "render3d/direct3d/Materials.h"
#include "scene3d/Mesh.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class CRenderContext;
class CDbScene;

// One placed object: its frame (under its parent node's frame or a root), the .db node's name
// and flags, and its mesh from the world's map (null when the map had none of that name).
class CRenderNode
{
  public:
    CRenderNode(CMesh* mesh, CFrame* parent, const std::string& name, const C3DMatrix& rotation,
                const C3DVector& position, float scale, uint32_t flags);
    CRenderNode(const CRenderNode&) = delete;
    CRenderNode& operator=(const CRenderNode&) = delete;

    CFrame m_Frame;
    std::string m_Name;
    uint32_t m_nWord = 0;
    uint32_t m_nFlags = 0;
    CMesh* m_pMesh = nullptr;
};

class CWorld3D
{
  public:
    CWorld3D(const char* fileName, CRenderContext* owner);
    CWorld3D(const CWorld3D&) = delete;
    CWorld3D& operator=(const CWorld3D&) = delete;

    // Reads the data file of the world's name and builds everything: false when it cannot be
    // opened (nothing changes). A file the .db reader refuses throws its exception; the file is
    // closed on every path.
    bool Load();
    // What Load builds from the scene it read: textures, materials, render and collision meshes
    // in the owner's maps, the two node trees, the cameras and the lights.
    void Build(const CDbScene& scene);

    // A collision mesh for each .db mesh whose name the map does not hold yet ("Building
    // collision mesh: %s"), with its collision tree.
    void BuildCollisionMeshes(const CDbScene& scene, std::map<std::string, CCollisionMesh>& meshes);
    // The node walks from the root over one map: each node is placed once, after its parent and
    // before its children (children in key order); a node whose parent names no node is left out.
    void LinkNodesFirstMap(const CDbScene& scene, std::map<std::string, CRenderMesh>& meshes);
    void LinkNodesSecondMap(const CDbScene& scene, std::map<std::string, CCollisionMesh>& meshes);

    // Hands every light to the mesh renderer of the current path.
    void AddLights();
    // The first render node with a mesh whose name is the text (bytes compared), or null.
    CRenderNode* FindObject(const char* name);
    // The first render node without a mesh whose name is the text, or null.
    CRenderNode* FindFrameNode(const char* name);

    // Draws one node through the current path's renderer; a node without a mesh draws nothing.
    void RenderObject(CRenderNode* node, bool deformable);
    void RenderNamed(const char* name, bool deformable);
    // The device's transforms from the current camera, then every render node in list order.
    void RenderAll(bool deformable);
    // The device's transforms, then the render node of each collision node's mesh name.
    void Render(bool deformable);

    CRenderContext* m_pOwner;
    CFrame m_RenderRoot;
    std::list<CRenderNode> m_RenderNodes;
    uint32_t m_nRenderWord = 0;
    CFrame m_CollisionRoot;
    std::list<CRenderNode> m_CollisionNodes;
    uint32_t m_nCollisionWord = 0;
    CCamera m_CurrentCamera;
    std::string m_Name;
    std::vector<CCamera> m_Cameras;
    std::vector<CLight> m_Lights;

  private:
    template <typename Mesh>
    void LinkNodes(const CDbScene& scene, std::map<std::string, Mesh>& meshes, CFrame& root,
                   std::list<CRenderNode>& nodes);
    void BuildCameras(const CDbScene& scene);
    void BuildLights(const CDbScene& scene);
    void SetDeviceTransforms();
};

// The template camera of a world: centred on the screen, the whole screen as viewport, a field
// of view of 76 degrees, near 5, far 50000, named "Default".
void SetupDefaultCamera(CCamera& camera, int32_t width, int32_t height);
// The template light of a world: "Omni" (see CWorld3D::Load).
void SetupDefaultLight(CLight& light);
