#include "tools/datatool/Datatool.h"

#include "platform/files/AtomicFile.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>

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
    // Replaced whole (platform/files/AtomicFile.h): a failure leaves the old file as it was and
    // nothing beside it.
    std::string error;
    if (ReplaceFile(path, data, size, &error))
        return true;
    std::fprintf(stderr, "datatool: %s\n", error.c_str());
    return false;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // No format of the project holds more than 32-bit sizes: a larger file is refused unread.
    const int64_t size = GetHostFileSize(path);
    if (size > int64_t(UINT32_MAX))
        return false;
    return ReadHostFile(path, bytes);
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
    // Whatever goes wrong inside a command ends it with a message, never an abort.
    try
    {
        return it->second.handler(args);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(argv[1], "out of memory");
    }
    catch (const std::exception& e)
    {
        return Fail(argv[1], e.what());
    }
}
