// The pictures mesh-view writes, read back for the tests: binary PPM reading, and the comparison
// of two pictures of one world drawn two ways (two paths, two processor classes) over the
// objects' rectangle: PSNR with one pixel of slack and the colour class of flat areas.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace meshview
{
struct Picture
{
    int width = 0, height = 0;
    std::string rgb;

    // Red, green and blue of a pixel as 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * width + x) * 3;
        return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
    }
};

inline bool ReadPpm(const std::string& path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> picture.width >> picture.height >> maxval) || magic != "P6" || maxval != 255)
        return false;
    in.get();
    picture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return picture.rgb.size() == size_t(picture.width) * picture.height * 3;
}

// The class of a colour for the check points: which channels are at least half the brightest.
inline int ColourClass(uint32_t c)
{
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    const int top = std::max(r, std::max(g, b));
    if (top < 32)
        return 0;
    return (r * 2 >= top ? 4 : 0) | (g * 2 >= top ? 2 : 0) | (b * 2 >= top ? 1 : 0);
}

// Whether the class of a colour stands clear of its edges: no channel within `margin` of half the
// brightest, and the brightest not within `margin` of the dark limit. A colour on an edge changes
// class with a level of rounding, so that it tells nothing of the two pictures.
inline bool ClearColourClass(uint32_t c, int margin = 4)
{
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    const int top = std::max(r, std::max(g, b));
    if (std::abs(top - 32) < margin)
        return false;
    for (int v : {r, g, b})
        if (std::abs(2 * v - top) < margin)
            return false;
    return true;
}

struct Rect
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};

// The rectangle of the pixels where either picture differs from the background.
inline Rect ObjectRect(const Picture& a, const Picture& b, uint32_t background)
{
    Rect r{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != background || b.At(x, y) != background)
            {
                r.x0 = std::min(r.x0, x);
                r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x);
                r.y1 = std::max(r.y1, y);
            }
    return r;
}

// PSNR of `b` against `a` over the rectangle, each pixel of `a` matched with the nearest in
// colour of the 3 x 3 pixels around it in `b` (one pixel of slack).
inline double SlackPsnr(const Picture& a, const Picture& b, const Rect& r)
{
    double sum = 0;
    int count = 0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            double best = 1e30;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= b.width || v >= b.height)
                        continue;
                    const uint32_t p = a.At(x, y), q = b.At(u, v);
                    double e = 0;
                    for (int s = 0; s < 24; s += 8)
                    {
                        const double d = double(int(p >> s & 0xFF) - int(q >> s & 0xFF));
                        e += d * d;
                    }
                    best = std::min(best, e / 3);
                }
            sum += best;
            ++count;
        }
    const double mse = sum / std::max(count, 1);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The check points of a picture inside the rectangle: centres of 7 x 7 areas of one colour, at
// least three pixels from any other colour, so that a shift of a pixel or a texel cannot change
// them.
inline std::vector<std::pair<int, int>> FlatPoints(const Picture& a, const Rect& r)
{
    std::vector<std::pair<int, int>> points;
    for (int y = r.y0 + 3; y <= r.y1 - 3; ++y)
        for (int x = r.x0 + 3; x <= r.x1 - 3; ++x)
        {
            const uint32_t c = a.At(x, y);
            bool flat = true;
            for (int dy = -3; dy <= 3 && flat; ++dy)
                for (int dx = -3; dx <= 3 && flat; ++dx)
                    flat = a.At(x + dx, y + dy) == c;
            if (flat)
                points.emplace_back(x, y);
        }
    return points;
}
} // namespace meshview
