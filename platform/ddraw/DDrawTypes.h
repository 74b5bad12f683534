// The DirectDraw pixel format record and its flags, as the display drivers report and take
// formats: 32 bytes of size, flags, four-character code, a bit count and four mask words whose
// meaning depends on the flags. Header only.
#pragma once
#include <cstdint>

#include "platform/system/Types.h"

// Pixel format flags.
enum : DWORD
{
    DDPF_ALPHAPIXELS = 0x00000001,
    DDPF_ALPHA = 0x00000002,
    DDPF_FOURCC = 0x00000004,
    DDPF_PALETTEINDEXED4 = 0x00000008,
    DDPF_PALETTEINDEXEDTO8 = 0x00000010,
    DDPF_PALETTEINDEXED8 = 0x00000020,
    DDPF_RGB = 0x00000040,
    DDPF_COMPRESSED = 0x00000080,
    DDPF_RGBTOYUV = 0x00000100,
    DDPF_YUV = 0x00000200,
    DDPF_ZBUFFER = 0x00000400,
    DDPF_PALETTEINDEXED1 = 0x00000800,
    DDPF_PALETTEINDEXED2 = 0x00001000,
    DDPF_ZPIXELS = 0x00002000,
    DDPF_STENCILBUFFER = 0x00004000,
    DDPF_ALPHAPREMULT = 0x00008000,
    DDPF_LUMINANCE = 0x00020000,
    DDPF_BUMPLUMINANCE = 0x00040000,
    DDPF_BUMPDUDV = 0x00080000,
};

struct DDPIXELFORMAT
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union
    {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
        DWORD dwLuminanceBitCount;
        DWORD dwBumpBitCount;
    };
    union // first mask word
    {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
        DWORD dwBumpDuBitMask;
    };
    union // second mask word
    {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
        DWORD dwZBitMask;
        DWORD dwBumpDvBitMask;
    };
    union // third mask word
    {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
        DWORD dwStencilBitMask;
        DWORD dwBumpLuminanceBitMask;
    };
    union // fourth mask word
    {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
        DWORD dwLuminanceAlphaBitMask;
        DWORD dwRGBZBitMask;
        DWORD dwYUVZBitMask;
    };
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "the DirectDraw pixel format record is 32 bytes");
