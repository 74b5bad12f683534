/*
 * Builds the cube's corner, face and texture tables, then, for each frame, turns the eight corners
 * into camera space once and clips and projects each face from them for either drawing path.
 * TransformCorners must run before ClipFace. It rewrites every clip code, which also clears the
 * projected mark, so a corner shared by several faces is projected at most once per frame, on
 * demand inside ClipFace. The software path copies each face polygon into the warp rasterizer
 * state and records the face into a CWarpFrame. The Direct3D path sets texture and blend states
 * for each face, feeds its polygon to the batch and flushes after every face.
 */
#include "views/CubeRenderer.h"

#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "render3d/direct3d/RenderContext.h"
#include "views/WarpFrame.h"
#include "views/WarpRenderer.h"

#include <optional>

namespace
{
// Corners 0 to 3 lie on z = 10 and corners 4 to 7 on z = -10, each ring going (-x,+y), (+x,+y),
// (+x,-y), (-x,-y), so four indices taken in order trace a face's square.
const float kCorners[CCubeRenderer::kCornerCount][3] = {
    {-10, 10, 10}, {10, 10, 10}, {10, -10, 10}, {-10, -10, 10},
    {-10, 10, -10}, {10, 10, -10}, {10, -10, -10}, {-10, -10, -10},
};

// Per face: its four corners in drawing order, and for each whether its u and v are the high
// coordinate (true) or the low one.
struct FaceLayout
{
    int16_t corners[4];
    bool highU[4];
    bool highV[4];
};
// Face 0, for example, is corners 0, 1, 2, 3 on z = 10: u is low at x = -10 and high at x = 10,
// and v is high at y = 10 and low at y = -10.
const FaceLayout kFaces[CCubeRenderer::kFaceCount] = {
    {{0, 1, 2, 3}, {false, true, true, false}, {true, true, false, false}},
    {{7, 6, 5, 4}, {true, false, false, true}, {false, false, true, true}},
    {{3, 2, 6, 7}, {false, true, true, false}, {true, true, false, false}},
    {{4, 5, 1, 0}, {false, true, true, false}, {true, true, false, false}},
    {{3, 7, 4, 0}, {true, false, false, true}, {false, false, true, true}},
    {{6, 2, 1, 5}, {true, false, false, true}, {false, false, true, true}},
};

// A face is skipped when all its corners lie behind the plane.
constexpr uint32_t kAllBehindMask = 0x3F;
} // namespace

CCubeRenderer::CCubeRenderer() { ResetGeometry(512); }

void CCubeRenderer::SetGeometry(float low, float high)
{
    // Corners are reloaded on every call, and entry f * 4 + k of the face arrays holds corner k of
    // face f.
    for (int32_t i = 0; i < kCornerCount; ++i)
        m_Corners[i].Set(kCorners[i][0], kCorners[i][1], kCorners[i][2]);
    for (int32_t f = 0; f < kFaceCount; ++f)
        for (int32_t k = 0; k < 4; ++k)
        {
            m_FaceCorners[f * 4 + k] = kFaces[f].corners[k];
            m_TexCoords[f * 4 + k][0] = kFaces[f].highU[k] ? high : low;
            m_TexCoords[f * 4 + k][1] = kFaces[f].highV[k] ? high : low;
        }
}

void CCubeRenderer::ResetGeometry(uint32_t size)
{
    const float s = float(size);
    // s cancels out, so low is 1/512 and high is 511/512 for any nonzero size.
    const float low = s * (1.0f / 512.0f) / s;
    SetGeometry(low, 1.0f - low);
}

void CCubeRenderer::SetTexCoords(uint32_t textureSize, uint32_t pictureSize)
{
    const float p = float(pictureSize);
    const float low = p * (1.0f / 512.0f) / p;
    // For a 300-pixel picture in a 512-pixel texture, low is 1/512 and high is 300/512 - 1/512 =
    // 299/512.
    SetGeometry(low, p / float(textureSize) - low);
}

void CCubeRenderer::TransformCorners(CCamera& camera)
{
    // The view transform: corners are turned by the inverse of the camera's orientation (the
    // transpose of its matrix). The cube's centre is the viewpoint: no translation.
    CQuaternion orientation;
    camera.m_Frame.GetOrientation(orientation, RootFrame);
    C3DMatrix matrix;
    matrix.SetQuaternion(orientation);
    for (int32_t i = 0; i < kCornerCount; ++i)
    {
        matrix.TransformTransposed(m_CameraCorners[i], m_Corners[i]);
        // Assigning rather than OR-ing clears last frame's CUBE_CLIP_PROJECTED mark, so ClipFace
        // projects again from this frame's corners.
        m_ClipCodes[i] = m_CameraCorners[i].z < kNearDepth ? uint32_t(CUBE_CLIP_BEHIND) : 0u;
    }
}

void CCubeRenderer::Project(const CCamera& camera, int32_t corner)
{
    const C3DVector& p = m_CameraCorners[corner];
    // Only corners in front of the plane get here, so z is at least 2.0 and w lies in (0, 0.5]; x
    // and y are scaled by focal length over depth and moved to the camera's centre.
    const float w = 1.0f / p.z;
    m_ProjectedCorners[corner].Set(p.x * camera.m_FocalX * w + camera.m_CenterX,
                                   p.y * camera.m_FocalY * w + camera.m_CenterY, w);
    m_ClipCodes[corner] |= CUBE_CLIP_PROJECTED;
}

int32_t CCubeRenderer::ClipFace(const CCamera& camera, int32_t face, CubeVertex (&out)[kMaxFaceVertices],
                                uint32_t& codes)
{
    const int16_t* corners = &m_FaceCorners[face * 4];
    const float(*tex)[2] = &m_TexCoords[face * 4];
    uint32_t orCodes = 0, andCodes = ~0u;
    for (int32_t k = 0; k < 4; ++k)
    {
        orCodes |= m_ClipCodes[corners[k]];
        andCodes &= m_ClipCodes[corners[k]];
    }
    codes = orCodes;
    if (andCodes & kAllBehindMask)
        return 0;

    int32_t count = 0;
    auto emitCorner = [&](int32_t k) {
        const C3DVector& s = m_ProjectedCorners[corners[k]];
        out[count++] = CubeVertex{s.x, s.y, s.z, tex[k][0], tex[k][1]};
    };
    auto isBehind = [&](int32_t k) { return (m_ClipCodes[corners[k]] & CUBE_CLIP_BEHIND) != 0; };
    auto project = [&](int32_t k) {
        if (!(m_ClipCodes[corners[k]] & CUBE_CLIP_PROJECTED))
            Project(camera, corners[k]);
    };

    // With no corner behind, the face passes whole as its four projected corners.
    if (!(orCodes & CUBE_CLIP_BEHIND))
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            project(k);
            emitCorner(k);
        }
        return count;
    }

    // The point where the edge from corner a (in front) to corner b (behind) crosses the plane,
    // at t from a towards b; it lies at the plane's depth.
    auto emitCrossing = [&](int32_t a, int32_t b) {
        const C3DVector& pa = m_CameraCorners[corners[a]];
        const C3DVector& pb = m_CameraCorners[corners[b]];
        // Because pa.z >= 2 and pb.z < 2, t lies in [0, 1) and the denominator is never zero. For
        // example, pa.z = 10 and pb.z = -6 give t = 0.5.
        const float t = (kNearDepth - pa.z) / (pb.z - pa.z);
        const float x = pa.x + t * (pb.x - pa.x);
        const float y = pa.y + t * (pb.y - pa.y);
        const float u = tex[a][0] + t * (tex[b][0] - tex[a][0]);
        const float v = tex[a][1] + t * (tex[b][1] - tex[a][1]);
        const float w = 1.0f / kNearDepth;
        out[count++] = CubeVertex{x * camera.m_FocalX * w + camera.m_CenterX,
                                  y * camera.m_FocalY * w + camera.m_CenterY, w, u, v};
    };
    // Edges run from the previous corner to the current one. An edge leaving the front side emits
    // its crossing, one entering it emits the crossing and then the corner, and one staying in
    // front emits the corner. One corner behind gives 3 + 2 = 5 vertices, two give 4, three give
    // 3.
    int32_t prev = 3;
    for (int32_t cur = 0; cur < 4; ++cur)
    {
        const bool curBehind = isBehind(cur), prevBehind = isBehind(prev);
        if (!curBehind)
            project(cur);
        if (curBehind && !prevBehind)
            emitCrossing(prev, cur);
        else if (!curBehind && prevBehind)
        {
            emitCrossing(cur, prev);
            emitCorner(cur);
        }
        else if (!curBehind)
            emitCorner(cur);
        prev = cur;
    }
    return count;
}

void CCubeRenderer::DrawSoftware(CCamera& camera, CSurface* const faces[kFaceCount])
{
    if (!m_pWarpRenderer)
        return;
    // These locks last until the function returns, after frame.Draw has read the pictures.
    std::optional<CSurfaceLock> locks[kFaceCount];
    for (int32_t f = 0; f < kFaceCount; ++f)
        if (faces[f])
            locks[f].emplace(*faces[f], SURFACE_LOCK_WRITE);
    CWarpFrame frame;
    RecordSoftware(camera, faces, frame);
    frame.Draw();
}

void CCubeRenderer::RecordSoftware(CCamera& camera, CSurface* const faces[kFaceCount], CWarpFrame& frame)
{
    CWarpRenderer* renderer = m_pWarpRenderer;
    if (!renderer)
        return;
    TransformCorners(camera);
    WarpRasterizerState& state = GetWarpRasterizerState();
    for (int32_t f = 0; f < kFaceCount; ++f)
    {
        CSurface* picture = faces[f];
        std::optional<CSurfaceLock> lock;
        if (picture)
            lock.emplace(*picture, SURFACE_LOCK_WRITE);
        renderer->SetTexture(picture);
        renderer->SetDepthTexture(nullptr);
        renderer->SelectRoutine(WARP_REQUEST_PANORAMA);
        CubeVertex polygon[kMaxFaceVertices];
        uint32_t codes = 0;
        const int32_t count = ClipFace(camera, f, polygon, codes);
        if (count > 0)
        {
            // The mask drops CUBE_CLIP_PROJECTED and keeps CUBE_CLIP_BEHIND.
            state.clipWord = int32_t((codes & 0x30) | 0x0F);
            state.cursor = state.vertices;
            for (int32_t i = 0; i < count; ++i, ++state.cursor)
            {
                state.cursor->x = polygon[i].x;
                state.cursor->y = polygon[i].y;
                state.cursor->rhw = polygon[i].rhw;
                state.cursor->u = polygon[i].u;
                state.cursor->v = polygon[i].v;
            }
            // A face is recorded only when it has at least three vertices.
            if (count > 2 && state.polygon)
                frame.Add(f);
        }
    }
}

void CCubeRenderer::DrawDirect3D(CCamera& camera, CSurface* const faces[kFaceCount])
{
    IDirect3DDevice3* device = GetD3DDevice();
    CRenderContext* batch = m_pBatch;
    if (!device || !batch || !m_pSavedStates)
        return;
    TransformCorners(camera);
    for (int32_t f = 0; f < kFaceCount; ++f)
    {
        // Faces are blended by their alpha through the alpha test, without the z-buffer.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        // The depth states are read for each face and written back after its flush, so the
        // caller's settings survive the draw.
        DWORD zWrite = 0, zEnable = 0;
        device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zWrite);
        device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable);
        m_pSavedStates[0] = zWrite;
        m_pSavedStates[1] = zEnable;
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        // A null picture, or one that is not a CDirectDrawSurface, leaves stage 0 without a
        // texture.
        auto* texture = dynamic_cast<CDirectDrawSurface*>(faces[f]);
        device->SetTexture(0, texture ? texture->texture : nullptr);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
        device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

        CubeVertex polygon[kMaxFaceVertices];
        uint32_t codes = 0;
        const int32_t count = ClipFace(camera, f, polygon, codes);
        if (count > 0)
        {
            batch->StartPolygon();
            // The mask drops CUBE_CLIP_PROJECTED from the face's codes.
            batch->m_BatchFlags |= (codes & 0x7F) | 0x0F;
            for (int32_t i = 0; i < count; ++i)
            {
                batch->SetTexCoord0(polygon[i].u, polygon[i].v);
                // Depth is 1 - rhw; since rhw is at most 0.5, every vertex gets a depth in [0.5,
                // 1).
                batch->AddVertex(polygon[i].x, polygon[i].y, 1.0f - polygon[i].rhw, polygon[i].rhw);
            }
        }
        // The batch is flushed after every face, even an empty one, before the next face binds its
        // own texture.
        batch->FlushVertexBatch();
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, m_pSavedStates[0]);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, m_pSavedStates[1]);
    }
}
