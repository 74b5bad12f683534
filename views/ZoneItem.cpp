/*
 * Loads, saves and runs the clickable zones of a view scene. The level loader reads one
 * ZoneItemRecord per item, and Creater builds a CZoneItem whose corner and text pointers point
 * into that record, so the record must stay unchanged until Destroyer frees it. Each frame, Update
 * checks the process-wide switch and the cursor, hit-tests the mouse against the corners and takes
 * the mouse focus. On a left click it asks the scene script whether to move, then hands the
 * destination to the core. Two file-scope flags, shared by every zone, gate hover handling and the
 * choice of cursor.
 */
#include "views/ZoneItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "display/Input.h"
#include "math3d/Camera.h"
#include "math3d/Geometry.h"
#include "math3d/Math3D.h"
#include "scene/LevelFile.h"
#include "scene/ItemInput.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "views/FocusLeave.h"
#include "views/WarpItem.h"

#include <cmath>
#include <new>
#include <strings.h>

namespace
{
bool g_zonesEnabled = true;
bool g_handleIsolatedZones = false;

constexpr const char* kZonePrefix = "ZCN";

// A corner coordinate as a screen pixel: truncated toward zero, kept within the 32-bit range.
int32_t ToPixel(float v)
{
    // The negated comparison also catches NaN: NaN gives 0, and values at or below -2^31 give
    // INT32_MIN. Other values truncate toward zero, so 12.9 gives 12 and -3.7 gives -3.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0f))
        return INT32_MAX;
    return int32_t(v);
}

CScriptHost* ScriptManager(CCore* core) { return core ? core->GetScriptHost() : nullptr; }
} // namespace

// ---- The level-file loader.

bool CZoneItem::RegisterLoader()
{
    return CItem::AddLoader("CZoneItem", CZoneItem::Loader, CZoneItem::Creater, CZoneItem::Destroyer, 148);
}

bool CZoneItem::Loader(int file, void** data)
{
    // The record goes into *data before any read, so it stays reachable there even when a read
    // fails.
    auto* record = new (std::nothrow) ZoneItemRecord;
    if (!record)
        return false;
    *data = record;
    // Each read is placed before "&& ok", so every field is still read after an earlier failure
    // and the file position keeps moving through the whole record.
    bool ok = LevelReadString(file, record->m_Name);
    for (float& f : record->m_Corners)
        ok = LevelReadFloat(file, f) && ok;
    ok = LevelReadString(file, record->m_Decor) && ok;
    ok = LevelReadString(file, record->m_Scene) && ok;
    ok = LevelReadString(file, record->m_Camera) && ok;
    ok = LevelReadByte(file, record->m_Staged) && ok;
    // Movie and view exist in the file only for a nonzero staged byte, matching WriteData.
    if (record->m_Staged != 0)
    {
        ok = LevelReadString(file, record->m_Movie) && ok;
        ok = LevelReadString(file, record->m_View) && ok;
    }
    return ok;
}

CItem* CZoneItem::Creater(void* data, CScene* scene)
{
    auto* record = static_cast<ZoneItemRecord*>(data);
    auto* zone = new (std::nothrow) CZoneItem;
    if (!zone)
        return nullptr;
    CItem* viewItem = scene ? scene->GetWarpItem() : nullptr;
    // Without the scene's view item the corners have no frame to be tested in, so the zone is
    // discarded.
    if (!viewItem || !record)
    {
        LogPrintf("Erreur ( CSpwItem \\ Creater ) : Erreur pointeur de warp invalide  !\n");
        delete zone;
        return nullptr;
    }
    zone->SetWarp(viewItem);
    // Create stores these c_str() pointers and the corner array, so the record's strings must not
    // be modified or freed while the zone lives.
    if (!zone->Create(record->m_Name.c_str(), record->m_Corners, record->m_Decor.c_str(), record->m_Scene.c_str(),
                      record->m_Camera.c_str(), &record->m_Staged, record->m_Movie.c_str(), record->m_View.c_str()))
    {
        delete zone;
        return nullptr;
    }
    zone->SetScript(scene->GetScript());
    zone->SetNotify(true, reinterpret_cast<uintptr_t>(scene));
    zone->m_pSceneObject = scene;
    return zone;
}

void CZoneItem::Destroyer(void* data, CScene*) { delete static_cast<ZoneItemRecord*>(data); }

// Mirrors Loader field for field, including the conditional movie and view, so the two must change
// together.
std::string CZoneItem::WriteData(const ZoneItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    for (float f : record.m_Corners)
        out.Float(f);
    out.String(record.m_Decor);
    out.String(record.m_Scene);
    out.String(record.m_Camera);
    out.Byte(record.m_Staged);
    if (record.m_Staged != 0)
    {
        out.String(record.m_Movie);
        out.String(record.m_View);
    }
    return out.Bytes();
}

// ---- Switches.

void CZoneItem::EnableZones(bool on) { g_zonesEnabled = on; }
bool CZoneItem::IsZonesEnabled() { return g_zonesEnabled; }
void CZoneItem::SetHandleIsolatedZone(bool on) { g_handleIsolatedZones = on; }
bool CZoneItem::IsHandleIsolatedZone() { return g_handleIsolatedZones; }

// ---- The item.

bool CZoneItem::Create(const char* name, const float* corners, const char* decor, const char* scene,
                       const char* camera, const uint8_t* staged, const char* movie, const char* view)
{
    if (!CItem::Init(name, 0.0f, 0.0f, 0.0f, 0.0f))
        return false;
    m_pCorners = corners;
    m_pDecor = decor ? decor : "";
    m_pScene = scene ? scene : "";
    m_pCamera = camera ? camera : "";
    m_pStaged = staged;
    m_pMovie = movie ? movie : "";
    m_pView = view ? view : "";
    return true;
}

bool CZoneItem::SetWarp(CItem* viewItem)
{
    if (!viewItem)
        return false;
    m_pViewItem = viewItem;
    return true;
}

void CZoneItem::Release()
{
    // A released zone keeps a null corner pointer, which makes HitTest return false from then on.
    m_pCorners = nullptr;
    CItem::Release();
}

bool CZoneItem::InsideQuad(const int32_t (&points)[8], int32_t x, int32_t y)
{
    bool inside = false;
    // Crossing test with 64-bit arithmetic so coordinate differences and products cannot overflow.
    // The half-open y range never matches a horizontal edge, which keeps yj - yi from being zero.
    // Square (0,0),(10,0),(10,10),(0,10) and point (5,5): only the x=10 edge toggles (5 < 10), so
    // the point is inside; (10,5) fails 10 < 10 and is outside.
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const int64_t xi = points[2 * i], yi = points[2 * i + 1];
        const int64_t xj = points[2 * j], yj = points[2 * j + 1];
        if ((yi <= y && y < yj) || (yj <= y && y < yi))
        {
            const int64_t xc = xi + (int64_t(y) - yi) * (xj - xi) / (yj - yi);
            if (x < xc)
                inside = !inside;
        }
    }
    return inside;
}

bool CZoneItem::HitTest(int32_t x, int32_t y)
{
    if (!m_bEnabled || !m_pViewItem || !m_pCorners)
        return false;
    const float* c = m_pCorners;
    // A panorama casts a segment from the cube's centre through the mouse. The quad is split along
    // the corner 0 to corner 2 diagonal into two triangles.
    if (dynamic_cast<CWarpItem*>(m_pViewItem))
    {
        // The far point under the mouse, from the cube's centre in the panorama's axes.
        CCamera& camera = CWarpItem::GetWarpCamera();
        C3DVector view;
        camera.Unproject(view, C3DVector(float(x), float(y), 0.0001f));
        CQuaternion orientation;
        camera.m_Frame.GetOrientation(orientation, RootFrame);
        C3DVector far;
        RotateVector(far, orientation, view);
        const C3DVector origin(0.0f, 0.0f, 0.0f);
        const C3DVector v0(c[0], c[1], c[2]), v1(c[3], c[4], c[5]), v2(c[6], c[7], c[8]), v3(c[9], c[10], c[11]);
        CContactPoint hit;
        if (IntersectSegmentTriangle(hit, origin, far, v0, v1, v2, 3).m_Flags != 0)
            return true;
        return IntersectSegmentTriangle(hit, origin, far, v2, v3, v0, 3).m_Flags != 0;
    }
    // On a fixed view only each corner's x and y are used; the z values are ignored.
    const int32_t points[8] = {ToPixel(c[0]), ToPixel(c[1]), ToPixel(c[3]),  ToPixel(c[4]),
                               ToPixel(c[6]), ToPixel(c[7]), ToPixel(c[9]), ToPixel(c[10])};
    return InsideQuad(points, x, y);
}

int32_t CZoneItem::CursorNumber() const
{
    // With the isolated-zone flag on, a scene named "unknow" in any letter case gives 8; every
    // other case gives 9.
    return g_handleIsolatedZones && strcasecmp(m_pScene, "unknow") == 0 ? 8 : 9;
}

// The focus key is the prefix plus the name, and it must match the key Update builds.
void CZoneItem::LeaveIfFocused() { LeaveMouseFocus(CCore::PeekCore(), m_Script, kZonePrefix + m_Name); }

void CZoneItem::MoveToDestination()
{
    CCore* core = CCore::PeekCore();
    // A null staged pointer counts as not staged. Only a staged zone passes the movie and view.
    if (m_pStaged && *m_pStaged != 0)
        core->SetZoneTransition(m_pDecor, m_pScene, m_pCamera, m_pMovie, m_pView);
    else
        core->SetPendingDecorScene(m_pDecor, m_pScene, m_pCamera);
}

void CZoneItem::Update(int32_t time)
{
    CItem::Update(time);
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    // With zones disabled, a zone that held the focus still sends its leaving notification.
    if (!g_zonesEnabled)
    {
        LeaveIfFocused();
        return;
    }
    // With the cursor hidden, Update returns without leaving, so the current focus is kept.
    if (!core->GetFlags().m_bCursorShown)
        return;
    if (!HitTest(MouseX, MouseY) || !m_bVisible || !m_bEnabled)
    {
        LeaveIfFocused();
        return;
    }

    const std::string focus = kZonePrefix + m_Name;
    // If another item holds the focus this frame, the zone does nothing.
    if (!TakeMouseFocus(core, *this, CursorNumber(), focus))
        return;

    CScriptHost* manager = ScriptManager(core);
    if (iteminput::LeftClick(core))
    {
        bool move = true;
        // With no script (-1) or no script host, a click always moves.
        if (m_Script != -1 && manager)
            move = manager->ZoneClicNotifyScript(m_Script, m_Name.c_str(), true, true);
        if (move)
            MoveToDestination();
        // No later item sees the click.
        iteminput::TakeLeft(core);
        return;
    }
    // Reached only on frames without a left click on the zone.
    NotifyFocusEntered(core, manager, m_Script, focus);
}
