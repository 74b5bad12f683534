/*
 * Test helpers that reach into the process and the system: temporary folders, a clock driven by
 * hand, captured debug output, a thread's file-permission capabilities, file utilities, and runs
 * of the datatool program through the shell. TempDir records each folder with the pid of the
 * process that made it in one process-wide list; an exit handler, registered once, removes only
 * the entries of the process that is exiting. ManualClock and DebugCapture each install a
 * process-wide hook when constructed and set it to null when destroyed. PermissionsHeld drops two
 * capabilities in its constructor and restores them in its destructor only if it changed
 * something.
 */
#include "support/TestSupport.h"

#include "platform/system/Clock.h"
#include "platform/system/Debug.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace test
{
namespace
{
// The folders alive, with the process that made each. A death test's child started afresh (the
// thread-safe style) makes its own folders and ends by exit(), which runs no destructor: they go
// at its exit. A forked child leaves its parent's folders alone.
struct LiveFolders
{
    std::mutex lock;
    std::vector<std::pair<std::string, pid_t>> paths;
};
LiveFolders& Live()
{
    // exit destroys static objects and runs atexit handlers in reverse order of registration; the
    // handler is registered before the first folder is recorded, so a plain static list would
    // already be destroyed when the handler runs.
    static LiveFolders* live = new LiveFolders; // still there for the exit handler
    return *live;
}
void RemoveThisProcessesFolders()
{
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    for (const auto& [path, owner] : live.paths)
        if (owner == getpid())
        {
            // The error_code keeps a folder that is already gone from throwing inside the exit
            // handler.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
}
} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X with random characters and
    // creates the folder with mode 0700.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/aldane-test-XXXXXX";
    // mkdtemp writes into its argument, so the pattern is copied into a writable, zero-terminated
    // buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_Path = buffer.data();
    static std::once_flag handler;
    // The handler is registered once per process, however many folders are made.
    std::call_once(handler, [] { std::atexit(RemoveThisProcessesFolders); });
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // The pid lets the exit handler tell this process's folders from those a forked child
    // inherited.
    live.paths.emplace_back(m_Path, getpid());
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_Path, ec);
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // Only the first entry with this path is erased.
    for (auto at = live.paths.begin(); at != live.paths.end(); ++at)
        if (at->first == m_Path)
        {
            live.paths.erase(at);
            break;
        }
}

// The start is truncated to whole nanoseconds: the default of 1000 s gives 1e12 ns.
ManualClock::ManualClock(double startSeconds) : m_Nanoseconds(static_cast<uint64_t>(startSeconds * 1e9))
{
    // The source captures this, so it is valid only while the clock lives; the destructor removes
    // it.
    SetClockSource([this] { return m_Nanoseconds.load(); });
}

ManualClock::~ManualClock() { SetClockSource(nullptr); }

void ManualClock::Advance(double seconds) { m_Nanoseconds += static_cast<uint64_t>(seconds * 1e9 + 0.5); }

void ManualClock::Set(double seconds) { m_Nanoseconds = static_cast<uint64_t>(seconds * 1e9 + 0.5); }

double ManualClock::Seconds() const { return static_cast<double>(m_Nanoseconds.load()) / 1e9; }

namespace
{
std::mutex g_captureLock;
std::vector<std::string> g_pieces;
} // namespace

DebugCapture::DebugCapture()
{
    // Drops output kept from an earlier capture before the hook starts appending.
    Clear();
    // The hook captures nothing, so its pieces live at namespace scope; the lock orders writes
    // from any thread against Text, Pieces and Clear.
    SetDebugOutputHook([](const char* text) {
        std::lock_guard<std::mutex> guard(g_captureLock);
        g_pieces.emplace_back(text);
    });
}

DebugCapture::~DebugCapture() { SetDebugOutputHook(nullptr); }

std::string DebugCapture::Text() const
{
    std::lock_guard<std::mutex> guard(g_captureLock);
    std::string all;
    for (const std::string& p : g_pieces)
        all += p;
    return all;
}

std::vector<std::string> DebugCapture::Pieces() const
{
    std::lock_guard<std::mutex> guard(g_captureLock);
    // The copy is made under the lock.
    return g_pieces;
}

void DebugCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_captureLock);
    g_pieces.clear();
}

// The capabilities are the calling thread's own when set through the system call itself (the C
// library's set-id calls would change every thread's).
PermissionsHeld::PermissionsHeld()
{
    // Version 3 with pid 0 addresses the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // If the capabilities can't be read, nothing changes and the destructor does nothing.
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    m_nEffective = data[0].effective;
    // Both capabilities lie in the first 32-bit word; they stay in the permitted set, which lets
    // the destructor raise them again.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    // Because of the short-circuit, capset is called only when a bit was actually removed; a
    // thread holding neither capability leaves m_bChanged false.
    m_bChanged = data[0].effective != m_nEffective && syscall(SYS_capset, &header, data) == 0;
}

PermissionsHeld::~PermissionsHeld()
{
    if (!m_bChanged)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    // Only the first word's effective set is restored; everything else is written back as capget
    // read it.
    data[0].effective = m_nEffective;
    syscall(SYS_capset, &header, data);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    // Parent folders are created first, so a deep path inside a fresh TempDir can be written in
    // one call.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    // A missing file leaves the stream failed, and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so n gives the string's length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string text(path, size_t(n));
    // Drops the last slash and the program's name: /build/tests/run gives /build/tests.
    return text.substr(0, text.find_last_of('/'));
}

std::string ChildMemoryLimit(unsigned megabytes)
{
    const std::string limit = std::to_string(megabytes);
#if defined(__SANITIZE_ADDRESS__)
    // ${VAR:+...} keeps any options already set and adds the separator only when there were some;
    // ASan separates options with ':', TSan with a space.
    return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=" + limit + "\"";
#elif defined(__SANITIZE_THREAD__)
    return "export TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS }hard_rss_limit_mb=" + limit + "\"";
#else
    // ulimit -v counts kilobytes: 512 gives 524288. The 64-bit product keeps large values from
    // wrapping.
    return "ulimit -v " + std::to_string(uint64_t(megabytes) * 1024);
#endif
}

ToolRun Datatool(const TempDir& dir, const std::string& args, const std::string& setup)
{
    // Paths are single-quoted, so spaces in them survive; args stay unquoted so the shell splits
    // them. Because of ';', datatool runs even when setup fails.
    std::string command = (setup.empty() ? std::string() : setup + "; ") + "'" + ProgramFolder() + "/datatool' " +
                          args + " >'" + (dir / "stdout") + "' 2>'" + (dir / "stderr") + "'";
    ToolRun run;
    run.status = std::system(command.c_str());
    // code is set only for a normal exit; a signal, or a shell that could not start, gives -1.
    run.code = run.status != -1 && WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    run.out = ReadFile(dir / "stdout");
    run.err = ReadFile(dir / "stderr");
    return run;
}

bool JpegSize(const std::string& bytes, int& width, int& height)
{
    // Starts after the two-byte start-of-image marker. The bound i + 9 < size keeps the reads of
    // bytes i to i + 8 inside the buffer.
    for (size_t i = 2; i + 9 < bytes.size();)
    {
        // A segment that doesn't begin with 0xFF ends the search, so reaching entropy-coded data
        // before a start-of-frame gives false.
        if (uint8_t(bytes[i]) != 0xFF)
            return false;
        const uint8_t marker = uint8_t(bytes[i + 1]);
        // The big-endian length counts its own two bytes but not the marker's, hence the step of 2
        // + length.
        const size_t length = size_t(uint8_t(bytes[i + 2])) << 8 | uint8_t(bytes[i + 3]);
        // C0 to C2 are the baseline, extended and progressive start-of-frame markers. After the
        // length come one precision byte, then the height and width, each big-endian.
        if (marker >= 0xC0 && marker <= 0xC2)
        {
            height = uint8_t(bytes[i + 5]) << 8 | uint8_t(bytes[i + 6]);
            width = uint8_t(bytes[i + 7]) << 8 | uint8_t(bytes[i + 8]);
            return true;
        }
        i += 2 + length;
    }
    return false;
}
} // namespace test
