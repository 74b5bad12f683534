/*
 * Reads a raster script: Run splits each line into words and RunLine dispatches on the first word,
 * with the larger commands handled by Texture, ShadowMap and Polygon. The reader owns every
 * surface it hands to the rasterizer and replaces one only after the rasterizer points at its
 * successor. A 'target' line must come before all others. A frame begins lazily at the first
 * polygon and lasts until Finish or a z-buffer change.
 */
#include "render3d/software/RasterScript.h"

#include "display/Draw.h"
#include "display/Surface.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace raster;

namespace
{
// A script name and the word it stands for.
struct NamedWord
{
    const char* name;
    uint32_t value;
};

// Processor class words, passed as they stand to SetProcessor by 'class' lines.
const NamedWord kClasses[] = {{"portable", 0x00000001}, {"mmx", 0x00800001}, {"p2", 0x00808001},
                              {"p3", 0x02C08001},       {"k6", 0x80800001}};
// Pixel format ids for 'target' and direct 'texture' lines.
const NamedWord kFormats[] = {{"r5g6b5", PF_R5G6B5},     {"r5g5b5", PF_R5G5B5},     {"a1r5g5b5", PF_A1R5G5B5},
                              {"r8g8b8", PF_R8G8B8},     {"x8r8g8b8", PF_X8R8G8B8}, {"a8r8g8b8", PF_A8R8G8B8},
                              {"z16", PF_Z16},           {"z32", PF_Z32}};

// Exact, case-sensitive linear search; value is left untouched when no name matches.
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

// An integer (decimal or 0x hexadecimal, signed) or a float; finite.
bool ParseNumber(const std::string& text, double& value)
{
    // Hex text goes through ParseWord, so its magnitude is limited to 32 bits and the sign is
    // applied afterwards: "-0x10" gives -16.
    if (text.empty())
        return false;
    const bool negative = text[0] == '-';
    const std::string body = (negative || text[0] == '+') ? text.substr(1) : text;
    uint32_t word;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
    {
        if (!CRasterScript::ParseWord(body, word))
            return false;
        value = negative ? -double(word) : double(word);
        return true;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod parses the whole signed text; rejecting trailing characters, an empty parse and
    // non-finite results turns "1x", "-" and "inf" into errors.
    return !errno && *end == 0 && end != text.c_str() && std::isfinite(value);
}

bool ParseInt(const std::string& text, int32_t& value)
{
    double d;
    // Only whole values in int32 range pass, so "1e3" gives 1000 but "3.5" fails.
    if (!ParseNumber(text, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    value = int32_t(d);
    return true;
}

// Exactly six hex digits with no prefix: "FF8000" gives 0xFF8000. The cast keeps isxdigit away
// from negative char values.
bool ParseColour(const std::string& text, uint32_t& rgb)
{
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    rgb = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// Stores the low BytesPerPixel bytes of an already packed value, lowest byte first.
void PutPixel(CSurface& surface, uint32_t x, uint32_t y, uint32_t value)
{
    uint8_t* out = surface.PixelAddress(int32_t(x), int32_t(y));
    for (uint32_t b = 0; b < surface.BytesPerPixel(); ++b)
        out[b] = uint8_t(value >> (8 * b));
}

// x AND (x - 1) is zero only for powers of two (48 AND 47 = 32 fails). The sides must also be at
// most 4096 and the RGBA buffer exactly four bytes per pixel.
bool PowersOfTwo(const RasterScriptPicture& p, const std::string& name, std::string& error)
{
    const bool fits = p.width && p.height && !(p.width & (p.width - 1)) && !(p.height & (p.height - 1)) &&
                      p.width <= 4096 && p.height <= 4096 && p.rgba.size() == size_t(p.width) * p.height * 4;
    if (!fits)
        error = name + ": the sides are not powers of two";
    return fits;
}
} // namespace

bool CRasterScript::ParseWord(const std::string& text, uint32_t& value)
{
    // A sign is refused because strtoull would silently wrap a negative number.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    // Only text longer than "0x" counts as hex, so "0x" alone is parsed as decimal and fails at
    // the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // Values above 32 bits are refused, so "4294967296" fails rather than wrapping to 0.
    if (errno || *end || end == text.c_str() + (hex ? 2 : 0) || v > 0xFFFFFFFFull)
        return false;
    value = uint32_t(v);
    return true;
}

bool CRasterScript::ClassByName(const std::string& name, uint32_t& features)
{
    return Lookup(kClasses, name, features);
}

bool CRasterScript::FormatByName(const std::string& name, uint32_t& id)
{
    return Lookup(kFormats, name, id);
}

// Splits on blanks, then splits each ';' out as its own word. For example "1 2;3" gives "1", "2",
// ";", "3", and ";;" gives two ";" words.
std::vector<std::string> CRasterScript::SplitLine(std::string line)
{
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
    return w;
}

bool CRasterScript::Run(const std::string& text, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment-only lines are still counted, so "line N" matches the script text.
        ++number;
        const std::vector<std::string> w = SplitLine(line);
        if (w.empty())
            continue;
        std::string message;
        if (!RunLine(w, message))
        {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
    }
    // A script with no commands at all fails here too.
    if (!m_Target)
    {
        error = "no 'target' line";
        return false;
    }
    return true;
}

void CRasterScript::Finish()
{
    if (m_FrameBegun)
        m_Rasterizer.EndFrame();
    m_FrameBegun = false;
}

bool CRasterScript::Texture(const std::vector<std::string>& w, std::string& error)
{
    // Both rasterizer pointers are cleared before the owning surfaces are freed, so the rasterizer
    // never holds a dangling surface.
    if (w.size() == 2 && w[1] == "none")
    {
        m_Rasterizer.SetTexture(nullptr);
        m_Rasterizer.SetPalette(nullptr);
        m_Texture.reset();
        m_Paletted.reset();
        return true;
    }
    if (w.size() != 3)
    {
        error = "'texture' takes FILE FORMAT or none";
        return false;
    }
    uint32_t id = 0;
    const bool paletted = w[2] == "p8";
    // Direct textures accept only r5g6b5, r5g5b5 and a8r8g8b8; "p8" selects the paletted path.
    if (!paletted && (!Lookup(kFormats, w[2], id) || (id != PF_R5G6B5 && id != PF_R5G5B5 && id != PF_A8R8G8B8)))
    {
        error = "bad texture format '" + w[2] + "'";
        return false;
    }
    RasterScriptPicture picture;
    if (!m_Loader(w[1], paletted, picture, error) || !PowersOfTwo(picture, w[1], error))
        return false;
    if (paletted)
    {
        // The loader must have filled one index per pixel for a p8 picture.
        if (picture.indices.size() != size_t(picture.width) * picture.height)
        {
            error = w[1] + ": not a colour-mapped picture";
            return false;
        }
        // The block is made for the target's format: its colours are the target's pixels.
        auto block = std::make_unique<CPalettedTexture>(picture.indices.data(), picture.width, picture.height,
                                                        picture.palette, m_Target->format);
        // The texture and palette the rasterizer holds stay alive until it holds the new ones.
        const auto oldTexture = std::move(m_Texture);
        const auto oldBlock = std::move(m_Paletted);
        // The direct texture is dropped too, so m_Texture is empty while a paletted texture is
        // set.
        m_Paletted = std::move(block);
        m_Rasterizer.SetTexture(&m_Paletted->Texture());
        m_Rasterizer.SetPalette(&m_Paletted->Palette());
        return true;
    }
    const CPixelFormat format = CPixelFormat::FromId(id);
    auto texture = std::make_unique<CBufferSurface>(picture.width, picture.height, format);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
            // Reorders RGBA bytes into 0xAARRGGBB for PackColor; bytes 10 20 30 FF give
            // 0xFF102030.
            const uint32_t argb = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            PutPixel(*texture, x, y, PackColor(format, argb));
        }
    const auto old = std::move(m_Texture);
    m_Texture = std::move(texture);
    m_Rasterizer.SetTexture(m_Texture.get());
    return true;
}

bool CRasterScript::ShadowMap(const std::vector<std::string>& w, std::string& error)
{
    RasterScriptPicture picture;
    // w[1] exists because RunLine checks the argument count first.
    if (!m_Loader(w[1], false, picture, error) || !PowersOfTwo(picture, w[1], error))
        return false;
    auto map = std::make_unique<CBufferSurface>(picture.width, picture.height, CPixelFormat::FromId(PF_Z16));
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            PutPixel(*map, x, y, uint32_t(picture.rgba[(size_t(y) * picture.width + x) * 4]) * 256);
    const auto old = std::move(m_ShadowMap);
    m_ShadowMap = std::move(map);
    // The shadow map takes the texture slot, while m_Texture and m_Paletted keep their surfaces.
    m_Rasterizer.SetTexture(m_ShadowMap.get());
    return true;
}

bool CRasterScript::Polygon(const std::vector<std::string>& w, std::string& error)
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
    // Frame setup is deferred to the first polygon. Without a viewport line the viewport is the
    // whole target, and the z-buffer may still be null.
    if (!m_FrameBegun)
    {
        if (!m_ViewportSet)
            m_Viewport = CScreenRect(0, 0, int32_t(m_Target->width) - 1, int32_t(m_Target->height) - 1);
        m_Rasterizer.SetViewport(m_Viewport);
        m_Rasterizer.SetTarget(m_Target.get());
        m_Rasterizer.SetZBuffer(m_ZBuffer.get());
        m_Rasterizer.BeginFrame();
        m_FrameBegun = true;
    }
    RasterState& s = g_RasterState;
    // Each polygon refills the buffer from slot 0; U and V are written into the slot at the cursor
    // before PushVertex receives the position.
    s.VertexCursor = s.VertexBuffer;
    for (const std::vector<double>& v : vertices)
    {
        s.VertexCursor->U = float(v[3]);
        s.VertexCursor->V = float(v[4]);
        const float terms[3] = {0.0f, 0.0f, float(v[5])};
        m_Rasterizer.SetVertexColor(terms);
        // Position order is X, Y, a zero, then W.
        const float position[4] = {float(v[0]), float(v[1]), 0.0f, float(v[2])};
        m_Rasterizer.PushVertex(position);
    }
    m_Rasterizer.DrawPolygon();
    return true;
}

bool CRasterScript::RunLine(const std::vector<std::string>& w, std::string& error)
{
    const std::string& op = w[0];
    // Counts the arguments after the command word against the range lo to hi, setting the message
    // when it fails.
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
        // Width and height must be 1 to 4096. An absent colour fills the target with opaque black.
        if (!need(3, 4))
            return false;
        if (m_Target)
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
        m_Target = std::make_unique<CBufferSurface>(uint32_t(width), uint32_t(height), CPixelFormat::FromId(id));
        FillSurface(*m_Target, 0xFF000000u | rgb);
        m_Rasterizer.SetTarget(m_Target.get());
        // The same word as "portable" in kClasses, so each script starts in the portable class.
        m_Rasterizer.SetProcessor(0x00000001);
        return true;
    }
    // Every command after this point needs a target.
    if (!m_Target)
    {
        error = "'target' must come first";
        return false;
    }
    if (op == "zbuffer")
    {
        uint32_t value = 0;
        // The fill value defaults to 0. The error.empty() test keeps need's own message when the
        // argument count was the failure.
        if (!need(1, 2) || (w[1] != "z32" && w[1] != "z16") || (w.size() > 2 && !ParseWord(w[2], value)))
        {
            error = error.empty() ? "bad zbuffer" : error;
            return false;
        }
        auto zbuffer = std::make_unique<CBufferSurface>(m_Target->width, m_Target->height,
                                                        CPixelFormat::FromId(w[1] == "z32" ? PF_Z32 : PF_Z16));
        for (uint32_t y = 0; y < zbuffer->height; ++y)
            for (uint32_t x = 0; x < zbuffer->width; ++x)
                PutPixel(*zbuffer, x, y, value);
        // A frame holds the z-buffer it began with: the frame ends before that one goes, and the
        // next polygon begins one with the new z-buffer.
        Finish();
        const auto old = std::move(m_ZBuffer);
        m_ZBuffer = std::move(zbuffer);
        m_Rasterizer.SetZBuffer(m_ZBuffer.get());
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
        m_Rasterizer.SetProcessor(word);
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
        // The four numbers are taken, in order, as top, bottom, right and left.
        m_Viewport.top = v[0];
        m_Viewport.bottom = v[1];
        m_Viewport.right = v[2];
        m_Viewport.left = v[3];
        // Marks the viewport as set so the lazy frame start does not replace it with the full
        // target.
        m_ViewportSet = true;
        m_Rasterizer.SetViewport(m_Viewport);
        return true;
    }
    if (op == "texture")
        return Texture(w, error);
    if (op == "shadowmap")
        return need(1, 1) && ShadowMap(w, error);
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
        // Passes the 23 numbers as an array, then elements 16 to 21 individually and element 22
        // truncated to an integer.
        m_Rasterizer.SetShadowTerms(v, v[16], v[17], v[18], v[19], v[20], v[21], TruncPortable(v[22]));
        return true;
    }
    if (op == "color" || op == "key")
    {
        uint32_t rgb;
        if (!need(1, 1) || !ParseColour(w[1], rgb))
        {
            // When need fails the message is already set, so the ternary never reads a missing
            // w[1].
            error = error.empty() ? "bad colour '" + w[1] + "'" : error;
            return false;
        }
        // Both colours are given an opaque alpha before they are passed on.
        if (op == "color")
            m_Rasterizer.SetColor(0xFF000000u | rgb);
        else
            m_Rasterizer.SetColorKey(0xFF000000u | rgb);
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
        m_Rasterizer.SetColorKeyIndex(index);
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
        // Only three factors come from the script; the fourth is always 0.
        m_Rasterizer.SetBlendFactors(float(f[0]), float(f[1]), float(f[2]), 0.0f);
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
        m_Rasterizer.Select(caps);
        // Records the selected record as its index and quoted name, for example 12 "NAME" followed
        // by a new line.
        m_Printed += std::to_string(ModeNumber(m_Rasterizer.GetMode())) + " \"" + m_Rasterizer.GetMode()->Name + "\"\n";
        return true;
    }
    if (op == "record")
    {
        int32_t index;
        // The index must lie between 0 and kModeCount - 1.
        if (!need(1, 1) || !ParseInt(w[1], index) || index < 0 || index >= kModeCount)
        {
            error = error.empty() ? "bad record index" : error;
            return false;
        }
        const RasterMode& m = GetModeTable()[index];
        // Requests the record by its own caps and key instead of by a caps word from the script.
        m_Rasterizer.SelectMode(m.Caps, m.Key);
        return true;
    }
    if (op == "poly")
        return Polygon(w, error);
    error = "unknown line '" + op + "'";
    return false;
}
