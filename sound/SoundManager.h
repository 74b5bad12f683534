// Sound managers: sets of sounds addressed by name, through which every other part of the game
// plays its sounds. The core, every interface page, every screen and every active decor own
// one and register it with the core; a scene uses its decor's and points it at its own script
// while it is active. All of them play through the one static sound library (SoundStartup.h).
//
// A sound is created by name from a file (loaded whole, or streamed while it plays), then
// played, paused, faded, changed and stopped by that name. Once a frame the owner calls Update
// with the engine time in ms: sounds that have ended are played again while they have loops left
// or stopped (and deleted when they destroy themselves), the scripts hear about it through their
// SoundNotify handler (the manager's own script and the current page's), the volume fades move,
// and the 3D listener follows the current scene's camera.
//
// Every refusal logs its French line (a name missing from the map logs GetNameSnd's) and
// answers false (the getters -1 or 0). Main thread only; no lock.
#pragma once
#include "platform/system/Types.h"
#include "sound/SoundCategory.h"
#include "sound/SoundStartup.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CSound;
struct Sound3DParams;

// One running volume ramp of a sound (at most one per sound).
struct SoundFade
{
    CSound* sound; // not owned
    uint32_t target;
    uint32_t start;
    float rate; // volume units per second: positive for a rise, negative for a fall
};

class CSoundManagerEx
{
public:
    CSoundManagerEx();
    // Deletes every sound.
    virtual ~CSoundManagerEx();
    CSoundManagerEx(const CSoundManagerEx&) = delete;
    CSoundManagerEx& operator=(const CSoundManagerEx&) = delete;

    // ---- Life and contents.
    // A whole-buffer sound under the name, loaded now or at its first play. A name in use is
    // refused without a message and the sound there is left as it was.
    bool CreateSound(const char* name, const char* file, int32_t category, bool autoDestroy, bool loadNow);
    // A sound decoded while it plays; an empty file name is refused.
    bool CreateStream(const char* name, const char* file, int32_t category, bool autoDestroy);
    bool DestroySound(const char* name);
    // Deletes every sound without a notification and forgets the notify script.
    void DestroyAllSounds();
    bool IsSndExist(const char* name) const;
    // The sound of the name (owned by the manager), or null with a logged line.
    CSound* GetNameSnd(const char* name);
    bool IsReady() const { return true; }

    // ---- Playing. A running fade of the sound is dropped first (a fall gives back its start
    // volume). Loops: 0 and 1 play once, n > 1 n times, negative until stopped; -1 with
    // loopInBuffer loops in the library without any notification.
    bool PlaySound(const char* name, int32_t loops, bool loopInBuffer);
    bool PlaySound(const char* name, Sound3DParams* block, int32_t loops, bool loopInBuffer);
    // At the sound attachment of a sprite warp of the current scene; false when there is none.
    bool PlaySound3dEntity(const char* name, int32_t loops, const char* sprite, const char* entry);
    // Stops the sound, notifies the scripts, and deletes an auto-destroy sound.
    bool StopSound(const char* name);
    bool PauseSound(const char* name);
    bool ResumeSound(const char* name);
    // True from a play until the stop (also while paused, and for an ended sound that the
    // update has not seen yet).
    bool IsSndPlaying(const char* name);
    bool Update3DInfo(const char* name, Sound3DParams* block);
    void StopAllSounds();
    // Stops and deletes every voice (category 1).
    void StopVoices();

    // ---- Parameters of one sound (ranges of the sound object).
    bool SetSoundVolume(const char* name, uint32_t volume);
    bool SetSoundPanning(const char* name, int32_t pan);
    bool SetSoundPitch(const char* name, int32_t semitones);
    bool SetSoundFrequency(const char* name, int32_t hertz);
    bool SetPlayPositionSnd(const char* name, int32_t ms);
    int32_t GetSoundVolume(const char* name);  // -1 when absent
    int32_t GetSoundPitch(const char* name);   // 0 when absent
    int32_t GetSoundPanning(const char* name); // 0 when absent

    // ---- Fades over a duration in ms. A duration of 0 or less ends at once.
    bool FadeSound(const char* name, int32_t duration, uint32_t start, uint32_t target);
    // Plays, then rises; refused when start is above target.
    bool FadeInSound(const char* name, int32_t duration, uint32_t start, uint32_t target, int32_t loops);
    // Falls and stops the sound at the end (without a notification); refused when start is
    // below target.
    bool FadeOutSound(const char* name, int32_t duration, uint32_t start, uint32_t target);

    // ---- Category volumes, 0 to 100: the program-wide factor, taken at once by this manager's
    // playing sounds of the category (others take it at their next volume change).
    void SetSfxVolume(float volume);
    void SetVoiceVolume(float volume);
    void SetAmbientVolume(float volume);
    void SetSfx3dVolume(float volume);
    static float GetSfxVolume();
    static float GetVoiceVolume();
    static float GetAmbientVolume();
    static float GetSfx3dVolume();

    // ---- Notification and the per-frame work.
    void SetNotifyScript(int32_t script) { m_nNotifyScript = script; }
    int32_t GetNotifyScript() const { return m_nNotifyScript; }
    void Update(int32_t time);

    const std::vector<SoundFade>& GetFades() const { return m_Fades; }
    const std::map<std::string, CSound*>& GetSounds() const { return m_Sounds; }

private:
    // Looks the name up after the null test, with the operation's message for a null name.
    CSound* Find(const char* name, const char* operation);
    // Removes the sound's fade; a fall gives back its start volume first when asked.
    void DropFade(CSound* sound, bool restoreFall);
    // Tells the manager's script and the current page's (when it differs) about a sound.
    void Notify(const std::string& name, bool restarted, bool ended, int32_t category);
    // Ends a fade at its target: the volume, and for a fall the stop (and the deletion of an
    // auto-destroy sound). Answers false when the sound was deleted.
    void FinishFade(size_t index);
    void DeleteSound(CSound* sound);
    void SetCategoryVolume(int32_t category, float volume, const char* operation);
    // Steps of the update.
    void UpdateSounds();
    void UpdateFades(float elapsed);
    void UpdateListener();
    std::vector<std::string> Names() const;

    std::vector<SoundFade> m_Fades;
    std::map<std::string, CSound*> m_Sounds; // owned
    int32_t m_nNotifyScript = -1;
    // The time of this manager's last update; below 0 before the first.
    int32_t m_nPreviousTime = -1;
};
