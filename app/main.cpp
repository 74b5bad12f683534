// The program's entry on Linux: hands the process's command line to the Win32-shaped entry.
#include "core/Entry.h"
#include "platform/d3d/Direct3D.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"

#include <csignal>

int main(int argc, char** argv)
{
    SetProcessArguments(argc, argv);
    // SIGTERM and SIGINT end the game through its teardown, even while a script runs.
    InstallStopSignals();
    // Past a file-size limit a write fails (EFBIG) and is reported, instead of killing the game.
    std::signal(SIGXFSZ, SIG_IGN);
    // DirectDraw offers the CPU Direct3D device as "Direct3D HAL".
    InstallDirect3DDevice();
    // Without a display the frames are paced as a window's: an idle screen does not spin.
    SetWindowlessRefreshRate(DEFAULT_REFRESH_RATE);
    return WinMain(nullptr, nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
