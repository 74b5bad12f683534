// The .db reader on arbitrary bytes: a scene that loads is written again and must read back to the
// same bytes; the report must not fail on it. Every mesh it reads is then built with every part
// (collision data, render data, marks) and the 3D world is built from the scene, and the scene is
// compacted: a refused mesh is an answer, anything read outside an array is a fault. Every object
// of the world is then put through the geometry stage (transform, lights, texture coordinates, fog)
// and drawn as a wireframe, from cameras that the input's bytes place.
#include "core/Exception.h"
#include "display/Surface.h"
#include "platform/files/Reader.h"
#include "render3d/direct3d/DebugDraw.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"
#include "scene3d/Mesh.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <sstream>

namespace
{
// A number from the input's bytes, in [-range, range].
struct ByteDice
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    float Next(float range)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
        {
            v = v * 131 + (size ? data[at % size] : 0) + uint32_t(at);
            ++at;
        }
        return (float(v % 20001) / 10000.0f - 1.0f) * range;
    }
};

// Every render node of the world through the geometry stage and the wireframe, from a few cameras.
void DrawWorld(CWorld3D& world, const uint8_t* data, size_t size)
{
    static CMeshRenderer* renderer = new CMeshRenderer(2048, 2048, 16);
    static CBufferSurface* surface = new CBufferSurface(64, 48, CPixelFormat::FromId(PF_R5G6B5));
    CMeshRenderer& r = *renderer;
    r.ClearLights();
    for (const CLight& light : world.m_Lights)
        r.AddLight(&light);
    ByteDice dice{data, size};
    static const uint32_t modes[] = {CAMERA_PERSPECTIVE, CAMERA_PARALLEL, CAMERA_EYE_FAR, CAMERA_EYE};
    for (int view = 0; view < 4; ++view)
    {
        CCamera camera;
        SetupDefaultCamera(camera, 64, 48);
        camera.SetMode(modes[view]);
        camera.SetEyePoint(C3DVector(dice.Next(50), dice.Next(50), dice.Next(200)));
        camera.m_Frame.SetPosition(RootFrame, C3DVector(dice.Next(500), dice.Next(500), dice.Next(500)));
        camera.m_Frame.SetOrientation(RootFrame, CQuaternion(C3DVector(dice.Next(1), dice.Next(1), dice.Next(1)),
                                                             dice.Next(3.2f)));
        for (CRenderNode& node : world.m_RenderNodes)
        {
            if (!node.m_pMesh)
                continue;
            const CRenderMesh& mesh = static_cast<const CRenderMesh&>(*node.m_pMesh);
            uint32_t flags = 0xF00000 | ((view & 1) ? uint32_t(RENDER_DEFORMABLE) : 0u) |
                             ((mesh.flags & MESH_MOVED_VERTICES) ? 0x1080000u : 0u) | ((camera.m_Mode & 6) << 8);
            r.materials.assign(mesh.m_Materials.begin(), mesh.m_Materials.end());
            r.Transform(camera, node.m_Frame, mesh, flags);
            if (!(r.clipAnd & CLIPCODE_PLANES))
            {
                const int32_t kinds[] = {0, 1, 2, 8, 16};
                r.SetTexGen(0, kinds[view % 5]);
                r.SetTexGen(1, kinds[(view + 2) % 5]);
                r.SetTexTransform(1, CTexCoord{0.5f, 0.5f}, CTexCoord{dice.Next(300), dice.Next(2)});
                flags |= r.GenerateTexCoords(camera, node.m_Frame, mesh, flags);
            }
            if (!(r.clipAnd & CLIPCODE_PLANES) && (mesh.flags & MESH_LIT))
            {
                r.PrepareLights(camera, node.m_Frame, mesh, flags);
                r.specular = r.ComputeSpecular(camera, node.m_Frame, mesh, flags);
                r.diffuse = r.ComputeDiffuse(camera, node.m_Frame, mesh, flags);
                r.SetFog(1 + (view & 1), 0.1f, 0.001f, 2000.0f);
                r.ComputeFog(camera, node.m_Frame, mesh, flags);
            }
            r.EndObject();
            CSurfaceLock lock(*surface, SURFACE_LOCK_WRITE);
            DrawMeshWireframe(*surface, camera, node.m_Frame, mesh, 0xFFFFFFFFu);
            std::list<CFrame> frames(2);
            DrawMeshWireframeVertices(*surface, camera, frames, mesh, 0xFFFFFFFFu);
        }
    }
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
    std::ostringstream first(std::ios::binary);
    WriteDbScene(first, scene);
    const std::string written = first.str();
    CReader again(written.data(), written.size());
    CDbScene reread;
    reread.Load(again); // a file the writer made always loads
    std::ostringstream second(std::ios::binary);
    WriteDbScene(second, reread);
    if (first.str() != second.str())
        std::abort();
    std::ostringstream report;
    DumpDbScene(report, scene);

    for (const auto& [name, record] : scene.m_Meshes)
    {
        CCollisionMesh mesh;
        if (BuildMesh(record, mesh, MESH_BUILD_COLLISION | MESH_BUILD_RENDER | MESH_BUILD_MARKS))
            BuildCollisionTree(mesh.Geometry(), mesh.m_pTree, 1);
    }
    {
        static CRenderContext* context = new CRenderContext();
        CWorld3D world("fuzz", context);
        world.Build(scene);
        world.RenderAll(false);
        DrawWorld(world, data, size);
        context->m_RenderMeshes.clear();
        context->m_CollisionMeshes.clear();
        context->m_Materials.clear();
        context->m_Textures.clear();
    }
    CDbScene compacted = scene;
    if (compacted.Compact(COMPACT_PLAIN_KEYS))
    {
        std::ostringstream out(std::ios::binary);
        compacted.Save(out);
    }
    return 0;
}
