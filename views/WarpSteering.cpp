// The panorama's update: the smooth turn towards a view, the mouse steering at the screen edges
// with its direction cursors, the pitch limit, and the view effects (shake, roll, mouse delay or
// echo, space movement). The view frame is what is steered; the camera frame, which the panorama
// is drawn with, closes half of its gap to it at each update.
#include "core/Core.h"
#include "core/InputRecorder.h"
#include "display/Input.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "views/PanoramaState.h"
#include "views/WarpEffects.h"
#include "views/WarpItem.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979f;

enum CursorSlot
{
    CURSOR_UP_LEFT = 0,
    CURSOR_UP = 1,
    CURSOR_UP_RIGHT = 2,
    CURSOR_RIGHT = 3,
    CURSOR_DOWN_RIGHT = 4,
    CURSOR_DOWN = 5,
    CURSOR_DOWN_LEFT = 6,
    CURSOR_LEFT = 7,
    CURSOR_NEUTRAL = 8,
};

// The quarter turn of the smooth turn's easing, as the 32-bit float 0x3FC90FED.
float EasingQuarter()
{
    const uint32_t bits = 0x3FC90FEDu;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One step of a swing between low and high: moves value by amplitude / period per ms, turning at
// either bound. A period of 0 moves straight to the bound it heads for.
void Swing(float& value, bool& decreasing, float low, float high, float amplitude, float period, int32_t elapsed)
{
    const float step = period != 0.0f ? amplitude / period * float(elapsed) : 0.0f;
    if (decreasing)
    {
        value = period != 0.0f ? value - step : low;
        if (value < low)
        {
            value = low;
            decreasing = false;
        }
        else if (period == 0.0f)
            decreasing = false;
    }
    else
    {
        value = period != 0.0f ? value + step : high;
        if (value > high)
        {
            value = high;
            decreasing = true;
        }
        else if (period == 0.0f)
            decreasing = true;
    }
}

void ApplyRoll()
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (!effects.rollRunning)
        return;
    CFrame& view = CWarpItem::GetViewFrame();
    view.Rotate(&view, CQuaternion(C3DVector(0.0f, 0.0f, 1.0f), effects.rollAngle));
}

void MoveCameraHalfway()
{
    CFrame& camera = CWarpItem::GetWarpCamera().m_Frame;
    CQuaternion from, to, halfway;
    camera.GetOrientation(from, RootFrame);
    CWarpItem::GetViewFrame().GetOrientation(to, RootFrame);
    Slerp(halfway, from, to, 0.5f);
    camera.SetOrientation(RootFrame, halfway);
}
} // namespace

PanoramaEffects& GetPanoramaEffects()
{
    static PanoramaEffects effects;
    return effects;
}

// ---- The effects.

void CWarpItem::StartShake(float amplitude, float period)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (effects.shakeRunning)
        return;
    effects.shakeRunning = true;
    effects.shakeAmplitude = amplitude;
    effects.shakePeriod = period;
    effects.shakeDirection = false;
}

void CWarpItem::StopShake()
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (!effects.shakeRunning)
        return;
    effects.shakeRunning = false;
    PanoramaSettings& settings = GetPanoramaState().settings;
    settings.centreX = 0.5f;
    settings.centreY = 0.5f;
}

void CWarpItem::StartRool(float amplitude, float period)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (effects.rollRunning)
        return;
    effects.rollRunning = true;
    effects.rollAmplitude = amplitude;
    effects.rollPeriod = period;
    effects.rollAngle = 0.0f;
    effects.rollDirection = false;
}

void CWarpItem::StopRool()
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (!effects.rollRunning)
        return;
    effects.rollRunning = false;
    CFrame& view = GetViewFrame();
    view.Rotate(&view, CQuaternion(C3DVector(0.0f, 0.0f, 1.0f), -effects.rollAngle));
    effects.rollAngle = 0.0f;
}

void CWarpItem::StartSpaceMovement(int32_t divisor)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (effects.spaceRunning)
        return;
    effects.spaceRunning = true;
    effects.spaceDivisor = divisor;
}

void CWarpItem::StopSpaceMovement() { GetPanoramaEffects().spaceRunning = false; }

void CWarpItem::UpdateShake(int32_t elapsed)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (!effects.shakeRunning)
        return;
    PanoramaSettings& settings = GetPanoramaState().settings;
    const float amplitude = effects.shakeAmplitude;
    float y = settings.centreY;
    Swing(y, effects.shakeDirection, 0.5f - amplitude, 0.5f + amplitude, amplitude, effects.shakePeriod, elapsed);
    if (y < 0.0f)
        y = 0.0f;
    if (y > 1.0f)
        y = 1.0f;
    SetPosPlayer(settings.centreX, y);
}

void CWarpItem::UpdateRool(int32_t elapsed)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    if (!effects.rollRunning)
        return;
    const float amplitude = effects.rollAmplitude;
    Swing(effects.rollAngle, effects.rollDirection, -amplitude, amplitude, amplitude, effects.rollPeriod, elapsed);
}

void CWarpItem::UpdateMouseDelay(int32_t time)
{
    if (GetPanoramaState().settings.mouseDelayRunning)
        GetMouseRecorder().Update(time);
}

void CWarpItem::UpdateSpaceMovement(int32_t time)
{
    PanoramaEffects& effects = GetPanoramaEffects();
    // A divisor of 0 would make the drift infinite: nothing moves.
    if (!effects.spaceRunning || effects.spaceDivisor == 0)
        return;
    CCore* core = CCore::PeekCore();
    const bool fullScreen = core && core->IsFullScreen();
    const float t = float(uint32_t(time)) * 0.001f;
    const float d = float(fullScreen ? effects.spaceDivisor : 4 * effects.spaceDivisor);
    CFrame& view = GetViewFrame();
    view.Rotate(RootFrame, CQuaternion(C3DVector(0.0f, 1.0f, 0.0f), std::sin(t) / d));
    view.Rotate(&view, CQuaternion(C3DVector(1.0f, 0.0f, 0.0f), -std::cos(t) / d));
}

// ---- The update.

// The engine brings the mouse to the middle of the screen when it changes the screen, so that the
// view comes back still; an absolute pointer (a tablet, a remote desktop's pointer) cannot be
// moved and may rest in a turning band then: the stairs or a close-up's exit clicked low, a
// screen's close button in a corner. The view comes back when the bands could not turn it in the
// frame before (another scene or a screen was shown, a line was spoken, the view was locked).
// When it does, a pointer that rests where it was at the player's last click or key, the one
// that changed the screen, holds the view still for as long as it rests there; any move of it,
// on either axis, gives the bands back at once. A relative mouse is the engine's to move: it is
// never held.
void CWarpItem::FollowPointerRest()
{
    CCore* core = CCore::PeekCore();
    const uint32_t frame = core ? core->GetFrameNumber() : 0;
    const bool cameBack = !m_bSteered || (frame != m_SteeredFrame && frame != m_SteeredFrame + 1);
    m_bSteered = true;
    m_SteeredFrame = frame;
    int32_t x = 0, y = 0;
    const bool absolute = GetAbsolutePointer(x, y);
    if (cameBack)
    {
        m_bPointerHold = absolute && IsPointerStillSinceInput();
        m_HoldX = x;
        m_HoldY = y;
    }
    else if (m_bPointerHold && (!absolute || x != m_HoldX || y != m_HoldY))
        m_bPointerHold = false;
}

void CWarpItem::Update(int32_t time)
{
    CItem::Update(time);
    const int32_t elapsed = m_Elapsed;
    UpdateShake(elapsed);
    UpdateRool(elapsed);
    UpdateMouseDelay(time);
    UpdateSpaceMovement(time);

    PanoramaState& state = GetPanoramaState();
    const PanoramaSettings& settings = state.settings;
    CFrame& cameraFrame = state.warpCamera.m_Frame;

    if (m_bSmooth)
    {
        // A turn time of 0 ends the turn at once.
        if (settings.smoothTime > 0)
            m_SmoothProgress += float(elapsed) / float(settings.smoothTime);
        else
            m_SmoothProgress = 1.0f;
        if (m_SmoothProgress >= 1.0f)
        {
            m_bSmooth = false;
            if (m_Script != -1)
                NotifyScript("SmoothView", 0, 1);
            state.viewFrame.SetOrientation(RootFrame, m_TargetView.m_Orientation);
            cameraFrame.SetOrientation(RootFrame, m_TargetView.m_Orientation);
        }
        else
        {
            const float weight = std::cos((1.0f - m_SmoothProgress) * EasingQuarter());
            CQuaternion orientation;
            Slerp(orientation, m_SmoothStart, m_TargetView.m_Orientation, weight);
            state.viewFrame.SetOrientation(RootFrame, orientation);
            cameraFrame.SetOrientation(RootFrame, orientation);
        }
        ApplyRoll();
    }

    CCore* core = CCore::PeekCore();
    auto showCursor = [this, core](int32_t slot) {
        const int32_t number = m_Cursors[slot];
        if (m_Script != -1)
            NotifyScript("SetCursor", 0, number);
        else if (core)
            core->SetCurCursor(number);
    };

    if (core && !core->GetFlags().m_bCursorShown)
    {
        showCursor(CURSOR_NEUTRAL);
        ApplyRoll();
        return;
    }

    const float* screen = settings.cameraScreen;
    const float x0 = settings.deadScreen[0], x1 = settings.deadScreen[1];
    const float y0 = settings.deadScreen[2], y1 = settings.deadScreen[3];
    const bool deadEverywhere = x0 <= screen[0] && screen[1] <= x1 && y0 <= screen[2] && screen[3] <= y1;
    if (!settings.cameraLocked && !deadEverywhere)
        FollowPointerRest();

    const float width = float(core && core->GetScreenWidth() ? core->GetScreenWidth() : 1);
    const float height = float(core && core->GetScreenHeight() ? core->GetScreenHeight() : 1);
    const float mx = float(MouseX) / width;
    const float my = float(MouseY) / height;
    if (mx < screen[0] || mx > screen[1] || my < screen[2] || my > screen[3])
    {
        ApplyRoll();
        return;
    }

    const float step = kPi * 0.5f * float(elapsed) * 0.001f * settings.speed;
    m_YawOffset = m_PitchOffset = 0.0f;
    const bool inDeadScreen = x0 <= mx && mx <= x1 && y0 <= my && my <= y1;
    // A pointer resting where it was when the view came back holds it as the still part does.
    const bool held = !inDeadScreen && m_bPointerHold;
    if ((inDeadScreen || held) && !settings.mouseCentred)
    {
        if (settings.cameraLocked)
            return;
        showCursor(CURSOR_NEUTRAL);
        ApplyRoll();
        MoveCameraHalfway();
        return;
    }
    if (settings.cameraLocked)
        return;

    if (settings.mouseCentred)
    {
        showCursor(CURSOR_NEUTRAL);
        m_YawStep = float(MouseDeltaX) / width * settings.mouseVelocity;
        m_PitchStep = float(MouseDeltaY) / height * settings.mouseVelocity;
        MouseX = int32_t(width) / 2;
        MouseY = int32_t(height) / 2;
    }
    else
    {
        int32_t slot;
        if (mx < x0)
        {
            m_YawOffset = mx - x0;
            slot = my < y0 ? CURSOR_UP_LEFT : my > y1 ? CURSOR_DOWN_LEFT : CURSOR_LEFT;
        }
        else if (mx > x1)
        {
            m_YawOffset = mx - x1;
            slot = my < y0 ? CURSOR_UP_RIGHT : my > y1 ? CURSOR_DOWN_RIGHT : CURSOR_RIGHT;
        }
        else
            slot = my < y0 ? CURSOR_UP : CURSOR_DOWN;
        if (my < y0)
            m_PitchOffset = my - y0;
        else if (my > y1)
            m_PitchOffset = my - y1;
        showCursor(slot);
        if (step != 0.0f && x0 != 0.0f && y0 != 0.0f)
        {
            m_YawStep = step / x0 * m_YawOffset;
            m_PitchStep = step / y0 * m_PitchOffset;
        }
        else
            m_YawStep = m_PitchStep = 0.0f;
    }

    if (TurnView(m_YawStep, m_PitchStep))
        m_PitchStep = 0.0f;
    ApplyRoll();
    MoveCameraHalfway();
}
