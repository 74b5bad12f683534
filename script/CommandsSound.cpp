// Sound commands on the core's sound manager. Commands whose engine parts are not there yet answer
// as for a missing target.
#include "script/ScriptFunction.h"


int CScriptFunction::CreateSnd(const char* name, const char* file, int autoDestroy, int category)
{
    (void)name;
    (void)file;
    (void)autoDestroy;
    (void)category;
    return -1;
}

int CScriptFunction::CreateStream(const char* name, const char* file, int autoDestroy, int category)
{
    (void)name;
    (void)file;
    (void)autoDestroy;
    (void)category;
    return -1;
}

int CScriptFunction::DestroySnd(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::PlaySnd(const char* name, int loops)
{
    (void)name;
    (void)loops;
    return -1;
}

int CScriptFunction::PlaySnd3dEntity(const char* name, int loops, const char* sprite, const char* entity)
{
    (void)name;
    (void)loops;
    (void)sprite;
    (void)entity;
    return -1;
}

int CScriptFunction::StopSnd(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::PauseSound(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::ResumeSnd(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::FadeInSnd(const char* name, int duration, int from, int to, int loops)
{
    (void)name;
    (void)duration;
    (void)from;
    (void)to;
    (void)loops;
    return -1;
}

int CScriptFunction::FadeOutSnd(const char* name, int duration, int from, int to)
{
    (void)name;
    (void)duration;
    (void)from;
    (void)to;
    return -1;
}

int CScriptFunction::SetVolumeSnd(const char* name, int volume)
{
    (void)name;
    (void)volume;
    return -1;
}

int CScriptFunction::SetFrequencySnd(const char* name, int frequency)
{
    (void)name;
    (void)frequency;
    return -1;
}

int CScriptFunction::SetPanSnd(const char* name, int pan)
{
    (void)name;
    (void)pan;
    return -1;
}

int CScriptFunction::SetVolumeSfx3d(int volume)
{
    (void)volume;
    return -1;
}

int CScriptFunction::SetVolumeSfx(int volume)
{
    (void)volume;
    return -1;
}

int CScriptFunction::SetVolumeVoice(int volume)
{
    (void)volume;
    return -1;
}

int CScriptFunction::SetVolumeAmbient(int volume)
{
    (void)volume;
    return -1;
}

float CScriptFunction::GetVolumeSfx()
{
    return -1.0f;
}

float CScriptFunction::GetVolumeSfx3d()
{
    return -1.0f;
}

float CScriptFunction::GetVolumeVoice()
{
    return -1.0f;
}

float CScriptFunction::GetVolumeAmbient()
{
    return -1.0f;
}

int CScriptFunction::GetVolumeSnd(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::GetPanSnd(const char* name)
{
    (void)name;
    return -1;
}
