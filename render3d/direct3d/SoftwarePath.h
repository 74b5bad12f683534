// What the software draw path's variants, clip routines and deferral share: the traits of a
// vertex-format key, the list of the twelve keys, and the texture's surfaces as the material
// set-up locks them.
#pragma once
#include "render3d/direct3d/Color.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/Texture.h"

#include <cmath>
#include <cstdint>

namespace softpath
{
// The corner attributes a key carries.
template <uint32_t Key>
struct KeyTraits
{
    static constexpr bool kDiffuse = (Key & RENDER_DIFFUSE_COLORS) != 0;
    static constexpr bool kSpecular = (Key & RENDER_SPECULAR_COLORS) != 0;
    static constexpr bool kTex0 = (Key & RENDER_TEXTURE0) != 0;
    static constexpr bool kTex1 = (Key & (RENDER_TEXTURE0 | RENDER_TEXTURE1)) == (RENDER_TEXTURE0 | RENDER_TEXTURE1);
    // The deferred polygon's components: 1 diffuse, 2 specular, 4 first set, 8 second set.
    static constexpr uint32_t kComponents = (kDiffuse ? 0x1u : 0u) | (kSpecular ? 0x2u : 0u) | (kTex0 ? 0x4u : 0u) |
                                            (kTex1 ? 0x8u : 0u);
};

// Calls f.template operator()<Key>() for the variant of the key (key 0 for a key that names
// none). Answers the key that ran.
#define SOFTPATH_FOR_EACH_KEY(X)                                                                                     \
    X(0x00000)                                                                                                       \
    X(0x20000)                                                                                                       \
    X(0x40000) X(0x60000) X(0x00001) X(0x20001) X(0x40001) X(0x60001) X(0x00003) X(0x20003) X(0x40003) X(0x60003)

// True when the key is one of the twelve.
inline bool IsVariantKey(uint32_t key)
{
    switch (key)
    {
#define SOFTPATH_CASE(k) case k:
        SOFTPATH_FOR_EACH_KEY(SOFTPATH_CASE)
#undef SOFTPATH_CASE
        return true;
    default:
        return false;
    }
}

// A colour's channels 0..1 as the three terms of a SoftVertex: red, green, blue of the value,
// each x 1/255.
inline void ColorTerms(uint32_t argb, float terms[3])
{
    CColor c;
    ArgbToColor(argb, c);
    terms[0] = c.r;
    terms[1] = c.g;
    terms[2] = c.b;
}

inline bool IsFinite(const CVector4& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.w); }

// The surface the software path samples, and its palette surface when its format is paletted.
constexpr uint32_t kPalettedFormat = 0x40;
constexpr uint32_t kKeepUnlocked = 0x4FFFFFFF;
inline CSurface* TextureSurface(const CRenderMaterial* material)
{
    return material && material->m_pTexture ? &material->m_pTexture->m_Surface : nullptr;
}
inline bool IsPaletted(const CSurface& surface) { return (surface.format.flags & kPalettedFormat) != 0; }
} // namespace softpath
