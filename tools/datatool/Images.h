// Pictures as the tools read and write them: PNG, binary PPM (P6) and PAM (P7), as rows of
// 8-bit channels.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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
// With maxSide, a picture whose header announces a larger width or height is refused before its
// pixels are read.
bool ReadImage(const std::string& path, uint32_t channels, Image& image, std::string& error, uint32_t maxSide = 0);
bool IsJpeg(const std::vector<unsigned char>& bytes);
// True, with the reason, when a picture of that size has a side over maxSide (0: no limit).
bool IsOverSide(uint32_t width, uint32_t height, uint32_t maxSide, std::string& error);

// Drawing into 3-channel images (the generated pictures of the sample and the tests).
struct Colour
{
    uint8_t r, g, b;
};
// Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie in the image.
void Fill(Image& image, int x0, int y0, int x1, int y1, Colour c);
// Text of the 8 x 16 bitmap font, each glyph pixel a scale x scale square, centred on (cx, top).
void Text(Image& image, const char* text, int cx, int top, int scale, Colour c);
// Shapes with smooth edges, for the pictures drawn as places (rooms, views, close-ups).
namespace draw
{
// A value in [0, 1) for a pair of integers, the same on every run.
double Hash(int a, int b);
// Smooth value noise in [0, 1) over the plane, one cell a unit.
double Noise(double x, double y);
// The colour a percent of the way from a to b.
Colour Mix(Colour a, Colour b, int percentOfB);
// The colour with each channel multiplied by the factor (clamped to 255).
Colour Scale(Colour c, double factor);
// Paints the pixels of the box x0 <= x < x1, y0 <= y < y1 that the shape covers, each blended by
// the share of its four sub-pixel samples inside (smooth edges), at the given opacity.
void Paint(Image& image, int x0, int y0, int x1, int y1, const std::function<bool(double x, double y)>& inside,
           Colour c, double opacity = 1.0);
void Disc(Image& image, double cx, double cy, double r, Colour c, double opacity = 1.0);
void Ellipse(Image& image, double cx, double cy, double rx, double ry, Colour c, double opacity = 1.0);
// A line of the thickness from (ax, ay) to (bx, by), with round ends.
void Line(Image& image, double ax, double ay, double bx, double by, double thickness, Colour c, double opacity = 1.0);
// A polygon of (x, y) points, filled by the even-odd rule.
void Polygon(Image& image, const std::vector<std::pair<double, double>>& points, Colour c, double opacity = 1.0);
// A frame of the thickness just inside the box.
void Frame(Image& image, int x0, int y0, int x1, int y1, int thickness, Colour c);
} // namespace draw

// The file's bytes.
std::vector<uint8_t> EncodePpm(const Image& image);  // P6, maxval 255 (alpha dropped)
std::vector<uint8_t> EncodePam(const Image& image);  // P7 RGB_ALPHA
bool EncodePng(const Image& image, std::vector<uint8_t>& bytes);
// The bytes of a still picture of the sample for the file `out`: PPM when its name ends in ".ppm"
// (the pixels as drawn, for the tests' comparisons), otherwise JPEG of the quality. False when the
// JPEG cannot be encoded. (StillPictures.cpp)
bool EncodeStill(const std::string& out, const Image& image, int quality, std::vector<uint8_t>& bytes);
} // namespace datatool
