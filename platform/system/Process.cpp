#include "platform/system/Process.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_lock;
std::string g_commandLine;
std::string g_programPath;
std::atomic<void (*)()> g_exitCleanup{nullptr};
std::atomic<void (*)()> g_stopInterrupt{nullptr};
volatile std::sig_atomic_t g_stopRequested = 0;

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
    return g_commandLine.c_str();
}

std::string GetModuleFileNameA()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_programPath.empty())
            return g_programPath;
    }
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
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetExitCleanup(void (*cleanup)()) { g_exitCleanup = cleanup; }

void ExitProcess(int code)
{
    // Taken before it runs: an exit from inside the cleanup does not run it again.
    if (void (*cleanup)() = g_exitCleanup.exchange(nullptr))
        cleanup();
    std::fflush(nullptr);
    std::exit(code);
}

void InstallStopSignals()
{
    static_assert(std::atomic<void (*)()>::is_always_lock_free, "the interrupt is read in a signal handler");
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
