// The DirectSound call layer: one member per method the library uses, passing the interface and
// the arguments unchanged and answering the method's result. Every member is the one template
// below applied to a method; a null interface answers DSERR_INVALIDPARAM.
#include "sound/library/SoundManager.h"

namespace
{
// Interface and Parameters are deduced from the member pointer, and Arguments separately from the
// call. The argument types can therefore differ from the method's parameter types without a
// deduction conflict, for example a GUID lvalue for a REFGUID parameter or a DSBUFFERDESC* for a
// const DSBUFFERDESC* parameter. The two packs must have the same length, or the expansion below
// does not compile.
template <class Interface, class... Parameters, class... Arguments>
HRESULT Forward(Interface* object, HRESULT (Interface::*method)(Parameters...), Arguments&&... arguments)
{
    // With a null interface the method is never called, and the caller gets DSERR_INVALIDPARAM.
    // Otherwise the call goes through the pointer to member, so the interface's virtual method
    // runs. Each argument is converted with static_cast to the parameter in the same position, the
    // packs being expanded in lockstep.
    return object ? (object->*method)(static_cast<Parameters>(arguments)...) : DSERR_INVALIDPARAM;
}
} // namespace

// Defines CSoundManager::Prefix_Method with Signature as its parameter list. The body refers to
// the name object, so the interface parameter must come first and be named object, and the
// trailing arguments must follow the method's own parameter order. ##__VA_ARGS__ drops the comma
// when no arguments follow, so SOUND_FORWARD(DS, IDirectSound, Compact, (IDirectSound* object))
// expands to a body of return Forward(object, &IDirectSound::Compact);. The GetCaps line becomes
// DS_GetCaps(IDirectSound* object, DSCAPS* caps) returning Forward(object, &IDirectSound::GetCaps,
// caps).
#define SOUND_FORWARD(Prefix, Interface, Method, Signature, ...)                                                 \
    HRESULT CSoundManager::Prefix##_##Method Signature                                                         \
    {                                                                                                          \
        return Forward(object, &Interface::Method, ##__VA_ARGS__);                                             \
    }

// IDirectSound
SOUND_FORWARD(DS, IDirectSound, Compact, (IDirectSound* object))
SOUND_FORWARD(DS, IDirectSound, CreateSoundBuffer,
              (IDirectSound* object, const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer), desc, out, outer)
SOUND_FORWARD(DS, IDirectSound, DuplicateSoundBuffer,
              (IDirectSound* object, IDirectSoundBuffer* original, IDirectSoundBuffer** out), original, out)
SOUND_FORWARD(DS, IDirectSound, GetCaps, (IDirectSound* object, DSCAPS* caps), caps)
SOUND_FORWARD(DS, IDirectSound, GetSpeakerConfig, (IDirectSound* object, DWORD* config), config)
SOUND_FORWARD(DS, IDirectSound, Initialize, (IDirectSound* object, const GUID* device), device)
SOUND_FORWARD(DS, IDirectSound, SetCooperativeLevel, (IDirectSound* object, HWND window, DWORD level), window, level)
SOUND_FORWARD(DS, IDirectSound, SetSpeakerConfig, (IDirectSound* object, DWORD config), config)

// IDirectSound3DBuffer
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetAllParameters, (IDirectSound3DBuffer* object, DS3DBUFFER* p), p)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetConeAngles, (IDirectSound3DBuffer* object, DWORD* inside, DWORD* outside),
              inside, outside)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetConeOrientation, (IDirectSound3DBuffer* object, D3DVECTOR* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetConeOutsideVolume, (IDirectSound3DBuffer* object, LONG* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetMaxDistance, (IDirectSound3DBuffer* object, D3DVALUE* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetMinDistance, (IDirectSound3DBuffer* object, D3DVALUE* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetMode, (IDirectSound3DBuffer* object, DWORD* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetPosition, (IDirectSound3DBuffer* object, D3DVECTOR* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, GetVelocity, (IDirectSound3DBuffer* object, D3DVECTOR* v), v)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetAllParameters,
              (IDirectSound3DBuffer* object, const DS3DBUFFER* p, DWORD apply), p, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetConeAngles,
              (IDirectSound3DBuffer* object, DWORD inside, DWORD outside, DWORD apply), inside, outside, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetConeOrientation,
              (IDirectSound3DBuffer* object, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), x, y, z, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetConeOutsideVolume, (IDirectSound3DBuffer* object, LONG v, DWORD apply),
              v, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetMaxDistance, (IDirectSound3DBuffer* object, D3DVALUE v, DWORD apply),
              v, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetMinDistance, (IDirectSound3DBuffer* object, D3DVALUE v, DWORD apply),
              v, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetMode, (IDirectSound3DBuffer* object, DWORD mode, DWORD apply), mode,
              apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetPosition,
              (IDirectSound3DBuffer* object, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), x, y, z, apply)
SOUND_FORWARD(DS3DB, IDirectSound3DBuffer, SetVelocity,
              (IDirectSound3DBuffer* object, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), x, y, z, apply)

// IDirectSound3DListener
SOUND_FORWARD(DS3DL, IDirectSound3DListener, CommitDeferredSettings, (IDirectSound3DListener* object))
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetAllParameters, (IDirectSound3DListener* object, DS3DLISTENER* p), p)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetDistanceFactor, (IDirectSound3DListener* object, D3DVALUE* v), v)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetDopplerFactor, (IDirectSound3DListener* object, D3DVALUE* v), v)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetOrientation,
              (IDirectSound3DListener* object, D3DVECTOR* front, D3DVECTOR* top), front, top)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetPosition, (IDirectSound3DListener* object, D3DVECTOR* v), v)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetRolloffFactor, (IDirectSound3DListener* object, D3DVALUE* v), v)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, GetVelocity, (IDirectSound3DListener* object, D3DVECTOR* v), v)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetAllParameters,
              (IDirectSound3DListener* object, const DS3DLISTENER* p, DWORD apply), p, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetDistanceFactor,
              (IDirectSound3DListener* object, D3DVALUE v, DWORD apply), v, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetDopplerFactor, (IDirectSound3DListener* object, D3DVALUE v, DWORD apply),
              v, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetOrientation,
              (IDirectSound3DListener* object, D3DVALUE fx, D3DVALUE fy, D3DVALUE fz, D3DVALUE tx, D3DVALUE ty,
               D3DVALUE tz, DWORD apply),
              fx, fy, fz, tx, ty, tz, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetPosition,
              (IDirectSound3DListener* object, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), x, y, z, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetRolloffFactor, (IDirectSound3DListener* object, D3DVALUE v, DWORD apply),
              v, apply)
SOUND_FORWARD(DS3DL, IDirectSound3DListener, SetVelocity,
              (IDirectSound3DListener* object, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply), x, y, z, apply)

// IDirectSoundBuffer
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetCaps, (IDirectSoundBuffer* object, DSBCAPS* caps), caps)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetCurrentPosition, (IDirectSoundBuffer* object, DWORD* play, DWORD* write),
              play, write)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetFormat, (IDirectSoundBuffer* object, WAVEFORMATEX* f, DWORD size, DWORD* written),
              f, size, written)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetFrequency, (IDirectSoundBuffer* object, DWORD* v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetPan, (IDirectSoundBuffer* object, LONG* v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetStatus, (IDirectSoundBuffer* object, DWORD* v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, GetVolume, (IDirectSoundBuffer* object, LONG* v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, Initialize, (IDirectSoundBuffer* object, IDirectSound* ds, const DSBUFFERDESC* desc),
              ds, desc)
SOUND_FORWARD(DSB, IDirectSoundBuffer, Lock,
              (IDirectSoundBuffer* object, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2,
               DWORD flags),
              offset, bytes, p1, n1, p2, n2, flags)
SOUND_FORWARD(DSB, IDirectSoundBuffer, Play, (IDirectSoundBuffer* object, DWORD reserved, DWORD priority, DWORD flags),
              reserved, priority, flags)
SOUND_FORWARD(DSB, IDirectSoundBuffer, Restore, (IDirectSoundBuffer* object))
SOUND_FORWARD(DSB, IDirectSoundBuffer, SetCurrentPosition, (IDirectSoundBuffer* object, DWORD position), position)
SOUND_FORWARD(DSB, IDirectSoundBuffer, SetFormat, (IDirectSoundBuffer* object, const WAVEFORMATEX* f), f)
SOUND_FORWARD(DSB, IDirectSoundBuffer, SetFrequency, (IDirectSoundBuffer* object, DWORD v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, SetPan, (IDirectSoundBuffer* object, LONG v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, SetVolume, (IDirectSoundBuffer* object, LONG v), v)
SOUND_FORWARD(DSB, IDirectSoundBuffer, Stop, (IDirectSoundBuffer* object))
SOUND_FORWARD(DSB, IDirectSoundBuffer, Unlock, (IDirectSoundBuffer* object, void* p1, DWORD n1, void* p2, DWORD n2), p1,
              n1, p2, n2)

// IKsPropertySet
SOUND_FORWARD(KSP, IKsPropertySet, Get,
              (IKsPropertySet* object, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data,
               DWORD dataLength, DWORD* returned),
              set, id, instance, instanceLength, data, dataLength, returned)
SOUND_FORWARD(KSP, IKsPropertySet, QuerySupport, (IKsPropertySet* object, REFGUID set, DWORD id, DWORD* support), set,
              id, support)
SOUND_FORWARD(KSP, IKsPropertySet, Set,
              (IKsPropertySet* object, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data,
               DWORD dataLength),
              set, id, instance, instanceLength, data, dataLength)

#undef SOUND_FORWARD

// Capture and notification: the platform offers neither.
#define SOUND_UNSUPPORTED(Prefix, Method, Signature)                                                             \
    HRESULT CSoundManager::Prefix##_##Method Signature                                                         \
    {                                                                                                          \
        return DSERR_UNSUPPORTED;                                                                              \
    }

SOUND_UNSUPPORTED(DSC, CreateCaptureBuffer,
                  (IDirectSoundCapture*, const DSCBUFFERDESC*, IDirectSoundCaptureBuffer**, void*))
SOUND_UNSUPPORTED(DSC, GetCaps, (IDirectSoundCapture*, DSCCAPS*))
SOUND_UNSUPPORTED(DSC, Initialize, (IDirectSoundCapture*, const GUID*))
SOUND_UNSUPPORTED(DSCB, GetCaps, (IDirectSoundCaptureBuffer*, DSCBCAPS*))
SOUND_UNSUPPORTED(DSCB, GetCurrentPosition, (IDirectSoundCaptureBuffer*, DWORD*, DWORD*))
SOUND_UNSUPPORTED(DSCB, GetFormat, (IDirectSoundCaptureBuffer*, WAVEFORMATEX*, DWORD, DWORD*))
SOUND_UNSUPPORTED(DSCB, GetStatus, (IDirectSoundCaptureBuffer*, DWORD*))
SOUND_UNSUPPORTED(DSCB, Initialize, (IDirectSoundCaptureBuffer*, IDirectSoundCapture*, const DSCBUFFERDESC*))
SOUND_UNSUPPORTED(DSCB, Lock, (IDirectSoundCaptureBuffer*, DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD))
SOUND_UNSUPPORTED(DSCB, Start, (IDirectSoundCaptureBuffer*, DWORD))
SOUND_UNSUPPORTED(DSCB, Stop, (IDirectSoundCaptureBuffer*))
SOUND_UNSUPPORTED(DSCB, Unlock, (IDirectSoundCaptureBuffer*, void*, DWORD, void*, DWORD))
SOUND_UNSUPPORTED(DSN, SetNotificationPositions, (IDirectSoundNotify*, DWORD, const DSBPOSITIONNOTIFY*))

#undef SOUND_UNSUPPORTED
