// The plain core of the singleton, the base behaviours of the core's virtual operations, the
// sound-manager registry, the print manager, the texture buffers and the engine time.
#include "core/Core.h"

#include "core/GameParts.h"
#include "core/Log.h"
#include "engine/CoreParts.h"
#include "display/Transition.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "sound/SoundManager.h"

#include <cmath>
#include <new>

// The plain core that CCore::GetCore builds when none is installed, made here with the
// constructor. The installation is a symbol of its own so that every program that links the
// engine pulls it in (the library's link options name it).
extern "C" {
extern const int aldane_plain_core_maker;
const int aldane_plain_core_maker =
    (CCore::SetPlainCoreMaker([]() -> CCore* { return new (std::nothrow) CCore(); }), 1);
}

// ---------------------------------------------------------------------------------------------
// Base behaviours of the virtual operations

void CCore::OnFrameEnd(bool completed)
{
    if (m_pCurInterface)
        m_pCurInterface->OnFrameEnd(completed);
}

void CCore::PreFrame() {}
void CCore::OnVideoEnd() {}
void CCore::OnVideoStart() {}
void CCore::OnAfterSceneDraw() {}
void CCore::OnBeforeSceneDraw() {}
void CCore::OnAfterInterfaceDraw() {}
void CCore::OnBeforeInterfaceDraw() {}

void CCore::RefreshItems()
{
    for (CItem* item : m_Items)
        item->Refresh();
}

void CCore::PreRefreshItems()
{
    for (CItem* item : m_Items)
        item->PreRefresh();
}

bool CCore::CanCreateWindow() { return true; }
void CCore::ResetGame() {}

bool CCore::IsSkipRequested(const char*, int32_t) { return false; }

std::string CCore::GetDiscPromptText(int32_t) { return std::string(); }

std::string CCore::GetWindowTitle() { return std::string(); }

int32_t CCore::FindDiscDrive(int32_t) { return 0; }

bool CCore::CreateScreen(const char*) { return false; }

CTransition* CCore::CreateTransition(int32_t) { return nullptr; }

void CCore::ReleaseTransition(CTransition* transition) { (void)transition; }

bool CCore::PresentFrame()
{
    UpdateSoundAndFlip();
    return true;
}

const char* CCore::SendCommand(const char*, const char*) { return nullptr; }

// ---------------------------------------------------------------------------------------------
// Engine time

double CCore::GetEngineSeconds() const { return GetClockSeconds() - m_ActivationTime + m_EngineTimeOffset; }

int32_t CCore::ComputeTime()
{
    m_nTime = static_cast<int32_t>(GetEngineSeconds() * 1000.0);
    return m_nTime;
}

// ---------------------------------------------------------------------------------------------
// The game's time

uint32_t CCore::GetGameTime() const
{
    const double seconds = (m_bDialogMode ? m_PauseStart : GetEngineSeconds()) - m_PausedTime;
    // To the nearest ms, so that a clock set to a whole ms reads that ms; modulo 2^32.
    return static_cast<uint32_t>(std::llround(seconds * 1000.0));
}

void CCore::SwitchDialogMode(bool on)
{
    if (on == m_bDialogMode)
        return;
    if (on)
        m_PauseStart = GetEngineSeconds();
    else
        m_PausedTime += GetEngineSeconds() - m_PauseStart;
    m_bDialogMode = on;
}

// ---------------------------------------------------------------------------------------------
// The display's pixel formats

void CCore::SetScreenFormat(const CPixelFormat& format) { m_ScreenFormat = format; }
void CCore::SetTextureFormat(const CPixelFormat& format) { m_TextureFormat = format; }
void CCore::SetTextureFormat2(const CPixelFormat& format) { m_TextureFormat2 = format; }

// ---------------------------------------------------------------------------------------------
// Sound managers

void CCore::RegisterSoundManager(CSoundManagerEx* manager)
{
    if (manager)
        m_SoundManagers.emplace(manager, 0);
}

bool CCore::UnRegisterSoundManager(CSoundManagerEx* manager)
{
    auto found = m_SoundManagers.find(manager);
    if (found == m_SoundManagers.end())
    {
        LogPrintf("Erreur( CCore \\ UnRegisterSoundManager ) : Sound manager introuvable !\n");
        return false;
    }
    m_SoundManagers.erase(found);
    return true;
}

void CCore::SetVolumeSfx(float volume)
{
    for (auto& entry : m_SoundManagers)
        entry.first->SetSfxVolume(volume);
}

void CCore::SetVolumeVoice(float volume)
{
    for (auto& entry : m_SoundManagers)
        entry.first->SetVoiceVolume(volume);
}

void CCore::SetVolumeAmbient(float volume)
{
    for (auto& entry : m_SoundManagers)
        entry.first->SetAmbientVolume(volume);
}

void CCore::SetVolumeSfx3d(float volume)
{
    for (auto& entry : m_SoundManagers)
        entry.first->SetSfx3dVolume(volume);
}

void CCore::StopAllSounds()
{
    // A stop may end a sound whose owner removes its manager: walk a copy.
    std::map<CSoundManagerEx*, int32_t> managers = m_SoundManagers;
    for (auto& entry : managers)
        if (m_SoundManagers.count(entry.first))
            entry.first->StopAllSounds();
}

// ---------------------------------------------------------------------------------------------
// Print manager and texture buffers

bool CCore::BuildPrintManager()
{
    DestroyPrintManager();
    // The print manager is the game's: without the game's parts none can be made.
    CGameParts* parts = GetGameParts();
    m_pPrintManager = parts ? parts->NewPrintManager() : nullptr;
    if (!m_pPrintManager)
    {
        LogPrintf("Erreur( CCore \\ BuildPrintManager ) : Erreur allocation gestionaire d'impression !\n");
        return false;
    }
    if (!parts->CreatePrintManager(m_pPrintManager))
    {
        LogPrintf("Erreur( CCore \\ BuildPrintManager ) : Erreur creation gestionaire d'impression !\n");
        return false;
    }
    return true;
}

void CCore::DestroyPrintManager()
{
    if (m_pPrintManager)
        GetGameParts()->DeletePrintManager(m_pPrintManager);
    m_pPrintManager = nullptr;
}

CPanoramaFace* CCore::GetTextureBuffer(int32_t size)
{
    switch (size)
    {
    case 16: return &m_TextureBuffers[4].m_Surface;
    case 32: return &m_TextureBuffers[3].m_Surface;
    case 64: return &m_TextureBuffers[2].m_Surface;
    case 128: return &m_TextureBuffers[1].m_Surface;
    default: return &m_TextureBuffers[0].m_Surface;
    }
}

bool CCore::CreateTextureBuffers()
{
    int32_t size = 256;
    for (CTextureBuffer& buffer : m_TextureBuffers)
    {
        buffer.m_Surface.texture.Initialize(uint32_t(size), uint32_t(size), m_TextureFormat,
                                            DDS_TEXTURE | DDS_MANAGED);
        size /= 2;
    }
    return true;
}

void CCore::ReleaseTextureBuffers()
{
    for (CTextureBuffer& buffer : m_TextureBuffers)
        buffer.m_Surface.Release();
}
