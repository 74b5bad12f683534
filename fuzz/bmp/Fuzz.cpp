// Reads arbitrary bytes as a bitmap file; a bitmap read is written again and read back.
#include "platform/gdi/BmpFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpImage image;
    if (!ReadBmp(data, size, image))
        return 0;
    if (image.pixels.size() != size_t(image.width) * size_t(image.height))
        std::abort();
    if (image.palette.size() > 256)
        image.indices.clear();
    std::vector<uint8_t> bytes;
    if (WriteBmp(image, bytes))
    {
        BmpImage again;
        if (!ReadBmp(bytes.data(), bytes.size(), again) || again.width != image.width || again.height != image.height)
            std::abort();
    }
    return 0;
}
