// A JPEG's picture read into 3-byte RGB pixels by the project's decoder, for the tests that look
// at what the sample's art commands drew.
#pragma once
#include "platform/jpeg/Jpeg.h"
#include "support/TestSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test
{
struct RgbPicture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // row after row, 3 bytes a pixel
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// False when the bytes are no JPEG the decoder reads.
inline bool ReadJpegPicture(const std::string& jpeg, RgbPicture& picture)
{
    if (!JpegSize(jpeg, picture.width, picture.height))
        return false;
    picture.rgb.assign(size_t(picture.width) * size_t(picture.height) * 3, 0);
    JpegProperties p;
    JpegInit(&p);
    p.jpegBuffer = reinterpret_cast<const unsigned char*>(jpeg.data());
    p.jpegSize = uint32_t(jpeg.size());
    p.dibBytes = picture.rgb.data();
    p.dibWidth = picture.width;
    p.dibHeight = picture.height;
    const int32_t status = JpegRead(&p, JPEG_READ_IMAGE_FROM_BUFFER);
    JpegFree(&p);
    return status == JPEG_OK;
}
} // namespace test
