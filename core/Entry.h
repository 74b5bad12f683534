// Program entry: the command line, the three application hooks and the orderly exit.
#pragma once
#include "core/Callback.h"
#include "platform/system/Types.h"

#include <string>

constexpr int MAX_ARGUMENTS = 256;

// Splits a command line into the table (at most tableSize entries; further arguments are
// ignored). buffer must hold strlen(line) + 1 bytes; the arguments are copied into it.
// Blanks and tabs separate arguments, double quotes group a run and are removed.
int SplitCommandLine(const char* line, char* buffer, char** table, int tableSize);

// The Win32-shaped entry: keeps the four values, splits the command line and runs EngineMain.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showMode);
// Start hook, scheduler, end hook, process exit.
[[noreturn]] void EngineMain(int count, char** table);
// The entry of engine tests: EngineMain with a dummy program name and a scene file twice.
[[noreturn]] void EngineTestMain();
// Runs the end hook, then ends the process with the code.
[[noreturn]] void ExitApplication(int code);

void SetStartHook(const CAppHook* hook);
void SetEndHook(const CAppHook* hook);
void SetExceptionHook(const CExceptionHook* hook);
CAppHook* GetStartHook();
CAppHook* GetEndHook();
CExceptionHook* GetExceptionHook();

int GetArgumentCount();
int FindArgument(const char* text);
std::string GetArgument(int index);
std::string GetEnvironmentText(const char* name);

HINSTANCE GetInstanceHandle();
HINSTANCE GetPreviousInstanceHandle();
const char* GetCommandLineText();
int GetShowMode();

// Binds the three hooks at static initialisation: an object of this type defined at namespace
// scope installs the functions given.
struct CAppHookBinder
{
    CAppHookBinder(void (*start)(void*), void (*end)(void*), void (*onException)(const std::exception&));
};
