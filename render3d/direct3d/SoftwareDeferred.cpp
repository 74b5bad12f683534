// Translucent faces of the software path: a variable-transparency material's faces are stored
// with their screen-space vertices while the objects are drawn (cut at one plane when they cross
// the near or far plane), and drawn at the end of the frame, far to near.
#include "render3d/direct3d/SoftwarePath.h"

#include "core/Scheduler.h"
#include "render3d/software/SoftRasterizer.h"

#include <algorithm>

using namespace softpath;

namespace
{
// Multiplying the summed rhw of three corners by this gives their mean.
constexpr float kThird = 0.33333334f;
// Every textured deferred polygon asks for Gouraud mono shading and variable transparency on top
// of its texture, opacity and depth bits.
constexpr uint32_t kDeferredRequest = raster::CAPS_GOURAUD_MONO | raster::CAPS_VAR_TRANSPARENCY;
// The request for direct-colour textures; the next one is for paletted textures. Both match the
// immediate set-up in SoftwareDraw.cpp.
constexpr uint32_t kRequestTextured = 0x20000A;
constexpr uint32_t kRequestTextured8 = 0x20800A;
constexpr uint32_t kRequestOpacity = 0x400000;
constexpr uint32_t kRequestZ = 0x6;
// The colour key for opacity materials with a direct-colour texture; paletted ones key palette
// index 0 instead.
constexpr uint32_t kKeyBlack = 0xFF000000;

// A colour word through the float form and back: unchanged for the corners, interpolated for
// the crossings.
uint32_t MixColor(uint32_t from, uint32_t to, float t)
{
    CColor a, b;
    ArgbToColor(from, a);
    ArgbToColor(to, b);
    // Computes a + (b - a)·t per channel: t 0 gives a, t 1 gives b.
    return ColorToArgb(a.Add(b.Sub(a).Scale(t)));
}
} // namespace

// Stores an unclipped face: its three screen-space corners are appended to m_DeferredVertices, and
// the polygon record names them by index, so both vectors can grow without breaking the link.
template <uint32_t Key>
void CMeshRenderer::DeferFace(const CRenderMaterial* material, uint32_t tag)
{
    using Traits = KeyTraits<Key>;
    CDeferredPolygon polygon;
    polygon.m_nClipFlags = *drawFaceFlags;
    // The key's components tell the draw loop which vertex fields hold data; the fields of absent
    // components are not written here.
    polygon.m_nComponents = Traits::kComponents;
    polygon.m_nVertexCount = 3;
    polygon.m_pMaterial = material;
    polygon.m_nStateKey = tag;
    polygon.m_nFirstVertex = uint32_t(m_DeferredVertices.size());
    polygon.m_nObjectNumber = drawParameter;
    float key = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const CVector4& p = screenPositions[drawFaceIndices[k]];
        CDeferredVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.rhw = p.w;
        if constexpr (Traits::kDiffuse)
            v.diffuse = diffuse[drawCornerVertices[k]];
        if constexpr (Traits::kSpecular)
            v.specular = specular[drawCornerVertices[k]];
        if constexpr (Traits::kTex0)
        {
            v.u0 = texCoords[0][k].u;
            v.v0 = texCoords[0][k].v;
        }
        if constexpr (Traits::kTex1)
        {
            v.u1 = texCoords[1][k].u;
            v.v1 = texCoords[1][k].v;
        }
        m_DeferredVertices.push_back(v);
        key = key + p.w;
    }
    // The depth key is the mean rhw of the corners: rhw 0.1, 0.2 and 0.3 give 0.2.
    polygon.m_fDepthKey = key * kThird;
    m_DeferredPolygons.push_back(polygon);
}

// Stores a face that crosses the near or far plane after cutting it at that one plane; a face
// flagged near is cut only at near, even if a corner also lies beyond far.
template <uint32_t Key>
void CMeshRenderer::DeferClippedFace(CCamera& camera, const CRenderMaterial* material, uint32_t tag)
{
    using Traits = KeyTraits<Key>;
    const uint8_t code = *drawFaceFlags;
    const bool nearSide = (code & CLIPCODE_NEAR) != 0;
    const float plane = nearSide ? camera.m_Near : camera.m_Far;
    const uint8_t outsideBit = nearSide ? CLIPCODE_NEAR : CLIPCODE_FAR;

    // A broken frame (camera positions that are not numbers) stores nothing.
    for (int k = 0; k < 3; ++k)
    {
        const uint16_t position = drawFaceIndices[k];
        const CVector4& c = cameraPositions[position];
        // Corners outside the cutting plane are replaced by crossings computed from camera
        // positions, so only inside corners need finite screen positions.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) ||
            (!(clipCodes[position] & outsideBit) && !IsFinite(screenPositions[position])))
            return;
    }

    CDeferredPolygon polygon;
    polygon.m_nClipFlags = code;
    polygon.m_nComponents = Traits::kComponents;
    // The count starts at 0 and each append adds one: one corner inside gives 3 vertices, two
    // inside give 4, three give 3 and none gives 0.
    polygon.m_nVertexCount = 0;
    polygon.m_pMaterial = material;
    polygon.m_nStateKey = tag;
    polygon.m_nFirstVertex = uint32_t(m_DeferredVertices.size());
    polygon.m_nObjectNumber = drawParameter;
    float key = 0.0f;

    auto append = [&](CDeferredVertex& v) {
        m_DeferredVertices.push_back(v);
        key += v.rhw;
        ++polygon.m_nVertexCount;
    };
    auto emitCorner = [&](int k) {
        const CVector4& p = screenPositions[drawFaceIndices[k]];
        CDeferredVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.rhw = p.w;
        if constexpr (Traits::kDiffuse)
            v.diffuse = MixColor(diffuse[drawCornerVertices[k]], diffuse[drawCornerVertices[k]], 0.0f);
        if constexpr (Traits::kSpecular)
            v.specular = MixColor(specular[drawCornerVertices[k]], specular[drawCornerVertices[k]], 0.0f);
        if constexpr (Traits::kTex0)
        {
            v.u0 = texCoords[0][k].u;
            v.v0 = texCoords[0][k].v;
        }
        if constexpr (Traits::kTex1)
        {
            v.u1 = texCoords[1][k].u;
            v.v1 = texCoords[1][k].v;
        }
        append(v);
    };
    // The crossing from the inside corner i towards the outside corner o.
    auto emitCrossing = [&](int i, int o) {
        const CVector4& I = cameraPositions[drawFaceIndices[i]];
        const CVector4& O = cameraPositions[drawFaceIndices[o]];
        // t is measured from the inside corner, so the crossing is the same point whichever way
        // the edge is walked.
        const float t = (plane - I.z) / (O.z - I.z);
        const float x = I.x + t * (O.x - I.x);
        const float y = I.y + t * (O.y - I.y);
        const float rhw = 1.0f / plane;
        CDeferredVertex v;
        v.x = camera.m_FocalX * x * rhw + camera.m_CenterX;
        v.y = camera.m_FocalY * y * rhw + camera.m_CenterY;
        // The new vertex's depth is rebuilt from its rhw with the camera's depth scale and offset.
        v.z = camera.m_DepthScale - rhw * camera.m_DepthOffset;
        v.rhw = rhw;
        if constexpr (Traits::kDiffuse)
            v.diffuse = MixColor(diffuse[drawCornerVertices[i]], diffuse[drawCornerVertices[o]], t);
        if constexpr (Traits::kSpecular)
            v.specular = MixColor(specular[drawCornerVertices[i]], specular[drawCornerVertices[o]], t);
        if constexpr (Traits::kTex0)
        {
            v.u0 = texCoords[0][i].u + t * (texCoords[0][o].u - texCoords[0][i].u);
            v.v0 = texCoords[0][i].v + t * (texCoords[0][o].v - texCoords[0][i].v);
        }
        if constexpr (Traits::kTex1)
        {
            v.u1 = texCoords[1][i].u + t * (texCoords[1][o].u - texCoords[1][i].u);
            v.v1 = texCoords[1][i].v + t * (texCoords[1][o].v - texCoords[1][i].v);
        }
        append(v);
    };

    // Entering the inside emits the crossing and then the corner, leaving it emits only the
    // crossing, and an edge with both ends outside emits nothing.
    static constexpr int kEdges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& edge : kEdges)
    {
        const int prev = edge[0], cur = edge[1];
        const bool prevOut = (clipCodes[drawFaceIndices[prev]] & outsideBit) != 0;
        const bool curOut = (clipCodes[drawFaceIndices[cur]] & outsideBit) != 0;
        if (!prevOut && curOut)
            emitCrossing(prev, cur);
        else if (prevOut && !curOut)
        {
            // The crossing goes before cur so the vertices stay in edge order.
            emitCrossing(cur, prev);
            emitCorner(cur);
        }
        else if (!prevOut && !curOut)
            emitCorner(cur);
    }
    // With no vertex the key stays 0 and the polygon is still stored; the draw loop skips it for
    // having fewer than three vertices.
    if (polygon.m_nVertexCount > 0)
        polygon.m_fDepthKey = key / float(polygon.m_nVertexCount);
    m_DeferredPolygons.push_back(polygon);
}

// Draws every stored polygon in depth-key order at the end of the frame, binding a material only
// when the material or the state key differs from the previous polygon's; the stored vectors are
// not cleared here.
void CMeshRenderer::DrawDeferredSoftware()
{
    // With nothing stored, the draw stage's time is not touched.
    if (m_DeferredPolygons.empty())
        return;
    m_DeferredOrder.clear();
    for (const CDeferredPolygon& polygon : m_DeferredPolygons)
        m_DeferredOrder.push_back(&polygon);
    // Ascending key puts the smallest mean rhw, the farthest polygon, first; the stable sort keeps
    // store order among equal keys, so faces of one object at one depth stay in mesh order.
    std::stable_sort(
        m_DeferredOrder.begin(), m_DeferredOrder.end(),
        [](const CDeferredPolygon* a, const CDeferredPolygon* b) { return a->m_fDepthKey < b->m_fDepthKey; });

    StageTime& record = stageTimes[STAGE_DRAW];
    record.start = GetClockSeconds();
    CSoftRasterizer& rasterizer = *m_pRasterizer;
    const CSoftSettings& settings = *m_pSoftSettings;
    raster::RasterState& state = raster::g_RasterState;
    const CRenderMaterial* current = nullptr;
    uint32_t currentTag = 0;
    for (const CDeferredPolygon* polygon : m_DeferredOrder)
    {
        // Consecutive polygons with the same material and key reuse the bound state; the previous
        // surfaces are unlocked before the next are locked.
        if (polygon->m_pMaterial != current || polygon->m_nStateKey != currentTag)
        {
            UnlockMaterialSurfaces(rasterizer, current, currentTag);
            current = polygon->m_pMaterial;
            currentTag = polygon->m_nStateKey;
            if (current)
                rasterizer.SetColor(ColorToArgb(current->Color()));
            CSurface* texture = TextureSurface(current);
            if (!texture)
                rasterizer.Select(raster::CAPS_FLAT);
            else
            {
                // A level count of 0 is read as 1, and a wanted level past the last one is
                // clamped: four levels and a setting of 6 select level 3.
                const uint32_t levels = texture->levelCount ? texture->levelCount : 1;
                const uint32_t level = settings.m_nSoftTextureLevel < levels ? settings.m_nSoftTextureLevel
                                                                             : levels - 1;
                texture->LockWithFlags(SURFACE_LOCK_READ, level);
                rasterizer.SetTexture(texture);
                const bool keyed = (current->m_nFlags & MATERIAL_OPACITY) != 0;
                uint32_t request;
                if (IsPaletted(*texture))
                {
                    // The palette is locked and given to the rasterizer alongside the texture;
                    // UnlockMaterialSurfaces undoes both.
                    CSurface& palette = current->m_pTexture->m_Surface.palette;
                    palette.LockWithFlags(SURFACE_LOCK_WRITE, 0);
                    rasterizer.SetPalette(&palette);
                    if (keyed)
                        rasterizer.SetColorKeyIndex(0);
                    request = kRequestTextured8;
                }
                else
                {
                    if (keyed)
                        rasterizer.SetColorKey(kKeyBlack);
                    request = kRequestTextured;
                }
                if (keyed)
                    request |= kRequestOpacity;
                request |= kDeferredRequest;
                if (settings.m_bSoftZBuffer)
                    request |= kRequestZ;
                // Blend factors are set for every textured binding, since the deferred request
                // always includes variable transparency.
                const CColor& f = current->BlendFactors();
                rasterizer.SetBlendFactors(f.r, f.g, f.b, f.a);
                rasterizer.Select(request);
            }
        }

        // The store never makes a polygon that points outside the vertices; one that would is
        // not drawn.
        const size_t first = polygon->m_nFirstVertex;
        const int32_t count = polygon->m_nVertexCount;
        if (count < 3 || first + size_t(count) > m_DeferredVertices.size())
            continue;
        state.VertexCursor = state.VertexBuffer;
        // Vertices beyond kVertexCapacity are dropped rather than written past the buffer.
        for (int32_t k = 0; k < count && k < raster::kVertexCapacity; ++k)
        {
            const CDeferredVertex& v = m_DeferredVertices[first + size_t(k)];
            raster::SoftVertex& slot = *state.VertexCursor;
            // The Gouraud modes read the terms of every polygon: one without colours is drawn at
            // full intensity.
            float terms[3] = {1.0f, 1.0f, 1.0f};
            if (polygon->m_nComponents & DEFERRED_DIFFUSE)
                ColorTerms(v.diffuse, terms);
            slot.Term0 = terms[0];
            slot.Term1 = terms[1];
            slot.Term2 = terms[2];
            if (polygon->m_nComponents & DEFERRED_TEX0)
            {
                slot.U = v.u0;
                slot.V = v.v0;
            }
            slot.X = v.x;
            slot.Y = v.y;
            slot.W = v.rhw;
            ++state.VertexCursor;
        }
        rasterizer.DrawPolygon();
    }
    // The last bound material is unlocked once the walk ends.
    UnlockMaterialSurfaces(rasterizer, current, currentTag);
    record.total += GetClockSeconds() - record.start;
}

// One instance of each storing routine per key of SOFTPATH_FOR_EACH_KEY.
#define SOFTPATH_INSTANTIATE(k)                                                                                      \
    template void CMeshRenderer::DeferFace<k>(const CRenderMaterial*, uint32_t);                                     \
    template void CMeshRenderer::DeferClippedFace<k>(CCamera&, const CRenderMaterial*, uint32_t);
SOFTPATH_FOR_EACH_KEY(SOFTPATH_INSTANTIATE)
#undef SOFTPATH_INSTANTIATE
