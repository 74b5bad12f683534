// The movie player's own window and its DirectDraw library:
//   datatool vmv-play FILE [--fullscreen] [--dib] [--frames N] [--capture DIR]
//                                a movie in a window of its own (CVmvPlayer::StartWindowed)
//   datatool ddraw-error CODE [DETAIL]
//                                the DirectDraw library's text of an error code
#include "tools/datatool/Datatool.h"

#include "movie/ddraw/DirectDrawManager.h"
#include "movie/player/VmvPlayer.h"
#include "platform/system/Clock.h"
#include "platform/window/Window.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace datatool;

namespace
{
// These are the command names passed to Usage, BadOption and Fail, so every message names its
// command.
const std::string PLAY = "vmv-play";
const std::string DDRAW_ERROR = "ddraw-error";

// "error N" with what the player's code N means, for a failure message.
std::string PlayerError(int32_t code)
{
    const char* meaning = nullptr;
    switch (code)
    {
    case VMV_ERROR_MEMORY: meaning = "out of memory"; break;
    case VMV_ERROR_NOT_READY: meaning = "the file cannot be opened"; break;
    case VMV_ERROR_READ:
        meaning = "the header or a frame cannot be read, or the header's picture size is 0 or too large";
        break;
    case VMV_ERROR_NO_PICTURE: meaning = "a frame without a picture the player can show"; break;
    case VMV_ERROR_DIRECTDRAW: meaning = "the DirectDraw library or its surface failed"; break;
    case VMV_ERROR_WINDOW: meaning = "the window or DIB section failed"; break;
    case VMV_ERROR_FRAME_SIZE: meaning = "a frame of size 0"; break;
    case VMV_ERROR_ARGUMENT: meaning = "an invalid argument"; break;
    case VMV_ERROR_THREAD: meaning = "a thread cannot be started"; break;
    case VMV_ERROR_APC: meaning = "the sound cannot be decoded"; break;
    case VMV_ERROR_WAVE_OUT: meaning = "the sound device failed"; break;
    default: break;
    }
    // A code outside the switch gives just "error N"; VMV_ERROR_READ, for example, gives "error
    // N:" followed by its meaning.
    return "error " + std::to_string(code) + (meaning ? std::string(": ") + meaning : std::string());
}

// A decimal int32, nothing else.
bool ParseInt32(const std::string& text, int32_t& value)
{
    // 12 characters fit "-2147483648" with a spare character; longer text is refused before it
    // reaches strtoll.
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll must use the whole text and the value must fit int32. The text must also end in a
    // digit, so "12 " fails on the trailing space.
    if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX || !(std::isdigit(static_cast<unsigned char>(text.back()))))
        return false;
    // strtoll accepts leading blanks and '+', but here the first character must be '-' or a digit,
    // so " 5" and "+5" are refused.
    if (text[0] != '-' && !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    value = int32_t(v);
    return true;
}

// A decimal int32, or "0x" and 1 to 8 hexadecimal digits taken as an unsigned 32-bit value.
bool ParseDetail(const std::string& text, uint32_t& value)
{
    // "0x" alone has size 2 and goes to the decimal path, where it fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        const std::string digits = text.substr(2);
        if (digits.empty() || digits.size() > 8)
            return false;
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        // With at most 8 hex digits the value always fits: "0xFFFFFFFF" gives 4294967295.
        value = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
        return true;
    }
    int32_t v = 0;
    if (!ParseInt32(text, v))
        return false;
    // A negative decimal wraps to its unsigned bit pattern, so "-1" gives 0xFFFFFFFF, the same as
    // "0xFFFFFFFF".
    value = uint32_t(v);
    return true;
}

int DDrawError(const std::vector<std::string>& args)
{
    // CODE is required and DETAIL is optional; DETAIL stays 0 when it is absent.
    if (args.empty() || args.size() > 2)
        return Usage(DDRAW_ERROR);
    int32_t code = 0;
    uint32_t detail = 0;
    if (!ParseInt32(args[0], code))
        return BadOption(DDRAW_ERROR, "CODE", args[0]);
    if (args.size() == 2 && !ParseDetail(args[1], detail))
        return BadOption(DDRAW_ERROR, "DETAIL", args[1]);
    char text[256];
    // The library writes its text into the 256-byte buffer, given with its size, and the buffer is
    // printed as one line.
    DirectDrawManager::ReportError(code, detail, text, sizeof text);
    std::printf("%s\n", text);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// vmv-play

struct Capture
{
    std::string folder; // empty: no captures
    // frames and failed are atomics because FramePut, the output callback, updates them while
    // VmvPlay reads them after playback.
    std::atomic<int32_t> frames{0};
    std::atomic<bool> failed{false};
    std::string failure; // written once, by the decoding thread, before failed is set
};

// The picture of a frame as a binary PPM, each channel widened by bit replication.
std::vector<uint8_t> PpmOfOutput(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t format)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y)
    {
        // Rows are addressed by pitch, not by width times pixel size, so padded rows are read
        // correctly.
        const uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t r, g, b;
            // In a 32-bit pixel the bytes are blue, green and red, and the fourth byte is ignored;
            // any other format reads a little-endian 16-bit word.
            if (format == 32)
            {
                const uint8_t* p = row + size_t(x) * 4;
                b = p[0];
                g = p[1];
                r = p[2];
            }
            else
            {
                const uint32_t v = uint32_t(row[size_t(x) * 2] | row[size_t(x) * 2 + 1] << 8);
                if (format == 16)
                {
                    // Format 16 splits the word 5-6-5 (red bits 11 to 15, green bits 5 to 10); any
                    // other value is treated as 5-5-5 with red at bit 10.
                    r = (v >> 11) & 31;
                    g = (v >> 5) & 63;
                    // Bit replication maps 6-bit 63 to 252 | 3 = 255 and 6-bit 32 to 128 | 2 =
                    // 130, so full scale stays full scale.
                    g = (g << 2) | (g >> 4);
                }
                else
                {
                    r = (v >> 10) & 31;
                    g = (v >> 5) & 31;
                    g = (g << 3) | (g >> 2);
                }
                b = v & 31;
                // For 5 bits, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
                r = (r << 3) | (r >> 2);
                b = (b << 3) | (b >> 2);
            }
            out.push_back(uint8_t(r));
            out.push_back(uint8_t(g));
            out.push_back(uint8_t(b));
        }
    }
    return out;
}

void FramePut(int32_t frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t format,
              void* user)
{
    auto* capture = static_cast<Capture*>(user);
    // Frames are counted before the folder and failure checks, so the count covers every frame
    // delivered even when none is written.
    ++capture->frames;
    // After the first failed write, no further files are written, and the first failure message is
    // the one kept.
    if (capture->folder.empty() || capture->failed)
        return;
    char name[32];
    // Frame 7 is written as "frame-0007.ppm"; numbers above 9999 take more digits, which the
    // 32-byte buffer still holds.
    std::snprintf(name, sizeof name, "frame-%04d.ppm", frame);
    const std::string path = capture->folder + "/" + name;
    const std::vector<uint8_t> ppm = PpmOfOutput(pixels, width, height, pitch, format);
    if (!WriteWholeFile(path, ppm.data(), ppm.size()))
    {
        capture->failure = CannotWrite(path);
        capture->failed = true;
    }
}

LRESULT ToolWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The owner window needs no handling of its own; every message gets default processing.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches what the windows have queued (and shows what the display thread handed over).
void PumpWindows()
{
    MSG msg;
    // At most 256 messages are taken per call, so the wait loop in VmvPlay keeps checking its time
    // limit even under a message flood.
    for (int n = 0; n < 256 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int VmvPlay(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage(PLAY);
    const std::string file = args[0];
    bool fullScreen = false, dib = false, hasFrames = false, hasCapture = false;
    int32_t frames = 0;
    std::string captureFolder;
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Each option may appear once; a repeat fails its test and falls through to Usage, as does
        // any unknown argument.
        if (a == "--fullscreen" && !fullScreen)
            fullScreen = true;
        else if (a == "--dib" && !dib)
            dib = true;
        else if (a == "--frames" && !hasFrames)
        {
            if (i + 1 >= args.size())
                return Usage(PLAY);
            // N is parsed as a signed int32 and passed unchanged to StartWindowed; it is 0 when
            // --frames is absent.
            if (!ParseInt32(args[++i], frames))
                return BadOption(PLAY, "--frames", args[i]);
            hasFrames = true;
        }
        else if (a == "--capture" && !hasCapture)
        {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return Usage(PLAY);
            captureFolder = args[++i];
            hasCapture = true;
        }
        else
            return Usage(PLAY);
    }
    // A folder, a pipe or a device is never a movie (the player would refuse it too, as a file
    // it cannot open): said as such.
    if (const HostPathKind kind = GetHostPathKind(file); kind == HostPathKind::Folder || kind == HostPathKind::Other)
        return Fail(PLAY, CannotRead(file));
    Capture capture;
    if (hasCapture)
    {
        std::error_code error;
        // The error_code overloads do not throw. The is_directory check also covers a folder that
        // already existed, where create_directories makes nothing.
        std::filesystem::create_directories(captureFolder, error);
        if (!std::filesystem::is_directory(captureFolder, error))
            return Fail(PLAY, "cannot make the folder " + captureFolder);
        capture.folder = captureFolder;
    }

    // The tool's own top-level window, the movie window's owner.
    WNDCLASSA cls{};
    cls.lpfnWndProc = &ToolWindowProcedure;
    cls.lpszClassName = "DatatoolVmvPlay";
    RegisterClassA(&cls);
    // The window is created without WS_VISIBLE and only serves as the owner that StartWindowed
    // receives.
    HWND owner = CreateWindowExA(0, "DatatoolVmvPlay", "datatool", WS_OVERLAPPED, 0, 0, 16, 16, nullptr, nullptr,
                                 nullptr, nullptr);
    if (!owner)
        return Fail(PLAY, "cannot make a window (error " + std::to_string(VMV_ERROR_WINDOW) + ")");

    DirectDrawManager library;
    CVmvPlayer player;
    // The DirectDraw library is checked only when --dib is absent; with --dib the player is
    // attached with a null library.
    if (!dib && !library.CheckVersion(VEXODD_VERSION, 1))
    {
        char text[256];
        library.GetLastErrorText(text, sizeof text);
        DestroyWindow(owner);
        return Fail(PLAY, "the DirectDraw library cannot start (error " + std::to_string(VMV_ERROR_DIRECTDRAW) +
                              "): " + text);
    }
    player.Attach(VMV_PLAYER_VERSION, 0, nullptr, dib ? nullptr : &library);
    player.SetWindowPlacement(!fullScreen, 0, 0);
    player.SetOutputCallback(&FramePut, &capture);
    // The capture callback and its Capture are set before the start, so frame 0 is counted too.
    const int32_t started = player.StartWindowed(file.c_str(), owner, frames);
    // Sound failures at the start leave the movie playable.
    const bool soundOnly = started == VMV_ERROR_APC || started == VMV_ERROR_WAVE_OUT || started == VMV_ERROR_SOUND_LIBRARY;
    // A start that failed only in sound is not an error here, and playback goes on.
    if (started != VMV_OK && !soundOnly)
    {
        // The answer, or the last error when it says more (an unreadable header: 3).
        const int32_t error = started == VMV_ERROR_NOT_READY && player.GetLastError() != VMV_OK ? player.GetLastError()
                                                                                                 : started;
        // Stop runs before the owner window is destroyed, on this failure path as on the normal
        // one.
        player.Stop();
        DestroyWindow(owner);
        return Fail(PLAY, "cannot play " + file + " (" + PlayerError(error) + ")");
    }
    // The pixel format is flushed to stdout before playback, so a reader of the pipe sees it while
    // the movie plays.
    std::printf("format %d\n", player.GetPixelFormat());
    std::fflush(stdout);

    // The movie's playing time and 3 s more.
    const int32_t toPlay = player.GetFrameCount();
    const double fps = player.GetFps() > 0 ? player.GetFps() : 15.0;
    // 150 frames at 15 fps give 150 / 15 * 1000 + 3000 = 13000 ms; an fps of 0 or less is taken as
    // 15.
    const uint32_t limit = uint32_t(double(toPlay) / fps * 1000.0) + 3000;
    const uint32_t start = timeGetTime();
    bool late = false;
    while (player.IsRunning())
    {
        PumpWindows();
        // The unsigned subtraction still gives the elapsed time when timeGetTime wraps around.
        if (timeGetTime() - start > limit)
        {
            late = true;
            break;
        }
        Sleep(2);
    }
    // Messages are pumped before and after Stop, so whatever is queued up to and during the stop
    // is dispatched before the owner is destroyed.
    PumpWindows();
    player.Stop();
    PumpWindows();
    DestroyWindow(owner);

    const int32_t error = player.GetLastError();
    // Sound errors during playback are not counted as frame failures, just as at the start.
    const bool frameFailed = error != VMV_OK && error != VMV_ERROR_APC && error != VMV_ERROR_WAVE_OUT &&
                             error != VMV_ERROR_SOUND_LIBRARY;
    // Only one failure is reported: a capture write first, then the time limit, then a frame error
    // or a count other than the movie's frame count.
    if (capture.failed)
        return Fail(PLAY, capture.failure + " (" + PlayerError(error) + ")");
    if (late)
        return Fail(PLAY, file + ": the movie did not end in time (" + PlayerError(error) + ")");
    if (frameFailed || capture.frames != toPlay)
        return Fail(PLAY, file + ": " + std::to_string(capture.frames.load()) + " of " + std::to_string(toPlay) +
                              " frames played (" + PlayerError(error) + ")");
    std::printf("frames %d\n", capture.frames.load());
    return 0;
}

// Each command is registered with its usage line and its handler.
Register vmvPlay("vmv-play", "FILE [--fullscreen] [--dib] [--frames N] [--capture DIR]   a movie in its own window",
                 VmvPlay);
Register ddrawError("ddraw-error", "CODE [DETAIL]   the DirectDraw library's text of an error code", DDrawError);
} // namespace
