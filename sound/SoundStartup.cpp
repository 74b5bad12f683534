/*
 * Starts and closes the one static sound library, and handles the system mixer's wave, CD and line
 * volumes around that start. InitSoundLibrary saves the mixer volumes, mutes the wave line,
 * initialises the ADPCM decoder and the library, then opens the first device with hardware or
 * software mixing according to the "Mixing" option. It places the listener at the origin and
 * restores the saved volumes. CSystemMixer saves the volumes at static initialisation and puts
 * them back once when it is destroyed. Each get or set goes through the first mixer device that
 * answers through the line's volume control.
 */
#include "sound/SoundStartup.h"

#include "core/Core.h"
#include "core/Log.h"
#include "platform/sound/SystemMixer.h"
#include "platform/system/Clock.h"
#include "sound/apc/Adpcm.h"
#include "sound/library/SoundManager.h"

#include <cstring>
#include <string>

namespace
{
// Made by the program's static initialisation, which saves the volumes.
CSystemMixer g_SystemMixer;
} // namespace

CSoundManager& GetSoundLibrary()
{
    // Function-local static, built at the first call and shared by every sound manager.
    static CSoundManager library;
    return library;
}

uint32_t SoundOpenFlags(const char* mixing)
{
    // Only "s" or "S" choose software mixing; a null or any other string gives the default flags.
    bool software = mixing && (std::strcmp(mixing, "s") == 0 || std::strcmp(mixing, "S") == 0);
    return software ? SOUND_OPEN_FLAGS_SOFTWARE : SOUND_OPEN_FLAGS_DEFAULT;
}

bool InitSoundLibrary(HWND window)
{
    // Opening the device makes no audible click while the wave-out line is muted.
    CSystemMixer& mixer = CSystemMixer::Get();
    // Only the end of a successful start restores these; each early return below leaves the wave
    // line at 0 until the mixer is destroyed.
    mixer.SaveVolumes();
    mixer.SetWaveVolume(0.0f);

    int32_t code = Adpcm_Init(ADPCM_VERSION);
    if (code != ADPCM_OK)
    {
        char text[256];
        std::memset(text, 0, sizeof text);
        Adpcm_GetErrorText(code, text);
        LogPrintf("Erreur donné par AdpcmInit : %s\n", text);
        return false;
    }
    CSoundManager& library = GetSoundLibrary();
    if (!library.Initialize(SOUND_LIBRARY_VERSION, 0))
    {
        LogPrintf("Erreur donné par CSoundManager::Initialize : %s\n", library.GetErrorText());
        return false;
    }
    SoundDevice* device = library.GetDevice(0);
    if (!device)
    {
        LogPrintf("Erreur donné par CSoundManager::GetDevice(0) : %s\n", library.GetErrorText());
        return false;
    }
    // A core made again in the same process finds the library open: it opens it afresh.
    if (library.GetDirectSound())
        library.Close();
    std::string mixing;
    // Without a core the string stays empty, which selects the default flags.
    if (CCore* core = CCore::GetCore())
        core->GetOption("Mixing", mixing);
    if (!library.Open(window, device, SoundOpenFlags(mixing.c_str())))
    {
        LogPrintf("Erreur donné par CSoundManager::Open :%s\n", library.GetErrorText());
        return false;
    }
    library.ResetListener();
    library.SetListenerOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    library.SetListenerPosition(0.0f, 0.0f, 0.0f);
    // Waits 50 ms with the wave line still muted before the saved volumes come back.
    Sleep(50);
    mixer.RestoreVolumes();
    return true;
}

void CloseSoundLibrary()
{
    CSoundManager& library = GetSoundLibrary();
    if (!library.Close())
        LogPrintf("Erreur donné par CSoundManager::Close() : %s\n", library.GetErrorText());
}

uint32_t MixerValueFromVolume(float volume)
{
    // The fraction scaled to 0–255 and truncated, then copied into both bytes: 0.5 gives 127
    // (0x7F) and the value 0x7F7F, while 1.0 gives 0xFFFF.
    uint32_t d = static_cast<uint32_t>(static_cast<double>(volume) * 255.0);
    return d | (d << 8);
}

float MixerVolumeFromValue(uint32_t value)
{
    // Reads the high byte only: 0x7F7F gives 127/255, about 0.498, so a round trip through
    // MixerValueFromVolume loses less than 1/255.
    return static_cast<float>(value >> 8) * (1.0f / 255.0f);
}

CSystemMixer::CSystemMixer()
{
    // The first save, made at static initialisation before any start of the library.
    SaveVolumes();
}

CSystemMixer::~CSystemMixer()
{
    // The flag ensures the volumes are restored only once during destruction.
    if (!m_bRestored)
    {
        m_bRestored = true;
        RestoreVolumes();
    }
}

CSystemMixer& CSystemMixer::Get()
{
    return g_SystemMixer;
}

bool CSystemMixer::SaveVolumes()
{
    // The && stops at the first failure; volumes after it are not read and keep their earlier
    // saved values.
    return GetWaveVolume(&m_fSavedWave) && GetCdVolume(&m_fSavedCd) && GetLineVolume(&m_fSavedLine);
}

bool CSystemMixer::RestoreVolumes()
{
    // As with saving, the first failed set stops the others from being applied.
    return SetWaveVolume(m_fSavedWave) && SetCdVolume(m_fSavedCd) && SetLineVolume(m_fSavedLine);
}

bool CSystemMixer::SetWaveVolume(float volume)
{
    return SetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, volume);
}

bool CSystemMixer::SetCdVolume(float volume)
{
    return SetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, volume);
}

bool CSystemMixer::SetLineVolume(float volume)
{
    return SetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_LINE, volume);
}

bool CSystemMixer::GetWaveVolume(float* volume)
{
    return GetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, volume);
}

bool CSystemMixer::GetCdVolume(float* volume)
{
    return GetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, volume);
}

bool CSystemMixer::GetLineVolume(float* volume)
{
    return GetSourceVolume(MIXERLINE_COMPONENTTYPE_SRC_LINE, volume);
}

namespace
{
// Walks the mixer devices in order until one answers through its volume control of the line.
template <class Use> bool ForFirstVolumeControl(uint32_t componentType, Use use)
{
    // Devices are tried from id 0 upward, and the first one whose caps, line, volume control and
    // use all succeed wins. Its handle is closed on every path.
    UINT count = mixerGetNumDevs();
    for (UINT id = 0; id < count; ++id)
    {
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, id, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
            continue;
        MIXERCAPSA caps{};
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwComponentType = componentType;
        MIXERCONTROLA control{};
        MIXERLINECONTROLSA controls{};
        bool found = mixerGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                     mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR;
        if (found)
        {
            controls.cbStruct = sizeof controls;
            controls.dwLineID = line.dwLineID;
            controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
            controls.cControls = 1;
            controls.cbmxctrl = sizeof control;
            controls.pamxctrl = &control;
            found = mixerGetLineControlsA(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
        }
        if (found)
        {
            MIXERCONTROLDETAILS_UNSIGNED value{};
            MIXERCONTROLDETAILS details{};
            details.cbStruct = sizeof details;
            details.dwControlID = control.dwControlID;
            // A single channel value, so one level is read or written for the whole line.
            details.cChannels = 1;
            details.cbDetails = sizeof value;
            details.paDetails = &value;
            if (use(mixer, details, value))
            {
                mixerClose(mixer);
                return true;
            }
        }
        mixerClose(mixer);
    }
    return false;
}
} // namespace

bool CSystemMixer::SetSourceVolume(uint32_t componentType, float volume)
{
    return ForFirstVolumeControl(componentType, [volume](HMIXER mixer, MIXERCONTROLDETAILS& details,
                                                         MIXERCONTROLDETAILS_UNSIGNED& value) {
        value.dwValue = MixerValueFromVolume(volume);
        return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
    });
}

bool CSystemMixer::GetSourceVolume(uint32_t componentType, float* volume)
{
    // A null pointer answers false without opening any mixer.
    return volume && ForFirstVolumeControl(componentType, [volume](HMIXER mixer, MIXERCONTROLDETAILS& details,
                                                                   MIXERCONTROLDETAILS_UNSIGNED& value) {
        // A failed read makes the walk move on to the next device.
        if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
            return false;
        *volume = MixerVolumeFromValue(value.dwValue);
        return true;
    });
}
