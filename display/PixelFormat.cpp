/*
 * Holds the table of named pixel formats, the record operations that look rows up by id or by
 * exact field match, and the bit helpers that pack colours and convert pixel values. Lookups by id
 * scan for the row's id field, and lookups by format compare all seven fields through IsEqual.
 * GetDescription falls back to text built from the fields when no row matches. PackColor and
 * ConvertPixelValue both place each channel with GetMaskShift and GetMaskWidth and move it with
 * ShiftChannel.
 */
#include "display/PixelFormat.h"

#include <cstdio>

namespace
{
// Puts the first character in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Rows list the flags before the bits, while the CPixelFormat constructor takes the bits first;
// the macro swaps them.
#define ROW(id, name, flags, bits, fourcc, r, g, b, a) \
    { id, name, CPixelFormat(bits, flags, fourcc, r, g, b, a) }

// The rows are not sorted by id (173 to 176 come out of order), so every lookup scans for the id
// field instead of indexing by position.
constexpr PixelFormatEntry kTable[] = {
    ROW(128, "unknown", 0, 0, 0, 0, 0, 0, 0),
    ROW(129, "palette1", 0x40, 1, 0, 0, 0, 0, 0),
    ROW(130, "palette2", 0x40, 2, 0, 0, 0, 0, 0),
    ROW(131, "palette4", 0x40, 4, 0, 0, 0, 0, 0),
    ROW(132, "palette8", 0x40, 8, 0, 0, 0, 0, 0),
    ROW(133, "palette16", 0x40, 16, 0, 0, 0, 0, 0),
    ROW(134, "r3g3b2", 0x1, 8, 0, 0xE0, 0x1C, 0x3, 0),
    ROW(135, "b3g3r2", 0x1, 8, 0, 0x3, 0x1C, 0xE0, 0),
    ROW(136, "r5g5b5", 0x1, 16, 0, 0x7C00, 0x3E0, 0x1F, 0),
    ROW(137, "b5g5r5", 0x1, 16, 0, 0x1F, 0x3E0, 0x7C00, 0),
    ROW(138, "r5g6b5", 0x1, 16, 0, 0xF800, 0x7E0, 0x1F, 0),
    ROW(139, "b5g6r5", 0x1, 16, 0, 0x1F, 0x7E0, 0xF800, 0),
    ROW(140, "a4r4g4b4", 0x5, 16, 0, 0xF00, 0xF0, 0xF, 0xF000),
    ROW(141, "r4g4b4a4", 0x5, 16, 0, 0xF000, 0xF00, 0xF0, 0xF),
    ROW(142, "a1r5g5b5", 0x5, 16, 0, 0x7C00, 0x3E0, 0x1F, 0x8000),
    ROW(148, "r8g8b8", 0x1, 24, 0, 0xFF0000, 0xFF00, 0xFF, 0),
    ROW(149, "b8g8r8", 0x1, 24, 0, 0xFF, 0xFF00, 0xFF0000, 0),
    ROW(150, "x8r8g8b8", 0x1, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0),
    ROW(151, "x8b8g8r8", 0x1, 32, 0, 0xFF, 0xFF00, 0xFF0000, 0),
    ROW(152, "r8g8b8x8", 0x1, 32, 0, 0xFF000000, 0xFF0000, 0xFF00, 0),
    ROW(153, "b8g8r8x8", 0x1, 32, 0, 0xFF00, 0xFF0000, 0xFF000000, 0),
    ROW(154, "a8r8g8b8", 0x5, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
    ROW(155, "a8b8g8r8", 0x5, 32, 0, 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
    ROW(156, "r8g8b8a8", 0x5, 32, 0, 0xFF000000, 0xFF0000, 0xFF00, 0xFF),
    ROW(157, "b8g8r8a8", 0x5, 32, 0, 0xFF00, 0xFF0000, 0xFF000000, 0xFF),
    ROW(158, "l8", 0x100, 8, 0, 0, 0, 0xFF, 0),
    ROW(159, "a8l8", 0x104, 16, 0, 0, 0, 0xFF, 0xFF00),
    ROW(160, "l8a8", 0x104, 16, 0, 0, 0, 0xFF00, 0xFF),
    ROW(161, "d16", 0x8, 16, 0, 0, 0, 0, 0xFFFF),
    ROW(162, "d24", 0x8, 24, 0, 0, 0, 0, 0xFFFFFF),
    ROW(163, "d24x8", 0x8, 32, 0, 0, 0, 0, 0xFFFFFF00),
    ROW(164, "x8d24", 0x8, 32, 0, 0, 0, 0, 0xFFFFFF),
    ROW(165, "d32", 0x8, 32, 0, 0, 0, 0, 0xFFFFFFFF),
    ROW(166, "z16", 0x808, 16, 0, 0, 0, 0, 0xFFFF),
    ROW(167, "z24", 0x808, 24, 0, 0, 0, 0, 0xFFFFFF),
    ROW(168, "z32", 0x808, 32, 0, 0, 0, 0, 0xFFFFFFFF),
    ROW(169, "s8", 0x200, 8, 0, 0xFF, 0, 0, 0),
    ROW(170, "s16", 0x200, 16, 0, 0xFFFF, 0, 0, 0),
    ROW(171, "s24", 0x200, 24, 0, 0xFFFFFF, 0, 0, 0),
    ROW(172, "s32", 0x200, 32, 0, 0xFFFFFFFF, 0, 0, 0),
    ROW(175, "d24s8", 0x208, 32, 0, 0xFF, 0, 0, 0xFFFFFF00),
    ROW(176, "s8d24", 0x208, 32, 0, 0xFF000000, 0, 0, 0xFFFFFF),
    ROW(174, "s1d15", 0x208, 16, 0, 0x8000, 0, 0, 0x7FFF),
    ROW(173, "d15s1", 0x208, 16, 0, 0x1, 0, 0, 0xFFFE),
    ROW(177, "dxt1", 0x20, 0, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0),
    ROW(178, "dxt2", 0x20, 0, FourCC('D', 'X', 'T', '2'), 0, 0, 0, 0),
    ROW(179, "dxt3", 0x20, 0, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0),
    ROW(180, "dxt4", 0x20, 0, FourCC('D', 'X', 'T', '4'), 0, 0, 0, 0),
    ROW(181, "dxt5", 0x20, 0, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0),
};
#undef ROW

constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);
static_assert(kTableSize == 49, "the format table has 49 rows");

// Word i names flag bit 1 << i, in the order of the PF_FLAG values, and each ends in a space so
// the words join directly.
const char* const kFlagWords[12] = {"rgb ",        "yuv ",     "alpha ",     "depth ",
                                    "compressed ", "fourcc ",  "paletted ",  "intensity ",
                                    "luminance ",  "stencil ", "bump ",      "integer "};

const PixelFormatEntry* FindRow(const CPixelFormat& format)
{
    for (const PixelFormatEntry& row : kTable)
        if (row.format.IsEqual(format))
            return &row;
    return nullptr;
}
} // namespace

CPixelFormat CPixelFormat::FromId(uint32_t id)
{
    CPixelFormat format;
    format.SetFromId(id);
    return format;
}

void CPixelFormat::Clear()
{
    *this = CPixelFormat();
}

CPixelFormat& CPixelFormat::SetFromId(uint32_t id)
{
    for (const PixelFormatEntry& row : kTable)
        if (row.id == id)
        {
            *this = row.format;
            break;
        }
    return *this;
}

uint32_t CPixelFormat::GetId() const
{
    const PixelFormatEntry* row = FindRow(*this);
    return row ? row->id : uint32_t(PF_UNKNOWN);
}

bool CPixelFormat::IsEqual(const CPixelFormat& o) const
{
    return flags == o.flags && bitsPerPixel == o.bitsPerPixel && fourCC == o.fourCC && redMask == o.redMask &&
           greenMask == o.greenMask && blueMask == o.blueMask && alphaMask == o.alphaMask;
}

std::string CPixelFormat::GetDescription() const
{
    // A record equal to a row gets just that row's name; any other record gets the first row's
    // name, "unknown", followed by its fields.
    if (const PixelFormatEntry* row = FindRow(*this))
        return row->name;

    char text[256];
    // FourCC formats print their code as four characters, lowest byte first, in place of the flag
    // words.
    if (flags & PF_FLAG_FOURCC)
    {
        std::snprintf(text, sizeof text, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", kTable[0].name,
                      int(bitsPerPixel), char(fourCC & 0xFF), char((fourCC >> 8) & 0xFF),
                      char((fourCC >> 16) & 0xFF), char((fourCC >> 24) & 0xFF), redMask, greenMask, blueMask,
                      alphaMask);
        return text;
    }
    std::string flagText;
    // Only bits 0 to 11 have words; higher flag bits show only in the hex value. Flags 0x5 with no
    // matching row give "unknown : rgb alpha (5), bpp ...".
    for (int bit = 0; bit < 12; ++bit)
        if (flags & (1u << bit))
            flagText += kFlagWords[bit];
    std::snprintf(text, sizeof text, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", kTable[0].name,
                  flagText.c_str(), flags, int(bitsPerPixel), redMask, greenMask, blueMask, alphaMask);
    return text;
}

const PixelFormatEntry* GetPixelFormatTable()
{
    return kTable;
}

size_t GetPixelFormatTableSize()
{
    return kTableSize;
}

int GetMaskShift(uint32_t mask)
{
    return mask ? __builtin_ctz(mask) : 0;
}

int GetMaskWidth(uint32_t mask)
{
    if (!mask)
        return 0;
    // Shifts the lowest run down to bit 0 and counts its ones as the trailing zeros of the
    // complement: 0x7E0 gives run 0x3F and width 6. A run of 32 ones leaves no zero in the
    // complement, and ctz of 0 is undefined, hence the special case.
    uint32_t run = mask >> __builtin_ctz(mask);
    return run == 0xFFFFFFFFu ? 32 : __builtin_ctz(~run);
}

uint32_t ShiftChannel(uint32_t value, int count)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those counts give 0.
    if (count > 0)
        return count >= 32 ? 0 : value >> count;
    if (count < 0)
        return count <= -32 ? 0 : value << -count;
    return value;
}

uint32_t PackColor(const CPixelFormat& format, uint32_t colour)
{
    if (format.flags & PF_FLAG_PALETTED)
        return colour;
    if (!(format.flags & (PF_FLAG_RGB | PF_FLAG_ALPHA)))
        return 0;

    uint32_t result = 0;
    struct Channel
    {
        uint32_t mask;
        uint32_t byteMask;
        int top; // bit above the colour byte
    };
    // Shifting the masked byte right by top - w leaves its top w bits at bit 0, and the left shift
    // by the mask's shift then moves them into place.
    const Channel channels[4] = {{format.redMask, 0x00FF0000u, 24},
                                 {format.greenMask, 0x0000FF00u, 16},
                                 {format.blueMask, 0x000000FFu, 8},
                                 {format.alphaMask, 0xFF000000u, 32}};
    for (const Channel& c : channels)
    {
        if (!c.mask)
            continue;
        int w = GetMaskWidth(c.mask);
        int s = GetMaskShift(c.mask);
        // r5g6b5 with colour 0x00FF8000: red (w 5, s 11) gives 0x00FF0000 >> 19 = 0x1F, then
        // 0xF800; green (w 6, s 5) gives 0x8000 >> 10 = 0x20, then 0x400.
        result |= ShiftChannel(ShiftChannel(colour & c.byteMask, c.top - w), -s);
    }
    return result;
}

uint32_t ConvertPixelValue(const CPixelFormat& destination, const CPixelFormat& source, uint32_t value)
{
    const uint32_t sourceMasks[4] = {source.redMask, source.greenMask, source.blueMask, source.alphaMask};
    const uint32_t destMasks[4] = {destination.redMask, destination.greenMask, destination.blueMask,
                                   destination.alphaMask};
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        // d is the source channel's top bit position less the destination width, so shifting right
        // by d leaves the destination's width of top bits at bit 0, and a negative d widens with
        // zeros below. r5g6b5 green to x8r8g8b8: d = 5 + 6 - 8 = 3, and 0x7E0 >> 3 = 0xFC, which
        // then moves to 0xFC00.
        int d = GetMaskShift(sourceMasks[i]) + GetMaskWidth(sourceMasks[i]) - GetMaskWidth(destMasks[i]);
        uint32_t channel = ShiftChannel(value & sourceMasks[i], d);
        result |= ShiftChannel(channel, -GetMaskShift(destMasks[i])) & destMasks[i];
    }
    return result;
}
