// Draws the input's polygons through the software rasterizer. An input that starts with "target"
// is a script of rasterizer calls, run by the reader of datatool raster-draw (its pictures made
// here: "WxH" names a picture of that size, anything else one of 16 x 16). Any other input is
// binary: a processor class, a target format, a viewport (possibly larger than the target, or
// empty), the kind of texture (16- or 32-bit texels, a paletted texture with its colour block, or
// a z16 shadow map with shadow terms), then mode requests and polygons of arbitrary floats (huge,
// NaN, degenerate, off screen), into a target and a z-buffer framed by guard bytes. Any write
// outside the surfaces aborts.
#include "display/Surface.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/RasterScript.h"
#include "render3d/software/SoftRasterizer.h"

#include <string>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class Input
{
  public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    float Float()
    {
        const uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

constexpr uint8_t kGuard = 0x5A;
constexpr uint32_t kGuardPixels = 8;

// A surface whose rows have guard pixels on both sides and guard rows above and below.
struct Guarded
{
    std::vector<uint8_t> block;
    CBufferSurface surface;
    size_t rowBytes = 0, first = 0;

    Guarded(uint32_t width, uint32_t height, const CPixelFormat& format)
    {
        const uint32_t bytes = format.bitsPerPixel / 8;
        const uint32_t pitch = width + 2 * kGuardPixels;
        rowBytes = size_t(pitch) * bytes;
        block.assign(rowBytes * (height + 2 * kGuardPixels), kGuard);
        first = rowBytes * kGuardPixels + kGuardPixels * bytes;
        surface.Initialize(width, height, format, block.data() + first);
        surface.pitch = int32_t(pitch);
    }

    void Check() const
    {
        const size_t rowPixels = size_t(surface.width) * (surface.format.bitsPerPixel / 8);
        for (size_t i = 0; i < block.size(); ++i)
        {
            const bool inside = i >= first && (i - first) / rowBytes < surface.height && (i - first) % rowBytes < rowPixels;
            if (!inside && block[i] != kGuard)
                std::abort();
        }
    }
};

const uint32_t kClassWords[] = {0x00000000, 0x00000001, 0x00800001, 0x00808001, 0x02C08001, 0x80800001};
const uint32_t kTargetFormats[] = {PF_R5G6B5, PF_R5G5B5, PF_A1R5G5B5, PF_R8G8B8, PF_X8R8G8B8, PF_PALETTE8};

// Script pictures: "WxH" (sides of 1 to 64) or 16 x 16, a pattern of eight indices and colours.
bool MakePicture(const std::string& name, bool, RasterScriptPicture& p, std::string&)
{
    unsigned w = 16, h = 16;
    if (std::sscanf(name.c_str(), "%ux%u", &w, &h) != 2 || w < 1 || h < 1 || w > 64 || h > 64)
        w = h = 16;
    p.width = w;
    p.height = h;
    for (uint32_t k = 0; k < 256; ++k)
        p.palette[k] = 0xFF000000u | (k * 0x2F1B07u);
    for (uint32_t i = 0; i < w * h; ++i)
    {
        const uint32_t k = (i * 5 + i / w) % 8, c = p.palette[k];
        p.indices.push_back(uint8_t(k));
        for (int shift : {16, 8, 0, 24})
            p.rgba.push_back(uint8_t(c >> shift));
    }
    return true;
}

int RunScript(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CRasterScript script(MakePicture);
    std::string error;
    script.Run(std::string(reinterpret_cast<const char*>(data), size), error);
    script.Finish();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 6 && std::memcmp(data, "target", 6) == 0)
        return RunScript(data, size);
    Input in(data, size);
    const uint32_t width = 1 + in.Byte() % 64, height = 1 + in.Byte() % 64;
    Guarded target(width, height, CPixelFormat::FromId(kTargetFormats[in.Byte() % 6]));
    Guarded zbuffer(width, height, CPixelFormat::FromId(in.Byte() % 2 ? PF_Z32 : PF_Z16));
    CBufferSurface texture16(16, 16, CPixelFormat::FromId(PF_R5G6B5));
    CBufferSurface texture32(16, 16, CPixelFormat::FromId(PF_A8R8G8B8));
    CBufferSurface shadowMap(16, 16, CPixelFormat::FromId(PF_Z16));
    for (uint32_t i = 0; i < 256; ++i)
    {
        reinterpret_cast<uint16_t*>(texture16.pixels)[i] = uint16_t(i * 0x9E37);
        reinterpret_cast<uint32_t*>(texture32.pixels)[i] = i * 0x9E3779B9u;
        reinterpret_cast<uint16_t*>(shadowMap.pixels)[i] = uint16_t(i * 0x9E37);
    }
    uint8_t indices[256];
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
    {
        indices[i] = uint8_t(i * 7);
        palette[i] = i * 0x010305u;
    }

    CSoftRasterizer r;
    r.SetProcessor(kClassWords[in.Byte() % 6]);
    CScreenRect viewport;
    viewport.top = int16_t(in.Byte() | in.Byte() << 8);
    viewport.bottom = int16_t(in.Byte() | in.Byte() << 8);
    viewport.right = int16_t(in.Byte() | in.Byte() << 8);
    viewport.left = int16_t(in.Byte() | in.Byte() << 8);
    r.SetViewport(viewport);
    r.SetTarget(&target.surface);
    r.SetZBuffer(&zbuffer.surface);
    // The texture kind.
    CPalettedTexture paletted(indices, 16, 16, palette, target.surface.format);
    switch (in.Byte() % 4)
    {
    case 0: r.SetTexture(&texture16); break;
    case 1: r.SetTexture(&texture32); break;
    case 2:
        r.SetTexture(&paletted.Texture());
        r.SetPalette(&paletted.Palette());
        r.SetColorKeyIndex(in.Byte());
        break;
    default:
    {
        r.SetTexture(&shadowMap);
        float terms[23];
        for (float& t : terms)
            t = in.Float();
        r.SetShadowTerms(terms, terms[16], terms[17], terms[18], terms[19], terms[20], terms[21], int32_t(in.Word()));
        break;
    }
    }
    r.SetBlendFactors(in.Float(), in.Float(), in.Float(), 0.0f);
    r.BeginFrame();

    raster::RasterState& s = raster::g_RasterState;
    for (int polygons = 0; in.More() && polygons < 64; ++polygons)
    {
        const uint8_t op = in.Byte();
        if (op & 1)
            r.Select(in.Word());
        if (op & 2)
        {
            const raster::RasterMode& m = raster::GetModeTable()[in.Word() % raster::kModeCount];
            r.SelectMode(m.Caps, m.Key);
        }
        const int count = in.Byte() % 12;
        s.VertexCursor = s.VertexBuffer;
        for (int k = 0; k < count; ++k)
        {
            s.VertexCursor->U = in.Float();
            s.VertexCursor->V = in.Float();
            const float terms[3] = {0.0f, 0.0f, in.Float()};
            r.SetVertexColor(terms);
            const float vertex[4] = {in.Float(), in.Float(), 0.0f, in.Float()};
            r.PushVertex(vertex);
        }
        r.DrawPolygon();
    }
    r.EndFrame();
    target.Check();
    zbuffer.Check();
    return 0;
}
