// Level, camera, view and video commands. Commands whose engine parts are not there yet answer as
// for a missing target.
#include "script/ScriptFunction.h"


void CScriptFunction::SetPosPlayer(float x, float y)
{
    (void)x;
    (void)y;
}

void CScriptFunction::SetSpeed(float speed)
{
    (void)speed;
}

int CScriptFunction::SetCurCamera(CScript* script, float qx, float qy, float qz, float qw, float px, float py, float pz, float fov)
{
    (void)script;
    (void)qx;
    (void)qy;
    (void)qz;
    (void)qw;
    (void)px;
    (void)py;
    (void)pz;
    (void)fov;
    return -1;
}

void CScriptFunction::LockCamera(int flag)
{
    (void)flag;
}

void CScriptFunction::LockWarp()
{
}

void CScriptFunction::UnlockWarp()
{
}

int CScriptFunction::SetCameraView(const char* view, int smooth)
{
    (void)view;
    (void)smooth;
    return -1;
}

int CScriptFunction::CenterCameraOn(const char* sprite)
{
    (void)sprite;
    return -1;
}

void CScriptFunction::SetCameraScreen(float left, float top, float right, float bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

void CScriptFunction::SetCameraDeadScreen(float left, float top, float right, float bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

const char* CScriptFunction::GetCurLevelName()
{
    return nullptr;
}

const char* CScriptFunction::GetLevelName()
{
    return nullptr;
}

const char* CScriptFunction::GetCurLevelFileName()
{
    return nullptr;
}

const char* CScriptFunction::GetCurDecorName()
{
    return nullptr;
}

const char* CScriptFunction::GetCurSceneName()
{
    return nullptr;
}

const char* CScriptFunction::GetLastDecorName()
{
    return nullptr;
}

const char* CScriptFunction::GetLastSceneName()
{
    return nullptr;
}

int CScriptFunction::SaveWarpState()
{
    return -1;
}

int CScriptFunction::SaveWarpState(const char* levelFile, const char* level, const char* decor, const char* scene, CQuaternion* orientation, C3DVector* position, float fov)
{
    (void)levelFile;
    (void)level;
    (void)decor;
    (void)scene;
    (void)orientation;
    (void)position;
    (void)fov;
    return -1;
}

int CScriptFunction::RestaureWarpState()
{
    return -1;
}

int CScriptFunction::RestaureOrientation()
{
    return -1;
}

int CScriptFunction::SetStateTransition(int state)
{
    (void)state;
    return -1;
}

int CScriptFunction::SetTimeSmoothView(int time)
{
    (void)time;
    return -1;
}

void CScriptFunction::StartShake(float amplitude, float period)
{
    (void)amplitude;
    (void)period;
}

void CScriptFunction::StopShake()
{
}

void CScriptFunction::StartRool(float amplitude, float period)
{
    (void)amplitude;
    (void)period;
}

void CScriptFunction::StopRool()
{
}

void CScriptFunction::StartMouseDelay(int delay)
{
    (void)delay;
}

void CScriptFunction::StopMouseDelay()
{
}

void CScriptFunction::StartMouseEcho(int delay)
{
    (void)delay;
}

void CScriptFunction::StopMouseEcho()
{
}

void CScriptFunction::StartSpaceMovement(int value)
{
    (void)value;
}

void CScriptFunction::StopSpaceMovement()
{
}

void CScriptFunction::SetMouseVelocity(float velocity)
{
    (void)velocity;
}

float CScriptFunction::GetMouseVelocity()
{
    return -1.0f;
}

void CScriptFunction::SetFocale(float focal)
{
    (void)focal;
}

int CScriptFunction::LoadLevel(const char* file)
{
    (void)file;
    return -1;
}

int CScriptFunction::SetStateLevel(const char* level, const char* decor, const char* scene, const char* camera)
{
    (void)level;
    (void)decor;
    (void)scene;
    (void)camera;
    return -1;
}

int CScriptFunction::DestroyLevel(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::DestroyAllLevel()
{
    return -1;
}

int CScriptFunction::DestroyAllLevelIm()
{
    return -1;
}

int CScriptFunction::StartVideo(const char* file, const char* subtitles)
{
    (void)file;
    (void)subtitles;
    return -1;
}

void CScriptFunction::SubTitleBaseTime(float base)
{
    (void)base;
}

void CScriptFunction::EnableAmbianceDuringVideo()
{
}

void CScriptFunction::DisableAmbianceDuringVideo()
{
}

int CScriptFunction::IsVideoPlaying()
{
    return -1;
}

int CScriptFunction::IsTransitionRunning()
{
    return -1;
}

int CScriptFunction::IsSmoothChangingView()
{
    return -1;
}

void CScriptFunction::StartTransition(int effect)
{
    (void)effect;
}
