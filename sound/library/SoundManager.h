// The sound library: an in-house layer over DirectSound through which every sound of the game
// is played.
//
// One class, CSoundManager, of which the program keeps one static object. It lists the sound
// devices and opens one with a looping 22050 Hz 16-bit stereo primary buffer; loads whole
// sounds through the caller's reader callbacks (or reads WAV files itself, also out of a
// big-file archive through the "VBFM" I/O procedure); plays them in 2D or 3D on secondary
// buffers kept in a table and shared as a pool (an idle buffer of the sound plays again, a
// playing one is duplicated, and past a byte threshold the idle buffer started longest ago is
// recycled); controls what plays at four levels (a buffer, every instance of a sound, one
// instance number, a stream); positions sounds through 3D parameter blocks and one listener,
// with DirectSound's 3D or an emulation by volume and pan; and forwards every DirectSound
// method it uses through one member each, for the flat interface.
//
// Conventions of every operation: it clears the last error first; it answers non-zero (as a
// rule 1) or a pointer on success, and 0 or null on failure with a code (SOUND_ERROR_*) and a
// detail in the last error: the failing platform result, the position of a refused argument
// (1 for the first), or 0. Records passed in begin with a tag that is checked (-1360). Nothing
// is thrown and nothing is logged: callers log GetErrorText.
//
// Instance numbers: a play answers the number of its buffer, made of the buffer's table index
// (low 16 bits) and a generation of that table slot (bits 16 to 30) that changes every time the
// slot is given to another play; a number whose generation is gone is refused as unavailable
// (-1510) and never reaches the play that replaced it.
#pragma once
#include "platform/sound/DirectSound.h"
#include "platform/system/Timer.h"
#include "platform/system/Types.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CBigFile;
class CCriticalSection;
class CEvent;
class CSoundManager;
struct MMIOINFO;
struct MmioFile;

constexpr int32_t SOUND_LIBRARY_VERSION = 110008;
constexpr const char* SOUND_LIBRARY_BANNER = "Vexo Sound Library Version 1.10.0 (DX8 SDK compiled)";

// Record tags.
constexpr int32_t SOUND_TAG_DEVICE = 24;
constexpr int32_t SOUND_TAG_3D = 68;
constexpr int32_t SOUND_TAG_STREAM = 84;
constexpr int32_t SOUND_TAG_LISTENER = 88;
constexpr int32_t SOUND_TAG_LOADED = 96;
constexpr int32_t SOUND_TAG_BUFFER = 132;

// Last error codes.
enum SoundError : int32_t
{
    SOUND_ERROR_ALREADY_OPEN = -1010,
    SOUND_ERROR_NOT_OPEN_TO_CLOSE = -1020,
    SOUND_ERROR_CREATE = -1030,
    SOUND_ERROR_COOPERATIVE_LEVEL = -1040,
    SOUND_ERROR_PRIMARY_FORMAT = -1050,
    SOUND_ERROR_NOT_OPEN = -1060,
    SOUND_ERROR_NO_PRIMARY = -1070,
    SOUND_ERROR_ENUMERATE = -1080,
    SOUND_ERROR_PRIMARY_CREATE = -1090,
    SOUND_ERROR_OPEN_FILE = -1100,
    SOUND_ERROR_READ_FILE = -1110,
    SOUND_ERROR_MEMORY = -1120,
    SOUND_ERROR_FATAL = -1130,
    SOUND_ERROR_LOCK = -1140,
    SOUND_ERROR_UNLOCK = -1150,
    SOUND_ERROR_STATUS = -1160,
    SOUND_ERROR_LOST = -1170,
    SOUND_ERROR_ALLOCATE = -1180,
    SOUND_ERROR_PLAY = -1190,
    SOUND_ERROR_DIALOG = -1200,
    SOUND_ERROR_STOP = -1210,
    SOUND_ERROR_VOLUME = -1220,
    SOUND_ERROR_PAN = -1230,
    SOUND_ERROR_FREQUENCY = -1240,
    SOUND_ERROR_SET_POSITION = -1250,
    SOUND_ERROR_GET_POSITION = -1260,
    SOUND_ERROR_CAPS = -1270,
    SOUND_ERROR_SPEAKERS = -1280,
    SOUND_ERROR_3D_INTERFACE = -1290,
    SOUND_ERROR_PROPERTY_INTERFACE = -1300,
    SOUND_ERROR_PROPERTY = -1310,
    SOUND_ERROR_NOT_3D = -1320,
    SOUND_ERROR_NOTIFY_INTERFACE = -1330,
    SOUND_ERROR_NOTIFY = -1340,
    SOUND_ERROR_NO_DIRECTSOUND = -1350,
    SOUND_ERROR_ARGUMENT = -1360,
    SOUND_ERROR_USER_INFO = -1370,
    SOUND_ERROR_USER_READ = -1380,
    SOUND_ERROR_NO_LISTENER = -1390,
    SOUND_ERROR_COORDINATES = -1400,
    SOUND_ERROR_VERSION = -1410,
    SOUND_ERROR_VERSION_RESOURCE = -1420,
    SOUND_ERROR_NOT_INSTALLED = -1430,
    SOUND_ERROR_VERSION_DETAIL = -1440,
    SOUND_ERROR_PERCENT = -1450,
    SOUND_ERROR_CRITICAL_SECTION = -1460,
    SOUND_ERROR_RESUME = -1470,
    SOUND_ERROR_PAUSE = -1480,
    SOUND_ERROR_FORMAT = -1490,
    SOUND_ERROR_BUFFER_CAPS = -1500,
    SOUND_ERROR_UNAVAILABLE = -1510,
    SOUND_ERROR_IO_PROC = -1520,
};

// Open flags.
enum : uint32_t
{
    SOUND_OPEN_3D = 0x1,
    SOUND_OPEN_2D = 0x2,
    SOUND_OPEN_KEEP_INSTANCES = 0x10,
    SOUND_OPEN_EMULATE_3D = 0x20,
    SOUND_OPEN_NO_LIST_THREAD = 0x40,
    SOUND_OPEN_LIST_TIMER = 0x80,
    SOUND_OPEN_SOFTWARE = 0x200000,
    SOUND_OPEN_NO_3D_MUTE = 0x400000,
};

// Buffer requests (the kind of buffer the pool and the creation operations are asked for).
enum : uint32_t
{
    SOUND_REQUEST_3D = 0x1,
    SOUND_REQUEST_2D = 0x2,
    SOUND_REQUEST_TIMED_LIST = 0x8,
    SOUND_REQUEST_EMULATED_3D = 0x20,
};

// Play flags, and the state bits of a buffer record.
enum : uint32_t
{
    SOUND_PLAY_LOOP = 0x1,
    SOUND_PLAY_DEFAULTS = 0x2,
    SOUND_BUFFER_STREAM_LOOP = 0x8,
    SOUND_BUFFER_STREAMING = 0x10,
    SOUND_BUFFER_PAUSED = 0x40,
    SOUND_BUFFER_NOT_REUSABLE = 0x80,
    SOUND_BUFFER_TIMED_LIST = 0x100,
    SOUND_BUFFER_HELD = 0x80000,
    SOUND_BUFFER_EMULATED_3D = 0x100000,
    SOUND_PLAY_HELD = SOUND_BUFFER_NOT_REUSABLE | SOUND_BUFFER_HELD,
};

// Stream flags (all of them are also play flags of the ring or of the whole sound).
enum : uint32_t
{
    SOUND_STREAM_LOOP = 0x1,
    SOUND_STREAM_DEFAULTS = 0x2,
    SOUND_STREAM_LOOP_MARK = 0x8,
    SOUND_STREAM_BUFFERING = 0x20,  // the manager's part count and size (SetStreamBuffering)
    SOUND_STREAM_OWNS_USER = 0x400, // set by the library: the user value is a reader it frees
};

// Loaded-sound flags of the library (the other bits are the caller's).
enum : uint32_t
{
    SOUND_LOAD_LAZY = 0x200,
    SOUND_LOAD_OWNS_USER = 0x400,
    SOUND_LOAD_WRITER = 0x40000,
};

// Coordinate systems.
enum : int32_t
{
    SOUND_COORDINATES_NONE = 1,
    SOUND_COORDINATES_NEGATE_Y = 2,
    SOUND_COORDINATES_FUNCTION = 4,
};

// Reader callbacks (the user value comes last).
using SoundInfoProc = int32_t (*)(const char* name, uint32_t* bytes, uint32_t* samplesPerSec, uint32_t* bits,
                                  uint32_t* channels, void* user);
using SoundReadProc = int32_t (*)(void* buffer, uint32_t bytes, void* user);
using SoundCloseProc = void (*)(void* user);
using SoundWriteProc = void (*)(void* locked, const void* data, uint32_t bytes, void* user);
// origin 1 from the start, 2 from the current position, 4 from the end; the new position or -1.
using SoundSeekProc = int32_t (*)(int32_t offset, int32_t origin, void* user);
// (manager, the buffer record or stream, value): an item's callback gets its buffer and the
// item's value; a stream notification gets the stream and the stream's user value (which is why
// the value is pointer-sized).
using TimedProc = void (*)(CSoundManager* manager, void* record, uintptr_t value);
using CoordinateProc = void (*)(D3DVECTOR* vector);

struct SoundDevice
{
    int32_t tag;
    GUID* guid; // null for the default device
    char* description;
    char* module;
    DSCAPS* caps; // null when they could not be read
    DWORD speakerConfig;
};

struct LoadedSound
{
    int32_t tag;
    char* name;
    uint8_t* data; // size + 16 bytes; null for a lazy sound outside a buffer fill
    DSBUFFERDESC desc;
    int32_t slotCount;
    int32_t instanceCount;
    int32_t* slots; // buffer-table indexes, -1 free
    SoundInfoProc info;
    SoundReadProc read;
    SoundCloseProc close;
    struct
    {
        SoundInfoProc info;
        SoundReadProc read;
        SoundCloseProc close;
        SoundWriteProc write;
    } writer;
    void* user;
    uint32_t flags;
};

struct Sound3DParams
{
    int32_t tag;
    DS3DBUFFER params;
};

struct TimedItem
{
    uint32_t flags; // 0x1 a percentage of the owner sound's size, 0x2 bytes
    int32_t position;
    TimedProc callback;
    void* user;
    uint32_t value;
};

struct SoundBuffer
{
    int32_t tag;
    IDirectSoundBuffer* buffer;
    // Read by the timed-list ticks on their own thread while the caller's thread changes it.
    std::atomic<uint32_t> flags;
    LoadedSound* owner;
    IDirectSound3DBuffer* buffer3D;
    IKsPropertySet* propertySet;
    // Timed list (under the manager's list lock).
    uint8_t listActive;
    int32_t currentItem;
    int32_t itemCount;
    TimedItem* items;
    HANDLE thread; // the worker thread, null when there is none
    // The 3D emulation's copy of the block.
    Sound3DParams params3D;
    uint32_t startTime;
    CEvent* doneEvent; // set by the worker thread when it ends
    CEvent* stopEvent; // set to end the list
    CSoundManager* manager;
    uint32_t timerId;
    // The list has seen its buffer play (a buffer without loop that has stopped since has played
    // to its end), and the list has started over and waits for the play cursor to come round.
    uint8_t listSawPlaying;
    uint8_t listWaitsForWrap;
    // Bytes this buffer added to the manager's total when it was created (0 for a duplicate).
    uint32_t countedBytes;
};

struct StreamNotifications
{
    TimedProc end;
    TimedProc loop;
    TimedProc refill;
};

struct SoundStream
{
    int32_t tag;
    SoundBuffer* ring;
    uint32_t dataStart;
    int32_t total;
    int32_t consumed;
    int32_t passesLeft;
    int32_t partCount;
    int32_t partSize;
    uint8_t* scratch;
    uint32_t flags;
    LoadedSound* shortSound;
    SoundInfoProc info;
    SoundReadProc read;
    SoundSeekProc seek;
    SoundCloseProc close;
    void* user;
    StreamNotifications notify;
    uint32_t ringDuration;
    uint32_t lastRefill;
};

// The record of SetStreamInfo, in its order.
struct SoundStreamInfo
{
    uint32_t dataStart;
    int32_t total;
    int32_t consumed;
    SoundInfoProc info;
    SoundReadProc read;
    SoundSeekProc seek;
    SoundCloseProc close;
    TimedProc end;
    TimedProc loop;
    TimedProc refill;
    void* user;
};

// The EAX 1.0 listener values, in the order of the property that sets them all.
struct EaxListenerValues
{
    uint32_t environment;
    float volume;
    float decayTime;
    float damping;
};

struct ListenerBlock
{
    int32_t tag;
    IDirectSound3DListener* listener;
    DS3DLISTENER params;
    EaxListenerValues eax;
};

// Out record of the format queries.
struct SoundBufferFormat
{
    WAVEFORMATEX format;
    DSBCAPS caps;
};

// The reader context of the library's WAV files.
struct SoundReader
{
    MmioFile* file;
    struct Chunk
    {
        DWORD ckid, cksize, fccType, dwDataOffset, dwFlags;
    } riff, sub;
    uint32_t formatSize;
    uint32_t dataSize;
    uint8_t format[20];
    CSoundManager* manager;
    CBigFile* archive;
    uint8_t firstOpen;
};

class CSoundManager
{
public:
    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // --- Manager: version, errors, devices, opening ---
    int32_t Initialize(int32_t version, int32_t check);
    const char* GetVersionText();
    void SetDebugTrace(int32_t flag) { m_TraceFlag = flag; }
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t GetLastErrorCode() const { return m_LastError; }
    const char* GetErrorText() { return FormatError(m_LastError, m_LastErrorDetail); }
    // The text of a code and detail, in a buffer of 256 characters shared by every call.
    static const char* FormatError(int32_t code, uint32_t detail);
    int32_t GetDSoundVersion(char** text, int32_t** numbers);
    int32_t ParseVersion(const char* text, int32_t** numbers);
    int32_t EnumerateDevices();
    int32_t GetDeviceCount() const { return m_DeviceCount; }
    SoundDevice* GetDevice(int32_t index);
    int32_t GetDeviceCaps(SoundDevice* device);
    int32_t GetSpeakerConfig(DWORD* config);
    int32_t SetSpeakerConfig(DWORD config);
    int32_t Open(HWND window, SoundDevice* device, uint32_t flags);
    int32_t Close();
    void ResetState();
    void ReleaseResources();
    int32_t SetCooperativeLevel(HWND window, DWORD level);
    int32_t CreatePrimaryBuffer(uint32_t flags);
    int32_t SetPrimaryFormat(DWORD samplesPerSec, WORD bits, WORD channels);

    // Settings and accessors.
    int32_t SetTimerPeriod(uint32_t ms);
    int32_t SetPanInversion(int32_t flag);
    int32_t SetVolumeScale(int32_t scale);
    int32_t SetStreamBuffering(int32_t partCount, int32_t partSize);
    int32_t ResetStreamBuffering();
    const char* GetDSoundVersionText() const { return m_DSoundVersionText; }
    const int32_t* GetDSoundVersionNumbers() const { return m_DSoundVersionNumbers; }
    int32_t GetBufferBytes() const { return m_BufferBytes; }
    uint32_t& ReuseThreshold() { return m_ReuseThreshold; }
    int32_t GetBufferCount() const { return m_BufferTableSize; }
    HWND GetWindow() const { return m_Window; }
    IDirectSound* GetDirectSound() const { return m_DirectSound; }
    IDirectSound3DListener* GetListener() const { return m_Listener.listener; }
    static IDirectSoundBuffer* GetDirectSoundBuffer(SoundBuffer* b) { return b ? b->buffer : nullptr; }
    static IDirectSound3DBuffer* Get3DBuffer(SoundBuffer* b) { return b ? b->buffer3D : nullptr; }
    static IKsPropertySet* GetPropertySet(SoundBuffer* b) { return b ? b->propertySet : nullptr; }

    // --- Loaded sounds, buffers and instances ---
    int32_t LoadSound(const char* name, LoadedSound* sound, SoundInfoProc info, SoundReadProc read,
                      SoundCloseProc close, void* user, uint32_t flags);
    int32_t LoadSoundWithWriter(const char* name, LoadedSound* sound, SoundInfoProc info, SoundReadProc read,
                                SoundCloseProc close, SoundWriteProc write, void* user, uint32_t flags);
    int32_t LoadSoundData(LoadedSound* sound, int32_t reopen);
    int32_t FreeSoundData(LoadedSound* sound);
    int32_t LoadBufferData(SoundBuffer* buffer, LoadedSound* sound);
    int32_t UnloadSound(LoadedSound* sound);
    int32_t FillBufferDesc(DSBUFFERDESC* desc, uint32_t bytes, uint32_t samplesPerSec, uint32_t bits,
                           uint32_t channels);

    int32_t SetPlayParameters(int32_t pan, int32_t volume, int32_t frequency, int32_t position);
    int32_t ResetPlayParameters();
    int32_t Play2D(LoadedSound* sound, uint32_t playFlags);
    int32_t Play3D(LoadedSound* sound, Sound3DParams* block, uint32_t playFlags);
    int32_t PlayLoadedSound(LoadedSound* sound, uint32_t playFlags, int32_t* instance);
    int32_t PlayLoadedSound3D(LoadedSound* sound, Sound3DParams* block, uint32_t playFlags, int32_t* instance);
    int32_t PlayBuffer(SoundBuffer* buffer, uint32_t playFlags, uint32_t keep);
    int32_t GetLastInstance() const { return m_LastInstance; }

    int32_t ReleaseInstance(int32_t instance);
    int32_t FreeAllInstances(int32_t* instances, int32_t* count, int32_t capacity);
    int32_t AddInstance(SoundBuffer* buffer, LoadedSound* sound);
    int32_t RemoveInstance(SoundBuffer* buffer, LoadedSound* sound);
    int32_t GetInstanceIndex(SoundBuffer* buffer);

    SoundBuffer* GetBuffer(LoadedSound* sound, uint32_t request);
    SoundBuffer* FindReadyBuffer(LoadedSound* sound, uint32_t request);
    SoundBuffer* FindSimilarBuffer(LoadedSound* sound, uint32_t request);
    SoundBuffer* FindOldestFreeBuffer();
    SoundBuffer* FindFirstBuffer(uint32_t request);
    int32_t IsBuffer3D(SoundBuffer* buffer);
    SoundBuffer* AddBuffer(SoundBuffer* record);
    static SoundBuffer* InitBufferRecord(SoundBuffer* record);
    SoundBuffer* CreateRawBuffer(int32_t bytes, uint32_t samplesPerSec, uint32_t bits, uint32_t channels,
                                 uint32_t request);
    int32_t CreateBufferForSound(LoadedSound* sound, SoundBuffer* buffer, uint32_t request);
    int32_t CreateBufferFromDesc(DSBUFFERDESC* desc, SoundBuffer* buffer, uint32_t request);
    int32_t DuplicateBuffer(SoundBuffer* buffer, SoundBuffer* source, uint32_t request);
    int32_t ReleaseBuffer(SoundBuffer* buffer);
    int32_t WriteBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source);
    int32_t WriteBufferWith(SoundBuffer* buffer, SoundWriteProc write, uint32_t bytes, const void* data, void* user);

    // --- Controls: buffer, sound, instance and stream levels ---
    static int32_t PercentToDb(int32_t min, int32_t max, int32_t value);
    static int32_t PanPercentToDb(int32_t min, int32_t max, int32_t value);

    int32_t StopBuffer(SoundBuffer* buffer);
    int32_t PauseBuffer(SoundBuffer* buffer);
    int32_t ResumeBuffer(SoundBuffer* buffer);
    int32_t SetBufferVolume(SoundBuffer* buffer, int32_t volume);
    int32_t SetBufferPan(SoundBuffer* buffer, int32_t pan);
    int32_t SetBufferFrequency(SoundBuffer* buffer, int32_t frequency);
    int32_t SetBufferPosition(SoundBuffer* buffer, uint32_t position);
    int32_t GetBufferPosition(SoundBuffer* buffer, DWORD* position);
    int32_t IsBufferFree(SoundBuffer* buffer);
    int32_t IsBufferPlaying(SoundBuffer* buffer);
    int32_t GetBufferFormat(SoundBuffer* buffer, SoundBufferFormat* format);

    int32_t StopInstances(LoadedSound* sound);
    int32_t PauseInstances(LoadedSound* sound);
    int32_t ResumeInstances(LoadedSound* sound);
    int32_t SetInstancesVolume(LoadedSound* sound, int32_t volume);
    int32_t SetInstancesPan(LoadedSound* sound, int32_t pan);
    int32_t SetInstancesFrequency(LoadedSound* sound, int32_t frequency);
    int32_t SetInstancesPosition(LoadedSound* sound, uint32_t position);
    int32_t IsSoundPlaying(LoadedSound* sound);

    int32_t StopInstance(int32_t instance);
    int32_t PauseInstance(int32_t instance);
    int32_t ResumeInstance(int32_t instance);
    int32_t SetInstanceVolume(int32_t instance, int32_t volume);
    int32_t SetInstancePan(int32_t instance, int32_t pan);
    int32_t SetInstanceFrequency(int32_t instance, int32_t frequency);
    int32_t SetInstancePosition(int32_t instance, uint32_t position);
    int32_t GetInstancePosition(int32_t instance, DWORD* position);
    // A looping instance plays on from where it is to its end, and stops there.
    int32_t EndInstanceLoop(int32_t instance);
    int32_t IsInstancePlaying(int32_t instance);
    int32_t GetInstanceFormat(int32_t instance, SoundBufferFormat* format);

    int32_t StopSound(SoundStream* stream);
    int32_t PauseSound(SoundStream* stream);
    int32_t ResumeSound(SoundStream* stream);
    int32_t SetStreamVolume(SoundStream* stream, int32_t volume);
    int32_t SetStreamPan(SoundStream* stream, int32_t pan);
    int32_t SetFrequency(SoundStream* stream, int32_t frequency);
    int32_t IsStreamPlaying(SoundStream* stream);
    int32_t GetStreamFormat(SoundStream* stream, SoundBufferFormat* format);

    // --- Timed lists (TimedLists.cpp) ---
    int32_t StartTimedList(SoundBuffer* buffer, int32_t count, TimedItem* items);
    void TickTimedList(SoundBuffer* buffer);
    // Ends the list: its worker thread or timer first (waiting for a tick under way), then
    // ReleaseTimedList. Answers 1.
    int32_t StopTimedList(SoundBuffer* buffer);
    // Frees the list of a buffer whose worker thread has ended. A tick that is under way on the
    // timer thread ends before this returns; no later tick touches the buffer.
    void ReleaseTimedList(SoundBuffer* buffer);
    int32_t UpdateTimedLists();
    static void TimedListThread(SoundBuffer* buffer);
    static void TimedListTimerProc(UINT id, UINT message, DWORD_PTR buffer, DWORD_PTR, DWORD_PTR);

    // --- Streams and fire-and-forget sounds (Streams.cpp) ---
    int32_t CreateStream(const char* name, uint32_t flags, SoundStream** stream, SoundInfoProc info,
                         SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user);
    int32_t CreateStream3D(const char* name, Sound3DParams* block, uint32_t flags, SoundStream** stream,
                           SoundInfoProc info, SoundReadProc read, SoundSeekProc seek, SoundCloseProc close,
                           void* user);
    int32_t CreateStreamWithCallbacks(const StreamNotifications* notifications, const char* name, uint32_t flags,
                                      SoundStream** stream, SoundInfoProc info, SoundReadProc read,
                                      SoundSeekProc seek, SoundCloseProc close, void* user);
    int32_t CreateStream3DWithCallbacks(const StreamNotifications* notifications, const char* name,
                                        Sound3DParams* block, uint32_t flags, SoundStream** stream,
                                        SoundInfoProc info, SoundReadProc read, SoundSeekProc seek,
                                        SoundCloseProc close, void* user);
    int32_t DestroyStream(SoundStream* stream);
    int32_t GetStreamSize(SoundStream* stream, int32_t* size);
    int32_t GetStreamPosition(SoundStream* stream, int32_t* position);
    int32_t SetStreamInfo(SoundStream* stream, const SoundStreamInfo* info);
    static void StreamRefillCallback(CSoundManager* manager, void* ring, uintptr_t value);
    static void StreamEndCallback(CSoundManager* manager, void* ring, uintptr_t value);
    int32_t PlayOnce(const char* name, SoundInfoProc info, SoundReadProc read, SoundCloseProc close, void* user);
    int32_t PlayOnceFile(const char* name);
    static void PlayOnceEnd(CSoundManager* manager, void* buffer, uintptr_t value);

    // --- 3D parameters, listener and environment ---
    int32_t Init3DParams(Sound3DParams* block);
    int32_t Init3DParamsOriented(Sound3DParams* block);
    int32_t Set3DPosition(Sound3DParams* block, float x, float y, float z);
    int32_t Set3DPosition(Sound3DParams* block, const D3DVECTOR* v);
    int32_t Set3DVelocity(Sound3DParams* block, float x, float y, float z);
    int32_t Set3DVelocity(Sound3DParams* block, const D3DVECTOR* v);
    int32_t Set3DConeOrientation(Sound3DParams* block, float x, float y, float z);
    int32_t Set3DConeOrientation(Sound3DParams* block, const D3DVECTOR* v);
    int32_t Set3DConeAngles(Sound3DParams* block, DWORD inside, DWORD outside);
    int32_t Set3DConeOutsideVolume(Sound3DParams* block, int32_t percentage);
    int32_t Set3DConeOutsideVolumeDb(Sound3DParams* block, int32_t hundredths);
    int32_t Set3DMinDistance(Sound3DParams* block, float distance);
    int32_t Set3DMaxDistance(Sound3DParams* block, float distance);
    int32_t Set3DMode(Sound3DParams* block, DWORD mode);
    int32_t SetBuffer3D(SoundBuffer* buffer, Sound3DParams* block);
    int32_t SetInstances3D(LoadedSound* sound, Sound3DParams* block);
    int32_t SetInstance3D(int32_t instance, Sound3DParams* block);
    int32_t SetStream3D(SoundStream* stream, Sound3DParams* block);

    int32_t ResetListener();
    int32_t SetListenerPosition(float x, float y, float z);
    int32_t SetListenerPosition(const D3DVECTOR* v);
    int32_t SetListenerVelocity(float x, float y, float z);
    int32_t SetListenerVelocity(const D3DVECTOR* v);
    int32_t SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz);
    int32_t SetListenerOrientation(const D3DVECTOR* front, const D3DVECTOR* top);
    int32_t SetListenerDistanceFactor(float factor);
    int32_t SetListenerRolloffFactor(float factor);
    int32_t SetListenerDopplerFactor(float factor);
    int32_t CommitListener();
    int32_t SetCoordinateSystem(int32_t kind, CoordinateProc function);

    int32_t ProbeEax(SoundBuffer* buffer);
    int32_t GetEaxLevel() const;
    int32_t SetEaxListener(const EaxListenerValues* values);
    int32_t SetEaxEnvironment(uint32_t environment);
    int32_t SetEaxVolume(float volume);
    int32_t SetEaxDecayTime(float time);
    int32_t SetEaxDamping(float damping);
    int32_t SetBufferReverbMix(SoundBuffer* buffer, float mix);
    int32_t SetInstancesReverbMix(LoadedSound* sound, float mix);
    int32_t SetInstanceReverbMix(int32_t instance, float mix);
    int32_t Emulate3D(SoundBuffer* buffer);
    int32_t EmulateAll3D();

    // --- WAV files and the archive I/O procedure ---
    int32_t LoadSoundFile(const char* name, LoadedSound* sound, uint32_t flags);
    int32_t CreateFileStream(const char* name, uint32_t flags, SoundStream** stream);
    int32_t CreateFileStream3D(const char* name, Sound3DParams* block, uint32_t flags, SoundStream** stream);
    int32_t CreateFileStreamWithCallbacks(const StreamNotifications* notifications, const char* name,
                                          uint32_t flags, SoundStream** stream);
    int32_t CreateFileStream3DWithCallbacks(const StreamNotifications* notifications, const char* name,
                                            Sound3DParams* block, uint32_t flags, SoundStream** stream);
    static int32_t MmioInfo(const char* name, uint32_t* bytes, uint32_t* samplesPerSec, uint32_t* bits,
                            uint32_t* channels, void* reader);
    static int32_t MmioRead(void* buffer, uint32_t count, void* reader);
    static int32_t MmioSeek(int32_t offset, int32_t origin, void* reader);
    static void MmioClose(void* reader);
    int32_t SetArchive(CBigFile* archive);
    int32_t MakeMmioName(const char* name, char* out);
    int32_t InstallArchiveIOProc();
    int32_t RemoveArchiveIOProc();
    static intptr_t ArchiveIOProc(char* info, uint32_t message, intptr_t param1, intptr_t param2);

    // --- The DirectSound call layer: one member per method, passing everything unchanged ---
    HRESULT DS_Compact(IDirectSound* ds);
    HRESULT DS_CreateSoundBuffer(IDirectSound* ds, const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer);
    HRESULT DS_DuplicateSoundBuffer(IDirectSound* ds, IDirectSoundBuffer* original, IDirectSoundBuffer** out);
    HRESULT DS_GetCaps(IDirectSound* ds, DSCAPS* caps);
    HRESULT DS_GetSpeakerConfig(IDirectSound* ds, DWORD* config);
    HRESULT DS_Initialize(IDirectSound* ds, const GUID* device);
    HRESULT DS_SetCooperativeLevel(IDirectSound* ds, HWND window, DWORD level);
    HRESULT DS_SetSpeakerConfig(IDirectSound* ds, DWORD config);

    HRESULT DS3DB_GetAllParameters(IDirectSound3DBuffer* b, DS3DBUFFER* p);
    HRESULT DS3DB_GetConeAngles(IDirectSound3DBuffer* b, DWORD* inside, DWORD* outside);
    HRESULT DS3DB_GetConeOrientation(IDirectSound3DBuffer* b, D3DVECTOR* v);
    HRESULT DS3DB_GetConeOutsideVolume(IDirectSound3DBuffer* b, LONG* v);
    HRESULT DS3DB_GetMaxDistance(IDirectSound3DBuffer* b, D3DVALUE* v);
    HRESULT DS3DB_GetMinDistance(IDirectSound3DBuffer* b, D3DVALUE* v);
    HRESULT DS3DB_GetMode(IDirectSound3DBuffer* b, DWORD* v);
    HRESULT DS3DB_GetPosition(IDirectSound3DBuffer* b, D3DVECTOR* v);
    HRESULT DS3DB_GetVelocity(IDirectSound3DBuffer* b, D3DVECTOR* v);
    HRESULT DS3DB_SetAllParameters(IDirectSound3DBuffer* b, const DS3DBUFFER* p, DWORD apply);
    HRESULT DS3DB_SetConeAngles(IDirectSound3DBuffer* b, DWORD inside, DWORD outside, DWORD apply);
    HRESULT DS3DB_SetConeOrientation(IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply);
    HRESULT DS3DB_SetConeOutsideVolume(IDirectSound3DBuffer* b, LONG v, DWORD apply);
    HRESULT DS3DB_SetMaxDistance(IDirectSound3DBuffer* b, D3DVALUE v, DWORD apply);
    HRESULT DS3DB_SetMinDistance(IDirectSound3DBuffer* b, D3DVALUE v, DWORD apply);
    HRESULT DS3DB_SetMode(IDirectSound3DBuffer* b, DWORD mode, DWORD apply);
    HRESULT DS3DB_SetPosition(IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply);
    HRESULT DS3DB_SetVelocity(IDirectSound3DBuffer* b, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply);

    HRESULT DS3DL_CommitDeferredSettings(IDirectSound3DListener* l);
    HRESULT DS3DL_GetAllParameters(IDirectSound3DListener* l, DS3DLISTENER* p);
    HRESULT DS3DL_GetDistanceFactor(IDirectSound3DListener* l, D3DVALUE* v);
    HRESULT DS3DL_GetDopplerFactor(IDirectSound3DListener* l, D3DVALUE* v);
    HRESULT DS3DL_GetOrientation(IDirectSound3DListener* l, D3DVECTOR* front, D3DVECTOR* top);
    HRESULT DS3DL_GetPosition(IDirectSound3DListener* l, D3DVECTOR* v);
    HRESULT DS3DL_GetRolloffFactor(IDirectSound3DListener* l, D3DVALUE* v);
    HRESULT DS3DL_GetVelocity(IDirectSound3DListener* l, D3DVECTOR* v);
    HRESULT DS3DL_SetAllParameters(IDirectSound3DListener* l, const DS3DLISTENER* p, DWORD apply);
    HRESULT DS3DL_SetDistanceFactor(IDirectSound3DListener* l, D3DVALUE v, DWORD apply);
    HRESULT DS3DL_SetDopplerFactor(IDirectSound3DListener* l, D3DVALUE v, DWORD apply);
    HRESULT DS3DL_SetOrientation(IDirectSound3DListener* l, D3DVALUE fx, D3DVALUE fy, D3DVALUE fz, D3DVALUE tx,
                                 D3DVALUE ty, D3DVALUE tz, DWORD apply);
    HRESULT DS3DL_SetPosition(IDirectSound3DListener* l, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply);
    HRESULT DS3DL_SetRolloffFactor(IDirectSound3DListener* l, D3DVALUE v, DWORD apply);
    HRESULT DS3DL_SetVelocity(IDirectSound3DListener* l, D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply);

    HRESULT DSB_GetCaps(IDirectSoundBuffer* b, DSBCAPS* caps);
    HRESULT DSB_GetCurrentPosition(IDirectSoundBuffer* b, DWORD* play, DWORD* write);
    HRESULT DSB_GetFormat(IDirectSoundBuffer* b, WAVEFORMATEX* f, DWORD size, DWORD* written);
    HRESULT DSB_GetFrequency(IDirectSoundBuffer* b, DWORD* v);
    HRESULT DSB_GetPan(IDirectSoundBuffer* b, LONG* v);
    HRESULT DSB_GetStatus(IDirectSoundBuffer* b, DWORD* v);
    HRESULT DSB_GetVolume(IDirectSoundBuffer* b, LONG* v);
    HRESULT DSB_Initialize(IDirectSoundBuffer* b, IDirectSound* ds, const DSBUFFERDESC* desc);
    HRESULT DSB_Lock(IDirectSoundBuffer* b, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2,
                     DWORD flags);
    HRESULT DSB_Play(IDirectSoundBuffer* b, DWORD reserved, DWORD priority, DWORD flags);
    HRESULT DSB_Restore(IDirectSoundBuffer* b);
    HRESULT DSB_SetCurrentPosition(IDirectSoundBuffer* b, DWORD position);
    HRESULT DSB_SetFormat(IDirectSoundBuffer* b, const WAVEFORMATEX* f);
    HRESULT DSB_SetFrequency(IDirectSoundBuffer* b, DWORD v);
    HRESULT DSB_SetPan(IDirectSoundBuffer* b, LONG v);
    HRESULT DSB_SetVolume(IDirectSoundBuffer* b, LONG v);
    HRESULT DSB_Stop(IDirectSoundBuffer* b);
    HRESULT DSB_Unlock(IDirectSoundBuffer* b, void* p1, DWORD n1, void* p2, DWORD n2);

    // Capture and notification are not offered by the platform: these answer DSERR_UNSUPPORTED.
    HRESULT DSC_CreateCaptureBuffer(IDirectSoundCapture* c, const DSCBUFFERDESC* desc,
                                    IDirectSoundCaptureBuffer** out, void* outer);
    HRESULT DSC_GetCaps(IDirectSoundCapture* c, DSCCAPS* caps);
    HRESULT DSC_Initialize(IDirectSoundCapture* c, const GUID* device);
    HRESULT DSCB_GetCaps(IDirectSoundCaptureBuffer* b, DSCBCAPS* caps);
    HRESULT DSCB_GetCurrentPosition(IDirectSoundCaptureBuffer* b, DWORD* capture, DWORD* read);
    HRESULT DSCB_GetFormat(IDirectSoundCaptureBuffer* b, WAVEFORMATEX* f, DWORD size, DWORD* written);
    HRESULT DSCB_GetStatus(IDirectSoundCaptureBuffer* b, DWORD* status);
    HRESULT DSCB_Initialize(IDirectSoundCaptureBuffer* b, IDirectSoundCapture* c, const DSCBUFFERDESC* desc);
    HRESULT DSCB_Lock(IDirectSoundCaptureBuffer* b, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2,
                      DWORD* n2, DWORD flags);
    HRESULT DSCB_Start(IDirectSoundCaptureBuffer* b, DWORD flags);
    HRESULT DSCB_Stop(IDirectSoundCaptureBuffer* b);
    HRESULT DSCB_Unlock(IDirectSoundCaptureBuffer* b, void* p1, DWORD n1, void* p2, DWORD n2);
    HRESULT DSN_SetNotificationPositions(IDirectSoundNotify* n, DWORD count, const DSBPOSITIONNOTIFY* positions);

    HRESULT KSP_Get(IKsPropertySet* p, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data,
                    DWORD dataLength, DWORD* returned);
    HRESULT KSP_QuerySupport(IKsPropertySet* p, REFGUID set, DWORD id, DWORD* support);
    HRESULT KSP_Set(IKsPropertySet* p, REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data,
                    DWORD dataLength);

protected:
    // Sets the last error and answers 0.
    int32_t Fail(int32_t code, uint32_t detail);
    void ClearError()
    {
        m_LastError = 0;
        m_LastErrorDetail = 0;
    }
    bool Refuse(const void* record, int32_t tag, int32_t position); // a bad record: -1360
    bool NotOpen();                                                 // -1060 when closed
    bool Not3D();                                                   // -1060 or -1320
    static int32_t TagOf(const void* record) { return record ? *static_cast<const int32_t*>(record) : 0; }
    // The buffer of an instance number under the availability rule (null with *result set).
    // The buffer an instance number names (null with *result the call's answer when it names none).
    SoundBuffer* InstanceBuffer(int32_t instance, int32_t* result);
    SoundBuffer* AvailableInstance(int32_t instance, int32_t* result);
    // The table slot of an instance number (-1 when its index is outside the table, -2 when its
    // generation is gone).
    int32_t InstanceSlot(int32_t instance) const;
    int32_t InstanceNumber(int32_t index) const;
    void NewGeneration(int32_t index);
    void FreeDevices();
    void ConvertVector(D3DVECTOR* v) const;
    // Applies a buffer-level control to every instance of a sound in slot order; the first
    // failure answers 0 and leaves the later instances alone.
    template <class Control> int32_t ForEachInstance(LoadedSound* sound, Control control)
    {
        for (int32_t s = 0; s < sound->slotCount; ++s)
        {
            int32_t index = sound->slots[s];
            if (index >= 0 && index < m_BufferTableSize && m_BufferTable[index] && !control(m_BufferTable[index]))
                return 0;
        }
        return 1;
    }
    // The checks that open the buffer-level controls: the last error cleared, the manager open,
    // the record a buffer, the control's argument in its range (error 2) and a platform buffer
    // behind the record (error 1). False (the control answers 0) when one fails.
    bool UsableBuffer(SoundBuffer* buffer, bool argumentOk = true)
    {
        ClearError();
        if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
            return false;
        if (!argumentOk || !buffer->buffer)
        {
            Fail(SOUND_ERROR_ARGUMENT, argumentOk ? 1 : 2);
            return false;
        }
        return true;
    }
    // The sound-level controls: the last error cleared, the manager open, the record a loaded
    // sound and the control's argument in its range (error 2 otherwise), then the control on every
    // instance as ForEachInstance applies it.
    template <class Control> int32_t ForSoundInstances(LoadedSound* sound, Control control, bool argumentOk = true)
    {
        ClearError();
        if (NotOpen() || Refuse(sound, SOUND_TAG_LOADED, 1))
            return 0;
        if (!argumentOk)
            return Fail(SOUND_ERROR_ARGUMENT, 2);
        return ForEachInstance(sound, control);
    }
    // The instance-level controls: the last error cleared, the manager open and the control's
    // argument in its range (error 2 otherwise), then the control on the instance's buffer when
    // AvailableInstance gives one, else what the lookup answered.
    template <class Control> int32_t ForAvailableInstance(int32_t instance, Control control, bool argumentOk = true)
    {
        ClearError();
        if (NotOpen())
            return 0;
        if (!argumentOk)
            return Fail(SOUND_ERROR_ARGUMENT, 2);
        int32_t result;
        SoundBuffer* b = AvailableInstance(instance, &result);
        return b ? control(b) : result;
    }

    // In the order of the manager's data.
    const char* m_Banner = nullptr;
    char* m_DSoundVersionText = nullptr;
    int32_t* m_DSoundVersionNumbers = nullptr;
    CCriticalSection* m_ArchiveLock = nullptr;
    CCriticalSection* m_ListLock = nullptr;
    HWND m_Window = nullptr;
    int32_t m_OpenFlag = 0;
    int32_t m_TraceFlag = 0;
    int32_t m_LastError = 0;
    uint32_t m_LastErrorDetail = 0;
    int32_t m_BufferBytes = 0;
    int32_t m_CoordinateKind = SOUND_COORDINATES_NONE;
    CoordinateProc m_CoordinateProc = nullptr;
    uint32_t m_EnvironmentSupport = 7;
    uint32_t m_OpenFlags = SOUND_OPEN_2D;
    int32_t m_EnvironmentChanged = 0;
    int32_t m_ListenerChanged = 0;
    int32_t m_PanInversion = 0;
    int32_t m_VolumeScale = 100;
    std::atomic<uint32_t> m_TimerPeriod{5}; // read by the worker threads
    IDirectSound* m_DirectSound = nullptr;
    IDirectSoundBuffer* m_Primary = nullptr;
    int32_t m_DeviceCount = 0;
    SoundDevice* m_Devices = nullptr;
    int32_t m_BufferTableSize = 0;
    SoundBuffer** m_BufferTable = nullptr;
    int32_t m_LastInstance = -1;
    int32_t m_DefaultPan = 0;
    int32_t m_DefaultVolume = 100;
    int32_t m_DefaultFrequency = 0;
    int32_t m_DefaultPosition = 0;
    uint32_t m_StreamPartSize = 8192;
    uint32_t m_StreamPartCount = 32;
    uint32_t m_ReuseThreshold = 2097152;
    int32_t m_SoftwareBuffers = 0;
    ListenerBlock m_Listener{};
    // The generation of each table slot; kept across Close so that no old number comes back.
    std::vector<uint16_t> m_Generations;

    // Timed lists and streams (TimedLists.cpp, Streams.cpp).
    // Holds the list lock while it lives, or until Unlock (there is no lock before Initialize).
    class CListLock
    {
    public:
        explicit CListLock(const CSoundManager* manager);
        ~CListLock() { Unlock(); }
        void Unlock();
        CListLock(const CListLock&) = delete;
        CListLock& operator=(const CListLock&) = delete;

    private:
        CCriticalSection* m_Lock;
    };
    // Under the list lock: takes the list away from its buffer (items, stop event, the buffer's
    // timed-list mark) and stops the buffer; answers the timer to kill, which the caller kills
    // once it has left the lock.
    UINT DetachTimedList(SoundBuffer* buffer);
    // Copies bytes into a buffer at offset (restoring it once when it is lost); answers 0 or the
    // error code, and the platform's result. Touches no last error: ticks use it too.
    static int32_t CopyToBuffer(IDirectSoundBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source,
                                HRESULT* result);
    // Whether a record is in the buffer table (compares pointers only).
    bool IsInTable(const SoundBuffer* buffer) const;
    // Takes a buffer record out of the table (its interfaces released) and frees it.
    void RemoveBuffer(SoundBuffer* buffer);
    int32_t OpenStream(const StreamNotifications* notifications, const char* name, Sound3DParams* block,
                       bool is3D, uint32_t flags, SoundStream** stream, SoundInfoProc info, SoundReadProc read,
                       SoundSeekProc seek, SoundCloseProc close, void* user, uint32_t libraryFlags);
    // The two cases of a stream: a sound shorter than the ring loaded whole and played on a buffer,
    // and the ring with its timed list. Each frees the stream and closes the reader on failure.
    int32_t PlayStreamWhole(SoundStream* stream, const char* name, Sound3DParams* block, bool is3D,
                            uint32_t playFlags, SoundStream** out);
    int32_t PlayStreamRing(SoundStream* stream, const char* name, Sound3DParams* block, bool is3D,
                           uint32_t playFlags, uint32_t samplesPerSec, uint32_t bits, uint32_t channels,
                           SoundStream** out);
    // What a new or duplicated buffer gets for its request: the 3D interface (with its property
    // set and the EAX probe) and the timed-list and emulated-3D marks. Without the 3D interface
    // the buffer is released and the error set (answers 0).
    int32_t AttachRequest(SoundBuffer* buffer, uint32_t request);
    // Frees a library-allocated sound whose load failed, unloading what the load left.
    void DropFailedLoad(LoadedSound* sound);
    // A refill item at the last byte of every part, then the end item.
    static TimedItem* MakeStreamItems(SoundStream* stream, uint32_t ring, int32_t frame, bool is3D);
    int32_t OpenFileStream(const StreamNotifications* notifications, const char* name, Sound3DParams* block,
                           bool is3D, uint32_t flags, SoundStream** stream);
    int32_t StartPlayOnce(const char* name, SoundInfoProc info, SoundReadProc read, SoundCloseProc close, void* user,
                          uint32_t loadFlags, bool* loaded);
    // Unloads the fire-and-forget sounds that have ended (all of them with every set).
    void UnloadPlayOnceSounds(bool every);

    // The sounds of PlayOnce, with whether their end has come (under the list lock).
    struct PlayOnceSound
    {
        LoadedSound* sound;
        bool ended;
    };
    std::vector<PlayOnceSound> m_PlayOnce;
    // The time of UpdateTimedLists' last tick, taken at its first call.
    bool m_UpdateStarted = false;
    uint32_t m_LastUpdate = 0;

    // The archive selection, one for the whole program.
    static CBigFile* s_Archive;
};
