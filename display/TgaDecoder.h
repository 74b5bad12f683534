// TGA pictures: the screen mask of the core, the pictures scripts create and the textures of
// the 3D render context. An 18-byte header, an image ID, an optional colour map, then pixels:
// 8-bit colour-mapped, 15-, 16-, 24- and 32-bit, raw or run-length encoded, rows top-down or
// bottom-up.
//
// TgaDecoder reads them through the checked reader into surfaces that the caller makes from the
// header (CheckHeader first says whether the header can be decoded from what the source holds,
// so that no surface is made for a size the data cannot fill). TgaEncoder writes every form the
// decoder reads; the tools and tests make their pictures with it.
#pragma once
#include "display/PixelFormat.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

class CReader;
class CSurface;
class CMemorySurface;

enum TgaImageType : uint8_t
{
    TGA_COLOR_MAPPED = 1,
    TGA_TRUE_COLOR = 2,
    TGA_COLOR_MAPPED_RLE = 9,
    TGA_TRUE_COLOR_RLE = 10,
};

enum : uint8_t
{
    TGA_TOP_ROW_FIRST = 0x20, // image descriptor bit
};

enum : uint32_t
{
    TGA_HEADER_SIZE = 18,
};

struct TgaHeader
{
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

namespace TgaDecoder
{
// Reads the 18 header bytes, then passes over the image ID. False when the source is shorter.
bool ReadHeader(CReader& in, TgaHeader& header);
// Reads the 18 header bytes from a runtime-library file at its position (the image ID is not
// passed over).
bool ReadHeaderFromFile(FILE* file, TgaHeader& header);

// The decoded picture's format: 132 "palette8" for 8 bits, 133 "palette16" for 15 or 16 bits
// with a colour map (else 136 "r5g5b5"), 148 "r8g8b8", 154 "a8r8g8b8"; an empty format for
// any other depth.
CPixelFormat GetPixelFormat(const TgaHeader& header);
// The colour map's format by its entry size: 134 "r3g3b2", 136 "r5g5b5", 148, 154 or empty.
CPixelFormat GetPaletteFormat(const TgaHeader& header);
// Bytes a pixel takes in the file (15-bit pixels take two).
uint32_t StoredBytesPerPixel(const TgaHeader& header);
bool IsColorMapped(const CPixelFormat& format);

// Whether the picture can be decoded from the reader's position (just after the header): a
// size that is not zero, a known depth and image type, a colour map that colour-mapped pixels
// can use (present, not empty, first index within it), and enough data for the size (raw rows
// whole; a run-length picture at most 128 pixels per packet). False with the reason otherwise.
bool CheckHeader(const CReader& in, const TgaHeader& header, std::string* reason = nullptr);

// Reads the colour map of a colour-mapped picture (types 1 and 9): (length - first index)
// entries into the palette surface's entries from entry (first index) on. Other types read
// nothing and answer true.
bool ReadPalette(CReader& in, const TgaHeader& header, CSurface& palette);
// Reads the pixels into a surface of at least the header's size in the picture format (locked
// by the caller or here). A run-length stream that ends early leaves the rest zero. False for
// an image type that is not decoded, a surface that does not fit, or raw rows that cannot be read.
bool Decode(CReader& in, const TgaHeader& header, CSurface& surface);
// The same from a runtime-library file at its position (left after the pixels).
bool DecodeFromFile(FILE* file, const TgaHeader& header, CSurface& surface);

// Header, then the picture into a memory surface made from the header (and, with the palette
// form, its colour map into a palette surface of colour-map length x 1).
bool Load(CReader& in, CMemorySurface& surface);
bool LoadWithPalette(CReader& in, CMemorySurface& surface, CMemorySurface& palette);

// Writes a surface as a true-colour TGA, top row first: 32-bit "a8r8g8b8" from surfaces of 24
// bits or more, 16-bit "r5g5b5" from the others.
bool Write(std::ostream& out, CSurface& surface);

// The picture expanded to 8-bit red, green, blue, alpha bytes (top row first): channels widened
// with zero low bits, alpha 255 where the format has none, a colour-map index past the map
// transparent black. The tools' "tga-decode" prints this.
bool DecodeToRgba(CReader& in, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba, std::string* reason);
} // namespace TgaDecoder

// The writer of every form the decoder reads.
struct TgaPicture
{
    uint8_t imageType = TGA_TRUE_COLOR;
    uint8_t pixelDepth = 32;
    uint8_t descriptor = TGA_TOP_ROW_FIRST; // rows are given top first; written bottom first without it
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;   // stored bytes of each pixel, top row first, rows packed
    std::vector<uint8_t> id;       // the image ID
    uint8_t colorMapType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    std::vector<uint8_t> colorMap; // the stored entries, written as they are
};

namespace TgaEncoder
{
// The file's bytes; run-length types pack the whole picture as one stream of packets, which
// cross row ends.
bool Encode(const TgaPicture& picture, std::vector<uint8_t>& output);
} // namespace TgaEncoder
