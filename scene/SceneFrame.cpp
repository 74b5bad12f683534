// The current scene's frame: its update (the sprite warps in depth order, the panorama first,
// the focus notifications, the items in a fixed order, the script's update), its draw passes (the
// view scene draws the panorama with the sprite warps painted into the cube faces, the fixed-view
// scene its still picture with the sprite warps on top), and the view operations with which the
// scripts and the core show a named view and read or set the panorama camera.
//
// The focus names live in the core: the first zone or sprite warp under the mouse in a frame
// writes "ZCN" or "SPW" and its name as the current focus name; the update empties it first and
// keeps it as the previous one at its end, which is how items tell entering from staying.
#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "display/DirectDrawSurface.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/ViewRect.h"
#include "scene/Decor.h"
#include "scene/Scene.h"
#include "scene/SceneSprite.h"
#include "views/CubeGeometry.h"
#include "views/FaceSet.h"
#include "views/PanoramaState.h"
#include "views/ViewItem.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
constexpr const char* kZonePrefix = "ZCN";
constexpr const char* kSpritePrefix = "SPW";

CScriptHost* ScriptManager(CCore* core) { return core ? core->GetScriptHost() : nullptr; }

CSceneSpriteWarp* AsSpriteWarp(CItem* item) { return dynamic_cast<CSceneSpriteWarp*>(item); }

bool IsSheet(CItem* item)
{
    CSceneSpriteWarp* sprite = AsSpriteWarp(item);
    return sprite && sprite->IsSheet();
}

// Distance from the reference's origin to the sprite warp's, in root space.
float DistanceTo(const C3DVector& from, CItem* item)
{
    CSceneSpriteWarp* sprite = AsSpriteWarp(item);
    if (!sprite)
        return 0.0f;
    C3DVector position;
    sprite->GetFrame().GetPosition(position, RootFrame);
    const float dx = position.x - from.x, dy = position.y - from.y, dz = position.z - from.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The item name that a focus name carries after its prefix, up to the first blank. The name is
// kept whole: focus names are built from item names of any length.
std::string NameOfFocus(const std::string& focus)
{
    std::string name = focus.substr(3);
    const size_t blank = name.find_first_of(" \t\r\n\v\f");
    if (blank != std::string::npos)
        name.resize(blank);
    return name;
}

// Locks the six face surfaces of the panorama for reading and writing while it lives.
class CFaceLocks
{
public:
    CFaceLocks()
    {
        PanoramaState& state = GetPanoramaState();
        for (int k = 0; k < 6; ++k)
            if (state.faceTable[k])
                m_Locks[k].emplace(*state.faceTable[k]);
    }

private:
    struct Lock
    {
        explicit Lock(CSurface& surface) : lock(surface, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE) {}
        CSurfaceLock lock;
    };
    std::optional<Lock> m_Locks[6];
};
} // namespace

// ---------------------------------------------------------------------------------------------
// The update.

void CScene::SortSpriteWarps(CFrame& reference)
{
    C3DVector origin;
    reference.GetPosition(origin, RootFrame);
    std::sort(m_SpriteWarps.begin(), m_SpriteWarps.end(),
              [&origin](CItem* a, CItem* b) { return DistanceTo(origin, a) < DistanceTo(origin, b); });
}

void CScene::Update(int32_t time)
{
    CCore* core = CCore::PeekCore();
    CScriptHost* manager = ScriptManager(core);
    SortSpriteWarps(CWarpItem::GetWarpCamera().m_Frame);

    for (ITEM* record : m_Items)
        if (record->m_pItem && record->m_pItem->GetKind() == KIND_WARP)
            record->m_pItem->Update(time);

    // The core asks the item under the mouse to be forgotten: it hears that the mouse left, and
    // hears a fresh entering at its next update if the mouse is still on it.
    if (core && core->IsResetFocus())
    {
        const std::string previous = core->GetPrevFocusName();
        const bool sprite = previous.compare(0, 3, kSpritePrefix) == 0;
        if (sprite || previous.compare(0, 3, kZonePrefix) == 0)
        {
            const std::string name = NameOfFocus(previous);
            CItem* item = FindItem(name);
            if (item && item->GetScript() != -1 && manager)
            {
                if (sprite)
                    manager->SpriteNotifyScript(item->GetScript(), name.c_str(), false, false);
                else
                    manager->ZoneClicNotifyScript(item->GetScript(), name.c_str(), false, false);
            }
            core->SetPrevFocusName("");
        }
        core->SetResetFocus(false);
    }
    if (core)
        core->SetFocusName("");

    for (CItem* item : m_SpriteWarps)
        if (!IsSheet(item))
            item->Update(time);
    for (ITEM* record : m_Items)
    {
        CItem* item = record->m_pItem;
        if (item && item->GetKind() != KIND_SPW && item->GetKind() != KIND_WARP)
            item->Update(time);
    }
    for (CItem* item : m_SpriteWarps)
        if (IsSheet(item))
            item->Update(time);

    if (m_nScript != -1 && manager)
        manager->ScriptUpdate(m_nScript, m_LastScriptUpdate == -1 ? 0u : uint32_t(time - m_LastScriptUpdate));
    if (core)
        core->SetPrevFocusName(core->GetFocusName());
    m_Ambience.Refresh(m_pSoundManager, time);
    m_LastScriptUpdate = time;
}

// ---------------------------------------------------------------------------------------------
// The draw passes.

namespace
{
bool RebuildIfAsked(CScene& scene)
{
    CCore* core = CCore::PeekCore();
    if (!core || !core->IsRebuildSceneItems())
        return false;
    scene.BuildItems();
    core->SetRebuildSceneItems(false);
    return true;
}

void DrawBackToFront(const std::vector<CItem*>& sprites, bool sheets)
{
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it)
        if (IsSheet(*it) == sheets)
            (*it)->Draw();
}

// The part of each face that the warp camera sees, into the panorama's face regions.
void ProjectFaceRegions(CWarpItem& panorama)
{
    PanoramaState& state = GetPanoramaState();
    if (!state.geometry)
        return;
    C3DVector position;
    state.warpCamera.m_Frame.GetPosition(position, RootFrame);
    for (int32_t face = 0; face < CCubeGeometry::kFaceCount; ++face)
    {
        CCamera& faceCamera = state.geometry->GetFaceFrame(face);
        faceCamera.m_Frame.SetPosition(RootFrame, position);
        CClippedRect region;
        ProjectViewRect(region, faceCamera, state.warpCamera);
        panorama.m_FaceRegions[face].m_Rect = region.rect;
        panorama.m_FaceRegions[face].m_bVisible = region.visible != 0;
    }
}
} // namespace

void CScene::Draw()
{
    RebuildIfAsked(*this);
}

void CViewScene::Draw()
{
    // Scenes of type 1 are never drawn.
    if (m_Type != 0)
        return;
    RebuildIfAsked(*this);
    CCore* core = CCore::PeekCore();
    auto* panorama = dynamic_cast<CWarpItem*>(m_pViewItem);
    if (panorama)
        ProjectFaceRegions(*panorama);
    SortSpriteWarps(CWarpItem::GetWarpCamera().m_Frame);

    const bool hardware = core && core->IsHardware();
    if (!hardware)
    {
        for (CItem* item : m_SpriteWarps)
            item->PrepareDraw();
        if (panorama)
        {
            CFaceLocks locks;
            CFaceMask::SaveRegions(GetPanoramaFaceSet(), panorama->m_FaceMasks);
        }
        DrawBackToFront(m_SpriteWarps, false);
        if (m_pViewItem)
            m_pViewItem->Draw();
        DrawBackToFront(m_SpriteWarps, true);
    }
    else
    {
        if (m_pViewItem)
            m_pViewItem->Draw();
        if (panorama)
            std::memset(panorama->m_DrawWords, 0, sizeof panorama->m_DrawWords);
        DrawBackToFront(m_SpriteWarps, false);
        DrawBackToFront(m_SpriteWarps, true);
    }
    for (CItem* item : m_OtherItems)
        item->Draw();

    // The faces get back what the sprite warps painted over.
    CSurfaceLock back(GetBackBuffer(), SURFACE_LOCK_WRITE);
    if (!hardware && panorama)
    {
        {
            CFaceLocks locks;
            CFaceMask::RestoreRegions(GetPanoramaFaceSet(), panorama->m_FaceMasks);
        }
        for (CFaceMask& mask : panorama->m_FaceMasks)
            mask.Reset();
    }
}

void CFixedViewScene::Draw()
{
    RebuildIfAsked(*this);
    if (m_pViewItem)
        m_pViewItem->Draw();
    if (CCamera* camera = GetCamera())
        SortSpriteWarps(camera->m_Frame);
    for (auto it = m_SpriteWarps.rbegin(); it != m_SpriteWarps.rend(); ++it)
    {
        (*it)->PrepareDraw();
        (*it)->Draw();
    }
    for (CItem* item : m_OtherItems)
        item->Draw();
}

void CScene::Refresh()
{
    for (ITEM* record : m_Items)
    {
        if (record->m_pItem)
            record->m_pItem->Refresh();
        else
            LogPrintf("Erreur( CScene \\ Refresh ):Erreur pointeur de warp invalide !\n");
    }
}

// ---------------------------------------------------------------------------------------------
// The view operations.

bool CScene::View(const char* viewName, bool smooth)
{
    auto found = m_Views.find(viewName ? viewName : "");
    if (found == m_Views.end())
    {
        LogPrintf("Erreur( CScene \\ View ):Erreur view introuvable !\n");
        return false;
    }
    bool result = false;
    auto* panorama = dynamic_cast<CWarpItem*>(m_pViewItem);
    auto* viewItem = dynamic_cast<CViewItem*>(found->second);
    if (panorama && viewItem && viewItem->GetRecord())
    {
        const ViewItemRecord& loaded = *viewItem->GetRecord();
        ViewRecord record;
        record.m_Orientation = loaded.m_Orientation;
        record.m_Position = loaded.m_Position;
        record.m_Fov = loaded.m_Fov;
        result = panorama->SetView(record, smooth);
    }
    // The camera stands at the scene's warp frame; a scene whose name carries no number has none.
    CFrame frame;
    if (m_pDecor && m_pDecor->FindWarpFrame(m_Name, frame))
    {
        C3DVector position;
        frame.GetPosition(position, RootFrame);
        GetCameraFrame().SetPosition(RootFrame, position);
    }
    else
        LogPrintf("Erreur( CScene \\ SetView ):frame du warp introuvable !\n");
    return result;
}

CFrame& CScene::GetCameraFrame() { return CWarpItem::GetWarpCamera().m_Frame; }

bool CScene::IsViewReady()
{
    auto* panorama = dynamic_cast<CWarpItem*>(m_pViewItem);
    return !(panorama && panorama->m_bSmooth);
}

void CScene::SetCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView)
{
    if (!m_pViewItem)
        return;
    CFrame& view = CWarpItem::GetViewFrame();
    view.SetOrientation(RootFrame, orientation);
    view.SetPosition(RootFrame, position);
    CCamera& camera = CWarpItem::GetWarpCamera();
    camera.SetProjection(fieldOfView, -1, -1, 4, 3);
    CQuaternion from, to, result;
    camera.m_Frame.GetOrientation(from, RootFrame);
    view.GetOrientation(to, RootFrame);
    Slerp(result, from, to, 1.0f);
    camera.m_Frame.SetOrientation(RootFrame, result);
}

void CScene::GetCameraPosition(C3DVector& position)
{
    if (m_pViewItem)
        CWarpItem::GetWarpCamera().m_Frame.GetPosition(position, RootFrame);
}

float CScene::GetFov() { return m_pViewItem ? CWarpItem::GetWarpCamera().m_FieldOfView : 0.0f; }

void CScene::GetCameraOrientation(CQuaternion& orientation)
{
    if (m_pViewItem)
        CWarpItem::GetWarpCamera().m_Frame.GetOrientation(orientation, RootFrame);
}

void CScene::GetViewState(CQuaternion& orientation, C3DVector& position, float& fieldOfView)
{
    GetCameraPosition(position);
    fieldOfView = GetFov();
    GetCameraOrientation(orientation);
}

bool CFixedViewScene::View(const char*, bool) { return true; }

CFrame& CFixedViewScene::GetCameraFrame()
{
    static CFrame* frame = new CFrame();
    return *frame;
}
