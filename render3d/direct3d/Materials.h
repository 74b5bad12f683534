// The appearance records of the 3D path: the runtime material that a binding puts on the device,
// the runtime light that the mesh renderers read, and the render mesh of the world's maps.
#pragma once
#include "math3d/Frame.h"
#include "render3d/direct3d/Color.h"
#include "scene3d/Mesh.h"

#include <cstdint>
#include <map>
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
//
// The geometry stage and the draw variants read the colours under the names of their use:
//   Color          colour 1   the diffuse colour (its alpha is 1 - transparency)
//   BlendFactors   colour 2   the blend colour: constant colour or texture factor
//   EmissiveColor  colour 2
//   AmbientColor   colour 3
//   SpecularColor  colour 4
//   SpecularPower  factor A
class CRenderMaterial
{
  public:
    const CColor& Color() const { return m_Color1; }
    const CColor& BlendFactors() const { return m_Color2; }
    const CColor& EmissiveColor() const { return m_Color2; }
    const CColor& AmbientColor() const { return m_Color3; }
    const CColor& SpecularColor() const { return m_Color4; }
    float SpecularPower() const { return m_fParam1; }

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

// A mesh of the world's maps with one material per material name of its record (null where the
// map had none), in slot order.
class CRenderMesh : public CMesh
{
  public:
    std::vector<CRenderMaterial*> m_Materials;
};

// BuildMesh with the flags, then the material map's entry under each of the record's material
// names (or null). False when the builder refuses the record: the mesh is left empty.
bool BuildRenderMesh(const CDbMesh& record, CRenderMesh& mesh, std::map<std::string, CRenderMaterial>& materials,
                     uint32_t buildFlags);

// Fills the runtime material from the .db material (see the colour table above): alpha
// (1 - transparency) x 127.5 truncated and held to 0..127, flags without bits 28 to 30, the
// texture of the map under the record's texture name or null.
void ConvertDbMaterial(const CDbMaterial& record, CRenderMaterial& material, std::map<std::string, CTexture>& textures);
// Fills the light from the .db light: kind bits kept, the flag bits converted, colours from
// 0xAARRGGBB (diffuse times the intensity), range and attenuations only when the record's are
// usable (fields it does not set keep their values), exponent 4, placed under the root frame.
void ConvertDbLight(const CDbLight& record, CLight& light);
// The runtime light flags of a .db light's flags.
uint32_t ConvertDbLightFlags(uint32_t dbFlags);
