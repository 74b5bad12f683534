// datatool menu-art: the pictures of the sample's main menu, drawn for its 1024 x 768 screen from
// flat shapes and the 8 x 16 bitmap font so that each state reads at a glance in a screenshot:
//   button N       frame N (0 to 9) of a menu button, 300 x 56: 0 at rest, 1 hovered, 2 disabled,
//                  3 pressed, 4 to 9 the opening animation (the bar growing from the left)
//   knob           the volume knob, 24 x 40
//   avatar K N     frame N (0 to 3) of avatar K (1 to 5), 96 x 96: 0 selected, 1 hovered,
//                  2 normal, 3 blocked; each avatar a player's bust in a colour of its own
//   zoom N         frame N (0 to 4) of the large avatar, 160 x 160, avatar N + 1
//   background     the menu's backdrop with the title, 1024 x 768 (JPEG)
//   backdrop       the same without the title, for the screens opened from the menu (JPEG)
//   page           the backdrop with the title's rule near the top, for the in-game menu's pages
//                  (their own titles above the rule) (JPEG)
//   track          the volume's panel and track, 600 x 44 (JPEG)
//   credits SIDE PICTURE [--word ID --strings LISTING]
//                  a page of the credits, 1024 x 768 (JPEG): the backdrop, a darker panel where
//                  the page's text lies (SIDE: left, right, or top for the score page), and on
//                  the rest of the screen the title over a framed picture of the story (PICTURE:
//                  house at dusk, hall, dawn) or, for "word", the word on a medal; PPM when OUT
//                  ends in .ppm
// Sprite pictures are PNG with alpha; the other pictures are JPEG.
#include "tools/datatool/ArtWords.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"
#include "tools/datatool/Places.h"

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

// A player's bust, head and shoulders, on a square of the avatar's colour: the clothes in the
// colour, the hair a shade of its own for each avatar.
void Bust(Canvas& c, int size, Colour back, Colour clothes, int avatar, bool blocked)
{
    static const Colour kHair[5] = {{70, 40, 20}, {200, 160, 80}, {30, 25, 20}, {150, 60, 30}, {110, 110, 110}};
    const Colour skin = blocked ? Colour{150, 150, 150} : Colour{236, 200, 170};
    const Colour hair = blocked ? Colour{110, 110, 110} : kHair[(avatar - 1) % 5];
    Image& image = c.image;
    // Drawn on a 3-channel copy (the shapes blend), then laid into the opaque sprite.
    Image rgb;
    rgb.width = rgb.height = uint32_t(size);
    rgb.channels = 3;
    rgb.pixels.assign(size_t(size) * size * 3, 0);
    Fill(rgb, 0, 0, size, size, back);
    const double s = size / 96.0;
    draw::Ellipse(rgb, 48 * s, 98 * s, 34 * s, 30 * s, blocked ? Colour{120, 120, 120} : clothes);
    draw::Ellipse(rgb, 48 * s, 40 * s, 17 * s, 20 * s, hair);
    draw::Ellipse(rgb, 48 * s, 45 * s, 15 * s, 17 * s, skin);
    draw::Disc(rgb, 42 * s, 44 * s, 1.8 * s, {40, 30, 30});
    draw::Disc(rgb, 54 * s, 44 * s, 1.8 * s, {40, 30, 30});
    for (size_t i = 0; i < size_t(size) * size; ++i)
    {
        uint8_t* p = &image.pixels[i * image.channels];
        p[0] = rgb.pixels[i * 3], p[1] = rgb.pixels[i * 3 + 1], p[2] = rgb.pixels[i * 3 + 2];
        if (image.channels == 4)
            p[3] = 255;
    }
}

bool Avatar(int avatar, int frame, Canvas& c)
{
    if (avatar < 1 || avatar > 5 || frame < 0 || frame > 3)
        return false;
    const Colour base = kAvatarColours[avatar - 1];
    const Colour white = {245, 245, 245}, dark = {20, 20, 20};
    const Colour fill[4] = {Mix(base, white, 55), Mix(base, white, 75), Mix(base, white, 30), {90, 90, 90}};
    Bust(c, AVATAR, fill[frame], Mix(base, dark, 15), avatar, frame == 3);
    // Selected: a thick white frame; hovered: a thin one.
    c.Frame(0, 0, AVATAR, AVATAR, frame == 0 ? 7 : frame == 1 ? 3 : 1, frame == 0 ? white : dark);
    return true;
}

bool Zoom(int frame, Canvas& c)
{
    if (frame < 0 || frame > 4)
        return false;
    Bust(c, ZOOM, Mix(kAvatarColours[frame], {245, 245, 245}, 55), Mix(kAvatarColours[frame], {20, 20, 20}, 15),
         frame + 1, false);
    c.Frame(0, 0, ZOOM, ZOOM, 5, {245, 245, 245});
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

bool IsCreditsSide(const std::string& side) { return side == "left" || side == "right" || side == "top"; }
bool IsCreditsPicture(const std::string& picture)
{
    return picture == "house" || picture == "hall" || picture == "dawn" || picture == "word";
}

// A page of the credits in the menu's look. The text's part gets a darker panel with the title's
// red edge; the rest shows the title over the picture, or the word on a medal.
void Credits(Canvas& c, const std::string& side, const std::string& picture, const std::string& word)
{
    const Colour rule = {150, 60, 50}, title = {230, 200, 170}, gold = {200, 160, 90};
    const int w = int(c.image.width), h = int(c.image.height);
    Backdrop(c);
    // The text's panel, where the page's text lies (left or right half, or across the top).
    const int px0 = side == "right" ? w / 2 + 18 : 30, px1 = side == "left" ? w / 2 - 18 : w - 30;
    const int py0 = 24, py1 = side == "top" ? 270 : h - 24;
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x)
        {
            uint8_t* p = &c.image.pixels[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(p[0] * 3 / 5), p[1] = uint8_t(p[1] * 3 / 5), p[2] = uint8_t(p[2] * 3 / 5);
        }
    c.Frame(px0, py0, px1, py1, 2, rule);
    // The other part: its middle, the title and its rule, then the picture.
    const int cx = side == "left" ? w * 3 / 4 : side == "right" ? w / 4 : w / 2;
    const int top = side == "top" ? py1 + 24 : (h - 460) / 2;
    if (picture == "word")
    {
        const int r = (h - top) / 2 - 20, cy = top + (h - top) / 2;
        draw::Disc(c.image, cx, cy, r, gold);
        draw::Disc(c.image, cx, cy, r - 8, {60, 26, 60});
        draw::Disc(c.image, cx, cy, r - 16, gold, 0.35);
        DrawWords(c.image, word, cx, cy - r / 3, r * 2 / 3, title, r * 3 / 2);
        return;
    }
    c.Label("ALDANE", cx, top, 5, title);
    c.Rect(cx - 200, top + 100, cx + 200, top + 103, rule);
    const int pw = 400, ph = 300, x0 = cx - pw / 2, y0 = top + 150;
    const Image view =
        picture == "hall" ? DrawRoomFace("hall", 0, pw, false) : DrawFixedView(picture, pw, ph);
    const int skip = (int(view.height) - ph) / 2;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
        {
            const uint8_t* from = &view.pixels[(size_t(y + skip) * view.width + x) * view.channels];
            uint8_t* to = &c.image.pixels[(size_t(y0 + y) * w + x0 + x) * 3];
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    c.Frame(x0 - 6, y0 - 6, x0 + pw + 6, y0 + ph + 6, 6, gold);
}

int CreditsArt(std::vector<std::string> args)
{
    std::string error, word;
    if (!TakePictureWords(args, error))
        return Fail(COMMAND, error);
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--word")
        {
            char* end = nullptr;
            const long id = std::strtol(args[i + 1].c_str(), &end, 10);
            if (args[i + 1].empty() || *end || id < WORD_FIRST || id > WORD_LAST)
                return BadOption(COMMAND, "--word", args[i + 1]);
            word = PictureWord(PictureWordId(id));
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    if (args.size() != 4 || !IsCreditsSide(args[1]) || !IsCreditsPicture(args[2]))
        return Usage(COMMAND);
    Canvas c(1024, 768, 3);
    Credits(c, args[1], args[2], word);
    std::vector<uint8_t> bytes;
    if (!EncodeStill(args[3], c.image, 92, bytes))
        return Fail(COMMAND, "cannot encode " + args[3]);
    if (!WriteWholeFile(args[3], bytes.data(), bytes.size()))
        return Fail(COMMAND, CannotWrite(args[3]));
    return 0;
}

int MenuArt(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "credits")
        return CreditsArt(args);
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
                        "backdrop, page, track: JPEG) | credits left|right|top house|hall|dawn|word OUT "
                        "[--word ID --strings LISTING] (JPEG, or PPM when OUT ends in .ppm)",
                        MenuArt);
} // namespace
} // namespace datatool
