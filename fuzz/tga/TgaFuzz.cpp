// Decodes the input as a TGA picture, as the tools do (every form expanded to RGBA) and as the
// picture item does (header, colour map, pixels into surfaces made from the header).
#include "display/Surface.h"
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CReader in(data, size);
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        TgaDecoder::DecodeToRgba(in, width, height, rgba, nullptr);
    }
    CReader in(data, size);
    CMemorySurface picture, palette;
    TgaDecoder::LoadWithPalette(in, picture, palette);
    return 0;
}
