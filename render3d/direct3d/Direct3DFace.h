// What the Direct3D submission and clipping members share: the twelve component sets of the
// vertex-format keys, the finiteness checks of a face, and the corner records of the clippers.
#pragma once
#include "render3d/direct3d/MeshRenderer.h"

#include <cstdint>

// Calls M(components) for each of the twelve component sets, the plain one first.
#define ALDANE_D3D_EACH_KEY(M) M(0x0) M(0x1) M(0x2) M(0x3) M(0x4) M(0x5) M(0x6) M(0x7) M(0xC) M(0xD) M(0xE) M(0xF)

namespace direct3dface
{
// x - x is 0 for a finite x and not a number otherwise.
inline bool Finite4(const CVector4& v) { return (v.x - v.x) + (v.y - v.y) + (v.z - v.z) + (v.w - v.w) == 0.0f; }

// The three screen vertices of an uncut face are finite (a broken frame gives none that are).
inline bool FiniteScreen(const CVector4& a, const CVector4& b, const CVector4& c)
{
    return Finite4(a) && Finite4(b) && Finite4(c);
}

// The view-space corners of the face under the position-index cursor are finite: the clippers
// compute new vertices from them.
inline bool FiniteView(const CMeshRenderer& r, const uint16_t* p)
{
    const CVector4* view = r.cameraPositions.data();
    const CVector4& a = view[p[0]];
    const CVector4& b = view[p[1]];
    const CVector4& c = view[p[2]];
    return (a.x - a.x) + (a.y - a.y) + (a.z - a.z) + (b.x - b.x) + (b.y - b.y) + (b.z - b.z) + (c.x - c.x) +
               (c.y - c.y) + (c.z - c.z) ==
           0.0f;
}

// A corner of the face as the clippers carry it: view-space position, screen vertex, unpacked
// colours and texture coordinates of the components of the member.
struct Corner
{
    float x, y, z;
    const CVector4* screen;
    CColor diffuse, specular;
    CTexCoord tex0, tex1;
    uint8_t code;
};

// Corner k of the face under the cursors.
template <uint32_t C>
inline void ReadCorner(const CMeshRenderer& r, int k, Corner& out)
{
    const uint16_t position = r.drawFaceIndices[k];
    const CVector4& view = r.cameraPositions[position];
    out.x = view.x;
    out.y = view.y;
    out.z = view.z;
    out.screen = &r.screenPositions[position];
    out.code = r.clipCodes[position];
    if constexpr ((C & DEFERRED_DIFFUSE) != 0)
        ArgbToColor(r.diffuse[r.drawCornerVertices[k]], out.diffuse);
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        ArgbToColor(r.specular[r.drawCornerVertices[k]], out.specular);
    if constexpr ((C & DEFERRED_TEX0) != 0)
        out.tex0 = r.texCoords[0][k];
    if constexpr ((C & DEFERRED_TEX1) != 0)
        out.tex1 = r.texCoords[1][k];
}

// A new vertex where the edge from `from` to `to` meets the plane at depth `plane`: the position
// and every component of the member interpolated with t = (plane - z_from) / (z_to - z_from), and
// the position projected by the camera (rhw 1 / plane, depth A - B / plane).
struct NewVertex
{
    float screen[4];
    CColor diffuse, specular;
    CTexCoord tex0, tex1;
};

template <uint32_t C>
inline void Cut(const CCamera& camera, const Corner& from, const Corner& to, float plane, NewVertex& out)
{
    const float t = (plane - from.z) / (to.z - from.z);
    const float x = from.x + t * (to.x - from.x);
    const float y = from.y + t * (to.y - from.y);
    const float rhw = 1.0f / plane;
    out.screen[0] = x * camera.m_FocalX * rhw + camera.m_CenterX;
    out.screen[1] = y * camera.m_FocalY * rhw + camera.m_CenterY;
    out.screen[2] = camera.m_DepthScale - camera.m_DepthOffset * rhw;
    out.screen[3] = rhw;
    if constexpr ((C & DEFERRED_DIFFUSE) != 0)
        out.diffuse = from.diffuse.Add(to.diffuse.Sub(from.diffuse).Scale(t));
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        out.specular = from.specular.Add(to.specular.Sub(from.specular).Scale(t));
    if constexpr ((C & DEFERRED_TEX0) != 0)
        out.tex0 = from.tex0.Add(to.tex0.Sub(from.tex0).Scale(t));
    if constexpr ((C & DEFERRED_TEX1) != 0)
        out.tex1 = from.tex1.Add(to.tex1.Sub(from.tex1).Scale(t));
}
} // namespace direct3dface
