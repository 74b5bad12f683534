// Pixel formats: the small value record that describes every surface, display mode, texture
// and z-buffer format, the fixed table of 49 named formats, and the per-operation helpers that
// every pixel routine uses (colour packing, mask width and position, value conversion).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Format flag bits.
enum : uint32_t
{
    PF_FLAG_RGB = 0x1,
    PF_FLAG_YUV = 0x2,
    PF_FLAG_ALPHA = 0x4,
    PF_FLAG_DEPTH = 0x8,
    PF_FLAG_COMPRESSED = 0x10,
    PF_FLAG_FOURCC = 0x20,
    PF_FLAG_PALETTED = 0x40,
    PF_FLAG_INTENSITY = 0x80,
    PF_FLAG_LUMINANCE = 0x100,
    PF_FLAG_STENCIL = 0x200,
    PF_FLAG_BUMP = 0x400,
    PF_FLAG_INTEGER = 0x800,
};

// Ids of the table formats (143 to 147 do not exist).
enum PixelFormatId : uint32_t
{
    PF_UNKNOWN = 128,
    PF_PALETTE1 = 129,
    PF_PALETTE2 = 130,
    PF_PALETTE4 = 131,
    PF_PALETTE8 = 132,
    PF_PALETTE16 = 133,
    PF_R3G3B2 = 134,
    PF_B3G3R2 = 135,
    PF_R5G5B5 = 136,
    PF_B5G5R5 = 137,
    PF_R5G6B5 = 138,
    PF_B5G6R5 = 139,
    PF_A4R4G4B4 = 140,
    PF_R4G4B4A4 = 141,
    PF_A1R5G5B5 = 142,
    PF_R8G8B8 = 148,
    PF_B8G8R8 = 149,
    PF_X8R8G8B8 = 150,
    PF_X8B8G8R8 = 151,
    PF_R8G8B8X8 = 152,
    PF_B8G8R8X8 = 153,
    PF_A8R8G8B8 = 154,
    PF_A8B8G8R8 = 155,
    PF_R8G8B8A8 = 156,
    PF_B8G8R8A8 = 157,
    PF_L8 = 158,
    PF_A8L8 = 159,
    PF_L8A8 = 160,
    PF_D16 = 161,
    PF_D24 = 162,
    PF_D24X8 = 163,
    PF_X8D24 = 164,
    PF_D32 = 165,
    PF_Z16 = 166,
    PF_Z24 = 167,
    PF_Z32 = 168,
    PF_S8 = 169,
    PF_S16 = 170,
    PF_S24 = 171,
    PF_S32 = 172,
    PF_D15S1 = 173,
    PF_S1D15 = 174,
    PF_D24S8 = 175,
    PF_S8D24 = 176,
    PF_DXT1 = 177,
    PF_DXT2 = 178,
    PF_DXT3 = 179,
    PF_DXT4 = 180,
    PF_DXT5 = 181,
};

// A pixel format: seven unsigned 32-bit fields, copied and compared field by field. Masks are
// bit masks within the pixel value read as a little-endian integer of bitsPerPixel bits; each
// is one contiguous run of set bits or 0. For stencil formats redMask holds the stencil bits,
// for luminance formats blueMask the luminance bits, for depth formats alphaMask the depth bits.
struct CPixelFormat
{
    uint32_t flags = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t fourCC = 0; // first character in the lowest byte
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    constexpr CPixelFormat() = default;
    // Note the order: bits per pixel before the flags.
    constexpr CPixelFormat(uint32_t bits, uint32_t flagWord, uint32_t code, uint32_t red, uint32_t green,
                           uint32_t blue, uint32_t alpha)
        : flags(flagWord), bitsPerPixel(bits), fourCC(code), redMask(red), greenMask(green), blueMask(blue),
          alphaMask(alpha)
    {
    }

    // A copy of the table row with this id (the cleared format when no row has it).
    static CPixelFormat FromId(uint32_t id);

    // All seven fields 0: the "unknown" format.
    void Clear();
    // Copies the table row with that id; an id with no row leaves the record unchanged.
    CPixelFormat& SetFromId(uint32_t id);
    // The id of the first table row equal to this record; 128 when none is.
    uint32_t GetId() const;
    bool IsEqual(const CPixelFormat& other) const;
    // The table name, or a description built from the flags and masks.
    std::string GetDescription() const;

    bool IsRgb() const { return (flags & PF_FLAG_RGB) != 0; }
    bool HasAlpha() const { return (flags & PF_FLAG_ALPHA) != 0; }
    bool IsPaletted() const { return (flags & PF_FLAG_PALETTED) != 0; }
    bool IsDepth() const { return (flags & PF_FLAG_DEPTH) != 0; }
    // Bytes per pixel by integer division (0 below 8 bits).
    uint32_t BytesPerPixel() const { return bitsPerPixel / 8; }

    bool operator==(const CPixelFormat& other) const { return IsEqual(other); }
    bool operator!=(const CPixelFormat& other) const { return !IsEqual(other); }
};

// One row of the format table.
struct PixelFormatEntry
{
    uint32_t id;
    const char* name;
    CPixelFormat format;
};

// The 49 rows in their fixed order (row 0 is "unknown").
const PixelFormatEntry* GetPixelFormatTable();
size_t GetPixelFormatTableSize();

// Number of set bits in the lowest run of set bits (0 for 0).
int GetMaskWidth(uint32_t mask);
// Number of zero bits below the lowest set bit (0 for 0).
int GetMaskShift(uint32_t mask);

// value >> count for a positive count, value << -count for a negative one; shifts of 32 bits
// or more give 0.
uint32_t ShiftChannel(uint32_t value, int count);

// The pixel value of a 0xAARRGGBB colour: each channel keeps the top bits of its byte. A
// paletted format takes the value as the palette index unchanged; a format that is neither RGB
// nor alpha gives 0.
uint32_t PackColor(const CPixelFormat& format, uint32_t colour);

// One pixel value converted channel by channel (narrowing keeps the top bits, widening fills
// zeros; a channel missing on either side gives 0).
uint32_t ConvertPixelValue(const CPixelFormat& destination, const CPixelFormat& source, uint32_t value);
