// Whether a child process ends at once after it was told to end, measured on the program rather
// than on the clock of a machine that may be loaded far beyond its cores. The wait is cut into
// short stretches and each is put down to the program or to the machine by what the program's
// threads did in it: running, or sleeping while nothing of the program waited for a processor or
// a disk, is the program's time; waiting for a processor or a disk is the machine's lag. The
// program's time must stay under the allowance: a program that goes on, or waits for something
// that never comes, spends its own time without end, while a loaded machine only adds lag. A
// bound on the wall time keeps a program that goes on slowly from holding the test for ever.
#pragma once
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{
struct EndAllowance
{
    int ownMs = 5000;    // the program's own time (see above)
    int wallMs = 120000; // the whole wait
};

struct ProcessEnd
{
    bool ended = false; // by itself, within the allowance
    int status = 0;     // waitpid's
    int ownMs = 0;      // the program's time
    int lagMs = 0;      // the machine's
    int wallMs = 0;
    std::string why; // empty when it ended within the allowance, else what it did instead
};

// One thread of a process: its state letter ('R' running or waiting for a processor, 'D' waiting
// for a disk, 'S' sleeping...) and the nanoseconds it ran.
struct ThreadActivity
{
    char state = 0;
    uint64_t ranNs = 0;
};

// The threads of a process by their ids; empty when the process is gone.
inline std::map<int, ThreadActivity> ReadThreads(pid_t pid)
{
    std::map<int, ThreadActivity> threads;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks)
        return threads;
    while (const dirent* task = readdir(tasks))
    {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = folder + "/" + task->d_name;
        std::string stat;
        std::ifstream in(path + "/stat");
        std::getline(in, stat);
        // pid (name) state ...: the name may hold blanks, the state follows its last ')'.
        const size_t close = stat.rfind(')');
        ThreadActivity& thread = threads[std::atoi(task->d_name)];
        if (close != std::string::npos && close + 2 < stat.size())
            thread.state = stat[close + 2];
        std::ifstream(path + "/schedstat") >> thread.ranNs;
    }
    closedir(tasks);
    return threads;
}

// Waits for the child to end once it was told to (call it right after the request). A child past
// the allowance is killed, and why says what it did.
inline ProcessEnd WaitForEnd(pid_t pid, const EndAllowance& allowance)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 1e6; };
    ProcessEnd end;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    std::map<int, ThreadActivity> before = ReadThreads(pid);
    double own = 0, lag = 0;
    for (;;)
    {
        usleep(5000);
        const std::map<int, ThreadActivity> now = ReadThreads(pid);
        if (waitpid(pid, &end.status, WNOHANG) == pid)
        {
            end.ended = true;
            break;
        }
        const Clock::time_point at = Clock::now();
        const double stretch = ms(at - last);
        last = at;
        // A thread that waits: for a processor (runnable, and it did not run since the last look)
        // or for a disk.
        auto waits = [&](int tid, const ThreadActivity& t) {
            const auto was = before.find(tid);
            const bool ran = was == before.end() || t.ranNs != was->second.ranNs;
            return t.state == 'D' || (t.state == 'R' && !ran);
        };
        bool anyWaits = false;
        for (const auto& [tid, thread] : now)
            anyWaits = anyWaits || waits(tid, thread);
        // The main thread's run is the program's. The rest of the stretch is the machine's when
        // the main thread is runnable (it waited for a processor), waits for a disk or is ending,
        // or when it sleeps while another thread (which it may wait for) waits; else the
        // program's, which slept of its own accord.
        const auto main = now.find(pid);
        const auto was = before.find(pid);
        double ran = 0;
        if (main != now.end() && was != before.end() && main->second.ranNs > was->second.ranNs)
            ran = std::min(double(main->second.ranNs - was->second.ranNs) / 1e6, stretch);
        const char state = main != now.end() ? main->second.state : 'X';
        const bool lagged = state == 'R' || state == 'D' || state == 'Z' || state == 'X' || anyWaits;
        own += ran + (lagged ? 0 : stretch - ran);
        lag += lagged ? stretch - ran : 0;
        before = now;
        end.ownMs = int(own), end.lagMs = int(lag), end.wallMs = int(ms(at - start));
        if (end.ownMs > allowance.ownMs)
            end.why = "it went on or waited for " + std::to_string(end.ownMs) + " ms of its own time";
        else if (end.wallMs > allowance.wallMs)
            end.why = "it went on slowly: " + std::to_string(end.ownMs) + " ms of its own time";
        if (!end.why.empty())
        {
            end.why += " (" + std::to_string(end.wallMs) + " ms in all, " + std::to_string(end.lagMs) +
                       " ms of them waiting for a processor or a disk)";
            kill(pid, SIGKILL);
            waitpid(pid, &end.status, 0);
            return end;
        }
    }
    end.wallMs = int(ms(Clock::now() - start));
    end.ownMs = int(own), end.lagMs = int(lag);
    return end;
}
} // namespace test
