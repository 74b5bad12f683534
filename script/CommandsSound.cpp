// Sound commands: named sounds of the core's own sound manager, and the four category volumes
// that every sound manager of the program shares. Without the core's sound manager every command
// answers -1. The range and null tests come first and answer -1 silently; the manager's own
// refusals log its messages.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "sound/SoundCategory.h"
#include "sound/SoundManager.h"

namespace
{
// Every command tests this first: it is null when there is no core or the core has no sound
// manager, and the command then answers -1.
CSoundManagerEx* Manager()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetSoundManager() : nullptr;
}

// autoDestroy is taken only as 0 or 1, so 2 answers -1 rather than counting as true.
bool IsFlag(int value) { return value == 0 || value == 1; }
// Volumes, pans and fade ends all use this closed range, so 0 and 100 pass and 101 answers -1.
bool IsPercent(int value) { return value >= 0 && value <= 100; }
// A loop count: -1 (until stopped) or more.
bool IsLoopCount(int value) { return value >= -1; }

// Turns the manager's success into the script's 0 and its refusal into -1.
int Answer(bool done) { return done ? 0 : -1; }

// Sets a category volume on every sound manager of the program.
int SetCategoryVolume(int volume, void (CCore::*set)(float))
{
    // The core's sound manager must exist even though the core does the setting, and the range
    // test comes before the call. For example, 50 reaches the setter as 50.0f, while 101 answers
    // -1 without calling it.
    if (!Manager() || !IsPercent(volume))
        return -1;
    (CCore::GetCore()->*set)(static_cast<float>(volume));
    return 0;
}

// get is a plain function pointer, so the category getters are static members of CSoundManagerEx.
// Without the core's manager, get is never called and the answer is -1.0f.
float CategoryVolume(float (*get)())
{
    return Manager() ? get() : -1.0f;
}
} // namespace

// autoDestroy reaches the manager as a bool: 1 becomes true and 0 becomes false.
int CScriptFunction::CreateSnd(const char* name, const char* file, int autoDestroy, int category)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !file || !IsFlag(autoDestroy))
        return -1;
    // A category the program does not have would index past the category volumes.
    if (category < 0 || category >= SOUND_CATEGORY_COUNT)
        return -1;
    return Answer(manager->CreateSound(name, file, category, autoDestroy == 1, true));
}

// The category must lie from SOUND_SFX to SOUND_AMBIENT inclusive.
int CScriptFunction::CreateStream(const char* name, const char* file, int autoDestroy, int category)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !IsFlag(autoDestroy) || category < SOUND_SFX || category > SOUND_AMBIENT)
        return -1;
    return Answer(manager->CreateStream(name, file, category, autoDestroy == 1));
}

int CScriptFunction::DestroySnd(const char* name)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name)
        return -1;
    return Answer(manager->DestroySound(name));
}

// A loop count of -1 plays until stopped, 0 or more passes through, and -2 answers -1.
int CScriptFunction::PlaySnd(const char* name, int loops)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !IsLoopCount(loops))
        return -1;
    return Answer(manager->PlaySound(name, loops, false));
}

int CScriptFunction::PlaySnd3dEntity(const char* name, int loops, const char* sprite, const char* entity)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !sprite || !entity || !IsLoopCount(loops))
        return -1;
    return Answer(manager->PlaySound3dEntity(name, loops, sprite, entity));
}

// This command and the next two make no null test on name, so only the manager's own answer
// decides between 0 and -1.
int CScriptFunction::StopSnd(const char* name)
{
    CSoundManagerEx* manager = Manager();
    return manager ? Answer(manager->StopSound(name)) : -1;
}

int CScriptFunction::PauseSound(const char* name)
{
    CSoundManagerEx* manager = Manager();
    return manager ? Answer(manager->PauseSound(name)) : -1;
}

int CScriptFunction::ResumeSnd(const char* name)
{
    CSoundManagerEx* manager = Manager();
    return manager ? Answer(manager->ResumeSound(name)) : -1;
}

// from and to are cast to uint32_t only after the range test, so a negative value never wraps.
// duration goes to the manager unchecked.
int CScriptFunction::FadeInSnd(const char* name, int duration, int from, int to, int loops)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !IsPercent(from) || !IsPercent(to) || !IsLoopCount(loops))
        return -1;
    return Answer(manager->FadeInSound(name, duration, static_cast<uint32_t>(from), static_cast<uint32_t>(to), loops));
}

int CScriptFunction::FadeOutSnd(const char* name, int duration, int from, int to)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !IsPercent(from) || !IsPercent(to))
        return -1;
    return Answer(manager->FadeOutSound(name, duration, static_cast<uint32_t>(from), static_cast<uint32_t>(to)));
}

int CScriptFunction::SetVolumeSnd(const char* name, int volume)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !IsPercent(volume))
        return -1;
    return Answer(manager->SetSoundVolume(name, static_cast<uint32_t>(volume)));
}

// The frequency must lie from 1 to 44100 inclusive, so 0 or 48000 answers -1.
int CScriptFunction::SetFrequencySnd(const char* name, int frequency)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || frequency < 1 || frequency > 44100)
        return -1;
    return Answer(manager->SetSoundFrequency(name, frequency));
}

int CScriptFunction::SetPanSnd(const char* name, int pan)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name || !IsPercent(pan))
        return -1;
    return Answer(manager->SetSoundPanning(name, pan));
}

// The four setters differ only in the CCore member they pass, and each one reaches every sound
// manager through the core.
int CScriptFunction::SetVolumeSfx3d(int volume) { return SetCategoryVolume(volume, &CCore::SetVolumeSfx3d); }

int CScriptFunction::SetVolumeSfx(int volume) { return SetCategoryVolume(volume, &CCore::SetVolumeSfx); }

int CScriptFunction::SetVolumeVoice(int volume) { return SetCategoryVolume(volume, &CCore::SetVolumeVoice); }

int CScriptFunction::SetVolumeAmbient(int volume) { return SetCategoryVolume(volume, &CCore::SetVolumeAmbient); }

// The getters read the category volume from CSoundManagerEx, not from the core that the setters go
// through.
float CScriptFunction::GetVolumeSfx() { return CategoryVolume(&CSoundManagerEx::GetSfxVolume); }

float CScriptFunction::GetVolumeSfx3d() { return CategoryVolume(&CSoundManagerEx::GetSfx3dVolume); }

float CScriptFunction::GetVolumeVoice() { return CategoryVolume(&CSoundManagerEx::GetVoiceVolume); }

float CScriptFunction::GetVolumeAmbient() { return CategoryVolume(&CSoundManagerEx::GetAmbientVolume); }

// Here -1 comes only from a missing manager or a null name. Otherwise the manager's value is
// passed through as is, not mapped by Answer.
int CScriptFunction::GetVolumeSnd(const char* name)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name)
        return -1;
    return manager->GetSoundVolume(name);
}

// This follows the same pattern as GetVolumeSnd, with the manager's panning value returned
// unchanged.
int CScriptFunction::GetPanSnd(const char* name)
{
    CSoundManagerEx* manager = Manager();
    if (!manager || !name)
        return -1;
    return manager->GetSoundPanning(name);
}
