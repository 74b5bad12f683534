#include "platform/system/Process.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_lock;
std::string g_commandLine;
std::string g_programPath;
std::atomic<void (*)()> g_exitCleanup{nullptr};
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
