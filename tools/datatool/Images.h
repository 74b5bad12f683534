// Pictures as the tools read and write them: PNG, binary PPM (P6) and PAM (P7), as rows of
// 8-bit channels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datatool
{
struct Image
{
    uint32_t width = 0, height = 0;
    uint32_t channels = 3; // 3: red, green, blue; 4: red, green, blue, alpha
    std::vector<uint8_t> pixels; // top row first, rows packed
};

// A PNG or binary PPM file (by its signature), as 3 or 4 channels as asked (missing alpha is 255).
bool ReadImage(const std::string& path, uint32_t channels, Image& image, std::string& error);
bool IsJpeg(const std::vector<unsigned char>& bytes);

// Drawing into 3-channel images (the generated pictures of the sample and the tests).
struct Colour
{
    uint8_t r, g, b;
};
// Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie in the image.
void Fill(Image& image, int x0, int y0, int x1, int y1, Colour c);
// Text of the 8 x 16 bitmap font, each glyph pixel a scale x scale square, centred on (cx, top).
void Text(Image& image, const char* text, int cx, int top, int scale, Colour c);

// The file's bytes.
std::vector<uint8_t> EncodePpm(const Image& image);  // P6, maxval 255 (alpha dropped)
std::vector<uint8_t> EncodePam(const Image& image);  // P7 RGB_ALPHA
bool EncodePng(const Image& image, std::vector<uint8_t>& bytes);
} // namespace datatool
