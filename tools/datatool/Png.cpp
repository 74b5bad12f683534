/*
 * Reads and writes PNG files for 32-bit pixel pictures through libpng's simplified png_image
 * interface. Reading loads the whole file, parses the header, asks for BGRA output, rejects sizes
 * outside 1 to 8192 before allocating, and decodes into packed pixels. Writing runs the in-memory
 * encoder twice, first to learn the size and then to fill a buffer of that size, and saves the
 * bytes. Each failure sets why and returns false.
 */
#include "tools/datatool/Png.h"

#include "tools/datatool/Datatool.h"

#include <png.h>

#include <cstring>

namespace datatool
{
bool ReadPng(const std::string& path, spr::Picture& picture, std::string& why)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        why = "cannot read " + path;
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    {
        why = path + " is not a PNG picture (" + image.message + ")";
        return false;
    }
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
    // The size is checked before any allocation; the largest accepted picture is 8192 x 8192,
    // which is 67,108,864 pixels.
    if (image.width < 1 || image.height < 1 || image.width > 8192 || image.height > 8192)
    {
        png_image_free(&image);
        why = path + ": size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " out of range (1 to 8192)";
        return false;
    }
    picture.width = int32_t(image.width);
    picture.height = int32_t(image.height);
    picture.pixels.assign(size_t(image.width) * image.height, 0);
    // A row stride of 0 asks libpng for packed rows of width pixels, matching the
    // one-value-per-pixel vector.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    {
        why = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const spr::Picture& picture, std::string& why)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the needed byte count in size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr))
    {
        why = std::string("cannot encode the picture: ") + image.message;
        return false;
    }
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr))
    {
        why = std::string("cannot encode the picture: ") + image.message;
        return false;
    }
    // Writes size bytes, the length that the second call reports.
    if (!WriteWholeFile(path, bytes.data(), size))
    {
        why = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace datatool
