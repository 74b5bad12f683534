// The time a program spends of its own, told from the lag of a machine that may be loaded far
// beyond its cores: whether a process ends at once after it was told to end (also from a shell
// script, by the program own_wait), and how long the calling thread's work takes. The time is cut into short stretches and each is put down to
// the program or to the machine by what the program's threads did in it: running, or sleeping
// while nothing of the program waited for a processor or a disk, is the program's time; waiting
// for a processor or a disk is the machine's lag. A program that goes on, or waits for something
// that never comes, spends its own time without end, while a loaded machine only adds lag. A
// bound on the wall time keeps a child that goes on slowly from holding the test for ever.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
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

// The program's time and the machine's lag over a part of a process's life, put down stretch by
// stretch as above. The main thread is the one whose work is measured (the process's first, or
// the thread that does what is measured).
class OwnTimeMeter
{
public:
    OwnTimeMeter(pid_t pid, pid_t mainThread) : m_Pid(pid), m_Main(mainThread), m_Before(ReadThreads(pid)) {}

    // Looks at the process's threads once more and puts the stretch since the last look down.
    void Sample()
    {
        const std::map<int, ThreadActivity> now = ReadThreads(m_Pid);
        const Clock::time_point at = Clock::now();
        const double stretch = Ms(at - m_Last);
        m_Last = at;
        // A thread that waits: for a processor (runnable, and it did not run since the last
        // look) or for a disk.
        bool anyWaits = false;
        for (const auto& [tid, thread] : now)
        {
            const auto was = m_Before.find(tid);
            const bool ran = was == m_Before.end() || thread.ranNs != was->second.ranNs;
            anyWaits = anyWaits || thread.state == 'D' || (thread.state == 'R' && !ran);
        }
        // The main thread's run is the program's. The rest of the stretch is the machine's when
        // the main thread is runnable (it waited for a processor), waits for a disk or is ending,
        // or when it sleeps while another thread (which it may wait for) waits; else the
        // program's, which slept of its own accord.
        const auto main = now.find(m_Main);
        const auto was = m_Before.find(m_Main);
        double ran = 0;
        if (main != now.end() && was != m_Before.end() && main->second.ranNs > was->second.ranNs)
            ran = std::min(double(main->second.ranNs - was->second.ranNs) / 1e6, stretch);
        const char state = main != now.end() ? main->second.state : 'X';
        const bool lagged = state == 'R' || state == 'D' || state == 'Z' || state == 'X' || anyWaits;
        m_Ran += ran;
        m_Own += ran + (lagged ? 0 : stretch - ran);
        m_Lag += lagged ? stretch - ran : 0;
        m_Before = now;
    }

    int OwnMs() const { return int(m_Own); }
    // Of the program's time, what the main thread spent on a processor.
    int RanMs() const { return int(m_Ran); }
    int LagMs() const { return int(m_Lag); }
    int WallMs() const { return int(Ms(m_Last - m_Start)); }

private:
    using Clock = std::chrono::steady_clock;
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    pid_t m_Pid, m_Main;
    std::map<int, ThreadActivity> m_Before;
    Clock::time_point m_Start = Clock::now(), m_Last = m_Start;
    double m_Own = 0, m_Lag = 0, m_Ran = 0;
};

// Whether a process that is not this one's child has ended (it is gone, or waits to be taken by
// its parent).
inline bool HasEnded(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return true;
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

// Waits for the process to end once it was told to (call it right after the request). A child is
// taken (its status kept); a child past the allowance is killed, and why says what it did. A
// process that is not this one's child is only watched.
inline ProcessEnd WaitForEnd(pid_t pid, const EndAllowance& allowance, bool child = true)
{
    ProcessEnd end;
    OwnTimeMeter meter(pid, pid);
    for (;;)
    {
        usleep(5000);
        // The last look comes before the end is taken, while the ended process can still be read.
        meter.Sample();
        end.ownMs = meter.OwnMs(), end.lagMs = meter.LagMs(), end.wallMs = meter.WallMs();
        if (child ? waitpid(pid, &end.status, WNOHANG) == pid : HasEnded(pid))
        {
            end.ended = true;
            return end;
        }
        if (end.ownMs > allowance.ownMs)
            end.why = "it went on or waited for " + std::to_string(end.ownMs) + " ms of its own time";
        else if (end.wallMs > allowance.wallMs)
            end.why = "it went on slowly: " + std::to_string(end.ownMs) + " ms of its own time";
        if (!end.why.empty())
        {
            end.why += " (" + std::to_string(end.wallMs) + " ms in all, " + std::to_string(end.lagMs) +
                       " ms of them waiting for a processor or a disk)";
            if (child)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &end.status, 0);
            }
            return end;
        }
    }
}

// The program's own time (as above) of what the calling thread does from the timer's making to
// OwnMs: a thread of its own looks at the process every 2 ms meanwhile.
class OwnTimer
{
public:
    OwnTimer() : m_Meter(getpid(), pid_t(syscall(SYS_gettid)))
    {
        m_Looker = std::thread([this] {
            while (!m_Done)
            {
                usleep(2000);
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Meter.Sample();
            }
        });
    }
    ~OwnTimer() { Stop(); }

    // The calling thread's own time since the timer was made; the timer stops at the first call.
    int OwnMs()
    {
        Stop();
        return m_Meter.OwnMs();
    }
    int LagMs()
    {
        Stop();
        return m_Meter.LagMs();
    }

private:
    void Stop()
    {
        if (m_Looker.joinable())
        {
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Meter.Sample();
                m_Done = true;
            }
            m_Looker.join();
        }
    }

    OwnTimeMeter m_Meter;
    std::mutex m_Lock;
    std::atomic<bool> m_Done{false};
    std::thread m_Looker;
};
} // namespace test
