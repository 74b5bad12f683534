// The table of the sound library's flat interface: one row per function, from which SoundFlat.h
// declares them, SoundFlat.cpp defines them and the tests walk them.
//
// A row is X (name, result, parameters after the manager, target): the function SndMgr_<name>
// takes the manager and the parameters and answers the target, an expression of them (as a rule
// the manager's operation of the same name, with the same arguments). The one function without a
// manager, SndMgr_Create, is the row X0.
//
// Where an operation has a form with three scalars and one with a vector, the vector form is the
// target. Initialize passes the check flag 0; InitializeEx passes the caller's.
#pragma once

// clang-format off
#define SOUND_FLAT_TABLE(X0, X) \
    /* Manager */ \
    X0(Create, CSoundManager*, (), (new (std::nothrow) CSoundManager)) \
    X(Destroy, void, (), (delete manager)) \
    X(Initialize, int32_t, (int32_t version), manager->Initialize(version, 0)) \
    X(InitializeEx, int32_t, (int32_t version, int32_t check), manager->Initialize(version, check)) \
    X(Open, int32_t, (HWND window, SoundDevice* device, uint32_t flags), manager->Open(window, device, flags)) \
    X(Close, int32_t, (), manager->Close()) \
    X(SetDebugTrace, void, (int32_t flag), manager->SetDebugTrace(flag)) \
    X(GetVersionText, const char*, (), manager->GetVersionText()) \
    X(GetLastErrorCode, int32_t, (), manager->GetLastErrorCode()) \
    X(FormatError, const char*, (int32_t code, uint32_t detail), manager->FormatError(code, detail)) \
    X(GetErrorText, const char*, (), manager->GetErrorText()) \
    X(SetCooperativeLevel, int32_t, (HWND window, DWORD level), manager->SetCooperativeLevel(window, level)) \
    X(SetPrimaryFormat, int32_t, (DWORD samplesPerSec, WORD bits, WORD channels), \
      manager->SetPrimaryFormat(samplesPerSec, bits, channels)) \
    X(SetPanInversion, int32_t, (int32_t flag), manager->SetPanInversion(flag)) \
    X(SetTimerPeriod, int32_t, (uint32_t ms), manager->SetTimerPeriod(ms)) \
    X(GetWindow, HWND, (), manager->GetWindow()) \
    X(GetDirectSound, IDirectSound*, (), manager->GetDirectSound()) \
    X(GetDirectSoundBuffer, IDirectSoundBuffer*, (SoundBuffer* buffer), manager->GetDirectSoundBuffer(buffer)) \
    X(Get3DBuffer, IDirectSound3DBuffer*, (SoundBuffer* buffer), manager->Get3DBuffer(buffer)) \
    X(GetPropertySet, IKsPropertySet*, (SoundBuffer* buffer), manager->GetPropertySet(buffer)) \
    X(GetListener, IDirectSound3DListener*, (), manager->GetListener()) \
    /* Devices */ \
    X(GetDeviceCount, int32_t, (), manager->GetDeviceCount()) \
    X(GetDevice, SoundDevice*, (int32_t index), manager->GetDevice(index)) \
    X(GetDeviceCaps, int32_t, (SoundDevice* device), manager->GetDeviceCaps(device)) \
    X(GetSpeakerConfig, int32_t, (DWORD* config), manager->GetSpeakerConfig(config)) \
    /* Loaded sounds and instances */ \
    X(LoadSound, int32_t, \
      (const char* name, LoadedSound* sound, SoundInfoProc info, SoundReadProc read, SoundCloseProc close, \
       void* user, uint32_t flags), \
      manager->LoadSound(name, sound, info, read, close, user, flags)) \
    X(LoadSoundWithWriter, int32_t, \
      (const char* name, LoadedSound* sound, SoundInfoProc info, SoundReadProc read, SoundCloseProc close, \
       SoundWriteProc write, void* user, uint32_t flags), \
      manager->LoadSoundWithWriter(name, sound, info, read, close, write, user, flags)) \
    X(UnloadSound, int32_t, (LoadedSound* sound), manager->UnloadSound(sound)) \
    X(SetPlayParameters, int32_t, (int32_t pan, int32_t volume, int32_t frequency, int32_t position), \
      manager->SetPlayParameters(pan, volume, frequency, position)) \
    X(ResetPlayParameters, int32_t, (), manager->ResetPlayParameters()) \
    X(Play2D, int32_t, (LoadedSound* sound, uint32_t flags), manager->Play2D(sound, flags)) \
    X(PlayLoadedSound, int32_t, (LoadedSound* sound, uint32_t flags, int32_t* instance), \
      manager->PlayLoadedSound(sound, flags, instance)) \
    X(GetLastInstance, int32_t, (), manager->GetLastInstance()) \
    X(GetBuffer, SoundBuffer*, (LoadedSound* sound, uint32_t request), manager->GetBuffer(sound, request)) \
    X(ReleaseInstance, int32_t, (int32_t instance), manager->ReleaseInstance(instance)) \
    X(FreeAllInstances, int32_t, (int32_t* instances, int32_t* count, int32_t capacity), \
      manager->FreeAllInstances(instances, count, capacity)) \
    X(StopInstances, int32_t, (LoadedSound* sound), manager->StopInstances(sound)) \
    X(PauseInstances, int32_t, (LoadedSound* sound), manager->PauseInstances(sound)) \
    X(ResumeInstances, int32_t, (LoadedSound* sound), manager->ResumeInstances(sound)) \
    X(IsSoundPlaying, int32_t, (LoadedSound* sound), manager->IsSoundPlaying(sound)) \
    X(SetInstancesVolume, int32_t, (LoadedSound* sound, int32_t volume), manager->SetInstancesVolume(sound, volume)) \
    X(SetInstancesPan, int32_t, (LoadedSound* sound, int32_t pan), manager->SetInstancesPan(sound, pan)) \
    X(SetInstancesFrequency, int32_t, (LoadedSound* sound, int32_t frequency), \
      manager->SetInstancesFrequency(sound, frequency)) \
    X(SetInstancesPosition, int32_t, (LoadedSound* sound, uint32_t position), \
      manager->SetInstancesPosition(sound, position)) \
    X(StopInstance, int32_t, (int32_t instance), manager->StopInstance(instance)) \
    X(PauseInstance, int32_t, (int32_t instance), manager->PauseInstance(instance)) \
    X(ResumeInstance, int32_t, (int32_t instance), manager->ResumeInstance(instance)) \
    X(IsInstancePlaying, int32_t, (int32_t instance), manager->IsInstancePlaying(instance)) \
    X(SetInstanceVolume, int32_t, (int32_t instance, int32_t volume), manager->SetInstanceVolume(instance, volume)) \
    X(SetInstancePan, int32_t, (int32_t instance, int32_t pan), manager->SetInstancePan(instance, pan)) \
    X(SetInstanceFrequency, int32_t, (int32_t instance, int32_t frequency), \
      manager->SetInstanceFrequency(instance, frequency)) \
    X(SetInstancePosition, int32_t, (int32_t instance, uint32_t position), \
      manager->SetInstancePosition(instance, position)) \
    X(GetInstancePosition, int32_t, (int32_t instance, DWORD* position), \
      manager->GetInstancePosition(instance, position)) \
    X(GetInstanceFormat, int32_t, (int32_t instance, SoundBufferFormat* format), \
      manager->GetInstanceFormat(instance, format)) \
    /* Buffers */ \
    X(CreateRawBuffer, SoundBuffer*, \
      (int32_t bytes, uint32_t samplesPerSec, uint32_t bits, uint32_t channels, uint32_t request), \
      manager->CreateRawBuffer(bytes, samplesPerSec, bits, channels, request)) \
    X(CreateBufferFromDesc, int32_t, (DSBUFFERDESC* desc, SoundBuffer* buffer, uint32_t request), \
      manager->CreateBufferFromDesc(desc, buffer, request)) \
    X(WriteBuffer, int32_t, (SoundBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source), \
      manager->WriteBuffer(buffer, offset, bytes, source)) \
    X(PlayBuffer, int32_t, (SoundBuffer* buffer, uint32_t flags, uint32_t keep), \
      manager->PlayBuffer(buffer, flags, keep)) \
    X(IsBufferFree, int32_t, (SoundBuffer* buffer), manager->IsBufferFree(buffer)) \
    X(IsBufferPlaying, int32_t, (SoundBuffer* buffer), manager->IsBufferPlaying(buffer)) \
    X(StopBuffer, int32_t, (SoundBuffer* buffer), manager->StopBuffer(buffer)) \
    X(PauseBuffer, int32_t, (SoundBuffer* buffer), manager->PauseBuffer(buffer)) \
    X(ResumeBuffer, int32_t, (SoundBuffer* buffer), manager->ResumeBuffer(buffer)) \
    X(SetBufferVolume, int32_t, (SoundBuffer* buffer, int32_t volume), manager->SetBufferVolume(buffer, volume)) \
    X(SetBufferPan, int32_t, (SoundBuffer* buffer, int32_t pan), manager->SetBufferPan(buffer, pan)) \
    X(SetBufferFrequency, int32_t, (SoundBuffer* buffer, int32_t frequency), \
      manager->SetBufferFrequency(buffer, frequency)) \
    X(SetBufferPosition, int32_t, (SoundBuffer* buffer, uint32_t position), \
      manager->SetBufferPosition(buffer, position)) \
    X(GetBufferPosition, int32_t, (SoundBuffer* buffer, DWORD* position), \
      manager->GetBufferPosition(buffer, position)) \
    X(GetBufferFormat, int32_t, (SoundBuffer* buffer, SoundBufferFormat* format), \
      manager->GetBufferFormat(buffer, format)) \
    /* Timed lists and streams */ \
    X(StartTimedList, int32_t, (SoundBuffer* buffer, int32_t count, TimedItem* items), \
      manager->StartTimedList(buffer, count, items)) \
    X(StopTimedList, int32_t, (SoundBuffer* buffer), manager->StopTimedList(buffer)) \
    X(SetStreamBuffering, int32_t, (int32_t partCount, int32_t partSize), \
      manager->SetStreamBuffering(partCount, partSize)) \
    X(ResetStreamBuffering, int32_t, (), manager->ResetStreamBuffering()) \
    X(CreateStream, int32_t, \
      (const char* name, uint32_t flags, SoundStream** stream, SoundInfoProc info, SoundReadProc read, \
       SoundSeekProc seek, SoundCloseProc close, void* user), \
      manager->CreateStream(name, flags, stream, info, read, seek, close, user)) \
    X(CreateStream3D, int32_t, \
      (const char* name, Sound3DParams* block, uint32_t flags, SoundStream** stream, SoundInfoProc info, \
       SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user), \
      manager->CreateStream3D(name, block, flags, stream, info, read, seek, close, user)) \
    X(CreateStreamWithCallbacks, int32_t, \
      (const StreamNotifications* notifications, const char* name, uint32_t flags, SoundStream** stream, \
       SoundInfoProc info, SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user), \
      manager->CreateStreamWithCallbacks(notifications, name, flags, stream, info, read, seek, close, user)) \
    X(CreateStream3DWithCallbacks, int32_t, \
      (const StreamNotifications* notifications, const char* name, Sound3DParams* block, uint32_t flags, \
       SoundStream** stream, SoundInfoProc info, SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, \
       void* user), \
      manager->CreateStream3DWithCallbacks(notifications, name, block, flags, stream, info, read, seek, close, user)) \
    X(DestroyStream, int32_t, (SoundStream* stream), manager->DestroyStream(stream)) \
    X(SetStreamInfo, int32_t, (SoundStream* stream, const SoundStreamInfo* info), \
      manager->SetStreamInfo(stream, info)) \
    X(GetStreamSize, int32_t, (SoundStream* stream, int32_t* size), manager->GetStreamSize(stream, size)) \
    X(GetStreamPosition, int32_t, (SoundStream* stream, int32_t* position), \
      manager->GetStreamPosition(stream, position)) \
    X(GetStreamFormat, int32_t, (SoundStream* stream, SoundBufferFormat* format), \
      manager->GetStreamFormat(stream, format)) \
    X(IsStreamPlaying, int32_t, (SoundStream* stream), manager->IsStreamPlaying(stream)) \
    X(StopSound, int32_t, (SoundStream* stream), manager->StopSound(stream)) \
    X(PauseSound, int32_t, (SoundStream* stream), manager->PauseSound(stream)) \
    X(ResumeSound, int32_t, (SoundStream* stream), manager->ResumeSound(stream)) \
    X(SetFrequency, int32_t, (SoundStream* stream, int32_t frequency), manager->SetFrequency(stream, frequency)) \
    X(SetStreamVolume, int32_t, (SoundStream* stream, int32_t volume), manager->SetStreamVolume(stream, volume)) \
    X(SetStreamPan, int32_t, (SoundStream* stream, int32_t pan), manager->SetStreamPan(stream, pan)) \
    X(PlayOnce, int32_t, \
      (const char* name, SoundInfoProc info, SoundReadProc read, SoundCloseProc close, void* user), \
      manager->PlayOnce(name, info, read, close, user)) \
    X(PlayOnceFile, int32_t, (const char* name), manager->PlayOnceFile(name)) \
    /* 3D, listener and environment */ \
    X(Init3DParams, int32_t, (Sound3DParams* block), manager->Init3DParams(block)) \
    X(Init3DParamsOriented, int32_t, (Sound3DParams* block), manager->Init3DParamsOriented(block)) \
    X(Set3DPosition, int32_t, (Sound3DParams* block, const D3DVECTOR* v), manager->Set3DPosition(block, v)) \
    X(Set3DVelocity, int32_t, (Sound3DParams* block, const D3DVECTOR* v), manager->Set3DVelocity(block, v)) \
    X(Set3DConeOrientation, int32_t, (Sound3DParams* block, const D3DVECTOR* v), \
      manager->Set3DConeOrientation(block, v)) \
    X(Set3DConeAngles, int32_t, (Sound3DParams* block, DWORD inside, DWORD outside), \
      manager->Set3DConeAngles(block, inside, outside)) \
    X(Set3DConeOutsideVolume, int32_t, (Sound3DParams* block, int32_t percentage), \
      manager->Set3DConeOutsideVolume(block, percentage)) \
    X(Set3DConeOutsideVolumeDb, int32_t, (Sound3DParams* block, int32_t hundredths), \
      manager->Set3DConeOutsideVolumeDb(block, hundredths)) \
    X(Set3DMinDistance, int32_t, (Sound3DParams* block, float distance), manager->Set3DMinDistance(block, distance)) \
    X(Set3DMaxDistance, int32_t, (Sound3DParams* block, float distance), manager->Set3DMaxDistance(block, distance)) \
    X(Set3DMode, int32_t, (Sound3DParams* block, DWORD mode), manager->Set3DMode(block, mode)) \
    X(IsBuffer3D, int32_t, (SoundBuffer* buffer), manager->IsBuffer3D(buffer)) \
    X(SetBuffer3D, int32_t, (SoundBuffer* buffer, Sound3DParams* block), manager->SetBuffer3D(buffer, block)) \
    X(SetInstance3D, int32_t, (int32_t instance, Sound3DParams* block), manager->SetInstance3D(instance, block)) \
    X(SetInstances3D, int32_t, (LoadedSound* sound, Sound3DParams* block), manager->SetInstances3D(sound, block)) \
    X(SetStream3D, int32_t, (SoundStream* stream, Sound3DParams* block), manager->SetStream3D(stream, block)) \
    X(Play3D, int32_t, (LoadedSound* sound, Sound3DParams* block, uint32_t flags), \
      manager->Play3D(sound, block, flags)) \
    X(PlayLoadedSound3D, int32_t, (LoadedSound* sound, Sound3DParams* block, uint32_t flags, int32_t* instance), \
      manager->PlayLoadedSound3D(sound, block, flags, instance)) \
    X(SetCoordinateSystem, int32_t, (int32_t kind, CoordinateProc function), \
      manager->SetCoordinateSystem(kind, function)) \
    X(ResetListener, int32_t, (), manager->ResetListener()) \
    X(SetListenerPosition, int32_t, (const D3DVECTOR* v), manager->SetListenerPosition(v)) \
    X(SetListenerVelocity, int32_t, (const D3DVECTOR* v), manager->SetListenerVelocity(v)) \
    X(SetListenerOrientation, int32_t, (const D3DVECTOR* front, const D3DVECTOR* top), \
      manager->SetListenerOrientation(front, top)) \
    X(SetListenerDistanceFactor, int32_t, (float factor), manager->SetListenerDistanceFactor(factor)) \
    X(SetListenerRolloffFactor, int32_t, (float factor), manager->SetListenerRolloffFactor(factor)) \
    X(SetListenerDopplerFactor, int32_t, (float factor), manager->SetListenerDopplerFactor(factor)) \
    X(CommitListener, int32_t, (), manager->CommitListener()) \
    X(GetEaxLevel, int32_t, (), manager->GetEaxLevel()) \
    X(SetEaxListener, int32_t, (const EaxListenerValues* values), manager->SetEaxListener(values)) \
    X(SetEaxEnvironment, int32_t, (uint32_t environment), manager->SetEaxEnvironment(environment)) \
    X(SetEaxVolume, int32_t, (float volume), manager->SetEaxVolume(volume)) \
    X(SetEaxDecayTime, int32_t, (float time), manager->SetEaxDecayTime(time)) \
    X(SetEaxDamping, int32_t, (float damping), manager->SetEaxDamping(damping)) \
    X(SetBufferReverbMix, int32_t, (SoundBuffer* buffer, float mix), manager->SetBufferReverbMix(buffer, mix)) \
    X(SetInstanceReverbMix, int32_t, (int32_t instance, float mix), manager->SetInstanceReverbMix(instance, mix)) \
    X(SetInstancesReverbMix, int32_t, (LoadedSound* sound, float mix), manager->SetInstancesReverbMix(sound, mix)) \
    /* WAV files and the archive */ \
    X(LoadSoundFile, int32_t, (const char* name, LoadedSound* sound, uint32_t flags), \
      manager->LoadSoundFile(name, sound, flags)) \
    X(CreateFileStream, int32_t, (const char* name, uint32_t flags, SoundStream** stream), \
      manager->CreateFileStream(name, flags, stream)) \
    X(CreateFileStream3D, int32_t, (const char* name, Sound3DParams* block, uint32_t flags, SoundStream** stream), \
      manager->CreateFileStream3D(name, block, flags, stream)) \
    X(CreateFileStreamWithCallbacks, int32_t, \
      (const StreamNotifications* notifications, const char* name, uint32_t flags, SoundStream** stream), \
      manager->CreateFileStreamWithCallbacks(notifications, name, flags, stream)) \
    X(CreateFileStream3DWithCallbacks, int32_t, \
      (const StreamNotifications* notifications, const char* name, Sound3DParams* block, uint32_t flags, \
       SoundStream** stream), \
      manager->CreateFileStream3DWithCallbacks(notifications, name, block, flags, stream)) \
    X(SetArchive, int32_t, (CBigFile* archive), manager->SetArchive(archive)) \
    /* IDirectSound */ \
    X(DS_Compact, HRESULT, (IDirectSound* ds), manager->DS_Compact(ds)) \
    X(DS_CreateSoundBuffer, HRESULT, \
      (IDirectSound* ds, const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer), \
      manager->DS_CreateSoundBuffer(ds, desc, out, outer)) \
    X(DS_DuplicateSoundBuffer, HRESULT, \
      (IDirectSound* ds, IDirectSoundBuffer* original, IDirectSoundBuffer** out), \
      manager->DS_DuplicateSoundBuffer(ds, original, out)) \
    X(DS_GetCaps, HRESULT, (IDirectSound* ds, DSCAPS* caps), manager->DS_GetCaps(ds, caps)) \
    X(DS_GetSpeakerConfig, HRESULT, (IDirectSound* ds, DWORD* config), manager->DS_GetSpeakerConfig(ds, config)) \
    X(DS_Initialize, HRESULT, (IDirectSound* ds, const GUID* device), manager->DS_Initialize(ds, device)) \
    X(DS_SetCooperativeLevel, HRESULT, (IDirectSound* ds, HWND window, DWORD level), \
      manager->DS_SetCooperativeLevel(ds, window, level)) \
    X(DS_SetSpeakerConfig, HRESULT, (IDirectSound* ds, DWORD config), manager->DS_SetSpeakerConfig(ds, config)) \
    /* IDirectSound3DBuffer */ \
    X(DS3DB_GetAllParameters, HRESULT, (IDirectSound3DBuffer* b, DS3DBUFFER* p), manager->DS3DB_GetAllParameters(b, p)) \
    X(DS3DB_GetConeAngles, HRESULT, (IDirectSound3DBuffer* b, DWORD* inside, DWORD* outside), \
      manager->DS3DB_GetConeAngles(b, inside, outside)) \
    X(DS3DB_GetConeOrientation, HRESULT, (IDirectSound3DBuffer* b, D3DVECTOR* v), \
      manager->DS3DB_GetConeOrientation(b, v)) \
    X(DS3DB_GetConeOutsideVolume, HRESULT, (IDirectSound3DBuffer* b, LONG* v), \
      manager->DS3DB_GetConeOutsideVolume(b, v)) \
    X(DS3DB_GetMaxDistance, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE* v), manager->DS3DB_GetMaxDistance(b, v)) \
    X(DS3DB_GetMinDistance, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE* v), manager->DS3DB_GetMinDistance(b, v)) \
    X(DS3DB_GetMode, HRESULT, (IDirectSound3DBuffer* b, DWORD* v), manager->DS3DB_GetMode(b, v)) \
    X(DS3DB_GetPosition, HRESULT, (IDirectSound3DBuffer* b, D3DVECTOR* v), manager->DS3DB_GetPosition(b, v)) \
    X(DS3DB_GetVelocity, HRESULT, (IDirectSound3DBuffer* b, D3DVECTOR* v), manager->DS3DB_GetVelocity(b, v)) \
    X(DS3DB_SetAllParameters, HRESULT, (IDirectSound3DBuffer* b, const DS3DBUFFER* p, DWORD apply), \
      manager->DS3DB_SetAllParameters(b, p, apply)) \
    X(DS3DB_SetConeAngles, HRESULT, (IDirectSound3DBuffer* b, DWORD inside, DWORD outside, DWORD apply), \
      manager->DS3DB_SetConeAngles(b, inside, outside, apply)) \
    X(DS3DB_SetConeOrientation, HRESULT, \
      (IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), \
      manager->DS3DB_SetConeOrientation(b, x, y, z, apply)) \
    X(DS3DB_SetConeOutsideVolume, HRESULT, (IDirectSound3DBuffer* b, LONG v, DWORD apply), \
      manager->DS3DB_SetConeOutsideVolume(b, v, apply)) \
    X(DS3DB_SetMaxDistance, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE v, DWORD apply), \
      manager->DS3DB_SetMaxDistance(b, v, apply)) \
    X(DS3DB_SetMinDistance, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE v, DWORD apply), \
      manager->DS3DB_SetMinDistance(b, v, apply)) \
    X(DS3DB_SetMode, HRESULT, (IDirectSound3DBuffer* b, DWORD mode, DWORD apply), \
      manager->DS3DB_SetMode(b, mode, apply)) \
    X(DS3DB_SetPosition, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), \
      manager->DS3DB_SetPosition(b, x, y, z, apply)) \
    X(DS3DB_SetVelocity, HRESULT, (IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), \
      manager->DS3DB_SetVelocity(b, x, y, z, apply)) \
    /* IDirectSound3DListener */ \
    X(DS3DL_CommitDeferredSettings, HRESULT, (IDirectSound3DListener* l), manager->DS3DL_CommitDeferredSettings(l)) \
    X(DS3DL_GetAllParameters, HRESULT, (IDirectSound3DListener* l, DS3DLISTENER* p), \
      manager->DS3DL_GetAllParameters(l, p)) \
    X(DS3DL_GetDistanceFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE* v), \
      manager->DS3DL_GetDistanceFactor(l, v)) \
    X(DS3DL_GetDopplerFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE* v), manager->DS3DL_GetDopplerFactor(l, v)) \
    X(DS3DL_GetOrientation, HRESULT, (IDirectSound3DListener* l, D3DVECTOR* front, D3DVECTOR* top), \
      manager->DS3DL_GetOrientation(l, front, top)) \
    X(DS3DL_GetPosition, HRESULT, (IDirectSound3DListener* l, D3DVECTOR* v), manager->DS3DL_GetPosition(l, v)) \
    X(DS3DL_GetRolloffFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE* v), manager->DS3DL_GetRolloffFactor(l, v)) \
    X(DS3DL_GetVelocity, HRESULT, (IDirectSound3DListener* l, D3DVECTOR* v), manager->DS3DL_GetVelocity(l, v)) \
    X(DS3DL_SetAllParameters, HRESULT, (IDirectSound3DListener* l, const DS3DLISTENER* p, DWORD apply), \
      manager->DS3DL_SetAllParameters(l, p, apply)) \
    X(DS3DL_SetDistanceFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE v, DWORD apply), \
      manager->DS3DL_SetDistanceFactor(l, v, apply)) \
    X(DS3DL_SetDopplerFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE v, DWORD apply), \
      manager->DS3DL_SetDopplerFactor(l, v, apply)) \
    X(DS3DL_SetOrientation, HRESULT, \
      (IDirectSound3DListener* l, D3DVALUE fx, D3DVALUE fy, D3DVALUE fz, D3DVALUE tx, D3DVALUE ty, D3DVALUE tz, \
       DWORD apply), \
      manager->DS3DL_SetOrientation(l, fx, fy, fz, tx, ty, tz, apply)) \
    X(DS3DL_SetPosition, HRESULT, (IDirectSound3DListener* l, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), \
      manager->DS3DL_SetPosition(l, x, y, z, apply)) \
    X(DS3DL_SetRolloffFactor, HRESULT, (IDirectSound3DListener* l, D3DVALUE v, DWORD apply), \
      manager->DS3DL_SetRolloffFactor(l, v, apply)) \
    X(DS3DL_SetVelocity, HRESULT, (IDirectSound3DListener* l, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), \
      manager->DS3DL_SetVelocity(l, x, y, z, apply)) \
    /* IDirectSoundBuffer */ \
    X(DSB_GetCaps, HRESULT, (IDirectSoundBuffer* b, DSBCAPS* caps), manager->DSB_GetCaps(b, caps)) \
    X(DSB_GetCurrentPosition, HRESULT, (IDirectSoundBuffer* b, DWORD* play, DWORD* write), \
      manager->DSB_GetCurrentPosition(b, play, write)) \
    X(DSB_GetFormat, HRESULT, (IDirectSoundBuffer* b, WAVEFORMATEX* f, DWORD size, DWORD* written), \
      manager->DSB_GetFormat(b, f, size, written)) \
    X(DSB_GetFrequency, HRESULT, (IDirectSoundBuffer* b, DWORD* v), manager->DSB_GetFrequency(b, v)) \
    X(DSB_GetPan, HRESULT, (IDirectSoundBuffer* b, LONG* v), manager->DSB_GetPan(b, v)) \
    X(DSB_GetStatus, HRESULT, (IDirectSoundBuffer* b, DWORD* v), manager->DSB_GetStatus(b, v)) \
    X(DSB_GetVolume, HRESULT, (IDirectSoundBuffer* b, LONG* v), manager->DSB_GetVolume(b, v)) \
    X(DSB_Initialize, HRESULT, (IDirectSoundBuffer* b, IDirectSound* ds, const DSBUFFERDESC* desc), \
      manager->DSB_Initialize(b, ds, desc)) \
    X(DSB_Lock, HRESULT, \
      (IDirectSoundBuffer* b, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2, DWORD flags), \
      manager->DSB_Lock(b, offset, bytes, p1, n1, p2, n2, flags)) \
    X(DSB_Play, HRESULT, (IDirectSoundBuffer* b, DWORD reserved, DWORD priority, DWORD flags), \
      manager->DSB_Play(b, reserved, priority, flags)) \
    X(DSB_Restore, HRESULT, (IDirectSoundBuffer* b), manager->DSB_Restore(b)) \
    X(DSB_SetCurrentPosition, HRESULT, (IDirectSoundBuffer* b, DWORD position), \
      manager->DSB_SetCurrentPosition(b, position)) \
    X(DSB_SetFormat, HRESULT, (IDirectSoundBuffer* b, const WAVEFORMATEX* f), manager->DSB_SetFormat(b, f)) \
    X(DSB_SetFrequency, HRESULT, (IDirectSoundBuffer* b, DWORD v), manager->DSB_SetFrequency(b, v)) \
    X(DSB_SetPan, HRESULT, (IDirectSoundBuffer* b, LONG v), manager->DSB_SetPan(b, v)) \
    X(DSB_SetVolume, HRESULT, (IDirectSoundBuffer* b, LONG v), manager->DSB_SetVolume(b, v)) \
    X(DSB_Stop, HRESULT, (IDirectSoundBuffer* b), manager->DSB_Stop(b)) \
    X(DSB_Unlock, HRESULT, (IDirectSoundBuffer* b, void* p1, DWORD n1, void* p2, DWORD n2), \
      manager->DSB_Unlock(b, p1, n1, p2, n2)) \
    /* IDirectSoundCapture, IDirectSoundCaptureBuffer, IDirectSoundNotify */ \
    X(DSC_CreateCaptureBuffer, HRESULT, \
      (IDirectSoundCapture* c, const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out, void* outer), \
      manager->DSC_CreateCaptureBuffer(c, desc, out, outer)) \
    X(DSC_GetCaps, HRESULT, (IDirectSoundCapture* c, DSCCAPS* caps), manager->DSC_GetCaps(c, caps)) \
    X(DSC_Initialize, HRESULT, (IDirectSoundCapture* c, const GUID* device), manager->DSC_Initialize(c, device)) \
    X(DSCB_GetCaps, HRESULT, (IDirectSoundCaptureBuffer* b, DSCBCAPS* caps), manager->DSCB_GetCaps(b, caps)) \
    X(DSCB_GetCurrentPosition, HRESULT, (IDirectSoundCaptureBuffer* b, DWORD* capture, DWORD* read), \
      manager->DSCB_GetCurrentPosition(b, capture, read)) \
    X(DSCB_GetFormat, HRESULT, (IDirectSoundCaptureBuffer* b, WAVEFORMATEX* f, DWORD size, DWORD* written), \
      manager->DSCB_GetFormat(b, f, size, written)) \
    X(DSCB_GetStatus, HRESULT, (IDirectSoundCaptureBuffer* b, DWORD* status), manager->DSCB_GetStatus(b, status)) \
    X(DSCB_Initialize, HRESULT, \
      (IDirectSoundCaptureBuffer* b, IDirectSoundCapture* c, const DSCBUFFERDESC* desc), \
      manager->DSCB_Initialize(b, c, desc)) \
    X(DSCB_Lock, HRESULT, \
      (IDirectSoundCaptureBuffer* b, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2, \
       DWORD flags), \
      manager->DSCB_Lock(b, offset, bytes, p1, n1, p2, n2, flags)) \
    X(DSCB_Start, HRESULT, (IDirectSoundCaptureBuffer* b, DWORD flags), manager->DSCB_Start(b, flags)) \
    X(DSCB_Stop, HRESULT, (IDirectSoundCaptureBuffer* b), manager->DSCB_Stop(b)) \
    X(DSCB_Unlock, HRESULT, (IDirectSoundCaptureBuffer* b, void* p1, DWORD n1, void* p2, DWORD n2), \
      manager->DSCB_Unlock(b, p1, n1, p2, n2)) \
    X(DSN_SetNotificationPositions, HRESULT, \
      (IDirectSoundNotify* n, DWORD count, const DSBPOSITIONNOTIFY* positions), \
      manager->DSN_SetNotificationPositions(n, count, positions)) \
    /* IKsPropertySet */ \
    X(KSP_Get, HRESULT, \
      (IKsPropertySet* p, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, \
       DWORD dataLength, DWORD* returned), \
      manager->KSP_Get(p, set, id, instance, instanceLength, data, dataLength, returned)) \
    X(KSP_QuerySupport, HRESULT, (IKsPropertySet* p, REFGUID set, DWORD id, DWORD* support), \
      manager->KSP_QuerySupport(p, set, id, support)) \
    X(KSP_Set, HRESULT, \
      (IKsPropertySet* p, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, \
       DWORD dataLength), \
      manager->KSP_Set(p, set, id, instance, instanceLength, data, dataLength))
// clang-format on
