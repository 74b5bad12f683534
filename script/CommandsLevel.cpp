// Level, camera, view and video commands. Commands whose engine parts are not there yet answer as
// for a missing target.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/Log.h"
#include "math3d/Math3D.h"
#include "scene/Scene.h"
#include "views/WarpItem.h"

#include <string>

namespace
{
// The seven view globals of the warp state.
void WriteViewGlobals(const CQuaternion& orientation, const C3DVector& position, float fov)
{
    CScriptFunction::SetGlobalNumber("CurViewQuaternion0", orientation.x);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion1", orientation.y);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion2", orientation.z);
    CScriptFunction::SetGlobalNumber("CurViewQuaternion3", orientation.w);
    CScriptFunction::SetGlobalNumber("CurViewTranslation0", position.x);
    CScriptFunction::SetGlobalNumber("CurViewTranslation1", position.y);
    CScriptFunction::SetGlobalNumber("CurViewTranslation2", position.z);
    CScriptFunction::SetGlobalNumber("CurViewFOV", fov);
}
} // namespace

void CScriptFunction::SetPosPlayer(float, float) {}

void CScriptFunction::SetSpeed(float) {}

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

void CScriptFunction::LockCamera(int) {}

void CScriptFunction::LockWarp()
{
}

void CScriptFunction::UnlockWarp()
{
}

int CScriptFunction::SetCameraView(const char* view, int smooth)
{
    CCore* core = CCore::GetCore();
    if (!view || !core)
        return -1;
    return core->SetCameraView(view, smooth != 0) ? 0 : -1;
}

int CScriptFunction::CenterCameraOn(const char*) { return -1; }

// The panorama takes its rectangles as left, right, top, bottom.
void CScriptFunction::SetCameraScreen(float left, float top, float right, float bottom)
{
    CWarpItem::SetCameraScreen(left, right, top, bottom);
}

void CScriptFunction::SetCameraDeadScreen(float left, float top, float right, float bottom)
{
    CWarpItem::SetCameraDeadScreen(left, right, top, bottom);
}

const char* CScriptFunction::GetCurLevelName()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurLevelName() : nullptr;
}

const char* CScriptFunction::GetLevelName()
{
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
    return core ? core->m_PrevDecor.c_str() : nullptr;
}

const char* CScriptFunction::GetLastSceneName()
{
    CCore* core = CCore::GetCore();
    return core ? core->m_PrevScene.c_str() : nullptr;
}

int CScriptFunction::SaveWarpState()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return 0;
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
    if (scene->GetType() != 0)
        return 0;
    CQuaternion orientation;
    C3DVector position(0.0f, 0.0f, 0.0f);
    float fov = 0.0f;
    scene->GetViewState(orientation, position, fov);
    WriteViewGlobals(orientation, position, fov);
    return 0;
}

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
    if (!core->PostLoadLevel(file.c_str()))
        return -1;
    GetGlobalString("CurLevel", level);
    GetGlobalString("CurDecor", decor);
    GetGlobalString("CurScene", scene);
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
    if (CCore* core = CCore::GetCore())
        core->SetStateTransition(state == 1);
    return 0;
}

int CScriptFunction::SetTimeSmoothView(int) { return -1; }

void CScriptFunction::StartShake(float, float) {}

void CScriptFunction::StopShake()
{
}

void CScriptFunction::StartRool(float, float) {}

void CScriptFunction::StopRool()
{
}

void CScriptFunction::StartMouseDelay(int delay)
{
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
    CWarpItem::StopMouseDelay();
}

void CScriptFunction::StartSpaceMovement(int) {}

void CScriptFunction::StopSpaceMovement()
{
}

void CScriptFunction::SetMouseVelocity(float) {}

float CScriptFunction::GetMouseVelocity()
{
    return -1.0f;
}

void CScriptFunction::SetFocale(float) {}

int CScriptFunction::LoadLevel(const char* file)
{
    CCore* core = CCore::GetCore();
    if (!file || !core || !core->PostLoadLevel(file))
        return -1;
    return 0;
}

int CScriptFunction::SetStateLevel(const char* level, const char* decor, const char* scene, const char* camera)
{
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

int CScriptFunction::DestroyAllLevelIm()
{
    return -1;
}

int CScriptFunction::StartVideo(const char* file, const char* subtitles)
{
    CCore* core = CCore::GetCore();
    return core && core->StartVideo(file, -1, -1, -1, -1, subtitles) ? 0 : -1;
}

void CScriptFunction::SubTitleBaseTime(float base)
{
    if (CCore* core = CCore::GetCore())
        core->m_fSubTitleBaseTime = base;
}

void CScriptFunction::EnableAmbianceDuringVideo()
{
    if (CCore* core = CCore::GetCore())
        core->m_bAmbianceDuringVideo = true;
}

void CScriptFunction::DisableAmbianceDuringVideo()
{
    if (CCore* core = CCore::GetCore())
        core->m_bAmbianceDuringVideo = false;
}

int CScriptFunction::IsVideoPlaying()
{
    CCore* core = CCore::GetCore();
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
    return scene->IsViewReady() ? 0 : 1;
}

void CScriptFunction::StartTransition(int effect)
{
    if (CCore* core = CCore::GetCore())
        core->StartTransition(effect);
}
