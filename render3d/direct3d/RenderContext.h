// The 3D render context: the one object through which the engine draws on the Direct3D path,
// owned by the core (created in CCore::Create, destroyed in CCore::Destroy).
//
// Everything drawn in 2D on that path (the colour filter, the translucent rectangles and fades,
// the panorama cube, sprites and sprite warps) goes through its vertex batch: producers write
// pre-transformed vertices polygon by polygon, fans become triangle lists on the way in, and a
// flush draws the whole batch with one DrawPrimitive. The render-state block binds a material
// before its polygons are drawn and switches the batch's constant-colour rule. Sprites and
// translucent mesh polygons go through the Direct3D mesh renderer's deferred list, which is
// sorted far to near and drawn through the batch. The context also holds the software path's
// rasterizer, target and z-buffer, the name maps of the 3D worlds and the loaders of textures
// ("tga\") and .db files ("db\").
//
// The context is large (the batch alone is 2.6 MB) and is always made on the heap.
#pragma once
#include "display/Surface.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/RenderStates.h"
#include "render3d/direct3d/SoftRasterizer.h"
#include "render3d/direct3d/Texture.h"
#include "render3d/direct3d/Vertices.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDbScene;
class COcclusionBuffer;
class CWorld3D;

class CRenderContext
{
  public:
    // An empty batch, the two mesh renderers, the rasterizer, empty maps and surfaces.
    CRenderContext();
    // Deletes every world of the map, then the surfaces, maps and renderers.
    ~CRenderContext();
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // Called once after construction. With a Direct3D device: the capability lines on the debug
    // trace stream, the device's render states, the vendor check and the preset. In every case
    // the mesh renderers are tied to their owners and the software path's target and z-buffer are
    // made at the back buffer's size.
    void Init();

    // ---- Vertex batch. Per corner: write its colours and texture coordinates into the slot
    // under the cursor (what is not written keeps the slot's previous contents), then AddVertex.

    // The next corners make a new polygon.
    void StartPolygon() { m_pPolygonStart = m_pCursor; }
    void SetTexCoord0(float u, float v)
    {
        m_pCursor->u0 = u;
        m_pCursor->v0 = v;
    }
    void SetTexCoord1(float u, float v)
    {
        m_pCursor->u1 = u;
        m_pCursor->v1 = v;
    }
    void SetDiffuse(const CColor& colour) { m_pCursor->diffuse = ColorToArgb(colour); }
    void SetSpecular(const CColor& colour) { m_pCursor->specular = ColorToArgb(colour); }
    // Colour = value, constant alpha = its alpha byte; the two switches are not touched.
    void SetConstantColor(uint32_t colour)
    {
        m_nConstantColor = colour;
        m_nConstantAlpha = colour & 0xFF000000u;
    }
    // Completes the slot under the cursor with the position and the constant-colour rule, and
    // advances; from a polygon's fourth corner on a triangle (previous, first, new) is appended.
    // When the corner does not fit in the batch's BATCH_CAPACITY slots, the batch is flushed and
    // the polygon being added goes on in the emptied batch.
    void AddVertex(float x, float y, float z, float rhw);
    void AddVertex(const float* position) { AddVertex(position[0], position[1], position[2], position[3]); }
    // Draws what the batch holds (one triangle list, vertex format 0x2C4, flags 0x18) and empties
    // it; the batch flag word becomes 0. An empty batch makes no device call.
    void FlushVertexBatch();

    CBatchVertex* BatchStart() { return m_Batch.data(); }
    size_t BatchCount() const { return size_t(m_pCursor - m_Batch.data()); }

    // ---- Sprites: empties the batch and the deferred lists, takes the object-to-camera
    // transform, the camera and the material of the polygons to add (CMeshRenderer::
    // AddSpritePolygon); then DrawSpritePolygons sorts and draws them and flushes the batch.
    // The caller opens and closes the Direct3D scene around them.
    void BeginSpritePolygons(const CRelativeTransform& toCamera, const CCamera& camera,
                             const CRenderMaterial* material);
    void DrawSpritePolygons();

    // ---- Worlds and maps.

    // Builds and loads a world of the .db file under the name: null when it cannot be loaded, or
    // when the name is taken (the world already there stays). The map owns the world.
    CWorld3D* CreateWorld(const char* name, const char* dbName);
    CWorld3D* FindWorld(const char* name) const;
    // Takes the world out of the map without deleting it: the caller owns it from then on.
    // False when there is none of that name.
    bool DeleteWorld(const char* name);
    // The first material, in key order, whose own name is the given one (case matters).
    CRenderMaterial* FindMaterialByName(const char* name);

    // Reads "db\" + name + ".db" through the core's file manager into the scene: false when it
    // cannot be opened (the scene is untouched); a file the reader refuses throws its exception.
    bool LoadDb(const std::string& name, CDbScene& scene);

    // Around a re-creation of the display: the textures' surfaces and the software target go,
    // then the textures are loaded again from their names and the target is made again.
    void ReleaseTextures();
    void RestoreTextures();

    // ---- The frame of the 3D mesh world, on the path of the core's hardware flag. Hardware:
    // viewport, BeginScene, the preset states, the deferred lists emptied; at the end the
    // deferred polygons, a flush, EndScene and depth test and writes off. Software: the
    // rasterizer on the software target and the cleared z-buffer (both brought to the back
    // buffer's size first), the back buffer copied into the target by the width of its green
    // mask (16 bits as they are, 32 bits dithered to r5g6b5), the surfaces held locked; at the
    // end the deferred triangles and the copy back.
    void BeginFrame();
    void EndFrame();

    // Empties the light list of the current path's mesh renderer.
    void ClearLights();
    // The Gouraud switch of the current path.
    void SetGouraud(uint8_t on);
    // The depth surface of the current path: the display's z-buffer, or the software one.
    CSurface* GetZBuffer();
    // Points both mesh renderers at an occlusion buffer (null: none), which stays the caller's.
    // The caller fills it each frame; objects drawn with the occlusion flag are tested against it.
    void SetOcclusionBuffer(COcclusionBuffer* buffer);

    // ---- Members, in declared order.
    // BATCH_CAPACITY slots, zeroed at construction, and one more that only ever holds what the
    // setters write for a corner that will not fit.
    std::vector<CBatchVertex> m_Batch;
    CBatchVertex* m_pCursor = nullptr;
    CBatchVertex* m_pPolygonStart = nullptr;
    uint32_t m_BatchFlags = 0;
    uint32_t m_nConstantColor = 0;
    uint32_t m_nConstantAlpha = 0;   // bits 24-31 of the constant colour
    uint8_t m_bUseConstantColor = 0; // every vertex takes the constant colour
    uint8_t m_bUseConstantAlpha = 0; // every vertex keeps its RGB under the constant alpha
    CRenderStates m_States;
    CMeshRenderer m_MeshRendererDirect3D;
    CSoftRasterizer m_SoftRasterizer;
    CSoftSettings m_SoftSettings;
    CMeshRenderer m_MeshRendererSoftware;
    std::map<std::string, CRenderMesh> m_RenderMeshes;
    std::map<std::string, CCollisionMesh> m_CollisionMeshes;
    std::map<std::string, CTexture> m_Textures;
    std::map<std::string, CRenderMaterial> m_Materials;
    std::map<std::string, CWorld3D*> m_Worlds; // owned
    CMemorySurface m_ZBuffer;                  // the software path's depth buffer
    CMemorySurface m_SoftTarget;               // the software path's target, r5g6b5

  private:
    void BeginSoftwareFrame();
    void EndSoftwareFrame();
    // The back buffer, the software target and the z-buffer, as the software frame locked them.
    std::unique_ptr<CSurfaceLock> m_FrameLocks[3];
    bool m_bSoftFrame = false;

    // Flushes the full batch and carries the polygon being added, and the corner being added,
    // over to the emptied batch.
    void ContinueInEmptyBatch();
};
