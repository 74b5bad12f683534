// The panorama's process-wide state and the static operations on its settings.
#include "core/InputRecorder.h"
#include "core/Log.h"
#include "math3d/Camera.h"
#include "render3d/direct3d/RenderContext.h"
#include "views/CubeGeometry.h"
#include "views/PanoramaFace.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"
#include "views/WarpRenderer.h"

#include <cstring>

PanoramaState::PanoramaState() = default;
PanoramaState::~PanoramaState() = default;

// Made at first use and owned by the state, so it lives as long as the state.
CRenderContext& PanoramaState::GetBatch()
{
    if (!m_pBatch)
        m_pBatch = std::make_unique<CRenderContext>();
    return *m_pBatch;
}

PanoramaState& GetPanoramaState()
{
    // Never destroyed: the core releases the faces at its shut-down, which may come from the
    // release of the core at process end, and the frames hang under the root for the whole run.
    static PanoramaState* state = new PanoramaState();
    return *state;
}

// The face buffers belong to the state and share its lifetime.
CPanoramaFace* GetPanoramaFaces() { return GetPanoramaState().faces; }

namespace
{
PanoramaSettings& Settings() { return GetPanoramaState().settings; }

// Same order as the arrays: x0, x1, y0, y1.
void SetRect(float (&rect)[4], float x0, float x1, float y0, float y1)
{
    rect[0] = x0;
    rect[1] = x1;
    rect[2] = y0;
    rect[3] = y1;
}
} // namespace

void CWarpItem::SetCameraScreen(float x0, float x1, float y0, float y1)
{
    SetRect(Settings().cameraScreen, x0, x1, y0, y1);
}

void CWarpItem::GetCameraScreen(float rect[4]) { std::memcpy(rect, Settings().cameraScreen, 4 * sizeof(float)); }

void CWarpItem::SetCameraDeadScreen(float x0, float x1, float y0, float y1)
{
    SetRect(Settings().deadScreen, x0, x1, y0, y1);
    // The saved copy is set too, so a later unlock restores this value; set during a lock, it also
    // replaces the full-screen rect until then.
    SetRect(Settings().savedDeadScreen, x0, x1, y0, y1);
}

void CWarpItem::GetCameraDeadScreen(float rect[4]) { std::memcpy(rect, Settings().deadScreen, 4 * sizeof(float)); }

void CWarpItem::LockWarp()
{
    // Locks nest: the outermost one saves the dead screen, the inner ones leave that copy alone.
    PanoramaSettings& s = Settings();
    if (s.warpLocks == 0)
        std::memcpy(s.savedDeadScreen, s.deadScreen, sizeof s.deadScreen);
    ++s.warpLocks;
    // While locked, the dead screen covers the whole screen.
    SetRect(s.deadScreen, 0.0f, 1.0f, 0.0f, 1.0f);
}

void CWarpItem::UnlockWarp()
{
    // Only the unlock that matches the outermost lock frees the view; an unlock with no lock
    // held brings the saved dead screen back as well.
    PanoramaSettings& s = Settings();
    // Two locks give a count of 2: the first unlock leaves 1 and the view locked, the second
    // restores the saved rect.
    if (s.warpLocks > 1)
    {
        --s.warpLocks;
        return;
    }
    s.warpLocks = 0;
    std::memcpy(s.deadScreen, s.savedDeadScreen, sizeof s.deadScreen);
}

bool CWarpItem::IsWarpLocked() { return Settings().warpLocks > 0; }

void CWarpItem::SetPosPlayer(float x, float y)
{
    PanoramaState& state = GetPanoramaState();
    state.settings.centreX = x;
    state.settings.centreY = y;
    // The fraction becomes pixels at the current screen size: 0.5 of 800 is 400. A later change of
    // screen size does not move the centre.
    state.warpCamera.SetCenter(float(state.screenWidth) * x, float(state.screenHeight) * y);
}

void CWarpItem::GetPosPlayer(float& x, float& y)
{
    x = Settings().centreX;
    y = Settings().centreY;
}

void CWarpItem::SetSpeed(float speed) { Settings().speed = speed; }
float CWarpItem::GetSpeed() { return Settings().speed; }

void CWarpItem::LockCamera(bool on) { Settings().cameraLocked = on; }
bool CWarpItem::IsCameraLocked() { return Settings().cameraLocked; }

bool CWarpItem::SetSmoothViewTime(int32_t time)
{
    if (time <= 0)
    {
        LogPrintf("Erreur( CWarpItem \\ SetSmoothViewTime ) : Time invalide( > 0 )  !\n");
        return false;
    }
    // Integer division: 600 stores 100 and 5 stores 0.
    Settings().smoothTime = time / 6;
    return true;
}

int32_t CWarpItem::GetSmoothViewTime() { return Settings().smoothTime; }

bool CWarpItem::SetFocale(float focal)
{
    PanoramaState& state = GetPanoramaState();
    // Degrees to radians, 90 giving about 1.5708; the screen size serves as both size pairs. The
    // answer is always true.
    state.warpCamera.SetProjection(focal * 3.14159265358979f * (1.0f / 180.0f), state.screenWidth,
                                   state.screenHeight, state.screenWidth, state.screenHeight);
    return true;
}

void CWarpItem::SetMouseVelocity(float velocity) { Settings().mouseVelocity = velocity; }
float CWarpItem::GetMouseVelocity() { return Settings().mouseVelocity; }

void CWarpItem::ReleaseFaces()
{
    PanoramaState& state = GetPanoramaState();
    // -1 marks no faces loaded, and the new generation tells the software draw that what it kept
    // is stale.
    state.lastFaceWidth = -1;
    ++state.facesGeneration;
    for (int i = 0; i < 6; ++i)
    {
        state.faces[i].Release();
        state.faceTable[i] = nullptr;
    }
    state.warpRenderer.reset();
    // The software cube is unbound because its renderer was just destroyed.
    state.softwareCube.BindWarpRenderer(nullptr);
}

CCamera& CWarpItem::GetWarpCamera() { return GetPanoramaState().warpCamera; }
CFrame& CWarpItem::GetViewFrame() { return GetPanoramaState().viewFrame; }

void CWarpItem::SetMouseCentred(bool on) { Settings().mouseCentred = on; }
bool CWarpItem::IsMouseCentred() { return Settings().mouseCentred; }

CInputRecorder& CWarpItem::GetMouseRecorder()
{
    // Made at first use and never deleted.
    static CInputRecorder* recorder = new CInputRecorder();
    return *recorder;
}

void CWarpItem::StartMouseDelay(int32_t delay, uint8_t mode)
{
    // A second start is ignored until StopMouseDelay, so the first delay and mode stay.
    if (Settings().mouseDelayRunning)
        return;
    Settings().mouseDelayRunning = true;
    GetMouseRecorder().StartEcho(1, uint32_t(delay), mode);
}

void CWarpItem::StopMouseDelay()
{
    if (!Settings().mouseDelayRunning)
        return;
    Settings().mouseDelayRunning = false;
    // Clearing the recorder's flags stops its echo here.
    GetMouseRecorder().m_bRecording = 0;
    GetMouseRecorder().m_bReplaying = 0;
}

bool CWarpItem::IsMouseDelayRunning() { return Settings().mouseDelayRunning; }

void CWarpItem::UpdateMouseDelay()
{
    // The recorder advances only while a delay runs.
    if (Settings().mouseDelayRunning)
        GetMouseRecorder().Update(0);
}
