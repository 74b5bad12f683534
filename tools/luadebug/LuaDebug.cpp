// luadebug: the Lua debugger client.
//
// A hidden window titled "LuaDebug Client", published in the windows folder, that the engine's
// debugger link finds when it is made (option "DEBUGGER" on, or `datatool lua-run --debugger`).
// Commands come on standard input, one a line:
//   break FILE LINE   add a breakpoint (FILE as the engine names it; a to z are upper-cased)
//   clear FILE LINE   remove one
//   step              step into
//   next              step over
//   run               resume
//   print NAME        read a variable (a local of the stopped function, a global or "table.field")
//   set NAME VALUE    assign it (VALUE is Lua 4.0 source text) and read it back
//   quit              tell the engine the client is going, and end
// Breakpoints given before the engine connects are sent when it does. The end of standard input
// is "quit". Every message of the engine is acknowledged and printed on standard output as one
// line:
//   2 connect HHHHHHHH          3 close                4 script PATH
//   5 break PATH LINE           6 variable NAME VALUE  1 variable NAME VALUE
// where VALUE is "number N", "string TEXT", "nil", "userdata 0xHHHHHHHH" or "type T" for a type
// the engine leaves alone. A string's TEXT is written with "\\" for a backslash, "\n", "\r" and
// "\t" for a line feed, a carriage return and a tab, and "\xHH" for every other byte below 0x20
// and 0x7F, so that it stays on its line; in paths and names (Windows paths, their backslashes as
// they are) only such bytes are written "\xHH". Without a display the window lives on SDL's dummy
// video driver.
#include "platform/system/Debug.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "platform/window/WindowLink.h"
#include "script/LuaDebugServer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
HWND g_window = nullptr;
HWND g_engine = nullptr;
bool g_quit = false;
std::vector<std::vector<unsigned char>> g_pendingBreaks;

void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

std::string Field(const unsigned char* data, size_t size)
{
    const void* end = std::memchr(data, 0, size);
    return std::string(reinterpret_cast<const char*>(data),
                       end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - data) : size);
}

void SendToEngine(uint32_t kind, const void* data, uint32_t size)
{
    if (!g_engine)
    {
        std::fprintf(stderr, "luadebug: no engine connected\n");
        return;
    }
    COPYDATASTRUCT block;
    block.dwData = kind;
    block.cbData = size;
    block.lpData = const_cast<void*>(data);
    SendMessageA(g_engine, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window), reinterpret_cast<LPARAM>(&block));
}

// A text of the engine on one line: control bytes as "\xHH"; with all, a backslash as "\\" and
// the line ends and tab by their letters too (see the file's head).
std::string OneLine(const std::string& text, bool all)
{
    std::string out;
    for (unsigned char c : text)
    {
        const char* letters = nullptr;
        if (all)
            switch (c)
            {
            case '\\': letters = "\\\\"; break;
            case '\n': letters = "\\n"; break;
            case '\r': letters = "\\r"; break;
            case '\t': letters = "\\t"; break;
            default: break;
            }
        if (letters)
            out += letters;
        else if (c < 0x20 || c == 0x7F)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}
std::string PathText(const std::string& text) { return OneLine(text, false); }
std::string StringText(const std::string& text) { return OneLine(text, true); }

std::string DescribeVariable(const unsigned char* record)
{
    int32_t type = static_cast<int32_t>(GetLe32(record));
    uint32_t size = GetLe32(record + LUADEBUG_VAR_SIZE_OFFSET);
    const unsigned char* value = record + LUADEBUG_VAR_VALUE_OFFSET;
    std::string name = PathText(Field(record + LUADEBUG_VAR_NAME_OFFSET, LUADEBUG_VAR_NAME_SIZE));
    char text[64];
    switch (type)
    {
    case LUADEBUG_TYPE_NUMBER: {
        float f;
        uint32_t bits = GetLe32(value);
        std::memcpy(&f, &bits, sizeof f);
        std::snprintf(text, sizeof text, "number %.9g", static_cast<double>(f));
        return name + " " + text;
    }
    case LUADEBUG_TYPE_STRING: {
        size_t n = std::min<size_t>(size, LUADEBUG_STRING_MAX);
        return name + " string " + StringText(std::string(reinterpret_cast<const char*>(value), n));
    }
    case LUADEBUG_TYPE_NIL: return name + " nil";
    case LUADEBUG_TYPE_USERDATA:
        std::snprintf(text, sizeof text, "userdata 0x%08x", GetLe32(value));
        return name + " " + text;
    default: std::snprintf(text, sizeof text, "type %d", type); return name + " " + text;
    }
}

void OnEngineMessage(HWND sender, const COPYDATASTRUCT* block)
{
    const auto* data = static_cast<const unsigned char*>(block->lpData);
    uint32_t size = data ? block->cbData : 0;
    uint32_t kind = static_cast<uint32_t>(block->dwData);
    std::string line = std::to_string(kind) + " ";
    switch (kind)
    {
    case LUADEBUG_ENGINE_CONNECT: {
        char number[16] = "00000000";
        if (size >= 4)
        {
            std::snprintf(number, sizeof number, "%08x", GetLe32(data));
            g_engine = GetRemoteWindow(GetLe32(data));
        }
        if (!g_engine)
            g_engine = sender;
        line += std::string("connect ") + number;
        break;
    }
    case LUADEBUG_ENGINE_CLOSE: line += "close"; break;
    case LUADEBUG_ENGINE_SCRIPT: line += "script " + PathText(Field(data, size)); break;
    case LUADEBUG_ENGINE_BREAK:
        if (size >= LUADEBUG_BREAK_RECORD_SIZE)
            line += "break " + PathText(Field(data, LUADEBUG_BREAK_FILE_SIZE)) + " " +
                    std::to_string(static_cast<int32_t>(GetLe32(data + LUADEBUG_BREAK_FILE_SIZE)));
        else
            line += "break";
        break;
    case LUADEBUG_ENGINE_VARIABLE:
    case LUADEBUG_ENGINE_ACK:
        if (size >= LUADEBUG_VAR_RECORD_SIZE)
            line += "variable " + DescribeVariable(data);
        else
            line += "variable";
        break;
    default: line += "unknown"; break;
    }
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    if (!g_engine && sender)
        g_engine = sender;
    SendToEngine(LUADEBUG_CLIENT_ACK, nullptr, 0);
    if (kind == LUADEBUG_ENGINE_CONNECT)
    {
        for (auto& record : g_pendingBreaks)
            SendToEngine(LUADEBUG_CLIENT_ADD_BREAK, record.data(), static_cast<uint32_t>(record.size()));
        g_pendingBreaks.clear();
    }
    if (kind == LUADEBUG_ENGINE_CLOSE)
        g_engine = nullptr;
}

LRESULT ClientWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && lParam)
    {
        OnEngineMessage(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return 1;
    }
    if (message == WM_CLOSE)
    {
        g_quit = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<unsigned char> BreakRecord(const std::string& file, long line)
{
    std::vector<unsigned char> record(LUADEBUG_BREAK_RECORD_SIZE, 0);
    std::string upper = file.substr(0, LUADEBUG_BREAK_FILE_SIZE - 1);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::memcpy(record.data(), upper.data(), upper.size());
    PutLe32(record.data() + LUADEBUG_BREAK_FILE_SIZE, static_cast<uint32_t>(static_cast<int32_t>(line)));
    return record;
}

void RunCommand(const std::string& text)
{
    std::istringstream in(text);
    std::string command;
    if (!(in >> command))
        return;
    if (command == "break" || command == "clear")
    {
        std::string file;
        long line;
        if (!(in >> file >> line))
        {
            std::fprintf(stderr, "luadebug: %s FILE LINE\n", command.c_str());
            return;
        }
        std::vector<unsigned char> record = BreakRecord(file, line);
        if (!g_engine && command == "break")
            g_pendingBreaks.push_back(record);
        else
            SendToEngine(command == "break" ? LUADEBUG_CLIENT_ADD_BREAK : LUADEBUG_CLIENT_REMOVE_BREAK, record.data(),
                         static_cast<uint32_t>(record.size()));
    }
    else if (command == "step")
        SendToEngine(LUADEBUG_CLIENT_STEP_INTO, nullptr, 0);
    else if (command == "next")
        SendToEngine(LUADEBUG_CLIENT_STEP_OVER, nullptr, 0);
    else if (command == "run")
        SendToEngine(LUADEBUG_CLIENT_RUN, nullptr, 0);
    else if (command == "print" || command == "set")
    {
        std::string name;
        if (!(in >> name))
        {
            std::fprintf(stderr, "luadebug: %s NAME%s\n", command.c_str(), command == "set" ? " VALUE" : "");
            return;
        }
        std::vector<unsigned char> record(LUADEBUG_VAR_RECORD_SIZE, 0);
        std::memcpy(record.data() + LUADEBUG_VAR_NAME_OFFSET, name.data(),
                    std::min(name.size(), LUADEBUG_VAR_NAME_SIZE - 1));
        if (command == "set")
        {
            std::string value;
            std::getline(in, value);
            size_t start = value.find_first_not_of(" \t");
            value = start == std::string::npos ? "" : value.substr(start);
            std::memcpy(record.data() + LUADEBUG_VAR_VALUE_OFFSET, value.data(),
                        std::min(value.size(), LUADEBUG_VAR_VALUE_SIZE - 1));
        }
        SendToEngine(command == "set" ? LUADEBUG_CLIENT_ASSIGN : LUADEBUG_CLIENT_READ, record.data(),
                     static_cast<uint32_t>(record.size()));
    }
    else if (command == "quit")
    {
        if (g_engine)
            SendToEngine(LUADEBUG_CLIENT_GOING, nullptr, 0);
        g_quit = true;
    }
    else
        std::fprintf(stderr, "luadebug: unknown command '%s'\n", command.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    SetProcessArguments(argc, argv);
    InstallStopSignals();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver))
        setenv("SDL_VIDEODRIVER", "dummy", 1);

    WNDCLASSA cls{};
    cls.lpfnWndProc = ClientWindowProc;
    cls.lpszClassName = "LuaDebugClient";
    RegisterClassA(&cls);
    g_window = CreateWindowExA(0, cls.lpszClassName, "LuaDebug Client", WS_OVERLAPPED, 0, 0, 64, 64, nullptr,
                               nullptr, nullptr, nullptr);
    if (!g_window)
    {
        std::fprintf(stderr, "luadebug: cannot make the client window\n");
        return 1;
    }
    if (!PublishWindow(g_window))
    {
        std::fprintf(stderr, "luadebug: cannot publish the client window\n");
        DestroyWindow(g_window);
        return 1;
    }
    std::fprintf(stderr, "luadebug: window %08x\n", GetWindowNumber(g_window));

    std::string input;
    while (!g_quit)
    {
        MSG msg;
        while (!g_quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (g_quit || StopRequestPending())
            break;
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 5) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
        {
            // The end of the commands: a last line without its line end, then "quit".
            input += "\nquit\n";
        }
        else
            input.append(buffer, static_cast<size_t>(n));
        size_t end;
        while (!g_quit && (end = input.find('\n')) != std::string::npos)
        {
            std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            RunCommand(line);
        }
    }
    DestroyWindow(g_window);
    return 0;
}
