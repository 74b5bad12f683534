// The panorama drawn as the inside of a cube of side 20 centred on the viewpoint: eight corners
// at plus or minus 10 on each axis, six square faces, each textured with one face picture.
//
// Each frame the corners are turned into the camera's space (the view transform: the inverse of
// the camera frame's orientation, so that turning the camera right turns the cube left on the
// screen, as the face cameras and picking see it), each face is clipped against the plane at
// depth 2.0 in front of the camera and projected, and the resulting polygon of at most five
// vertices goes either to the software warp renderer or, as triangles of pre-transformed
// vertices, to Direct3D through a vertex batch.
//
// Two renderers exist, one per drawing path; the panorama item binds the software one to the
// warp renderer and the Direct3D one to the panorama's vertex batch.
#pragma once
#include "math3d/Math3D.h"

#include <cstdint>

class CCamera;
class CRenderContext;
class CSurface;
class CWarpFrame;
class CWarpRenderer;

// A vertex of a clipped and projected face: screen position, reciprocal depth, texture
// coordinates.
struct CubeVertex
{
    float x = 0.0f, y = 0.0f, rhw = 0.0f, u = 0.0f, v = 0.0f;
};

// Corner clip codes.
enum : uint32_t
{
    CUBE_CLIP_BEHIND = 0x10,    // behind the plane at depth 2.0
    CUBE_CLIP_PROJECTED = 0x80, // projected in this frame
};

class CCubeRenderer
{
public:
    static constexpr int32_t kCornerCount = 8;
    static constexpr int32_t kFaceCount = 6;
    // A face clipped against one plane keeps at most five corners.
    static constexpr int32_t kMaxFaceVertices = 5;
    // The plane the faces are clipped against.
    static constexpr float kNearDepth = 2.0f;

    CCubeRenderer();
    CCubeRenderer(const CCubeRenderer&) = delete;
    CCubeRenderer& operator=(const CCubeRenderer&) = delete;

    // Corners and face corners as in the tables, texture coordinates inset by 1/512 of the
    // picture: 1/512 to 511/512.
    void ResetGeometry(uint32_t size);
    // The same for pictures of pictureSize pixels in the top-left corner of square textures of
    // textureSize pixels: from 1/512 to pictureSize / textureSize - 1/512.
    void SetTexCoords(uint32_t textureSize, uint32_t pictureSize);

    // The software renderer draws through the warp renderer; the Direct3D one writes into the
    // vertex batch of a render context (the panorama's own) and keeps the depth states it
    // turns off in the pair.
    void BindWarpRenderer(CWarpRenderer* renderer) { m_pWarpRenderer = renderer; }
    void BindBatch(CRenderContext* batch, uint32_t* savedStates)
    {
        m_pBatch = batch;
        m_pSavedStates = savedStates;
    }
    CWarpRenderer* GetWarpRenderer() const { return m_pWarpRenderer; }
    CRenderContext* GetBatch() const { return m_pBatch; }

    // Draws the six faces, face k with faces[k] (null: nothing is drawn for it). The software
    // draw runs between CWarpRenderer::BeginFrame and EndFrame on a locked target, its faces
    // drawn together in one pass (views/WarpFrame.h); the Direct3D draw between BeginScene and
    // EndScene.
    void DrawSoftware(CCamera& camera, CSurface* const faces[kFaceCount]);
    // The software draw's faces recorded into the frame, not drawn: the faces stay locked by the
    // caller until the frame is drawn.
    void RecordSoftware(CCamera& camera, CSurface* const faces[kFaceCount], CWarpFrame& frame);
    void DrawDirect3D(CCamera& camera, CSurface* const faces[kFaceCount]);

    // The steps of both draws. Turns the corners into the camera's space and sets their clip codes.
    void TransformCorners(CCamera& camera);
    // Clips and projects one face into out: the number of vertices, 0 when every corner lies
    // behind the plane (the face is skipped). codes receives the OR of the corners' clip codes.
    int32_t ClipFace(const CCamera& camera, int32_t face, CubeVertex (&out)[kMaxFaceVertices], uint32_t& codes);

    const C3DVector& GetCameraCorner(int32_t i) const { return m_CameraCorners[i]; }
    uint32_t GetClipCode(int32_t i) const { return m_ClipCodes[i]; }
    // Texture coordinates of corner k (0 to 3) of a face, in the face's corner order.
    float GetU(int32_t face, int32_t k) const { return m_TexCoords[face * 4 + k][0]; }
    float GetV(int32_t face, int32_t k) const { return m_TexCoords[face * 4 + k][1]; }
    int32_t GetFaceCorner(int32_t face, int32_t k) const { return m_FaceCorners[face * 4 + k]; }

private:
    void SetGeometry(float low, float high);
    void Project(const CCamera& camera, int32_t corner);

    CWarpRenderer* m_pWarpRenderer = nullptr;
    CRenderContext* m_pBatch = nullptr;
    uint32_t* m_pSavedStates = nullptr; // Z-write-enable, Z-enable
    C3DVector m_Corners[kCornerCount];
    C3DVector m_CameraCorners[kCornerCount];
    C3DVector m_ProjectedCorners[kCornerCount];
    uint32_t m_ClipCodes[kCornerCount] = {};
    float m_TexCoords[kFaceCount * 4][2] = {};
    int16_t m_FaceCorners[kFaceCount * 4] = {};
};
