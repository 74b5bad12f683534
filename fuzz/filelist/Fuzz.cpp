// Reads the input as the file list "INS\Install.ins", then resolves names with it.
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    folder.Write("CMN/CMN/INS/Install.ins", data, size);
    // Only the 5 letters are written, not the array's closing zero.
    static const uint8_t loose[] = "loose";
    folder.Write("CMN/CMN/Video/Intro.vmv", loose, 5);
    CFileManager fm;
    fm.SetRootPath(folder.Path().c_str());
    fm.SetDataFolder("datas");
    // The disc callback always returns false.
    fm.SetDiscCallback([](int, void*) { return false; }, nullptr);
    fm.ReadFileList("INS\\Install.ins");
    const char* names[] = {"Scp\\Interface.scp", "Txt\\ZP3.bin", "Video\\Intro.vmv", "A", "B", "X"};
    // Each name goes through open, a one-byte read, close, loose-path lookup and stream open and
    // close, with h starting at 0 and no result checked, so a failed open still reaches Read and
    // Close.
    for (const char* name : names)
    {
        int h = 0;
        fm.Open(&h, name, "rb");
        char c;
        fm.Read(h, &c, 1);
        fm.Close(h);
        char path[FILE_MAX_PATH];
        fm.GetLooseFilePath(path, name);
        fm.CloseStream(fm.OpenStream(name, 0x21));
    }
    return 0;
}
