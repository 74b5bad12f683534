// The runner of the tests' X servers (xvfb::Command, tests/support/with-xvfb.sh). Runs started at
// the same moment each get a display that no other run shares. A server that goes away while its
// script runs is said in the run's output, and its end takes no other process with it, not even
// one that the system has given the server's process number since (a system with few numbers to
// give, 32768 on many, gives them out again within minutes on a busy machine). A server that does
// not answer as it starts is given up after a time limit.
#include "support/TestSupport.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(XvfbRunner, RunsStartedAtOnceEachHaveADisplayOfTheirOwn)
{
    if (!xvfb::HaveCommands("Xvfb xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    constexpr int RUNS = 6;
    test::TempDir dir;
    // Each run puts the pointer at a place of its own and keeps that client connected, waits until
    // every run has placed its pointer (two minutes at most), and reads the pointer's place back.
    const std::string at = dir.Path() + "/";
    test::WriteFile(dir / "run.sh",
                    "n=$1\n"
                    "xdotool mousemove $((100 + n)) $((200 + n)) sleep 600 &\n"
                    "holder=$!\n"
                    "k=0; until xdotool getmouselocation | grep -q \"^x:$((100 + n)) y:$((200 + n)) \" || "
                    "[ $k -ge 1200 ]; do sleep 0.1; k=$((k+1)); done\n"
                    "echo \"$DISPLAY\" >'" + at + "display.'$n\n"
                    "k=0; until [ $(ls '" + at + "' | grep -c '^display') -ge " + std::to_string(RUNS) +
                        " ] || [ $k -ge 1200 ]; do sleep 0.1; k=$((k+1)); done\n"
                    "xdotool getmouselocation | cut -d' ' -f1,2 >'" + at + "place.'$n\n"
                    "kill $holder\n");
    std::string all;
    for (int n = 0; n < RUNS; ++n)
        all += "(" + xvfb::Command(dir / "run.sh") + " " + std::to_string(n) + " >'" + at + "out." +
               std::to_string(n) + "' 2>&1) &\n";
    ASSERT_EQ(std::system((all + "wait\n").c_str()), 0);

    std::set<std::string> displays;
    for (int n = 0; n < RUNS; ++n)
    {
        const std::string run = std::to_string(n);
        SCOPED_TRACE("run " + run + ": " + test::ReadFile(dir / ("out." + run)));
        const std::string display = test::ReadFile(dir / ("display." + run));
        EXPECT_EQ(display.rfind(":", 0), 0u) << display;
        displays.insert(display);
        EXPECT_EQ(test::ReadFile(dir / ("place." + run)),
                  "x:" + std::to_string(100 + n) + " y:" + std::to_string(200 + n) + "\n");
    }
    EXPECT_EQ(displays.size(), size_t(RUNS));
}

TEST(XvfbRunner, AServerThatGoesAwayIsSaidAndItsEndTakesNoOtherProcessWithIt)
{
    if (!xvfb::HaveCommands("Xvfb"))
        GTEST_SKIP() << "Xvfb is missing";
    // Where the system may be told which process number to give next, the script has its number
    // given to a process of its own once the server is gone (the witness), and the witness must
    // outlive the run. Another program may take the number first: then the run is made again.
    const bool numbersGiven = access("/proc/sys/kernel/ns_last_pid", W_OK) == 0;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        test::TempDir dir;
        const std::string witness = dir / "witness";
        std::string script =
            "server=$XVFB_PID\n"
            "kill -KILL $server\n"
            "k=0; while kill -0 $server 2>/dev/null && [ $k -lt 600 ]; do sleep 0.1; k=$((k+1)); done\n";
        if (numbersGiven)
            script += "echo $((server - 1)) >/proc/sys/kernel/ns_last_pid\n"
                      "sleep 300 &\n"
                      "echo $! $server >'" + witness + "'\n";
        ASSERT_TRUE(xvfb::RunScript(dir, script));
        const std::string notes = xvfb::ServerNotes(test::ReadFile(dir / "xvfb.out"));
        EXPECT_NE(notes.find("went away"), std::string::npos) << test::ReadFile(dir / "xvfb.out");
        EXPECT_NE(notes.find("by signal 9 (KILL)"), std::string::npos) << notes;
        if (!numbersGiven)
            GTEST_SKIP() << "the next process number cannot be chosen here: the witness was not run";
        std::istringstream numbers(test::ReadFile(witness));
        pid_t pid = 0, server = 0;
        numbers >> pid >> server;
        ASSERT_GT(pid, 0) << test::ReadFile(dir / "xvfb.out");
        // (A process ended but not yet waited for by its new parent is not alive.)
        const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t state = stat.rfind(") ");
        const bool alive = state != std::string::npos && stat[state + 2] != 'Z';
        kill(pid, SIGKILL);
        if (pid != server)
            continue;
        EXPECT_TRUE(alive) << "the runner ended process " << pid
                           << ", which had its server's number, after the server had gone";
        return;
    }
    GTEST_SKIP() << "other programs took the server's process number first";
}

// A server that never says it accepts clients (one that hangs as it starts) is ended after the
// runner's time limit, and the run gives up saying so: the lock on the display numbers, which the
// run holds until its server answers, is not held for ever.
TEST(XvfbRunner, AServerThatDoesNotAnswerIsGivenUpAfterItsTimeLimit)
{
    test::TempDir dir;
    test::MakeDirs(dir / "bin");
    test::WriteFile(dir / "bin/Xvfb", "#!/bin/sh\nexec sleep 600\n");
    ASSERT_EQ(chmod((dir / "bin/Xvfb").c_str(), 0755), 0);
    const char* source = std::getenv("ALDANE_SOURCE_DIR");
    const std::string runner = std::string(source ? source : ".") + "/tests/support/with-xvfb.sh";
    // (timeout ends a runner that waits on: its status is then 124)
    const std::string command = "PATH='" + (dir / "bin") + "':\"$PATH\" XVFB_START_SECONDS=1 timeout 60 '" + runner +
                                "' true >'" + (dir / "out") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = test::ReadFile(dir / "out");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 125) << out;
    EXPECT_NE(out.find("did not answer within 1 s"), std::string::npos) << out;
}
