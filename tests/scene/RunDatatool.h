// Runs the datatool program built beside the test programs.
#pragma once
#include "support/TestSupport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace test
{
struct ToolRun
{
    int status = -1; // as pclose gives it
    std::string out;
};

// The folder of the running test program, where the build puts datatool too.
inline std::string ProgramFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string text(path, size_t(n));
    return text.substr(0, text.find_last_of('/'));
}

// Runs "datatool ARGS"; its standard error goes to the file "stderr" of the folder.
inline ToolRun Datatool(const TempDir& dir, const std::string& args)
{
    std::string command = ProgramFolder() + "/datatool " + args + " 2>" + (dir / "stderr");
    ToolRun run;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            run.out.append(buffer, n);
        run.status = pclose(p);
    }
    return run;
}
} // namespace test
