// Texture pictures on arbitrary bytes: a picture that reads has the size and format it claims,
// and every one of its pixels can be read.
#include "render3d/direct3d/Texture.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    CMemorySurface picture;
    if (!DecodeTexturePicture(in, picture))
    {
        if (picture.pixels) std::abort(); // a refused picture leaves nothing behind
        return 0;
    }
    if (picture.width == 0 || picture.height == 0 || !picture.pixels) std::abort();
    uint32_t sum = 0;
    const uint32_t bytes = picture.BytesPerPixel();
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width * bytes; ++x)
            sum += picture.PixelAddress(0, int32_t(y))[x];
    return sum == 0xFFFFFFFFu; // keeps the reads
}
