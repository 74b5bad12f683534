/*
 * Keeps named sounds, each a heap CSound owned by the map, and drives them by name: creating,
 * playing, stopping, fading and setting their parameters. Once a frame, Update restarts or ends
 * the sounds the library has finished, counts the passes of those it loops, moves the volume fades
 * and places the listener at the hook's camera frame. Restarts, passes and ends are told to the
 * notify script and to the current page's script. Those scripts may create or destroy sounds in
 * the middle of a walk, so walks go over copies of the names and look each sound up again. Fades
 * hold raw sound pointers, so a sound's fade is dropped before the sound is deleted.
 */
#include "sound/SoundManager.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "sound/Sound.h"
#include "sound/SoundHooks.h"
#include "sound/library/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
void InvalidArgument(const char* operation)
{
    // The shared log line for a null name or an out-of-range value, naming the operation that
    // refused it.
    LogPrintf("Erreur( CSoundManagerEx \\ %s ) : Argument invalide !\n", operation);
}
} // namespace

CSoundManagerEx::CSoundManagerEx() = default;

CSoundManagerEx::~CSoundManagerEx()
{
    // Deletes every sound the map still owns, with no notification.
    DestroyAllSounds();
}

std::vector<std::string> CSoundManagerEx::Names() const
{
    // The copy lets a walk go on while notified scripts add or remove sounds.
    std::vector<std::string> names;
    names.reserve(m_Sounds.size());
    for (auto& entry : m_Sounds)
        names.push_back(entry.first);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Life and contents

bool CSoundManagerEx::CreateSound(const char* name, const char* file, int32_t category, bool autoDestroy,
                                  bool loadNow)
{
    if (!name || !file)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n");
        return false;
    }
    // A name already in use is refused without a log, and the existing sound is left as it is.
    if (m_Sounds.count(name))
        return false;
    // With nothrow, a failed allocation becomes a logged false instead of an exception.
    CSound* sound = new (std::nothrow) CSound();
    if (!sound)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ CreateSound ) : Erreur d'allocation mémoire !\n");
        return false;
    }
    // A sound whose Create fails is deleted here, so the map only ever receives created sounds.
    if (!sound->Create(file, category, autoDestroy, loadNow, &GetSoundLibrary()))
    {
        delete sound;
        return false;
    }
    m_Sounds[name] = sound;
    return true;
}

bool CSoundManagerEx::CreateStream(const char* name, const char* file, int32_t category, bool autoDestroy)
{
    // Unlike CreateSound, an empty file name is refused as well.
    if (!name || !file || !*file)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ CreateStream ) : Argument invalide !\n");
        return false;
    }
    if (m_Sounds.count(name))
        return false;
    CSound* sound = new (std::nothrow) CSound();
    if (!sound)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ CreateStream ) : Erreur d'allocation mémoire !\n");
        return false;
    }
    if (!sound->CreateStream(file, category, autoDestroy, &GetSoundLibrary()))
    {
        delete sound;
        return false;
    }
    m_Sounds[name] = sound;
    return true;
}

void CSoundManagerEx::DeleteSound(CSound* sound)
{
    // The fade goes first, without restoring a volume, so m_Fades never keeps a pointer to a
    // deleted sound.
    DropFade(sound, false);
    delete sound;
}

bool CSoundManagerEx::DestroySound(const char* name)
{
    if (!name)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( ptr ) !\n");
        return false;
    }
    // Null and empty names are logged separately; an unknown name answers false without a log.
    if (!*name)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( vide ) !\n");
        return false;
    }
    auto it = m_Sounds.find(name);
    if (it == m_Sounds.end())
        return false;
    CSound* sound = it->second;
    m_Sounds.erase(it);
    if (sound)
        DeleteSound(sound);
    return true;
}

void CSoundManagerEx::DestroyAllSounds()
{
    // Swapping first leaves the manager's map already empty while the sounds are deleted.
    std::map<std::string, CSound*> sounds;
    sounds.swap(m_Sounds);
    // All fades are cleared at once instead of being dropped one by one through DeleteSound.
    m_Fades.clear();
    for (auto& entry : sounds)
        delete entry.second;
    // The notify script is forgotten as well, so later ends reach only the page's script.
    m_nNotifyScript = -1;
}

bool CSoundManagerEx::IsSndExist(const char* name) const
{
    return name && m_Sounds.count(name) != 0;
}

CSound* CSoundManagerEx::GetNameSnd(const char* name)
{
    // A null name takes the not-found path and is logged as (null).
    auto it = name ? m_Sounds.find(name) : m_Sounds.end();
    if (it == m_Sounds.end())
    {
        LogPrintf("Erreur( CSoundManagerEx \\ GetNameSnd ) : Son introuvable : <%s> !\n", name ? name : "(null)");
        return nullptr;
    }
    return it->second;
}

CSound* CSoundManagerEx::Find(const char* name, const char* operation)
{
    // Unlike GetNameSnd, a null name is logged as an invalid argument of the named operation.
    if (!name)
    {
        InvalidArgument(operation);
        return nullptr;
    }
    return GetNameSnd(name);
}

// ---------------------------------------------------------------------------------------------
// Playing

void CSoundManagerEx::DropFade(CSound* sound, bool restoreFall)
{
    auto it = std::find_if(m_Fades.begin(), m_Fades.end(), [sound](const SoundFade& f) { return f.sound == sound; });
    if (it == m_Fades.end())
        return;
    // With restoreFall, a sound caught in a falling fade gets back the fade's start volume, so a
    // replay or a stop does not keep the lowered level. A rising fade leaves the volume where it
    // is.
    if (restoreFall && it->rate < 0.0f)
        sound->SetVolume(static_cast<float>(it->start));
    m_Fades.erase(it);
}

bool CSoundManagerEx::PlaySound(const char* name, int32_t loops, bool loopInBuffer)
{
    CSound* sound = Find(name, "PlaySound");
    if (!sound)
        return false;
    // A new play cancels any fade, and a sound that was fading out plays at the fade's start
    // volume.
    DropFade(sound, true);
    return sound->Play(loops, loopInBuffer);
}

bool CSoundManagerEx::PlaySound(const char* name, Sound3DParams* block, int32_t loops, bool loopInBuffer)
{
    CSound* sound = Find(name, "PlaySound");
    if (!sound)
        return false;
    DropFade(sound, true);
    return sound->Play3D(block, loops, loopInBuffer);
}

bool CSoundManagerEx::PlaySound3dEntity(const char* name, int32_t loops, const char* sprite, const char* entry)
{
    const CSoundHooks& hooks = GetSoundHooks();
    // Without the hook, either name or a matching attachment, the call is false without a log.
    Sound3DParams* block = hooks.findSpwEntry && sprite && entry ? hooks.findSpwEntry(sprite, entry) : nullptr;
    if (!block)
        return false;
    // The attachment's block becomes the 3D parameters, and the buffer never loops by itself.
    return PlaySound(name, block, loops, false);
}

void CSoundManagerEx::Notify(const std::string& name, bool restarted, bool ended, int32_t category)
{
    // Without a core or a script host, no script hears of the sound.
    CCore* core = CCore::GetCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    if (!scripts)
        return;
    // The category reaches the scripts as a byte, e.g. SOUND_AMBIENT as 2.
    uint8_t number = static_cast<uint8_t>(category);
    if (m_nNotifyScript != -1)
        scripts->SoundNotifyScript(m_nNotifyScript, name.c_str(), restarted, ended, number);
    const CSoundHooks& hooks = GetSoundHooks();
    int32_t pageScript = -1;
    // The page's script is told only when it differs from the notify script, so one script never
    // hears the same event twice.
    if (hooks.pageScript && hooks.pageScript(pageScript) && pageScript != m_nNotifyScript)
        scripts->SoundNotifyScript(pageScript, name.c_str(), restarted, ended, number);
}

bool CSoundManagerEx::StopSound(const char* name)
{
    CSound* sound = Find(name, "StopSound");
    if (!sound)
        return false;
    DropFade(sound, true);
    bool result = sound->Stop();
    // key owns its own copy of the name for the lookups after the notification.
    std::string key = name;
    auto it = m_Sounds.find(key);
    // The end is told even when Stop answered false.
    if (it != m_Sounds.end() && it->second)
        Notify(key, false, true, it->second->GetCategory());
    // The script may have changed the map: the sound is looked up again.
    it = m_Sounds.find(key);
    // Only the same object is destroyed, so a sound the script created under that name is kept.
    if (it != m_Sounds.end() && it->second == sound && sound->IsAutoDestroy())
        DestroySound(key.c_str());
    return result;
}

bool CSoundManagerEx::PauseSound(const char* name)
{
    CSound* sound = Find(name, "PauseSound");
    return sound && sound->Pause();
}

bool CSoundManagerEx::ResumeSound(const char* name)
{
    CSound* sound = Find(name, "ResumeSound");
    return sound && sound->Resume();
}

bool CSoundManagerEx::IsSndPlaying(const char* name)
{
    CSound* sound = Find(name, "IsSndPlaying");
    return sound && sound->IsPlaying();
}

bool CSoundManagerEx::Update3DInfo(const char* name, Sound3DParams* block)
{
    CSound* sound = Find(name, "Update3DInfo");
    return sound && sound->Update3DInfo(block);
}

void CSoundManagerEx::StopAllSounds()
{
    // Each StopSound can notify scripts and auto-destroy entries, so the names are copied and any
    // name removed meanwhile is skipped.
    for (const std::string& name : Names())
        if (m_Sounds.count(name))
            StopSound(name.c_str());
}

void CSoundManagerEx::StopVoices()
{
    CCore* core = CCore::GetCore();
    // Notifications here need both a notify script and a core; a page script alone does not
    // trigger them.
    bool notify = m_nNotifyScript != -1 && core;
    // With notifications on, each removal tells the scripts and the walk starts over (a handler
    // may change the map); without them the walk goes on.
    for (bool again = true; again;)
    {
        again = false;
        for (const std::string& name : Names())
        {
            auto it = m_Sounds.find(name);
            if (it == m_Sounds.end() || !it->second || it->second->GetCategory() != SOUND_VOICE)
                continue;
            CSound* sound = it->second;
            // The category is read before the delete, for the notification after it.
            int32_t category = sound->GetCategory();
            // The library's resources are given back before the delete; DeleteSound then drops any
            // fade without restoring a volume.
            sound->Release();
            m_Sounds.erase(it);
            DeleteSound(sound);
            if (notify)
            {
                Notify(name, false, true, category);
                again = true;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters of one sound

bool CSoundManagerEx::SetSoundVolume(const char* name, uint32_t volume)
{
    CSound* sound = Find(name, "SetSoundVolume");
    return sound && sound->SetVolume(static_cast<float>(volume));
}

bool CSoundManagerEx::SetSoundPanning(const char* name, int32_t pan)
{
    CSound* sound = Find(name, "SetSoundPanning");
    return sound && sound->SetPan(pan);
}

bool CSoundManagerEx::SetSoundPitch(const char* name, int32_t semitones)
{
    CSound* sound = Find(name, "SetSoundPitch");
    return sound && sound->SetPitch(semitones);
}

bool CSoundManagerEx::SetSoundFrequency(const char* name, int32_t hertz)
{
    CSound* sound = Find(name, "SetSoundPitch");
    return sound && sound->SetFrequency(hertz);
}

bool CSoundManagerEx::SetPlayPositionSnd(const char* name, int32_t ms)
{
    CSound* sound = Find(name, "SetPlayPositionSnd");
    return sound && sound->SetPlayPosition(ms);
}

int32_t CSoundManagerEx::GetSoundVolume(const char* name)
{
    CSound* sound = Find(name, "GetSoundVolume");
    // -1 marks a missing sound, and the float volume is truncated, e.g. 37.8 gives 37.
    return sound ? static_cast<int32_t>(sound->GetVolume()) : -1;
}

int32_t CSoundManagerEx::GetSoundPitch(const char* name)
{
    CSound* sound = Find(name, "GetSoundPitch");
    // A missing sound answers 0, the same as an unshifted pitch.
    return sound ? sound->GetPitch() : 0;
}

int32_t CSoundManagerEx::GetSoundPanning(const char* name)
{
    CSound* sound = Find(name, "GetSoundPanning");
    // A missing sound answers 0, the same as a centred pan.
    return sound ? sound->GetPan() : 0;
}

// ---------------------------------------------------------------------------------------------
// Fades

bool CSoundManagerEx::FadeSound(const char* name, int32_t duration, uint32_t start, uint32_t target)
{
    // GetNameSnd logs a null or unknown name itself.
    CSound* sound = GetNameSnd(name);
    if (!sound)
        return false;
    // An earlier fade is dropped without restoring, since the volume is set to start on the next
    // line.
    DropFade(sound, false);
    sound->SetVolume(static_cast<float>(start));
    // The unsigned difference wraps for a fall, but the cast gives back the signed change in
    // thousandths: start 100 and target 0 give -100000.
    int32_t change = static_cast<int32_t>((target - start) * 1000u);
    if (duration <= 0)
    {
        // No time to ramp over: the fade ends at once (a fall stops the sound).
        m_Fades.push_back({sound, target, start, target < start ? -1.0f : 1.0f});
        FinishFade(m_Fades.size() - 1);
        return true;
    }
    // The rate is in volume units per second. For example, -100000 over 2000 ms gives -50, and
    // UpdateFades scales it by the elapsed ms times 0.001, so a 16 ms frame lowers the volume by
    // 0.8.
    float rate = static_cast<float>(change) / static_cast<float>(duration);
    m_Fades.push_back({sound, target, start, rate});
    return true;
}

bool CSoundManagerEx::FadeInSound(const char* name, int32_t duration, uint32_t start, uint32_t target, int32_t loops)
{
    // The check runs before the play, so a refused fade-in does not start the sound.
    if (start > target)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être inférieur au volume final !\n");
        return false;
    }
    if (!PlaySound(name, loops, false))
        return false;
    return FadeSound(name, duration, start, target);
}

bool CSoundManagerEx::FadeOutSound(const char* name, int32_t duration, uint32_t start, uint32_t target)
{
    if (start < target)
    {
        LogPrintf("Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être supérieur au volume final !\n");
        return false;
    }
    return FadeSound(name, duration, start, target);
}

void CSoundManagerEx::FinishFade(size_t index)
{
    // A copy is taken because the erase below invalidates references into m_Fades.
    SoundFade fade = m_Fades[index];
    // The volume lands exactly on the target, whatever the last step overshot.
    fade.sound->SetVolume(static_cast<float>(fade.target));
    m_Fades.erase(m_Fades.begin() + static_cast<std::ptrdiff_t>(index));
    if (fade.rate >= 0.0f)
        return;
    // The end of a fall stops the sound, without a notification.
    fade.sound->Stop();
    // The fade knows only the pointer, so an auto-destroy sound is found by a search over the map.
    if (!fade.sound->IsAutoDestroy())
        return;
    auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(), [&](auto& entry) { return entry.second == fade.sound; });
    if (it != m_Sounds.end())
    {
        m_Sounds.erase(it);
        DeleteSound(fade.sound);
    }
}

// ---------------------------------------------------------------------------------------------
// Category volumes

void CSoundManagerEx::SetCategoryVolume(int32_t category, float volume, const char* operation)
{
    // The negated range test also refuses NaN.
    if (!(volume >= 0.0f && volume <= 100.0f))
    {
        InvalidArgument(operation);
        return;
    }
    // factor is the volume out of 100 as 0 to 1, e.g. 40 gives 0.4. Setting each sound's own
    // volume again below recomputes its effective volume with the new factor.
    float factor = volume * 0.01f;
    switch (category)
    {
    case SOUND_SFX:
        CSound::SetSfxFactor(factor);
        break;
    case SOUND_VOICE:
        CSound::SetVoiceFactor(factor);
        break;
    case SOUND_AMBIENT:
        CSound::SetAmbientFactor(factor);
        break;
    // Any category number other than the first three sets the SFX3D factor.
    default:
        CSound::SetSfx3dFactor(factor);
        break;
    }
    // This manager's playing sounds of the category take the new factor at once.
    for (auto& entry : m_Sounds)
        if (entry.second && entry.second->GetCategory() == category)
            entry.second->SetVolume(entry.second->GetVolume());
}

void CSoundManagerEx::SetSfxVolume(float volume)
{
    SetCategoryVolume(SOUND_SFX, volume, "SetSfxVolume");
}

void CSoundManagerEx::SetVoiceVolume(float volume)
{
    SetCategoryVolume(SOUND_VOICE, volume, "SetVoiceVolume");
}

void CSoundManagerEx::SetAmbientVolume(float volume)
{
    SetCategoryVolume(SOUND_AMBIENT, volume, "SetAmbientVolume");
}

void CSoundManagerEx::SetSfx3dVolume(float volume)
{
    SetCategoryVolume(SOUND_SFX3D, volume, "SetSfx3dVolume");
}

float CSoundManagerEx::GetSfxVolume()
{
    return CSound::GetSfxFactor() * 100.0f;
}

float CSoundManagerEx::GetVoiceVolume()
{
    return CSound::GetVoiceFactor() * 100.0f;
}

float CSoundManagerEx::GetAmbientVolume()
{
    return CSound::GetAmbientFactor() * 100.0f;
}

float CSoundManagerEx::GetSfx3dVolume()
{
    return CSound::GetSfx3dFactor() * 100.0f;
}

// ---------------------------------------------------------------------------------------------
// The per-frame work

void CSoundManagerEx::Update(int32_t time)
{
    // Sounds are updated on every call, the first included, before any time is measured.
    UpdateSounds();
    // A negative previous time means none has been recorded: this call records it and moves no
    // fade.
    if (m_nPreviousTime < 0)
    {
        m_nPreviousTime = time;
        return;
    }
    // A time before the previous one (a clock set back) gives no elapsed time.
    float elapsed = time > m_nPreviousTime ? static_cast<float>(static_cast<uint32_t>(time - m_nPreviousTime)) : 0.0f;
    m_nPreviousTime = time;
    if (elapsed > 0.0f)
        UpdateFades(elapsed);
    UpdateListener();
}

void CSoundManagerEx::UpdateSounds()
{
    CSoundManager& library = GetSoundLibrary();
    // A copy of the names: the scripts told about a sound may create or destroy sounds.
    for (const std::string& name : Names())
    {
        auto it = m_Sounds.find(name);
        if (it == m_Sounds.end())
            continue;
        CSound* sound = it->second;
        if (!sound)
        {
            LogPrintf("Erreur ( CSoundManagerEx \\ Update ) : Le son scanné est NULL !\n");
            continue;
        }
        // Stopped and paused sounds are skipped without asking the library.
        if (!sound->IsPlaying() || sound->IsPaused())
            continue;
        bool playing = sound->IsStreamed() ? library.IsStreamPlaying(sound->GetStream()) != 0
                                           : library.IsSoundPlaying(sound->GetLoadedSound()) != 0;
        int32_t category = sound->GetCategory();
        if (playing)
        {
            sound->UpdateVoice();
            // A sound that loops in the library has gone round once more: the same as a restart.
            if (sound->TakeLoopPass())
            {
                // A count of 2 drops to 1 on a pass. At 1 it drops to 0 and the pass under way
                // becomes the last, so once the library ends it the branch below sees 0 and ends
                // the sound.
                int32_t loops = sound->GetLoopsLeft();
                if (loops > 0)
                {
                    sound->SetLoopsLeft(loops - 1);
                    if (loops == 1)
                        sound->PlayLastPass();
                }
                // A negative count stays as it is, and every pass is still told as a restart.
                Notify(name, true, false, category);
            }
            continue;
        }
        int32_t loops = sound->GetLoopsLeft();
        if (loops > 0)
        {
            // A restart plays plainly, also a sound first played with a 3D block.
            sound->SetLoopsLeft(loops - 1);
            // The stop comes before the new play, and the scripts hear of the restart after both.
            sound->Stop();
            sound->Play(loops, false);
            Notify(name, true, false, category);
        }
        else if (loops < 0)
        {
            // Any negative count is played again as -1, without a stop.
            sound->Play(-1, false);
            Notify(name, true, false, category);
        }
        else
        {
            sound->Stop();
            Notify(name, false, true, category);
            it = m_Sounds.find(name);
            // The sound is looked up again after the notification; only the same object, still set
            // to auto-destroy, is removed.
            if (it != m_Sounds.end() && it->second == sound && sound->IsAutoDestroy())
            {
                m_Sounds.erase(it);
                DeleteSound(sound);
            }
        }
    }
}

void CSoundManagerEx::UpdateFades(float elapsed)
{
    for (size_t i = 0; i < m_Fades.size();)
    {
        SoundFade& fade = m_Fades[i];
        // A paused sound's fade waits, and its volume does not move.
        if (fade.sound->IsPaused())
        {
            ++i;
            continue;
        }
        // Each step starts from the sound's current volume, so a volume set elsewhere during the
        // fade is carried forward.
        float volume = elapsed * fade.rate * 0.001f + fade.sound->GetVolume();
        float target = static_cast<float>(fade.target);
        // Reached means meeting or passing the target in the fade's direction. FinishFade then
        // erases entry i, so i is not advanced.
        bool reached = (fade.rate > 0.0f && volume >= target) || (fade.rate < 0.0f && volume <= target);
        if (!reached)
        {
            fade.sound->SetVolume(volume);
            ++i;
            continue;
        }
        // The entry goes; the walk goes on with the one that moves into its place.
        FinishFade(i);
    }
}

void CSoundManagerEx::UpdateListener()
{
    const CSoundHooks& hooks = GetSoundHooks();
    // Without the hook, a frame or RootFrame, the listener keeps its last place.
    CFrame* listener = hooks.listenerFrame ? hooks.listenerFrame() : nullptr;
    if (!listener || !RootFrame)
        return;
    CFrame& camera = *listener;
    // Both world transforms are brought up to date before they are read.
    camera.UpdateWorld();
    RootFrame->UpdateWorld();
    C3DVector position;
    camera.GetPosition(position, RootFrame);
    C3DVector ahead(0.0f, 0.0f, 1.0f), turned, front;
    // The camera's +Z axis is turned into world space, then into RootFrame's space by the inverse
    // rotation.
    RotateVector(turned, camera.m_WorldOrientation, ahead);
    InverseRotateVector(front, RootFrame->m_WorldOrientation, turned);
    CSoundManager& library = GetSoundLibrary();
    library.SetListenerPosition(position.x, position.y, position.z);
    // Up is always +Y of that space, and both settings are committed together afterwards.
    library.SetListenerOrientation(front.x, front.y, front.z, 0.0f, 1.0f, 0.0f);
    library.CommitListener();
}
