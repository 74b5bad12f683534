// The program's entry on Linux: hands the process's command line to the Win32-shaped entry.
#include "core/Entry.h"
#include "platform/system/Process.h"

int main(int argc, char** argv)
{
    SetProcessArguments(argc, argv);
    return WinMain(nullptr, nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
