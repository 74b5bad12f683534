// The still pictures of the sample's art commands as files: JPEG, or PPM for the tests (apart from
// Images.cpp, which the readers' fuzz target builds without the JPEG library).
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"

namespace datatool
{
bool EncodeStill(const std::string& out, const Image& image, int quality, std::vector<uint8_t>& bytes)
{
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".ppm") == 0)
    {
        bytes = EncodePpm(image);
        return true;
    }
    return JpegEncode(image.pixels.data(), int(image.width), int(image.height), int(image.width) * 3, JPEG_COLOR_RGB,
                      quality, bytes);
}
} // namespace datatool
