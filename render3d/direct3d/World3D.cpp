/*
 * Reads a .db scene through the core's file manager and builds a world from it, then draws its
 * objects. Build fills the owner's texture, material and mesh maps in that order, because each
 * stage looks up the one before it, and then links two node trees whose nodes point into those
 * maps. Cameras and lights each start from a template, and camera values that fail the range
 * checks fall back to the working camera's. Every draw call picks the Direct3D or the software
 * mesh renderer again through HardwarePath. On the Direct3D path, SetDeviceTransforms loads the
 * current camera's projection before the objects are handed over.
 */
#include "render3d/direct3d/World3D.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "display/Direct3D.h"
#include "display/DirectXException.h"
#include "platform/files/Reader.h"
#include "render3d/direct3d/RenderContext.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"

#include <cmath>
#include <new>
#include <set>

namespace
{
// In radians, about 1.3265; SetupDefaultCamera hands it to SetProjection.
constexpr float kDefaultFieldOfView = 3.14159265358979f * 0.42222222f; // 76 degrees
constexpr float kDefaultNear = 5.0f;
constexpr float kDefaultFar = 50000.0f;
// Exclusive upper bound of a camera record's field of view in BuildCameras.
constexpr float kPi = 3.14159265358979f;

// Object flags of the geometry stage.
constexpr uint32_t kObjectBase = 0x700000;
constexpr uint32_t kObjectDeformable = 0x1000000;
// This value holds the kObjectDeformable bit, so a mesh with moved vertices is drawn with the
// deformable bit set even when the caller passes false.
constexpr uint32_t kObjectMovedVertices = 0x1080000;
// Lighting and specular are cleared together in RenderObject when the Direct3D renderer holds no
// lights. That skips PrepareLights and both colour stages.
constexpr uint32_t kObjectLighting = 0x400000;
constexpr uint32_t kObjectSpecular = 0x800000;
// Set once ComputeSpecular or ComputeDiffuse has handed back its colours, so the draw knows which
// colour arrays are filled.
constexpr uint32_t kObjectSpecularColors = 0x40000;
constexpr uint32_t kObjectDiffuseColors = 0x20000;
// When a stage call has put this bit into the flags, an object drawn without lighting still gets
// kObjectDiffuseColors.
constexpr uint32_t kObjectDefaultColors = 0x10000000;
// RenderObject skips every stage after Transform when clipAnd has any of these bits.
constexpr uint32_t kClipOutside = 0x3F;

// No core counts as the software path. Every caller asks again, so a change of the core's mode
// takes effect on the next call.
bool HardwarePath()
{
    CCore* core = CCore::GetCore();
    return core && core->IsHardware();
}

// BuildCameras refuses a placement that has a NaN or infinite component.
bool Finite(const C3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const CQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

// The rotation matrix becomes a quaternion for the frame; m_nWord keeps its 0.
CRenderNode::CRenderNode(CMesh* mesh, CFrame* parent, const std::string& name, const C3DMatrix& rotation,
                         const C3DVector& position, float scale, uint32_t flags)
    : m_Frame(parent, position, CQuaternion(rotation), scale), m_Name(name), m_nFlags(flags), m_pMesh(mesh)
{
}

CWorld3D::CWorld3D(const char* fileName, CRenderContext* owner)
    : m_pOwner(owner), m_Name(fileName ? fileName : "")
{
}

void SetupDefaultCamera(CCamera& camera, int32_t width, int32_t height)
{
    camera.SetCenter(float(width) * 0.5f, float(height) * 0.5f);
    CScreenRect viewport;
    viewport.top = 0;
    // Right and bottom are inclusive. A 640 x 480 screen gives a centre of (320, 240) and a
    // viewport of 0..639 by 0..479.
    viewport.bottom = height - 1;
    viewport.right = width - 1;
    viewport.left = 0;
    camera.SetViewport(viewport);
    camera.SetProjection(kDefaultFieldOfView, width, height, width, height);
    camera.SetNear(kDefaultNear);
    camera.SetFar(kDefaultFar);
    camera.m_Name = "Default";
}

void SetupDefaultLight(CLight& light)
{
    light.m_Name = "Omni";
    light.m_nKindFlags = 16;
    light.m_Diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    ArgbToColor(0xFF646464u, light.m_Ambient);
    ArgbToColor(0x00FFFFFFu, light.m_Specular);
    light.m_fRange = 1.0f;
    light.m_fAttenuation1 = 0.0f;
    light.m_fAttenuation2 = 0.000001f;
    light.m_fConeAngle = 1.0f;
    // The cosine is taken of the same 1.0 radian as the cone angle, so changing one needs the
    // other changed too.
    light.m_fConeCosine = std::cos(1.0f);
    light.m_fExponent = 4.0f;
}

bool CWorld3D::Load()
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    std::istream* in =
        files ? files->OpenStream(m_Name.c_str(), FILE_STREAM_IN | FILE_STREAM_BINARY) : nullptr;
    // With no core, no file manager, no stream or no owner, Load returns false with nothing built;
    // a stream that did open is closed first.
    if (!in || !m_pOwner)
    {
        if (in)
            files->CloseStream(in);
        return false;
    }
    CDbScene scene;
    // Any exception, from the reader or from Build, closes the stream and is rethrown. Whatever
    // Build entered into the owner's maps before it threw stays there.
    try
    {
        CStreamSource source(*in);
        CReader reader(source);
        scene.Load(reader);
        Build(scene);
    }
    catch (...)
    {
        files->CloseStream(in);
        throw;
    }
    files->CloseStream(in);
    return true;
}

void CWorld3D::Build(const CDbScene& scene)
{
    CRenderContext& owner = *m_pOwner;
    // Textures come first because ConvertDbMaterial looks them up in the owner's texture map. A
    // texture name already in the map, from this file or an earlier one, is loaded once; a
    // material without a texture name adds nothing.
    for (const auto& [name, material] : scene.m_Materials)
    {
        if (material.m_TextureName.empty())
            continue;
        auto [entry, added] = owner.m_Textures.try_emplace(material.m_TextureName);
        if (added)
            entry->second.Load(material);
    }
    for (const auto& [name, material] : scene.m_Materials)
    {
        // Keyed by the record's own m_Name, not the scene map's key. An existing material of that
        // name keeps its converted values.
        auto [entry, added] = owner.m_Materials.try_emplace(material.m_Name);
        if (added)
            ConvertDbMaterial(material, entry->second, owner.m_Textures);
    }
    for (const auto& [name, mesh] : scene.m_Meshes)
    {
        auto [entry, added] = owner.m_RenderMeshes.try_emplace(mesh.m_Name);
        // A mesh that fails to build leaves no entry, so nodes naming it get a null mesh and draw
        // nothing.
        if (added && !BuildRenderMesh(mesh, entry->second, owner.m_Materials, MESH_BUILD_RENDER))
            owner.m_RenderMeshes.erase(entry);
    }
    // The meshes must exist before the links. Each node keeps a pointer into a map entry, and
    // std::map keeps that entry in place as other entries are added.
    BuildCollisionMeshes(scene, owner.m_CollisionMeshes);
    LinkNodesFirstMap(scene, owner.m_RenderMeshes);
    LinkNodesSecondMap(scene, owner.m_CollisionMeshes);
    BuildCameras(scene);
    BuildLights(scene);
}

void CWorld3D::BuildCollisionMeshes(const CDbScene& scene, std::map<std::string, CCollisionMesh>& meshes)
{
    for (const auto& [name, record] : scene.m_Meshes)
    {
        auto [entry, added] = meshes.try_emplace(record.m_Name);
        if (!added)
            continue;
        LogPrintf("Building collision mesh: %s", record.m_Name.c_str());
        CCollisionMesh& mesh = entry->second;
        // A failed build removes the entry, so only built meshes get a tree and can be linked.
        if (!BuildMesh(record, mesh, MESH_BUILD_COLLISION | MESH_BUILD_RENDER))
        {
            meshes.erase(entry);
            continue;
        }
        BuildCollisionTree(mesh.Geometry(), mesh.m_pTree, 1);
    }
}

template <typename Mesh>
void CWorld3D::LinkNodes(const CDbScene& scene, std::map<std::string, Mesh>& meshes, CFrame& root,
                         std::list<CRenderNode>& nodes)
{
    // The children of each parent name, in key order.
    std::map<std::string, std::vector<const CDbNode*>> children;
    // Grouping by parent name means the walk reaches only nodes whose chain of parents ends at an
    // empty parent name. A node hanging under a name that no placed node carries is never reached.
    for (const auto& [key, node] : scene.m_Nodes)
        children[node.m_ParentName].push_back(&node);

    // Depth first from the root's children, each node placed once: a node that names itself or
    // an ancestor as its parent cannot bring the walk back.
    std::set<const CDbNode*> placed;
    // The frame of the first node of the list under each name.
    std::map<std::string, CFrame*> frames;
    // Seeded with the nodes already in the list. Because emplace keeps the first frame of a name,
    // a parent name shared by several nodes resolves to the first of them.
    for (CRenderNode& n : nodes)
        frames.emplace(n.m_Name, &n.m_Frame);
    // Each entry holds a child list and the index of the next child to visit: an explicit stack in
    // place of recursion.
    std::vector<std::pair<const std::vector<const CDbNode*>*, size_t>> stack;
    auto top = children.find("");
    if (top != children.end())
        stack.emplace_back(&top->second, 0);
    while (!stack.empty())
    {
        // The index is advanced before any push below, since emplace_back may move the stack's
        // elements and leave these references dangling.
        auto& [list, next] = stack.back();
        if (next == list->size())
        {
            stack.pop_back();
            continue;
        }
        const CDbNode& node = *(*list)[next++];
        // A node listed twice, or reached again, is skipped. For example, with A under the root
        // and B and C under A, A is placed, then B, then C, and the stack empties.
        if (!placed.insert(&node).second)
            continue;

        auto mesh = meshes.find(node.m_MeshName);
        // The root is used when the parent name is empty or has no placed frame.
        CFrame* parent = &root;
        if (!node.m_ParentName.empty())
        {
            auto found = frames.find(node.m_ParentName);
            if (found != frames.end())
                parent = found->second;
        }
        C3DMatrix rotation;
        rotation.SetQuaternion(node.m_Rotation);
        // std::list keeps earlier nodes where they are, so the frame addresses stored in frames
        // stay valid as nodes are added.
        nodes.emplace_back(mesh == meshes.end() ? nullptr : &mesh->second, parent, node.m_Name, rotation,
                           node.m_Position, node.m_Scale, node.m_Flags);
        frames.emplace(node.m_Name, &nodes.back().m_Frame);

        auto below = children.find(node.m_Name);
        if (below != children.end())
            stack.emplace_back(&below->second, 0);
    }
}

void CWorld3D::LinkNodesFirstMap(const CDbScene& scene, std::map<std::string, CRenderMesh>& meshes)
{
    LinkNodes(scene, meshes, m_RenderRoot, m_RenderNodes);
}

void CWorld3D::LinkNodesSecondMap(const CDbScene& scene, std::map<std::string, CCollisionMesh>& meshes)
{
    LinkNodes(scene, meshes, m_CollisionRoot, m_CollisionNodes);
}

void CWorld3D::BuildCameras(const CDbScene& scene)
{
    CCore* core = CCore::GetCore();
    // Without a core, the template camera is set up for 640 x 480.
    const int32_t width = core ? core->GetScreenWidth() : 640;
    const int32_t height = core ? core->GetScreenHeight() : 480;
    CCamera camera;
    SetupDefaultCamera(camera, width, height);
    // The template is always the first camera, so m_CurrentCamera starts as the template.
    m_Cameras.push_back(camera);
    for (const auto& [key, record] : scene.m_Cameras)
    {
        // Values that would give infinite depth terms or focal lengths keep the template's.
        float fieldOfView = record.m_FieldOfView;
        // Accepted only strictly between 0 and pi radians; NaN fails the test.
        if (!(std::isfinite(fieldOfView) && fieldOfView > 0.0f && fieldOfView < kPi))
        {
            LogPrintf("Camera %s: field of view %g refused", record.m_Name.c_str(), double(fieldOfView));
            // The working camera is reused across records, so the fallback is the value it holds
            // at that point, which is the template's for the first record.
            fieldOfView = camera.m_FieldOfView;
        }
        float nearPlane = record.m_Near, farPlane = record.m_Far;
        // Far must exceed both near and 1. Near 5 with far 50000 passes; near 10 with far 10
        // fails; near 0.5 with far 0.8 fails because 0.8 is not above 1.
        if (!(std::isfinite(nearPlane) && std::isfinite(farPlane) && farPlane > std::max(nearPlane, 1.0f)))
        {
            LogPrintf("Camera %s: near %g and far %g refused", record.m_Name.c_str(), double(nearPlane),
                      double(farPlane));
            nearPlane = camera.m_Near;
            farPlane = camera.m_FarDistance;
        }
        CQuaternion orientation = record.m_Orientation;
        C3DVector position = record.m_Position;
        // A non-finite value in either one refuses both. The replacements come from the working
        // camera's frame, taken relative to the root frame.
        if (!Finite(orientation) || !Finite(position))
        {
            LogPrintf("Camera %s: placement refused", record.m_Name.c_str());
            camera.m_Frame.GetOrientation(orientation, RootFrame);
            camera.m_Frame.GetPosition(position, RootFrame);
        }
        camera.Assign(record.m_Name, fieldOfView, nearPlane, farPlane, orientation, position);
        m_Cameras.push_back(camera);
    }
    m_CurrentCamera = m_Cameras.front();
}

void CWorld3D::BuildLights(const CDbScene& scene)
{
    CLight light;
    SetupDefaultLight(light);
    for (const auto& [key, record] : scene.m_Lights)
    {
        // The same light is converted record after record with no reset to the template between
        // them. m_Lights holds only the file's lights, so it is empty when the file has none.
        ConvertDbLight(record, light);
        m_Lights.push_back(light);
    }
}

void CWorld3D::AddLights()
{
    if (!m_pOwner)
        return;
    // The renderer receives the addresses of m_Lights' elements.
    CMeshRenderer& renderer = HardwarePath() ? m_pOwner->m_MeshRendererDirect3D : m_pOwner->m_MeshRendererSoftware;
    for (const CLight& light : m_Lights)
        renderer.AddLight(&light);
}

CRenderNode* CWorld3D::FindObject(const char* name)
{
    // Linear search in placement order, over the render tree only.
    for (CRenderNode& node : m_RenderNodes)
        if (node.m_pMesh && node.m_Name == (name ? name : ""))
            return &node;
    return nullptr;
}

CRenderNode* CWorld3D::FindFrameNode(const char* name)
{
    for (CRenderNode& node : m_RenderNodes)
        if (!node.m_pMesh && node.m_Name == (name ? name : ""))
            return &node;
    return nullptr;
}

void CWorld3D::RenderObject(CRenderNode* node, bool deformable)
{
    if (!node || !node->m_pMesh || !m_pOwner)
        return;
    // Every caller here passes a node of m_RenderNodes, whose mesh points into the owner's
    // CRenderMesh map; this cast relies on that.
    const CRenderMesh& mesh = static_cast<const CRenderMesh&>(*node->m_pMesh);
    CCamera& camera = m_CurrentCamera;
    CFrame& frame = node->m_Frame;
    if (!HardwarePath())
    {
        // Running out of storage skips the object with a log line; any other exception leaves the
        // call.
        try
        {
            m_pOwner->m_MeshRendererSoftware.DrawSoftware(camera, frame, mesh,
                                                          kObjectBase | (deformable ? kObjectDeformable : 0), 0);
        }
        catch (const std::bad_alloc&)
        {
            LogPrintf("Object %s skipped: no storage for its arrays", node->m_Name.c_str());
        }
        return;
    }

    CMeshRenderer& r = m_pOwner->m_MeshRendererDirect3D;
    r.objectNumber = 0;
    // Bits 1 and 2 of the camera mode move to bits 9 and 10, so mode 6 adds 0x600.
    uint32_t flags = kObjectBase | (deformable ? kObjectDeformable : 0) |
                     ((mesh.flags & MESH_MOVED_VERTICES) ? kObjectMovedVertices : 0) | ((camera.m_Mode & 6) << 8);
    if (r.m_Lights.empty())
        flags &= ~(kObjectLighting | kObjectSpecular);
    try
    {
        r.Transform(camera, frame, mesh, flags);
        // Transform sets clipAnd. With an outside bit set, no further stage runs, but EndObject
        // and ResetObjectState still do.
        if (!(r.clipAnd & kClipOutside))
        {
            r.PrepareMaterials(mesh, flags);
            flags |= r.GenerateTexCoords(camera, frame, mesh, flags);
        }
        if (!(r.clipAnd & kClipOutside))
        {
            if (mesh.flags & MESH_LIT)
            {
                if (r.diffuseMode != RENDER_MODE_NONE)
                {
                    flags |= r.GetDiffuseFlag(camera, frame, mesh, flags);
                    r.diffuse = r.diffuseColors.data();
                }
                if (flags & kObjectLighting)
                {
                    // The time spent in the lighting stages is added to lightingTime in seconds;
                    // specular is computed before diffuse.
                    const double start = GetClockSeconds();
                    r.PrepareLights(camera, frame, mesh, flags);
                    if (flags & kObjectSpecular)
                    {
                        r.specular = r.ComputeSpecular(camera, frame, mesh, flags);
                        flags |= kObjectSpecularColors;
                    }
                    r.diffuse = r.ComputeDiffuse(camera, frame, mesh, flags);
                    flags |= kObjectDiffuseColors;
                    r.lightingTime += GetClockSeconds() - start;
                }
                else if (r.diffuse || (flags & kObjectDefaultColors))
                    flags |= kObjectDiffuseColors;
                // Fog is applied only to lit meshes.
                if (r.fogMode != RENDER_MODE_NONE)
                    flags |= r.ComputeFog(camera, frame, mesh, flags);
            }
            r.DrawDirect3D(camera, mesh, flags);
        }
    }
    catch (const std::bad_alloc&)
    {
        LogPrintf("Object %s skipped: no storage for its arrays", node->m_Name.c_str());
    }
    // These run after a drawn, culled or storage-skipped object; any other exception passes over
    // them.
    r.EndObject();
    r.ResetObjectState();
}

void CWorld3D::RenderNamed(const char* name, bool deformable) { RenderObject(FindObject(name), deformable); }

void CWorld3D::SetDeviceTransforms()
{
    IDirect3DDevice3* device = GetD3DDevice();
    if (!HardwarePath() || !device)
        return;
    CCamera& camera = m_CurrentCamera;
    try
    {
        // If the viewport call throws, the device keeps its former transforms.
        CDirect3DViewport::Viewport(camera.m_Viewport);
    }
    catch (const Aldane::CException&)
    {
        return;
    }
    const float n = camera.m_Near, f = camera.m_Far;
    // The viewport's corners on the near plane, in view space.
    C3DVector topLeft, bottomRight;
    // Screen points with rhw 1/near unproject onto the near plane, giving the frustum's left, top,
    // right and bottom there.
    camera.Unproject(topLeft, C3DVector(float(camera.m_Viewport.left), float(camera.m_Viewport.top), 1.0f / n));
    camera.Unproject(bottomRight,
                     C3DVector(float(camera.m_Viewport.right), float(camera.m_Viewport.bottom), 1.0f / n));
    // Also returns when near or far is NaN.
    if (!(f > n))
        return;
    const float x0 = topLeft.x, y0 = topLeft.y, x1 = bottomRight.x, y1 = bottomRight.y;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection{};
    projection._11 = 2.0f * n / (x1 - x0);
    projection._22 = 2.0f * n / (y1 - y0);
    projection._31 = (x1 + x0) / (x1 - x0);
    projection._32 = (y1 + y0) / (y1 - y0);
    // Depth runs from 0 at near to 1 at far. With n 5 and f 50000, _33 is about 1.0001 and _43
    // about -5.0005, so z 5 gives (5 x 1.0001 - 5.0005) / 5, which is 0.
    projection._33 = f / (f - n);
    projection._34 = 1.0f;
    projection._43 = -n * f / (f - n);
    // World and view are identity, so the projection alone maps the view-space coordinates. If
    // either call fails, the projection is left unchanged.
    D3DMATRIX world = identity, view = identity;
    if (FAILED(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world)) ||
        FAILED(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view)))
        return;
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

void CWorld3D::RenderAll(bool deformable)
{
    SetDeviceTransforms();
    for (CRenderNode& node : m_RenderNodes)
        RenderObject(&node, deformable);
}

void CWorld3D::Render(bool deformable)
{
    SetDeviceTransforms();
    // Each collision node with a mesh draws the first render node named like its mesh. A mesh used
    // by several collision nodes draws that render node each time, and a name that no render node
    // has draws nothing.
    for (CRenderNode& node : m_CollisionNodes)
        if (node.m_pMesh)
            RenderNamed(node.m_pMesh->name.c_str(), deformable);
}
