/*
 * Paints sprite warp frames onto the panorama's cube faces. For each visible face, the sprite
 * library is asked for the frame's zone, with the part of the face that is seen as the clip. On
 * the software path that zone is marked in the face masks, and the frame is painted into the face
 * pictures; on the hardware path, drawing goes to DrawDirect3D. Every frame number is checked
 * against the sheet before the library is called. Nothing is marked or drawn until SetWarp has
 * given a panorama.
 */
#include "views/SpwObject.h"

#include "core/Core.h"
#include "display/Surface.h"
#include "platform/spr/Spr.h"
#include "views/FaceMask.h"
#include "views/FaceSet.h"
#include "views/WarpItem.h"

namespace
{
// A null sheet, or a frame outside 0 to count - 1, is refused before any library call.
bool IsWarpFrame(const void* warp, int32_t frame) { return warp && frame >= 0 && frame < Spr_GetNb(warp); }

// The target's clip: the face region (bounds inclusive) made exclusive at bottom and right.
SprTarget RegionTarget(const FaceRegion& region)
{
    SprTarget target{};
    // Example: a region from 0 to 255 inclusive gives a clip from 0 up to 256.
    target.clipTop = region.m_Rect.top;
    target.clipBottom = region.m_Rect.bottom + 1;
    target.clipLeft = region.m_Rect.left;
    target.clipRight = region.m_Rect.right + 1;
    return target;
}

bool IsSoftwarePath()
{
    CCore* core = CCore::PeekCore();
    return core && !core->IsHardware();
}
} // namespace

WarpPaint SpwFrameZones(const void* warp, int32_t frame, const FaceRegion regions[6])
{
    WarpPaint paint;
    paint.sheet = warp;
    paint.frame = frame;
    // A face that is hidden, refused by the library or given an empty zone keeps onFace false.
    if (!IsWarpFrame(warp, frame))
        return paint;
    for (int32_t face = 0; face < 6; ++face)
    {
        if (!regions[face].m_bVisible)
            continue;
        const SprTarget target = RegionTarget(regions[face]);
        SprZone zone{};
        if (Spw_Getz(warp, &target, frame, face, &zone) != SPR_OK || zone.width <= 0 || zone.height <= 0)
            continue;
        CScreenRect& rect = paint.zones[face];
        // The zone becomes an inclusive rectangle: x 10 with width 5 gives left 10 and right 14.
        rect.top = zone.y;
        rect.bottom = zone.y + zone.height - 1;
        rect.right = zone.x + zone.width - 1;
        rect.left = zone.x;
        paint.onFace[face] = true;
    }
    return paint;
}

void MarkSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceMask masks[6])
{
    const WarpPaint paint = SpwFrameZones(warp, frame, regions);
    for (int32_t face = 0; face < 6; ++face)
        if (paint.onFace[face])
            masks[face].AddRect(paint.zones[face]);
}

void PaintSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceSet& faces)
{
    if (!IsWarpFrame(warp, frame))
        return;
    for (int32_t face = 0; face < 6; ++face)
    {
        CSurface* surface = faces.faces[face];
        if (!regions[face].m_bVisible || !surface)
            continue;
        // The lock lasts to the end of this face's iteration, so each face is unlocked before the
        // next.
        CSurfaceLock lock(*surface, SURFACE_LOCK_WRITE);
        if (!surface->pixels)
            continue;
        SprTarget target = RegionTarget(regions[face]);
        target.pixels = surface->pixels;
        target.pitch = surface->pitch;
        // The region never reaches past the picture, whatever the camera said.
        target.clipTop = std::max(target.clipTop, 0);
        target.clipLeft = std::max(target.clipLeft, 0);
        target.clipBottom = std::min(target.clipBottom, int32_t(surface->height));
        target.clipRight = std::min(target.clipRight, int32_t(surface->width));
        // A region lying wholly outside the picture leaves an empty clip, and that face is
        // skipped.
        if (target.clipTop < target.clipBottom && target.clipLeft < target.clipRight)
            Spw_Aff(warp, &target, frame, face);
    }
}

CSpwObject::~CSpwObject() { CSpwObject::Release(); }

void CSpwObject::Release()
{
    m_File.Release();
    m_nCurrentFrame = 0;
}

bool CSpwObject::Load(const char* path)
{
    // Any earlier file is released first, even when the new load fails.
    Release();
    return m_File.LoadWarp(path);
}

bool CSpwObject::SetWarp(CWarpItem* warp)
{
    m_pWarp = warp;
    return warp != nullptr;
}

void CSpwObject::UpdateZones(int32_t frame)
{
    // Skipped on the hardware path, where Draw does not paint the face pictures.
    if (!m_pWarp || !m_File.GetSheet() || !IsSoftwarePath())
        return;
    m_nCurrentFrame = frame;
    MarkSpwFrame(m_File.GetSheet(), frame, m_pWarp->m_FaceRegions, m_pWarp->m_FaceMasks);
}

void CSpwObject::Draw(int32_t frame)
{
    CCore* core = CCore::PeekCore();
    if (!m_pWarp || !m_File.GetSheet() || !core)
        return;
    m_nCurrentFrame = frame;
    if (core->IsHardware())
    {
        DrawDirect3D(frame);
        return;
    }
    PaintSpwFrame(m_File.GetSheet(), frame, m_pWarp->m_FaceRegions, GetPanoramaFaceSet());
    // The panorama's draw tells this painting from the last frame's by what it covers.
    if (IsWarpFrame(m_File.GetSheet(), frame))
        m_pWarp->m_Paints.push_back(SpwFrameZones(m_File.GetSheet(), frame, m_pWarp->m_FaceRegions));
}

bool CSpwObject::Collision(int32_t x, int32_t y, int32_t frame, int32_t face) const
{
    const void* warp = m_File.GetSheet();
    // A face outside 0 to 5, such as -1 for a miss, or a frame outside the sheet answers false
    // without asking the library.
    if (face < 0 || face > 5 || !IsWarpFrame(warp, frame))
        return false;
    return Spw_Collision(warp, x, y, frame, face) != 0;
}
