// A JPEG picture item loads any file as its picture: through the file manager and the engine's
// JPEG stream, decoded into 24-bit rows (there is no display to convert them for).
#include "core/Core.h"
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"
#include "scene/JpegItem.h"

#include <cstdint>

namespace
{
struct Setup
{
    Setup()
    {
        CFileManager* files = CCore::GetCore()->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(folder.Path().c_str());
    }
    fuzz::TempFolder folder;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.folder.Write("CMN/CMN/Img/fuzz.jpg", data, size);
    CJpegItem item;
    item.LoadPicture("Img\\fuzz.jpg");
    return 0;
}
