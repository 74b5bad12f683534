/*
 * Runs the datatool command-line program: each command object built with Register at static
 * start-up adds a name, usage text and handler to one shared registry map, and main looks up the
 * first argument there and calls that handler with the remaining arguments. Help is asked for with
 * "help", "--help", "-h", "help COMMAND" or "--help" among a command's arguments, and the version
 * with "--version". Commands report through Fail, BadOption and Usage, which write to stderr and
 * return the exit code. Exit codes are 0 for success, 1 for a failed command and 2 for a usage
 * error.
 */
#include "tools/datatool/Datatool.h"

#include <csignal>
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
// The map is a function-local static, so it is built on the first call. Register objects in other
// files run during static initialisation, in an order the language does not fix, so a plain global
// map might not exist yet when they insert into it.
std::map<std::string, Command>& Registry()
{
    static std::map<std::string, Command> commands;
    return commands;
}

const char kVersion[] = "1.0";

// The map is ordered, so the command list comes out sorted by name, whatever order the files
// registered in.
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

// Exit code 2, the same as other usage errors, followed by the full command list.
int UnknownCommand(const char* name)
{
    std::fprintf(stderr, "datatool: unknown command '%s'\n", name);
    PrintHelp(stderr);
    return 2;
}

// "-h" counts only as the first argument, but "--help" counts anywhere. A value that is literally
// "--help", even after an option, therefore also shows the usage instead of running the command.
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
    // A second registration under the same name replaces the first, because operator[] overwrites.
    Registry()[name] = Command{name, usage, handler};
}

// Example: "a\n  b\n" becomes "a b". The newline and the two blanks after it are skipped, and one
// blank is added because 'b' follows. The final newline adds nothing because no character follows
// it.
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
        // No blank is added at the very end, before any text, or after a blank the text already
        // had, so runs never double.
        if (i + 1 < text.size() && !line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// Bytes outside 0x20 to 0x7E come out as four characters, for example a newline as \x0A. That is
// why hex has room for 4 characters plus the terminator.
std::string Printable(const std::string& bytes)
{
    std::string out;
    for (const unsigned char c : bytes)
    {
        if (c >= 0x20 && c <= 0x7E)
        {
            out += char(c);
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

// Always exit code 1. Multi-line messages, such as exception texts, are folded by OneLine so each
// failure is one stderr line.
int Fail(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "datatool %s: %s\n", command.c_str(), OneLine(message).c_str());
    return 1;
}

int BadOption(const std::string& command, const std::string& option, const std::string& value)
{
    std::fprintf(stderr, "datatool %s: bad value '%s' for %s\n", command.c_str(), value.c_str(), option.c_str());
    // The bad value is reported first, then the command's usage, and the result is Usage's exit
    // code 2.
    return Usage(command);
}

int Usage(const std::string& command)
{
    // A name that is not registered still prints the usage line, with empty usage text.
    auto it = Registry().find(command);
    std::fprintf(stderr, "usage: datatool %s %s\n", command.c_str(), it != Registry().end() ? it->second.usage : "");
    return 2;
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
        // "--help" and "-h" ignore anything after them. Only "help" takes a command name, and only
        // one.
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
    // The handler sees only the words after the command name.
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
        // bad_alloc is caught before std::exception, which it derives from, so running out of
        // memory gives a fixed message rather than the library's what() text.
        return Fail(argv[1], "out of memory");
    }
    catch (const std::exception& e)
    {
        return Fail(argv[1], e.what());
    }
}
