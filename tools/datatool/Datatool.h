// The subcommand registry of datatool.
#pragma once
#include "platform/files/HostFile.h"

#include <string>
#include <utility>
#include <vector>

namespace datatool
{
// A subcommand answers the process's exit code; it writes a clear message on stderr when it
// fails (bad argument, unreadable or malformed file).
using Handler = int (*)(const std::vector<std::string>& args);

struct Command
{
    const char* name;
    const char* usage; // arguments, as shown by "datatool help"
    Handler handler;
};

// Registers a subcommand; used by static objects of the subcommand files.
struct Register
{
    Register(const char* name, const char* usage, Handler handler);
};

// Prints "datatool NAME: message" on stderr, on one line (line ends inside the message become
// blanks), and answers 1.
int Fail(const std::string& command, const std::string& message);
// Prints the usage line of the subcommand on stderr and answers 2.
int Usage(const std::string& command);
// Prints "datatool NAME: bad value 'VALUE' for OPTION" and the usage line on stderr, and
// answers 2.
int BadOption(const std::string& command, const std::string& option, const std::string& value);
// Why a file could not be read whole, for a failure message: "cannot read PATH: no such file",
// "...: it is a folder", "...: not a regular file" (a pipe, a device: never read), "...: larger
// than 4 GB" or the system's reason. A file that was read
// but is not what the command expects has a message of its own.
std::string CannotRead(const std::string& path);
// The message as one line (see Fail), for a message printed otherwise.
std::string OneLine(const std::string& text);
// Bytes read from a file (a name in an archive) as they can stand in a message: control bytes
// and bytes above 0x7E as \xHH, so that a damaged name neither breaks the line nor reaches the
// terminal raw.
std::string Printable(const std::string& bytes);
// Why the last WriteWholeFile of PATH failed, for a failure message: "cannot write PATH: " and
// the reason (which step failed and the system's reason).
std::string CannotWrite(const std::string& path);

// Starting inputs of a fuzz target: file names and their bytes, made by the project's writers.
using Seeds = std::vector<std::pair<std::string, std::vector<unsigned char>>>;
using SeedMaker = Seeds (*)();

// Registers a kind of "fuzz-seeds"; used by static objects of the files that own the writers.
struct RegisterSeeds
{
    RegisterSeeds(const char* kind, SeedMaker maker);
};

// A whole host file (platform/files/HostFile.h). False, before anything is read, for what is not
// a regular file and for a file larger than 4 GB.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);
// Replaces a host file whole: a temporary file beside it, every write and the close checked,
// renamed only when complete. False when anything fails (CannotWrite then tells why, for the
// caller's one message); the old file then stays and nothing is left beside it.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
} // namespace datatool
