// The software mixer behind DirectSound-shaped buffers and wave-out devices.
//
// The output is 22050 Hz, 16-bit stereo. Each input (a playing secondary buffer, a wave-out
// device) is a mix source that adds its frames, resampled and weighted by its gains, into a
// 32-bit accumulator; the sum is rounded, weighted by the master gain (the system mixer's
// wave-out volume and the primary buffer's volume) and saturated to 16 bits.
//
// Who drives it: an SDL2 audio device opened while any source owner holds the output
// (AcquireSoundOutput), whose callback renders each period; or, offline, the caller, who pulls
// frames with PullSoundFrames (tests, datatool mix-render). The audio callback allocates nothing,
// opens no file and calls nobody's code: each source keeps a short lock of its own that its
// writers take, and the list of sources has a lock that only adding and removing a source take.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstdint>

constexpr uint32_t MIX_RATE = 22050;
constexpr int32_t MIX_UNITY_GAIN = 65536; // gains are 16.16 fixed point
constexpr int MIX_ACC_SHIFT = 8;          // the accumulator holds 1/256 of a sample unit

// One input of the mixer.
class CMixSource
{
public:
    virtual ~CMixSource() = default;
    // Adds frames output frames into acc (interleaved left, right). Runs on the mixing thread
    // while the source is registered.
    virtual void MixInto(int32_t* acc, uint32_t frames) = 0;
};

// One run of a voice over a block of sample frames.
struct MixVoiceRun
{
    const uint8_t* data = nullptr;  // frames in the voice's format
    uint32_t frames = 0;            // frames in data
    const uint8_t* after = nullptr; // the frame heard after the last one (a loop's first frame,
                                    // the next queued block), or null to hold the last frame
    uint64_t position = 0;          // source frame, 32.32 fixed point
    uint64_t step = 0;              // source frames per output frame, 32.32 fixed point
    int32_t gainLeft = MIX_UNITY_GAIN;
    int32_t gainRight = MIX_UNITY_GAIN;
};

// Adds output frames into acc from the run's position, with linear interpolation between source
// frames, until frames are produced or the position reaches the run's end; answers the count
// produced and leaves the position after the last frame produced. 8-bit samples count as
// (u - 128) x 256; a mono voice feeds both sides.
using MixVoiceRoutine = uint32_t (*)(int32_t* acc, uint32_t frames, MixVoiceRun& run);
// The fastest form the processor runs.
MixVoiceRoutine GetMixVoiceRoutine(uint32_t bitsPerSample, uint32_t channels);

// The forms of the voice routine: portable C++, and SSE4.1 (16-bit stereo voices), chosen at run
// time by the processor's features. Every form gives the portable form's result.
enum class MixForm
{
    Portable,
    Sse41,
};
bool IsMixFormAvailable(MixForm form);
// The routine of a given form (the portable one where the form has none for that format).
MixVoiceRoutine GetMixVoiceRoutineForm(uint32_t bitsPerSample, uint32_t channels, MixForm form);

// 32.32 source frames per output frame for a source rate.
uint64_t MixStep(uint32_t sourceRate);
// The gain of a volume in hundredths of a decibel: 10^(v/2000), 0 at -10000 and below.
int32_t GainFromHundredths(LONG volume);
// Left and right gains of a volume and a pan (the pan attenuates the opposite side).
void GainsFromVolumePan(LONG volume, LONG pan, int32_t* left, int32_t* right);
// Rounds the accumulated frames, weights them by the master gain and saturates them to 16 bits.
void ResolveMix(const int32_t* acc, int16_t* out, uint32_t frames, int32_t masterGain);

// Sources. Unregistering waits for a mix in progress to end.
void RegisterMixSource(CMixSource* source);
void UnregisterMixSource(CMixSource* source);

// The output device: opened while at least one holder has acquired it, unless offline.
void AcquireSoundOutput();
void ReleaseSoundOutput();
// Offline: no device is opened (an open one is closed) and the mixer advances only when pulled.
void SetSoundOutputOffline(bool offline);
bool IsSoundOutputOffline();
// Renders the next frames of the output into out (interleaved stereo).
void PullSoundFrames(int16_t* out, uint32_t frames);
// Frames rendered since the process started.
uint64_t GetMixedFrameCount();

// The master gain's parts (16.16 each): the system mixer's wave-out line and the primary
// buffer's volume.
void SetMixerLineGain(int32_t gain);
void SetPrimaryGain(int32_t gain);

// Play-cursor interpolation: the mixer counts its renders; a source remembers the count at its
// last mix and asks which fraction of that render has been heard by now (1 offline, when no
// device runs, or when the source was not in the last render).
uint64_t GetMixSerial();
double GetHeardFraction(uint64_t serial);
