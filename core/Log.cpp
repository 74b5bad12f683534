/*
 * Writes formatted messages to the debugger output and to a log file, both gated by the core's log
 * switch, or by a fallback flag while no core exists. Trace text goes to an installed callback or
 * to the debugger output. OpenLog empties the file and stores its path; until then the path is
 * empty and messages reach only the debugger. CDebugStreamBuf gathers stream characters into lines
 * and sends each line down the same trace route as DebugTrace.
 */
#include "core/Log.h"

#include "core/Core.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Empty until OpenLog stores a path, and file writes are skipped while it is; snprintf cuts a
// longer path to 259 characters.
char g_logPath[260] = "";
bool g_fileOutput = true;
bool g_debuggerOutput = true;
DebugTraceCallback g_traceCallback = nullptr;
bool g_logWithoutCore = false;

constexpr size_t LOG_BUFFER_SIZE = 65536;
constexpr size_t TRACE_BUFFER_SIZE = 512;

bool LogEnabled()
{
    // A core's own switch wins; the fallback flag counts only while PeekCore finds no core.
    CCore* core = CCore::PeekCore();
    return core ? core->IsLog() : g_logWithoutCore;
}

// A program that ends at once (its display lost) says why in its log too.
void LogLastWords(const char* message) { LogPrintf("%s\n", message); }

// An installed callback replaces the debugger output rather than adding to it.
void DeliverTrace(const char* text)
{
    if (g_traceCallback)
        g_traceCallback(text);
    else
        OutputDebugStringA(text);
}
} // namespace

void SetLogWithoutCore(bool on) { g_logWithoutCore = on; }

const char* GetLogPath() { return g_logPath; }

std::string GetLogPathFor(const std::string& programPath)
{
    // Either separator counts: "/game/run.exe" gives "/game/report.log", and "run.exe", with no
    // separator, gives "report.log".
    size_t slash = programPath.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
    return folder + "report.log";
}

bool OpenLog(const char* path, bool fileOutput, bool debuggerOutput)
{
    // With the switch off nothing changes, not even the last-words hook, and the answer is true.
    if (!LogEnabled())
        return true;
    g_debuggerOutput = debuggerOutput;
    SetLastWordsHook(&LogLastWords);
    // A null path keeps the debugger output and the hook but turns file output off.
    if (!path)
    {
        g_fileOutput = false;
        return true;
    }
    bool created = false;
    // Mode "wb" empties an existing file; it is closed at once because each message reopens it.
    if (FILE* f = std::fopen(path, "wb"))
    {
        std::fclose(f);
        created = true;
    }
    std::snprintf(g_logPath, sizeof(g_logPath), "%s", path);
    g_fileOutput = fileOutput;

    std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof(date), "%a %b %d %H:%M:%S %Y\n", std::localtime(&now));
    LogPrintf("//=========================================//");
    LogPrintf("//           Aldane engine report          //");
    LogPrintf("//=========================================//");
    LogPrintf("// Debugging : %s", date);
    LogPrintf("//=========================================//");
    return created;
}

void LogVPrintf(const char* format, va_list args)
{
    if (!LogEnabled() || !format || !*format)
        return;
    std::vector<char> buffer(LOG_BUFFER_SIZE);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    const char* text = buffer.data();
    size_t length = std::strlen(text);
    // A message without its own line end gets one appended, so each message ends a line.
    bool endsWithLine = length > 0 && text[length - 1] == '\n';
    if (g_debuggerOutput)
    {
        OutputDebugStringA(text);
        if (!endsWithLine)
            OutputDebugStringA("\n");
    }
    if (g_fileOutput && g_logPath[0])
    {
        if (FILE* f = std::fopen(g_logPath, "ab"))
        {
            // Text mode of the original: every line feed is stored as CR LF.
            for (size_t i = 0; i < length; ++i)
            {
                // Line feeds become CR LF: a, LF, b is stored as a, CR, LF, b, CR, LF.
                if (text[i] == '\n')
                    std::fputc('\r', f);
                std::fputc(text[i], f);
            }
            if (!endsWithLine)
                std::fputs("\r\n", f);
            std::fclose(f);
        }
    }
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVPrintf(format, args);
    va_end(args);
}

void DebugTrace(const char* format, ...)
{
    if (!format)
        return;
    // Trace text is cut at 511 characters and, unlike log messages, gets no added line end.
    char buffer[TRACE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DeliverTrace(buffer);
}

DebugTraceCallback SetDebugTraceCallback(DebugTraceCallback callback)
{
    DebugTraceCallback previous = g_traceCallback;
    g_traceCallback = callback;
    return previous;
}

DebugTraceCallback GetDebugTraceCallback() { return g_traceCallback; }

// ---------------------------------------------------------------------------------------------

CDebugStreamBuf::CDebugStreamBuf() : m_pBuffer(new char[1024]), m_Size(1024)
{
    m_pWrite = m_pBuffer;
    // With no put area, every character written goes through overflow.
    setp(nullptr, nullptr);
}

CDebugStreamBuf::~CDebugStreamBuf() { delete[] m_pBuffer; }

void CDebugStreamBuf::Deliver()
{
    *m_pWrite = 0;
    m_pWrite = m_pBuffer;
    DeliverTrace(m_pBuffer);
    m_pBuffer[0] = 0;
}

CDebugStreamBuf::int_type CDebugStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
    {
        Deliver();
        return 0;
    }
    *m_pWrite++ = traits_type::to_char_type(c);
    // A line is delivered at its line feed, or when 1023 characters fill the 1024-byte buffer,
    // leaving room for the terminator that Deliver writes.
    if (traits_type::to_char_type(c) == '\n' || m_pWrite - m_pBuffer >= m_Size - 1)
        Deliver();
    return 0;
}

CDebugStreamBuf::int_type CDebugStreamBuf::underflow() { return 0; }

int CDebugStreamBuf::sync() { return 0; }

namespace
{
// Built before the program entry, destroyed at process end.
struct DebugStreamHolder
{
    CDebugStreamBuf buffer;
    std::ostream stream{&buffer};
};
DebugStreamHolder& Holder()
{
    static DebugStreamHolder holder;
    return holder;
}
} // namespace

std::ostream& DebugStream = Holder().stream;
