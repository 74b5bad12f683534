// The start-up of the sound side of the program, the static sound library through which every
// sound manager plays, and the system mixer's volumes.
//
// InitSoundLibrary runs once inside the core's creation, after the window exists: the APC codec
// and the sound library are initialised, the first sound device is opened with the mixing chosen
// by the option "Mixing", and the 3D listener is put at the origin, facing +z. The wave-out
// volume is muted while the device opens.
//
// CSystemMixer reads and writes the volumes of three source lines of the system mixer (wave-out,
// compact disc, line-in). Here the mixer is the program's own (platform/sound): the wave-out
// line is the master gain of everything the program plays, and the host's mixer is never
// touched. One object for the whole run saves the volumes when it is made and writes them back
// once at the end.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

class CSoundManager;

constexpr uint32_t SOUND_OPEN_FLAGS_DEFAULT = 0x4000C1;
constexpr uint32_t SOUND_OPEN_FLAGS_SOFTWARE = 0x6000C1;

// False (with a logged line) when the sound side cannot start; what was done stays done.
bool InitSoundLibrary(HWND window);
// Closes the sound library (nothing in the program calls it: the library closes when it dies).
void CloseSoundLibrary();
// The one sound library of the program.
CSoundManager& GetSoundLibrary();
// The open flags for a value of the option "Mixing": "s" or "S" mixes in software.
uint32_t SoundOpenFlags(const char* mixing);

// Mixer control values: d | (d << 8) with d = trunc(v x 255) for a volume v from 0 to 1, and
// back (x >> 8) / 255.
uint32_t MixerValueFromVolume(float volume);
float MixerVolumeFromValue(uint32_t value);

class CSystemMixer
{
public:
    // Saves the volumes.
    CSystemMixer();
    // Restores them, once.
    ~CSystemMixer();

    bool SaveVolumes();
    bool RestoreVolumes();
    bool SetWaveVolume(float volume);
    bool SetCdVolume(float volume);
    bool SetLineVolume(float volume);
    bool GetWaveVolume(float* volume);
    bool GetCdVolume(float* volume);
    bool GetLineVolume(float* volume);
    // The first mixer device whose line of that component type has a volume control that takes
    // (or gives) the value; false when none does.
    bool SetSourceVolume(uint32_t componentType, float volume);
    bool GetSourceVolume(uint32_t componentType, float* volume);

    // The program's one object.
    static CSystemMixer& Get();

    float m_fSavedWave = 0.0f;
    float m_fSavedLine = 0.0f;
    float m_fSavedCd = 0.0f;

private:
    bool m_bRestored = false;
};
