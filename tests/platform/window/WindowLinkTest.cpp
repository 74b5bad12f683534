// Windows that other programs reach: the windows folder and its checks, publishing, the window
// list, and WM_COPYDATA packets through the sockets. The other program is played by a thread of
// the test speaking the packets on raw sockets, while the main thread pumps messages.
#include "platform/window/WindowLink.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// Holds what the last WM_COPYDATA brought to LinkTestProc and how many arrived. It is global
// because the window procedure has no other way to report, and SetUp resets it.
struct Received
{
    int count = 0;
    uintptr_t kind = 0;
    std::string data;
    HWND sender = nullptr;
};
Received g_received;

// The procedure answers dwData * 100 - 7, so the test can tell the return value reached the
// sender: kind 5 gives 493, kind 2 gives 193 and kind 3 gives 293.
LRESULT LinkTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        ++g_received.count;
        g_received.kind = block->dwData;
        // lpData may be null for an empty packet. The empty string is used then, and with cbData 0
        // the recorded data is empty.
        g_received.data.assign(static_cast<const char*>(block->lpData) ? static_cast<const char*>(block->lpData) : "",
                               block->cbData);
        // wParam carries the sender's window. The tests expect sender number 0x1234 to give a
        // window whose number is 0x1234, and sender 0 to give nullptr.
        g_received.sender = reinterpret_cast<HWND>(wParam);
        return static_cast<LRESULT>(block->dwData) * 100 - 7;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder lies inside the test's temporary directory and does not exist yet. The first
        // test expects GetWindowsFolder to create it with mode 0700.
        folder = dir / "win";
        // The variable points every windows-folder lookup of the code under test at this folder,
        // until TearDown unsets it.
        setenv("ALDANE_WINDOWS_DIR", folder.c_str(), 1);
        WNDCLASSA cls{};
        cls.lpfnWndProc = &LinkTestProc;
        cls.lpszClassName = "WindowLinkTest";
        RegisterClassA(&cls);
        // g_received is shared by all tests, so a count left by an earlier test would break the
        // checks.
        g_received = Received();
    }
    void TearDown() override
    {
        ResetWindowsForTest();
        unsetenv("ALDANE_WINDOWS_DIR");
    }
    HWND MakeWindow(const char* title)
    {
        return CreateWindowExA(0, "WindowLinkTest", title, 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    }
    // Eight lower-case hex digits. Window number 0x30 has the socket "00000030" and the title file
    // "00000030.title".
    static std::string Hex(uint32_t number)
    {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", number);
        return text;
    }
    // A raw connection to a published window of ours.
    int Connect(uint32_t number)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = folder + "/" + Hex(number);
        std::strcpy(address.sun_path, path.c_str());
        // SOCK_SEQPACKET keeps each send as one record, so a packet arrives whole and one recv
        // reads one answer.
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        // connect fails when nothing listens on the path. The socket is then closed and -1
        // returned.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            close(fd);
            return -1;
        }
        return fd;
    }
    // A listening socket of "another program" with its title file.
    int Listen(uint32_t number, const std::string& title)
    {
        // Listen plays another program. The folder is made and given mode 0700 because the first
        // test shows that a folder open to other users is refused.
        test::MakeDirs(folder);
        chmod(folder.c_str(), 0700);
        // The title file beside the socket is read as the window text of the remote window.
        test::WriteFile(folder + "/" + Hex(number) + ".title", title);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = folder + "/" + Hex(number);
        std::strcpy(address.sun_path, path.c_str());
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }
    // The layout is four native 32-bit words (message, sender number, kind, data size) followed by
    // the data bytes. The size word is given apart from the data so that tests can make the two
    // disagree.
    static std::vector<uint8_t> Packet(uint32_t message, uint32_t sender, uint32_t kind, uint32_t n,
                                       const std::string& data)
    {
        std::vector<uint8_t> p(16);
        uint32_t fields[4] = {message, sender, kind, n};
        std::memcpy(p.data(), fields, 16);
        p.insert(p.end(), data.begin(), data.end());
        return p;
    }
    // Sends a packet from a thread and pumps messages until the answer came (or 5 s passed).
    int64_t Exchange(int fd, const std::vector<uint8_t>& packet, bool& answered)
    {
        std::atomic<bool> done{false};
        // -12345 is returned when no answer arrived, and answered tells that case apart.
        int64_t answer = -12345;
        answered = false;
        // Records over the system's usual socket buffer need a larger one (root may force it).
        int bufferSize = 4 << 20;
        // The result of setsockopt is ignored. The callers skip packets over 64 KiB unless the
        // test runs as root.
        setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &bufferSize, sizeof bufferSize);
        std::thread peer([&] {
            // MSG_NOSIGNAL keeps a send on a closed connection from raising SIGPIPE in the test
            // process.
            if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size()))
            {
                int64_t value;
                if (recv(fd, &value, sizeof value, 0) == sizeof value)
                {
                    answer = value;
                    answered = true;
                }
            }
            done = true;
        });
        // The main thread pumps messages because the published window's packets are handled while
        // messages are pumped. There are at most 5000 rounds of 1 ms, about 5 s.
        for (int i = 0; i < 5000 && !done; ++i)
        {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
            usleep(1000);
        }
        if (!done)
            shutdown(fd, SHUT_RDWR);
        peer.join();
        return answer;
    }

    test::TempDir dir;
    std::string folder;
};
} // namespace

TEST_F(WindowLinkTest, TheFolderIsMadePrivateAndRefusedWhenUnsafe)
{
    std::string path;
    // With the folder missing, GetWindowsFolder creates it and sets the mode checked below.
    ASSERT_TRUE(GetWindowsFolder(path));
    EXPECT_EQ(path, folder);
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case
    {
        const char* name;
        void (*make)(const std::string& folder);
        const char* reason;
    };
    const Case cases[] = {
        {"link", [](const std::string& f) { symlink("/tmp", f.c_str()); }, "a symbolic link"},
        {"open", [](const std::string& f) { mkdir(f.c_str(), 0755); chmod(f.c_str(), 0755); }, "open to other users"},
        {"group", [](const std::string& f) { mkdir(f.c_str(), 0700); chmod(f.c_str(), 0710); }, "open to other users"},
        {"file", [](const std::string& f) { test::WriteFile(f, "x"); }, "not a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case builds its own bad path inside the temporary directory.
        std::string bad = dir / c.name;
        c.make(bad);
        setenv("ALDANE_WINDOWS_DIR", bad.c_str(), 1);
        std::string reason;
        EXPECT_FALSE(GetWindowsFolder(path, &reason));
        // The reason is compared as an exact string.
        EXPECT_EQ(reason, c.reason);
        // Nothing is published or found there.
        HWND window = MakeWindow("x");
        // PublishWindow refuses too, so no socket is made in a folder that GetWindowsFolder
        // rejects.
        EXPECT_FALSE(PublishWindow(window));
        DestroyWindow(window);
    }
    // Only root can chown the folder to another id, so the ownership case runs only then.
    if (geteuid() == 0)
    {
        std::string other = dir / "other";
        mkdir(other.c_str(), 0700);
        ASSERT_EQ(chown(other.c_str(), 12345, 12345), 0);
        setenv("ALDANE_WINDOWS_DIR", other.c_str(), 1);
        std::string reason;
        EXPECT_FALSE(GetWindowsFolder(path, &reason));
        EXPECT_EQ(reason, "belongs to another user");
    }
    // A name of 100 characters plus the temporary directory's path leaves no room in the socket
    // path for the eight-digit socket names, and the folder is refused.
    std::string longName = dir / std::string(100, 'l');
    setenv("ALDANE_WINDOWS_DIR", longName.c_str(), 1);
    std::string reason;
    EXPECT_FALSE(GetWindowsFolder(path, &reason));
    EXPECT_EQ(reason, "too long for a socket's name");

    // Without the variable: the runtime folder, else one under /tmp named with the user id.
    unsetenv("ALDANE_WINDOWS_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is saved because the test changes the process environment and puts it back
    // at the end.
    std::string savedRuntime = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    ASSERT_TRUE(GetWindowsFolder(path));
    EXPECT_EQ(path, dir / "aldane-windows");
    unsetenv("XDG_RUNTIME_DIR");
    GetWindowsFolder(path);
    // Without either variable the folder is under /tmp and named with the user id. Uid 1000 gives
    // /tmp/aldane-windows-1000.
    EXPECT_EQ(path, "/tmp/aldane-windows-" + std::to_string(getuid()));
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

TEST_F(WindowLinkTest, PublishingWritesTheTitleAndTheSocketAndDestroyingRemovesThem)
{
    HWND window = MakeWindow("LuaDebug Client");
    ASSERT_TRUE(PublishWindow(window));
    // The window number names the socket and title files and is never 0 once the window is
    // published.
    uint32_t number = GetWindowNumber(window);
    ASSERT_NE(number, 0u);
    // Publishing again succeeds and keeps the same number.
    EXPECT_TRUE(PublishWindow(window));
    EXPECT_EQ(GetWindowNumber(window), number);
    std::string base = folder + "/" + Hex(number);
    EXPECT_EQ(test::ReadFile(base + ".title"), "LuaDebug Client");
    struct stat st;
    ASSERT_EQ(lstat(base.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    SetWindowTextA(window, "Renamed");
    // The title file follows SetWindowTextA.
    EXPECT_EQ(test::ReadFile(base + ".title"), "Renamed");
    // The program's own window is never a remote one.
    EXPECT_EQ(GetRemoteWindow(number), nullptr);
    // Destroying the window deletes both its socket and its title file.
    DestroyWindow(window);
    EXPECT_FALSE(test::Exists(base));
    EXPECT_FALSE(test::Exists(base + ".title"));
}

TEST_F(WindowLinkTest, TheListHasOwnWindowsThenOthersInAscendingNumberWithoutStaleOnes)
{
    HWND own = MakeWindow("Own");
    // The peers are made in the order 0x30, 0x10, 0x20, so the ascending order has to come from
    // the list itself.
    int high = Listen(0x30, "High");
    // The title is 300 characters long, and GetWindowTextA below returns 255, so longer titles are
    // cut to 255 characters.
    int low = Listen(0x10, std::string(300, 'T'));
    int stale = Listen(0x20, "Stale");
    // Closing the listener leaves its socket file behind. Walking the list finds that it refuses
    // connections and deletes both of its files.
    close(stale); // its program is gone: the socket refuses connections
    HWND first = GetTopWindow(nullptr);
    EXPECT_EQ(first, own);
    HWND second = GetWindow(first, GW_HWNDNEXT);
    HWND third = GetWindow(second, GW_HWNDNEXT);
    // Exactly three windows are listed: own, then 0x10, then 0x30. 0x20 is gone.
    EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindowNumber(second), 0x10u);
    EXPECT_EQ(GetWindowNumber(third), 0x30u);
    EXPECT_FALSE(test::Exists(folder + "/" + Hex(0x20)));
    EXPECT_FALSE(test::Exists(folder + "/" + Hex(0x20) + ".title"));
    char title[512];
    EXPECT_EQ(GetWindowTextA(second, title, sizeof title), 255);
    EXPECT_EQ(GetWindowTextA(third, title, sizeof title), 4);
    EXPECT_STREQ(title, "High");
    EXPECT_TRUE(IsWindow(third));
    close(high);
    close(low);
    // IsWindow checks a remote peer live: once its listener is closed, the window no longer
    // counts.
    EXPECT_FALSE(IsWindow(third));
}

TEST_F(WindowLinkTest, PacketsReachTheProcedureAndBadOnesAreAnsweredZero)
{
    HWND window = MakeWindow("Receiver");
    ASSERT_TRUE(PublishWindow(window));
    // The test connects to its own published socket in the role of another program.
    int fd = Connect(GetWindowNumber(window));
    ASSERT_GE(fd, 0);
    bool answered;
    // Kind 5 gives 5 * 100 - 7 = 493.
    EXPECT_EQ(Exchange(fd, Packet(WM_COPYDATA, 0x1234, 5, 3, "abc"), answered), 493);
    EXPECT_TRUE(answered);
    EXPECT_EQ(g_received.count, 1);
    EXPECT_EQ(g_received.kind, 5u);
    EXPECT_EQ(g_received.data, "abc");
    EXPECT_EQ(GetWindowNumber(g_received.sender), 0x1234u);
    // An empty packet on the same connection (a connection may carry many).
    EXPECT_EQ(Exchange(fd, Packet(WM_COPYDATA, 0, 2, 0, ""), answered), 193);
    EXPECT_EQ(g_received.sender, nullptr);

    struct Bad
    {
        const char* name;
        std::vector<uint8_t> packet;
    };
    // The size word is one over COPYDATA_MAX_SIZE, and the data is padded to match, so only the
    // limit is broken.
    std::vector<uint8_t> tooLong = Packet(WM_COPYDATA, 0, 1, COPYDATA_MAX_SIZE + 1, "");
    tooLong.resize(16 + COPYDATA_MAX_SIZE + 1);
    bool large = geteuid() == 0;
    const Bad bad[] = {
        {"shorter than its header", std::vector<uint8_t>(15, 0)},
        {"size above its data", Packet(WM_COPYDATA, 0, 1, 10, "abc")},
        {"size below its data", Packet(WM_COPYDATA, 0, 1, 1, "abc")},
        {"not WM_COPYDATA", Packet(WM_CLOSE, 0, 1, 0, "")},
        {"over 1 MiB", tooLong},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        // Packets over 64 KiB need the larger send buffer that only root gets (see Exchange), so
        // they are skipped otherwise.
        if (b.packet.size() > 65536 && !large)
            continue;
        int before = g_received.count;
        // Each bad packet is answered 0 over the socket and never reaches the procedure.
        EXPECT_EQ(Exchange(fd, b.packet, answered), 0);
        EXPECT_TRUE(answered);
        EXPECT_EQ(g_received.count, before);
        // HandleCopyDataPacket gives the same 0 when called directly on the bytes.
        EXPECT_EQ(HandleCopyDataPacket(window, b.packet.data(), b.packet.size()), 0);
        EXPECT_EQ(g_received.count, before);
    }
    // The largest packet passes (a socket buffer that holds it needs root here).
    if (!large)
    {
        close(fd);
        return;
    }
    std::string big(COPYDATA_MAX_SIZE, 'b');
    // Data of exactly COPYDATA_MAX_SIZE passes, and kind 3 gives 293.
    EXPECT_EQ(Exchange(fd, Packet(WM_COPYDATA, 0, 3, COPYDATA_MAX_SIZE, big), answered), 293);
    EXPECT_EQ(g_received.data.size(), COPYDATA_MAX_SIZE);
    close(fd);
}

TEST_F(WindowLinkTest, SendingToAPeerThatGoesAwayAnswersZeroWithoutASignal)
{
    HWND own = MakeWindow("Sender");
    ASSERT_TRUE(PublishWindow(own));
    int listener = Listen(0x40, "Peer");
    // A listening socket in the folder is enough for GetRemoteWindow to return a window.
    HWND peer = GetRemoteWindow(0x40);
    ASSERT_NE(peer, nullptr);
    // The peer reads the packet, checks it, answers 77; then takes the next one and closes
    // unanswered.
    std::thread server([&] {
        int fd = accept(listener, nullptr, nullptr);
        uint8_t packet[64];
        // The expected packet is 20 bytes: the 16-byte header and "data".
        ssize_t n = recv(fd, packet, sizeof packet, 0);
        uint32_t fields[4];
        std::memcpy(fields, packet, 16);
        // The peer answers 77 only when every field matches: WM_COPYDATA, our window's number as
        // sender, kind 9, size 4 and the bytes "data". Otherwise it answers -1.
        int64_t answer = (n == 20 && fields[0] == WM_COPYDATA && fields[1] == GetWindowNumber(own) &&
                          fields[2] == 9 && fields[3] == 4 && std::memcmp(packet + 16, "data", 4) == 0)
                             ? 77
                             : -1;
        send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
        // The peer reads the second packet and closes the connection without answering.
        recv(fd, packet, sizeof packet, 0);
        close(fd);
    });
    COPYDATASTRUCT block{9, 4, const_cast<char*>("data")};
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&block)), 77);
    // The unanswered send returns 0, and the test process keeps running.
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&block)), 0);
    server.join();
    close(listener);
    // Gone: no connection, no signal, 0.
    EXPECT_FALSE(IsWindow(peer));
    // With the listener closed, sending makes no connection and returns 0.
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&block)), 0);
    // Data over 1 MiB is not sent.
    block.cbData = COPYDATA_MAX_SIZE + 1;
    // Data one byte over the limit is not sent, and the call returns 0.
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)), 0);
}
