// A frame of the 3D mesh world on the Direct3D path: BeginFrame opens the scene over the whole
// back buffer with an empty batch, the preset states and empty deferred lists; EndFrame draws the
// deferred polygons far to near, flushes the batch, closes the scene and turns depth testing and
// depth writes off. The lists keep their polygons, and the material copies they point to, until
// the next BeginFrame.
#include "render3d/direct3d/RenderContext.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"

namespace
{
bool HardwareFrame()
{
    CCore* core = CCore::GetCore();
    return core && core->IsHardware();
}
} // namespace

void CRenderContext::BeginFrame()
{
    if (!HardwareFrame())
        return;
    const CDirectDrawSurface& back = GetBackBuffer();
    try
    {
        CDirect3DViewport::Viewport(CScreenRect(0, 0, int32_t(back.width) - 1, int32_t(back.height) - 1));
    }
    catch (const Aldane::CException&)
    {
        // The device's answers are not looked at.
    }
    m_States.m_bZBuffer = 1;
    if (IDirect3DDevice3* device = GetD3DDevice())
        device->BeginScene();
    m_pCursor = BatchStart();
    m_pPolygonStart = m_pCursor;
    m_States.Preset();
    m_MeshRendererDirect3D.ClearDeferred();
}

void CRenderContext::EndFrame()
{
    if (!HardwareFrame())
        return;
    if (!m_MeshRendererDirect3D.m_DeferredPolygons.empty())
        m_MeshRendererDirect3D.DrawDeferredDirect3D();
    FlushVertexBatch();
    if (IDirect3DDevice3* device = GetD3DDevice())
    {
        device->EndScene();
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    }
}
