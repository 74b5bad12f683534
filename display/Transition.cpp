/*
 * Runs timed full-screen effects on screen-sized copies: A holds the picture taken at Start, B the
 * picture that is blended and shown, and the cross-fade's C a clean copy of A. Start captures A
 * and leaves the effect inactive. The next Update records the start time and activates it, and
 * each Update turns elapsed time into progress. Each Draw runs the end test first, then blends and
 * copies the result into the back buffer.
 */
#include "display/Transition.h"

#include "display/Blend.h"
#include "display/ScreenHooks.h"

CTransition::CTransition()
{
    CreateScreenSurface(m_Source);
    CreateScreenSurface(m_Target);
}

CTransition::~CTransition()
{
    m_Target.Release();
    m_Source.Release();
}

// When the engine screen cannot be read, the surface is left unmade; otherwise it takes the
// screen's size and pixel format.
void CTransition::CreateScreenSurface(CDirectDrawSurface& surface)
{
    CScreenInfo screen;
    if (!GetEngineScreen(screen))
        return;
    surface.Initialize(screen.width, screen.height, screen.format, DDS_SYSTEM_MEMORY);
}

void CTransition::Start()
{
    // -1 makes the next Update take its time as the start; until then the effect is inactive and
    // Draw only runs the end test.
    m_nStartTime = -1;
    Blit(m_Source, GetBackBuffer(), TRANSITION_BLIT_WAIT);
    SetActive(false);
    m_bDone = 0;
}

bool CTransition::Finish()
{
    bool wasDone = m_bDone != 0;
    if (!wasDone)
    {
        // Progress exactly 1 gives the last blend factor 0 in the base Draw, so the final frame
        // shown is the unmixed new frame.
        m_fProgress = 1.0f;
        m_bDone = 1;
    }
    return wasDone;
}

bool CTransition::Update(int32_t time)
{
    if (m_nStartTime == -1)
    {
        SetActive(true);
        m_nStartTime = time;
    }
    // A duration below 1 ms ends at the first tick after the start.
    int32_t duration = m_nDuration > 0 ? m_nDuration : 1;
    // Example: duration 1000, start 500; a tick at 750 gives 0.25, one at 1600 gives 1.1, which
    // the end test reports as ended.
    m_fProgress = m_bActive ? static_cast<float>(time - m_nStartTime) / static_cast<float>(duration) : 0.0f;
    return m_bActive != 0;
}

bool CTransition::EndTest()
{
    bool ended = m_fProgress > 1.0f || m_fProgress < 0.0f;
    if (ended && !m_bDone)
        Finish();
    return ended;
}

bool CTransition::Draw()
{
    bool ended = EndTest();
    if (m_bActive)
    {
        CaptureTarget();
        // At progress 0 the factor is 255 and B comes out nearly as A; at 0.25 it is 255 - 63 =
        // 192; at 1 it is 0 and B stays the live frame.
        Blend(m_Source, m_Target, 255 - static_cast<int32_t>(m_fProgress * 255.0f));
        Blit(GetBackBuffer(), m_Target, TRANSITION_BLIT_WAIT);
    }
    if (ended)
        ReleaseSurfaces();
    return ended;
}

void CTransition::SetActive(bool active) { m_bActive = active ? 1 : 0; }

void CTransition::SetParams(const int32_t* values)
{
    if (values)
        m_nDuration = values[0];
}

void CTransition::ReleaseSurfaces()
{
    m_Target.Release();
    m_Source.Release();
}

void CTransition::RecreateSurfaces()
{
    CreateScreenSurface(m_Source);
    CreateScreenSurface(m_Target);
}

void CTransition::CaptureTarget() { Blit(m_Target, GetBackBuffer(), TRANSITION_BLIT_WAIT); }

void CTransition::Blend(CDirectDrawSurface& source, CDirectDrawSurface& destination, int32_t factor)
{
    // Both surfaces are locked for reading and writing here, whatever their state.
    m_Source.flags |= SURFACE_LOCK_READ | SURFACE_LOCK_WRITE;
    m_Source.Lock(0);
    m_Target.flags |= SURFACE_LOCK_READ | SURFACE_LOCK_WRITE;
    try
    {
        // If B cannot be locked, A, already locked, is unlocked before the exception goes on.
        m_Target.Lock(0);
    }
    catch (...)
    {
        m_Source.flags &= SURFACE_UNLOCK_MASK;
        m_Source.Unlock();
        throw;
    }
    CScreenInfo screen;
    // An unreadable screen gives 0, and any width other than 5, 6 or 8 blends nothing: the
    // surfaces are only locked and unlocked.
    int green = GetEngineScreen(screen) ? GetMaskWidth(screen.format.greenMask) : 0;
    void (*blend)(const void*, void*, int32_t, int32_t, int32_t, int32_t) = nullptr;
    if (green == 5)
        blend = BlendImages555;
    else if (green == 6)
        blend = BlendImages565;
    else if (green == 8)
        blend = BlendImages32;
    if (blend)
    {
        int32_t width = int32_t(m_Source.width), height = int32_t(m_Source.height), pitch = m_Source.pitch;
        if (pitch == width)
            blend(source.pixels, destination.pixels, factor, width, height, pitch);
        else
        {
            // The blend reads its source as a packed block: rows one by one when they are not.
            size_t bytes = m_Source.BytesPerPixel();
            for (int32_t y = 0; y < height; ++y)
                blend(source.pixels + ptrdiff_t(y) * source.pitch * ptrdiff_t(bytes),
                      destination.pixels + ptrdiff_t(y) * destination.pitch * ptrdiff_t(bytes), factor, width, 1,
                      pitch);
        }
    }
    m_Target.flags &= SURFACE_UNLOCK_MASK;
    m_Target.Unlock();
    m_Source.flags &= SURFACE_UNLOCK_MASK;
    m_Source.Unlock();
}

CCrossFade::CCrossFade() { CreateScreenSurface(m_Clean); }

CCrossFade::~CCrossFade() { m_Clean.Release(); }

void CCrossFade::Start()
{
    m_nStartTime = -1;
    CaptureSource();
    // Unlike the base Start, the progress is put back to 0 and the capture count cleared, so the
    // first active Draw takes B anew.
    m_nCaptureCount = 0;
    SetActive(false);
    m_bDone = 0;
    m_fProgress = 0.0f;
}

void CCrossFade::CaptureSource()
{
    Blit(m_Source, GetBackBuffer(), TRANSITION_BLIT_WAIT);
    Blit(m_Clean, GetBackBuffer(), TRANSITION_BLIT_WAIT);
}

bool CCrossFade::Draw()
{
    bool ended = EndTest();
    if (m_bActive)
    {
        if (m_nCaptureCount == 0)
        {
            CaptureTarget();
            m_nCaptureCount = 1;
        }
        // Factor progress*255 mixes B into A: at 0.5 it is 127 (127.5 truncated). After showing
        // the mix, A is restored from C so the next frame starts from the old picture again.
        Blend(m_Target, m_Source, static_cast<int32_t>(m_fProgress * 255.0f));
        Blit(GetBackBuffer(), m_Source, TRANSITION_BLIT_WAIT);
        Blit(m_Source, m_Clean, TRANSITION_BLIT_WAIT);
    }
    if (ended)
        ReleaseSurfaces();
    return ended;
}

void CCrossFade::ReleaseSurfaces()
{
    m_Clean.Release();
    CTransition::ReleaseSurfaces();
}

void CCrossFade::RecreateSurfaces()
{
    CTransition::RecreateSurfaces();
    CreateScreenSurface(m_Clean);
}

CFadeToBlack::CFadeToBlack() = default;
CFadeToBlack::~CFadeToBlack() = default;

void CFadeToBlack::SetParams(const int32_t* values)
{
    CTransition::SetParams(values);
    if (values)
        m_nScript = values[1];
}

// B is black on every frame, so the blend darkens the frozen A.
void CFadeToBlack::CaptureTarget() { Clear(m_Target, 0); }

bool CFadeToBlack::Draw()
{
    bool ended = EndTest();
    if (m_bActive)
    {
        CaptureTarget();
        Blend(m_Source, m_Target, 255 - static_cast<int32_t>(m_fProgress * 255.0f));
        Blit(GetBackBuffer(), m_Target, TRANSITION_BLIT_WAIT);
    }
    // This runs on each Draw while the progress is at least 1; this Draw does not release the
    // surfaces when it ends.
    if (m_fProgress >= 1.0f && m_nScript != -1 && GetScreenHooks().notifyScript)
        GetScreenHooks().notifyScript(m_nScript, "Fader", "Black");
    return ended;
}
