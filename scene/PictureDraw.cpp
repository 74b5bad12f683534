/*
 * Helper functions the picture items share to get screen and page sizes, choose a draw target,
 * stretch a picture into a clipped rectangle and make a fallback checkerboard; they keep no state
 * between calls.
 */
#include "scene/PictureDraw.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Draw.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "platform/ddraw/DirectDraw.h"
#include "scene/Item.h"

#include <algorithm>

PictureScale GetPictureScale()
{
    PictureScale scale;
    if (CCore* core = CCore::GetCore())
    {
        scale.screenWidth = core->GetScreenWidth();
        scale.screenHeight = core->GetScreenHeight();
        const CScreenRect& viewport = core->GetPageCamera().m_Viewport;
        // Viewport bounds are inclusive, so left 0 and right 639 give a width of 640.
        const int32_t w = viewport.right - viewport.left + 1, h = viewport.bottom - viewport.top + 1;
        // A camera whose viewport was never set scales as the screen does.
        scale.pageWidth = w > 0 ? uint32_t(w) : uint32_t(scale.screenWidth);
        scale.pageHeight = h > 0 ? uint32_t(h) : uint32_t(scale.screenHeight);
    }
    // Each page side is kept at least 1, even without a core, so it is never returned as zero.
    if (scale.pageWidth == 0)
        scale.pageWidth = 1;
    if (scale.pageHeight == 0)
        scale.pageHeight = 1;
    return scale;
}

CDirectDrawSurface& GetPictureTarget(CItem& item)
{
    // A target that is not a display surface, or a null one, falls back to the back buffer.
    if (auto* target = dynamic_cast<CDirectDrawSurface*>(item.m_pTarget))
        return *target;
    return GetBackBuffer();
}

void DrawPictureInRect(CDirectDrawSurface& target, CDirectDrawSurface& picture, CScreenRect rect)
{
    const int32_t targetWidth = int32_t(target.width), targetHeight = int32_t(target.height);
    // Bounds are inclusive; a rectangle wholly outside is dropped before clipping, e.g. top 700 on
    // a 600-high target.
    if (rect.top > targetHeight - 1 || rect.bottom < 0 || rect.right < 0 || rect.left > targetWidth - 1)
        return;
    rect.top = std::max(rect.top, 0);
    rect.left = std::max(rect.left, 0);
    rect.bottom = std::min(rect.bottom, targetHeight - 1);
    rect.right = std::min(rect.right, targetWidth - 1);
    // Nothing is drawn when clipping leaves an inverted rectangle or the picture has no pixels.
    if (rect.right < rect.left || rect.bottom < rect.top || picture.width == 0 || picture.height == 0)
        return;
    Blit(target, rect, picture, CScreenRect(0, 0, int32_t(picture.width) - 1, int32_t(picture.height) - 1), DDBLT_WAIT);
}

void MakeCheckerboardPicture(CDirectDrawSurface& picture, const CPixelFormat& format, uint32_t creationFlags)
{
    picture.Release();
    picture.Initialize(32, 32, format, creationFlags);
    // Without a surface the picture stays empty and is not drawn on.
    if (!picture.surface)
        return; // no display to make it in
    CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
    DrawCheckerboard(picture, 2);
}
