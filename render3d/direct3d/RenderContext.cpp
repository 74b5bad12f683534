#include "render3d/direct3d/RenderContext.h"

#include "core/Core.h"
#include "display/Direct3D.h"

CRenderContext::CRenderContext() : m_Batch(BATCH_CAPACITY)
{
    m_pCursor = m_Batch.data();
    m_pPolygonStart = m_Batch.data();
}

CRenderContext::~CRenderContext() = default;

void CRenderContext::Init()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return;
    m_ScreenCopy.Initialize(core->m_nScreenWidth, core->m_nScreenHeight, core->m_ScreenFormat, DDS_SYSTEM_MEMORY);
    m_WorkSurface.Initialize(core->m_nScreenWidth, core->m_nScreenHeight, core->m_ScreenFormat, DDS_SYSTEM_MEMORY);
}

void CRenderContext::ReleaseTextures() { m_ScreenCopy.Release(); }

void CRenderContext::RestoreTextures()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return;
    m_ScreenCopy.Initialize(core->m_nScreenWidth, core->m_nScreenHeight, core->m_ScreenFormat, DDS_SYSTEM_MEMORY);
}

void CRenderContext::SetConstantColor(uint32_t colour)
{
    m_ConstantColor = colour;
    m_ConstantAlpha = colour & 0xFF000000u;
}

void CRenderContext::SetTexCoord0(float u, float v)
{
    m_pCursor->u0 = u;
    m_pCursor->v0 = v;
}

void CRenderContext::AddVertex(float x, float y, float z, float rhw)
{
    CBatchVertex* vertex = m_pCursor;
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
    vertex->rhw = rhw;
    if (m_bConstantColor)
        vertex->diffuse = m_ConstantColor;
    else if (m_bConstantAlpha)
        vertex->diffuse = (vertex->diffuse & 0x00FFFFFFu) | m_ConstantAlpha;
    ++m_pCursor;
    if (vertex - m_pPolygonStart >= 3)
    {
        // (previous, first, new): the new vertex moves two slots on, the first comes between.
        vertex[2] = vertex[0];
        vertex[1] = *m_pPolygonStart;
        vertex[0] = vertex[-1];
        m_pCursor = vertex + 3;
    }
}

void FlushVertexBatch()
{
    CCore* core = CCore::GetCore();
    CRenderContext* context = core ? core->m_pRenderContext : nullptr;
    if (!context)
        return;
    if (context->m_pCursor > context->BatchStart())
    {
        // The device's answer is not looked at.
        if (IDirect3DDevice3* device = GetD3DDevice())
            device->DrawPrimitive(D3DPT_TRIANGLELIST, BATCH_VERTEX_FORMAT, context->BatchStart(),
                                  static_cast<DWORD>(context->BatchCount()), D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
        context->m_pCursor = context->BatchStart();
    }
    context->m_BatchFlags = 0;
}
