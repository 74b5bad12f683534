// Device contexts whose drawing goes to a device instead of pixels (a printer's pages).
//
// The text services lay the text out as they do for pixels (the same fonts, metrics and
// glyph places) and hand the device whole runs of glyphs with their characters, the fills
// and the pictures; the device records them in its own units. Only platform/ implements one.
#pragma once
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi
{
// One line of glyphs of one font, placed in device units.
struct GlyphRun
{
    std::string fontFile;   // the font file and the face in it
    int faceIndex = 0;
    double emSize = 0;      // pixels (device units) per em, vertically
    double emSizeX = 0;     // horizontally
    bool syntheticBold = false;
    bool syntheticItalic = false;
    COLORREF colour = 0;
    std::vector<uint32_t> glyphs;
    std::vector<double> x;  // pen position of each glyph
    double baseline = 0;
    std::string utf8;       // the characters of the run (empty for glyph indices)
    // Per glyph, the bytes of utf8 it stands for (empty with an empty utf8).
    std::vector<int> clusterBytes;
};

class Device
{
public:
    virtual ~Device() = default;
    // GetDeviceCaps.
    virtual int Caps(int index) const = 0;
    // Fills left..right-1 x top..bottom-1.
    virtual void Fill(const RECT& box, COLORREF colour) = 0;
    // Draws the glyphs; clip (may be null) limits them.
    virtual void Text(const GlyphRun& run, const RECT* clip) = 0;
    // Draws a picture of width x height pixels (0x00RRGGBB, top-down rows) into dest, stretched;
    // a destination with a negative size is mirrored. False when it cannot.
    virtual bool Picture(const RECT& dest, const uint32_t* pixels, int width, int height) = 0;
};

// A device context over a device (null device: null). The device context owns it: DeleteDC
// deletes it.
HDC CreateDeviceDC(std::unique_ptr<Device> device);
// The device of a device context (null for others).
Device* DeviceOf(HDC dc);
} // namespace gdi
