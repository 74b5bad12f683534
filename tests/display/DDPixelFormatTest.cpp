/*
 * Checks both directions of the conversion between CPixelFormat and the 32-byte DDPIXELFORMAT
 * record. Record builds zeroed records by hand, and the tests check the record's field offsets,
 * where depth and stencil fields share slots with the colour masks. They also cover what
 * ToDDPixelFormat writes for colour, depth, paletted, luminance and fourCC formats, what
 * FromDDPixelFormat reads from hand-built records, and that table formats survive the round trip.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "display/DDPixelFormat.h"
#include "support/Pixels.h"

namespace
{
DDPIXELFORMAT Record(DWORD flags, DWORD bits, DWORD m1, DWORD m2, DWORD m3, DWORD m4, DWORD fourCC = 0)
{
    DDPIXELFORMAT r;
    // Zeroing first means that only the values passed in can affect the conversion.
    std::memset(&r, 0, sizeof r);
    r.dwSize = 32;
    r.dwFlags = flags;
    r.dwFourCC = fourCC;
    r.dwRGBBitCount = bits;
    r.dwRBitMask = m1;
    r.dwGBitMask = m2;
    r.dwBBitMask = m3;
    r.dwRGBAlphaBitMask = m4;
    return r;
}
} // namespace

TEST(DDPixelFormat, RecordLayout)
{
    // The struct must match the record's size and offsets exactly, including the fields that share
    // a slot.
    EXPECT_EQ(sizeof(DDPIXELFORMAT), 32u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwRGBBitCount), 12u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwRBitMask), 16u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwStencilBitDepth), 16u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwZBitMask), 20u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwStencilBitMask), 24u);
    EXPECT_EQ(offsetof(DDPIXELFORMAT, dwRGBAlphaBitMask), 28u);
}

TEST(DDPixelFormat, ToRecord)
{
    DDPIXELFORMAT r = ToDDPixelFormat(Fmt(PF_A8R8G8B8));
    EXPECT_EQ(r.dwSize, 32u);
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_RGB | DDPF_ALPHAPIXELS));
    EXPECT_EQ(r.dwRGBBitCount, 32u);
    EXPECT_EQ(r.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(r.dwRGBAlphaBitMask, 0xFF000000u);

    // Depth without stencil sits in the top 24 bits of the 32-bit word.
    r = ToDDPixelFormat(Fmt(PF_D24X8));
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_ZBUFFER));
    EXPECT_EQ(r.dwZBufferBitDepth, 24u);
    EXPECT_EQ(r.dwZBitMask, 0xFFFFFF00u);

    r = ToDDPixelFormat(Fmt(PF_D24S8));
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_ZBUFFER | DDPF_STENCILBUFFER));
    EXPECT_EQ(r.dwZBufferBitDepth, 24u);
    EXPECT_EQ(r.dwStencilBitDepth, 8u);
    EXPECT_EQ(r.dwStencilBitMask, 0xFFu);

    r = ToDDPixelFormat(Fmt(PF_PALETTE8));
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_RGB | DDPF_PALETTEINDEXED8));
    EXPECT_EQ(r.dwRGBBitCount, 8u);
    EXPECT_EQ(ToDDPixelFormat(Fmt(PF_PALETTE1)).dwFlags, DWORD(DDPF_RGB | DDPF_PALETTEINDEXED1));
    EXPECT_EQ(ToDDPixelFormat(Fmt(PF_PALETTE2)).dwFlags, DWORD(DDPF_RGB | DDPF_PALETTEINDEXED2));
    EXPECT_EQ(ToDDPixelFormat(Fmt(PF_PALETTE4)).dwFlags, DWORD(DDPF_RGB | DDPF_PALETTEINDEXED4));

    r = ToDDPixelFormat(Fmt(PF_A8L8));
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_LUMINANCE | DDPF_ALPHAPIXELS));
    EXPECT_EQ(r.dwLuminanceBitCount, 16u);
    EXPECT_EQ(r.dwLuminanceBitMask, 0xFFu);
    EXPECT_EQ(r.dwRGBAlphaBitMask, 0xFF00u);

    r = ToDDPixelFormat(Fmt(PF_DXT3));
    EXPECT_EQ(r.dwFlags, DWORD(DDPF_FOURCC));
    // A fourCC record carries the code as is and no bit count.
    EXPECT_EQ(r.dwFourCC, 0x33545844u);
    EXPECT_EQ(r.dwRGBBitCount, 0u);
}

TEST(DDPixelFormat, FromRecord)
{
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0)).GetId(), uint32_t(PF_R5G6B5));
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000)).GetId(),
              uint32_t(PF_A1R5G5B5));
    // Indexed flags give the paletted flag alone.
    CPixelFormat p = FromDDPixelFormat(ToDDPixelFormat(Fmt(PF_PALETTE8)));
    EXPECT_EQ(p.flags, uint32_t(PF_FLAG_PALETTED));
    EXPECT_EQ(p.GetId(), uint32_t(PF_PALETTE8));
    // Any palette-index flag reads as the paletted flag alone; the masks given here are ignored.
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_PALETTEINDEXEDTO8 | DDPF_RGB, 4, 1, 2, 3, 4)).flags, uint32_t(PF_FLAG_PALETTED));

    // Depth in the pixels: a mask of the whole bit count.
    p = FromDDPixelFormat(Record(DDPF_ZPIXELS, 16, 0, 0, 0, 0));
    // Depth in the pixels becomes the depth flag with the mask spread over the whole bit count, so
    // 16 bits give 0xFFFF and 32 bits the full word.
    EXPECT_EQ(p.flags, uint32_t(PF_FLAG_DEPTH));
    EXPECT_EQ(p.alphaMask, 0xFFFFu);
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_ZPIXELS, 32, 0, 0, 0, 0)).alphaMask, 0xFFFFFFFFu);

    // Z-buffer with stencil, as the device enumerates it.
    p = FromDDPixelFormat(Record(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8, 0xFFFFFF00, 0xFF, 0));
    // Bit count 32, stencil depth 8, z mask 0xFFFFFF00 and stencil mask 0xFF give PF_D24S8.
    EXPECT_EQ(p.GetId(), uint32_t(PF_D24S8));
    p = FromDDPixelFormat(Record(DDPF_ZBUFFER, 16, 0, 0xFFFF, 0, 0));
    EXPECT_EQ(p.GetId(), uint32_t(PF_D16));

    p = FromDDPixelFormat(Record(DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00));
    EXPECT_EQ(p.GetId(), uint32_t(PF_A8L8));
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_BUMPDUDV, 16, 0xFF, 0xFF00, 0, 0)).flags, uint32_t(PF_FLAG_BUMP));
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_BUMPLUMINANCE, 16, 0, 0, 0, 0)).flags, 0x500u);
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_ALPHA, 8, 0, 0, 0, 0xFF)).alphaMask, 0xFFu);
    EXPECT_EQ(FromDDPixelFormat(Record(DDPF_FOURCC, 0, 0, 0, 0, 0, 0x31545844)).GetId(), uint32_t(PF_DXT1));
}

TEST(DDPixelFormat, RoundTripOfTableFormats)
{
    // RGB, alpha, luminance and fourCC formats come back unchanged.
    const uint32_t ids[] = {PF_R3G3B2, PF_R5G5B5, PF_R5G6B5, PF_A4R4G4B4, PF_A1R5G5B5, PF_R8G8B8, PF_X8R8G8B8,
                            PF_A8R8G8B8, PF_B8G8R8A8, PF_L8, PF_A8L8, PF_PALETTE8, PF_DXT1, PF_DXT5};
    // Each id must return as itself after ToDDPixelFormat and FromDDPixelFormat.
    for (uint32_t id : ids)
        EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Fmt(id))).GetId(), id) << id;
}
