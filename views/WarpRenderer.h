// The software texture mapper of the panorama faces: it draws each face of the cube, already
// clipped and projected by the cube's software draw, as a perspective-correct textured polygon.
//
// The renderer holds the drawing set-up (target, viewport, texture, depth buffer and depth
// texture) and, for every face, selects the routines of the warp routine family that fit the
// processor and the drawing mode. The routines take no arguments: they read the process-wide
// rasterizer state below, which the set-up operations fill, and the caller runs the selected
// polygon routine on the vertex list.
//
// Only the set-up side is here so far, as the cube's software draw calls it: the routine family
// is not built, so a selection leaves the polygon slot empty and nothing is drawn.
#pragma once
#include "display/ScreenRect.h"

#include <cstdint>

class CSurface;

// An entry of the shared vertex list: screen position, reciprocal depth and texture coordinates,
// and four floats that the warp routines do not use.
struct SoftVertex
{
    float x = 0.0f, y = 0.0f, rhw = 0.0f, u = 0.0f, v = 0.0f;
    float unused[4] = {};
};

using WarpRoutine = void (*)();

// The rasterizer state that the warp routines work on, one for the whole program.
struct WarpRasterizerState
{
    static constexpr int32_t kVertexCount = 64;

    WarpRoutine polygon = nullptr;
    WarpRoutine trapezoid = nullptr;
    WarpRoutine span = nullptr;
    const char* routineName = "";
    // Written by the cube's software draw before each face; the routines never read it.
    int32_t clipWord = 0;
    SoftVertex vertices[kVertexCount];
    SoftVertex* cursor = vertices;
};

WarpRasterizerState& GetWarpRasterizerState();

// Request word of the panorama's faces: plain (not filtered) texturing.
constexpr uint32_t WARP_REQUEST_PANORAMA = 0x8020000A;

class CWarpRenderer
{
public:
    CWarpRenderer() = default;
    CWarpRenderer(const CWarpRenderer&) = delete;
    CWarpRenderer& operator=(const CWarpRenderer&) = delete;

    void SetViewport(const CScreenRect& viewport) { m_Viewport = viewport; }
    void SetTarget(CSurface* target) { m_pTarget = target; }
    void SetZBuffer(CSurface* depth) { m_pZBuffer = depth; }
    void SetTexture(CSurface* texture) { m_pTexture = texture; }
    void SetDepthTexture(CSurface* depthTexture) { m_pDepthTexture = depthTexture; }
    // The target (and depth buffer) must be locked before, and stay locked until EndFrame.
    void BeginFrame() { m_bInFrame = true; }
    void EndFrame() { m_bInFrame = false; }
    // Chooses the polygon, trapezoid and span routines for the set-up and the request.
    void SelectRoutine(uint32_t request);

    const CScreenRect& GetViewport() const { return m_Viewport; }
    CSurface* GetTarget() const { return m_pTarget; }
    CSurface* GetZBuffer() const { return m_pZBuffer; }
    CSurface* GetTexture() const { return m_pTexture; }
    CSurface* GetDepthTexture() const { return m_pDepthTexture; }
    bool IsInFrame() const { return m_bInFrame; }

private:
    bool m_bInFrame = false;
    CSurface* m_pZBuffer = nullptr;
    CSurface* m_pTexture = nullptr;
    CSurface* m_pDepthTexture = nullptr;
    CScreenRect m_Viewport;
    CSurface* m_pTarget = nullptr;
};
