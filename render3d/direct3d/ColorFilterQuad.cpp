// The colour filter's quad on the Direct3D path: a 2 x 2 white texture modulated by the constant
// colour, drawn over the whole screen with additive blending through the core's render context.
#include "render3d/direct3d/ColorFilterQuad.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "render3d/direct3d/RenderContext.h"

// Both the core and the device must exist; without either the function returns before any texture
// is made or any state is changed.
void DrawColorFilterQuad(uint32_t colour)
{
    CCore* core = CCore::GetCore();
    IDirect3DDevice3* device = GetD3DDevice();
    CRenderContext* context = core ? core->GetRenderContext() : nullptr;
    if (!device || !context)
        return;

    // A 2 x 2 opaque white texture, destroyed with this function whatever happens.
    CDirectDrawSurface texture;
    // The texture is filled with 0xFFFFFFFF inside its own scope, so the lock is released before
    // the texture is bound at SetTexture below.
    texture.Initialize(2, 2, CPixelFormat::FromId(PF_A4R4G4B4), DDS_TEXTURE | DDS_MANAGED);
    {
        CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
        Clear(texture, 0xFFFFFFFF);
    }

    // Modulating a white texel by the diffuse colour leaves the diffuse colour unchanged. The
    // texture only gives the stage a texture to read.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // Depth writes are off so the screen-wide quad leaves the depth buffer as the scene left it.
    // Writes are turned back on after EndScene.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    // ONE/ONE blending makes the result destination plus source, so the quad adds to every pixel
    // rather than covering it.
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);

    context->m_bUseConstantAlpha = 1;
    context->m_bUseConstantColor = 1;
    context->SetConstantColor(colour);
    device->SetTexture(0, texture.texture);
    context->m_BatchFlags = 0;
    device->BeginScene();
    context->m_pCursor = context->BatchStart();
    context->m_pPolygonStart = context->m_pCursor;
    context->m_BatchFlags |= 0x3F;

    const float width = float(core->GetScreenWidth()), height = float(core->GetScreenHeight());
    // Each row is x, y, u, v, going round the screen clockwise from the top left. u and v run 0..1
    // so the quad spans the whole texture.
    const float corners[4][4] = {{0, 0, 0, 0}, {width, 0, 1, 0}, {width, height, 1, 1}, {0, height, 0, 1}};
    for (const auto& c : corners)
    {
        context->SetTexCoord0(c[2], c[3]);
        context->AddVertex(c[0], c[1], 0.5f, 0.5f);
    }
    device->DrawPrimitive(D3DPT_TRIANGLELIST, BATCH_VERTEX_FORMAT, context->BatchStart(),
                          static_cast<DWORD>(context->BatchCount()), D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
    // DrawPrimitive has already sent the vertices, so the cursor goes back to the batch start
    // before the flush.
    context->m_pCursor = context->BatchStart();
    context->FlushVertexBatch();

    device->EndScene();
    // The blend, depth-write and texture states are undone after EndScene, and the texture is
    // unbound before it is released.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    device->SetTexture(0, nullptr);
    texture.Release();
}
