// datatool puzzle-run on any events: the game started on a copy of the sample's data, the
// events run on the screen that the first line names ("# SCREEN", else Robinet), and the game
// torn down with whatever screens are still stacked. Only lines that act on the screens pass:
// Lua runs StartPuzzle and StopPuzzle alone, no command reaches the game's dispatcher, and long
// waits are cut, so that an input neither reaches the host nor runs long.
#include "fuzz/FuzzTemp.h"
#include "tools/datatool/Datatool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

namespace datatool
{
namespace
{
Handler& PuzzleRunHandler()
{
    static Handler handler = nullptr;
    return handler;
}
} // namespace

// What the command's source needs of datatool's main, quiet.
Register::Register(const char* name, const char*, Handler handler)
{
    if (std::string(name) == "puzzle-run")
        PuzzleRunHandler() = handler;
}
RegisterSeeds::RegisterSeeds(const char*, SeedMaker) {}
int Fail(const std::string&, const std::string&) { return 1; }
int Usage(const std::string&) { return 2; }
int BadOption(const std::string&, const std::string&, const std::string&) { return 2; }
std::string OneLine(const std::string& text) { return text; }
} // namespace datatool

namespace
{
bool Passes(const std::string& line)
{
    static const std::regex allowed(
        "[ \t]*(#.*|seed [0-9]{1,10}|open|frames [0-9]{1,2}|wait [0-9]{1,3}|moveto [0-9]{1,4} [0-9]{1,4}|"
        "(move|click|rclick|show) [ -~]{1,64}|press|release|rpress|rrelease|global [A-Za-z_][A-Za-z0-9_]{0,31}( "
        "[-+.0-9eE]{1,24})?|lua StartPuzzle\\(\"[A-Za-z]{1,32}\"\\)|lua StopPuzzle\\(\\))[ \t\r]*");
    return std::regex_match(line, allowed);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size > 4096 || !datatool::PuzzleRunHandler())
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string screen = "Robinet", events, line;
    for (bool first = true; std::getline(in, line); first = false)
    {
        if (first && line.rfind("# ", 0) == 0 && line.size() < 40)
            screen = line.substr(2);
        if (Passes(line))
            events += line + "\n";
    }
    const std::string path = folder.Path() + "/events.txt";
    folder.Write("events.txt", reinterpret_cast<const uint8_t*>(events.data()), events.size());
    datatool::PuzzleRunHandler()({screen, path});
    return 0;
}
