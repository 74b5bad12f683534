// The DirectDraw records that the Direct3D device shares with DirectDraw: the identifier of a
// device and the pixel format record of texture and z-buffer formats.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>
#include <cstring>

#ifndef ALDANE_GUID_DEFINED
#define ALDANE_GUID_DEFINED
// Sixteen bytes with no padding (4 + 2 + 2 + 8), which is what lets operator== compare it as raw
// memory.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

// Compares all sixteen bytes at once, so two GUIDs are equal only if every field matches.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#endif

#ifndef ALDANE_DDPIXELFORMAT_DEFINED
#define ALDANE_DDPIXELFORMAT_DEFINED
// The DirectDraw pixel format record (32 bytes).
struct DDPIXELFORMAT
{
    // Callers set this to sizeof(DDPIXELFORMAT), as RgbFormat and DepthFormat in Direct3D.cpp do.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    // Each union is one DWORD read under whichever name dwFlags calls for: RgbFormat writes
    // dwRGBBitCount and DepthFormat writes dwZBufferBitDepth, both in this same slot.
    union
    {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
        DWORD dwLuminanceBitCount;
        DWORD dwBumpBitCount;
    };
    union
    {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
        DWORD dwBumpDuBitMask;
    };
    union
    {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
        DWORD dwZBitMask;
        DWORD dwBumpDvBitMask;
    };
    union
    {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
        DWORD dwStencilBitMask;
        DWORD dwBumpLuminanceBitMask;
    };
    union
    {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
        DWORD dwLuminanceAlphaBitMask;
        DWORD dwRGBZBitMask;
        DWORD dwYUVZBitMask;
    };
};
// Eight DWORD slots, so this also fails if DWORD from Types.h is not four bytes.
static_assert(sizeof(DDPIXELFORMAT) == 32, "DirectDraw pixel format record");
using LPDDPIXELFORMAT = DDPIXELFORMAT*;

// Single bits OR'd into dwFlags; Direct3D.cpp builds colour formats from DDPF_RGB, adding
// DDPF_ALPHAPIXELS when an alpha mask is present, and depth formats from DDPF_ZBUFFER alone.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_ZPIXELS = 0x2000;
constexpr DWORD DDPF_STENCILBUFFER = 0x4000;
constexpr DWORD DDPF_LUMINANCE = 0x20000;

// Bit depths of DirectDraw capability words.
constexpr DWORD DDBD_8 = 0x800;
// Bits OR'd into a capability word; the HAL description reports DDBD_16 | DDBD_32 for both render
// and z-buffer depths.
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;
#endif
