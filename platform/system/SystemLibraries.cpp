// The stand-in system libraries, the declared Windows version and the COM class table.
#include "platform/system/SystemLibraries.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The folder GetSystemDirectoryA reports and IsSystemFile compares paths against.
const char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM";
// The libraries this layer stands in for; a module handle is the address of its entry.
const char* const kLibraries[] = {"ddraw.dll", "dinput.dll", "dsound.dll"};
// Each library's index here also indexes State::libraries.
constexpr size_t kLibraryCount = sizeof kLibraries / sizeof kLibraries[0];

// LoadLibraryA and FreeLibrary adjust references. missing makes loading fail. A name in hidden
// makes GetProcAddress fail even when that export is registered.
struct Library
{
    int references = 0;
    bool missing = false;
    std::map<std::string, FARPROC> exports; // exact names, as GetProcAddress compares them
    std::set<std::string> hidden;
};

struct ComClass
{
    GUID id;
    ComClassFactory factory;
};

// Every field is read and written only under lock.
struct State
{
    std::mutex lock;
    Library libraries[kLibraryCount];
    OSVERSIONINFOA version{};
    bool versionKnown = true;
    std::vector<ComClass> classes;
    int comInits = 0;
};

// The version reported by default: 4.10, build 1998, platform VER_PLATFORM_WIN32_WINDOWS.
OSVERSIONINFOA Windows98()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 4;
    info.dwMinorVersion = 10;
    info.dwBuildNumber = 1998;
    info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return info;
}

// Allocated once and never deleted, so calls made during static destruction still find it.
State& Get()
{
    static State* state = [] {
        auto* s = new State();
        s->version = Windows98();
        return s;
    }();
    return *state;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The library's index by base name (any folder, any case); -1 for another name.
int IndexOf(const char* name)
{
    if (!name)
        return -1;
    // For example, "C:\WINDOWS\SYSTEM\DDRAW.DLL" reduces to "ddraw.dll", which gives index 0.
    std::string base = name;
    size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    base = Lower(base);
    for (size_t i = 0; i < kLibraryCount; ++i)
        if (base == kLibraries[i])
            return int(i);
    return -1;
}

// A handle matches only when it is the address of a table entry, which is what LoadLibraryA
// returns.
int IndexOf(HMODULE module)
{
    for (size_t i = 0; i < kLibraryCount; ++i)
        if (module == static_cast<const void*>(&kLibraries[i]))
            return int(i);
    return -1;
}
} // namespace

HMODULE LoadLibraryA(const char* name)
{
    int index = IndexOf(name);
    if (index < 0)
        return nullptr;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    Library& library = s.libraries[index];
    if (library.missing)
        return nullptr;
    ++library.references;
    // Each load adds one reference. The handle is the address of the library's table entry.
    return const_cast<char**>(&kLibraries[index]);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    int index = IndexOf(module);
    if (index < 0 || !name)
        return nullptr;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    Library& library = s.libraries[index];
    // The library must hold at least one reference. A hidden name fails even when registered, and
    // names are matched case-sensitively.
    if (library.references <= 0 || library.hidden.count(name))
        return nullptr;
    auto it = library.exports.find(name);
    return it == library.exports.end() ? nullptr : it->second;
}

bool FreeLibrary(HMODULE module)
{
    int index = IndexOf(module);
    if (index < 0)
        return false;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    Library& library = s.libraries[index];
    // A FreeLibrary with no reference left answers false, so the count never goes below zero.
    if (library.references <= 0)
        return false;
    --library.references;
    return true;
}

// On success it copies the folder with its NUL and returns its 17 characters. With a null buffer
// or fewer than 18 bytes it writes nothing and returns 18, the size needed.
UINT GetSystemDirectoryA(char* buffer, UINT size)
{
    const UINT length = sizeof kSystemFolder - 1;
    if (!buffer || size < length + 1)
        return length + 1;
    std::memcpy(buffer, kSystemFolder, length + 1);
    return length;
}

// True only when the base name is a known library, the folder equals the system folder ignoring
// case, and the library is not marked missing. The folder must use backslashes to match, and a
// bare file name has an empty folder, so it fails.
bool IsSystemFile(const char* path)
{
    int index = IndexOf(path);
    if (index < 0)
        return false;
    std::string folder = path;
    folder = folder.substr(0, folder.find_last_of("\\/") == std::string::npos ? 0 : folder.find_last_of("\\/"));
    if (Lower(folder) != Lower(kSystemFolder))
        return false;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.libraries[index].missing;
}

// The caller must set dwOSVersionInfoSize to the struct's size. The call also fails while
// SetWindowsVersionForTest has left the version unknown.
bool GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return false;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.versionKnown)
        return false;
    *info = s.version;
    return true;
}

// Only counts calls. CoUninitialize never takes the count below zero.
HRESULT CoInitialize(void*)
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.comInits;
    return S_OK;
}

void CoUninitialize()
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.comInits > 0)
        --s.comInits;
}

// *out is cleared before any failure. RegisterComClassForTest keeps at most one entry per class,
// and the factory is called outside the lock.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown*, DWORD, REFIID iid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    ComClassFactory factory = nullptr;
    {
        State& s = Get();
        std::lock_guard<std::mutex> guard(s.lock);
        for (const ComClass& c : s.classes)
            if (c.id == classId)
                factory = c.factory;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    return factory(iid, out);
}

// Registering a name again replaces its function. An unknown library or a null name is ignored.
void RegisterSystemLibraryExport(const char* library, const char* name, FARPROC function)
{
    int index = IndexOf(library);
    if (index < 0 || !name)
        return;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries[index].exports[name] = function;
}

void SetSystemLibraryMissingForTest(const char* library, bool missing)
{
    int index = IndexOf(library);
    if (index < 0)
        return;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries[index].missing = missing;
}

void SetSystemExportMissingForTest(const char* library, const char* name, bool missing)
{
    int index = IndexOf(library);
    if (index < 0 || !name)
        return;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    if (missing)
        s.libraries[index].hidden.insert(name);
    else
        s.libraries[index].hidden.erase(name);
}

void UnregisterSystemLibraryExportForTest(const char* library, const char* name)
{
    int index = IndexOf(library);
    if (index < 0 || !name)
        return;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries[index].exports.erase(name);
}

// A null info makes GetVersionExA fail. Otherwise the size field is overwritten so the stored copy
// always passes GetVersionExA's check.
void SetWindowsVersionForTest(const OSVERSIONINFOA* info)
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.versionKnown = info != nullptr;
    if (info)
    {
        s.version = *info;
        s.version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    }
}

// Drops any earlier entry for the class first. A null factory only removes it.
void RegisterComClassForTest(REFCLSID classId, ComClassFactory factory)
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(), [&](const ComClass& c) { return c.id == classId; }),
                    s.classes.end());
    if (factory)
        s.classes.push_back(ComClass{classId, factory});
}

// Sums the references held across all the libraries.
int GetLoadedSystemLibraryCountForTest()
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    int count = 0;
    for (const Library& library : s.libraries)
        count += library.references;
    return count;
}

int GetComInitCountForTest()
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.comInits;
}

// Registered exports, reference counts and the COM init count are left as they are.
void ResetSystemLibrariesForTest()
{
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Library& library : s.libraries)
    {
        library.missing = false;
        library.hidden.clear();
    }
    s.version = Windows98();
    s.versionKnown = true;
    s.classes.clear();
}
