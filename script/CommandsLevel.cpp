// Level, camera, view and video commands: level changes and videos are queued for the next
// frame, view changes act at once on the panorama's shared state.
//
// Two tables are the game's data, not the engine's: the level-name groups of GetLevelName and the
// items whose drag LoadLevel undoes. The global script defines them (the sample's Global.scp):
//   LevelNameGroups = { {"Level1", ...}, ... }   up to six groups; group k names the string 4529 + k - 1
//   DragUndoItems = { "Key", ... }               the items dropped back when the player leaves a level
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/Log.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "resources/StringManager.h"
#include "scene/Scene.h"
#include "scene/SceneSprite.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

extern "C" {
#include <lua.h>
}

#include <string>
#include <strings.h>
#include <vector>

namespace
{
// The seven view globals of the warp state.
void WriteViewGlobals(const CQuaternion& orientation, const C3DVector& position, float fov)
{
    // Eight globals in all: the quaternion's x, y, z and w go to suffixes 0 to 3, then come the
    // three translation components and the field of view; RestaureOrientation reads back exactly
    // these names.
    CScriptFunction::SetGlobalNumber("CurViewQuaternion0", orientation.x);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion1", orientation.y);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion2", orientation.z);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion3", orientation.w);
    CScriptFunction::SetGlobalNumber("CurViewTranslation0", position.x);
    CScriptFunction::SetGlobalNumber("CurViewTranslation1", position.y);
    CScriptFunction::SetGlobalNumber("CurViewTranslation2", position.z);
    CScriptFunction::SetGlobalNumber("CurViewFOV", fov);
}

// The string id of the first level-name group; the groups follow it.
constexpr int32_t kFirstLevelNameId = 4529;
// Caps how many groups GetLevelName searches, so the ids it can return run from 4529 for group 0
// to 4534 for group 5.
constexpr int kLevelNameGroups = 6;

// Reaches ReadNameTable through the protected call's user datum at stack index 1: the global's
// name goes in and the names come out.
struct NameTable
{
    const char* global;
    // When false, every list entry becomes a group of one name, so callers read entry.front().
    bool groups; // a list of lists of names
    std::vector<std::vector<std::string>> names;
};

// Only real strings count: checking the type first keeps lua_tostring from turning a number entry
// into text, so numbers, tables and nil all give an empty string.
std::string TextAt(lua_State* L, int index)
{
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return text ? text : "";
}

// Runs inside the protected call. It clears the stack so the global sits at index 1, then walks
// the list from 1 up to the first nil, so a hole ends the list early.
int ReadNameTable(lua_State* L)
{
    auto* table = static_cast<NameTable*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, table->global);
    if (!lua_istable(L, 1))
        return 0;
    for (int i = 1;; ++i)
    {
        // Raw access reads the table without metamethods.
        lua_rawgeti(L, 1, i);
        if (lua_isnil(L, -1))
            break;
        std::vector<std::string> group;
        // In group mode a non-table entry still adds an empty group below, which keeps each
        // group's position equal to its index in the script list and so to its string id.
        if (table->groups && lua_istable(L, -1))
        {
            for (int j = 1;; ++j)
            {
                lua_rawgeti(L, -1, j);
                if (lua_isnil(L, -1))
                {
                    // The nil is popped before leaving so the group table stays on top for the pop
                    // that follows the push.
                    lua_pop(L, 1);
                    break;
                }
                group.push_back(TextAt(L, -1));
                lua_pop(L, 1);
            }
        }
        else if (!table->groups)
            group.push_back(TextAt(L, -1));
        table->names.push_back(group);
        lua_pop(L, 1);
    }
    return 0;
}

// A table of names from the script state; empty when the global is not a table.
NameTable LoadNameTable(const char* global, bool groups)
{
    NameTable table{global, groups, {}};
    CCore* core = CCore::GetCore();
    lua_State* L = core ? core->GetScriptManager()->GetLuaState() : nullptr;
    if (!L)
        return table;
    // The top is saved and restored around the call so the shared script state's stack ends as it
    // was, whatever ReadNameTable left on it.
    const int top = lua_gettop(L);
    lua40::CProtectedCall(L, ReadNameTable, &table);
    lua_settop(L, top);
    return table;
}

// True only when the scene exists and its warp item really is a panorama; commands that need one
// do nothing otherwise.
bool HasPanorama(CScene* scene) { return scene && dynamic_cast<CWarpItem*>(scene->GetWarpItem()); }
} // namespace

void CScriptFunction::SetPosPlayer(float x, float y) { CWarpItem::SetPosPlayer(x, y); }

void CScriptFunction::SetSpeed(float speed) { CWarpItem::SetSpeed(speed); }

// Returns -1 without a script or a core; the script is only tested for null, and the pose goes to
// the core.
int CScriptFunction::SetCurCamera(CScript* script, float qx, float qy, float qz, float qw, float px, float py, float pz, float fov)
{
    CCore* core = CCore::GetCore();
    if (!script || !core)
        return -1;
    CQuaternion orientation;
    orientation.x = qx;
    orientation.y = qy;
    orientation.z = qz;
    orientation.w = qw;
    core->SetCameraPose(orientation, C3DVector(px, py, pz), fov);
    return 0;
}

// Silently ignored when the current scene has no panorama; any nonzero flag locks.
void CScriptFunction::LockCamera(int flag)
{
    CCore* core = CCore::GetCore();
    if (core && HasPanorama(core->PeekCurScene()))
        CWarpItem::LockCamera(flag != 0);
}

void CScriptFunction::LockWarp() { CWarpItem::LockWarp(); }

void CScriptFunction::UnlockWarp() { CWarpItem::UnlockWarp(); }

int CScriptFunction::SetCameraView(const char* view, int smooth)
{
    CCore* core = CCore::GetCore();
    if (!view || !core)
        return -1;
    // Any nonzero smooth asks for a smooth change; 0 means success, and -1 means a missing view
    // name, a missing core or a refused view.
    return core->SetCameraView(view, smooth != 0) ? 0 : -1;
}

int CScriptFunction::CenterCameraOn(const char* sprite)
{
    CCore* core = CCore::GetCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    if (!scene || !sprite)
        return -1;
    // Only a warp sprite can be centred on; any other item of that name answers -1.
    auto* spriteWarp = dynamic_cast<CSceneSpriteWarp*>(scene->FindItem(sprite));
    if (!spriteWarp)
        return -1;
    C3DVector cameraPosition, spritePosition;
    CWarpItem::GetWarpCamera().m_Frame.GetPosition(cameraPosition, RootFrame);
    spriteWarp->GetFrame().GetPosition(spritePosition, RootFrame);
    // Direction from the camera to the sprite, with both positions taken relative to the root
    // frame.
    const C3DVector direction(spritePosition.x - cameraPosition.x, spritePosition.y - cameraPosition.y,
                              spritePosition.z - cameraPosition.z);
    // The orientation goes through a copy of the sprite warp's frame, as the view is read back
    // relative to the root.
    CFrame look(spriteWarp->GetFrame());
    // The rotation is built from that direction with (0, -1, 0) as its second vector.
    look.SetOrientation(RootFrame, CQuaternion(direction, C3DVector(0.0f, -1.0f, 0.0f)));
    ViewRecord record;
    look.GetOrientation(record.m_Orientation, RootFrame);
    // The camera stays where it is and only turns: the record keeps the current camera position.
    record.m_Position = cameraPosition;
    // 76 degrees in radians, about 1.3265.
    record.m_Fov = 76.0f * 3.14159265358979f / 180.0f;
    record.m_Flag = 1;
    auto* panorama = dynamic_cast<CWarpItem*>(scene->GetWarpItem());
    // When the warp item is not a panorama the view is left as it was and the message is logged,
    // yet the command still answers 0.
    if (core->PeekCurScene() && panorama)
        panorama->SetView(record, false);
    else
        LogPrintf("Bad scene ptr : setcameraon");
    return 0;
}

// The panorama takes its rectangles as left, right, top, bottom.
void CScriptFunction::SetCameraScreen(float left, float top, float right, float bottom)
{
    // Example: left 0.1, top 0.2, right 0.9, bottom 0.8 reach the panorama as 0.1, 0.9, 0.2, 0.8.
    CWarpItem::SetCameraScreen(left, right, top, bottom);
}

void CScriptFunction::SetCameraDeadScreen(float left, float top, float right, float bottom)
{
    // Same reordering as SetCameraScreen.
    CWarpItem::SetCameraDeadScreen(left, right, top, bottom);
}

const char* CScriptFunction::GetCurLevelName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurLevelName() : nullptr;
}

const char* CScriptFunction::GetLevelName()
{
    CCore* core = CCore::GetCore();
    // A name alone is not enough: there must also be a current level object.
    CLevel* level = core ? core->GetCurLevel() : nullptr;
    const char* name = level ? core->GetCurLevelName() : nullptr;
    if (!name)
        return nullptr;
    const NameTable table = LoadNameTable("LevelNameGroups", true);
    // Groups are searched in order and the first case-insensitive match wins; for example a
    // current level named level3 found in the third group returns string 4531. Groups past the
    // sixth are never searched.
    for (size_t group = 0; group < table.names.size() && group < size_t(kLevelNameGroups); ++group)
        for (const std::string& entry : table.names[group])
            if (strcasecmp(entry.c_str(), name) == 0)
                return core->GetStringManager()->GetString(kFirstLevelNameId + int32_t(group));
    return nullptr;
}

const char* CScriptFunction::GetCurLevelFileName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurLevelFileName() : nullptr;
}

const char* CScriptFunction::GetCurDecorName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurDecorName() : nullptr;
}

const char* CScriptFunction::GetCurSceneName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurSceneName() : nullptr;
}

const char* CScriptFunction::GetLastDecorName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetPrevDecor().c_str() : nullptr;
}

const char* CScriptFunction::GetLastSceneName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetPrevScene().c_str() : nullptr;
}

int CScriptFunction::SaveWarpState()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return 0;
    // The four names are stored even when there is no scene, so a later RestaureWarpState can
    // reload the level.
    SetGlobalString("CurLevelFile", core->GetCurLevelFileName());
    SetGlobalString("CurLevel", core->GetCurLevelName());
    SetGlobalString("CurDecor", core->GetCurDecorName());
    SetGlobalString("CurScene", core->GetCurSceneName());
    CScene* scene = core->PeekCurScene();
    if (!scene)
    {
        LogPrintf("Bad scene ptr : savewarpstate");
        return 0;
    }
    // Scenes of any type but 0 keep the view globals from the last save untouched.
    if (scene->GetType() != 0)
        return 0;
    CQuaternion orientation;
    C3DVector position(0.0f, 0.0f, 0.0f);
    float fov = 0.0f;
    scene->GetViewState(orientation, position, fov);
    WriteViewGlobals(orientation, position, fov);
    return 0;
}

// Writes the warp state from its arguments instead of from the core and scene, so it needs no
// current scene.
int CScriptFunction::SaveWarpState(const char* levelFile, const char* level, const char* decor, const char* scene, CQuaternion* orientation, C3DVector* position, float fov)
{
    SetGlobalString("CurLevelFile", levelFile);
    SetGlobalString("CurLevel", level);
    SetGlobalString("CurDecor", decor);
    SetGlobalString("CurScene", scene);
    // Missing objects stand for the identity and the origin.
    WriteViewGlobals(orientation ? *orientation : CQuaternion(), position ? *position : C3DVector(0.0f, 0.0f, 0.0f), fov);
    return 0;
}

int CScriptFunction::RestaureWarpState()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return -1;
    std::string file, level, decor, scene;
    GetGlobalString("CurLevelFile", file);
    // The level file is posted first; if that is refused nothing else is posted and -1 is
    // returned.
    if (!core->PostLoadLevel(file.c_str()))
        return -1;
    GetGlobalString("CurLevel", level);
    GetGlobalString("CurDecor", decor);
    GetGlobalString("CurScene", scene);
    // Both requests are queued, so no saved view is applied here; putting the view back is the
    // separate RestaureOrientation command.
    core->PostSetCurLevel(level.c_str(), decor.c_str(), scene.c_str(), "");
    return 0;
}

int CScriptFunction::RestaureOrientation()
{
    CCore* core = CCore::GetCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    if (!scene)
    {
        LogPrintf("Bad scene ptr : resaureorientation");
        return 0;
    }
    if (scene->GetType() != 0)
        return 0;
    // The pose starts at the origin with a zero field of view before the saved globals are read
    // into it.
    CQuaternion orientation;
    C3DVector position(0.0f, 0.0f, 0.0f);
    float fov = 0.0f;
    GetGlobalNumber("CurViewQuaternion0", orientation.x);
    GetGlobalNumber("CurViewQuaternion1", orientation.y);
    GetGlobalNumber("CurViewQuaternion2", orientation.z);
    GetGlobalNumber("CurViewQuaternion3", orientation.w);
    GetGlobalNumber("CurViewTranslation0", position.x);
    GetGlobalNumber("CurViewTranslation1", position.y);
    GetGlobalNumber("CurViewTranslation2", position.z);
    GetGlobalNumber("CurViewFOV", fov);
    core->SetCameraPose(orientation, position, fov);
    return 0;
}

int CScriptFunction::SetStateTransition(int state)
{
    // Only 1 turns transitions on; every other value turns them off. Answers 0 even without a
    // core.
    if (CCore* core = CCore::GetCore())
        core->SetStateTransition(state == 1);
    return 0;
}

// 0 when the panorama accepts the time, -1 otherwise.
int CScriptFunction::SetTimeSmoothView(int time) { return CWarpItem::SetSmoothViewTime(time) ? 0 : -1; }

void CScriptFunction::StartShake(float amplitude, float period) { CWarpItem::StartShake(amplitude, period); }

void CScriptFunction::StopShake() { CWarpItem::StopShake(); }

void CScriptFunction::StartRool(float amplitude, float period) { CWarpItem::StartRool(amplitude, period); }

void CScriptFunction::StopRool() { CWarpItem::StopRool(); }

void CScriptFunction::StartMouseDelay(int delay)
{
    // Second argument 0 here and 1 in StartMouseEcho: both commands drive the same panorama call.
    CWarpItem::StartMouseDelay(delay, 0);
}

void CScriptFunction::StopMouseDelay()
{
    CWarpItem::StopMouseDelay();
}

void CScriptFunction::StartMouseEcho(int delay)
{
    CWarpItem::StartMouseDelay(delay, 1);
}

void CScriptFunction::StopMouseEcho()
{
    // Both stop commands make the same call, StopMouseDelay.
    CWarpItem::StopMouseDelay();
}

void CScriptFunction::StartSpaceMovement(int value) { CWarpItem::StartSpaceMovement(value); }

void CScriptFunction::StopSpaceMovement() { CWarpItem::StopSpaceMovement(); }

void CScriptFunction::SetMouseVelocity(float velocity) { CWarpItem::SetMouseVelocity(velocity); }

float CScriptFunction::GetMouseVelocity() { return CWarpItem::GetMouseVelocity(); }

void CScriptFunction::SetFocale(float focal) { CWarpItem::SetFocale(focal); }

int CScriptFunction::LoadLevel(const char* file)
{
    CCore* core = CCore::GetCore();
    // The load is only posted here; -1 for a null file, no core, or a refused post.
    if (!file || !core || !core->PostLoadLevel(file))
        return -1;
    // The items of the undo list go back where they came from; any other stays in the hand.
    // Without a current page there is no dragged item.
    if (HasDraggedItem() != 1)
        return 0;
    const char* dragged = GetDraggedItemName();
    if (!dragged)
        return 0;
    // Each undo entry is a one-name group; the first case-insensitive match undoes the drag once
    // and the search stops.
    for (const std::vector<std::string>& entry : LoadNameTable("DragUndoItems", false).names)
        if (!entry.empty() && strcasecmp(entry.front().c_str(), dragged) == 0)
        {
            UndoDrag();
            break;
        }
    return 0;
}

int CScriptFunction::SetStateLevel(const char* level, const char* decor, const char* scene, const char* camera)
{
    // Sent to the current interface before the level change is posted, and sent even when there is
    // no core.
    SendCommandInterface("SetHandleIsolatedZone", "1");
    if (CCore* core = CCore::GetCore())
        core->PostSetCurLevel(level, decor, scene, camera);
    return 0;
}

int CScriptFunction::DestroyLevel(const char* name)
{
    CCore* core = CCore::GetCore();
    if (!name || !core)
        return -1;
    core->PostDestroyLevel(name);
    return 0;
}

int CScriptFunction::DestroyAllLevel()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return -1;
    core->PostDestroyAllLevel();
    return 0;
}

// Answers -1 on every call.
int CScriptFunction::DestroyAllLevelIm()
{
    return -1;
}

int CScriptFunction::StartVideo(const char* file, const char* subtitles)
{
    CCore* core = CCore::GetCore();
    // The four -1 arguments are passed as they stand; 0 only when a core exists and the video
    // starts.
    return core && core->StartVideo(file, -1, -1, -1, -1, subtitles) ? 0 : -1;
}

void CScriptFunction::SubTitleBaseTime(float base)
{
    if (CCore* core = CCore::GetCore())
        core->SetSubTitleBaseTime(base);
}

void CScriptFunction::EnableAmbianceDuringVideo()
{
    if (CCore* core = CCore::GetCore())
        core->SetAmbianceDuringVideo(true);
}

void CScriptFunction::DisableAmbianceDuringVideo()
{
    if (CCore* core = CCore::GetCore())
        core->SetAmbianceDuringVideo(false);
}

int CScriptFunction::IsVideoPlaying()
{
    CCore* core = CCore::GetCore();
    // 1 or 0; no core reads as no video.
    return core && core->IsVideoPlaying() ? 1 : 0;
}

int CScriptFunction::IsTransitionRunning()
{
    CCore* core = CCore::GetCore();
    return core && core->IsTransitionRunning() ? 1 : 0;
}

int CScriptFunction::IsSmoothChangingView()
{
    CCore* core = CCore::GetCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    if (!scene)
    {
        LogPrintf("IsSmoothChangingView : bad scene ptr");
        return 0;
    }
    // Inverted: 1 while the scene's view is not yet ready, 0 once it is or when there is no scene.
    return scene->IsViewReady() ? 0 : 1;
}

void CScriptFunction::StartTransition(int effect)
{
    if (CCore* core = CCore::GetCore())
        core->StartTransition(effect);
}
