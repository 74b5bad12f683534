// The reading of texture pictures.
//
// Until the TGA decoder of the picture items is here, this reads only what the 3D path's
// textures need most: uncompressed true-colour pictures (image type 2) of 24 or 32 bits per
// pixel, bottom-up or top-down. Every other picture reads as one that cannot be read, and its
// texture becomes the checkerboard. When the decoder lands, this function becomes its header
// read, format and decode, and this file goes.
#include "render3d/direct3d/Texture.h"

#include "display/PixelFormat.h"
#include "platform/files/Reader.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace
{
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kTopDown = 0x20;
constexpr uint32_t kMaxSide = 4096; // the largest texture the device takes
} // namespace

bool DecodeTexturePicture(std::istream& in, CMemorySurface& picture)
{
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    CReader reader(bytes.data(), bytes.size());
    const uint8_t idLength = reader.U8();
    const uint8_t colourMapType = reader.U8();
    const uint8_t imageType = reader.U8();
    reader.Skip(9); // colour-map description and origin
    const uint32_t width = reader.U16();
    const uint32_t height = reader.U16();
    const uint8_t depth = reader.U8();
    const uint8_t descriptor = reader.U8();
    reader.Skip(idLength);
    if (!reader.Ok() || reader.Tell() < kHeaderSize || colourMapType != 0 || imageType != kTrueColour ||
        (depth != 24 && depth != 32) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return false;

    const uint32_t bytesPerPixel = depth / 8u;
    const uint64_t rowBytes = uint64_t(width) * bytesPerPixel;
    if (!reader.Fits(height, rowBytes)) return false;
    picture.Initialize(width, height, CPixelFormat::FromId(depth == 32 ? PF_A8R8G8B8 : PF_R8G8B8));
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint32_t y = (descriptor & kTopDown) ? row : height - 1 - row;
        reader.Read(picture.PixelAddress(0, int32_t(y)), size_t(rowBytes));
    }
    if (!reader.Ok())
    {
        picture.Release();
        return false;
    }
    return true;
}
