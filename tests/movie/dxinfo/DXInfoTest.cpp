// The DirectX information library: the levels that the platform's answers lead to, the version
// texts, the statuses and their texts.
#include "movie/dxinfo/DXInfo.h"

#include "platform/ddraw/DirectDraw.h"
#include "platform/input/DirectInput.h"
#include "platform/system/Debug.h"
#include "platform/system/SystemLibraries.h"
#include "platform/system/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// Identifiers that the fakes below compare by value only: the class for RegisterComClassForTest
// and the interfaces that MakeDirectMusic and DirectDrawCreateExAnswering agree to hand out.
const GUID kDirectMusicClass = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID kDirectMusic2 = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
const GUID kDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// A COM object that counts the live ones.
int g_liveObjects = 0;
// Each construction raises g_liveObjects and only the destructor lowers it, so a count of zero
// after a detection run shows that every object the code under test received was released again.
class CountedObject final : public IUnknown
{
public:
    // The reference count starts at one, so the pointer given to the creator already owns a
    // reference and needs one Release.
    CountedObject() { ++g_liveObjects; }
    // Refuses every interface and nulls the out pointer, so a caller that queries it gains no new
    // reference to release.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    // The count is copied into left before the object may delete itself, so nothing reads a member
    // of freed memory.
    uint32_t Release() override
    {
        uint32_t left = --m_Refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // The destructor is private, so an object ends only when Release reaches zero, never through
    // an outside delete or a stack object.
    ~CountedObject() override { --g_liveObjects; }
    uint32_t m_Refs = 1;
};

// Factory registered for kDirectMusicClass: it answers only when asked for kDirectMusic2 and
// otherwise leaves *out untouched; the "DirectMusic registered" case expects level 6 from it.
HRESULT MakeDirectMusic(REFIID iid, void** out)
{
    if (iid != kDirectMusic2)
        return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(new CountedObject());
    return S_OK;
}

// Stands in for the ddraw.dll export and succeeds only for kDirectDraw7; together with DirectMusic
// it lifts the level from 6 to 7, and alone it leaves 5.
HRESULT DirectDrawCreateExAnswering(GUID*, void** out, REFIID iid, IUnknown*)
{
    if (iid != kDirectDraw7)
        return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(new CountedObject());
    return S_OK;
}

// Nulls the out pointer and fails whatever is asked, so with DirectMusic registered the level
// stays at 6.
HRESULT DirectDrawCreateExFailing(GUID*, void** out, REFIID, IUnknown*)
{
    *out = nullptr;
    return E_FAIL;
}

// The 20-byte record that "DllGetVersion" fills.
struct DllVersionRecord
{
    // Five DWORDs make the 20 bytes that the fake checks in size; the caller must set size before
    // the call.
    DWORD size, major, minor, build, platform;
};
// Refuses any record whose size is not 20, then reports 6, 1 and 7600 and leaves platform as the
// caller set it.
HRESULT DllGetVersionAnswering(DllVersionRecord* info)
{
    if (info->size != 20)
        return E_INVALIDARG;
    info->major = 6;
    info->minor = 1;
    info->build = 7600;
    return S_OK;
}

// Builds a version record with its size field filled, as GetVersionExA requires of its callers,
// for SetWindowsVersionForTest.
OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

// Puts every platform fake back to its default: libraries, DirectDraw, the two exports that tests
// register, and the version texts of three files. It runs around each test and before each table
// case, so one arrangement cannot leak into the next.
void ResetControls()
{
    ResetSystemLibrariesForTest();
    ResetDirectDrawForTest();
    UnregisterSystemLibraryExportForTest("ddraw.dll", "DirectDrawCreateEx");
    UnregisterSystemLibraryExportForTest("ddraw.dll", "DllGetVersion");
    for (const char* file : {"ddraw.dll", "dinput.dll", "dsound.dll"})
        SetFileVersionText(file, nullptr);
}

class DXInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetControls();
        // Records each box as "caption|text" and answers IDOK, so the version-mismatch box neither
        // blocks nor goes unchecked.
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned) {
            m_Boxes.push_back(caption + "|" + text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this, so it is removed before the fixture and its vector go away.
        SetMessageBoxHandler(nullptr);
        ResetControls();
    }

    std::vector<std::string> m_Boxes;
};
} // namespace

TEST_F(DXInfoTest, ThePlatformsLibrariesResolveByBaseNameOnly)
{
    // Resolution goes by base name, with case and folder ignored and either separator accepted.
    for (const char* name : {"ddraw.dll", "DDRAW.DLL", "C:\\WINDOWS\\SYSTEM\\DInput.Dll", "/usr/lib/dsound.dll"})
    {
        HMODULE module = LoadLibraryA(name);
        EXPECT_NE(module, nullptr) << name;
        EXPECT_TRUE(FreeLibrary(module)) << name;
    }
    // Near names (no extension, an extra suffix, an unknown library, empty, a trailing path part)
    // are all refused.
    for (const char* name : {"d3drm.dll", "ddraw", "ddraw.dll.so", "libc.so.6", "/bin/sh", "", "..\\ddraw.dll\\x"})
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    // Every handle loaded above was freed, so no load is left counted.
    EXPECT_EQ(GetLoadedSystemLibraryCountForTest(), 0);

    HMODULE dinput = LoadLibraryA("dinput.dll");
    EXPECT_EQ(GetProcAddress(dinput, "DirectInputCreateA"), reinterpret_cast<FARPROC>(&DirectInputCreateA));
    // Export lookup is case-sensitive and limited to the library's own exports.
    EXPECT_EQ(GetProcAddress(dinput, "directinputcreatea"), nullptr);
    EXPECT_EQ(GetProcAddress(dinput, "DirectDrawCreate"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "DirectInputCreateA"), nullptr);
    EXPECT_TRUE(FreeLibrary(dinput));
    // One load allows one free; after it, the handle no longer resolves anything.
    EXPECT_FALSE(FreeLibrary(dinput));
    EXPECT_EQ(GetProcAddress(dinput, "DirectInputCreateA"), nullptr); // no longer loaded

    char folder[64];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    EXPECT_EQ(std::string(folder, length), "C:\\WINDOWS\\SYSTEM");
    // "C:\WINDOWS\SYSTEM" is 17 characters, so a 4-byte buffer gets back the 18 bytes needed,
    // terminator included.
    EXPECT_EQ(GetSystemDirectoryA(folder, 4), length + 1);
    // Only a full path in the system folder that names a known library counts, with case ignored.
    EXPECT_TRUE(IsSystemFile("c:\\windows\\system\\DDRAW.DLL"));
    EXPECT_FALSE(IsSystemFile("DDRAW.DLL"));
    EXPECT_FALSE(IsSystemFile("C:\\WINDOWS\\SYSTEM\\D3DRM.DLL"));

    OSVERSIONINFOA info{};
    // A zero size field makes the call fail.
    EXPECT_FALSE(GetVersionExA(&info)); // the size field is not set
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMajorVersion, 4u);

    // object starts non-null, so the check below shows that a failed CoCreateInstance clears it.
    void* object = &info;
    EXPECT_EQ(CoCreateInstance(kDirectMusicClass, nullptr, CLSCTX_INPROC_SERVER, kDirectMusic2, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(DXInfoTest, DetectsTheLevelThatThePlatformsAnswersLeadTo)
{
    // NT before 4 gives 0, NT 4 stops at 3, and NT 5 is treated like the default Windows platform,
    // which reaches 5.
    const OSVERSIONINFOA nt351 = Version(VER_PLATFORM_WIN32_NT, 3, 51), nt4 = Version(VER_PLATFORM_WIN32_NT, 4, 0),
                         nt5 = Version(VER_PLATFORM_WIN32_NT, 5, 0);
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        int level;
    };
    // Each case names one change to the platform and the level it must give; what is refused or
    // missing decides where detection stops, for example a refused IDirectDraw2 gives 1 and a
    // missing dinput.dll gives 2.
    const Case cases[] = {
        {"the platform as it is", [] {}, 5},
        {"no version", [] { SetWindowsVersionForTest(nullptr); }, 0},
        {"NT 3.51", [&] { SetWindowsVersionForTest(&nt351); }, 0},
        {"NT 4", [&] { SetWindowsVersionForTest(&nt4); }, 3},
        {"NT 4 without dinput.dll",
         [&] {
             SetWindowsVersionForTest(&nt4);
             SetSystemLibraryMissingForTest("dinput.dll", true);
         },
         2},
        {"NT 4 without DirectInputCreateA",
         [&] {
             SetWindowsVersionForTest(&nt4);
             SetSystemExportMissingForTest("dinput.dll", "DirectInputCreateA", true);
         },
         2},
        {"Windows 2000 goes on as Windows 98", [&] { SetWindowsVersionForTest(&nt5); }, 5},
        {"no ddraw.dll", [] { SetSystemLibraryMissingForTest("ddraw.dll", true); }, 0},
        {"no DirectDrawCreate", [] { SetSystemExportMissingForTest("ddraw.dll", "DirectDrawCreate", true); }, 0},
        {"DirectDrawCreate fails", [] { SetDirectDrawAvailableForTest(false); }, 0},
        {"IDirectDraw2 refused", [] { SetInterfaceRefusedForTest(IID_IDirectDraw2, true); }, 1},
        {"no dinput.dll", [] { SetSystemLibraryMissingForTest("DINPUT.DLL", true); }, 2},
        {"no DirectInputCreateA", [] { SetSystemExportMissingForTest("dinput.dll", "DirectInputCreateA", true); }, 2},
        {"IDirectDrawSurface3 refused", [] { SetInterfaceRefusedForTest(IID_IDirectDrawSurface3, true); }, 3},
        {"IDirectDrawSurface4 refused", [] { SetInterfaceRefusedForTest(IID_IDirectDrawSurface4, true); }, 4},
        {"DirectMusic registered", [] { RegisterComClassForTest(kDirectMusicClass, &MakeDirectMusic); }, 6},
        {"DirectDrawCreateEx failing",
         [] {
             RegisterComClassForTest(kDirectMusicClass, &MakeDirectMusic);
             RegisterSystemLibraryExport("ddraw.dll", "DirectDrawCreateEx",
                                         reinterpret_cast<FARPROC>(&DirectDrawCreateExFailing));
         },
         6},
        {"DirectDrawCreateEx answering",
         [] {
             RegisterComClassForTest(kDirectMusicClass, &MakeDirectMusic);
             RegisterSystemLibraryExport("ddraw.dll", "DirectDrawCreateEx",
                                         reinterpret_cast<FARPROC>(&DirectDrawCreateExAnswering));
         },
         7},
        {"DirectDrawCreateEx without DirectMusic",
         [] {
             RegisterSystemLibraryExport("ddraw.dll", "DirectDrawCreateEx",
                                         reinterpret_cast<FARPROC>(&DirectDrawCreateExAnswering));
         },
         5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case resets the fakes itself before
        // arranging.
        ResetControls();
        c.arrange();
        CDXInfo info;
        ASSERT_TRUE(info.Open(DXINFO_VERSION));
        EXPECT_EQ(info.DetectDirectX(), c.level);
        // Everything is given back on every way out, and the primary surface with it: a second
        // run finds the same level.
        EXPECT_EQ(GetLoadedSystemLibraryCountForTest(), 0);
        EXPECT_EQ(GetComInitCountForTest(), 0);
        EXPECT_EQ(g_liveObjects, 0);
        EXPECT_EQ(info.DetectDirectX(), c.level);
        EXPECT_TRUE(info.Close());
    }
}

// Before Open, detection answers 0 with DXINFO_NOT_OPEN and Close fails.
TEST_F(DXInfoTest, DetectingNeedsAnOpenLibrary)
{
    CDXInfo info;
    EXPECT_EQ(info.DetectDirectX(), 0);
    EXPECT_EQ(info.GetLastStatus(), DXINFO_NOT_OPEN);
    EXPECT_FALSE(info.Close());

    // A version text that differs from the library's own fails Open and shows exactly one box,
    // captioned with the library's version and naming both; the object stays not open.
    EXPECT_FALSE(info.Open("Vexo DXInfo v1.0.0.0"));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0], "Vexo DXInfo v1.0.0.1|Erreur : La library Vexo DxInfo est une version Vexo DXInfo v1.0.0.1 "
                          "alors que le .h est une version Vexo DXInfo v1.0.0.0");
    EXPECT_EQ(info.GetLastStatus(), DXINFO_NOT_OPEN);
    EXPECT_FALSE(info.Open(nullptr));
    EXPECT_EQ(info.DetectDirectX(), 0);

    ASSERT_TRUE(info.Open(DXINFO_VERSION));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_OK);
    // set starts true so that its clearing can be seen: right after Open there is no previous
    // status, and after Close the previous one is the DXINFO_OK that Open left.
    bool set = true;
    EXPECT_EQ(info.GetPreviousStatus(&set), DXINFO_NOT_SET);
    EXPECT_FALSE(set);
    EXPECT_TRUE(info.Close());
    EXPECT_EQ(info.DetectDirectX(), 0);
    EXPECT_EQ(info.GetPreviousStatus(&set), DXINFO_OK);
    EXPECT_TRUE(set);
}

// Files are chosen by number; these cases show that 100 and 116 read the same text, 114 reads
// another, and 101, 117 and 127 have none.
TEST_F(DXInfoTest, FileVersionsComeFromTheLibraryOrItsVersionResource)
{
    CDXInfo info;
    char text[32];
    EXPECT_FALSE(info.GetFileVersion(100, text, sizeof text));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_NOT_OPEN);
    ASSERT_TRUE(info.Open(DXINFO_VERSION));

    struct Case
    {
        int number;
        const char* text; // null: no version
    };
    const Case cases[] = {{100, "4.06.02.0436"}, {101, nullptr}, {114, "4.08.01.0881"}, {116, "4.06.02.0436"},
                          {117, nullptr},        {127, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        std::strcpy(text, "unchanged");
        bool found = info.GetFileVersion(c.number, text, sizeof text);
        EXPECT_EQ(found, c.text != nullptr);
        if (c.text)
            EXPECT_STREQ(text, c.text);
        else
            EXPECT_EQ(info.GetLastStatus(), DXINFO_NO_VERSION);
    }
    // Every library loaded to read a version has been freed again.
    EXPECT_EQ(GetLoadedSystemLibraryCountForTest(), 0);

    // Numbers outside 100 to 127 report DXINFO_NO_VERSION.
    for (int number : {99, 128, -6001})
    {
        EXPECT_FALSE(info.GetFileVersion(number, text, sizeof text));
        EXPECT_EQ(info.GetLastStatus(), DXINFO_NO_VERSION);
    }
    // A null buffer or a zero size is refused as DXINFO_BAD_ARGUMENT.
    EXPECT_FALSE(info.GetFileVersion(100, nullptr, 10));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_BAD_ARGUMENT);
    EXPECT_FALSE(info.GetFileVersion(100, text, 0));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_BAD_ARGUMENT);

    // Cut to the caller's size.
    char shortText[5];
    // Five bytes hold four characters plus the terminator, so "4.06.02.0436" becomes "4.06".
    EXPECT_TRUE(info.GetFileVersion(100, shortText, sizeof shortText));
    EXPECT_STREQ(shortText, "4.06");

    // A library that answers DllGetVersion is read through it.
    RegisterSystemLibraryExport("ddraw.dll", "DllGetVersion", reinterpret_cast<FARPROC>(&DllGetVersionAnswering));
    EXPECT_TRUE(info.GetFileVersion(100, text, sizeof text));
    EXPECT_STREQ(text, "6.1.7600");
    EXPECT_EQ(GetLoadedSystemLibraryCountForTest(), 0);
}

// Works without Open; a library that is found but has no DllGetVersion reports DXINFO_NO_VERSION,
// while an unknown or missing one reports DXINFO_FILE_NOT_FOUND.
TEST_F(DXInfoTest, DllVersionsLookInTheSystemFolder)
{
    CDXInfo info;
    int major = -1, minor = -1, build = -1;
    EXPECT_FALSE(info.GetDllVersion("DDRAW.DLL", &major, &minor, &build));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_NO_VERSION); // found, but exports no DllGetVersion
    EXPECT_FALSE(info.GetDllVersion("D3DRM.DLL", &major, &minor, &build));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_FILE_NOT_FOUND);
    SetSystemLibraryMissingForTest("ddraw.dll", true);
    EXPECT_FALSE(info.GetDllVersion("DDRAW.DLL", &major, &minor, &build));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_FILE_NOT_FOUND);
    SetSystemLibraryMissingForTest("ddraw.dll", false);

    // A null argument is refused, never reported as success.
    EXPECT_FALSE(info.GetDllVersion(nullptr, &major, &minor, &build));
    EXPECT_EQ(info.GetLastStatus(), DXINFO_BAD_ARGUMENT);
    // A null pointer for any one number fails the call as well.
    EXPECT_FALSE(info.GetDllVersion("DDRAW.DLL", &major, nullptr, &build));

    RegisterSystemLibraryExport("ddraw.dll", "DllGetVersion", reinterpret_cast<FARPROC>(&DllGetVersionAnswering));
    // A bare name and the full system path reach the same library.
    for (const char* name : {"ddraw.dll", "C:\\WINDOWS\\SYSTEM\\DDRAW.DLL"})
    {
        ASSERT_TRUE(info.GetDllVersion(name, &major, &minor, &build)) << name;
        EXPECT_EQ(major, 6);
        EXPECT_EQ(minor, 1);
        EXPECT_EQ(build, 7600);
    }
    EXPECT_EQ(GetLoadedSystemLibraryCountForTest(), 0);
}

// An unknown file and an empty version text both fail; otherwise the text is copied, cut to fit.
TEST_F(DXInfoTest, ReadFileVersionStopsAtTheResourcesEnds)
{
    CDXInfo info;
    char text[80];
    EXPECT_FALSE(info.ReadFileVersion("D3DRM.DLL", text, sizeof text));
    SetFileVersionText("ddraw.dll", "");
    EXPECT_FALSE(info.ReadFileVersion("DDRAW.DLL", text, sizeof text));
    SetFileVersionText("ddraw.dll", "4.07.00.0700");
    ASSERT_TRUE(info.ReadFileVersion("DDRAW.DLL", text, sizeof text));
    EXPECT_STREQ(text, "4.07.00.0700");
    // Cut to the caller's size.
    char shortText[6];
    // Six bytes keep five characters and the terminator.
    ASSERT_TRUE(info.ReadFileVersion("DDRAW.DLL", shortText, sizeof shortText));
    EXPECT_STREQ(shortText, "4.07.");
    // A null file name or a null buffer fails.
    EXPECT_FALSE(info.ReadFileVersion(nullptr, text, sizeof text));
    EXPECT_FALSE(info.ReadFileVersion("DDRAW.DLL", nullptr, 10));
}

// Statuses -6000 through -6006 have table texts, written in code page 1252 bytes; any other status
// writes the fallback text but answers 0, while a table text answers its length plus the
// terminator.
TEST_F(DXInfoTest, StatusTextsAreTheTablesInCodePage1252)
{
    struct Case
    {
        int status;
        const char* text;
        bool fromTable;
    };
    const Case cases[] = {
        {-6000, "Le code d'erreur n'a pas encore \xE9t\xE9 initialis\xE9.", true},
        {-6001, "La derniere fonction \xE0 reussi.", true},
        {-6002, "L'objet n'est pas initialis\xE9.", true},
        {-6003, "Le r\xE9pertoire syst\xE9me de windows ne peut \xEAtre d\xE9termin\xE9.", true},
        {-6004, "Un fichier est introuvable.", true},
        {-6005, "Le num\xE9ro de version de cette dll ne peut \xEAtre lu.", true},
        {-6006, "Un des arguments de la fonction est invalide.", true},
        {-6007, "Code d'erreur inconnu !", false},
        {0, "Code d'erreur inconnu !", false},
        {-5999, "Code d'erreur inconnu !", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        CDXInfo info;
        info.SetStatus(c.status);
        char text[128];
        size_t answer = info.GetErrorText(text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(answer, c.fromTable ? std::strlen(c.text) + 1 : 0u);
    }
    // A fresh object holds the -6000 status; an 8-byte buffer keeps seven characters and the
    // terminator, and the answer is the buffer size.
    CDXInfo info;
    char small[8];
    EXPECT_EQ(info.GetErrorText(small, sizeof small), sizeof small);
    EXPECT_STREQ(small, "Le code");
    // A null buffer answers 0.
    EXPECT_EQ(info.GetErrorText(nullptr, 100), 0u);
}
