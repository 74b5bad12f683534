// The sample's panorama faces, drawn so that a face in the wrong place or turned the wrong way
// shows at a glance: each cube face its own colour, a grid, its number large in the middle, the
// word "TOP" along its top edge, the scene's name, and on the four side faces a horizon line.
//
//   face-draw OUT FACE [--size N] [--label TEXT]   OUT is PNG when it ends in ".png", JPEG when it
//                                                  ends in ".jpg", else PPM
//
// The still pictures of the sample's fixed views are drawn the same way: one colour, a grid, the
// label, and a lighter band where a zone leads out of the view.
//
//   view-draw OUT.jpg WIDTH HEIGHT [--label TEXT] [--exit X0,Y0,X1,Y1]
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace datatool
{
namespace
{
// Front, back, up, down, left, right (cube faces 0 to 5).
const Colour kFaceColours[6] = {{196, 62, 58}, {58, 150, 72}, {70, 112, 206}, {140, 100, 58}, {206, 172, 48}, {140, 72, 176}};

Colour Shade(Colour c, int percent)
{
    return {uint8_t(c.r * percent / 100), uint8_t(c.g * percent / 100), uint8_t(c.b * percent / 100)};
}

Image DrawFace(int face, int size, const std::string& label)
{
    Image image;
    image.width = image.height = uint32_t(size);
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    const Colour base = kFaceColours[face];
    Fill(image, 0, 0, size, size, base);
    const Colour line = Shade(base, 55), white = {245, 245, 245}, black = {20, 20, 20};
    // The grid: eight cells a side, and the face's border.
    const int cell = size / 8, thickness = std::max(1, size / 384);
    for (int k = 0; k <= 8; ++k)
    {
        const int at = std::min(k * cell, size - thickness);
        Fill(image, at, 0, at + thickness, size, line);
        Fill(image, 0, at, size, at + thickness, line);
    }
    // The horizon of the side faces.
    if (face == 0 || face == 1 || face == 4 || face == 5)
        Fill(image, 0, size / 2 - 2 * thickness, size, size / 2 + 2 * thickness, white);
    const int big = std::max(1, size / 64), small = std::max(1, size / 256);
    char number[8];
    std::snprintf(number, sizeof number, "%d", face);
    Text(image, number, size / 2 + big, size / 2 - 8 * big - size / 16, big, black);
    Text(image, number, size / 2, size / 2 - 8 * big - size / 16 - big, big, white);
    Text(image, "TOP", size / 2, cell / 4, small, white);
    if (!label.empty())
        Text(image, label.c_str(), size / 2, size - cell + cell / 4, small, white);
    return image;
}

int FaceDraw(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    int size = 768;
    std::string label;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--size" && i + 1 < args.size())
        {
            const std::string& value = args[++i];
            size = std::atoi(value.c_str());
            if (size < 16 || size > 4096)
                return BadOption("face-draw", "--size", value);
        }
        else if (args[i] == "--label" && i + 1 < args.size())
            label = args[++i];
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 2)
        return Usage("face-draw");
    char* end = nullptr;
    const long face = std::strtol(positional[1].c_str(), &end, 10);
    if (positional[1].empty() || *end || face < 0 || face > 5)
        return Usage("face-draw");
    const Image image = DrawFace(int(face), size, label);
    const std::string& out = positional[0];
    std::vector<uint8_t> bytes;
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0)
    {
        if (!EncodePng(image, bytes))
            return Fail("face-draw", "cannot encode " + out);
    }
    else if (out.size() > 4 && out.compare(out.size() - 4, 4, ".jpg") == 0)
    {
        if (!JpegEncode(image.pixels.data(), int(size), int(size), int(size) * 3, JPEG_COLOR_RGB, 95, bytes))
            return Fail("face-draw", "cannot encode " + out);
    }
    else
        bytes = EncodePpm(image);
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return Fail("face-draw", CannotWrite(out));
    return 0;
}

// A fixed view's picture: a teal wall with its grid, the label in the middle and the exit band.
Image DrawView(int width, int height, const std::string& label, const int (&exit)[4])
{
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    const Colour base = {48, 128, 128}, line = Shade(base, 55), white = {245, 245, 245};
    Fill(image, 0, 0, width, height, base);
    const int cell = std::max(8, width / 8);
    for (int at = 0; at < std::max(width, height); at += cell)
    {
        Fill(image, at, 0, at + 2, height, line);
        Fill(image, 0, at, width, at + 2, line);
    }
    Fill(image, exit[0], exit[1], exit[2], exit[3], {220, 220, 160});
    const int scale = std::max(1, width / 160);
    Text(image, label.c_str(), width / 2, height / 2 - 8 * scale, scale, white);
    return image;
}

int ViewDraw(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::string label;
    int exit[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--label" && i + 1 < args.size())
            label = args[++i];
        else if (args[i] == "--exit" && i + 1 < args.size())
        {
            const std::string& value = args[++i];
            if (std::sscanf(value.c_str(), "%d,%d,%d,%d", &exit[0], &exit[1], &exit[2], &exit[3]) != 4)
                return BadOption("view-draw", "--exit", value);
        }
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 3)
        return Usage("view-draw");
    const int width = std::atoi(positional[1].c_str()), height = std::atoi(positional[2].c_str());
    if (width < 16 || height < 16 || width > 4096 || height > 4096)
        return Usage("view-draw");
    const Image image = DrawView(width, height, label, exit);
    std::vector<unsigned char> bytes;
    if (!JpegEncode(image.pixels.data(), width, height, width * 3, JPEG_COLOR_RGB, 95, bytes))
        return Fail("view-draw", "cannot encode " + positional[0]);
    if (!WriteWholeFile(positional[0], bytes.data(), bytes.size()))
        return Fail("view-draw", CannotWrite(positional[0]));
    return 0;
}

Register viewDraw("view-draw", "OUT.jpg WIDTH HEIGHT [--label TEXT] [--exit X0,Y0,X1,Y1]   a sample fixed view's picture",
                  ViewDraw);

Register faceDraw("face-draw", "OUT FACE [--size N] [--label TEXT]   a sample panorama face (PNG when OUT ends in .png, JPEG in .jpg, else PPM)",
                  FaceDraw);
} // namespace
} // namespace datatool
