// The .db records into the runtime records: materials, lights and render meshes.
#include "render3d/direct3d/Materials.h"

#include "core/Log.h"
#include "render3d/direct3d/Texture.h"

#include <cmath>

namespace
{
// Light flag bits of a .db light and what they become.
struct LightFlagRule
{
    // A set bit of from in the .db flags adds the bits of to to the runtime flags.
    uint32_t from, to;
};
constexpr LightFlagRule kLightFlags[] = {
    {0x40, 0x100},         // specular
    {0x100, 0x1000},       // attenuation
    {0x10000000, 0x20000000}, // ranged
    {0x200, 0x3000},       // linear attenuation term
    {0x400, 0x5000},       // quadratic attenuation term
};
// The low five bits, the light's kind, pass through unchanged.
constexpr uint32_t kLightKindBits = 0x1F;
constexpr uint32_t kMaterialKeptFlags = 0x8FFFFFFF; // bits 28 to 30 are the editor's
constexpr float kOpaqueAlpha = 127.5f;
} // namespace

// Each rule tests the input f, never the flags built so far, so rules do not chain: 0x40 gives
// 0x100 but not the 0x1000 of the 0x100 rule. For example, 0x41 becomes 0x01 | 0x100 = 0x101.
uint32_t ConvertDbLightFlags(uint32_t f)
{
    uint32_t flags = f & kLightKindBits;
    for (const LightFlagRule& rule : kLightFlags)
        if (f & rule.from)
            flags |= rule.to;
    return flags;
}

void ConvertDbMaterial(const CDbMaterial& d, CRenderMaterial& m, std::map<std::string, CTexture>& textures)
{
    m.m_Name = d.m_Name;
    // The record's colour slots map out of order (0→3, 1→1, 2→4, 3→2). Colour 1's alpha, set here,
    // is then overwritten by the opacity below.
    ArgbToColor(d.m_Colors[0], m.m_Color3);
    ArgbToColor(d.m_Colors[1], m.m_Color1);
    ArgbToColor(d.m_Colors[2], m.m_Color4);
    ArgbToColor(d.m_Colors[3], m.m_Color2);
    const float opacity = 1.0f - d.m_Transparency;
    m.m_Color1.a = opacity;
    // A transparency outside 0 to 1 would give an alpha outside the 0 to 127 of the bindings.
    const float alpha = opacity * kOpaqueAlpha;
    // The negated test also sends a NaN alpha to 0. Transparency 0.25 gives 0.75 × 127.5 = 95.625,
    // stored as 95. Transparency 0 gives 127.5, held to 127.
    m.m_nAlphaByte = !(alpha > 0.0f) ? 0 : alpha >= 127.0f ? 127 : int32_t(alpha);
    m.m_fParam2 = d.m_FactorB;
    m.m_fParam1 = d.m_FactorA;
    // For example, 0xF0000001 keeps 0x80000001.
    m.m_nFlags = d.m_Flags & kMaterialKeptFlags;
    auto texture = textures.find(d.m_TextureName);
    // The pointer aims at the map's own entry, which stays valid until that entry is erased from
    // the map.
    m.m_pTexture = texture == textures.end() ? nullptr : &texture->second;
}

void ConvertDbLight(const CDbLight& d, CLight& light)
{
    light.m_Name = d.m_Name;
    light.m_nKindFlags = ConvertDbLightFlags(d.m_Flags);
    ArgbToColor(d.m_Ambient, light.m_Ambient);
    ArgbToColor(d.m_Specular, light.m_Specular);
    CColor diffuse;
    ArgbToColor(d.m_Diffuse, diffuse);
    light.m_Diffuse = diffuse.Scale(d.m_Intensity);
    // A range of 0 or less, or a negative attenuation, leaves the light's current value.
    if (d.m_Range > 0.0f)
        light.m_fRange = d.m_Range;
    if (d.m_Attenuation1 >= 0.0f)
        light.m_fAttenuation1 = d.m_Attenuation1;
    if (d.m_Attenuation2 >= 0.0f)
        light.m_fAttenuation2 = d.m_Attenuation2;
    light.m_fConeAngle = d.m_ConeAngle;
    // std::cos takes radians, so an angle of 0 gives a cosine of 1.
    light.m_fConeCosine = std::cos(d.m_ConeAngle);
    light.m_fExponent = 4.0f;
    light.m_Frame.SetOrientation(RootFrame, d.m_Orientation);
    light.m_Frame.SetPosition(RootFrame, d.m_Position);
}

bool BuildRenderMesh(const CDbMesh& record, CRenderMesh& mesh, std::map<std::string, CRenderMaterial>& materials,
                     uint32_t buildFlags)
{
    // Cleared before building, so a refused record leaves no materials from an earlier mesh.
    mesh.m_Materials.clear();
    if (!BuildMesh(record, mesh, buildFlags))
        return false;
    for (const std::string& name : record.m_MaterialNames)
    {
        auto it = materials.find(name);
        // A null placeholder keeps each entry at the slot index of its material name.
        mesh.m_Materials.push_back(it == materials.end() ? nullptr : &it->second);
    }
    return true;
}
