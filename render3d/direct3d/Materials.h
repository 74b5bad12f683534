// The appearance records of the 3D path: the runtime material that a binding puts on the device,
// the runtime light that the mesh renderers read, and the render mesh of the world's maps.
#pragma once
#include "math3d/Frame.h"
#include "render3d/direct3d/Color.h"

#include <cstdint>
#include <string>
#include <vector>

class CTexture;

// Material flag bits read by the bindings.
enum : uint32_t
{
    MATERIAL_OPACITY = 0x1,           // alpha test: texels of alpha 0 are not drawn
    MATERIAL_ADDITIVE = 0x2,          // added to the target
    MATERIAL_SUBTRACTIVE = 0x4,       // taken off the target
    MATERIAL_TEXTURE_FACTOR = 0x8000, // colour and alpha from the texture factor (color2)
    MATERIAL_OBJECT_COPY = 0x1000000, // copied per object by the mesh path
    MATERIAL_COLOR = 0x2000000,       // color2 is the constant diffuse colour
};

// The runtime material, built from a .db material by the world loader or set up by the sprite
// drawing. Of its colours the bindings read only color2.
class CRenderMaterial
{
  public:
    // Empty name, colours, parameters and flags 0, opacity 127, no texture.
    CRenderMaterial() = default;

    std::string m_Name;
    CColor m_Color1;
    CColor m_Color2; // the blend colour: constant colour or texture factor
    CColor m_Color3;
    CColor m_Color4;
    float m_fParam1 = 0.0f;
    float m_fParam2 = 0.0f;
    uint32_t m_nFlags = 0;
    int32_t m_nAlphaByte = 127;
    uint32_t m_nExtra = 0;
    CTexture* m_pTexture = nullptr; // not owned: an entry of the render context's textures
};

// The runtime light of the 3D world.
class CLight
{
  public:
    // Kind 1, a new frame under the root frame, colours zero, range 1, no attenuation, cone angle
    // 0 with cosine 1, exponent 1.
    CLight() = default;

    uint32_t m_nKindFlags = 1;
    CFrame m_Frame;
    CColor m_Ambient;
    CColor m_Diffuse;
    CColor m_Specular;
    float m_fRange = 1.0f;
    float m_fAttenuation1 = 0.0f;
    float m_fAttenuation2 = 0.0f;
    float m_fConeAngle = 0.0f; // radians
    float m_fConeCosine = 1.0f;
    float m_fExponent = 1.0f;
    uint32_t m_nWord = 0;
    std::string m_Name;
};

// A mesh of the world's maps with one material per material slot (null where the map had none).
// The mesh itself comes with the mesh builder; only the material list is kept so far.
class CRenderMesh
{
  public:
    std::vector<CRenderMaterial*> m_Materials;
};
