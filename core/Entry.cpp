/*
 * Starts the program and keeps the values it was started with. WinMain stores the four Win32
 * values, splits the process's command line into a heap buffer and a fixed table of MAX_ARGUMENTS
 * pointers, and hands them to EngineMain. EngineMain records the table for the argument queries,
 * runs the start hook, the scheduler and the end hook, and ends the process through ExitProcess.
 * The three hooks live in slots that own a clone of the object each setter receives and delete it
 * at process end. CAppHookBinder fills all three slots from plain functions during static
 * initialisation.
 */
#include "core/Entry.h"

#include "core/Scheduler.h"
#include "platform/system/Process.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
HINSTANCE g_instance = nullptr;
HINSTANCE g_previousInstance = nullptr;
const char* g_commandLine = nullptr;
int g_showMode = 0;

// Set by EngineMain rather than WinMain, so the argument queries see nothing before EngineMain
// runs, whichever entry called it.
int g_argumentCount = 0;
char** g_argumentTable = nullptr;
// Holds pointers into g_argumentBuffer's text, which stays allocated until process end or a second
// WinMain.
char* g_argumentStorage[MAX_ARGUMENTS];

// The argument text buffer, released at process end when owned.
struct ArgumentBuffer
{
    char* buffer = nullptr;
    // True only for a buffer WinMain allocated; a second WinMain frees the earlier one first.
    bool owned = false;
    ~ArgumentBuffer()
    {
        if (owned)
            std::free(buffer);
    }
} g_argumentBuffer;

// A hook slot owns its object and deletes it once at process end.
template <class Hook> struct HookSlot
{
    Hook* hook = nullptr;
    bool released = false;
    ~HookSlot() { Release(); }
    void Release()
    {
        // A released slot stays released until Set stores a new hook, so the destructor after an
        // explicit Release deletes nothing twice.
        if (released)
            return;
        released = true;
        delete hook;
        hook = nullptr;
    }
    void Set(const Hook* given)
    {
        // Passing the stored hook itself changes nothing; otherwise it would be deleted before
        // being cloned. The slot keeps a clone, never the caller's object, and null empties it.
        if (given == hook)
            return;
        delete hook;
        hook = given ? static_cast<Hook*>(given->Clone()) : nullptr;
        released = false;
    }
};

// Function-local statics: the slots exist before any static initialiser binds them.
HookSlot<CAppHook>& StartSlot()
{
    static HookSlot<CAppHook> slot;
    return slot;
}
HookSlot<CAppHook>& EndSlot()
{
    static HookSlot<CAppHook> slot;
    return slot;
}
HookSlot<CExceptionHook>& ExceptionSlot()
{
    static HookSlot<CExceptionHook> slot;
    return slot;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
} // namespace

int SplitCommandLine(const char* line, char* buffer, char** table, int tableSize)
{
    if (!line || !buffer || !table || tableSize <= 0)
        return 0;
    const char* p = line;
    char* out = buffer;
    int count = 0;
    // Trace: a "b c" d"e splits into a, b c and de. A closing quote ends the argument even with no
    // blank after it, so "ab"cd gives ab and cd.
    while (IsBlank(*p))
        ++p;
    // Arguments past tableSize are not read. Each terminator takes the place of the blank or quote
    // that ended its argument, and the last takes the extra byte, so strlen(line) + 1 bytes always
    // suffice.
    while (*p && count < tableSize)
    {
        char* start = out;
        if (*p == '"')
        {
            ++p;
            while (*p && *p != '"')
                *out++ = *p++;
            if (*p == '"')
            {
                ++p;
                while (IsBlank(*p))
                    ++p;
            }
        }
        else
        {
            while (*p && !IsBlank(*p))
            {
                if (*p != '"')
                    *out++ = *p;
                ++p;
            }
            while (IsBlank(*p))
                ++p;
        }
        *out++ = 0;
        table[count++] = start;
    }
    return count;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showMode)
{
    g_instance = instance;
    g_previousInstance = previous;
    g_commandLine = commandLine;
    g_showMode = showMode;

    // The split uses the whole command line from GetCommandLineA, so entry 0 is the program;
    // commandLine is only kept for GetCommandLineText.
    const char* line = GetCommandLineA();
    size_t length = std::strlen(line);
    char* buffer = static_cast<char*>(std::malloc(length + 1));
    // Out of memory returns 0 before any hook runs or argument is recorded.
    if (!buffer)
        return 0;
    if (g_argumentBuffer.owned)
        std::free(g_argumentBuffer.buffer);
    g_argumentBuffer.buffer = buffer;
    g_argumentBuffer.owned = true;
    int count = SplitCommandLine(line, buffer, g_argumentStorage, MAX_ARGUMENTS);
    // EngineMain does not return, so this path also ends in ExitProcess.
    EngineMain(count, g_argumentStorage);
}

void EngineMain(int count, char** table)
{
    g_argumentCount = count;
    g_argumentTable = table;
    try
    {
        // Each hook is looked up at the moment it is called, so a hook replaced by the start hook
        // or during the scheduler is the one that runs.
        if (CAppHook* start = StartSlot().hook)
            start->Call(nullptr);
        CTaskScheduler::Run();
        // An exception thrown by this end hook reaches the catch below, which calls the end hook
        // again.
        if (CAppHook* end = EndSlot().hook)
            end->Call(nullptr);
    }
    catch (const std::exception& e)
    {
        // Only std::exception and types derived from it, such as Aldane::CException, are caught
        // here. The exception hook runs before the end hook.
        if (CExceptionHook* hook = ExceptionSlot().hook)
            hook->Call(e);
        // The end hook still releases what the start hook built; an exception of its own ends
        // the process all the same.
        try
        {
            if (CAppHook* end = EndSlot().hook)
                end->Call(nullptr);
        }
        catch (const std::exception&)
        {
        }
        // An exception that ended the program is a failure.
        ExitProcess(1);
    }
    ExitProcess(0);
}

void EngineTestMain()
{
    // Static arrays: EngineMain keeps the table pointer in g_argumentTable, so the strings must
    // outlive the call.
    static char program[] = "aldane-test";
    static char scene1[] = "test.db";
    static char scene2[] = "test.db";
    static char* table[] = {program, scene1, scene2};
    EngineMain(3, table);
}

void ExitApplication(int code)
{
    // No catch here: an exception from the end hook propagates out of this function before
    // ExitProcess is reached.
    if (CAppHook* end = EndSlot().hook)
        end->Call(nullptr);
    ExitProcess(code);
}

void SetStartHook(const CAppHook* hook) { StartSlot().Set(hook); }
void SetEndHook(const CAppHook* hook) { EndSlot().Set(hook); }
void SetExceptionHook(const CExceptionHook* hook) { ExceptionSlot().Set(hook); }
CAppHook* GetStartHook() { return StartSlot().hook; }
CAppHook* GetEndHook() { return EndSlot().hook; }
CExceptionHook* GetExceptionHook() { return ExceptionSlot().hook; }

int GetArgumentCount() { return g_argumentCount; }

int FindArgument(const char* text)
{
    if (!text || !g_argumentTable || g_argumentCount <= 0)
        return -1;
    // The comparison is exact and case-sensitive, and the first match wins, so a repeated argument
    // such as EngineTestMain's scene file reports its first index.
    for (int i = 0; i < g_argumentCount; ++i)
        if (g_argumentTable[i] && std::strcmp(g_argumentTable[i], text) == 0)
            return i;
    return -1;
}

std::string GetArgument(int index)
{
    // Out of range, before EngineMain, or a null entry gives an empty string, the same as a quoted
    // empty argument.
    if (index < 0 || index >= g_argumentCount || !g_argumentTable || !g_argumentTable[index])
        return std::string();
    return g_argumentTable[index];
}

std::string GetEnvironmentText(const char* name)
{
    // An unset variable and an empty one both give an empty string.
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? std::string(value) : std::string();
}

HINSTANCE GetInstanceHandle() { return g_instance; }
HINSTANCE GetPreviousInstanceHandle() { return g_previousInstance; }
const char* GetCommandLineText() { return g_commandLine; }
int GetShowMode() { return g_showMode; }

CAppHookBinder::CAppHookBinder(void (*start)(void*), void (*end)(void*), void (*onException)(const std::exception&))
{
    // Set stores a clone, so these unique_ptrs delete the temporaries when the constructor
    // returns, and each slot owns its own copy.
    std::unique_ptr<CAppHook> s(new CAppHookFunction(start));
    std::unique_ptr<CAppHook> e(new CAppHookFunction(end));
    std::unique_ptr<CExceptionHook> x(new CExceptionHookFunction(onException));
    SetStartHook(s.get());
    SetEndHook(e.get());
    SetExceptionHook(x.get());
}
