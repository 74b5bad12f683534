// System libraries, the Windows version and COM classes, as this layer stands in for them.
//
// Programs written for Windows load "ddraw.dll" and its kin by name and look their functions up.
// Here the loader knows only the libraries the platform layer stands in for ("ddraw.dll",
// "dinput.dll" and "dsound.dll", by base name without regard to case, in whatever folder they
// are asked for); their functions are those the platform's areas register. No name ever loads a
// file of the host. The system folder is a name of this layer, where those libraries "exist".
// The Windows version declared is Windows 98 (outside the NT family); COM answers the classes
// registered with it (none unless a test registers one).
#pragma once
#include "platform/system/Guid.h"
#include "platform/system/Types.h"

#include <cstddef>

using HMODULE = void*;
using FARPROC = void (*)();
using UINT = uint32_t;
using REFCLSID = const GUID&;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The base of COM objects.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Null for a name the platform does not stand in for (or one a test made missing). Every
// successful load counts one reference, given back by FreeLibrary.
HMODULE LoadLibraryA(const char* name);
// Null for a function the library does not export.
FARPROC GetProcAddress(HMODULE module, const char* name);
// False for a module that is not loaded.
bool FreeLibrary(HMODULE module);
// Writes the system folder's name ("C:\WINDOWS\SYSTEM", no final backslash) when it fits in
// size bytes with its terminator and answers its length; otherwise answers the size needed
// (terminator included) and writes nothing.
UINT GetSystemDirectoryA(char* buffer, UINT size);
// True when the path names a file of the system folder that this layer knows (one of the
// libraries above): what can be read of a library here.
bool IsSystemFile(const char* path);

// The 148-byte version record of GetVersionExA.
struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize; // set to 148 by the caller
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record is 148 bytes");
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// False when the record is null or its size field is not 148.
bool GetVersionExA(OSVERSIONINFOA* info);

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// REGDB_E_CLASSNOTREG for a class nobody registered; otherwise the class's factory answers.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** out);

// Called by the platform's areas for the functions of the libraries they stand in for
// ("ddraw.dll", "DirectDrawCreate"); library names without regard to case.
void RegisterSystemLibraryExport(const char* library, const char* name, FARPROC function);

// Test controls.
// A library that no longer loads (missing true) or loads again.
void SetSystemLibraryMissingForTest(const char* library, bool missing);
// A function that the library no longer exports (missing true) or exports again.
void SetSystemExportMissingForTest(const char* library, const char* name, bool missing);
// Removes what a test registered with RegisterSystemLibraryExport under this name.
void UnregisterSystemLibraryExportForTest(const char* library, const char* name);
// The declared version; a null record fails GetVersionExA, ResetSystemLibrariesForTest brings
// Windows 98 back.
void SetWindowsVersionForTest(const OSVERSIONINFOA* info);
// A COM class: its factory makes the object asked for (null removes the class).
using ComClassFactory = HRESULT (*)(REFIID iid, void** out);
void RegisterComClassForTest(REFCLSID classId, ComClassFactory factory);
// Library references not given back and COM initialisations not undone.
int GetLoadedSystemLibraryCountForTest();
int GetComInitCountForTest();
// Every control back to its default (registered exports of the platform's areas stay).
void ResetSystemLibrariesForTest();
