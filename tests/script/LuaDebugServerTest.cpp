// The debugger link in one process: the client is a window of the test (the program's own windows
// come first in the search), whose procedure records the engine's messages and acknowledges them
// at once. Client records are handed to the link as its window procedure would.
#include "script/LuaDebugServer.h"

#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/window/Window.h"
#include "script/lua40/Lua40.h"
#include "support/OwnTime.h"
#include "support/TestSupport.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
struct Message
{
    uintptr_t kind;
    std::string data;
};
std::vector<Message> g_messages;
CLuaDebugServer* g_server = nullptr;
// Called when the client hears a break record (after it is recorded).
void (*g_onBreak)() = nullptr;

LRESULT ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_messages.push_back({block->dwData, std::string(static_cast<const char*>(block->lpData)
                                                         ? static_cast<const char*>(block->lpData)
                                                         : "",
                                                     block->cbData)});
    COPYDATASTRUCT ack{LUADEBUG_CLIENT_ACK, 0, nullptr};
    if (g_server)
        g_server->OnClientMessage(window, &ack);
    if (block->dwData == LUADEBUG_ENGINE_BREAK && g_onBreak)
        g_onBreak();
    return 1;
}

class LuaDebugServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ALDANE_WINDOWS_DIR", (dir / "win").c_str(), 1);
        WNDCLASSA cls{};
        cls.lpfnWndProc = &ClientProc;
        cls.lpszClassName = "LuaDebugServerTest";
        RegisterClassA(&cls);
        engine = CreateWindowExA(0, cls.lpszClassName, "Engine", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        L = lua40::OpenState();
        g_messages.clear();
        SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            return (type & 0xF) == MB_RETRYCANCEL ? retries-- > 0 ? IDRETRY : IDCANCEL : IDOK;
        });
    }
    void TearDown() override
    {
        g_server = nullptr;
        SetMessageBoxHandler(nullptr);
        lua_close(L);
        ResetWindowsForTest();
        unsetenv("ALDANE_WINDOWS_DIR");
    }
    void MakeClient()
    {
        client = CreateWindowExA(0, "LuaDebugServerTest", "My LuaDebug Client 1", 0, 0, 0, 8, 8, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void Hand(CLuaDebugServer& server, uint32_t kind, const std::string& data)
    {
        COPYDATASTRUCT block{kind, static_cast<DWORD>(data.size()), const_cast<char*>(data.data())};
        server.OnClientMessage(client, &block);
    }
    static std::string BreakRecord(const std::string& file, int32_t line, size_t size = LUADEBUG_BREAK_RECORD_SIZE)
    {
        std::string r(LUADEBUG_BREAK_RECORD_SIZE, '\0');
        r.replace(0, std::min(file.size(), LUADEBUG_BREAK_FILE_SIZE), file.substr(0, LUADEBUG_BREAK_FILE_SIZE));
        std::memcpy(&r[LUADEBUG_BREAK_FILE_SIZE], &line, 4);
        return r.substr(0, size);
    }
    static std::string VariableRecord(const std::string& name, size_t size = LUADEBUG_VAR_RECORD_SIZE)
    {
        std::string r(LUADEBUG_VAR_RECORD_SIZE, '\0');
        r.replace(LUADEBUG_VAR_NAME_OFFSET, std::min(name.size(), LUADEBUG_VAR_NAME_SIZE),
                  name.substr(0, LUADEBUG_VAR_NAME_SIZE));
        return r.substr(0, size);
    }

    test::TempDir dir;
    HWND engine = nullptr;
    HWND client = nullptr;
    lua_State* L = nullptr;
    std::vector<std::string> boxes;
    int retries = 0;
};
} // namespace

TEST_F(LuaDebugServerTest, WithoutAClientRetrySearchesAgainAndCancelGivesUp)
{
    retries = 2;
    CLuaDebugServer server(engine);
    server.Connect(L);
    EXPECT_FALSE(server.IsConnected());
    EXPECT_EQ(boxes, std::vector<std::string>(3, "Lua Debugger client cannot be found."));
    server.Send(LUADEBUG_ENGINE_CLOSE, 0, nullptr);
    EXPECT_EQ(boxes.back(), "no Lua Debugger client connection.");
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(LuaDebugServerTest, ShortRecordsAreIgnoredAndUnterminatedFieldsEndAtTheirField)
{
    MakeClient();
    CLuaDebugServer server(engine);
    g_server = &server;
    server.Connect(L);
    ASSERT_TRUE(server.IsConnected());
    EXPECT_EQ(server.GetClientWindow(), client);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind, LUADEBUG_ENGINE_CONNECT);
    EXPECT_EQ(g_messages[0].data.size(), 4u);

    // Breakpoints: a record one byte short is ignored; a full file field has no terminator.
    Hand(server, LUADEBUG_CLIENT_ADD_BREAK, BreakRecord("A.LUA", 3, LUADEBUG_BREAK_RECORD_SIZE - 1));
    EXPECT_EQ(server.GetBreakpointCount("A.LUA", 3), 0);
    std::string longName(LUADEBUG_BREAK_FILE_SIZE, 'F');
    Hand(server, LUADEBUG_CLIENT_ADD_BREAK, BreakRecord(longName, 3));
    EXPECT_EQ(server.GetBreakpointCount(longName, 3), 1);
    Hand(server, LUADEBUG_CLIENT_REMOVE_BREAK, BreakRecord(longName, 3, 10));
    EXPECT_EQ(server.GetBreakpointCount(longName, 3), 1);
    Hand(server, LUADEBUG_CLIENT_REMOVE_BREAK, BreakRecord(longName, 3));
    EXPECT_EQ(server.GetBreakpointCount(longName, 3), 0);

    // Variables: short requests get no answer; a name filling its field is read as the whole field.
    g_messages.clear();
    Hand(server, LUADEBUG_CLIENT_READ, VariableRecord("G", LUADEBUG_VAR_RECORD_SIZE - 1));
    Hand(server, LUADEBUG_CLIENT_ASSIGN, VariableRecord("G", 100));
    EXPECT_TRUE(g_messages.empty());
    std::string name(LUADEBUG_VAR_NAME_SIZE, 'N');
    lua_pushnumber(L, 2.5);
    lua_setglobal(L, name.c_str());
    std::string request = VariableRecord(name);
    Hand(server, LUADEBUG_CLIENT_READ, request);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].kind, LUADEBUG_ENGINE_VARIABLE);
    EXPECT_EQ(g_messages[1].kind, LUADEBUG_ENGINE_ACK);
    const std::string& answer = g_messages[0].data;
    ASSERT_EQ(answer.size(), LUADEBUG_VAR_RECORD_SIZE);
    int32_t type, size;
    float value;
    std::memcpy(&type, answer.data(), 4);
    std::memcpy(&size, answer.data() + LUADEBUG_VAR_SIZE_OFFSET, 4);
    std::memcpy(&value, answer.data() + LUADEBUG_VAR_VALUE_OFFSET, 4);
    EXPECT_EQ(type, LUADEBUG_TYPE_NUMBER);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(value, 2.5f);
    // Every byte the answer does not write is the request's.
    EXPECT_EQ(answer.substr(4, LUADEBUG_VAR_NAME_SIZE), request.substr(4, LUADEBUG_VAR_NAME_SIZE));
    EXPECT_EQ(answer.substr(LUADEBUG_VAR_VALUE_OFFSET + 4), request.substr(LUADEBUG_VAR_VALUE_OFFSET + 4));

    // A value text filling its field without terminator: the assignment is cut at the field's end.
    std::string assign = VariableRecord("V");
    std::string text = "\"" + std::string(LUADEBUG_VAR_VALUE_SIZE - 2, 'v') + "\"";
    assign.replace(LUADEBUG_VAR_VALUE_OFFSET, LUADEBUG_VAR_VALUE_SIZE, text);
    g_messages.clear();
    Hand(server, LUADEBUG_CLIENT_ASSIGN, assign);
    ASSERT_EQ(g_messages.size(), 2u);
    std::memcpy(&size, g_messages[0].data.data() + LUADEBUG_VAR_SIZE_OFFSET, 4);
    EXPECT_EQ(size, static_cast<int32_t>(LUADEBUG_STRING_MAX));
    g_server = nullptr;
}

TEST_F(LuaDebugServerTest, AReadWhoseTagMethodFailsIsContainedAndAUserDatumKeepsFourBytes)
{
    MakeClient();
    CLuaDebugServer server(engine);
    g_server = &server;
    server.Connect(L);
    ASSERT_EQ(lua40::DoString(L, "T = {} settag(T, newtag()) settagmethod(tag(T), \"index\", function() error(\"boom\") end)"),
              0);
    g_messages.clear();
    std::string request = VariableRecord("T.missing");
    std::memcpy(&request[0], "\x09\0\0\0", 4);
    Hand(server, LUADEBUG_CLIENT_READ, request);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].data, request);

    static int datum;
    lua_pushlightuserdata(L, &datum);
    lua_setglobal(L, "U");
    g_messages.clear();
    Hand(server, LUADEBUG_CLIENT_READ, VariableRecord("U"));
    ASSERT_EQ(g_messages.size(), 2u);
    uint32_t low;
    int32_t type;
    std::memcpy(&type, g_messages[0].data.data(), 4);
    std::memcpy(&low, g_messages[0].data.data() + LUADEBUG_VAR_VALUE_OFFSET, 4);
    EXPECT_EQ(type, LUADEBUG_TYPE_USERDATA);
    EXPECT_EQ(low, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&datum)));
    g_server = nullptr;
}

TEST_F(LuaDebugServerTest, TheClientGoingRemovesTheHooksAndLaterMessagesShowTheBox)
{
    MakeClient();
    auto* server = new CLuaDebugServer(engine);
    g_server = server;
    server->Connect(L);
    server->EnterScript("scp\\x.scp");
    ASSERT_EQ(g_messages.back().kind, LUADEBUG_ENGINE_SCRIPT);
    EXPECT_EQ(g_messages.back().data, std::string("SCP\\X.SCP") + '\0');
    EXPECT_NE(lua_gethook(L), nullptr);
    Hand(*server, LUADEBUG_CLIENT_GOING, "");
    EXPECT_FALSE(server->IsConnected());
    EXPECT_EQ(boxes, std::vector<std::string>{"Lua Debugger client connection lost."});
    // No hook is left on the state to call a link that no longer listens.
    EXPECT_EQ(lua_gethook(L), nullptr);
    g_server = nullptr;
    delete server;
    EXPECT_EQ(lua40::DoString(L, "local a = 1\nlocal b = a + 1\n"), 0);
}

TEST_F(LuaDebugServerTest, TheWaitsLeaveTheProgramsQuitInTheQueue)
{
    MakeClient();
    CLuaDebugServer server(engine);
    g_server = &server;
    server.Connect(L);
    ASSERT_TRUE(server.IsConnected());
    PostQuitMessage(3);
    // The acknowledge wait runs while the client takes its time: nothing answers it here.
    g_server = nullptr;
    server.EnterScript("a.lua");
    server.LeaveScript();
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// A program asked to end while it is stopped at a breakpoint (its window closed, as a stop signal
// closes it, or its quit message posted) never waits on the client again: the client's answers
// are addressed to the engine's window, and the program's own loop must get to its end. The stop
// lets the script run on, and later messages still reach the client without an answer awaited.
TEST_F(LuaDebugServerTest, AProgramAskedToEndAtABreakpointRunsOnAndWaitsForNoAnswer)
{
    const std::string path = dir / "stop.lua";
    test::WriteFile(path, "STOPPED_AT = 1\nAFTER = 2\nAFTER = 3\n");
    std::string upper = path;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case
    {
        const char* name;
        void (*onBreak)();
        bool windowGone, quitQueued;
    };
    static HWND s_engine;
    const Case cases[] = {
        {"window closed", [] { PostMessageA(s_engine, WM_CLOSE, 0, 0); }, true, false},
        {"quit posted", [] { PostQuitMessage(4); }, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        s_engine = CreateWindowExA(0, "LuaDebugServerTest", "Engine", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                                   nullptr);
        MakeClient();
        CLuaDebugServer server(s_engine);
        g_server = &server;
        server.Connect(L);
        ASSERT_TRUE(server.IsConnected());
        Hand(server, LUADEBUG_CLIENT_ADD_BREAK, BreakRecord(upper, 2));
        server.EnterScript(path.c_str());

        // The client hears the break record and never sends the resume.
        g_onBreak = c.onBreak;
        test::OwnTimer run;
        EXPECT_EQ(lua40::DoFile(L, path.c_str()), 0);
        g_onBreak = nullptr;
        EXPECT_LT(run.OwnMs(), 1000) << "besides " << run.LagMs() << " ms of lag";
        bool stopped = false;
        for (const Message& m : g_messages)
            stopped = stopped || m.kind == LUADEBUG_ENGINE_BREAK;
        EXPECT_TRUE(stopped);
        lua_getglobal(L, "AFTER");
        EXPECT_EQ(lua_tonumber(L, -1), 3);
        lua_pop(L, 1);
        server.LeaveScript();

        // The closing message reaches the client; no answer is waited for.
        g_server = nullptr;
        test::OwnTimer closing;
        server.Send(LUADEBUG_ENGINE_CLOSE, 0, nullptr);
        EXPECT_EQ(g_messages.back().kind, LUADEBUG_ENGINE_CLOSE);
        EXPECT_LT(closing.OwnMs(), 1000) << "besides " << closing.LagMs() << " ms of lag";
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(IsWindow(s_engine) == 0, c.windowGone);
        MSG msg{};
        const bool quit = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
        EXPECT_EQ(quit, c.quitQueued);
        server.Disconnect();
    }
}
