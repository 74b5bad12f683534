/*
 * Reads PNG and binary PPM files into an Image, writes an Image out as PPM, PAM or PNG bytes, and
 * draws into images. ReadImage picks a reader by the file's leading bytes. Each reader checks the
 * header's size against maxSide through IsOverSide, and against what the file can hold, before it
 * allocates pixels. Fill and Text set whole pixels with a stride of 3 channels. draw::Paint blends
 * pixels by coverage of four sub-pixel samples, and Ellipse, Disc, Line and Polygon all draw
 * through it. Hash and Noise give values that repeat on every run.
 */
#include "tools/datatool/Images.h"

#include "tools/datatool/Datatool.h"

#include "display/BitmapFont.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace datatool
{
namespace
{
// Uses libpng's simplified API. It fills image only after every check passes, and on each failure
// after the header has been read it frees png and leaves the reason in error.
bool ReadPng(const std::vector<unsigned char>& bytes, uint32_t channels, uint32_t maxSide, Image& image,
             std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    {
        error = png.message;
        return false;
    }
    if (IsOverSide(png.width, png.height, maxSide, error))
    {
        png_image_free(&png);
        return false;
    }
    png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The rows are allocated only when the file's bytes can fill them: the compressed data
    // inflates at most 1032 times, and a 1-bit sample widens at most 32 times into 8-bit RGBA.
    const uint64_t size = uint64_t(png.width) * png.height * channels;
    // With the 8-bit format just set, PNG_IMAGE_SIZE should equal the 64-bit product; refusing any
    // mismatch keeps the buffer exactly width x height x channels. For example, a 100 x 100 RGBA
    // picture needs 40000 bytes, and a 2-byte file allows up to 2 x 1032 x 32 = 66048, so it
    // passes the first test.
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
    // A row stride of 0 asks libpng for packed rows, and a null background and colormap suit a
    // true-colour target.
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
    // Accumulation stops once v reaches 2^32, so v cannot overflow 64 bits; such a number, or a
    // field with no digit, returns false.
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && v < 0x100000000ull)
        v = v * 10 + (bytes[at++] - '0');
    value = uint32_t(v);
    return at > start && v < 0x100000000ull;
}

bool ReadPpm(const std::vector<unsigned char>& bytes, uint32_t channels, uint32_t maxSide, Image& image,
             std::string& error)
{
    // Starts after "P6", which ReadImage has already matched.
    size_t at = 2;
    uint32_t width = 0, height = 0, maxval = 0;
    // Requiring at < size guarantees a byte after maxval for the skip below, and it also keeps
    // bytes.size() - at from wrapping.
    if (!PnmNumber(bytes, at, width) || !PnmNumber(bytes, at, height) || !PnmNumber(bytes, at, maxval) ||
        at >= bytes.size() || maxval != 255 || width == 0 || height == 0)
    {
        error = "not a binary PPM of maxval 255";
        return false;
    }
    ++at; // the one blank after maxval
    if (IsOverSide(width, height, maxSide, error))
        return false;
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
    // Copies 3 bytes per pixel and, for a 4-channel request, appends an opaque alpha of 255.
    for (uint64_t i = 0; i < size; i += 3)
    {
        image.pixels.insert(image.pixels.end(), &bytes[at + i], &bytes[at + i] + 3);
        if (channels == 4)
            image.pixels.push_back(255);
    }
    return true;
}

// The bytes of text without its terminating NUL.
std::vector<uint8_t> Header(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}
} // namespace

bool IsOverSide(uint32_t width, uint32_t height, uint32_t maxSide, std::string& error)
{
    // maxSide 0 means no limit. Otherwise, 5000 x 300 with maxSide 4096 returns true and sets
    // error.
    if (maxSide == 0 || (width <= maxSide && height <= maxSide))
        return false;
    error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", larger than " +
            std::to_string(maxSide) + " pixels a side";
    return true;
}

bool IsJpeg(const std::vector<unsigned char>& bytes)
{
    // A JPEG begins with the bytes FF D8 FF.
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ReadImage(const std::string& path, uint32_t channels, Image& image, std::string& error, uint32_t maxSide)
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
        ok = ReadPng(bytes, channels, maxSide, image, error);
    else if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '6')
        ok = ReadPpm(bytes, channels, maxSide, image, error);
    else
    {
        error = "not a PNG or binary PPM picture";
        ok = false;
    }
    // Each reader's reason gets the path in front, so callers see which file failed.
    if (!ok)
        error = path + ": " + error;
    return ok;
}

std::vector<uint8_t> EncodePpm(const Image& image)
{
    char header[64];
    std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", image.width, image.height);
    std::vector<uint8_t> out = Header(header);
    // Steps by the image's channel count and keeps the first three bytes, so this works for 3- and
    // 4-channel images alike.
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
        // A 3-channel image is written as opaque.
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
    // A first pass learns the encoded size, and the second writes into a buffer of that size; the
    // final resize trims to the bytes actually written.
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
    // The box is clipped to the image, and an empty or inverted box paints nothing. Indexing
    // assumes 3 channels per pixel.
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
    // Centres the text horizontally: "AB" at scale 2 is 32 pixels wide, so it starts at cx - 16.
    const int left = cx - width / 2;
    for (int i = 0; text[i]; ++i)
        for (int row = 0; row < 16; ++row)
        {
            // Each glyph is 16 row bytes indexed by the character's unsigned byte value, with the
            // high bit as the leftmost pixel.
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

namespace datatool::draw
{
double Hash(int a, int b)
{
    // Multiplies and xor-shifts to mix the pair.
    uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits divided by 2^24 give a value of at least 0 and below 1.
    return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

double Noise(double x, double y)
{
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    // Smoothstep weights 3f^2 - 2f^3 have zero slope at cell edges, so the noise has no creases;
    // at f = 0.5 the weight is 0.5.
    const double fx = x - ix, fy = y - iy, sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    // Bilinear interpolation of the four corner hashes, written in expanded form.
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

Colour Mix(Colour a, Colour b, int percentOfB)
{
    // Integer division truncates: mixing 0 and 255 at 50 percent gives 127. At 0 the result is a,
    // and at 100 it is b.
    auto m = [&](uint8_t x, uint8_t y) { return uint8_t((x * (100 - percentOfB) + y * percentOfB) / 100); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Colour Scale(Colour c, double factor)
{
    // The +0.5 rounds to nearest after clamping.
    auto s = [&](uint8_t v) { return uint8_t(std::clamp(v * factor + 0.5, 0.0, 255.0)); };
    return {s(c.r), s(c.g), s(c.b)};
}

void Paint(Image& image, int x0, int y0, int x1, int y1, const std::function<bool(double x, double y)>& inside,
           Colour c, double opacity)
{
    static const double kSamples[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int y = std::max(y0, 0); y < std::min<int>(y1, int(image.height)); ++y)
        for (int x = std::max(x0, 0); x < std::min<int>(x1, int(image.width)); ++x)
        {
            int covered = 0;
            for (const auto& s : kSamples)
                covered += inside(x + s[0], y + s[1]) ? 1 : 0;
            if (covered == 0)
                continue;
            // For example, covered 2 at opacity 1 gives a = 0.5, so a red channel of 0 painted at
            // 200 becomes 100. Only the first three channels change, and any alpha is kept.
            const double a = opacity * covered / 4.0;
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
            p[0] = uint8_t(p[0] + (c.r - p[0]) * a + 0.5);
            p[1] = uint8_t(p[1] + (c.g - p[1]) * a + 0.5);
            p[2] = uint8_t(p[2] + (c.b - p[2]) * a + 0.5);
        }
}

void Ellipse(Image& image, double cx, double cy, double rx, double ry, Colour c, double opacity)
{
    // The box reaches one pixel before the truncated start and two past the end, so truncation
    // toward zero and the exclusive end still cover every sampled point.
    Paint(image, int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2,
          [=](double x, double y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1.0; },
          c, opacity);
}

void Disc(Image& image, double cx, double cy, double r, Colour c, double opacity)
{
    Ellipse(image, cx, cy, r, r, c, opacity);
}

void Line(Image& image, double ax, double ay, double bx, double by, double thickness, Colour c, double opacity)
{
    // When both ends coincide, t stays 0 and the line is a disc of the half thickness at (ax, ay).
    // Comparing squared distances avoids a square root per sample.
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy, half = thickness / 2;
    Paint(image, int(std::min(ax, bx) - half) - 1, int(std::min(ay, by) - half) - 1, int(std::max(ax, bx) + half) + 2,
          int(std::max(ay, by) + half) + 2,
          [=](double x, double y) {
              const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
              const double px = ax + t * dx - x, py = ay + t * dy - y;
              return px * px + py * py <= half * half;
          },
          c, opacity);
}

void Polygon(Image& image, const std::vector<std::pair<double, double>>& points, Colour c, double opacity)
{
    // Fewer than three points paints nothing.
    if (points.size() < 3)
        return;
    double x0 = points[0].first, x1 = x0, y0 = points[0].second, y1 = y0;
    for (const auto& [x, y] : points)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    Paint(image, int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2,
          [&](double x, double y) {
              bool in = false;
              for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
              {
                  const auto& [xi, yi] = points[i];
                  const auto& [xj, yj] = points[j];
                  // Even-odd crossing test: each edge that straddles y and crosses to the right of
                  // x flips in.
                  if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
                      in = !in;
              }
              return in;
          },
          c, opacity);
}

void Frame(Image& image, int x0, int y0, int x1, int y1, int thickness, Colour c)
{
    // Four strips inside the box; each corner is painted by two strips.
    Fill(image, x0, y0, x1, y0 + thickness, c);
    Fill(image, x0, y1 - thickness, x1, y1, c);
    Fill(image, x0, y0, x0 + thickness, y1, c);
    Fill(image, x1 - thickness, y0, x1, y1, c);
}
} // namespace datatool::draw
