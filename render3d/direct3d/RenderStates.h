// The render-state block of the render context: the few switches the Direct3D path keeps between
// bindings, the preset device state, and the binding of a runtime material before its polygons
// are drawn (texture, texture stage 0, blending, alpha test, depth writes, and the batch's
// constant-colour rule).
//
// A binding sets every state that decides how its polygons look, whether its material's case
// names it or not: the states a case does not name get the preset's values (no blending, no
// alpha test, stage 0 reading the texture and the vertex colour, depth writes as the z-buffer
// switch says). So no binding inherits what an earlier one, or other drawing, left on the device.
#pragma once
#include <cstdint>

class CRenderContext;
class CRenderMaterial;

// Bits of CRenderStates::m_nModeBits.
enum : uint32_t
{
    RENDER_MODE_DEFER_TRANSLUCENT = 0x2, // translucent polygons go to the sorted deferred list
};

// Answers of CRenderStates::SelectMaterial.
enum MaterialSelection : int
{
    MATERIAL_DRAW_NOW = 1,
    MATERIAL_DEFER = 2,
};

class CRenderStates
{
  public:
    // The texture addressing, blending, stage-0 and filtering states the path starts from
    // (also applied by each frame of the mesh path); the fallback colour goes back to 0.
    void Preset();
    // Binds the material (null: a fallback colour of its own for each such binding). The state
    // key and the object number are passed through for the mesh path and not read here.
    void ApplyMaterial(CRenderContext& context, const CRenderMaterial* material, uint32_t stateKey,
                       uint32_t objectNumber);
    // Binds the material and answers MATERIAL_DRAW_NOW, or answers MATERIAL_DEFER without
    // binding anything when its polygons go to the sorted deferred list: a material colour
    // without the additive and subtractive bits, or a texture with more than one bit of alpha.
    int SelectMaterial(CRenderContext& context, const CRenderMaterial* material, uint32_t stateKey,
                       uint32_t objectNumber);

    uint32_t m_nFallbackColor = 0; // advanced by 0x102030 at each binding without a material
    uint32_t m_nModeBits = 0;
    uint8_t m_bGouraud = 0;  // opaque textured polygons modulate the texture by the vertex colour
    uint8_t m_bZBuffer = 0;  // depth test and depth writes wanted
    uint32_t m_nZEnable = 0; // the D3DRENDERSTATE_ZENABLE value when depth is wanted
    uint8_t m_bNvidia = 0;   // the display adapter's vendor is 0x10DE
};

// The number of contiguous alpha bits of the material's texture surface (0 without a texture).
int TextureAlphaWidth(const CRenderMaterial& material);
