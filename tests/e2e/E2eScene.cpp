/*
 * Finds where the things of the current scene lie on the screen so that runs can click them. A
 * zone or a sprite warp becomes a direction in the panorama's space, which is then rotated into
 * the warp camera's frame and projected onto the screen. Zones of a fixed view and sprite sheets
 * use screen coordinates directly. FaceDirection and FaceOf convert between face pixels and
 * directions in opposite ways. Look writes the camera's frame along with the view frame, so
 * ScreenPointOf, DirectionAt and ShowsPanoramaAt read the new heading straight away.
 */
#include "E2eScene.h"

#include "core/Core.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/spr/Spr.h"
#include "scene/Scene.h"
#include "views/PanoramaState.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace e2e
{
namespace
{
// Converts radians to degrees; Look divides by it to give TurnView radians again.
constexpr float kDegrees = 180.0f / 3.14159265358979f;

// Only while the core runs a level; otherwise null, and every lookup below then fails.
CScene* CurrentScene()
{
    CCore* core = CCore::PeekCore();
    return core && core->IsCurLevel() ? core->GetCurScenePtr() : nullptr;
}

// Only points in [0, width) x [0, height) are truncated and written (x = 1023.7 on a 1024 screen
// gives 1023); otherwise ix and iy are left untouched.
bool OnScreen(float x, float y, int& ix, int& iy)
{
    CCore* core = CCore::PeekCore();
    if (!core || x < 0 || y < 0 || x >= float(core->GetScreenWidth()) || y >= float(core->GetScreenHeight()))
        return false;
    ix = int(x);
    iy = int(y);
    return true;
}

// A scene whose warp item is not a CWarpItem is handled as a fixed view, with corners in screen
// pixels.
bool OnPanorama(CItem* item) { return dynamic_cast<CWarpItem*>(item) != nullptr; }
} // namespace

// Maps the pixel to [-1, 1] on each axis (0 gives -1, faceSize gives 1), so face 0's centre gives
// (0, 0, 1). The vector is not normalised; FaceOf reverses this mapping.
C3DVector FaceDirection(int face, float px, float py, int faceSize)
{
    const float u = px / float(faceSize) * 2.0f - 1.0f, v = py / float(faceSize) * 2.0f - 1.0f;
    switch (face)
    {
    case 0: return C3DVector(u, v, 1.0f);
    case 1: return C3DVector(-u, v, -1.0f);
    case 2: return C3DVector(u, -1.0f, v);
    case 3: return C3DVector(u, 1.0f, -v);
    case 4: return C3DVector(-1.0f, v, u);
    default: return C3DVector(1.0f, v, -u);
    }
}

// Straight ahead (+z) gives yaw 0 and +x gives 90; (1, 0, 1) gives yaw 45 and pitch 0. The pitch
// is positive when y is positive.
void HeadingOf(const C3DVector& d, float& yaw, float& pitchDown)
{
    yaw = std::atan2(d.x, d.z) * kDegrees;
    pitchDown = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees;
}

// The view frame is reset to the root orientation first, so the turn is absolute and not added to
// the current heading. The result is then copied to the camera's frame.
void Look(float yaw, float pitchDown)
{
    CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
    CWarpItem::TurnView(yaw / kDegrees, pitchDown / kDegrees);
    CQuaternion q;
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, q);
}

void LookAlong(const C3DVector& direction)
{
    float yaw = 0, pitch = 0;
    HeadingOf(direction, yaw, pitch);
    Look(yaw, pitch);
}

// The direction is rotated into camera space by the inverse of the camera's orientation; anything
// with z at 0.01 or less is rejected before projecting.
bool ScreenPointOf(const C3DVector& direction, int& x, int& y)
{
    CCamera& camera = CWarpItem::GetWarpCamera();
    CQuaternion orientation;
    camera.m_Frame.GetOrientation(orientation, RootFrame);
    C3DVector view, screen;
    InverseRotateVector(view, orientation, direction);
    if (view.z <= 0.01f)
        return false;
    camera.Project(screen, view);
    return OnScreen(screen.x, screen.y, x, y);
}

// The corners are four x, y, z triples in a row, so c[0], c[3], c[6] and c[9] are the x values;
// the direction is their mean.
bool ZoneDirection(const char* name, C3DVector& direction)
{
    CScene* scene = CurrentScene();
    auto* zone = scene ? dynamic_cast<CZoneItem*>(scene->FindItem(name)) : nullptr;
    if (!zone || !zone->GetCorners() || !OnPanorama(scene->GetWarpItem()))
        return false;
    const float* c = zone->GetCorners();
    direction = C3DVector((c[0] + c[3] + c[6] + c[9]) / 4, (c[1] + c[4] + c[7] + c[10]) / 4, (c[2] + c[5] + c[8] + c[11]) / 4);
    return true;
}

bool ZonePoint(const char* name, int& x, int& y)
{
    CScene* scene = CurrentScene();
    auto* zone = scene ? dynamic_cast<CZoneItem*>(scene->FindItem(name)) : nullptr;
    if (!zone || !zone->GetCorners())
        return false;
    // In a fixed view, the x and y of each corner triple are screen pixels and z is ignored.
    if (!OnPanorama(scene->GetWarpItem()))
    {
        const float* c = zone->GetCorners();
        return OnScreen((c[0] + c[3] + c[6] + c[9]) / 4, (c[1] + c[4] + c[7] + c[10]) / 4, x, y);
    }
    C3DVector direction;
    return ZoneDirection(name, direction) && ScreenPointOf(direction, x, y);
}

namespace
{
// frame is -1 when there is no such sprite; a sprite without data or a drawn frame is not
// returned.
CSpwItem* SceneSprite(const char* name, int32_t& frame)
{
    CScene* scene = CurrentScene();
    auto* sprite = scene ? dynamic_cast<CSpwItem*>(scene->FindItem(name)) : nullptr;
    frame = sprite ? sprite->GetDrawnFrame() : -1;
    return sprite && sprite->GetSpriteData() && frame >= 0 ? sprite : nullptr;
}
} // namespace

bool SpriteDirection(const char* name, C3DVector& direction)
{
    int32_t frame = -1;
    CSpwItem* sprite = SceneSprite(name, frame);
    if (!sprite || sprite->IsSheet())
        return false;
    // Its part on a face: the middle of the part's rectangle.
    const int32_t faceSize = GetPanoramaState().lastFaceWidth;
    for (int face = 0; face < 6; ++face)
    {
        // The clip spans a whole face of lastFaceWidth pixels. A face where the frame draws
        // nothing reports zero width or height, and the first face with a part wins.
        SprTarget clip{nullptr, 0, 0, faceSize, 0, faceSize};
        SprZone zone{};
        Spw_Getz(sprite->GetSpriteData(), &clip, frame, face, &zone);
        if (zone.width > 0 && zone.height > 0)
        {
            direction = FaceDirection(face, zone.x + zone.width / 2.0f, zone.y + zone.height / 2.0f, faceSize);
            return true;
        }
    }
    return false;
}

bool SpritePoint(const char* name, int& x, int& y)
{
    int32_t frame = -1;
    CSpwItem* sprite = SceneSprite(name, frame);
    if (!sprite)
        return false;
    if (sprite->IsSheet())
    {
        // width, height, then the drawing offset; drawn at the item's place or the screen's corner.
        CCore* core = CCore::PeekCore();
        int32_t values[4] = {};
        Spr_Gett(sprite->GetSpriteData(), frame, values);
        float x0 = 0, y0 = 0;
        // The item's place is in fractions of the screen: 0.5 on a 1024-wide screen puts the
        // frame's origin at 512.
        if (sprite->IsPositioned())
            x0 = sprite->GetX() * float(core->GetScreenWidth()), y0 = sprite->GetY() * float(core->GetScreenHeight());
        return OnScreen(x0 + float(values[2]) + float(values[0]) / 2, y0 + float(values[3]) + float(values[1]) / 2, x, y);
    }
    C3DVector direction;
    return SpriteDirection(name, direction) && ScreenPointOf(direction, x, y);
}

namespace
{
// The direction of a screen point under the warp camera.
C3DVector DirectionAt(float x, float y)
{
    CCamera& camera = CWarpItem::GetWarpCamera();
    C3DVector view, direction;
    // Unprojects at depth 1 into camera space and then rotates by the camera's orientation, the
    // reverse of ScreenPointOf.
    camera.Unproject(view, C3DVector(x, y, 1.0f));
    CQuaternion orientation;
    camera.m_Frame.GetOrientation(orientation, RootFrame);
    RotateVector(direction, orientation, view);
    return direction;
}

// The face a direction points into, and the face pixel it meets (the inverse of FaceDirection).
int FaceOf(const C3DVector& d, float& u, float& v)
{
    // Picks the dominant axis, with ties going to z and then to y. (0, 0, -2) gives face 1 with u
    // = 0 and v = 0, and u and v stay within [-1, 1].
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (az >= ax && az >= ay)
    {
        u = d.z > 0 ? d.x / az : -d.x / az;
        v = d.y / az;
        return d.z > 0 ? 0 : 1;
    }
    if (ay >= ax)
    {
        u = d.x / ay;
        v = d.y > 0 ? -d.z / ay : d.z / ay;
        return d.y > 0 ? 3 : 2;
    }
    u = d.x > 0 ? -d.z / ax : d.z / ax;
    v = d.y / ax;
    return d.x > 0 ? 5 : 4;
}

// A channel of a pixel value, widened to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask)
{
    // A zero mask returns 0 before the shift search, which would never end. Otherwise the channel
    // is scaled to 0..255: with a 5-bit mask, 31 gives 255 and 16 gives 131.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    return ((value & mask) >> shift) * 255 / (mask >> shift);
}
} // namespace

int FaceAhead()
{
    // Samples the direction at the screen's middle.
    float u = 0, v = 0;
    return FaceOf(DirectionAt(float(CCore::PeekCore()->GetScreenWidth()) / 2, float(CCore::PeekCore()->GetScreenHeight()) / 2), u,
                  v);
}

bool ShowsPanoramaAt(const std::vector<uint32_t>& picture, int x, int y, int tolerance)
{
    // The point must lie at least 4 pixels inside every edge, so that each of the 81 indices stays
    // inside the picture.
    CCore* core = CCore::PeekCore();
    const int width = core->GetScreenWidth();
    PanoramaState& state = GetPanoramaState();
    double shown[3] = {}, held[3] = {};
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
        {
            const uint32_t p = picture[size_t(y + dy) * size_t(width) + size_t(x + dx)];
            shown[0] += p >> 16 & 0xFF, shown[1] += p >> 8 & 0xFF, shown[2] += p & 0xFF;
            float u = 0, v = 0;
            // Each pixel is sampled at its centre (+0.5). A face pixel is (u + 1) / 2 * size,
            // clamped, so u = 1 maps to size - 1.
            const int face = FaceOf(DirectionAt(x + dx + 0.5f, y + dy + 0.5f), u, v);
            CSurface* surface = state.faceTable[face];
            // A face that has not been loaded means the panorama cannot be compared.
            if (!surface)
                return false;
            CSurfaceLock lock(*surface, SURFACE_LOCK_READ);
            // The picture fills the face's top-left corner (a 768-pixel face in a 1024 texture).
            const int size = state.lastFaceWidth;
            const int fx = std::clamp(int((u + 1) / 2 * float(size)), 0, size - 1);
            const int fy = std::clamp(int((v + 1) / 2 * float(size)), 0, size - 1);
            uint32_t value = 0;
            std::memcpy(&value, surface->PixelAddress(fx, fy), surface->BytesPerPixel());
            const CPixelFormat& f = surface->format;
            held[0] += Channel(value, f.redMask), held[1] += Channel(value, f.greenMask), held[2] += Channel(value, f.blueMask);
        }
    // Each mean is the sum divided by 81. Mean colours of 200 and 185 differ by 15, which fails
    // the default tolerance of 12.
    for (int c = 0; c < 3; ++c)
        if (std::fabs(shown[c] - held[c]) / 81.0 > tolerance)
            return false;
    return true;
}
} // namespace e2e
