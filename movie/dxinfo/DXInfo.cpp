// The DirectX information library.
#include "movie/dxinfo/DXInfo.h"

#include "platform/ddraw/DirectDraw.h"
#include "platform/system/Debug.h"
#include "platform/system/SystemLibraries.h"
#include "platform/system/VersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Indexed by library number minus DXINFO_FIRST_LIBRARY, so the order of the names is the numbering
// GetFileVersion's callers use. Inserting or moving a name renumbers every library after it.
const char* const kLibraryNames[] = {
    "DDRAW.DLL",    "DDRAW16.DLL",  "DDRAWEX.DLL",  "D3DIM.DLL",    "D3DIM700.DLL", "D3DREF.DLL",   "D3DRAMP.DLL",
    "D3DRM.DLL",    "D3DXOF.DLL",   "D3DPMESH.DLL", "DPLAYX.DLL",   "DPMODEMX.DLL", "DPWSOCKX.DLL", "DMIME.DLL",
    "DSOUND.DLL",   "DSOUND3D.DLL", "DINPUT.DLL",   "DMUSIC.DLL",   "DMUSIC16.DLL", "DMUSIC32.DLL", "DMBAND.DLL",
    "DMCOMPOS.DLL", "DMSYNTH.DLL",  "DMLOADER.DLL", "DMSTYLE.DLL",  "GCDEF.DLL",    "PID.DLL",      "DX7VB.DLL",
};
// Keeps the table and the header's number range the same length: 28 names for 100 to 127.
// GetLibraryName's range check is therefore also the array's bounds check.
static_assert(sizeof kLibraryNames / sizeof kLibraryNames[0] == DXINFO_LAST_LIBRARY - DXINFO_FIRST_LIBRARY + 1,
              "one name per library number");

// Status texts, bytes in code page 1252.
struct StatusText
{
    int status;
    const char* text;
};
// GetErrorText searches this table in order, using the last status as the key. A status missing
// here falls to kUnknownStatusText.
const StatusText kStatusTexts[] = {
    {DXINFO_NOT_SET, "Le code d'erreur n'a pas encore \xE9t\xE9 initialis\xE9."},
    {DXINFO_OK, "La derniere fonction \xE0 reussi."},
    {DXINFO_NOT_OPEN, "L'objet n'est pas initialis\xE9."},
    {DXINFO_NO_SYSTEM_FOLDER, "Le r\xE9pertoire syst\xE9me de windows ne peut \xEAtre d\xE9termin\xE9."},
    {DXINFO_FILE_NOT_FOUND, "Un fichier est introuvable."},
    {DXINFO_NO_VERSION, "Le num\xE9ro de version de cette dll ne peut \xEAtre lu."},
    {DXINFO_BAD_ARGUMENT, "Un des arguments de la fonction est invalide."},
};
const char kUnknownStatusText[] = "Code d'erreur inconnu !";

// Interfaces and the class that the levels are told by.
const GUID CLSID_DirectMusic = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID IID_IDirectMusic2 = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
const GUID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// Used by DetectDirectX's surface probe. The cooperative level is set with no window before the
// surface with these caps is requested.
constexpr DWORD kNormalCooperativeLevel = 8;
constexpr DWORD kPrimarySurfaceCaps = 0x200;

using DirectDrawCreateProc = HRESULT (*)(GUID* guid, IDirectDraw** out, void* outer);
using DirectDrawCreateExProc = HRESULT (*)(GUID* guid, void** out, REFIID iid, IUnknown* outer);

// The version record that a library's "DllGetVersion" fills (20 bytes).
struct DllVersionInfo
{
    // Set by the caller to the record's size before DllGetVersion is called, so the library knows
    // how much it may fill.
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DllVersionInfo) == 20, "the version record is 20 bytes");
using DllGetVersionProc = HRESULT (*)(DllVersionInfo* info);

// A loaded library, given back when it goes.
class LoadedLibrary
{
public:
    // Loads by name in the constructor. A failed load leaves a null module, which Loaded reports
    // and Find turns into null answers.
    explicit LoadedLibrary(const char* name) : m_Module(LoadLibraryA(name)) {}
    ~LoadedLibrary()
    {
        if (m_Module)
            FreeLibrary(m_Module);
    }
    // Not copyable, so each loaded module is freed exactly once, by its one owner.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_Module != nullptr; }
    // Answers null both for a missing export and for a library that never loaded, so callers that
    // only need the export may skip Loaded.
    FARPROC Find(const char* name) const { return m_Module ? GetProcAddress(m_Module, name) : nullptr; }

private:
    HMODULE m_Module;
};

// An interface pointer released when it goes.
template <class T> class Held
{
public:
    Held() = default;
    ~Held()
    {
        if (m_Object)
            m_Object->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    T* Get() const { return m_Object; }
    // Hands out the address of the stored pointer for an out parameter without releasing what it
    // holds, so use it only on an empty Held. The destructor later releases the object received.
    T** Out() { return &m_Object; }
    void** OutVoid() { return reinterpret_cast<void**>(&m_Object); }
    T* operator->() const { return m_Object; }

private:
    T* m_Object = nullptr;
};

// Loads DINPUT.DLL only for the duration of the call. A library that does not load also gives
// false, through Find's null answer.
bool ExportsDirectInputCreate()
{
    LoadedLibrary dinput("DINPUT.DLL");
    return dinput.Find("DirectInputCreateA") != nullptr;
}

// COM initialised for the length of a scope.
struct ComScope
{
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

bool DirectMusicRegistered()
{
    // Declared before the interface so that it is destroyed after it, which means COM is still
    // initialised when the interface is released.
    ComScope com;
    Held<IUnknown> music;
    // True only when DirectMusic is registered as an in-process server that hands out
    // IDirectMusic2.
    HRESULT hr = CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic2, music.OutVoid());
    return SUCCEEDED(hr) && music.Get();
}

// Takes the DDRAW.DLL already loaded by DetectDirectX. The object created here is released on
// return, while that library is still loaded.
bool CreatesDirectDraw7(const LoadedLibrary& ddraw)
{
    auto create = reinterpret_cast<DirectDrawCreateExProc>(ddraw.Find("DirectDrawCreateEx"));
    if (!create)
        return false;
    Held<IUnknown> object;
    HRESULT hr = create(nullptr, object.OutVoid(), IID_IDirectDraw7, nullptr);
    return SUCCEEDED(hr) && object.Get();
}

// Copies at most size - 1 bytes of text (and at most length bytes) with a terminator; answers
// the bytes copied.
size_t CopyText(char* out, size_t size, const char* text, size_t length)
{
    if (!out || size == 0)
        return 0;
    // Example: size 5 and length 9 copy 4 bytes and put the terminator at out[4]. Size 1 writes
    // only the terminator and answers 0.
    size_t n = std::min(length, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}
} // namespace

const char* CDXInfo::GetLibraryName(int number)
{
    if (number < DXINFO_FIRST_LIBRARY || number > DXINFO_LAST_LIBRARY)
        return nullptr;
    // Example: number 100 gives index 0, the first name, and 127 gives index 27, the last.
    return kLibraryNames[number - DXINFO_FIRST_LIBRARY];
}

// Shifts the history by one: after SetStatus(A) and then SetStatus(B), the last status is B and
// the previous is A.
void CDXInfo::SetStatus(int status)
{
    m_PreviousStatus = m_LastStatus;
    m_LastStatus = status;
}

int CDXInfo::GetPreviousStatus(bool* set) const
{
    // Open and Close reset both statuses and then set one, so right after either of them the
    // previous status is DXINFO_NOT_SET and set reports false.
    if (set)
        *set = m_PreviousStatus != DXINFO_NOT_SET;
    return m_PreviousStatus;
}

bool CDXInfo::Open(const char* version)
{
    // Clears the history first, so after Open only the last status is set (DXINFO_OK or
    // DXINFO_NOT_OPEN).
    m_LastStatus = m_PreviousStatus = DXINFO_NOT_SET;
    // The caller's text must match DXINFO_VERSION byte for byte. The message box shows both texts,
    // using an empty one for a null argument.
    if (!version || std::strcmp(version, DXINFO_VERSION) != 0)
    {
        std::string text = std::string("Erreur : La library Vexo DxInfo est une version ") + DXINFO_VERSION +
                           " alors que le .h est une version " + (version ? version : "");
        MessageBoxA(nullptr, text.c_str(), DXINFO_VERSION, MB_OK);
        SetStatus(DXINFO_NOT_OPEN);
        return false;
    }
    m_Open = 1;
    SetStatus(DXINFO_OK);
    return true;
}

bool CDXInfo::Close()
{
    if (!m_Open)
    {
        SetStatus(DXINFO_NOT_OPEN);
        return false;
    }
    // Same reset as in Open, so after a successful Close the last status is DXINFO_OK and the
    // previous one reads as not set.
    m_LastStatus = m_PreviousStatus = DXINFO_NOT_SET;
    m_Open = 0;
    SetStatus(DXINFO_OK);
    return true;
}

int CDXInfo::DetectDirectX()
{
    if (!m_Open)
    {
        SetStatus(DXINFO_NOT_OPEN);
        return 0;
    }
    // The level is found by trying newer features in turn; each failure answers the level reached
    // before it.
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version))
        return 0;
    // NT-family systems before version 5 get no DirectDraw probing: below 4 answers 0, and 4
    // answers 3 when DINPUT.DLL exports DirectInputCreateA and 2 otherwise. All other systems fall
    // through to the probes.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
    {
        if (version.dwMajorVersion < 4)
            return 0;
        if (version.dwMajorVersion == 4)
            return ExportsDirectInputCreate() ? 3 : 2;
    }

    // Declared before every Held in this method, so all the interfaces are released before the
    // library is freed on return.
    LoadedLibrary ddraw("DDRAW.DLL");
    if (!ddraw.Loaded())
        return 0;
    auto create = reinterpret_cast<DirectDrawCreateProc>(ddraw.Find("DirectDrawCreate"));
    if (!create)
        return 0;
    Held<IDirectDraw> directDraw;
    if (FAILED(create(nullptr, directDraw.Out(), nullptr)) || !directDraw.Get())
        return 0;
    {
        // The inner scope releases the queried interface at once, since only whether it could be
        // obtained matters. Without IDirectDraw2 the level is 1.
        Held<IDirectDraw> directDraw2;
        if (FAILED(directDraw->QueryInterface(IID_IDirectDraw2, directDraw2.OutVoid())) || !directDraw2.Get())
            return 1;
    }
    // With IDirectDraw2 but no DirectInputCreateA export, the level is 2.
    if (!ExportsDirectInputCreate())
        return 2;

    // A failure here or in the surface creation answers 0, not the level reached so far.
    if (FAILED(directDraw->SetCooperativeLevel(nullptr, kNormalCooperativeLevel)))
        return 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = kPrimarySurfaceCaps;
    Held<IDirectDrawSurface4> primary;
    if (FAILED(directDraw->CreateSurface(&desc, primary.Out(), nullptr)) || !primary.Get())
        return 0;
    {
        Held<IDirectDrawSurface4> surface3;
        // The primary surface decides levels 3 and 4: no IDirectDrawSurface3 answers 3, and no
        // IDirectDrawSurface4 answers 4.
        if (FAILED(primary->QueryInterface(IID_IDirectDrawSurface3, surface3.OutVoid())) || !surface3.Get())
            return 3;
    }
    {
        Held<IDirectDrawSurface4> surface4;
        if (FAILED(primary->QueryInterface(IID_IDirectDrawSurface4, surface4.OutVoid())) || !surface4.Get())
            return 4;
    }
    // Past the surface tests, DirectMusic decides level 5. A working DirectDrawCreateEx for
    // IDirectDraw7 then decides 7 over 6.
    if (!DirectMusicRegistered())
        return 5;
    return CreatesDirectDraw7(ddraw) ? 7 : 6;
}

bool CDXInfo::GetDllVersion(const char* file, int* major, int* minor, int* build)
{
    if (!file || !major || !minor || !build)
    {
        SetStatus(DXINFO_BAD_ARGUMENT);
        return false;
    }
    // The name is tried as given first. Only when IsSystemFile rejects it is the name joined to
    // the system folder and tried again.
    std::string path = file;
    if (!IsSystemFile(file))
    {
        char folder[260];
        UINT length = GetSystemDirectoryA(folder, sizeof folder);
        // GetSystemDirectoryA answers 0 on failure, and at least the buffer size when the folder
        // does not fit, so both cases mean no usable folder.
        if (length == 0 || length >= sizeof folder)
        {
            SetStatus(DXINFO_NO_SYSTEM_FOLDER);
            return false;
        }
        path = folder;
        // A separator is added only when the folder lacks one. path is never empty here because
        // length is above 0.
        if (path.back() != '\\')
            path += '\\';
        path += file;
        if (!IsSystemFile(path.c_str()))
        {
            SetStatus(DXINFO_FILE_NOT_FOUND);
            return false;
        }
    }
    LoadedLibrary library(path.c_str());
    auto getVersion = reinterpret_cast<DllGetVersionProc>(library.Find("DllGetVersion"));
    DllVersionInfo info{};
    info.cbSize = sizeof info;
    // A missing DllGetVersion and a failing call give the same status, and the outputs are left
    // untouched.
    if (!getVersion || FAILED(getVersion(&info)))
    {
        SetStatus(DXINFO_NO_VERSION);
        return false;
    }
    *major = int(info.dwMajorVersion);
    *minor = int(info.dwMinorVersion);
    *build = int(info.dwBuildNumber);
    return true;
}

bool CDXInfo::GetFileVersion(int number, char* text, size_t size)
{
    if (!m_Open)
    {
        SetStatus(DXINFO_NOT_OPEN);
        return false;
    }
    if (!text || size == 0)
    {
        SetStatus(DXINFO_BAD_ARGUMENT);
        return false;
    }
    const char* name = GetLibraryName(number);
    if (!name)
    {
        SetStatus(DXINFO_NO_VERSION);
        return false;
    }
    int major = 0, minor = 0, build = 0;
    // The DllGetVersion numbers are tried first; the version resource is read only when they
    // cannot be had.
    if (GetDllVersion(name, &major, &minor, &build))
    {
        char numbers[40];
        // Example: 4, 6 and 2 give "4.6.2". Forty bytes hold three ints of up to eleven characters
        // each, two dots and the terminator. A negative snprintf answer is copied as an empty
        // text.
        int n = std::snprintf(numbers, sizeof numbers, "%d.%d.%d", major, minor, build);
        // The text is cut to fit: with size 4, "4.6.2" becomes "4.6".
        CopyText(text, size, numbers, size_t(std::max(n, 0)));
        return true;
    }
    // The fallback reads the resource of the bare library name and sets no status of its own when
    // it succeeds.
    if (ReadFileVersion(name, text, size))
        return true;
    SetStatus(DXINFO_NO_VERSION);
    return false;
}

bool CDXInfo::ReadFileVersion(const char* file, char* text, size_t size)
{
    if (!file || !text || size == 0)
        return false;
    DWORD handle = 0;
    DWORD length = GetFileVersionInfoSizeA(file, &handle);
    if (length == 0)
        return false;
    std::vector<unsigned char> block(length);
    if (!GetFileVersionInfoA(file, handle, length, block.data()))
        return false;
    void* value = nullptr;
    UINT valueLength = 0;
    // The translation list must hold at least one entry of two WORDs (4 bytes), and only the first
    // entry is used.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &valueLength) || !value ||
        valueLength < 4)
        return false;
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    char query[64];
    // Each WORD becomes four lowercase hex digits: a translation of 0x1A2 and 0x3 queries
    // "\StringFileInfo\01a20003\FileVersion".
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%4.4x%4.4x\\FileVersion", unsigned(translation[0]),
                  unsigned(translation[1]));
    value = nullptr;
    valueLength = 0;
    if (!VerQueryValueA(block.data(), query, &value, &valueLength) || !value)
        return false;
    // The text ends at its terminator or at the value's length, whichever comes first.
    const char* version = static_cast<const char*>(value);
    CopyText(text, size, version, strnlen(version, valueLength));
    return true;
}

size_t CDXInfo::GetErrorText(char* text, size_t size) const
{
    // For a table status it answers the copied length plus one, or 0 when text is null or size is
    // 0. Example: a 40-byte text with size 10 copies 9 bytes and answers 10.
    for (const StatusText& entry : kStatusTexts)
        if (entry.status == m_LastStatus)
            return text && size ? CopyText(text, size, entry.text, std::strlen(entry.text)) + 1 : 0;
    // An unknown status still writes its text when there is room, but the answer is always 0,
    // which tells it apart from a table text.
    CopyText(text, size, kUnknownStatusText, sizeof kUnknownStatusText - 1);
    return 0;
}
