/*
 * Formats and forwards trace lines to one process-wide sink. Each Trace function checks the sink
 * first, so with none set no line is built. Text arguments go through QuoteTraceText, which
 * escapes quote and backslash and writes bytes outside printable ASCII as hex.
 */
#include "game/puzzles/PuzzleTrace.h"

#include <cstdio>

namespace
{
// Not owned here: a sink set must stay alive while tracing runs, and null switches tracing off.
IPuzzleTraceSink* g_sink = nullptr;
}

void SetPuzzleTraceSink(IPuzzleTraceSink* sink) { g_sink = sink; }
IPuzzleTraceSink* GetPuzzleTraceSink() { return g_sink; }

std::string QuoteTraceText(const char* text)
{
    std::string out = "\"";
    // Null text quotes as an empty string; bytes are read unsigned so high bytes print as two hex
    // digits, 0xE9 becoming \xe9.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c)
    {
        if (*c == '"' || *c == '\\')
        {
            out += '\\';
            out += char(*c);
        }
        else if (*c >= 0x20 && *c <= 0x7E)
            out += char(*c);
        else
        {
            // Five bytes hold the four characters of \xhh and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", *c);
            out += hex;
        }
    }
    return out + "\"";
}

void TraceOpened(const char* name, bool result)
{
    if (g_sink)
        g_sink->Line("opened " + QuoteTraceText(name) + (result ? " 1" : " 0"));
}

void TraceClosed(const char* name)
{
    if (g_sink)
        g_sink->Line("closed " + QuoteTraceText(name));
}

void TraceStop()
{
    if (g_sink)
        g_sink->Line("stop");
}

void TracePointer(bool on)
{
    if (g_sink)
        g_sink->Line(on ? "pointer on" : "pointer off");
}

void TraceHudCommand(const char* name, const char* argument)
{
    // Skipped while the tool's own command is being answered; a null name prints as empty.
    if (g_sink && !g_sink->m_inToolCommand)
        g_sink->Line(std::string("hudcmd ") + (name ? name : "") + " " + QuoteTraceText(argument));
}

void TraceMessageId(int32_t id)
{
    if (g_sink)
        g_sink->Line("message " + std::to_string(id));
}

void TraceDialog(const char* speaker, int32_t lineId)
{
    if (g_sink)
        g_sink->Line("dialog " + QuoteTraceText(speaker) + " " + std::to_string(lineId));
}

void TraceDialogEnd()
{
    if (g_sink)
        g_sink->Line("dialogend");
}

void TraceMsgBox(int32_t text, int32_t button1, int32_t unused, int32_t button3)
{
    if (g_sink)
        g_sink->Line("msgbox " + std::to_string(text) + " " + std::to_string(button1) + " " + std::to_string(unused) +
                     " " + std::to_string(button3));
}

void TraceSound(const char* name)
{
    if (g_sink)
        g_sink->Line("sound " + QuoteTraceText(name));
}
