// Scripts of rasterizer calls (the reader of datatool raster-draw): every portable record draws a
// polygon through the script, with the texture, palette or shadow map of its kind.
#include "render3d/software/ModeTable.h"
#include "render3d/software/RasterScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace raster;

namespace
{
// Pictures of 16 x 16: a pattern of colours, and for paletted ones eight indices with colours of
// their own.
// "small" is the same kind of picture, 8 x 8 with other colours.
bool MakePicture(const std::string& name, bool indexed, RasterScriptPicture& p, std::string& error)
{
    if (name != "pattern" && name != "small")
    {
        error = name + ": no such picture";
        return false;
    }
    const uint32_t side = name == "small" ? 8 : 16;
    p.width = p.height = side;
    p.rgba.resize(side * side * 4);
    for (uint32_t k = 0; k < 256; ++k)
        p.palette[k] = side == 16 ? 0xFF000000u | (0x20 + k * 0x1F) << 16 | (0x90 - k * 0x0B) << 8 | (0x40 + k * 0x35)
                                  : 0xFF000000u | (k * 0x3B2917u);
    for (uint32_t i = 0; i < side * side; ++i)
    {
        const uint32_t k = (i + i / side) % 8;
        const uint32_t c = p.palette[k];
        p.rgba[i * 4 + 0] = uint8_t(c >> 16);
        p.rgba[i * 4 + 1] = uint8_t(c >> 8);
        p.rgba[i * 4 + 2] = uint8_t(c);
        p.rgba[i * 4 + 3] = 0xFF;
        if (indexed)
            p.indices.push_back(uint8_t(k));
    }
    return true;
}

const char* TargetOf(const RasterMode& m)
{
    switch ((m.Key >> 8) & 0xFF)
    {
    case TARGET_32: return "x8r8g8b8";
    case TARGET_24: return "r8g8b8";
    case TARGET_OTHER16: return "a1r5g5b5";
    default: return "r5g6b5";
    }
}

std::string ScriptFor(int index, const char* target)
{
    const RasterMode& m = GetModeTable()[index];
    std::string s = std::string("target 32 24 ") + target + " 808080\n";
    s += (m.Caps & CAPS_ZBUFFER16) ? "zbuffer z16\n" : "zbuffer z32 0x40000000\n";
    if (m.Caps & CAPS_SHADOW_MAP)
        s += "shadowmap pattern\n"
             "shadowterms 0 0 0 1  0 0 1 0  1 0 0 0  0 0 0 0  -1 -1 100 100 0 0 -100000\n";
    else if (m.Caps & CAPS_TEXELS8)
        s += "texture pattern p8\n";
    else if (m.Caps & CAPS_TEXELS32)
        s += "texture pattern a8r8g8b8\n";
    else if (m.Caps & CAPS_TEXTURED)
        s += std::string("texture pattern ") + target + "\n";
    s += "color FF8040\nblend 0.5 0.75 0.25\nrecord " + std::to_string(index) + "\n";
    s += "poly 2 2 0.5 0 0 1 ; 30 3 0.25 2 0 1 ; 28 22 0.5 2 2 0.5 ; 3 20 0.75 0 2 0.7\n";
    return s;
}

// Pixels and z entries that differ from the script's fill.
uint32_t Changed(CSurface& surface, uint32_t fill)
{
    uint32_t n = 0;
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
        {
            const uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
            uint32_t v = 0;
            for (uint32_t b = 0; b < surface.BytesPerPixel(); ++b)
                v |= uint32_t(p[b]) << (8 * b);
            n += v != fill;
        }
    return n;
}
} // namespace

TEST(RasterScript, EveryPortableRecordDraws)
{
    int drawn = 0;
    for (int index = 1; index < kModeCount; ++index)
    {
        const RasterMode& m = GetModeTable()[index];
        if ((m.Key & 0xFF) != CLASS_PORTABLE)
            continue;
        const bool sixteen = ((m.Key >> 8) & 0xFF) == (TARGET_R5G5B5 | TARGET_R5G6B5);
        for (const char* target : {TargetOf(m), sixteen ? "r5g5b5" : nullptr})
        {
            if (!target)
                continue;
            CRasterScript script(MakePicture);
            std::string error;
            ASSERT_TRUE(script.Run(ScriptFor(index, target), error)) << m.Name << ": " << error;
            ASSERT_EQ(script.Rasterizer().GetMode(), &m) << m.Name << " on " << target;
            const uint32_t fill = script.Target()->BytesPerPixel() == 2
                                      ? PackColor(script.Target()->format, 0xFF808080u) & 0xFFFF
                                      : PackColor(script.Target()->format, 0xFF808080u) &
                                            (script.Target()->BytesPerPixel() == 3 ? 0xFFFFFFu : 0xFFFFFFFFu);
            const uint32_t zFill = (m.Caps & CAPS_ZBUFFER16) ? 0 : 0x40000000;
            const bool depthOnly = !(m.Caps & (CAPS_TEXTURED | CAPS_SHADOW_MAP)) && !(m.Caps & CAPS_FLAT);
            // The polygon covers some 500 pixels; keyed texels and the shadow map's 16 x 16 leave some.
            if (depthOnly)
            {
                EXPECT_GT(Changed(*script.ZBuffer(), zFill), 100u) << m.Name;
            }
            else
            {
                EXPECT_GT(Changed(*script.Target(), fill), 100u) << m.Name << " on " << target;
            }
            if (!(m.Caps & CAPS_Z_TEST))
            {
                EXPECT_EQ(Changed(*script.ZBuffer(), zFill), 0u) << m.Name;
            }
            script.Finish();
            ++drawn;
        }
    }
    // The 100 records of 15/16-bit targets on both layouts, "ShadowFlatC" and the 32 of 24/32-bit ones.
    EXPECT_EQ(drawn, 200 + 1 + 32);
}

TEST(RasterScript, BadLinesAreNamed)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"zbuffer z32\n", "line 1: 'target' must come first"},
        {"target 8 8 r5g6b5\ntexture other p8\n", "line 2: other: no such picture"},
        {"target 8 8 r5g6b5\n\ntexture pattern p9\n", "line 3: bad texture format 'p9'"},
        {"# nothing\n", "no 'target' line"},
    };
    for (const auto& c : cases)
    {
        CRasterScript script(MakePicture);
        std::string error;
        EXPECT_FALSE(script.Run(c.text, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// A texture line replaces the texture (and the palette) before it whole: whatever came before,
// the polygon is drawn as if the last texture line were the only one, and the rasterizer never
// reads a texture or palette that a later line has let go of (the sanitizers check that).
TEST(RasterScript, ATextureLineReplacesWhatCameBeforeIt)
{
    int record = 0;
    for (int index = 1; index < kModeCount && !record; ++index)
    {
        const RasterMode& m = GetModeTable()[index];
        if ((m.Key & 0xFF) == CLASS_PORTABLE && (m.Caps & CAPS_TEXELS8) && !(m.Caps & CAPS_ZBUFFER16) &&
            std::string(TargetOf(m)) == "r5g6b5")
            record = index;
    }
    ASSERT_NE(record, 0);
    const std::string script = ScriptFor(record, "r5g6b5");
    const size_t texture = script.find("texture pattern p8\n");
    ASSERT_NE(texture, std::string::npos);
    auto draw = [&](const std::string& before, std::vector<uint8_t>& pixels) {
        CRasterScript run(MakePicture);
        std::string error;
        std::string text = script;
        text.insert(texture, before);
        ASSERT_TRUE(run.Run(text, error)) << error;
        ASSERT_EQ(run.Rasterizer().GetMode(), &GetModeTable()[record]);
        const CSurface& target = *run.Target();
        pixels.assign(target.pixels, target.pixels + size_t(target.pitch) * target.height * target.BytesPerPixel());
        run.Finish();
    };
    std::vector<uint8_t> alone;
    draw("", alone);
    const char* const befores[] = {
        "texture small p8\n",
        "texture pattern p8\n",
        "texture small p8\ntexture small p8\n",
        "texture small a8r8g8b8\ntexture small p8\n",
        "texture small p8\ntexture small r5g6b5\n",
        "texture small p8\nshadowmap small\n",
        "texture small p8\ntexture none\n",
    };
    for (const char* before : befores)
    {
        SCOPED_TRACE(before);
        std::vector<uint8_t> pixels;
        draw(before, pixels);
        EXPECT_EQ(pixels, alone);
    }
}

// A z-buffer line after drawing has begun gives the following polygons the new z-buffer; the one
// before is never written once it is gone.
TEST(RasterScript, AZBufferLineAfterDrawingServesTheFollowingPolygons)
{
    int record = 0;
    for (int index = 1; index < kModeCount && !record; ++index)
    {
        const RasterMode& m = GetModeTable()[index];
        if ((m.Key & 0xFF) == CLASS_PORTABLE && (m.Caps & CAPS_Z_TEST) && !(m.Caps & CAPS_ZBUFFER16) &&
            std::string(TargetOf(m)) == "r5g6b5")
            record = index;
    }
    ASSERT_NE(record, 0);
    const std::string script = ScriptFor(record, "r5g6b5");
    const std::string poly = script.substr(script.find("poly "));
    auto depths = [&](const std::string& text, std::vector<uint8_t>& z) {
        CRasterScript run(MakePicture);
        std::string error;
        ASSERT_TRUE(run.Run(text, error)) << error;
        const CSurface& buffer = *run.ZBuffer();
        z.assign(buffer.pixels, buffer.pixels + size_t(buffer.pitch) * buffer.height * buffer.BytesPerPixel());
        EXPECT_GT(Changed(*run.ZBuffer(), 0x40000000), 100u);
        run.Finish();
    };
    std::vector<uint8_t> once, again;
    depths(script, once);
    depths(script + "zbuffer z32 0x40000000\n" + poly, again);
    EXPECT_EQ(again, once);
}
