#include "tools/datatool/Images.h"

#include "tools/datatool/Datatool.h"

#include "display/BitmapFont.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace datatool
{
namespace
{
bool ReadPng(const std::vector<unsigned char>& bytes, uint32_t channels, Image& image, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    {
        error = png.message;
        return false;
    }
    png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The rows are allocated only when the file's bytes can fill them: the compressed data
    // inflates at most 1032 times, and a 1-bit sample widens at most 32 times into 8-bit RGBA.
    const uint64_t size = uint64_t(png.width) * png.height * channels;
    if (size > uint64_t(bytes.size()) * 1032 * 32 || size != uint64_t(PNG_IMAGE_SIZE(png)))
    {
        error = "the PNG's size (" + std::to_string(png.width) + " x " + std::to_string(png.height) +
                ") is more than its data can hold";
        png_image_free(&png);
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.channels = channels;
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// The next header field of a PNM file: a decimal number after blanks and comments.
bool PnmNumber(const std::vector<unsigned char>& bytes, size_t& at, uint32_t& value)
{
    for (;;)
    {
        while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at]))
            ++at;
        if (at < bytes.size() && bytes[at] == '#')
        {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        break;
    }
    uint64_t v = 0;
    size_t start = at;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && v < 0x100000000ull)
        v = v * 10 + (bytes[at++] - '0');
    value = uint32_t(v);
    return at > start && v < 0x100000000ull;
}

bool ReadPpm(const std::vector<unsigned char>& bytes, uint32_t channels, Image& image, std::string& error)
{
    size_t at = 2;
    uint32_t width = 0, height = 0, maxval = 0;
    if (!PnmNumber(bytes, at, width) || !PnmNumber(bytes, at, height) || !PnmNumber(bytes, at, maxval) ||
        at >= bytes.size() || maxval != 255 || width == 0 || height == 0)
    {
        error = "not a binary PPM of maxval 255";
        return false;
    }
    ++at; // the one blank after maxval
    const uint64_t size = uint64_t(width) * height * 3;
    if (size > bytes.size() - at)
    {
        error = "the PPM's pixels are shorter than its size";
        return false;
    }
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.clear();
    image.pixels.reserve(size_t(width) * height * channels);
    for (uint64_t i = 0; i < size; i += 3)
    {
        image.pixels.insert(image.pixels.end(), &bytes[at + i], &bytes[at + i] + 3);
        if (channels == 4)
            image.pixels.push_back(255);
    }
    return true;
}

std::vector<uint8_t> Header(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}
} // namespace

bool IsJpeg(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ReadImage(const std::string& path, uint32_t channels, Image& image, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        error = CannotRead(path);
        return false;
    }
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0)
        ok = ReadPng(bytes, channels, image, error);
    else if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '6')
        ok = ReadPpm(bytes, channels, image, error);
    else
    {
        error = "not a PNG or binary PPM picture";
        ok = false;
    }
    if (!ok)
        error = path + ": " + error;
    return ok;
}

std::vector<uint8_t> EncodePpm(const Image& image)
{
    char header[64];
    std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", image.width, image.height);
    std::vector<uint8_t> out = Header(header);
    for (size_t i = 0; i < image.pixels.size(); i += image.channels)
        out.insert(out.end(), &image.pixels[i], &image.pixels[i] + 3);
    return out;
}

std::vector<uint8_t> EncodePam(const Image& image)
{
    char header[128];
    std::snprintf(header, sizeof header, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                  image.width, image.height);
    std::vector<uint8_t> out = Header(header);
    for (size_t i = 0; i < image.pixels.size(); i += image.channels)
    {
        out.insert(out.end(), &image.pixels[i], &image.pixels[i] + 3);
        out.push_back(image.channels == 4 ? image.pixels[i + 3] : 255);
    }
    return out;
}

bool EncodePng(const Image& image, std::vector<uint8_t>& bytes)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr))
        return false;
    bytes.resize(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return false;
    bytes.resize(size);
    return true;
}

void Fill(Image& image, int x0, int y0, int x1, int y1, Colour c)
{
    for (int y = std::max(y0, 0); y < std::min<int>(y1, int(image.height)); ++y)
        for (int x = std::max(x0, 0); x < std::min<int>(x1, int(image.width)); ++x)
        {
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
}

void Text(Image& image, const char* text, int cx, int top, int scale, Colour c)
{
    const uint8_t* font = GetBitmapFont();
    const int width = int(std::strlen(text)) * 8 * scale;
    const int left = cx - width / 2;
    for (int i = 0; text[i]; ++i)
        for (int row = 0; row < 16; ++row)
        {
            const uint8_t bits = font[uint8_t(text[i]) * 16 + row];
            for (int bit = 0; bit < 8; ++bit)
                if (bits & (0x80 >> bit))
                {
                    const int x = left + (i * 8 + bit) * scale, y = top + row * scale;
                    Fill(image, x, y, x + scale, y + scale, c);
                }
        }
}
} // namespace datatool
