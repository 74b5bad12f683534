// The program's own path, the process's command line, environment and exit.
#pragma once
#include <string>

// Records the arguments main received; GetCommandLineA rebuilds one line from them.
void SetProcessArguments(int argc, const char* const* argv);
// The command line as one text: arguments joined by blanks, those holding blanks or tabs
// (or empty ones) enclosed in double quotes.
const char* GetCommandLineA();

// Full native path of the running program. Tests may place the program elsewhere.
std::string GetModuleFileNameA();
void SetProgramPath(const std::string& path); // empty restores the real path
// The folder of the program, ending with '/'.
std::string GetProgramFolder();

// The teardown the program needs before it ends (the core's), set by the layer that owns it;
// null removes it. ExitProcess runs it once, first, while every object of the process (the
// function-local tables included) is still alive: the order of static destruction never
// decides it.
void SetExitCleanup(void (*cleanup)());

// Runs the exit cleanup, then ends the process with the code. Does not return.
[[noreturn]] void ExitProcess(int code);

// The end of a program that lost what its teardown would use (its display): the message goes to
// standard error and to the last-words hook, then the process ends with the code at once, without
// the exit cleanup, the exit handlers or the static destructors. What the program keeps on disk
// is written when it changes, each file replaced whole, so an end at any moment keeps it. Safe on
// any thread and from a library's error handler; a second call waits (a few seconds at most) for
// the first to end the process, and a call from within the hook ends it at once.
[[noreturn]] void EndProcessAtOnce(int code, const char* message);
// Sees the message of an end at once before the process goes (the log writes it there); it must
// not use the display. Null removes it.
void SetLastWordsHook(void (*hook)(const char* message));

// SIGTERM and SIGINT ask the program to end. Once installed, the handler records the request and
// runs the stop interrupt (set by the layer that runs scripts: it must be safe to call from a
// signal handler); the window layer's message pump turns the request into a close of the first
// window, so the program ends through its one teardown. A second signal of the same kind before
// the program ends takes the system's default action.
void InstallStopSignals();
void SetStopInterrupt(void (*interrupt)());
// Answers true once for each request that has come (and clears it).
bool TakeStopRequest();
// Whether a request has come and was not taken yet.
bool StopRequestPending();
