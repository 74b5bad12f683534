// The Direct3D back-end of the mesh renderer: the material list of an object, the choice of its
// submission member by vertex-format key, and the submission members themselves.
//
// A member walks the object's faces submesh by submesh. A face that the geometry stage skipped
// (FACE_SKIPPED) is passed over; one that crosses the near or far plane goes to the clipping
// member of the same key; the others are written corner by corner into the render context's batch,
// or appended to the deferred lists when the binding defers their material. Every cursor moves
// past every face, whatever became of it.
#include "render3d/direct3d/Direct3DFace.h"

#include "core/Scheduler.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/RenderStates.h"

#include <algorithm>

#include <xmmintrin.h>

namespace
{
constexpr uint32_t kKeyMask = 0x60EFF;
constexpr uint32_t kClipPlanes = CLIPCODE_NEAR | CLIPCODE_FAR;
constexpr float kOneThird = 0.33333334f; // 0x3EAAAAAB

// One corner of a face written into the slot under the batch cursor, then added.
template <uint32_t C>
inline void AddCorner(CRenderContext& c, const CVector4& screen, uint32_t diffuse, uint32_t specular,
                      const CTexCoord* tex0, const CTexCoord* tex1)
{
    CBatchVertex* slot = c.m_pCursor;
    // A member without diffuse colours gives opaque white, never what an earlier drawing left.
    slot->diffuse = (C & DEFERRED_DIFFUSE) ? diffuse : 0xFFFFFFFFu;
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        slot->specular = specular;
    if constexpr ((C & DEFERRED_TEX0) != 0)
    {
        slot->u0 = tex0->u;
        slot->v0 = tex0->v;
    }
    if constexpr ((C & DEFERRED_TEX1) != 0)
    {
        slot->u1 = tex1->u;
        slot->v1 = tex1->v;
    }
    c.AddVertex(screen.x, screen.y, screen.z, screen.w);
}

// The face under the cursors, drawn now: a skipped face is only counted, a crossing one is cut.
template <uint32_t C>
void DrawNowFace(CMeshRenderer& r, CCamera& camera)
{
    const uint8_t b = *r.drawFaceFlags;
    ++r.facesVisited;
    if (b & FACE_SKIPPED)
        return;
    const uint16_t* p = r.drawFaceIndices;
    if (b & kClipPlanes)
    {
        if (!direct3dface::FiniteView(r, p))
            return;
        ++r.facesDrawn;
        r.ClipNearFarDirect3D<C>(camera);
        return;
    }
    // The three screen vertices, each loaded once: the finiteness test (x - x is 0 for a finite
    // x and not a number otherwise) and the slots' positions come from the same registers.
    const CVector4* screen = r.screenPositions.data();
    const __m128 corner[3] = {_mm_loadu_ps(&screen[p[0]].x), _mm_loadu_ps(&screen[p[1]].x),
                              _mm_loadu_ps(&screen[p[2]].x)};
    const __m128 zero = _mm_or_ps(_mm_or_ps(_mm_sub_ps(corner[0], corner[0]), _mm_sub_ps(corner[1], corner[1])),
                                  _mm_sub_ps(corner[2], corner[2]));
    if (_mm_movemask_ps(_mm_cmpunord_ps(zero, zero)) != 0)
        return;
    ++r.facesDrawn;
    CRenderContext& c = *r.m_pContext;
    const uint16_t* colour = r.drawCornerVertices;
    c.StartPolygon();
    CBatchVertex* slot = c.m_pCursor;
    if (c.BatchStart() + BATCH_CAPACITY - slot < 3)
    {
        // The face does not fit: corner by corner, so that the batch is flushed on the way.
        for (int k = 0; k < 3; ++k)
            AddCorner<C>(c, screen[p[k]], (C & DEFERRED_DIFFUSE) ? r.diffuse[colour[k]] : 0,
                         (C & DEFERRED_SPECULAR) ? r.specular[colour[k]] : 0,
                         (C & DEFERRED_TEX0) ? r.texCoords[0] + k : nullptr,
                         (C & DEFERRED_TEX1) ? r.texCoords[1] + k : nullptr);
        return;
    }
    // The three corners straight into their slots, as AddVertex would write them: the first
    // three corners of a polygon make no fan, and the constant-colour rule cannot change within
    // the face.
    const bool constantColour = c.m_bUseConstantColor != 0, constantAlpha = c.m_bUseConstantAlpha != 0;
    const uint32_t constant = c.m_nConstantColor, alpha = c.m_nConstantAlpha;
    for (int k = 0; k < 3; ++k, ++slot)
    {
        uint32_t d = (C & DEFERRED_DIFFUSE) ? r.diffuse[colour[k]] : 0xFFFFFFFFu;
        if (constantColour)
            d = constant;
        else if (constantAlpha)
            d = (d & 0x00FFFFFFu) | alpha;
        _mm_storeu_ps(&slot->x, corner[k]);
        slot->diffuse = d;
        if constexpr ((C & DEFERRED_SPECULAR) != 0)
            slot->specular = r.specular[colour[k]];
        if constexpr ((C & DEFERRED_TEX0) != 0)
        {
            slot->u0 = r.texCoords[0][k].u;
            slot->v0 = r.texCoords[0][k].v;
        }
        if constexpr ((C & DEFERRED_TEX1) != 0)
        {
            slot->u1 = r.texCoords[1][k].u;
            slot->v1 = r.texCoords[1][k].v;
        }
    }
    c.m_pCursor = slot;
}

// The face under the cursors, appended to the deferred lists with the material and state key.
template <uint32_t C>
void DeferFace(CMeshRenderer& r, CCamera& camera, const CRenderMaterial* material, uint32_t stateKey)
{
    const uint8_t b = *r.drawFaceFlags;
    ++r.facesVisited;
    if (b & FACE_SKIPPED)
        return;
    const uint16_t* p = r.drawFaceIndices;
    if (b & kClipPlanes)
    {
        if (!direct3dface::FiniteView(r, p))
            return;
        ++r.facesDrawn;
        r.ClipDeferredDirect3D<C>(camera, material, stateKey);
        return;
    }
    const CVector4* screen = r.screenPositions.data();
    if (!direct3dface::FiniteScreen(screen[p[0]], screen[p[1]], screen[p[2]]))
        return;
    ++r.facesDrawn;
    CDeferredPolygon polygon;
    polygon.m_nClipFlags = b;
    polygon.m_nComponents = C;
    polygon.m_nVertexCount = 3;
    polygon.m_pMaterial = material;
    polygon.m_nStateKey = stateKey;
    polygon.m_nFirstVertex = uint32_t(r.m_DeferredVertices.size());
    polygon.m_nObjectNumber = r.objectNumber;
    const uint16_t* colour = r.drawCornerVertices;
    for (int k = 0; k < 3; ++k)
    {
        CDeferredVertex v;
        const CVector4& s = screen[p[k]];
        v.x = s.x;
        v.y = s.y;
        v.z = s.z;
        v.rhw = s.w;
        if constexpr ((C & DEFERRED_DIFFUSE) != 0)
            v.diffuse = r.diffuse[colour[k]];
        if constexpr ((C & DEFERRED_SPECULAR) != 0)
            v.specular = r.specular[colour[k]];
        if constexpr ((C & DEFERRED_TEX0) != 0)
        {
            v.u0 = r.texCoords[0][k].u;
            v.v0 = r.texCoords[0][k].v;
        }
        if constexpr ((C & DEFERRED_TEX1) != 0)
        {
            v.u1 = r.texCoords[1][k].u;
            v.v1 = r.texCoords[1][k].v;
        }
        r.m_DeferredVertices.push_back(v);
    }
    float key = screen[p[0]].w + screen[p[1]].w;
    key = key + screen[p[2]].w;
    polygon.m_fDepthKey = key * kOneThird;
    r.m_DeferredPolygons.push_back(polygon);
}

// Every cursor one face on.
template <uint32_t C>
inline void Advance(CMeshRenderer& r)
{
    ++r.drawFaceFlags;
    r.drawFaceIndices += 3;
    if constexpr ((C & (DEFERRED_DIFFUSE | DEFERRED_SPECULAR)) != 0)
        r.drawCornerVertices += 3;
    if constexpr ((C & DEFERRED_TEX0) != 0)
        r.texCoords[0] += 3;
    if constexpr ((C & DEFERRED_TEX1) != 0)
        r.texCoords[1] += 3;
}

// The face step of a binding's answer.
template <uint32_t C>
inline void FaceStep(CMeshRenderer& r, CCamera& camera, int answer, const CRenderMaterial* material, uint32_t key)
{
    if (answer == MATERIAL_DRAW_NOW)
        DrawNowFace<C>(r, camera);
    else
        DeferFace<C>(r, camera, material, key);
    Advance<C>(r);
}

// The components of the key that the object's arrays can serve: a set of colours or of texture
// coordinates that the geometry stage did not give is left out rather than read through null.
uint32_t AvailableComponents(const CMeshRenderer& r, const CRenderMesh& mesh, uint32_t components)
{
    const bool colourIndices = mesh.cornerVertices.size() >= 3 * size_t(mesh.faceCount);
    if (!r.diffuse || !colourIndices)
        components &= ~DEFERRED_DIFFUSE;
    if (!r.specular || !colourIndices)
        components &= ~DEFERRED_SPECULAR;
    if (!r.texCoords[0])
        components &= ~(DEFERRED_TEX0 | DEFERRED_TEX1);
    if (!r.texCoords[1])
        components &= ~DEFERRED_TEX1;
    // Only one set, or both, of texture coordinates make a key.
    if ((components & (DEFERRED_TEX0 | DEFERRED_TEX1)) == DEFERRED_TEX1)
        components &= ~DEFERRED_TEX1;
    return components;
}
} // namespace

uint32_t Direct3DKeyComponents(uint32_t flags)
{
    switch (flags & kKeyMask)
    {
    case 0x20000:
        return DEFERRED_DIFFUSE;
    case 0x40000:
        return DEFERRED_SPECULAR;
    case 0x60000:
        return DEFERRED_DIFFUSE | DEFERRED_SPECULAR;
    case 0x1:
        return DEFERRED_TEX0;
    case 0x20001:
        return DEFERRED_DIFFUSE | DEFERRED_TEX0;
    case 0x40001:
        return DEFERRED_SPECULAR | DEFERRED_TEX0;
    case 0x60001:
        return DEFERRED_DIFFUSE | DEFERRED_SPECULAR | DEFERRED_TEX0;
    case 0x3:
        return DEFERRED_TEX0 | DEFERRED_TEX1;
    case 0x20003:
        return DEFERRED_DIFFUSE | DEFERRED_TEX0 | DEFERRED_TEX1;
    case 0x40003:
        return DEFERRED_SPECULAR | DEFERRED_TEX0 | DEFERRED_TEX1;
    case 0x60003:
        return DEFERRED_ALL;
    default:
        return 0;
    }
}

void CMeshRenderer::PrepareMaterials(const CRenderMesh& mesh, uint32_t)
{
    materials.clear();
    const uint32_t count = mesh.submeshCount;
    if (materialOverride)
    {
        const CRenderMaterial* used = materialOverride;
        if (used->m_nFlags & MATERIAL_OBJECT_COPY)
        {
            m_MaterialCopies.push_back(*used);
            used = &m_MaterialCopies.back();
        }
        materials.assign(count, used);
    }
    else
    {
        for (uint32_t s = 0; s < count; ++s)
        {
            const CRenderMaterial* entry = nullptr;
            if (submeshMaterials)
                entry = submeshMaterials[s];
            else if (s < mesh.m_Materials.size())
                entry = mesh.m_Materials[s];
            if (entry && (entry->m_nFlags & MATERIAL_OBJECT_COPY))
            {
                m_MaterialCopies.push_back(*entry);
                entry = &m_MaterialCopies.back();
            }
            materials.push_back(entry);
        }
    }
    materials.push_back(nullptr);
}

void CMeshRenderer::DrawDirect3D(CCamera& camera, const CRenderMesh& mesh, uint32_t flags)
{
    StageTime& time = stageTimes[STAGE_DRAW];
    time.start = GetClockSeconds();
    if (m_pContext && m_pStates)
    {
        switch (AvailableComponents(*this, mesh, Direct3DKeyComponents(flags)))
        {
        case 0x1:
            SubmitDirect3D<0x1>(camera, mesh);
            break;
        case 0x2:
            SubmitDirect3D<0x2>(camera, mesh);
            break;
        case 0x3:
            SubmitDirect3D<0x3>(camera, mesh);
            break;
        case 0x4:
            SubmitDirect3D<0x4>(camera, mesh);
            break;
        case 0x5:
            SubmitDirect3D<0x5>(camera, mesh);
            break;
        case 0x6:
            SubmitDirect3D<0x6>(camera, mesh);
            break;
        case 0x7:
            SubmitDirect3D<0x7>(camera, mesh);
            break;
        case 0xC:
            SubmitDirect3D<0xC>(camera, mesh);
            break;
        case 0xD:
            SubmitDirect3D<0xD>(camera, mesh);
            break;
        case 0xE:
            SubmitDirect3D<0xE>(camera, mesh);
            break;
        case 0xF:
            SubmitDirect3D<0xF>(camera, mesh);
            break;
        default:
            SubmitDirect3D<0x0>(camera, mesh);
            break;
        }
    }
    time.total += GetClockSeconds() - time.start;
    objectNumber = 0;
}

template <uint32_t C>
void CMeshRenderer::SubmitDirect3D(CCamera& camera, const CRenderMesh& mesh)
{
    CRenderContext& context = *m_pContext;
    CRenderStates& states = *m_pStates;
    drawFaceIndices = mesh.faceIndices.data();
    drawFaceFlags = activeFaceFlags ? activeFaceFlags : faceFlags.data();
    if constexpr ((C & (DEFERRED_DIFFUSE | DEFERRED_SPECULAR)) != 0)
        drawCornerVertices = mesh.cornerVertices.data();

    // The per-submesh face counts add up to the face count; the walk stops there all the same.
    uint32_t remaining = uint32_t(std::min<size_t>(mesh.faceCount, mesh.faceIndices.size() / 3));
    const uint32_t* keys = faceTags;
    for (uint32_t s = 0; s < mesh.submeshCount; ++s)
    {
        const CRenderMaterial* m = s < materials.size() ? materials[s] : nullptr;
        const uint32_t faces = std::min<uint32_t>(s < mesh.submeshFaceCounts.size() ? mesh.submeshFaceCounts[s] : 0,
                                                  remaining);
        remaining -= faces;
        if (!keys)
        {
            const uint32_t k = drawTag;
            const int answer = states.SelectMaterial(context, m, k, objectNumber);
            for (uint32_t f = 0; f < faces; ++f)
                FaceStep<C>(*this, camera, answer, m, k);
            if (answer == MATERIAL_DRAW_NOW)
                context.FlushVertexBatch();
            continue;
        }
        uint32_t k = faces ? *keys : drawTag;
        int answer = states.SelectMaterial(context, m, k, objectNumber);
        for (uint32_t f = 0; f < faces; ++f, ++keys)
        {
            if (*keys != k)
            {
                if (answer == MATERIAL_DRAW_NOW)
                    context.FlushVertexBatch();
                k = *keys;
                answer = states.SelectMaterial(context, m, k, objectNumber);
            }
            FaceStep<C>(*this, camera, answer, m, k);
        }
        if (answer == MATERIAL_DRAW_NOW)
            context.FlushVertexBatch();
    }
}

#define ALDANE_D3D_MEMBERS(C) template void CMeshRenderer::SubmitDirect3D<C>(CCamera&, const CRenderMesh&);
ALDANE_D3D_EACH_KEY(ALDANE_D3D_MEMBERS)
#undef ALDANE_D3D_MEMBERS
