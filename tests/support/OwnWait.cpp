// own_wait PID OWN_MS: waits for a process (not this one's child: a shell script's) to end once it
// was told to, allowing it OWN_MS of its own time (support/OwnTime.h) whatever the load of the
// machine. Answers 0 once it ended within that, 1 with the reason on standard error when it went
// past it (the process is left running), 2 for a wrong command line.
#include "support/OwnTime.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0)
    {
        std::fprintf(stderr, "usage: own_wait PID OWN_MS\n");
        return 2;
    }
    test::EndAllowance allowance;
    allowance.ownMs = std::atoi(argv[2]);
    const test::ProcessEnd end = test::WaitForEnd(std::atoi(argv[1]), allowance, false);
    if (end.ended)
        return 0;
    std::fprintf(stderr, "own_wait: process %s did not end: %s\n", argv[1], end.why.c_str());
    return 1;
}
