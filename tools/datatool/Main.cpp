#include "tools/datatool/Datatool.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <unistd.h>

namespace datatool
{
namespace
{
std::map<std::string, Command>& Registry()
{
    static std::map<std::string, Command> commands;
    return commands;
}

void PrintHelp(FILE* out)
{
    std::fprintf(out, "usage: datatool COMMAND ARGS...\n\ncommands:\n");
    for (auto& [name, command] : Registry())
        std::fprintf(out, "  %s %s\n", name.c_str(), command.usage);
}
} // namespace

Register::Register(const char* name, const char* usage, Handler handler)
{
    Registry()[name] = Command{name, usage, handler};
}

int Fail(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "datatool %s: %s\n", command.c_str(), message.c_str());
    return 1;
}

int Usage(const std::string& command)
{
    auto it = Registry().find(command);
    std::fprintf(stderr, "usage: datatool %s %s\n", command.c_str(), it != Registry().end() ? it->second.usage : "");
    return 2;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    // Into a temporary file beside the target, checked through the close, then renamed over it:
    // a failure leaves the old file as it was.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
} // namespace datatool

int main(int argc, char** argv)
{
    using namespace datatool;
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0)
    {
        PrintHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = Registry().find(argv[1]);
    if (it == Registry().end())
    {
        std::fprintf(stderr, "datatool: unknown command '%s'\n", argv[1]);
        PrintHelp(stderr);
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return it->second.handler(args);
}
