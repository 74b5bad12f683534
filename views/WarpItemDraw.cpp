// Drawing the panorama once a frame, through the cube renderer of the current path: the
// Direct3D device with the panorama's own vertex batch, or the software warp renderer on the
// locked back buffer, which draws again only what changed since its last frame.
#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "render3d/direct3d/RenderContext.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"
#include "views/WarpRenderer.h"

#include <algorithm>
#include <optional>

void CWarpItem::Draw()
{
    if (!m_bVisible)
        return;
    CDirectDrawSurface& back = GetBackBuffer();
    m_pTarget = &back;
    PanoramaState& state = GetPanoramaState();
    CWarpRenderer* renderer = state.warpRenderer.get();
    if (renderer)
    {
        renderer->SetViewport(CScreenRect(0, 0, state.screenWidth - 1, state.screenHeight - 1));
        renderer->SetTarget(&back);
        renderer->SetZBuffer(nullptr);
    }

    CCore* core = CCore::PeekCore();
    if (core && core->IsHardware())
    {
        IDirect3DDevice3* device = GetD3DDevice();
        CRenderContext* batch = state.direct3DCube.GetBatch();
        if (!device || !batch)
            return;
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        batch->m_BatchFlags = 0;
        device->BeginScene();
        state.direct3DCube.DrawDirect3D(state.warpCamera, state.faceTable);
        batch->FlushVertexBatch();
        batch->m_BatchFlags = 0;
        device->EndScene();
        return;
    }

    if (!renderer)
        return;
    // The faces' polygons are recorded, then drawn together: the lines that changed since the
    // last frame, over what that frame left (views/WarpCache.h).
    CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
    std::optional<CSurfaceLock> faceLocks[6];
    for (int32_t k = 0; k < 6; ++k)
        if (state.faceTable[k])
            faceLocks[k].emplace(*state.faceTable[k], SURFACE_LOCK_WRITE);
    renderer->BeginFrame();
    // A face painted this frame with no painting to tell it (its mask marked, no painting on it)
    // is drawn whole, and so is the next frame, which loses it.
    for (int32_t k = 0; k < 6; ++k)
        if (m_FaceMasks[k].IsDirty() &&
            std::none_of(m_Paints.begin(), m_Paints.end(), [k](const WarpPaint& p) { return p.onFace[k]; }))
            state.softwareCache.InvalidateTwice();
    state.softwareFrame.Clear();
    state.softwareCube.RecordSoftware(state.warpCamera, state.faceTable, state.softwareFrame);
    state.softwareCache.Draw(state.softwareFrame, back, state.facesGeneration, m_Paints);
    m_Paints.clear();
    renderer->EndFrame();
}
