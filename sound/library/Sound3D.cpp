// 3D parameter blocks, the listener, the coordinate conversion, the environment (EAX 1.0
// reverb, which no device offers here: every probe finds no property set) and the emulation of
// 3D on 2D buffers by volume and pan.
#include "sound/library/SoundManager.h"

#include <cmath>

namespace
{
// The EAX 1.0 property sets: the listener's reverb and a buffer's reverb mix.
const GUID kEaxListenerSet = {0x4A4E6FC1, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kEaxBufferSet = {0x4A4E6FC0, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DWORD EAX_LISTENER_ALL = 0;
constexpr DWORD EAX_BUFFER_REVERB_MIX = 1;
} // namespace

// Adjusts a vector that has just been stored in a block or in the listener. The negate kind flips
// y, and the function kind hands the vector to the registered function. Any other kind leaves it
// as given, and so does the function kind when no function was registered.
void CSoundManager::ConvertVector(D3DVECTOR* v) const
{
    if (m_CoordinateKind == SOUND_COORDINATES_NEGATE_Y)
        v->y = -v->y;
    else if (m_CoordinateKind == SOUND_COORDINATES_FUNCTION && m_CoordinateProc)
        m_CoordinateProc(v);
}

// Affects only vectors set from now on, because stored vectors keep the conversion they were
// given. A function is kept only with the function kind, so switching to another kind drops it.
// The kind is not checked and the call always returns 1.
int32_t CSoundManager::SetCoordinateSystem(int32_t kind, CoordinateProc function)
{
    m_CoordinateKind = kind;
    m_CoordinateProc = kind == SOUND_COORDINATES_FUNCTION ? function : nullptr;
    return 1;
}

// --- Blocks ---

int32_t CSoundManager::Init3DParams(Sound3DParams* block)
{
    ClearError();
    if (Not3D())
        return 0;
    if (!block)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The tag is what the block setters, SetBuffer3D and Play3D check, so they refuse a block that
    // never went through here.
    block->tag = SOUND_TAG_3D;
    DS3DBUFFER& p = block->params;
    // Zeroing first leaves position, velocity and cone orientation at the origin and the outside
    // cone volume at 0 before the non-zero defaults are filled in.
    p = DS3DBUFFER{};
    p.dwSize = sizeof(DS3DBUFFER);
    // With both angles at 360 the whole sphere lies inside the cone, so the cone orientation has
    // no effect until the angles are narrowed.
    p.dwInsideConeAngle = 360;
    p.dwOutsideConeAngle = 360;
    p.flMinDistance = 1.0f;
    p.flMaxDistance = 1000000000.0f;
    p.dwMode = DS3DMODE_NORMAL;
    return 1;
}

int32_t CSoundManager::Init3DParamsOriented(Sound3DParams* block)
{
    if (!Init3DParams(block))
        return 0;
    // Starts from the plain defaults, then closes both cones and points them along +x, so the
    // orientation matters from the start.
    block->params.dwInsideConeAngle = 0;
    block->params.dwOutsideConeAngle = 0;
    block->params.vConeOrientation = {1.0f, 0.0f, 0.0f};
    return 1;
}

// Every block setter: the manager open in 3D and a block with its tag.
#define SOUND_BLOCK_SETTER_CHECKS()                                                                            \
    ClearError();                                                                                              \
    if (Not3D() || Refuse(block, SOUND_TAG_3D, 1))                                                             \
    return 0

int32_t CSoundManager::Set3DPosition(Sound3DParams* block, float x, float y, float z)
{
    // Goes through the pointer form so that both forms share its checks and its coordinate
    // conversion.
    D3DVECTOR v{x, y, z};
    return Set3DPosition(block, &v);
}

int32_t CSoundManager::Set3DPosition(Sound3DParams* block, const D3DVECTOR* v)
{
    // Refuses unless the manager is in 3D and the block carries its tag (argument 1); a null
    // vector is argument 2.
    SOUND_BLOCK_SETTER_CHECKS();
    if (!v)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    block->params.vPosition = *v;
    // The copy is converted, so passing the same input twice stores the same value. Only the block
    // changes here, and a buffer sees the change after SetBuffer3D or Play3D applies the block.
    ConvertVector(&block->params.vPosition);
    return 1;
}

int32_t CSoundManager::Set3DVelocity(Sound3DParams* block, float x, float y, float z)
{
    D3DVECTOR v{x, y, z};
    return Set3DVelocity(block, &v);
}

int32_t CSoundManager::Set3DVelocity(Sound3DParams* block, const D3DVECTOR* v)
{
    SOUND_BLOCK_SETTER_CHECKS();
    if (!v)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    // As for the position: the value is copied, then converted into the block, and nothing reaches
    // a buffer yet.
    block->params.vVelocity = *v;
    ConvertVector(&block->params.vVelocity);
    return 1;
}

int32_t CSoundManager::Set3DConeOrientation(Sound3DParams* block, float x, float y, float z)
{
    D3DVECTOR v{x, y, z};
    return Set3DConeOrientation(block, &v);
}

int32_t CSoundManager::Set3DConeOrientation(Sound3DParams* block, const D3DVECTOR* v)
{
    SOUND_BLOCK_SETTER_CHECKS();
    if (!v)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    // The cone orientation is converted like the positions, so it keeps the same axes as the
    // vectors it is compared with.
    block->params.vConeOrientation = *v;
    ConvertVector(&block->params.vConeOrientation);
    return 1;
}

int32_t CSoundManager::Set3DConeAngles(Sound3DParams* block, DWORD inside, DWORD outside)
{
    SOUND_BLOCK_SETTER_CHECKS();
    // Both angles are stored as given, with no range check.
    block->params.dwInsideConeAngle = inside;
    block->params.dwOutsideConeAngle = outside;
    return 1;
}

int32_t CSoundManager::Set3DConeOutsideVolume(Sound3DParams* block, int32_t percentage)
{
    SOUND_BLOCK_SETTER_CHECKS();
    // The percentage is turned into hundredths of a decibel by PercentToDb over a range of 0 to
    // 100.
    block->params.lConeOutsideVolume = PercentToDb(0, 100, percentage);
    // Clears the error state again after the conversion, so the call ends with no error set and
    // returns 1.
    ClearError();
    return 1;
}

int32_t CSoundManager::Set3DConeOutsideVolumeDb(Sound3DParams* block, int32_t hundredths)
{
    SOUND_BLOCK_SETTER_CHECKS();
    // Takes hundredths of a decibel directly, with no conversion and no range check.
    block->params.lConeOutsideVolume = hundredths;
    return 1;
}

int32_t CSoundManager::Set3DMinDistance(Sound3DParams* block, float distance)
{
    SOUND_BLOCK_SETTER_CHECKS();
    // Distances are stored as given; nothing checks that the minimum stays below the maximum.
    block->params.flMinDistance = distance;
    return 1;
}

int32_t CSoundManager::Set3DMaxDistance(Sound3DParams* block, float distance)
{
    SOUND_BLOCK_SETTER_CHECKS();
    block->params.flMaxDistance = distance;
    return 1;
}

int32_t CSoundManager::Set3DMode(Sound3DParams* block, DWORD mode)
{
    SOUND_BLOCK_SETTER_CHECKS();
    // The mode is stored as given, with no check against the known modes.
    block->params.dwMode = mode;
    return 1;
}

#undef SOUND_BLOCK_SETTER_CHECKS

// --- Applying blocks ---

int32_t CSoundManager::SetBuffer3D(SoundBuffer* buffer, Sound3DParams* block)
{
    ClearError();
    if (Not3D() || Refuse(buffer, SOUND_TAG_BUFFER, 1) || Refuse(block, SOUND_TAG_3D, 2))
        return 0;
    // In emulation the block is copied into the buffer record, because volume and pan must be
    // recomputed from it whenever the listener commits (EmulateAll3D). With a real 3D interface
    // the parameters go straight to the device, and the record keeps no copy.
    if (m_OpenFlags & SOUND_OPEN_EMULATE_3D)
    {
        buffer->params3D = *block;
        Emulate3D(buffer);
    }
    else if (buffer->buffer3D)
        buffer->buffer3D->SetAllParameters(&block->params, DS3D_IMMEDIATE);
    // A buffer that is not emulated and has no 3D interface is passed over and still gets 1.
    // Errors left by Emulate3D or by the device call are dropped here as well.
    ClearError();
    return 1;
}

int32_t CSoundManager::SetInstances3D(LoadedSound* sound, Sound3DParams* block)
{
    ClearError();
    if (Not3D() || Refuse(sound, SOUND_TAG_LOADED, 1) || Refuse(block, SOUND_TAG_3D, 2))
        return 0;
    // Gives the same block to every instance of the sound; the callback yields 0 for an instance
    // that is neither 3D nor emulated.
    return ForEachInstance(sound, [&](SoundBuffer* b) { return IsBuffer3D(b) && SetBuffer3D(b, block); });
}

int32_t CSoundManager::SetInstance3D(int32_t instance, Sound3DParams* block)
{
    ClearError();
    if (Not3D())
        return 0;
    int32_t index = InstanceSlot(instance);
    // The checks run in a set order. A malformed number fails as argument 1 before the block is
    // examined, while a stale number (-2) fails as unavailable only after the block has passed.
    if (index == -1)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (Refuse(block, SOUND_TAG_3D, 2))
        return 0;
    if (index == -2)
        return Fail(SOUND_ERROR_UNAVAILABLE, 0);
    SoundBuffer* b = m_BufferTable[index];
    // An empty slot, or one holding a plain 2D buffer, returns 0 without setting an error.
    if (!b || !IsBuffer3D(b))
        return 0;
    int32_t result;
    // AvailableInstance may release a buffer that has stopped playing; in that case its result is
    // returned instead of applying the block.
    b = AvailableInstance(instance, &result);
    return b ? SetBuffer3D(b, block) : result;
}

int32_t CSoundManager::SetStream3D(SoundStream* stream, Sound3DParams* block)
{
    ClearError();
    if (!stream)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (Refuse(block, SOUND_TAG_3D, 2))
        return 0;
    // A stream whose data went to a loaded sound has no ring to place.
    if (!stream->ring)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The ring buffer is an ordinary SoundBuffer, so it passes through the same 3D-mode and tag
    // checks as any other buffer.
    return SetBuffer3D(stream->ring, block);
}

// --- The listener ---

int32_t CSoundManager::ResetListener()
{
    ListenerBlock& l = m_Listener;
    l.tag = SOUND_TAG_LISTENER;
    l.params = DS3DLISTENER{};
    l.params.dwSize = sizeof(DS3DLISTENER);
    // The defaults face +z with +y up, put the listener at the origin and set all three factors to
    // 1.
    l.params.vOrientFront = {0.0f, 0.0f, 1.0f};
    l.params.vOrientTop = {0.0f, 1.0f, 0.0f};
    l.params.flDistanceFactor = 1.0f;
    l.params.flRolloffFactor = 1.0f;
    l.params.flDopplerFactor = 1.0f;
    l.eax = EaxListenerValues{2, 0.417f, 0.4f, 0.666f};
    // Setting both flags makes the next CommitListener send the whole listener and, where it is
    // supported, the environment.
    m_ListenerChanged = 1;
    m_EnvironmentChanged = 1;
    return 1;
}

// Every listener operation: the manager open in 3D and a listener.
#define SOUND_LISTENER_CHECKS()                                                                                \
    ClearError();                                                                                              \
    if (Not3D())                                                                                               \
        return 0;                                                                                              \
    if (m_Listener.tag != SOUND_TAG_LISTENER || !m_Listener.listener)                                          \
    return Fail(SOUND_ERROR_NO_LISTENER, 0)

int32_t CSoundManager::SetListenerPosition(float x, float y, float z)
{
    D3DVECTOR v{x, y, z};
    return SetListenerPosition(&v);
}

int32_t CSoundManager::SetListenerPosition(const D3DVECTOR* v)
{
    // The listener setters only update m_Listener and mark it changed. Nothing reaches the device
    // until CommitListener, so a batch of changes costs a single SetAllParameters call.
    SOUND_LISTENER_CHECKS();
    if (!v)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    m_Listener.params.vPosition = *v;
    ConvertVector(&m_Listener.params.vPosition);
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::SetListenerVelocity(float x, float y, float z)
{
    D3DVECTOR v{x, y, z};
    return SetListenerVelocity(&v);
}

int32_t CSoundManager::SetListenerVelocity(const D3DVECTOR* v)
{
    SOUND_LISTENER_CHECKS();
    if (!v)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    m_Listener.params.vVelocity = *v;
    // Converted like positions, so the Doppler velocities of the listener and of the buffers share
    // the same axes.
    ConvertVector(&m_Listener.params.vVelocity);
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz)
{
    D3DVECTOR front{fx, fy, fz}, top{tx, ty, tz};
    return SetListenerOrientation(&front, &top);
}

int32_t CSoundManager::SetListenerOrientation(const D3DVECTOR* front, const D3DVECTOR* top)
{
    SOUND_LISTENER_CHECKS();
    // Both vectors are checked before either is stored, so a null top leaves the old front in
    // place.
    if (!front)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!top)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    m_Listener.params.vOrientFront = *front;
    m_Listener.params.vOrientTop = *top;
    ConvertVector(&m_Listener.params.vOrientFront);
    ConvertVector(&m_Listener.params.vOrientTop);
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::SetListenerDistanceFactor(float factor)
{
    SOUND_LISTENER_CHECKS();
    // Factors are stored unchecked and take effect at the next commit.
    m_Listener.params.flDistanceFactor = factor;
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::SetListenerRolloffFactor(float factor)
{
    SOUND_LISTENER_CHECKS();
    m_Listener.params.flRolloffFactor = factor;
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::SetListenerDopplerFactor(float factor)
{
    SOUND_LISTENER_CHECKS();
    m_Listener.params.flDopplerFactor = factor;
    m_ListenerChanged = 1;
    return 1;
}

int32_t CSoundManager::CommitListener()
{
    SOUND_LISTENER_CHECKS();
    // In emulation there is no device listener to update. Instead, every emulated buffer has its
    // volume and pan recomputed against the listener as it is now, and both changed flags are left
    // untouched.
    if (m_OpenFlags & SOUND_OPEN_EMULATE_3D)
    {
        EmulateAll3D();
        ClearError();
        return 1;
    }
    if (m_ListenerChanged)
    {
        m_Listener.listener->SetAllParameters(&m_Listener.params, DS3D_IMMEDIATE);
        m_ListenerChanged = 0;
    }
    // The environment goes out only after a probe has run (ProbeEax clears bit 0x1) and found that
    // the listener set is supported (bit 0x2).
    if (!(m_EnvironmentSupport & 0x1) && (m_EnvironmentSupport & 0x2) && m_EnvironmentChanged)
    {
        // The listener's EAX values are set through a buffer's property set, so the first live 3D
        // buffer carries them. When there is none, the commit still succeeds and
        // m_EnvironmentChanged stays set for a later commit.
        SoundBuffer* first = FindFirstBuffer(SOUND_REQUEST_3D);
        ClearError();
        if (!first || !first->propertySet)
            return 1;
        HRESULT hr = first->propertySet->Set(kEaxListenerSet, EAX_LISTENER_ALL, nullptr, 0, &m_Listener.eax,
                                             sizeof(EaxListenerValues));
        // On failure the changed flag stays set, so the next commit tries again.
        if (FAILED(hr))
            return Fail(SOUND_ERROR_PROPERTY, static_cast<uint32_t>(hr));
        m_EnvironmentChanged = 0;
    }
    return 1;
}

#undef SOUND_LISTENER_CHECKS

// --- The environment ---

int32_t CSoundManager::ProbeEax(SoundBuffer* buffer)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    // Clearing bit 0x1 marks the probe as done, which AttachRequest and CommitListener both test.
    // This probe only clears bits, so a support bit lost on one buffer stays lost.
    m_EnvironmentSupport &= ~0x1u;
    if (!buffer->propertySet)
    {
        m_EnvironmentSupport &= ~0x6u;
        return 1;
    }
    // A set counts as supported only when it can be both read and written; partial support clears
    // the bit just as a failed query does.
    const DWORD both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    DWORD support = 0;
    if (FAILED(buffer->propertySet->QuerySupport(kEaxListenerSet, EAX_LISTENER_ALL, &support)) ||
        (support & both) != both)
        m_EnvironmentSupport &= ~0x2u;
    support = 0;
    if (FAILED(buffer->propertySet->QuerySupport(kEaxBufferSet, EAX_LISTENER_ALL, &support)) ||
        (support & both) != both)
        m_EnvironmentSupport &= ~0x4u;
    return 1;
}

int32_t CSoundManager::GetEaxLevel() const
{
    // Gives -1 before any probe, and otherwise the number of supported sets: with bits 0x2 and 0x4
    // it gives 2, with 0x2 alone it gives 1.
    if (m_EnvironmentSupport & 0x1)
        return -1;
    return ((m_EnvironmentSupport & 0x2) ? 1 : 0) + ((m_EnvironmentSupport & 0x4) ? 1 : 0);
}

int32_t CSoundManager::SetEaxListener(const EaxListenerValues* values)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (!values)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The EAX setters only store values in the listener block and mark the environment changed,
    // and CommitListener sends them. They need an open manager, not 3D mode.
    m_Listener.eax = *values;
    m_EnvironmentChanged = 1;
    return 1;
}

int32_t CSoundManager::SetEaxEnvironment(uint32_t environment)
{
    ClearError();
    if (NotOpen())
        return 0;
    m_Listener.eax.environment = environment;
    m_EnvironmentChanged = 1;
    return 1;
}

int32_t CSoundManager::SetEaxVolume(float volume)
{
    ClearError();
    if (NotOpen())
        return 0;
    m_Listener.eax.volume = volume;
    m_EnvironmentChanged = 1;
    return 1;
}

int32_t CSoundManager::SetEaxDecayTime(float time)
{
    ClearError();
    if (NotOpen())
        return 0;
    m_Listener.eax.decayTime = time;
    m_EnvironmentChanged = 1;
    return 1;
}

int32_t CSoundManager::SetEaxDamping(float damping)
{
    ClearError();
    if (NotOpen())
        return 0;
    m_Listener.eax.damping = damping;
    m_EnvironmentChanged = 1;
    return 1;
}

int32_t CSoundManager::SetBufferReverbMix(SoundBuffer* buffer, float mix)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    // Without buffer-set support from the probe, or without a property set on the buffer, it
    // returns 0 with no error set.
    if (!(m_EnvironmentSupport & 0x4) || !buffer->propertySet)
        return 0;
    HRESULT hr = buffer->propertySet->Set(kEaxBufferSet, EAX_BUFFER_REVERB_MIX, nullptr, 0, &mix, sizeof mix);
    return FAILED(hr) ? Fail(SOUND_ERROR_PROPERTY, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::SetInstancesReverbMix(LoadedSound* sound, float mix)
{
    // Gives the same mix to each instance of the sound.
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return SetBufferReverbMix(b, mix); });
}

int32_t CSoundManager::SetInstanceReverbMix(int32_t instance, float mix)
{
    // Reaches only an instance that AvailableInstance still treats as live.
    return ForAvailableInstance(instance, [&](SoundBuffer* b) { return SetBufferReverbMix(b, mix); });
}

// --- The emulation ---

int32_t CSoundManager::Emulate3D(SoundBuffer* buffer)
{
    // Uses the block copy that SetBuffer3D stored, together with the listener's position and
    // front; the listener's top and velocity play no part.
    const DS3DBUFFER& p = buffer->params3D.params;
    float k = 0.0f, pan = 0.0f;
    Emulate3DPercent(p.vPosition, p.flMinDistance, p.flMaxDistance, m_Listener.params.vPosition,
                     m_Listener.params.vOrientFront, &k, &pan);
    // Positions from outside may hold infinities or NaN: they give silence in the middle.
    k = k >= 0.0f ? (k <= 100.0f ? k : 100.0f) : 0.0f;
    // Clamps the pan to -100..100. For example, -250 becomes -100 and 250 becomes 100, while NaN
    // fails both tests and ends at 0, the middle.
    pan = pan >= -100.0f ? (pan <= 100.0f ? pan : 100.0f) : (pan < -100.0f ? -100.0f : 0.0f);
    // The cast truncates toward zero, so 99.7 sets a volume of 99 and a pan of -40.9 sets -40.
    int32_t volumeOk = SetBufferVolume(buffer, static_cast<int32_t>(k));
    int32_t panOk = SetBufferPan(buffer, static_cast<int32_t>(pan));
    // Both settings are always attempted, even when the first one fails.
    return volumeOk && panOk;
}

int32_t CSoundManager::EmulateAll3D()
{
    // Passes over empty slots, released records and buffers not flagged for emulation. Failures of
    // single buffers are ignored, and the call returns 1.
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
        if (SoundBuffer* b = m_BufferTable[i])
            if (b->buffer && (b->flags & SOUND_BUFFER_EMULATED_3D))
                Emulate3D(b);
    return 1;
}
