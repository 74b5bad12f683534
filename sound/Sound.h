// One sound of a sound manager: a WAV, APC or Ogg Vorbis file with its category, its own volume,
// pan, pitch and frequency, its loop count and auto-destroy flag, and what the sound library
// made of it: a loaded sound (decoded whole once, played on the library's buffers) or a stream
// (decoded while it plays, opened at every play and destroyed at every stop).
//
// The kind of the file comes from its extension; a WAV file missing from the data is looked for
// as "ogg\NAME.ogg" and the sound becomes an Ogg Vorbis sound under that name for good. The
// effective volume is the sound's own times its category's factor (one set of four factors for
// the whole program), never above 99. Voice sounds (category 1) are split at load into quiet
// and loud runs of sample frames, which tell the in-game interface whether a speaking face
// should move at this moment.
//
// Every operation answers false for a refusal and logs nothing (IsADPCM excepted); volume, pan,
// pitch and frequency are stored before the library is asked. Main thread only: the library's
// refill thread uses only the reader contexts.
#pragma once
#include "sound/SoundCategory.h"
#include "sound/SoundReaders.h"
#include "sound/library/SoundManager.h"

#include <cstdint>
#include <string>
#include <vector>

// The kind of a sound file by its extension, without regard to case.
enum SoundKind : int32_t
{
    SOUND_KIND_NONE = 0,
    SOUND_KIND_WAV = 1, // ".wav"
    SOUND_KIND_APC = 2, // ".apc"
    SOUND_KIND_OGG = 3, // ".ogg"
};

// A run of sample frames of a voice, quiet or loud.
struct VoiceRun
{
    int32_t length;
    uint8_t loud;
};

// The shortest pass of a loaded sound played n times that the library loops: the manager's
// update, once a frame, sees every pass of a longer one.
constexpr uint32_t LOOP_PASS_MINIMUM_MS = 250;

class CSound
{
public:
    // An empty sound (volume 100, auto-destroy); sets the voice detection back to 4, 1000, 800.
    CSound();
    // Releases the sound.
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // A loaded sound of that file, loaded now or at its first play; false for a null name or a
    // load that fails.
    bool Create(const char* file, int32_t category, bool autoDestroy, bool loadNow, CSoundManager* library);
    // A streamed sound of that file; nothing is opened before it plays.
    bool CreateStream(const char* file, int32_t category, bool autoDestroy, CSoundManager* library);
    // The kind of a file by its extension; SOUND_KIND_NONE (with a logged line) for another one.
    static SoundKind IsADPCM(const char* file);
    bool Load();

    // Loops: 0 and 1 play once, n > 1 n times, a negative count until stopped; -1 with
    // loopInBuffer has the library loop the buffer itself, without a word of its passes. A
    // playing sound starts again.
    //
    // A sound to be played again loops in the library as well, so that its passes join without
    // a gap: a stream played until stopped, and a loaded sound played until stopped or n times
    // whose pass lasts long enough for the manager's update to see every one of them
    // (LOOP_PASS_MINIMUM_MS). The update counts the passes (TakeLoopPass) and lets the last one
    // play to its end (PlayLastPass). Other sounds end, and the update plays them again.
    bool Play(int32_t loops, bool loopInBuffer);
    bool Play3D(Sound3DParams* block, int32_t loops, bool loopInBuffer);
    bool Stop();
    bool Pause();
    bool Resume();
    bool IsPlaying() const { return m_bPlaying != 0; }
    // True when the sound loops in the library and has gone back to its start since the last
    // call (read from its play position, or from the bytes its stream has read).
    bool TakeLoopPass();
    // The pass under way is the last: the library plays it to its end without looping.
    bool PlayLastPass();
    // Stops the sound and gives back everything the library holds for it; the name, kind,
    // category, pitch, frequency and voice runs stay.
    void Release();

    bool SetVolume(float volume);    // 0 to 100
    bool SetPan(int32_t pan);        // -100 to 100
    bool SetPitch(int32_t semitones); // -5 to 5; needs a loaded sound's rate
    bool SetFrequency(int32_t hertz); // 1 to 44100
    // The play position of a loaded sound in milliseconds, on a whole sample frame.
    bool SetPlayPosition(int32_t ms);
    bool Update3DInfo(Sound3DParams* block);

    // Voice runs: built at load, followed while the sound plays.
    void BuildVoiceRuns();
    void UpdateVoice();
    bool IsVoiceSilent() const;
    static void SetVoiceDetection(int8_t threshold8, int16_t threshold16, int32_t minimumQuietRun);
    static void GetVoiceDetection(int8_t& threshold8, int16_t& threshold16, int32_t& minimumQuietRun);

    // The program-wide category factors (0 to 1).
    static void SetSfxFactor(float factor) { s_Factors[SOUND_SFX] = factor; }
    static void SetVoiceFactor(float factor) { s_Factors[SOUND_VOICE] = factor; }
    static void SetAmbientFactor(float factor) { s_Factors[SOUND_AMBIENT] = factor; }
    static void SetSfx3dFactor(float factor) { s_Factors[SOUND_SFX3D] = factor; }
    static float GetSfxFactor() { return s_Factors[SOUND_SFX]; }
    static float GetVoiceFactor() { return s_Factors[SOUND_VOICE]; }
    static float GetAmbientFactor() { return s_Factors[SOUND_AMBIENT]; }
    static float GetSfx3dFactor() { return s_Factors[SOUND_SFX3D]; }

    // Read access for the manager.
    const std::string& GetFileName() const { return m_FileName; }
    SoundKind GetKind() const { return m_Kind; }
    float GetVolume() const { return m_fVolume; }
    int32_t GetPan() const { return m_nPan; }
    int32_t GetPitch() const { return m_nPitch; }
    int32_t GetFrequency() const { return m_nFrequency; }
    int32_t GetCategory() const { return m_nCategory; }
    int32_t GetLoopsLeft() const { return m_nLoopsLeft; }
    void SetLoopsLeft(int32_t loops) { m_nLoopsLeft = loops; }
    bool IsAutoDestroy() const { return m_bAutoDestroy != 0; }
    bool IsStreamed() const { return m_bStreamed != 0; }
    bool IsPaused() const { return m_bPaused != 0; }
    bool IsLoaded() const { return m_bLoaded != 0; }
    SoundStream* GetStream() const { return m_pStream; }
    LoadedSound* GetLoadedSound() { return &m_Sound; }
    int32_t GetInstance() const { return m_nInstance; }
    CSoundManager* GetLibrary() const { return m_pLibrary; }
    const std::vector<VoiceRun>& GetVoiceRuns() const { return m_VoiceRuns; }
    size_t GetVoiceRunIndex() const { return m_nRunIndex; }

private:
    // A missing WAV file is looked for as "ogg\NAME.ogg", as an Ogg Vorbis sound from then on.
    void FindMissingWav();
    // The play shared by Play and Play3D (block null for a plain play).
    bool PlayWith(Sound3DParams* block, int32_t loops, bool loopInBuffer);
    bool OpenStream(Sound3DParams* block, uint32_t flags);
    // The PCM format of the loaded sound, null without one.
    const WAVEFORMATEX* LoadedFormat() const;
    // Whether a loaded sound's pass lasts at least LOOP_PASS_MINIMUM_MS.
    bool LastsOneLoopPass() const;

    std::vector<VoiceRun> m_VoiceRuns;
    std::string m_FileName;
    uint8_t m_bStreamed = 0;
    uint8_t m_bAutoDestroy = 1;
    uint8_t m_bLoaded = 0;
    uint8_t m_bPlaying = 0;
    uint8_t m_bPaused = 0;
    float m_fVolume = 100.0f;
    int32_t m_nPan = 0;
    int32_t m_nPitch = 0;
    int32_t m_nFrequency = 0;
    int32_t m_nLoopsLeft = 0;
    LoadedSound m_Sound{};
    int32_t m_nInstance = -1;
    size_t m_nRunIndex = 0;
    int64_t m_nFramesBeforeRun = 0;
    SoundStream* m_pStream = nullptr;
    // The library loops the sound and the manager's update counts its passes; the position of
    // the last look at them.
    bool m_bCountsPasses = false;
    uint32_t m_nPassPosition = 0;
    ApcStreamContext m_ApcContext;
    WavReaderContext m_WavContext;
    OggReaderContext m_OggContext;
    int32_t m_nCategory = SOUND_SFX;
    CSoundManager* m_pLibrary = nullptr;
    SoundKind m_Kind = SOUND_KIND_APC;

    static float s_Factors[SOUND_CATEGORY_COUNT];
    static int8_t s_Threshold8;
    static int16_t s_Threshold16;
    static int32_t s_MinimumQuietRun;
};
