// Drawing the panorama once a frame, through the cube renderer of the current path: the
// Direct3D device with the panorama's own vertex batch, or the software warp renderer on the
// locked back buffer.
#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "render3d/direct3d/RenderContext.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"
#include "views/WarpRenderer.h"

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
    CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
    renderer->BeginFrame();
    state.softwareCube.DrawSoftware(state.warpCamera, state.faceTable);
    renderer->EndFrame();
}
