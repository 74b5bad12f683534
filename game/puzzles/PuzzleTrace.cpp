#include "game/puzzles/PuzzleTrace.h"

#include <cstdio>

namespace
{
IPuzzleTraceSink* g_sink = nullptr;
}

void SetPuzzleTraceSink(IPuzzleTraceSink* sink) { g_sink = sink; }
IPuzzleTraceSink* GetPuzzleTraceSink() { return g_sink; }

std::string QuoteTraceText(const char* text)
{
    std::string out = "\"";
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
    if (g_sink && !g_sink->m_inToolCommand)
        g_sink->Line(std::string("hudcmd ") + (name ? name : "") + " " + QuoteTraceText(argument));
}

void TraceMessageId(int32_t id)
{
    if (g_sink)
        g_sink->Line("message " + std::to_string(id));
}
