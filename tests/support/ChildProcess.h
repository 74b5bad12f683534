// A child program for the tests that talk with one: its standard input on a pipe, its standard
// output on a pipe (read line by line with a time limit) or in a file, ended by its process id.
#pragma once
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test
{
// A child process with its standard input and output on pipes (or files).
class Child
{
    using Clock = std::chrono::steady_clock;

public:
    ~Child() { End(); }
    // stdoutFile/stderrFile empty: standard output on a pipe, standard error to the test's.
    bool Start(const std::vector<std::string>& args, const std::string& stdoutFile = "",
               const std::string& stderrFile = "")
    {
        // Close-on-exec: a later child must not hold this one's input open.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(in[0], 0);
            if (stdoutFile.empty())
                dup2(out[1], 1);
            else
                dup2(open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            if (!stderrFile.empty())
                dup2(open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_In = in[1];
        m_Out = out[0];
        return m_Pid > 0;
    }
    void Write(const std::string& line)
    {
        std::string text = line + "\n";
        ssize_t n = write(m_In, text.data(), text.size());
        (void)n;
    }
    // Ends the child's standard input.
    void CloseInput()
    {
        if (m_In >= 0)
            close(m_In);
        m_In = -1;
    }
    // The next line of standard output, or "<timeout>" after the given time.
    std::string ReadLine(int seconds = 20)
    {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        for (;;)
        {
            size_t at = m_Buffer.find('\n');
            if (at != std::string::npos)
            {
                std::string line = m_Buffer.substr(0, at);
                m_Buffer.erase(0, at + 1);
                return line;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0)
                return "<timeout>";
            pollfd p{m_Out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[8192];
            ssize_t n = read(m_Out, buffer, sizeof buffer);
            if (n <= 0)
                return "<end>";
            m_Buffer.append(buffer, static_cast<size_t>(n));
        }
    }
    // The exit code, waiting at most the given time (-1: still running, then killed; -2: signal).
    int Wait(int seconds = 30)
    {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (m_Pid > 0)
        {
            int status;
            pid_t r = waitpid(m_Pid, &status, WNOHANG);
            if (r == m_Pid)
            {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (Clock::now() > end)
            {
                End();
                return -1;
            }
            usleep(10000);
        }
        return -1;
    }
    void Kill(int signal)
    {
        if (m_Pid > 0)
            kill(m_Pid, signal);
    }
    void End()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
            m_Pid = -1;
        }
        if (m_In >= 0)
            close(m_In);
        if (m_Out >= 0)
            close(m_Out);
        m_In = m_Out = -1;
    }

private:
    pid_t m_Pid = -1;
    int m_In = -1, m_Out = -1;
    std::string m_Buffer;
};

} // namespace test
