// The frame of the 3D mesh world: the Direct3D scene with its preset states and deferred
// polygons, or the software rasterizer over a copy of the back buffer.
#include "render3d/direct3d/RenderContext.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectXException.h"
#include "display/Draw.h"
#include "display/PixelFormat.h"
#include "display/PixelRows.h"

#include <cstring>

namespace
{
bool IsHardwareFrame()
{
    CCore* core = CCore::GetCore();
    return core && core->IsHardware();
}

CScreenRect WholeSurface(const CSurface& surface)
{
    return CScreenRect(0, 0, int32_t(surface.width) - 1, int32_t(surface.height) - 1);
}

// The pixel row copies between the back buffer and the r5g6b5 target by the width of the back
// buffer's green mask: 5 or 6 bits as they are, 8 bits through the row converters (dithered
// towards r5g6b5, expanded back to 32 bits); other widths are not copied. Each row is taken at
// the surface's own pitch.
void CopyFrameRows(CSurface& back, CSurface& target, bool intoTarget)
{
    const int greenBits = GetMaskWidth(back.format.greenMask);
    const uint32_t backBytes = back.BytesPerPixel();
    const bool sixteen = (greenBits == 5 || greenBits == 6) && backBytes == 2;
    const bool thirtyTwo = greenBits == 8 && backBytes == 4;
    if ((!sixteen && !thirtyTwo) || !back.pixels || !target.pixels)
        return;
    const int32_t width = int32_t(std::min(back.width, target.width));
    const int32_t rows = int32_t(std::min(back.height, target.height));
    const PixelRowForms& forms = GetPixelRows();
    for (int32_t y = 0; y < rows; ++y)
    {
        uint8_t* backRow = back.PixelAddress(0, y);
        uint8_t* targetRow = target.PixelAddress(0, y);
        if (sixteen)
        {
            if (intoTarget)
                std::memcpy(targetRow, backRow, size_t(width) * 2);
            else
                std::memcpy(backRow, targetRow, size_t(width) * 2);
        }
        else if (intoTarget)
            forms.rows32To565(backRow, targetRow, width, 0, (rows - y) & 3);
        else
            forms.rows565To32(targetRow, backRow, width, 0, (rows - y) & 3);
    }
}
} // namespace

void CRenderContext::BeginFrame()
{
    if (!IsHardwareFrame())
    {
        BeginSoftwareFrame();
        return;
    }
    const CDirectDrawSurface& back = GetBackBuffer();
    try
    {
        CDirect3DViewport::Viewport(WholeSurface(back));
    }
    catch (const Aldane::CException&)
    {
        // Device results are not acted on.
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
    if (!IsHardwareFrame())
    {
        EndSoftwareFrame();
        return;
    }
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

void CRenderContext::BeginSoftwareFrame()
{
    if (m_bSoftFrame)
        EndSoftwareFrame();
    CDirectDrawSurface& back = GetBackBuffer();
    // The target and the z-buffer follow the back buffer: after a change of display mode the
    // spans would otherwise write past them.
    if (m_SoftTarget.width != back.width || m_SoftTarget.height != back.height || !m_SoftTarget.block)
        m_SoftTarget.Initialize(back.width, back.height, CPixelFormat::FromId(PF_R5G6B5), 0, 1);
    if (m_ZBuffer.width != back.width || m_ZBuffer.height != back.height || !m_ZBuffer.block)
    {
        CPixelFormat depthFormat;
        m_ZBuffer.Initialize(back.width, back.height, m_SoftRasterizer.GetZFormat(depthFormat), 0, 1);
    }

    m_SoftRasterizer.SetViewport(WholeSurface(back));
    m_SoftRasterizer.SetTarget(&m_SoftTarget);
    m_SoftRasterizer.SetZBuffer(&m_ZBuffer);
    m_SoftSettings.m_bSoftZBuffer = 1;
    FillSurface(m_ZBuffer, 0);

    m_FrameLocks[0] = std::make_unique<CSurfaceLock>(back, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    m_FrameLocks[1] = std::make_unique<CSurfaceLock>(m_SoftTarget, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    m_FrameLocks[2] = std::make_unique<CSurfaceLock>(m_ZBuffer, SURFACE_LOCK_WRITE);
    m_bSoftFrame = true;
    CopyFrameRows(back, m_SoftTarget, true);

    m_SoftRasterizer.BeginFrame();
    m_MeshRendererSoftware.ClearDeferred();
}

void CRenderContext::EndSoftwareFrame()
{
    if (!m_bSoftFrame)
        return;
    m_MeshRendererSoftware.DrawDeferredSoftware();
    m_SoftRasterizer.EndFrame();
    CopyFrameRows(GetBackBuffer(), m_SoftTarget, false);
    for (std::unique_ptr<CSurfaceLock>& lock : m_FrameLocks)
        lock.reset();
    m_bSoftFrame = false;
}
