// A text script of rasterizer calls, line by line: the target and z-buffer, the processor class,
// viewport, textures (16- and 32-bit texels, paletted textures made by CPalettedTexture, z16
// shadow maps), shadow terms, colours, keys, blend factors, mode requests and polygons drawn
// through the selected mode. datatool raster-draw runs such scripts; the tests and the rasterizer's
// fuzz target run them through this same reader.
//
// Blanks separate the words of a line, '#' starts a comment, ';' separates the vertices of a
// polygon (also touching a number); numbers are decimal or 0x hexadecimal integers, or floats.
// Pictures are asked of the caller's loader by name, so that the reader itself reads no file.
#pragma once
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/SoftRasterizer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RasterScriptPicture
{
    uint32_t width = 0, height = 0;      // powers of two
    std::vector<uint8_t> rgba;           // red, green, blue, alpha per pixel, top row first
    std::vector<uint8_t> indices;        // paletted pictures: the colour-map index of each pixel
    uint32_t palette[256] = {};          // paletted pictures: 0xAARRGGBB per index
};

class CRasterScript
{
  public:
    // Fills the picture named in a script line (indexed: its colour-map indices and palette are
    // wanted too); false with a message when there is no such picture.
    using PictureLoader =
        std::function<bool(const std::string& name, bool indexed, RasterScriptPicture& out, std::string& error)>;

    explicit CRasterScript(PictureLoader loader) : m_Loader(std::move(loader)) {}
    CRasterScript(const CRasterScript&) = delete;
    CRasterScript& operator=(const CRasterScript&) = delete;

    // Runs the whole text; false with "line N: message" at the first bad line. Lines before it
    // have run. What "mode" lines print (INDEX "NAME" and a new line) is kept in Printed().
    bool Run(const std::string& text, std::string& error);
    // Ends the frame if one was begun.
    void Finish();

    // One line's words; false with the message.
    bool RunLine(const std::vector<std::string>& words, std::string& error);

    CSurface* Target() { return m_Target.get(); }
    CSurface* ZBuffer() { return m_ZBuffer.get(); }
    CSoftRasterizer& Rasterizer() { return m_Rasterizer; }
    const std::string& Printed() const { return m_Printed; }

    // The words of a line, comments removed and ';' split off.
    static std::vector<std::string> SplitLine(std::string line);
    // The names of the script and of datatool raster-select.
    static bool ClassByName(const std::string& name, uint32_t& features);
    static bool FormatByName(const std::string& name, uint32_t& id);
    // A decimal or 0x hexadecimal unsigned 32-bit integer.
    static bool ParseWord(const std::string& text, uint32_t& value);

  private:
    bool Texture(const std::vector<std::string>& w, std::string& error);
    bool ShadowMap(const std::vector<std::string>& w, std::string& error);
    bool Polygon(const std::vector<std::string>& w, std::string& error);

    PictureLoader m_Loader;
    CSoftRasterizer m_Rasterizer;
    std::unique_ptr<CBufferSurface> m_Target, m_ZBuffer, m_Texture, m_ShadowMap;
    std::unique_ptr<CPalettedTexture> m_Paletted;
    bool m_ViewportSet = false;
    CScreenRect m_Viewport;
    bool m_FrameBegun = false;
    std::string m_Printed;
};
