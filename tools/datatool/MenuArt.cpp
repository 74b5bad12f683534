// datatool menu-art: the pictures of the sample's main menu, drawn for its 1024 x 768 screen from
// flat shapes and the 8 x 16 bitmap font so that each state reads at a glance in a screenshot:
//   button N       frame N (0 to 9) of a menu button, 300 x 56: 0 at rest, 1 hovered, 2 disabled,
//                  3 pressed, 4 to 9 the opening animation (the bar growing from the left)
//   knob           the volume knob, 24 x 40
//   avatar K N     frame N (0 to 3) of avatar K (1 to 5), 96 x 96: 0 selected, 1 hovered,
//                  2 normal, 3 blocked
//   zoom N         frame N (0 to 4) of the large avatar, 160 x 160, avatar N + 1
//   background     the menu's backdrop with the title, 1024 x 768 (JPEG)
//   backdrop       the same without the title, for the screens opened from the menu (JPEG)
//   page           the backdrop with the title's rule near the top, for the in-game menu's pages
//                  (their own titles above the rule) (JPEG)
//   track          the volume's panel and track, 600 x 44 (JPEG)
// Sprite pictures are PNG with alpha; the two pictures are JPEG.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "menu-art";

struct Canvas
{
    Image image;
    Canvas(int w, int h, uint32_t channels)
    {
        image.width = uint32_t(w);
        image.height = uint32_t(h);
        image.channels = channels;
        image.pixels.assign(size_t(w) * h * channels, 0);
    }
    // An opaque rectangle (also in 4-channel pictures).
    void Rect(int x0, int y0, int x1, int y1, Colour c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height))
                    continue;
                uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
                if (image.channels == 4)
                    p[3] = 255;
            }
    }
    void Frame(int x0, int y0, int x1, int y1, int t, Colour c)
    {
        Rect(x0, y0, x1, y0 + t, c);
        Rect(x0, y1 - t, x1, y1, c);
        Rect(x0, y0, x0 + t, y1, c);
        Rect(x1 - t, y0, x1, y1, c);
    }
    // Bitmap-font text centred on cx; in a 4-channel picture its pixels become opaque.
    void Label(const char* text, int cx, int top, int scale, Colour c)
    {
        if (image.channels == 3)
        {
            Text(image, text, cx, top, scale, c);
            return;
        }
        Image rgb;
        rgb.width = image.width;
        rgb.height = image.height;
        rgb.channels = 3;
        rgb.pixels.assign(size_t(image.width) * image.height * 3, 0);
        const Colour key = {c.r == 1 ? uint8_t(2) : uint8_t(1), 0, 0};
        Fill(rgb, 0, 0, int(image.width), int(image.height), key);
        Text(rgb, text, cx, top, scale, c);
        for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
            if (rgb.pixels[i * 3] != key.r || rgb.pixels[i * 3 + 1] || rgb.pixels[i * 3 + 2])
            {
                uint8_t* p = &image.pixels[i * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            }
    }
};

const Colour kAvatarColours[5] = {{200, 70, 60}, {60, 160, 80}, {70, 110, 210}, {210, 170, 50}, {150, 80, 180}};

Colour Mix(Colour a, Colour b, int percentB)
{
    auto m = [percentB](uint8_t x, uint8_t y) { return uint8_t((x * (100 - percentB) + y * percentB) / 100); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

constexpr int BUTTON_W = 300, BUTTON_H = 56;
constexpr int AVATAR = 96, ZOOM = 160;
constexpr int TRACK_W = 600, TRACK_H = 44;

bool Button(int frame, Canvas& c)
{
    if (frame < 0 || frame > 9)
        return false;
    const Colour dark = {25, 25, 25}, rest = {205, 185, 150}, over = {235, 215, 180}, grey = {150, 150, 150},
                 pressed = {170, 150, 120};
    if (frame < 4)
    {
        const Colour fill[4] = {rest, over, grey, pressed};
        c.Rect(0, 0, BUTTON_W, BUTTON_H, fill[frame]);
        c.Frame(0, 0, BUTTON_W, BUTTON_H, 3, dark);
        return true;
    }
    // The bar grows from a sixth of the width to the whole of it.
    const int width = BUTTON_W * (frame - 3) / 6;
    c.Rect(0, 0, width, BUTTON_H, rest);
    c.Frame(0, 0, width, BUTTON_H, 3, dark);
    return true;
}

bool Avatar(int avatar, int frame, Canvas& c)
{
    if (avatar < 1 || avatar > 5 || frame < 0 || frame > 3)
        return false;
    const Colour base = kAvatarColours[avatar - 1];
    const Colour white = {245, 245, 245}, dark = {20, 20, 20};
    const Colour fill[4] = {base, Mix(base, white, 40), Mix(base, dark, 35), {90, 90, 90}};
    c.Rect(0, 0, AVATAR, AVATAR, fill[frame]);
    // Selected: a thick white frame; hovered: a thin one.
    c.Frame(0, 0, AVATAR, AVATAR, frame == 0 ? 7 : frame == 1 ? 3 : 1, frame == 0 ? white : dark);
    const std::string number = std::to_string(avatar);
    c.Label(number.c_str(), AVATAR / 2, AVATAR / 2 - 24, 3, frame == 3 ? Colour{150, 150, 150} : white);
    return true;
}

bool Zoom(int frame, Canvas& c)
{
    if (frame < 0 || frame > 4)
        return false;
    c.Rect(0, 0, ZOOM, ZOOM, kAvatarColours[frame]);
    c.Frame(0, 0, ZOOM, ZOOM, 5, {245, 245, 245});
    const std::string number = std::to_string(frame + 1);
    c.Label(number.c_str(), ZOOM / 2, ZOOM / 2 - 40, 5, {245, 245, 245});
    return true;
}

void Backdrop(Canvas& c)
{
    const int w = int(c.image.width), h = int(c.image.height);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t v = uint8_t(20 + 40 * y / h);
        c.Rect(0, y, w, y + 1, {v, uint8_t(v / 2), uint8_t(v + 10)});
    }
}

void Background(Canvas& c)
{
    const int w = int(c.image.width);
    Backdrop(c);
    c.Rect(0, 126, w, 129, {150, 60, 50});
    c.Label("ALDANE", w / 2, 24, 6, {230, 200, 170});
}

void Page(Canvas& c)
{
    Backdrop(c);
    c.Rect(0, 70, int(c.image.width), 73, {150, 60, 50});
}

// The menu draws the panel from column 77 of the screen (0.076 of its width); its groove lies under
// the middle of the knob along its travel: the knob's left edge runs over the screen columns 420
// to 620, so its middle over 426 to 626, columns 349 to 549 of the panel.
void Track(Canvas& c)
{
    constexpr int GROOVE_LEFT = 349, GROOVE_RIGHT = 549;
    c.Rect(0, 0, TRACK_W, TRACK_H, {30, 30, 30});
    c.Frame(0, 0, TRACK_W, TRACK_H, 2, {90, 70, 60});
    c.Rect(GROOVE_LEFT, TRACK_H / 2 - 3, GROOVE_RIGHT + 1, TRACK_H / 2 + 3, {170, 170, 170});
    for (int x = GROOVE_LEFT; x <= GROOVE_RIGHT; x += 20)
        c.Rect(x - 1, TRACK_H / 2 - 10, x + 1, TRACK_H / 2 + 10, {120, 120, 120});
}

int MenuArt(const std::vector<std::string>& args)
{
    if (args.size() < 2 || args.size() > 4)
        return Usage(COMMAND);
    const std::string& name = args[0];
    const std::string& out = args.back();
    std::vector<int> numbers;
    for (size_t i = 1; i + 1 < args.size(); ++i)
    {
        char* end = nullptr;
        numbers.push_back(int(std::strtol(args[i].c_str(), &end, 10)));
        if (!end || *end)
            return Usage(COMMAND);
    }
    auto number = [&](size_t i) { return i < numbers.size() ? numbers[i] : -1; };

    if (name == "background" || name == "backdrop" || name == "page" || name == "track")
    {
        const bool track = name == "track";
        Canvas c(track ? TRACK_W : 1024, track ? TRACK_H : 768, 3);
        if (name == "background")
            Background(c);
        else if (name == "backdrop")
            Backdrop(c);
        else if (name == "page")
            Page(c);
        else
            Track(c);
        std::vector<unsigned char> bytes;
        if (!JpegEncode(c.image.pixels.data(), int(c.image.width), int(c.image.height), int(c.image.width) * 3,
                        JPEG_COLOR_RGB, 92, bytes))
            return Fail(COMMAND, "cannot encode " + out);
        if (!WriteWholeFile(out, bytes.data(), bytes.size()))
            return Fail(COMMAND, CannotWrite(out));
        return 0;
    }

    bool drawn = false;
    Canvas button(BUTTON_W, BUTTON_H, 4), knob(24, 40, 4), avatar(AVATAR, AVATAR, 4), zoom(ZOOM, ZOOM, 4);
    Canvas* canvas = nullptr;
    if (name == "button")
        drawn = Button(number(0), *(canvas = &button));
    else if (name == "knob")
    {
        canvas = &knob;
        knob.Rect(2, 0, 22, 40, {200, 200, 200});
        knob.Frame(2, 0, 22, 40, 2, {30, 30, 30});
        knob.Rect(11, 5, 13, 35, {120, 40, 36});
        drawn = true;
    }
    else if (name == "avatar")
        drawn = Avatar(number(0), number(1), *(canvas = &avatar));
    else if (name == "zoom")
        drawn = Zoom(number(0), *(canvas = &zoom));
    if (!drawn)
        return Usage(COMMAND);
    std::vector<uint8_t> bytes;
    if (!EncodePng(canvas->image, bytes))
        return Fail(COMMAND, "cannot encode " + out);
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return Fail(COMMAND, CannotWrite(out));
    return 0;
}

const Register kMenuArt("menu-art",
                        "NAME [N [M]] OUT (button 0..9, knob, avatar 1..5 0..3, zoom 0..4: PNG; background, "
                        "backdrop, page, track: JPEG)",
                        MenuArt);
} // namespace
} // namespace datatool
