#include "core/InputRecorder.h"
#include "math3d/Camera.h"
#include "views/PanoramaFace.h"
#include "views/WarpItem.h"

#include <cstring>

namespace
{
float g_cameraScreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
float g_deadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};
float g_savedDeadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};
bool g_mouseCentred = false;
bool g_mouseDelayRunning = false;

// Process-wide and never destroyed: the core releases them at its shut-down, which may come
// from the release of the core at process end.
CPanoramaFace& Faces(int i)
{
    static CPanoramaFace* faces = new CPanoramaFace[6];
    return faces[i];
}
} // namespace

CPanoramaFace* GetPanoramaFaces() { return &Faces(0); }

void CWarpItem::SetCameraScreen(float x0, float x1, float y0, float y1)
{
    const float r[4] = {x0, x1, y0, y1};
    std::memcpy(g_cameraScreen, r, sizeof r);
}

void CWarpItem::GetCameraScreen(float rect[4]) { std::memcpy(rect, g_cameraScreen, sizeof g_cameraScreen); }

void CWarpItem::SetCameraDeadScreen(float x0, float x1, float y0, float y1)
{
    const float r[4] = {x0, x1, y0, y1};
    std::memcpy(g_deadScreen, r, sizeof r);
    std::memcpy(g_savedDeadScreen, r, sizeof r);
}

void CWarpItem::GetCameraDeadScreen(float rect[4]) { std::memcpy(rect, g_deadScreen, sizeof g_deadScreen); }

void CWarpItem::ReleaseFaces()
{
    for (int i = 0; i < 6; ++i)
        Faces(i).Release();
}

CCamera& CWarpItem::GetWarpCamera()
{
    // Never destroyed, like the faces: its frame hangs under the root frame for the whole run.
    static CCamera* camera = new CCamera();
    return *camera;
}

void CWarpItem::SetMouseCentred(bool on) { g_mouseCentred = on; }
bool CWarpItem::IsMouseCentred() { return g_mouseCentred; }

CInputRecorder& CWarpItem::GetMouseRecorder()
{
    static CInputRecorder* recorder = new CInputRecorder();
    return *recorder;
}

void CWarpItem::StartMouseDelay(int32_t delay, uint8_t mode)
{
    if (g_mouseDelayRunning)
        return;
    g_mouseDelayRunning = true;
    GetMouseRecorder().StartEcho(1, uint32_t(delay), mode);
}

void CWarpItem::StopMouseDelay()
{
    if (!g_mouseDelayRunning)
        return;
    g_mouseDelayRunning = false;
    GetMouseRecorder().m_bRecording = 0;
    GetMouseRecorder().m_bReplaying = 0;
}

bool CWarpItem::IsMouseDelayRunning() { return g_mouseDelayRunning; }

void CWarpItem::UpdateMouseDelay()
{
    if (g_mouseDelayRunning)
        GetMouseRecorder().Update(0);
}
