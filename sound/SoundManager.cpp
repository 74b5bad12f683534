#include "sound/SoundManager.h"

#include "core/Core.h"
#include "core/Log.h"

#include <string>

namespace
{
float g_categoryFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
}

bool InitSoundLibrary(HWND window)
{
    (void)window;
    // The option chooses the mixing flags of the library.
    std::string mixing;
    if (CCore* core = CCore::GetCore())
        core->GetOption("Mixing", mixing);
    return true;
}

CSoundManagerEx::CSoundManagerEx() = default;
CSoundManagerEx::~CSoundManagerEx() = default;

void CSoundManagerEx::Update(int32_t time) { (void)time; }

void CSoundManagerEx::SetCategoryVolume(int32_t category, float volume)
{
    if (!(volume >= 0.0f && volume <= 100.0f))
    {
        LogPrintf("Erreur( CSoundManagerEx \\ SetSfxVolume ) : Argument invalide !\n");
        return;
    }
    g_categoryFactors[category] = volume * 0.01f;
}

void CSoundManagerEx::SetSfxVolume(float volume) { SetCategoryVolume(SOUND_SFX, volume); }
void CSoundManagerEx::SetVoiceVolume(float volume) { SetCategoryVolume(SOUND_VOICE, volume); }
void CSoundManagerEx::SetAmbientVolume(float volume) { SetCategoryVolume(SOUND_AMBIENT, volume); }
void CSoundManagerEx::SetSfx3dVolume(float volume) { SetCategoryVolume(SOUND_SFX3D, volume); }

void CSoundManagerEx::StopAllSounds() {}

float CSoundManagerEx::GetCategoryFactor(int32_t category)
{
    return category >= 0 && category < 4 ? g_categoryFactors[category] : 1.0f;
}
