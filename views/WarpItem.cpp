/*
 * Registers the panorama item's level-file loader, makes items from the records it reads, sets up
 * the shared warp camera and renderers before a panorama is loaded, and changes the view. The
 * Loader reads a record of two strings, the Creater builds an item of the display size from it,
 * and the Destroyer frees the record. CreateWith does all camera, renderer, batch and mask set-up
 * before the given open step runs, and stores the screen size only when that step succeeds.
 * SetView and TurnView act on the process-wide view and camera frames.
 */
#include "views/WarpItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "resources/FileManager.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "views/CubeGeometry.h"
#include "views/PanoramaState.h"
#include "views/WarpRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kNearPlane = 1.5f;
constexpr float kFarPlane = 100000.0f;
// Size of the face masks that the item sets up before its faces are known.
constexpr uint32_t kMaskSize = 1024;

// Face size of the shared cube geometry by the core's data quality.
uint32_t FaceSizeOfQuality()
{
    CCore* core = CCore::PeekCore();
    const int quality = core ? core->GetFileManager()->GetQuality() : 1;
    // Quality 2 gives 768-pixel faces, 3 gives 1024, and any other value gives 512, including the
    // 1 assumed when there is no core.
    return quality == 2 ? 768 : quality == 3 ? 1024 : 512;
}
} // namespace

// ---- The level-file loader.

bool CWarpItem::RegisterLoader()
{
    return CItem::AddLoader("CWarpItem", CWarpItem::Loader, CWarpItem::Creater, CWarpItem::Destroyer, 32);
}

bool CWarpItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) WarpItemRecord;
    if (!record)
    {
        LogPrintf("Erreur( CWarpItem \\ Loader ) : Erreur allocation stucture loader  !\n");
        return false;
    }
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    // The second string is read even if the first failed, because the read comes before the && and
    // is not skipped.
    ok = LevelReadString(file, record->m_PanoramaFile) && ok;
    return ok;
}

CItem* CWarpItem::Creater(void* data, CScene* scene)
{
    auto* record = static_cast<WarpItemRecord*>(data);
    auto* item = new (std::nothrow) CWarpItem();
    if (!item)
    {
        LogPrintf("Erreur( CWarpItem \\ Creater ) : Erreur allocation objet  !\n");
        return nullptr;
    }
    CCore* core = CCore::PeekCore();
    const float width = core ? float(core->GetScreenWidth()) : 0.0f;
    const float height = core ? float(core->GetScreenHeight()) : 0.0f;
    // With no core the item is made 0 by 0. A null record also fails here, after the item exists,
    // so the item is deleted.
    if (!record || !item->Create(record->m_Name.c_str(), record->m_PanoramaFile.c_str(), 0.0f, 0.0f, width, height))
    {
        LogPrintf("Erreur( CWarpItem \\ Creater ) : Erreur création objet  !\n");
        delete item;
        return nullptr;
    }
    // The script is -1 when there is no scene.
    item->SetScript(scene ? scene->GetScript() : -1);
    item->SetNotify(true, reinterpret_cast<uintptr_t>(scene));
    // Stored in m_Cursors order, these arguments give {0, 1, 2, 3, 4, 5, 6, 7, 8}, so each slot
    // holds its own index.
    item->SetCursors(8, 1, 5, 7, 3, 0, 2, 6, 4);
    return item;
}

void CWarpItem::Destroyer(void* data, CScene*) { delete static_cast<WarpItemRecord*>(data); }

std::string CWarpItem::WriteData(const WarpItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    out.String(record.m_PanoramaFile);
    return out.Bytes();
}

// ---- The item.

CWarpItem::CWarpItem() : CSceneItem(KIND_WARP)
{
    PanoramaState& state = GetPanoramaState();
    // The geometry is made only when none exists yet. LoadFaces remakes it when the loaded face
    // size differs.
    if (!state.geometry)
        state.geometry = std::make_unique<CCubeGeometry>(FaceSizeOfQuality());
}

CWarpItem::~CWarpItem() { CWarpItem::Release(); }

void CWarpItem::Release()
{
    // The state is process-wide, so releasing any one item drops the geometry and renderer for
    // every item.
    PanoramaState& state = GetPanoramaState();
    state.geometry.reset();
    state.warpRenderer.reset();
    state.softwareCube.BindWarpRenderer(nullptr);
    CItem::Release();
}

template <typename Open>
bool CWarpItem::CreateWith(const char* name, float x, float y, float width, float height, Open open)
{
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CWarpItem \\ Create ) : Erreur creation class de base !\n");
        return false;
    }
    PanoramaState& state = GetPanoramaState();
    CCamera& camera = state.warpCamera;
    // The centre comes from the settings' fractions: a width of 640 with centreX 0.5 gives 320.
    camera.SetCenter(width * state.settings.centreX, height * state.settings.centreY);
    // The viewport bounds are inclusive, so 640 x 480 gives (0, 0, 639, 479).
    camera.SetViewport(CScreenRect(0, 0, int32_t(width - 1.0f), int32_t(height - 1.0f)));
    // The field of view goes from degrees to radians: the default of 76 gives about 1.326.
    camera.SetProjection(m_FieldOfView * kPi * (1.0f / 180.0f), int32_t(width), int32_t(height), int32_t(width),
                         int32_t(height));
    camera.SetNear(kNearPlane);
    camera.SetFar(kFarPlane);

    state.warpRenderer = std::make_unique<CWarpRenderer>();
    state.softwareCube.BindWarpRenderer(state.warpRenderer.get());
    // 768-pixel faces in the top-left corner of 1024 x 1024 textures. The batch is made only for
    // the Direct3D path.
    state.direct3DCube.SetTexCoords(1024, 768);
    CCore* core = CCore::PeekCore();
    // The batch is bound only on the hardware path; the software path gets null.
    state.direct3DCube.BindBatch(core && core->IsHardware() ? &state.GetBatch() : nullptr, state.savedStates);
    for (CFaceMask& mask : m_FaceMasks)
        mask.Resize(kMaskSize, kMaskSize);

    // The open step runs after all the set-up. If it fails, the set-up stays in place and the
    // stored screen size is left unchanged.
    if (!open())
    {
        LogPrintf("Erreur( CWarpItem \\ Create ) : Lecture panarama impossible !\n");
        return false;
    }
    state.screenWidth = int32_t(width);
    state.screenHeight = int32_t(height);
    return true;
}

bool CWarpItem::Create(const char* name, const char* file, float x, float y, float width, float height)
{
    return CreateWith(name, x, y, width, height, [&]() { return Loadpanorama(file); });
}

bool CWarpItem::Create(const char* name, CReadSource& source, const char* sourceName, float x, float y,
                       float width, float height)
{
    return CreateWith(name, x, y, width, height, [&]() { return Loadpanorama(source, sourceName); });
}

void CWarpItem::SetCursors(int32_t neutral, int32_t up, int32_t down, int32_t left, int32_t right, int32_t upLeft,
                           int32_t upRight, int32_t downLeft, int32_t downRight)
{
    const int32_t cursors[9] = {upLeft, up, upRight, right, downRight, down, downLeft, left, neutral};
    std::copy(cursors, cursors + 9, m_Cursors);
}

bool CWarpItem::SetView(const ViewRecord& view, bool smooth)
{
    PanoramaState& state = GetPanoramaState();
    CFrame& cameraFrame = state.warpCamera.m_Frame;
    if (smooth)
    {
        m_TargetView = view;
        // The view frame is not changed here; the turn starts from the camera frame's present
        // orientation.
        cameraFrame.GetOrientation(m_SmoothStart, RootFrame);
        m_SmoothProgress = 0.0f;
        m_bSmooth = true;
        return true;
    }
    state.viewFrame.SetOrientation(RootFrame, view.m_Orientation);
    state.viewFrame.SetPosition(RootFrame, view.m_Position);
    state.warpCamera.SetProjection(view.m_Fov, -1, -1, 4, 3);
    CQuaternion orientation;
    state.viewFrame.GetOrientation(orientation, RootFrame);
    cameraFrame.SetOrientation(RootFrame, orientation);
    m_bSmooth = false;
    return true;
}

void CWarpItem::Refresh()
{
    // A width of -1 matches no face size, so the next LoadFaces treats its size as new and makes
    // the face buffers again. The generation bump is what the software cache is given on its next
    // draw.
    GetPanoramaState().lastFaceWidth = -1;
    ++GetPanoramaState().facesGeneration;
    m_pTarget = &GetBackBuffer();
    CItem::Refresh();
}

bool CWarpItem::TurnView(float yaw, float pitch)
{
    CFrame& view = GetPanoramaState().viewFrame;
    view.Rotate(RootFrame, CQuaternion(C3DVector(0.0f, 1.0f, 0.0f), yaw));
    view.Rotate(&view, CQuaternion(C3DVector(1.0f, 0.0f, 0.0f), -pitch));

    // The angle between the view's y axis and the vertical: beyond 90 degrees the view has
    // tipped over, and is turned back to straight up or down.
    auto axisInRoot = [&view](const C3DVector& axis) {
        view.UpdateWorld();
        RootFrame->UpdateWorld();
        C3DVector world, out;
        RotateVector(world, view.m_WorldOrientation, axis);
        InverseRotateVector(out, RootFrame->m_WorldOrientation, world);
        return out;
    };
    C3DVector up = axisInRoot(C3DVector(0.0f, 1.0f, 0.0f));
    up.Normalize(up);
    // The clamp keeps acos defined when rounding pushes up.y just past -1 or 1.
    const float a = std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 180.0f / kPi;
    if (!(a > 90.0f))
        return false;
    const C3DVector forward = axisInRoot(C3DVector(0.0f, 0.0f, 1.0f));
    // For a = 100 the view is turned by 10 degrees, the excess past 90. Its sign depends on
    // whether the forward axis points below the horizontal: -10 if it does, +10 if not.
    const float degrees = forward.y < 0.0f ? 90.0f - a : a - 90.0f;
    view.Rotate(&view, CQuaternion(C3DVector(1.0f, 0.0f, 0.0f), degrees * kPi * (1.0f / 180.0f)));
    return true;
}
