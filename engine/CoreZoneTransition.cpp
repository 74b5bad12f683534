// The staged zone transition (the view turns to a named view, then the decor and scene change,
// then a movie plays, and the game goes on when it has ended), one step per frame, and the
// screen transition effects that the game's factory makes by code.
#include "core/Core.h"

#include "display/Transition.h"
#include "scene/Scene.h"

namespace
{
// The step of the zone transition: 0, 5, 7, 10, 15 or 20.
int32_t g_zoneStep = 0;
} // namespace

void ResetZoneTransitionStateForTest() { g_zoneStep = 0; }
int32_t GetZoneTransitionStepForTest() { return g_zoneStep; }

void CCore::SetZoneTransition(const char* decor, const char* scene, const char* camera, const char* video,
                              const char* view)
{
    // The view starts turning towards the way: what the player sees changes.
    NoteSightChange();
    m_bZoneTransition = true;
    m_ZoneDecor = decor ? decor : "";
    m_ZoneScene = scene ? scene : "";
    m_ZoneCamera = camera ? camera : "";
    m_ZoneVideo = video ? video : "";
    m_ZoneView = view ? view : "";
}

int32_t CCore::UpdateZoneTransition()
{
    if (!m_bZoneTransition)
        return 0;
    switch (g_zoneStep)
    {
    case 0:
        if (CScene* scene = PeekCurScene())
            scene->View(m_ZoneView.c_str(), true);
        g_zoneStep = 5;
        break;
    case 5:
    {
        // Without a scene there is no view to wait for.
        CScene* scene = PeekCurScene();
        if (!scene || scene->IsViewReady())
            g_zoneStep = 7;
        break;
    }
    case 7:
        SetPendingDecorScene(m_ZoneDecor.c_str(), m_ZoneScene.c_str(), m_ZoneCamera.c_str());
        g_zoneStep = 10;
        break;
    case 10:
        StartVideo(m_ZoneVideo.c_str(), -1, -1, -1, -1, nullptr);
        g_zoneStep = 15;
        break;
    case 15:
        if (!m_bVideoPlaying)
            g_zoneStep = 20;
        break;
    case 20:
        g_zoneStep = 0;
        m_bZoneTransition = false;
        break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Transition effects

void CCore::StartTransition(int32_t code)
{
    // A running effect is replaced without being finished.
    NoteSightChange();
    m_pTransition = CreateTransition(code);
    if (m_pTransition)
        m_pTransition->Start();
}

void CCore::EndTransition()
{
    if (!m_pTransition)
        return;
    m_pTransition->Finish();
    ReleaseTransition(m_pTransition);
    m_pTransition = nullptr;
}

int32_t CCore::UpdateTransition()
{
    if (m_pTransition)
    {
        m_pTransition->Update(ComputeTime());
        if (m_pTransition->Draw())
            EndTransition();
    }
    return 0;
}

bool CCore::SetStateTransition(bool state)
{
    if (m_pTransition)
        m_pTransition->SetActive(state);
    return true;
}
