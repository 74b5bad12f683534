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
#include "render3d/software/RasterScript.h"
#include "render3d/software/SoftRasterizer.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

using namespace datatool;
using namespace raster;

namespace
{
// Forwards to the script parser's word reader, so the CAPS argument of raster-select is read by
// the same code that reads words in raster-draw scripts.
bool ParseWord(const std::string& text, uint32_t& value)
{
    return CRasterScript::ParseWord(text, value);
}

// Always eight upper-case hex digits after "0x", so 0x20000E prints as "0x0020000E". The ten
// characters and the terminator fit in the 16-byte buffer.
std::string Hex8(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// ---- raster-table -------------------------------------------------------------------------------

int RasterTable(const std::vector<std::string>& args)
{
    // raster-table takes no arguments and lists the whole mode table.
    if (!args.empty())
        return Usage("raster-table");
    const RasterMode* table = GetModeTable();
    // One line per mode: its index, key, caps, polygon and trapezoid names (or "-" when null),
    // span owner (or "-" when negative) and quoted name.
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
    // "p8" maps straight to PF_PALETTE8, and every other name goes through the script's format
    // names. An unknown name returns null, which callers report as a bad option.
    if (name == "p8")
        id = PF_PALETTE8;
    else if (!CRasterScript::FormatByName(name, id))
        return nullptr;
    return std::make_unique<CBufferSurface>(width, height, CPixelFormat::FromId(id));
}

// The colour block that 8-bit texels are looked up in, as a palette surface; with a paletted
// texture, the block lies directly in front of its texels in `storage`, where the spans of the
// processor families read it.
std::unique_ptr<CBufferSurface> MakePaletteBlock(std::unique_ptr<CBufferSurface>& texture,
                                                 std::vector<uint8_t>& storage)
{
    const CPixelFormat format = CPixelFormat::FromId(PF_R5G6B5);
    const uint32_t blockBytes = CSoftRasterizer::kPaletteBlockBytes;
    // Without a texture, or with a texture that is not 8-bit, the block stands alone as one row of
    // blockBytes / 2 R5G6B5 pixels, and `storage` is left untouched.
    if (!texture || texture->format.bitsPerPixel != 8)
        return std::make_unique<CBufferSurface>(blockBytes / 2, 1, format);
    // Zero-filled room for the block followed by the texels, so a 16 x 16 texture takes blockBytes
    // + 256 bytes.
    storage.assign(blockBytes + size_t(texture->width) * texture->height, 0);
    // The texture is replaced by a surface of the same size and format over the texel part of
    // `storage`, which must outlive both returned surfaces. Any reallocation of `storage` would
    // leave them pointing at freed memory.
    texture = std::make_unique<CBufferSurface>(texture->width, texture->height, texture->format,
                                               storage.data() + blockBytes);
    // The palette surface covers the first blockBytes of the same buffer, directly in front of the
    // texels.
    return std::make_unique<CBufferSurface>(blockBytes / 2, 1, format, storage.data());
}

int RasterSelect(const std::vector<std::string>& args)
{
    const char* cmd = "raster-select";
    // CLASS, TARGET and CAPS are positional and required, and options may follow in any order.
    if (args.size() < 3)
        return Usage(cmd);
    uint32_t word, caps;
    if (!CRasterScript::ClassByName(args[0], word))
        return BadOption(cmd, "CLASS", args[0]);
    std::unique_ptr<CBufferSurface> target = MakeSurface(args[1], 16, 16);
    // "p8" is accepted by MakeSurface for textures, but it is refused as a target.
    if (!target || args[1] == "p8")
        return BadOption(cmd, "TARGET", args[1]);
    if (!ParseWord(args[2], caps))
        return BadOption(cmd, "CAPS", args[2]);
    std::unique_ptr<CBufferSurface> zbuffer, texture, palette;
    std::vector<uint8_t> paletted;
    bool twice = false, withPalette = false;
    // --twice stands alone, and every other option consumes the next argument. An option missing
    // its value, or one that is not recognised, prints the usage.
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
            // Only z32, z16 or none are accepted here, even though MakeSurface knows other format
            // names.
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
            if (value == "1" || value == "0")
                withPalette = value == "1";
            else
                return BadOption(cmd, option, value);
        }
        else
            return Usage(cmd);
    }

    // The block is built after all options are read, so it wraps whichever texture was given last,
    // whatever the order of --texture and --palette.
    if (withPalette)
        palette = MakePaletteBlock(texture, paletted);

    // The processor class and all surfaces are set before Select. The palette is set only when
    // --palette 1 asked for one.
    CSoftRasterizer rasterizer;
    rasterizer.SetProcessor(word);
    rasterizer.SetTarget(target.get());
    rasterizer.SetZBuffer(zbuffer.get());
    rasterizer.SetTexture(texture.get());
    if (palette)
        rasterizer.SetPalette(palette.get());
    // With --twice, Select runs again with the same caps on the same rasterizer, so a second
    // selection can be compared with the first.
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass)
    {
        rasterizer.Select(caps);
        const RasterMode* mode = rasterizer.GetMode();
        // The printed caps and key are read from the global g_RasterState after Select, not from
        // the returned mode record.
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
    // Channels of 8 bits or more keep their top 8 bits.
    if (width >= 8)
        return uint8_t(value >> (width - 8));
    uint32_t out = 0;
    // The value is repeated until at least 8 bits are filled. For a width of 5 and a value of 22
    // (10110), out becomes 726 (1011010110).
    for (int filled = 0; filled < 8; filled += width)
        out = (out << width) | value;
    // This drops the surplus low bits, ceil(8 / width) * width - 8 of them. In the example that is
    // (12 / 5) * 5 - 8 = 2, giving 726 >> 2 = 181 (10110101).
    return uint8_t(out >> (((8 + width - 1) / width) * width - 8));
}

uint32_t ReadPixel(const CSurface& surface, uint32_t x, uint32_t y)
{
    const uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
    uint32_t v = 0;
    // Bytes are assembled little-endian, so a 2-byte pixel stored as 34 12 reads as 0x1234.
    for (uint32_t b = 0; b < surface.BytesPerPixel(); ++b)
        v |= uint32_t(p[b]) << (8 * b);
    return v;
}

Image ToImage(const CSurface& surface)
{
    Image image;
    image.width = surface.width;
    image.height = surface.height;
    // Output is always RGB, one byte per channel, with rows top to bottom. Any alpha or unused
    // bits of the format are dropped.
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

// The script's pictures are TGA files: true-colour ones expanded to RGBA, colour-mapped ones with
// their indices and colour map as well.
bool LoadPicture(const std::string& path, bool indexed, RasterScriptPicture& picture, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        error = CannotRead(path);
        return false;
    }
    CReader in(bytes.data(), bytes.size());
    std::string reason;
    // Every picture is first decoded to RGBA. That also sets the width and height that the indexed
    // pass must match.
    if (!TgaDecoder::DecodeToRgba(in, picture.width, picture.height, picture.rgba, &reason))
    {
        error = path + ": " + reason;
        return false;
    }
    if (!indexed)
        return true;
    // A second reader over the same bytes, so the palette load starts again from the beginning of
    // the file.
    CReader again(bytes.data(), bytes.size());
    CMemorySurface surface, palette;
    // Fails unless the file really is colour-mapped and decodes to the same size as the RGBA pass.
    if (!TgaDecoder::LoadWithPalette(again, surface, palette) || !TgaDecoder::IsColorMapped(surface.format) ||
        surface.width != picture.width || surface.height != picture.height)
    {
        error = path + ": not a colour-mapped picture";
        return false;
    }
    // The surface is locked while its pixel addresses are read, and unlocked afterwards.
    surface.Lock(0);
    picture.indices.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const size_t at = size_t(y) * picture.width + x;
            const uint8_t index = surface.PixelAddress(int32_t(x), int32_t(y))[0];
            const uint8_t* p = &picture.rgba[at * 4];
            picture.indices[at] = index;
            // The palette entry is packed as alpha, red, green and blue from high byte to low,
            // taken from the decoded RGBA of a pixel using that index. Only indices that occur are
            // written, and the last pixel with a given index sets its entry.
            picture.palette[index] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    surface.Unlock();
    return true;
}

int RasterDraw(const std::vector<std::string>& args)
{
    const char* cmd = "raster-draw";
    // Accepts exactly SCRIPT OUT.ppm, or those two followed by --z and a path.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--z"))
        return Usage(cmd);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(cmd, CannotRead(args[0]));
    CRasterScript script(LoadPicture);
    std::string error;
    const bool ran = script.Run(std::string(bytes.begin(), bytes.end()), error);
    // Whatever the script printed is passed on even when the run fails.
    std::fputs(script.Printed().c_str(), stdout);
    if (!ran)
        return Fail(cmd, args[0] + (error.compare(0, 5, "line ") == 0 ? " " : ": ") + error);
    // Finish runs before the target and z-buffer are read, so the written image reflects
    // everything the script drew.
    script.Finish();
    CSurface* target = script.Target();
    CSurface* zbuffer = script.ZBuffer();
    const std::vector<uint8_t> ppm = EncodePpm(ToImage(*target));
    if (!WriteWholeFile(args[1], ppm.data(), ppm.size()))
        return Fail(cmd, CannotWrite(args[1]));
    if (args.size() == 4)
    {
        std::vector<uint8_t> z;
        // The z file holds the raw bytes of each row, top to bottom, with no header. Without a
        // z-buffer, an empty file is still written.
        if (zbuffer)
            for (uint32_t y = 0; y < zbuffer->height; ++y)
            {
                const uint8_t* row = zbuffer->PixelAddress(0, int32_t(y));
                z.insert(z.end(), row, row + size_t(zbuffer->width) * zbuffer->BytesPerPixel());
            }
        if (!WriteWholeFile(args[3], z.data(), z.size()))
            return Fail(cmd, CannotWrite(args[3]));
    }
    return 0;
}

// ---- Fuzz seeds -------------------------------------------------------------------------------

// Inputs of the rasterizer fuzz target: size, formats, class, viewport, the texture kind (0 16-bit,
// 1 32-bit, 2 paletted with a key index byte, 3 a shadow map with 23 shadow-term floats and the
// bias word), three blend factors, then per polygon an operation byte (1: a request follows, 2: a
// record index follows), the vertex count and six floats per vertex (u, v, intensity, x, y, 1/z).
// Scripts of raster-draw lines are inputs too.
struct SeedWriter
{
    std::vector<unsigned char> bytes;
    void Byte(uint32_t b) { bytes.push_back(static_cast<unsigned char>(b)); }
    void Short(int32_t v)
    {
        // Little-endian; only the low 16 bits are written, so -20 becomes EC FF.
        Byte(uint32_t(v) & 0xFF);
        Byte((uint32_t(v) >> 8) & 0xFF);
    }
    void Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Byte((v >> (8 * i)) & 0xFF);
    }
    // The float's bit pattern is copied through memcpy and written as a little-endian word.
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Word(bits);
    }
    // The parameters are taken as x, y, w, u, v, i but written in the input's order: u, v,
    // intensity, x, y, 1/z.
    void Vertex(float x, float y, float w, float u, float v, float i)
    {
        Float(u);
        Float(v);
        Float(i);
        Float(x);
        Float(y);
        Float(w);
    }
    // zbuffer: odd for a 32-bit z-buffer, even for a 16-bit one.
    void Head(uint32_t format, uint32_t classIndex, int32_t top, int32_t bottom, int32_t right, int32_t left,
              uint32_t textureKind, uint32_t zbuffer = 1)
    {
        // These two constant bytes open every seed.
        Byte(63);
        Byte(47);
        Byte(format);
        Byte(zbuffer);
        Byte(classIndex);
        Short(top);
        Short(bottom);
        Short(right);
        Short(left);
        Byte(textureKind);
        // A paletted texture adds its key index byte, always 3 in these seeds.
        if (textureKind == 2)
            Byte(3);
        if (textureKind == 3)
        {
            // P0 = w, P2 = w x / 4, P3 = w y / 4: the 16 x 16 map over the 64 x 48 target.
            const float terms[23] = {0, 0, 0, 0.25f, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1, -1, 100, 100, 0, 0, 0};
            for (float t : terms)
                Float(t);
            // The bias word is written as the two's-complement bits of -20000.
            Word(uint32_t(-20000));
        }
        // The three blend factors that end every head.
        Float(0.5f);
        Float(0.75f);
        Float(0.25f);
    }
    void Quad()
    {
        // A vertex count of 4. The vertices include x = -10 and x = 60.1, past the viewports these
        // seeds use, plus an intensity of 2.
        Byte(4);
        Vertex(5.5f, 3.2f, 0.5f, 0.0f, 0.0f, 1.0f);
        Vertex(60.1f, 10.0f, 0.25f, 1.0f, 0.0f, 0.5f);
        Vertex(40.0f, 46.9f, 0.125f, 1.0f, 1.0f, 0.0f);
        Vertex(-10.0f, 30.0f, 1.0f, 0.0f, 1.0f, 2.0f);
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
    // Each case requests its caps, draws the quad, selects record 372, then draws a triangle whose
    // coordinates are ±1e30, NaN, and a value just above 2^32. The empty-viewport case has its top
    // below its bottom, and textured-k6 reaches past the target on every side.
    for (const Case& c : cases)
    {
        SeedWriter w;
        w.Head(c.format, c.classIndex, c.top, c.bottom, c.right, c.left, 0);
        w.Byte(1);
        w.Word(c.caps);
        w.Quad();
        w.Byte(2);
        w.Word(372);
        w.Byte(3);
        w.Vertex(1e30f, -1e30f, 1.0f, 0.0f, 0.0f, 0.0f);
        w.Vertex(std::nanf(""), 20.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        w.Vertex(30.0f, 4294967808.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        seeds.emplace_back(c.name, w.bytes);
    }
    // Every record on a target of its kind, with the texture and z-buffer it reads (8-bit textures
    // with the colour block in front), the K6-2 ones under their own class; the 24- and 32-bit
    // Pentium II/III records follow, requested by their caps.
    for (int index = 1; index < kModeCount; ++index)
    {
        const RasterMode& m = GetModeTable()[index];
        const bool k6 = (m.Key & 0xFF) == CLASS_K6;
        // Records with these two keys are left to the next loop, which requests them by caps
        // instead.
        if (m.Key == 0x828 || m.Key == 0x1028)
            continue;
        // Bits 8 to 15 of the key give the target kind. 32-, 24- and other 16-bit targets map to
        // formats 4, 3 and 2, and the remaining records alternate between formats 0 and 1 by index
        // parity.
        const uint32_t target = (m.Key >> 8) & 0xFF;
        const uint32_t format = target == TARGET_32 ? 4 : target == TARGET_24 ? 3 : target == TARGET_OTHER16 ? 2 : index % 2;
        // The texture kind follows the record's caps, with shadow map checked first, then 8-bit
        // texels, then 32-bit texels, and a 16-bit texture otherwise.
        const uint32_t kind = (m.Caps & CAPS_SHADOW_MAP) ? 3 : (m.Caps & CAPS_TEXELS8) ? 2 : (m.Caps & CAPS_TEXELS32) ? 1 : 0;
        SeedWriter w;
        // A zbuffer byte of 0 asks for a 16-bit z-buffer when the record's caps say so, and 1 asks
        // for a 32-bit one otherwise.
        w.Head(format, k6 ? 5 : 0, 2, 45, 61, 1, kind, (m.Caps & CAPS_ZBUFFER16) ? 0 : 1);
        w.Byte(2);
        w.Word(uint32_t(index));
        w.Quad();
        seeds.emplace_back("record-" + std::to_string(index) + ".bin", w.bytes);
    }
    // Every record of the Pentium II/III 24- and 32-bit families, requested by its caps through
    // the Pentium II and the Pentium III class on a target of its kind.
    for (int index = 1; index < kModeCount; ++index)
    {
        const RasterMode& m = GetModeTable()[index];
        if (m.Key != 0x828 && m.Key != 0x1028)
            continue;
        SeedWriter w;
        // Key 0x828 gets format 3 and 0x1028 gets format 4. The class index alternates between 3
        // and 4 with the record's index parity.
        w.Head(m.Key == 0x828 ? 3 : 4, index % 2 ? 3 : 4, 2, 45, 61, 1, 1);
        w.Byte(1);
        w.Word(m.Caps);
        w.Quad();
        seeds.emplace_back("record-" + std::to_string(index) + ".bin", w.bytes);
    }
    {
        // A 32-bit record chosen by its own key over a 16-bit target.
        SeedWriter w;
        w.Head(1, 0, 2, 45, 61, 1, 1);
        w.Byte(2);
        w.Word(108);
        w.Quad();
        seeds.emplace_back("record-other-size.bin", w.bytes);
    }
    const std::pair<const char*, const char*> scripts[] = {
        {"script-p8.txt", "target 40 30 r5g5b5 102030\nzbuffer z32\ntexture 16x8 p8\nkeyindex 3\n"
                          "mode 0x30810E\npoly 1 1 0.5 0 0 1 ; 38 2 0.25 2 0 0.5 ; 20 29 1 1 2 0\n"},
        {"script-shadow.txt", "target 40 30 a1r5g5b5\nzbuffer z32 0x40000000\nshadowmap 16x16\n"
                              "shadowterms 0 0 0 1 0 0 1 0 1 0 0 0 0 0 0 0 -1 -1 100 100 0 0 -5\n"
                              "color FFFFFF\nmode 0x10117\npoly 0 0 1 0 0 1 ; 40 0 1 0 0 1 ; 40 30 1 0 0 1\n"},
        {"script-24.txt", "target 33 17 r8g8b8\nzbuffer z32\ntexture 8x8 a8r8g8b8\nmode 0x70410E\n"
                          "poly -5 -3 0.5 0 0 1.5 ; 50 1 0.1 3 0 -0.5 ; 10 40 0.9 0 3 0.5\n"},
        {"script-24-p2.txt", "target 33 17 r8g8b8\nclass p2\nzbuffer z32\ntexture 8x8 a8r8g8b8\nmode 0x70410E\n"
                             "poly -5 -3 0.5 0 0 1.5 ; 50 1 0.1 3 0 -0.5 ; 10 40 0.9 0 3 0.5\n"},
        {"script-32-p3.txt", "target 33 17 x8r8g8b8\nclass p3\nzbuffer z32\ntexture 8x8 a8r8g8b8\nmode 0x50410E\n"
                             "poly -5 -3 0.5 0 0 1.5 ; 50 1 0.1 3 0 -0.5 ; 10 40 0.9 0 3 0.5\n"},
        // Textures, palettes and z-buffers replaced, before and between polygons.
        {"script-retexture.txt", "target 40 30 r5g6b5\nzbuffer z32\ntexture 16x8 p8\ntexture 8x8 p8\nkeyindex 3\n"
                                 "mode 0x30810E\npoly 1 1 0.5 0 0 1 ; 38 2 0.25 2 0 0.5 ; 20 29 1 1 2 0\n"
                                 "texture 4x4 r5g6b5\ntexture 16x16 p8\nshadowmap 8x8\ntexture 8x8 p8\n"
                                 "poly 1 1 0.5 0 0 1 ; 38 2 0.25 2 0 0.5 ; 20 29 1 1 2 0\n"
                                 "texture none\ntexture 2x2 p8\npoly 3 3 0.5 0 0 1 ; 30 5 0.25 2 0 0.5 ; 9 20 1 1 2 0\n"},
        {"script-rezbuffer.txt", "target 40 30 r5g6b5\nzbuffer z32\ntexture 8x8 r5g6b5\nmode 0x30410E\n"
                                 "poly 1 1 0.5 0 0 1 ; 38 2 0.25 2 0 0.5 ; 20 29 1 1 2 0\nzbuffer z16\n"
                                 "poly 1 1 0.5 0 0 1 ; 38 2 0.25 2 0 0.5 ; 20 29 1 1 2 0\nzbuffer z32 0x40000000\n"
                                 "poly 2 2 0.5 0 0 1 ; 30 2 0.25 2 0 0.5 ; 20 25 1 1 2 0\n"},
    };
    // Scripts are stored as their raw text bytes, without the terminating null.
    for (const auto& script : scripts)
        seeds.emplace_back(script.first, std::vector<unsigned char>(script.second, script.second + std::strlen(script.second)));
    return seeds;
}

// Each Register pairs a command name and its usage text with its handler, and RegisterSeeds names
// the seed set for the rasterizer fuzz target.
Register rasterTable("raster-table", "", RasterTable);
Register rasterSelect("raster-select",
                      "CLASS TARGET CAPS [--zbuffer z32|z16|none] [--texture FORMAT|none] [--palette 0|1] [--twice]",
                      RasterSelect);
Register rasterDraw("raster-draw", "SCRIPT OUT.ppm [--z OUT.z]", RasterDraw);
RegisterSeeds rasterizerSeeds("rasterizer", RasterizerSeeds);
} // namespace
