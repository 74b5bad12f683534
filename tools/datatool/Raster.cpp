// datatool raster-table, raster-select and raster-draw: the software rasterizer seen from outside
// (its mode table, the mode a request selects, polygons drawn through the selected mode).
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "core/Cpu.h"
#include "display/Draw.h"
#include "display/Surface.h"
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

using namespace datatool;
using namespace raster;

namespace
{
struct NamedWord
{
    const char* name;
    uint32_t value;
};

const NamedWord kClasses[] = {{"portable", 0x00000001}, {"mmx", 0x00800001}, {"p2", 0x00808001},
                              {"p3", 0x02C08001},       {"k6", 0x80800001}};
const NamedWord kFormats[] = {{"r5g6b5", PF_R5G6B5},     {"r5g5b5", PF_R5G5B5},     {"a1r5g5b5", PF_A1R5G5B5},
                              {"r8g8b8", PF_R8G8B8},     {"x8r8g8b8", PF_X8R8G8B8}, {"a8r8g8b8", PF_A8R8G8B8},
                              {"z16", PF_Z16},           {"z32", PF_Z32}};

template <size_t N> bool Lookup(const NamedWord (&table)[N], const std::string& name, uint32_t& value)
{
    for (const NamedWord& w : table)
        if (name == w.name)
        {
            value = w.value;
            return true;
        }
    return false;
}

// A decimal or 0x hexadecimal unsigned 32-bit integer.
bool ParseWord(const std::string& text, uint32_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno || *end || end == text.c_str() + (hex ? 2 : 0) || v > 0xFFFFFFFFull)
        return false;
    value = uint32_t(v);
    return true;
}

// An integer (decimal or 0x hexadecimal, signed) or a float; finite.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    const bool negative = text[0] == '-';
    const std::string body = (negative || text[0] == '+') ? text.substr(1) : text;
    uint32_t word;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
    {
        if (!ParseWord(body, word))
            return false;
        value = negative ? -double(word) : double(word);
        return true;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !errno && *end == 0 && end != text.c_str() && std::isfinite(value);
}

bool ParseInt(const std::string& text, int32_t& value)
{
    double d;
    if (!ParseNumber(text, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    value = int32_t(d);
    return true;
}

bool ParseColour(const std::string& text, uint32_t& rgb)
{
    if (text.size() != 6)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end)
        return false;
    rgb = uint32_t(v);
    return true;
}

std::string Hex8(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// ---- raster-table -------------------------------------------------------------------------------

int RasterTable(const std::vector<std::string>& args)
{
    if (!args.empty())
        return Usage("raster-table");
    const RasterMode* table = GetModeTable();
    for (int i = 0; i < kModeCount; ++i)
    {
        const RasterMode& m = table[i];
        std::printf("%d %s %s %s %s ", i, Hex8(m.Key).c_str(), Hex8(m.Caps).c_str(),
                    m.PolygonName ? m.PolygonName : "-", m.TrapezoidName ? m.TrapezoidName : "-");
        if (m.SpanOwner < 0)
            std::printf("-");
        else
            std::printf("%d", m.SpanOwner);
        std::printf(" \"%s\"\n", m.Name);
    }
    return 0;
}

// ---- raster-select ------------------------------------------------------------------------------

// A 16 x 16 surface of the format, or a paletted texture for "p8".
std::unique_ptr<CBufferSurface> MakeSurface(const std::string& name, uint32_t width, uint32_t height)
{
    uint32_t id;
    if (name == "p8")
        id = PF_PALETTE8;
    else if (!Lookup(kFormats, name, id))
        return nullptr;
    return std::make_unique<CBufferSurface>(width, height, CPixelFormat::FromId(id));
}

// The colour block that 8-bit texels are looked up in, as a palette surface.
std::unique_ptr<CBufferSurface> MakePaletteBlock()
{
    return std::make_unique<CBufferSurface>(CSoftRasterizer::kPaletteBlockBytes / 2, 1,
                                            CPixelFormat::FromId(PF_R5G6B5));
}

int RasterSelect(const std::vector<std::string>& args)
{
    const char* cmd = "raster-select";
    if (args.size() < 3)
        return Usage(cmd);
    uint32_t word, caps;
    if (!Lookup(kClasses, args[0], word))
        return BadOption(cmd, "CLASS", args[0]);
    std::unique_ptr<CBufferSurface> target = MakeSurface(args[1], 16, 16);
    if (!target || args[1] == "p8")
        return BadOption(cmd, "TARGET", args[1]);
    if (!ParseWord(args[2], caps))
        return BadOption(cmd, "CAPS", args[2]);
    std::unique_ptr<CBufferSurface> zbuffer, texture, palette;
    bool twice = false;
    for (size_t i = 3; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        if (option == "--twice")
        {
            twice = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage(cmd);
        const std::string& value = args[++i];
        if (option == "--zbuffer")
        {
            if (value != "none" && ((value != "z32" && value != "z16") || !(zbuffer = MakeSurface(value, 16, 16))))
                return BadOption(cmd, option, value);
        }
        else if (option == "--texture")
        {
            if (value != "none" && !(texture = MakeSurface(value, 16, 16)))
                return BadOption(cmd, option, value);
        }
        else if (option == "--palette")
        {
            if (value == "1")
                palette = MakePaletteBlock();
            else if (value != "0")
                return BadOption(cmd, option, value);
        }
        else
            return Usage(cmd);
    }

    CSoftRasterizer rasterizer;
    rasterizer.SetProcessor(word);
    rasterizer.SetTarget(target.get());
    rasterizer.SetZBuffer(zbuffer.get());
    rasterizer.SetTexture(texture.get());
    if (palette)
        rasterizer.SetPalette(palette.get());
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass)
    {
        rasterizer.Select(caps);
        const RasterMode* mode = rasterizer.GetMode();
        std::printf("%d %s %s \"%s\"\n", ModeNumber(mode), Hex8(g_RasterState.CurrentCaps).c_str(),
                    Hex8(g_RasterState.CurrentKey).c_str(), mode->Name);
    }
    return 0;
}

// ---- raster-draw --------------------------------------------------------------------------------

// Widens a channel of `width` bits to 8 by repeating its top bits.
uint8_t Widen(uint32_t value, int width)
{
    if (width <= 0)
        return 0;
    if (width >= 8)
        return uint8_t(value >> (width - 8));
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width)
        out = (out << width) | value;
    return uint8_t(out >> (((8 + width - 1) / width) * width - 8));
}

uint32_t ReadPixel(const CSurface& surface, uint32_t x, uint32_t y)
{
    const uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
    uint32_t v = 0;
    for (uint32_t b = 0; b < surface.BytesPerPixel(); ++b)
        v |= uint32_t(p[b]) << (8 * b);
    return v;
}

Image ToImage(const CSurface& surface)
{
    Image image;
    image.width = surface.width;
    image.height = surface.height;
    image.channels = 3;
    image.pixels.reserve(size_t(image.width) * image.height * 3);
    const CPixelFormat& f = surface.format;
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
        {
            const uint32_t v = ReadPixel(surface, x, y);
            for (uint32_t mask : masks)
                image.pixels.push_back(Widen((v & mask) >> GetMaskShift(mask), GetMaskWidth(mask)));
        }
    return image;
}

struct DrawScript
{
    CSoftRasterizer rasterizer;
    std::unique_ptr<CBufferSurface> target, zbuffer, texture, palette, shadowMap;
    bool viewportSet = false;
    CScreenRect viewport;
    bool frameBegun = false;
};

bool LoadPicture(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba,
                 std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        error = CannotRead(path);
        return false;
    }
    CReader in(bytes.data(), bytes.size());
    std::string reason;
    if (!TgaDecoder::DecodeToRgba(in, width, height, rgba, &reason))
    {
        error = path + ": " + reason;
        return false;
    }
    if ((width & (width - 1)) || (height & (height - 1)))
    {
        error = path + ": the sides are not powers of two";
        return false;
    }
    return true;
}

// One script line; false with the message on a bad line.
bool RunLine(DrawScript& d, const std::vector<std::string>& w, std::string& error)
{
    const std::string& op = w[0];
    auto need = [&](size_t lo, size_t hi) {
        if (w.size() - 1 < lo || w.size() - 1 > hi)
        {
            error = "'" + op + "' takes " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) +
                    " arguments";
            return false;
        }
        return true;
    };
    if (op == "target")
    {
        if (!need(3, 4))
            return false;
        if (d.target)
        {
            error = "a second 'target'";
            return false;
        }
        int32_t width, height;
        uint32_t rgb = 0, id;
        if (!ParseInt(w[1], width) || !ParseInt(w[2], height) || width < 1 || height < 1 || width > 4096 ||
            height > 4096 || !Lookup(kFormats, w[3], id) || (w.size() > 4 && !ParseColour(w[4], rgb)))
        {
            error = "bad target";
            return false;
        }
        d.target = std::make_unique<CBufferSurface>(uint32_t(width), uint32_t(height), CPixelFormat::FromId(id));
        FillSurface(*d.target, 0xFF000000u | rgb);
        d.rasterizer.SetTarget(d.target.get());
        d.rasterizer.SetProcessor(0x00000001);
        return true;
    }
    if (!d.target)
    {
        error = "'target' must come first";
        return false;
    }
    if (op == "zbuffer")
    {
        uint32_t value = 0;
        if (!need(1, 2) || (w[1] != "z32" && w[1] != "z16") || (w.size() > 2 && !ParseWord(w[2], value)))
        {
            error = error.empty() ? "bad zbuffer" : error;
            return false;
        }
        d.zbuffer = MakeSurface(w[1], d.target->width, d.target->height);
        const uint32_t bytes = d.zbuffer->BytesPerPixel();
        for (uint32_t y = 0; y < d.zbuffer->height; ++y)
            for (uint32_t x = 0; x < d.zbuffer->width; ++x)
                for (uint32_t b = 0; b < bytes; ++b)
                    d.zbuffer->PixelAddress(int32_t(x), int32_t(y))[b] = uint8_t(value >> (8 * b));
        d.rasterizer.SetZBuffer(d.zbuffer.get());
        return true;
    }
    if (op == "class")
    {
        uint32_t word;
        if (!need(1, 1) || !Lookup(kClasses, w[1], word))
        {
            error = error.empty() ? "unknown class" : error;
            return false;
        }
        d.rasterizer.SetProcessor(word);
        return true;
    }
    if (op == "viewport")
    {
        int32_t v[4];
        if (!need(4, 4))
            return false;
        for (int i = 0; i < 4; ++i)
            if (!ParseInt(w[1 + i], v[i]))
            {
                error = "bad viewport bound '" + w[1 + i] + "'";
                return false;
            }
        d.viewport.top = v[0];
        d.viewport.bottom = v[1];
        d.viewport.right = v[2];
        d.viewport.left = v[3];
        d.viewportSet = true;
        d.rasterizer.SetViewport(d.viewport);
        return true;
    }
    if (op == "texture")
    {
        if (w.size() == 2 && w[1] == "none")
        {
            d.rasterizer.SetTexture(nullptr);
            d.rasterizer.SetPalette(nullptr);
            d.texture.reset();
            d.palette.reset();
            return true;
        }
        if (!need(2, 2))
            return false;
        uint32_t id;
        if (w[2] == "p8")
        {
            error = "p8 textures need the paletted-texture maker, which is not there yet";
            return false;
        }
        if (!Lookup(kFormats, w[2], id) || (id != PF_R5G6B5 && id != PF_R5G5B5 && id != PF_A8R8G8B8))
        {
            error = "bad texture format '" + w[2] + "'";
            return false;
        }
        uint32_t width, height;
        std::vector<uint8_t> rgba;
        if (!LoadPicture(w[1], width, height, rgba, error))
            return false;
        const CPixelFormat format = CPixelFormat::FromId(id);
        auto texture = std::make_unique<CBufferSurface>(width, height, format);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                const uint32_t argb = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                const uint32_t v = PackColor(format, argb);
                uint8_t* out = texture->PixelAddress(int32_t(x), int32_t(y));
                for (uint32_t b = 0; b < texture->BytesPerPixel(); ++b)
                    out[b] = uint8_t(v >> (8 * b));
            }
        d.texture = std::move(texture);
        d.rasterizer.SetTexture(d.texture.get());
        return true;
    }
    if (op == "shadowmap")
    {
        if (!need(1, 1))
            return false;
        uint32_t width, height;
        std::vector<uint8_t> rgba;
        if (!LoadPicture(w[1], width, height, rgba, error))
            return false;
        d.shadowMap = std::make_unique<CBufferSurface>(width, height, CPixelFormat::FromId(PF_Z16));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t v = uint32_t(rgba[(size_t(y) * width + x) * 4]) * 256;
                uint8_t* out = d.shadowMap->PixelAddress(int32_t(x), int32_t(y));
                out[0] = uint8_t(v);
                out[1] = uint8_t(v >> 8);
            }
        d.rasterizer.SetTexture(d.shadowMap.get());
        return true;
    }
    if (op == "shadowterms")
    {
        if (!need(23, 23))
            return false;
        float v[23];
        for (int i = 0; i < 23; ++i)
        {
            double n;
            if (!ParseNumber(w[1 + i], n))
            {
                error = "bad number '" + w[1 + i] + "'";
                return false;
            }
            v[i] = float(n);
        }
        d.rasterizer.SetShadowTerms(v, v[16], v[17], v[18], v[19], v[20], v[21], TruncPortable(v[22]));
        return true;
    }
    if (op == "color" || op == "key")
    {
        uint32_t rgb;
        if (!need(1, 1) || !ParseColour(w[1], rgb))
        {
            error = error.empty() ? "bad colour '" + w[1] + "'" : error;
            return false;
        }
        if (op == "color")
            d.rasterizer.SetColor(0xFF000000u | rgb);
        else
            d.rasterizer.SetColorKey(0xFF000000u | rgb);
        return true;
    }
    if (op == "keyindex")
    {
        uint32_t index;
        if (!need(1, 1) || !ParseWord(w[1], index))
        {
            error = error.empty() ? "bad key index" : error;
            return false;
        }
        d.rasterizer.SetColorKeyIndex(index);
        return true;
    }
    if (op == "blend")
    {
        double f[3];
        if (!need(3, 3))
            return false;
        for (int i = 0; i < 3; ++i)
            if (!ParseNumber(w[1 + i], f[i]))
            {
                error = "bad factor '" + w[1 + i] + "'";
                return false;
            }
        d.rasterizer.SetBlendFactors(float(f[0]), float(f[1]), float(f[2]), 0.0f);
        return true;
    }
    if (op == "mode")
    {
        uint32_t caps;
        if (!need(1, 1) || !ParseWord(w[1], caps))
        {
            error = error.empty() ? "bad caps" : error;
            return false;
        }
        d.rasterizer.Select(caps);
        std::printf("%d \"%s\"\n", ModeNumber(d.rasterizer.GetMode()), d.rasterizer.GetMode()->Name);
        return true;
    }
    if (op == "record")
    {
        int32_t index;
        if (!need(1, 1) || !ParseInt(w[1], index) || index < 0 || index >= kModeCount)
        {
            error = error.empty() ? "bad record index" : error;
            return false;
        }
        const RasterMode& m = GetModeTable()[index];
        d.rasterizer.SelectMode(m.Caps, m.Key);
        return true;
    }
    if (op == "poly")
    {
        // Vertices of six numbers, separated by ";".
        std::vector<std::vector<double>> vertices(1);
        for (size_t i = 1; i < w.size(); ++i)
        {
            if (w[i] == ";")
            {
                vertices.emplace_back();
                continue;
            }
            double n;
            if (!ParseNumber(w[i], n))
            {
                error = "bad number '" + w[i] + "'";
                return false;
            }
            vertices.back().push_back(n);
        }
        if (vertices.size() > size_t(kVertexCapacity))
        {
            error = "more than 64 vertices";
            return false;
        }
        for (const std::vector<double>& v : vertices)
            if (v.size() != 6)
            {
                error = "a vertex is X Y W U V I";
                return false;
            }
        if (!d.frameBegun)
        {
            if (!d.viewportSet)
                d.viewport = CScreenRect(0, 0, int32_t(d.target->width) - 1, int32_t(d.target->height) - 1);
            d.rasterizer.SetViewport(d.viewport);
            d.rasterizer.SetTarget(d.target.get());
            d.rasterizer.SetZBuffer(d.zbuffer.get());
            d.rasterizer.BeginFrame();
            d.frameBegun = true;
        }
        RasterState& s = g_RasterState;
        s.VertexCursor = s.VertexBuffer;
        for (const std::vector<double>& v : vertices)
        {
            s.VertexCursor->U = float(v[3]);
            s.VertexCursor->V = float(v[4]);
            const float terms[3] = {0.0f, 0.0f, float(v[5])};
            d.rasterizer.SetVertexColor(terms);
            const float position[4] = {float(v[0]), float(v[1]), 0.0f, float(v[2])};
            d.rasterizer.PushVertex(position);
        }
        d.rasterizer.DrawPolygon();
        return true;
    }
    error = "unknown line '" + op + "'";
    return false;
}

int RasterDraw(const std::vector<std::string>& args)
{
    const char* cmd = "raster-draw";
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--z"))
        return Usage(cmd);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(cmd, CannotRead(args[0]));
    DrawScript d;
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
        {
            // ";" separates vertices even when it touches a number.
            size_t start = 0;
            for (size_t semi; (semi = word.find(';', start)) != std::string::npos; start = semi + 1)
            {
                if (semi > start)
                    w.push_back(word.substr(start, semi - start));
                w.push_back(";");
            }
            if (start < word.size())
                w.push_back(word.substr(start));
        }
        if (w.empty())
            continue;
        std::string error;
        if (!RunLine(d, w, error))
            return Fail(cmd, args[0] + " line " + std::to_string(number) + ": " + error);
    }
    if (!d.target)
        return Fail(cmd, args[0] + ": no 'target' line");
    if (d.frameBegun)
        d.rasterizer.EndFrame();
    const std::vector<uint8_t> ppm = EncodePpm(ToImage(*d.target));
    if (!WriteWholeFile(args[1], ppm.data(), ppm.size()))
        return Fail(cmd, CannotWrite(args[1]));
    if (args.size() == 4)
    {
        std::vector<uint8_t> z;
        if (d.zbuffer)
            for (uint32_t y = 0; y < d.zbuffer->height; ++y)
            {
                const uint8_t* row = d.zbuffer->PixelAddress(0, int32_t(y));
                z.insert(z.end(), row, row + size_t(d.zbuffer->width) * d.zbuffer->BytesPerPixel());
            }
        if (!WriteWholeFile(args[3], z.data(), z.size()))
            return Fail(cmd, CannotWrite(args[3]));
    }
    return 0;
}

// ---- Fuzz seeds -------------------------------------------------------------------------------

// Inputs of the rasterizer fuzz target: size, formats, class, viewport, then per polygon an
// operation byte (1: a request follows, 2: a record index follows), the vertex count and six
// floats per vertex (u, v, intensity, x, y, 1/z).
struct SeedWriter
{
    std::vector<unsigned char> bytes;
    void Byte(uint32_t b) { bytes.push_back(static_cast<unsigned char>(b)); }
    void Short(int32_t v)
    {
        Byte(uint32_t(v) & 0xFF);
        Byte((uint32_t(v) >> 8) & 0xFF);
    }
    void Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Byte((v >> (8 * i)) & 0xFF);
    }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Word(bits);
    }
    void Vertex(float x, float y, float w, float u, float v, float i)
    {
        Float(u);
        Float(v);
        Float(i);
        Float(x);
        Float(y);
        Float(w);
    }
};

Seeds RasterizerSeeds()
{
    Seeds seeds;
    struct Case
    {
        const char* name;
        uint32_t classIndex, format, caps;
        int32_t top, bottom, right, left;
    } cases[] = {
        {"wire-p2.bin", 3, 0, 0x40000, 0, 47, 63, 0},
        {"flat-portable.bin", 1, 1, 0x1, 5, 40, 50, 3},
        {"textured-k6.bin", 5, 0, 0x20000E, -20, 100, 200, -30},
        {"empty-viewport.bin", 2, 0, 0x20000A, 10, 5, 63, 0},
    };
    for (const Case& c : cases)
    {
        SeedWriter w;
        w.Byte(63);
        w.Byte(47);
        w.Byte(c.format);
        w.Byte(1);
        w.Byte(c.classIndex);
        w.Short(c.top);
        w.Short(c.bottom);
        w.Short(c.right);
        w.Short(c.left);
        w.Byte(1);
        w.Word(c.caps);
        w.Byte(4);
        w.Vertex(5.5f, 3.2f, 0.5f, 0.0f, 0.0f, 1.0f);
        w.Vertex(60.1f, 10.0f, 0.25f, 1.0f, 0.0f, 0.5f);
        w.Vertex(40.0f, 46.9f, 0.125f, 1.0f, 1.0f, 0.0f);
        w.Vertex(-10.0f, 30.0f, 1.0f, 0.0f, 1.0f, 2.0f);
        w.Byte(2);
        w.Word(372);
        w.Byte(3);
        w.Vertex(1e30f, -1e30f, 1.0f, 0.0f, 0.0f, 0.0f);
        w.Vertex(std::nanf(""), 20.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        w.Vertex(30.0f, 4294967808.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        seeds.emplace_back(c.name, w.bytes);
    }
    return seeds;
}

Register rasterTable("raster-table", "", RasterTable);
Register rasterSelect("raster-select",
                      "CLASS TARGET CAPS [--zbuffer z32|z16|none] [--texture FORMAT|none] [--palette 0|1] [--twice]",
                      RasterSelect);
Register rasterDraw("raster-draw", "SCRIPT OUT.ppm [--z OUT.z]", RasterDraw);
RegisterSeeds rasterizerSeeds("rasterizer", RasterizerSeeds);
} // namespace
