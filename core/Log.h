// The log file beside the program and the debug trace.
#pragma once
#include <cstdarg>
#include <ostream>
#include <streambuf>
#include <string>

// Creates (truncates) the log file and writes its banner; does nothing while the core's log
// switch is off. Answers false when the file cannot be created. From then on the message of an
// end at once (EndProcessAtOnce: the display lost) is logged too.
bool OpenLog(const char* path, bool fileOutput, bool debuggerOutput);
// printf-style; writes nothing unless the core's log switch is on. Each message goes to the
// debugger output and is appended, with a line end, to the log file.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogVPrintf(const char* format, va_list args);
// The log switch while no core exists (the tools, the tests of the libraries below the engine):
// off until set. While a core exists its own switch (option "LOG") decides.
void SetLogWithoutCore(bool on);

// The trace channel, independent of the log switch.
using DebugTraceCallback = void (*)(const char* text);
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
DebugTraceCallback SetDebugTraceCallback(DebugTraceCallback callback);
DebugTraceCallback GetDebugTraceCallback();

// Full path of the log file ("" until OpenLog stored one).
const char* GetLogPath();
// The log file's path for a program path: "report.log" in the program's folder.
std::string GetLogPathFor(const std::string& programPath);

class CDebugStreamBuf : public virtual std::streambuf
{
public:
    CDebugStreamBuf();
    ~CDebugStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int sync() override;

private:
    void Deliver();
    char* m_pBuffer;
    char* m_pWrite;
    int m_Size;
};

// A text stream whose lines reach the trace callback or the debugger output.
extern std::ostream& DebugStream;
