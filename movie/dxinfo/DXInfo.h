// The DirectX information library: finds out which DirectX level the machine has and reads the
// versions of the DirectX libraries, without opening a window. It loads the libraries through
// the platform's system library service, asks them for interfaces and reads their version
// resources.
#pragma once
#include <cstddef>
#include <cstdint>

// The library's version text, which the caller's header hands to Open.
#define DXINFO_VERSION "Vexo DXInfo v1.0.0.1"

// Statuses (the last one is kept by the object).
constexpr int DXINFO_NOT_SET = -6000;
constexpr int DXINFO_OK = -6001;
constexpr int DXINFO_NOT_OPEN = -6002;
constexpr int DXINFO_NO_SYSTEM_FOLDER = -6003;
constexpr int DXINFO_FILE_NOT_FOUND = -6004;
constexpr int DXINFO_NO_VERSION = -6005;
constexpr int DXINFO_BAD_ARGUMENT = -6006;

// Library numbers of GetFileVersion: 100 "DDRAW.DLL" to 127 "DX7VB.DLL".
constexpr int DXINFO_FIRST_LIBRARY = 100;
constexpr int DXINFO_LAST_LIBRARY = 127;

class CDXInfo
{
public:
    CDXInfo() = default;

    // False (status -6002, with a message box) when the caller's version text is not the
    // library's; a null text is a mismatch.
    bool Open(const char* version);
    bool Close();
    // The DirectX level, 0 to 7; 0 with status -6002 when not open.
    int DetectDirectX();
    // The version numbers a library answers through its "DllGetVersion".
    bool GetDllVersion(const char* file, int* major, int* minor, int* build);
    // The version text of library `number` (100 to 127), written into text (size bytes,
    // terminator included, cut to fit).
    bool GetFileVersion(int number, char* text, size_t size);
    // The "FileVersion" text of a file's version resource, cut to fit in size bytes.
    bool ReadFileVersion(const char* file, char* text, size_t size);
    // The last status's text in code page 1252, cut to fit in size bytes. Answers the length
    // written + 1 for the texts of the status table, 0 for the unknown status's text (and when
    // nothing can be written).
    size_t GetErrorText(char* text, size_t size) const;

    int GetLastStatus() const { return m_LastStatus; }
    // The status before the last one; set tells whether an operation had set it.
    int GetPreviousStatus(bool* set) const;
    // Sets the last status as an operation does (the previous one keeps the old last).
    void SetStatus(int status);

    // The library's name for a number of GetFileVersion, null outside 100 to 127.
    static const char* GetLibraryName(int number);

private:
    uint8_t m_Open = 0;
    int32_t m_LastStatus = DXINFO_NOT_SET;
    int32_t m_PreviousStatus = DXINFO_NOT_SET;
};
