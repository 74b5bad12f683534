#include "E2eScene.h"

#include "core/Core.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/spr/Spr.h"
#include "scene/Scene.h"
#include "views/PanoramaState.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <cmath>

namespace e2e
{
namespace
{
constexpr float kDegrees = 180.0f / 3.14159265358979f;

CScene* CurrentScene()
{
    CCore* core = CCore::PeekCore();
    return core && core->IsCurLevel() ? core->GetCurScenePtr() : nullptr;
}

bool OnScreen(float x, float y, int& ix, int& iy)
{
    CCore* core = CCore::PeekCore();
    if (!core || x < 0 || y < 0 || x >= float(core->GetScreenWidth()) || y >= float(core->GetScreenHeight()))
        return false;
    ix = int(x);
    iy = int(y);
    return true;
}

bool OnPanorama(CItem* item) { return dynamic_cast<CWarpItem*>(item) != nullptr; }
} // namespace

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

void HeadingOf(const C3DVector& d, float& yaw, float& pitchDown)
{
    yaw = std::atan2(d.x, d.z) * kDegrees;
    pitchDown = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees;
}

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
        if (sprite->IsPositioned())
            x0 = sprite->GetX() * float(core->GetScreenWidth()), y0 = sprite->GetY() * float(core->GetScreenHeight());
        return OnScreen(x0 + float(values[2]) + float(values[0]) / 2, y0 + float(values[3]) + float(values[1]) / 2, x, y);
    }
    C3DVector direction;
    return SpriteDirection(name, direction) && ScreenPointOf(direction, x, y);
}
} // namespace e2e
