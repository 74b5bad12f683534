/*
 * Sends debugger output to an optional hook and, when enabled, to standard error, and answers
 * message boxes. A box blocks only when a handler or presenter is set. All shared state sits
 * behind one mutex. Each call copies the hook, handler or presenter under the lock and calls it
 * only after the lock is released, so a callback may call back into these functions without
 * deadlocking.
 */
#include "platform/system/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex g_lock;
std::function<void(const char*)> g_hook;
std::function<int(const std::string&, const std::string&, unsigned)> g_boxHandler;
int (*g_boxPresenter)(const char*, const char*, unsigned) = nullptr;
// Decided on first use from the environment, unless SetDebugOutputToStderr has already fixed it.
int g_toStderr = -1; // -1: not decided yet, read from the environment

// The caller must hold g_lock. The environment is read at most once, and later changes to the
// variable are not seen.
bool ToStderr()
{
    if (g_toStderr < 0)
    {
        const char* env = std::getenv("ALDANE_DEBUG_OUTPUT");
        g_toStderr = (env && std::strcmp(env, "1") == 0) ? 1 : 0;
    }
    return g_toStderr == 1;
}
} // namespace

void OutputDebugStringA(const char* text)
{
    if (!text)
        return;
    std::function<void(const char*)> hook;
    bool err;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        hook = g_hook;
        err = ToStderr();
    }
    if (hook)
        hook(text);
    if (err)
    {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void SetDebugOutputToStderr(bool on)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_toStderr = on ? 1 : 0;
}

void SetDebugOutputHook(std::function<void(const char*)> hook)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_hook = std::move(hook);
}

int MessageBoxA(void*, const char* text, const char* caption, unsigned type)
{
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    // Every box is logged first, whatever answers it afterwards.
    std::string line = "MessageBox [" + c + "] " + t + "\n";
    OutputDebugStringA(line.c_str());
    std::function<int(const std::string&, const std::string&, unsigned)> handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_boxHandler;
    }
    if (handler)
        return handler(t, c, type);
    int (*presenter)(const char*, const char*, unsigned);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        presenter = g_boxPresenter;
    }
    // An error box tells why the program stops: the player reads it before it goes on.
    if ((type & 0xF0) == MB_ICONERROR && (type & 0xF) == MB_OK)
    {
        if (presenter)
            presenter(t.c_str(), c.c_str(), type);
        return IDOK;
    }
    // The low four bits choose the set of buttons, and the icon sits in bits 0xF0. Boxes that
    // cannot be shown answer with their first button.
    switch (type & 0xF)
    {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL: {
        // Retry asks again: a box that nobody can answer gives up, or its caller would loop.
        int answer = presenter ? presenter(t.c_str(), c.c_str(), type) : 0;
        return answer == IDRETRY ? IDRETRY : IDCANCEL;
    }
    default:
        return IDOK;
    }
}

void SetMessageBoxHandler(std::function<int(const std::string&, const std::string&, unsigned)> h)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_boxHandler = std::move(h);
}

void SetMessageBoxPresenter(int (*presenter)(const char* text, const char* caption, unsigned type))
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_boxPresenter = presenter;
}
