// Golden pictures: a drawn picture as text (width, height, then one row of "rrggbb" per line)
// compared with a file of a golden folder, and the same picture as a PPM to look at.
// ALDANE_UPDATE_GOLDEN=1 rewrites the golden files from what is drawn.
#pragma once
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace test
{
// The picture of width x height pixels as golden text; rgb(x, y) gives a pixel as 0xRRGGBB.
template <typename Rgb>
std::string GoldenPictureText(uint32_t width, uint32_t height, Rgb rgb)
{
    std::ostringstream out;
    out << width << " " << height << "\n";
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06x", unsigned(rgb(x, y) & 0xFFFFFF));
            out << (x ? " " : "") << hex;
        }
        out << "\n";
    }
    return out.str();
}

// Writes the picture as name.ppm into the folder named by the environment variable
// picturesVariable; nothing without it.
template <typename Rgb>
void WritePicturePpm(const char* picturesVariable, const std::string& name, uint32_t width, uint32_t height, Rgb rgb)
{
    const char* folder = std::getenv(picturesVariable);
    if (!folder)
        return;
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t v = rgb(x, y);
            bytes += {char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
        }
    WriteFile(std::string(folder) + "/" + name + ".ppm", bytes);
}

// Compares the drawn text with the file <folder>/<name>.txt, or rewrites the file on request.
inline void ExpectGoldenFile(const std::string& folder, const std::string& name, const std::string& drawn)
{
    const std::string path = folder + "/" + name + ".txt";
    const char* update = std::getenv("ALDANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
    {
        WriteFile(path, drawn);
        return;
    }
    ASSERT_TRUE(Exists(path)) << path << " is missing; ALDANE_UPDATE_GOLDEN=1 writes it";
    EXPECT_EQ(drawn, ReadFile(path)) << name;
}

// The picture written as a PPM when picturesVariable names a folder, and its text compared with
// the golden file.
template <typename Rgb>
void ExpectGoldenPicture(const std::string& folder, const char* picturesVariable, const std::string& name,
                         uint32_t width, uint32_t height, Rgb rgb)
{
    WritePicturePpm(picturesVariable, name, width, height, rgb);
    ExpectGoldenFile(folder, name, GoldenPictureText(width, height, rgb));
}
} // namespace test
