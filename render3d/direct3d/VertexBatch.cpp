// The vertex batch: pre-transformed vertices added polygon by polygon, fans turned into triangle
// lists on the way in, drawn with one DrawPrimitive per flush.
#include "display/Direct3D.h"
#include "render3d/direct3d/RenderContext.h"

namespace
{
// A corner takes one slot; from a polygon's fourth corner on it takes three (the previous corner,
// the first one and itself).
constexpr ptrdiff_t kFanSlots = 3;
} // namespace

void CRenderContext::AddVertex(float x, float y, float z, float rhw)
{
    const bool fan = m_pCursor - m_pPolygonStart >= 3;
    if (BatchStart() + BATCH_CAPACITY - m_pCursor < (fan ? kFanSlots : 1)) ContinueInEmptyBatch();

    CBatchVertex* s = m_pCursor;
    s->x = x;
    s->y = y;
    s->z = z;
    s->rhw = rhw;
    if (m_bUseConstantColor)
        s->diffuse = m_nConstantColor;
    else if (m_bUseConstantAlpha)
        s->diffuse = (s->diffuse & 0x00FFFFFFu) | m_nConstantAlpha;
    m_pCursor = s + 1;
    if (s - m_pPolygonStart >= 3)
    {
        // Triangle (previous, first, new): the new corner moves two slots on.
        s[1] = *m_pPolygonStart;
        s[2] = s[0];
        s[0] = s[-1];
        m_pCursor = s + 3;
    }
}

void CRenderContext::ContinueInEmptyBatch()
{
    // The corner being added (written into the slot under the cursor), and what the polygon
    // needs again: its one or two corners that make no triangle yet, or its first and last ones.
    const CBatchVertex pending = *m_pCursor;
    CBatchVertex carried[2];
    size_t kept = 0;
    const ptrdiff_t open = m_pCursor - m_pPolygonStart;
    if (open > 0 && open < 3)
    {
        for (ptrdiff_t i = 0; i < open; ++i)
            carried[kept++] = m_pPolygonStart[i];
        m_pCursor = m_pPolygonStart; // only whole triangles are drawn
    }
    else if (open >= 3)
    {
        carried[kept++] = *m_pPolygonStart;
        carried[kept++] = m_pCursor[-1];
    }
    FlushVertexBatch();
    CBatchVertex* const first = BatchStart();
    for (size_t i = 0; i < kept; ++i)
        first[i] = carried[i];
    m_pPolygonStart = first;
    m_pCursor = first + kept;
    *m_pCursor = pending;
}

void CRenderContext::FlushVertexBatch()
{
    if (m_pCursor > BatchStart())
    {
        // The device's answer is not looked at.
        if (IDirect3DDevice3* device = GetD3DDevice())
            device->DrawPrimitive(D3DPT_TRIANGLELIST, BATCH_VERTEX_FORMAT, BatchStart(), DWORD(BatchCount()),
                                  D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
        m_pCursor = BatchStart();
    }
    m_BatchFlags = 0;
}
