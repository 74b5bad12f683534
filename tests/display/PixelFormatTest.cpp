/*
 * Checks the pixel format table and the helpers built on it. Fmt and SetFromId fill a CPixelFormat
 * from a row id, and GetId finds the id again from the record's fields. GetDescription gives the
 * row's name or a built "unknown" text. Mask width and shift, ShiftChannel, PackColor and
 * ConvertPixelValue move 8-bit channels into and out of the masks. The expected values trace each
 * rule with worked numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "display/PixelFormat.h"
#include "support/Pixels.h"

TEST(PixelFormatTable, HasFortyNineRowsWithUniqueIdsInFixedOrder)
{
    const PixelFormatEntry* table = GetPixelFormatTable();
    ASSERT_EQ(GetPixelFormatTableSize(), 49u);
    std::set<uint32_t> ids;
    for (size_t i = 0; i < GetPixelFormatTableSize(); ++i)
    {
        ids.insert(table[i].id);
        // 128..181 holds 54 ids; taking out the five ids 143..147 leaves 49, the row count, so
        // every other id in the range has a row.
        EXPECT_TRUE(table[i].id >= 128 && table[i].id <= 181);
        EXPECT_FALSE(table[i].id >= 143 && table[i].id <= 147);
        // Every row is found again by its fields and described by its own name.
        EXPECT_EQ(table[i].format.GetId(), table[i].id) << table[i].name;
        EXPECT_EQ(table[i].format.GetDescription(), table[i].name);
    }
    EXPECT_EQ(ids.size(), 49u);
    EXPECT_EQ(table[0].id, 128u);
    // 174 is listed before 173.
    EXPECT_EQ(table[42].id, 174u);
    EXPECT_EQ(table[43].id, 173u);
}

TEST(PixelFormat, SetFromIdAndGetId)
{
    CPixelFormat f = Fmt(PF_R5G6B5);
    EXPECT_EQ(f.GetId(), 138u);
    EXPECT_EQ(f.flags, 0x1u);
    EXPECT_EQ(f.bitsPerPixel, 16u);
    EXPECT_EQ(f.redMask, 0xF800u);

    // Ids with no row leave the record untouched.
    CPixelFormat g = f;
    // 143 is in the gap and 200 is above the range; neither has a row, so the record keeps its
    // 5-6-5 fields.
    g.SetFromId(143);
    EXPECT_TRUE(g.IsEqual(f));
    g.SetFromId(200);
    EXPECT_TRUE(g.IsEqual(f));

    EXPECT_EQ(Fmt(PF_D15S1).GetDescription(), "d15s1");
    EXPECT_EQ(Fmt(173).redMask, 0x1u);
    EXPECT_EQ(Fmt(174).GetDescription(), "s1d15");

    CPixelFormat cleared = f;
    // A record that matches no row reports 128, the same id a cleared record gets; here the 5-6-5
    // record with green narrowed to 0x7C0 does so.
    cleared.Clear();
    EXPECT_EQ(cleared.GetId(), 128u);
    f.greenMask = 0x7C0;
    EXPECT_EQ(f.GetId(), 128u);

    // Argument order: bits per pixel before flags.
    CPixelFormat built(16, 0x1, 0, 0xF800, 0x7E0, 0x1F, 0);
    EXPECT_EQ(built.GetId(), 138u);
    // The fourCC holds its four characters low byte first: 0x44 0x58 0x54 0x31 print as DXT1 at
    // 340.
    EXPECT_EQ(Fmt(PF_DXT1).fourCC, 0x31545844u);
}

TEST(PixelFormat, BuiltDescriptions)
{
    EXPECT_EQ(Fmt(PF_A8R8G8B8).GetDescription(), "a8r8g8b8");
    CPixelFormat rgb24a(24, 0x5, 0, 0xFF0000, 0xFF00, 0xFF, 0);
    EXPECT_EQ(rgb24a.GetDescription(), "unknown : rgb alpha (5), bpp 24, r ff0000, g ff00, b ff, a 0");
    CPixelFormat dxt(0, 0x20, 0x31545844, 1, 0, 0, 0);
    EXPECT_EQ(dxt.GetDescription(), "unknown : bpp 0, fourCC DXT1, r 1, g 0, b 0, a 0");
    CPixelFormat noFlags(12, 0, 0, 0xF00, 0xF0, 0xF, 0);
    EXPECT_EQ(noFlags.GetDescription(), "unknown : (0), bpp 12, r f00, g f0, b f, a 0");
    // 0xFDF sets every bit from 0x1 to 0x800 except 0x20, and each set bit prints one name. Flags
    // 0x20 instead gives the fourCC form shown above.
    CPixelFormat all(8, 0xFDF, 0, 0, 0, 0, 1);
    EXPECT_EQ(all.GetDescription(), "unknown : rgb yuv alpha depth compressed paletted intensity luminance "
                                    "stencil bump integer (fdf), bpp 8, r 0, g 0, b 0, a 1");
}

TEST(PixelFormat, MaskWidthAndShift)
{
    struct Case
    {
        uint32_t mask;
        int width, shift;
    };
    // Width is the length of the lowest run of ones and shift is the position of its first bit.
    // For example, 0x00FF00FF gives 8 and 0, not 16, and a zero mask gives 0 and 0.
    const Case cases[] = {{0xF800, 5, 11},     {0x7E0, 6, 5},        {0, 0, 0},         {0x00FF00FF, 8, 0},
                          {0xFFFFFFFF, 32, 0}, {0x80000000, 1, 31}, {0xFFFFFF00, 24, 8}, {0x1, 1, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetMaskWidth(c.mask), c.width) << std::hex << c.mask;
        EXPECT_EQ(GetMaskShift(c.mask), c.shift) << std::hex << c.mask;
    }
}

TEST(PixelFormat, ShiftChannelBothWaysAndOutOfRange)
{
    // A positive count shifts right and a negative one shifts left; a count of 32 either way gives
    // 0.
    EXPECT_EQ(ShiftChannel(0xF0, 4), 0xFu);
    EXPECT_EQ(ShiftChannel(0xF0, -4), 0xF00u);
    EXPECT_EQ(ShiftChannel(0xF0, 0), 0xF0u);
    EXPECT_EQ(ShiftChannel(0xFFFFFFFF, 32), 0u);
    EXPECT_EQ(ShiftChannel(0xFFFFFFFF, -32), 0u);
}

TEST(PixelFormat, PackColorKeepsTopBits)
{
    struct Case
    {
        uint32_t id;
        uint32_t colour;
        uint32_t packed;
    };
    // Each 8-bit channel keeps its top bits. For 5-6-5, 0x80 red gives 0x80 >> 3 = 16 << 11 =
    // 0x8000, green gives 32 << 5 = 0x400, and blue gives 0x10, for 0x8410 in all. The paletted
    // format passes the colour through unchanged, and L8 and D16 give 0.
    const Case cases[] = {
        {PF_R5G6B5, 0xFF808080, 0x8410},   {PF_A1R5G5B5, 0xFF808080, 0xC210}, {PF_X8R8G8B8, 0xFF808080, 0x00808080},
        {PF_A8R8G8B8, 0x12345678, 0x12345678}, {PF_A8B8G8R8, 0x12345678, 0x12785634}, {PF_R5G6B5, 0x0007030F, 0x0001},
        {PF_R3G3B2, 0xFFFFFFFF, 0xFF},    {PF_B3G3R2, 0x00E00000, 0x03},       {PF_A4R4G4B4, 0x9ABCDEF0, 0x9BDF},
        {PF_R4G4B4A4, 0x9ABCDEF0, 0xBDF9}, {PF_PALETTE8, 0x1234ABCD, 0x1234ABCD}, {PF_L8, 0xFFFFFFFF, 0},
        {PF_A8L8, 0x80123456, 0x8056},    {PF_D16, 0xFFFFFFFF, 0},            {PF_R8G8B8A8, 0x11223344, 0x22334411},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackColor(Fmt(c.id), c.colour), c.packed) << Fmt(c.id).GetDescription();
}

TEST(PixelFormat, PackColorWideChannels)
{
    // A 10-bit channel gets the colour byte on top and zero low bits.
    CPixelFormat a2r10g10b10(32, 0x5, 0, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000);
    // Alpha 0xC0000000, red 0x3FC << 20, green 0x3FC << 10 and blue 0x3FC add up to 0xFFCFF3FC.
    EXPECT_EQ(PackColor(a2r10g10b10, 0xFFFFFFFF), 0xFFCFF3FCu);
    EXPECT_EQ(PackColor(a2r10g10b10, 0x00FF0000), 0x3FC00000u);
    EXPECT_EQ(PackColor(a2r10g10b10, 0xC0000000), 0xC0000000u);
    // A red mask wider than 24 bits does not shift by a negative count.
    CPixelFormat wideRed(32, 0x1, 0, 0xFFFFFFFF, 0, 0, 0);
    EXPECT_EQ(PackColor(wideRed, 0x00AB0000), 0xAB000000u);
}

TEST(PixelFormat, ConvertPixelValue)
{
    // The destination format comes first and the source second. A white 5-6-5 pixel widens with
    // zero low bits: red 31 << 3 = 0xF8 and green 63 << 2 = 0xFC.
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_X8R8G8B8), Fmt(PF_R5G6B5), 0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_R5G6B5), Fmt(PF_X8R8G8B8), 0xF8FCF8), 0xFFFFu);
    // A 6-bit green of 63 drops its low bit to 31 for 5-5-5 (0x3E0). Going back, 31 gains a zero
    // bit, giving 62 << 5 = 0x7C0.
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_R5G5B5), Fmt(PF_R5G6B5), 0x07E0), 0x03E0u);
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_R5G6B5), Fmt(PF_R5G5B5), 0x03E0), 0x07C0u);
    // Alpha 0x80 keeps its top bit (0x8000) and red 0xFF becomes 0x1F << 10 (0x7C00), for 0xFC00
    // in all.
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_A1R5G5B5), Fmt(PF_A8R8G8B8), 0x80FF0000), 0xFC00u);
    // Alpha missing on the source side gives 0; on the destination side it is dropped.
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_A8R8G8B8), Fmt(PF_X8R8G8B8), 0xFF123456), 0x00123456u);
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_X8R8G8B8), Fmt(PF_A8R8G8B8), 0xFF123456), 0x00123456u);
    EXPECT_EQ(ConvertPixelValue(Fmt(PF_B8G8R8X8), Fmt(PF_X8R8G8B8), 0x00123456), 0x56341200u);
}
