// DirectSound-shaped device, primary and secondary buffers, 3D buffers and listener.
//
// A secondary buffer is a mix source: its samples (shared with its duplicates) and its voice
// state (playing, looping, position, frequency, gains) are read by the mixing thread under the
// buffer's own lock, which every setter takes for a moment. Lock hands out the samples
// themselves, as DirectSound does: the caller writes where the mixer is not reading.
#include "platform/sound/DirectSound.h"

#include "platform/sound/SoftMixer.h"
#include "platform/system/RefCounted.h"
#include "platform/system/SystemLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// The interface ids that the QueryInterface methods below compare against by value.
const IID IID_IDirectSound = {0x41D50A01, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x01}};
const IID IID_IDirectSoundBuffer = {0x41D50A02, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x02}};
const IID IID_IDirectSound3DBuffer = {0x41D50A03, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x03}};
const IID IID_IDirectSound3DListener = {0x41D50A04, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x04}};
const IID IID_IKsPropertySet = {0x41D50A05, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x05}};
const IID IID_IDirectSoundNotify = {0x41D50A06, 0x5D1E, 0x4C3B, {0x9A, 0x11, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x06}};

namespace
{
// The division by 10 comes first, so it truncates; at the 22050 Hz output that SetFormat mentions,
// 2205 frames times 4 bytes gives 8820. GetCaps reports this size, and the primary buffer's
// position wraps at it.
constexpr DWORD PRIMARY_BYTES = MIX_RATE / 10 * 4; // 100 ms of the output format
// The description that DirectSoundEnumerateA reports for the null GUID, always before any extra
// device.
const char* const DEFAULT_DEVICE_NAME = "Primary Sound Driver";

// A function-local static, built on first use. SetExtraSoundDevices replaces its contents,
// DirectSoundEnumerateA lists them after the default device, and DirectSoundCreate accepts a
// non-null GUID only if it is found here.
std::vector<SoundDeviceForTest>& ExtraDevices()
{
    static std::vector<SoundDeviceForTest> devices;
    return devices;
}

// Samples shared through a shared_ptr by a buffer and all its duplicates. The bytes are sized
// once, when the buffer is created, so the pointers that Lock hands out point into this one
// vector. frames is bytes divided by nBlockAlign, so any trailing partial frame is never mixed.
struct SampleStore
{
    std::vector<uint8_t> bytes;
    WAVEFORMATEX format{};
    uint32_t frames = 0;
};

// Full 360-degree cones, a minimum distance of 1, a very large maximum and normal mode. Each
// secondary buffer starts both its applied and its pending parameters from this record.
DS3DBUFFER Default3DBuffer()
{
    DS3DBUFFER p{};
    p.dwSize = sizeof(DS3DBUFFER);
    p.dwInsideConeAngle = 360;
    p.dwOutsideConeAngle = 360;
    p.vConeOrientation = {0.0f, 0.0f, 1.0f};
    p.flMinDistance = 1.0f;
    p.flMaxDistance = 1000000000.0f;
    p.dwMode = DS3DMODE_NORMAL;
    return p;
}

// A listener at the origin facing +z with +y up, and every factor at 1. The device starts both its
// applied and its pending listener from this record.
DS3DLISTENER DefaultListener()
{
    DS3DLISTENER l{};
    l.dwSize = sizeof(DS3DLISTENER);
    l.vOrientFront = {0.0f, 0.0f, 1.0f};
    l.vOrientTop = {0.0f, 1.0f, 0.0f};
    l.flDistanceFactor = 1.0f;
    l.flRolloffFactor = 1.0f;
    l.flDopplerFactor = 1.0f;
    return l;
}

class CDevice;

// One object serves as the COM sound buffer and as the mixer's source. Its constructor joins the
// device's buffer list and registers with the mixer, and its destructor undoes both. Setters
// change the voice state under m_Lock and then call UpdateGains, which turns volume, pan and 3D
// placement into the two gains that MixInto reads.
class CSecondaryBuffer final : public TRefCounted<IDirectSoundBuffer>, public CMixSource
{
public:
    CSecondaryBuffer(CDevice* device, std::shared_ptr<SampleStore> store, DWORD flags);
    ~CSecondaryBuffer() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    HRESULT GetCaps(DSBCAPS* caps) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Initialize(IDirectSound*, const DSBUFFERDESC*) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override;

    void MixInto(int32_t* acc, uint32_t frames) override;

    // Makes a new buffer on the same device and the same SampleStore, copying the frequency,
    // volume, pan and 3D records. It does not copy the play state, position or lost flag, so the
    // copy starts stopped at frame 0.
    CSecondaryBuffer* Duplicate();
    bool Is3D() const { return (m_Flags & DSBCAPS_CTRL3D) != 0; }
    // Marks the buffer lost and stops it. restoreFails decides whether a later Restore succeeds.
    void Lose(bool restoreFails);

    // 3D parameters (main thread), applied to the gains at once or at the next commit.
    DS3DBUFFER Get3D();
    void Set3D(const DS3DBUFFER& params, DWORD apply);
    void CommitDeferred3D();
    // Recomputes m_GainLeft and m_GainRight from volume, pan and, for 3D buffers, the applied
    // listener. It takes m_Lock itself, so it must be called without holding it.
    void UpdateGains();

private:
    CDevice* m_Device;
    std::shared_ptr<SampleStore> m_Store;
    DWORD m_Flags;

    std::mutex m_Lock; // the voice state below, shared with the mixing thread
    bool m_Playing = false;
    bool m_Looping = false;
    // The high 32 bits are the frame index and the low 32 bits the fraction. For example, 1.5
    // frames is 0x1'8000'0000, so shifting right by 32 gives whole frames.
    uint64_t m_Position = 0; // 32.32 frames
    // Zero means the store's own nSamplesPerSec, both in GetFrequency and in MixInto.
    DWORD m_Frequency = 0;
    LONG m_Volume = 0;
    LONG m_Pan = 0;
    // Written only by UpdateGains and read by MixInto on every render.
    int32_t m_GainLeft = MIX_UNITY_GAIN;
    int32_t m_GainRight = MIX_UNITY_GAIN;
    // GetCurrentPosition uses this with m_LastAdvance to pull the play cursor back behind the
    // write cursor.
    uint64_t m_LastSerial = 0;  // the render that last mixed this buffer
    uint64_t m_LastAdvance = 0; // how far it moved then (32.32 frames)
    bool m_Lost = false;
    // Copied from Lose. While the buffer is lost it makes Restore fail.
    bool m_RestoreFails = false;

    // Main thread only.
    DS3DBUFFER m_3D = Default3DBuffer();
    // Every 3D setter writes here first. It becomes m_3D at once, or at the next commit when the
    // setter deferred.
    DS3DBUFFER m_3DPending = Default3DBuffer();
    bool m_3DHasPending = false;
};

// A view onto a secondary buffer's 3D parameters that holds a reference to that buffer.
// QueryInterface forwards to the buffer, so asking for IDirectSoundBuffer gives the owning buffer
// back. Its getters see the pending values while a deferred change waits, because they read Get3D.
class C3DBuffer final : public TRefCounted<IDirectSound3DBuffer>
{
public:
    explicit C3DBuffer(CSecondaryBuffer* buffer) : m_Buffer(buffer) { m_Buffer->AddRef(); }
    ~C3DBuffer() override { m_Buffer->Release(); }

    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Buffer->QueryInterface(iid, out); }
    // The size check guards the copy into a record of a different layout.
    HRESULT GetAllParameters(DS3DBUFFER* params) override
    {
        if (!params || params->dwSize != sizeof(DS3DBUFFER))
            return DSERR_INVALIDPARAM;
        *params = m_Buffer->Get3D();
        return DS_OK;
    }
    // Either pointer may be null; that output is then skipped and the call still succeeds.
    HRESULT GetConeAngles(DWORD* inside, DWORD* outside) override
    {
        DS3DBUFFER p = m_Buffer->Get3D();
        if (inside)
            *inside = p.dwInsideConeAngle;
        if (outside)
            *outside = p.dwOutsideConeAngle;
        return DS_OK;
    }
    HRESULT GetConeOrientation(D3DVECTOR* v) override { return Get(v, &DS3DBUFFER::vConeOrientation); }
    HRESULT GetConeOutsideVolume(LONG* v) override { return Get(v, &DS3DBUFFER::lConeOutsideVolume); }
    HRESULT GetMaxDistance(D3DVALUE* v) override { return Get(v, &DS3DBUFFER::flMaxDistance); }
    HRESULT GetMinDistance(D3DVALUE* v) override { return Get(v, &DS3DBUFFER::flMinDistance); }
    HRESULT GetMode(DWORD* v) override { return Get(v, &DS3DBUFFER::dwMode); }
    HRESULT GetPosition(D3DVECTOR* v) override { return Get(v, &DS3DBUFFER::vPosition); }
    HRESULT GetVelocity(D3DVECTOR* v) override { return Get(v, &DS3DBUFFER::vVelocity); }
    HRESULT SetAllParameters(const DS3DBUFFER* params, DWORD apply) override
    {
        // The distances must be positive, but their order is not checked. Any apply other than
        // DS3D_DEFERRED applies the record at once.
        if (!params || params->dwSize != sizeof(DS3DBUFFER) || !ValidDistances(params->flMinDistance,
                                                                                 params->flMaxDistance))
            return DSERR_INVALIDPARAM;
        m_Buffer->Set3D(*params, apply);
        return DS_OK;
    }
    // Angles are degrees from 0 to 360. The rest of the record is kept from Get3D, so pending
    // values of other fields carry over.
    HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override
    {
        if (inside > 360 || outside > 360)
            return DSERR_INVALIDPARAM;
        DS3DBUFFER p = m_Buffer->Get3D();
        p.dwInsideConeAngle = inside;
        p.dwOutsideConeAngle = outside;
        m_Buffer->Set3D(p, apply);
        return DS_OK;
    }
    HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override
    {
        return Set(&DS3DBUFFER::vConeOrientation, D3DVECTOR{x, y, z}, apply);
    }
    HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override
    {
        // The outside volume must lie in the same range as SetVolume's.
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        return Set(&DS3DBUFFER::lConeOutsideVolume, volume, apply);
    }
    HRESULT SetMaxDistance(D3DVALUE d, DWORD apply) override
    {
        return d > 0.0f ? Set(&DS3DBUFFER::flMaxDistance, d, apply) : DSERR_INVALIDPARAM;
    }
    HRESULT SetMinDistance(D3DVALUE d, DWORD apply) override
    {
        return d > 0.0f ? Set(&DS3DBUFFER::flMinDistance, d, apply) : DSERR_INVALIDPARAM;
    }
    HRESULT SetMode(DWORD mode, DWORD apply) override
    {
        // Accepts DS3DMODE_DISABLE and every mode value below it. UpdateGains skips 3D placement
        // in disable mode.
        return mode <= DS3DMODE_DISABLE ? Set(&DS3DBUFFER::dwMode, mode, apply) : DSERR_INVALIDPARAM;
    }
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override
    {
        return Set(&DS3DBUFFER::vPosition, D3DVECTOR{x, y, z}, apply);
    }
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override
    {
        return Set(&DS3DBUFFER::vVelocity, D3DVECTOR{x, y, z}, apply);
    }

private:
    // Both distances must be positive; a minimum above the maximum passes.
    static bool ValidDistances(float mn, float mx) { return mn > 0.0f && mx > 0.0f; }
    template <class T> HRESULT Get(T* out, T DS3DBUFFER::*field)
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = m_Buffer->Get3D().*field;
        return DS_OK;
    }
    // Starting from Get3D lets several deferred setters add up on the one pending record, instead
    // of each one resetting the others to the applied values.
    template <class T> HRESULT Set(T DS3DBUFFER::*field, T value, DWORD apply)
    {
        if (apply > DS3D_DEFERRED)
            return DSERR_INVALIDPARAM;
        DS3DBUFFER p = m_Buffer->Get3D();
        p.*field = value;
        m_Buffer->Set3D(p, apply);
        return DS_OK;
    }

    CSecondaryBuffer* m_Buffer;
};

class CPrimaryBuffer;

// Holds the cooperative level, the speaker setting, the primary buffer, the applied and pending
// listener, and a list of its live secondary buffers. The list holds raw pointers; each buffer
// holds a reference on the device instead, so the device outlives its buffers.
class CDevice final : public TRefCounted<IDirectSound>
{
public:
    CDevice() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        if (iid == IID_IDirectSound)
        {
            AddRef();
            *out = static_cast<IDirectSound*>(this);
            return DS_OK;
        }
        *out = nullptr;
        return DSERR_NOINTERFACE;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) override;
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override;
    // The window must be non-null and the level within the DSSCL range. Until this succeeds,
    // m_Level stays 0 and CreateSoundBuffer refuses.
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override
    {
        if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        m_Level = level;
        return DS_OK;
    }
    // Succeeds only at priority level or above; it has no other effect.
    HRESULT Compact() override { return m_Level >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }
    HRESULT GetSpeakerConfig(DWORD* config) override
    {
        if (!config)
            return DSERR_INVALIDPARAM;
        *config = m_Speakers;
        return DS_OK;
    }
    // Any value is stored and returned as is by GetSpeakerConfig.
    HRESULT SetSpeakerConfig(DWORD config) override
    {
        m_Speakers = config;
        return DS_OK;
    }
    HRESULT Initialize(const GUID*) override { return DSERR_ALREADYINITIALIZED; }

    // Buffers and listener of this device (main thread).
    void AddBuffer(CSecondaryBuffer* b) { m_Buffers.push_back(b); }
    // Removes every occurrence of the buffer (erase-remove). The destructor calls it so that
    // SetListener and CommitDeferred never reach a freed buffer.
    void RemoveBuffer(CSecondaryBuffer* b) { m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), b), m_Buffers.end()); }
    // Called by the primary buffer's destructor, so the next request for a primary buffer creates
    // a new one.
    void PrimaryGone() { m_Primary = nullptr; }
    const DS3DLISTENER& Listener() const { return m_Listener; }
    // CListener's setters start from this, so several deferred listener changes add up.
    DS3DLISTENER& PendingListener() { return m_ListenerPending; }
    // The pending record is always replaced. An immediate change also becomes the applied listener
    // and recomputes the gains of every 3D buffer at once. A deferred change leaves the gains
    // alone until CommitDeferred.
    void SetListener(const DS3DLISTENER& l, DWORD apply)
    {
        m_ListenerPending = l;
        if (apply == DS3D_DEFERRED)
        {
            m_ListenerHasPending = true;
            return;
        }
        m_Listener = l;
        m_ListenerHasPending = false;
        for (CSecondaryBuffer* b : m_Buffers)
            if (b->Is3D())
                b->UpdateGains();
    }
    // The listener is committed before the buffers because CommitDeferred3D calls UpdateGains,
    // which reads m_Listener. Every 3D buffer is recomputed, even one with nothing pending, since
    // the listener may have moved.
    void CommitDeferred()
    {
        if (m_ListenerHasPending)
            m_Listener = m_ListenerPending;
        m_ListenerHasPending = false;
        for (CSecondaryBuffer* b : m_Buffers)
            if (b->Is3D())
                b->CommitDeferred3D();
    }

private:
    // Zero means SetCooperativeLevel has not succeeded yet.
    DWORD m_Level = 0;
    DWORD m_Speakers = DSSPEAKER_STEREO;
    // Not a reference: it is set by CreateSoundBuffer and cleared by PrimaryGone.
    CPrimaryBuffer* m_Primary = nullptr;
    std::vector<CSecondaryBuffer*> m_Buffers;
    DS3DLISTENER m_Listener = DefaultListener();
    DS3DLISTENER m_ListenerPending = DefaultListener();
    bool m_ListenerHasPending = false;
};

// The listener interface of a primary buffer made with DSBCAPS_CTRL3D. It holds a reference on the
// primary, which in turn holds the device, so m_Device stays valid as long as this object lives.
class CListener final : public TRefCounted<IDirectSound3DListener>
{
public:
    CListener(CDevice* device, IDirectSoundBuffer* primary) : m_Device(device), m_Primary(primary)
    {
        m_Primary->AddRef();
    }
    ~CListener() override { m_Primary->Release(); }

    // Forwarding makes IDirectSoundBuffer lead back to the primary buffer.
    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Primary->QueryInterface(iid, out); }
    // Returns the applied listener, not the pending one, so deferred changes stay invisible until
    // committed; C3DBuffer's getters work the other way.
    HRESULT GetAllParameters(DS3DLISTENER* params) override
    {
        if (!params || params->dwSize != sizeof(DS3DLISTENER))
            return DSERR_INVALIDPARAM;
        *params = m_Device->Listener();
        return DS_OK;
    }
    HRESULT GetDistanceFactor(D3DVALUE* v) override { return Get(v, &DS3DLISTENER::flDistanceFactor); }
    HRESULT GetDopplerFactor(D3DVALUE* v) override { return Get(v, &DS3DLISTENER::flDopplerFactor); }
    // Both outputs are required, unlike GetConeAngles.
    HRESULT GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override
    {
        if (!front || !top)
            return DSERR_INVALIDPARAM;
        *front = m_Device->Listener().vOrientFront;
        *top = m_Device->Listener().vOrientTop;
        return DS_OK;
    }
    HRESULT GetPosition(D3DVECTOR* v) override { return Get(v, &DS3DLISTENER::vPosition); }
    HRESULT GetRolloffFactor(D3DVALUE* v) override { return Get(v, &DS3DLISTENER::flRolloffFactor); }
    HRESULT GetVelocity(D3DVECTOR* v) override { return Get(v, &DS3DLISTENER::vVelocity); }
    HRESULT SetAllParameters(const DS3DLISTENER* params, DWORD apply) override
    {
        if (!params || params->dwSize != sizeof(DS3DLISTENER) || apply > DS3D_DEFERRED)
            return DSERR_INVALIDPARAM;
        m_Device->SetListener(*params, apply);
        return DS_OK;
    }
    HRESULT SetDistanceFactor(D3DVALUE f, DWORD apply) override { return Set(&DS3DLISTENER::flDistanceFactor, f, apply); }
    HRESULT SetDopplerFactor(D3DVALUE f, DWORD apply) override { return Set(&DS3DLISTENER::flDopplerFactor, f, apply); }
    HRESULT SetOrientation(D3DVALUE fx, D3DVALUE fy, D3DVALUE fz, D3DVALUE tx, D3DVALUE ty, D3DVALUE tz,
                           DWORD apply) override
    {
        if (apply > DS3D_DEFERRED)
            return DSERR_INVALIDPARAM;
        DS3DLISTENER l = Current();
        l.vOrientFront = {fx, fy, fz};
        l.vOrientTop = {tx, ty, tz};
        m_Device->SetListener(l, apply);
        return DS_OK;
    }
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override
    {
        return Set(&DS3DLISTENER::vPosition, D3DVECTOR{x, y, z}, apply);
    }
    HRESULT SetRolloffFactor(D3DVALUE f, DWORD apply) override { return Set(&DS3DLISTENER::flRolloffFactor, f, apply); }
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override
    {
        return Set(&DS3DLISTENER::vVelocity, D3DVECTOR{x, y, z}, apply);
    }
    // Commits the deferred listener and also every 3D buffer's deferred parameters on the device.
    HRESULT CommitDeferredSettings() override
    {
        m_Device->CommitDeferred();
        return DS_OK;
    }

private:
    // The values a setter starts from: the pending ones (which equal the applied ones when
    // nothing is deferred).
    DS3DLISTENER Current() { return m_Device->PendingListener(); }
    // Reads the applied listener, matching GetAllParameters.
    template <class T> HRESULT Get(T* out, T DS3DLISTENER::*field)
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = m_Device->Listener().*field;
        return DS_OK;
    }
    template <class T> HRESULT Set(T DS3DLISTENER::*field, T value, DWORD apply)
    {
        if (apply > DS3D_DEFERRED)
            return DSERR_INVALIDPARAM;
        DS3DLISTENER l = Current();
        l.*field = value;
        m_Device->SetListener(l, apply);
        return DS_OK;
    }

    CDevice* m_Device;
    IDirectSoundBuffer* m_Primary;
};

// A device has at most one primary buffer. It stands for the mixer's output: its position follows
// the mixed frame count, and its volume sets the mixer's overall gain. Its samples cannot be
// locked or positioned.
class CPrimaryBuffer final : public TRefCounted<IDirectSoundBuffer>
{
public:
    // Takes the sound output and a reference on the device, both given back by the destructor. The
    // reported format is MIX_RATE 16-bit stereo, 4 bytes a frame.
    CPrimaryBuffer(CDevice* device, DWORD flags) : m_Device(device), m_Flags(flags)
    {
        AcquireSoundOutput();
        m_Device->AddRef();
        m_Format.wFormatTag = WAVE_FORMAT_PCM;
        m_Format.nChannels = 2;
        m_Format.nSamplesPerSec = MIX_RATE;
        m_Format.wBitsPerSample = 16;
        m_Format.nBlockAlign = 4;
        m_Format.nAvgBytesPerSec = MIX_RATE * 4;
    }
    ~CPrimaryBuffer() override
    {
        // Puts the overall gain back to unity so that a volume set here does not outlive the
        // buffer.
        SetPrimaryGain(MIX_UNITY_GAIN);
        m_Device->PrimaryGone();
        m_Device->Release();
        ReleaseSoundOutput();
    }
    // A later request for the primary buffer ORs in its flags, so asking again with DSBCAPS_CTRL3D
    // makes the listener available.
    void AddFlags(DWORD flags) { m_Flags |= flags; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (iid == IID_IDirectSoundBuffer)
        {
            AddRef();
            *out = static_cast<IDirectSoundBuffer*>(this);
            return DS_OK;
        }
        // The listener is offered only when some request for this buffer carried DSBCAPS_CTRL3D. A
        // new CListener is made for each query.
        if (iid == IID_IDirectSound3DListener && (m_Flags & DSBCAPS_CTRL3D))
        {
            *out = static_cast<IDirectSound3DListener*>(new (std::nothrow) CListener(m_Device, this));
            return *out ? DS_OK : DSERR_OUTOFMEMORY;
        }
        return DSERR_NOINTERFACE;
    }
    HRESULT GetCaps(DSBCAPS* caps) override
    {
        if (!caps || caps->dwSize != sizeof(DSBCAPS))
            return DSERR_INVALIDPARAM;
        caps->dwFlags = m_Flags | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = PRIMARY_BYTES;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        // Both cursors are the mixed frames in bytes, wrapped at PRIMARY_BYTES. For example, 3000
        // frames gives 12000 % 8820 = 3180.
        DWORD at = static_cast<DWORD>((GetMixedFrameCount() * 4) % PRIMARY_BYTES);
        if (play)
            *play = at;
        if (write)
            *write = at;
        return DS_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written) override
    {
        if (!format && !written)
            return DSERR_INVALIDPARAM;
        // Copies at most sizeAllocated bytes. With a null format, written gets the full record
        // size, which lets the caller ask for the size first.
        DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
        if (format)
            std::memcpy(format, &m_Format, n);
        if (written)
            *written = format ? n : sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        *volume = m_Volume;
        return DS_OK;
    }
    // The primary buffer has no pan, so it always reports the centre.
    HRESULT GetPan(LONG* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        *pan = 0;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        *frequency = m_Format.nSamplesPerSec;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = m_Playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT Initialize(IDirectSound*, const DSBUFFERDESC*) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_PRIOLEVELNEEDED; }
    // Only a looping play is accepted. The flag only changes what GetStatus reports.
    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        if (!(flags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        m_Playing = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(const WAVEFORMATEX* format) override
    {
        // The mixer's output stays 22050 Hz 16-bit stereo; the format is kept for GetFormat.
        if (!format || !IsPlayablePcm(*format) ||
            format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
            return DSERR_INVALIDPARAM;
        m_Format = *format;
        m_Format.cbSize = 0;
        return DS_OK;
    }
    // Needs DSBCAPS_CTRLVOLUME from some request for this buffer. The value is kept for GetVolume,
    // and its gain is handed to the mixer at once.
    HRESULT SetVolume(LONG volume) override
    {
        if (!(m_Flags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        m_Volume = volume;
        SetPrimaryGain(GainFromHundredths(volume));
        return DS_OK;
    }
    HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override
    {
        m_Playing = false;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

private:
    CDevice* m_Device;
    DWORD m_Flags;
    WAVEFORMATEX m_Format{};
    LONG m_Volume = 0;
    bool m_Playing = false;
};

// --- Secondary buffers ---

CSecondaryBuffer::CSecondaryBuffer(CDevice* device, std::shared_ptr<SampleStore> store, DWORD flags)
    : m_Device(device), m_Store(std::move(store)), m_Flags(flags)
{
    // Gains are computed before RegisterMixSource, so the first render already mixes with this
    // buffer's volume and pan.
    AcquireSoundOutput();
    m_Device->AddRef();
    m_Device->AddBuffer(this);
    UpdateGains();
    RegisterMixSource(this);
}

// Leaves the mixer first, before the device link and the sound output are given back.
CSecondaryBuffer::~CSecondaryBuffer()
{
    UnregisterMixSource(this);
    m_Device->RemoveBuffer(this);
    m_Device->Release();
    ReleaseSoundOutput();
}

HRESULT CSecondaryBuffer::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (iid == IID_IDirectSoundBuffer)
    {
        AddRef();
        *out = static_cast<IDirectSoundBuffer*>(this);
        return DS_OK;
    }
    // Only a DSBCAPS_CTRL3D buffer offers the 3D interface. A new C3DBuffer is made for each
    // query, and it holds a reference on this buffer.
    if (iid == IID_IDirectSound3DBuffer && Is3D())
    {
        *out = static_cast<IDirectSound3DBuffer*>(new (std::nothrow) C3DBuffer(this));
        return *out ? DS_OK : DSERR_OUTOFMEMORY;
    }
    return DSERR_NOINTERFACE;
}

HRESULT CSecondaryBuffer::GetCaps(DSBCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    // The flags as CreateSoundBuffer fixed them, with DSBCAPS_LOCSOFTWARE already added.
    caps->dwFlags = m_Flags;
    caps->dwBufferBytes = static_cast<DWORD>(m_Store->bytes.size());
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

// The write cursor is m_Position, the point the mixer has reached. The play cursor is moved back
// by the part of the last render not yet heard, wrapping when looping and stopping at 0 otherwise.
HRESULT CSecondaryBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    const uint64_t end = static_cast<uint64_t>(m_Store->frames) << 32;
    uint64_t writePos, playPos;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        writePos = playPos = m_Position;
        if (m_Playing)
        {
            // What is heard lags what was mixed by the part of the last render still to come.
            double notHeard = 1.0 - GetHeardFraction(m_LastSerial);
            // For example, a last advance of 2205 frames with a quarter heard moves back 0.75 ×
            // 2205 ≈ 1653 frames. From frame 1000 in a 4000-frame looping buffer, that gives (1000
            // + 4000 − 1653) % 4000 = 3347.
            uint64_t back = static_cast<uint64_t>(notHeard * static_cast<double>(m_LastAdvance));
            if (back <= playPos)
                playPos -= back;
            else
                playPos = m_Looping && end ? (playPos + end - back % end) % end : 0;
        }
    }
    // Whole frames times the block size give byte offsets, and the fraction is dropped; for
    // example, frame 3347 at 4 bytes is 13388.
    DWORD align = m_Store->format.nBlockAlign;
    if (play)
        *play = static_cast<DWORD>(playPos >> 32) * align;
    if (write)
        *write = static_cast<DWORD>(writePos >> 32) * align;
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written)
{
    if (!format && !written)
        return DSERR_INVALIDPARAM;
    DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
    if (format)
        std::memcpy(format, &m_Store->format, n);
    if (written)
        *written = format ? n : sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetVolume(LONG* volume)
{
    if (!volume)
        return DSERR_INVALIDPARAM;
    if (!(m_Flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_Lock);
    *volume = m_Volume;
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetPan(LONG* pan)
{
    if (!pan)
        return DSERR_INVALIDPARAM;
    if (!(m_Flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_Lock);
    *pan = m_Pan;
    return DS_OK;
}

HRESULT CSecondaryBuffer::GetFrequency(DWORD* frequency)
{
    if (!frequency)
        return DSERR_INVALIDPARAM;
    if (!(m_Flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_Lock);
    *frequency = m_Frequency ? m_Frequency : m_Store->format.nSamplesPerSec;
    return DS_OK;
}

// DSBSTATUS_LOCSOFTWARE is always set. Looping shows only while playing, and a lost buffer shows
// BUFFERLOST next to the rest.
HRESULT CSecondaryBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_Lock);
    DWORD s = DSBSTATUS_LOCSOFTWARE;
    if (m_Playing)
        s |= DSBSTATUS_PLAYING | (m_Looping ? DSBSTATUS_LOOPING : 0);
    if (m_Lost)
        s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return DS_OK;
}

// Hands out pointers into the shared samples themselves; no copy is made. DSBLOCK_FROMWRITECURSOR
// replaces offset with the write cursor, and DSBLOCK_ENTIREBUFFER replaces bytes with the whole
// size. A request that runs past the end wraps into part2 at the start of the samples.
HRESULT CSecondaryBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                               DWORD flags)
{
    const DWORD size = static_cast<DWORD>(m_Store->bytes.size());
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Lost)
            return DSERR_BUFFERLOST;
        if (flags & DSBLOCK_FROMWRITECURSOR)
            offset = static_cast<DWORD>(m_Position >> 32) * m_Store->format.nBlockAlign;
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size;
    // Zero bytes, more than the whole buffer, or an offset at or past the end are refused.
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    uint8_t* base = m_Store->bytes.data();
    // For example, with size 1000, offset 800 and bytes 500, part1 gets 200 bytes at 800 and part2
    // gets 300 bytes at the start. Without a part2 pointer, only the first 200 are given and
    // bytes2 is 0.
    DWORD first = std::min(bytes, size - offset);
    *part1 = base + offset;
    *bytes1 = first;
    if (part2)
        *part2 = bytes > first ? base : nullptr;
    if (bytes2)
        *bytes2 = part2 ? bytes - first : 0;
    return DS_OK;
}

// Nothing has to be copied back, because Lock gave out the samples themselves. Unlock only checks
// that each part lies inside the samples, and that a null part comes with zero bytes.
HRESULT CSecondaryBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2)
{
    const uint8_t* base = m_Store->bytes.data();
    const size_t size = m_Store->bytes.size();
    auto inside = [&](void* p, DWORD n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return !p ? n == 0 : q >= base && static_cast<size_t>(q - base) + n <= size;
    };
    if (!inside(part1, bytes1) || !inside(part2, bytes2))
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

// The position is kept, so Play after Stop resumes where it stopped. Clearing m_LastAdvance stops
// GetCurrentPosition from pulling back by a render from before this play. The priority is ignored.
HRESULT CSecondaryBuffer::Play(DWORD reserved1, DWORD, DWORD flags)
{
    if (reserved1 != 0)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Lost)
        return DSERR_BUFFERLOST;
    m_Playing = true;
    m_Looping = (flags & DSBPLAY_LOOPING) != 0;
    m_LastAdvance = 0;
    return DS_OK;
}

// A byte offset rounds down to its frame and is clamped to the last whole frame. For example,
// offset 10 at 4 bytes a frame gives frame 2. The fraction is cleared as well.
HRESULT CSecondaryBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= m_Store->bytes.size())
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_Lock);
    uint32_t frame = position / m_Store->format.nBlockAlign;
    m_Position = static_cast<uint64_t>(std::min(frame, m_Store->frames - 1)) << 32;
    m_LastAdvance = 0;
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetVolume(LONG volume)
{
    if (!(m_Flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    {
        // The lock is released before UpdateGains, which takes m_Lock itself; std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Volume = volume;
    }
    UpdateGains();
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetPan(LONG pan)
{
    if (!(m_Flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Pan = pan;
    }
    UpdateGains();
    return DS_OK;
}

HRESULT CSecondaryBuffer::SetFrequency(DWORD frequency)
{
    if (!(m_Flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Stored as given; GetFrequency and MixInto read a stored 0 as the store's rate.
    m_Frequency = frequency;
    return DS_OK;
}

HRESULT CSecondaryBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Only stops; the position stays for the next Play.
    m_Playing = false;
    return DS_OK;
}

// Fails only when the buffer is lost and Lose asked for failing restores. Otherwise it clears the
// lost flag without restarting play.
HRESULT CSecondaryBuffer::Restore()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Lost && m_RestoreFails)
        return DSERR_BUFFERLOST;
    m_Lost = false;
    return DS_OK;
}

void CSecondaryBuffer::Lose(bool restoreFails)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Lost = true;
    m_RestoreFails = restoreFails;
    m_Playing = false;
}

// Runs on the mixing thread and holds m_Lock for the whole render, so no setter can change the
// voice halfway through. Each call of the mix routine returns the frames it produced and moves
// run.position on. At the end, a one-shot voice stops and rewinds to 0, and a looping voice wraps
// modulo the length until the request is filled.
void CSecondaryBuffer::MixInto(int32_t* acc, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Playing)
        return;
    const SampleStore& store = *m_Store;
    const uint64_t end = static_cast<uint64_t>(store.frames) << 32;
    MixVoiceRun run;
    run.data = store.bytes.data();
    run.frames = store.frames;
    // The data after the last frame: the start when looping, none otherwise.
    run.after = m_Looping ? store.bytes.data() : nullptr;
    run.position = m_Position;
    run.step = MixStep(m_Frequency ? m_Frequency : store.format.nSamplesPerSec);
    run.gainLeft = m_GainLeft;
    run.gainRight = m_GainRight;
    MixVoiceRoutine mix = GetMixVoiceRoutine(store.format.wBitsPerSample, store.format.nChannels);

    // A new render serial starts a fresh advance. Further calls within the same render add to it,
    // so m_LastAdvance covers the whole last render.
    uint64_t serial = GetMixSerial();
    if (serial != m_LastSerial)
        m_LastAdvance = 0;
    m_LastSerial = serial;
    uint64_t advance = 0;
    uint32_t produced = 0;
    while (produced < frames)
    {
        uint64_t before = run.position;
        produced += mix(acc + 2 * produced, frames - produced, run);
        advance += run.position - before;
        // Still inside the samples, so the routine has simply filled its share.
        if (run.position < end)
            continue;
        if (!m_Looping)
        {
            m_Playing = false;
            run.position = 0;
            break;
        }
        // For example, 4100 frames into a 4000-frame loop becomes frame 100, fraction kept.
        run.position %= end;
    }
    m_Position = run.position;
    m_LastAdvance += advance;
}

CSecondaryBuffer* CSecondaryBuffer::Duplicate()
{
    auto* copy = new (std::nothrow) CSecondaryBuffer(m_Device, m_Store, m_Flags);
    if (!copy)
        return nullptr;
    {
        // scoped_lock takes both mutexes without a lock-order deadlock. The source could be mixing
        // while this runs.
        std::scoped_lock lock(m_Lock, copy->m_Lock);
        copy->m_Frequency = m_Frequency;
        copy->m_Volume = m_Volume;
        copy->m_Pan = m_Pan;
    }
    // The 3D records are main-thread state, so they are copied outside the locks.
    copy->m_3D = m_3D;
    copy->m_3DPending = m_3DPending;
    copy->UpdateGains();
    return copy;
}

DS3DBUFFER CSecondaryBuffer::Get3D()
{
    // While a change is deferred, setters and C3DBuffer's getters see it here before it is
    // applied.
    return m_3DHasPending ? m_3DPending : m_3D;
}

void CSecondaryBuffer::Set3D(const DS3DBUFFER& params, DWORD apply)
{
    m_3DPending = params;
    // dwSize is forced to the record size whatever the caller passed.
    m_3DPending.dwSize = sizeof(DS3DBUFFER);
    // A deferred change leaves m_3D and the gains as they are until CommitDeferred3D.
    if (apply == DS3D_DEFERRED)
    {
        m_3DHasPending = true;
        return;
    }
    m_3D = m_3DPending;
    m_3DHasPending = false;
    UpdateGains();
}

// The gains are always recomputed, because CDevice::CommitDeferred also calls this after
// committing a listener change.
void CSecondaryBuffer::CommitDeferred3D()
{
    if (m_3DHasPending)
        m_3D = m_3DPending;
    m_3DHasPending = false;
    UpdateGains();
}

void CSecondaryBuffer::UpdateGains()
{
    // Volume and pan are copied under the lock, the gains are worked out without it, and then they
    // are stored under the lock again, so the mixer waits only for the two stores.
    LONG volume, pan;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        volume = m_Volume;
        pan = m_Pan;
    }
    if (Is3D() && m_3D.dwMode != DS3DMODE_DISABLE)
    {
        const DS3DLISTENER& l = m_Device->Listener();
        D3DVECTOR origin{0.0f, 0.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
        // A head-relative buffer is placed from a listener at the origin facing +z, not from the
        // device's listener.
        bool relative = m_3D.dwMode == DS3DMODE_HEADRELATIVE;
        float gain, side;
        Emulate3DPercent(m_3D.vPosition, m_3D.flMinDistance, m_3D.flMaxDistance, relative ? origin : l.vPosition,
                         relative ? ahead : l.vOrientFront, &gain, &side);
        float dx = m_3D.vPosition.x - (relative ? 0.0f : l.vPosition.x);
        float dy = m_3D.vPosition.y - (relative ? 0.0f : l.vPosition.y);
        float dz = m_3D.vPosition.z - (relative ? 0.0f : l.vPosition.z);
        // With DSBCAPS_MUTE3DATMAXDISTANCE, a source beyond the maximum distance gets zero gain,
        // which becomes DSBVOLUME_MIN below.
        if ((m_Flags & DSBCAPS_MUTE3DATMAXDISTANCE) && std::sqrt(dx * dx + dy * dy + dz * dz) > m_3D.flMaxDistance)
            gain = 0.0f;
        // The distance gain turns into an attenuation added to the set volume, never below the
        // minimum. For example, 50 percent gives −2000 × log10(2) ≈ −602, so a volume of 0 becomes
        // −602.
        volume = std::max<LONG>(DSBVOLUME_MIN, volume + PercentToHundredths(static_cast<int32_t>(gain)));
        int32_t p = static_cast<int32_t>(side);
        // A positive side percent pans right and a negative one pans left, more for a larger side.
        // For example, 60 gives −PercentToHundredths(40) = 795, and −60 gives −795.
        pan = p > 0 ? -PercentToHundredths(100 - p) : p < 0 ? PercentToHundredths(100 + p) : 0;
    }
    int32_t left, right;
    GainsFromVolumePan(volume, pan, &left, &right);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_GainLeft = left;
    m_GainRight = right;
}

// --- The device ---

HRESULT CDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer)
{
    // Checks, in order: the output pointer, aggregation, the description's size, then the
    // cooperative level.
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Both the shorter DSBUFFERDESC_SIZE description and the full struct are accepted.
    if (!desc || (desc->dwSize != DSBUFFERDESC_SIZE && desc->dwSize != sizeof(DSBUFFERDESC)))
        return DSERR_INVALIDPARAM;
    if (m_Level == 0)
        return DSERR_PRIOLEVELNEEDED;
    // The primary buffer takes neither a size nor a format. Each request hands out the same object
    // with one more reference and adds its flags to it.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
    {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        if (m_Primary)
        {
            m_Primary->AddFlags(desc->dwFlags);
            m_Primary->AddRef();
        }
        else if (!(m_Primary = new (std::nothrow) CPrimaryBuffer(this, desc->dwFlags)))
            return DSERR_OUTOFMEMORY;
        *out = m_Primary;
        return DS_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!f)
        return DSERR_INVALIDPARAM;
    if (!IsPlayablePcm(*f))
        return DSERR_BADFORMAT;
    // The size must lie within the DirectSound limits and hold at least one whole frame.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < f->nBlockAlign)
        return DSERR_INVALIDPARAM;
    std::shared_ptr<SampleStore> store;
    try
    {
        store = std::make_shared<SampleStore>();
        // Filled with silence: 0x80 is the midpoint of unsigned 8-bit samples, and 0 is silence
        // for 16-bit.
        store->bytes.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0);
    }
    catch (const std::bad_alloc&)
    {
        return DSERR_OUTOFMEMORY;
    }
    store->format = *f;
    store->format.cbSize = 0;
    // The byte rate is recomputed from the rate and block size instead of being taken from the
    // caller.
    store->format.nAvgBytesPerSec = f->nSamplesPerSec * f->nBlockAlign;
    // Truncates; for example, 1001 bytes at 4 bytes a frame makes 250 frames.
    store->frames = desc->dwBufferBytes / f->nBlockAlign;
    // Hardware and static placement are dropped, and every secondary buffer reports software
    // placement.
    DWORD flags = (desc->dwFlags & ~(DSBCAPS_LOCHARDWARE | DSBCAPS_STATIC)) | DSBCAPS_LOCSOFTWARE;
    auto* buffer = new (std::nothrow) CSecondaryBuffer(this, std::move(store), flags);
    if (!buffer)
        return DSERR_OUTOFMEMORY;
    *out = buffer;
    return DS_OK;
}

HRESULT CDevice::GetCaps(DSCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    // Only the flags, the secondary rate range and one primary buffer are filled in; every other
    // count stays zero.
    std::memset(caps, 0, sizeof(DSCAPS));
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

// Only secondary buffers of this library can be duplicated; a primary buffer or a foreign object
// gets DSERR_INVALIDCALL. The copy joins the original's device.
HRESULT CDevice::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    auto* source = dynamic_cast<CSecondaryBuffer*>(original);
    if (!source)
        return DSERR_INVALIDCALL;
    CSecondaryBuffer* copy = source->Duplicate();
    if (!copy)
        return DSERR_OUTOFMEMORY;
    *out = copy;
    return DS_OK;
}
} // namespace

// The default device comes first, with a null GUID and an empty module, then each extra device in
// order. A callback answering false stops the listing, and the result is DS_OK either way.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context)
{
    if (!callback)
        return DSERR_INVALIDPARAM;
    if (!callback(nullptr, DEFAULT_DEVICE_NAME, "", context))
        return DS_OK;
    for (SoundDeviceForTest& d : ExtraDevices())
        if (!callback(&d.guid, d.description, d.module, context))
            break;
    return DS_OK;
}

// A null GUID opens the default device. A non-null one must match an extra device, and any
// matching entry that is not openable makes the call fail with DSERR_NODRIVER.
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, void* outer)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (device)
    {
        bool found = false;
        for (const SoundDeviceForTest& d : ExtraDevices())
            if (d.guid == *device)
            {
                if (!d.openable)
                    return DSERR_NODRIVER;
                found = true;
            }
        if (!found)
            return DSERR_NODRIVER;
    }
    auto* object = new (std::nothrow) CDevice;
    if (!object)
        return DSERR_OUTOFMEMORY;
    *out = object;
    return DS_OK;
}

namespace
{
// dsound.dll's function, for the programs that look it up by name.
[[maybe_unused]] const bool g_exportsRegistered = [] {
    // Runs during static initialisation, so the export is registered before any program looks it
    // up by name.
    RegisterSystemLibraryExport("dsound.dll", "DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate));
    return true;
}();
} // namespace

// Distance uses all three axes, but side and behind use only the horizontal x and z of the front
// vector; a front with no x and z counts as +x. Gain is 100 inside the minimum distance, min × 100
// / distance up to the maximum, and held there beyond it; a source behind gets 95 percent of that.
// For example, a listener at the origin facing +z and a source at (1, 0, 0) with minimum 1 give
// side −1, pan +100 and gain 100.
void Emulate3DPercent(const D3DVECTOR& s, float mn, float mx, const D3DVECTOR& l, const D3DVECTOR& f,
                      float* gainPercent, float* panPercent)
{
    float dx = s.x - l.x, dy = s.y - l.y, dz = s.z - l.z;
    float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    float fx = f.x == 0.0f && f.z == 0.0f ? 1.0f : f.x;
    float len = std::sqrt(fx * fx + f.z * f.z);
    float side = (fx * dz - f.z * dx) / len;
    // A source on the listener divides by this tiny distance instead of zero; its side is then 0,
    // so its pan is 0.
    if (dist == 0.0f)
        dist = 0.00005f;
    float behind = -(f.x * dx + f.z * dz) / (len * dist);
    float k;
    if (dist < mn)
        k = 100.0f;
    else if (dist < mx)
        k = mn * 100.0f / dist;
    else if (mx != 0.0f)
        k = mn * 100.0f / mx;
    else
        k = 0.0f;
    if (behind > 0.0f)
        k = k * 0.95f;
    *gainPercent = k;
    *panPercent = -100.0f * side / dist;
}

// Turns a loudness percent into volume hundredths. Zero, negative or NaN gives DSBVOLUME_MIN, and
// 100 or more gives 0. Otherwise it is −2000 × log10(100 / percent), truncated toward zero; for
// example, 10 percent is −2000.
LONG PercentToHundredths(float percent)
{
    if (!(percent > 0.0f))
        return DSBVOLUME_MIN;
    if (percent >= 100.0f)
        return 0;
    return static_cast<LONG>(-2000.0 * std::log10(100.0 / percent));
}

void SetExtraSoundDevices(const SoundDeviceForTest* devices, int count)
{
    // Copies the entries; a zero or negative count empties the list.
    ExtraDevices().assign(devices, devices + (count > 0 ? count : 0));
}

// Objects that are not secondary buffers of this library are ignored.
void LoseSoundBuffer(IDirectSoundBuffer* buffer, bool restoreFails)
{
    if (auto* b = dynamic_cast<CSecondaryBuffer*>(buffer))
        b->Lose(restoreFails);
}
