#include "tools/datatool/Datatool.h"

#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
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

const char kVersion[] = "1.0";

// Why the last WriteWholeFile failed ("" after one that succeeded).
std::string& LastWriteError()
{
    static std::string error;
    return error;
}

void PrintHelp(FILE* out)
{
    std::fprintf(out, "usage: datatool COMMAND ARGS...\n"
                      "       datatool help COMMAND   (or datatool COMMAND --help): one command's usage\n"
                      "       datatool --version\n\ncommands:\n");
    for (auto& [name, command] : Registry())
        std::fprintf(out, "  %s %s\n", name.c_str(), command.usage);
}

void PrintUsage(FILE* out, const Command& command)
{
    std::fprintf(out, "usage: datatool %s %s\n", command.name, command.usage);
}

int UnknownCommand(const char* name)
{
    std::fprintf(stderr, "datatool: unknown command '%s'\n", name);
    PrintHelp(stderr);
    return 2;
}

bool AsksForHelp(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "-h")
        return true;
    for (const std::string& arg : args)
        if (arg == "--help")
            return true;
    return false;
}
} // namespace

Register::Register(const char* name, const char* usage, Handler handler)
{
    Registry()[name] = Command{name, usage, handler};
}

std::string OneLine(const std::string& text)
{
    // A line end and the blanks that indent the next line become one blank; a final one goes.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n' && text[i] != '\r')
        {
            line += text[i];
            continue;
        }
        while (i + 1 < text.size() &&
               (text[i + 1] == '\n' || text[i + 1] == '\r' || text[i + 1] == ' ' || text[i + 1] == '\t'))
            ++i;
        if (i + 1 < text.size() && !line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

int Fail(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "datatool %s: %s\n", command.c_str(), OneLine(message).c_str());
    return 1;
}

int BadOption(const std::string& command, const std::string& option, const std::string& value)
{
    std::fprintf(stderr, "datatool %s: bad value '%s' for %s\n", command.c_str(), value.c_str(), option.c_str());
    return Usage(command);
}

std::string CannotRead(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return "cannot read " + path + ": no such file";
    if (status.type() == std::filesystem::file_type::directory)
        return "cannot read " + path + ": it is a folder";
    if (GetHostFileSize(path) > int64_t(UINT32_MAX))
        return "cannot read " + path + ": larger than 4 GB";
    errno = 0;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else if (errno)
        return "cannot read " + path + ": " + std::strerror(errno);
    return "cannot read " + path;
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
    LastWriteError() = "";
    std::string error;
    if (ReplaceFile(path, data, size, &error))
        return true;
    LastWriteError() = error;
    return false;
}

std::string CannotWrite(const std::string& path)
{
    const std::string& reason = LastWriteError();
    return "cannot write " + path + (reason.empty() ? std::string() : ": " + reason);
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
    // Past a file-size limit a write fails (EFBIG) and is reported, instead of killing the tool
    // part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2)
    {
        PrintHelp(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--version")
    {
        std::printf("datatool %s\n", kVersion);
        return 0;
    }
    if (first == "help" || first == "--help" || first == "-h")
    {
        if (argc == 2 || first != "help")
        {
            PrintHelp(stdout);
            return 0;
        }
        if (argc > 3)
        {
            PrintHelp(stderr);
            return 2;
        }
        auto it = Registry().find(argv[2]);
        if (it == Registry().end())
            return UnknownCommand(argv[2]);
        PrintUsage(stdout, it->second);
        return 0;
    }
    auto it = Registry().find(first);
    if (it == Registry().end())
        return UnknownCommand(argv[1]);
    std::vector<std::string> args(argv + 2, argv + argc);
    if (AsksForHelp(args))
    {
        PrintUsage(stdout, it->second);
        return 0;
    }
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
