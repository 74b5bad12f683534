// The Direct3D path of a sprite warp: the frame's part on each visible face goes through one of
// the core's square texture buffers (tiles of 127 pixels with one extra texel beyond 127) and is
// drawn as a textured polygon lying on the cube face, seen through the panorama camera, without
// the z-buffer. Pieces keep a margin off the face's edges, and the texels just outside each piece
// are cleared, so that linear filtering shows neither seams nor stale texels.
#include "views/SpwObject.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/Texture.h"
#include "views/CubeGeometry.h"
#include "views/FaceSet.h"
#include "views/PanoramaFace.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kTile = 127;
constexpr int32_t kTileTexture = 128;
// Slightly more than a right angle, so that neighbouring faces' polygons meet.
constexpr float kFaceFieldOfView = 3.1415927f * 0.50125557f;
constexpr float kUnprojectDepth = 0.0001f;

// The material of the pieces, built on first use and kept until exit; its texture only wraps the
// core's buffer of the piece being drawn.
struct PieceMaterial
{
    PieceMaterial()
    {
        material.m_Color1.Set(0.0f, 1.0f, 0.0f, 1.0f);
        material.m_Color2.Set(0.0f, 0.0f, 0.0f, 1.0f);
        material.m_nFlags = 0;
        material.m_pTexture = &texture;
    }
    CRenderMaterial material;
    CTexture texture;
};

PieceMaterial& SpwPieceMaterial()
{
    static PieceMaterial piece;
    return piece;
}

struct PieceVertex
{
    C3DVector p; // in the panorama camera's space
    CTexCoord uv;
};

// A point of the face camera's view space into the panorama camera's space.
C3DVector ToPanoramaCamera(CCamera& face, CCamera& panorama, const C3DVector& view)
{
    CFrame& eye = face.m_Frame;
    eye.UpdateWorld();
    C3DVector scaled, turned, world;
    view.ScaleTo(scaled, eye.m_WorldScale);
    RotateVector(turned, eye.m_WorldOrientation, scaled);
    eye.m_WorldPosition.Add(world, turned);
    CFrame& camera = panorama.m_Frame;
    camera.UpdateWorld();
    C3DVector relative, local;
    world.Subtract(relative, camera.m_WorldPosition);
    InverseRotateVector(local, camera.m_WorldOrientation, relative);
    C3DVector out;
    local.DivideTo(out, camera.m_WorldScale == 0.0f ? 1.0f : camera.m_WorldScale);
    return out;
}

// The crossing of the edge from a kept corner to a near one with the plane at depth plane.
PieceVertex Crossing(const PieceVertex& kept, const PieceVertex& nearCorner, float plane)
{
    const float t = (kept.p.z - plane) / (kept.p.z - nearCorner.p.z);
    PieceVertex v;
    v.p = C3DVector(kept.p.x + t * (nearCorner.p.x - kept.p.x), kept.p.y + t * (nearCorner.p.y - kept.p.y),
                    kept.p.z + t * (nearCorner.p.z - kept.p.z));
    v.uv = {kept.uv.u + t * (nearCorner.uv.u - kept.uv.u), kept.uv.v + t * (nearCorner.uv.v - kept.uv.v)};
    return v;
}

// The quad cut by the panorama camera's near plane: kept corners stay, a near corner becomes the
// crossings of its edges to its kept neighbours (at one unit beyond the near plane). Up to five
// vertices; none when every corner is near.
size_t ClipNear(const PieceVertex (&quad)[4], float nearPlane, PieceVertex (&out)[5])
{
    auto isNear = [&](int i) { return quad[i].p.z < nearPlane; };
    int first = 0;
    while (first < 4 && isNear(first))
        ++first;
    if (first == 4)
        return 0;
    const float plane = nearPlane + 1.0f;
    size_t count = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int i = (first + k) % 4, previous = (i + 3) % 4, next = (i + 1) % 4;
        if (!isNear(i))
        {
            out[count++] = quad[i];
            continue;
        }
        if (!isNear(previous) && count < 5)
            out[count++] = Crossing(quad[previous], quad[i], plane);
        if (!isNear(next) && count < 5)
            out[count++] = Crossing(quad[next], quad[i], plane);
    }
    return count;
}

// Clears the texel column just right of the piece and the row just below it.
void ClearOutside(CSurface& texture, int32_t w, int32_t h)
{
    const uint32_t bytes = texture.BytesPerPixel();
    if (w < int32_t(texture.width))
        for (int32_t y = 0; y <= h && y < int32_t(texture.height); ++y)
            std::memset(texture.PixelAddress(w, y), 0, bytes);
    if (h < int32_t(texture.height))
        std::memset(texture.PixelAddress(0, h), 0, size_t(bytes) * size_t(std::min<int32_t>(w + 1, int32_t(texture.width))));
}
} // namespace

std::vector<SpwTexturePiece> SpwTexturePieces(const SprZone& zone)
{
    std::vector<SpwTexturePiece> pieces;
    if (zone.width <= 0 || zone.height <= 0)
        return pieces;
    if (const int32_t size = SpriteTextureSize(std::max(zone.width, zone.height)))
    {
        SpwTexturePiece piece;
        piece.zone = zone;
        piece.clip = {nullptr, 0, zone.y, zone.y + zone.height, zone.x, zone.x + zone.width};
        piece.texture = size;
        pieces.push_back(piece);
        return pieces;
    }
    for (int32_t i = 0; kTile * i < zone.width; ++i)
        for (int32_t j = 0; kTile * j < zone.height; ++j)
        {
            SpwTexturePiece piece;
            piece.zone = {zone.x + kTile * i, zone.y + kTile * j, std::min(kTile, zone.width - kTile * i),
                          std::min(kTile, zone.height - kTile * j)};
            piece.clip = {nullptr, 0, piece.zone.y, piece.zone.y + kTile, piece.zone.x, piece.zone.x + kTile};
            piece.texture = kTileTexture;
            piece.extra = 1;
            pieces.push_back(piece);
        }
    return pieces;
}

bool ClipFaceZone(SpwTexturePiece& piece, int32_t faceSize)
{
    const int32_t margin = faceSize / 512;
    SprZone& zone = piece.zone;
    SprTarget& clip = piece.clip;
    if (zone.x < margin)
    {
        const int32_t cut = margin - zone.x;
        zone.x += cut, zone.width -= cut, clip.clipLeft += cut;
    }
    if (zone.y < margin)
    {
        const int32_t cut = margin - zone.y;
        zone.y += cut, zone.height -= cut, clip.clipTop += cut;
    }
    if (zone.x + zone.width > faceSize - margin)
    {
        const int32_t cut = zone.x + zone.width - (faceSize - margin);
        zone.width -= cut, clip.clipRight -= cut;
    }
    if (zone.y + zone.height > faceSize - margin)
    {
        const int32_t cut = zone.y + zone.height - (faceSize - margin);
        zone.height -= cut, clip.clipBottom -= cut;
    }
    return zone.width >= 1 && zone.height >= 1;
}

void CSpwObject::DrawDirect3D(int32_t frame)
{
    CCore* core = CCore::PeekCore();
    IDirect3DDevice3* device = GetD3DDevice();
    CRenderContext* context = core ? core->GetRenderContext() : nullptr;
    PanoramaState& state = GetPanoramaState();
    const void* warp = m_File.GetSheet();
    if (!device || !context || !state.geometry || !warp || frame < 0 || frame >= m_File.GetFrameCount())
        return;
    // One source for the face size: the size the panorama's faces were loaded at.
    const int32_t faceSize = int32_t(state.geometry->GetSize());

    DWORD zWrite = 0, zEnable = 0;
    device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zWrite);
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);

    C3DVector position;
    state.warpCamera.m_Frame.GetPosition(position, RootFrame);
    for (int32_t face = 0; face < 6; ++face)
    {
        const FaceRegion& region = m_pWarp->m_FaceRegions[face];
        if (!region.m_bVisible)
            continue;
        const SprTarget clip{nullptr, 0, region.m_Rect.top, region.m_Rect.bottom + 1, region.m_Rect.left,
                             region.m_Rect.right + 1};
        SprZone zone{};
        if (Spw_zonetexture(warp, &clip, frame, face, &zone) != SPR_OK || zone.width <= 0 || zone.height <= 0)
            continue;
        CCamera& faceCamera = state.geometry->GetFaceFrame(face);
        faceCamera.m_Frame.SetPosition(RootFrame, position);
        for (SpwTexturePiece& piece : SpwTexturePieces(zone))
            DrawPiece(frame, face, piece, faceSize);
    }

    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, zWrite);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, zEnable);
}

void CSpwObject::DrawPiece(int32_t frame, int32_t face, const SpwTexturePiece& whole, int32_t faceSize)
{
    SpwTexturePiece piece = whole;
    CCore* core = CCore::PeekCore();
    IDirect3DDevice3* device = GetD3DDevice();
    CRenderContext* context = core->GetRenderContext();
    PanoramaState& state = GetPanoramaState();
    if (!ClipFaceZone(piece, faceSize))
        return;
    CPanoramaFace* buffer = core->GetTextureBuffer(piece.texture);
    if (!buffer || !buffer->texture.surface || buffer->texture.width < uint32_t(piece.texture))
        return;
    const SprZone& zone = piece.zone;
    SprTarget target = piece.clip;
    target.clipRight += piece.extra;
    target.clipBottom += piece.extra;
    {
        CSurfaceLock lock(buffer->texture, SURFACE_LOCK_WRITE);
        if (!buffer->texture.pixels)
            return;
        target.pixels = buffer->texture.pixels;
        target.pitch = buffer->texture.pitch;
        ClearOutside(buffer->texture, zone.width, zone.height);
        Spw_AffTexture(m_File.GetSheet(), &target, 0, 0, frame, face);
    }

    // The piece's corners on the face, through a copy of the face camera that sees a little more
    // than the face, into the panorama camera's space.
    CCamera faceCamera = state.geometry->GetFaceFrame(face);
    faceCamera.SetProjection(kFaceFieldOfView, faceSize, faceSize, faceSize, faceSize);
    const float size = float(piece.texture);
    const float u = float(zone.width) / size, v = float(zone.height) / size;
    const float corners[4][2] = {{float(zone.x), float(zone.y)},
                                 {float(zone.x + zone.width), float(zone.y)},
                                 {float(zone.x + zone.width), float(zone.y + zone.height)},
                                 {float(zone.x), float(zone.y + zone.height)}};
    const CTexCoord uv[4] = {{0.0f, 0.0f}, {u, 0.0f}, {u, v}, {0.0f, v}};
    PieceVertex quad[4];
    for (int i = 0; i < 4; ++i)
    {
        C3DVector view;
        faceCamera.Unproject(view, C3DVector(corners[i][0], corners[i][1], kUnprojectDepth));
        quad[i].p = ToPanoramaCamera(faceCamera, state.warpCamera, view);
        quad[i].uv = uv[i];
    }
    PieceVertex polygon[5];
    const size_t count = ClipNear(quad, state.warpCamera.m_Near, polygon);
    if (count < 3)
        return;
    C3DVector points[5];
    CTexCoord coords[5];
    for (size_t i = 0; i < count; ++i)
    {
        points[i] = polygon[i].p;
        coords[i] = polygon[i].uv;
    }

    PieceMaterial& piece3d = SpwPieceMaterial();
    piece3d.texture.m_Surface.Initialize(buffer->texture.surface);
    piece3d.texture.m_Surface.texture = buffer->texture.texture;
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->BeginScene();
    context->BeginSpritePolygons(CRelativeTransform(), state.warpCamera, &piece3d.material);
    context->m_MeshRendererDirect3D.AddSpritePolygon(points, coords, count);
    context->DrawSpritePolygons();
    device->EndScene();
    context->m_MeshRendererDirect3D.m_pCurrentMaterial = nullptr;
    piece3d.texture.m_Surface.Release();
}
