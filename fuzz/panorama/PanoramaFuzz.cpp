// Loads the input as the panorama of a scene on the software path: the face size taken from the
// header is checked, the six faces are decoded and converted into the face buffers, whatever
// the file holds.
#include "platform/files/Reader.h"
#include "views/WarpItem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemorySource source(data, size);
    {
        CWarpItem item;
        item.Loadpanorama(source, "fuzz.jp6");
    }
    CWarpItem::ReleaseFaces();
    return 0;
}
