// Sound commands on the core's sound manager. Commands whose engine parts are not there yet answer
// as for a missing target.
#include "script/ScriptFunction.h"


int CScriptFunction::CreateSnd(const char*, const char*, int, int) { return -1; }

int CScriptFunction::CreateStream(const char*, const char*, int, int) { return -1; }

int CScriptFunction::DestroySnd(const char*) { return -1; }

int CScriptFunction::PlaySnd(const char*, int) { return -1; }

int CScriptFunction::PlaySnd3dEntity(const char*, int, const char*, const char*) { return -1; }

int CScriptFunction::StopSnd(const char*) { return -1; }

int CScriptFunction::PauseSound(const char*) { return -1; }

int CScriptFunction::ResumeSnd(const char*) { return -1; }

int CScriptFunction::FadeInSnd(const char*, int, int, int, int) { return -1; }

int CScriptFunction::FadeOutSnd(const char*, int, int, int) { return -1; }

int CScriptFunction::SetVolumeSnd(const char*, int) { return -1; }

int CScriptFunction::SetFrequencySnd(const char*, int) { return -1; }

int CScriptFunction::SetPanSnd(const char*, int) { return -1; }

int CScriptFunction::SetVolumeSfx3d(int) { return -1; }

int CScriptFunction::SetVolumeSfx(int) { return -1; }

int CScriptFunction::SetVolumeVoice(int) { return -1; }

int CScriptFunction::SetVolumeAmbient(int) { return -1; }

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

int CScriptFunction::GetVolumeSnd(const char*) { return -1; }

int CScriptFunction::GetPanSnd(const char*) { return -1; }
