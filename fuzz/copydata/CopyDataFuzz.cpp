// One packet received by a published engine window, as another program sent it: checked by the
// window layer, then handed to the Lua debugger link, which reads records, breakpoints and
// variables from it while a script state is open. Assignments (kind 6) are read as kind 5: they
// run the sender's Lua text by design, which is the interpreter's fuzzing, not the packet's.
#include "platform/window/Window.h"
#include "platform/window/WindowLink.h"
#include "script/LuaDebugServer.h"
#include "script/lua40/Lua40.h"

extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
CLuaDebugServer* g_server = nullptr;

LRESULT EngineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_server)
        g_server->OnClientMessage(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// The client acknowledges everything at once.
LRESULT ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_server)
    {
        COPYDATASTRUCT ack{LUADEBUG_CLIENT_ACK, 0, nullptr};
        g_server->OnClientMessage(window, &ack);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND g_engine = nullptr;
lua_State* g_state = nullptr;

void Start()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WNDCLASSA cls{};
    cls.lpfnWndProc = &EngineProc;
    cls.lpszClassName = "FuzzEngine";
    RegisterClassA(&cls);
    cls.lpfnWndProc = &ClientProc;
    cls.lpszClassName = "FuzzClient";
    RegisterClassA(&cls);
    g_engine = CreateWindowExA(0, "FuzzEngine", "Engine", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "FuzzClient", "LuaDebug Client", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    g_state = lua40::OpenState();
    lua40::DoString(g_state, "G = 1 T = {x = \"text\", y = 2}");
    g_server = new CLuaDebugServer(g_engine);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_server)
        Start();
    // A packet saying the client is going leaves the link unconnected: connect again.
    if (!g_server->IsConnected())
        g_server->Connect(g_state);
    std::vector<uint8_t> packet(data, data + size);
    if (packet.size() >= 12 && packet[8] == LUADEBUG_CLIENT_ASSIGN && !packet[9] && !packet[10] && !packet[11])
        packet[8] = LUADEBUG_CLIENT_READ;
    HandleCopyDataPacket(g_engine, packet.data(), packet.size());
    return 0;
}
