// The program's entry on Linux: hands the process's command line to the Win32-shaped entry.
#include "core/Entry.h"
#include "platform/d3d/Direct3D.h"
#include "platform/system/Process.h"

int main(int argc, char** argv)
{
    SetProcessArguments(argc, argv);
    // SIGTERM and SIGINT end the game through its teardown, even while a script runs.
    InstallStopSignals();
    // DirectDraw offers the CPU Direct3D device as "Direct3D HAL".
    InstallDirect3DDevice();
    return WinMain(nullptr, nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
