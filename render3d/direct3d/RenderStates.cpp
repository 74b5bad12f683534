/*
 * Turns render materials into Direct3D render and texture-stage states, and into the context's
 * constant-colour switches. Every binding writes through a CBinding. It marks which of the eight
 * tracked states were written, and Complete then gives the rest their preset values, so no tracked
 * state keeps an earlier material's value; untracked states such as the blend factors are not
 * reset. ApplyMaterial binds any material at once. SelectMaterial may first return MATERIAL_DEFER
 * for translucent materials, and adds the depth states of additive, subtractive and opaque
 * materials. Without a device, only the context's fields change.
 */
#include "render3d/direct3d/RenderStates.h"

#include "display/Direct3D.h"
#include "display/PixelFormat.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/Texture.h"

namespace
{
// Added to the fallback colour on each binding without a material, so consecutive ones get
// different colours until Preset sets it back to 0.
constexpr uint32_t kFallbackStep = 0x102030;

// A state that every binding decides, with the value it gets when the binding's case does not
// name it.
struct BoundState
{
    bool stage; // a stage-0 state, else a render state
    uint32_t type;
    uint32_t value;
};

// The tracked states in the order their preset values are written; the depth-write value is
// the z-buffer switch's.
constexpr int kTracked = 8;
// Rebuilt on each call because the depth-write value depends on the z-buffer switch; index must
// lie in 0 to kTracked - 1.
BoundState TrackedStates(uint8_t zBuffer, int index)
{
    const BoundState states[kTracked] = {
        {false, D3DRENDERSTATE_ALPHABLENDENABLE, 0}, {false, D3DRENDERSTATE_ZWRITEENABLE, zBuffer ? 1u : 0u},
        {false, D3DRENDERSTATE_ALPHATESTENABLE, 0},  {true, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {true, D3DTSS_COLORARG2, D3DTA_DIFFUSE},     {true, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {true, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},     {true, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
    };
    return states[index];
}

// The device calls of one binding. Results are not looked at; without a device only the
// context's fields change.
class CBinding
{
  public:
    // The device and the z-buffer switch are read once, when the binding is made; Complete uses
    // the switch value from that moment.
    explicit CBinding(const CRenderStates& states) : m_Device(GetD3DDevice()), m_zBuffer(states.m_bZBuffer) {}

    void Render(D3DRENDERSTATETYPE state, DWORD value)
    {
        // Marked before the device check, so a binding without a device still records what it
        // named.
        Mark(false, state);
        if (m_Device) m_Device->SetRenderState(state, value);
    }
    void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
    {
        // Only stage 0 is tracked; writes to stages 1 and 2 never count as naming a state.
        if (stage == 0) Mark(true, state);
        if (m_Device) m_Device->SetTextureStageState(stage, state, value);
    }
    void Texture(IDirect3DTexture2* texture)
    {
        if (m_Device) m_Device->SetTexture(0, texture);
    }
    // The tracked states that the binding did not name get their preset values.
    void Complete()
    {
        // For example, an additive binding in Bind names alpha blending and depth writes, so
        // Complete writes six states: alpha test off, the four stage-0 arguments, and the alpha op
        // SELECTARG2.
        for (int i = 0; i < kTracked; ++i)
        {
            const BoundState s = TrackedStates(m_zBuffer, i);
            if (m_Named[i]) continue;
            if (s.stage)
                Stage(0, D3DTEXTURESTAGESTATETYPE(s.type), s.value);
            else
                Render(D3DRENDERSTATETYPE(s.type), s.value);
        }
    }

  private:
    // A state written twice is simply marked again; the device keeps the last value written.
    void Mark(bool stage, uint32_t type)
    {
        for (int i = 0; i < kTracked; ++i)
        {
            const BoundState s = TrackedStates(m_zBuffer, i);
            if (s.stage == stage && s.type == type) m_Named[i] = true;
        }
    }

    IDirect3DDevice3* m_Device;
    uint8_t m_zBuffer;
    // One flag per tracked index, all clear for each new binding.
    bool m_Named[kTracked] = {};
};

void UseConstantColour(CRenderContext& c, uint32_t colour)
{
    // Leaves m_bUseConstantAlpha as it stands.
    c.m_nConstantColor = colour;
    c.m_nConstantAlpha = colour & 0xFF000000u;
    c.m_bUseConstantColor = 1;
}

// Texels of alpha 0 are dropped when the material asks for opacity.
void AlphaTestByOpacity(CBinding& b, const CRenderMaterial& m)
{
    if (m.m_nFlags & MATERIAL_OPACITY)
    {
        b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        b.Render(D3DRENDERSTATE_ALPHAREF, 1);
        b.Render(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    else
        b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 0);
}

void DisableStagesOneAndTwo(CBinding& b)
{
    // These stages are not tracked, so the cases that need them off write them here.
    for (DWORD stage = 1; stage <= 2; ++stage)
    {
        b.Stage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        b.Stage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

// The colour of an additive or subtractive material: the texture modulated twice by the
// material colour, or the texture alone.
void BlendedColour(CBinding& b, CRenderContext& c, const CRenderMaterial& m)
{
    if (m.m_nFlags & MATERIAL_COLOR)
    {
        // Every vertex takes the material colour, and the texture is modulated by it at double
        // strength.
        UseConstantColour(c, ColorToArgb(m.m_Color2));
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    }
    else
    {
        // Only the colour switch goes off; the constant-alpha switch keeps its value.
        c.m_bUseConstantColor = 0;
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
}

// A polygon without material: a colour of its own, from the advancing fallback colour.
void BindFallback(CBinding& b, CRenderStates& s, CRenderContext& c)
{
    // Advanced before use, so the first fallback after Preset gets one step, not 0.
    s.m_nFallbackColor += kFallbackStep;
    UseConstantColour(c, s.m_nFallbackColor);
    b.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 0);
}

// A material without texture: the vertex colour as it is.
void UseVertexColour(CRenderContext& c)
{
    c.m_bUseConstantColor = 0;
    c.m_bUseConstantAlpha = 0;
}

void Bind(CBinding& b, CRenderStates& s, CRenderContext& c, const CRenderMaterial* m)
{
    // The cases are tried in this order: no material, no texture, additive, texture factor, alpha
    // mask wider than one bit, then constant alpha; a material with both the additive and the
    // texture-factor flags takes the additive case.
    if (!m)
    {
        BindFallback(b, s, c);
        return;
    }
    if (!m->m_pTexture)
    {
        UseVertexColour(c);
        // SELECTARG2 takes the diffuse colour, because Complete gives COLORARG2 its preset value
        // of diffuse.
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        return;
    }
    // Set before the branches, so every textured case draws with this texture.
    b.Texture(m->m_pTexture->m_Surface.texture);
    const uint32_t flags = m->m_nFlags;
    if (flags & MATERIAL_ADDITIVE)
    {
        BlendedColour(b, c, *m);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        // In this path the depth test itself is not touched; only SelectMaterial's BlendedDepth
        // sets it.
        b.Render(D3DRENDERSTATE_ZWRITEENABLE, 0);
    }
    else if (flags & MATERIAL_TEXTURE_FACTOR)
    {
        b.Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        b.Stage(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        b.Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        b.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        b.Stage(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        DisableStagesOneAndTwo(b);
        // The factor multiplies both the texture's colour and its alpha, through the stage-0
        // modulate ops set above.
        b.Render(D3DRENDERSTATE_TEXTUREFACTOR, ColorToArgb(m->m_Color2));
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        AlphaTestByOpacity(b, *m);
    }
    else if (TextureAlphaWidth(*m) > 1)
    {
        // The texture's colour is added as it is and the destination is scaled by the inverse of
        // the texture's alpha; vertex colours are used unchanged.
        c.m_bUseConstantAlpha = 0;
        c.m_bUseConstantColor = 0;
        b.Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        b.Stage(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        b.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        b.Stage(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        DisableStagesOneAndTwo(b);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    else
    {
        const uint32_t colour = ColorToArgb(m->m_Color2);
        c.m_nConstantColor = colour;
        c.m_nConstantAlpha = colour & 0xFF000000u;
        // The material's alpha replaces every vertex's alpha, and ALPHAOP SELECTARG2 passes that
        // diffuse alpha on to drive the blend.
        c.m_bUseConstantAlpha = 1;
        c.m_bUseConstantColor = 0;
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        b.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        AlphaTestByOpacity(b, *m);
    }
}

// The depth states of a blended material drawn at once.
void BlendedDepth(CBinding& b, const CRenderStates& s)
{
    b.Render(D3DRENDERSTATE_ZWRITEENABLE, 0);
    // The depth test follows m_nZEnable only while the z-buffer switch is on; otherwise it is off.
    b.Render(D3DRENDERSTATE_ZENABLE, s.m_bZBuffer ? s.m_nZEnable : 0);
}

// The opaque case of SelectMaterial.
void BindOpaque(CBinding& b, const CRenderStates& s, CRenderContext& c, const CRenderMaterial& m)
{
    b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    b.Render(D3DRENDERSTATE_ZWRITEENABLE, s.m_bZBuffer ? 1 : 0);
    b.Render(D3DRENDERSTATE_ZENABLE, s.m_bZBuffer ? s.m_nZEnable : 0);
    c.m_bUseConstantColor = 0;
    c.m_bUseConstantAlpha = 0;
    // With Gouraud on, the texture is modulated by the vertex colour; otherwise the texture colour
    // is used alone.
    b.Stage(0, D3DTSS_COLOROP, s.m_bGouraud ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    if (m.m_nFlags & MATERIAL_OPACITY)
    {
        // Vertices become opaque white, so the modulated alpha equals the texture's alpha and
        // texels of alpha 0 fail the test while blending stays off.
        c.m_bUseConstantAlpha = 1;
        c.m_nConstantColor = 0xFFFFFFFFu;
        c.m_nConstantAlpha = 0xFF000000u;
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        b.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        b.Render(D3DRENDERSTATE_ALPHAREF, 1);
        b.Render(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    else
        b.Render(D3DRENDERSTATE_ALPHATESTENABLE, 0);
}
} // namespace

int TextureAlphaWidth(const CRenderMaterial& material)
{
    // For example, a one-bit alpha mask gives 1, which is not above 1, so that material is not
    // taken as alpha-textured.
    return material.m_pTexture ? GetMaskWidth(material.m_pTexture->m_Surface.format.alphaMask) : 0;
}

void CRenderStates::Preset()
{
    IDirect3DDevice3* device = GetD3DDevice();
    // Without a device only the fallback colour is reset.
    if (device)
    {
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    }
    m_nFallbackColor = 0;
}

void CRenderStates::ApplyMaterial(CRenderContext& context, const CRenderMaterial* material, uint32_t,
                                  uint32_t)
{
    // A fresh binding on each call, so no state counts as named before Bind runs.
    CBinding binding(*this);
    Bind(binding, *this, context, material);
    binding.Complete();
}

int CRenderStates::SelectMaterial(CRenderContext& context, const CRenderMaterial* material, uint32_t,
                                  uint32_t)
{
    // Read once, so both deferral checks below see the same mode.
    const bool defer = (m_nModeBits & RENDER_MODE_DEFER_TRANSLUCENT) != 0;
    CBinding b(*this);
    if (!material)
    {
        BindFallback(b, *this, context);
        b.Complete();
        return MATERIAL_DRAW_NOW;
    }
    const CRenderMaterial& m = *material;
    if ((m.m_nFlags & MATERIAL_COLOR) && !(m.m_nFlags & (MATERIAL_ADDITIVE | MATERIAL_SUBTRACTIVE)))
    {
        // Returns before any state is written or Complete runs, so the device is left as it was.
        if (defer) return MATERIAL_DEFER;
        Bind(b, *this, context, material);
    }
    // Untextured materials draw with their vertex colours and blending off.
    if (!m.m_pTexture)
    {
        UseVertexColour(context);
        b.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        b.Complete();
        return MATERIAL_DRAW_NOW;
    }
    if (TextureAlphaWidth(m) > 1)
    {
        if (defer) return MATERIAL_DEFER;
        Bind(b, *this, context, material);
    }
    b.Texture(m.m_pTexture->m_Surface.texture);
    // When both flags are set, the additive case is taken.
    if (m.m_nFlags & MATERIAL_ADDITIVE)
    {
        BlendedColour(b, context, m);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        BlendedDepth(b, *this);
    }
    else if (m.m_nFlags & MATERIAL_SUBTRACTIVE)
    {
        BlendedColour(b, context, m);
        b.Render(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        // A zero source factor and an inverse-source-colour destination factor darken what is
        // drawn by the texture's colour.
        b.Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        b.Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        BlendedDepth(b, *this);
    }
    else
        BindOpaque(b, *this, context, m);
    // Run on every path that draws now, so the tracked states not named above get their preset
    // values.
    b.Complete();
    return MATERIAL_DRAW_NOW;
}
