// The geometry and submission stage of one rendering path. The render context owns two: one for
// the Direct3D path, whose deferred lists carry the translucent polygons that are sorted and
// drawn far to near, and one for the software path.
//
// Only what the 2D drawing of the Direct3D path uses is here so far: the ties to the owner, the
// light list, the object-to-camera transform and camera of the polygons being added, and the
// deferred lists with their sorted draw and the sprite producers. The transform, lighting and
// mesh submission come with the mesh renderers.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/Vertices.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class CRenderContext;
class CRenderStates;
class CSoftRasterizer;

// The software path's settings, kept by the render context and read by its mesh renderer.
struct CSoftSettings
{
    uint8_t m_bSoftGouraud = 0;      // Gouraud shading requested
    uint8_t m_bSoftZBuffer = 0;      // depth test requested
    uint8_t m_nSoftTextureLevel = 0; // the mip level textures are taken from
};

class CMeshRenderer
{
  public:
    // Room for the given numbers of vertices and faces; the deferred lists have room for 2048
    // entries each.
    CMeshRenderer(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t thirdCapacity);
    CMeshRenderer(const CMeshRenderer&) = delete;
    CMeshRenderer& operator=(const CMeshRenderer&) = delete;

    void ClearLights() { m_Lights.clear(); }
    void AddLight(const CLight* light) { m_Lights.push_back(light); }

    // Sorts the deferred polygons far to near (mean rhw ascending, equal keys in production
    // order) and draws them through the owner's vertex batch, binding each run of one material
    // and state key once. The lists keep their contents. Nothing happens when there are none.
    void DrawDeferredDirect3D();

    // Empties the deferred lists and the material copies (capacity kept).
    void ClearDeferred();

    // The sprite producers, between their own BeginScene and EndScene:
    //   BeginSpritePolygons (the owner's batch is emptied by CRenderContext::BeginSpritePolygons);
    //   AddSpritePolygon for the sprite's corners; DrawDeferredDirect3D; a flush of the batch.
    // Empties the deferred lists and the material copies, takes the object-to-camera transform
    // and the camera, and the material the polygons will carry.
    void BeginSpritePolygons(const CRelativeTransform& toCamera, const CCamera& camera,
                             const CRenderMaterial* material);
    // Adds one polygon of the corners (object space) with their first texture coordinates,
    // projected through the camera, its key the mean rhw of its vertices. False when a corner
    // lies nearer than the near plane: the polygon is dropped whole (the vertices added before
    // that corner stay unreferenced in the deferred vertices).
    bool AddSpritePolygon(const C3DVector* corners, const CTexCoord* texCoords, size_t count);

    // Ties to the owner: the Direct3D renderer's render context and state block, or the software
    // renderer's rasterizer and settings.
    CRenderContext* m_pContext = nullptr;
    CRenderStates* m_pStates = nullptr;
    CSoftRasterizer* m_pRasterizer = nullptr;
    CSoftSettings* m_pSoftSettings = nullptr;

    uint32_t m_nVertexCapacity;
    uint32_t m_nFaceCapacity;
    uint32_t m_nThirdCapacity;
    std::vector<const CLight*> m_Lights;
    CRelativeTransform m_Transform; // object to camera
    CCamera m_Camera;
    std::list<CRenderMaterial> m_MaterialCopies;

    std::vector<CDeferredVertex> m_DeferredVertices;
    std::vector<CDeferredPolygon> m_DeferredPolygons;
    std::vector<const CDeferredPolygon*> m_DeferredOrder;
    const CRenderMaterial* m_pCurrentMaterial = nullptr; // the material sprite polygons carry
    CDeferredVertex m_ScratchVertices[3];
    double m_DeferredBeginTime = 0.0; // seconds
    double m_DeferredTime = 0.0;      // accumulated
};
