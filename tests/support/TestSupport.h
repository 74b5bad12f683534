// Helpers shared by the test suites.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace test
{
// A fresh folder under the system's temporary folder, removed with its content at the end (or at
// the exit of the process that made it, when that process ends by exit()).
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Replaces the performance counter while alive: time stands still until advanced.
class ManualClock
{
public:
    explicit ManualClock(double startSeconds = 1000.0);
    ~ManualClock();
    void Advance(double seconds);
    void Set(double seconds);
    double Seconds() const;

private:
    std::atomic<uint64_t> m_Nanoseconds;
};

// While alive, the calling thread is held to the files' permission bits also when the tests run
// as the super-user, who otherwise reads and writes a file of mode 0 all the same: a file made
// unreadable by chmod then fails to open as it does for a player. Other threads keep their
// rights.
class PermissionsHeld
{
public:
    PermissionsHeld();
    ~PermissionsHeld();
    PermissionsHeld(const PermissionsHeld&) = delete;
    PermissionsHeld& operator=(const PermissionsHeld&) = delete;

private:
    uint32_t m_nEffective = 0; // the thread's effective capabilities before (the first word)
    bool m_bChanged = false;
};

// Collects the debugger output while alive.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    std::string Text() const;
    std::vector<std::string> Pieces() const;
    void Clear();
};

// The folder of the running test program, where the build puts datatool too.
std::string ProgramFolder();

// One run of the datatool program built beside the test programs.
struct ToolRun
{
    int status = -1; // as the shell's wait gives it
    int code = -1;   // the exit code, -1 when the program did not exit
    std::string out; // its standard output
    std::string err; // its standard error
};
// A shell line that bounds the memory of the programs the shell then runs to about megabytes, so
// that a program reading without end (a device, a size taken from a header) fails instead of
// taking the machine: its address space in a plain build; under the sanitizers, which reserve far
// more address space than that for their shadow memory, the sanitizer's own limit on resident
// memory (the program ends with an error report when it goes past it).
std::string ChildMemoryLimit(unsigned megabytes);
// Runs "datatool ARGS" (the arguments read by the shell); its outputs pass through the files
// "stdout" and "stderr" of the folder. The shell runs setup first (limits such as "ulimit -f 1").
ToolRun Datatool(const TempDir& dir, const std::string& args, const std::string& setup = "");

void WriteFile(const std::string& path, const std::string& bytes);
// The picture size that a JPEG's start-of-frame segment gives; false when the bytes hold none.
bool JpegSize(const std::string& bytes, int& width, int& height);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);
} // namespace test
