// The .db reader on arbitrary bytes: a scene that loads is written again and must read back to the
// same bytes; the report must not fail on it. Every mesh it reads is then built with every part
// (collision data, render data, marks) and the 3D world is built from the scene, and the scene is
// compacted: a refused mesh is an answer, anything read outside an array is a fault.
#include "core/Exception.h"
#include "platform/files/Reader.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"
#include "scene3d/Mesh.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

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
