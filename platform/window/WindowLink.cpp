/*
 * Links this program's windows with other programs of the same user through one per-user folder.
 * Each published window gets a random nonzero 32-bit number, a listening SOCK_SEQPACKET socket
 * named by that number in eight hex digits, and a title file beside it. Windows of other programs
 * are handed out as RemoteWindow handles for their numbers, and the top-window walk lists this
 * program's windows and then the live sockets of others. WM_COPYDATA crosses as one packet
 * (message, sender number, kind and length as little-endian 32-bit values, then the data) and is
 * answered with an eight-byte little-endian result. Incoming packets are served only when
 * ServeWindowLinks runs, including from inside a send's wait, and one recursive lock guards the
 * shared lists but is released while a window procedure runs or a send waits.
 */
#include "platform/window/WindowLink.h"

#include "platform/files/AtomicFile.h"
#include "platform/system/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// How long a send waits for its answer, in timeGetTime milliseconds, before it gives up and
// answers 0.
constexpr uint32_t GIVE_UP_MS = 10000;
// Longest title kept in a title file, in bytes and without a terminating zero; longer titles are
// cut.
constexpr size_t TITLE_MAX = 255;

// A window of another program: the handle given out for its number. The connection made to it
// is kept for the next messages; a send made while that one waits for its answer uses a
// connection of its own.
struct RemoteWindow
{
    uint32_t number = 0;
    int connection = -1;
    // True while a send on the kept connection waits for its answer; meanwhile the connection is
    // neither probed nor used by another send.
    bool sending = false;
};

// A window of this program offered to others: its non-blocking listener is bound to folder/number,
// and its title file is that path with ".title".
struct PublishedWindow
{
    HWND window = nullptr;
    uint32_t number = 0;
    int listener = -1;
    std::string folder;
};

// A connection another program opened to one of our windows.
struct IncomingConnection
{
    int fd = -1;
    HWND window = nullptr;
    bool busy = false; // its packet is being handled (handling may serve again)
};

// Recursive because locked functions call others that lock again (TakeSnapshot calls
// GetRemoteWindow, WithdrawAllAtExit calls WithdrawWindow). This lock and the lists below are
// allocated once and never destroyed, so the exit handler can still use them.
std::recursive_mutex& LinkLock()
{
    static auto* lock = new std::recursive_mutex();
    return *lock;
}
// Remote windows are never freed: a handle stays valid (and gone) once given out.
std::map<uint32_t, RemoteWindow*>& Remotes()
{
    static auto* remotes = new std::map<uint32_t, RemoteWindow*>();
    return *remotes;
}
std::vector<PublishedWindow>& Published()
{
    static auto* published = new std::vector<PublishedWindow>();
    return *published;
}
std::vector<std::shared_ptr<IncomingConnection>>& Incoming()
{
    static auto* incoming = new std::vector<std::shared_ptr<IncomingConnection>>();
    return *incoming;
}
// The list from the last scan: this program's windows first, then remote ones by ascending number.
std::vector<HWND>& Snapshot()
{
    static auto* snapshot = new std::vector<HWND>();
    return *snapshot;
}

// A remote handle is a RemoteWindow pointer; it is found by a linear search over the handles given
// out, so any other handle answers null.
RemoteWindow* AsRemote(HWND window)
{
    if (!window)
        return nullptr;
    for (auto& entry : Remotes())
        if (entry.second == window)
            return entry.second;
    return nullptr;
}

PublishedWindow* FindPublished(HWND window)
{
    for (auto& p : Published())
        if (p.window == window)
            return &p;
    return nullptr;
}

bool IsOwnNumber(uint32_t number)
{
    for (auto& p : Published())
        if (p.number == number)
            return true;
    return false;
}

// Eight lowercase hex digits, zero-padded: 0x1a2b gives "00001a2b", the only form ParseHexName
// accepts back.
std::string HexName(uint32_t number)
{
    char name[9];
    std::snprintf(name, sizeof name, "%08x", number);
    return name;
}

// Accepts only names of exactly eight lowercase hex digits with a nonzero value, so ".title"
// files, "." and ".." are skipped, and "00000000" is refused since 0 is never a window number.
bool ParseHexName(const char* name, uint32_t& number)
{
    if (std::strlen(name) != 8)
        return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        char c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // Each digit shifts the earlier ones up four bits: "0000001f" gives 0x1, then 0x1f.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    number = value;
    return value != 0;
}

// A refused folder is said once per folder and reason.
void SayRefused(const std::string& folder, const std::string& reason)
{
    static auto* said = new std::set<std::string>();
    // The set is never cleared, so the same folder refused for the same reason prints only the
    // first time.
    std::string key = folder + "\n" + reason;
    if (!said->insert(key).second)
        return;
    std::fprintf(stderr, "windows folder %s refused: %s\n", folder.c_str(), reason.c_str());
}

// Builds folder/number as a socket address; false when the path with its terminating zero does not
// fit sun_path.
bool MakeAddress(const std::string& folder, uint32_t number, sockaddr_un& address)
{
    std::string path = folder + "/" + HexName(number);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A new connection to a window's socket, or -1.
int ConnectTo(const std::string& folder, uint32_t number)
{
    sockaddr_un address;
    if (!MakeAddress(folder, number, address))
        return -1;
    // Opened without SOCK_NONBLOCK, so connect and later sends on this connection can wait.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes a window's socket and its title file; a missing one is ignored.
void RemoveEntries(const std::string& folder, uint32_t number)
{
    std::string path = folder + "/" + HexName(number);
    unlink(path.c_str());
    unlink((path + ".title").c_str());
}

// Setting fd to -1 tells a ServeOne or ServeWindowLinks still holding the shared pointer that the
// connection is gone.
void CloseIncomingOf(HWND window)
{
    auto& list = Incoming();
    for (auto it = list.begin(); it != list.end();)
    {
        if ((*it)->window == window)
        {
            close((*it)->fd);
            (*it)->fd = -1;
            it = list.erase(it);
        }
        else
            ++it;
    }
}

// Registered with atexit by the first publish, so no socket or title file of this program stays in
// the folder after a normal exit. It takes the front each time because WithdrawWindow erases that
// entry.
void WithdrawAllAtExit()
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    while (!Published().empty())
        WithdrawWindow(Published().front().window);
}

// A single send: a SEQPACKET record goes whole or not at all, so success means exactly the full
// size. MSG_NOSIGNAL makes a closed peer a failed send instead of SIGPIPE.
bool SendAll(int fd, const void* data, size_t size)
{
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(size);
}

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads one packet of a readable incoming connection, hands it on and answers it. False when
// the connection is to be closed (the peer went away, or the answer could not be sent).
bool ServeOne(const std::shared_ptr<IncomingConnection>& conn, short revents)
{
    // A zero-length peek with MSG_TRUNC gives the full length of the next record without reading
    // it, so the buffer can be sized first.
    uint8_t probe[1];
    ssize_t length = recv(conn->fd, probe, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (length < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // Length 0 is either an empty packet or the end of the stream; with a hang-up or an error it
    // is the end.
    if (length == 0 && (revents & (POLLHUP | POLLERR)))
        return false;
    std::vector<uint8_t> packet;
    LRESULT result = 0;
    // Reading one byte of a record discards the rest of it, and the sender still gets an answer of
    // 0.
    if (static_cast<size_t>(length) > COPYDATA_HEADER_SIZE + COPYDATA_MAX_SIZE)
    {
        // Too long to be one: dropped unread.
        recv(conn->fd, probe, sizeof probe, MSG_DONTWAIT);
    }
    else
    {
        packet.resize(static_cast<size_t>(length) + 1);
        ssize_t got = recv(conn->fd, packet.data(), packet.size(), MSG_DONTWAIT);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // Marked busy so ServeWindowLinks does not read this connection while the window procedure
        // runs, since the procedure may send to another program and serve links again from that
        // wait.
        conn->busy = true;
        result = HandleCopyDataPacket(conn->window, packet.data(), static_cast<size_t>(got));
        conn->busy = false;
    }
    // The handler may have withdrawn the window, which closes its incoming connections; then
    // nothing is answered.
    if (conn->fd < 0)
        return false;
    uint8_t answer[8];
    // Sign-extended to 64 bits and sent low half first: a result of -1 goes out as eight 0xFF
    // bytes and the sender rebuilds -1.
    uint64_t value = static_cast<uint64_t>(static_cast<int64_t>(result));
    PutLe32(answer, static_cast<uint32_t>(value));
    PutLe32(answer + 4, static_cast<uint32_t>(value >> 32));
    return SendAll(conn->fd, answer, sizeof answer);
}

// The listeners are non-blocking, so accept4 fails once nothing is pending; at most 64 connections
// per window are taken per call and the rest wait for the next.
void AcceptNew()
{
    for (auto& p : Published())
    {
        for (int n = 0; n < 64; ++n)
        {
            int fd = accept4(p.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                break;
            // Only processes of the same user are answered.
            ucred cred{};
            socklen_t size = sizeof cred;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != geteuid())
            {
                close(fd);
                continue;
            }
            auto conn = std::make_shared<IncomingConnection>();
            conn->fd = fd;
            conn->window = p.window;
            Incoming().push_back(conn);
        }
    }
}

// Whether a kept connection is still open (nothing unread is expected on it between messages).
bool ConnectionOpen(int fd)
{
    // Zero timeout: only reports a hang-up already seen. A failed poll counts as open, and pending
    // input alone does not count as closed.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// The next send or liveness check connects anew.
void DropConnection(RemoteWindow* remote)
{
    if (remote->connection >= 0)
        close(remote->connection);
    remote->connection = -1;
}

// Builds the list that GetTopWindow and GetWindow walk.
void TakeSnapshot()
{
    std::vector<HWND> list = ListOwnTopWindows();
    std::string folder;
    if (GetWindowsFolder(folder))
    {
        std::vector<uint32_t> numbers;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                uint32_t number;
                if (ParseHexName(entry->d_name, number) && !IsOwnNumber(number))
                    numbers.push_back(number);
            }
            closedir(dir);
        }
        // Sorted, so the walk is in ascending number order whatever order the folder lists them
        // in.
        std::sort(numbers.begin(), numbers.end());
        for (uint32_t number : numbers)
        {
            // Each candidate is probed by connecting; a connection that succeeds is closed at once
            // and only the number is kept.
            int fd = ConnectTo(folder, number);
            if (fd < 0)
            {
                // Stale: its program is gone.
                if (errno == ECONNREFUSED)
                    RemoveEntries(folder, number);
                continue;
            }
            close(fd);
            list.push_back(GetRemoteWindow(number));
        }
    }
    Snapshot() = std::move(list);
}
} // namespace

// The folder comes from ALDANE_WINDOWS_DIR, else XDG_RUNTIME_DIR plus "/aldane-windows", else /tmp
// with the user id. It is made if missing and accepted only as a real folder owned by the
// effective user with no group or other permissions; on refusal reason gets why.
bool GetWindowsFolder(std::string& folder, std::string* reason)
{
    const char* env = std::getenv("ALDANE_WINDOWS_DIR");
    if (env && *env)
        folder = env;
    else if ((env = std::getenv("XDG_RUNTIME_DIR")) && *env)
        folder = std::string(env) + "/aldane-windows";
    else
        folder = "/tmp/aldane-windows-" + std::to_string(getuid());
    // "/tmp/w//" becomes "/tmp/w"; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    auto refuse = [&](const std::string& why) {
        SayRefused(folder, why);
        if (reason)
            *reason = why;
        return false;
    };
    // Room for the folder, a slash, eight hex digits and the terminating zero of a socket name.
    if (folder.size() + 1 + 8 + 1 > sizeof(sockaddr_un{}.sun_path))
        return refuse("too long for a socket's name");
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
            return refuse(std::strerror(errno));
        // EEXIST covers another process making it between the two calls; the second lstat then
        // checks whatever is there.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse(std::string("cannot be made: ") + std::strerror(errno));
        if (lstat(folder.c_str(), &st) != 0)
            return refuse(std::strerror(errno));
    }
    // lstat does not follow links, so a link even to a fitting folder is refused.
    if (S_ISLNK(st.st_mode))
        return refuse("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return refuse("not a folder");
    if (st.st_uid != geteuid())
        return refuse("belongs to another user");
    if (st.st_mode & 077)
        return refuse("open to other users");
    return true;
}

bool PublishWindow(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    if (!IsWindow(window) || IsRemoteWindow(window))
        return false;
    if (FindPublished(window))
        return true;
    // The folder says itself why it is refused; every other failure is said here.
    std::string folder;
    if (!GetWindowsFolder(folder))
        return false;
    // Seeded once per process, with the pid mixed in so processes started together draw different
    // numbers.
    static std::mt19937 generator(std::random_device{}() ^ static_cast<uint32_t>(getpid()));
    char title[TITLE_MAX + 1];
    // The buffer holds TITLE_MAX characters and the terminating zero, so the title file gets at
    // most TITLE_MAX bytes.
    int titleLength = GetWindowTextA(window, title, sizeof title);
    const std::string shown(title, static_cast<size_t>(std::max(titleLength, 0)));
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "window \"%s\" not published in %s: %s\n", shown.c_str(), folder.c_str(), why.c_str());
        return false;
    };
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        uint32_t number = generator();
        // Zero means no window, and a number already given as a remote handle or to another own
        // window would make two handles one.
        if (number == 0 || Remotes().count(number) || IsOwnNumber(number))
            continue;
        sockaddr_un address;
        if (!MakeAddress(folder, number, address))
            return fail("too long for a socket's name");
        struct stat st;
        // Any existing entry under that name, even a stale socket, makes this attempt draw another
        // number.
        if (lstat(address.sun_path, &st) == 0)
            continue;
        std::string titlePath = std::string(address.sun_path) + ".title";
        std::string error;
        // The title is written before the socket exists, so a program that finds the socket can
        // already read its title.
        if (!ReplaceFile(titlePath, title, static_cast<size_t>(titleLength), &error))
            return fail("its title cannot be written: " + error);
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
        {
            const int code = errno;
            unlink(titlePath.c_str());
            return fail(std::string("no socket: ") + std::strerror(code));
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            int code = errno;
            close(fd);
            // Another process bound the name first: draw another number.
            if (code == EADDRINUSE)
                continue;
            unlink(titlePath.c_str());
            return fail(std::string("its socket cannot be bound: ") + std::strerror(code));
        }
        if (listen(fd, 16) != 0)
        {
            const int code = errno;
            close(fd);
            // The socket file now exists as well, so both entries are removed.
            RemoveEntries(folder, number);
            return fail(std::string("its socket cannot listen: ") + std::strerror(code));
        }
        PublishedWindow p;
        p.window = window;
        p.number = number;
        p.listener = fd;
        p.folder = folder;
        Published().push_back(p);
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            std::atexit(&WithdrawAllAtExit);
        }
        return true;
    }
    return fail("no free number");
}

// Closes the listener, removes both files, then cuts every connection other programs made to the
// window; a window not published is ignored.
void WithdrawWindow(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    auto& list = Published();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->window != window)
            continue;
        close(it->listener);
        RemoveEntries(it->folder, it->number);
        list.erase(it);
        CloseIncomingOf(window);
        return;
    }
}

// The number of a published own window or of a remote handle; 0 for any other handle.
uint32_t GetWindowNumber(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    if (RemoteWindow* remote = AsRemote(window))
        return remote->number;
    PublishedWindow* p = FindPublished(window);
    return p ? p->number : 0;
}

// The same number always answers the same handle. Own numbers answer null, so this program never
// reaches itself through a socket.
HWND GetRemoteWindow(uint32_t number)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    if (number == 0 || IsOwnNumber(number))
        return nullptr;
    RemoteWindow*& remote = Remotes()[number];
    if (!remote)
    {
        remote = new RemoteWindow();
        remote->number = number;
    }
    return remote;
}

bool IsRemoteWindow(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    return AsRemote(window) != nullptr;
}

// Only the top level has windows: any parent answers null. Each call rescans the folder and probes
// every other program's socket.
HWND GetTopWindow(HWND parent)
{
    if (parent)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    TakeSnapshot();
    return Snapshot().empty() ? nullptr : Snapshot().front();
}

// GW_HWNDNEXT walks the list of the last scan and rescans only when the window is not in it, so a
// walk begun with GW_HWNDFIRST keeps its order. Other commands answer null.
HWND GetWindow(HWND window, UINT command)
{
    if (command == GW_HWNDFIRST)
        return GetTopWindow(nullptr);
    if (command != GW_HWNDNEXT || !window)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    auto find = [&] { return std::find(Snapshot().begin(), Snapshot().end(), window); };
    auto it = find();
    if (it == Snapshot().end())
    {
        TakeSnapshot();
        it = find();
        if (it == Snapshot().end())
            return nullptr;
    }
    ++it;
    return it == Snapshot().end() ? nullptr : *it;
}

// Reads the other program's title file into text, cut to size - 1 characters and zero-terminated,
// and answers the count; any failure answers 0 with an empty text.
int GetRemoteWindowText(HWND window, char* text, int size)
{
    if (!text || size <= 0)
        return 0;
    text[0] = 0;
    uint32_t number = GetWindowNumber(window);
    std::string folder;
    if (!number || !IsRemoteWindow(window) || !GetWindowsFolder(folder))
        return 0;
    std::string path = folder + "/" + HexName(number) + ".title";
    // O_NOFOLLOW refuses a link in place of the file, and O_NONBLOCK keeps open from waiting on a
    // FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char buffer[TITLE_MAX];
    size_t got = 0;
    // Reads until TITLE_MAX bytes, end of file or an error; what came before an error is kept.
    while (got < sizeof buffer)
    {
        ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    size_t n = std::min(got, static_cast<size_t>(size - 1));
    std::memcpy(text, buffer, n);
    text[n] = 0;
    return static_cast<int>(n);
}

// Alive means its program still accepts a connection; a connection made here is kept for the next
// send.
BOOL IsRemoteWindowAlive(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    RemoteWindow* remote = AsRemote(window);
    if (!remote)
        return 0;
    // A send waiting on the kept connection is using it, so it is not probed.
    if (remote->sending)
        return 1;
    if (remote->connection >= 0)
    {
        if (ConnectionOpen(remote->connection))
            return 1;
        DropConnection(remote);
        return 0;
    }
    std::string folder;
    if (!GetWindowsFolder(folder))
        return 0;
    remote->connection = ConnectTo(folder, remote->number);
    return remote->connection >= 0 ? 1 : 0;
}

void OnWindowTitleChanged(HWND window, const std::string& title)
{
    std::lock_guard<std::recursive_mutex> guard(LinkLock());
    PublishedWindow* p = FindPublished(window);
    if (!p)
        return;
    std::string path = p->folder + "/" + HexName(p->number) + ".title";
    // Cut to TITLE_MAX bytes; a failed write is ignored.
    ReplaceFile(path, title.data(), std::min(title.size(), TITLE_MAX));
}

// The header must name WM_COPYDATA and a length n within COPYDATA_MAX_SIZE, and the packet must be
// exactly header plus n bytes: with n = 5, any size other than COPYDATA_HEADER_SIZE + 5 answers 0.
// lpData points into the packet, valid only during the SendMessageA call.
LRESULT HandleCopyDataPacket(HWND window, const uint8_t* packet, size_t size)
{
    if (!packet || size < COPYDATA_HEADER_SIZE)
        return 0;
    uint32_t message = GetLe32(packet);
    uint32_t sender = GetLe32(packet + 4);
    uint32_t kind = GetLe32(packet + 8);
    uint32_t n = GetLe32(packet + 12);
    if (message != WM_COPYDATA || n > COPYDATA_MAX_SIZE || size != COPYDATA_HEADER_SIZE + n)
        return 0;
    COPYDATASTRUCT block;
    block.dwData = kind;
    block.cbData = n;
    block.lpData = n ? const_cast<uint8_t*>(packet + COPYDATA_HEADER_SIZE) : nullptr;
    // wParam is the sender's handle: null when the sender gave 0 (its window not published) or a
    // number of this program.
    HWND from = GetRemoteWindow(sender);
    return SendMessageA(window, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&block));
}

// Never waits: accepts pending connections, polls with zero timeout and serves each readable one.
// Does nothing while no window is published.
void ServeWindowLinks()
{
    std::unique_lock<std::recursive_mutex> guard(LinkLock());
    if (Published().empty())
        return;
    AcceptNew();
    std::vector<std::shared_ptr<IncomingConnection>> ready;
    std::vector<pollfd> fds;
    // Busy connections are being served further up some stack and must not be read again.
    for (auto& conn : Incoming())
        if (!conn->busy && conn->fd >= 0)
        {
            ready.push_back(conn);
            fds.push_back(pollfd{conn->fd, POLLIN, 0});
        }
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    // Unlocked so window procedures run without the lock; a connection closed or made busy
    // meanwhile is skipped below.
    guard.unlock();
    for (size_t i = 0; i < fds.size(); ++i)
    {
        if (!fds[i].revents)
            continue;
        // The shared pointer keeps the entry valid even if a handler's withdraw removed it from
        // Incoming.
        auto& conn = ready[i];
        if (conn->fd < 0 || conn->busy)
            continue;
        if (!ServeOne(conn, fds[i].revents))
        {
            std::lock_guard<std::recursive_mutex> relock(LinkLock());
            if (conn->fd >= 0)
                close(conn->fd);
            conn->fd = -1;
            auto& list = Incoming();
            list.erase(std::remove(list.begin(), list.end(), conn), list.end());
        }
    }
}

// Sender 0x1a2b, kind 7 and 3 bytes give the header fields WM_COPYDATA, 0x1a2b, 7, 3, each
// little-endian, then the 3 bytes.
std::vector<uint8_t> MakeCopyDataPacket(uint32_t sender, uint32_t kind, const void* data, uint32_t size)
{
    std::vector<uint8_t> packet(COPYDATA_HEADER_SIZE + size);
    PutLe32(packet.data(), WM_COPYDATA);
    PutLe32(packet.data() + 4, sender);
    PutLe32(packet.data() + 8, kind);
    PutLe32(packet.data() + 12, size);
    if (size && data)
        std::memcpy(packet.data() + COPYDATA_HEADER_SIZE, data, size);
    return packet;
}

// Only WM_COPYDATA crosses; another message, a block over COPYDATA_MAX_SIZE or a length without
// data answers 0. The calling thread waits up to GIVE_UP_MS, serving incoming packets meanwhile.
LRESULT SendToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA || !lParam)
        return 0;
    const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (block->cbData > COPYDATA_MAX_SIZE || (block->cbData && !block->lpData))
        return 0;
    std::unique_lock<std::recursive_mutex> guard(LinkLock());
    RemoteWindow* remote = AsRemote(window);
    std::string folder;
    if (!remote || !GetWindowsFolder(folder))
        return 0;
    // 0 unless wParam is a published own window or a remote handle.
    uint32_t sender = GetWindowNumber(reinterpret_cast<HWND>(wParam));
    // The kept connection, unless a send on it is waiting for its answer.
    bool own = remote->sending;
    int fd;
    if (own)
        fd = ConnectTo(folder, remote->number);
    else
    {
        // A connection the peer has hung up is replaced by a fresh one.
        if (remote->connection >= 0 && !ConnectionOpen(remote->connection))
            DropConnection(remote);
        if (remote->connection < 0)
            remote->connection = ConnectTo(folder, remote->number);
        fd = remote->connection;
        // Marked in use only when a connection was made; a failed connect leaves the window free
        // for the next send.
        remote->sending = fd >= 0;
    }
    if (fd < 0)
        return 0;
    std::vector<uint8_t> packet =
        MakeCopyDataPacket(sender, static_cast<uint32_t>(block->dwData), block->lpData, block->cbData);
    // Unlocked so other threads can use the links while this one waits.
    guard.unlock();

    LRESULT result = 0;
    // A packet is one record of the socket: its buffer must hold it (the system may cap it).
    int bufferSize = static_cast<int>(packet.size() + 4096);
    // SO_SNDBUFFORCE can be refused without privilege; SO_SNDBUF is then tried, which the system
    // may cap.
    if (packet.size() > 65536 && setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &bufferSize, sizeof bufferSize) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    bool ok = SendAll(fd, packet.data(), packet.size());
    bool answered = false;
    // Unsigned subtraction below keeps the elapsed time right across a wrap of the counter.
    uint32_t start = timeGetTime();
    while (ok)
    {
        pollfd p{fd, POLLIN, 0};
        // A 1 ms poll, so incoming packets get served about every millisecond of the wait.
        int ready = poll(&p, 1, 1);
        if (ready > 0 && (p.revents & POLLIN))
        {
            uint8_t answer[16];
            ssize_t got = recv(fd, answer, sizeof answer, MSG_DONTWAIT);
            // Only an eight-byte record is an answer; any other record ends the wait unanswered.
            if (got == 8)
            {
                uint64_t value = GetLe32(answer) | static_cast<uint64_t>(GetLe32(answer + 4)) << 32;
                result = static_cast<LRESULT>(static_cast<int64_t>(value));
                answered = true;
            }
            break;
        }
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (timeGetTime() - start > GIVE_UP_MS)
            break;
        // Two programs sending to each other at once both go on.
        ServeWindowLinks();
    }

    // Relocked to put the remote's state back.
    guard.lock();
    // A connection of its own serves one send only.
    if (own)
        close(fd);
    else
    {
        remote->sending = false;
        // A connection that failed, or whose answer is late, is not used again.
        if (!answered)
            DropConnection(remote);
    }
    return answered ? result : 0;
}
