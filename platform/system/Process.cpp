/*
 * Holds the process's command line and program path, the hooks run when the process ends, and the
 * state of stop requests made by signals. The strings are guarded by a mutex. The function
 * pointers are atomics, so a signal handler or any thread can read them without a lock. The stop
 * request is a sig_atomic_t that only the signal handler sets and that TakeStopRequest clears.
 */
#include "platform/system/Process.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_lock;
std::string g_commandLine;
std::string g_programPath;
std::atomic<void (*)()> g_exitCleanup{nullptr};
std::atomic<void (*)()> g_stopInterrupt{nullptr};
std::atomic<void (*)(const char*)> g_lastWords{nullptr};
std::atomic<bool> g_endingAtOnce{false};
// Set only by OnStopSignal.
volatile std::sig_atomic_t g_stopRequested = 0;

// Straight to the descriptor: nothing buffered, no lock of the standard streams taken.
void WriteToStandardError(const char* text)
{
    // write may take fewer bytes than asked, so the loop keeps going until all are out. An error
    // or a zero-byte write gives up silently.
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Runs in signal context, so it only resets the signal's disposition, stores a flag and calls the
// interrupt.
void OnStopSignal(int signal)
{
    // As the interactive interpreters do: a second signal of the kind ends the process at once.
    std::signal(signal, SIG_DFL);
    g_stopRequested = 1;
    if (void (*interrupt)() = g_stopInterrupt.load())
        interrupt();
}
} // namespace

void SetProcessArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i)
    {
        std::string arg = argv[i] ? argv[i] : "";
        if (i)
            line += ' ';
        // Empty arguments, and those holding a blank or tab, are wrapped in double quotes.
        // Everything else is copied as it is.
        bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote)
            line += '"';
        line += arg;
        if (quote)
            line += '"';
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_commandLine = line;
}

const char* GetCommandLineA()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The pointer stays valid until the next SetProcessArguments replaces the string.
    return g_commandLine.c_str();
}

std::string GetModuleFileNameA()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_programPath.empty())
            return g_programPath;
    }
    // readlink does not add a terminating NUL, so one byte is kept free and the terminator is
    // written here. "./game" is returned when the link cannot be read.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return "./game";
    buffer[n] = 0;
    return buffer;
}

void SetProgramPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_programPath = path;
}

std::string GetProgramFolder()
{
    std::string path = GetModuleFileNameA();
    size_t slash = path.find_last_of('/');
    // For example, "/opt/x/game" gives "/opt/x/". A path with no slash gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetExitCleanup(void (*cleanup)()) { g_exitCleanup = cleanup; }

void ExitProcess(int code)
{
    // Taken before it runs: an exit from inside the cleanup does not run it again.
    if (void (*cleanup)() = g_exitCleanup.exchange(nullptr))
        cleanup();
    // Flushes every C stream before std::exit runs the exit handlers.
    std::fflush(nullptr);
    std::exit(code);
}

void EndProcessAtOnce(int code, const char* message)
{
    // Set only on the thread that is ending the process, so when the last-words hook calls back
    // in, the process ends at once.
    thread_local bool ending = false;
    if (ending)
        _exit(code);
    bool first = false;
    // Only the first caller writes the message. Any other thread sleeps 300 × 10 ms, about 3
    // seconds, and then ends the process itself.
    if (!g_endingAtOnce.compare_exchange_strong(first, true))
    {
        // Another thread is ending the process; should it not get there, this one does.
        for (int wait = 0; wait < 300; ++wait)
            usleep(10000);
        _exit(code);
    }
    ending = true;
    const char* text = message ? message : "";
    WriteToStandardError(text);
    WriteToStandardError("\n");
    if (void (*hook)(const char*) = g_lastWords.load())
        hook(text);
    _exit(code);
}

void SetLastWordsHook(void (*hook)(const char* message)) { g_lastWords = hook; }

void InstallStopSignals()
{
    static_assert(std::atomic<void (*)()>::is_always_lock_free, "the interrupt is read in a signal handler");
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void SetStopInterrupt(void (*interrupt)()) { g_stopInterrupt = interrupt; }

bool TakeStopRequest()
{
    if (!g_stopRequested)
        return false;
    g_stopRequested = 0;
    return true;
}

bool StopRequestPending() { return g_stopRequested != 0; }
