// Sound managers: sets of sounds addressed by name. The core, every page, every active decor
// and the menu dialogue own one each and register it with the core, which reaches all of them
// for the category volumes and to stop every sound.
//
// Only what the engine core calls is here so far: the sound library's start-up, the
// per-frame tick, the category volumes and stopping every sound. With no sound loaded these
// have nothing to act on.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

// Sound categories: 0 effects, 1 voice, 2 ambience, 3 positioned effects.
enum SoundCategory : int32_t
{
    SOUND_SFX = 0,
    SOUND_VOICE = 1,
    SOUND_AMBIENT = 2,
    SOUND_SFX3D = 3,
};

// Starts the sound library on the window; reads the option "Mixing" to choose the mixing.
// False (with a logged line) when the library cannot start.
bool InitSoundLibrary(HWND window);

class CSoundManagerEx
{
public:
    CSoundManagerEx();
    virtual ~CSoundManagerEx();

    // The per-frame tick (time in ms): ends or loops finished sounds, advances fades.
    void Update(int32_t time);
    // Category volumes, 0 to 100, kept as a factor of 0 to 1 shared by every manager. A
    // volume outside 0 to 100 is refused with a logged line.
    void SetSfxVolume(float volume);
    void SetVoiceVolume(float volume);
    void SetAmbientVolume(float volume);
    void SetSfx3dVolume(float volume);
    void StopAllSounds();

    // The process-wide factor of a category (0 to 1; 1 at start).
    static float GetCategoryFactor(int32_t category);

private:
    void SetCategoryVolume(int32_t category, float volume);
};
