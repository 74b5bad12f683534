// Panorama faces and still pictures of the sample.
//
//   face-draw OUT FACE [--size N] [--room NAME [--unmarked] | --label TEXT]
//       OUT is PNG when it ends in ".png", JPEG when it ends in ".jpg", else PPM. With --room, the
//       face of one of the sample's rooms (hall, workshop, attic: tools/datatool/RoomArt.cpp), its
//       number on its patch unless --unmarked (a picture of the room, as the bonus gallery shows);
//       otherwise a plain face drawn so that a face in the wrong place or turned the wrong way
//       shows at a glance: each cube face its own colour, a grid, its number large in the middle,
//       the word "TOP" along its top edge, the label, and on the four side faces a horizon line.
//
//   view-draw OUT WIDTH HEIGHT [--view NAME | [--label TEXT | --word ID --strings LISTING] [--exit X0,Y0,X1,Y1]
//                                 [--thumb KIND]]
//       OUT as for face-draw. With --view, one of the sample's fixed views (desk, bench, cabinet,
//       the house at dusk and at dawn: tools/datatool/ViewArt.cpp); with --thumb, a bonus gallery's
//       thumbnail of its entry (hall, logo, music, comics), the word on a band along its bottom;
//       otherwise a plain picture: one colour, a grid, the label or the word of the language's
//       listing (ArtWords.h), and a lighter band where a zone leads out of the view.
//
//   place-zones NAME
//       The zones of the clickable things of a room or a fixed view, as the level description's
//       lines ("item NAME type=CZoneItem corners=..."): what sample/levels/Level1.txt repeats.
#include "tools/datatool/ArtWords.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"
#include "tools/datatool/Places.h"

#include "platform/jpeg/Jpeg.h"

#include <algorithm>
#include <cmath>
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

// Writes the picture as PNG when OUT ends in ".png", JPEG when it ends in ".jpg", else as PPM; the
// command's exit code.
int WritePicture(const std::string& command, const std::string& out, const Image& image)
{
    std::vector<uint8_t> bytes;
    auto endsWith = [&](const char* end) { return out.size() > 4 && out.compare(out.size() - 4, 4, end) == 0; };
    if (endsWith(".png"))
    {
        if (!EncodePng(image, bytes))
            return Fail(command, "cannot encode " + out);
    }
    else if (endsWith(".jpg"))
    {
        if (!JpegEncode(image.pixels.data(), int(image.width), int(image.height), int(image.width) * 3, JPEG_COLOR_RGB, 95, bytes))
            return Fail(command, "cannot encode " + out);
    }
    else
        bytes = EncodePpm(image);
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return Fail(command, CannotWrite(out));
    return 0;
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
    std::string label, room;
    bool marked = true;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--unmarked")
            marked = false;
        else if (args[i] == "--room" && i + 1 < args.size())
        {
            room = args[++i];
            if (!IsRoom(room))
                return BadOption("face-draw", "--room", room);
        }
        else if (args[i] == "--size" && i + 1 < args.size())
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
    const Image image = room.empty() ? DrawFace(int(face), size, label) : DrawRoomFace(room, int(face), size, marked);
    return WritePicture("face-draw", positional[0], image);
}

// A fixed view's picture: a teal wall with its grid, the label (or the word of the listing) in the
// middle and the exit band.
Image DrawView(int width, int height, const std::string& label, const std::string& word, const int (&exit)[4])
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
    DrawWords(image, word, width / 2, height / 2 - 12 * scale, 24 * scale, white, width - 16);
    return image;
}

// A bonus gallery's thumbnail: a small picture of what its entry shows (the hall's front face, the
// logo movie's title, a tune's notes, the comic's four panels) and the entry's word on a dark band
// along its bottom.
bool IsThumbKind(const std::string& kind)
{
    return kind == "hall" || kind == "logo" || kind == "music" || kind == "comics";
}

Image DrawThumb(const std::string& kind, int width, int height, const std::string& word)
{
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    const Colour white = {245, 245, 245};
    if (kind == "hall")
    {
        // The middle rows of the front face drawn as wide as the thumbnail.
        const Image face = DrawRoomFace("hall", 0, width, false);
        const int top = (width - height) / 2;
        for (int y = 0; y < height; ++y)
        {
            const int from = std::clamp(y + top, 0, width - 1);
            std::memcpy(&image.pixels[size_t(y) * width * 3], &face.pixels[size_t(from) * width * 3], size_t(width) * 3);
        }
    }
    else if (kind == "logo")
    {
        for (int y = 0; y < height; ++y)
            Fill(image, 0, y, width, y + 1, Shade({180, 50, 40}, 100 - 40 * y / height));
        const int scale = std::max(1, width / 80);
        Text(image, "ALDANE", width / 2, height / 3 - 8 * scale, scale, {255, 255, 255});
        Fill(image, width / 8, height * 3 / 5, width * 7 / 8, height * 3 / 5 + std::max(2, height / 48), {250, 250, 250});
    }
    else if (kind == "music")
    {
        Fill(image, 0, 0, width, height, {24, 30, 60});
        const int gap = std::max(4, height / 18), staff = height / 5;
        for (int k = 0; k < 5; ++k)
            Fill(image, width / 12, staff + k * gap, width * 11 / 12, staff + k * gap + 2, {210, 200, 160});
        // A rising tune: each note a head and a stem.
        for (int n = 0; n < 6; ++n)
        {
            const double x = width / 6.0 + n * width / 8.5, y = staff + 4 * gap - n * gap / 2.0 - gap / 2.0;
            draw::Ellipse(image, x, y, gap * 0.75, gap * 0.55, {250, 236, 170});
            draw::Line(image, x + gap * 0.65, y, x + gap * 0.65, y - 3.2 * gap, 2, {250, 236, 170});
        }
    }
    else
    {
        // Four panels, two by two, each with a figure by a chest.
        static const Colour panels[4] = {{28, 36, 92}, {96, 40, 88}, {24, 104, 104}, {104, 70, 36}};
        Fill(image, 0, 0, width, height, {240, 232, 210});
        const int pw = (width - 12) / 2, ph = (height - 12) / 2;
        for (int k = 0; k < 4; ++k)
        {
            const int x = 4 + (k % 2) * (pw + 4), y = 4 + (k / 2) * (ph + 4);
            Fill(image, x, y, x + pw, y + ph, panels[k]);
            Fill(image, x + pw / 2, y + ph / 2, x + pw * 5 / 6, y + ph * 5 / 6, {150, 92, 40});
            draw::Disc(image, x + pw / 4.0, y + ph / 3.0, ph / 9.0, {230, 200, 170});
            Fill(image, x + pw / 4 - ph / 10, y + ph / 3 + ph / 9, x + pw / 4 + ph / 10, y + ph * 5 / 6, {200, 60, 50});
        }
    }
    const int band = std::max(16, height / 5);
    for (int y = height - band; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image.pixels[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(p[0] / 4), p[1] = uint8_t(p[1] / 4), p[2] = uint8_t(p[2] / 4);
        }
    DrawWords(image, word, width / 2, height - band + band / 8, band * 3 / 4, white, width - 16);
    return image;
}

int ViewDraw(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given, positional;
    std::string error;
    if (!TakePictureWords(args, error))
        return Fail("view-draw", error);
    std::string label, view, word, thumb;
    int exit[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--view" && i + 1 < args.size())
        {
            view = args[++i];
            if (!IsFixedView(view))
                return BadOption("view-draw", "--view", view);
        }
        else if (args[i] == "--label" && i + 1 < args.size())
            label = args[++i];
        else if (args[i] == "--thumb" && i + 1 < args.size())
        {
            thumb = args[++i];
            if (!IsThumbKind(thumb))
                return BadOption("view-draw", "--thumb", thumb);
        }
        else if (args[i] == "--word" && i + 1 < args.size())
        {
            const std::string& value = args[++i];
            char* end = nullptr;
            const long id = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || id < WORD_FIRST || id > WORD_LAST)
                return BadOption("view-draw", "--word", value);
            word = PictureWord(PictureWordId(id));
        }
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
    const Image image = !view.empty()  ? DrawFixedView(view, width, height)
                        : !thumb.empty() ? DrawThumb(thumb, width, height, word)
                                         : DrawView(width, height, label, word, exit);
    return WritePicture("view-draw", positional[0], image);
}

int PlaceZonesCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("place-zones");
    const std::vector<PlaceZone> zones = IsRoom(args[0]) ? RoomZones(args[0]) : FixedViewZones(args[0]);
    if (zones.empty())
        return BadOption("place-zones", "NAME", args[0]);
    for (const PlaceZone& zone : zones)
    {
        std::string line = "item " + zone.name + " type=CZoneItem corners=";
        for (size_t k = 0; k < zone.corners.size(); ++k)
        {
            char number[64];
            const Point3& c = zone.corners[k];
            std::snprintf(number, sizeof number, "%s%g,%g,%g", k ? "," : "", std::round(c.x * 1000) / 1000 + 0.0,
                          std::round(c.y * 1000) / 1000 + 0.0, std::round(c.z * 1000) / 1000 + 0.0);
            line += number;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

Register
    viewDraw("view-draw",
             "OUT WIDTH HEIGHT [--view NAME | [--label TEXT | --word ID --strings LISTING] [--exit X0,Y0,X1,Y1] "
             "[--thumb hall|logo|music|comics]]   a sample fixed view's picture or a gallery thumbnail, with a label "
             "or a word of the language's string listing (PNG when OUT ends in .png, JPEG in .jpg, else PPM)",
             ViewDraw);

Register faceDraw("face-draw",
                  "OUT FACE [--size N] [--room NAME [--unmarked] | --label TEXT]   a sample panorama face, a room's "
                  "without its number with --unmarked (PNG when OUT ends in .png, JPEG in .jpg, else PPM)",
                  FaceDraw);

Register placeZones("place-zones", "NAME   the zones of a sample room's or fixed view's clickable things", PlaceZonesCommand);
} // namespace
} // namespace datatool
