// Debugger output and message boxes. The debugger output goes to standard error when that is
// asked for (SetDebugOutputToStderr, or ALDANE_DEBUG_OUTPUT=1 in the environment). A message box
// is written to the debugger output; only on a real display (the window layer's presenter) does a
// question or an error box wait for the player, so a test never blocks.
#pragma once
#include <functional>
#include <string>

void OutputDebugStringA(const char* text);
void SetDebugOutputToStderr(bool on);
// Tests observe the debugger output through a hook; an empty function removes it.
void SetDebugOutputHook(std::function<void(const char*)> hook);

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Logs "MessageBox [caption] text" to the debugger output and answers the handler's answer.
// Without a handler: a Retry and Cancel box is shown by the presenter when there is one (a real
// box on a display) and answers Cancel when it cannot be shown; an error box with one OK button
// (MB_OK | MB_ICONERROR: why the program stops) is shown by the presenter too and answers OK once
// the player closes it; the other kinds answer their first button (IDOK, IDABORT, IDYES) at once.
int MessageBoxA(void* window, const char* text, const char* caption, unsigned type);
void SetMessageBoxHandler(std::function<int(const std::string& text, const std::string& caption, unsigned type)> h);
// The system's own box, set by the window layer while it has a real display: answers the
// button pressed, or 0 when the box cannot be shown; null removes it.
void SetMessageBoxPresenter(int (*presenter)(const char* text, const char* caption, unsigned type));
