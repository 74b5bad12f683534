// The sound library's manager: construction, the version handshake, errors and their texts,
// the devices, opening and closing, the settings and the debug trace.
#include "sound/library/SoundManager.h"

#include "platform/system/Debug.h"
#include "platform/system/Sync.h"
#include "platform/system/VersionInfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// One archive pointer is shared by every CSoundManager object, and it starts null.
CBigFile* CSoundManager::s_Archive = nullptr;

namespace
{
// Pairs an error code with the printf template that FormatError fills for it.
struct ErrorText
{
    // A negative code, matched exactly against the code FormatError receives.
    int32_t code;
    // A template whose first conversion is %s for the prefix; some also take %x for the detail
    // value.
    const char* text;
};

// The messages: "%s" takes the "SoundManager Error %4d\t" prefix, "%x" the detail.
const ErrorText kErrorTexts[] = {
    {-1010, "%sSound Manager already Opened. Can't open twice."},
    {-1020, "%sSound Manager is not Opened. Can't close."},
    {-1030, "%scannot create direct sound object (%x)."},
    {-1040, "%scannot set priority level for application and device (%x)."},
    {-1050, "%scannot set format for primary buffer (%x)."},
    {-1060, "%sSound manager not opened"},
    {-1070, "%sPrimary buffer not allocated"},
    {-1080, "%sEnumarate device failed (%x)."},
    {-1100, "%scant open given sound file."},
    {-1110, "%serror while reading sound file (%x)."},
    {-1120, "%scannot allocate memory for sound (%x)."},
    {-1130, "%sReally fatal error (%x)."},
    {-1140, "%serror locking secondary buffer (%x)."},
    {-1150, "%serror unlocking secondary buffer (%x)."},
    {-1160, "%sget status failed (%x)."},
    {-1170, "%sbuffer lost (%x)."},
    {-1180, "%scan't allocate buffer (%x)."},
    {-1190, "%scan't play sound (%x)."},
    {-1200, "%sDialog box failed"},
    {-1210, "%sstop sound failed (%x)."},
    {-1220, "%sset volume failed (%x)."},
    {-1230, "%sset pan failed (%x)."},
    {-1240, "%sset frequency failed (%x)."},
    {-1250, "%sset position failed (%x)."},
    {-1260, "%sset position failed (%x)."},
    {-1270, "%sdirectsound object getcaps failed (%x)."},
    {-1280, "%sgetspeaker config failed (%x)."},
    {-1290, "%sget 3d buffer interface failed (%x)."},
    {-1300, "%sget property set interface failed (%x)."},
    {-1310, "%sget property set interface failed (%x)."},
    {-1320, "%sSound manager was not opened in 3D mode"},
    {-1330, "%sget sound notify interface failed (%x)."},
    {-1340, "%sset notify positions failed (%x)."},
    {-1350, "%sDirectSound Not initialized."},
    {-1370, "%sLoadSoundUser user info failed."},
    {-1380, "%sLoadSoundUser user read failed."},
    {-1390, "%sNo listener exist."},
    {-1400, "%sBad system coordinates (%x)."},
    {-1410, "%sUnsupported DirectSound Version (%x)."},
    {-1420, "%sWindow error (%x)."},
    {-1430, "%sNo DirectSound Installed (%x)."},
    {-1440, "%sBad DirectSoundVersion detail (%x)."},
    {-1450, "%scannot use percent notification (%x)."},
    {-1460, "%scannot create critical section object (%x)."},
    {-1470, "%scannot continue the sound (%x)."},
    {-1480, "%scannot pause the sound (%x)."},
    {-1490, "%scannot get sound buffer format (%x)."},
    {-1500, "%scannot get sound buffer caps (%x)."},
    {-1510, "%sGiven instance is now unavailable (%x)."},
};

// Returns a malloc copy that the caller must release with free. A null input gives null, and a
// failed allocation also gives null, which callers must check.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    // The +1 covers the terminator, so memcpy copies it along with the characters.
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Frees the four heap members and then value-resets the record. No freed pointer stays behind, and
// the tag is cleared, so a later Refuse check rejects the record. Freeing null members is
// harmless, so partly filled records are handled too.
void FreeDevice(SoundDevice& d)
{
    std::free(d.guid);
    std::free(d.description);
    std::free(d.module);
    std::free(d.caps);
    // Resetting also zeroes the tag, so the record no longer passes the SOUND_TAG_DEVICE check.
    d = SoundDevice{};
}

// Carries the manager, the device table and its count through the void pointer that
// DirectSoundEnumerate hands to the callback. failed records any allocation failure, because the
// callback's return value alone only stops the enumeration.
struct EnumContext
{
    CSoundManager* manager;
    SoundDevice** devices;
    int32_t* count;
    bool failed;
};

// Called once per device. It grows the table by one entry and fills that entry. Returning 0 stops
// the enumeration and 1 asks for the next device.
BOOL EnumDeviceCallback(GUID* guid, const char* description, const char* module, void* raw)
{
    auto* context = static_cast<EnumContext*>(raw);
    // On failure realloc leaves the old table valid and the count unchanged, so FreeDevices can
    // still release what was gathered.
    auto* grown = static_cast<SoundDevice*>(
        std::realloc(*context->devices, sizeof(SoundDevice) * static_cast<size_t>(*context->count + 1)));
    if (!grown)
    {
        context->failed = true;
        return 0;
    }
    *context->devices = grown;
    // The count is bumped after indexing, so with count 2 the table grows to 3, entry 2 is filled,
    // and count becomes 3. The entry counts even if its copies below fail.
    SoundDevice& d = grown[(*context->count)++];
    d = SoundDevice{};
    d.tag = SOUND_TAG_DEVICE;
    context->manager->Trace("Found device %s, driver %s, lpguid %p", description ? description : "",
                            module ? module : "", static_cast<void*>(guid));
    // A null GUID, which the enumeration gives for the primary device, leaves d.guid null.
    // DirectSoundCreate later receives that null and opens the default device.
    if (guid)
    {
        d.guid = static_cast<GUID*>(std::malloc(sizeof(GUID)));
        if (d.guid)
            *d.guid = *guid;
    }
    d.description = CopyText(description ? description : "");
    d.module = CopyText(module ? module : "");
    // A missing GUID copy is a failure only when there was a GUID to copy.
    if ((guid && !d.guid) || !d.description || !d.module)
        context->failed = true;
    // Once any allocation has failed, the enumeration is stopped.
    return context->failed ? 0 : 1;
}
} // namespace

// ResetState puts the fields into their closed defaults before the archive I/O hook is installed.
CSoundManager::CSoundManager()
{
    ResetState();
    InstallArchiveIOProc();
}

// An open manager is closed first, so its interfaces are released before the hook is removed and
// the version data, devices and locks are freed.
CSoundManager::~CSoundManager()
{
    if (m_OpenFlag)
        Close();
    RemoveArchiveIOProc();
    ReleaseResources();
}

// Records the error and returns 0, so a caller can write return Fail(...) as its failure result.
int32_t CSoundManager::Fail(int32_t code, uint32_t detail)
{
    m_LastError = code;
    m_LastErrorDetail = detail;
    return 0;
}

// Answers true, recording an argument error, when the record is null or its tag differs. The
// detail is the argument position the caller passes.
bool CSoundManager::Refuse(const void* record, int32_t tag, int32_t position)
{
    if (record && TagOf(record) == tag)
        return false;
    Fail(SOUND_ERROR_ARGUMENT, static_cast<uint32_t>(position));
    return true;
}

// Answers true, recording SOUND_ERROR_NOT_OPEN, while no device is open.
bool CSoundManager::NotOpen()
{
    if (m_OpenFlag)
        return false;
    Fail(SOUND_ERROR_NOT_OPEN, 0);
    return true;
}

// A closed manager reports the not-open error rather than the 3D error.
bool CSoundManager::Not3D()
{
    if (NotOpen())
        return true;
    if (m_OpenFlags & SOUND_OPEN_3D)
        return false;
    Fail(SOUND_ERROR_NOT_3D, 0);
    return true;
}

// --- Version and errors ---

int32_t CSoundManager::Initialize(int32_t version, int32_t check)
{
    // A header and library version mismatch only shows a warning box; initialisation continues.
    ClearError();
    if (version != SOUND_LIBRARY_VERSION)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "VEXOSND.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.",
                      SOUND_LIBRARY_VERSION, version);
        MessageBoxA(nullptr, text, "WARNING...", MB_OK);
    }
    m_Banner = SOUND_LIBRARY_BANNER;
    // When check is nonzero, the dsound.dll file version is required to be at least 4.5. With
    // "4.03.00.1096" the numbers are {4, 3, 0, 1096}, so the minor check fails with detail 3,
    // while "4.05..." and any major above 4 pass.
    if (check)
    {
        // Earlier version data is freed first, so repeated Initialize calls do not leak it.
        std::free(m_DSoundVersionText);
        std::free(m_DSoundVersionNumbers);
        m_DSoundVersionText = nullptr;
        m_DSoundVersionNumbers = nullptr;
        // GetDSoundVersion has already recorded its own error.
        if (!GetDSoundVersion(&m_DSoundVersionText, &m_DSoundVersionNumbers))
            return 0;
        if (m_DSoundVersionNumbers[0] < 4)
            return Fail(SOUND_ERROR_VERSION, 0);
        if (m_DSoundVersionNumbers[0] == 4 && m_DSoundVersionNumbers[1] < 5)
            return Fail(SOUND_ERROR_VERSION, static_cast<uint32_t>(m_DSoundVersionNumbers[1]));
    }
    // A second initialisation lists the devices anew instead of piling them on the old table.
    FreeDevices();
    // Any enumeration error is already recorded.
    if (!EnumerateDevices())
        return 0;
    // Each lock is created once and reused by later calls. nothrow new turns an allocation failure
    // into an error code instead of an exception.
    if (!m_ArchiveLock && !(m_ArchiveLock = new (std::nothrow) CCriticalSection))
        return Fail(SOUND_ERROR_CRITICAL_SECTION, 0);
    if (!m_ListLock && !(m_ListLock = new (std::nothrow) CCriticalSection))
        return Fail(SOUND_ERROR_CRITICAL_SECTION, 0);
    return 1;
}

const char* CSoundManager::GetVersionText()
{
    // The banner is traced only when it is non-null, but it is returned either way.
    Trace("%s", m_Banner ? m_Banner : "");
    return m_Banner;
}

// Reads the FileVersion string of dsound.dll. It first reads the version block, then the first
// language and code page pair of the translation table, and then the string stored under that
// pair. The text goes to *text as a malloc copy, and ParseVersion fills *numbers.
int32_t CSoundManager::GetDSoundVersion(char** text, int32_t** numbers)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA("dsound.dll", &handle);
    if (!size)
        return Fail(SOUND_ERROR_NOT_INSTALLED, 0);
    void* block = std::malloc(size);
    if (!block)
        return Fail(SOUND_ERROR_MEMORY, 0);
    void* value = nullptr;
    UINT length = 0;
    char query[64];
    // length >= 4 guarantees a whole pair of WORDs before the memcpy below.
    bool ok = GetFileVersionInfoA("dsound.dll", handle, size, block) &&
              VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4;
    if (ok)
    {
        WORD translation[2];
        std::memcpy(translation, value, sizeof translation);
        // Each WORD becomes four hex digits, so the pair {0x0409, 0x04b0} queries
        // \StringFileInfo\040904b0\FileVersion.
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%4.4x%4.4x\\FileVersion", translation[0],
                      translation[1]);
        ok = VerQueryValueA(block, query, &value, &length) && value && length > 0;
    }
    if (!ok)
    {
        std::free(block);
        return Fail(SOUND_ERROR_VERSION_RESOURCE, 0);
    }
    // value points into block, so the text is copied out before the block is freed. strnlen keeps
    // the copy within the reported length.
    std::string version(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
    std::free(block);
    *text = CopyText(version.c_str());
    if (!*text)
        return Fail(SOUND_ERROR_MEMORY, 0);
    return ParseVersion(*text, numbers);
}

// Splits the text at each dot and stores atoi of the first four pieces in a zeroed array of four.
// Later pieces are counted but not stored, and non-numeric pieces become 0. "4.05.01.1600" gives
// {4, 5, 1, 1600}. "5" or an empty text gives one piece and fails with detail 1. *numbers is set
// before parsing, so the caller owns the array even on failure.
int32_t CSoundManager::ParseVersion(const char* text, int32_t** numbers)
{
    int32_t* values = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
    if (!values)
        return Fail(SOUND_ERROR_MEMORY, 0);
    *numbers = values;
    std::string copy = text ? text : "";
    int32_t pieces = 0;
    size_t start = 0;
    for (;;)
    {
        size_t dot = copy.find('.', start);
        std::string piece = copy.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (pieces < 4)
            values[pieces] = std::atoi(piece.c_str());
        ++pieces;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (pieces < 2)
        return Fail(SOUND_ERROR_VERSION_DETAIL, static_cast<uint32_t>(pieces));
    return 1;
}

// Builds the message in a static buffer, so each call overwrites the text returned by the previous
// call. Code -1060 gives "SoundManager Error -1060\tSound manager not opened". A code missing from
// the table gets "Undefined error.".
const char* CSoundManager::FormatError(int32_t code, uint32_t detail)
{
    static char text[256];
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "SoundManager Error %4d\t", code);
    const char* message = "%sUndefined error.";
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code)
            message = e.text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    // detail is always passed, and templates without %x leave it unused, which snprintf allows.
    std::snprintf(text, sizeof text, message, prefix, detail);
#pragma GCC diagnostic pop
    return text;
}

// Output only appears while m_TraceFlag is set. The formatted text is cut at 4095 characters, and
// the newline is sent as a separate string.
void CSoundManager::Trace(const char* format, ...)
{
    if (!m_TraceFlag)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
}

// --- Devices ---

void CSoundManager::FreeDevices()
{
    // Frees each record's strings and caps before the table itself, then leaves an empty table.
    for (int32_t i = 0; i < m_DeviceCount; ++i)
        FreeDevice(m_Devices[i]);
    std::free(m_Devices);
    m_Devices = nullptr;
    m_DeviceCount = 0;
}

// Lists the devices through DirectSoundEnumerate, then probes each one by creating a DirectSound
// object on it. Devices that cannot be created are removed. For the others, GetDeviceCaps and
// GetSpeakerConfig read their capabilities and speakers through m_DirectSound, so the probe object
// is swapped in for those calls and the previous pointer is restored afterwards. Probe errors are
// cleared at the end because they do not fail the enumeration.
int32_t CSoundManager::EnumerateDevices()
{
    EnumContext context{this, &m_Devices, &m_DeviceCount, false};
    HRESULT hr = DirectSoundEnumerateA(EnumDeviceCallback, &context);
    if (FAILED(hr))
        return Fail(SOUND_ERROR_ENUMERATE, static_cast<uint32_t>(hr));
    if (context.failed)
        return Fail(SOUND_ERROR_MEMORY, 0);
    // i advances only when a device is kept. With three devices where device 1 fails, one entry
    // moves from index 2 to 1, the count becomes 2, and index 1 is examined again.
    for (int32_t i = 0; i < m_DeviceCount;)
    {
        SoundDevice& d = m_Devices[i];
        IDirectSound* ds = nullptr;
        if (FAILED(DirectSoundCreate(d.guid, &ds, nullptr)))
        {
            Trace("Skipping device %d : %s. Can't initializing it...", i, d.description);
            FreeDevice(d);
            // memmove is used because the source and destination overlap. The slot past the new
            // count keeps stale copies of the moved pointers, and it is never freed because
            // FreeDevices stops at the count.
            std::memmove(&m_Devices[i], &m_Devices[i + 1], sizeof(SoundDevice) * static_cast<size_t>(m_DeviceCount - i - 1));
            --m_DeviceCount;
            continue;
        }
        // The capabilities and the speakers are read with the device open for the moment.
        IDirectSound* kept = m_DirectSound;
        m_DirectSound = ds;
        // If GetDeviceCaps fails, the device is left with null caps. The speaker configuration is
        // stored only on success and otherwise stays 0.
        GetDeviceCaps(&d);
        DWORD speakers = 0;
        if (GetSpeakerConfig(&speakers))
            d.speakerConfig = speakers;
        m_DirectSound = kept;
        ds->Release();
        ++i;
    }
    ClearError();
    return 1;
}

SoundDevice* CSoundManager::GetDevice(int32_t index)
{
    // Out-of-range indexes give null. The pointer stays valid only until the table is freed by
    // FreeDevices or rebuilt by Initialize.
    return index >= 0 && index < m_DeviceCount ? &m_Devices[index] : nullptr;
}

// Needs m_DirectSound, which is either the open device or the probe swapped in by
// EnumerateDevices. The caps block is allocated once and reused, and dwSize is set before each
// GetCaps as DirectSound requires. A failed call frees the block and leaves caps null.
int32_t CSoundManager::GetDeviceCaps(SoundDevice* device)
{
    ClearError();
    if (Refuse(device, SOUND_TAG_DEVICE, 0))
        return 0;
    if (!m_DirectSound)
        return Fail(SOUND_ERROR_NO_DIRECTSOUND, 0);
    if (!device->caps && !(device->caps = static_cast<DSCAPS*>(std::calloc(1, sizeof(DSCAPS)))))
        return Fail(SOUND_ERROR_MEMORY, 0);
    device->caps->dwSize = sizeof(DSCAPS);
    HRESULT hr = m_DirectSound->GetCaps(device->caps);
    if (FAILED(hr))
    {
        std::free(device->caps);
        device->caps = nullptr;
        return Fail(SOUND_ERROR_CAPS, static_cast<uint32_t>(hr));
    }
    return 1;
}

int32_t CSoundManager::GetSpeakerConfig(DWORD* config)
{
    ClearError();
    if (!m_DirectSound)
        return Fail(SOUND_ERROR_NO_DIRECTSOUND, 0);
    // Detail 1 names the first argument as the bad one.
    if (!config)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    HRESULT hr = m_DirectSound->GetSpeakerConfig(config);
    return FAILED(hr) ? Fail(SOUND_ERROR_SPEAKERS, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::SetSpeakerConfig(DWORD config)
{
    ClearError();
    if (!m_DirectSound)
        return Fail(SOUND_ERROR_NO_DIRECTSOUND, 0);
    // The configuration value is passed to DirectSound without any check.
    HRESULT hr = m_DirectSound->SetSpeakerConfig(config);
    return FAILED(hr) ? Fail(SOUND_ERROR_SPEAKERS, static_cast<uint32_t>(hr)) : 1;
}

// --- Opening and closing ---

void CSoundManager::ResetState()
{
    m_OpenFlag = 0;
    // The period defaults to 5, in the unit that SetTimerPeriod receives it.
    m_TimerPeriod = 5;
    m_Window = nullptr;
    m_BufferBytes = 0;
    m_DirectSound = nullptr;
    m_Primary = nullptr;
    ClearError();
    m_BufferTableSize = 0;
    m_BufferTable = nullptr;
    m_Listener.listener = nullptr;
    ResetListener();
    m_EnvironmentSupport = 7;
    m_EnvironmentChanged = 0;
    m_ListenerChanged = 0;
    m_OpenFlags = SOUND_OPEN_2D;
    m_CoordinateKind = SOUND_COORDINATES_NONE;
    m_CoordinateProc = nullptr;
    ResetPlayParameters();
    ResetStreamBuffering();
    m_PanInversion = 0;
    m_SoftwareBuffers = 0;
    m_LastInstance = -1;
}

// Requires a closed manager, a tagged device record, and exactly one of SOUND_OPEN_3D and
// SOUND_OPEN_2D. It creates DirectSound on the device and takes exclusive cooperation with the
// window. It then creates the primary buffer, queries the listener in 3D mode, and sets the
// primary format to 22050 Hz, 16-bit stereo. On any failure, everything acquired is released and
// the first error is returned.
int32_t CSoundManager::Open(HWND window, SoundDevice* device, uint32_t flags)
{
    ClearError();
    if (m_OpenFlag)
        return Fail(SOUND_ERROR_ALREADY_OPEN, 0);
    // This is an exclusive or: flags with both bits, or with neither, give false and are refused.
    bool one = ((flags & SOUND_OPEN_3D) != 0) != ((flags & SOUND_OPEN_2D) != 0);
    if (!device || device->tag != SOUND_TAG_DEVICE || !one)
        return Fail(SOUND_ERROR_ARGUMENT, 0);
    ResetState();
    Trace("Selected device = %s", device->description ? device->description : "");
    HRESULT hr = DirectSoundCreate(device->guid, &m_DirectSound, nullptr);
    if (FAILED(hr))
    {
        m_DirectSound = nullptr;
        return Fail(SOUND_ERROR_CREATE, static_cast<uint32_t>(hr));
    }
    m_Window = window;
    // The open flag is set before the next calls because each of them refuses through NotOpen
    // while it is clear.
    m_OpenFlag = 1;
    m_OpenFlags = flags;
    // DSSCL_EXCLUSIVE lies within the 1 to 4 range that SetCooperativeLevel accepts.
    bool ok = SetCooperativeLevel(window, DSSCL_EXCLUSIVE) && CreatePrimaryBuffer(flags);
    if (ok && (flags & SOUND_OPEN_3D))
    {
        void* listener = nullptr;
        ok = SUCCEEDED(m_Primary->QueryInterface(IID_IDirectSound3DListener, &listener));
        m_Listener.listener = static_cast<IDirectSound3DListener*>(listener);
        if (ok)
            CommitListener();
        else
            ClearError();
    }
    ok = ok && SetPrimaryFormat(22050, 16, 2);
    if (!ok)
    {
        // The error is saved so that Fail can return it unchanged after the teardown.
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        if (m_Listener.listener)
            m_Listener.listener->Release();
        if (m_Primary)
            m_Primary->Release();
        // This pointer is non-null here, since creation succeeded before any later step could
        // fail.
        m_DirectSound->Release();
        m_Listener.listener = nullptr;
        m_Primary = nullptr;
        m_DirectSound = nullptr;
        m_OpenFlag = 0;
        m_Window = nullptr;
        return Fail(code, detail);
    }
    const DSCAPS* caps = device->caps;
    // Software buffers are chosen when the device reports hardware mixing of all buffers but zero
    // streaming buffers, or when the caller asks for software. A device with null caps is decided
    // by the flag alone.
    m_SoftwareBuffers = (caps && caps->dwMaxHwMixingAllBuffers && !caps->dwMaxHwMixingStreamingBuffers) ||
                        (flags & SOUND_OPEN_SOFTWARE);
    return 1;
}

// Releases the dependents before the objects that made them: the play-once sounds, the buffers and
// their table, the listener, the primary buffer and finally DirectSound. The closing ClearError
// drops any error recorded along the way.
int32_t CSoundManager::Close()
{
    ClearError();
    if (!m_OpenFlag)
        return Fail(SOUND_ERROR_NOT_OPEN_TO_CLOSE, 0);
    // The fire-and-forget sounds are the library's own: they go, ended or not.
    UnloadPlayOnceSounds(true);
    // Empty slots are skipped. Each buffer is released before its record is deleted.
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
        if (SoundBuffer* b = m_BufferTable[i])
        {
            ReleaseBuffer(b);
            delete b;
            m_BufferTable[i] = nullptr;
        }
    std::free(m_BufferTable);
    m_BufferTable = nullptr;
    m_BufferTableSize = 0;
    if (m_Listener.listener)
        m_Listener.listener->Release();
    m_Listener.listener = nullptr;
    if (m_Primary)
        m_Primary->Release();
    m_Primary = nullptr;
    if (m_DirectSound)
        m_DirectSound->Release();
    m_DirectSound = nullptr;
    m_Window = nullptr;
    m_OpenFlag = 0;
    ClearError();
    return 1;
}

// Frees what Initialize built. The destructor calls it after closing.
void CSoundManager::ReleaseResources()
{
    std::free(m_DSoundVersionText);
    std::free(m_DSoundVersionNumbers);
    m_DSoundVersionText = nullptr;
    m_DSoundVersionNumbers = nullptr;
    FreeDevices();
    delete m_ListLock;
    delete m_ArchiveLock;
    m_ListLock = nullptr;
    m_ArchiveLock = nullptr;
}

int32_t CSoundManager::SetCooperativeLevel(HWND window, DWORD level)
{
    ClearError();
    if (NotOpen())
        return 0;
    // The details 1 and 2 name the window and the level arguments.
    if (!window)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (level < 1 || level > 4)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    if (!m_DirectSound)
        return Fail(SOUND_ERROR_NO_DIRECTSOUND, 0);
    HRESULT hr = m_DirectSound->SetCooperativeLevel(window, level);
    return FAILED(hr) ? Fail(SOUND_ERROR_COOPERATIVE_LEVEL, static_cast<uint32_t>(hr)) : 1;
}

// An existing primary buffer is reused. A new one gets DSBCAPS_CTRL3D in 3D mode, which the
// listener query in Open relies on. Either way the buffer is then started looping, and the result
// of Play is not checked.
int32_t CSoundManager::CreatePrimaryBuffer(uint32_t flags)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (((flags & SOUND_OPEN_3D) != 0) == ((flags & SOUND_OPEN_2D) != 0))
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!m_DirectSound)
        return Fail(SOUND_ERROR_NO_DIRECTSOUND, 0);
    if (!m_Primary)
    {
        DSBUFFERDESC desc{};
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | ((flags & SOUND_OPEN_3D) ? DSBCAPS_CTRL3D : 0);
        HRESULT hr = m_DirectSound->CreateSoundBuffer(&desc, &m_Primary, nullptr);
        if (FAILED(hr))
        {
            m_Primary = nullptr;
            return Fail(SOUND_ERROR_PRIMARY_CREATE, static_cast<uint32_t>(hr));
        }
    }
    m_Primary->Play(0, 0, DSBPLAY_LOOPING);
    return 1;
}

int32_t CSoundManager::SetPrimaryFormat(DWORD samplesPerSec, WORD bits, WORD channels)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (!m_Primary)
        return Fail(SOUND_ERROR_NO_PRIMARY, 0);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = samplesPerSec;
    f.wBitsPerSample = bits;
    // For 2 channels of 16 bits the block is 4 bytes, so 22050 samples per second give 88200 bytes
    // per second.
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = samplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    HRESULT hr = m_Primary->SetFormat(&f);
    return FAILED(hr) ? Fail(SOUND_ERROR_PRIMARY_FORMAT, static_cast<uint32_t>(hr)) : 1;
}

// --- Settings ---

int32_t CSoundManager::SetTimerPeriod(uint32_t ms)
{
    // Stored as given, with no check.
    m_TimerPeriod = ms;
    return 1;
}

int32_t CSoundManager::SetPanInversion(int32_t flag)
{
    m_PanInversion = flag;
    return 1;
}

int32_t CSoundManager::SetVolumeScale(int32_t scale)
{
    // Accepts 0 to 100 inclusive. An out-of-range value answers 0 without recording an error,
    // unlike most members here.
    if (scale < 0 || scale > 100)
        return 0;
    m_VolumeScale = scale;
    return 1;
}

int32_t CSoundManager::SetStreamBuffering(int32_t partCount, int32_t partSize)
{
    ClearError();
    // A ring needs parts of at least one byte, and must fit in a buffer.
    if (partCount < 1)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The product is taken in 64 bits so that large counts cannot overflow before the comparison.
    // 32 parts of 8192 bytes make 262144 bytes and pass, while 65536 parts of 65536 bytes exceed
    // DSBSIZE_MAX. A refused call keeps the previous values.
    if (partSize < 1 || int64_t{partCount} * partSize > DSBSIZE_MAX)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    m_StreamPartCount = static_cast<uint32_t>(partCount);
    m_StreamPartSize = static_cast<uint32_t>(partSize);
    return 1;
}

int32_t CSoundManager::ResetStreamBuffering()
{
    // Restores 32 parts of 8192 bytes. Because it goes through SetStreamBuffering, it also clears
    // the last error.
    return SetStreamBuffering(32, 8192);
}

int32_t CSoundManager::SetPlayParameters(int32_t pan, int32_t volume, int32_t frequency, int32_t position)
{
    // The four values are stored with no range check.
    m_DefaultPan = pan;
    m_DefaultVolume = volume;
    m_DefaultFrequency = frequency;
    m_DefaultPosition = position;
    return 1;
}

int32_t CSoundManager::ResetPlayParameters()
{
    // The defaults are pan 0, volume 100, frequency 0 and position 0.
    return SetPlayParameters(0, 100, 0, 0);
}
